// CPrintingStatusDlg: the modeless dialog that shows what is being printed (the class library's
// template 30722: document 201, printer 202, port 203, page 204) while the layout view prints;
// its Cancel sets the user-abort flag that the abort procedure answers with.
#pragma once

#include "platform/ui/Dialog.h"

class CPrintingStatusDlg : public CDialog
{
public:
    CPrintingStatusDlg();

    // Made with the view as parent, not yet shown.
    BOOL Create(CWnd* parent);
    // The next message check set, the application's name as caption, centred.
    BOOL OnInitDialog() override;
    // The user cancels: the abort procedure stops the job at the end of the page.
    void OnCancel() override;
};

// The abort procedure of the layout view's print jobs: pumps the messages at most once per time
// slice; FALSE once the user cancelled.
BOOL ReportPrintAbortProc(HDC dc, int error);
