// Date rules and windows: flags, clearing and normalisation by kind, comparison, the stored
// form (golden bytes), the rule texts read and written by every kind of rule, and the window
// check in universal time and in a zone with daylight saving.
#include "korvo/model/PMCalDate.h"

#include "korvo/model/MapWeekDayNameToIndex.h"
#include "korvo/model/PMCalTimeContext.h"
#include "korvo/util/LocaleFormats.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ScheduleFixtures.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

using korvo::test::ArchiveBytes;
using korvo::test::LoadBytes;
using korvo::test::StoredBytes;

namespace
{
void SetFields(CPMCalDate& rule, LONG year, LONG month, LONG day, LONG hour, LONG minute, LONG second)
{
    rule.m_nYear = year;
    rule.m_nMonth = month;
    rule.m_nDay = day;
    rule.m_nHour = hour;
    rule.m_nMinute = minute;
    rule.m_nSecond = second;
}
} // namespace

TEST(PMCalDateTest, FlagValuesSetTheirOptions)
{
    struct Case
    {
        int value;
        int mask;
        BOOL zero;
        BOOL unsetAllowed;
        BOOL unsetKind;
        BOOL weekdays;
    };
    const Case cases[] = {
        {1, 31, FALSE, TRUE, FALSE, FALSE}, {3, 31, FALSE, TRUE, TRUE, FALSE},
        {4, 31, TRUE, FALSE, FALSE, FALSE}, {29, 31, TRUE, TRUE, FALSE, TRUE},
        {31, 4, TRUE, FALSE, FALSE, FALSE}, // only the masked option changes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        CPMCalDate rule;
        rule.SetFlags(c.value, c.mask);
        EXPECT_EQ(rule.IsZeroAllowed(), c.zero);
        EXPECT_EQ(rule.IsUnsetAllowed(), c.unsetAllowed);
        EXPECT_EQ(rule.IsUnsetKind(), c.unsetKind);
        EXPECT_EQ(rule.IsWeekdayAllowed(), c.weekdays);
    }
}

TEST(PMCalDateTest, ClearedRulesByKind)
{
    CPMCalDateOffset offset; // may be unset
    EXPECT_TRUE(offset.m_bUnset);
    EXPECT_EQ(offset.m_nSecond, -1);
    EXPECT_EQ(offset.m_nLength, 0u);
    CPMCalDateRepeat repeat;
    EXPECT_TRUE(repeat.m_bUnset);
    CPMCalDatePeriod period; // a period is never empty
    EXPECT_FALSE(period.m_bUnset);
    EXPECT_EQ(period.m_nSecond, 1);
    EXPECT_EQ(period.m_nLength, 1u);
    CPMCalDatePeriod once(CPMCalDate::kZeroAllowed);
    EXPECT_FALSE(once.m_bUnset);
    EXPECT_EQ(once.m_nSecond, 0);
    EXPECT_EQ(once.m_nLength, 0u);
    EXPECT_EQ(period.m_nWeekdayIndex, 0);
    EXPECT_EQ(period.m_nMinute, -1);
}

TEST(PMCalDateTest, NormalizeCountsTheLengthAndCarries)
{
    CPMCalDatePeriod period;
    SetFields(period, -1, -1, -1, -1, -1, 90);
    EXPECT_TRUE(period.Normalize());
    EXPECT_EQ(period.m_nMinute, 1);
    EXPECT_EQ(period.m_nSecond, 30);
    EXPECT_EQ(period.m_nLength, 90u);

    SetFields(period, -1, -1, 1, 25, 0, 0);
    period.Normalize();
    EXPECT_EQ(period.m_nDay, 2);
    EXPECT_EQ(period.m_nHour, 1);
    EXPECT_EQ(period.m_nLength, 2u * 86400 + 3600);

    // A period of nothing becomes one second.
    SetFields(period, -1, -1, -1, 0, 0, 0);
    EXPECT_FALSE(period.Normalize());
    EXPECT_EQ(period.m_nSecond, 1);
    EXPECT_EQ(period.m_nLength, 1u);
    // A period may not be unset.
    SetFields(period, -1, -1, -1, -1, -1, -1);
    EXPECT_FALSE(period.Normalize());
    EXPECT_FALSE(period.m_bUnset);
    EXPECT_EQ(period.m_nLength, 1u);
    // A whole-year rule is not zero.
    SetFields(period, 1, -1, -1, -1, -1, 0);
    EXPECT_TRUE(period.Normalize());
    EXPECT_EQ(period.m_nLength, 0u);
    // Huge fields wrap instead of overflowing.
    SetFields(period, -1, -1, -1, -1, 0x7FFFFFFF, 0x7FFFFFFF);
    period.Normalize();
}

