// The property dialogs' base: caption, preview pane and refresh after each change.
#include "korvorep/items/ProperDlg.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Paint.h"

BEGIN_MESSAGE_MAP(CPreviewPane, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CPreviewPane::OnPaint()
{
    CPaintDC dc(this);
    CRect pane;
    GetClientRect(&pane);
    dc.FillRect(&pane, CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH))));
    if (m_pOwner)
        m_pOwner->DrawPreview(&dc, pane);
}

CProperDlg::CProperDlg(UINT templateId, CWnd* parent, int typeId)
    : CDialog(templateId, parent), m_typeId(typeId)
{}

BOOL CProperDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (GetDlgItem(IDC_REP_PREVIEW) && m_pane.SubclassDlgItem(IDC_REP_PREVIEW, this))
        m_pane.m_pOwner = this;
    UpdateControls();
    if (m_typeId != 0)
    {
        CString caption;
        CString suffix;
        caption.LoadString(static_cast<UINT>(m_typeId));
        suffix.LoadString(IDS_REP_PROPERTIES_SUFFIX);
        SetWindowText(caption + suffix);
    }
    return TRUE;
}

void CProperDlg::DrawPreview(CDC*, const RECT&) {}

void CProperDlg::UpdateControls() {}

void CProperDlg::RefreshPreview()
{
    if (m_pane.m_hWnd)
        m_pane.Invalidate(TRUE);
}

void CProperDlg::Refresh()
{
    UpdateControls();
    RefreshPreview();
}
