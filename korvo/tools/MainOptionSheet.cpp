/*
 * Shows the program options as tabs of controls and lets the user change them, all in one shared
 * copy, m_options in the sheet. A command from a control arrives in CMainOptionPage::OnCommand,
 * which passes it to the page's OnControl; that method changes the copy, and ShowValues then sets
 * the page's controls from it again. The copy therefore holds the state and the controls merely
 * mirror it: a click flips the stored value instead of reading the check box. The sheet is built
 * before any window exists, so the pages fill their controls when their own dialogs are
 * initialised.
 */
#include "korvo/tools/MainOptionSheet.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/util/EnterString.h"

#include "lang/Resource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinUser.h"

#include <utility>

namespace
{
// Returns the text by value, so a resource string can go straight into a call, as for the Cancel
// caption.
CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The field of a '|'-separated text; empty past the last.
CString Field(const CString& text, int index)
{
    // For "A|B|C" and index 1 the loop finds the bar at 1 and sets start to 2; the next bar is at
    // 3, so Mid(2, 1) gives "B". For index 3 the third search fails and the result is empty.
    int start = 0;
    for (int i = 0; i < index; ++i)
    {
        start = text.Find('|', start);
        if (start < 0)
            return CString();
        ++start;
    }
    const int end = text.Find('|', start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

// A command that changes a value: a click of a button, an edit losing the focus.
bool IsClick(WORD code)
{
    return code == BN_CLICKED;
}
bool IsFocusLoss(WORD code)
{
    // Numbers are taken when the edit is left, so a half-typed one never reaches ParseInteger or a
    // setter.
    return code == EN_KILLFOCUS;
}
} // namespace

// ---------------------------------------------------------------- page base

CMainOptionPage::CMainOptionPage(UINT templateId, CMainOptionSheet& sheet)
    : CPropertyPage(templateId), m_sheet(sheet)
{}

// Hands out the sheet's copy by reference, so a change takes effect at once with no store step.
// Another page that is already open is not shown again by it, so an option placed on two pages
// would go stale on one of them.
CMainOptions& CMainOptionPage::Options()
{
    return m_sheet.m_options;
}

// ShowValues needs the page's controls, which exist here but not yet in the constructor. A page is
// filled when its dialog is created, so it picks up whatever the copy holds by then.
BOOL CMainOptionPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    ShowValues();
    return TRUE;
}

// The low word of wParam is the control's id, the high word its notification code. A FALSE from
// OnControl means the page did not take the command, and the base class gets it.
BOOL CMainOptionPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (!OnControl(LOWORD(wParam), HIWORD(wParam)))
        return CPropertyPage::OnCommand(wParam, lParam);
    // Showing the whole page again updates the controls that depend on the changed one, and puts
    // the stored number back where the typed text was rejected.
    ShowValues();
    return TRUE;
}

// CheckDlgButton sends no click notification, so showing a value cannot flip it again through
// OnControl.
void CMainOptionPage::ShowCheck(int id, BOOL on, BOOL enabled)
{
    CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
    Enable(id, enabled);
}

// Writes the edit only when its text differs, which leaves caret and selection alone on the many
// calls that change nothing. The comparison is of texts, not numbers: with 7 stored, an edit
// showing "007" is rewritten as "7".
void CMainOptionPage::ShowNumber(int id, LONG value, BOOL enabled)
{
    CString text;
    text.Format("%ld", static_cast<long>(value));
    CString shown;
    GetDlgItemText(id, shown);
    if (shown != text)
        SetDlgItemText(id, text);
    Enable(id, enabled);
}

BOOL CMainOptionPage::ReadNumber(int id, LONG& value) const
{
    CString text;
    GetDlgItemText(id, text);
    // Callers store the number only on TRUE; after a failed parse the option is untouched and the
    // following ShowValues brings the old number back.
    return CMainOptions::ParseInteger(text, value);
}

// A control that the dialog template lacks is skipped.
void CMainOptionPage::Enable(int id, BOOL enabled)
{
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enabled);
}

// ---------------------------------------------------------------- language

