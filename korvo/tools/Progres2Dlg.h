// CProgres2Dlg: the modeless progress dialog with two bars, the phases of an operation and the
// items of the current phase, and a message line. Used as CProgresDlg is.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/ProgressCtrl.h"

class CProgres2Dlg : public CDialog
{
public:
    static constexpr UINT kTemplateId = 149;

    explicit CProgres2Dlg(CWnd* parent = nullptr);

    // Makes the window again (the constructor already did; FALSE while it exists).
    virtual BOOL Create(CWnd* parent);
    // Centred on the parent and shown; both bars at 0 of 0..1, step 1.
    void Start();
    // The phase bar: range (32-bit), step, and the lower end, having shown the upper one.
    void SetRange(int lower, int upper, int step);
    // The same for the item bar.
    void SetDetailRange(int lower, int upper, int step);
    void SetText(const CString& text);
    // A string of the language library; a missing one shows an empty message.
    void SetTextFromId(UINT id);
    void StepIt();
    void StepDetail();

    CProgressCtrl m_ctlProgress;
    CProgressCtrl m_ctlDetail;
    CString m_strText;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    // The bar passes through each end, so that it repaints at once.
    void Sweep(CProgressCtrl& bar, int lower, int upper, int step);
};
