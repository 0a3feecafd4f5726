// The network as the browser sees it. There is no network neighbourhood to ask, so the
// installation's list of computers (HKLM SOFTWARE\HALM\Korvo\Computers, one subkey per
// computer) stands for it: the whole network is one container "Computers" holding each
// listed computer as a server resource "\\NAME"; this computer is known too. Any other name
// is a network name that cannot be found (ERROR_BAD_NET_NAME).
#pragma once

#include "platform/base/WinError.h"

#include <optional>
#include <string>
#include <vector>

namespace korvo::browser
{
inline constexpr DWORD RESOURCE_GLOBALNET = 2;
inline constexpr DWORD RESOURCETYPE_ANY = 0;
inline constexpr DWORD RESOURCEDISPLAYTYPE_GENERIC = 0;
inline constexpr DWORD RESOURCEDISPLAYTYPE_SERVER = 2;
inline constexpr DWORD RESOURCEDISPLAYTYPE_NETWORK = 6;
inline constexpr DWORD RESOURCEUSAGE_CONNECTABLE = 1;
inline constexpr DWORD RESOURCEUSAGE_CONTAINER = 2;

struct NetResource
{
    DWORD scope = RESOURCE_GLOBALNET;
    DWORD type = RESOURCETYPE_ANY;
    DWORD displayType = RESOURCEDISPLAYTYPE_GENERIC;
    DWORD usage = 0;
    std::optional<std::string> localName;
    std::optional<std::string> remoteName;
    std::optional<std::string> comment;
    std::optional<std::string> provider;
};

// The resources of a container (the whole network for null). ERROR_NO_MORE_ITEMS when it
// holds none, ERROR_BAD_NET_NAME for a container nobody knows.
LONG EnumerateNetwork(const NetResource* container, std::vector<NetResource>& resources);
// The resource of a computer named "\\NAME" (or "NAME"); its remote name is the one asked for.
LONG GetNetworkResourceInformation(const char* remoteName, NetResource& resource);
// This computer's name, as GetComputerName gives it ("" when it cannot be read).
std::string LocalComputerName();
// The text after the last backslash.
std::string LastNamePart(const std::string& remoteName);
} // namespace korvo::browser
