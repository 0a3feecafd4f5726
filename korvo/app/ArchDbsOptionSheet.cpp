// The archive database settings sheet and its four pages.
#include "korvo/app/ArchDbsOptionSheet.h"

#include "korvo/archive/ArchiveConnectionCheck.h"
#include "korvo/archive/ArchiveSettingsRules.h"
#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/comm/AllBrowseDlg.h"
#include "korvo/comm/NetTreeItem.h"

#include "platform/base/Registry.h"
#include "platform/db/Odbc.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"

#include "lang/ids/Archive.h"
#include "lang/ids/Screens.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace
{
// The English text given by the caller stands in when the string resource cannot be loaded, so a
// message or label does not come up empty.
CString LoadText(UINT id, const char* fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

// The cast is unchecked: the id has to be that of a combo box. The result is null when the page
// has no such control, which callers test.
CComboBox* Combo(CWnd& page, int id)
{
    return static_cast<CComboBox*>(page.GetDlgItem(id));
}

// The selection of a drop-down list, or empty.
CString SelectedText(CWnd& page, int id)
{
    CString text;
    if (CComboBox* box = Combo(page, id); box && box->GetCurSel() >= 0)
        box->GetLBText(box->GetCurSel(), text);
    return text;
}

// The search starts at the top and wants the whole text. When nothing matches it returns -1, and
// setting that as the selection clears it.
void SelectText(CWnd& page, int id, const CString& text)
{
    if (CComboBox* box = Combo(page, id))
        box->SetCurSel(box->FindStringExact(-1, text));
}

// Selects one row of the list and no other.
void SelectOnly(CListCtrl& list, int index)
{
    // The other rows are cleared first. An index of -1 therefore leaves the list with no selection
    // at all.
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (i != index)
            list.SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (index >= 0)
        list.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// These counts are also the number of edit fields on the format page. The fields are addressed as
// first id plus index, so the ids must be consecutive and the counts must agree with the column
// arrays of the settings.
constexpr int kValueColumnCount = 5;
constexpr int kEventColumnCount = 7;
// Applied when typing, through LimitText, and again when a table name is taken over into the
// settings.
constexpr int kTableNameLimit = 64;
} // namespace

// ---- pages' common part ----

CArchDbsOptionSheet& CArchDbsPage::Sheet() const
{
    // The cast is unchecked, so these pages can only be used inside a CArchDbsOptionSheet.
    return *static_cast<CArchDbsOptionSheet*>(GetParent());
}

// Every page gets the same object, the sheet's own. A change made on one page is thus seen by the
// others at their next Refresh, and nothing has to be collected from the pages at the end.
ArchiveSettings& CArchDbsPage::Settings() const
{
    return Sheet().m_settings;
}

// Accepts plain digits only, with blanks around them. Nine digits are the limit because 999999999
// still fits a DWORD while ten digits might not. For an empty text, a sign or a decimal point the
// result is FALSE and the value stays as it was.
BOOL CArchDbsPage::ReadNumber(int id, DWORD& value) const
{
    CString text;
    GetDlgItemText(id, text);
    text.Trim();
    if (text.IsEmpty() || text.GetLength() > 9 || text.SpanIncluding("0123456789") != text)
        return FALSE;
    value = static_cast<DWORD>(std::strtoul(text, nullptr, 10));
    return TRUE;
}

// ---- connection page ----

BOOL CArchConnectPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    if (!FillDataSources())
    {
        // Without the list of data sources the whole sheet is given up: after the message it ends
        // as if cancelled.
        Sheet().ShowMessage(LoadText(IDS_ARCHIVE_NO_ODBC, "The ODBC data sources cannot be listed."),
                            MB_OK | MB_ICONSTOP);
        Sheet().EndDialog(IDCANCEL);
        return TRUE;
    }
    // The servers are listed before Refresh, which selects one of them and looks up its
    // description.
    FillArchiveServers();
    Refresh();
    return TRUE;
}

// FALSE means that the sources could not be listed at all. An empty list is no failure and leaves
// the box empty.
BOOL CArchConnectPage::FillDataSources()
{
    CStringArray names;
    if (!Sheet().ListDataSources(names))
        return FALSE;
    if (CComboBox* box = Combo(*this, IDC_ADB_DATA_SOURCE))
    {
        box->ResetContent();
        for (int i = 0; i < names.GetSize(); ++i)
            box->AddString(names[i]);
    }
    SelectText(*this, IDC_ADB_DATA_SOURCE, Settings().DataSourceName);
    return TRUE;
}

void CArchConnectPage::FillArchiveServers()
{
    CArchDbsOptionSheet& sheet = Sheet();
    // The two arrays run in parallel: the text at an index describes the server with the id at
    // that index. Refresh relies on this for the description.
    FindArchiveServers(sheet.m_serverIds, sheet.m_serverTexts);
    if (CComboBox* box = Combo(*this, IDC_ADB_SERVER))
    {
        box->ResetContent();
        for (int i = 0; i < sheet.m_serverIds.GetSize(); ++i)
            box->AddString(sheet.m_serverIds[i]);
    }
}

// Writes everything from the settings and the sheet into the controls and never reads a control.
// Filling the fields causes no loop, since OnCommand reacts to clicks, list selections and lost
// focus, not to a text set by the program.
void CArchConnectPage::Refresh()
{
    if (!GetSafeHwnd())
        return;
    const ArchiveSettings& settings = Settings();
    const ArchiveConnectPageStates states = GetConnectPageStates(settings);
    Check(IDC_ADB_STORE_FILES, settings.ArchiveStore == ArchiveSettings::kFileStore);
    Check(IDC_ADB_STORE_ODBC, settings.ArchiveStore == ArchiveSettings::kOdbcStore);
    Check(IDC_ADB_STORE_SERVER, settings.ArchiveStore == ArchiveSettings::kServerStore);
    SelectText(*this, IDC_ADB_DATA_SOURCE, settings.DataSourceName);
    SetDlgItemText(IDC_ADB_USER, settings.UserName);
    SetDlgItemText(IDC_ADB_PASSWORD, Sheet().m_password);
    SetDlgItemText(IDC_ADB_FOLDER, settings.ArchiveFolder);
    SelectText(*this, IDC_ADB_SERVER, Sheet().m_serverProgId);
    // Stays empty when the chosen server is not among those found, which clears the description of
    // the server chosen before.
    CString description;
    for (int i = 0; i < Sheet().m_serverIds.GetSize(); ++i)
        if (Sheet().m_serverIds[i] == Sheet().m_serverProgId)
            description = Sheet().m_serverTexts[i];
    SetDlgItemText(IDC_ADB_SERVER_TEXT, description);
    SetDlgItemText(IDC_ADB_COMPUTER, Sheet().m_serverComputer);
    // The two labels are shared: they name the data source and user, or the archive server and
    // computer, depending on the store. The same flag picks both the resource and its fallback
    // text.
    SetDlgItemText(IDC_ADB_LABEL_1,
                   LoadText(states.serverLabels ? IDS_ARCHIVE_LABEL_SERVER : IDS_ARCHIVE_LABEL_SOURCE,
                            states.serverLabels ? "Archive server:" : "Data source:"));
    SetDlgItemText(IDC_ADB_LABEL_2,
                   LoadText(states.serverLabels ? IDS_ARCHIVE_LABEL_COMPUTER : IDS_ARCHIVE_LABEL_USER,
                            states.serverLabels ? "Computer:" : "User:"));
    for (int id : {IDC_ADB_DATA_SOURCE, IDC_ADB_USER, IDC_ADB_PASSWORD})
    {
        Enable(id, states.odbcEnabled);
        Show(id, states.odbcShown);
    }
    Enable(IDC_ADB_TEST, states.odbcEnabled);
    Show(IDC_ADB_PASSWORD_LABEL, states.odbcShown);
    Enable(IDC_ADB_FOLDER, states.folderEnabled);
    for (int id : {IDC_ADB_SERVER, IDC_ADB_SERVER_TEXT, IDC_ADB_COMPUTER, IDC_ADB_BROWSE})
    {
        Enable(id, states.serverEnabled);
        Show(id, states.serverShown);
    }
}

BOOL CArchConnectPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word holds the control's id, the high word what happened to it.
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    ArchiveSettings& settings = Settings();
    BOOL changed = FALSE;
    if (code == BN_CLICKED && id >= IDC_ADB_STORE_FILES && id <= IDC_ADB_STORE_SERVER)
    {
        // The store is the button's distance from the first one. The three ids must therefore be
        // consecutive and in the order of the store constants that Refresh compares with; the
        // first button gives 0, the third 2.
        settings.ArchiveStore = static_cast<DWORD>(id - IDC_ADB_STORE_FILES);
        changed = TRUE;
    }
    else if (code == BN_CLICKED && id == IDC_ADB_TEST)
        Sheet().OnTestConnection();
    else if (code == BN_CLICKED && id == IDC_ADB_BROWSE)
    {
        // The computer is picked from the network; the dialog's tree goes with it.
        CAllBrowseDlg browse(this, FALSE, TRUE, CNetTreeItem::kComputer, nullptr, -1,
                             CNetTreeItem::kComputer);
        // OK without a selected node changes nothing. The name is copied here because the node
        // does not outlive the dialog.
        if (browse.DoModal() == IDOK && browse.GetSelectedNode())
        {
            Sheet().m_serverComputer = browse.GetSelectedNode()->m_name;
            changed = TRUE;
        }
    }
    else if ((code == CBN_SELCHANGE || code == CBN_DBLCLK || code == CBN_KILLFOCUS) &&
             (id == IDC_ADB_DATA_SOURCE || id == IDC_ADB_SERVER))
    {
        // Both boxes share this branch; the id decides whether the text goes to the settings or to
        // the sheet, which keeps the server choice apart from them.
        CString text = SelectedText(*this, id);
        (id == IDC_ADB_DATA_SOURCE ? settings.DataSourceName : Sheet().m_serverProgId) = text;
        changed = TRUE;
    }
    else if (code == EN_KILLFOCUS)
    {
        // Edit fields are taken over when they lose the focus, not at each key. An id not listed
        // here leaves the change flag unset and goes on to the base class.
        CString text;
        GetDlgItemText(id, text);
        switch (id)
        {
        case IDC_ADB_USER:
            settings.UserName = text;
            changed = TRUE;
            break;
        case IDC_ADB_FOLDER:
            settings.ArchiveFolder = text;
            changed = TRUE;
            break;
        case IDC_ADB_COMPUTER:
            Sheet().m_serverComputer = text;
            changed = TRUE;
            break;
        case IDC_ADB_PASSWORD:
            // Passing through the field without changing it must not count as entering a password.
            // Only with the flag set does the connection test use the sheet's password.
            if (text != Sheet().m_password)
            {
                Sheet().m_password = text;
                Sheet().m_bPasswordEntered = TRUE;
            }
            changed = TRUE;
            break;
        default:
            break;
        }
    }
    if (changed)
    {
        // A new store changes which controls are enabled and shown, so the page is redrawn after
        // each change.
        Refresh();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- tables page ----

BOOL CArchTablesPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The list has to be attached and have its column before Refresh, which inserts the rows and
    // sets the column's width.
    m_list.SubclassDlgItem(IDC_ADB_TABLE_LIST, this);
    m_list.InsertColumn(0, "Text", LVCFMT_LEFT, 100);
    for (int id : {IDC_ADB_TIME_MARK_TABLE, IDC_ADB_ASYNC_TABLE, IDC_ADB_EVENT_TABLE})
        if (auto* edit = static_cast<CEdit*>(GetDlgItem(id)))
            edit->LimitText(kTableNameLimit);
    Refresh();
    return TRUE;
}

void CArchTablesPage::Refresh()
{
    ArchiveSettings& settings = Settings();
    // The rules may change settings that depend on one another, so they run before anything is
    // displayed. They also run when the page has no window yet, which keeps the settings
    // consistent either way.
    ApplyTablePageRules(settings);
    if (!GetSafeHwnd())
        return;
    Check(IDC_ADB_VALUES, settings.ArchiveValues);
    Check(IDC_ADB_ASYNC_VALUES, settings.ArchiveAsyncValues);
    Check(IDC_ADB_EVENTS, settings.ArchiveEvents);
    Check(IDC_ADB_WIDE_TABLES, settings.WideValueTables);
    Check(IDC_ADB_TABLE_OPTION, settings.ValueTableOption);
    Check(IDC_ADB_TIME_MARKS, settings.ArchiveTimeMarks);
    Check(IDC_ADB_TIME_MARK_OPTION, settings.TimeMarkOption);
    Check(IDC_ADB_LAST_BLOCK_TIME, settings.SaveLastBlockTime);
    CString number;
    number.Format("%ld", static_cast<long>(settings.ComputerId));
    SetDlgItemText(IDC_ADB_COMPUTER_ID, number);
    SetDlgItemText(IDC_ADB_TIME_MARK_TABLE, settings.TimeMarkTable);
    SetDlgItemText(IDC_ADB_ASYNC_TABLE, settings.AsyncValueTable);
    SetDlgItemText(IDC_ADB_EVENT_TABLE, settings.EventTable);
    // The rows are left alone while a name is being edited or its editor is closing, because
    // deleting them would take away the row under the editor. The other controls are still brought
    // up to date.
    if (!m_bEditingNewName && !m_bEndingLabelEdit && m_list.GetSafeHwnd())
    {
        // Deleting the rows loses the selection, so its index is kept and set again if such a row
        // still exists.
        const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
        m_list.DeleteAllItems();
        int widest = 0;
        for (int i = 0; i < settings.ValueTables.GetSize(); ++i)
        {
            m_list.InsertItem(i, settings.ValueTables[i]);
            widest = std::max(widest, m_list.GetStringWidth(settings.ValueTables[i]));
        }
        // The column fits the longest name plus a margin: a widest text of 120 pixels gives 150.
        m_list.SetColumnWidth(0, widest + 30);
        if (selected >= 0 && selected < m_list.GetItemCount())
            SelectOnly(m_list, selected);
    }
    // Asked for after the rules have run, so that the enabled states go with the corrected
    // settings.
    const ArchiveTablePageEnables enables = GetTablePageEnables(settings);
    Enable(IDC_ADB_WIDE_TABLES, enables.wideTables);
    Enable(IDC_ADB_TABLE_OPTION, enables.valueTableOption);
    Enable(IDC_ADB_TIME_MARKS, enables.timeMarks);
    Enable(IDC_ADB_LAST_BLOCK_TIME, enables.saveLastBlockTime);
    Enable(IDC_ADB_TIME_MARK_OPTION, enables.timeMarkOption);
    Enable(IDC_ADB_COMPUTER_ID, enables.computerId);
    Enable(IDC_ADB_TIME_MARK_TABLE, enables.timeMarkTable);
    Enable(IDC_ADB_ASYNC_TABLE, enables.asyncTable);
    Enable(IDC_ADB_EVENT_TABLE, enables.eventTable);
    Enable(IDC_ADB_TABLE_LIST, enables.tableList);
    Enable(IDC_ADB_ADD_TABLE, enables.addTable);
    Enable(IDC_ADB_REMOVE_TABLE, enables.removeTable);
}

// Adds a name to the settings and a row to the list at the same end, so an index means the same in
// both. The row then opens for editing, and what is typed arrives through OnNotify in RenameTable.
void CArchTablesPage::AddTable()
{
    ArchiveSettings& settings = Settings();
    if (settings.ValueTables.GetSize() >= kMaxValueTableNames)
        return;
    settings.ValueTables.Add("Text");
    // Set before the focus moves: an edit field losing it can call Refresh, which would otherwise
    // rebuild the list in the middle of this.
    m_bEditingNewName = TRUE;
    const int index = m_list.InsertItem(m_list.GetItemCount(), "Text");
    m_list.SetFocus();
    SelectOnly(m_list, index);
    m_list.EditLabel(index);
}

void CArchTablesPage::RemoveTable()
{
    ArchiveSettings& settings = Settings();
    // Nothing happens without a selection, and the last remaining table cannot be removed.
    const int selected = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0 || selected >= settings.ValueTables.GetSize() || settings.ValueTables.GetSize() <= 1)
        return;
    settings.ValueTables.RemoveAt(selected);
    m_list.DeleteItem(selected);
    // The row that moves up is selected next, or the new last one. Of three rows, removing index 0
    // selects 0 again, while removing index 2 selects min(2, 1) = 1.
    const int next = std::min(selected, m_list.GetItemCount() - 1);
    SelectOnly(m_list, next);
    // Needed for the buttons' enabled states, which may depend on the number of tables.
    Refresh();
}

