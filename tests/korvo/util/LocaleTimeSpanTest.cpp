// Durations: formats with and without days and with all hours, negative spans, and parsing
// in either direction.
#include "korvo/util/LocaleTimeSpan.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/base/Profile.h"

#include <gtest/gtest.h>

namespace
{
class LocaleTimeSpanTest : public ::testing::Test
{
protected:
    // The separator is reset before each test because the profile is shared and the Formats test
    // leaves "." behind. The rebuild must follow the write to take effect.
    void SetUp() override
    {
        WriteProfileString("intl", "sTime", ":");
        BuildLocaleFormats();
    }
};
} // namespace

TEST_F(LocaleTimeSpanTest, Formats)
{
    // 86400 + 2 * 3600 + 3 * 60 + 4 = 93784. Where all hours are wanted, the day is folded in as
    // 24 + 2 = 26.
    const CLocaleTimeSpan span(93784); // 1 day 02:03:04
    const CLocaleTimeSpan negative(-93784);
    // The actual texts are computed while the table is initialised, so they all use ":". The last
    // row holds 4294967294 hours, more than an int can hold, and gives an empty text; its cast
    // comes first so that the product is formed in 64 bits.
    const struct
    {
        CString actual;
        const char* expected;
    } cases[] = {
        {span.FormatSpan(TRUE, TRUE, TRUE, FALSE), "1-02:03:04"},
        {span.FormatSpan(FALSE, TRUE, TRUE, TRUE), "26:03:04"},
        {span.FormatSpan(FALSE, TRUE, TRUE, FALSE), "02:03:04"},
        {span.FormatTime(TRUE, FALSE, TRUE), "26:03"},
        {span.FormatTime(FALSE, TRUE, FALSE), "02"},
        {span.FormatDays(), "1"},
        {negative.FormatTime(TRUE, TRUE, TRUE), "-26:03:04"},
        {negative.FormatDays(), "-1"},
        {span.Format("%M min %S s", FALSE), "03 min 04 s"},
        {span.Format("%#H h", TRUE), "26 h"},
        {span.Format("", FALSE), ""},
        {CLocaleTimeSpan(0).FormatSpan(TRUE, TRUE, TRUE, FALSE), "0-00:00:00"},
        {CLocaleTimeSpan(LONGLONG(INT_MAX) * 3600 * 2).FormatTime(TRUE, TRUE, TRUE), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.actual, c.expected);
    }

    WriteProfileString("intl", "sTime", ".");
    BuildLocaleFormats();
    // Only the time separator follows the setting; the dash after the days stays.
    EXPECT_EQ(span.FormatSpan(TRUE, TRUE, TRUE, FALSE), "1-02.03.04");
}

TEST_F(LocaleTimeSpanTest, Parsing)
{
    // No row parses to 55, so finding it afterwards shows that a refused text left the span alone.
    const LONGLONG unchanged = 55;
    // Reading from the right gives the last number to the smallest enabled unit: "3:04" is 184
    // seconds, but from the left it is 3 hours 4 minutes. A part whose unit is disabled is
    // dropped, as the 15 in "2:30:15". The largest accepted span is 24855 * 86400 + 11647 =
    // 2147483647 seconds; one more is refused.
    const struct
    {
        const char* text;
        BOOL days, minutes, seconds, fromRight;
        LONGLONG expected;
    } cases[] = {
        {"1 02:03:04", TRUE, TRUE, TRUE, FALSE, 93784},
        {"1-02:03:04", TRUE, TRUE, TRUE, TRUE, 93784},
        {"26:03:04", FALSE, TRUE, TRUE, FALSE, 93784},
        {"3:04", FALSE, TRUE, TRUE, TRUE, 184},
        {"3:04", FALSE, TRUE, TRUE, FALSE, 3 * 3600 + 4 * 60},
        {"5", TRUE, TRUE, TRUE, TRUE, 5},
        {"2:30", TRUE, TRUE, FALSE, TRUE, 2 * 3600 + 30 * 60},
        {"2:30:15", FALSE, TRUE, FALSE, FALSE, 2 * 3600 + 30 * 60},
        {"7", FALSE, FALSE, FALSE, TRUE, 7 * 3600},
        {"24855 3:14:07", TRUE, TRUE, TRUE, FALSE, INT_MAX},
        {"24855 3:14:08", TRUE, TRUE, TRUE, FALSE, unchanged},
        {"99999999999", TRUE, TRUE, TRUE, FALSE, unchanged},
        {"", FALSE, TRUE, TRUE, FALSE, unchanged},
        {"::", TRUE, TRUE, TRUE, TRUE, unchanged},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CLocaleTimeSpan span(unchanged);
        EXPECT_EQ(span.ParseSpan(c.text, c.days, c.minutes, c.seconds, c.fromRight), c.expected != unchanged);
        EXPECT_EQ(span.GetTimeSpan(), c.expected);
    }
}
