/*
 * Lets the user choose the report type with its end count, trigger number and offset, and keeps
 * the sheet's copies in step. Clicking a radio button or leaving a field runs DoDataExchange
 * twice: once to read the controls, once to show the values derived from them. Each completed
 * exchange, in either direction, also writes the page's members to the sheet, so they have to be
 * filled from the sheet before the first one.
 */
#include "krepRun/sheet/LaunchTypePage.h"

#include "krepRun/sheet/LaunchResource.h"
#include "krepRun/sheet/LaunchSheet.h"

#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataExchange.h"

#include <climits>

IMPLEMENT_DYNAMIC(CLaunchTypePage, CPropertyPage)

namespace
{
// Shares its index with kActions, so both keep the same order; the first three belong to interval
// reports.
constexpr int kRadios[6] = {IDC_LAUNCH_WHOLE_SHIFT,  IDC_LAUNCH_WHOLE_FILE,  IDC_LAUNCH_RANGE,
                            IDC_LAUNCH_ALL_TRIGGERS, IDC_LAUNCH_ONE_TRIGGER, IDC_LAUNCH_TRIGGER_NUMBER};
} // namespace

CLaunchTypePage::CLaunchTypePage(CLaunchSheet* sheet) : CPropertyPage(IDD_LAUNCH_TYPE), m_sheet(sheet) {}

BOOL CLaunchTypePage::OnInitDialog()
{
    // Copied before the base call, which runs the first exchange and would otherwise write the
    // page's old values over the sheet's.
    m_action = m_sheet->m_action;
    m_triggerNumber = m_sheet->m_triggerNumber;
    m_endCount = m_sheet->m_endCount;
    m_offset = m_sheet->m_offset;
    CPropertyPage::OnInitDialog();
    const CString picture = GetTimePicture(TRUE, FALSE);
    SetDlgItemText(IDC_LAUNCH_OFFSET_LABEL, "d-" + picture);
    SetDlgItemText(IDC_LAUNCH_RESULT_LABEL, picture);
    return TRUE;
}

BOOL CLaunchTypePage::OnSetActive()
{
    if (!CPropertyPage::OnSetActive())
        return FALSE;
    const BOOL interval = m_sheet->m_intervalFlag != 0;
    for (int i = 0; i < 6; ++i)
        if (CWnd* radio = GetDlgItem(kRadios[i]))
            radio->EnableWindow(i < 3 ? interval : !interval);
    m_action = m_sheet->m_action;
    UpdateData(FALSE);
    return TRUE;
}

void CLaunchTypePage::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    if (!dx->m_bSaveAndValidate)
    {
        m_offsetText =
            CLocaleTimeSpan(static_cast<LONGLONG>(m_offset) * 60).FormatSpan(TRUE, TRUE, FALSE, FALSE);
        const int shift = m_sheet->m_selectedShift;
        const DWORD begin =
            shift >= 0 && static_cast<std::size_t>(shift) < m_sheet->m_shiftBegins.size() &&
                    m_sheet->m_shiftBegins[static_cast<std::size_t>(shift)] != CLaunchSheet::kNoShift
                ? m_sheet->m_shiftBegins[static_cast<std::size_t>(shift)]
                : 0;
        // Minutes of the day, wrapped in both directions: begin 360 with offset -480 gives -120,
        // which becomes 1320, or 22:00. Without a known shift the begin counts as 0.
        const LONGLONG minutes = static_cast<LONGLONG>(begin) + m_offset;
        m_resultText = CLocaleTimeSpan(((minutes % 1440) + 1440) % 1440 * 60).FormatTime(TRUE, FALSE, FALSE);
    }
    // An action not found in kActions falls back to the first radio button.
    int radio = 0;
    for (int i = 0; i < 6; ++i)
        if (kActions[i] == m_action)
            radio = i;
    DDX_Radio(dx, IDC_LAUNCH_WHOLE_SHIFT, radio);
    // DDX_Radio yields -1 when no button is checked; the action then stays.
    if (radio >= 0 && radio < 6)
        m_action = kActions[radio];
    DDX_Text(dx, IDC_LAUNCH_END_COUNT, m_endCount);
    // A count below 1 ends the exchange here when saving, before anything reaches the sheet.
    DDV_MinMaxInt(dx, m_endCount, 1, INT_MAX);
    DDX_Text(dx, IDC_LAUNCH_NUMBER, m_triggerNumber);
    DDV_MinMaxInt(dx, m_triggerNumber, 1, INT_MAX);
    DDX_Text(dx, IDC_LAUNCH_OFFSET, m_offsetText);
    DDX_Text(dx, IDC_LAUNCH_RESULT_TIME, m_resultText);
    if (dx->m_bSaveAndValidate)
    {
        CLocaleTimeSpan span;
        // A text that does not parse leaves m_offset alone, and the following UpdateData(FALSE)
        // shows the old offset again.
        if (span.ParseSpan(m_offsetText, TRUE, TRUE, FALSE, TRUE))
            m_offset = static_cast<int>(span.GetTotalSeconds() / 60);
    }
    const BOOL trigger = m_sheet->m_intervalFlag == 0;
    if (CWnd* control = GetDlgItem(IDC_LAUNCH_END_COUNT))
        control->EnableWindow(m_action < 5);
    for (int id : {IDC_LAUNCH_OFFSET, IDC_LAUNCH_RESULT_TIME})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(trigger && m_action == 5);
    if (CWnd* control = GetDlgItem(IDC_LAUNCH_NUMBER))
        control->EnableWindow(trigger && m_action == 6);
    // Compared before the sheet's action is overwritten; the scan comes after that, because it
    // updates "View" from the new action.
    const bool leftRange = m_sheet->m_action == 2 && m_action != 2;
    m_sheet->m_action = m_action;
    m_sheet->m_triggerNumber = m_triggerNumber;
    m_sheet->m_endCount = m_endCount;
    m_sheet->m_offset = m_offset;
    if (leftRange)
        m_sheet->ScanShiftFiles();
    m_sheet->UpdateViewButton();
}

BOOL CLaunchTypePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // The range test needs the six radio ids to be consecutive.
    const bool radio = id >= IDC_LAUNCH_WHOLE_SHIFT && id <= IDC_LAUNCH_TRIGGER_NUMBER && code == BN_CLICKED;
    const bool left = (id == IDC_LAUNCH_OFFSET || id == IDC_LAUNCH_NUMBER || id == IDC_LAUNCH_END_COUNT) &&
                      code == EN_KILLFOCUS;
    if (radio || left)
    {
        // The second exchange refreshes the result time; it is skipped after a failed check so the
        // typed text remains.
        if (UpdateData(TRUE))
            UpdateData(FALSE);
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}
