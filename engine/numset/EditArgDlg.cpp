// The value dialog of the numeric package.
#include "engine/numset/EditArgDlg.h"

#include "engine/numset/NumsetResource.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Edit.h"

// Edits one argument through controls that mirror the dialog's public members: DoDataExchange
// carries type, name, value text and validity between the two, OnInitDialog prepares the controls,
// and each click on the validity box passes through ShowValueEdit.
BEGIN_MESSAGE_MAP(CEditArgDlg, CDialog)
ON_BN_CLICKED(IDC_ARG_VALID, OnValidClicked)
END_MESSAGE_MAP()

CEditArgDlg::CEditArgDlg() : CDialog(IDD_EDIT_ARGUMENT) {}

void CEditArgDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_ARG_TYPE, m_nType);
    DDX_Text(dx, IDC_ARG_NAME, m_strName);
    DDX_Text(dx, IDC_ARG_VALUE, m_strValue);
    DDX_Check(dx, IDC_ARG_VALID, m_bValid);
}

BOOL CEditArgDlg::OnInitDialog()
{
    // Filled before the base OnInitDialog, whose data exchange selects entry m_nType; an empty
    // list has nothing to select. The order gives the index its meaning: "long" is 0, "float" 1.
    auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_ARG_TYPE));
    types->ResetContent();
    types->AddString("long");
    types->AddString("float");
    CDialog::OnInitDialog();
    ShowValueEdit();
    if (m_bNameFixed)
    {
        types->EnableWindow(FALSE);
        GetDlgItem(IDC_ARG_NAME)->EnableWindow(FALSE);
        GotoDlgCtrl(GetDlgItem(IDC_ARG_VALUE));
    }
    else
        GotoDlgCtrl(GetDlgItem(IDC_ARG_NAME));
    // The focus is set.
    return FALSE;
}

void CEditArgDlg::OnValidClicked()
{
    // Taken from the box first, because ShowValueEdit goes by the member.
    m_bValid = static_cast<CButton*>(GetDlgItem(IDC_ARG_VALID))->GetCheck();
    ShowValueEdit();
}

void CEditArgDlg::ShowValueEdit()
{
    auto* value = static_cast<CEdit*>(GetDlgItem(IDC_ARG_VALUE));
    value->EnableWindow(m_bValid ? TRUE : FALSE);
    if (m_bValid)
        value->SetSel(0, -1);
}
