/*
 * Lets the operator choose a report, a data source and a period, and turns the choice into the
 * report generator's arguments. The pages keep working copies for their controls but write each
 * accepted change into the one settings object they share through the sheet, so later pages and
 * the OK button see it at once. The report page comes first: its report fixes which types are
 * allowed, and its source decides which other pages exist. For folder sources the sheet also keeps
 * the shift times of the start date, which must be read again when the folder or that date
 * changes. OK commits a pending edit, builds the arguments and closes the sheet only if the start
 * succeeds.
 */
#include "korvo/tools/ProtokolSheet.h"

#include "korvo/util/DayShifts.h"
#include "korvo/util/DirDialog.h"
#include "korvo/util/ReportCommandLine.h"
#include "korvo/util/ReportGroups.h"
#include "korvo/util/TimeOfDayExchange.h"

#include "lang/Resource.h"

#include "platform/base/File.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{
// Also the length of the sheet's shift arrays and of the runs of consecutive control ids addressed
// as first id + i.
constexpr int kShiftCount = 4;
// Types are positions in the type page's radio group, so moving a button changes their meaning.
// Reports of a nonzero kind use 0 to 2, those of kind 0 use 4 to 6.
constexpr int kTypeRange = 2;
constexpr int kTypeAfterTrigger = 5;
constexpr int kTypeNthTrigger = 6;

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

void Enable(CWnd& page, int id, BOOL enabled)
{
    // An id that the page's template does not hold is skipped.
    if (CWnd* control = page.GetDlgItem(id))
        control->EnableWindow(enabled);
}

// 485 gives "08:05". Hours do not wrap at 24: 1500 gives "25:00", so a caller that wants a time of
// day reduces modulo 1440 first.
CString HoursMinutes(LONG minutes)
{
    CString text;
    text.Format("%02ld:%02ld", static_cast<long>(minutes / 60), static_cast<long>(minutes % 60));
    return text;
}

// 1505 is one day and 65 minutes and gives "1-01:05", a form that ReadDuration reads back.
CString DaysHoursMinutes(LONG minutes)
{
    CString text;
    text.Format("%ld-%02ld:%02ld", static_cast<long>(minutes / 1440), static_cast<long>(minutes % 1440 / 60),
                static_cast<long>(minutes % 60));
    return text;
}

// "d-hh:mm", "hh:mm" or plain minutes; FALSE for anything else.
BOOL ReadDuration(const CString& text, LONG& minutes)
{
    long days = 0, hours = 0, mins = 0;
    char rest = 0;
    const char* s = text.GetString();
    // The final %c catches trailing characters: "8:30x" converts one item too many and fails. A
    // failed attempt may already have stored its first number, so the comma expressions clear it:
    // "8:30" leaves 8 in days, which must be 0 again before the second form yields 510.
    if (std::sscanf(s, " %ld-%ld:%ld %c", &days, &hours, &mins, &rest) == 3 ||
        (days = 0, std::sscanf(s, " %ld:%ld %c", &hours, &mins, &rest) == 2) ||
        (hours = 0, std::sscanf(s, " %ld %c", &mins, &rest) == 1))
    {
        // The limits keep the sum well inside 32 bits: at most 14400000 + 600000 + 100000000.
        // Minutes above 59 are accepted, so "0:90" is 90. On FALSE the caller's value stays
        // untouched, which the type page relies on.
        if (days < 0 || hours < 0 || mins < 0 || days > 10000 || hours > 10000 || mins > 100000000)
            return FALSE;
        minutes = static_cast<LONG>(days * 1440 + hours * 60 + mins);
        return TRUE;
    }
    return FALSE;
}
} // namespace

// ---------------------------------------------------------------- report page

CProtokolPage::CProtokolPage(CProtokolSheet& sheet) : CPropertyPage(IDD_PROTOKOL_PAGE), m_sheet(sheet) {}

