// The printing status dialog and the abort procedure.
#include "korvorep/view/PrintingStatusDlg.h"

#include "korvorep/view/LayoutFrameLink.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"

// Connects the dialog and the abort procedure through the installed LayoutFrameLink, which holds
// the abort state: opening the dialog starts it afresh, Cancel sets it, and ReportPrintAbortProc
// returns the link's answer.
CPrintingStatusDlg::CPrintingStatusDlg() = default;

BOOL CPrintingStatusDlg::Create(CWnd* parent)
{
    return CDialog::Create(AFX_IDD_PRINTDLG, parent);
}

BOOL CPrintingStatusDlg::OnInitDialog()
{
    if (LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get())
        link->StartPrintAbort();
    CDialog::OnInitDialog();
    SetWindowText(AfxGetAppName() ? AfxGetAppName() : "");
    CenterWindow();
    return TRUE;
}

void CPrintingStatusDlg::OnCancel()
{
    if (LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get())
        link->SetUserAbort();
    CDialog::OnCancel();
}

BOOL ReportPrintAbortProc(HDC, int)
{
    LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    // Without a link nothing can cancel, so the job goes on.
    return link ? link->PrintAbortProc() : TRUE;
}