CMainLanguagePage::CMainLanguagePage(CMainOptionSheet& sheet) : CMainOptionPage(IDD_MAIN_LANGUAGE_PAGE, sheet)
{}

void CMainLanguagePage::ShowValues()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_OPT_LANGUAGE));
    if (!list)
        return;
    // The names are loaded once, on the first call; later calls just move the selection. Should
    // the resource text have fewer than kLanguageCount fields, the remaining rows are empty, but
    // the row numbers still match the languages.
    if (list->GetCount() == 0)
    {
        const CString names = LoadText(IDS_MAIN_OPTIONS_LANGUAGES);
        for (int i = 0; i < CMainOptions::kLanguageCount; ++i)
        {
            list->AddString(Field(names, i));
        }
    }
    // The row index is the language number itself, so the list must not sort its rows. SetCurSel
    // sends no LBN_SELCHANGE, so this does not come back through OnControl.
    list->SetCurSel(Options().language);
}

BOOL CMainLanguagePage::OnControl(int id, WORD code)
{
    if (id != IDC_OPT_LANGUAGE)
        return FALSE;
    if (code == LBN_SELCHANGE)
    {
        const int index = static_cast<CListBox*>(GetDlgItem(id))->GetCurSel();
        // GetCurSel gives a negative value when no row is selected; the language then stays as it
        // was.
        if (index >= 0 && index < CMainOptions::kLanguageCount)
            Options().language = index;
    }
    return TRUE;
}

// ---------------------------------------------------------------- automatic actions

CMainAutoPage::CMainAutoPage(CMainOptionSheet& sheet) : CMainOptionPage(IDD_MAIN_AUTO_PAGE, sheet) {}

void CMainAutoPage::ShowValues()
{
    CMainOptions& o = Options();
    ShowCheck(IDC_OPT_WORK_LIST, o.writeWorkList);
    ShowCheck(IDC_OPT_DDE_CLIENTS, o.ddeClientsAtStart);
    ShowCheck(IDC_OPT_AUTO_PRINT, o.autoReportPrint);
    if (auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_OPT_AUTO_REPORT)))
    {
        // The report names do not change while the sheet lives, so the list is filled once;
        // filling it on every call would add the names again after each command.
        if (box->GetCount() == 0)
        {
            box->LimitText(CMainOptions::kReportNameLength);
            for (const CString& name : m_sheet.m_reportNames)
                box->AddString(name);
        }
        CString shown;
        box->GetWindowText(shown);
        if (shown != o.autoReportName)
            box->SetWindowText(o.autoReportName);
        // Turning the printing off greys the name but keeps it in the options.
        box->EnableWindow(o.autoReportPrint);
    }
    ShowNumber(IDC_OPT_DATA_FILE_PERIOD, o.GetDataFileMinutes());
}

