// The reference time of a schedule evaluation broken down into local calendar fields and the
// local day boundaries the date rules resolve against, and the local calendar arithmetic they
// share: days counted from 1970-01-01 and the local midnight of each day, cached per thread.
// Every local value comes from the configured zone; midnights are local midnights.
#pragma once

#include "platform/base/Types.h"

#include <optional>

// A day of the proleptic Gregorian calendar as a number: 0 is 1970-01-01. Months outside 1-12
// carry into the year.
LONGLONG DaysFromCivil(LONGLONG year, LONGLONG month, LONGLONG day);
void CivilFromDays(LONGLONG days, LONG& year, LONG& month, LONG& day);

// A local wall-clock moment: the calendar seconds it stands for, with the local day and the
// seconds into that day that it was made from. In a day whose clock jumps the seconds keep
// the wall clock that was asked for, so that later steps keep the time of day.
struct LocalMoment
{
    LONGLONG time = 0;
    LONGLONG day = 0;
    LONGLONG second = 0;
};

// The moment `second` seconds (may pass 86400) after the local midnight of `day`, read as a
// wall clock; none when the day lies outside the years 1 to 9999.
std::optional<LocalMoment> MakeLocalMoment(LONGLONG day, LONGLONG second);
// The local midnight of a day; none outside the years 1 to 9999.
std::optional<LONGLONG> GetLocalMidnight(LONGLONG day);
// The local fields of a calendar time as a moment; none when it has no local form.
std::optional<LocalMoment> LocalMomentOf(LONGLONG time);
// Forgets the calling thread's midnights (the zone changes them; evaluation contexts notice a
// new zone by themselves).
void ClearLocalMidnights();

class CPMCalTimeContext
{
public:
    // The field and boundary tables' orders.
    enum Field
    {
        fieldTime,
        fieldYear,
        fieldMonth,
        fieldDay,
        fieldHour,
        fieldMinute,
        fieldSecond,
        fieldWeekDay,
        fieldCount
    };
    enum Boundary
    {
        startOfYear,
        startOfMonth,
        startOfDay,
        startOfWeek,
        lastDayOfMonth,
        nextWorkingDay,
        secondSpecialDay,
        boundaryCount
    };

    CPMCalTimeContext() = default;
    // The fields and every boundary.
    explicit CPMCalTimeContext(LONGLONG time);

    // The time, the calendar fields and the week day only.
    void SetTime(LONGLONG time);
    // FALSE when the time has no local form (the fields are then 0 and nothing resolves).
    BOOL IsValid() const { return m_bValid; }

    LONGLONG GetField(int index) const;
    // Calendar seconds of a boundary, and its local day.
    LONGLONG GetBoundary(int index) const { return m_boundaries[index]; }
    LONGLONG GetBoundaryDay(int index) const { return m_boundaryDays[index]; }

    LONGLONG m_time = 0;
    LONG m_nYear = 0;
    LONG m_nMonth = 0; // 1 to 12
    LONG m_nDay = 0;
    LONG m_nHour = 0;
    LONG m_nMinute = 0;
    LONG m_nSecond = 0;
    LONG m_nWeekDay = 0;       // 0 Monday to 6 Sunday
    LONGLONG m_nDayNumber = 0; // the local day of the time

private:
    BOOL m_bValid = FALSE;
    LONGLONG m_boundaries[boundaryCount] = {};
    LONGLONG m_boundaryDays[boundaryCount] = {};
};
