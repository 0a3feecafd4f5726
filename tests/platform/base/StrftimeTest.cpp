// strftime as the Windows runtime renders it in the "C" locale: every conversion, every "#"
// form, the twelve-hour clock, durations, unknown conversions and the buffer contract.
#include "platform/base/Strftime.h"
#include "platform/base/TimeZone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
struct tm MakeTm(int year, int month, int day, int hour, int minute, int second, int wday, int yday,
                 int isdst = 0)
{
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = wday;
    t.tm_yday = yday;
    t.tm_isdst = isdst;
    return t;
}

std::string Render(const char* format, const struct tm& t)
{
    std::string text;
    EXPECT_TRUE(StrftimeToString(text, format, t)) << format;
    return text;
}

struct FormatCase
{
    const char* format;
    const char* expected;
};

void CheckTable(const struct tm& t, std::initializer_list<FormatCase> cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Render(c.format, t), c.expected);
        // The buffer form gives the same text.
        char buffer[128];
        EXPECT_EQ(Strftime(buffer, sizeof buffer, c.format, &t), std::string(c.expected).size());
        EXPECT_STREQ(buffer, c.expected);
    }
}

// Tuesday, 14 March 1995, 12:41:29: two-digit fields, afternoon.
const struct tm kAfternoon = MakeTm(1995, 3, 14, 12, 41, 29, 2, 72);
// Sunday, 2 January 2005, 03:04:05: every number has a leading zero to drop.
const struct tm kEarly = MakeTm(2005, 1, 2, 3, 4, 5, 0, 1);
} // namespace

TEST(StrftimeTest, EveryConversionOfTheRuntime)
{
    CheckTable(kAfternoon, {
                               {"%a", "Tue"},
                               {"%A", "Tuesday"},
                               {"%b", "Mar"},
                               {"%B", "March"},
                               {"%c", "03/14/95 12:41:29"},
                               {"%d", "14"},
                               {"%H", "12"},
                               {"%I", "12"},
                               {"%j", "073"},
                               {"%m", "03"},
                               {"%M", "41"},
                               {"%p", "PM"},
                               {"%S", "29"},
                               {"%U", "11"},
                               {"%w", "2"},
                               {"%W", "11"},
                               {"%x", "03/14/95"},
                               {"%X", "12:41:29"},
                               {"%y", "95"},
                               {"%Y", "1995"},
                               {"%%", "%"},
                               {"%#c", "Tuesday, March 14, 1995, 12:41:29"},
                               {"%#x", "Tuesday, March 14, 1995"},
                               {"at %H:%M on %d.%m.", "at 12:41 on 14.03."},
                           });
}

TEST(StrftimeTest, HashDropsLeadingZerosOfEveryNumber)
{
    CheckTable(kEarly,
               {
                   {"%d", "02"},  {"%#d", "2"}, {"%H", "03"}, {"%#H", "3"}, {"%I", "03"},   {"%#I", "3"},
                   {"%j", "002"}, {"%#j", "2"}, {"%m", "01"}, {"%#m", "1"}, {"%M", "04"},   {"%#M", "4"},
                   {"%S", "05"},  {"%#S", "5"}, {"%U", "01"}, {"%#U", "1"}, {"%w", "0"},    {"%#w", "0"},
                   {"%W", "00"},  {"%#W", "0"}, {"%y", "05"}, {"%#y", "5"}, {"%Y", "2005"}, {"%#Y", "2005"},
               });
    // The long forms keep the "C" locale's two-digit day.
    CheckTable(kEarly, {
                           {"%#c", "Sunday, January 02, 2005, 03:04:05"},
                           {"%#x", "Sunday, January 02, 2005"},
                       });
    // Where there is no leading zero, "#" changes nothing.
    CheckTable(kEarly, {
                           {"%#a", "Sun"},
                           {"%#A", "Sunday"},
                           {"%#b", "Jan"},
                           {"%#B", "January"},
                           {"%#p", "AM"},
                           {"%#X", "03:04:05"},
                           {"%#%", "%"},
                       });
    // Years before 1000 and the turn of the century.
    CheckTable(MakeTm(999, 12, 31, 0, 0, 0, 2, 364), {{"%Y", "0999"}, {"%#Y", "999"}, {"%y", "99"}});
    CheckTable(MakeTm(2000, 1, 1, 0, 0, 0, 6, 0), {{"%y", "00"}, {"%#y", "0"}, {"%#j", "1"}, {"%j", "001"}});
}

