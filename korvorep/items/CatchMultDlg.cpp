// The multiple catch field's property dialog: every control but the list changes the working copy
// at once (edits when they lose the focus); the list's selection becomes the names on OK.
#include "korvorep/items/CatchMultDlg.h"

#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/CatchMult.h"
#include "korvorep/items/ConditionControls.h"
#include "korvorep/items/NumberFormatControls.h"
#include "korvorep/items/TextFieldControls.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <algorithm>
#include <memory>

// Edits a CCatchMult through m_pItem, with the configured names fetched once on construction.
// Entry i of the list box stands for m_configured[i]: OnInitDialog sets this up and OnOK relies on
// it, so the list box must keep the order of insertion. UpdateControls fills the other controls
// from the item. OnCommand tries the shared text field and number format handlers before its own
// cases, and a change ends in Refresh.
CCatchMultDlg::CCatchMultDlg(CCatchMult* working, CWnd* parent)
    : CProperDlg(IDD_REP_CATCH_MULT, parent, CCatchMult::kTypeId), m_pItem(working)
{
    if (ReportVariableChooser* chooser = CSeam<ReportVariableChooser>::Get())
        m_configured = chooser->GetConfiguredNames();
}

BOOL CCatchMultDlg::OnInitDialog()
{
    const BOOL result = CProperDlg::OnInitDialog();
    for (std::size_t i = 0; i < m_configured.size(); ++i)
    {
        SendDlgItemMessage(IDC_REP_CATCH_LIST, LB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(m_configured[i].GetString()));
        const auto& names = m_pItem->m_names;
        // Names are matched by equality; a name of the item that is not configured has no entry to
        // select.
        const bool chosen = std::find(names.begin(), names.end(), m_configured[i]) != names.end();
        SendDlgItemMessage(IDC_REP_CATCH_LIST, LB_SETSEL, chosen ? TRUE : FALSE, static_cast<LPARAM>(i));
    }
    // Selecting an entry can scroll the list to it, so the view is put back to the top.
    SendDlgItemMessage(IDC_REP_CATCH_LIST, LB_SETTOPINDEX, 0);
    return result;
}

void CCatchMultDlg::UpdateControls()
{
    CCatchMult& item = *m_pItem;
    FillNumberFormatControls(
        *this, {item.m_valueType, item.m_altFormat, item.m_digits, item.m_decimals, item.m_useMask});
    // The button ids must follow each other in the order of the output modes: mode 3 checks the
    // fourth button. A stored mode above 4 is shown as the last one.
    CheckRadioButton(IDC_REP_CATCH_OUT_DATE, IDC_REP_CATCH_OUT_COMMENT,
                     IDC_REP_CATCH_OUT_DATE + std::min<int>(item.m_outputMode, 4));
    CheckDlgButton(IDC_REP_CATCH_EXTRA, item.m_extraFlag ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    // The stored alignment has two bits and can be 3, but there are three buttons; the remainder
    // shows 3 as the first.
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    // GetRowText uses the mask for date, time and value, and not for the name or comment, so the
    // mask controls are off for those two.
    const BOOL maskable = item.m_outputMode <= CCatchMult::kOutValue;
    EnableControl(*this, IDC_REP_USE_MASK, maskable);
    EnableControl(*this, IDC_REP_MASK, maskable && item.m_useMask);
    EnableControl(*this, IDC_REP_BK_COLOUR, !item.m_transparent);
}

void CCatchMultDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // The clone takes the pane's rectangle, so the working copy keeps its own place in the layout.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CCatchMultDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CCatchMult& item = *m_pItem;
    // This handler gets Refresh as a callback, whereas the number format handler below reports
    // through changed and leaves the refresh to this method.
    if (HandleTextFieldCommand(*this, TextFieldSettingsOf(item, 1), id, code, [this] { Refresh(); }))
        return TRUE;
    BOOL changed = FALSE;
    if (HandleNumberFormatCommand(
            *this, {item.m_valueType, item.m_altFormat, item.m_digits, item.m_decimals, item.m_useMask}, id,
            code, changed))
    {
        if (changed)
            Refresh();
        return TRUE;
    }
    const bool clicked = code == BN_CLICKED;
    switch (id)
    {
    case IDC_REP_CATCH_OUT_DATE:
    case IDC_REP_CATCH_OUT_TIME:
    case IDC_REP_CATCH_OUT_VALUE:
    case IDC_REP_CATCH_OUT_NAME:
    case IDC_REP_CATCH_OUT_COMMENT:
        if (!clicked)
            return TRUE;
        item.m_outputMode = static_cast<BYTE>(id - IDC_REP_CATCH_OUT_DATE);
        break;
    case IDC_REP_CATCH_EXTRA:
        if (!clicked)
            return TRUE;
        // The flag is flipped in the item without reading the check box; Refresh then sets the box
        // from the item.
        item.m_extraFlag = item.m_extraFlag ? 0 : 1;
        break;
    case IDC_REP_CATCH_LIST:
        // The selection is taken on OK.
        return TRUE;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}

void CCatchMultDlg::OnOK()
{
    std::vector<CString> names;
    for (std::size_t i = 0; i < m_configured.size(); ++i)
    {
        // LB_GETSEL gives a positive value for a selected entry, 0 for an unselected one and a
        // negative one on error, so an error counts as not selected.
        if (SendDlgItemMessage(IDC_REP_CATCH_LIST, LB_GETSEL, static_cast<WPARAM>(i)) > 0)
            names.push_back(m_configured[i]);
    }
    // The names go into the working copy before the base class handles OK.
    m_pItem->m_names = std::move(names);
    CProperDlg::OnOK();
}
