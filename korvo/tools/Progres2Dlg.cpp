// CProgres2Dlg: the two-bar progress dialog over its template.
#include "korvo/tools/Progres2Dlg.h"

#include "lang/Resource.h"

#include "platform/ui/DataExchange.h"

// The header repeats the template number as a plain constant; this stops the build if the resource
// id moves away from it.
static_assert(CProgres2Dlg::kTemplateId == IDD_PROGRESS2);

CProgres2Dlg::CProgres2Dlg(CWnd* parent) : CDialog(static_cast<UINT>(IDD_PROGRESS2), parent)
{
    // The window exists as soon as the object does. During construction virtual calls reach this
    // class's DoDataExchange and OnInitDialog, but not overrides in a class derived from it.
    CDialog::Create(static_cast<UINT>(IDD_PROGRESS2), parent);
}

BOOL CProgres2Dlg::Create(CWnd* parent)
{
    // A second window would leave the first without its object.
    if (m_hWnd)
        return FALSE;
    return CDialog::Create(static_cast<UINT>(IDD_PROGRESS2), parent);
}

void CProgres2Dlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The bars are tied to their controls during the first exchange, which the base OnInitDialog
    // starts; they cannot be used before that.
    DDX_Control(dx, IDC_PROGRESS_BAR, m_ctlProgress);
    DDX_Control(dx, IDC_PROGRESS_DETAIL, m_ctlDetail);
    DDX_Text(dx, IDC_PROGRESS_TEXT, m_strText);
}

BOOL CProgres2Dlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

// SetRange(0, 50, 1), for example, takes the phase bar to 0, then 50, then back to 0, where it is
// left for the first step.
void CProgres2Dlg::Sweep(CProgressCtrl& bar, int lower, int upper, int step)
{
    bar.SetRange32(lower, upper);
    bar.SetStep(step);
    bar.SetPos(lower);
    UpdateData(FALSE);
    bar.SetPos(upper);
    UpdateData(FALSE);
    bar.SetPos(lower);
    UpdateData(FALSE);
}

void CProgres2Dlg::Start()
{
    CenterWindow();
    ShowWindow(SW_SHOW);
    Sweep(m_ctlProgress, 0, 1, 1);
    Sweep(m_ctlDetail, 0, 1, 1);
    UpdateData(FALSE);
}

void CProgres2Dlg::SetRange(int lower, int upper, int step)
{
    Sweep(m_ctlProgress, lower, upper, step);
    UpdateData(FALSE);
}

void CProgres2Dlg::SetDetailRange(int lower, int upper, int step)
{
    Sweep(m_ctlDetail, lower, upper, step);
    UpdateData(FALSE);
}

void CProgres2Dlg::SetText(const CString& text)
{
    // Has to be set before the exchange, because UpdateData(FALSE) copies the member to the
    // control.
    m_strText = text;
    UpdateData(FALSE);
}

void CProgres2Dlg::SetTextFromId(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        text.Empty();
    SetText(text);
}

// The step comes from the last range set. After Start alone the range is 0 to 1 with step 1, so a
// single call fills the bar.
void CProgres2Dlg::StepIt()
{
    m_ctlProgress.StepIt();
    UpdateData(FALSE);
}

void CProgres2Dlg::StepDetail()
{
    m_ctlDetail.StepIt();
    UpdateData(FALSE);
}
