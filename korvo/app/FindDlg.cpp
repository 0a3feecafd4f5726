// The object search dialog.
#include "korvo/app/detail/FindDlg.h"

#include "korvo/app/ObjectSearch.h"

#include "lang/Resource.h"

#include "platform/ui/DataExchange.h"

CFindDlg::CFindDlg(CWnd* frame) : CDialog(IDD_FIND_OBJECTS, frame) {}

int CFindDlg::SearchKindOf(int choice)
{
    // The dialog lists the per-object choices first; the kinds number them otherwise.
    static constexpr int kKinds[] = {2, 1, 4, 3, 5};
    return choice >= 0 && choice < 5 ? kKinds[choice] : 2;
}

int CFindDlg::SearchFlags() const
{
    return (m_bCase ? kMatchCase : 0) + (m_bWhole ? kMatchWhole : 0);
}

void CFindDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_FIND_CASE, m_bCase);
    DDX_Check(dx, IDC_FIND_WHOLE, m_bWhole);
    DDX_Text(dx, IDC_FIND_TEXT, m_strText);
    DDX_Radio(dx, IDC_FIND_KIND, m_nKind);
}

BOOL CFindDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != IDC_FIND_START)
        return CDialog::OnCommand(wParam, lParam);
    if (!UpdateData(TRUE) || m_strText.IsEmpty())
        return TRUE;
    // The frame searches once the dialog is gone: the search opens page windows and may ask
    // its own question.
    EndDialog(IDOK);
    return TRUE;
}
