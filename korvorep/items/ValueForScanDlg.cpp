// The value-for-scan field's property dialog: every control changes the working copy at once
// (edits when they lose the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/ValueForScanDlg.h"

#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/ConditionControls.h"
#include "korvorep/items/NumberFormatControls.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/ValueForScan.h"
#include "korvorep/items/VariableChoice.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleTimeSpan.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <algorithm>
#include <memory>

// Edits a value-for-scan field through a pointer to a working copy that the dialog doesn't own. A
// command is offered first to the shared text field handler, then to the number format handler,
// and last to the switch for the variable, the offset and the output mode. A change is written
// into the item before Refresh, and UpdateControls takes what it shows from the item, so rejected
// input is replaced by the value still held.
CValueForScanDlg::CValueForScanDlg(CValueForScan* working, CWnd* parent)
    : CProperDlg(IDD_REP_VALUE_FOR_SCAN, parent, CValueForScan::kTypeId), m_pItem(working)
{}

void CValueForScanDlg::UpdateControls()
{
    CValueForScan& item = *m_pItem;
    FillNumberFormatControls(
        *this, {item.m_valueType, item.m_altFormat, item.m_digits, item.m_decimals, item.m_useMask});
    ShowFieldNumber(*this, IDC_REP_SAMPLE, item.m_valueType == 2, item.m_altFormat != 0, item.m_floatValue,
                    item.m_longValue);
    // Hours taken modulo 24, as the span's own form shows them.
    SetDlgItemText(IDC_REP_SCAN_OFFSET, CLocaleTimeSpan(item.m_offset).FormatSpan(FALSE, TRUE, TRUE, FALSE));
    // The button is found by adding the mode to the first identifier, so the three identifiers
    // must stay consecutive and in the order of the modes. The remainder keeps a stored 3 inside
    // the group, where it shows as the date.
    CheckRadioButton(IDC_REP_ROW_DATE, IDC_REP_ROW_VALUE, IDC_REP_ROW_DATE + (item.m_outputMode % 3));
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    // The group is shown signed: 0xFFFF appears as -1.
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    EnableControl(*this, IDC_REP_BK_COLOUR, !item.m_transparent);
    EnableControl(*this, IDC_REP_MASK, item.m_useMask != 0);
    // Choosing a variable needs a registered chooser; without one the button is disabled.
    EnableControl(*this, IDC_REP_VARIABLE, CSeam<ReportVariableChooser>::Get() != nullptr);
}

// The clone takes the pane's rectangle, so the working copy keeps its own place and size in the
// report. It is deleted when the function ends.
void CValueForScanDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CValueForScanDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CValueForScan& item = *m_pItem;
    if (HandleTextFieldCommand(*this, TextFieldSettingsOf(item, 1), id, code, [this] { Refresh(); }))
        return TRUE;
    BOOL changed = FALSE;
    if (HandleNumberFormatCommand(
            *this, {item.m_valueType, item.m_altFormat, item.m_digits, item.m_decimals, item.m_useMask}, id,
            code, changed))
    {
        // The handler can own a command without changing the item, for which no refresh is needed.
        if (changed)
            Refresh();
        return TRUE;
    }
    const bool clicked = code == BN_CLICKED;
    const bool left = code == EN_KILLFOCUS;
    switch (id)
    {
    case IDC_REP_VARIABLE: {
        if (!clicked)
            return TRUE;
        ChooseItemVariable(*this, item);
        break;
    }
    case IDC_REP_SCAN_OFFSET: {
        // Edits are read when they lose the focus, not on each change. Refresh writes to them
        // itself, and that raises change notices, which are consumed here.
        if (!left)
            return TRUE;
        LONGLONG seconds = 0;
        // The clamp comes before the narrowing: 70000 seconds become 43200, while a bare cast to
        // WORD would give 4464. Text that can't be read leaves the offset alone, and the refresh
        // shows the old one again.
        if (ReadDurationEdit(*this, IDC_REP_SCAN_OFFSET, seconds))
            item.m_offset = static_cast<WORD>(std::clamp<LONGLONG>(seconds, 0, CValueForScan::kMaxOffset));
        break;
    }
    case IDC_REP_ROW_DATE:
    case IDC_REP_ROW_TIME:
    case IDC_REP_ROW_VALUE:
        if (!clicked)
            return TRUE;
        item.m_outputMode = static_cast<WORD>(id - IDC_REP_ROW_DATE);
        break;
    // The sample is for display here, so its notifications end without a refresh.
    case IDC_REP_SAMPLE:
        return TRUE;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