TEST(PMCalDateTest, RulesCompareByYearMonthLengthAndWeekday)
{
    CPMCalDateOffset a;
    CPMCalDateOffset b;
    SetFields(a, -1, -1, -1, 1, -1, -1);
    SetFields(b, -1, -1, -1, -1, 60, -1);
    a.Normalize();
    b.Normalize();
    EXPECT_TRUE(a.IsSame(b)); // day to second count only through the length
    a.m_nWeekdayFlag = 1;
    b.m_nWeekdayFlag = 2;
    EXPECT_TRUE(a.IsSame(b));
    b.m_nWeekdayIndex = 3;
    EXPECT_FALSE(a.IsSame(b));
    b.m_nWeekdayIndex = 0;
    b.m_nMonth = 2;
    EXPECT_FALSE(a.IsSame(b));

    CPMCalOffsetRepeat first;
    CPMCalOffsetRepeat second;
    EXPECT_TRUE(first.IsSame(second));
    SetFields(second.m_repeat, -1, -1, 1, 0, 0, 0);
    second.m_repeat.Normalize();
    EXPECT_FALSE(first.IsSame(second));
    first.CopyFrom(second);
    EXPECT_TRUE(first.IsSame(second));
    EXPECT_EQ(first.m_repeat.m_nLength, 86400u);
}

TEST(PMCalDateTest, StoredFormIsEightNumbersAndAReadRuleIsNormalised)
{
    CPMCalDateOffset rule;
    SetFields(rule, 2016, 11, 21, 6, 30, 0);
    rule.m_nWeekdayFlag = 0;
    rule.m_nWeekdayIndex = -1;
    rule.Normalize();
    EXPECT_EQ(StoredBytes(rule),
              ArchiveBytes().I32(2016).I32(11).I32(21).I32(6).I32(30).I32(0).I32(0).I32(-1).Get());
    CPMCalDateOffset cleared;
    EXPECT_EQ(StoredBytes(cleared),
              ArchiveBytes().I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(0).I32(0).Get());

    CPMCalDatePeriod back;
    LoadBytes(back, ArchiveBytes().I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I32(90).I32(1).I32(-3).Get());
    EXPECT_EQ(back.m_nMinute, 1);
    EXPECT_EQ(back.m_nSecond, 30);
    EXPECT_EQ(back.m_nLength, 90u);
    EXPECT_EQ(back.m_nWeekdayFlag, 1);
    EXPECT_EQ(back.m_nWeekdayIndex, -3);
    EXPECT_THROW(LoadBytes(back, ArchiveBytes().I32(1).I32(2).Get()), CArchiveException);
}

namespace
{
int g_beeps = 0;
void CountBeep()
{
    ++g_beeps;
}

enum RuleKind
{
    kBegin,  // a window's begin offset (the end takes the same rules)
    kRepeat, // a window's repetition
    kPeriod, // a periodic item's period
    kMoment, // a once item's moment
};

std::unique_ptr<CPMCalDate> MakeRule(RuleKind kind)
{
    switch (kind)
    {
    case kBegin:
        return std::make_unique<CPMCalDateOffset>();
    case kRepeat:
        return std::make_unique<CPMCalDateRepeat>();
    case kPeriod:
        return std::make_unique<CPMCalDatePeriod>();
    default:
        return std::make_unique<CPMCalDatePeriod>(CPMCalDate::kZeroAllowed);
    }
}
} // namespace

