// The line object's property dialog.
#include "korvo/objects/detail/CaraPropDlg.h"

#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"
#include "lang/ids/Screens.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <memory>

// Edits a clone of the line made at construction, so the handlers leave the object passed in
// untouched. OnCommand sends a finished width edit to HandleWidth and other commands to
// HandleClick, and UpdateControls fills the controls from the clone. Style and direction share one
// byte, width and the transparent bit another, so each handler replaces its own bits and keeps the
// rest.
IMPLEMENT_DYNAMIC(CCaraPropDlg, CProperDlg)

CCaraPropDlg::CCaraPropDlg(const CCara& line, int mode, CWnd* parent)
    : CProperDlg(IDD_LINE_PROPERTIES, parent, mode, static_cast<UINT>(line.GetTypeId())),
      m_pLine(static_cast<CCara*>(line.Clone()))
{}

CCaraPropDlg::~CCaraPropDlg()
{
    // The dialog owns the clone. GetWorkingCopy only lends the pointer, which must not be used
    // once the dialog is gone.
    delete m_pLine;
}

CKisRect* CCaraPropDlg::GetWorkingCopy()
{
    return m_pLine;
}

void CCaraPropDlg::DrawPreview(CDC* dc, const RECT& rect)
{
    // SetLineEnds rewrites the direction and the rectangles, so the level preview line is set on a
    // second clone and the working copy keeps its own ends.
    std::unique_ptr<CCara> clone(static_cast<CCara*>(m_pLine->Clone()));
    const LONG middle = (rect.top + rect.bottom) / 2;
    clone->SetLineEnds(CPoint(rect.left, middle), CPoint(rect.right, middle));
    const POINT origin{0, 0};
    clone->Draw(dc, &origin, nullptr, 0.0f);
}

void CCaraPropDlg::UpdateControls()
{
    const CCara& line = *m_pLine;
    const int style = line.GetPenStyle();
    const BOOL transparent = (line.m_nWidth & CCara::kTransparent) != 0;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    SetDlgItemInt(IDC_LINE_WIDTH, static_cast<UINT>(line.GetLineWidth()), FALSE);
    // The radio ids follow the pen styles in order, so style 2 checks IDC_LINE_SOLID + 2; a stored
    // style of 5 to 63 checks none.
    CheckRadioButton(IDC_LINE_SOLID, IDC_LINE_DASH_DOT_DOT, style <= 4 ? IDC_LINE_SOLID + style : 0);
    CheckDlgButton(IDC_LINE_TRANSPARENT_GAPS, transparent);
    // Only a one-pixel pen is dashed; the gaps matter only for a dashed one.
    const BOOL thin = line.GetLineWidth() < 2;
    for (int id = IDC_LINE_SOLID; id <= IDC_LINE_DASH_DOT_DOT; ++id)
        EnableItem(id, thin);
    EnableItem(IDC_LINE_TRANSPARENT_GAPS, thin && style != PS_SOLID);
    EnableItem(IDC_LINE_GAP_COLOR, thin && style != PS_SOLID && !transparent);
}

BOOL CCaraPropDlg::HandleClick(int id)
{
    CCara& line = *m_pLine;
    if (id >= IDC_LINE_SOLID && id <= IDC_LINE_DASH_DOT_DOT)
    {
        // Replaces the low six bits only: 0x82 (direction 2, style 2) with the button for style 1
        // becomes 0x81.
        line.m_nStyle = static_cast<BYTE>((line.m_nStyle & ~CCara::kStyleMask) | (id - IDC_LINE_SOLID));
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
        line.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_LINE_TRANSPARENT_GAPS:
        line.m_nWidth ^= CCara::kTransparent;
        return TRUE;
    case IDC_LINE_GAP_COLOR:
        PickColor(this, line.m_crBackground);
        return TRUE;
    case IDC_LINE_COLOR:
        PickColor(this, line.m_crLine);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CCaraPropDlg::HandleWidth()
{
    CCara& line = *m_pLine;
    // No number counts as 0, which becomes 1. The ends stay where they are; the rectangle
    // follows the new margin.
    const UINT number = GetDlgItemInt(IDC_LINE_WIDTH, nullptr, FALSE);
    const UINT width = std::clamp<UINT>(number, 1, CCara::kMaxLineWidth);
    CPoint start;
    CPoint end;
    // The ends must be read before the width changes, since they are inset by the margin of the
    // current width. Going from width 1 to 10 takes the margin from 1 to 6, so the rectangle grows
    // by 5 on each side.
    line.GetLineEnds(start, end);
    line.m_nWidth = static_cast<BYTE>((line.m_nWidth & CCara::kTransparent) | width);
    line.SetLineEnds(start, end);
    return TRUE;
}

BOOL CCaraPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, LOWORD(wParam) == IDC_LINE_WIDTH, [this](int) { return HandleWidth(); },
        [this](int item) { return HandleClick(item); });
}
