// The recipe text's property dialog.
#include "korvo/objects/detail/ReceiptTextPropDlg.h"

#include "korvo/objects/Text.h"
#include "korvo/objects/detail/PickObjectFont.h"
#include "korvo/objects/detail/TextStyleControls.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

// Edits a clone of the recipe text, so the object passed in stays untouched while the dialog is
// open. OnCommand routes clicks to HandleClick, which changes the clone, and UpdateControls shows
// the clone's state. GetWorkingCopy gives the base dialog access to it.
IMPLEMENT_DYNAMIC(CReceiptTextPropDlg, CProperDlg)

CReceiptTextPropDlg::CReceiptTextPropDlg(const CReceiptText& text, int mode, CWnd* parent)
    : CProperDlg(IDD_RECIPE_TEXT, parent, mode, static_cast<UINT>(text.GetTypeId())),
      m_pText(static_cast<CReceiptText*>(text.Clone()))
{}

CReceiptTextPropDlg::~CReceiptTextPropDlg()
{
    // The dialog owns the clone, so a pointer from GetWorkingCopy must not be used after this.
    delete m_pText;
}

CKisRect* CReceiptTextPropDlg::GetWorkingCopy()
{
    return m_pText;
}

void CReceiptTextPropDlg::UpdateControls()
{
    UpdateTextStyleControls(*this, m_pText->m_nFlags, m_nEditMode);
    CheckDlgButton(IDC_RECIPE_NAME, m_pText->m_nNameChoice & 1);
}

BOOL CReceiptTextPropDlg::HandleClick(int id)
{
    CReceiptText& text = *m_pText;
    BYTE& flags = text.m_nFlags;
    // The shared style controls come first; an id they handle does not reach the switch.
    if (HandleTextStyleClick(*this, id, flags, text.m_crText, text.m_crBackground))
        return TRUE;
    switch (id)
    {
    case IDOK:
        EndWithOk();
        return TRUE;
    case IDCANCEL:
        EndWithCancel();
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        text.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_RECIPE_NAME:
        // Flips between kVariantName (0) and kRecipeName (1).
        text.m_nNameChoice ^= 1;
        return TRUE;
    case IDC_FONT:
        PickObjectFont(this, text.m_nFont, text.m_nFontWidth, text.m_nFontHeight, text.m_rcDesign,
                       text.m_rect, (flags & CText::kFontFollowsLayout) != 0,
                       (flags & CText::kByHeight) != 0);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CReceiptTextPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The dialog has no edit fields of its own, so the edit callback handles nothing.
    return RouteCommand(
        wParam, lParam, FALSE, [](int) { return FALSE; }, [this](int item) { return HandleClick(item); });
}
