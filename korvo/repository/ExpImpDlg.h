// CExpImpDlg: picks the data source and the table of one export or import. It opens the data
// source stored for the kind of content, lists its tables, asks before an export replaces an
// existing table and stores the data source (without its password) when it ends with OK.
// Everything it decides goes into the gateway, which the command owns.
#pragma once

#include "platform/ui/ComboBox.h"
#include "platform/ui/Dialog.h"

class CExpImp;

class CExpImpDlg : public CDialog
{
public:
    CExpImpDlg(CExpImp& gateway, CWnd* parent);

    // Shows the name of the open data source and its tables.
    void FillTableList();
    // OK only with a data source and a table name.
    void UpdateOkButton();
    // Lets the user choose another data source.
    void OnChooseDataSource();

    // The data source's name in a connect text: what follows "DSN=" up to the next ";" (empty
    // without one); a text without "DSN=" gives its "Database=" part (a file of its own).
    static CString DataSourceName(const CString& connect);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    DECLARE_MESSAGE_MAP()

private:
    CString TableName() const;

    CExpImp& m_gateway;
    CComboBox m_tables;
};