// Ends the editing begun by AddTable and also serves names that were there before. A null text
// means the edit was cancelled: the name stays, which for a new row is the "Text" it was added
// with.
void CArchTablesPage::RenameTable(int index, const char* text)
{
    m_bEditingNewName = FALSE;
    ArchiveSettings& settings = Settings();
    if (text && index >= 0 && index < settings.ValueTables.GetSize())
        settings.ValueTables[index] = text;
    Refresh();
}

BOOL CArchTablesPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_ADB_TABLE_LIST && header->code == LVN_ENDLABELEDIT)
    {
        const auto* info = reinterpret_cast<const NMLVDISPINFO*>(lParam);
        // The list takes the new text itself; rebuilding it while its editor closes would pull
        // the editor's row away under it.
        m_bEndingLabelEdit = TRUE;
        // The text is null when the edit was cancelled. The result set below is then false;
        // otherwise it is true, which tells the list to keep the new label.
        RenameTable(info->item.iItem, info->item.pszText);
        m_bEndingLabelEdit = FALSE;
        *result = info->item.pszText != nullptr;
        return TRUE;
    }
    return CPropertyPage::OnNotify(wParam, lParam, result);
}

BOOL CArchTablesPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    ArchiveSettings& settings = Settings();
    if (code == BN_CLICKED)
    {
        // Points to the setting behind the clicked check box, so that storing and refreshing are
        // written once. It stays null for any other button, which goes to the base class.
        BOOL* flag = nullptr;
        switch (id)
        {
        case IDC_ADB_VALUES:
            flag = &settings.ArchiveValues;
            break;
        case IDC_ADB_ASYNC_VALUES:
            flag = &settings.ArchiveAsyncValues;
            break;
        case IDC_ADB_EVENTS:
            flag = &settings.ArchiveEvents;
            break;
        case IDC_ADB_WIDE_TABLES:
            flag = &settings.WideValueTables;
            break;
        case IDC_ADB_TABLE_OPTION:
            flag = &settings.ValueTableOption;
            break;
        case IDC_ADB_TIME_MARKS:
            flag = &settings.ArchiveTimeMarks;
            break;
        case IDC_ADB_TIME_MARK_OPTION:
            flag = &settings.TimeMarkOption;
            break;
        case IDC_ADB_LAST_BLOCK_TIME:
            flag = &settings.SaveLastBlockTime;
            break;
        // The two buttons return directly: AddTable leaves its label editor open, and RemoveTable
        // does its own Refresh.
        case IDC_ADB_ADD_TABLE:
            AddTable();
            return TRUE;
        case IDC_ADB_REMOVE_TABLE:
            RemoveTable();
            return TRUE;
        default:
            break;
        }
        if (flag)
        {
            *flag = IsChecked(id);
            Refresh();
            return TRUE;
        }
    }
    else if (code == EN_KILLFOCUS)
    {
        CString text;
        GetDlgItemText(id, text);
        switch (id)
        {
        case IDC_ADB_COMPUTER_ID: {
            // The whole text must be a number: "12" is taken, "12x" is not. Empty text needs its
            // own test because strtol would give 0 for it. A negative number passes here and is
            // left to the clamping. After a refused text, Refresh puts the old number back.
            text.Trim();
            char* end = nullptr;
            const long value = std::strtol(text, &end, 10);
            if (!text.IsEmpty() && end && *end == '\0')
                settings.ComputerId = ClampComputerId(static_cast<LONG>(value));
            break;
        }
        case IDC_ADB_TIME_MARK_TABLE:
            settings.TimeMarkTable = text.Left(kTableNameLimit);
            break;
        case IDC_ADB_ASYNC_TABLE:
            settings.AsyncValueTable = text.Left(kTableNameLimit);
            break;
        case IDC_ADB_EVENT_TABLE:
            settings.EventTable = text.Left(kTableNameLimit);
            break;
        default:
            return CPropertyPage::OnCommand(wParam, lParam);
        }
        Refresh();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- table format page ----

void CArchTableFormatPage::Refresh()
{
    ArchiveSettings& settings = Settings();
    // As on the tables page, the rules come before the window test, so the settings are corrected
    // even without a window.
    ApplyFormatPageRules(settings);
    if (!GetSafeHwnd())
        return;
    // Each pair of buttons shows one setting, with any value other than 0 counting as the second
    // choice.
    Check(IDC_ADB_KEY_NUMBER, settings.KeyByName == 0);
    Check(IDC_ADB_KEY_NAME, settings.KeyByName != 0);
    Check(IDC_ADB_TIME_NUMBER, settings.TimestampTime == 0);
    Check(IDC_ADB_TIME_STAMP, settings.TimestampTime != 0);
    Check(IDC_ADB_MILLISECONDS, settings.MillisecondTime);
    Check(IDC_ADB_BINARY, settings.BinaryRecords);
    for (int i = 0; i < kValueColumnCount; ++i)
        SetDlgItemText(IDC_ADB_VALUE_COLUMN_0 + i, settings.ValueColumns[i]);
    for (int i = 0; i < kEventColumnCount; ++i)
        SetDlgItemText(IDC_ADB_EVENT_COLUMN_0 + i, settings.EventColumns[i]);
    const ArchiveFormatPageEnables enables = GetFormatPageEnables(settings);
    Enable(IDC_ADB_KEY_NUMBER, enables.keyByNumber);
    Enable(IDC_ADB_KEY_NAME, enables.keyByName);
    Enable(IDC_ADB_TIME_NUMBER, enables.numberTime);
    Enable(IDC_ADB_TIME_STAMP, enables.timestampTime);
    Enable(IDC_ADB_MILLISECONDS, enables.millisecondTime);
    Enable(IDC_ADB_BINARY, enables.binaryRecords);
    // The five value columns are enabled in three groups: index 0 with the time column's flag, 1
    // to 3 together, and 4 with the station column's flag. The event columns share one flag.
    Enable(IDC_ADB_VALUE_COLUMN_0, enables.timeColumn);
    for (int i = 1; i <= 3; ++i)
        Enable(IDC_ADB_VALUE_COLUMN_0 + i, enables.valueColumns);
    Enable(IDC_ADB_VALUE_COLUMN_0 + 4, enables.stationColumn);
    for (int i = 0; i < kEventColumnCount; ++i)
        Enable(IDC_ADB_EVENT_COLUMN_0 + i, enables.eventColumns);
}

BOOL CArchTableFormatPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    ArchiveSettings& settings = Settings();
    // Assumed true, as each branch but the last changes a setting. For the column names the offset
    // from the first id is the array index, so the field with the first id plus 2 fills entry 2.
    BOOL changed = TRUE;
    if (code == BN_CLICKED && (id == IDC_ADB_KEY_NUMBER || id == IDC_ADB_KEY_NAME))
        settings.KeyByName = id == IDC_ADB_KEY_NAME ? 1 : 0;
    else if (code == BN_CLICKED && (id == IDC_ADB_TIME_NUMBER || id == IDC_ADB_TIME_STAMP))
        settings.TimestampTime = id == IDC_ADB_TIME_STAMP ? 1 : 0;
    else if (code == BN_CLICKED && id == IDC_ADB_MILLISECONDS)
        settings.MillisecondTime = IsChecked(id);
    else if (code == BN_CLICKED && id == IDC_ADB_BINARY)
        settings.BinaryRecords = IsChecked(id);
    else if (code == EN_KILLFOCUS && id >= IDC_ADB_VALUE_COLUMN_0 &&
             id < IDC_ADB_VALUE_COLUMN_0 + kValueColumnCount)
        GetDlgItemText(id, settings.ValueColumns[id - IDC_ADB_VALUE_COLUMN_0]);
    else if (code == EN_KILLFOCUS && id >= IDC_ADB_EVENT_COLUMN_0 &&
             id < IDC_ADB_EVENT_COLUMN_0 + kEventColumnCount)
        GetDlgItemText(id, settings.EventColumns[id - IDC_ADB_EVENT_COLUMN_0]);
    else
        changed = FALSE;
    if (!changed)
        return CPropertyPage::OnCommand(wParam, lParam);
    // Choices on this page can affect one another through the format rules, so all controls are
    // written again.
    Refresh();
    return TRUE;
}