// Every kind of rule reads a typed text into its fields or refuses it with a beep and keeps
// the rule and the text; what it reads is written back in the canonical form.
TEST(PMCalDateTest, TypedRuleTextsByKind)
{
    korvo::test::LoadEnglishLanguageLibrary();
    ResetLocaleFormats(); // the program's own separators: '.' and ':'
    SetRuleBeep(&CountBeep);
    struct Case
    {
        RuleKind kind;
        const char* text;
        const char* canonical; // null: refused
        LONG year, month, day, hour, minute, second;
        DWORD length;
        LONG weekday = 0; // the index with a day word
    };
    const Case cases[] = {
        // The time of day from the right; what is not given stays -1.
        {kBegin, "6:30:00", "6:30:00", -1, -1, -1, 6, 30, 0, 23400},
        {kBegin, "30", "30", -1, -1, -1, -1, -1, 30, 30},
        {kBegin, "1:30", "1:30", -1, -1, -1, -1, 1, 30, 90},
        {kBegin, "5:00", "5:00", -1, -1, -1, -1, 5, 0, 300},
        {kBegin, "21 6:30:00", "21 6:30:00", -1, -1, 21, 6, 30, 0, 21 * 86400 + 23400},
        {kBegin, "2016.11.21 6:30:00", "2016.11.21 6:30:00", 2016, 11, 21, 6, 30, 0, 21 * 86400 + 23400},
        // Any non-digit separates; the canonical form uses the locale's separators.
        {kBegin, " 2016/11/21  6-30-00 ", "2016.11.21 6:30:00", 2016, 11, 21, 6, 30, 0, 21 * 86400 + 23400},
        {kBegin, "2040.1.1 0:00:00", nullptr},
        {kBegin, "1969.1.1 0:00:00", nullptr},
        {kBegin, "2016.1.32 0:00:00", nullptr},
        {kBegin, "13.1 0:00:00", nullptr}, // five numbers: month 13
        {kBegin, "1.2.3.4.5.6.7", nullptr},
        {kRepeat, "1.2.3.4.5.6.7", nullptr},
        {kPeriod, "1.2.3.4.5.6.7", nullptr},
        {kMoment, "1.2.3.4.5.6.7", nullptr},
        // An empty text unsets what may be unset.
        {kBegin, "", "", -1, -1, -1, -1, -1, -1, 0},
        {kRepeat, "", "", -1, -1, -1, -1, -1, -1, 0},
        {kPeriod, "", nullptr},
        // Repetitions: up to four numbers or six, never five.
        {kRepeat, "7 0:00:00", "7 0:00:00", -1, -1, 7, 0, 0, 0, 604800},
        {kRepeat, "1 0:00:00", "1 0:00:00", -1, -1, 1, 0, 0, 0, 86400},
        {kRepeat, "0.1.0 0:00:00", "0.1.0 0:00:00", 0, 1, 0, 0, 0, 0, 0},
        {kRepeat, "1.0.0 0:00:00", "1.0.0 0:00:00", 1, 0, 0, 0, 0, 0, 0},
        {kRepeat, "1.1 0:00:00", nullptr},
        // Periods are never empty; a once item's moment may be 0.
        {kPeriod, "0:00:00", "0:00:01", -1, -1, -1, 0, 0, 1, 1},
        {kMoment, "0:00:00", "0:00:00", -1, -1, -1, 0, 0, 0, 0},
        {kPeriod, "90", "1:30", -1, -1, -1, -1, 1, 30, 90},
        {kPeriod, "1.2 0:00:00", nullptr},
        {kPeriod, "1 25:00:00", "2 1:00:00", -1, -1, 2, 1, 0, 0, 2 * 86400 + 3600},
        // Day words with the time of day, in any case, for a begin or an end only.
        {kBegin, "mo 6:00:00", "mo 6:00:00", -1, -1, -1, 6, 0, 0, 21600, 0},
        {kBegin, "MO 6:00:00", "mo 6:00:00", -1, -1, -1, 6, 0, 0, 21600, 0},
        {kBegin, "Sunday 6:00:00", "su 6:00:00", -1, -1, -1, 6, 0, 0, 21600, 6},
        {kBegin, "wedn, 7:00:00", "we 7:00:00", -1, -1, -1, 7, 0, 0, 25200, 2},
        {kBegin, "Dienstag 7:00:00", "tu 7:00:00", -1, -1, -1, 7, 0, 0, 25200, 1},
        {kBegin, "ÚTERÝ 7:00:00", "tu 7:00:00", -1, -1, -1, 7, 0, 0, 25200, 1},
        {kBegin, "d 0:00:00", "d 0:00:00", -1, -1, -1, 0, 0, 0, 0, CPMCalDate::kNextWorkingDay},
        {kBegin, "w 0:00:00", "w 0:00:00", -1, -1, -1, 0, 0, 0, 0, CPMCalDate::kSecondSpecialDay},
        {kBegin, "m 12:00:00", "m 12:00:00", -1, -1, -1, 12, 0, 0, 43200, CPMCalDate::kLastDayOfMonth},
        {kPeriod, "mo 6:00:00", nullptr},
        {kRepeat, "mo 6:00:00", nullptr},
        {kBegin, "mo 1 6:00:00", nullptr},
        {kBegin, "mo 6:00", nullptr},
        {kBegin, "xyz 6:00:00", nullptr},
        {kBegin, "mo", nullptr},
        // Without a day word no letter may follow the first digit.
        {kBegin, "6:0a0:00", nullptr},
        {kBegin, "6:00:00 uhr", nullptr},
        // A number past the 32-bit field, or a length past 32 bits, is refused, not wrapped.
        {kBegin, "2147483648", nullptr},
        {kBegin, "99999999999999999999", nullptr},
        {kPeriod, "49711 0:00:00", nullptr},
        {kPeriod, "49710 0:00:00", "49710 0:00:00", -1, -1, 49710, 0, 0, 0, 49710u * 86400},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " (kind " + std::to_string(c.kind) + ")");
        std::unique_ptr<CPMCalDate> rule = MakeRule(c.kind);
        if (c.kind == kPeriod || c.kind == kMoment)
            korvo::test::ParseRule(*rule, "0:07:00"); // something to keep
        const DWORD lengthBefore = rule->m_nLength;
        CString text(c.text);
        g_beeps = 0;
        const BOOL read = rule->Parse(text);
        if (!c.canonical)
        {
            EXPECT_FALSE(read);
            EXPECT_EQ(g_beeps, 1);
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(rule->m_nLength, lengthBefore);
            continue;
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(g_beeps, 0);
        EXPECT_EQ(text, c.canonical);
        EXPECT_EQ(rule->m_nYear, c.year);
        EXPECT_EQ(rule->m_nMonth, c.month);
        EXPECT_EQ(rule->m_nDay, c.day);
        EXPECT_EQ(rule->m_nHour, c.hour);
        EXPECT_EQ(rule->m_nMinute, c.minute);
        EXPECT_EQ(rule->m_nSecond, c.second);
        EXPECT_EQ(rule->m_nLength, c.length);
        EXPECT_EQ(rule->m_nWeekdayIndex, c.weekday);
        // Reading the canonical text again gives the same rule.
        std::unique_ptr<CPMCalDate> again = MakeRule(c.kind);
        CString canonical(c.canonical);
        ASSERT_TRUE(again->Parse(canonical));
        EXPECT_TRUE(again->IsSame(*rule));
        EXPECT_EQ(canonical, c.canonical);
    }
}

