/*
 * Answers network questions from a list of computers in the registry. EnumerateNetwork gives one
 * container for the whole network, and that container, passed back in, gives the listed computers.
 * GetNetworkResourceInformation checks a single name against this computer and the list. Nothing
 * is cached: the list is read from the registry whenever it is needed.
 */
#include "browser/NetworkResources.h"

#include "platform/base/Registry.h"
#include "platform/base/SystemInfo.h"

#include <strings.h>

namespace korvo::browser
{
namespace
{
constexpr char kComputersKey[] = "SOFTWARE\\HALM\\Korvo\\Computers";
constexpr char kNetworkName[] = "Computers";
constexpr char kProvider[] = "Korvo";

std::vector<std::string> ListedComputers()
{
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kComputersKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index)
    {
        char name[256] = {};
        // The call replaces size with the length found, so it is set back to the full buffer on
        // each pass.
        DWORD size = sizeof name;
        if (RegEnumKeyEx(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

NetResource ComputerResource(const std::string& name)
{
    NetResource resource;
    resource.displayType = RESOURCEDISPLAYTYPE_SERVER;
    resource.usage = RESOURCEUSAGE_CONTAINER;
    resource.remoteName = "\\\\" + name;
    resource.provider = kProvider;
    return resource;
}
} // namespace

std::string LocalComputerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!GetComputerName(name, &size))
        return std::string();
    return std::string(name, size);
}

std::string LastNamePart(const std::string& remoteName)
{
    const size_t slash = remoteName.rfind('\\');
    // For \\PC1 the last backslash is at index 1, so the text from index 2 is PC1; a name ending
    // in a backslash gives an empty text.
    return slash == std::string::npos ? remoteName : remoteName.substr(slash + 1);
}

LONG EnumerateNetwork(const NetResource* container, std::vector<NetResource>& resources)
{
    resources.clear();
    if (!container)
    {
        NetResource network;
        network.displayType = RESOURCEDISPLAYTYPE_NETWORK;
        network.usage = RESOURCEUSAGE_CONTAINER;
        network.remoteName = kNetworkName;
        network.provider = kProvider;
        resources.push_back(network);
        return ERROR_SUCCESS;
    }
    // Only the container made above can be opened; a computer, or a container without this exact
    // name, is refused.
    if (container->displayType != RESOURCEDISPLAYTYPE_NETWORK || container->remoteName != kNetworkName)
        return ERROR_BAD_NET_NAME;
    for (const std::string& name : ListedComputers())
        resources.push_back(ComputerResource(name));
    return resources.empty() ? ERROR_NO_MORE_ITEMS : ERROR_SUCCESS;
}

LONG GetNetworkResourceInformation(const char* remoteName, NetResource& resource)
{
    if (!remoteName)
        return ERROR_INVALID_PARAMETER;
    std::string name(remoteName);
    while (!name.empty() && name.front() == '\\')
        name.erase(0, 1);
    // A name is one key of the list; a separator would reach another key.
    if (name.empty() || name.size() > 255 || name.find('\\') != std::string::npos)
        return ERROR_BAD_NET_NAME;
    // This computer need not be listed, and case does not matter in the comparison.
    bool known = strcasecmp(name.c_str(), LocalComputerName().c_str()) == 0;
    if (!known)
    {
        HKEY key = nullptr;
        const std::string path = std::string(kComputersKey) + "\\" + name;
        known = RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (known)
            RegCloseKey(key);
    }
    if (!known)
        return ERROR_BAD_NET_NAME;
    // The resource is written only on success and carries the name as asked, with two leading
    // backslashes however many came in.
    resource = ComputerResource(name);
    return ERROR_SUCCESS;
}
} // namespace korvo::browser
