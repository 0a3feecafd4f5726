// CProgresDlg: the modeless dialog that shows the progress of a long operation with one bar
// and a message line. The caller makes it (the window is made at once), starts it, sets the
// range and texts, steps the bar while it works and destroys it at the end; every change shows
// at once.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/ProgressCtrl.h"

class CProgresDlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 148;

    explicit CProgresDlg(CWnd* parent = nullptr);

    // Centred on the parent and shown; the bar at 0 of 0..1, step 1.
    void Start();
    // Ranges are 32-bit; the bar goes to the lower end.
    void SetRange(int lower, int upper, int step);
    void SetText(const CString& text);
    // A string of the language library; a missing one shows an empty message.
    void SetTextFromId(UINT id);
    void StepIt();

    CProgressCtrl m_ctlProgress;
    CString m_strText;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
};