// ---- writer set-up page ----

void CArchSetupPage::Refresh()
{
    // This page applies no rules of its own; its numbers are limited as they are entered.
    if (!GetSafeHwnd())
        return;
    const ArchiveSettings& settings = Settings();
    // The last argument has the number shown as unsigned, matching the DWORD settings.
    SetDlgItemInt(IDC_ADB_PER_TRANSACTION, settings.ValuesPerTransaction, FALSE);
    SetDlgItemInt(IDC_ADB_ASYNC_PER_TRANSACTION, settings.AsyncValuesPerTransaction, FALSE);
    SetDlgItemInt(IDC_ADB_RETRY, settings.RetryInterval, FALSE);
    Check(IDC_ADB_BACKUP_VALUES, settings.BackupValues);
    Check(IDC_ADB_BACKUP_ASYNC, settings.BackupAsyncValues);
    Check(IDC_ADB_BACKUP_EVENTS, settings.BackupEvents);
}

BOOL CArchSetupPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    ArchiveSettings& settings = Settings();
    DWORD number = 0;
    if (code == EN_KILLFOCUS &&
        (id == IDC_ADB_PER_TRANSACTION || id == IDC_ADB_ASYNC_PER_TRANSACTION || id == IDC_ADB_RETRY))
    {
        // A text that is no plain number leaves the setting alone. Both transaction sizes go
        // through the same limits, the retry interval through its own.
        if (ReadNumber(id, number))
        {
            if (id == IDC_ADB_PER_TRANSACTION)
                settings.ValuesPerTransaction = ClampValuesPerTransaction(number);
            else if (id == IDC_ADB_ASYNC_PER_TRANSACTION)
                settings.AsyncValuesPerTransaction = ClampValuesPerTransaction(number);
            else
                settings.RetryInterval = ClampRetryInterval(number);
        }
        // Done for refused input as well: the field then shows the last valid number again, and a
        // clamped one appears as it was stored.
        Refresh();
        return TRUE;
    }
    if (code == BN_CLICKED &&
        (id == IDC_ADB_BACKUP_VALUES || id == IDC_ADB_BACKUP_ASYNC || id == IDC_ADB_BACKUP_EVENTS))
    {
        (id == IDC_ADB_BACKUP_VALUES  ? settings.BackupValues
         : id == IDC_ADB_BACKUP_ASYNC ? settings.BackupAsyncValues
                                      : settings.BackupEvents) = IsChecked(id);
        Refresh();
        return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// ---- the sheet ----

CArchDbsOptionSheet::CArchDbsOptionSheet(CWnd* parent, const ArchiveSettings& settings,
                                         const CString& archiveFolder)
    : CPropertySheet(IDS_ARCHIVE_SHEET_CAPTION, parent, 0), m_settings(settings),
      m_archiveFolder(archiveFolder)
{
    // The sheet has no Apply button: the pages work on its copy of the settings, and the caller's
    // object is not touched.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    // The archive server and its computer are not part of the settings object. They are read here
    // so that the connection page can show them.
    ReadArchiveServerSettings(m_serverProgId, m_serverComputer);
    AddPage(&m_connectPage);
    AddPage(&m_tablesPage);
    AddPage(&m_formatPage);
    AddPage(&m_setupPage);
}

CArchDbsOptionSheet::~CArchDbsOptionSheet()
{
    // The observer holds a pointer to this sheet, so it must not stay registered after the sheet
    // is gone.
    RemoveModalLoopObserver(m_modalObserver);
}

void CArchDbsOptionSheet::OnModalLoop(HWND modalWindow, UINT idleReason, BOOL entering)
{
    // A menu is no modal window; the sheet's own loop is not another's.
    if (idleReason == MSGF_MENU || !m_hWnd || modalWindow == m_hWnd)
        return;
    if (entering)
    {
        // Modal loops can be nested, so they are counted and only the outermost one acts. With a
        // second dialog opened from a first the count goes 1, 2, 1, 0: the sheet is disabled at
        // the first step and restored at the last.
        if (m_otherModalLoops++ == 0)
        {
            // The state is remembered because the sheet may already have been disabled; it must
            // not come out of the loop enabled in that case.
            m_enabledBeforeModal = IsWindowEnabled();
            EnableWindow(FALSE);
        }
    }
    else if (m_otherModalLoops > 0 && --m_otherModalLoops == 0)
    {
        EnableWindow(m_enabledBeforeModal);
    }
}

BOOL CArchDbsOptionSheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    // Initialization may run again on the same object. Removing the earlier observer first avoids
    // counting each loop twice, and the count starts afresh.
    RemoveModalLoopObserver(m_modalObserver);
    m_otherModalLoops = 0;
    m_modalObserver = AddModalLoopObserver([this](HWND modalWindow, UINT idleReason, BOOL entering) {
        OnModalLoop(modalWindow, idleReason, entering);
    });
    ArrangeSettingsSheet(*this, LoadText(IDS_MESSAGE_CANCEL, "Cancel"), 0);
    return result;
}