BOOL CProtokolPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CProtokolSheetSettings& s = m_sheet.m_settings;
    if (!m_sheet.m_reportDocument.IsEmpty() && !ReadReportGroups(m_sheet.m_reportDocument, m_names, m_kinds))
        m_names.clear();
    // A damaged document with fewer kinds than names lists no report.
    if (m_kinds.size() < m_names.size())
        m_names.clear(), m_kinds.clear();
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_PROTOKOL_REPORTS));
    // A stored report that the document no longer holds falls back to the first entry.
    int selected = 0;
    for (size_t i = 0; i < m_names.size(); ++i)
    {
        const int item = list->AddString(m_names[i]);
        // OnReportChanged finds the kind through this index and not through the position in the
        // list box.
        list->SetItemData(item, static_cast<DWORD_PTR>(i));
        if (m_names[i] == s.m_strReport)
            selected = item;
    }
    // With no report the stored name is cleared, which keeps OK disabled.
    if (m_names.empty())
        s.m_strReport.Empty();
    else
        list->SetCurSel(selected);
    // Comes before OnReportChanged, which reads the m_bDatabase set here.
    FillSources();
    // SetCurSel sends no selection message, so the handler is called by hand.
    if (!m_names.empty())
        OnReportChanged();
    // Comes after OnReportChanged, because the new type page copies m_nType, which that call may
    // just have corrected.
    m_sheet.RebuildPages();
    UpdateControls();
    return TRUE;
}

void CProtokolPage::FillSources()
{
    CProtokolSheetSettings& s = m_sheet.m_settings;
    auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_PROTOKOL_SOURCE));
    box->ResetContent();
    int selected = -1;
    for (int i = 0; i < s.m_arrSources.GetSize(); ++i)
    {
        box->AddString(s.m_arrSources.GetAt(i));
        if (s.m_arrSources.GetAt(i) == s.m_strSource)
            selected = i;
    }
    if (selected < 0)
    {
        // A source that is not in the list gives way to entry 0, the database; an empty list
        // leaves an empty source.
        selected = 0;
        s.m_strSource = s.m_arrSources.GetSize() > 0 ? s.m_arrSources.GetAt(0) : CString();
    }
    // The flag is derived from the position alone: entry 0 is the database, every other entry a
    // folder.
    s.m_bDatabase = selected == 0 ? 1 : 0;
    box->SetCurSel(selected);
}

void CProtokolPage::UpdateControls()
{
    const BOOL reports = !m_names.empty();
    Enable(*this, IDC_PROTOKOL_SOURCE, reports);
    // Browsing is offered only while a folder source is chosen.
    Enable(*this, IDC_PROTOKOL_BROWSE, reports && !m_sheet.m_settings.m_bDatabase);
    m_sheet.UpdateOkButton();
}

void CProtokolPage::OnReportChanged()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_PROTOKOL_REPORTS));
    const int item = list->GetCurSel();
    if (item < 0)
        return;
    CProtokolSheetSettings& s = m_sheet.m_settings;
    const size_t index = list->GetItemData(item);
    s.m_nReport = static_cast<LONG>(index);
    // Only the low byte counts, so a kind of 0x0100 is treated as 0.
    m_sheet.m_nReportKind = static_cast<BYTE>(m_kinds[index] & 0xFF);
    const BYTE before = s.m_nType;
    // Keeps the type within the group its kind allows: type 2 becomes 4 when a report of kind 0 is
    // picked, and type 5 becomes 0 on the way back.
    if (m_sheet.m_nReportKind && s.m_nType > 2)
        s.m_nType = 0;
    else if (!m_sheet.m_nReportKind && s.m_nType < 4)
        s.m_nType = 4;
    // While the range type is chosen, a new start date does not reread the shifts, so they may
    // belong to another day. Leaving that type makes the shift the period again and needs fresh
    // times.
    if (!s.m_bDatabase && before == kTypeRange && s.m_nType != kTypeRange)
        m_sheet.RefreshShiftFiles();
    // Stored after the refresh above, whose OK update still saw the old name; callers therefore
    // run UpdateControls afterwards.
    list->GetText(item, s.m_strReport);
}