TEST(StrftimeTest, TwelveHourClockAroundMidnightAndNoon)
{
    const struct
    {
        int hour;
        const char* expected;
    } cases[] = {{0, "12 AM 12"},  {1, "01 AM 1"},  {11, "11 AM 11"},
                 {12, "12 PM 12"}, {13, "01 PM 1"}, {23, "11 PM 11"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hour);
        struct tm t = kAfternoon;
        t.tm_hour = c.hour;
        EXPECT_EQ(Render("%I %p %#I", t), c.expected);
    }
}

TEST(StrftimeTest, WeekNumbersAroundTheFirstSundayAndMonday)
{
    // %U counts weeks from the first Sunday, %W from the first Monday; days before are week 0.
    const struct
    {
        int wday;
        int yday;
        const char* expected;
    } cases[] = {
        {0, 0, "01 00"},                      // 1 January is a Sunday
        {1, 0, "00 01"},                      // 1 January is a Monday
        {6, 0, "00 00"},                      // 1 January is a Saturday
        {0, 1, "01 00"},                      // 2 January is the first Sunday
        {1, 1, "01 01"},                      // 2 January is the first Monday, after a Sunday
        {6, 364, "52 52"}, {0, 365, "53 52"}, // the last day of a leap year that began on a Saturday
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.wday << "/" << c.yday);
        struct tm t = kAfternoon;
        t.tm_wday = c.wday;
        t.tm_yday = c.yday;
        EXPECT_EQ(Render("%U %W", t), c.expected);
    }
}

TEST(StrftimeTest, DurationsPrintTheirHoursBeyondADay)
{
    // Durations are formatted with the hours of the whole span and every other field 0.
    tm span{};
    span.tm_hour = 26;
    span.tm_min = 3;
    span.tm_sec = 4;
    EXPECT_EQ(Render("%H:%M:%S", span), "26:03:04");
    span.tm_hour = 100;
    EXPECT_EQ(Render("%H %#H", span), "100 100");
}

TEST(StrftimeTest, UnknownConversionsAreCopiedAsWritten)
{
    CheckTable(kEarly, {
                           {"%q", "%q"},
                           {"%#q", "%#q"},
                           {"100%", "100%"},
                           {"%#", "%#"},
                           {"%", "%"},
                           {"%E%d", "%E02"},
                           {"", ""},
                       });
}

TEST(StrftimeTest, NamesOutOfRangeFailTheWholeCall)
{
    struct tm badMonth = kEarly;
    badMonth.tm_mon = 12;
    struct tm badDay = kEarly;
    badDay.tm_wday = 7;
    std::string text = "old";
    EXPECT_FALSE(StrftimeToString(text, "x %b", badMonth));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(StrftimeToString(text, "%A", badDay));
    EXPECT_FALSE(StrftimeToString(text, "%U", badDay));
    char buffer[32] = "old";
    EXPECT_EQ(Strftime(buffer, sizeof buffer, "%B", &badMonth), 0u);
    EXPECT_STREQ(buffer, "");
    // Numbers are printed as given.
    EXPECT_EQ(Render("%m", badMonth), "13");
}

TEST(StrftimeTest, BufferMustHoldTheTextAndItsTerminator)
{
    char buffer[16];
    EXPECT_EQ(Strftime(buffer, 11, "%Y-%m-%d", &kAfternoon), 10u);
    EXPECT_STREQ(buffer, "1995-03-14");
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(Strftime(buffer, 10, "%Y-%m-%d", &kAfternoon), 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(Strftime(buffer, 0, "%Y", &kAfternoon), 0u);
    EXPECT_EQ(Strftime(buffer, sizeof buffer, nullptr, &kAfternoon), 0u);
    EXPECT_EQ(Strftime(buffer, sizeof buffer, "%Y", nullptr), 0u);
    EXPECT_EQ(Strftime(nullptr, 5, "%Y", &kAfternoon), 0u);
}

TEST(StrftimeTest, ZoneNameComesFromTheConfiguredZone)
{
    struct Restore
    {
        ~Restore() { SetConfiguredZone(TimeZone{}); }
    } restore;
    struct tm t = kAfternoon;
    EXPECT_EQ(Render("[%Z][%z]", t), "[][]"); // the default zone has no name

    TimeZone zone;
    zone.standardName = "CET";
    zone.daylightName = "CEST";
    SetConfiguredZone(zone);
    const struct
    {
        int isdst;
        const char* expected;
    } cases[] = {{1, "CEST CEST"}, {0, "CET CET"}, {-1, "CET CET"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.isdst);
        t.tm_isdst = c.isdst;
        EXPECT_EQ(Render("%Z %#z", t), c.expected);
    }
}
