// Texts of the language library for the schedule dialogs: "???" for a missing string with
// either constructor, and a pattern that reads only "%s" and "%%".
#include "korvo/tools/ResString.h"

#include "tests/support/EnglishLanguage.h"

#include "lang/Resource.h"

#include "platform/ui/StandardIds.h"

#include <gtest/gtest.h>

namespace res_string_test
{
TEST(ResStringTest, MissingStringsGiveQuestionMarks)
{
    korvo::test::LoadEnglishLanguageLibrary();
    EXPECT_EQ(CResString(AFX_IDS_IDLEMESSAGE), "Ready");
    EXPECT_EQ(CResString(64999), "???");
    EXPECT_EQ(CResString(64999, "X"), "???");
    EXPECT_EQ(CResString(IDS_SCHEDULE_TEXT_NO_ENTRY, "Tank.Level"),
              "The variable Tank.Level cannot be entered");
    // A pattern without conversions stands as it is.
    EXPECT_EQ(CResString(AFX_IDS_IDLEMESSAGE, "X"), "Ready");
    CResString text(64999);
    text = "plain";
    EXPECT_EQ(text, "plain");
}

TEST(ResStringTest, TheArgumentIsPlacedAsTextNeverAsAFormat)
{
    korvo::test::LoadEnglishLanguageLibrary();
    // The argument's own '%' signs stay as they are, and a null argument is an empty text.
    EXPECT_EQ(CResString(IDS_SCHEDULE_TEXT_NO_ENTRY, "50%s %d"), "The variable 50%s %d cannot be entered");
    EXPECT_EQ(CResString(IDS_SCHEDULE_TEXT_NO_ENTRY, nullptr), "The variable  cannot be entered");
}
} // namespace res_string_test
