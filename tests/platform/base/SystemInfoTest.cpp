// Computer name, user name and version record, with the buffer contracts their callers
// rely on.
#include "platform/base/SystemInfo.h"
#include "platform/base/Registry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <pwd.h>
#include <string>
#include <unistd.h>

TEST(SystemInfoTest, ComputerNameIsTheHostNameUpToItsFirstDotUpperCasedAndCut)
{
    // The array is zero-filled and its last byte is kept from gethostname, so the name is
    // terminated even if it was cut.
    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    std::string expected(host);
    // Without a dot, find returns npos and substr keeps the whole name.
    expected = expected.substr(0, expected.find('.'));
    for (char& c : expected)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expected = expected.substr(0, MAX_COMPUTERNAME_LENGTH);

    char name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerName(name, &size));
    EXPECT_EQ(std::string(name), expected);
    // On success the size is the length without the terminating zero, but on failure below it
    // includes it.
    EXPECT_EQ(size, expected.size());
    EXPECT_LE(size, MAX_COMPUTERNAME_LENGTH);

    // Too small a buffer: the size needed, terminating zero included.
    char small[2] = {'?', '?'};
    // The size claims less room than the array has, and the untouched '?' shows that a refused
    // call writes nothing.
    size = 1;
    EXPECT_FALSE(GetComputerName(small, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(size, expected.size() + 1);
    EXPECT_EQ(small[0], '?');
    // An exact fit, zero included, must be accepted.
    size = static_cast<DWORD>(expected.size() + 1);
    EXPECT_TRUE(GetComputerName(name, &size));
    EXPECT_EQ(size, expected.size());
}

TEST(SystemInfoTest, UserNameIsTheEffectiveUsersLoginNameWithItsSizeCountingTheZero)
{
    const passwd* entry = ::getpwuid(::geteuid());
    ASSERT_NE(entry, nullptr);
    const std::string expected = entry->pw_name;

    char name[256];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetUserName(name, &size));
    EXPECT_EQ(std::string(name), expected);
    // Unlike GetComputerName, this counts the terminating zero on success too.
    EXPECT_EQ(size, expected.size() + 1);

    // Room for the characters but not for the zero is one byte too few.
    size = static_cast<DWORD>(expected.size());
    EXPECT_FALSE(GetUserName(name, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, expected.size() + 1);
}

TEST(SystemInfoTest, VersionRecordSaysNtFamily)
{
    OSVERSIONINFO info = {};
    info.dwOSVersionInfoSize = sizeof info;
    // Filled with 'x' so that the empty string expected below can only come from the call itself.
    std::fill(std::begin(info.szCSDVersion), std::end(info.szCSDVersion), 'x');
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwBuildNumber, 2600u);
    EXPECT_STREQ(info.szCSDVersion, "");

    OSVERSIONINFO wrong = {};
    // The caller states the record's size, and one that does not match must be refused.
    wrong.dwOSVersionInfoSize = 20;
    EXPECT_FALSE(GetVersionEx(&wrong));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(SystemInfoTest, AnInstallationsOwnComputerNameWinsOverTheHostNameUpperCasedAndCut)
{
    const char* path = "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, path, &key), ERROR_SUCCESS);
    // 22 characters, longer than a computer name may be. The first 15 in upper case are
    // "WORKSTATION-NUM".
    const std::string given = "workstation-number-two";
    ASSERT_EQ(RegSetValueEx(key, "ComputerName", 0, REG_SZ, reinterpret_cast<const BYTE*>(given.c_str()),
                            static_cast<DWORD>(given.size() + 1)),
              ERROR_SUCCESS);
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    // The result is kept and asserted only after the registry value is deleted. An assertion here
    // would leave the test early with the value still set, and the host name test could then fail.
    const BOOL named = GetComputerName(name, &size);
    RegDeleteValue(key, "ComputerName");
    RegCloseKey(key);
    ASSERT_TRUE(named);
    EXPECT_EQ(std::string(name), "WORKSTATION-NUM");
    // Without the value the host name is back.
    size = sizeof name;
    ASSERT_TRUE(GetComputerName(name, &size));
    EXPECT_NE(std::string(name), "WORKSTATION-NUM");
}
