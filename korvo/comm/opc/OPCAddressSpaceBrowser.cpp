// Browsing the handler's item IDs.
#include "korvo/comm/opc/OPCAddressSpaceBrowser.h"

#include "korvo/comm/opc/HandlerBase.h"
#include "korvo/comm/opc/OPCEnumerators.h"
#include "korvo/comm/opc/OPCServerObject.h"

#include <new>

// Answers a client's browse calls from the handler's address space. The object holds the server
// object it belongs to and a position, which starts at the handler as the root and moves one step
// per ChangeBrowsePosition call. Listings are fetched from the handler anew on each call and
// handed out through an enumerator.
COPCAddressSpaceBrowser::COPCAddressSpaceBrowser(COPCServerObject& server)
    : m_server(server), m_pPosition(server.GetHandler())
{}

HRESULT COPCAddressSpaceBrowser::QueryInterface(REFIID iid, void** object)
{
    return m_server.QueryInterface(iid, object);
}

// References are counted on the server object; the browser has no count of its own and does not
// delete itself.
ULONG COPCAddressSpaceBrowser::AddRef()
{
    return m_server.AddRef();
}

ULONG COPCAddressSpaceBrowser::Release()
{
    return m_server.Release();
}

HRESULT COPCAddressSpaceBrowser::QueryOrganization(OPCNAMESPACETYPE* nameSpaceType)
{
    if (!nameSpaceType)
        return E_INVALIDARG;
    *nameSpaceType = OPC_NS_HIERARCHIAL;
    return S_OK;
}

HRESULT COPCAddressSpaceBrowser::ChangeBrowsePosition(OPCBROWSEDIRECTION direction, LPCWSTR name)
{
    // Any direction other than up or down leaves this null and ends in E_INVALIDARG.
    CObjectItemBase* next = nullptr;
    if (direction == OPC_BROWSE_UP)
        next = m_pPosition->GetParent();
    else if (direction == OPC_BROWSE_DOWN)
        next = m_pPosition->FindChild(name);
    if (!next)
        return E_INVALIDARG;
    // Assigned only once a target is found, so a refused step leaves the position unchanged.
    m_pPosition = next;
    return S_OK;
}

HRESULT COPCAddressSpaceBrowser::BrowseOPCItemIDs(OPCBROWSETYPE filterType, LPCWSTR, VARTYPE, DWORD,
                                                  LPENUMSTRING* enumerator)
{
    if (!enumerator)
        return E_INVALIDARG;
    *enumerator = nullptr;
    CHandlerBase* handler = m_server.GetHandler();
    std::vector<std::u16string> itemIds;
    HRESULT listed;
    switch (filterType)
    {
    case OPC_BRANCH:
        listed = handler->ListBranchItemIDs(itemIds);
        break;
    case OPC_LEAF:
        listed = handler->ListLeafItemIDs(itemIds);
        break;
    case OPC_FLAT:
        listed = handler->ListFlatItemIDs(itemIds);
        break;
    default:
        return E_INVALIDARG;
    }
    if (FAILED(listed))
        return listed;
    // Must be read before the move below gives the list away. With no IDs the client still gets an
    // enumerator, and S_FALSE tells it that the list is empty.
    const bool empty = itemIds.empty();
    auto* made = new (std::nothrow) COPCEnumString(&m_server, std::move(itemIds));
    if (!made)
        return E_OUTOFMEMORY;
    *enumerator = made;
    return empty ? S_FALSE : S_OK;
}

HRESULT COPCAddressSpaceBrowser::GetItemID(LPWSTR itemDataId, LPWSTR* itemId)
{
    if (!itemDataId || !itemId)
        return E_INVALIDARG;
    return m_server.GetHandler()->CloneStringW(itemDataId, itemId);
}

HRESULT COPCAddressSpaceBrowser::BrowseAccessPaths(LPCWSTR, LPENUMSTRING* enumerator)
{
    if (enumerator)
        *enumerator = nullptr;
    return E_NOTIMPL;
}