// Tests the settings as they stand in the sheet now, before they are accepted. The password is
// passed only if it was changed here; otherwise the check gets null in its place.
void CArchDbsOptionSheet::OnTestConnection()
{
    AfxBeginWaitCursor();
    const ArchiveConnectionCheck check =
        CheckArchiveConnection(m_settings, m_archiveFolder, m_bPasswordEntered ? &m_password : nullptr);
    if (check.connected)
    {
        // The wait cursor is ended on both paths before the message, so it does not stay while the
        // user has to answer.
        AfxEndWaitCursor();
        ShowMessage(LoadText(IDS_ARCHIVE_TEST_SUCCEEDED, "The connection to the archive database works."),
                    MB_OK | MB_ICONINFORMATION);
        return;
    }
    CString text = LoadText(IDS_ARCHIVE_TEST_FAILED, "The connection to the archive database failed.");
    if (!check.error.IsEmpty())
        text += "\n\n" + check.error;
    AfxEndWaitCursor();
    ShowMessage(text, MB_OK | MB_ICONSTOP);
}

int CArchDbsOptionSheet::ShowMessage(const CString& text, UINT type)
{
    return AfxMessageBox(text, type);
}

BOOL CArchDbsOptionSheet::ListDataSources(CStringArray& names)
{
    return ListOdbcDataSources(names);
}

