// The scan value field's property dialog: every control changes the working copy at once (edits
// when they lose the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/ScanValueDlg.h"

#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/ConditionControls.h"
#include "korvorep/items/NumberFormatControls.h"
#include "korvorep/items/ScanValue.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/VariableChoice.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <bit>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
// A float limit as a whole number: truncated toward zero, held to the 32-bit range.
DWORD FloatLimitToLong(DWORD pattern)
{
    // The limit is the bit pattern of a float, so it is reinterpreted before rounding: 0x41480000
    // is 12.5 and gives 12. A double holds each 32-bit whole number exactly, which keeps the range
    // tests below exact.
    const double value = std::trunc(static_cast<double>(std::bit_cast<float>(pattern)));
    // A NaN would fail both range tests and reach the cast, whose result would then be undefined.
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<LONG>::min()))
        return static_cast<DWORD>(std::numeric_limits<LONG>::min());
    if (value >= static_cast<double>(std::numeric_limits<LONG>::max()))
        return static_cast<DWORD>(std::numeric_limits<LONG>::max());
    return static_cast<DWORD>(static_cast<LONG>(value));
}

// The pattern is read as a signed number and stored as the bits of the nearest float: 100 becomes
// 0x42C80000. Beyond 24 bits precision is lost, so 16777217 becomes 16777216.
DWORD LongLimitToFloat(DWORD pattern)
{
    return std::bit_cast<DWORD>(static_cast<float>(static_cast<LONG>(pattern)));
}
} // namespace

// The dialog keeps only a pointer, so the item has to outlive it. OnCommand writes into that item,
// and Refresh then shows it again through UpdateControls and DrawPreview.
CScanValueDlg::CScanValueDlg(CScanValue* working, CWnd* parent)
    : CProperDlg(IDD_REP_SCAN_VALUE, parent, CScanValue::kTypeId), m_pItem(working)
{}

void CScanValueDlg::UpdateControls()
{
    CScanValue& item = *m_pItem;
    // Type 2 alone is shown as a float; the same choice decides below which reading of each
    // limit's bits is displayed.
    const bool isFloat = item.m_valueType == 2;
    FillNumberFormatControls(
        *this, {item.m_valueType, item.m_altFormat, item.m_digits, item.m_decimals, item.m_useMask});
    ShowFieldNumber(*this, IDC_REP_SAMPLE, isFloat, item.m_altFormat != 0, item.m_floatValue,
                    item.m_longValue);
    ShowFieldNumber(*this, IDC_REP_LOWER_LIMIT, isFloat, item.m_altFormat != 0,
                    std::bit_cast<float>(item.m_lowLimit), item.LongLow());
    ShowFieldNumber(*this, IDC_REP_UPPER_LIMIT, isFloat, item.m_altFormat != 0,
                    std::bit_cast<float>(item.m_highLimit), item.LongHigh());
    // The setting is added to the first button's identifier, so the identifiers must follow one
    // another in the order of the condition constants; kAbove, 2, selects the third button.
    CheckRadioButton(IDC_REP_COND_BAND, IDC_REP_COND_FALL, IDC_REP_COND_BAND + (item.m_condition & 3));
    // Two stored bits can hold a mode of 3, which has no button; the remainder turns it into 0 and
    // selects the date.
    CheckRadioButton(IDC_REP_ROW_DATE, IDC_REP_ROW_VALUE, IDC_REP_ROW_DATE + (item.m_outputMode % 3));
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    // The limits play a part only in the outside condition, so their edits are disabled for the
    // other three.
    const BOOL band = item.m_condition == CScanValue::kOutside;
    EnableControl(*this, IDC_REP_LOWER_LIMIT, band);
    EnableControl(*this, IDC_REP_UPPER_LIMIT, band);
    EnableControl(*this, IDC_REP_BK_COLOUR, !item.m_transparent);
    EnableControl(*this, IDC_REP_MASK, item.m_useMask != 0);
    // Without a registered chooser there is nothing for the two variable buttons to open, so they
    // are disabled.
    const BOOL chooser = CSeam<ReportVariableChooser>::Get() != nullptr;
    EnableControl(*this, IDC_REP_VALUE_VARIABLE, chooser);
    EnableControl(*this, IDC_REP_CONDITION_VARIABLE, chooser);
}

void CScanValueDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // The clone takes the pane as its rectangle, so the working copy's own place on the report is
    // not disturbed.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

// The order matters: the shared text field settings come first, then the limits are converted
// while the old value type still stands, and only then does the number format handler get the
// command. What is left is handled here or passed to the base class.
BOOL CScanValueDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CScanValue& item = *m_pItem;
    if (HandleTextFieldCommand(*this, TextFieldSettingsOf(item, 1), id, code, [this] { Refresh(); }))
        return TRUE;
    const bool clicked = code == BN_CLICKED;
    const bool left = code == EN_KILLFOCUS;
    // A switch of the value type converts both limits first.
    if (clicked && id == IDC_REP_TYPE_LONG && item.m_valueType == 2)
    {
        // The test on the old type keeps a click on the type already chosen from converting twice.
        // A whole 100 read as a float pattern is about 1.4e-43, which would be cut to 0.
        item.m_lowLimit = FloatLimitToLong(item.m_lowLimit);
        item.m_highLimit = FloatLimitToLong(item.m_highLimit);
    }
    else if (clicked && id == IDC_REP_TYPE_FLOAT && item.m_valueType == 1)
    {
        item.m_lowLimit = LongLimitToFloat(item.m_lowLimit);
        item.m_highLimit = LongLimitToFloat(item.m_highLimit);
    }
    BOOL changed = FALSE;
    if (HandleNumberFormatCommand(
            *this, {item.m_valueType, item.m_altFormat, item.m_digits, item.m_decimals, item.m_useMask}, id,
            code, changed))
    {
        // A command that was handled but changed nothing leaves the controls and the preview as
        // they are.
        if (changed)
            Refresh();
        return TRUE;
    }
    switch (id)
    {
    case IDC_REP_VALUE_VARIABLE:
    case IDC_REP_CONDITION_VARIABLE: {
        if (!clicked)
            return TRUE;
        // The chooser edits the variable of the field's selection target.
        ChooseItemVariable(*this, item, id == IDC_REP_CONDITION_VARIABLE);
        break;
    }
    case IDC_REP_LOWER_LIMIT:
    case IDC_REP_UPPER_LIMIT: {
        // Other notifications of the edit, such as those sent while UpdateControls fills it, are
        // swallowed, so half-typed numbers are not read.
        if (!left)
            return TRUE;
        // The reference lets one path serve both limits. Both readings start from the current
        // bits, and the value type picks the one written back, so a float returns as its pattern
        // and not as a rounded number.
        DWORD& limit = id == IDC_REP_LOWER_LIMIT ? item.m_lowLimit : item.m_highLimit;
        float asFloat = std::bit_cast<float>(limit);
        LONG asLong = static_cast<LONG>(limit);
        const bool isFloat = item.m_valueType == 2;
        ReadFieldNumber(*this, static_cast<int>(id), isFloat, item.m_altFormat != 0, asFloat, asLong);
        limit = isFloat ? std::bit_cast<DWORD>(asFloat) : static_cast<DWORD>(asLong);
        break;
    }
    case IDC_REP_COND_BAND:
    case IDC_REP_COND_CHANGE:
    case IDC_REP_COND_RISE:
    case IDC_REP_COND_FALL:
        if (!clicked)
            return TRUE;
        // The reverse of the selection in UpdateControls: the distance from the first button is
        // the setting, so the last of the four gives 3, kBelow.
        item.m_condition = static_cast<WORD>(id - IDC_REP_COND_BAND);
        break;
    case IDC_REP_ROW_DATE:
    case IDC_REP_ROW_TIME:
    case IDC_REP_ROW_VALUE:
        if (!clicked)
            return TRUE;
        item.m_outputMode = static_cast<WORD>(id - IDC_REP_ROW_DATE);
        break;
    case IDC_REP_SAMPLE:
        // Shows the value at the scan; nothing typed there is taken.
        return TRUE;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