void CProtokolPage::OnSourceChanged()
{
    auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_PROTOKOL_SOURCE));
    const int index = box->GetCurSel();
    CProtokolSheetSettings& s = m_sheet.m_settings;
    if (index < 0 || index >= s.m_arrSources.GetSize())
        return;
    // A copy, since the entry itself is removed below.
    const CString text = s.m_arrSources.GetAt(index);
    if (text == s.m_strSource)
        return;
    if (index >= 2)
    {
        // A picked folder moves to the top of the picked folders.
        s.m_arrSources.RemoveAt(index);
        // Entries 0 and 1 keep their places: with A, B, C behind them, picking C gives C, A, B.
        s.m_arrSources.InsertAt(2, text);
    }
    s.m_strSource = text;
    // FillSources sets m_bDatabase, which RebuildPages then reads.
    FillSources();
    m_sheet.RebuildPages();
    // Needed for a change from one folder to another, where RebuildPages returns early without
    // reading the shifts.
    m_sheet.RefreshShiftFiles();
    UpdateControls();
}

void CProtokolPage::ChooseFolder(const CString& folder)
{
    CProtokolSheetSettings& s = m_sheet.m_settings;
    // The search starts behind the two built-in entries, so these are never removed.
    for (int i = 2; i < s.m_arrSources.GetSize(); ++i)
        if (s.m_arrSources.GetAt(i) == folder)
        {
            s.m_arrSources.RemoveAt(i);
            break;
        }
    // The minimum keeps the insert position inside a list with fewer than two entries.
    s.m_arrSources.InsertAt(std::min<INT_PTR>(2, s.m_arrSources.GetSize()), folder);
    // Drops from the end, where the folders chosen longest ago stand; a 13th entry pushes out the
    // last one.
    while (s.m_arrSources.GetSize() > CProtokolSheetSettings::kMaxSources)
        s.m_arrSources.RemoveAt(s.m_arrSources.GetSize() - 1);
    s.m_strSource = folder;
    FillSources();
    m_sheet.RebuildPages();
    m_sheet.RefreshShiftFiles();
    UpdateControls();
}

void CProtokolPage::OnBrowse()
{
    CProtokolSheetSettings& s = m_sheet.m_settings;
    // Entry 1 is a display text and not a path, so browsing starts at the folder it stands for.
    const CString start = s.m_arrSources.GetSize() > 1 && s.m_strSource == s.m_arrSources.GetAt(1)
                              ? m_sheet.m_dearchiveFolder
                              : s.m_strSource;
    CDirDialog dialog(LoadText(IDS_PROTOKOL_BROWSE), start, CString(), this);
    if (!dialog.DoModal())
        return;
    ChooseFolder(dialog.m_strPath);
}

BOOL CProtokolPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == IDC_PROTOKOL_REPORTS && code == LBN_SELCHANGE)
    {
        OnReportChanged();
        UpdateControls();
        return TRUE;
    }
    if (id == IDC_PROTOKOL_SOURCE && code == CBN_SELCHANGE)
    {
        OnSourceChanged();
        return TRUE;
    }
    if (id == IDC_PROTOKOL_BROWSE && code == BN_CLICKED)
    {
        OnBrowse();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- type page

CProtokolTypePage::CProtokolTypePage(CProtokolSheet& sheet)
    : CPropertyPage(IDD_PROTOKOL_TYPE_PAGE), m_sheet(sheet)
{
    const CProtokolSheetSettings& s = sheet.m_settings;
    // Copied before the window exists, so that the first exchange shows the stored choices.
    m_type = s.m_nType;
    m_catchCount = s.m_nCatchCount;
    m_triggerNumber = s.m_nTriggerNumber;
    m_offsetMinutes = s.m_nOffsetMinutes;
}

BOOL CProtokolTypePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_PROTOKOL_OFFSET_PICTURE, "d-hh:mm");
    SetDlgItemText(IDC_PROTOKOL_CLOCK_PICTURE, "hh:mm");
    return TRUE;
}

BOOL CProtokolTypePage::OnSetActive()
{
    const BOOL byPeriod = m_sheet.m_nReportKind != 0;
    for (int id : {IDC_PROTOKOL_TYPE_SHIFT, IDC_PROTOKOL_TYPE_FILE, IDC_PROTOKOL_TYPE_RANGE2})
        Enable(*this, id, byPeriod);
    for (int id : {IDC_PROTOKOL_TYPE_ALL, IDC_PROTOKOL_TYPE_AFTER, IDC_PROTOKOL_TYPE_NTH})
        Enable(*this, id, !byPeriod);
    // The report page may have changed the type since this page was last active. It must reach the
    // radio buttons before Exchange reads them back, or the old button would overwrite it.
    m_type = m_sheet.m_settings.m_nType;
    UpdateData(FALSE);
    Exchange();
    return CPropertyPage::OnSetActive();
}

