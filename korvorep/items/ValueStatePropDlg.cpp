// The value state field's property dialog: every control changes the working copy at once
// (edits when they lose the focus, refused values put back); then the controls are filled
// again and the preview repainted.
#include "korvorep/items/ValueStatePropDlg.h"

#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/ValueState.h"
#include "korvorep/items/VariableChoice.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// An id without a control in the dialog is passed over.
void Enable(CWnd& dialog, int id, BOOL enable)
{
    if (CWnd* control = dialog.GetDlgItem(id))
        control->EnableWindow(enable);
}

// A limit as the field's value type shows it: a whole number, or in "%g".
CString LimitText(const CValueState& item, double value)
{
    // Band limits are floats even in a field of longs, so the value first goes through LimitBits
    // to get the field's own type; reading those bits as signed keeps the minus of a negative
    // limit.
    CString text;
    if (item.IsFloat())
        text.Format("%g", value);
    else
        text.Format("%ld", static_cast<long>(static_cast<LONG>(item.LimitBits(value))));
    return text;
}

// FALSE when the text does not begin with a number, and `value` then keeps what the caller put
// there. Text after the number is ignored, so "12 km" reads as 12.
BOOL ReadLimit(CWnd& dialog, int id, double& value)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return std::sscanf(text, "%lf", &value) == 1;
}
} // namespace

CValueStatePropDlg::CValueStatePropDlg(CValueState* working, CWnd* parent)
    : CProperDlg(IDD_REP_VALUE_STATE, parent, CValueState::kTypeId), m_pItem(working)
{}

void CValueStatePropDlg::UpdateControls()
{
    CValueState& item = *m_pItem;
    const int bands = static_cast<int>(item.m_bandLimits.size());
    // A lowered band count can leave the shown band beyond the end: with the fifth band shown (4)
    // and three bands left, m_band becomes 2. The inner max keeps the clamp's upper bound at 0
    // when there are no bands.
    m_band = std::clamp(m_band, 0, std::max(bands - 1, 0));
    // The remainder keeps a stored alignment within the three buttons, whose ids have to follow
    // one another.
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    // The range begins at the old type's button, so that one is cleared too.
    CheckRadioButton(IDC_REP_TYPE_OLD, IDC_REP_TYPE_FLOAT,
                     item.IsFloat() ? IDC_REP_TYPE_FLOAT : IDC_REP_TYPE_LONG);
    SetDlgItemText(IDC_REP_LOWER_LIMIT, LimitText(item, item.LimitValue(item.m_lowerLimit)));
    SetDlgItemText(IDC_REP_UPPER_LIMIT, LimitText(item, item.LimitValue(item.m_upperLimit)));
    SetDlgItemInt(IDC_REP_BAND_COUNT, static_cast<UINT>(bands), FALSE);
    SetDlgItemInt(IDC_REP_BAND_CURRENT, static_cast<UINT>(m_band + 1), FALSE);
    // Going through SHORT shows a group of 0xFFFF as -1.
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    BOOL transparent = FALSE;
    if (bands > 0)
    {
        const auto band = static_cast<std::size_t>(m_band);
        SetDlgItemText(IDC_REP_SAMPLE, item.m_bandTexts[band]);
        transparent = item.m_bandTransparent[band] != 0;
        // A band stores only its upper limit; its lower bound is the limit of the band before, or
        // the field's lower limit for the first band.
        const double lower = m_band == 0 ? item.LimitValue(item.m_lowerLimit) : item.m_bandLimits[band - 1];
        SetDlgItemText(IDC_REP_BAND_LOWER, LimitText(item, lower));
        SetDlgItemText(IDC_REP_BAND_UPPER, LimitText(item, item.m_bandLimits[band]));
    }
    CheckDlgButton(IDC_REP_TRANSPARENT, transparent ? BST_CHECKED : BST_UNCHECKED);
    // The outer bounds of the table are the field's own limits and are edited there, so the first
    // band's lower and the last band's upper edit are locked. Without bands both are.
    Enable(*this, IDC_REP_BAND_LOWER, m_band > 0);
    Enable(*this, IDC_REP_BAND_UPPER, m_band < bands - 1);
    Enable(*this, IDC_REP_BK_COLOUR, !transparent);
    Enable(*this, IDC_REP_VARIABLE, CSeam<ReportVariableChooser>::Get() != nullptr);
}

void CValueStatePropDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // Drawing a clone lets the rectangle be set to the pane without moving the item being edited.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

// The shared text field controls get the command first, then the switch. A case that breaks out
// ends in Refresh; one that returns TRUE has swallowed a notification that changes nothing.
BOOL CValueStatePropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CValueState& item = *m_pItem;
    const bool clicked = code == BN_CLICKED;
    const bool left = code == EN_KILLFOCUS;
    const auto band = static_cast<std::size_t>(m_band);
    const bool hasBand = band < item.m_bandLimits.size();
    // The transparency is the current band's, not the field's.
    if (id != IDC_REP_TRANSPARENT)
    {
        const TextFieldSettings settings{m_noMask,          m_noMaskText,
                                         m_noTransparent,   item.m_bkColour,
                                         item.m_textColour, item.m_logFont,
                                         item.m_fontHeight, item.m_fontWidth,
                                         item.m_rect,       item.m_fontIndex,
                                         item.m_hAlign,     item.m_vAlign,
                                         item.m_wGroup,     0};
        if (HandleTextFieldCommand(*this, settings, id, code, [this] { Refresh(); }))
            return TRUE;
    }
    switch (id)
    {
    case IDC_REP_TRANSPARENT:
        if (!clicked)
            return TRUE;
        if (hasBand)
            item.m_bandTransparent[band] = item.m_bandTransparent[band] ? 0 : 1;
        break;
    case IDC_REP_TYPE_OLD:
        return TRUE;
    case IDC_REP_TYPE_LONG:
    case IDC_REP_TYPE_FLOAT:
        if (!clicked)
            return TRUE;
        item.SetValueType(id == IDC_REP_TYPE_FLOAT ? CValueState::kFloat : CValueState::kLong);
        break;
    case IDC_REP_LOWER_LIMIT:
    case IDC_REP_UPPER_LIMIT:
    case IDC_REP_BAND_LOWER:
    case IDC_REP_BAND_UPPER: {
        // Waiting for the focus to leave keeps half-typed numbers out of the item, and the change
        // notifications sent when the edits are refilled end here too.
        if (!left)
            return TRUE;
        double value = 0;
        if (ReadLimit(*this, static_cast<int>(id), value))
        {
            // The setters' refusals need no handling here, as the refill shows the item's
            // unchanged limit again. A band's lower bound is written as the limit of the band
            // before it: with m_band 2 it sets limit 1.
            if (id == IDC_REP_LOWER_LIMIT)
                item.SetLowerLimit(value);
            else if (id == IDC_REP_UPPER_LIMIT)
                item.SetUpperLimit(value);
            else if (id == IDC_REP_BAND_LOWER)
                item.SetBandLimit(m_band - 1, value);
            else
                item.SetBandLimit(m_band, value);
        }
        break;
    }
    case IDC_REP_BAND_COUNT:
    case IDC_REP_BAND_CURRENT: {
        if (!left)
            return TRUE;
        BOOL read = FALSE;
        const UINT value = GetDlgItemInt(static_cast<int>(id), &read, FALSE);
        // Compared while still unsigned, so a huge entry cannot turn negative in the cast. The
        // current band is typed from 1: entering 3 sets m_band to 2.
        if (read && value <= static_cast<UINT>(CValueState::kMaxBands))
        {
            if (id == IDC_REP_BAND_COUNT)
                item.SetBandCount(static_cast<int>(value));
            else if (value >= 1)
                m_band = static_cast<int>(value) - 1;
        }
        break;
    }
    case IDC_REP_VARIABLE:
        // The field prints the band of its variable's value: without a variable the report's
        // layout check refuses the whole report.
        if (!clicked)
            return TRUE;
        ChooseItemVariable(*this, item);
        break;
    case IDC_REP_SAMPLE:
        if (!left)
            return TRUE;
        if (hasBand)
            GetDlgItemText(IDC_REP_SAMPLE, item.m_bandTexts[band]);
        break;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
