// CPrintingDialogDlg: the modeless status dialog while a printable dialog sends its pages: the
// document, the printer, its port and the page. Its Cancel asks the job to stop after the page
// being printed.
#pragma once

#include "platform/ui/Dialog.h"

class CPrintingDialogDlg : public CDialog
{
public:
    explicit CPrintingDialogDlg(CWnd* parent = nullptr);
    // The template of the language library.
    BOOL Create(CWnd* parent);

    // Whether the user cancelled the job of this thread; reset when a job starts.
    static BOOL IsUserAbort();
    static void SetUserAbort(BOOL abort);
    // The job's abort procedure: waiting messages are delivered while the user has not
    // cancelled; FALSE once the user has.
    static BOOL AbortProc(HDC dc, int error);

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
};
