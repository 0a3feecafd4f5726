/*
 * Lets the user set the period of a report, either as a day with one of its shifts or as a from
 * and a to time; ShiftsApply tells which. The page edits its own copies of the times and the
 * shift, and DoDataExchange passes them on to the sheet. Changes of a date or time come through
 * OnCommand to PeriodChanged, which reads the controls, puts the times in order, has the sheet
 * scan for shifts when the from date changed, and shows the result.
 */
#include "krepRun/sheet/LaunchRangePage.h"

#include "krepRun/sheet/LaunchResource.h"
#include "krepRun/sheet/LaunchSheet.h"

#include "korvo/util/TimeOfDayExchange.h"

#include "platform/base/File.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataExchange.h"

IMPLEMENT_DYNAMIC(CLaunchRangePage, CPropertyPage)

namespace
{
// Midnight of the day, so that two times can be compared by day alone: 14:35 and 08:00 of one day
// give the same value.
CTime DayOf(const CTime& time)
{
    return CTime(time.GetYear(), time.GetMonth(), time.GetDay(), 0, 0, 0);
}
// The field's text is a date within its limits, another than the day of `time`.
BOOL TypedDateDiffers(CCalendar& field, const CTime& time)
{
    int year = 0, month = 0, day = 0;
    // A result of 0 means the text was read as a date. Other text, or a field without a window,
    // counts as no change.
    if (!field.m_hWnd || field.ParseText(year, month, day) != 0)
        return FALSE;
    return year != time.GetYear() || month != time.GetMonth() || day != time.GetDay();
}
} // namespace

CLaunchRangePage::CLaunchRangePage(CLaunchSheet* sheet) : CPropertyPage(IDD_LAUNCH_RANGE), m_sheet(sheet)
{
    m_toDate.m_nTodayCaptionId = IDS_LAUNCH_TODAY;
    m_fromDate.m_nTodayCaptionId = IDS_LAUNCH_TODAY;
    m_selectedShift = sheet->m_selectedShift;
    m_fromTime = sheet->m_fromTime;
    m_toTime = sheet->m_toTime;
}

// Read from the sheet at each call, because the source and the action can change while this page
// exists.
BOOL CLaunchRangePage::ShiftsApply() const
{
    return !m_sheet->m_databaseSource && m_sheet->m_action != 2;
}

BOOL CLaunchRangePage::OnInitDialog()
{
    // The times are settled before the base class call, whose first data exchange shows them and
    // copies them to the sheet.
    if (m_sheet->m_rememberDate)
    {
        m_fromTime = m_sheet->m_fromTime;
        m_toTime = m_sheet->m_toTime;
    }
    else
        m_fromTime = m_toTime = CTime::GetCurrentTime();
    // The shifts on show are those of the day the page shows: a remembered day that the page
    // does not take is scanned no longer.
    if (DayOf(m_fromTime) != DayOf(m_sheet->m_fromTime))
    {
        m_sheet->m_fromTime = m_fromTime;
        m_sheet->m_toTime = m_toTime;
        if (ShiftsApply())
            m_sheet->ScanShiftFiles();
    }
    m_selectedShift = m_sheet->m_selectedShift;
    CPropertyPage::OnInitDialog();
    // Follows the base class call because the calendar gets its window in that exchange.
    m_toDate.SetMinDate(DayOf(m_fromTime));
    FillShiftList();
    return TRUE;
}

void CLaunchRangePage::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_LAUNCH_TO_DATE, m_toDate);
    DDX_Control(dx, IDC_LAUNCH_FROM_DATE, m_fromDate);
    DDX_Radio(dx, IDC_LAUNCH_SHIFT1, m_selectedShift);
    DDX_Check(dx, IDC_LAUNCH_REMEMBER, m_sheet->m_rememberDate);
    // The date control gives the day (at 01:00); the time edit its time of day, which stays
    // as it was when the edit's text is no time.
    const auto exchange = [&](int dateId, int timeId, CTime& time) {
        // Kept because taking the date replaces the whole value. With 14:30 before and a new day
        // picked, the value becomes 01:00 of that day, then 14:30 of it, and at last the time in
        // the edit if that is valid.
        const CTime before = time;
        DDX_Calendar(dx, dateId, time);
        if (dx->m_bSaveAndValidate)
            time = CTime(time.GetYear(), time.GetMonth(), time.GetDay(), before.GetHour(), before.GetMinute(),
                         before.GetSecond());
        DDX_TimeOfDay(dx, timeId, time);
    };
    exchange(IDC_LAUNCH_FROM_DATE, IDC_LAUNCH_FROM_TIME, m_fromTime);
    exchange(IDC_LAUNCH_TO_DATE, IDC_LAUNCH_TO_TIME, m_toTime);
    // This runs when showing as well as when reading, so the sheet takes the page's values either
    // way. Members must be up to date before UpdateData(FALSE), or old values overwrite the
    // sheet's.
    m_sheet->m_fromTime = m_fromTime;
    m_sheet->m_toTime = m_toTime;
    m_sheet->m_selectedShift = static_cast<signed char>(m_selectedShift);
    m_sheet->UpdateViewButton();
}

CString CLaunchRangePage::NoShiftText() const
{
    const CString folder = m_sheet->GetArchiveFolder();
    CString format;
    CFileStatus status;
    // The empty path is tested first, so the file status is asked for a named folder only; a plain
    // file of that name counts as no folder.
    if (folder.IsEmpty() || !CFile::GetStatus(folder, status) || !(status.m_attribute & CFile::directory))
    {
        format.LoadString(IDS_LAUNCH_NO_FOLDER);
        return FormatString(format, folder.GetString());
    }
    format.LoadString(IDS_LAUNCH_NO_DAY_FILE);
    return FormatString(format, folder.GetString(), m_sheet->m_fromTime.Format("%Y%m%d").GetString());
}

