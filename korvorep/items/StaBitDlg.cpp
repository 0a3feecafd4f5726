// The bitmap item's property dialog: every control changes the working copy at once (the file
// edit when it loses the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/StaBitDlg.h"

#include "korvorep/core/ItemServices.h"
#include "korvorep/items/GroupControls.h"
#include "korvorep/items/StaBit.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/PickDialogs.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <memory>

// Edits a working copy of the bitmap item, which the caller owns and copies back after OK.
// OnCommand offers each command to the shared group handler first, then to the item's own
// controls, and leaves the rest to the base class. A change ends in Refresh, so the controls show
// what the item accepted and not what was typed.
CStaBitDlg::CStaBitDlg(CStaBit* working, CWnd* parent)
    : CProperDlg(IDD_REP_BITMAP, parent, CStaBit::kTypeId), m_pItem(working)
{}

void CStaBitDlg::UpdateControls()
{
    CStaBit& item = *m_pItem;
    SetDlgItemText(IDC_REP_BITMAP_FILE, item.m_strFileName);
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckRadioButton(IDC_REP_GROUP_MODE_FIRST, IDC_REP_GROUP_MODE_EVERY,
                     item.m_groupMode ? IDC_REP_GROUP_MODE_EVERY : IDC_REP_GROUP_MODE_FIRST);
}

void CStaBitDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // A clone is moved to the pane's corner with its size kept, so the working copy's place in the
    // report does not change.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    const RECT at{pane.left, pane.top, pane.left + copy->GetRect()->right - copy->GetRect()->left,
                  pane.top + copy->GetRect()->bottom - copy->GetRect()->top};
    copy->SetRect(&at);
    copy->Draw(dc, nullptr, 1);
}

BOOL CStaBitDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CStaBit& item = *m_pItem;
    const bool clicked = code == BN_CLICKED;
    BOOL changed = FALSE;
    if (HandleGroupCommand(*this, {item.m_wGroup, item.m_groupMode, 2}, id, code, changed))
    {
        if (changed)
            Refresh();
        return TRUE;
    }
    switch (id)
    {
    case IDC_REP_BITMAP_FILE: {
        // Other notifications of the edit are swallowed, so a half-typed name is not loaded. A
        // name that cannot be loaded leaves the item alone, and the Refresh below puts the old
        // name back.
        if (code != EN_KILLFOCUS)
            return TRUE;
        CString name;
        GetDlgItemText(IDC_REP_BITMAP_FILE, name);
        item.ApplyFileName(name);
        break;
    }
    case IDC_REP_BITMAP_BROWSE: {
        if (!clicked)
            return TRUE;
        // The dialog starts from the present name; when it is cancelled the item is not touched.
        CString name = item.m_strFileName;
        if (PickBitmapFile(this, name))
            item.ApplyFileName(name);
        break;
    }
    case IDC_REP_BK_COLOUR:
        if (!clicked)
            return TRUE;
        PickColor(this, item.m_bkColour);
        break;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
