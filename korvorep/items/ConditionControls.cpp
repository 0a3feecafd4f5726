// The condition fields' shared dialog controls.
#include "korvorep/items/ConditionControls.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace
{
// Moves a condition's settings between a dialog's controls and the field that owns them.
// ConditionSettings holds references, so HandleConditionCommand writes straight into the field and
// there is no later step that applies the changes. It reports through its result whether the
// command was one of these controls, and through `changed` whether the dialog needs filling again,
// which FillConditionControls does. Limits travel as 32 raw bits whose meaning depends on the
// value type, so reading and showing them both need the condition.
constexpr UINT kMaxDigits = 32;
constexpr UINT kMaxDecimals = 20;

CString LimitText(const ItemCondition& cond, DWORD bits, LONG altFormat)
{
    CString text;
    // The bits are reinterpreted, not converted: 0x3F800000 shows as 1, not as 1065353216.
    if (cond.valueType == ItemCondition::kFloat)
        text.Format("%g", static_cast<double>(std::bit_cast<float>(bits)));
    else
        text.Format(altFormat ? "%lX" : "%ld", static_cast<long>(static_cast<LONG>(bits)));
    return text;
}

// A limit as typed: hexadecimal for whole numbers with the flag, "%g" for floats; FALSE when
// the text is not exactly one number.
BOOL ReadLimit(CWnd& dialog, int id, const ItemCondition& cond, LONG altFormat, DWORD& bits)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    if (cond.valueType == ItemCondition::kFloat)
    {
        float value = 0;
        // On a failed read `bits` stays untouched, and the caller keeps the old limit.
        if (std::sscanf(text, "%g", &value) != 1)
            return FALSE;
        bits = std::bit_cast<DWORD>(value);
        return TRUE;
    }
    if (altFormat)
    {
        unsigned value = 0;
        if (std::sscanf(text, "%x", &value) != 1)
            return FALSE;
        bits = value;
        return TRUE;
    }
    // Read as signed so that negative limits work: -1 is stored as 0xFFFFFFFF, the same bits that
    // FFFFFFFF gives in hexadecimal.
    int value = 0;
    if (std::sscanf(text, "%d", &value) != 1)
        return FALSE;
    bits = static_cast<DWORD>(value);
    return TRUE;
}
} // namespace

// A dialog without the control is left as it is, so callers need not check for it.
void EnableControl(CWnd& dialog, int id, BOOL enable)
{
    if (CWnd* control = dialog.GetDlgItem(id))
        control->EnableWindow(enable);
}

BOOL ReadDurationEdit(CWnd& dialog, int id, LONGLONG& seconds)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    CLocaleTimeSpan span;
    if (!span.ParseSpan(text, TRUE, TRUE, TRUE, TRUE))
        return FALSE;
    // The total is passed on without a range test; limits are up to the caller. On FALSE `seconds`
    // keeps its earlier value.
    seconds = span.GetTotalSeconds();
    return TRUE;
}

BOOL HandleConditionCommand(CWnd& dialog, const ConditionSettings& field, UINT id, UINT code, BOOL& changed)
{
    const bool clicked = code == BN_CLICKED;
    const bool left = code == EN_KILLFOCUS;
    changed = FALSE;
    switch (id)
    {
    case IDC_REP_TYPE_LONG:
    case IDC_REP_TYPE_FLOAT:
        if (clicked)
        {
            // The type must change through SetValueType, because limits left as raw bits would be
            // read as quite different numbers under the other type.
            field.cond.SetValueType(id == IDC_REP_TYPE_FLOAT ? ItemCondition::kFloat : ItemCondition::kLong);
            changed = TRUE;
        }
        return TRUE;
    case IDC_REP_ALT_FORMAT:
        if (clicked)
        {
            field.altFormat = field.altFormat ? 0 : 1;
            changed = TRUE;
        }
        return TRUE;
    case IDC_REP_DIGITS:
    case IDC_REP_DECIMALS:
        if (left)
        {
            BOOL read = FALSE;
            const UINT value = dialog.GetDlgItemInt(static_cast<int>(id), &read, FALSE);
            if (read)
            {
                // The minimum is taken while the value is still unsigned, so 4000000000 becomes 32
                // digits and not a negative LONG.
                if (id == IDC_REP_DIGITS)
                    field.digits = static_cast<LONG>(std::min(value, kMaxDigits));
                else
                    field.decimals = static_cast<LONG>(std::min(value, kMaxDecimals));
            }
            // Set even when no number could be read, so that a caller refilling on `changed`
            // replaces the bad text with the stored value. The limits below do the same.
            changed = TRUE;
        }
        return TRUE;
    case IDC_REP_LIMIT_A:
    case IDC_REP_LIMIT_B:
        if (left)
        {
            DWORD bits = 0;
            if (ReadLimit(dialog, static_cast<int>(id), field.cond, field.altFormat, bits))
                (id == IDC_REP_LIMIT_A ? field.cond.limitA : field.cond.limitB) = bits;
            changed = TRUE;
        }
        return TRUE;
    case IDC_REP_COND_BAND:
    case IDC_REP_COND_CHANGE:
    case IDC_REP_COND_RISE:
    case IDC_REP_COND_FALL:
        if (clicked)
        {
            // The condition is the button's distance from the band button, so the four ids must
            // stay consecutive and in the order of the condition values; a distance of 2 stores
            // condition 2.
            field.cond.condition = static_cast<WORD>(id - IDC_REP_COND_BAND);
            changed = TRUE;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

void FillConditionControls(CWnd& dialog, const ConditionSettings& field)
{
    const BOOL isFloat = field.cond.valueType == ItemCondition::kFloat;
    dialog.CheckRadioButton(IDC_REP_TYPE_LONG, IDC_REP_TYPE_FLOAT,
                            isFloat ? IDC_REP_TYPE_FLOAT : IDC_REP_TYPE_LONG);
    dialog.CheckDlgButton(IDC_REP_ALT_FORMAT, field.altFormat ? BST_CHECKED : BST_UNCHECKED);
    // The mask keeps the button within the group of four whatever value the field holds.
    dialog.CheckRadioButton(IDC_REP_COND_BAND, IDC_REP_COND_FALL,
                            IDC_REP_COND_BAND + (field.cond.condition & 3));
    dialog.SetDlgItemText(IDC_REP_LIMIT_B, LimitText(field.cond, field.cond.limitB, field.altFormat));
    dialog.SetDlgItemText(IDC_REP_LIMIT_A, LimitText(field.cond, field.cond.limitA, field.altFormat));
    dialog.SetDlgItemInt(IDC_REP_DIGITS, static_cast<UINT>(field.digits), FALSE);
    dialog.SetDlgItemInt(IDC_REP_DECIMALS, static_cast<UINT>(field.decimals), FALSE);
    // Changes, rises and falls leave both limit edits disabled, but their stored values stay and
    // show again for the band.
    const BOOL band = field.cond.condition == ItemCondition::kBand;
    EnableControl(dialog, IDC_REP_LIMIT_A, band);
    EnableControl(dialog, IDC_REP_LIMIT_B, band);
}
