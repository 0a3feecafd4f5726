/*
 * Lets the user cancel a running print job through a flag kept per thread. AbortProc pumps waiting
 * messages so that a click on Cancel can arrive, then returns FALSE once the flag is set. The
 * dialog does not clear the flag itself, so it has to be reset through SetUserAbort before another
 * job on the same thread.
 */
#include "korvo/tools/detail/PrintingDialogDlg.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"

namespace
{
thread_local BOOL t_userAbort = FALSE;
}

CPrintingDialogDlg::CPrintingDialogDlg(CWnd* parent) : CDialog()
{
    m_pParentWnd = parent;
}

BOOL CPrintingDialogDlg::Create(CWnd* parent)
{
    return CDialog::Create(AFX_IDD_PRINTDLG, parent);
}

BOOL CPrintingDialogDlg::IsUserAbort()
{
    return t_userAbort;
}

void CPrintingDialogDlg::SetUserAbort(BOOL abort)
{
    t_userAbort = abort;
}

BOOL CPrintingDialogDlg::AbortProc(HDC, int)
{
    if (!t_userAbort)
        AfxPumpWaitingMessages();
    // Read again after the pump, since OnCancel may have run inside it.
    return !t_userAbort;
}

BOOL CPrintingDialogDlg::OnInitDialog()
{
    if (LPCSTR name = AfxGetAppName())
        SetWindowText(name);
    CenterWindow();
    return CDialog::OnInitDialog();
}

void CPrintingDialogDlg::OnCancel()
{
    // The base class is not called, so the window stays up until its owner destroys it.
    t_userAbort = TRUE;
}
