// The archive database settings sheet of the report generator and its three pages.
#include "korvorep/shell/ArchDbsOptionSheet.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/engine/ReportDatabase.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/ProgramLog.h"

#include "platform/db/Odbc.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Edit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

namespace
{
// Edits a report's archive database settings on copies held by the sheet. The connection page
// writes into the sheet's own strings, reached through its parent window; the two table pages
// share the sheet's m_settings through the pointer its constructor hands them. A handled command
// changes a value and then calls Refresh, which on the table pages first applies the rules and
// then sets the controls from the settings. The document changes only when TakeInto is called, so
// a cancelled sheet needs nothing undone.
CString LoadText(UINT id, const char* fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

// The longest data source name the list takes.
constexpr int kDataSourceNameLimit = 29;

// Refresh dereferences TableName's result for each id here without a test, so an id added to this
// list needs its case in TableName too.
constexpr int kTableEdits[] = {IDC_REP_ADB_VALUE_TABLE, IDC_REP_ADB_SECOND_TABLE, IDC_REP_ADB_STATION_TABLE,
                               IDC_REP_ADB_SINGLE_TABLE};
// The place in this list is the index into ArchiveSettings::columns: Refresh pairs them by i,
// while OnCommand takes id - IDC_REP_ADB_TIME_COLUMN. The five ids must therefore be consecutive
// and in this order.
constexpr int kColumnEdits[] = {IDC_REP_ADB_TIME_COLUMN, IDC_REP_ADB_ID_COLUMN, IDC_REP_ADB_VALUE_COLUMN,
                                IDC_REP_ADB_VALIDITY_COLUMN, IDC_REP_ADB_STATION_COLUMN};

// The result points into the given settings and lives only as long as they do. Null for another id
// also serves OnCommand as the test whether a control is a table name edit.
CString* TableName(ArchiveSettings& settings, int id)
{
    switch (id)
    {
    case IDC_REP_ADB_VALUE_TABLE:
        return &settings.valueTable;
    case IDC_REP_ADB_SECOND_TABLE:
        return &settings.secondValueTable;
    case IDC_REP_ADB_STATION_TABLE:
        return &settings.stationTable;
    case IDC_REP_ADB_SINGLE_TABLE:
        return &settings.singleQueryTable;
    default:
        return nullptr;
    }
}

// An edit that the page does not have is passed over, so a page may be given ids it lacks. The
// cast relies on the id naming an edit control.
void LimitEdit(CWnd& page, int id)
{
    if (auto* edit = static_cast<CEdit*>(page.GetDlgItem(id)))
        edit->LimitText(kArchTextLimit);
}
} // namespace

// ---- rules

void ApplyArchTablesRules(ArchiveSettings& settings)
{
    // This step must come first: with both readers set it clears tableSetting2, and the next test
    // then also clears what hangs on it. Single query 1, tableSetting2 1 and station table 1 end
    // with all three at 0 and readToEnd at 0.
    if (settings.singleQueryMode && settings.tableSetting2)
        settings.singleQueryMode = settings.tableSetting2 = 0;
    if (!settings.tableSetting2)
        settings.stationTableUsed = settings.readToEnd = 0;
    // Works in one direction only: switching the station table off later leaves readToEnd at 1
    // until the user clears it.
    if (settings.stationTableUsed)
        settings.readToEnd = 1;
}

// The other reader is cleared only when the clicked one becomes set, so a click on a set reader
// leaves both off. Without that clearing, choosing the second reader would set both, and
// ApplyArchTablesRules would answer by switching both off.
void ToggleArchReader(ArchiveSettings& settings, int id)
{
    if (id == IDC_REP_ADB_SINGLE_QUERY)
    {
        settings.singleQueryMode = settings.singleQueryMode ? 0 : 1;
        if (settings.singleQueryMode)
            settings.tableSetting2 = 0;
    }
    else if (id == IDC_REP_ADB_TABLE_SETTING2)
    {
        settings.tableSetting2 = settings.tableSetting2 ? 0 : 1;
        if (settings.tableSetting2)
            settings.singleQueryMode = 0;
    }
}

// Expects settings that ApplyArchTablesRules has been over: the station table's name is enabled by
// stationTableUsed alone, which is 0 without tableSetting2 only because of those rules.
ArchTablesEnables GetArchTablesEnables(const ArchiveSettings& settings)
{
    ArchTablesEnables enables;
    enables.singleQueryTable = settings.singleQueryMode != 0;
    enables.valueTable = enables.tableSetting3 = enables.stationUsed = settings.tableSetting2 != 0;
    // With a station table in use the rules hold readToEnd at 1, so a click on its check would be
    // undone by the next Refresh; the check is disabled instead.
    enables.readToEnd = settings.tableSetting2 != 0 && settings.stationTableUsed == 0;
    enables.stationTable = settings.stationTableUsed != 0;
    return enables;
}

// Clearing binaryColumns does not bring the two flags back; names and timestamps must then be
// chosen again.
void ApplyArchFormatRules(ArchiveSettings& settings)
{
    if (settings.binaryColumns)
        settings.identifiersAreNames = settings.timeIsTimestamp = 0;
}

// ---- the settings pages' common part

BOOL CArchSettingsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // Both lists are run through on either page, as LimitEdit ignores the edits that the page
    // lacks.
    for (int id : kTableEdits)
        LimitEdit(*this, id);
    for (int id : kColumnEdits)
        LimitEdit(*this, id);
    Refresh();
    return TRUE;
}