// Check boxes return TRUE for every code but change the option on a click alone.
BOOL CMainAutoPage::OnControl(int id, WORD code)
{
    CMainOptions& o = Options();
    LONG value = 0;
    switch (id)
    {
    case IDC_OPT_WORK_LIST:
        if (IsClick(code))
            o.writeWorkList = !o.writeWorkList;
        return TRUE;
    case IDC_OPT_DDE_CLIENTS:
        if (IsClick(code))
            o.ddeClientsAtStart = !o.ddeClientsAtStart;
        return TRUE;
    case IDC_OPT_AUTO_PRINT:
        if (IsClick(code))
            o.autoReportPrint = !o.autoReportPrint;
        return TRUE;
    case IDC_OPT_AUTO_REPORT:
        if (code == CBN_KILLFOCUS)
        {
            CString text;
            GetDlgItemText(id, text);
            o.SetAutoReportName(text);
        }
        return TRUE;
    case IDC_OPT_DATA_FILE_PERIOD:
        if (IsFocusLoss(code) && ReadNumber(id, value))
            o.SetDataFileMinutes(value);
        // An edit's other codes must go back as FALSE. If a text change were taken as handled,
        // ShowValues would overwrite the typing: with 10 stored, the first "1" of "15" would at
        // once turn back into "10".
        return IsFocusLoss(code);
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------- disk

CMainDiskPage::CMainDiskPage(CMainOptionSheet& sheet) : CMainOptionPage(IDD_MAIN_DISK_PAGE, sheet) {}

// The first two buttons show one field, freeFileChoice, from opposite sides, so exactly one of
// them is checked. Automatic data names can be set only while it is 0.
void CMainDiskPage::ShowValues()
{
    CMainOptions& o = Options();
    ShowCheck(IDC_OPT_CATALOGUE, o.freeFileChoice == 0);
    ShowCheck(IDC_OPT_FREE_CHOICE, o.freeFileChoice != 0);
    ShowCheck(IDC_OPT_AUTO_DATA_NAMES, o.autoDataFileNames, o.freeFileChoice == 0);
    ShowCheck(IDC_OPT_KEEP_FOREIGN, o.keepForeignEntries);
}

BOOL CMainDiskPage::OnControl(int id, WORD code)
{
    CMainOptions& o = Options();
    // Other notifications of this page's controls count as handled without changing anything; ids
    // of other controls go on to the base class.
    if (!IsClick(code))
        return id == IDC_OPT_CATALOGUE || id == IDC_OPT_FREE_CHOICE || id == IDC_OPT_AUTO_DATA_NAMES ||
               id == IDC_OPT_KEEP_FOREIGN;
    switch (id)
    {
    case IDC_OPT_CATALOGUE:
        o.SetFreeFileChoice(0);
        return TRUE;
    case IDC_OPT_FREE_CHOICE:
        o.SetFreeFileChoice(1);
        return TRUE;
    case IDC_OPT_AUTO_DATA_NAMES:
        // Repeats the enabling rule of ShowValues, so the option cannot change while free choice
        // is on, however the command arrives.
        if (o.freeFileChoice == 0)
            o.autoDataFileNames = !o.autoDataFileNames;
        return TRUE;
    case IDC_OPT_KEEP_FOREIGN:
        o.keepForeignEntries = !o.keepForeignEntries;
        return TRUE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------- archive

CMainArchivePage::CMainArchivePage(CMainOptionSheet& sheet) : CMainOptionPage(IDD_MAIN_ARCHIVE_PAGE, sheet) {}

// Two controls hang on others: the full image on the day file, the number of kept days on the
// deletion of old files. Switching the leading option off greys the dependent one but leaves its
// value.
void CMainArchivePage::ShowValues()
{
    CMainOptions& o = Options();
    ShowCheck(IDC_OPT_DAY_FILE, o.dayFile);
    ShowCheck(IDC_OPT_FULL_IMAGE, o.fullImageAfterHeader, o.dayFile);
    ShowCheck(IDC_OPT_TABLE_IN_HEADER, o.tableInHeader);
    ShowCheck(IDC_OPT_ARCHIVE_FIRST, o.firstArchiving);
    ShowCheck(IDC_OPT_ARCHIVE_SECOND, o.secondArchiving);
    ShowCheck(IDC_OPT_ARCHIVE_EVENTS, o.archiveEvents);
    ShowCheck(IDC_OPT_ARCHIVE_COMMENTS, o.archiveEventComments);
    ShowCheck(IDC_OPT_READ_BACK, o.readBackAtStart);
    ShowCheck(IDC_OPT_READ_DATABASE, o.readFromDatabase);
    ShowCheck(IDC_OPT_DELETE_OLD, o.deleteOldDayFiles);
    ShowNumber(IDC_OPT_KEPT_DAYS, o.keptDays, o.deleteOldDayFiles);
}

// Plain check boxes only pick the field to flip, and the shared end of the method flips it on a
// click. Controls with a rule of their own return from inside the switch.
BOOL CMainArchivePage::OnControl(int id, WORD code)
{
    CMainOptions& o = Options();
    BOOL* toggled = nullptr;
    switch (id)
    {
    case IDC_OPT_DAY_FILE:
        toggled = &o.dayFile;
        break;
    case IDC_OPT_FULL_IMAGE:
        toggled = &o.fullImageAfterHeader;
        break;
    case IDC_OPT_TABLE_IN_HEADER:
        toggled = &o.tableInHeader;
        break;
    case IDC_OPT_ARCHIVE_FIRST:
        toggled = &o.firstArchiving;
        break;
    case IDC_OPT_ARCHIVE_SECOND:
        toggled = &o.secondArchiving;
        break;
    case IDC_OPT_ARCHIVE_EVENTS:
        toggled = &o.archiveEvents;
        break;
    case IDC_OPT_ARCHIVE_COMMENTS:
        toggled = &o.archiveEventComments;
        break;
    case IDC_OPT_READ_BACK:
        toggled = &o.readBackAtStart;
        break;
    case IDC_OPT_DELETE_OLD:
        toggled = &o.deleteOldDayFiles;
        break;
    case IDC_OPT_READ_DATABASE:
        // Reading from the database is a way of reading back: it turns the read-back on.
        if (IsClick(code))
        {
            o.readFromDatabase = !o.readFromDatabase;
            // The link works when switching on; switching the database reading off leaves
            // readBackAtStart as it is.
            if (o.readFromDatabase)
                o.readBackAtStart = TRUE;
        }
        return TRUE;
    case IDC_OPT_KEPT_DAYS: {
        LONG value = 0;
        if (IsFocusLoss(code) && ReadNumber(id, value))
            o.SetKeptDays(value);
        return IsFocusLoss(code);
    }
    default:
        return FALSE;
    }
    // toggled is set here, because the cases that do not set it have already returned.
    if (IsClick(code))
        *toggled = !*toggled;
    return TRUE;
}

// ---------------------------------------------------------------- warnings

CMainWarningPage::CMainWarningPage(CMainOptionSheet& sheet) : CMainOptionPage(IDD_MAIN_WARNING_PAGE, sheet) {}

namespace
{
// The position in this table is the threshold's index in diskThresholds, for showing as well as
// storing, so the order matters. If kDiskThresholdCount grows, new ids must be added, or the extra
// entries are 0.
constexpr int kThresholdIds[CMainOptions::kDiskThresholdCount] = {
    IDC_OPT_DISK_FIRST, IDC_OPT_DISK_SECOND, IDC_OPT_DISK_THIRD, IDC_OPT_DISK_FOURTH, IDC_OPT_DISK_FIFTH};
}

void CMainWarningPage::ShowValues()
{
    CMainOptions& o = Options();
    for (int i = 0; i < CMainOptions::kDiskThresholdCount; ++i)
        ShowNumber(kThresholdIds[i], o.diskThresholds[static_cast<size_t>(i)]);
    ShowCheck(IDC_OPT_DDE_BEEP, o.ddeFailureBeep);
}

BOOL CMainWarningPage::OnControl(int id, WORD code)
{
    CMainOptions& o = Options();
    if (id == IDC_OPT_DDE_BEEP)
    {
        if (IsClick(code))
            o.ddeFailureBeep = !o.ddeFailureBeep;
        return TRUE;
    }
    // Finds the index from the control's id: IDC_OPT_DISK_THIRD is at position 2, so its number
    // goes to SetDiskThreshold(2, value).
    for (int i = 0; i < CMainOptions::kDiskThresholdCount; ++i)
    {
        if (id != kThresholdIds[i])
            continue;
        LONG value = 0;
        if (IsFocusLoss(code) && ReadNumber(id, value))
            o.SetDiskThreshold(i, value);
        return IsFocusLoss(code);
    }
    return FALSE;
}

// ---------------------------------------------------------------- window

CMainWindowPage::CMainWindowPage(CMainOptionSheet& sheet) : CMainOptionPage(IDD_MAIN_WINDOW_PAGE, sheet) {}

// The flash option is greyed while the program runs, judged by m_running, which is fixed when the
// sheet is constructed. The last two buttons show describeSelected as a pair of opposites.
void CMainWindowPage::ShowValues()
{
    CMainOptions& o = Options();
    ShowNumber(IDC_OPT_MAX_PAGES, o.maxPageWindows);
    ShowCheck(IDC_OPT_FLASH, o.flashInRun, !m_sheet.m_running);
    ShowCheck(IDC_OPT_DESCRIBE_POINTER, o.describeSelected == 0);
    ShowCheck(IDC_OPT_DESCRIBE_SELECTED, o.describeSelected != 0);
}

BOOL CMainWindowPage::OnControl(int id, WORD code)
{
    CMainOptions& o = Options();
    switch (id)
    {
    case IDC_OPT_MAX_PAGES: {
        LONG value = 0;
        if (IsFocusLoss(code) && ReadNumber(id, value))
            o.SetMaxPageWindows(value);
        return IsFocusLoss(code);
    }
    case IDC_OPT_FLASH:
        // Checks the run mode again, so the value is guarded here and not only by the greyed
        // control.
        if (IsClick(code) && !m_sheet.m_running)
            o.flashInRun = !o.flashInRun;
        return TRUE;
    case IDC_OPT_DESCRIBE_POINTER:
    case IDC_OPT_DESCRIBE_SELECTED:
        // The button clicked decides the value, so a second click on the same button changes
        // nothing, unlike a toggle.
        if (IsClick(code))
            o.describeSelected = id == IDC_OPT_DESCRIBE_SELECTED ? 1 : 0;
        return TRUE;
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------- online print

CMainOnlinePrintPage::CMainOnlinePrintPage(CMainOptionSheet& sheet)
    : CMainOptionPage(IDD_MAIN_ONLINE_PRINT_PAGE, sheet)
{}

// The comment option applies to value-change lines, so it is greyed while those are off.
void CMainOnlinePrintPage::ShowValues()
{
    CMainOptions& o = Options();
    ShowCheck(IDC_OPT_EVENT_PRINT, o.eventPrint);
    ShowCheck(IDC_OPT_EVENT_FILE, o.eventFile);
    ShowCheck(IDC_OPT_EVENT_LINES, o.eventLines);
    ShowCheck(IDC_OPT_VALUE_LINES, o.valueChangeLines);
    ShowCheck(IDC_OPT_VALUE_COMMENT, o.valueChangeComment, o.valueChangeLines);
    ShowCheck(IDC_OPT_OPERATOR_TEXT, o.operatorTextLines);
}

// An unknown id returns before toggled is used; codes other than a click are taken as handled and
// leave the field alone.
BOOL CMainOnlinePrintPage::OnControl(int id, WORD code)
{
    CMainOptions& o = Options();
    BOOL* toggled = nullptr;
    switch (id)
    {
    case IDC_OPT_EVENT_PRINT:
        toggled = &o.eventPrint;
        break;
    case IDC_OPT_EVENT_FILE:
        toggled = &o.eventFile;
        break;
    case IDC_OPT_EVENT_LINES:
        toggled = &o.eventLines;
        break;
    case IDC_OPT_VALUE_LINES:
        toggled = &o.valueChangeLines;
        break;
    case IDC_OPT_VALUE_COMMENT:
        toggled = &o.valueChangeComment;
        break;
    case IDC_OPT_OPERATOR_TEXT:
        toggled = &o.operatorTextLines;
        break;
    default:
        return FALSE;
    }
    if (IsClick(code))
        *toggled = !*toggled;
    return TRUE;
}

// ---------------------------------------------------------------- event groups

CMainEventGroupPage::CMainEventGroupPage(CMainOptionSheet& sheet)
    : CMainOptionPage(IDD_MAIN_EVENT_GROUP_PAGE, sheet)
{}

// Builds the list anew each time, because a rename changes the row texts. Rows are in group order,
// and both the mask bits and the rename rely on row i being group i, so the list must not be
// sorted.
void CMainEventGroupPage::ShowValues()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_OPT_GROUPS));
    if (list)
    {
        // ResetContent loses the caret, so it is saved first and restored after the rows are back;
        // otherwise a rename following a selection would not find the user's group.
        const int caret = list->GetCaretIndex();
        list->ResetContent();
        for (int i = 0; i < CMainOptions::kGroupCount; ++i)
        {
            CString item;
            // Groups are numbered from 1 for the user and from 0 in the array and the mask.
            item.Format("%d - %s", i + 1, Options().groupNames[static_cast<size_t>(i)].GetString());
            list->AddString(item);
            // Bit i of the mask selects row i: a mask of 5 (binary 101) selects rows 0 and 2,
            // shown as groups 1 and 3. SetSel sends no LBN_SELCHANGE, so the mask is not rewritten
            // while the list is half built.
            list->SetSel(i, (Options().groupMask >> i) & 1);
        }
        if (caret >= 0)
            list->SetCaretIndex(caret);
    }
    Enable(IDC_OPT_GROUP_RENAME, m_sheet.m_topLevel);
}

void CMainEventGroupPage::RenameGroupAtCaret()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_OPT_GROUPS));
    const int index = list ? list->GetCaretIndex() : -1;
    // The right is checked here as well as on the button, because a double click in the list also
    // leads here. A missing list gives -1 and ends here too.
    if (!m_sheet.m_topLevel || index < 0 || index >= CMainOptions::kGroupCount)
        return;
    // A reference into the sheet's copy: the entry starts with the current name, and the
    // assignment below stores the new one directly.
    CString& name = Options().groupNames[static_cast<size_t>(index)];
    CEnterString entry(name, this);
    if (entry.DoModal() != IDOK)
        return;
    // Group names are short by their stored form: longer text is cut.
    name = entry.m_enteredText.Left(CMainOptions::kGroupNameLength);
    // Set on every OK, even when the text was not altered; a cancelled entry leaves both name and
    // flag alone.
    Options().groupNamesChanged = TRUE;
}

