// The window options dialog.
#include "korvorep/shell/LayoutOptionsDlg.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"

// Carries two options through a dialog: the constructor takes them, OnInitDialog shows them and
// OnOK writes them back to the members, so after a Cancel the caller still finds the values it
// passed.
CLayoutOptionsDlg::CLayoutOptionsDlg(CWnd* parent, LONG keepLayout, LONG unit)
    : CDialog(IDD_REP_LAYOUT_OPTIONS, parent), m_keepLayout(keepLayout), m_unit(unit)
{}

BOOL CLayoutOptionsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_REP_KEEP_LAYOUT, m_keepLayout ? BST_CHECKED : BST_UNCHECKED);
    // A unit outside 0 to 2 would check a button outside the group.
    const LONG unit = m_unit >= 0 && m_unit <= 2 ? m_unit : 0;
    CheckRadioButton(IDC_REP_UNIT_MM, IDC_REP_UNIT_POINT, IDC_REP_UNIT_MM + unit);
    return TRUE;
}

void CLayoutOptionsDlg::OnOK()
{
    m_keepLayout = IsDlgButtonChecked(IDC_REP_KEEP_LAYOUT) == BST_CHECKED ? 1 : 0;
    const int checked = GetCheckedRadioButton(IDC_REP_UNIT_MM, IDC_REP_UNIT_POINT);
    // With no button checked the result is 0, and the unit keeps its value.
    if (checked >= IDC_REP_UNIT_MM && checked <= IDC_REP_UNIT_POINT)
        m_unit = checked - IDC_REP_UNIT_MM;
    CDialog::OnOK();
}