namespace
{
struct WindowCase
{
    const char* begin;
    const char* end;
    const char* repeat;
    int year, month, day, hour, minute, second; // now, local
    LONGLONG elapsed;                           // -1: not open
    LONGLONG elapsedWithDaylightSaving = -2;    // where it differs: in central European time
};

void ExpectWindows(const WindowCase* cases, std::size_t count, bool daylightSaving)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const WindowCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "begin \"" << c.begin << "\" end \"" << c.end << "\" repeat \""
                                        << c.repeat << "\" at " << c.year << "-" << c.month << "-" << c.day
                                        << " " << c.hour << ":" << c.minute << ":" << c.second);
        CPMCalOffsetRepeat window;
        korvo::test::ParseRule(window.m_begin, c.begin);
        korvo::test::ParseRule(window.m_end, c.end);
        korvo::test::ParseRule(window.m_repeat, c.repeat);
        const CPMCalTimeContext context(
            korvo::test::LocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second));
        const LONGLONG expected =
            daylightSaving && c.elapsedWithDaylightSaving != -2 ? c.elapsedWithDaylightSaving : c.elapsed;
        LONGLONG elapsed = -1;
        const BOOL open = window.Check(context, elapsed);
        EXPECT_EQ(open != FALSE, expected >= 0);
        if (open && expected >= 0)
        {
            EXPECT_EQ(elapsed, expected);
        }
    }
}

