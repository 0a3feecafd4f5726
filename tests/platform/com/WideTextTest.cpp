// Narrow and wide text with the platform's size contract.
#include "platform/com/WideText.h"

#include "platform/base/LastError.h"

#include <gtest/gtest.h>

TEST(WideTextTest, ConversionsFollowTheSizeContract)
{
    // With -1 the terminator counts.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "K\xC3\xA4", -1, nullptr, 0), 3);
    WCHAR wide[4] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "K\xC3\xA4", -1, wide, 4), 3);
    EXPECT_EQ(std::u16string(wide), u"K\u00E4");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "K\xC3\xA4", -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // A byte that is no character becomes U+FFFD, or fails where that is asked for.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\xFF", 2, wide, 4), 2);
    EXPECT_EQ(wide[1], u'\uFFFD');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 4), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

    char narrow[8] = {};
    BOOL usedDefault = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_DEFAULTCHAR, u"K\u00E4", -1, narrow, 8,
                                  nullptr, &usedDefault),
              4);
    EXPECT_EQ(std::string(narrow), "K\xC3\xA4");
    EXPECT_FALSE(usedDefault);
    // A lone surrogate takes the default character.
    const WCHAR lone[] = {u'a', 0xD800, 0};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_DEFAULTCHAR, lone, -1, narrow, 8, "#", &usedDefault), 3);
    EXPECT_EQ(std::string(narrow), "a#");
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"x", 0, narrow, 8, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