// The edit's own limit holds back typing but not text set by the program, so the length is cut
// here as well: of 70 characters the first 63 are kept.
CString CArchSettingsPage::ReadEdit(int id) const
{
    CString text;
    GetDlgItemText(id, text);
    return text.GetLength() > kArchTextLimit ? text.Left(kArchTextLimit) : text;
}

// ---- tables page

CArchTablesPage::CArchTablesPage() : CArchSettingsPage(IDD_REP_ARCH_TABLES) {}

// The rules are applied before the window test, so the settings are put in order even while the
// page has no window; only the drawing needs one.
void CArchTablesPage::Refresh()
{
    if (!m_pSettings)
        return;
    ArchiveSettings& settings = *m_pSettings;
    ApplyArchTablesRules(settings);
    if (!GetSafeHwnd())
        return;
    Check(IDC_REP_ADB_TABLE_SETTING1, settings.tableSetting1);
    Check(IDC_REP_ADB_SINGLE_QUERY, settings.singleQueryMode);
    Check(IDC_REP_ADB_TABLE_SETTING2, settings.tableSetting2);
    Check(IDC_REP_ADB_TABLE_SETTING3, settings.tableSetting3);
    Check(IDC_REP_ADB_STATION_USED, settings.stationTableUsed);
    Check(IDC_REP_ADB_READ_TO_END, settings.readToEnd);
    for (int id : kTableEdits)
        SetDlgItemText(id, *TableName(settings, id));
    const ArchTablesEnables enables = GetArchTablesEnables(settings);
    Enable(IDC_REP_ADB_SINGLE_TABLE, enables.singleQueryTable);
    Enable(IDC_REP_ADB_VALUE_TABLE, enables.valueTable);
    Enable(IDC_REP_ADB_TABLE_SETTING3, enables.tableSetting3);
    Enable(IDC_REP_ADB_STATION_USED, enables.stationUsed);
    Enable(IDC_REP_ADB_READ_TO_END, enables.readToEnd);
    Enable(IDC_REP_ADB_STATION_TABLE, enables.stationTable);
    // These two depend on neither reader choice and stay open whatever is set.
    Enable(IDC_REP_ADB_SECOND_TABLE, TRUE);
    Enable(IDC_REP_ADB_TABLE_SETTING1, TRUE);
}