// ---- data sources and archive servers ----

void CollectDataSources(const std::function<short(CString& name)>& next, CStringArray& names)
{
    // Goes on until the callback reports anything but success. Success with information, such as a
    // name cut short, still adds the name. The end of the data and an error both stop here, and
    // the names found so far are kept.
    for (;;)
    {
        CString name;
        const short result = next(name);
        if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO)
            return;
        names.Add(name);
    }
}

// FALSE is returned only if no ODBC environment can be made. An error during the listing still
// gives TRUE, with the names collected up to then.
BOOL ListOdbcDataSources(CStringArray& names)
{
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return FALSE;
    // The driver manager wants the version declared before the environment is used for anything
    // else.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // Shared with the callback, which changes it after the first call. If it stayed at "first",
    // the same source would come back each time and the loop would not end.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    CollectDataSources(
        [&](CString& name) -> short {
            // One more than the longest name, for the closing zero. The description is fetched
            // because the call offers it, but it is not used.
            SQLCHAR source[SQL_MAX_DSN_LENGTH + 1] = {};
            SQLCHAR description[301] = {};
            SQLSMALLINT sourceLength = 0;
            SQLSMALLINT descriptionLength = 0;
            const SQLRETURN result =
                SQLDataSources(environment, direction, source, sizeof source, &sourceLength, description,
                               sizeof description, &descriptionLength);
            direction = SQL_FETCH_NEXT;
            name = reinterpret_cast<const char*>(source);
            return result;
        },
        names);
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return TRUE;
}

