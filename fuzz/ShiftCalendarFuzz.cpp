// The shift calendar of the program folder ("shiftcal.dat") and its week templates
// ("shifttem.dat"): the first byte chooses the file, the rest is its content. The calendar is
// read, the shift in force looked up at moments of its years and brought up to date as a
// run's start does; the templates are read and a calendar made from them. What a file holds
// decides only which shift is found.
#include "fuzz/FuzzSupport.h"

#include "korvo/model/ShiftCalendarFile.h"

#include "platform/base/Path.h"
#include "platform/base/Time.h"

namespace
{
std::string g_folder;

void Look(const ShiftCalendar& calendar)
{
    for (const int year : {2024, 2025, 2026})
    {
        for (const int month : {1, 6, 12})
        {
            ShiftInForce found;
            (void)FindShiftInCalendar(calendar, CTime(year, month, 15, 7, 30, 0).GetTime(), found);
            if (found.year != 0 && found.shiftEnd < found.dayBase)
                korvo::fuzz::Broken("a shift ends before it starts");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    g_folder = korvo::fuzz::Subfolder("program");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const CString folder = SystemPath(g_folder);
    if (data[0] & 1)
    {
        korvo::fuzz::ReplaceFile(g_folder + "/" + kShiftTemplateFileName, data + 1, size - 1);
        ShiftWeek week;
        if (ReadShiftTemplateFile(GetShiftTemplatePath(folder), week))
            Look(MakeShiftCalendar(2025, week));
        return 0;
    }
    korvo::fuzz::ReplaceFile(g_folder + "/" + kShiftCalendarFileName, data + 1, size - 1);
    ShiftCalendar calendar;
    if (ReadShiftCalendarFile(GetShiftCalendarPath(folder), calendar))
        Look(calendar);
    // A run's start brings the calendar up to the current year (from the templates when there
    // are any, which an earlier input may have left).
    UpdateShiftCalendarFile(folder, data[0] & 2, 2025 + (data[0] >> 2 & 1));
    if (ReadShiftCalendarFile(GetShiftCalendarPath(folder), calendar))
        Look(calendar);
    return 0;
}
