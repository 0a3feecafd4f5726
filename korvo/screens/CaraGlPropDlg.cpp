// The line item's property dialog.
#include "korvo/screens/CaraGlPropDlg.h"

#include "korvo/screens/OneItem.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"
#include "lang/ids/Screens.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <memory>

// Lets the user edit the pen of a line item directly in the line the dialog was given, so each
// click or typed width changes m_line at once. OnCommand passes commands to RouteCommand with two
// handlers, one for the width field and one for clicks, and UpdateControls derives the control
// states from the line again. Width and the transparent gaps flag share the byte m_nWidth, and the
// style takes up only the masked bits of m_nStyle, so a change to one must keep the other bits.
IMPLEMENT_DYNAMIC(CCaraGlPropDlg, CProperDlg)

CCaraGlPropDlg::CCaraGlPropDlg(CCaraGl& line, CWnd* parent)
    : CProperDlg(IDD_LINE_PROPERTIES, parent, 0, 0), m_line(line)
{}

void CCaraGlPropDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    // SetEndPoints below would move the edited line itself, so the preview works on a clone that
    // goes away on return.
    std::unique_ptr<COneItem> clone(m_line.Clone());
    auto* line = static_cast<CCaraGl*>(clone.get());
    const LONG middle = rect.top + (rect.bottom - rect.top) / 2;
    line->SetEndPoints(CPoint(rect.left, middle), CPoint(rect.right, middle));
    line->Draw(dc);
}

void CCaraGlPropDlg::SetWidth(LONG width)
{
    // Read as an unsigned number: a negative one is beyond the largest width.
    if (width < 0 || width > kMaxWidth)
        width = kMaxWidth;
    else if (width == 0)
        width = 1;
    // Taken before the width changes, since the rectangle's margin depends on the width; setting
    // them again afterwards fits the rectangle to the new margin.
    CPoint first;
    CPoint second;
    m_line.GetEndPoints(first, second);
    // The mask drops the old width and keeps the flag. Without it a change from 3 to 4 would leave
    // 7.
    m_line.m_nWidth = static_cast<BYTE>((m_line.m_nWidth & CCaraGl::kTransparentGaps) | width);
    m_line.SetEndPoints(first, second);
}

void CCaraGlPropDlg::UpdateControls()
{
    const int width = m_line.GetWidth();
    const int style = m_line.m_nStyle & CCaraGl::kStyleMask;
    const BOOL transparentGaps = (m_line.m_nWidth & CCaraGl::kTransparentGaps) != 0;
    const LONG shownWidth = width;
    SetDlgItemValue(this, IDC_LINE_WIDTH, &shownWidth, valueLong);
    // The button ids must follow each other in style order: style 2 checks IDC_LINE_SOLID + 2, the
    // dotted one. A style above 4 passes 0 and leaves no button checked.
    CheckRadioButton(IDC_LINE_SOLID, IDC_LINE_DASH_DOT_DOT, style <= 4 ? IDC_LINE_SOLID + style : 0);
    CheckDlgButton(IDC_LINE_TRANSPARENT_GAPS, transparentGaps);
    // Wide pens are always solid: their style, gaps and gap colour mean nothing.
    const BOOL thin = width < 2;
    for (int id = IDC_LINE_SOLID; id <= IDC_LINE_DASH_DOT_DOT; ++id)
        EnableItem(id, thin);
    EnableItem(IDC_LINE_TRANSPARENT_GAPS, thin && style != PS_SOLID);
    // A dashed line of width 1 with transparent gaps can still have the flag cleared, but its gap
    // colour cannot be chosen until then.
    EnableItem(IDC_LINE_GAP_COLOR, thin && style != PS_SOLID && !transparentGaps);
    EnableItem(IDC_LAYOUT_FLAGS, FALSE);
}

BOOL CCaraGlPropDlg::HandleClick(int id)
{
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LINE_SOLID:
    case IDC_LINE_DASH:
    case IDC_LINE_DOT:
    case IDC_LINE_DASH_DOT:
    case IDC_LINE_DASH_DOT_DOT:
        m_line.m_nStyle = static_cast<BYTE>((m_line.m_nStyle & ~CCaraGl::kStyleMask) | (id - IDC_LINE_SOLID));
        return TRUE;
    case IDC_LINE_TRANSPARENT_GAPS:
        // Flips the flag alone; the width in the same byte stays.
        m_line.m_nWidth ^= CCaraGl::kTransparentGaps;
        return TRUE;
    case IDC_LINE_GAP_COLOR:
        PickColor(this, m_line.m_crGap);
        return TRUE;
    case IDC_LINE_COLOR:
        PickColor(this, m_line.m_crLine);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CCaraGlPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, LOWORD(wParam) == IDC_LINE_WIDTH,
        [this](int id) {
            LONG width = 0;
            // Text that does not read as a number leaves the line's width alone, yet the command
            // still counts as handled.
            if (ReadDlgItemValue(this, id, &width, valueLong))
                SetWidth(width);
            return TRUE;
        },
        [this](int id) { return HandleClick(id); });
}