void CProtokolTypePage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Radio(pDX, IDC_PROTOKOL_TYPE_SHIFT, m_type);
    // Each range check directly follows its own field's exchange, because a failed check returns
    // the focus to the control exchanged last.
    DDX_Text(pDX, IDC_PROTOKOL_CATCH_COUNT, m_catchCount);
    DDV_MinMaxInt(pDX, m_catchCount, 1, 2147483647);
    DDX_Text(pDX, IDC_PROTOKOL_TRIGGER, m_triggerNumber);
    DDV_MinMaxInt(pDX, m_triggerNumber, 1, 2147483647);
    if (pDX->m_bSaveAndValidate)
    {
        CString text;
        GetDlgItemText(IDC_PROTOKOL_OFFSET, text);
        // An unreadable or still empty field leaves m_offsetMinutes as it was; Exchange then
        // writes that value back as text.
        ReadDuration(text, m_offsetMinutes);
    }
}

void CProtokolTypePage::Exchange()
{
    CProtokolSheetSettings& s = m_sheet.m_settings;
    // Remembered before the controls are read, to notice below that the range type was left.
    const BYTE before = s.m_nType;
    UpdateData(TRUE);
    const BOOL triggers = m_sheet.m_nReportKind == 0;
    Enable(*this, IDC_PROTOKOL_CATCH_COUNT, m_type <= 4);
    Enable(*this, IDC_PROTOKOL_OFFSET, triggers && m_type == kTypeAfterTrigger);
    Enable(*this, IDC_PROTOKOL_CLOCK, triggers && m_type == kTypeAfterTrigger);
    Enable(*this, IDC_PROTOKOL_TRIGGER, triggers && m_type == kTypeNthTrigger);
    s.m_nTriggerNumber = m_triggerNumber;
    s.m_nCatchCount = m_catchCount;
    s.m_nOffsetMinutes = m_offsetMinutes;
    // With no button checked m_type is -1; the clamp makes it 0, where the bare cast would give
    // 255.
    s.m_nType = static_cast<BYTE>(std::clamp(m_type, 0, 6));
    if (!s.m_bDatabase && before == kTypeRange && s.m_nType != kTypeRange)
        m_sheet.RefreshShiftFiles();
    // Brings the entry into one form: a typed "90" comes back as "0-01:30".
    SetDlgItemText(IDC_PROTOKOL_OFFSET, DaysHoursMinutes(m_offsetMinutes));
    // kNoShift fails the comparison and a missing shift holds -1; both count from midnight. A
    // shift starting at 360 with offset 1505 gives 1865 % 1440 = 425, shown as 07:05.
    const LONG start = s.m_nShift < kShiftCount ? std::max<LONG>(m_sheet.m_arrShiftStart[s.m_nShift], 0) : 0;
    SetDlgItemText(IDC_PROTOKOL_CLOCK, HoursMinutes((start + m_offsetMinutes) % 1440));
    m_sheet.UpdateOkButton();
}

