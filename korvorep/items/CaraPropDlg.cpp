// The line's property dialog: every control changes the working copy at once (edits when they
// lose the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/CaraPropDlg.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/items/Cara.h"
#include "korvorep/items/GroupControls.h"
#include "korvorep/items/LineLookControls.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <memory>

// Shows a line item's settings and writes input straight back into the item m_pItem points to,
// which must outlive the dialog. UpdateControls carries values from the item to the controls.
// OnCommand carries them the other way: it offers each command first to the shared group and line
// look handlers, then deals with the width itself, and calls Refresh after a change. DrawPreview
// draws a clone, so the end points it sets do not reach the edited item.
CCaraPropDlg::CCaraPropDlg(CCara* working, CWnd* parent)
    : CProperDlg(IDD_REP_LINE, parent, CCara::kTypeId), m_pItem(working)
{}

void CCaraPropDlg::UpdateControls()
{
    CCara& item = *m_pItem;
    // The cast through SHORT shows the group signed: 0xFFFF appears as -1, not as 65535.
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    SetDlgItemInt(IDC_REP_LINE_WIDTH, item.m_width, FALSE);
    CheckRadioButton(IDC_REP_GROUP_MODE_FIRST, IDC_REP_GROUP_MODE_EVERY,
                     item.m_groupMode ? IDC_REP_GROUP_MODE_EVERY : IDC_REP_GROUP_MODE_FIRST);
    FillLineLookControls(*this, item.m_transparent, item.m_style, item.m_width);
}

void CCaraPropDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    auto* line = static_cast<CCara*>(copy.get());
    const LONG middle = (pane.top + pane.bottom) / 2;
    line->SetEndPointsAndDesign(POINT{pane.left, middle}, POINT{pane.right, middle});
    line->Draw(dc, nullptr, 1);
}

BOOL CCaraPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CCara& item = *m_pItem;
    const bool left = code == EN_KILLFOCUS;
    BOOL changed = FALSE;
    if (HandleGroupCommand(*this, {item.m_wGroup, item.m_groupMode, 2}, id, code, changed) ||
        HandleLineLookCommand(*this, item.m_transparent, item.m_style, item.m_bkColour, item.m_lineColour, id,
                              code, changed))
    {
        if (changed)
            Refresh();
        return TRUE;
    }
    switch (id)
    {
    case IDC_REP_LINE_WIDTH: {
        // Only losing the focus commits the width, so half-typed numbers stay out of the item.
        if (!left)
            return TRUE;
        WORD width = item.m_width;
        ReadClampedDlgWord(this, IDC_REP_LINE_WIDTH, width, FALSE, 1, CCara::kMaxWidth);
        // The width goes through SetWidth because the rectangle depends on it: width 1 gives an
        // inset of 1, width 6 an inset of 4.
        item.SetWidth(width);
        break;
    }
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
