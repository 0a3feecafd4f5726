// The item editor's options dialog and the layout option dialog.
#include "korvolib/shell/EditOption.h"

#include "lang/KorvoLibResource.h"

#include "platform/ui/Button.h"

// These two dialogs edit copies of settings held in public members. The constructor fills the
// copies, OnInitDialog shows them in the controls, and OnOK is where the controls are read back,
// so cancelling leaves the constructor's values.
CEditOption::CEditOption(CWnd* parent, const LONG options[4]) : CDialog(IDD_LIB_EDITOR_OPTIONS, parent)
{
    for (int i = 0; i < 4; ++i)
        m_options[i] = options[i];
    m_nIDHelp = ID_LIB_EDITOR_OPTIONS;
}

BOOL CEditOption::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Thick wins over dotted: options {1, 1, 1, 1} select the thick button, {1, 1, 1, 0} the
    // dotted one, and with both zero the solid one is chosen.
    const int marks =
        m_options[3] ? IDC_LIB_MARKS_THICK : (m_options[0] ? IDC_LIB_MARKS_DOTTED : IDC_LIB_MARKS_SOLID);
    CheckRadioButton(IDC_LIB_MARKS_SOLID, IDC_LIB_MARKS_THICK, marks);
    CheckDlgButton(IDC_LIB_RESIZABLE_GROUPS, m_options[1] ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_LIB_SCALE_MEMBERS, m_options[2] ? BST_CHECKED : BST_UNCHECKED);
    EnableScaleMembers();
    return TRUE;
}

void CEditOption::EnableScaleMembers()
{
    // Only the enabled state changes. The box keeps its check mark while disabled, so OnOK still
    // stores 1 for a checked box that is greyed out.
    if (CWnd* scale = GetDlgItem(IDC_LIB_SCALE_MEMBERS))
        scale->EnableWindow(IsDlgButtonChecked(IDC_LIB_RESIZABLE_GROUPS) == BST_CHECKED);
}

BOOL CEditOption::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_LIB_RESIZABLE_GROUPS && HIWORD(wParam) == BN_CLICKED)
        EnableScaleMembers();
    return CDialog::OnCommand(wParam, lParam);
}

void CEditOption::OnOK()
{
    // With no button checked this is 0, which stores zero in both mark options and so means solid.
    const int marks = GetCheckedRadioButton(IDC_LIB_MARKS_SOLID, IDC_LIB_MARKS_THICK);
    // Thick frame marks are drawn solid.
    m_options[0] = marks == IDC_LIB_MARKS_DOTTED ? 1 : 0;
    m_options[3] = marks == IDC_LIB_MARKS_THICK ? 1 : 0;
    m_options[1] = IsDlgButtonChecked(IDC_LIB_RESIZABLE_GROUPS) == BST_CHECKED ? 1 : 0;
    m_options[2] = IsDlgButtonChecked(IDC_LIB_SCALE_MEMBERS) == BST_CHECKED ? 1 : 0;
    CDialog::OnOK();
}

CLayoutOptionDlg::CLayoutOptionDlg(CWnd* parent, LONG store)
    : CDialog(IDD_LIB_LAYOUT_OPTION, parent), m_nStore(store)
{
    m_nIDHelp = ID_LIB_LAYOUT_OPTION;
}

BOOL CLayoutOptionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_LIB_STORE_LAYOUT, m_nStore ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CLayoutOptionDlg::OnOK()
{
    m_nStore = IsDlgButtonChecked(IDC_LIB_STORE_LAYOUT) == BST_CHECKED ? 1 : 0;
    CDialog::OnOK();
}