BOOL CMainEventGroupPage::OnControl(int id, WORD code)
{
    if (id == IDC_OPT_GROUP_RENAME)
    {
        if (IsClick(code))
            RenameGroupAtCaret();
        return TRUE;
    }
    if (id != IDC_OPT_GROUPS)
        return FALSE;
    if (code == LBN_DBLCLK)
        RenameGroupAtCaret();
    else if (code == LBN_SELCHANGE)
    {
        auto* list = static_cast<CListBox*>(GetDlgItem(id));
        WORD mask = 0;
        // The mask is put together from all rows, so deselected groups drop out by themselves:
        // rows 0 and 3 selected give 1 | 8 = 9. GetSel is negative on an error, hence the test for
        // greater than 0 and not just for nonzero.
        for (int i = 0; i < CMainOptions::kGroupCount; ++i)
            if (list->GetSel(i) > 0)
                mask = static_cast<WORD>(mask | (1u << i));
        Options().groupMask = mask;
    }
    return TRUE;
}

// ---------------------------------------------------------------- events

CMainEventsPage::CMainEventsPage(CMainOptionSheet& sheet) : CMainOptionPage(IDD_MAIN_EVENTS_PAGE, sheet) {}

namespace
{
// Entry i belongs to bit i + 1 of sounds, since bit 0 is the main switch; reordering the ids would
// attach the check boxes to other bits.
constexpr int kReminderIds[4] = {IDC_OPT_REMIND_GENERAL, IDC_OPT_REMIND_CLASS1, IDC_OPT_REMIND_CLASS2,
                                 IDC_OPT_REMIND_CLASS3};
}

