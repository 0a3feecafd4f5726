// The clock field of the schedule and input dialogs.
#include "korvo/tools/EditClock.h"

#include "korvo/util/LocaleTime.h"

#include "platform/base/Clock.h"

BEGIN_MESSAGE_MAP(CEditClock, CEdit)
ON_WM_TIMER()
END_MESSAGE_MAP()

void CEditClock::OnTimer(UINT_PTR)
{
    ShowTime();
}

void CEditClock::ShowTime()
{
    const LONGLONG now = GetCalendarTime();
    // Several ticks can fall within one second; the repeats return here before any formatting, so
    // the text is not set again.
    if (now <= m_lastShown)
        return;
    const CLocaleTime time(now);
    CString text = time.FormatTime(TRUE, TRUE, FALSE, TRUE);
    if (m_bShowDate)
        text = time.FormatShortDate() + " " + text;
    // The second counts as shown even while the field has no window.
    m_lastShown = now;
    if (m_hWnd)
        SetWindowText(text);
}
