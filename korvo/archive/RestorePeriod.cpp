/*
 * Rounds the start of a restore period down to its alignment and walks a stretch of the replay
 * second by second, without keeping any state between calls.
 */
#include "korvo/archive/RestorePeriod.h"

#include "platform/base/Time.h"

namespace
{
LONGLONG FloorTo(LONGLONG t, LONGLONG step)
{
    LONGLONG q = t / step;
    // Division truncates toward zero, so a negative remainder needs one step more: -1 with step 60
    // gives -60, not 0.
    if (t % step < 0)
        --q;
    return q * step;
}
} // namespace

LONGLONG ComputeRestoreStart(LONGLONG now, DWORD period, DWORD alignment, BOOL weekStartsMonday)
{
    const LONGLONG r = now - static_cast<LONGLONG>(period);
    switch (alignment)
    {
    case kAlignMinute:
        return FloorTo(r, 60);
    case kAlignHour:
        return FloorTo(r, 3600);
    case kAlignDay:
        return FloorTo(r, 86400);
    case kAlignWeek: {
        const LONGLONG day = FloorTo(r, 86400);
        // 1 January 1970 was a Thursday (weekday 4, Sunday 0).
        const LONGLONG weekday = ((day / 86400) % 7 + 4 + 7) % 7;
        const LONGLONG first = weekStartsMonday ? 1 : 0;
        // Adding 7 keeps the difference from going negative: a Sunday (0) in a Monday week goes
        // back (0 - 1 + 7) % 7 = 6 days.
        return day - ((weekday - first + 7) % 7) * 86400;
    }
    case kAlignMonth:
    case kAlignYear: {
        const CTime time(r);
        const LONGLONG start =
            CTime(time.GetYear(), alignment == kAlignYear ? 1 : time.GetMonth(), 1, 0, 0, 0).GetTime();
        return start >= 0 ? start : r;
    }
    default:
        return r;
    }
}

void ForEachReplaySecond(LONGLONG from, LONGLONG to, DWORD interval,
                         const std::function<void(LONGLONG second, bool runScripts)>& step)
{
    // Keeps the modulo below from dividing by zero.
    const LONGLONG every = interval == 0 ? 1 : static_cast<LONGLONG>(interval);
    for (LONGLONG s = from; s < to; ++s)
        step(s, s == from || s % every == 0);
}
