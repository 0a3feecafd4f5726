// The error value field's property dialog: every control changes the working copy at once
// (edits when they lose the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/ErrorValueDlg.h"

#include "korvorep/items/ConditionControls.h"
#include "korvorep/items/ErrorValue.h"
#include "korvorep/items/MessageGroupControls.h"
#include "korvorep/items/TextFieldControls.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
// The check boxes of the selection and the bits they toggle.
struct SelectionBox
{
    int id;
    // OnCommand flips it with an exclusive or, so a row must hold exactly one bit of its own.
    WORD bit;
};

// UpdateControls and OnCommand both walk this table, so a plain toggle box needs just a row here.
// Selection bits without a row, such as kSelD0, keep their value whatever is clicked in these
// boxes.
constexpr SelectionBox kSelectionBoxes[] = {
    {IDC_REP_SEL_MESSAGES, CErrorValue::kSelMessages},  {IDC_REP_SEL_UNUSED, CErrorValue::kSelUnused},
    {IDC_REP_SEL_SECTIONS, CErrorValue::kSelSection},   {IDC_REP_SEL_TEXTS, CErrorValue::kSelTexts},
    {IDC_REP_SEL_RUN_MARKS, CErrorValue::kSelRunMarks}, {IDC_REP_SEL_ACCESS, CErrorValue::kSelA0},
    {IDC_REP_SEL_RECIPES, CErrorValue::kSelE0},         {IDC_REP_SEL_COMMENTS, CErrorValue::kSelF0},
    {IDC_REP_SEL_OPERATOR, CErrorValue::kSel08},        {IDC_REP_SEL_EVENT_COMMENTS, CErrorValue::kSel38},
};
} // namespace

CErrorValueDlg::CErrorValueDlg(CErrorValue* working, CWnd* parent)
    : CProperDlg(IDD_REP_ERROR_VALUE, parent, CErrorValue::kTypeId), m_pItem(working)
{}

void CErrorValueDlg::UpdateControls()
{
    CErrorValue& item = *m_pItem;
    // The group list is filled on the first pass; later refreshes leave it as it stands.
    if (!m_groupsFilled)
    {
        FillMessageGroupList(*this, item.m_messageGroups);
        m_groupsFilled = TRUE;
    }
    for (const SelectionBox& box : kSelectionBoxes)
        CheckDlgButton(box.id, (item.m_selection & box.bit) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_SEL_SHOWN,
                   (item.m_selection & CErrorValue::kSelShownOnly) ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(IDC_REP_MERGE_SECONDS, item.m_mergeSeconds, TRUE);
    FillClassFilterControls(*this, item.m_classFilter);
    // The radio ids must be consecutive, in the order date, time, kind, text, because OnCommand
    // stores the distance from the first. The mask keeps a stray mode inside the four buttons: 5 &
    // 3 selects the one for 1.
    CheckRadioButton(IDC_REP_EVENT_OUT_DATE, IDC_REP_EVENT_OUT_TEXT,
                     IDC_REP_EVENT_OUT_DATE + (item.m_outputMode & 3));
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    // Going through SHORT shows a group of 0xFFFF as -1 instead of 65535.
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    // Modes 0 and 1 are the date and the time; the mask is offered for these alone, and its edit
    // also needs the mask switched on.
    const BOOL moment = item.m_outputMode <= 1;
    EnableControl(*this, IDC_REP_SEL_SHOWN, FALSE);
    EnableControl(*this, IDC_REP_MERGE_SECONDS, (item.m_selection & CErrorValue::kSelTexts) != 0);
    EnableControl(*this, IDC_REP_USE_MASK, moment);
    EnableControl(*this, IDC_REP_MASK, moment && item.m_useMask);
    EnableControl(*this, IDC_REP_BK_COLOUR, !item.m_transparent);
}

void CErrorValueDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // SetRect below changes the rectangle, so it works on a clone and the working copy keeps its
    // own.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

// The shared text handler, the message groups, the selection boxes and the switch are asked in
// turn. The first that knows the id ends the search, and unknown ids go to the base class.
BOOL CErrorValueDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CErrorValue& item = *m_pItem;
    if (HandleTextFieldCommand(*this, TextFieldSettingsOf(item, 1), id, code, [this] { Refresh(); }))
        return TRUE;
    BOOL changed = FALSE;
    if (HandleMessageGroupCommand(*this, {item.m_messageGroups, item.m_classFilter}, id, code, changed))
    {
        if (changed)
            Refresh();
        return TRUE;
    }
    const bool clicked = code == BN_CLICKED;
    for (const SelectionBox& box : kSelectionBoxes)
    {
        if (static_cast<int>(id) != box.id)
            continue;
        if (!clicked)
            return TRUE;
        // With kSelTexts 0x0001 becomes 0x0009, and a second click brings back 0x0001. The check
        // mark follows from the refresh.
        item.m_selection = static_cast<WORD>(item.m_selection ^ box.bit);
        Refresh();
        return TRUE;
    }
    switch (id)
    {
    case IDC_REP_SEL_SHOWN:
        // Shows its bit only.
        return TRUE;
    case IDC_REP_MERGE_SECONDS: {
        if (code != EN_KILLFOCUS)
            return TRUE;
        CString text;
        GetDlgItemText(IDC_REP_MERGE_SECONDS, text);
        int seconds = 0;
        // Text that is no number leaves the old seconds, which the refresh shows again. 75 becomes
        // 60 and -5 becomes 0, so the result fits a BYTE.
        if (std::sscanf(text, "%d", &seconds) == 1)
            item.m_mergeSeconds =
                static_cast<BYTE>(std::clamp(seconds, 0, static_cast<int>(CErrorValue::kMaxMergeSeconds)));
        break;
    }
    case IDC_REP_EVENT_OUT_DATE:
    case IDC_REP_EVENT_OUT_TIME:
    case IDC_REP_EVENT_OUT_KIND:
    case IDC_REP_EVENT_OUT_TEXT:
        if (!clicked)
            return TRUE;
        item.m_outputMode = static_cast<WORD>(id - IDC_REP_EVENT_OUT_DATE);
        break;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
