// The shift calendar's files, their roll-forward and the lookup of the shift in force.
#include "korvo/model/ShiftCalendarFile.h"

#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace
{
// Stores shift plans as fixed-size little-endian records, rolls the stored calendar on to a given
// year and searches it for the shift in force. Reading checks the exact file size before the
// decoder fills a plan, and writing encodes the whole block first. The roll-forward holds the
// calendar file open exclusively from the header check to the last write and takes new days from
// the week templates. The lookup works on a decoded calendar alone and turns its day-relative
// minutes into absolute seconds through local midnights.
void PutShort(BYTE* at, SHORT value)
{
    const WORD bits = static_cast<WORD>(value);
    at[0] = static_cast<BYTE>(bits);
    at[1] = static_cast<BYTE>(bits >> 8);
}

SHORT GetShort(const BYTE* at)
{
    return static_cast<SHORT>(static_cast<WORD>(at[0] | (at[1] << 8)));
}

// A day takes 18 bytes: the count at 0, the four starts at 2 to 9 and the four lengths at 10 to
// 17. All four slots are written whatever the count, so unused ones survive a round trip.
void EncodeDay(const ShiftDayPlan& day, BYTE* at)
{
    PutShort(at, day.count);
    for (int i = 0; i < 4; ++i)
    {
        PutShort(at + 2 + 2 * i, day.start[i]);
        PutShort(at + 10 + 2 * i, day.length[i]);
    }
}

ShiftDayPlan DecodeDay(const BYTE* at)
{
    ShiftDayPlan day;
    day.count = GetShort(at);
    for (int i = 0; i < 4; ++i)
    {
        day.start[i] = GetShort(at + 2 + 2 * i);
        day.length[i] = GetShort(at + 10 + 2 * i);
    }
    return day;
}

// Days from 1970-01-01 of a civil date (month 1-12).
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d)
{
    // January and February are counted with the previous year, which puts the leap day at the end
    // of the shifted year.
    y -= m <= 2;
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of a year that begins on 1 March: 1 March gives 0 and 1 January gives (153 * 10 + 2) / 5
    // = 306. For 1970-01-01 the shifted year is 1969, and the result comes to 584388 + 135080 -
    // 719468 = 0.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && DaysInYear(year) == 366 ? 29 : kDays[month - 1];
}

// The local midnight that starts a civil date in the configured zone.
std::optional<LONGLONG> LocalMidnight(int year, int month, int day)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    // A negative flag leaves it to the conversion whether daylight saving time applies on that
    // date, as with mktime.
    fields.tm_isdst = -1;
    return ConfiguredMakeTime(fields);
}

int ShiftCount(const ShiftDayPlan& day)
{
    return std::clamp<int>(day.count, 0, 4);
}

BOOL ReadWholeFile(CFile& file, BYTE* data, UINT size)
{
    UINT done = 0;
    while (done < size)
    {
        // One read may return fewer bytes than asked for, so the loop goes on; 0 means the file
        // ended too early.
        const UINT read = file.Read(data + done, size - done);
        if (read == 0)
            return FALSE;
        done += read;
    }
    return TRUE;
}

BOOL ReadShiftWeekFile(const char* path, ShiftWeek& week)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    std::array<BYTE, kShiftTemplateFileSize> data{};
    try
    {
        if (file.GetLength() != kShiftTemplateFileSize ||
            !ReadWholeFile(file, data.data(), kShiftTemplateFileSize))
            return FALSE;
    }
    catch (const CFileException&)
    {
        return FALSE;
    }
    return DecodeShiftWeek(data.data(), data.size(), week);
}

template <std::size_t N> BOOL WriteWholeFile(const char* path, const std::array<BYTE, N>& data)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive))
        return FALSE;
    try
    {
        file.Write(data.data(), static_cast<UINT>(data.size()));
        file.Close();
    }
    catch (const CFileException&)
    {
        file.Abort();
        return FALSE;
    }
    return TRUE;
}
} // namespace

int DaysInYear(int year)
{
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 366 : 365;
}

