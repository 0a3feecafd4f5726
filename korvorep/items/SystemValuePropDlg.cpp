// The system value field's property dialog: every control changes the working copy at once
// (edits when they lose the focus); then the controls are filled again and the preview
// repainted.
#include "korvorep/items/SystemValuePropDlg.h"

#include "korvorep/items/SystemValue.h"
#include "korvorep/items/TextFieldControls.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <memory>

// Edits a working copy of the system value field. OnCommand offers each command to the handler
// shared by the text fields, then takes the fact buttons itself and leaves the rest to the base
// class. UpdateControls derives every control from the item, including which ones are enabled, so
// a change to the item must be followed by Refresh to keep the dialog in step.
CSystemValuePropDlg::CSystemValuePropDlg(CSystemValue* working, CWnd* parent)
    : CProperDlg(IDD_REP_SYSTEM_VALUE, parent, CSystemValue::kTypeId), m_pItem(working)
{}

// These are the facts for which FormatFact looks at the mask. A change to its cases needs the same
// change here, or the mask controls are enabled for the wrong facts.
BOOL CSystemValuePropDlg::FactTakesMask(WORD fact)
{
    return fact == 0 || fact == 1 || fact == 3 || fact == 4 || fact == 6;
}

void CSystemValuePropDlg::UpdateControls()
{
    CSystemValue& item = *m_pItem;
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    // The stored form has two bits for an alignment, so 3 can be loaded; the remainder keeps the
    // chosen id inside the group of three buttons, and 3 selects the first.
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    // A fact that no button shows (a damaged document) leaves every button clear.
    for (int id = IDC_REP_FACT_FIRST; id <= IDC_REP_FACT_LAST; ++id)
        CheckDlgButton(id, id - IDC_REP_FACT_FIRST == item.m_shownFact ? BST_CHECKED : BST_UNCHECKED);
    const BOOL maskable = FactTakesMask(item.m_shownFact);
    if (CWnd* control = GetDlgItem(IDC_REP_USE_MASK))
        control->EnableWindow(maskable);
    // The mask text needs both a fact that takes a mask and the mask switched on. A disabled
    // control keeps its setting, which returns when a suitable fact is chosen.
    if (CWnd* control = GetDlgItem(IDC_REP_MASK))
        control->EnableWindow(maskable && item.m_useMask);
    if (CWnd* control = GetDlgItem(IDC_REP_BK_COLOUR))
        control->EnableWindow(!item.m_transparent);
}

void CSystemValuePropDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // The clone fills the whole pane while the working copy keeps its rectangle. Since Draw paints
    // the type name, the preview shows the look and not the chosen fact.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CSystemValuePropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CSystemValue& item = *m_pItem;
    const TextFieldSettings settings{item.m_useMask,     item.m_strMask,
                                     item.m_transparent, item.m_bkColour,
                                     item.m_textColour,  item.m_logFont,
                                     item.m_fontHeight,  item.m_fontWidth,
                                     item.m_rect,        item.m_fontIndex,
                                     item.m_hAlign,      item.m_vAlign,
                                     item.m_wGroup,      0};
    if (HandleTextFieldCommand(*this, settings, id, code, [this] { Refresh(); }))
        return TRUE;
    // The fact buttons' ids must run without gaps in the order of the facts, because the offset
    // from the first id is the fact itself: the seventh button sets fact 6.
    if (id >= IDC_REP_FACT_FIRST && id <= IDC_REP_FACT_LAST)
    {
        if (code == BN_CLICKED)
        {
            item.m_shownFact = static_cast<WORD>(id - IDC_REP_FACT_FIRST);
            Refresh();
        }
        // Other notifications of these buttons count as handled and do not reach the base class.
        return TRUE;
    }
    return CProperDlg::OnCommand(wParam, lParam);
}
