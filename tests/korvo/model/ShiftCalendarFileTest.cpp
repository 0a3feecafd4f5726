// The shift calendar's files: golden bytes, the trim against a day's overhang, the yearly
// roll-forward in each of its cases and the lookup of the shift in force.
#include "korvo/model/ShiftCalendarFile.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"

#include "tests/support/ArchiveBytes.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using korvo::test::ArchiveBytes;
using korvo::test::Bytes;

namespace
{
ShiftDayPlan Plan(std::initializer_list<std::pair<int, int>> shifts)
{
    ShiftDayPlan plan;
    for (const auto& [start, length] : shifts)
    {
        plan.start[plan.count] = static_cast<SHORT>(start);
        plan.length[plan.count] = static_cast<SHORT>(length);
        ++plan.count;
    }
    return plan;
}

class ShiftCalendarFileTest : public testing::Test
{
protected:
    ShiftCalendarFileTest() : m_host(korvo::test::NewTestFolder()), m_folder(SystemPath(m_host)) {}

    ShiftCalendar Read() const
    {
        ShiftCalendar calendar;
        EXPECT_TRUE(ReadShiftCalendarFile(GetShiftCalendarPath(m_folder), calendar));
        return calendar;
    }

    std::string m_host;
    CString m_folder;
};

TEST_F(ShiftCalendarFileTest, GoldenBytesAndDefaults)
{
    const ShiftCalendar calendar = MakeShiftCalendar(2024, GetDefaultShiftWeek());
    const auto bytes = EncodeShiftCalendar(calendar);
    ASSERT_EQ(bytes.size(), 13164u);
    // 1 January 2024 was a Monday: three shifts; 6 January a Saturday: none.
    ArchiveBytes head;
    head.U16(0xFFFE).U16(2024).U16(2025);
    head.U16(3).U16(360).U16(840).U16(1320).U16(0).U16(480).U16(480).U16(480).U16(0);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 24), head.Get());
    EXPECT_EQ(calendar.days[5].count, 0);
    EXPECT_EQ(calendar.days[6].count, 0);
    EXPECT_EQ(calendar.days[7], calendar.days[0]);
    ShiftCalendar back;
    ASSERT_TRUE(DecodeShiftCalendar(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.days, calendar.days);
    EXPECT_FALSE(DecodeShiftCalendar(bytes.data(), bytes.size() - 1, back));
    EXPECT_EQ(EncodeShiftWeek(GetDefaultShiftWeek()).size(), 126u);
    EXPECT_EQ(WeekdayOfDate(2024, 3, 10), 0);
}

// A day whose last shift starts at 22:00 for 480 minutes overhangs to 06:00.
TEST_F(ShiftCalendarFileTest, TheFollowingDayIsTrimmedAgainstTheOverhang)
{
    const ShiftDayPlan night = Plan({{1320, 480}});
    ShiftDayPlan next = Plan({{0, 360}, {300, 480}, {840, 480}});
    TrimShiftDay(night, next);
    EXPECT_EQ(next, Plan({{360, 0}, {360, 420}, {840, 480}}));
    ShiftDayPlan untouched = Plan({{0, 100}});
    TrimShiftDay(Plan({}), untouched);
    TrimShiftDay(Plan({{360, 480}}), untouched);
    EXPECT_EQ(untouched, Plan({{0, 100}}));
}

