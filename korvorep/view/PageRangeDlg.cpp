// The page range dialog.
#include "korvorep/view/PageRangeDlg.h"

#include "korvorep/view/LayoutFrameLink.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/WindowMessage.h"

// Asks for a page range and keeps it valid while it is edited. The constructor's values fill the
// edits, and OnCommand checks an edit when it loses the focus, storing a good value in the public
// members and writing the stored one back. The caller reads the members after the dialog ends.
BEGIN_MESSAGE_MAP(CPageRangeDlg, CDialog)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

CPageRangeDlg::CPageRangeDlg(CWnd* parent, int from, int to, int last)
    : CDialog(IDD_REP_PAGE_RANGE, parent), m_nFromPage(from), m_nToPage(to), m_nLastPage(last)
{}

BOOL CPageRangeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemInt(IDC_REP_FROM_PAGE, static_cast<UINT>(m_nFromPage), TRUE);
    SetDlgItemInt(IDC_REP_TO_PAGE, static_cast<UINT>(m_nToPage), TRUE);
    CenterWindow();
    return TRUE;
}

BOOL CPageRangeDlg::OnCommand(WPARAM wParam, LPARAM)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Values already taken stay in the members after Cancel too, so the caller has to look at the
    // result.
    if (id == IDOK || id == IDCANCEL)
    {
        EndDialog(static_cast<int>(id));
        return TRUE;
    }
    if ((id == IDC_REP_FROM_PAGE || id == IDC_REP_TO_PAGE) && code == EN_KILLFOCUS)
    {
        BOOL read = FALSE;
        const int value = static_cast<int>(GetDlgItemInt(static_cast<int>(id), &read, TRUE));
        if (id == IDC_REP_FROM_PAGE)
        {
            // With 2 to 5 of 10 pages, entering 7 here goes back to 2; the end page has to be
            // raised first.
            if (read && value >= 1 && value <= m_nToPage)
                m_nFromPage = value;
            SetDlgItemInt(IDC_REP_FROM_PAGE, static_cast<UINT>(m_nFromPage), TRUE);
        }
        else
        {
            if (read && value >= m_nFromPage && value <= m_nLastPage)
                m_nToPage = value;
            SetDlgItemInt(IDC_REP_TO_PAGE, static_cast<UINT>(m_nToPage), TRUE);
        }
        return TRUE;
    }
    return FALSE;
}

void CPageRangeDlg::OnSysCommand(UINT id, LPARAM lParam)
{
    const LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing.
    const UINT command = id & 0xFFF0;
    if (link && !link->IsSystemCommandAllowed() && command != SC_VSCROLL && command != SC_HSCROLL &&
        command != SC_MOUSEMENU && command != SC_KEYMENU)
        return;
    CDialog::OnSysCommand(id, lParam);
}
