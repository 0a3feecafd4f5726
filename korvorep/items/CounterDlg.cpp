// The counter field's property dialog: every control changes the working copy at once (edits
// when they lose the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/CounterDlg.h"

#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/ConditionControls.h"
#include "korvorep/items/Counter.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/VariableChoice.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <memory>

// Ties the dialog's controls to a CCounter that the caller passes in and the dialog only points
// to, so that item has to outlive the dialog. OnCommand offers a command to the text field
// handler, then to the condition handler, and only then looks at its own buttons; what none of
// them takes goes to the base class. UpdateControls carries the item's values to the controls, and
// DrawPreview paints from a clone.
CCounterDlg::CCounterDlg(CCounter* working, CWnd* parent)
    : CProperDlg(IDD_REP_COUNTER, parent, CCounter::kTypeId), m_pItem(working)
{}

void CCounterDlg::UpdateControls()
{
    CCounter& item = *m_pItem;
    // Only a band has a duration to print.
    const BOOL band = item.m_cond.condition == ItemCondition::kBand;
    // This writes to the item, not just to the controls: a time or percentage mode left over from
    // a band condition falls back to the count.
    if (!band)
        item.m_outputMode = CCounter::kOutCount;
    FillConditionControls(*this, {item.m_cond, item.m_altFormat, item.m_digits, item.m_decimals});
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    // The group is kept as an unsigned word but shown signed, so 0xFFFF appears as -1.
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    // The remainder keeps the chosen button inside its group of three whatever the item holds: an
    // alignment of 4 selects the second button.
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    CheckRadioButton(IDC_REP_OUT_COUNT, IDC_REP_OUT_PERCENT, IDC_REP_OUT_COUNT + (item.m_outputMode % 3));
    const BOOL mask = item.m_useMask != 0;
    EnableControl(*this, IDC_REP_OUT_TIME, band);
    EnableControl(*this, IDC_REP_OUT_PERCENT, band);
    EnableControl(*this, IDC_REP_DECIMALS, item.IsFloat() && !mask);
    EnableControl(*this, IDC_REP_DIGITS, !item.IsFloat() && !mask);
    EnableControl(*this, IDC_REP_BK_COLOUR, !item.m_transparent);
    EnableControl(*this, IDC_REP_ALT_FORMAT, !mask);
    EnableControl(*this, IDC_REP_MASK, mask);
    EnableControl(*this, IDC_REP_VARIABLE, CSeam<ReportVariableChooser>::Get() != nullptr);
}

void CCounterDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // SetRect changes the item, so the pane's rectangle goes to a clone and the working copy keeps
    // its own place.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CCounterDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CCounter& item = *m_pItem;
    if (HandleTextFieldCommand(*this, TextFieldSettingsOf(item, 1), id, code, [this] { Refresh(); }))
        return TRUE;
    BOOL changed = FALSE;
    if (HandleConditionCommand(*this, {item.m_cond, item.m_altFormat, item.m_digits, item.m_decimals}, id,
                               code, changed))
    {
        if (changed)
            Refresh();
        return TRUE;
    }
    const bool clicked = code == BN_CLICKED;
    switch (id)
    {
    case IDC_REP_VARIABLE: {
        if (!clicked)
            return TRUE;
        ChooseItemVariable(*this, item);
        break;
    }
    case IDC_REP_OUT_COUNT:
    case IDC_REP_OUT_TIME:
    case IDC_REP_OUT_PERCENT:
        if (!clicked)
            return TRUE;
        // Relies on the three button ids being consecutive and in the order of the output modes.
        item.m_outputMode = static_cast<WORD>(id - IDC_REP_OUT_COUNT);
        break;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