void CMainEventsPage::ShowValues()
{
    CMainOptions& o = Options();
    const BOOL soundsOn = (o.sounds & 1) != 0;
    ShowCheck(IDC_OPT_ACKNOWLEDGE, o.acknowledge);
    ShowCheck(IDC_OPT_EXPLANATION, o.explanationPane);
    ShowCheck(IDC_OPT_SOUNDS, soundsOn);
    // With sounds at 5 (binary 101) the main switch is on, and for i = 1 the shift by 2 gives 1,
    // so the second reminder is checked. With bit 0 clear the reminders still show their bits, but
    // greyed.
    for (int i = 0; i < 4; ++i)
        ShowCheck(kReminderIds[i], (o.sounds >> (i + 1)) & 1, soundsOn);
    ShowNumber(IDC_OPT_REMIND_PERIOD, o.reminderPeriod, o.IsReminderPeriodEnabled());
    ShowNumber(IDC_OPT_NORMAL_LIMIT, o.normalLimit);
    ShowNumber(IDC_OPT_HARD_LIMIT, o.hardLimit);
}

// Clicks and focus losses are told apart once at the top; each case then tests the one its control
// uses. The edits return typed, so that their text changes do not trigger ShowValues.
BOOL CMainEventsPage::OnControl(int id, WORD code)
{
    CMainOptions& o = Options();
    LONG value = 0;
    const bool click = IsClick(code);
    const bool typed = IsFocusLoss(code);
    switch (id)
    {
    case IDC_OPT_ACKNOWLEDGE:
        if (click)
            o.acknowledge = !o.acknowledge;
        return TRUE;
    case IDC_OPT_EXPLANATION:
        if (click)
            o.explanationPane = !o.explanationPane;
        return TRUE;
    case IDC_OPT_SOUNDS:
        if (click)
            o.SetSoundsOn(!(o.sounds & 1));
        return TRUE;
    case IDC_OPT_REMIND_PERIOD:
        if (typed && ReadNumber(id, value))
            o.SetReminderPeriod(value);
        return typed;
    case IDC_OPT_NORMAL_LIMIT:
        if (typed && ReadNumber(id, value))
            o.SetNormalLimit(value);
        return typed;
    case IDC_OPT_HARD_LIMIT:
        if (typed && ReadNumber(id, value))
            o.SetHardLimit(value);
        return typed;
    default:
        break;
    }
    for (int i = 0; i < 4; ++i)
        if (id == kReminderIds[i])
        {
            // Passes i + 1, the same number by which ShowValues shifts for this check box.
            if (click)
                o.ToggleReminder(i + 1);
            return TRUE;
        }
    return FALSE;
}

