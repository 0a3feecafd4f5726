// The connector's property dialog.
#include "korvo/objects/detail/PropojPropDlg.h"

#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <memory>

// Edits a connector through a clone that this class holds itself, not through the base's
// TakeWorkingCopy. GetWorkingCopy hands that clone to the base and to the caller, who must take it
// before the dialog object is destroyed. Clicks and the size field change the clone, and
// RouteCommand then refreshes the controls and the preview.
IMPLEMENT_DYNAMIC(CPropojPropDlg, CProperDlg)

CPropojPropDlg::CPropojPropDlg(const CPropoj& connector, int mode, CWnd* parent)
    : CProperDlg(IDD_CONNECTOR, parent, mode, static_cast<UINT>(connector.GetTypeId())),
      m_pConnector(static_cast<CPropoj*>(connector.Clone()))
{}

CPropojPropDlg::~CPropojPropDlg()
{
    // The base's own pointer stays empty in this dialog, so the clone is deleted only here.
    delete m_pConnector;
}

CKisRect* CPropojPropDlg::GetWorkingCopy()
{
    return m_pConnector;
}

void CPropojPropDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    std::unique_ptr<CKisRect> clone(m_pConnector->Clone());
    const int size = m_pConnector->m_nSize;
    // The square is shown at its real size in the pane's corner, not stretched: size 5 at 0,0
    // gives 0,0,5,5.
    clone->SetRect(RECT{rect.left, rect.top, rect.left + size, rect.top + size});
    const POINT origin{0, 0};
    clone->Draw(dc, &origin, nullptr, 0.0f);
}

void CPropojPropDlg::UpdateControls()
{
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    SetDlgItemInt(IDC_CONNECTOR_SIZE, m_pConnector->m_nSize, FALSE);
    // In mode 1 the size is shown but cannot be changed.
    EnableItem(IDC_CONNECTOR_SIZE, m_nEditMode != 1);
}

BOOL CPropojPropDlg::HandleClick(int id)
{
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        m_pConnector->EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_FOREGROUND_COLOR:
        PickColor(this, m_pConnector->m_crColor);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CPropojPropDlg::HandleSize()
{
    // A text that is no number leaves the size as it was.
    BOOL number = FALSE;
    const UINT entered = GetDlgItemInt(IDC_CONNECTOR_SIZE, &number, FALSE);
    if (number)
        m_pConnector->Resize(CPropoj::OddSize(entered));
    // TRUE even when nothing was taken: the refill then writes the valid size over the text, so an
    // entered 8 turns into 7.
    return TRUE;
}

BOOL CPropojPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, LOWORD(wParam) == IDC_CONNECTOR_SIZE, [this](int) { return HandleSize(); },
        [this](int item) { return HandleClick(item); });
}
