// The zoom dialog of the page view.
#include "korvo/screens/SetZoomDialog.h"

#include "korvo/screens/KorvolibView.h"
#include "korvo/util/NumberText.h"
#include "lang/Resource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <algorithm>
#include <cmath>

// Keeps the zoom settings in the public members and treats the controls as a display of them. A
// click flips a flag and UpdateControls then sets checks and enabling from the flags, while the
// factor is taken when its edit loses the focus and once more on OK. The members change at once,
// not only on OK.
CSetZoomDialog::CSetZoomDialog(CWnd* parent) : CDialog(IDD_SET_ZOOM, parent) {}

BOOL CSetZoomDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemFloat(this, IDC_ZOOM_FACTOR, m_fFactor);
    UpdateControls();
    return TRUE;
}

void CSetZoomDialog::UpdateControls()
{
    CheckDlgButton(IDC_ZOOM_ON, m_bZoom ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ZOOM_FIT_WINDOW, m_bFit ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_ZOOM_OPTION, m_bOption ? BST_CHECKED : BST_UNCHECKED);
    if (CWnd* fit = GetDlgItem(IDC_ZOOM_FIT_WINDOW))
        fit->EnableWindow(m_bZoom);
    // A typed factor has no use while zoom is off or the window's size sets it. Disabling leaves
    // the stored values as they are.
    const BOOL factorApplies = m_bZoom && !m_bFit;
    if (CWnd* option = GetDlgItem(IDC_ZOOM_OPTION))
        option->EnableWindow(factorApplies);
    if (CWnd* factor = GetDlgItem(IDC_ZOOM_FACTOR))
        factor->EnableWindow(factorApplies);
}

void CSetZoomDialog::TakeFactor()
{
    float value = m_fFactor;
    // "nan" reads as a number but is none; it would stay between no limits.
    if (GetDlgItemFloat(this, IDC_ZOOM_FACTOR, &value) && !std::isnan(value))
        m_fFactor = std::clamp(value, CKorvolibView::kMinZoom, CKorvolibView::kMaxZoom);
    // Written back in every case, so the edit shows the factor really held: a number above the
    // upper limit is replaced by that limit, and unreadable text by the old factor.
    SetDlgItemFloat(this, IDC_ZOOM_FACTOR, m_fFactor);
}

BOOL CSetZoomDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == BN_CLICKED)
    {
        switch (id)
        {
        case IDC_ZOOM_ON:
            // The flag is flipped rather than read from the button; UpdateControls then makes the
            // check mark agree with it.
            m_bZoom = !m_bZoom;
            UpdateControls();
            return TRUE;
        case IDC_ZOOM_FIT_WINDOW:
            m_bFit = !m_bFit;
            UpdateControls();
            return TRUE;
        case IDC_ZOOM_OPTION:
            m_bOption = !m_bOption;
            UpdateControls();
            return TRUE;
        default:
            break;
        }
    }
    else if (code == EN_KILLFOCUS && id == IDC_ZOOM_FACTOR)
    {
        TakeFactor();
        UpdateControls();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CSetZoomDialog::OnOK()
{
    // Has to precede the base call, which ends the dialog.
    TakeFactor();
    CDialog::OnOK();
}
