// The minimum/maximum field's property dialog: every control changes the working copy at once
// (edits when they lose the focus); then the controls are filled again and the preview
// repainted.
#include "korvorep/items/MinMaxValueDlg.h"

#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/ConditionControls.h"
#include "korvorep/items/MinMaxValue.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/VariableChoice.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <algorithm>
#include <cstdio>
#include <memory>

CMinMaxValueDlg::CMinMaxValueDlg(CMinMaxValue* working, CWnd* parent)
    : CProperDlg(IDD_REP_MIN_MAX, parent, CMinMaxValue::kTypeId), m_pItem(working)
{}

// Works from the item alone and never reads a control back, so an entry that was clamped or
// refused is replaced by the value in force.
void CMinMaxValueDlg::UpdateControls()
{
    CMinMaxValue& item = *m_pItem;
    FillConditionControls(*this, {item.m_cond, item.m_altFormat, item.m_digits, item.m_decimals});
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    // The cast through SHORT keeps the sign: a group of 0xFFFF is shown as -1.
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_PERIODIC, item.m_periodic ? BST_CHECKED : BST_UNCHECKED);
    // The remainders keep each id inside its button group, whatever the item holds: a row mode of
    // 6 ticks the second button. The ids must follow the order of the values.
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    CheckRadioButton(IDC_REP_ROW_DATE, IDC_REP_ROW_PREVIOUS, IDC_REP_ROW_DATE + (item.m_rowMode % 5));
    SetDlgItemText(IDC_REP_ROW_PERIOD, CLocaleTimeSpan(item.m_period).FormatSpan(FALSE, TRUE, TRUE, FALSE));
    SetDlgItemText(IDC_REP_MAX_DURATION,
                   CLocaleTimeSpan(item.m_maxDuration).FormatSpan(FALSE, TRUE, TRUE, FALSE));
    SetDlgItemInt(IDC_REP_CATCH_WINDOW, item.m_catchWindow, FALSE);

    const BOOL mask = item.m_useMask != 0;
    // The row kind is a fixed text that GetRowText() never passes through the mask.
    const BOOL maskable = item.m_rowMode != CMinMaxValue::kModeKind;
    for (int id : {IDC_REP_ROW_PERIOD, IDC_REP_CATCH_WINDOW, IDC_REP_MAX_DURATION})
        EnableControl(*this, id, item.m_periodic != 0);
    EnableControl(*this, IDC_REP_DECIMALS, item.IsFloat() && !mask);
    EnableControl(*this, IDC_REP_DIGITS, !item.IsFloat() && !mask);
    EnableControl(*this, IDC_REP_BK_COLOUR, !item.m_transparent);
    EnableControl(*this, IDC_REP_ALT_FORMAT, !mask);
    EnableControl(*this, IDC_REP_USE_MASK, maskable);
    EnableControl(*this, IDC_REP_MASK, maskable && mask);
    // Without a registered chooser there is nothing to pick a variable with, so the button is
    // disabled.
    EnableControl(*this, IDC_REP_VARIABLE, CSeam<ReportVariableChooser>::Get() != nullptr);
}

void CMinMaxValueDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // Drawn from a clone, because SetRect() would otherwise move the edited item to the preview
    // pane.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CMinMaxValueDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CMinMaxValue& item = *m_pItem;
    // The shared handlers go first and take their own commands; only what they leave reaches the
    // switch below.
    if (HandleTextFieldCommand(*this, TextFieldSettingsOf(item, 1), id, code, [this] { Refresh(); }))
        return TRUE;
    BOOL changed = FALSE;
    if (HandleConditionCommand(*this, {item.m_cond, item.m_altFormat, item.m_digits, item.m_decimals}, id,
                               code, changed))
    {
        // A change lasts no time: its periodic rows need a duration of at least a second.
        if (changed && id == IDC_REP_COND_CHANGE && item.m_periodic && item.m_maxDuration == 0)
            item.m_maxDuration = 1;
        if (changed)
            Refresh();
        return TRUE;
    }
    const bool clicked = code == BN_CLICKED;
    // Refresh() writes the edits anew, so acting on each keystroke would overwrite half-typed
    // text.
    const bool left = code == EN_KILLFOCUS;
    switch (id)
    {
    case IDC_REP_VARIABLE: {
        if (!clicked)
            return TRUE;
        ChooseItemVariable(*this, item);
        break;
    }
    case IDC_REP_CATCH_WINDOW: {
        if (!left)
            return TRUE;
        CString text;
        GetDlgItemText(IDC_REP_CATCH_WINDOW, text);
        int value = 0;
        // Text without a leading number keeps the old window, which the refresh then shows again.
        // Numbers are clamped: 45 becomes 30 and -3 becomes 0.
        if (std::sscanf(text, "%d", &value) == 1)
            item.m_catchWindow =
                static_cast<WORD>(std::clamp(value, 0, static_cast<int>(CMinMaxValue::kMaxCatchWindow)));
        break;
    }
    case IDC_REP_ROW_DATE:
    case IDC_REP_ROW_TIME:
    case IDC_REP_ROW_VALUE:
    case IDC_REP_ROW_KIND:
    case IDC_REP_ROW_PREVIOUS:
        if (!clicked)
            return TRUE;
        // The button ids must run in the order of the kMode constants: the third button gives 2,
        // kModeValue.
        item.m_rowMode = static_cast<WORD>(id - IDC_REP_ROW_DATE);
        break;
    case IDC_REP_PERIODIC:
        if (!clicked)
            return TRUE;
        item.m_periodic = item.m_periodic ? 0 : 1;
        break;
    case IDC_REP_ROW_PERIOD: {
        if (!left)
            return TRUE;
        LONGLONG seconds = 0;
        if (ReadDurationEdit(*this, IDC_REP_ROW_PERIOD, seconds))
            item.m_period = static_cast<WORD>(std::clamp<LONGLONG>(seconds, 1, CMinMaxValue::kMaxPeriod));
        break;
    }
    case IDC_REP_MAX_DURATION: {
        if (!left)
            return TRUE;
        LONGLONG seconds = 0;
        if (ReadDurationEdit(*this, IDC_REP_MAX_DURATION, seconds))
        {
            item.m_maxDuration =
                static_cast<WORD>(std::clamp<LONGLONG>(seconds, 0, CMinMaxValue::kMaxPeriod));
            // Here 0 is allowed and means no limit, except for a change, whose samples would end
            // at the first quiet record; it gets at least one second.
            if (item.m_cond.condition == ItemCondition::kChange && item.m_maxDuration == 0)
                item.m_maxDuration = 1;
        }
        break;
    }
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    // Reached by every case that handled its click or lost focus, even if the value stayed the
    // same; other notifications have returned before.
    Refresh();
    return TRUE;
}
