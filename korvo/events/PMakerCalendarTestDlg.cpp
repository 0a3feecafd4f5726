// The test run of the schedules.
#include "korvo/events/PMakerCalendarTestDlg.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMCalTimeContext.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/tools/ResString.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/SharedUtilities.h"

#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/ui/Button.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

#include <cstdio>
#include <optional>
#include <string>

// Steps through a span of time, has every schedule node describe itself at each moment, and puts
// the collected text between a header and a footer into the result box or a file. The fields are
// read when they lose focus and again when a run starts. Readable text updates m_strSpan and
// m_nStep, which hold the last good values and refill a field that cannot be read. A run pumps
// messages, so m_bRunning blocks a second run, Cancel and field reading until the loop ends. The
// line end of the schedule texts is set outside the dialog, so a run puts it back to a line feed.
BEGIN_MESSAGE_MAP(CPMakerCalendarTestDlg, CDialog)
ON_BN_CLICKED(IDC_SCHEDULE_TEST_TO_FILE, OnToFile)
ON_EN_KILLFOCUS(IDC_SCHEDULE_TEST_FROM, OnFromKillFocus)
ON_EN_KILLFOCUS(IDC_SCHEDULE_TEST_TO, OnToKillFocus)
ON_EN_KILLFOCUS(IDC_SCHEDULE_TEST_STEP, OnStepKillFocus)
ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

namespace
{
// The 24-hour clock: what the field shows must read back as the same time, and the reader
// knows no "AM" or "PM".
CString TimeText(LONGLONG time)
{
    const CLocaleTime local(time);
    return local.FormatShortDate() + " " + local.FormatTime(TRUE, TRUE, FALSE, FALSE);
}
} // namespace

CPMakerCalendarTestDlg::CPMakerCalendarTestDlg(CWnd* parent) : CDialog(IDD_SCHEDULE_TEST, parent) {}

// Index 0 is the text before the line feed, any other index the text after it. Without a line feed
// the whole string counts as "from" and "to" is empty.
CString CPMakerCalendarTestDlg::SpanPart(int index) const
{
    const int feed = m_strSpan.Find('\n');
    if (feed < 0)
        return index == 0 ? m_strSpan : CString();
    return index == 0 ? m_strSpan.Left(feed) : m_strSpan.Mid(feed + 1);
}

// Both parts are taken from the old m_strSpan before it is overwritten, so replacing one end keeps
// the other.
void CPMakerCalendarTestDlg::SetSpanPart(int index, const CString& text)
{
    const CString from = index == 0 ? text : SpanPart(0);
    const CString to = index == 1 ? text : SpanPart(1);
    m_strSpan = from + "\n" + to;
}

// Once a unit is shown, every smaller one is shown too, even at 0; -1 leaves out the units above
// the first that counts. 3600 gives hour 1, minute 0, second 0 and no day; 86430 gives day 1, hour
// 0, minute 0, second 30; 45 gives seconds alone.
CString CPMakerCalendarTestDlg::FormatStep(DWORD step)
{
    const LONG days = static_cast<LONG>(step / 86400);
    const LONG hours = static_cast<LONG>((step / 3600) % 24);
    const LONG minutes = static_cast<LONG>((step / 60) % 60);
    const LONG seconds = static_cast<LONG>(step % 60);
    CPMCalDatePeriod rule(0);
    rule.Clear();
    rule.m_nDay = days > 0 ? days : -1;
    rule.m_nHour = hours > 0 || days > 0 ? hours : -1;
    rule.m_nMinute = minutes > 0 || rule.m_nHour >= 0 ? minutes : -1;
    rule.m_nSecond = seconds;
    rule.Normalize();
    CString text;
    rule.Format(text);
    return text;
}

