// The three line forms of the event log, column for column, with the regional date and the
// 24-hour time; texts from outside cannot break a line or reach the printer as control codes.
#include "korvo/events/EventLines.h"

#include "korvo/util/LocaleFormats.h"
#include "lang/ids/Events.h"

#include "platform/base/Profile.h"
#include "platform/base/Time.h"
#include "platform/base/TimeZone.h"

#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

namespace
{
class EventLinesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        WriteProfileString("intl", "sShortDate", "d.M.yyyy");
        WriteProfileString("intl", "sTime", ":");
        WriteProfileString("intl", "iTime", "0");
        BuildLocaleFormats();
    }

    const LONGLONG time = CTime(2024, 3, 5, 14, 7, 9).GetTime();
};

TEST_F(EventLinesTest, TheThreeFormsGoldenByColumn)
{
    const struct
    {
        const char* name;
        CString line;
        const char* expected;
    } cases[] = {
        {"raise", BuildEventLine(7, time, IDS_EVENT_LINE_RAISED, -1, 2, "Boiler pressure high"),
         "   7 5.3.2024 14:07:09 -      RAISED 2 - Boiler pressure high\n"},
        {"momentary", BuildEventLine(12, time, IDS_EVENT_LINE_MOMENTARY, -1, 1, "Pump started"),
         "  12 5.3.2024 14:07:09 -      EVENT 1 - Pump started\n"},
        {"end", BuildEventLine(9998, time, IDS_EVENT_LINE_ENDED, 7, 2, "Boiler pressure high"),
         "9998 5.3.2024 14:07:09 -    7 ENDED 2 - Boiler pressure high\n"},
        {"acknowledged", BuildEventLine(0, time, IDS_EVENT_LINE_ACKNOWLEDGED, 1234, 3, "x"),
         "   0 5.3.2024 14:07:09 - 1234 ACKNOWLEDGED 3 - x\n"},
        {"comment", BuildCommentLine(8, time, "Valve checked"),
         "   8 5.3.2024 14:07:09 -      Valve checked\n"},
        {"value change", BuildValueChangeLine(9, time, "Boiler temperature", "85.5"),
         "   9 5.3.2024 14:07:09 -      Boiler temperature set to 85.5\n"},
        // The text of the comment begins in the column of the event line's type.
        {"UTF-8", BuildCommentLine(10, time, "Tlak kotle ±5 °C"),
         "  10 5.3.2024 14:07:09 -      Tlak kotle ±5 °C\n"},
        {"control characters", BuildCommentLine(11, time, "two\r\nlines\x1b[0m\ttab\x7f"),
         "  11 5.3.2024 14:07:09 -      two  lines [0m tab \n"},
        {"empty", BuildCommentLine(1, time, ""), "   1 5.3.2024 14:07:09 -      \n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line, c.expected);
    }
}

// The date and time text is cached per second; a new second, new regional formats and a new
// zone each give a new text.
TEST_F(EventLinesTest, TheCachedDateAndTimeFollowTimeFormatsAndZone)
{
    EXPECT_EQ(FormatEventLineStart(1, time), "   1 5.3.2024 14:07:09");
    EXPECT_EQ(FormatEventLineStart(1, time + 1), "   1 5.3.2024 14:07:10");
    WriteProfileString("intl", "sShortDate", "yyyy-MM-dd");
    BuildLocaleFormats();
    EXPECT_EQ(FormatEventLineStart(1, time + 1), "   1 2024-03-05 14:07:10");
    WriteProfileString("intl", "sTime", ".");
    BuildLocaleFormats();
    EXPECT_EQ(FormatEventLineStart(1, time + 1), "   1 2024-03-05 14.07.10");
    // The 12-hour regional clock does not change the log's 24-hour time.
    WriteProfileString("intl", "iTime", "0");
    BuildLocaleFormats();
    EXPECT_EQ(FormatEventLineStart(1, CTime(2024, 3, 5, 23, 0, 0).GetTime()), "   1 2024-03-05 23.00.00");
    // The same instant one hour east.
    const LONGLONG instant = CTime(2024, 3, 5, 23, 0, 0).GetTime();
    SetConfiguredZone(*ParsePosixZone("CET-1"));
    EXPECT_EQ(FormatEventLineStart(1, instant), "   1 2024-03-06 00.00.00");
    SetConfiguredZone(TimeZone{});
}
} // namespace
