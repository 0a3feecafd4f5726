// The schedules in run mode.
#include "korvo/events/PMCalendarRunTime.h"

#include "korvo/events/PMakerCalendarDlg.h"

#include "korvo/model/PMCalTimeContext.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/tools/ErrArray.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/ProgramLog.h"

namespace
{
// Runs the schedules through one program run. CheckPMCalendars binds the entries, StartPMCalendars
// applies the first values, TickPMCalendars evaluates the seconds that came due, and
// StopPMCalendars ends the run. The ticks and the stop share m_tLastEvaluation of the program's
// schedule set: it holds the newest second handled, and 0 means that none has been handled in this
// run. Gaps and clock jumps beyond the limit go to the program log, if there is one.
void LogLine(const CString& line)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}

CString TimeText(LONGLONG time)
{
    const CLocaleTime local(time);
    return local.FormatShortDate() + " " + local.FormatTime(TRUE, TRUE, FALSE, TRUE);
}

void EvaluateSecond(CPMCalendarItemSetArray& schedules, LONGLONG second)
{
    schedules.ExecuteAll(CPMCalTimeContext(second));
}
} // namespace

int CheckPMCalendars(BOOL)
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    CErrArray& errors = GetCheckErrors();
    return schedules.BindVariables(FALSE, TRUE, &errors) + schedules.CheckOperatorSchedules(TRUE, &errors);
}

void StartPMCalendars(LONGLONG time)
{
    if (CPMakerCalendarDlg* dialog = GetPMCalendarDialog())
        dialog->EnableRunLockedControls(FALSE);
    GetPMCalendars().ApplyAtStart(time);
}

void StopPMCalendars(LONGLONG)
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    if (CPMakerCalendarDlg* dialog = GetPMCalendarDialog())
    {
        schedules.BindVariables(TRUE, TRUE, &GetCheckErrors());
        dialog->EnableRunLockedControls(TRUE);
    }
    // With 0 here the next run's first tick evaluates its second directly; the old time would make
    // the pause between the runs look like missed seconds.
    schedules.m_tLastEvaluation = 0;
}

void TickPMCalendars(LONGLONG now)
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    const LONGLONG last = schedules.m_tLastEvaluation;
    if (last == 0)
    {
        schedules.m_tLastEvaluation = now;
        EvaluateSecond(schedules, now);
        return;
    }
    // Covers a second tick within the same second as well. With last = 1000, times from 940 to
    // 1000 return without evaluating; 939 is 61 seconds back and becomes the new start.
    if (now <= last)
    {
        // A clock set back a little waits for the seconds it already evaluated; one set back
        // further (or to another day) goes on from the new time.
        if (last - now <= kPMCalendarCatchUpSeconds)
            return;
        LogLine(FormatString("Schedules: the clock went back %lld seconds; evaluation goes on from %s",
                             static_cast<long long>(last - now), TimeText(now).GetString()));
        schedules.m_tLastEvaluation = now;
        EvaluateSecond(schedules, now);
        return;
    }
    schedules.m_tLastEvaluation = now;
    // With last = 1000, now = 1060 still runs the loop for 1001 to 1060. At 1061 the log tells of
    // 60 skipped seconds and only 1061 is evaluated.
    if (now - last > kPMCalendarCatchUpSeconds)
    {
        LogLine(FormatString("Schedules: %lld seconds were not evaluated; evaluation goes on from %s",
                             static_cast<long long>(now - last - 1), TimeText(now).GetString()));
        EvaluateSecond(schedules, now);
        return;
    }
    // Seconds the run cycle did not reach (a long slice) still write what falls on them.
    for (LONGLONG second = last + 1; second <= now; ++second)
        EvaluateSecond(schedules, second);
}

BOOL IsPMCalendarTestClosed()
{
    CPMakerCalendarDlg* dialog = GetPMCalendarDialog();
    return dialog && dialog->IsTestDialogOpen() ? FALSE : TRUE;
}
