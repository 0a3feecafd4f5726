// The page number's property dialog: every control changes the working copy at once; then the
// controls are filled again and the preview repainted.
#include "korvorep/items/NoPagePropDlg.h"

#include "korvorep/items/NoPage.h"
#include "korvorep/items/TextFieldControls.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Button.h"

#include <memory>

CNoPagePropDlg::CNoPagePropDlg(CNoPage* working, CWnd* parent)
    : CProperDlg(IDD_REP_PAGE_NUMBER, parent, CNoPage::kTypeId), m_pItem(working)
{}

void CNoPagePropDlg::UpdateControls()
{
    CNoPage& item = *m_pItem;
    CheckDlgButton(IDC_REP_TRANSPARENT, item.m_transparent ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(IDC_REP_HALIGN_LEFT, IDC_REP_HALIGN_CENTRE, IDC_REP_HALIGN_LEFT + (item.m_hAlign % 3));
    CheckRadioButton(IDC_REP_VALIGN_TOP, IDC_REP_VALIGN_CENTRE, IDC_REP_VALIGN_TOP + (item.m_vAlign % 3));
    if (CWnd* control = GetDlgItem(IDC_REP_BK_COLOUR))
        control->EnableWindow(!item.m_transparent);
}

void CNoPagePropDlg::DrawPreview(CDC* dc, const RECT& pane)
{
    std::unique_ptr<CKisRect> copy(m_pItem->Clone());
    copy->SetRect(&pane);
    copy->Draw(dc, nullptr, 1);
}

BOOL CNoPagePropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CNoPage& item = *m_pItem;
    const TextFieldSettings settings{m_noMask,           m_noMaskText,
                                     item.m_transparent, item.m_bkColour,
                                     item.m_textColour,  item.m_logFont,
                                     item.m_fontHeight,  item.m_fontWidth,
                                     item.m_rect,        item.m_fontIndex,
                                     item.m_hAlign,      item.m_vAlign,
                                     m_noGroup,          0};
    if (HandleTextFieldCommand(*this, settings, LOWORD(wParam), HIWORD(wParam), [this] { Refresh(); }))
        return TRUE;
    return CProperDlg::OnCommand(wParam, lParam);
}
