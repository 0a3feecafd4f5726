// The error counter's property dialog: every control changes the working copy at once (the group
// when its edit loses the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/ErrorCounterDlg.h"

#include "korvorep/items/ConditionControls.h"
#include "korvorep/items/ErrorCounter.h"
#include "korvorep/items/MessageGroupControls.h"
#include "korvorep/items/TextFieldControls.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <memory>

// Edits the caller's CErrorCounter in place. A notification passes down a chain: the shared text
// field handler, the message group handler, the four output buttons and finally the base class;
// the first to know the id ends it. Changes are followed by Refresh, and UpdateControls then shows
// the item's values again.
CErrorCounterDlg::CErrorCounterDlg(CErrorCounter* working, CWnd* parent)
    : CProperDlg(IDD_REP_ERROR_COUNTER, parent, CErrorCounter::kTypeId), m_pItem(working)
{}

void CErrorCounterDlg::UpdateControls()
{
    CErrorCounter& item = *m_pItem;
    // The group list is filled on the first call only; later refreshes leave it alone, while the
    // other controls are set each time.
    if (!m_groupsFilled)
    {
        FillMessageGroupList(*this, item.m_messageGroups);
        m_groupsFilled = TRUE;
    }
    FillClassFilterControls(*this, item.m_classFilter);
    // The four modes 0 to 3 map onto four consecutive ids, and the mask keeps the result among
    // them.
    CheckRadioButton(IDC_REP_MSG_OUT_TEXT, IDC_REP_MSG_OUT_PERCENT,
                     IDC_REP_MSG_OUT_TEXT + (item.m_outputMode & 3));
    // Going through SHORT restores the sign: a group stored as 0xFFFF is shown as -1, not 65535.
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    EnableControl(*this, IDC_REP_BK_COLOUR, !item.m_transparent);
}

void CErrorCounterDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // Works on a clone because the preview needs the pane's rectangle, which must not reach the
    // edited item.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CErrorCounterDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CErrorCounter& item = *m_pItem;
    // The mask slots get members of the dialog, since the counter has none to offer.
    const TextFieldSettings settings{m_noMask,           m_noMaskText,
                                     item.m_transparent, item.m_bkColour,
                                     item.m_textColour,  item.m_logFont,
                                     item.m_fontHeight,  item.m_fontWidth,
                                     item.m_rect,        item.m_fontIndex,
                                     item.m_hAlign,      item.m_vAlign,
                                     item.m_wGroup,      1};
    if (HandleTextFieldCommand(*this, settings, id, code, [this] { Refresh(); }))
        return TRUE;
    BOOL changed = FALSE;
    // The handler may recognise a notification without changing anything; the refresh is then
    // skipped, but the message still counts as handled.
    if (HandleMessageGroupCommand(*this, {item.m_messageGroups, item.m_classFilter}, id, code, changed))
    {
        if (changed)
            Refresh();
        return TRUE;
    }
    switch (id)
    {
    case IDC_REP_MSG_OUT_TEXT:
    case IDC_REP_MSG_OUT_COUNT:
    case IDC_REP_MSG_OUT_TIME:
    case IDC_REP_MSG_OUT_PERCENT:
        if (code != BN_CLICKED)
            return TRUE;
        // Relies on the ids following the order of the kOut constants: text 0, count 1, time 2,
        // percentage 3.
        item.m_outputMode = static_cast<WORD>(id - IDC_REP_MSG_OUT_TEXT);
        break;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
