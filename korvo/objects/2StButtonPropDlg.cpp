// The two-state button's property dialog: every control edits the working copy, most of them
// the look that the test value and the pressed box select.
#include "korvo/objects/detail/2StButtonPropDlg.h"

#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/PickObjectFont.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/NumberText.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

// Changes a working copy of the button control by control and shows that copy's state in the
// dialog. OnCommand gives RouteCommand two handlers, HandleClick for buttons and boxes and
// HandleEditDone for text fields, and both return FALSE for an id they do not know. UpdateControls
// goes the other way and fills the controls from the copy. The test value, polarity, pressed box
// and state count influence which look is meant, so the handlers ask for Look() or Background() at
// each use instead of keeping an index between commands.
IMPLEMENT_DYNAMIC(C2StButtonPropDlg, CProperDlg)

namespace
{
// Masks of the two-bit alignment fields, 0x03000000 and 0x0C000000, used to clear the old value
// before a new one is put in.
constexpr DWORD kHAlignBits = 3u << C2StButton::kHAlignShift;
constexpr DWORD kVAlignBits = 3u << C2StButton::kVAlignShift;

// The same five ids have a case in HandleEditDone, so a new text field has to be entered in both
// places.
bool IsEditField(int id)
{
    switch (id)
    {
    case IDC_CAPTION:
    case IDC_TEST_VALUE:
    case IDC_BITMAP_FILE:
    case IDC_STATE_COUNT:
    case IDC_VALUE_TEXT:
        return true;
    default:
        return false;
    }
}

// The radio button of an alignment 0 to 2 (none checked for the unused value 3).
int RadioOf(int first, DWORD bits)
{
    return bits <= 2 ? first + static_cast<int>(bits) : 0;
}
} // namespace

C2StButtonPropDlg::C2StButtonPropDlg(const C2StButton& button, int mode, CWnd* parent)
    : CProperDlg(IDD_TWO_STATE_BUTTON, parent, mode, static_cast<UINT>(button.GetTypeId())),
      m_pButton(TakeWorkingCopy(button))
{}

void C2StButtonPropDlg::UpdateControls()
{
    C2StButton& button = *m_pButton;
    const int look = Look();
    const DWORD word = button.m_backgrounds.GetAt(look);
    const BYTE flags = button.m_nFlags;
    const BOOL noFill = (word & C2StButton::kNoFill) != 0;
    // The transparent bit counts here only without a fill. While a fill is on, the box shows
    // unchecked but the bit stays in the word, so it reappears when the fill is switched off.
    const BOOL transparent = noFill && (word & C2StButton::kTransparentBitmap);
    const BOOL valueTexts = button.m_valueTexts.GetSize() != 0;

    // The layout flags and the two zoom settings below can be changed only in edit mode 0.
    EnableItem(IDC_LAYOUT_FLAGS, m_nEditMode == 0);
    CheckDlgButton(IDC_NO_BACKGROUND, noFill);
    EnableItem(IDC_BACKGROUND_COLOR, !noFill);
    CheckRadioButton(IDC_ALIGN_LEFT, IDC_ALIGN_CENTER,
                     RadioOf(IDC_ALIGN_LEFT, (word >> C2StButton::kHAlignShift) & 3));
    CheckDlgButton(IDC_FONT_FOLLOWS_ZOOM, (flags & C2StButton::kFontFollowsZoom) != 0);
    EnableItem(IDC_FONT_FOLLOWS_ZOOM, m_nEditMode == 0);
    SetDlgItemText(IDC_CAPTION, button.m_captions.GetAt(look));
    CheckRadioButton(IDC_ALIGN_TOP, IDC_ALIGN_MIDDLE,
                     RadioOf(IDC_ALIGN_TOP, (word >> C2StButton::kVAlignShift) & 3));
    // Vertical alignment is offered for single-line text alone. The loop needs the ids from top to
    // middle to be consecutive, as do RadioOf and the alignment cases of HandleClick.
    for (int id = IDC_ALIGN_TOP; id <= IDC_ALIGN_MIDDLE; ++id)
        EnableItem(id, (word & C2StButton::kSingleLine) != 0);
    CheckDlgButton(IDC_SINGLE_LINE, (word & C2StButton::kSingleLine) != 0);
    SetDlgItemValue(this, IDC_TEST_VALUE, &button.m_nValue, valueLong);
    SetDlgItemText(IDC_BITMAP_FILE, GetAppBitmapName(button.m_bitmaps.GetAt(look)));
    CheckDlgButton(IDC_ZOOM_BY_HEIGHT, (flags & C2StButton::kZoomByHeight) != 0);
    EnableItem(IDC_ZOOM_BY_HEIGHT, m_nEditMode == 0);
    const LONG looks = button.GetLookCount();
    SetDlgItemValue(this, IDC_STATE_COUNT, &looks, valueLong);
    CheckDlgButton(IDC_POLARITY, (flags & C2StButton::kPolarity) != 0);
    CheckDlgButton(IDC_PRESSED, button.IsPressed());
    CheckDlgButton(IDC_BUTTON_FRAME, (flags & C2StButton::kButtonFrame) != 0);
    EnableItem(IDC_TRANSPARENT_COLOR, transparent);
    CheckDlgButton(IDC_TRANSPARENT_BITMAP, transparent);
    EnableItem(IDC_TRANSPARENT_BITMAP, noFill);
    CheckDlgButton(IDC_ALIGN_BITMAP, (word & C2StButton::kAlignBitmap) != 0);
    CheckRadioButton(IDC_ON_VALUE_ONE, IDC_ON_VALUE_MINUS_ONE,
                     (flags & C2StButton::kOnIsMinusOne) ? IDC_ON_VALUE_MINUS_ONE : IDC_ON_VALUE_ONE);
    CheckDlgButton(IDC_VALUE_TEXTS, valueTexts);
    // Chosen by state pair and not by look, so the pressed box leaves this text as it is.
    SetDlgItemText(IDC_VALUE_TEXT, valueTexts ? button.m_valueTexts.GetAt(button.GetStatePair()) : CString());
    EnableItem(IDC_VALUE_TEXT, valueTexts);
    EnableItem(IDC_VALUE_TEXT_LABEL, valueTexts);
}