// Table names are taken when their edit loses the focus, not at each key. A command that changes
// no setting goes to the base class.
BOOL CArchTablesPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (!m_pSettings)
        return CPropertyPage::OnCommand(wParam, lParam);
    ArchiveSettings& settings = *m_pSettings;
    BOOL handled = TRUE;
    if (code == BN_CLICKED && (id == IDC_REP_ADB_SINGLE_QUERY || id == IDC_REP_ADB_TABLE_SETTING2))
        ToggleArchReader(settings, id);
    else if (code == BN_CLICKED && id == IDC_REP_ADB_TABLE_SETTING1)
        settings.tableSetting1 = settings.tableSetting1 ? 0 : 1;
    else if (code == BN_CLICKED && id == IDC_REP_ADB_TABLE_SETTING3)
        settings.tableSetting3 = settings.tableSetting3 ? 0 : 1;
    else if (code == BN_CLICKED && id == IDC_REP_ADB_STATION_USED)
        settings.stationTableUsed = settings.stationTableUsed ? 0 : 1;
    else if (code == BN_CLICKED && id == IDC_REP_ADB_READ_TO_END)
        settings.readToEnd = settings.readToEnd ? 0 : 1;
    else if (code == EN_KILLFOCUS && TableName(settings, id))
        *TableName(settings, id) = ReadEdit(id);
    else
        handled = FALSE;
    if (!handled)
        return CPropertyPage::OnCommand(wParam, lParam);
    // One click can change several controls, so all are set again. With tableSetting2 on, a click
    // on the station check sets stationTableUsed; Refresh then sets readToEnd to 1, disables its
    // check and enables the station table's name.
    Refresh();
    return TRUE;
}

// ---- table format page

CArchTableFormatPage::CArchTableFormatPage() : CArchSettingsPage(IDD_REP_ARCH_FORMAT) {}

void CArchTableFormatPage::Refresh()
{
    if (!m_pSettings)
        return;
    ArchiveSettings& settings = *m_pSettings;
    ApplyArchFormatRules(settings);
    if (!GetSafeHwnd())
        return;
    Check(IDC_REP_ADB_MILLISECONDS, settings.timeInMilliseconds);
    Check(IDC_REP_ADB_BINARY, settings.binaryColumns);
    // Both buttons of a pair are drawn from one flag, so exactly one of them is checked.
    Check(IDC_REP_ADB_ID_NUMBERS, settings.identifiersAreNames == 0);
    Check(IDC_REP_ADB_ID_NAMES, settings.identifiersAreNames != 0);
    Check(IDC_REP_ADB_TIME_NUMBER, settings.timeIsTimestamp == 0);
    Check(IDC_REP_ADB_TIME_STAMP, settings.timeIsTimestamp != 0);
    for (int i = 0; i < 5; ++i)
        SetDlgItemText(kColumnEdits[i], settings.columns[i]);
    // Only the two choices that binary columns rule out are disabled. The rules have already set
    // both flags to 0, so the checked button of each pair is one that stays enabled.
    Enable(IDC_REP_ADB_ID_NAMES, !settings.binaryColumns);
    Enable(IDC_REP_ADB_TIME_STAMP, !settings.binaryColumns);
}

BOOL CArchTableFormatPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (!m_pSettings)
        return CPropertyPage::OnCommand(wParam, lParam);
    ArchiveSettings& settings = *m_pSettings;
    BOOL handled = TRUE;
    // A radio button sets its value instead of toggling it, so a second click on the chosen one
    // changes nothing.
    if (code == BN_CLICKED && (id == IDC_REP_ADB_ID_NUMBERS || id == IDC_REP_ADB_ID_NAMES))
        settings.identifiersAreNames = id == IDC_REP_ADB_ID_NAMES ? 1 : 0;
    else if (code == BN_CLICKED && (id == IDC_REP_ADB_TIME_NUMBER || id == IDC_REP_ADB_TIME_STAMP))
        settings.timeIsTimestamp = id == IDC_REP_ADB_TIME_STAMP ? 1 : 0;
    else if (code == BN_CLICKED && id == IDC_REP_ADB_MILLISECONDS)
        settings.timeInMilliseconds = settings.timeInMilliseconds ? 0 : 1;
    else if (code == BN_CLICKED && id == IDC_REP_ADB_BINARY)
        settings.binaryColumns = settings.binaryColumns ? 0 : 1;
    else if (code == EN_KILLFOCUS && id >= IDC_REP_ADB_TIME_COLUMN && id <= IDC_REP_ADB_STATION_COLUMN)
        settings.columns[id - IDC_REP_ADB_TIME_COLUMN] = ReadEdit(id);
    else
        handled = FALSE;
    if (!handled)
        return CPropertyPage::OnCommand(wParam, lParam);
    Refresh();
    return TRUE;
}

// ---- connection page