const WindowCase kWindowCases[] = {
    // The end itself lies outside; a begin after now is not open.
    {"", "18:00:00", "", 2024, 5, 6, 18, 0, 0, -1},
    {"", "18:00:00", "", 2024, 5, 6, 17, 59, 59, 64799},
    {"6:00:00", "", "", 2024, 5, 6, 5, 59, 59, -1},
    {"2024.1.1 0:00:00", "2024.1.2 0:00:00", "", 2024, 1, 1, 23, 59, 59, 86399},
    {"2024.1.1 0:00:00", "2024.1.2 0:00:00", "", 2024, 1, 2, 0, 0, 0, -1},
    // Daily, every quarter of an hour.
    {"6:00:00", "", "1 0:00:00", 2024, 5, 6, 7, 30, 0, 5400},
    {"2024.1.1 6:00:00", "", "0:15:00", 2024, 1, 1, 7, 20, 0, 300},
    // Monthly from 15 January 2016: in its first year and after it.
    {"2016.1.15 0:00:00", "", "0.1.0 0:00:00", 2016, 3, 15, 0, 0, 0, 0},
    {"2016.1.15 0:00:00", "", "0.1.0 0:00:00", 2016, 12, 15, 0, 0, 0, 0},
    {"2016.1.15 0:00:00", "", "0.1.0 0:00:00", 2017, 2, 15, 0, 0, 10, 10},
    {"2016.1.15 0:00:00", "", "0.1.0 0:00:00", 2016, 3, 14, 23, 0, 0, -1},
    {"2016.1.15 0:00:00", "", "0.1.0 0:00:00", 2016, 1, 14, 0, 0, 0, -1},
    {"2016.1.15 0:00:00", "", "0.2.0 0:00:00", 2016, 4, 20, 0, 0, 0, -1},
    {"2016.1.15 0:00:00", "", "0.2.0 0:00:00", 2017, 1, 20, 0, 0, 0, 5 * 86400},
    // Yearly from the anniversary on; every second year.
    {"2016.6.1 12:00:00", "", "1.0.0 0:00:00", 2018, 6, 1, 12, 0, 30, 30},
    {"2016.6.1 12:00:00", "", "1.0.0 0:00:00", 2018, 5, 31, 12, 0, 0, -1},
    {"2016.6.1 12:00:00", "", "2.0.0 0:00:00", 2017, 6, 1, 12, 0, 0, -1},
    // Day words: Monday of this week, the next working day, the second special day, the
    // last day of the month (10 January 2024 is a Wednesday).
    {"mo 6:00:00", "", "", 2024, 1, 10, 8, 0, 0, 2 * 86400 + 7200},
    {"d 6:00:00", "", "", 2024, 1, 13, 10, 0, 0, -1},
    {"d 6:00:00", "", "", 2024, 1, 9, 7, 0, 0, 3600},
    {"w 6:00:00", "", "", 2024, 1, 13, 7, 0, 0, 3600},
    {"w 6:00:00", "", "", 2024, 1, 9, 7, 0, 0, -1},
    {"m 0:00:00", "", "", 2024, 12, 31, 10, 0, 0, 36000},
    {"m 0:00:00", "", "", 2024, 12, 30, 10, 0, 0, -1},
    {"m 0:00:00", "", "", 2024, 2, 29, 1, 0, 0, 3600},
    // Across the changes of daylight saving: a daily repetition keeps its time of day, an
    // hourly one counts real hours.
    {"2024.3.30 6:00:00", "", "1 0:00:00", 2024, 3, 31, 6, 0, 0, 0},
    {"2024.3.30 6:00:00", "", "1 0:00:00", 2024, 4, 2, 5, 59, 59, 86399},
    {"2024.10.26 6:00:00", "", "1 0:00:00", 2024, 10, 28, 6, 0, 0, 0},
    {"2024.3.31 0:00:00", "", "1:00:00", 2024, 3, 31, 4, 30, 0, 1800},
    // Without a begin a window opens at local midnight: the day of the change has 23 hours.
    {"", "", "", 2024, 3, 31, 12, 0, 0, 43200, 39600},
    {"", "", "", 2024, 10, 27, 12, 0, 0, 43200, 46800},
};
} // namespace

