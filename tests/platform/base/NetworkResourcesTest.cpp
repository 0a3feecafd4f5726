// The network enumeration over the installation's list of computers: the levels it answers, the
// packing of records and texts into the caller's buffer, and the handles.
#include "platform/base/NetworkResources.h"

#include "platform/base/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Fills the list of computers in the registry and walks it through WNetOpenEnum, WNetEnumResource
// and WNetCloseEnum. A null container gives the one network, the network gives the listed
// computers, and a computer gives no entries. EnumerateAll does a whole walk with one entry per
// call, while the last test makes the calls itself to vary the buffer size. The tests share the
// registry list, so computers must be listed before the enumeration that should show them.
void ListComputer(const char* name, const char* address)
{
    HKEY key = nullptr;
    const std::string path = std::string("SOFTWARE\\HALM\\Korvo\\Computers\\") + name;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // A null address leaves the key without an Address value, which the enumeration later shows as
    // an absent comment.
    if (address)
    {
        ASSERT_EQ(RegSetValueEx(key, "Address", 0, REG_SZ, reinterpret_cast<const BYTE*>(address),
                                static_cast<DWORD>(std::strlen(address) + 1)),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

// Holds copies of the texts, because the record's pointers lead into a buffer that the next call
// overwrites.
struct Entry
{
    DWORD displayType;
    DWORD usage;
    std::string remoteName;
    std::string comment; // "-" when absent
    std::string provider;
};

// Keeps an absent text apart from an empty one, and avoids building a std::string from null, which
// is undefined.
std::string Or(const char* text)
{
    return text ? text : "-";
}

// Every entry of one container, one at a time as the browse tree reads them.
DWORD EnumerateAll(const NETRESOURCE* container, std::vector<Entry>& entries)
{
    HANDLE handle = nullptr;
    const DWORD opened = WNetOpenEnum(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, container, &handle);
    // A refused open gives no handle to close, so its code goes straight back to the caller.
    if (opened != ERROR_SUCCESS)
        return opened;
    // The buffer is read as a NETRESOURCE, so it needs that type's alignment, which a plain char
    // array does not promise.
    alignas(NETRESOURCE) char buffer[1024];
    DWORD code;
    for (;;)
    {
        // Count and size are both input and output: the call may change them, so they are set
        // again on each round.
        DWORD count = 1;
        DWORD size = sizeof buffer;
        code = WNetEnumResource(handle, &count, buffer, &size);
        // The normal way out is ERROR_NO_MORE_ITEMS. Any other code also ends the loop and is
        // returned after the handle is closed, so callers compare the result with
        // ERROR_NO_MORE_ITEMS to know the walk was complete.
        if (code != ERROR_SUCCESS)
            break;
        EXPECT_EQ(count, 1u);
        const auto& record = *reinterpret_cast<const NETRESOURCE*>(buffer);
        entries.push_back({record.dwDisplayType, record.dwUsage, Or(record.lpRemoteName),
                           Or(record.lpComment), Or(record.lpProvider)});
    }
    EXPECT_EQ(WNetCloseEnum(handle), static_cast<DWORD>(ERROR_SUCCESS));
    return code;
}
} // namespace

TEST(NetworkResourcesTest, TheNetworkHoldsTheListedComputersAndAComputerHoldsNothing)
{
    // Listed in reverse order of name, so the sorted result below cannot come from the order of
    // creation. The exact count of two needs a list that holds no other computers.
    ListComputer("PLANT7", "10.0.0.7");
    ListComputer("KORVOPEER", nullptr);

    std::vector<Entry> top;
    EXPECT_EQ(EnumerateAll(nullptr, top), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].displayType, RESOURCEDISPLAYTYPE_NETWORK);
    EXPECT_EQ(top[0].usage, RESOURCEUSAGE_CONTAINER);
    EXPECT_EQ(top[0].remoteName, "Computers");
    EXPECT_EQ(top[0].comment, "-");
    EXPECT_EQ(top[0].provider, "Korvo");

    // The name members of NETRESOURCE point to writable characters, so the names are arrays and
    // not string literals.
    char networkName[] = "Computers";
    char provider[] = "Korvo";
    NETRESOURCE network;
    network.dwScope = RESOURCE_GLOBALNET;
    network.dwDisplayType = RESOURCEDISPLAYTYPE_NETWORK;
    network.dwUsage = RESOURCEUSAGE_CONTAINER;
    network.lpRemoteName = networkName;
    network.lpProvider = provider;
    std::vector<Entry> computers;
    EXPECT_EQ(EnumerateAll(&network, computers), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    ASSERT_EQ(computers.size(), 2u);
    for (const Entry& computer : computers)
    {
        EXPECT_EQ(computer.displayType, RESOURCEDISPLAYTYPE_SERVER);
        EXPECT_EQ(computer.usage, RESOURCEUSAGE_CONTAINER);
        EXPECT_EQ(computer.provider, "Korvo");
    }
    // The registry lists its keys by name.
    EXPECT_EQ(computers[0].remoteName, "\\\\KORVOPEER");
    EXPECT_EQ(computers[0].comment, "-");
    EXPECT_EQ(computers[1].remoteName, "\\\\PLANT7");
    EXPECT_EQ(computers[1].comment, "10.0.0.7");

    char computerName[] = "\\\\PLANT7";
    NETRESOURCE computer;
    computer.dwScope = RESOURCE_GLOBALNET;
    computer.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    computer.dwUsage = RESOURCEUSAGE_CONTAINER;
    computer.lpRemoteName = computerName;
    std::vector<Entry> nothing;
    // A listed computer opens successfully and ends at the first call; an unlisted one is already
    // refused when opened.
    EXPECT_EQ(EnumerateAll(&computer, nothing), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_TRUE(nothing.empty());
}

TEST(NetworkResourcesTest, UnknownContainersAndScopesAreRefused)
{
    char unknown[] = "\\\\NOBODY";
    char other[] = "Elsewhere";
    NETRESOURCE cases[3];
    cases[0].dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    cases[0].lpRemoteName = unknown;
    cases[1].dwDisplayType = RESOURCEDISPLAYTYPE_NETWORK;
    cases[1].lpRemoteName = other;
    cases[2].dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN; // no remote name at all
    for (const NETRESOURCE& resource : cases)
    {
        // Starts as a value other than null, so the check below proves that the refused call
        // itself cleared the handle.
        HANDLE handle = reinterpret_cast<HANDLE>(1);
        EXPECT_EQ(WNetOpenEnum(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &resource, &handle),
                  static_cast<DWORD>(ERROR_BAD_NET_NAME));
        EXPECT_EQ(handle, nullptr);
    }
    HANDLE handle = nullptr;
    EXPECT_EQ(WNetOpenEnum(RESOURCE_CONNECTED, RESOURCETYPE_ANY, 0, nullptr, &handle),
              static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(NetworkResourcesTest, AnEntryThatDoesNotFitAsksForTheSizeItNeeds)
{
    ListComputer("PLANT7", "10.0.0.7");
    ListComputer("PLANT8", "10.0.0.8");
    char networkName[] = "Computers";
    NETRESOURCE network;
    network.dwDisplayType = RESOURCEDISPLAYTYPE_NETWORK;
    network.lpRemoteName = networkName;
    HANDLE handle = nullptr;
    ASSERT_EQ(WNetOpenEnum(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, 0, &network, &handle),
              static_cast<DWORD>(ERROR_SUCCESS));

    // Record, "\\PLANT7", "10.0.0.7" and "Korvo" with their zeros.
    const DWORD needed = sizeof(NETRESOURCE) + 9 + 9 + 6;
    alignas(NETRESOURCE) char buffer[1024];
    // The largest count asks for as many entries as fit, so the buffer size alone sets the limit.
    DWORD count = 0xFFFFFFFF;
    // One byte too few: no entry is delivered and size comes back as the size needed. The position
    // must not move, since the next call still has to bring PLANT7.
    DWORD size = needed - 1;
    EXPECT_EQ(WNetEnumResource(handle, &count, buffer, &size), static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(size, needed);
    // With room for one and a half, one comes; the next call brings the other.
    size = needed + needed / 2;
    // The failed call set count to 0, so the request has to be made afresh.
    count = 0xFFFFFFFF;
    ASSERT_EQ(WNetEnumResource(handle, &count, buffer, &size), static_cast<DWORD>(ERROR_SUCCESS));
    // PLANT8 has texts of the same lengths and needs just as much room, so one and a half times
    // the size holds one entry.
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(reinterpret_cast<NETRESOURCE*>(buffer)->lpRemoteName, "\\\\PLANT7");
    // The texts stay inside the buffer.
    const char* comment = reinterpret_cast<NETRESOURCE*>(buffer)->lpComment;
    // The texts must start after the record, and the nine bytes of the address, with its zero,
    // must end within the size given.
    EXPECT_GE(comment, buffer + sizeof(NETRESOURCE));
    EXPECT_LE(comment + 9, buffer + size);
    size = sizeof buffer;
    count = 0xFFFFFFFF;
    ASSERT_EQ(WNetEnumResource(handle, &count, buffer, &size), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(reinterpret_cast<NETRESOURCE*>(buffer)->lpComment, "10.0.0.8");
    EXPECT_EQ(WNetEnumResource(handle, &count, buffer, &size), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));

    EXPECT_EQ(WNetCloseEnum(handle), static_cast<DWORD>(ERROR_SUCCESS));
    // A closed handle is answered with an error code, both when closed again and when used to
    // enumerate.
    EXPECT_EQ(WNetCloseEnum(handle), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WNetEnumResource(handle, &count, buffer, &size), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
