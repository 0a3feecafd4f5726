// The arrow's property dialog.
#include "korvo/objects/detail/SipkaPropDlg.h"

#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <memory>

// Edits a working copy of an arrow, so the object itself is not touched while controls change.
// Clicks set the direction, colour and layout flags; edit fields set the size and stroke width.
// UpdateControls shows the copy's state, and DrawPreview paints a further clone of it. The size
// field shows one more than the stored size, and SizeFromField undoes that.
IMPLEMENT_DYNAMIC(CSipkaPropDlg, CProperDlg)

CSipkaPropDlg::CSipkaPropDlg(const CSipka& arrow, int mode, CWnd* parent)
    : CProperDlg(IDD_ARROW, parent, mode, static_cast<UINT>(arrow.GetTypeId())),
      m_pArrow(TakeWorkingCopy(arrow))
{}

WORD CSipkaPropDlg::SizeFromField(UINT number)
{
    // The clamp comes before the subtraction, so an entry of 0 cannot wrap around. Clearing the
    // low bit makes the size even: 8 gives 6, 0 gives 4 and 50 gives 16.
    const UINT shown = std::clamp<UINT>(number, CSipka::kMinSize + 1, CSipka::kMaxSize + 1);
    return static_cast<WORD>((shown - 1) & ~1U);
}

void CSipkaPropDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    // The preview needs its own position, and moving the working copy would change the rectangle
    // that is being edited.
    std::unique_ptr<CKisRect> clone(m_pArrow->Clone());
    const int size = m_pArrow->m_nSize;
    clone->SetRect(RECT{rect.left, rect.top, rect.left + size, rect.top + size});
    const POINT origin{0, 0};
    clone->Draw(dc, &origin, nullptr, 0.0f);
}

void CSipkaPropDlg::UpdateControls()
{
    const CSipka& arrow = *m_pArrow;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    // A stored direction beyond the four checks none.
    CheckRadioButton(IDC_DIRECTION_UP, IDC_DIRECTION_RIGHT,
                     arrow.m_nDirection <= CSipka::kRight ? IDC_DIRECTION_UP + arrow.m_nDirection : 0);
    for (int id = IDC_DIRECTION_UP; id <= IDC_DIRECTION_RIGHT; ++id)
        EnableItem(id, m_nEditMode != 1);
    SetDlgItemInt(IDC_ARROW_SIZE, arrow.m_nSize + 1U, FALSE);
    EnableItem(IDC_ARROW_SIZE, m_nEditMode != 1);
    SetDlgItemInt(IDC_LINE_WIDTH, arrow.m_nLineWidth, FALSE);
}

BOOL CSipkaPropDlg::HandleClick(int id)
{
    CSipka& arrow = *m_pArrow;
    if (id >= IDC_DIRECTION_UP && id <= IDC_DIRECTION_RIGHT)
    {
        // Relies on the four radio button ids being consecutive and in the order of
        // CSipka::Direction.
        arrow.m_nDirection = static_cast<WORD>(id - IDC_DIRECTION_UP);
        return TRUE;
    }
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        arrow.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_FOREGROUND_COLOR:
        PickColor(this, arrow.m_crColor);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CSipkaPropDlg::HandleEdit(int id)
{
    CSipka& arrow = *m_pArrow;
    // Text that is no number counts as 0.
    const UINT number = GetDlgItemInt(id, nullptr, FALSE);
    if (id == IDC_ARROW_SIZE)
    {
        const WORD size = SizeFromField(number);
        arrow.m_nSize = size;
        const RECT& r = arrow.m_rect;
        // The arrow's square follows its size, so the screen and design rectangles are both
        // resized here, with their top left corners kept.
        arrow.m_rect = RECT{r.left, r.top, r.left + size, r.top + size};
        DESIGNRECT& d = arrow.m_rcDesign;
        d.right = static_cast<SHORT>(d.left + size);
        d.bottom = static_cast<SHORT>(d.top + size);
    }
    else
    {
        // An entry of 0 becomes 1, and 9 becomes 5.
        arrow.m_nLineWidth = static_cast<WORD>(std::clamp<UINT>(number, 1, CSipka::kMaxLineWidth));
    }
    return TRUE;
}

BOOL CSipkaPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    return RouteCommand(
        wParam, lParam, id == IDC_ARROW_SIZE || id == IDC_LINE_WIDTH,
        [this](int item) { return HandleEdit(item); }, [this](int item) { return HandleClick(item); });
}
