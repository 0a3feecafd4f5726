/*
 * Lets the user settle the source and table of an exchange and writes each decision straight into
 * the gateway's members. Opening the stored source or connecting to a chosen one leads to
 * FillTableList, which shows the source and rebuilds the list. Changes of source or table text
 * lead to UpdateOkButton. OnOK is the last gate: it checks the name, asks about replacing a table
 * and stores the connect text before it ends the dialog.
 */
#include "korvo/repository/ExpImpDlg.h"

#include "korvo/repository/ConfDatabase.h"
#include "korvo/repository/ExpImp.h"

#include "lang/Resource.h"

#include "platform/db/SqlIdentifier.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include <cstring>

namespace
{
// The stored kind of connect text: 2 the station tree, 1 the event definitions.
int ConnectKind(const CExpImp& gateway)
{
    return gateway.m_kind == kExpImpStations ? 2 : 1;
}

// The key must be in upper case, since it is sought in an upper-cased copy; the value is cut from
// the original and keeps its case. "Dsn=Plant;UID=x;" with "DSN=" gives start 4, end 9 and
// "Plant". A value without a closing ";" counts as missing.
CString Entry(const CString& connect, const char* key)
{
    CString upper = connect;
    upper.MakeUpper();
    const int at = upper.Find(key);
    if (at < 0)
        return CString();
    const int start = at + static_cast<int>(std::strlen(key));
    const int end = connect.Find(';', start);
    return end < 0 ? CString() : connect.Mid(start, end - start);
}
} // namespace

BEGIN_MESSAGE_MAP(CExpImpDlg, CDialog)
ON_BN_CLICKED(IDC_EXPIMP_CHOOSE, OnChooseDataSource)
ON_EN_CHANGE(IDC_EXPIMP_SOURCE, UpdateOkButton)
ON_CBN_EDITCHANGE(IDC_EXPIMP_TABLE, UpdateOkButton)
ON_CBN_SELCHANGE(IDC_EXPIMP_TABLE, UpdateOkButton)
END_MESSAGE_MAP()

CExpImpDlg::CExpImpDlg(CExpImp& gateway, CWnd* parent) : CDialog(IDD_EXPIMP, parent), m_gateway(gateway) {}

CString CExpImpDlg::DataSourceName(const CString& connect)
{
    CString upper = connect;
    upper.MakeUpper();
    const CString name = Entry(connect, "DSN=");
    // A connection without a named data source (a file of its own) shows its file.
    if (upper.Find("DSN=") >= 0 && !name.IsEmpty())
        return name;
    // With neither entry present the empty name is returned, and an empty source text keeps OK
    // disabled.
    const CString file = Entry(connect, "DATABASE=");
    return file.IsEmpty() ? name : file;
}

void CExpImpDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_EXPIMP_TABLE, m_tables);
}

BOOL CExpImpDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // OK stays disabled until UpdateOkButton finds both a source and a table name.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    GetDlgItem(IDC_EXPIMP_STRICT)->ShowWindow(SW_HIDE);
    const bool stations = m_gateway.m_kind == kExpImpStations;
    const bool importing = m_gateway.m_direction != 0;
    CString title;
    title.LoadString(importing
                         ? (stations ? IDS_EXCHANGE_IMPORT_STATIONS_TITLE : IDS_EXCHANGE_IMPORT_EVENTS_TITLE)
                         : (stations ? IDS_EXCHANGE_PROGRESS : IDS_EXCHANGE_EXPORT_EVENTS_TITLE));
    SetWindowText(title);
    if (importing && stations)
    {
        GetDlgItem(IDC_EXPIMP_STRICT)->ShowWindow(SW_SHOW);
        CheckDlgButton(IDC_EXPIMP_STRICT, BST_CHECKED);
    }
    // ConnectKind selects the stored text, so station and event exchanges remember their sources
    // separately.
    const CString stored = WithoutOdbcPrefix(ReadConnectString(ConnectKind(m_gateway)));
    if (!stored.IsEmpty())
    {
        m_gateway.m_connect = stored;
        if (m_gateway.OpenDataSource(FALSE))
            m_gateway.RefreshConnect();
    }
    // Asks the gateway itself, so a connection that was open before the dialog came up is listed
    // too.
    if (m_gateway.IsOpen())
        FillTableList();
    return TRUE;
}

void CExpImpDlg::FillTableList()
{
    SetDlgItemText(IDC_EXPIMP_SOURCE, DataSourceName(m_gateway.m_connect));
    m_tables.ResetContent();
    CStringArray tables;
    m_gateway.GetTable(tables);
    for (INT_PTR i = 0; i < tables.GetSize(); ++i)
        m_tables.AddString(tables[i]);
    // Needed after the rebuild: emptying the list also takes away the table that OK was judged by.
    UpdateOkButton();
}

CString CExpImpDlg::TableName() const
{
    CString name;
    // While a selection change is being reported, the edit part still holds the old text, so a
    // selected list entry goes first.
    const int selected = m_tables.GetCurSel();
    if (selected >= 0)
        m_tables.GetLBText(selected, name);
    else
        m_tables.GetWindowText(name);
    return name;
}

void CExpImpDlg::UpdateOkButton()
{
    CString source;
    GetDlgItemText(IDC_EXPIMP_SOURCE, source);
    GetDlgItem(IDOK)->EnableWindow(!source.IsEmpty() && !TableName().IsEmpty());
}

void CExpImpDlg::OnChooseDataSource()
{
    m_gateway.Close();
    if (m_gateway.Connect(TRUE))
        FillTableList();
}

void CExpImpDlg::OnOK()
{
    // The box is shown for an import of stations alone; hidden, it counts as unchecked whatever
    // its state.
    m_gateway.m_strictPlacement = GetDlgItem(IDC_EXPIMP_STRICT)->IsWindowVisible() &&
                                  IsDlgButtonChecked(IDC_EXPIMP_STRICT) == BST_CHECKED;
    CString table;
    m_tables.GetWindowText(table);
    m_gateway.m_table = table;
    // The name goes into the statements' text: only a plain identifier.
    if (CheckSqlIdentifier(table.GetString(), 0) != SqlIdentifierFault::None)
    {
        CString message;
        message.LoadString(IDS_EXCHANGE_BAD_TABLE_NAME);
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Stays FALSE for an import and for an export into a new table; only a Yes to the question
    // below sets it.
    m_gateway.m_dropFirst = FALSE;
    if (m_gateway.m_direction == 0)
    {
        // The catalogue holds an unquoted name as the driver folds it.
        const CString folded = FoldSqlIdentifier(m_gateway.m_hdbc, table.GetString());
        CStringArray tables;
        m_gateway.GetTable(tables);
        for (INT_PTR i = 0; i < tables.GetSize(); ++i)
        {
            // Either spelling counts. If the driver folds to upper case, a typed "plant" matches
            // "PLANT" and "plant", but not "Plant".
            if (tables[i] != folded && tables[i] != table)
                continue;
            CString question;
            question.LoadString(IDS_EXCHANGE_REPLACE_TABLE);
            if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
            m_gateway.m_dropFirst = TRUE;
            break;
        }
    }
    // Reached only after the name has passed and a replacement was agreed, so a refused attempt
    // leaves the stored text as it was.
    WriteConnectString(TRUE, ConnectKind(m_gateway), m_gateway.m_connect);
    EndDialog(IDOK);
}
