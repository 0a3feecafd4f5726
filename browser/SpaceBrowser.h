// The reader of a Data Access server's address space: the namespace's form, the server's
// version (probed with a group added and removed again), and the children of a position.
// The server's browse position is shared by all branches of the server, so every browse is
// made under the space browser's lock.
#pragma once

#include "browser/BrowseObject.h"
#include "platform/com/opc/OpcDa.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace korvo::browser
{
class CItemObject;

class CDASpaceBrowser
{
public:
    CDASpaceBrowser() = default;
    ULONG AddRef() { return ++m_refs; }
    ULONG Release();

    HRESULT Init(IUnknown* server);
    // The children of node (the server's root for null), items first, then branches; each
    // made node has a count of 1 and is the caller's.
    HRESULT Browse(CItemObject* node, std::vector<CBrowseObject*>& children);
    HRESULT ResolveItemID(LPCOLESTR browseName, LPWSTR* itemId);
    int Version() const { return m_version; }

private:
    ~CDASpaceBrowser();
    HRESULT MoveTo(CItemObject* node);
    HRESULT MoveToRoot();
    template <typename Node> HRESULT MakeNodes(IEnumString* strings, std::vector<CBrowseObject*>& children);

    std::atomic<ULONG> m_refs{0};
    bool m_usable = false;
    int m_version = 1;
    IOPCBrowseServerAddressSpace* m_space = nullptr;
    OPCNAMESPACETYPE m_namespaceType = OPC_NS_HIERARCHIAL;
    std::mutex m_lock;
};
} // namespace korvo::browser
