// CDataSourceDialog: choosing a data source by name, the platform's side of the driver
// manager's selection dialog: the names given (ListOdbcDataSourceNames) in a list, OK and
// Cancel; OK only with a name chosen, a double click chooses and ends. File... chooses an
// SQLite database file instead (new or existing) and ends.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

#include <vector>

class CDataSourceDialog : public CDialog
{
public:
    static constexpr UINT kNameList = 100;
    static constexpr UINT kFileButton = 101;

    explicit CDataSourceDialog(std::vector<CString> names, CWnd* parent = nullptr);

    // The name chosen with OK; empty otherwise.
    const CString& GetName() const { return m_name; }
    // The driver's connect text for the choice: "DSN=name;" or
    // "Driver=SQLite3;Database=file;"; empty without a choice.
    CString ConnectText() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnSelectionChange();
    void OnDoubleClick();
    void OnChooseFile();
    DECLARE_MESSAGE_MAP()

private:
    CString Selected() const;

    std::vector<CString> m_names;
    CString m_name;
    CString m_file;
};
