// The enumerator of a node's children: it owns a copy of the list it was made from (one
// reference on each object), so a later refresh of the node leaves it as it was.
#pragma once

#include "platform/com/Enumerators.h"

#include <atomic>
#include <memory>
#include <vector>

namespace korvo::browser
{
class CUnknownEnumerator final : public IEnumUnknown
{
public:
    // Takes a reference on each of the count objects; null entries are left out.
    static CUnknownEnumerator* Create(IUnknown* const* objects, ULONG count);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Next(ULONG count, IUnknown** elements, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumUnknown** enumerator) override;

private:
    struct Objects
    {
        ~Objects();
        std::vector<IUnknown*> list;
    };
    explicit CUnknownEnumerator(std::shared_ptr<Objects> objects);
    ~CUnknownEnumerator();

    std::atomic<ULONG> m_refs{0};
    std::shared_ptr<Objects> m_objects;
    std::atomic<size_t> m_position{0};
};
} // namespace korvo::browser
