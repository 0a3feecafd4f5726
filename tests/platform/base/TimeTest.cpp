// CTime and CTimeSpan: construction from fields, SYSTEMTIME and FILETIME through the
// configured zone, local and universal fields and formats, arithmetic, the clock, and the
// 32-bit archive form with its golden bytes and its refusal of values that do not fit.
#include "platform/base/Time.h"
#include "platform/base/Archive.h"
#include "platform/base/Clock.h"
#include "platform/base/MemFile.h"
#include "platform/base/TimeZone.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace
{
TimeZone PragueZone()
{
    TimeZone zone;
    // Offset, daylight flag and daylight bias, in seconds, with universal time = local time +
    // offset, plus the bias during daylight saving. A summer 14:00 is thus 14:00 - 1 h - 1 h =
    // 12:00 universal.
    zone.parameters = {-3600, 1, -3600};
    zone.dates.valid = true;
    // wDay 5 stands for the last such weekday of the month. The hours are wall-clock times in
    // force before each change, so 2:00 standard in March and 3:00 daylight in October are both
    // 01:00 universal.
    zone.dates.daylightDate.wMonth = 3;
    zone.dates.daylightDate.wDay = 5;
    zone.dates.daylightDate.wHour = 2;
    zone.dates.standardDate.wMonth = 10;
    zone.dates.standardDate.wDay = 5;
    zone.dates.standardDate.wHour = 3;
    zone.standardName = "CET";
    zone.daylightName = "CEST";
    return zone;
}

// The configured zone is shared by the whole process. Putting back a default TimeZone after each
// test keeps the plain TimeTest cases, which expect universal time, independent of the order of
// tests.
class TimePragueTest : public ::testing::Test
{
protected:
    void SetUp() override { SetConfiguredZone(PragueZone()); }
    void TearDown() override { SetConfiguredZone(TimeZone{}); }
};

// The weekday from GetDayOfWeek runs from 1 for Sunday to 7 for Saturday, unlike tm_wday, which
// starts at 0.
std::vector<int> Fields(const CTime& t)
{
    return {t.GetYear(),   t.GetMonth(),  t.GetDay(),      t.GetHour(),
            t.GetMinute(), t.GetSecond(), t.GetDayOfWeek()};
}

FILETIME FileTime(ULONGLONG units)
{
    return {static_cast<DWORD>(units & 0xFFFFFFFF), static_cast<DWORD>(units >> 32)};
}

std::vector<BYTE> Stored(CMemFile& file)
{
    return std::vector<BYTE>(file.GetData(), file.GetData() + file.GetLength());
}
} // namespace

