// The application's profile: values in the per-user registry below the registry key and the
// profile name, or in the INI file without a registry key; deleting entries and sections.
#include "platform/ui/WinApp.h"

#include "platform/base/Profile.h"
#include "platform/base/Registry.h"

#include <gtest/gtest.h>

namespace
{
TEST(WinAppProfileTest, WithARegistryKeyTheValuesAreInTheUsersRegistry)
{
    CWinApp app("ProfileTest");
    app.SetRegistryKey("Halm");
    EXPECT_STREQ(app.m_pszProfileName, "ProfileTest");
    EXPECT_EQ(app.GetProfileInt("Settings", "Count", 7), 7u);
    ASSERT_TRUE(app.WriteProfileInt("Settings", "Count", -3));
    ASSERT_TRUE(app.WriteProfileString("Settings", "Name", "Pump \xC3\xBC"));
    EXPECT_EQ(static_cast<int>(app.GetProfileInt("Settings", "Count", 7)), -3);
    EXPECT_EQ(app.GetProfileString("Settings", "Name"), "Pump \xC3\xBC");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Halm\\ProfileTest\\Settings", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD count = 0;
    EXPECT_EQ(RegQueryDword(key, "Count", count), ERROR_SUCCESS);
    EXPECT_EQ(count, 0xFFFFFFFDu);
    RegCloseKey(key);
    ASSERT_TRUE(app.WriteProfileString("Settings", "Name", nullptr));
    EXPECT_EQ(app.GetProfileString("Settings", "Name", "gone"), "gone");
    ASSERT_TRUE(app.WriteProfileString("Settings", nullptr, nullptr));
    EXPECT_EQ(app.GetProfileInt("Settings", "Count", 7), 7u);
}

TEST(WinAppProfileTest, WithoutARegistryKeyTheValuesAreInTheIniFile)
{
    CWinApp app("IniTest");
    app.m_pszProfileName = "ini-test.ini";
    ASSERT_TRUE(app.WriteProfileInt("Main", "Size", 42));
    ASSERT_TRUE(app.WriteProfileString("Main", "Text", "value"));
    EXPECT_EQ(GetPrivateProfileInt("Main", "Size", 0, "ini-test.ini"), 42u);
    EXPECT_EQ(app.GetProfileInt("Main", "Size", 0), 42u);
    EXPECT_EQ(app.GetProfileString("Main", "Text"), "value");
    EXPECT_EQ(app.GetProfileString("Main", "Missing", "default"), "default");
    // Without a profile name the program's name is the file's.
    CWinApp plain("PlainApp");
    ASSERT_TRUE(plain.WriteProfileString("S", "K", "v"));
    char value[16];
    GetPrivateProfileString("S", "K", "", value, sizeof value, "PlainApp.ini");
    EXPECT_STREQ(value, "v");
}

// The layer has no name of its own: an application that gives none is called after the
// program's file, and so is its INI file.
TEST(WinAppProfileTest, WithoutANameTheProgramsFileNamesTheApplicationAndItsProfile)
{
    CWinApp app;
    EXPECT_STREQ(app.m_pszAppName, "test_platform_ui");
    ASSERT_TRUE(app.WriteProfileString("S", "K", "own"));
    char value[16];
    GetPrivateProfileString("S", "K", "", value, sizeof value, "test_platform_ui.ini");
    EXPECT_STREQ(value, "own");
}
} // namespace
