// The recipe name dialog.
#include "korvo/events/MainGrPro.h"

#include "lang/ids/Events.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"

static_assert(IDD_RECIPE_NAME == 623);

CMainGrPro::CMainGrPro(CWnd* parent, const char* name)
    : CDialog(IDD_RECIPE_NAME, parent), m_strName(name ? name : "")
{}

BOOL CMainGrPro::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_RECIPE_ENTRY_NAME, m_strName);
    return TRUE;
}

BOOL CMainGrPro::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only a click on OK is handled here. The text is fetched before EndDialog, while the field
    // still exists, so the caller finds the new name in m_strName. An empty name is accepted too.
    if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED)
    {
        GetDlgItemText(IDC_RECIPE_ENTRY_NAME, m_strName);
        EndDialog(IDOK);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
