// The frame's property dialog: every control changes the working copy at once (edits when they
// lose the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/RamecDlg.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/items/GroupControls.h"
#include "korvorep/items/LineLookControls.h"
#include "korvorep/items/Ramec.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <memory>

// Ties the controls of the dialog to the CRamec passed in, which it points to and does not own. A
// command goes first to the shared group and line look handlers, then to the width case, and last
// to the base class. An accepted change is written straight into the item, and Refresh then brings
// the controls and the preview up to date from it.
CRamecDlg::CRamecDlg(CRamec* working, CWnd* parent)
    : CProperDlg(IDD_REP_FRAME, parent, CRamec::kTypeId), m_pItem(working)
{}

void CRamecDlg::UpdateControls()
{
    CRamec& item = *m_pItem;
    SetDlgItemInt(IDC_REP_LINE_WIDTH, item.m_width, FALSE);
    // The cast to SHORT keeps the sign, so a group of 0xFFFF is shown as -1 and not as 65535.
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    for (int id = IDC_REP_GROUP_MODE_FIRST; id <= IDC_REP_GROUP_MODE_THIRD; ++id)
        CheckDlgButton(id, id - IDC_REP_GROUP_MODE_FIRST == item.m_groupMode ? BST_CHECKED : BST_UNCHECKED);
    FillLineLookControls(*this, item.m_transparent, item.m_style, item.m_width);
}

void CRamecDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // A clone is drawn because its rectangle has to become the pane's; the working copy keeps its
    // own position and size.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CRamecDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CRamec& item = *m_pItem;
    const bool left = code == EN_KILLFOCUS;
    BOOL changed = FALSE;
    if (HandleGroupCommand(*this, {item.m_wGroup, item.m_groupMode, 3}, id, code, changed) ||
        HandleLineLookCommand(*this, item.m_transparent, item.m_style, item.m_bkColour, item.m_lineColour, id,
                              code, changed))
    {
        if (changed)
            Refresh();
        return TRUE;
    }
    switch (id)
    {
    case IDC_REP_LINE_WIDTH:
        // Filling the edit sends notifications too, so only the loss of focus is acted on; a
        // refresh at each change would set off the next one.
        if (!left)
            return TRUE;
        ReadClampedDlgWord(this, IDC_REP_LINE_WIDTH, item.m_width, FALSE, 1, CRamec::kMaxWidth);
        break;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
