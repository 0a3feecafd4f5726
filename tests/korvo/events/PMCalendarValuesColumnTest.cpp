// The values dialog's columns: the time since the occurrence, the value texts and their edits.
#include "korvo/events/detail/PMCalendarValuesColumn.h"

#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

namespace
{
TEST(PMCalendarValuesColumnTest, TimesSinceTheOccurrence)
{
    // Each pair of cases sits on either side of a unit's limit: minutes join at 60 and take two
    // digits, hours join at 3600 without padding, days join at 86400 before a dash. 90061 is 86400
    // + 3600 + 60 + 1, so every unit reads one: 1-1:01:01.
    struct Case
    {
        LONGLONG seconds;
        const char* text;
    } cases[] = {{0, "00"},
                 {59, "59"},
                 {60, "01:00"},
                 {90, "01:30"},
                 {3599, "59:59"},
                 {3600, "1:00:00"},
                 {86399, "23:59:59"},
                 {86400, "1-0:00:00"},
                 {86460, "1-0:01:00"},
                 {90061, "1-1:01:01"},
                 {864000, "10-0:00:00"}};
    for (const Case& c : cases)
        EXPECT_EQ(CPMCalendarValuesColumn::FormatElapsed(c.seconds), c.text) << c.seconds;

    PMCalendarValuesRows rows;
    // The three vectors run in parallel, one entry per row, so they must keep the same length.
    rows.times = {0, 90, 3600};
    rows.values = {1, 2, 3};
    rows.valid = {1, 1, 1};
    CPMCalendarValuesColumn_Index index(rows);
    CPMCalendarValuesColumn_Time time(rows);
    CString text;
    index.GetCellText(2, text);
    EXPECT_EQ(text, "3");
    time.GetCellText(1, text);
    EXPECT_EQ(text, "01:30");
    EXPECT_FALSE(index.IsEditable(0));
    EXPECT_FALSE(time.IsEditable(0));
}

TEST(PMCalendarValuesColumnTest, ValueTextsAndEdits)
{
    korvo::test::LoadEnglishLanguageLibrary();
    PMCalendarValuesRows rows;
    rows.times = {0, 600};
    rows.values = {0.1, 2.0};
    // Row 1 starts with its valid flag at 0 although it holds 2.0; the edits below all go to this
    // row.
    rows.valid = {1, 0};
    CPMCalendarValuesColumn_Value column(rows);
    EXPECT_EQ(column.m_strCaption, "Value");
    EXPECT_TRUE(column.CanEdit(0));
    EXPECT_TRUE(column.IsEditable(0));
    // The order matters, since all cases edit the same row: a refused text must leave the 7
    // accepted before it. 1e999 is refused because it exceeds the range of a double, and the last
    // case needs all 17 digits to survive.
    struct Case
    {
        const char* typed;
        bool accepted;
        const char* shown;
    } cases[] = {
        {"", true, ""},           {"2.5", true, "2.5"},
        {" 7 ", true, "7"},       {"12abc", false, "7"},
        {"nan", false, "7"},      {"1e999", false, "7"},
        {"-3e-2", true, "-0.03"}, {"0.30000000000000004", true, "0.30000000000000004"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CString typed(c.typed);
        EXPECT_EQ(column.ApplyText(1, typed) != FALSE, c.accepted);
        CString shown;
        column.GetCellText(1, shown);
        EXPECT_EQ(shown, c.shown);
    }
    CString shown;
    // Row 0 was never edited, and 0.1 must show in its short form, not with 17 digits.
    column.GetCellText(0, shown);
    EXPECT_EQ(shown, "0.1");
    // The text is a valid number, so only the row index can cause the refusal.
    CString typed("1");
    EXPECT_FALSE(column.ApplyText(5, typed)); // no such row
}
} // namespace
