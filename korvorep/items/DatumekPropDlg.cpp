// The date field's property dialog: every control changes the working copy at once (the mask
// when its edit loses the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/DatumekPropDlg.h"

#include "korvorep/items/Datumek.h"
#include "korvorep/items/TextFieldControls.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <memory>

// Edits a CDatumek that belongs to the caller, writing straight into it rather than gathering the
// values at the end. OnCommand offers each notification to the shared text field handler first,
// then deals with the buttons peculiar to dates, and passes what is left to the base class. The
// item is the one source of truth: after a change Refresh runs, and UpdateControls sets the
// controls from the item's fields, never the other way round.
CDatumekPropDlg::CDatumekPropDlg(CDatumek* working, CWnd* parent)
    : CProperDlg(IDD_REP_DATE, parent, CDatumek::kTypeId), m_pItem(working)
{}

void CDatumekPropDlg::UpdateControls()
{
    CDatumek& item = *m_pItem;
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_WITH_SECONDS, item.m_withSeconds ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_REP_USE_MASK, item.m_useMask ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_REP_MASK, item.m_strMask);
    // CheckRadioButton clears every button from the first id to the last before it checks one, so
    // the ids of a group must be consecutive in the resources.
    CheckRadioButton(IDC_REP_KIND_DATE, IDC_REP_KIND_TIME,
                     item.m_kind == CDatumek::kTimeOfDay ? IDC_REP_KIND_TIME : IDC_REP_KIND_DATE);
    CheckRadioButton(IDC_REP_SHORT_DATE, IDC_REP_LONG_DATE,
                     item.m_longDate ? IDC_REP_LONG_DATE : IDC_REP_SHORT_DATE);
    // The stored form has room for alignments 0 to 3 but there are three buttons; the remainder
    // keeps the id inside the group, so 3 checks the first one.
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    // The mask replaces the kind, date and seconds settings in the text, so either its edit is
    // enabled or those five buttons are.
    const BOOL mask = item.m_useMask != 0;
    if (CWnd* control = GetDlgItem(IDC_REP_MASK))
        control->EnableWindow(mask);
    for (int id :
         {IDC_REP_KIND_DATE, IDC_REP_KIND_TIME, IDC_REP_SHORT_DATE, IDC_REP_LONG_DATE, IDC_REP_WITH_SECONDS})
    {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(!mask);
    }
    if (CWnd* control = GetDlgItem(IDC_REP_BK_COLOUR))
        control->EnableWindow(!item.m_transparent);
}

void CDatumekPropDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // The pane's rectangle goes to a temporary clone, so the item keeps its own place and size in
    // the report. Draw does not use its view, which may therefore be null here.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CDatumekPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CDatumek& item = *m_pItem;
    // m_noGroup takes the group's slot, which keeps the item's own group out of the shared
    // handler's reach.
    const TextFieldSettings settings{item.m_useMask,     item.m_strMask,
                                     item.m_transparent, item.m_bkColour,
                                     item.m_textColour,  item.m_logFont,
                                     item.m_fontHeight,  item.m_fontWidth,
                                     item.m_rect,        item.m_fontIndex,
                                     item.m_hAlign,      item.m_vAlign,
                                     m_noGroup,          0};
    if (HandleTextFieldCommand(*this, settings, id, code, [this] { Refresh(); }))
        return TRUE;
    // Other notifications from this dialog's own buttons, such as focus changes, end here without
    // a change or a repaint.
    if (code != BN_CLICKED)
    {
        if (id == IDC_REP_KIND_DATE || id == IDC_REP_KIND_TIME || id == IDC_REP_SHORT_DATE ||
            id == IDC_REP_LONG_DATE || id == IDC_REP_WITH_SECONDS)
            return TRUE;
        return CProperDlg::OnCommand(wParam, lParam);
    }
    switch (id)
    {
    case IDC_REP_KIND_DATE:
    case IDC_REP_KIND_TIME:
        item.m_kind = id == IDC_REP_KIND_TIME ? CDatumek::kTimeOfDay : CDatumek::kDate;
        break;
    case IDC_REP_SHORT_DATE:
    case IDC_REP_LONG_DATE:
        item.m_longDate = id == IDC_REP_LONG_DATE ? 1 : 0;
        break;
    case IDC_REP_WITH_SECONDS:
        // Flips the item's value without asking the check box for its state; the refresh then
        // brings the box into line.
        item.m_withSeconds = item.m_withSeconds ? 0 : 1;
        break;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
