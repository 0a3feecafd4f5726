// The static text's property dialog: every control changes the working copy at once (edits when
// they lose the focus); then the controls are filled again and the preview repainted.
#include "korvorep/items/TextPropDlg.h"

#include "korvorep/items/Text.h"
#include "korvorep/items/TextFieldControls.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ControlMessages.h"

#include <memory>

// Edits a CText working copy in place and shows the result at once. OnCommand offers each command
// to the shared text field handler first, then deals with the text's own controls, and passes the
// rest to CProperDlg; a handled change ends in Refresh. The working copy is held by plain pointer
// and belongs to the caller, EditTextField, so it must outlive the dialog.
CTextPropDlg::CTextPropDlg(CText* working, CWnd* parent)
    : CProperDlg(IDD_REP_TEXT, parent, CText::kTypeId), m_pItem(working)
{}

CString CTextPropDlg::LimitText(const CString& text, int limit)
{
    if (text.GetLength() <= limit)
        return text;
    // The limit counts bytes, and the text is longer here, so bytes[limit] exists. With limit 254
    // and a three-byte character at 252 to 254, the cut moves from 254 back to 252 and the whole
    // character is dropped.
    int cut = limit;
    // Back over continuation bytes to the start of the character that does not fit whole.
    const char* bytes = text.GetString();
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return text.Left(cut);
}

void CTextPropDlg::UpdateControls()
{
    CText& item = *m_pItem;
    SetDlgItemText(IDC_REP_TEXT, item.m_strText);
    CheckDlgButton(IDC_REP_SINGLE_LINE, item.m_singleLine ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemInt(IDC_REP_GROUP, static_cast<UINT>(static_cast<SHORT>(item.m_wGroup)), TRUE);
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    // The remainder keeps the id within the three buttons: a stored alignment has two bits and can
    // be 3, which checks the first button.
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    CheckRadioButton(IDC_REP_GROUP_MODE_FIRST, IDC_REP_GROUP_MODE_EVERY,
                     item.m_groupMode ? IDC_REP_GROUP_MODE_EVERY : IDC_REP_GROUP_MODE_FIRST);
    // The background colour has no use while the text is transparent, so its button is off then.
    if (CWnd* control = GetDlgItem(IDC_REP_BK_COLOUR))
        control->EnableWindow(!item.m_transparent);
    // The vertical alignment can be chosen for single-line text only; the loop needs the three ids
    // to be consecutive.
    for (int id = IDC_REP_VALIGN_TOP; id <= IDC_REP_VALIGN_CENTRE; ++id)
    {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(item.m_singleLine != 0);
    }
}

void CTextPropDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    // Drawn from a clone, because SetRect would otherwise give the working copy the size of the
    // preview pane.
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CTextPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    CText& item = *m_pItem;
    // A static text has no mask, so the two mask references are bound to members of the dialog.
    // The others point into the working copy, and the last value makes 0 the lowest group.
    const TextFieldSettings settings{m_noMask,           m_noMaskText,
                                     item.m_transparent, item.m_bkColour,
                                     item.m_textColour,  item.m_logFont,
                                     item.m_fontHeight,  item.m_fontWidth,
                                     item.m_rect,        item.m_fontIndex,
                                     item.m_hAlign,      item.m_vAlign,
                                     item.m_wGroup,      0};
    // Must come before the switch, which has no cases for the shared controls and would hand them
    // to the base class.
    if (HandleTextFieldCommand(*this, settings, id, code, [this] { Refresh(); }))
        return TRUE;
    switch (id)
    {
    case IDC_REP_TEXT: {
        // Notifications sent while the edit is being filled or typed in end here, so they cannot
        // start another Refresh.
        if (code != EN_KILLFOCUS)
            return TRUE;
        CString text;
        GetDlgItemText(IDC_REP_TEXT, text);
        // Cut here as well, so the stored text keeps to the limit in bytes whatever the edit let
        // through.
        item.m_strText = LimitText(text, CText::kMaxTextLength);
        break;
    }
    case IDC_REP_SINGLE_LINE:
        if (code != BN_CLICKED)
            return TRUE;
        item.m_singleLine = item.m_singleLine ? 0 : 1;
        break;
    case IDC_REP_GROUP_MODE_FIRST:
    case IDC_REP_GROUP_MODE_EVERY:
        if (code != BN_CLICKED)
            return TRUE;
        item.m_groupMode = id == IDC_REP_GROUP_MODE_EVERY ? 1 : 0;
        break;
    default:
        return CProperDlg::OnCommand(wParam, lParam);
    }
    Refresh();
    return TRUE;
}