BOOL C2StButtonPropDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return RouteCommand(
        wParam, lParam, IsEditField(LOWORD(wParam)), [this](int id) { return HandleEditDone(id); },
        [this](int id) { return HandleClick(id); });
}

BOOL C2StButtonPropDlg::HandleClick(int id)
{
    C2StButton& button = *m_pButton;
    BYTE& flags = button.m_nFlags;
    switch (id)
    {
    case IDOK:
        // The pressed box serves to view the pressed looks; its bits are cleared here so that
        // confirming does not carry a pressed state over.
        EndWithOk([&flags] { flags &= static_cast<BYTE>(~C2StButton::kPressedMask); });
        return TRUE;
    case IDCANCEL:
        flags &= static_cast<BYTE>(~C2StButton::kPressedMask);
        EndDialog(0);
        return TRUE;
    case IDC_LAYOUT_FLAGS:
        button.EditLayoutFlags(this, 0);
        return TRUE;
    case IDC_NO_BACKGROUND:
        Background() ^= C2StButton::kNoFill;
        return TRUE;
    case IDC_BACKGROUND_COLOR:
    case IDC_TRANSPARENT_COLOR: {
        // Both colour buttons edit the same lower 24 bits, since a look uses them either for the
        // fill or as the transparent colour. The top byte with alignment and flags is kept:
        // 0x15C0C0C0 with the new colour 0x0000FF becomes 0x150000FF.
        DWORD& word = Background();
        COLORREF colour = word & C2StButton::kColorMask;
        if (PickColor(this, colour))
            word = (word & ~C2StButton::kColorMask) | (colour & C2StButton::kColorMask);
        return TRUE;
    }
    case IDC_FOREGROUND_COLOR: {
        COLORREF colour = button.m_textColors.GetAt(Look());
        if (PickColor(this, colour))
            button.m_textColors.SetAt(Look(), colour);
        return TRUE;
    }
    case IDC_ALIGN_LEFT:
    case IDC_ALIGN_RIGHT:
    case IDC_ALIGN_CENTER: {
        DWORD& word = Background();
        // The distance from the first id is the stored value, so the order of the ids is part of
        // the format: a distance of 2 is stored as 0x02000000.
        word = (word & ~kHAlignBits) | (static_cast<DWORD>(id - IDC_ALIGN_LEFT) << C2StButton::kHAlignShift);
        return TRUE;
    }
    case IDC_ALIGN_TOP:
    case IDC_ALIGN_BOTTOM:
    case IDC_ALIGN_MIDDLE: {
        DWORD& word = Background();
        word = (word & ~kVAlignBits) | (static_cast<DWORD>(id - IDC_ALIGN_TOP) << C2StButton::kVAlignShift);
        return TRUE;
    }
    case IDC_FONT:
        PickObjectFont(this, button.m_nFont, button.m_nFontWidth, button.m_nFontHeight, button.m_rcDesign,
                       button.m_rect, (flags & C2StButton::kFontFollowsZoom) != 0,
                       (flags & C2StButton::kZoomByHeight) != 0);
        return TRUE;
    case IDC_FONT_FOLLOWS_ZOOM:
        flags ^= C2StButton::kFontFollowsZoom;
        return TRUE;
    case IDC_BROWSE_BITMAP: {
        CString name = GetAppBitmapName(button.m_bitmaps.GetAt(Look()));
        if (PickBitmapFile(this, name))
        {
            // The picked name goes into the text field and is then handled as if it had been
            // typed, so bitmaps are added in one place.
            SetDlgItemText(IDC_BITMAP_FILE, name);
            HandleEditDone(IDC_BITMAP_FILE);
        }
        return TRUE;
    }
    case IDC_SINGLE_LINE:
        Background() ^= C2StButton::kSingleLine;
        return TRUE;
    case IDC_ZOOM_BY_HEIGHT:
        flags ^= C2StButton::kZoomByHeight;
        return TRUE;
    case IDC_POLARITY:
        flags ^= C2StButton::kPolarity;
        return TRUE;
    case IDC_PRESSED:
        flags ^= C2StButton::kPressed;
        return TRUE;
    case IDC_BUTTON_FRAME:
        flags ^= C2StButton::kButtonFrame;
        return TRUE;
    case IDC_TRANSPARENT_BITMAP:
        Background() ^= C2StButton::kTransparentBitmap;
        return TRUE;
    case IDC_ALIGN_BITMAP:
        Background() ^= C2StButton::kAlignBitmap;
        return TRUE;
    // The two radio buttons set or clear the flag instead of flipping it, so a second click on the
    // chosen one changes nothing.
    case IDC_ON_VALUE_ONE:
        flags &= static_cast<BYTE>(~C2StButton::kOnIsMinusOne);
        return TRUE;
    case IDC_ON_VALUE_MINUS_ONE:
        flags |= C2StButton::kOnIsMinusOne;
        return TRUE;
    case IDC_VALUE_TEXTS:
        // Value texts exist as a pair or not at all. Unchecking drops both, and checking again
        // starts with two empty ones, for which GetValueText shows the number, not the caption.
        if (button.m_valueTexts.GetSize() == 0)
            button.m_valueTexts.SetSize(2);
        else
            button.m_valueTexts.RemoveAll();
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL C2StButtonPropDlg::HandleEditDone(int id)
{
    C2StButton& button = *m_pButton;
    CString text;
    GetDlgItemText(id, text);
    switch (id)
    {
    case IDC_CAPTION:
        button.m_captions.SetAt(Look(), text);
        return TRUE;
    case IDC_TEST_VALUE: {
        LONG value = button.m_nValue;
        // The value is taken over only when the text can be parsed, so unreadable input leaves the
        // test value as it was.
        if (ParseItemValue(text, &value, valueLong))
            button.m_nValue = value;
        return TRUE;
    }
    case IDC_BITMAP_FILE: {
        const int look = Look();
        // Compared first, so leaving the field without a change does not add the bitmap again.
        if (text != GetAppBitmapName(button.m_bitmaps.GetAt(look)))
        {
            button.m_bitmaps.SetAt(look, static_cast<WORD>(AddAppBitmap(text)));
            SetDlgItemText(IDC_BITMAP_FILE, text);
        }
        return TRUE;
    }
    case IDC_STATE_COUNT: {
        LONG count = 0;
        // The number is passed on unchecked because SetLookCount limits it: 0 becomes 1 and 3
        // becomes 4. Lowering the count discards looks from the copy, and raising it again only
        // duplicates those that were kept.
        if (ParseItemValue(text, &count, valueLong))
            button.SetLookCount(count);
        return TRUE;
    }
    case IDC_VALUE_TEXT:
        // Without the pair of texts there is no entry to write, so the input is ignored.
        if (button.m_valueTexts.GetSize() == 2)
            button.m_valueTexts.SetAt(button.GetStatePair(), text);
        return TRUE;
    default:
        return FALSE;
    }
}
