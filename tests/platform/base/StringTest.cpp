// CString carries any bytes, maps case over UTF-8 characters and formats "l" as 32 bits wide;
// the UTF-8/UTF-16 conversions and the helpers that cut, split and check text.
#include "platform/base/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

TEST(StringTest, CarriesAnyBytesIncludingZeros)
{
    const char bytes[] = {'a', '\0', '\xFF', 'b'};
    CString text(bytes, 4);
    EXPECT_EQ(text.GetLength(), 4);
    EXPECT_EQ(text.GetAt(2), '\xFF');
    text += CString(bytes, 2);
    EXPECT_EQ(text.GetLength(), 6);
    EXPECT_EQ(text.Find('b'), 3);
    EXPECT_EQ(text.ReverseFind('a'), 4);
}

TEST(StringTest, CaseMappingWorksOnWholeCharacters)
{
    const struct
    {
        const char* text;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"Tank level", "TANK LEVEL", "tank level"},
        {"žluťoučký kůň", "ŽLUŤOUČKÝ KŮŇ", "žluťoučký kůň"},
        {"Größe °C", "GRÖSSE °C", "größe °c"},
        {"\xFF\xFE" "ab", "\xFF\xFE" "AB", "\xFF\xFE" "ab"}, // bytes that are no characters stay
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CString upper(c.text);
        upper.MakeUpper();
        CString lower(c.text);
        lower.MakeLower();
        // German sharp s has no one-character capital; either form is acceptable as long as
        // nothing else changes and the text stays valid.
        if (std::string(c.text).find("ß") == std::string::npos)
            EXPECT_EQ(upper, c.upper);
        else
            EXPECT_TRUE(upper == "GRÖSSE °C" || upper == "GRÖßE °C") << upper.GetString();
        EXPECT_EQ(lower, c.lower);
    }
    EXPECT_EQ(CString("Čerpadlo").CompareNoCase("čERPADLO"), 0);
    EXPECT_NE(CString("a").CompareNoCase("b"), 0);
}

TEST(StringTest, FormatTreatsLongAsThirtyTwoBits)
{
    // A runtime format, as the resource texts are: "l" takes a 32-bit value, "I64" a 64-bit one.
    const char* format = "%ld|%lu|%lx|%I64d|%5.2f|%s|%%";
    CString text;
    text.Format(format, static_cast<LONG>(-5), static_cast<DWORD>(4000000000u), static_cast<DWORD>(0xDEADBEEFu),
                static_cast<std::int64_t>(-9000000000LL), 2.5, "x");
    EXPECT_EQ(text, "-5|4000000000|deadbeef|-9000000000| 2.50|x|%");
}

TEST(StringTest, Utf8AndUtf16ConvertBothWays)
{
    const std::string text = "Pump \xC2\xB0" "C \xE2\x80\x93 \xF0\x9F\x94\xA5";
    EXPECT_TRUE(IsValidUtf8(text));
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide.size(), 12u); // the last character is a surrogate pair
    EXPECT_EQ(Utf16ToUtf8(wide), text.c_str());

    const struct
    {
        std::string bytes;
        bool valid;
    } checks[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xC3", false},             // cut character
        {"\xC0\xAF", false},         // overlong form
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // beyond Unicode
    };
    for (const auto& c : checks)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
}

TEST(StringTest, PrefixLengthNeverSplitsACharacter)
{
    const std::string text = "ab\xC4\x8D" "d"; // a, b, č (two bytes), d
    EXPECT_EQ(Utf8PrefixLength(text, 2), 2);
    EXPECT_EQ(Utf8PrefixLength(text, 3), 2);
    EXPECT_EQ(Utf8PrefixLength(text, 4), 4);
    EXPECT_EQ(Utf8PrefixLength(text, 100), 5);
    EXPECT_EQ(Utf8PrefixLength(text, 0), 0);
}

TEST(StringTest, ExtractPieceSplitsAtTheSeparator)
{
    const CString strings("\nProject\nKorvo Project\n\n.kpr");
    const struct
    {
        int index;
        const char* piece;
    } cases[] = {{0, ""}, {1, "Project"}, {2, "Korvo Project"}, {3, ""}, {4, ".kpr"}, {5, ""}, {50, ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ExtractPiece(strings, c.index, '\n'), c.piece);
    }
    EXPECT_EQ(ExtractPiece("a;b", 1, ';'), "b");
}