// The roll-forward in each case: last year's calendar keeps this year's days and gets next
// year from the templates, trimmed against 31 December; this year's calendar without its mark
// gets next year again; older or later calendars are generated anew; an up-to-date one and a
// missing one are left alone, and without templates nothing happens unless asked for defaults.
TEST_F(ShiftCalendarFileTest, RollForward)
{
    ShiftWeek week = GetDefaultShiftWeek();
    week[0] = Plan({{0, 600}}); // Sundays from midnight
    ASSERT_TRUE(WriteShiftTemplateFile(GetShiftTemplatePath(m_folder), week));

    // Last year's calendar (2016, 366 days) rolled into 2017 (365 days, 366 generated).
    ShiftCalendar old = MakeShiftCalendar(2016, GetDefaultShiftWeek());
    old.days[366 + 10] = Plan({{100, 50}});    // an edit of 11 January 2017
    old.days[366 + 364] = Plan({{1320, 600}}); // 31 December 2017 until 08:00
    ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(m_folder), old));
    UpdateShiftCalendarFile(m_folder, FALSE, 2017);
    ShiftCalendar rolled = Read();
    EXPECT_EQ(rolled.mark, -2);
    EXPECT_EQ(rolled.firstYear, 2017);
    EXPECT_EQ(rolled.lastYear, 2018);
    EXPECT_EQ(rolled.days[10], Plan({{100, 50}}));
    // 1 January 2018 was a Monday; 7 January a Sunday from midnight; the 366 generated
    // records fill all 731.
    EXPECT_EQ(rolled.days[365], Plan({{480, 360}, {840, 480}, {1320, 480}}));
    EXPECT_EQ(rolled.days[371], Plan({{0, 600}}));
    EXPECT_EQ(rolled.days[730], week[WeekdayOfDate(2019, 1, 1)]);

    // The same year without the mark: next year again from the templates.
    ShiftCalendar unmarked = rolled;
    unmarked.mark = 0;
    unmarked.days[400] = Plan({{1, 1}});
    ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(m_folder), unmarked));
    UpdateShiftCalendarFile(m_folder, FALSE, 2017);
    rolled = Read();
    EXPECT_EQ(rolled.mark, -2);
    EXPECT_EQ(rolled.days[10], Plan({{100, 50}}));
    EXPECT_EQ(rolled.days[400], week[WeekdayOfDate(2018, 2, 5)]);

    // Up to date: left as it is.
    const Bytes upToDate = korvo::test::ReadBytes(m_host + "/shiftcal.dat");
    UpdateShiftCalendarFile(m_folder, FALSE, 2017);
    EXPECT_EQ(korvo::test::ReadBytes(m_host + "/shiftcal.dat"), upToDate);

    // Two years old, or from a later year: both years anew (2016 has 366 days, 365 generated
    // after them).
    for (int first : {2013, 2020})
    {
        SCOPED_TRACE(first);
        ASSERT_TRUE(
            WriteShiftCalendarFile(GetShiftCalendarPath(m_folder), MakeShiftCalendar(first, ShiftWeek{})));
        UpdateShiftCalendarFile(m_folder, FALSE, 2016);
        const ShiftCalendar fresh = Read();
        EXPECT_EQ(fresh.firstYear, 2016);
        EXPECT_EQ(fresh.days[0], week[WeekdayOfDate(2016, 1, 1)]);
        EXPECT_EQ(fresh.days[730], week[WeekdayOfDate(2017, 12, 31)]);
    }

    // Without templates: nothing, unless defaults are asked for.
    CFile::Remove(GetShiftTemplatePath(m_folder));
    ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(m_folder), MakeShiftCalendar(2016, week)));
    UpdateShiftCalendarFile(m_folder, FALSE, 2017);
    EXPECT_EQ(Read().firstYear, 2016);
    UpdateShiftCalendarFile(m_folder, TRUE, 2017);
    EXPECT_EQ(Read().firstYear, 2017);
    EXPECT_EQ(Read().days[364 + 1], GetDefaultShiftWeek()[1]); // 1 January 2018, a Monday

    // Missing: nothing is created.
    CFile::Remove(GetShiftCalendarPath(m_folder));
    UpdateShiftCalendarFile(m_folder, TRUE, 2017);
    ShiftCalendar none;
    EXPECT_FALSE(ReadShiftCalendarFile(GetShiftCalendarPath(m_folder), none));
}

// A file of another size is generated anew and has the calendar's size afterwards, also when it
// is too short for a header or its header says it is current (mark -2, this year).
TEST_F(ShiftCalendarFileTest, AFileOfAnotherSizeIsGeneratedAnew)
{
    const struct
    {
        std::size_t size;
        bool currentHeader;
    } cases[] = {{0, false}, {5, false}, {6, false}, {6, true}, {13200, true}, {20000, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << (c.currentHeader ? " current" : ""));
        Bytes bytes(c.size, 0);
        if (c.size >= 6)
        {
            bytes[2] = 2017 & 0xFF;
            bytes[3] = 2017 >> 8;
        }
        if (c.currentHeader)
        {
            bytes[0] = 0xFE; // -2
            bytes[1] = 0xFF;
        }
        korvo::test::WriteBytes(m_host + "/shiftcal.dat", bytes);
        UpdateShiftCalendarFile(m_folder, TRUE, 2017);
        const ShiftCalendar calendar = Read();
        EXPECT_EQ(calendar.mark, -2);
        EXPECT_EQ(calendar.firstYear, 2017);
        EXPECT_EQ(calendar.days[1], GetDefaultShiftWeek()[1]); // 2 January 2017, a Monday
    }
}

// Held open by another program: the roll-forward leaves it alone.
TEST_F(ShiftCalendarFileTest, ACalendarHeldOpenIsLeftAlone)
{
    ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(m_folder),
                                       MakeShiftCalendar(2016, GetDefaultShiftWeek())));
    CFile holder;
    ASSERT_TRUE(holder.Open(GetShiftCalendarPath(m_folder), CFile::modeRead | CFile::shareDenyNone));
    UpdateShiftCalendarFile(m_folder, TRUE, 2017);
    holder.Close();
    EXPECT_EQ(Read().firstYear, 2016);
}
} // namespace

// A shift's stored length outside a day (a damaged file) gives the shift in force an end within
// a day after its start, never one before it.
TEST_F(ShiftCalendarFileTest, AStoredLengthOutsideADayIsTakenWithinIt)
{
    const struct
    {
        SHORT stored;
        LONGLONG minutes;
    } cases[] = {{480, 480}, {-600, 0}, {-32768, 0}, {5000, 24 * 60}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        ShiftCalendar calendar = MakeShiftCalendar(2024, GetDefaultShiftWeek());
        calendar.days[31 + 29 + 4].length[0] = c.stored; // Tuesday 5 March, the shift from 06:00
        ShiftInForce found;
        ASSERT_TRUE(FindShiftInCalendar(calendar, CTime(2024, 3, 5, 7, 0, 0).GetTime(), found));
        EXPECT_EQ(found.shift, 1);
        EXPECT_EQ(found.dayBase, CTime(2024, 3, 5, 6, 0, 0).GetTime());
        EXPECT_EQ(found.shiftEnd - found.dayBase, c.minutes * 60);
    }
}
