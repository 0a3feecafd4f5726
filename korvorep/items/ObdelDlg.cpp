// The rectangle's property dialog: every control changes the working copy at once (edits when
// they lose the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/ObdelDlg.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/items/GroupControls.h"
#include "korvorep/items/Obdel.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <iterator>
#include <memory>

namespace
{
// The fill buttons and the hatch each stands for (the two diagonals' buttons lie crosswise).
struct FillButton
{
    int id;
    WORD hatch;
};
constexpr FillButton kFills[] = {
    {IDC_REP_FILL_SOLID, CObdel::kSolid},    {IDC_REP_HATCH_HORIZONTAL, HS_HORIZONTAL},
    {IDC_REP_HATCH_VERTICAL, HS_VERTICAL},   {IDC_REP_HATCH_BDIAGONAL, HS_BDIAGONAL},
    {IDC_REP_HATCH_FDIAGONAL, HS_FDIAGONAL}, {IDC_REP_HATCH_CROSS, HS_CROSS},
    {IDC_REP_HATCH_DIAGCROSS, HS_DIAGCROSS},
};
} // namespace

CObdelDlg::CObdelDlg(CObdel* working, CWnd* parent)
    : CProperDlg(IDD_REP_RECTANGLE, parent, CObdel::kTypeId), m_pItem(working)
{}

void CObdelDlg::UpdateControls()
{
    CObdel& item = *m_pItem;
    for (const FillButton& fill : kFills)
        CheckDlgButton(fill.id, fill.hatch == item.m_hatch ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_OUTLINE_FLAG, item.m_outline ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_ROUNDED, item.m_rounded ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    for (int id = IDC_REP_GROUP_MODE_FIRST; id <= IDC_REP_GROUP_MODE_THIRD; ++id)
        CheckDlgButton(id, id - IDC_REP_GROUP_MODE_FIRST == item.m_groupMode ? BST_CHECKED : BST_UNCHECKED);
    // Only an opaque hatch shows the background between its lines.
    if (CWnd* control = GetDlgItem(IDC_REP_BK_COLOUR))
        control->EnableWindow(item.m_hatch != CObdel::kSolid && !item.m_transparent);
}

void CObdelDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CObdelDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CObdel& item = *m_pItem;
    const bool clicked = code == BN_CLICKED;
    for (const FillButton& fill : kFills)
    {
        if (static_cast<int>(id) != fill.id)
            continue;
        if (!clicked)
            return TRUE;
        item.m_hatch = fill.hatch;
        Refresh();
        return TRUE;
    }
    BOOL changed = FALSE;
    if (HandleGroupCommand(*this, {item.m_wGroup, item.m_groupMode, 3}, id, code, changed))
    {
        if (changed)
            Refresh();
        return TRUE;
    }
    switch (id)
    {
    case IDC_REP_TRANSPARENT:
    case IDC_REP_OUTLINE_FLAG:
    case IDC_REP_ROUNDED: {
        if (!clicked)
            return TRUE;
        LONG& flag = id == IDC_REP_TRANSPARENT    ? item.m_transparent
                     : id == IDC_REP_OUTLINE_FLAG ? item.m_outline
                                                  : item.m_rounded;
        flag = flag ? 0 : 1;
        break;
    }
    case IDC_REP_BK_COLOUR:
        if (!clicked)
            return TRUE;
        PickColor(this, item.m_bkColour);
        break;
    case IDC_REP_TEXT_COLOUR:
        if (!clicked)
            return TRUE;
        PickColor(this, item.m_colour);
        break;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
