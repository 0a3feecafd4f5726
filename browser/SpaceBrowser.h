// The readers of a server's address space. A Data Access server's reader knows the namespace's
// form and the server's version (probed with a group added and removed again) and moves the
// server's browse position; a historian's reader lists all its items at once. The server's
// browse position is shared by all branches of the server, so every browse is made under the
// space browser's lock.
#pragma once

#include "browser/BrowseObject.h"
#include "platform/com/opc/OpcDa.h"
#include "platform/com/opc/OpcHda.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace korvo::browser
{
class CItemObject;

class CSpaceBrowser
{
public:
    ULONG AddRef() { return ++m_refs; }
    ULONG Release();

    // Takes the address-space interface from the server's main interface; S_OK at once when
    // it is already there.
    virtual HRESULT Init(IUnknown* server) = 0;
    // The children of node (the server's root for null); each made node has a count of 1 and
    // is the caller's. On failure nothing is made.
    virtual HRESULT Browse(CItemObject* node, std::vector<CBrowseObject*>& children) = 0;
    virtual HRESULT ResolveItemID(LPCOLESTR browseName, LPWSTR* itemId) = 0;

protected:
    CSpaceBrowser() = default;
    virtual ~CSpaceBrowser() = default;
    // Nodes of a kind from the strings of an enumerator, with their item IDs resolved.
    template <typename Node> HRESULT MakeNodes(IEnumString* strings, std::vector<CBrowseObject*>& children);

    bool m_usable = false;
    std::mutex m_lock;

private:
    std::atomic<ULONG> m_refs{0};
};

class CDASpaceBrowser final : public CSpaceBrowser
{
public:
    CDASpaceBrowser() = default;
    HRESULT Init(IUnknown* server) override;
    // Items first, then branches.
    HRESULT Browse(CItemObject* node, std::vector<CBrowseObject*>& children) override;
    HRESULT ResolveItemID(LPCOLESTR browseName, LPWSTR* itemId) override;
    int Version() const { return m_version; }

private:
    ~CDASpaceBrowser() override;
    HRESULT MoveTo(CItemObject* node);
    HRESULT MoveToRoot();

    int m_version = 1;
    IOPCBrowseServerAddressSpace* m_space = nullptr;
    OPCNAMESPACETYPE m_namespaceType = OPC_NS_HIERARCHIAL;
};

class CHDASpaceBrowser final : public CSpaceBrowser
{
public:
    CHDASpaceBrowser() = default;
    HRESULT Init(IUnknown* server) override;
    // All the historian's items, flat; node is not used.
    HRESULT Browse(CItemObject* node, std::vector<CBrowseObject*>& children) override;
    HRESULT ResolveItemID(LPCOLESTR browseName, LPWSTR* itemId) override;

private:
    ~CHDASpaceBrowser() override;

    IOPCHDA_Browser* m_browser = nullptr;
};
} // namespace korvo::browser
