// CProgresDlg: the one-bar progress dialog over its template.
#include "korvo/tools/ProgresDlg.h"

#include "lang/Resource.h"

#include "platform/ui/DataExchange.h"

// The header spells the id out as a plain number, so its users do not need lang/Resource.h; the
// build stops here if the two drift apart.
static_assert(CProgresDlg::kTemplateId == IDD_PROGRESS);

CProgresDlg::CProgresDlg(CWnd* parent) : CDialog(static_cast<UINT>(IDD_PROGRESS), parent)
{
    // Creation already runs OnInitDialog and the first data exchange; both find m_ctlProgress and
    // m_strText constructed, because members are ready before this body starts.
    CDialog::Create(static_cast<UINT>(IDD_PROGRESS), parent);
}

void CProgresDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_PROGRESS_BAR, m_ctlProgress);
    DDX_Text(dx, IDC_PROGRESS_TEXT, m_strText);
}

BOOL CProgresDlg::OnInitDialog()
{
    // The base call runs the exchange that attaches m_ctlProgress to the bar, so nothing may use
    // the bar before it.
    CDialog::OnInitDialog();
    return TRUE;
}

void CProgresDlg::Start()
{
    CenterWindow();
    ShowWindow(SW_SHOW);
    m_ctlProgress.SetRange32(0, 1);
    m_ctlProgress.SetStep(1);
    m_ctlProgress.SetPos(0);
    UpdateData(FALSE);
    UpdateData(FALSE);
}

void CProgresDlg::SetRange(int lower, int upper, int step)
{
    // 32 bits: a range of more than 65535 items counts right.
    m_ctlProgress.SetRange32(lower, upper);
    m_ctlProgress.SetStep(step);
    m_ctlProgress.SetPos(lower);
    UpdateData(FALSE);
}

void CProgresDlg::SetText(const CString& text)
{
    m_strText = text;
    UpdateData(FALSE);
}

void CProgresDlg::SetTextFromId(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        text.Empty();
    SetText(text);
}

void CProgresDlg::StepIt()
{
    // Moves by the step last set: after SetRange(0, 200, 5) the bar is full after 40 calls.
    m_ctlProgress.StepIt();
    UpdateData(FALSE);
}