// ---------------------------------------------------------------- log

CMainLogPage::CMainLogPage(CMainOptionSheet& sheet) : CMainOptionPage(IDD_MAIN_LOG_PAGE, sheet) {}

// Three of these are numbers, not switches, among them opcSinkErrors in the middle of the check
// boxes; OnControl must treat the same three as edits.
void CMainLogPage::ShowValues()
{
    CMainOptions& o = Options();
    ShowCheck(IDC_OPT_DDE_POKE, o.ddeTracePokeTimeOut);
    ShowCheck(IDC_OPT_DDE_ATOMS, o.ddeTraceAtoms);
    ShowCheck(IDC_OPT_DDE_ERRORS, o.ddeAllErrors);
    ShowCheck(IDC_OPT_OPC_ERRORS, o.opcAllErrors);
    ShowNumber(IDC_OPT_OPC_SINK, o.opcSinkErrors);
    ShowCheck(IDC_OPT_OPC_CLIENT, o.opcExtendClient);
    ShowCheck(IDC_OPT_OPC_SERVER, o.opcTraceServer);
    ShowCheck(IDC_OPT_OPC_SERVER_EXT, o.opcExtendServer);
    ShowNumber(IDC_OPT_MAX_LOG, o.maxLogFile);
    ShowNumber(IDC_OPT_NORM_LOG, o.normLogFile);
}

