// The enumerators of the OPC server: groups (IEnumUnknown), group names and browsed item IDs
// (IEnumString) and the items of a group (IEnumOPCItemAttributes). Each keeps its own copy of
// the elements (references on groups, copies of strings and attributes), a cursor, and a
// reference on its owner for as long as it has references itself.
#pragma once

#include "platform/com/Enumerators.h"
#include "platform/com/opc/OpcDa.h"

#include <atomic>
#include <string>
#include <vector>

// The cursor rules shared by the three.
class COPCEnumBase
{
public:
    std::size_t GetCursor() const { return m_cursor; }

protected:
    explicit COPCEnumBase(IUnknown* owner);
    virtual ~COPCEnumBase();
    COPCEnumBase(const COPCEnumBase&) = delete;
    COPCEnumBase& operator=(const COPCEnumBase&) = delete;

    // Checks the arguments of Next and clears the outputs: S_OK to go on, else the answer.
    HRESULT BeginNext(ULONG count, bool haveElements, ULONG* fetched) const;
    // How many of `count` come next; moves the cursor past them.
    ULONG TakeNext(ULONG count);
    HRESULT EndNext(ULONG count, ULONG taken, ULONG* fetched) const;
    HRESULT SkipElements(ULONG count);
    virtual std::size_t ElementCount() const = 0;

    ULONG AddReference() { return ++m_refs; }
    ULONG ReleaseReference();

    IUnknown* m_pOwner;
    std::size_t m_cursor = 0;

private:
    std::atomic<ULONG> m_refs{1};
};

class COPCEnumUnknown final : public IEnumUnknown, public COPCEnumBase
{
public:
    // Takes a reference on each element.
    COPCEnumUnknown(IUnknown* owner, const std::vector<IUnknown*>& elements);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
    HRESULT Next(ULONG count, IUnknown** elements, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override { return SkipElements(count); }
    HRESULT Reset() override;
    HRESULT Clone(IEnumUnknown** enumerator) override;

private:
    ~COPCEnumUnknown() override;
    std::size_t ElementCount() const override { return m_elements.size(); }
    std::vector<IUnknown*> m_elements;
};

class COPCEnumString final : public IEnumString, public COPCEnumBase
{
public:
    COPCEnumString(IUnknown* owner, std::vector<std::u16string> elements);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
    HRESULT Next(ULONG count, LPOLESTR* elements, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override { return SkipElements(count); }
    HRESULT Reset() override;
    HRESULT Clone(IEnumString** enumerator) override;

private:
    std::size_t ElementCount() const override { return m_elements.size(); }
    std::vector<std::u16string> m_elements;
};

// The attributes of one item as the enumerator keeps them.
struct OPCItemAttributeCopy
{
    std::u16string accessPath;
    std::u16string itemId;
    BOOL active = FALSE;
    OPCHANDLE clientHandle = 0;
    OPCHANDLE serverHandle = 0;
    DWORD accessRights = 0;
    VARTYPE requestedType = VT_EMPTY;
    VARTYPE canonicalType = VT_EMPTY;
};

class COPCEnumItemAttributes final : public IEnumOPCItemAttributes, public COPCEnumBase
{
public:
    COPCEnumItemAttributes(IUnknown* owner, std::vector<OPCItemAttributeCopy> elements);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return AddReference(); }
    ULONG Release() override { return ReleaseReference(); }
    HRESULT Next(ULONG count, OPCITEMATTRIBUTES** items, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override { return SkipElements(count); }
    HRESULT Reset() override;
    HRESULT Clone(IEnumOPCItemAttributes** enumerator) override;

private:
    std::size_t ElementCount() const override { return m_elements.size(); }
    std::vector<OPCItemAttributeCopy> m_elements;
};
