/*
 * Fills the root of the tree with the network's containers and then with this computer, which is
 * added on its own whether or not a container lists it.
 */
#include "browser/OPCBrowser.h"

#include "browser/NetworkObject.h"
#include "platform/com/ComErrors.h"

#include <new>

namespace korvo::browser
{
COPCBrowser* COPCBrowser::Create()
{
    return new (std::nothrow) COPCBrowser;
}

COPCBrowser::COPCBrowser() : CBrowseObject(BOT_NOTYPE, BOST_NOTYPE) {}

HRESULT COPCBrowser::EnumChildren()
{
    std::vector<NetResource> resources;
    if (EnumerateNetwork(nullptr, resources) != ERROR_SUCCESS)
        return E_FAIL;
    // The nodes right under the root have no way up.
    for (const NetResource& resource : resources)
    {
        const HRESULT hr = AddChild(Referenced(CNetworkObject::Create(resource, nullptr)), false);
        if (FAILED(hr))
            return hr;
    }
    NetResource local;
    const std::string name = LocalComputerName();
    // If the lookup fails, a bare resource stands in: for PC1 it has the remote name \\PC1 and the
    // server display type, with the other fields at their defaults.
    if (GetNetworkResourceInformation(("\\\\" + name).c_str(), local) != ERROR_SUCCESS)
    {
        // The plain computer name still names this computer.
        local = NetResource();
        local.displayType = RESOURCEDISPLAYTYPE_SERVER;
        local.remoteName = "\\\\" + name;
    }
    return AddChild(Referenced(CComputerObject::Create(local, nullptr)), false);
}
} // namespace korvo::browser