int WeekdayOfDate(int year, int month, int day)
{
    // 1970-01-01 was a Thursday.
    const LONGLONG days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The remainder lies between -6 and 6; adding 7 keeps dates before 1970 from going negative,
    // and 4 is Thursday. 1969-12-31 is day -1: (-1 + 7 + 4) % 7 = 3, a Wednesday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

ShiftWeek GetDefaultShiftWeek()
{
    ShiftWeek week{};
    for (int weekday = 1; weekday <= 5; ++weekday)
    {
        ShiftDayPlan& day = week[weekday];
        day.count = 3;
        const SHORT starts[3] = {360, 840, 1320};
        for (int i = 0; i < 3; ++i)
        {
            day.start[i] = starts[i];
            // The 22:00 shift ends at 1320 + 480 = 1800, which is 06:00 of the next day, just
            // where a following weekday's first shift starts.
            day.length[i] = 480;
        }
    }
    return week;
}

void GenerateShiftDays(const ShiftWeek& week, int firstWeekday, ShiftDayPlan* days, int count)
{
    int weekday = ((firstWeekday % 7) + 7) % 7;
    for (int i = 0; i < count; ++i)
    {
        days[i] = week[weekday];
        weekday = (weekday + 1) % 7;
    }
}

void TrimShiftDay(const ShiftDayPlan& earlier, ShiftDayPlan& following)
{
    const int earlierCount = ShiftCount(earlier);
    if (earlierCount == 0)
        return;
    const int last = earlierCount - 1;
    // Minutes the last shift runs past midnight: 1320 + 480 - 1440 = 360. When it ends by midnight
    // this is zero or negative, and a following day with non-negative times stays as it is.
    const int overhang = earlier.start[last] + earlier.length[last] - 1440;
    for (int i = 0; i < ShiftCount(following); ++i)
    {
        const int start = following.start[i];
        const int length = following.length[i];
        if (start + length < overhang)
        {
            following.start[i] = static_cast<SHORT>(overhang);
            following.length[i] = 0;
        }
        else if (start < overhang)
        {
            // Only the start moves; the end stays. With an overhang of 360, a shift of 480 minutes
            // from 300 becomes 420 minutes from 360.
            following.length[i] = static_cast<SHORT>(length - (overhang - start));
            following.start[i] = static_cast<SHORT>(overhang);
        }
    }
}

std::array<BYTE, ShiftCalendar::kFileSize> EncodeShiftCalendar(const ShiftCalendar& calendar)
{
    std::array<BYTE, ShiftCalendar::kFileSize> data{};
    PutShort(data.data(), calendar.mark);
    PutShort(data.data() + 2, calendar.firstYear);
    PutShort(data.data() + 4, calendar.lastYear);
    for (int i = 0; i < ShiftCalendar::kDayCount; ++i)
        EncodeDay(calendar.days[i], data.data() + 6 + i * ShiftDayPlan::kSize);
    return data;
}

BOOL DecodeShiftCalendar(const BYTE* data, std::size_t size, ShiftCalendar& calendar)
{
    // Checked before the first assignment, so a rejected buffer leaves the caller's calendar
    // untouched.
    if (size != static_cast<std::size_t>(ShiftCalendar::kFileSize))
        return FALSE;
    calendar.mark = GetShort(data);
    calendar.firstYear = GetShort(data + 2);
    calendar.lastYear = GetShort(data + 4);
    for (int i = 0; i < ShiftCalendar::kDayCount; ++i)
        calendar.days[i] = DecodeDay(data + 6 + i * ShiftDayPlan::kSize);
    return TRUE;
}

std::array<BYTE, kShiftTemplateFileSize> EncodeShiftWeek(const ShiftWeek& week)
{
    std::array<BYTE, kShiftTemplateFileSize> data{};
    for (int i = 0; i < 7; ++i)
        EncodeDay(week[i], data.data() + i * ShiftDayPlan::kSize);
    return data;
}

BOOL DecodeShiftWeek(const BYTE* data, std::size_t size, ShiftWeek& week)
{
    if (size != static_cast<std::size_t>(kShiftTemplateFileSize))
        return FALSE;
    for (int i = 0; i < 7; ++i)
        week[i] = DecodeDay(data + i * ShiftDayPlan::kSize);
    return TRUE;
}

CString GetShiftCalendarPath(const char* programFolder)
{
    return JoinPath(programFolder, kShiftCalendarFileName);
}

CString GetShiftTemplatePath(const char* programFolder)
{
    return JoinPath(programFolder, kShiftTemplateFileName);
}

BOOL ReadShiftTemplateFile(const char* path, ShiftWeek& week)
{
    return ReadShiftWeekFile(path, week);
}

BOOL ReadShiftCalendarFile(const char* path, ShiftCalendar& calendar)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    std::vector<BYTE> data(ShiftCalendar::kFileSize);
    try
    {
        if (file.GetLength() != static_cast<ULONGLONG>(ShiftCalendar::kFileSize) ||
            !ReadWholeFile(file, data.data(), static_cast<UINT>(data.size())))
            return FALSE;
    }
    catch (const CFileException&)
    {
        return FALSE;
    }
    return DecodeShiftCalendar(data.data(), data.size(), calendar);
}

