// COPCAddressSpaceBrowser: the address-space browser a server object hands out, one per
// request, each with its own position in the handler's tree (starting at the root). Its
// IUnknown is the server object's.
#pragma once

#include "platform/com/opc/OpcDa.h"

class CObjectItemBase;
class COPCServerObject;

class COPCAddressSpaceBrowser final : public IOPCBrowseServerAddressSpace
{
public:
    explicit COPCAddressSpaceBrowser(COPCServerObject& server);
    virtual ~COPCAddressSpaceBrowser() = default;
    COPCAddressSpaceBrowser(const COPCAddressSpaceBrowser&) = delete;
    COPCAddressSpaceBrowser& operator=(const COPCAddressSpaceBrowser&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT QueryOrganization(OPCNAMESPACETYPE* nameSpaceType) override;
    HRESULT ChangeBrowsePosition(OPCBROWSEDIRECTION direction, LPCWSTR name) override;
    HRESULT BrowseOPCItemIDs(OPCBROWSETYPE filterType, LPCWSTR filterCriteria, VARTYPE dataTypeFilter,
                             DWORD accessRightsFilter, LPENUMSTRING* enumerator) override;
    HRESULT GetItemID(LPWSTR itemDataId, LPWSTR* itemId) override;
    HRESULT BrowseAccessPaths(LPCWSTR itemId, LPENUMSTRING* enumerator) override;

private:
    COPCServerObject& m_server;
    CObjectItemBase* m_pPosition;
};