BOOL CProtokolTypePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    // Edits are taken when the field loses the focus, so half-typed numbers are not checked. The
    // range test needs the type buttons' ids to be consecutive.
    if ((id >= IDC_PROTOKOL_TYPE_SHIFT && id <= IDC_PROTOKOL_TYPE_NTH && code == BN_CLICKED) ||
        ((id == IDC_PROTOKOL_CATCH_COUNT || id == IDC_PROTOKOL_OFFSET || id == IDC_PROTOKOL_TRIGGER) &&
         code == EN_KILLFOCUS))
    {
        Exchange();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- range page

CProtokolDbsPage::CProtokolDbsPage(CProtokolSheet& sheet)
    : CPropertyPage(IDD_PROTOKOL_DBS_PAGE), m_sheet(sheet)
{}

BOOL CProtokolDbsPage::OnInitDialog()
{
    const CProtokolSheetSettings& s = m_sheet.m_settings;
    const CTime now = CTime::GetCurrentTime();
    // Without the remember flag both ends start at the current time. The stored end is used only
    // with the range type, and an end before the start is raised to it.
    m_remember = m_sheet.m_rememberDate ? 1 : 0;
    m_from = m_remember ? s.m_timeFrom : now;
    m_to = m_remember && s.m_nType == kTypeRange ? s.m_timeTo : now;
    if (m_to < m_from)
        m_to = m_from;
    m_shift = s.m_nShift < kShiftCount ? s.m_nShift : -1;
    // The base call exchanges the data, so the members are filled before it, and the calendars
    // take their limits only after it has attached them.
    CPropertyPage::OnInitDialog();
    m_toDate.SetMinDate(m_from);
    m_fromDate.SetMaxDate(m_to);
    ShowShiftLabels();
    // Puts the shown dates into the settings, so that OK uses them even if the operator touches
    // nothing here.
    Exchange();
    return TRUE;
}

BOOL CProtokolDbsPage::OnSetActive()
{
    if (m_sheet.m_settings.m_nType != kTypeRange)
        m_to = std::max(CTime::GetCurrentTime(), m_from);
    UpdateData(FALSE);
    m_toDate.SetMinDate(m_from);
    EnableByType();
    ShowShiftLabels();
    return CPropertyPage::OnSetActive();
}

void CProtokolDbsPage::EnableByType()
{
    // A database source always takes a from-to period, whatever the type. The start date is in
    // neither list, because it also picks the day of the shifts.
    const BOOL range = m_sheet.m_settings.m_bDatabase || m_sheet.m_settings.m_nType == kTypeRange;
    for (int id : {IDC_PROTOKOL_FROM_TIME, IDC_PROTOKOL_TO_DATE, IDC_PROTOKOL_TO_TIME, IDC_PROTOKOL_TO_LABEL})
        Enable(*this, id, range);
    for (int id : {IDC_PROTOKOL_SHIFT_GROUP, IDC_PROTOKOL_SHIFT_LABEL, IDC_PROTOKOL_LENGTH_LABEL})
        Enable(*this, id, !range);
}

void CProtokolDbsPage::ShowShiftLabels()
{
    const CProtokolSheetSettings& s = m_sheet.m_settings;
    const BOOL shifts = !s.m_bDatabase && s.m_nType != kTypeRange;
    for (int i = 0; i < kShiftCount; ++i)
    {
        // A start of -1 marks a shift without data: its labels go blank and its button is
        // disabled.
        const BOOL has = shifts && m_sheet.m_arrShiftStart[i] >= 0;
        SetDlgItemText(IDC_PROTOKOL_SHIFT_START1 + i,
                       has ? HoursMinutes(m_sheet.m_arrShiftStart[i]) : CString());
        SetDlgItemText(IDC_PROTOKOL_SHIFT_LENGTH1 + i,
                       has ? HoursMinutes(m_sheet.m_arrShiftLength[i]) : CString());
        Enable(*this, IDC_PROTOKOL_SHIFT1 + i, has);
    }
    // Read again from the settings, since RefreshShiftFiles may have moved the choice.
    m_shift = s.m_nShift < kShiftCount ? s.m_nShift : -1;
    // Id 0 matches no button, so all four are cleared when no shift is chosen.
    CheckRadioButton(IDC_PROTOKOL_SHIFT1, IDC_PROTOKOL_SHIFT1 + 3,
                     m_shift >= 0 ? IDC_PROTOKOL_SHIFT1 + m_shift : 0);
}

void CProtokolDbsPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_PROTOKOL_FROM_DATE, m_fromDate);
    DDX_Control(pDX, IDC_PROTOKOL_TO_DATE, m_toDate);
    // Two controls feed each end of the period: a calendar and a time-of-day field share one
    // CTime.
    DDX_Calendar(pDX, IDC_PROTOKOL_FROM_DATE, m_from);
    DDX_TimeOfDay(pDX, IDC_PROTOKOL_FROM_TIME, m_from);
    DDX_Calendar(pDX, IDC_PROTOKOL_TO_DATE, m_to);
    DDX_TimeOfDay(pDX, IDC_PROTOKOL_TO_TIME, m_to);
    DDX_Radio(pDX, IDC_PROTOKOL_SHIFT1, m_shift);
    DDX_Check(pDX, IDC_PROTOKOL_REMEMBER_DATE, m_remember);
}