TEST(TimeTest, FieldsThroughTheDefaultZoneAreUniversal)
{
    const struct
    {
        const char* name;
        int year, month, day, hour, minute, second;
        LONGLONG expected;
    } cases[] = {
        {"summer day", 2000, 7, 1, 12, 0, 0, 962452800},
        {"before 1970", 1960, 1, 1, 0, 0, 0, -315619200},
        {"past the 32-bit range", 2038, 1, 19, 3, 14, 8, 2147483648LL},
        {"2100 has no 29 February", 2100, 2, 29, 0, 0, 0, 4107542400LL},
        {"month 13 is January", 2000, 13, 1, 0, 0, 0, 978307200},
        {"hour 36 is noon of the next day", 2000, 7, 1, 36, 0, 0, 962539200},
        {"outside the years 1 to 9999", 10000, 1, 1, 0, 0, 0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fields are added up, not checked one by one: 29 February 2100 becomes 1 March. The
        // failure value -1 is also the valid second 1969-12-31 23:59:59, so the number alone does
        // not tell the two apart.
        EXPECT_EQ(CTime(c.year, c.month, c.day, c.hour, c.minute, c.second).GetTime(), c.expected);
    }
    EXPECT_EQ(Fields(CTime(962452800)), (std::vector<int>{2000, 7, 1, 12, 0, 0, 7})); // a Saturday
    EXPECT_EQ(Fields(CTime(4107542400LL)), (std::vector<int>{2100, 3, 1, 0, 0, 0, 2}));
}

TEST_F(TimePragueTest, FieldsAreLocalTimeOfTheConfiguredZone)
{
    const CTime summer(2000, 7, 1, 14, 0, 0);
    EXPECT_EQ(summer.GetTime(), 962452800);
    EXPECT_EQ(Fields(summer), (std::vector<int>{2000, 7, 1, 14, 0, 0, 7}));
    EXPECT_EQ(summer.GetLocalTm().tm_isdst, 1);
    EXPECT_EQ(summer.GetGmtTm().tm_hour, 12);
    // The daylight mark: standard time is one hour later in universal time.
    EXPECT_EQ(CTime(2000, 7, 1, 14, 0, 0, 0).GetTime(), 962452800 + 3600);
    // A mark of 1 forces daylight time even in January: 12:00 is then 10:00 universal instead of
    // 11:00, which is 3600 seconds less.
    EXPECT_EQ(CTime(2000, 1, 15, 12, 0, 0, 1).GetTime(), 947934000 - 3600);
    // Daylight saving goes on past 2038.
    const CTime future(2100, 7, 1, 12, 0, 0);
    EXPECT_EQ(future.GetTime(), 4118119200LL);
    EXPECT_EQ(future.GetHour(), 12);
    EXPECT_EQ(future.GetLocalTm().tm_isdst, 1);
}

TEST_F(TimePragueTest, FormatIsLocalAndFormatGmtUniversal)
{
    const CTime t(962452800);
    EXPECT_EQ(t.Format("%Y-%m-%d %H:%M:%S %Z"), "2000-07-01 14:00:00 CEST");
    // The # flag drops leading zeros, so day 01 and month 07 print as 1 and 7; with %c it selects
    // the long form of date and time.
    EXPECT_EQ(t.FormatGmt("%#d.%#m.%Y %#H:%M"), "1.7.2000 12:00");
    EXPECT_EQ(CTime(947934000).Format("%#c %Z"), "Saturday, January 15, 2000, 12:00:00 CET");
}

TEST(TimeTest, SystemTimeAndFileTime)
{
    // wDayOfWeek stays 0, a Sunday, although the date is a Saturday; the expected time does not
    // depend on it.
    SYSTEMTIME st{};
    st.wYear = 2000;
    st.wMonth = 7;
    st.wDay = 1;
    st.wHour = 12;
    st.wMilliseconds = 999; // dropped
    EXPECT_EQ(CTime(st).GetTime(), 962452800);

    // FILETIME counts units of 100 ns from 1601, and 1970 begins at 116444736000000000. The third
    // value lies 10^16 units later, and 10^16 / 10^7 gives 1000000000 seconds.
    const struct
    {
        ULONGLONG units;
        LONGLONG expected;
    } cases[] = {
        {116444736000000000ULL, 0},
        {116444736009999999ULL, 0}, // parts of a second are dropped
        {126444736000000000ULL, 1000000000},
        {0, -11644473600LL}, // 1601-01-01
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(CTime(FileTime(c.units)).GetTime(), c.expected);
    }
    EXPECT_EQ(Fields(CTime(FileTime(0))), (std::vector<int>{1601, 1, 1, 0, 0, 0, 2}));
}

TEST_F(TimePragueTest, FileTimeIsAnInstantWhateverTheZone)
{
    EXPECT_EQ(CTime(FileTime(116444736000000000ULL)).GetTime(), 0);
    EXPECT_EQ(CTime(FileTime(116444736000000000ULL)).GetHour(), 1);
}

TEST(TimeTest, CurrentTimeComesFromTheClock)
{
    // The clock starts at 999 ms past the second. The first reading shows that milliseconds are
    // cut off and not rounded; one more millisecond reaches the next second.
    ManualClock clock(962452800999LL, 0);
    SetClock(&clock);
    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 962452800);
    clock.Advance(1);
    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), 962452801);
    // The installed clock is a local object, so its pointer has to be withdrawn before the object
    // goes out of scope.
    SetClock(nullptr);
}

