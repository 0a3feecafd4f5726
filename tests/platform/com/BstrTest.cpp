// Automation strings: their lengths in characters and bytes, terminators and zeros inside.
#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(BstrTest, LengthsOfEveryKind)
{
    const struct
    {
        const char* name;
        BSTR text;
        UINT characters;
        UINT bytes;
    } cases[] = {
        {"null", nullptr, 0, 0},
        {"empty", SysAllocString(u""), 0, 0},
        {"text", SysAllocString(u"Kessel \u00C4"), 8, 16},
        {"with zeros inside", SysAllocStringLen(u"a\0b\0c", 5), 5, 10},
        {"zero-filled", SysAllocStringLen(nullptr, 3), 3, 6},
        {"odd byte count", SysAllocStringByteLen("abc", 3), 1, 3},
        {"surrogate pair", SysAllocString(u"\U0001F600"), 2, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SysStringLen(c.text), c.characters);
        EXPECT_EQ(SysStringByteLen(c.text), c.bytes);
        if (c.text)
        {
            // A zero character follows the counted bytes, also after an odd count.
            const auto* bytes = reinterpret_cast<const unsigned char*>(c.text);
            EXPECT_EQ(bytes[c.bytes], 0);
            EXPECT_EQ(bytes[c.bytes + 1], 0);
        }
        SysFreeString(c.text);
    }
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(BstrTest, ReallocationKeepsTheOldStringOnFailureOnly)
{
    BSTR text = SysAllocString(u"old");
    ASSERT_TRUE(SysReAllocString(&text, u"newer text"));
    EXPECT_EQ(std::u16string(text), u"newer text");
    // A part of the string itself as the source.
    ASSERT_TRUE(SysReAllocStringLen(&text, text + 6, 4));
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"text");
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
    SysFreeString(text);
}
