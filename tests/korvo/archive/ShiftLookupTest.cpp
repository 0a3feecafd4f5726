// The shift of a day archive file: the shift in force at a moment in a real calendar, with
// the day file's name it gives, days without shifts, the roll-forward on 1 January and no
// calendar at all.
#include "korvo/archive/ShiftLookup.h"

#include "korvo/archive/DayFile.h"

#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace
{
LONGLONG At(int year, int month, int day, int hour, int minute)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_isdst = -1;
    return *ConfiguredMakeTime(fields);
}

TEST(ShiftLookupTest, TheShiftInForceAndItsFile)
{
    const CString folder = SystemPath(korvo::test::NewTestFolder());
    // Monday to Friday 06:00, 14:00, 22:00 for eight hours each; no weekend shifts.
    ASSERT_TRUE(
        WriteShiftCalendarFile(GetShiftCalendarPath(folder), MakeShiftCalendar(2024, GetDefaultShiftWeek())));
    struct Case
    {
        const char* name;
        LONGLONG now;
        const char* file;
        LONGLONG dayBase;
        LONGLONG dayEnd;
    };
    const Case cases[] = {
        {"15:30 on a Wednesday", At(2024, 3, 6, 15, 30), "20240306.2", At(2024, 3, 6, 14, 0),
         At(2024, 3, 6, 22, 0)},
        {"03:00 after it", At(2024, 3, 7, 3, 0), "20240306.3", At(2024, 3, 6, 22, 0), At(2024, 3, 7, 6, 0)},
        {"exactly at a start", At(2024, 3, 6, 14, 0), "20240306.1", At(2024, 3, 6, 6, 0),
         At(2024, 3, 6, 14, 0)},
        {"a Sunday: the weekend is passed over", At(2024, 3, 10, 12, 0), "20240308.3", At(2024, 3, 8, 22, 0),
         At(2024, 3, 11, 6, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShiftInForce found;
        ASSERT_TRUE(FindDayFile(folder, c.now, found));
        EXPECT_EQ(CDayFile::ComposeDayFilePath("\\a", found.year, found.month, found.day, found.shift),
                  CString("\\a\\") + c.file);
        EXPECT_EQ(found.dayBase, c.dayBase);
        EXPECT_EQ(found.shiftEnd, c.dayBase + 8 * 3600);
        EXPECT_EQ(found.dayEnd, c.dayEnd);
    }
}

// 1 January before the first shift: the calendar rolls into the new year, and the last shift
// of 31 December is still found in the calendar as it was read before.
TEST(ShiftLookupTest, FirstOfJanuaryBeforeTheFirstShift)
{
    const CString folder = SystemPath(korvo::test::NewTestFolder());
    ASSERT_TRUE(
        WriteShiftCalendarFile(GetShiftCalendarPath(folder), MakeShiftCalendar(2024, GetDefaultShiftWeek())));
    ShiftInForce found;
    ASSERT_TRUE(FindDayFile(folder, At(2025, 1, 1, 3, 0), found));
    EXPECT_EQ(found.year, 2024);
    EXPECT_EQ(found.month, 11);
    EXPECT_EQ(found.day, 31);
    EXPECT_EQ(found.shift, 3);
    EXPECT_EQ(found.dayEnd, At(2025, 1, 1, 6, 0));
    ShiftCalendar rolled;
    ASSERT_TRUE(ReadShiftCalendarFile(GetShiftCalendarPath(folder), rolled));
    EXPECT_EQ(rolled.firstYear, 2025);
    // Later that day the rolled calendar answers.
    ASSERT_TRUE(FindDayFile(folder, At(2025, 1, 1, 7, 0), found));
    EXPECT_EQ(found.year, 2025);
    EXPECT_EQ(found.shift, 1);
}

TEST(ShiftLookupTest, NoCalendarNoShift)
{
    const CString folder = SystemPath(korvo::test::NewTestFolder());
    ShiftInForce found;
    found.year = 1;
    EXPECT_FALSE(FindDayFile(folder, At(2024, 3, 6, 15, 30), found));
    EXPECT_EQ(found.year, 0);
    // A calendar whose days have no shifts at all.
    ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(folder), MakeShiftCalendar(2024, ShiftWeek{})));
    EXPECT_FALSE(FindDayFile(folder, At(2024, 3, 6, 15, 30), found));
}
} // namespace
