// The explanation of an event.
#include "korvo/events/detail/ExplanationDlg.h"

#include "lang/ids/Events.h"

// The constructor turns a null text into an empty one, and OnInitDialog writes it into the text
// control once the controls exist.
static_assert(CExplanationDlg::kTemplateId == IDD_EXPLANATION);
static_assert(CExplanationDlg::kTextId == IDC_EXPLANATION_TEXT);

CExplanationDlg::CExplanationDlg(CWnd* parent, const char* text)
    : CDialog(kTemplateId, parent), m_text(text ? text : "")
{}

BOOL CExplanationDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(kTextId, m_text);
    return TRUE;
}
