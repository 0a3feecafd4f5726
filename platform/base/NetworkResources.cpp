/*
 * Turns the registry's list of computers into network resources, first as plain vectors and then
 * through the handle-based WNet calls built on them. WNetOpenEnum takes a snapshot of a container,
 * so later registry changes do not reach an open enumeration. WNetEnumResource copies the snapshot
 * out piece by piece, moving a cursor, and WNetCloseEnum frees it. The set of open enumerations
 * and their cursors share one mutex, and a handle is looked up in that set before it is followed.
 */
#include "platform/base/NetworkResources.h"

#include "platform/base/Registry.h"
#include "platform/base/SystemInfo.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <strings.h>

namespace korvo::network
{
namespace
{
constexpr char kComputersKey[] = "SOFTWARE\\HALM\\Korvo\\Computers";
// Both the name handed out for the whole network and the name IsNetwork expects back, so the two
// stay in step.
constexpr char kNetworkName[] = "Computers";
constexpr char kProvider[] = "Korvo";

struct Computer
{
    std::string name;
    std::string address;
};

// Reads the list anew on each call. A missing list gives an empty vector, and a computer without
// an "Address" is still listed, with an empty address.
std::vector<Computer> ListedComputers()
{
    std::vector<Computer> computers;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kComputersKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return computers;
    for (DWORD index = 0;; ++index)
    {
        char name[256] = {};
        // Set afresh in each round, because RegEnumKeyEx takes the buffer's capacity here and
        // replaces it with the length of the name.
        DWORD size = sizeof name;
        // Any error ends the walk, not only the end of the list; the computers read so far are
        // kept.
        if (RegEnumKeyEx(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        Computer computer{std::string(name, size), std::string()};
        HKEY entry = nullptr;
        if (RegOpenKeyEx(key, computer.name.c_str(), 0, KEY_READ, &entry) == ERROR_SUCCESS)
        {
            CString address;
            if (RegQueryString(entry, "Address", address, 256) == ERROR_SUCCESS)
                computer.address = address.GetString();
            RegCloseKey(entry);
        }
        computers.push_back(std::move(computer));
    }
    RegCloseKey(key);
    return computers;
}

// An empty address leaves the comment absent rather than empty, so the enumeration later hands out
// a null comment.
NetResource ComputerResource(const std::string& name, const std::string& address)
{
    NetResource resource;
    resource.displayType = RESOURCEDISPLAYTYPE_SERVER;
    resource.usage = RESOURCEUSAGE_CONTAINER;
    resource.remoteName = "\\\\" + name;
    if (!address.empty())
        resource.comment = address;
    resource.provider = kProvider;
    return resource;
}

// Only display type and remote name decide, and the name's case counts. An absent remote name
// never matches.
bool IsNetwork(const NetResource& resource)
{
    return resource.displayType == RESOURCEDISPLAYTYPE_NETWORK && resource.remoteName == kNetworkName;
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

// "\\PC1" gives "PC1", a name without a backslash comes back whole, and one that ends in a
// backslash gives "".
std::string LastNamePart(const std::string& remoteName)
{
    const size_t slash = remoteName.rfind('\\');
    return slash == std::string::npos ? remoteName : remoteName.substr(slash + 1);
}

// Null yields the single network container, and that container yields the listed computers. A
// computer passed here gets ERROR_BAD_NET_NAME; WNetOpenEnum deals with computers before it calls
// this.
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
    if (!IsNetwork(*container))
        return ERROR_BAD_NET_NAME;
    for (const Computer& computer : ListedComputers())
        resources.push_back(ComputerResource(computer.name, computer.address));
    return resources.empty() ? ERROR_NO_MORE_ITEMS : ERROR_SUCCESS;
}

LONG GetNetworkResourceInformation(const char* remoteName, NetResource& resource)
{
    if (!remoteName)
        return ERROR_INVALID_PARAMETER;
    std::string name(remoteName);
    // Drops all leading backslashes, so "\\PC1" and "PC1" are the same. In "\\PC1\share" the inner
    // one remains and the name is refused below.
    while (!name.empty() && name.front() == '\\')
        name.erase(0, 1);
    // A name is one key of the list; a separator would reach another key.
    if (name.empty() || name.size() > 255 || name.find('\\') != std::string::npos)
        return ERROR_BAD_NET_NAME;
    // This computer is known without being listed. The comparison ignores case, and the answer has
    // no comment even if the list holds an address for it. An unreadable own name is "" and cannot
    // match, since `name` is not empty here.
    if (strcasecmp(name.c_str(), LocalComputerName().c_str()) == 0)
    {
        resource = ComputerResource(name, std::string());
        return ERROR_SUCCESS;
    }
    HKEY key = nullptr;
    const std::string path = std::string(kComputersKey) + "\\" + name;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return ERROR_BAD_NET_NAME;
    CString address;
    // A listed computer without an address is still known; it just gets no comment.
    if (RegQueryString(key, "Address", address, 256) != ERROR_SUCCESS)
        address.Empty();
    RegCloseKey(key);
    // `resource` is written only on success, with the name spelled as the caller gave it.
    resource = ComputerResource(name, address.GetString());
    return ERROR_SUCCESS;
}
} // namespace korvo::network

namespace
{
using korvo::network::NetResource;

// An open enumeration: the snapshot and the index of the first entry not yet handed out. The
// HANDLE given to callers is the address of this object.
struct Enumeration
{
    std::vector<NetResource> resources;
    size_t next = 0;
};

// Guards the set and also the contents of each enumeration in it, so two threads sharing a handle
// do not receive the same entry.
std::mutex g_enumerationsMutex;
std::set<Enumeration*> g_enumerations;

// Keeps a null text apart from an empty one, so that null comes out as null again.
std::optional<std::string> Text(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

size_t TextBytes(const std::optional<std::string>& text)
{
    return text ? text->size() + 1 : 0;
}

// The space an entry takes in the caller's buffer, terminating zeros included. For computer PC1
// without an address that is the record plus 6 bytes for "\\PC1" and 6 for "Korvo".
size_t EntryBytes(const NetResource& resource)
{
    return sizeof(NETRESOURCE) + TextBytes(resource.localName) + TextBytes(resource.remoteName) +
           TextBytes(resource.comment) + TextBytes(resource.provider);
}
} // namespace

// The type and usage filters are ignored. On success the caller owns the handle and must give it
// to WNetCloseEnum; on failure `*handle` is null whenever `handle` itself is not.
DWORD WNetOpenEnum(DWORD scope, DWORD, DWORD, const NETRESOURCE* resource, HANDLE* handle)
{
    if (!handle)
        return ERROR_INVALID_PARAMETER;
    *handle = nullptr;
    if (scope != RESOURCE_GLOBALNET)
        return ERROR_NOT_SUPPORTED;
    auto enumeration = std::make_unique<Enumeration>();
    if (resource)
    {
        NetResource container;
        container.scope = resource->dwScope;
        container.type = resource->dwType;
        container.displayType = resource->dwDisplayType;
        container.usage = resource->dwUsage;
        container.localName = Text(resource->lpLocalName);
        container.remoteName = Text(resource->lpRemoteName);
        container.comment = Text(resource->lpComment);
        container.provider = Text(resource->lpProvider);
        // A computer is a container that holds nothing here; any other name is unknown.
        NetResource computer;
        // A known computer opens successfully with no entries, so the first WNetEnumResource on it
        // reports ERROR_NO_MORE_ITEMS.
        const bool isComputer = container.displayType == RESOURCEDISPLAYTYPE_SERVER && container.remoteName &&
                                korvo::network::GetNetworkResourceInformation(container.remoteName->c_str(),
                                                                              computer) == ERROR_SUCCESS;
        if (!isComputer)
        {
            const LONG code = korvo::network::EnumerateNetwork(&container, enumeration->resources);
            // An empty list is no reason to refuse the open; the caller learns of it from the
            // first WNetEnumResource.
            if (code != ERROR_SUCCESS && code != ERROR_NO_MORE_ITEMS)
                return static_cast<DWORD>(code);
        }
    }
    else
        korvo::network::EnumerateNetwork(nullptr, enumeration->resources);
    // Taken only now, so the registry is read without holding up other enumerations. The pointer
    // goes into the set before release, so the object is still freed if the insertion throws.
    std::lock_guard lock(g_enumerationsMutex);
    g_enumerations.insert(enumeration.get());
    *handle = enumeration.release();
    return ERROR_SUCCESS;
}

DWORD WNetEnumResource(HANDLE handle, LPDWORD count, LPVOID buffer, LPDWORD bufferSize)
{
    // A null buffer is accepted with a size of 0, which lets a caller ask how much room the next
    // entry needs.
    if (!count || !bufferSize || (!buffer && *bufferSize))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(g_enumerationsMutex);
    auto* enumeration = static_cast<Enumeration*>(handle);
    // Compares the pointer value only, so a closed or foreign handle is refused without being
    // followed. The lock is held to the end, which keeps WNetCloseEnum from deleting the
    // enumeration during the copy.
    if (!g_enumerations.count(enumeration))
        return ERROR_INVALID_HANDLE;
    const DWORD wanted = *count;
    *count = 0;
    if (enumeration->next >= enumeration->resources.size())
        return ERROR_NO_MORE_ITEMS;
    // Records from the front, texts from the back, as long as the next entry fits whole.
    auto* records = static_cast<NETRESOURCE*>(buffer);
    char* textEnd = static_cast<char*>(buffer) + *bufferSize;
    size_t used = 0;
    while (*count < wanted && enumeration->next < enumeration->resources.size())
    {
        const NetResource& resource = enumeration->resources[enumeration->next];
        const size_t bytes = EntryBytes(resource);
        // `used` counts records and texts together, so the two ends of the buffer cannot run into
        // each other. With entries of 100 bytes and a buffer of 250, two are copied and the third
        // waits for the next call.
        if (used + bytes > *bufferSize)
        {
            // Too little room is an error only if nothing was copied. The cursor has not moved, so
            // a repeated call with the larger buffer gets this same entry.
            if (*count == 0)
            {
                *bufferSize = static_cast<DWORD>(bytes);
                return ERROR_MORE_DATA;
            }
            break;
        }
        used += bytes;
        // Moves `textEnd` down by the text and its zero, copies it there and returns its place; an
        // absent text takes no room.
        auto place = [&textEnd](const std::optional<std::string>& text) -> LPSTR {
            if (!text)
                return nullptr;
            textEnd -= text->size() + 1;
            std::memcpy(textEnd, text->c_str(), text->size() + 1);
            return textEnd;
        };
        NETRESOURCE& record = records[*count];
        record.dwScope = resource.scope;
        record.dwType = resource.type;
        record.dwDisplayType = resource.displayType;
        record.dwUsage = resource.usage;
        record.lpLocalName = place(resource.localName);
        record.lpRemoteName = place(resource.remoteName);
        record.lpComment = place(resource.comment);
        record.lpProvider = place(resource.provider);
        ++*count;
        // Remembered in the enumeration, so the next call goes on from here.
        ++enumeration->next;
    }
    return ERROR_SUCCESS;
}

DWORD WNetCloseEnum(HANDLE handle)
{
    std::lock_guard lock(g_enumerationsMutex);
    auto* enumeration = static_cast<Enumeration*>(handle);
    // erase reports 0 for a handle that is not open, so a second close is refused and the object
    // is deleted just once.
    if (!g_enumerations.erase(enumeration))
        return ERROR_INVALID_HANDLE;
    delete enumeration;
    return ERROR_SUCCESS;
}
