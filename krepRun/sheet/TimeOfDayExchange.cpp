/*
 * Moves a time of day between a CTime and an edit control in the direction the data exchange
 * gives, with CLocaleTimeSpan handling the text both ways.
 */
#include "krepRun/sheet/TimeOfDayExchange.h"

#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/DataExchange.h"
#include "platform/ui/Wnd.h"

#include <algorithm>

void DDX_TimeOfDay(CDataExchange* dx, int id, CTime& time)
{
    CWnd* edit = dx->m_pDlgWnd->GetDlgItem(id);
    if (!edit)
        return;
    if (!dx->m_bSaveAndValidate)
    {
        const CLocaleTimeSpan span(static_cast<LONGLONG>(time.GetHour()) * 3600 + time.GetMinute() * 60);
        edit->SetWindowText(span.FormatTime(TRUE, FALSE, FALSE));
        return;
    }
    dx->PrepareEditCtrl(id);
    CString text;
    edit->GetWindowText(text);
    if (text.IsEmpty())
    {
        // The current time is formatted, then parsed below like typed text, so both take one path.
        const CTime now = CTime::GetCurrentTime();
        text = CLocaleTimeSpan(static_cast<LONGLONG>(now.GetHour()) * 3600 + now.GetMinute() * 60)
                   .FormatTime(TRUE, FALSE, FALSE);
    }
    CLocaleTimeSpan span;
    if (!span.ParseSpan(text, FALSE, TRUE, FALSE, FALSE))
        return;
    // A total of 90000 becomes 86399, which gives hour 23 and minute 59; a negative one becomes
    // midnight.
    const LONGLONG seconds = std::clamp<LONGLONG>(span.GetTotalSeconds(), 0, 86399);
    time = CTime(time.GetYear(), time.GetMonth(), time.GetDay(), static_cast<int>(seconds / 3600),
                 static_cast<int>(seconds / 60 % 60), 0);
}
