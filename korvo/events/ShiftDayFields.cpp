// The day plan's fields of the shift dialogs.
#include "korvo/events/ShiftDayFields.h"

#include "korvo/model/ShiftDayEditing.h"
#include "korvo/util/LanguageLibrary.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/LocaleTimeSpan.h"
#include "korvo/util/MirrorFile.h"
#include "korvo/util/ProgramLog.h"

#include "lang/ids/Events.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"

namespace
{
// The first `count` characters of a UTF-8 text (continuation bytes stay with their lead).
CString FirstCharacters(const CString& text, int count)
{
    // Each pass takes one lead byte and the 10xxxxxx bytes behind it, so two Cyrillic letters give
    // end = 4. The terminating zero stops both loops, so a shorter text comes back whole.
    const char* bytes = text.GetString();
    int end = 0;
    for (int taken = 0; bytes[end] != '\0' && taken < count; ++taken)
    {
        ++end;
        while ((static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            ++end;
    }
    return text.Left(end);
}
} // namespace

int ShiftFirstDayOfWeek()
{
    return IsFirstDayOfWeekMonday() ? 1 : 0;
}

// The double modulo folds numbers outside 0..6 too: -1 becomes 6 and gives 10 January 1970, a
// Saturday.
CString ShiftWeekdayAbbreviation(int weekday)
{
    // 4 January 1970 was a Sunday; noon keeps every zone on the same date.
    const CLocaleTime day(1970, 1, 4 + ((weekday % 7) + 7) % 7, 12, 0, 0);
    return FirstCharacters(day.Format("%a"), 2);
}

// The month is folded into 0..11 the same way, so 12 gives January and -1 December; the 15th
// exists in every month.
CString ShiftMonthName(int month)
{
    const CLocaleTime day(2001, ((month % 12) + 12) % 12 + 1, 15, 12, 0, 0);
    return day.Format("%B");
}

BOOL WriteShiftFileShown(const char* path, const BYTE* data, std::size_t size)
{
    CMyMirrorFile file;
    CFileException error;
    CString failure;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error))
    {
        failure = error.GetErrorText();
    }
    else
    {
        try
        {
            file.Write(data, static_cast<UINT>(size));
            // Close stays inside the try, so that an exception while finishing the file also leads
            // to Abort and a message; TRUE is returned only after it.
            file.Close();
            return TRUE;
        }
        catch (const CUserException&)
        {
            // This handler must stand before the one for the base class CException, or a cancel
            // would be logged and shown as a failure.
            file.Abort();
            return FALSE;
        }
        catch (const CException& thrown)
        {
            file.Abort();
            failure = thrown.GetErrorText();
        }
    }
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(failure);
    AfxMessageBox(failure, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

CString FormatShiftClock(int minutes)
{
    return CLocaleTimeSpan(static_cast<LONGLONG>(minutes) * 60).FormatSpan(FALSE, TRUE, FALSE, FALSE);
}

CString FormatShiftLength(int minutes)
{
    // Only the last flag differs from FormatShiftClock: the hours are not reduced by 24, so 1500
    // minutes show 25 hours instead of 1.
    return CLocaleTimeSpan(static_cast<LONGLONG>(minutes) * 60).FormatSpan(FALSE, TRUE, FALSE, TRUE);
}

BOOL ParseShiftMinutes(const char* text, LONGLONG& minutes)
{
    CLocaleTimeSpan span;
    if (!span.ParseSpan(text ? text : "", FALSE, TRUE, FALSE, FALSE))
        return FALSE;
    // The span counts seconds: 6:30 is 23400 and gives 390. When parsing fails, minutes keeps the
    // caller's value.
    minutes = span.GetTimeSpan() / 60;
    return TRUE;
}

BOOL IsShiftDayField(int id)
{
    // The end fields are left out, because an end is derived from start and length and is not read
    // back.
    return id == IDC_SHIFT_COUNT || (id >= IDC_SHIFT_START_FIRST && id < IDC_SHIFT_START_FIRST + 4) ||
           (id >= IDC_SHIFT_LENGTH_FIRST && id < IDC_SHIFT_LENGTH_FIRST + 4);
}

void ShowShiftDayPlan(CWnd& dialog, const ShiftDayPlan& day, BOOL editable, BOOL disableBeyond)
{
    // The count is clamped to 0..4, since it decides which entries of the day's arrays are read
    // below.
    const int count = day.count < 0 ? 0 : day.count > 4 ? 4 : day.count;
    CString text;
    text.Format("%d", count);
    dialog.SetDlgItemText(IDC_SHIFT_COUNT, text);
    if (CWnd* field = dialog.GetDlgItem(IDC_SHIFT_COUNT))
        field->EnableWindow(editable);
    for (int k = 0; k < 4; ++k)
    {
        const bool shown = k < count;
        const int ids[3] = {IDC_SHIFT_START_FIRST + k, IDC_SHIFT_LENGTH_FIRST + k, IDC_SHIFT_END_FIRST + k};
        // The end is computed here: start 1320 plus length 480 is 1800, which the clock shows as
        // 6:00.
        const CString texts[3] = {
            shown ? FormatShiftClock(day.start[k]) : CString(),
            shown ? FormatShiftLength(day.length[k]) : CString(),
            shown ? FormatShiftClock(day.start[k] + day.length[k]) : CString(),
        };
        for (int i = 0; i < 3; ++i)
        {
            dialog.SetDlgItemText(ids[i], texts[i]);
            if (CWnd* field = dialog.GetDlgItem(ids[i]))
                field->EnableWindow(editable && (shown || !disableBeyond));
        }
    }
}

BOOL ApplyShiftDayField(CWnd& dialog, int id, ShiftDayPlan& day, int lowerBound)
{
    if (!IsShiftDayField(id))
        return FALSE;
    CString text;
    dialog.GetDlgItemText(id, text);
    if (id == IDC_SHIFT_COUNT)
    {
        int count = 0;
        if (!ParseShiftCount(text, count))
            return FALSE;
        SetShiftCount(day, count);
        return TRUE;
    }
    LONGLONG minutes = 0;
    if (!ParseShiftMinutes(text, minutes))
        return FALSE;
    // Only start and length ids get this far, so one comparison tells them apart, provided the
    // start ids lie below the length ids. The distance from the first id is the shift's index,
    // 0..3.
    if (id < IDC_SHIFT_LENGTH_FIRST)
        return SetShiftStart(day, id - IDC_SHIFT_START_FIRST, minutes, lowerBound);
    return SetShiftLength(day, id - IDC_SHIFT_LENGTH_FIRST, minutes);
}
