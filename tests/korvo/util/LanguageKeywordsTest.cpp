// The language keywords of the registry value "Language".
#include "korvo/util/LanguageKeywords.h"

#include "platform/base/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Checks the keyword table from number to keyword and back, then the reading of a keyword from the
// registry.
TEST(LanguageKeywordsTest, TableAndLookup)
{
    EXPECT_STREQ(GetLanguageKeyword(0), "DEFAULT");
    EXPECT_STREQ(GetLanguageKeyword(4), "CZECH");
    EXPECT_STREQ(GetLanguageKeyword(9), "SPANISH");
    EXPECT_EQ(GetLanguageKeyword(10), nullptr);
    EXPECT_EQ(GetLanguageKeyword(-1), nullptr);
    EXPECT_EQ(FindLanguageKeyword("hungarian"), 6);
    EXPECT_EQ(FindLanguageKeyword("Sys_Default"), 1);
    // Case is ignored but the whole word must match. An unknown word and null both give 0, which
    // is also the number of DEFAULT.
    EXPECT_EQ(FindLanguageKeyword("ENGLISHX"), 0);
    EXPECT_EQ(FindLanguageKeyword(nullptr), 0);
    EXPECT_EQ(GetLanguageSetting("SOFTWARE\\No\\Such\\Key"), 0);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", &key), ERROR_SUCCESS);
    auto set = [&](const std::string& text) {
        // The size includes the closing zero, so the 200 letters are stored as 201 bytes.
        RegSetValueEx(key, "Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      static_cast<DWORD>(text.size() + 1));
    };
    set("German");
    EXPECT_EQ(GetLanguageSetting("SOFTWARE\\HALM\\Korvo"), 5);
    set(std::string(200, 'A')); // longer than the value may be
    EXPECT_EQ(GetLanguageSetting("SOFTWARE\\HALM\\Korvo"), 0);
    RegCloseKey(key);
    // The overlong text is still stored after the handle is closed, so the answer stays 0.
    EXPECT_EQ(GetLanguageSetting("SOFTWARE\\HALM\\Korvo"), 0);
}