BOOL WriteShiftCalendarFile(const char* path, const ShiftCalendar& calendar)
{
    return WriteWholeFile(path, EncodeShiftCalendar(calendar));
}

BOOL WriteShiftTemplateFile(const char* path, const ShiftWeek& week)
{
    return WriteWholeFile(path, EncodeShiftWeek(week));
}

ShiftCalendar MakeShiftCalendar(int year, const ShiftWeek& week)
{
    ShiftCalendar calendar;
    calendar.mark = ShiftCalendar::kComplete;
    calendar.firstYear = static_cast<SHORT>(year);
    calendar.lastYear = static_cast<SHORT>(year + 1);
    // At most one of two consecutive years is a leap year, so the count is 730 or 731 and fits the
    // array.
    GenerateShiftDays(week, WeekdayOfDate(year, 1, 1), calendar.days.data(),
                      DaysInYear(year) + DaysInYear(year + 1));
    return calendar;
}

void UpdateShiftCalendarFile(const char* programFolder, BOOL createDefaults, int currentYear)
{
    const CString path = GetShiftCalendarPath(programFolder);
    CFile file;
    if (!file.Open(path, CFile::modeReadWrite | CFile::shareExclusive))
        return;
    try
    {
        const ULONGLONG length = file.GetLength();
        // The size is checked before the header: a calendar of another size (even an empty one,
        // or one whose header says it is current) is unreadable and must be generated anew.
        const bool sized = length == static_cast<ULONGLONG>(ShiftCalendar::kFileSize);
        BYTE header[6] = {};
        if (sized && !ReadWholeFile(file, header, sizeof header))
            return;
        const SHORT mark = GetShort(header);
        const int first = GetShort(header + 2);
        const int year = currentYear;
        // The calendar already starts with this year and its following year has been generated, so
        // the file is not rewritten.
        if (sized && first == year && mark < 0)
            return;

        ShiftWeek week{};
        if (!ReadShiftWeekFile(GetShiftTemplatePath(programFolder), week))
        {
            if (!createDefaults)
                return;
            week = GetDefaultShiftWeek();
        }

        ShiftCalendar calendar;
        std::vector<BYTE> data(ShiftCalendar::kFileSize);
        file.SeekToBegin();
        // A calendar of another size is not read: its days are generated anew.
        const bool whole = sized && ReadWholeFile(file, data.data(), static_cast<UINT>(data.size())) &&
                           DecodeShiftCalendar(data.data(), data.size(), calendar);
        const int daysThisYear = DaysInYear(year);
        // This year's stored plans are kept in two cases: they are the second year of last year's
        // calendar, or the first year of one whose mark is not negative. Other calendars take the
        // else branch.
        if (whole && (year == first + 1 || (year == first && mark >= 0)))
        {
            if (year == first + 1)
            {
                const int from = DaysInYear(first);
                // With 2024 stored and 2025 current, records 366 to 730 move to 0 to 364. Where
                // the ranges overlap, the forward copy still works because the target begins
                // before the source.
                std::copy(calendar.days.begin() + from, calendar.days.begin() + from + daysThisYear,
                          calendar.days.begin());
            }
            // Fills all the remaining records, so when both years have 365 days the one spare
            // record is filled too.
            GenerateShiftDays(week, WeekdayOfDate(year + 1, 1, 1), calendar.days.data() + daysThisYear,
                              ShiftCalendar::kDayCount - daysThisYear);
            // The kept 31 December may run past midnight into the newly generated 1 January, which
            // has to give way.
            TrimShiftDay(calendar.days[daysThisYear - 1], calendar.days[daysThisYear]);
        }
        else
        {
            GenerateShiftDays(week, WeekdayOfDate(year, 1, 1), calendar.days.data(),
                              std::min(ShiftCalendar::kDayCount, daysThisYear + DaysInYear(year + 1)));
        }
        // The negative mark together with the new first year makes the next call for this year
        // return early.
        calendar.mark = ShiftCalendar::kComplete;
        calendar.firstYear = static_cast<SHORT>(year);
        calendar.lastYear = static_cast<SHORT>(year + 1);
        const auto bytes = EncodeShiftCalendar(calendar);
        file.SeekToBegin();
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        // A longer file of another size would stay unreadable: it ends with the calendar.
        if (length > bytes.size())
            file.SetLength(bytes.size());
        file.Close();
    }
    catch (const CFileException&)
    {
        file.Abort();
    }
}