void CLaunchRangePage::FillShiftList()
{
    const BOOL apply = ShiftsApply();
    BOOL offered = FALSE;
    for (int shift = 0; shift < 4; ++shift)
    {
        // Each row is blanked and disabled before it is filled, so that nothing of an earlier scan
        // stays on show.
        SetDlgItemText(IDC_LAUNCH_BEGIN1 + shift, "");
        SetDlgItemText(IDC_LAUNCH_LENGTH1 + shift, "");
        CWnd* radio = GetDlgItem(IDC_LAUNCH_SHIFT1 + shift);
        if (radio)
            radio->EnableWindow(FALSE);
        const auto index = static_cast<std::size_t>(shift);
        // The list may hold fewer than four shifts, and kNoShift marks a gap in it. m_shiftLengths
        // is read at the same index without a check of its own, so both lists need the same
        // length.
        if (!apply || index >= m_sheet->m_shiftBegins.size() ||
            m_sheet->m_shiftBegins[index] == CLaunchSheet::kNoShift)
            continue;
        const DWORD begin = m_sheet->m_shiftBegins[index];
        const DWORD length = m_sheet->m_shiftLengths[index];
        // Begin and length are in minutes: 390 shows as 06:30, a length of 480 as 08:00.
        SetDlgItemText(IDC_LAUNCH_BEGIN1 + shift, FormatString("%02ld:%02ld", static_cast<long>(begin / 60),
                                                               static_cast<long>(begin % 60)));
        SetDlgItemText(IDC_LAUNCH_LENGTH1 + shift, FormatString("%02ld:%02ld", static_cast<long>(length / 60),
                                                                static_cast<long>(length % 60)));
        if (radio)
            radio->EnableWindow(TRUE);
        offered = TRUE;
    }
    // Without a shift "View" stays disabled: the page says which day files it looked for.
    SetDlgItemText(IDC_LAUNCH_NO_SHIFT, apply && !offered ? NoShiftText() : CString());
}

BOOL CLaunchRangePage::OnSetActive()
{
    if (!CPropertyPage::OnSetActive())
        return FALSE;
    // The report page may have had the sheet scan again since the last visit, so the rows and the
    // chosen shift are fetched anew before UpdateData writes the page's shift back to the sheet.
    FillShiftList();
    m_selectedShift = m_sheet->m_selectedShift;
    UpdateData(FALSE);
    const BOOL apply = ShiftsApply();
    // The from date is not in this list: it stays usable in both modes, since it also names the
    // day of the shifts.
    for (int id : {IDC_LAUNCH_FROM_TIME, IDC_LAUNCH_TO_DATE, IDC_LAUNCH_TO_TIME, IDC_LAUNCH_TO_LABEL})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(!apply);
    for (int id : {IDC_LAUNCH_SHIFTS, IDC_LAUNCH_BEGIN_LABEL, IDC_LAUNCH_LENGTH_LABEL})
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(apply);
    return TRUE;
}

void CLaunchRangePage::PeriodChanged(BOOL fromDate)
{
    if (!UpdateData(TRUE))
        return;
    // The exchange has already copied the times to the sheet, so both copies are corrected: from
    // 10:00 and to 08:00 gives to 10:00.
    if (m_toTime < m_fromTime)
        m_toTime = m_sheet->m_toTime = m_fromTime;
    if (fromDate)
    {
        if (ShiftsApply())
        {
            m_sheet->ScanShiftFiles();
            // The scan may change the sheet's shift; without this line the UpdateData below would
            // put the old one back.
            m_selectedShift = m_sheet->m_selectedShift;
        }
        FillShiftList();
    }
    m_toDate.SetMinDate(DayOf(m_fromTime));
    UpdateData(FALSE);
}

BOOL CLaunchRangePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (id == IDC_LAUNCH_FROM_DATE && code == CALN_DATECHANGE)
    {
        PeriodChanged(TRUE);
        return TRUE;
    }
    // A date typed into a date field counts once the field is left, as a picked one does; a
    // text that is no date waits for the page's check.
    if ((id == IDC_LAUNCH_FROM_DATE || id == IDC_LAUNCH_TO_DATE) && code == EN_KILLFOCUS)
    {
        // Leaving the field with its date unchanged does nothing, which saves a scan of the shift
        // files.
        if (TypedDateDiffers(id == IDC_LAUNCH_FROM_DATE ? m_fromDate : m_toDate,
                             id == IDC_LAUNCH_FROM_DATE ? m_fromTime : m_toTime))
            PeriodChanged(id == IDC_LAUNCH_FROM_DATE);
        return TRUE;
    }
    if ((id == IDC_LAUNCH_TO_DATE && code == CALN_DATECHANGE) ||
        ((id == IDC_LAUNCH_FROM_TIME || id == IDC_LAUNCH_TO_TIME) && code == EN_KILLFOCUS))
    {
        PeriodChanged(FALSE);
        return TRUE;
    }
    if (((id >= IDC_LAUNCH_SHIFT1 && id <= IDC_LAUNCH_SHIFT4) || id == IDC_LAUNCH_REMEMBER) &&
        code == BN_CLICKED)
    {
        // Reading stores the clicked shift or check mark in the sheet; showing again brings the
        // controls in line with the stored values.
        UpdateData(TRUE);
        UpdateData(FALSE);
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}
