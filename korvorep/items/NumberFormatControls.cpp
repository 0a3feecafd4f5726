// Number format controls shared by the scan and catch fields' dialogs.
#include "korvorep/items/NumberFormatControls.h"

#include "korvorep/items/ConditionControls.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Wnd.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr int kMaxDigits = 32;
constexpr int kMaxDecimals = 20;

// A count typed as a signed number held to 0..maximum; FALSE when the text holds no number.
BOOL ReadCount(CWnd& dialog, int id, int maximum, LONG& value)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    int typed = 0;
    if (std::sscanf(text, "%d", &typed) != 1)
        return FALSE;
    value = std::clamp(typed, 0, maximum);
    return TRUE;
}
} // namespace

BOOL HandleNumberFormatCommand(CWnd& dialog, const NumberFormatSettings& field, UINT id, UINT code,
                               BOOL& changed)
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
            field.valueType = id == IDC_REP_TYPE_LONG ? 1 : 2;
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
        if (left)
            changed = ReadCount(dialog, IDC_REP_DIGITS, kMaxDigits, field.digits) || TRUE;
        return TRUE;
    case IDC_REP_DECIMALS:
        if (left)
            changed = ReadCount(dialog, IDC_REP_DECIMALS, kMaxDecimals, field.decimals) || TRUE;
        return TRUE;
    default:
        return FALSE;
    }
}

void FillNumberFormatControls(CWnd& dialog, const NumberFormatSettings& field)
{
    dialog.CheckRadioButton(IDC_REP_TYPE_OLD, IDC_REP_TYPE_FLOAT,
                            IDC_REP_TYPE_OLD + static_cast<int>(std::clamp<LONG>(field.valueType, 0, 2)));
    dialog.CheckDlgButton(IDC_REP_ALT_FORMAT, field.altFormat ? BST_CHECKED : BST_UNCHECKED);
    dialog.SetDlgItemInt(IDC_REP_DIGITS, static_cast<UINT>(field.digits), FALSE);
    dialog.SetDlgItemInt(IDC_REP_DECIMALS, static_cast<UINT>(field.decimals), FALSE);
    const BOOL mask = field.useMask != 0;
    EnableControl(dialog, IDC_REP_DECIMALS, field.valueType == 2 && !mask);
    EnableControl(dialog, IDC_REP_DIGITS, field.valueType == 1 && !mask);
    EnableControl(dialog, IDC_REP_ALT_FORMAT, !mask);
}