BOOL FindShiftInCalendar(const ShiftCalendar& calendar, LONGLONG now, ShiftInForce& found)
{
    found = ShiftInForce();
    const int firstYear = calendar.firstYear;
    int year = calendar.lastYear;
    int month = 12;
    int day = 31;
    if (year < firstYear || firstYear < 1)
        return FALSE;
    // Record number of the last day, 730 for 2024 and 2025. The date and the index must step back
    // together in each pass, even for days without a record.
    LONGLONG index = DaysFromCivil(year, 12, 31) - DaysFromCivil(firstYear, 1, 1);
    LONGLONG dayEnd = 0;
    while (index >= 0)
    {
        // Days beyond the stored records have no shifts.
        if (index < ShiftCalendar::kDayCount)
        {
            const ShiftDayPlan& plan = calendar.days[static_cast<std::size_t>(index)];
            const std::optional<LONGLONG> midnight = LocalMidnight(year, month, day);
            // A day without a local midnight is passed over. Going from the last slot down relies
            // on the starts rising within the day.
            for (int i = ShiftCount(plan) - 1; midnight && i >= 0; --i)
            {
                const LONGLONG start = *midnight + static_cast<LONGLONG>(plan.start[i]) * 60;
                // At 03:00 on a Tuesday of the default week, Tuesday's three starts are later, so
                // Monday's third shift from 22:00 is taken. A start equal to now is not yet in
                // force.
                if (start < now)
                {
                    found.year = year;
                    found.month = month - 1;
                    found.day = day;
                    found.shift = i + 1;
                    found.dayBase = start;
                    // The editing keeps a length within a day; one outside it is not a length
                    // this program stored and would end the shift before it starts.
                    found.shiftEnd = start + std::clamp<LONGLONG>(plan.length[i], 0, 24 * 60) * 60;
                    found.dayEnd = dayEnd;
                    return TRUE;
                }
                // Each start passed replaces the one before, so at the match this is the nearest
                // start not before now, even one from a following day.
                dayEnd = start;
            }
        }
        if (--day == 0)
        {
            if (--month == 0)
            {
                month = 12;
                --year;
            }
            // Year and month have already stepped back, so this gives the length of the month just
            // entered.
            day = DaysInMonth(year, month);
        }
        --index;
    }
    return FALSE;
}