// Goes through the top-level keys of HKEY_CLASSES_ROOT and takes those with a subkey named exactly
// "MIRTAN". The key's name is the server's id and its default value the description. Keys that
// cannot be opened are passed over.
void FindArchiveServers(CStringArray& progIds, CStringArray& descriptions)
{
    progIds.RemoveAll();
    descriptions.RemoveAll();
    for (DWORD index = 0;; ++index)
    {
        char name[256] = {};
        // The call overwrites the size with the length of the name found. It has to be set again
        // each round, or a short name would leave too little room for the next one.
        DWORD nameSize = sizeof name;
        if (RegEnumKeyEx(HKEY_CLASSES_ROOT, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, name, 0, KEY_READ, &key) != ERROR_SUCCESS)
            continue;
        for (DWORD sub = 0;; ++sub)
        {
            char subName[256] = {};
            DWORD subSize = sizeof subName;
            if (RegEnumKeyEx(key, sub, subName, &subSize, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS)
                break;
            if (std::string_view(subName) != "MIRTAN")
                continue;
            char description[256] = {};
            // One byte is held back because a registry string need not be stored with its closing
            // zero; the zero-filled buffer then supplies it.
            DWORD size = sizeof description - 1;
            DWORD type = 0;
            // A key without a readable default value is still listed, with an empty description,
            // which keeps the two arrays the same length.
            if (RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(description), &size) !=
                ERROR_SUCCESS)
                description[0] = '\0';
            progIds.Add(name);
            descriptions.Add(description);
            // One match is enough, so the remaining subkeys are not read. Leaving only the inner
            // loop makes sure that the key is closed below.
            break;
        }
        RegCloseKey(key);
    }
}