TEST(TimeTest, BrokenDownTimeIntoTheCallersStruct)
{
    struct tm local;
    struct tm gmt;
    const CTime t(962452800);
    ASSERT_EQ(t.GetLocalTm(&local), &local);
    ASSERT_EQ(t.GetGmtTm(&gmt), &gmt);
    EXPECT_EQ(local.tm_hour, 12);
    EXPECT_EQ(gmt.tm_yday, 182);
    EXPECT_EQ(t.GetLocalTm(nullptr), nullptr);

    // A time that cannot be broken down: null, an empty struct, empty text, zero fields.
    const CTime far(kMaxTime64 + 1);
    // A marker value: if it is still 123 after the failed call, the caller's struct was left
    // untouched.
    local.tm_year = 123;
    EXPECT_EQ(far.GetLocalTm(&local), nullptr);
    EXPECT_EQ(local.tm_year, 123);
    EXPECT_EQ(far.GetGmtTm(&gmt), nullptr);
    EXPECT_EQ(far.GetLocalTm().tm_mday, 0);
    EXPECT_EQ(far.Format("%Y"), "");
    EXPECT_EQ(far.FormatGmt("%Y"), "");
    EXPECT_EQ(Fields(far), (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
}

TEST(TimeTest, ArithmeticAndComparison)
{
    const CTime start(2000, 2, 28, 12, 0, 0);
    // The span is 36 hours, 129600 seconds. From noon on 28 February it crosses the leap day and
    // ends at midnight on 1 March, a Wednesday, weekday 4.
    const CTime end = start + CTimeSpan(1, 12, 0, 0);
    EXPECT_EQ(Fields(end), (std::vector<int>{2000, 3, 1, 0, 0, 0, 4}));
    EXPECT_EQ(end - start, CTimeSpan(129600));
    EXPECT_EQ(end - CTimeSpan(1, 12, 0, 0), start);
    EXPECT_TRUE(start < end);
    EXPECT_TRUE(end >= start);
    EXPECT_FALSE(start == end);
    CTime moving = start;
    moving += CTimeSpan(0, 0, 0, 30);
    moving -= CTimeSpan(0, 0, 0, 10);
    EXPECT_EQ(moving.GetTime(), start.GetTime() + 20);
    EXPECT_TRUE(CTimeSpan(-5) < CTimeSpan(0));
}

TEST(TimeTest, TimeSpanParts)
{
    const struct
    {
        LONGLONG seconds;
        std::vector<LONGLONG> parts; // days, total hours, hours, total minutes, minutes, seconds
        const char* formatted;
    } cases[] = {
        {93784, {1, 26, 2, 1563, 3, 4}, "1-02:03:04"},
        {59, {0, 0, 0, 0, 0, 59}, "0-00:00:59"},
        {-93784, {-1, -26, -2, -1563, -3, -4}, "-1--2:-3:-4"},
        {10000LL * 86400 + 1, {10000, 240000, 0, 14400000, 0, 1}, "10000-00:00:01"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        const CTimeSpan span(c.seconds);
        // The parts divide towards zero and each carries the sign: 93784 = 86400 + 2 * 3600 + 3 *
        // 60 + 4, and its negative gives -1, -2, -3 and -4. That is why the formatted text repeats
        // the minus sign.
        EXPECT_EQ((std::vector<LONGLONG>{span.GetDays(), span.GetTotalHours(), span.GetHours(),
                                         span.GetTotalMinutes(), span.GetMinutes(), span.GetSeconds()}),
                  c.parts);
        EXPECT_EQ(span.GetTotalSeconds(), c.seconds);
        EXPECT_EQ(span.Format("%D-%H:%M:%S"), c.formatted);
    }
    EXPECT_EQ(CTimeSpan(1, 2, 3, 4).GetTotalSeconds(), 93784);
    EXPECT_EQ(CTimeSpan(0, -1, 0, 0).GetTotalSeconds(), -3600);
    // Only known codes are replaced: a doubled percent sign becomes one, while the unknown %X and
    // the lone sign at the end are copied as they stand.
    EXPECT_EQ(CTimeSpan(93784).Format("100%% %X %"), "100% %X %");
}

TEST(TimeTest, ArchiveStoresThirtyTwoBitsLittleEndian)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << CTime(0x12345678) << CTime(-1) << CTime(INT32_MIN) << CTime(INT32_MAX) << CTimeSpan(-2)
           << CTimeSpan(93784);
        ar.Close();
    }
    // Each value takes four bytes, lowest first. The last one, 93784, is 0x00016E58 and is stored
    // as 58 6E 01 00.
    const std::vector<BYTE> expected = {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F,
                                        0xFE, 0xFF, 0xFF, 0xFF, 0x58, 0x6E, 0x01, 0x00};
    EXPECT_EQ(Stored(file), expected);

    // Storing left the position at the end of the file, so loading has to start by going back.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CTime a, b, c, d;
    CTimeSpan e, f;
    ar >> a >> b >> c >> d >> e >> f;
    EXPECT_EQ(a.GetTime(), 0x12345678);
    EXPECT_EQ(b.GetTime(), -1); // the stored bits read back signed
    EXPECT_EQ(c.GetTime(), INT32_MIN);
    EXPECT_EQ(d.GetTime(), INT32_MAX);
    EXPECT_EQ(e.GetTimeSpan(), -2);
    EXPECT_EQ(f.GetTimeSpan(), 93784);
}

TEST(TimeTest, ArchiveRefusesValuesThatDoNotFitThirtyTwoBits)
{
    const struct
    {
        const char* name;
        bool isTime;
        LONGLONG value;
    } cases[] = {
        {"time one past 2038-01-19 03:14:07", true, 2147483648LL},
        {"time before 1901-12-13 20:45:52", true, -2147483649LL},
        {"time in 2100", true, 4107542400LL},
        {"span of 2^31 seconds", false, 2147483648LL},
        {"span below -2^31", false, -2147483649LL},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        // Set on the archive so that the handler can check that the exception carries the file
        // name along.
        ar.m_strFileName = "\\data\\x.kpr";
        ar << CTime(1); // what came before stays as written
        try
        {
            if (c.isTime)
                ar << CTime(c.value);
            else
                ar << CTimeSpan(c.value);
            ADD_FAILURE() << "no exception";
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, CArchiveException::generic);
            EXPECT_EQ(e.m_strFileName, "\\data\\x.kpr");
        }
        ar.Close();
        // Just the four bytes of CTime(1) remain: the refused value wrote no part of itself, and
        // the archive could still be closed normally.
        EXPECT_EQ(Stored(file), (std::vector<BYTE>{1, 0, 0, 0}));
    }
}
