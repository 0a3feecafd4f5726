// The shifts of a day read from its day files' headers, as the report print sheet and the
// report launcher offer them.
#include "korvo/util/DayShifts.h"

#include "platform/base/Path.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using korvo::test::NewTestFolder;
using korvo::test::WriteBytes;

namespace
{
void WriteHeader(const std::string& path, DWORD start, DWORD end)
{
    std::vector<unsigned char> bytes = {'K', 'A', 'F', '1', '0', '7', 0};
    for (DWORD value : {start, end})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    bytes.resize(64, 0);
    WriteBytes(path, bytes);
}

constexpr DWORD kNone = DayShifts::kNone;

// Files .1 and .3 of the day: 06:00 for 8 h, and 22:00 across midnight for 8 h; .2 is no day
// file, .4 is missing. A start after 2038 is an unsigned 32-bit time (read as a signed one its
// time of day was wrong).
TEST(DayShiftsTest, BeginsAndLengthsOfTheDaysFiles)
{
    const std::string folder = NewTestFolder();
    const DWORD day = 947030400; // 2000-01-05 00:00 universal time
    WriteHeader(folder + "/20000105.1", day + 6 * 3600, day + 14 * 3600);
    WriteBytes(folder + "/20000105.2", {'K', 'R', 'P', '3', '2', '3', 0, 1, 2, 3, 4, 5, 6, 7, 8});
    WriteHeader(folder + "/20000105.3", day + 22 * 3600, day + 30 * 3600);
    const DayShifts shifts = ReadDayShifts(SystemPath(folder), CTime(day + 12 * 3600));
    EXPECT_EQ(shifts.begins, (std::array<DWORD, 4>{360, kNone, 1320, kNone}));
    EXPECT_EQ(shifts.lengths, (std::array<DWORD, 4>{480, kNone, 480, kNone}));

    const DWORD late = 2500000000u; // 2049-03-22 04:26:40 universal time
    const DWORD lateDay = late - late % 86400;
    const std::string other = NewTestFolder();
    WriteHeader(other + "/" + CTime(lateDay + 43200).Format("%Y%m%d").GetString() + ".2", late,
                late + 90 * 60);
    const DayShifts after2038 = ReadDayShifts(SystemPath(other), CTime(lateDay + 43200));
    EXPECT_EQ(after2038.begins[1], (late % 86400) / 60);
    EXPECT_EQ(after2038.lengths[1], 90u);

    // A folder that does not exist: no shift.
    const DayShifts none = ReadDayShifts(SystemPath(folder + "/missing"), CTime(day));
    EXPECT_EQ(none.begins, (std::array<DWORD, 4>{kNone, kNone, kNone, kNone}));
}

TEST(DayShiftsTest, AShiftWithoutBeginGivesWayToTheFirstWithOne)
{
    DayShifts shifts;
    shifts.begins = {360, kNone, 1320, kNone};
    struct Case
    {
        int chosen;
        int result;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 2}, Case{3, 0}, Case{7, 0}, Case{-1, 0}})
        EXPECT_EQ(shifts.Choose(c.chosen), c.result) << c.chosen;
    EXPECT_EQ(DayShifts().Choose(0), -1);
}
} // namespace