CArchConnectPage::CArchConnectPage() : CPropertyPage(IDD_REP_ARCH_CONNECT) {}

// Holds only while the page's window is a child of a CArchDbsOptionSheet. Refresh therefore tests
// its own window before it calls this.
CArchDbsOptionSheet& CArchConnectPage::Sheet() const
{
    return *static_cast<CArchDbsOptionSheet*>(GetParent());
}

BOOL CArchConnectPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CStringArray names;
    // Without an ODBC environment the sheet ends as cancelled and the controls stay unfilled. An
    // empty list is no failure: the box then has just its empty line.
    if (!Sheet().ListDataSources(names))
    {
        Sheet().ShowMessage(LoadText(IDS_REP_ADB_NO_SOURCES, "The ODBC data sources cannot be listed."),
                            MB_OK | MB_ICONSTOP);
        Sheet().EndDialog(IDCANCEL);
        return TRUE;
    }
    if (auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_REP_ADB_SOURCE)))
    {
        box->ResetContent();
        // The empty line chooses the main program's embedded archive database.
        box->AddString("");
        for (int i = 0; i < names.GetSize(); ++i)
            box->AddString(names[i]);
    }
    LimitEdit(*this, IDC_REP_ADB_USER);
    LimitEdit(*this, IDC_REP_ADB_PASSWORD);
    Refresh();
    return TRUE;
}

void CArchConnectPage::Refresh()
{
    if (!GetSafeHwnd())
        return;
    CArchDbsOptionSheet& sheet = Sheet();
    // A data source that is not in the list gives -1, which clears the selection; the name itself
    // stays in the sheet.
    if (auto* box = static_cast<CComboBox*>(GetDlgItem(IDC_REP_ADB_SOURCE)))
        box->SetCurSel(box->FindStringExact(-1, sheet.m_dataSource));
    SetDlgItemText(IDC_REP_ADB_USER, sheet.m_user);
    SetDlgItemText(IDC_REP_ADB_PASSWORD, sheet.m_password);
}

BOOL CArchConnectPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    CArchDbsOptionSheet& sheet = Sheet();
    if (id == IDC_REP_ADB_SOURCE && (code == CBN_SELCHANGE || code == CBN_DBLCLK || code == CBN_KILLFOCUS))
    {
        auto* box = static_cast<CComboBox*>(GetDlgItem(id));
        // Without a selection the sheet's data source is left alone, so a name that is no longer
        // listed survives a visit to the box.
        if (box && box->GetCount() > 0 && box->GetCurSel() >= 0)
            box->GetLBText(box->GetCurSel(), sheet.m_dataSource);
    }
    else if (code == EN_KILLFOCUS && (id == IDC_REP_ADB_USER || id == IDC_REP_ADB_PASSWORD))
    {
        // The cut to kArchTextLimit is made here because ReadEdit belongs to CArchSettingsPage,
        // which this page does not derive from.
        CString text;
        GetDlgItemText(id, text);
        if (text.GetLength() > kArchTextLimit)
            text = text.Left(kArchTextLimit);
        (id == IDC_REP_ADB_USER ? sheet.m_user : sheet.m_password) = text;
    }
    else if (code == BN_CLICKED && id == IDC_REP_ADB_TEST)
        sheet.TestArchiveConnection();
    else
        return CPropertyPage::OnCommand(wParam, lParam);
    Refresh();
    return TRUE;
}

// ---- the sheet

CArchDbsOptionSheet::CArchDbsOptionSheet(CWnd* parent, const CString& dataSource, const CString& user,
                                         const ArchiveSettings& settings)
    : CPropertySheet(IDS_REP_ADB_CAPTION, parent, 0), m_dataSource(dataSource), m_user(user),
      m_settings(settings)
{
    // The pages keep the address of this sheet's own member, so the sheet must stay where it was
    // constructed.
    m_tablesPage.SetSettings(&m_settings);
    m_formatPage.SetSettings(&m_settings);
    AddPage(&m_connectPage);
    AddPage(&m_tablesPage);
    AddPage(&m_formatPage);
}

BOOL CArchDbsOptionSheet::OnInitDialog()
{
    const BOOL result = CPropertySheet::OnInitDialog();
    // Cancel stands two pixels off OK.
    ArrangeSettingsSheet(*this, LoadText(IDS_REP_ADB_CANCEL, "Cancel"), 2);
    return result;
}