BOOL CMainLogPage::OnControl(int id, WORD code)
{
    CMainOptions& o = Options();
    BOOL* toggled = nullptr;
    LONG value = 0;
    const bool typed = IsFocusLoss(code);
    switch (id)
    {
    case IDC_OPT_DDE_POKE:
        toggled = &o.ddeTracePokeTimeOut;
        break;
    case IDC_OPT_DDE_ATOMS:
        toggled = &o.ddeTraceAtoms;
        break;
    case IDC_OPT_DDE_ERRORS:
        toggled = &o.ddeAllErrors;
        break;
    case IDC_OPT_OPC_ERRORS:
        toggled = &o.opcAllErrors;
        break;
    case IDC_OPT_OPC_CLIENT:
        toggled = &o.opcExtendClient;
        break;
    case IDC_OPT_OPC_SERVER:
        toggled = &o.opcTraceServer;
        break;
    case IDC_OPT_OPC_SERVER_EXT:
        toggled = &o.opcExtendServer;
        break;
    case IDC_OPT_OPC_SINK:
        if (typed && ReadNumber(id, value))
            o.SetOpcSinkErrors(value);
        return typed;
    case IDC_OPT_MAX_LOG:
        if (typed && ReadNumber(id, value))
            o.SetMaxLogFile(value);
        return typed;
    case IDC_OPT_NORM_LOG:
        if (typed && ReadNumber(id, value))
            o.SetNormLogFile(value);
        return typed;
    default:
        return FALSE;
    }
    // Reached only by the check boxes, since the number cases and unknown ids have returned.
    if (IsClick(code))
        *toggled = !*toggled;
    return TRUE;
}

