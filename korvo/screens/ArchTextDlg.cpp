// The archive text dialog: the change dialog's comment field on its own.
#include "korvo/screens/ArchTextDlg.h"

#include "korvo/screens/ChangeDlg.h"
#include "lang/Resource.h"

#include "platform/ui/StandardIds.h"

CArchTextDlg::CArchTextDlg(CWnd* frame) : CDialog(IDD_ARCHIVE_TEXT, frame), m_pFrame(frame) {}

BOOL CArchTextDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDOK:
        m_strResult = CChangeDlg::ReadComment(*this);
        EndDialog(IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(IDCANCEL);
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}
