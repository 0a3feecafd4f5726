// Type names from the language library and the phrases of quality words.
#include "korvo/model/ValueTexts.h"

#include <gtest/gtest.h>

namespace
{
// Checks two lookups from number to display text. Type names sit in a shared table that
// LoadTypeNames fills from the string loader installed at that moment and ClearTypeNames empties;
// quality phrases are worked out from the bits of the word alone. This loader knows two strings
// and answers FALSE for other ids.
BOOL LoadTypeNameStrings(UINT id, CString& out)
{
    if (id == kTypeNameStringBase + 4)
        out = "Long (Intel)";
    else if (id == kTypeNameStringBase + 252)
        out = "Second";
    else
        return FALSE;
    return TRUE;
}
} // namespace

TEST(ValueTextsTest, TypeNamesComeFromTheLanguageLibrary)
{
    EXPECT_EQ(GetTypeNameText(4), "");
    {
        // The loader is installed for this block only; the names read after it come from the
        // filled table.
        CScopedStringLoader strings(&LoadTypeNameStrings);
        LoadTypeNames();
    }
    EXPECT_EQ(GetTypeNameText(4), "Long (Intel)");
    EXPECT_EQ(GetTypeNameText(252), "Second");
    EXPECT_EQ(GetTypeNameText(5), ""); // no string: an empty name
    ClearTypeNames();
    EXPECT_EQ(GetTypeNameText(4), "");
}

TEST(ValueTextsTest, QualityPhrases)
{
    // Bits 6-7 give the class, bits 2-5 the reason, bits 0-1 the limit. 0xC5 is 11 0001 01: good,
    // a reason without a name, low limited. Bad phrases leave the limit out, as 0x0D shows, and
    // add "by korvo" for bit 0x200 but not for 0x100.
    const struct
    {
        WORD quality;
        const char* text;
    } cases[] = {
        {0xC0, "Good, non specific"},
        {0xD8, "Good, local override"},
        {0xC5, "Good, unknown, low limited"},
        {0xC3, "Good, non specific, constant"},
        {0x55, "Uncertain, engineering units exceeded, low limited"},
        {0x56, "Uncertain, engineering units exceeded, high limited"},
        {0x40, "Uncertain, non specific"},
        {0x44, "Uncertain, last usable value"},
        {0x50, "Uncertain, sensor not accurate"},
        {0x58, "Uncertain, sub-normal"},
        {0x48, "Uncertain, unknown"},
        {0x318, "Bad, comm failure, by korvo"},
        {0x300, "Bad, non specific, by korvo"},
        {0x200, "Bad, non specific, by korvo"},
        {0x100, "Bad, non specific"},
        {0x0D, "Bad, device failure"},
        {0x04, "Bad, configuration error"},
        {0x08, "Bad, not connected"},
        {0x10, "Bad, sensor failure"},
        {0x14, "Bad, last known value"},
        {0x1C, "Bad, out of service"},
        {0x20, "Bad, unknown"},
        {0x80, "Unknown"},
        {0x283, "Unknown"},
        {0x4C0, "Good, non specific"},
        {0x2C0, "Good, non specific"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << c.quality);
        EXPECT_EQ(FormatQuality(c.quality), c.text);
    }
}
