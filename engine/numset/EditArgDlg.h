// CEditArgDlg: the package's dialog "Edit Argument" (dialog 130 of its own module) in which a
// user edits the value of a numeric argument or enters a new one: its type ("long" or
// "float"), name, value text and validity. One dialog object serves both uses.
#pragma once

#include "platform/ui/Dialog.h"

class CEditArgDlg : public CDialog
{
public:
    CEditArgDlg();

    // 0 long, 1 float (the index in the type list).
    int m_nType = 0;
    CString m_strName;
    CString m_strValue;
    // The type list and the name cannot be changed (editing an existing argument).
    int m_bNameFixed = 0;
    int m_bValid = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnValidClicked();
    DECLARE_MESSAGE_MAP()

private:
    // The value edit follows the validity: enabled with its whole text selected and in view,
    // or disabled.
    void ShowValueEdit();
};

// The package's one dialog object (built by the package's start-up), with its template
// module set to the package's own resources.
CEditArgDlg& GetEditArgDlg();
