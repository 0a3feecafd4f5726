// The calculated value field's property dialog: every control changes the working copy at
// once (edits when they lose the focus); then the controls are filled again and the preview
// repainted.
#include "korvorep/items/CalcValueDlg.h"

#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/CalcValue.h"
#include "korvorep/items/ConditionControls.h"
#include "korvorep/items/TextFieldControls.h"
#include "korvorep/items/VariableChoice.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <memory>

// Commands pass through a chain: the shared text field handler first, then the condition handler,
// then the cases of this dialog, and last the base class. Whichever step changes the working item
// is followed by a refresh, so UpdateControls must be able to run any number of times. The item is
// held as a plain pointer and must outlive the dialog.
CCalcValueDlg::CCalcValueDlg(CCalcValue* working, CWnd* parent)
    : CProperDlg(IDD_REP_CALC_VALUE, parent, CCalcValue::kTypeId), m_pItem(working)
{}

void CCalcValueDlg::UpdateControls()
{
    CCalcValue& item = *m_pItem;
    if (CWnd* list = GetDlgItem(IDC_REP_RESULT_KIND))
    {
        // The list is filled only while empty; otherwise each refresh would append the five
        // entries again.
        if (list->SendMessage(CB_GETCOUNT, 0, 0) == 0)
        {
            // The string ids must be consecutive and in the order kSum to kMaximum, since the list
            // position is used directly as the result kind: position 3 is kMinimum.
            for (UINT text = IDS_REP_RESULT_SUM; text <= IDS_REP_RESULT_MAXIMUM; ++text)
            {
                CString entry;
                entry.LoadString(text);
                list->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.GetString()));
            }
        }
        list->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(item.m_resultKind), 0);
    }
    FillConditionControls(*this, {item.m_cond, item.m_altFormat, item.m_digits, item.m_decimals});
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    // The cast to SHORT makes a group of 0xFFFF appear as -1 instead of 65535.
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    // The remainder keeps the id within the three buttons, whose ids must be consecutive. An
    // alignment field of two bits can hold 3, which selects the first button.
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    const BOOL mask = item.m_useMask != 0;
    // A mask replaces the other number formats, as in FormatValue. Without one, decimals apply to
    // float values and digits to whole numbers.
    EnableControl(*this, IDC_REP_DECIMALS, item.IsFloat() && !mask);
    EnableControl(*this, IDC_REP_DIGITS, !item.IsFloat() && !mask);
    EnableControl(*this, IDC_REP_BK_COLOUR, !item.m_transparent);
    EnableControl(*this, IDC_REP_ALT_FORMAT, !mask);
    EnableControl(*this, IDC_REP_MASK, mask);
    const BOOL chooser = CSeam<ReportVariableChooser>::Get() != nullptr;
    EnableControl(*this, IDC_REP_VALUE_VARIABLE, chooser);
    EnableControl(*this, IDC_REP_CONDITION_VARIABLE, chooser);
}

void CCalcValueDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // The preview needs its own rectangle, so it is set on a temporary clone and the working item
    // keeps its position.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CCalcValueDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CCalcValue& item = *m_pItem;
    if (HandleTextFieldCommand(*this, TextFieldSettingsOf(item, 1), id, code, [this] { Refresh(); }))
        return TRUE;
    BOOL changed = FALSE;
    // The braces hand over the item's own members to be edited. A command can be handled without
    // changing anything, and then no refresh is needed.
    if (HandleConditionCommand(*this, {item.m_cond, item.m_altFormat, item.m_digits, item.m_decimals}, id,
                               code, changed))
    {
        if (changed)
            Refresh();
        return TRUE;
    }
    switch (id)
    {
    case IDC_REP_VALUE_VARIABLE:
    case IDC_REP_CONDITION_VARIABLE: {
        if (code != BN_CLICKED)
            return TRUE;
        // The chooser offers the variables for the field's selection target.
        ChooseItemVariable(*this, item, id == IDC_REP_CONDITION_VARIABLE);
        break;
    }
    case IDC_REP_RESULT_KIND: {
        if (code != CBN_SELCHANGE)
            return TRUE;
        const LRESULT selected = GetDlgItem(IDC_REP_RESULT_KIND)->SendMessage(CB_GETCURSEL, 0, 0);
        // With nothing selected the list returns -1, which the range check keeps out of the item.
        if (selected >= CCalcValue::kSum && selected <= CCalcValue::kMaximum)
            item.m_resultKind = static_cast<LONG>(selected);
        break;
    }
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