// ---------------------------------------------------------------- sheet

CMainOptionSheet::CMainOptionSheet(UINT captionId, const CMainOptions& options, const CMainFrameState& state,
                                   std::vector<CString> reportNames, CWnd* parent, UINT selectPage)
    : CPropertySheet(captionId, parent, selectPage), m_options(options), m_running(state.IsRunning()),
      m_topLevel(state.CanEditAsTopLevel()), m_reportNames(std::move(reportNames)), m_languagePage(*this),
      m_autoPage(*this), m_diskPage(*this), m_archivePage(*this), m_warningPage(*this), m_windowPage(*this),
      m_onlinePrintPage(*this), m_eventGroupPage(*this), m_eventsPage(*this), m_logPage(*this)
{
    // Each page is paired with the right to see it, and the order here is the order of the tabs.
    // Both event pages hang on the same right.
    const std::pair<BOOL, CPropertyPage*> pages[] = {
        {state.CanSetLanguageOptions(), &m_languagePage},
        {state.CanSetAutoOptions(), &m_autoPage},
        {state.CanSetDiskOptions(), &m_diskPage},
        {state.CanSetArchiveOptions(), &m_archivePage},
        {state.CanSetWarningOptions(), &m_warningPage},
        {state.CanSetWindowOptions(), &m_windowPage},
        {state.CanSetOnlinePrintOptions(), &m_onlinePrintPage},
        {state.CanSetEventOptions(), &m_eventGroupPage},
        {state.CanSetEventOptions(), &m_eventsPage},
        {state.CanSetLogOptions(), &m_logPage},
    };
    // A page left out gets no window, so its options stay in the copy exactly as the caller passed
    // them. The sheet keeps pointers to the pages, which is sound because they are its own
    // members. As pages can be missing, selectPage counts the tabs added, not the table's rows.
    for (const auto& [allowed, page] : pages)
        if (allowed)
            AddPage(page);
    // Must come before the sheet's window is created; it keeps the tabs in one scrolling row
    // instead of several stacked ones.
    EnableStackedTabs(FALSE);
}

BOOL CMainOptionSheet::OnInitDialog()
{
    // The base class comes first: the buttons and the active page used below must already exist.
    const BOOL result = CPropertySheet::OnInitDialog();
    for (int id : {ID_APPLY_NOW, IDHELP})
        if (CWnd* button = GetDlgItem(id))
            button->ShowWindow(SW_HIDE);
    CWnd* ok = GetDlgItem(IDOK);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    CPropertyPage* page = GetActivePage();
    // If a button or the page's window is missing, the standard layout stays.
    if (ok && cancel && page && page->m_hWnd)
    {
        CRect pageRect;
        page->GetWindowRect(&pageRect);
        // GetWindowRect gives screen coordinates, while MoveWindow places a child in its parent's
        // client area, so both rectangles are converted.
        ScreenToClient(&pageRect);
        CRect okRect;
        ok->GetWindowRect(&okRect);
        ScreenToClient(&okRect);
        const int width = okRect.Width();
        // With the page's left edge at 10 and a button width of 75, OK covers 8 to 83 and Cancel
        // starts at 85, a gap of 2. Cancel takes over OK's size and height on the sheet, so the
        // two line up.
        ok->MoveWindow(pageRect.left - 2, okRect.top, width, okRect.Height());
        cancel->MoveWindow(pageRect.left + width, okRect.top, width, okRect.Height());
        cancel->SetWindowText(LoadText(IDS_MESSAGE_CANCEL));
    }
    return result;
}