BOOL CPMakerCalendarTestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_strSpan.IsEmpty())
    {
        // The integer division drops the part hour, so 7325 becomes 7200. The first span thus
        // starts at the last full hour and lasts 86400 seconds, one day.
        const LONGLONG from = GetCalendarTime() / 3600 * 3600;
        m_strSpan = TimeText(from) + "\n" + TimeText(from + 86400);
    }
    SetDlgItemText(IDC_SCHEDULE_TEST_FROM, SpanPart(0));
    SetDlgItemText(IDC_SCHEDULE_TEST_TO, SpanPart(1));
    SetDlgItemText(IDC_SCHEDULE_TEST_STEP, FormatStep(m_nStep));
    CheckDlgButton(IDC_SCHEDULE_TEST_APPEND, m_bAppend ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

// On failure the field gets its last good text back and time stays unchanged. On success the field
// and m_strSpan both take the text as TimeText writes it, whatever form was typed.
BOOL CPMakerCalendarTestDlg::ReadTime(int controlId, int index, LONGLONG& time)
{
    CString text;
    GetDlgItemText(controlId, text);
    CLocaleTime read;
    if (!read.ParseDateTime(text, TRUE, TRUE, TRUE, FALSE))
    {
        SetDlgItemText(controlId, SpanPart(index));
        return FALSE;
    }
    time = read.GetTime();
    const CString shown = TimeText(time);
    SetDlgItemText(controlId, shown);
    SetSpanPart(index, shown);
    return TRUE;
}

BOOL CPMakerCalendarTestDlg::ReadStep()
{
    CString text;
    GetDlgItemText(IDC_SCHEDULE_TEST_STEP, text);
    text.Trim();
    CPMCalDatePeriod rule(0);
    rule.Clear();
    const BOOL read = rule.Parse(text);
    // A step of no length would never reach the end: it is one second.
    if (read)
        m_nStep = rule.m_nLength > 0 ? rule.m_nLength : 1;
    // Written back in both cases: a good step appears in its normal form, a bad one is replaced by
    // the step still in force.
    SetDlgItemText(IDC_SCHEDULE_TEST_STEP, FormatStep(m_nStep));
    return read;
}

void CPMakerCalendarTestDlg::OnFromKillFocus()
{
    // The run reads m_nStep at every step and the span texts for its header, so the focus handlers
    // must leave them alone while it pumps messages.
    LONGLONG time = 0;
    if (!m_bRunning && !ReadTime(IDC_SCHEDULE_TEST_FROM, 0, time))
        MessageBeep(MB_ICONEXCLAMATION);
}

void CPMakerCalendarTestDlg::OnToKillFocus()
{
    LONGLONG time = 0;
    if (!m_bRunning && !ReadTime(IDC_SCHEDULE_TEST_TO, 1, time))
        MessageBeep(MB_ICONEXCLAMATION);
}

void CPMakerCalendarTestDlg::OnStepKillFocus()
{
    if (!m_bRunning && !ReadStep())
        MessageBeep(MB_ICONEXCLAMATION);
}

void CPMakerCalendarTestDlg::OnOK()
{
    // No run inside a run: the run pumps messages, so a second click could arrive meanwhile.
    if (!m_bRunning)
        RunTest(kToBox);
}

void CPMakerCalendarTestDlg::OnToFile()
{
    if (!m_bRunning)
        RunTest(kToFile);
}

void CPMakerCalendarTestDlg::OnCancel()
{
    // The loop in RunTest still uses this window and its members, so Cancel does nothing until the
    // run is over.
    if (!m_bRunning)
        CDialog::OnCancel();
}

// Also FALSE when a run is already going or when writing the file fails. The inputs are checked
// before a file is chosen, so a bad field never opens or truncates one.
BOOL CPMakerCalendarTestDlg::RunTest(int output)
{
    if (m_bRunning)
        return FALSE;
    LONGLONG from = 0;
    LONGLONG to = 0;
    if (!ReadTime(IDC_SCHEDULE_TEST_FROM, 0, from))
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_TEST_BAD_FROM));
        return FALSE;
    }
    if (!ReadTime(IDC_SCHEDULE_TEST_TO, 1, to))
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_TEST_BAD_TO));
        return FALSE;
    }
    if (to <= from)
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_TEST_EMPTY_SPAN));
        return FALSE;
    }
    if (!ReadStep())
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_TEST_BAD_STEP));
        return FALSE;
    }
    SetPMCalendarLineEnd("\n");

    FILE* file = nullptr;
    CString path;
    if (output == kToFile)
    {
        m_bAppend = IsDlgButtonChecked(IDC_SCHEDULE_TEST_APPEND) == BST_CHECKED;
        const CResString name(IDS_SCHEDULE_TEST_FILE_NAME);
        const CResString filter(IDS_SCHEDULE_TEST_FILE_FILTER);
        CString extension = name;
        const int dot = extension.ReverseFind('.');
        extension = dot >= 0 ? extension.Mid(dot + 1) : CString();
        DWORD flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
        // Appending leaves the old content in place, so only a replacing run asks before
        // overwriting.
        if (!m_bAppend)
            flags |= OFN_OVERWRITEPROMPT;
        CFileDialog dialog(FALSE, extension, name, flags, filter, this);
        CString title;
        title.LoadString(IDS_SCHEDULE_EXPORT_TITLE);
        dialog.m_ofn.lpstrTitle = title;
        if (!m_strFolder.IsEmpty())
            dialog.m_ofn.lpstrInitialDir = m_strFolder;
        if (dialog.DoModal() != IDOK)
            return FALSE;
        path = dialog.GetPathName();
        const std::optional<std::string> host = WinToPosix(path.GetString());
        // A path that cannot be converted leaves file null and ends in the same message as a
        // failed open.
        file = host ? std::fopen(host->c_str(), m_bAppend ? "a" : "w") : nullptr;
        if (!file)
        {
            AfxMessageBox(CResString(IDS_SCHEDULE_TEST_CANNOT_OPEN, DisplayPath(path.GetString())));
            return FALSE;
        }
    }
    else
    {
        // A multi-line edit box breaks lines only at "\r\n", while the file gets plain line feeds.
        SetPMCalendarLineEnd("\r\n");
    }

    m_bRunning = TRUE;
    CPMCalendarItemSetArray& schedules = m_pSchedules ? *m_pSchedules : GetPMCalendars();
    schedules.m_tLastEvaluation = 0;
    CString text;
    // The end is exclusive: from 0 to 7200 with step 3600 describes 0 and 3600 only. ReadStep
    // keeps the step at 1 or more, so the loop ends.
    for (LONGLONG t = from; t < to; t += m_nStep)
    {
        const CPMCalTimeContext context(t);
        for (int i = 0; i < schedules.GetNodeCount(); ++i)
            schedules.GetNode(i)->Describe(context, text);
        PumpWaitingMessages();
        // A pumped message may have destroyed the window. The loop then stops early; a file still
        // gets the text collected so far and is closed, while the result box is skipped.
        if (!::IsWindow(m_hWnd))
            break;
    }
    m_bRunning = FALSE;
    SetPMCalendarLineEnd("\n");

    CString fromText = SpanPart(0);
    CString toText = SpanPart(1);
    const CString stepText = FormatStep(m_nStep);
    CString header;
    CString footer;
    header.Format(">>>>>>>>> %s - %s / %s >>>>>>>>>>>>>>>>>>>>", fromText.GetString(), toText.GetString(),
                  stepText.GetString());
    footer.Format("<<<<<<<<< %s - %s / %s <<<<<<<<<<<<<<<<<<<<", fromText.GetString(), toText.GetString(),
                  stepText.GetString());
    BOOL written = TRUE;
    if (file)
    {
        written = std::fprintf(file, "%s\n", header.GetString()) >= 0 &&
                  std::fputs(text.GetString(), file) >= 0 &&
                  std::fprintf(file, "%s\n", footer.GetString()) >= 0;
        // The call stands before "&& written" here and in the next line, so the file is flushed
        // and closed even after a failed write, and an earlier failure is not lost.
        written = std::fflush(file) == 0 && written;
        written = std::fclose(file) == 0 && written;
        // A failed write is a failed file, as one that could not be opened.
        if (!written)
            AfxMessageBox(CResString(IDS_SCHEDULE_TEST_CANNOT_OPEN, DisplayPath(path.GetString())));
    }
    else if (::IsWindow(m_hWnd))
    {
        SetDlgItemText(IDC_SCHEDULE_TEST_RESULT, header + "\r\n" + text + footer);
    }
    return written;
}

void CPMakerCalendarTestDlg::OnEnterIdle(UINT why, CWnd* who)
{
    CDialog::OnEnterIdle(why, who);
    // The run cycle keeps turning while a menu or a message box of the dialog waits.
    CWnd* main = m_pMainWindow ? m_pMainWindow : AfxGetMainWnd();
    // Posted rather than sent, so this handler returns at once and the cycle runs from the message
    // queue. When the queue is empty again, the next idle message posts the next cycle.
    if (GetMainFrameState().IsRunning() && main && ::IsWindow(main->m_hWnd))
        main->PostMessage(WM_COMMAND, ID_RUN_CYCLE, 0);
}
