// The layout editor's options dialog.
#include "korvorep/shell/EditOption.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"

// Shows four values as a three-way radio choice and two checks, and writes them back into the same
// fields on OK. After Cancel the fields still hold what the constructor was given.
CEditOption::CEditOption(CWnd* parent, LONG a, LONG b, LONG c, LONG d)
    : CDialog(IDD_REP_EDITOR_OPTIONS, parent), m_a(a), m_b(b), m_c(c), m_d(d)
{
    m_nIDHelp = ID_REP_EDITOR_OPTIONS;
}

BOOL CEditOption::OnInitDialog()
{
    CDialog::OnInitDialog();
    // m_b is asked first: the pair (1, 1) shows the second choice, and OK then gives back (1, 0).
    const int choice = m_b ? IDC_REP_OPTION_CHOICE2 : (m_d ? IDC_REP_OPTION_CHOICE3 : IDC_REP_OPTION_CHOICE1);
    CheckRadioButton(IDC_REP_OPTION_CHOICE1, IDC_REP_OPTION_CHOICE3, choice);
    CheckDlgButton(IDC_REP_OPTION_SWITCH, m_a ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_OPTION_SUBSWITCH, m_c ? BST_CHECKED : BST_UNCHECKED);
    EnableSubSwitch();
    return TRUE;
}

void CEditOption::EnableSubSwitch()
{
    // Only the enabling changes; a check set earlier stays, so OnOK can give m_c as 1 with m_a as
    // 0.
    if (CWnd* sub = GetDlgItem(IDC_REP_OPTION_SUBSWITCH))
        sub->EnableWindow(IsDlgButtonChecked(IDC_REP_OPTION_SWITCH) == BST_CHECKED);
}

BOOL CEditOption::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_REP_OPTION_SWITCH && HIWORD(wParam) == BN_CLICKED)
        EnableSubSwitch();
    return CDialog::OnCommand(wParam, lParam);
}

void CEditOption::OnOK()
{
    const int choice = GetCheckedRadioButton(IDC_REP_OPTION_CHOICE1, IDC_REP_OPTION_CHOICE3);
    m_b = choice == IDC_REP_OPTION_CHOICE2 ? 1 : 0;
    m_d = choice == IDC_REP_OPTION_CHOICE3 ? 1 : 0;
    m_a = IsDlgButtonChecked(IDC_REP_OPTION_SWITCH) == BST_CHECKED ? 1 : 0;
    m_c = IsDlgButtonChecked(IDC_REP_OPTION_SUBSWITCH) == BST_CHECKED ? 1 : 0;
    CDialog::OnOK();
}
