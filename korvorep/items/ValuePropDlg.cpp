// The value field's property dialog: every control changes the working copy at once (edits
// when they lose the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/ValuePropDlg.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ItemServices.h"
#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/Value.h"
#include "korvorep/items/VariableChoice.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <memory>

// Edits a value field through a pointer to a working copy that the dialog doesn't own. OnCommand
// lets the shared text field handler go first and deals with the sample, type, digits, decimals
// and variable itself. Each accepted change goes into the item, and Refresh then brings the
// controls and preview in line with it. The item is thus the one place where the state is held,
// and UpdateControls also derives from it which controls can be used.
CValuePropDlg::CValuePropDlg(CValue* working, CWnd* parent)
    : CProperDlg(IDD_REP_VALUE, parent, CValue::kTypeId), m_pItem(working)
{}

void CValuePropDlg::UpdateControls()
{
    CValue& item = *m_pItem;
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    // Alignments are reduced to 0 to 2 so that the checked identifier stays inside the group of
    // three; a 3 would point past its last button.
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    // The low two bits choose the button: 0 the old type, 1 and 2 the buttons after it. A 3 falls
    // back to the old type's button.
    CheckRadioButton(IDC_REP_TYPE_OLD, IDC_REP_TYPE_FLOAT, IDC_REP_TYPE_OLD + (item.m_valueType & 3) % 3);
    CheckDlgButton(IDC_REP_ALT_FORMAT, item.m_altFormat ? BST_CHECKED : BST_UNCHECKED);
    ShowFieldNumber(*this, IDC_REP_SAMPLE, item.IsFloat(), item.m_altFormat != 0, item.m_sampleFloat,
                    item.m_sampleLong);
    SetDlgItemInt(IDC_REP_DIGITS, static_cast<UINT>(item.m_digits), FALSE);
    SetDlgItemInt(IDC_REP_DECIMALS, static_cast<UINT>(item.m_decimals), FALSE);
    // A mask replaces the other number settings, so it disables all three. Without one, a float
    // field offers decimals and a whole-number field offers digits, never both, and the
    // alternative format is open to either.
    const BOOL mask = item.m_useMask != 0;
    if (CWnd* control = GetDlgItem(IDC_REP_MASK))
        control->EnableWindow(mask);
    if (CWnd* control = GetDlgItem(IDC_REP_ALT_FORMAT))
        control->EnableWindow(!mask);
    if (CWnd* control = GetDlgItem(IDC_REP_DECIMALS))
        control->EnableWindow(!mask && item.IsFloat());
    if (CWnd* control = GetDlgItem(IDC_REP_DIGITS))
        control->EnableWindow(!mask && !item.IsFloat());
    if (CWnd* control = GetDlgItem(IDC_REP_BK_COLOUR))
        control->EnableWindow(!item.m_transparent);
    if (CWnd* control = GetDlgItem(IDC_REP_VARIABLE))
        control->EnableWindow(CSeam<ReportVariableChooser>::Get() != nullptr);
}

// Drawing goes through a clone because the rectangle is replaced by the pane's; the working copy
// would otherwise lose its own.
void CValuePropDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CValuePropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CValue& item = *m_pItem;
    if (HandleTextFieldCommand(*this, TextFieldSettingsOf(item, 1), id, code, [this] { Refresh(); }))
        return TRUE;
    const bool clicked = code == BN_CLICKED;
    const bool left = code == EN_KILLFOCUS;
    switch (id)
    {
    case IDC_REP_SAMPLE: {
        // Other notices of the edit, such as those raised when Refresh fills it, are consumed
        // without reading it. Reading on each change would work on half-typed numbers.
        if (!left)
            return TRUE;
        ReadFieldNumber(*this, IDC_REP_SAMPLE, item.IsFloat(), item.m_altFormat != 0, item.m_sampleFloat,
                        item.m_sampleLong);
        break;
    }
    case IDC_REP_TYPE_OLD:
        // The type of old documents is not chosen any more.
        return TRUE;
    case IDC_REP_TYPE_LONG:
    case IDC_REP_TYPE_FLOAT:
        if (!clicked)
            return TRUE;
        // The refresh that follows also swaps the usable edits: choosing the long type opens the
        // digits and closes the decimals, unless a mask closes both.
        item.SetValueType(id == IDC_REP_TYPE_LONG ? CValue::kLong : CValue::kFloat);
        break;
    case IDC_REP_ALT_FORMAT:
        if (!clicked)
            return TRUE;
        // The item's flag is flipped instead of reading the button, and the refresh then sets the
        // check mark from the flag.
        item.m_altFormat = item.m_altFormat ? 0 : 1;
        break;
    case IDC_REP_DIGITS:
    case IDC_REP_DECIMALS: {
        if (!left)
            return TRUE;
        BOOL read = FALSE;
        // An empty edit or text that isn't a number leaves read FALSE. The item then keeps its
        // value, and the refresh puts it back into the edit.
        const UINT value = GetDlgItemInt(static_cast<int>(id), &read, FALSE);
        if (read)
        {
            // Too large a number is cut to the limit, not refused: 45 becomes 32 digits or 20
            // decimals. The comparison is made unsigned, before the cast to LONG.
            if (id == IDC_REP_DIGITS)
                item.m_digits = static_cast<LONG>(value > 32 ? 32 : value);
            else
                item.m_decimals = static_cast<LONG>(value > 20 ? 20 : value);
        }
        break;
    }
    case IDC_REP_VARIABLE: {
        if (!clicked)
            return TRUE;
        ChooseItemVariable(*this, item);
        break;
    }
    default:
        // Commands not known here go to the base dialog, and its answer is returned without a
        // refresh.
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