BOOL CArchDbsOptionSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    // Both buttons end the sheet here without the base class. The pages have already written their
    // values into the sheet, so the result id alone tells the caller whether to call TakeInto.
    if (HIWORD(wParam) == BN_CLICKED && (id == IDOK || id == IDCANCEL))
    {
        EndDialog(id);
        return TRUE;
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

void CArchDbsOptionSheet::TakeInto(CKorvolibDoc& document) const
{
    // Copied even when empty, since the empty name is a choice of its own: the embedded archive
    // database.
    document.m_strDataSource = m_dataSource;
    if (!m_user.IsEmpty())
        document.m_strUser = m_user;
    // An empty password means that none was typed, so the stored one stays.
    if (!m_password.IsEmpty())
        document.SetArchivePassword(m_password);
    document.m_archive = m_settings;
    document.m_nLayoutModified = 1;
}

void CArchDbsOptionSheet::TestArchiveConnection()
{
    AfxBeginWaitCursor();
    CString name;
    CString problem;
    // The null pointer tells an untyped password from a typed one. A problem text that comes back
    // means there is nothing to open, and it goes to the log instead.
    const CString connect =
        BuildReportConnect(m_dataSource, m_user, m_password.IsEmpty() ? nullptr : &m_password, name, problem);
    BOOL opened = FALSE;
    if (problem.IsEmpty())
    {
        CReportDatabase database;
        try
        {
            opened = database.Open(nullptr, FALSE, FALSE, connect, TRUE);
        }
        catch (const CDBException& e)
        {
            // The driver's reason goes to the log; the connect string never does.
            if (CLogErrorArray* log = GetProgramLog())
                log->AddError("The archive database " + name + " could not be opened: " + e.m_strError);
            opened = FALSE;
        }
        // Reached after success and after a caught exception alike: the test keeps no connection
        // open.
        database.Close();
    }
    else if (CLogErrorArray* log = GetProgramLog())
        log->AddError(problem);
    // The wait cursor ends before the message box, which waits for the user.
    AfxEndWaitCursor();
    if (opened)
        ShowMessage(LoadText(IDS_REP_ADB_TEST_PASSED, "The connection to the archive database works."),
                    MB_OK | MB_ICONINFORMATION);
    else
        ShowMessage(LoadText(IDS_REP_ADB_TEST_FAILED, "The archive database could not be opened."),
                    MB_OK | MB_ICONSTOP);
}

BOOL CArchDbsOptionSheet::ListDataSources(CStringArray& names)
{
    return ListOdbcDataSourceNames(names);
}

int CArchDbsOptionSheet::ShowMessage(const CString& text, UINT type)
{
    return AfxMessageBox(text, type);
}

// Names are added to what the array already holds. An error in the middle of the listing keeps the
// names found so far and still returns TRUE.
BOOL ListOdbcDataSourceNames(CStringArray& names)
{
    SQLHENV environment = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
        return FALSE;
    // The driver manager refuses further calls on an environment whose ODBC version has not been
    // declared.
    SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;)
    {
        // Room for 29 characters and the closing null. For a name of 35 characters the driver
        // manager fills in 29, reports the full length 35 and returns SQL_SUCCESS_WITH_INFO; the
        // name is skipped and the loop goes on.
        SQLCHAR source[kDataSourceNameLimit + 1] = {};
        SQLCHAR description[256] = {};
        SQLSMALLINT sourceLength = 0;
        SQLSMALLINT descriptionLength = 0;
        const SQLRETURN result = SQLDataSources(environment, direction, source, sizeof source, &sourceLength,
                                                description, sizeof description, &descriptionLength);
        direction = SQL_FETCH_NEXT;
        // The end of the list and an error both leave here, the loop's only way out, so the
        // environment is freed in one place.
        if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO)
            break;
        // A longer name would come cut; it could never be opened by that name.
        if (sourceLength <= kDataSourceNameLimit)
            names.Add(reinterpret_cast<const char*>(source));
    }
    SQLFreeHandle(SQL_HANDLE_ENV, environment);
    return TRUE;
}
