// The property dialog base: the preview pane, the title, the lock of a project that may not be
// changed, and the steps every object dialog shares after a command.
#include "korvo/objects/ProperDlg.h"

#include "korvo/objects/KisRect.h"
#include "korvo/objects/ObjectLinks.h"
#include "lang/ids/Objects.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"

#include <cstring>
#include <memory>

// Runs what the property dialogs share, from setup to closing. A command enters RouteCommand,
// which lets the derived dialog change its working copy and then calls ControlsChanged to refill
// the controls and paint the preview. The preview is drawn on the dialog's own context and again
// in the pane's paint handler, both times through the virtual DrawPreview. EndWithOk sends the
// focused edit field through the same route before it closes the dialog.
IMPLEMENT_DYNAMIC(InstanceWnd, CStatic)

BEGIN_MESSAGE_MAP(InstanceWnd, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace
{
// Fills a rectangle with the light grey stock brush; the brush selected before comes back.
void FillLightGrey(CDC* dc, const RECT& rect)
{
    CGdiObject* old = dc->SelectStockObject(LTGRAY_BRUSH);
    dc->PatBlt(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY);
    if (old)
        dc->SelectObject(old);
}
} // namespace

void InstanceWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    const RECT pane{0, 0, client.right - client.left, client.bottom - client.top};
    FillLightGrey(&dc, pane);
    // Under any other kind of parent the pane stays plain grey.
    if (auto* dialog = dynamic_cast<CProperDlg*>(GetParent()))
        dialog->DrawPreview(&dc, pane);
}

IMPLEMENT_DYNAMIC(CProperDlg, CDialog)

CProperDlg::CProperDlg(UINT templateId, CWnd* parent, int editMode, UINT titleId)
    : CDialog(templateId, parent), m_nEditMode(editMode), m_nTitleId(titleId)
{}

CProperDlg::~CProperDlg()
{
    // The control must be detached while m_preview still exists, or its messages would go to a
    // destroyed object.
    if (m_preview.m_hWnd)
        m_preview.UnsubclassWindow();
}

BOOL CProperDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_preview.SubclassDlgItem(IDC_PREVIEW, this);
    UpdateControls();
    if (m_nTitleId != 0)
    {
        CString name;
        CString suffix;
        // The object dialogs pass their type id as the title id, so the string numbered 2004 has
        // to be the connector's name.
        name.LoadString(m_nTitleId);
        suffix.LoadString(IDS_PROPERTIES_TITLE);
        SetWindowText(name + suffix);
    }
    if (!IsProjectChangeAllowed())
    {
        // The button's state is the lock itself: IsOkAllowed asks the button, not the project, so
        // enabling it elsewhere would let EndWithOk through.
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->EnableWindow(FALSE);
    }
    return TRUE;
}

CKisRect* CProperDlg::GetWorkingCopy()
{
    return m_workingCopy.get();
}

void CProperDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    CKisRect* object = GetWorkingCopy();
    std::unique_ptr<CKisRect> clone(object ? object->Clone() : nullptr);
    if (!clone)
        return;
    // SetRect acts on the clone; on the working copy it would overwrite the object's real position
    // and size.
    clone->SetRect(rect);
    const POINT origin{0, 0};
    clone->Draw(dc, &origin, nullptr, 0.0f);
}

void CProperDlg::DrawPreviewWithMetrics(CDC* dc, const RECT& rect)
{
    CKisRect* object = GetWorkingCopy();
    std::unique_ptr<CKisRect> clone(object ? object->Clone() : nullptr);
    if (!clone)
        return;
    clone->SetRect(rect);
    // This has to follow SetRect, so that the metrics fit the pane's rectangle.
    clone->RecalcMetrics();
    const POINT origin{0, 0};
    clone->Draw(dc, &origin, nullptr, 0.0f);
}

void CProperDlg::UpdateControls() {}

void CProperDlg::PaintPreview(CDC* dc)
{
    CWnd* pane = GetDlgItem(IDC_PREVIEW);
    if (!pane || !dc)
        return;
    RECT rect;
    pane->GetWindowRect(&rect);
    // GetWindowRect gives screen coordinates, while `dc` draws in the dialog's client area.
    ScreenToClient(&rect);
    FillLightGrey(dc, rect);
    DrawPreview(dc, rect);
    // The pane is a window of its own above the dialog's picture here: it shows the same
    // preview from its own paint.
    if (m_preview.m_hWnd)
    {
        // No background erase is asked for, since OnPaint fills the whole pane; UpdateWindow then
        // paints at once.
        m_preview.Invalidate(FALSE);
        m_preview.UpdateWindow();
    }
}

void CProperDlg::PaintPreview()
{
    CClientDC dc(this);
    PaintPreview(&dc);
}

void CProperDlg::ControlsChanged()
{
    // Disabling the focused field can send EN_KILLFOCUS back into RouteCommand during the refill.
    // Without the flag, editDone would run again and start a second refill inside this one.
    m_updating = TRUE;
    UpdateControls();
    m_updating = FALSE;
    PaintPreview();
}

void CProperDlg::EnableItem(int id, BOOL on)
{
    if (CWnd* item = GetDlgItem(id))
        item->EnableWindow(on);
}

BOOL CProperDlg::RouteCommand(WPARAM wParam, LPARAM lParam, BOOL editField,
                              const std::function<BOOL(int)>& editDone, const std::function<BOOL(int)>& click)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    BOOL handled;
    if (editField)
    {
        if (code != EN_KILLFOCUS)
            return FALSE;
        if (IsUpdatingControls())
            return TRUE;
        handled = editDone(id);
    }
    else
    {
        if (code != BN_CLICKED)
            return CDialog::OnCommand(wParam, lParam);
        handled = click(id);
    }
    if (!handled)
        return CDialog::OnCommand(wParam, lParam);
    // The handler may have closed the window, so the controls are touched only while it still
    // exists.
    if (::IsWindow(m_hWnd))
        ControlsChanged();
    return TRUE;
}

void CommitFocusedEdit(CWnd* dialog)
{
    const HWND focus = ::GetFocus();
    // Only direct children count: the edit inside a combo box has the combo box as its parent and
    // is passed over.
    if (!dialog || !focus || ::GetParent(focus) != dialog->m_hWnd)
        return;
    char className[16] = {};
    ::GetClassName(focus, className, sizeof className);
    if (std::strcmp(className, "Edit") != 0)
        return;
    // SendMessage returns only after the dialog has handled the notification, so the value is
    // already in the working copy when the caller goes on.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(focus), EN_KILLFOCUS),
                        reinterpret_cast<LPARAM>(focus));
}

BOOL CProperDlg::IsOkAllowed() const
{
    CWnd* ok = GetDlgItem(IDOK);
    // A dialog without an OK button counts as allowed.
    return !ok || ok->IsWindowEnabled();
}

void CProperDlg::EndWithOk(const std::function<void()>& beforeEnd)
{
    if (!IsOkAllowed())
        return;
    // The pending text is taken first, so that `beforeEnd` sees the value typed last.
    CommitFocusedEdit();
    if (beforeEnd)
        beforeEnd();
    EndDialog(1);
}

void CProperDlg::EndWithCancel()
{
    EndDialog(0);
}
