// Alias tables: escapes, entries with and without their separator, and the tables of the
// language library read on first use.
#include "korvo/model/ResKeyValueMap.h"

#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

TEST(ResKeyValueMapTest, Escapes)
{
    struct Case
    {
        const char* text;
        const char* decoded;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\\x041b", "aAb"},
        {"a\\x41b", "a\xD0\x9B"}, // three digits when there are three: U+041B
        {"\\X7C|", "||"},
        {"\\x0e9t\\xE9", "\xC3\xA9t\xC3\xA9"}, // up to three hexadecimal digits: U+00E9
        {"\\101\\1011", "AA1"},                // up to three octal digits
        {"\\q", "\\q"},                        // no digits: the backslash stays
        {"\\x", "\\x"},
        {"\\0", "\\0"}, // code 0 is no character
        {"end\\", "end\\"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CResKeyValueMap::DecodeEscapes(c.text), c.decoded);
    }
}

TEST(ResKeyValueMapTest, EntriesAndTheLanguagesTables)
{
    CResKeyValueMap map(0, '|', '=');
    map.Load(" a=1 | b = 2=3 |novalue| \\x7C=bar");
    CString value;
    EXPECT_TRUE(map.Lookup("a", value));
    EXPECT_EQ(value, "1");
    EXPECT_TRUE(map.Lookup("b ", value)); // split at the first separator only
    EXPECT_EQ(value, " 2=3");
    EXPECT_FALSE(map.Lookup("novalue", value));
    EXPECT_FALSE(map.Lookup("|", value)); // decoded before it was split

    korvo::test::LoadEnglishLanguageLibrary();
    EXPECT_TRUE(GetScheduleTypeAliases().Lookup("Einmalig", value));
    EXPECT_EQ(value, "Once");
    EXPECT_TRUE(GetScheduleHardnessAliases().Lookup("Volné", value));
    EXPECT_EQ(value, "Free");
    EXPECT_FALSE(GetScheduleHardnessAliases().Lookup("Once", value));
}