void CProtokolDbsPage::Exchange()
{
    UpdateData(TRUE);
    CProtokolSheetSettings& s = m_sheet.m_settings;
    s.m_timeFrom = m_from;
    s.m_timeTo = m_to;
    s.m_nShift =
        m_shift >= 0 && m_shift < kShiftCount ? static_cast<BYTE>(m_shift) : CProtokolSheetSettings::kNoShift;
    // This is the caller's own variable, so the tick counts at once, even if the sheet is
    // cancelled later.
    m_sheet.m_rememberDate = m_remember ? 1 : 0;
    m_sheet.UpdateOkButton();
}

BOOL CProtokolDbsPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    CProtokolSheetSettings& s = m_sheet.m_settings;
    // The start time goes this way too: with an end of 09:00 on the same day, a typed start of
    // 10:00 becomes 09:00.
    if (((id == IDC_PROTOKOL_FROM_TIME || id == IDC_PROTOKOL_TO_TIME) && code == EN_KILLFOCUS) ||
        (id == IDC_PROTOKOL_TO_DATE && code == CALN_DATECHANGE))
    {
        UpdateData(TRUE);
        // An end before the start pulls the start back.
        if (m_to < m_from)
            m_from = m_to;
        // The corrected value must be in the controls first, because Exchange reads them again.
        UpdateData(FALSE);
        m_fromDate.SetMaxDate(m_to);
        Exchange();
        return TRUE;
    }
    if (id == IDC_PROTOKOL_FROM_DATE && code == CALN_DATECHANGE)
    {
        UpdateData(TRUE);
        // A start after the end pulls the end forward.
        if (m_to < m_from)
            m_to = m_from;
        UpdateData(FALSE);
        // Stores the new start date that RefreshShiftFiles reads from the settings; the labels are
        // redrawn only after that.
        Exchange();
        if (!s.m_bDatabase && s.m_nType != kTypeRange)
            m_sheet.RefreshShiftFiles();
        ShowShiftLabels();
        m_toDate.SetMinDate(m_from);
        return TRUE;
    }
    if ((id >= IDC_PROTOKOL_SHIFT1 && id < IDC_PROTOKOL_SHIFT1 + kShiftCount && code == BN_CLICKED) ||
        (id == IDC_PROTOKOL_REMEMBER_DATE && code == BN_CLICKED))
    {
        Exchange();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------- sheet

CProtokolSheet::CProtokolSheet(UINT captionId, CProtokolSheetSettings& settings, CString reportDocument,
                               CString dearchiveFolder, LONG& rememberDate, CWnd* parent)
    : CPropertySheet(captionId, parent), m_settings(settings), m_reportDocument(std::move(reportDocument)),
      m_dearchiveFolder(std::move(dearchiveFolder)), m_rememberDate(rememberDate), m_reportPage(*this)
{
    // No Apply button: changes reach the settings as they are made.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    // The default launcher; the member is public, so the sheet's owner can set another before OK
    // is pressed.
    m_start = [](const std::vector<CString>& argv) { return StartReportGenerator(argv, TRUE); };
    // The other pages depend on the report and source, so they are added only when this page
    // initialises.
    AddPage(&m_reportPage);
}

CString CProtokolSheet::GetDataFolder() const
{
    // Entry 1 holds a display text, which is swapped for the real path. With the database chosen
    // the result is that entry's text and names no folder.
    if (m_settings.m_arrSources.GetSize() > 1 && m_settings.m_strSource == m_settings.m_arrSources.GetAt(1))
        return m_dearchiveFolder;
    return m_settings.m_strSource;
}

void CProtokolSheet::RebuildPages()
{
    if (m_reportPage.m_names.empty())
        return;
    const BOOL database = m_settings.m_bDatabase != 0;
    const BOOL built = m_pDbsPage != nullptr;
    // The type page exists only for folder sources, so its absence means the pages were built for
    // the database. A change between two folders ends here and keeps the pages.
    if (built && database == (m_pTypePage == nullptr))
        return;
    // Page 1 on is made again for the new source.
    while (GetPageCount() > 1)
        RemovePage(1);
    // Destroyed only after their removal, since the sheet holds plain pointers to its pages.
    m_pTypePage.reset();
    m_pDbsPage.reset();
    if (!database)
    {
        // The new pages show the chosen shift and its times, so these are read first.
        RefreshShiftFiles();
        m_pTypePage = std::make_unique<CProtokolTypePage>(*this);
        AddPage(m_pTypePage.get());
    }
    m_pDbsPage = std::make_unique<CProtokolDbsPage>(*this);
    AddPage(m_pDbsPage.get());
}

void CProtokolSheet::RefreshShiftFiles()
{
    const DayShifts shifts = ReadDayShifts(GetDataFolder(), m_settings.m_timeFrom);
    for (int i = 0; i < kShiftCount; ++i)
    {
        m_arrShiftStart[i] = shifts.HasBegin(i) ? static_cast<LONG>(shifts.begins[i]) : -1;
        m_arrShiftLength[i] = shifts.HasBegin(i) ? static_cast<LONG>(shifts.lengths[i]) : -1;
    }
    // After a day without any shift the search starts again at shift 0; the earlier choice is not
    // kept.
    const BYTE chosen = m_settings.m_nShift == CProtokolSheetSettings::kNoShift ? 0 : m_settings.m_nShift;
    const int shift = shifts.Choose(chosen);
    m_settings.m_nShift = shift < 0 ? CProtokolSheetSettings::kNoShift : static_cast<BYTE>(shift);
    UpdateOkButton();
}

void CProtokolSheet::UpdateOkButton()
{
    // The pages may call this before the sheet's window or its button exists.
    CWnd* ok = m_hWnd ? GetDlgItem(IDOK) : nullptr;
    if (!ok)
        return;
    ok->SetWindowText(LoadText(m_bPrint ? IDS_PROTOKOL_PRINT : IDS_PROTOKOL_PREVIEW));
    // A database source or the range type brings its own dates; otherwise a shift with data must
    // be chosen.
    const BOOL period = m_settings.m_bDatabase || m_settings.m_nType == kTypeRange ||
                        m_settings.m_nShift != CProtokolSheetSettings::kNoShift;
    ok->EnableWindow(!m_settings.m_strReport.IsEmpty() && period);
}

BOOL CProtokolSheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    if (CWnd* help = GetDlgItem(IDHELP))
        help->ShowWindow(SW_HIDE);
    UpdateOkButton();
    return result;
}