TEST(PMCalDateTest, WindowsInUniversalTime)
{
    korvo::test::LoadEnglishLanguageLibrary();
    ExpectWindows(kWindowCases, std::size(kWindowCases), false);
}

TEST(PMCalDateTest, WindowsWithDaylightSaving)
{
    korvo::test::LoadEnglishLanguageLibrary();
    korvo::test::DaylightSavingZone zone;
    ExpectWindows(kWindowCases, std::size(kWindowCases), true);
}

TEST(PMCalDateTest, ResolvedTimesAreLocalWallClockTimes)
{
    korvo::test::LoadEnglishLanguageLibrary();
    korvo::test::DaylightSavingZone zone;
    const CPMCalTimeContext context(korvo::test::LocalTime(2024, 3, 31, 12, 0, 0));
    struct Case
    {
        const char* text;
        LONGLONG expected; // -1: nothing
    };
    const Case cases[] = {
        {"", -1},
        {"6:30:00", korvo::test::LocalTime(2024, 3, 31, 6, 30, 0)},
        {"1 6:30:00", korvo::test::LocalTime(2024, 3, 1, 6, 30, 0)},
        {"2024.12.24 18:00:00", korvo::test::LocalTime(2024, 12, 24, 18, 0, 0)},
        {"su 6:00:00", korvo::test::LocalTime(2024, 3, 31, 6, 0, 0)},
        {"mo 6:00:00", korvo::test::LocalTime(2024, 3, 25, 6, 0, 0)},
        {"d 1:00:00", korvo::test::LocalTime(2024, 4, 1, 1, 0, 0)},
        {"m 1:00:00", korvo::test::LocalTime(2024, 3, 31, 1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        CPMCalDateOffset rule;
        korvo::test::ParseRule(rule, c.text);
        LONGLONG time = 0;
        EXPECT_EQ(rule.ResolveStart(context, time) != FALSE, c.expected >= 0);
        if (c.expected >= 0)
        {
            EXPECT_EQ(time, c.expected);
        }
    }
    // A day past the calendar resolves to nothing, and the window never opens.
    CPMCalOffsetRepeat far;
    far.m_begin.m_nYear = 20000;
    far.m_begin.m_nMonth = 1;
    far.m_begin.m_nDay = 1;
    far.m_begin.Normalize();
    LONGLONG time = 0;
    EXPECT_FALSE(far.m_begin.ResolveStart(context, time));
    LONGLONG elapsed = 0;
    EXPECT_FALSE(far.Check(context, elapsed));
}
