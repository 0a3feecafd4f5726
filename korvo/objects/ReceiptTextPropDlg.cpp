// The recipe text's property dialog.
#include "korvo/objects/ReceiptTextPropDlg.h"

#include "korvo/objects/PickObjectFont.h"
#include "korvo/objects/Text.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

IMPLEMENT_DYNAMIC(CReceiptTextPropDlg, CProperDlg)

CReceiptTextPropDlg::CReceiptTextPropDlg(const CReceiptText& text, int mode, CWnd* parent)
    : CProperDlg(IDD_RECIPE_TEXT, parent, mode, static_cast<UINT>(text.GetTypeId())),
      m_pText(static_cast<CReceiptText*>(text.Clone()))
{}

CReceiptTextPropDlg::~CReceiptTextPropDlg()
{
    delete m_pText;
}

CKisRect* CReceiptTextPropDlg::GetWorkingCopy()
{
    return m_pText;
}

void CReceiptTextPropDlg::UpdateControls()
{
    const BYTE flags = m_pText->m_nFlags;
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    EnableItem(IDC_FONT_FOLLOWS_ZOOM, m_nEditMode == 0);
    EnableItem(IDC_ZOOM_BY_HEIGHT, m_nEditMode == 0);
    const int hAlign = flags & CText::kHAlignMask;
    const int vAlign = (flags & CText::kVAlignMask) >> CText::kVAlignShift;
    CheckRadioButton(IDC_ALIGN_LEFT, IDC_ALIGN_CENTER, hAlign <= 2 ? IDC_ALIGN_LEFT + hAlign : 0);
    CheckRadioButton(IDC_ALIGN_TOP, IDC_ALIGN_MIDDLE, vAlign <= 2 ? IDC_ALIGN_TOP + vAlign : 0);
    CheckDlgButton(IDC_SINGLE_LINE, (flags & CText::kSingleLine) != 0);
    CheckDlgButton(IDC_NO_BACKGROUND, (flags & CText::kTransparent) != 0);
    CheckDlgButton(IDC_FONT_FOLLOWS_ZOOM, (flags & CText::kFontFollowsLayout) != 0);
    CheckDlgButton(IDC_ZOOM_BY_HEIGHT, (flags & CText::kByHeight) != 0);
    CheckDlgButton(IDC_RECIPE_NAME, m_pText->m_nNameChoice & 1);
    // The vertical alignment places one line only.
    for (int id = IDC_ALIGN_TOP; id <= IDC_ALIGN_MIDDLE; ++id)
        EnableItem(id, (flags & CText::kSingleLine) != 0);
    EnableItem(IDC_BACKGROUND_COLOR, !(flags & CText::kTransparent));
}

BOOL CReceiptTextPropDlg::HandleClick(int id)
{
    CReceiptText& text = *m_pText;
    BYTE& flags = text.m_nFlags;
    if (id >= IDC_ALIGN_LEFT && id <= IDC_ALIGN_CENTER)
    {
        flags = static_cast<BYTE>((flags & ~CText::kHAlignMask) | (id - IDC_ALIGN_LEFT));
        return TRUE;
    }
    if (id >= IDC_ALIGN_TOP && id <= IDC_ALIGN_MIDDLE)
    {
        flags =
            static_cast<BYTE>((flags & ~CText::kVAlignMask) | ((id - IDC_ALIGN_TOP) << CText::kVAlignShift));
        return TRUE;
    }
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
    case IDC_SINGLE_LINE:
        flags ^= CText::kSingleLine;
        return TRUE;
    case IDC_NO_BACKGROUND:
        flags ^= CText::kTransparent;
        return TRUE;
    case IDC_FONT_FOLLOWS_ZOOM:
        flags ^= CText::kFontFollowsLayout;
        return TRUE;
    case IDC_ZOOM_BY_HEIGHT:
        flags ^= CText::kByHeight;
        return TRUE;
    case IDC_RECIPE_NAME:
        text.m_nNameChoice ^= 1;
        return TRUE;
    case IDC_FOREGROUND_COLOR:
        PickColor(this, text.m_crText);
        return TRUE;
    case IDC_BACKGROUND_COLOR:
        PickColor(this, text.m_crBackground);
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
    return RouteCommand(
        wParam, lParam, FALSE, [](int) { return FALSE; }, [this](int item) { return HandleClick(item); });
}