BOOL CProtokolSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // OnOK overrides nothing in the base class, so it runs only through this branch.
    if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED)
    {
        OnOK();
        return TRUE;
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

// Pressing Enter leaves the focus in the edit field, so its page has not yet taken the value.
// SendMessage returns only after the page has handled the notification, so the settings are
// current when the choice is filled.
void CProtokolSheet::OnOK()
{
    // A pending edit is taken over before the line is built.
    if (HWND focus = ::GetFocus())
        if (::IsChild(m_hWnd, focus))
            ::SendMessage(::GetParent(focus), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(focus), EN_KILLFOCUS),
                          reinterpret_cast<LPARAM>(focus));
    ReportSheetChoice choice;
    choice.database = m_settings.m_bDatabase != 0;
    choice.dataFolder = GetDataFolder();
    choice.document = m_reportDocument;
    choice.print = m_bPrint != 0;
    choice.type = m_settings.m_nType;
    choice.catchCount = m_settings.m_nCatchCount;
    choice.offsetMinutes = m_settings.m_nOffsetMinutes;
    choice.triggerNumber = m_settings.m_nTriggerNumber;
    choice.from = m_settings.m_timeFrom.GetTime();
    choice.to = m_settings.m_timeTo.GetTime();
    choice.shift = m_settings.m_nShift == CProtokolSheetSettings::kNoShift ? -1 : m_settings.m_nShift;
    choice.reportIndex = m_settings.m_nReport;
    std::vector<CString> argv;
    // If the arguments cannot be built, the generator is not started.
    if (!BuildReportSheetCommand(choice, argv) || !m_start(argv))
    {
        // The sheet stays open with the choices, and the operator learns why.
        CString text = LoadText(IDS_PROTOKOL_START_FAILED);
        // The function may be unset, and calling an empty std::function throws.
        if (m_lastFailure)
            text += "\n" + m_lastFailure();
        AfxMessageBox(text, MB_OK | MB_ICONSTOP);
        return;
    }
    EndDialog(IDOK);
}
