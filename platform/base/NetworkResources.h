// The network as this system sees it. There is no network neighbourhood to ask, so the
// installation's list of computers (HKLM SOFTWARE\HALM\Korvo\Computers, one subkey per computer,
// its "Address" value) stands for it: the whole network is one container "Computers" holding each
// listed computer as a server container "\\NAME" whose comment is its address; a computer holds
// nothing. The enumeration calls answer from it, and so does the C++ form beneath them.
#pragma once

#include "platform/base/Types.h"
#include "platform/base/WinError.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr DWORD RESOURCE_CONNECTED = 1;
inline constexpr DWORD RESOURCE_GLOBALNET = 2;
inline constexpr DWORD RESOURCE_REMEMBERED = 3;
inline constexpr DWORD RESOURCETYPE_ANY = 0;
inline constexpr DWORD RESOURCETYPE_DISK = 1;
inline constexpr DWORD RESOURCETYPE_PRINT = 2;
inline constexpr DWORD RESOURCEDISPLAYTYPE_GENERIC = 0;
inline constexpr DWORD RESOURCEDISPLAYTYPE_DOMAIN = 1;
inline constexpr DWORD RESOURCEDISPLAYTYPE_SERVER = 2;
inline constexpr DWORD RESOURCEDISPLAYTYPE_SHARE = 3;
inline constexpr DWORD RESOURCEDISPLAYTYPE_FILE = 4;
inline constexpr DWORD RESOURCEDISPLAYTYPE_GROUP = 5;
inline constexpr DWORD RESOURCEDISPLAYTYPE_NETWORK = 6;
inline constexpr DWORD RESOURCEDISPLAYTYPE_ROOT = 7;
inline constexpr DWORD RESOURCEUSAGE_CONNECTABLE = 1;
inline constexpr DWORD RESOURCEUSAGE_CONTAINER = 2;

// A resource record as the enumeration hands it out: the texts point into the caller's buffer
// behind the records, a null text is one the resource does not have.
struct NETRESOURCE
{
    DWORD dwScope = 0;
    DWORD dwType = 0;
    DWORD dwDisplayType = 0;
    DWORD dwUsage = 0;
    LPSTR lpLocalName = nullptr;
    LPSTR lpRemoteName = nullptr;
    LPSTR lpComment = nullptr;
    LPSTR lpProvider = nullptr;
};
using LPNETRESOURCE = NETRESOURCE*;

// Opens an enumeration of a container (the whole network for null). Only the global network
// scope is known (else ERROR_NOT_SUPPORTED); a container nobody knows gives ERROR_BAD_NET_NAME.
DWORD WNetOpenEnum(DWORD scope, DWORD type, DWORD usage, const NETRESOURCE* resource, HANDLE* handle);
// Copies up to *count entries (0xFFFFFFFF: as many as fit) into the buffer, records first and
// their texts behind them, and sets *count to the number copied. ERROR_NO_MORE_ITEMS at the end;
// ERROR_MORE_DATA, with *bufferSize set to the size needed, when not even the next entry fits.
DWORD WNetEnumResource(HANDLE handle, LPDWORD count, LPVOID buffer, LPDWORD bufferSize);
DWORD WNetCloseEnum(HANDLE handle);

namespace korvo::network
{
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
// The resource of a computer named "\\NAME" (or "NAME"): this computer or a listed one.
LONG GetNetworkResourceInformation(const char* remoteName, NetResource& resource);
// This computer's name, as GetComputerName gives it ("" when it cannot be read).
std::string LocalComputerName();
// The text after the last backslash.
std::string LastNamePart(const std::string& remoteName);
} // namespace korvo::network
