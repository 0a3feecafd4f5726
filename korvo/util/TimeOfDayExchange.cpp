/*
 * Moves a time of day between a CTime and an edit control. When reading, the text must pass a
 * digit-group check and the span parser before its seconds are clamped to one day and joined to
 * the old date. Either way the edit is then rewritten from the time, so a refused text gives way
 * to the kept value.
 */
#include "korvo/util/TimeOfDayExchange.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/DataExchange.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <cctype>

namespace
{
constexpr LONGLONG kLastSecondOfDay = 86399;

CString HoursMinutes(const CTime& time)
{
    const CLocaleTimeSpan span(static_cast<LONGLONG>(time.GetHour()) * 3600 + time.GetMinute() * 60);
    // Before the regional formats are read there is no separator yet.
    if (GetLocaleFormats().timeSeparator.IsEmpty())
        return time.Format("%H:%M");
    return span.FormatTime(TRUE, FALSE, FALSE);
}

// Hours and minutes are two numbers; a lone number is no time of day.
bool HoldsHoursAndMinutes(const CString& text)
{
    // Counts runs of digits: "12:30" has two and passes, "1230" has one and "12:30:15" has three,
    // so both fail.
    int numbers = 0;
    bool inNumber = false;
    for (const char c : text.View())
    {
        const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
        numbers += digit && !inNumber ? 1 : 0;
        inNumber = digit;
    }
    return numbers == 2;
}
} // namespace

void DDX_TimeOfDay(CDataExchange* pDX, int nIDC, CTime& time)
{
    CWnd* edit = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (!edit)
        return;
    if (pDX->m_bSaveAndValidate)
    {
        pDX->PrepareEditCtrl(nIDC);
        CString text;
        edit->GetWindowText(text);
        text.Trim();
        if (text.IsEmpty())
            text = HoursMinutes(CTime::GetCurrentTime());
        CLocaleTimeSpan span;
        if (HoldsHoursAndMinutes(text) && span.ParseSpan(text, FALSE, TRUE, FALSE, FALSE))
        {
            // 24:30 is 88200 seconds and is clamped to 86399, which the divisions below turn into
            // 23:59.
            const LONGLONG seconds = std::clamp<LONGLONG>(span.GetTotalSeconds(), 0, kLastSecondOfDay);
            time = CTime(time.GetYear(), time.GetMonth(), time.GetDay(), static_cast<int>(seconds / 3600),
                         static_cast<int>(seconds / 60 % 60), 0);
        }
    }
    edit->SetWindowText(HoursMinutes(time));
}
