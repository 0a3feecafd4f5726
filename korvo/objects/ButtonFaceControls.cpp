// The button face controls: what they show, what is enabled, and what each one edits.
#include "korvo/objects/detail/ButtonFaceControls.h"

#include "korvo/objects/ButtonFace.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/detail/FaceButton.h"
#include "korvo/objects/detail/PickObjectFont.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PickDialogs.h"
#include "lang/ids/Objects.h"

#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"

namespace
{
// Masks over the whole two-bit fields, 0x03000000 and 0x0C000000, used to clear the old alignment
// before a new one is set.
constexpr DWORD kHAlignBits = 3u << kFaceHAlignShift;
constexpr DWORD kVAlignBits = 3u << kFaceVAlignShift;

// The radio button of an alignment 0 to 2 (none checked for the unused value 3).
int RadioOf(int first, DWORD bits)
{
    return bits <= 2 ? first + static_cast<int>(bits) : 0;
}

void Enable(CWnd& dialog, int id, BOOL on)
{
    // A dialog that lacks the control is left alone.
    if (CWnd* item = dialog.GetDlgItem(id))
        item->EnableWindow(on);
}
} // namespace

BOOL IsButtonFaceEditField(int id)
{
    // These two are taken over by HandleButtonFaceEditDone from their text, not by a click.
    return id == IDC_CAPTION || id == IDC_BITMAP_FILE;
}

// Copies the face into the controls and changes nothing in the face. The click handler mostly
// changes fields only, so which controls are enabled follows at the next call here. Caption text
// not yet taken over by HandleButtonFaceEditDone is overwritten.
void UpdateButtonFaceControls(CWnd& dialog, const ButtonFaceFields& face, int mode)
{
    const DWORD word = *face.word;
    const BYTE flags = *face.flags;
    const BOOL noFill = (word & kFaceNoFill) != 0;
    // The transparent bit can be set while the face is filled, but then it shows as unchecked and
    // disabled. The bit itself is kept and reappears once the fill is switched off.
    const BOOL transparent = noFill && (word & kFaceTransparentBitmap);
    dialog.CheckDlgButton(IDC_NO_BACKGROUND, noFill);
    Enable(dialog, IDC_BACKGROUND_COLOR, !noFill);
    dialog.CheckRadioButton(IDC_ALIGN_LEFT, IDC_ALIGN_CENTER,
                            RadioOf(IDC_ALIGN_LEFT, (word >> kFaceHAlignShift) & 3));
    dialog.CheckDlgButton(IDC_FONT_FOLLOWS_ZOOM, (flags & face.followsZoom) != 0);
    Enable(dialog, IDC_FONT_FOLLOWS_ZOOM, mode == 0);
    dialog.CheckDlgButton(IDC_ZOOM_BY_HEIGHT, (flags & face.zoomByHeight) != 0);
    Enable(dialog, IDC_ZOOM_BY_HEIGHT, mode == 0);
    dialog.SetDlgItemText(IDC_CAPTION, *face.caption);
    dialog.CheckRadioButton(IDC_ALIGN_TOP, IDC_ALIGN_MIDDLE,
                            RadioOf(IDC_ALIGN_TOP, (word >> kFaceVAlignShift) & 3));
    // Relies on the vertical alignment ids being consecutive; vertical alignment applies to a
    // single line only.
    for (int id = IDC_ALIGN_TOP; id <= IDC_ALIGN_MIDDLE; ++id)
        Enable(dialog, id, (word & kFaceSingleLine) != 0);
    dialog.CheckDlgButton(IDC_SINGLE_LINE, (word & kFaceSingleLine) != 0);
    dialog.SetDlgItemText(IDC_BITMAP_FILE, GetAppBitmapName(*face.bitmap));
    dialog.CheckDlgButton(IDC_BUTTON_FRAME, (flags & face.frame) != 0);
    Enable(dialog, IDC_TRANSPARENT_COLOR, transparent);
    dialog.CheckDlgButton(IDC_TRANSPARENT_BITMAP, transparent);
    Enable(dialog, IDC_TRANSPARENT_BITMAP, noFill);
    dialog.CheckDlgButton(IDC_ALIGN_BITMAP, (word & kFaceAlignBitmap) != 0);
}

// Returns TRUE for each id that belongs to the face, even when a picker was cancelled and nothing
// changed; FALSE leaves the id to the caller.
BOOL HandleButtonFaceClick(CWnd& dialog, const ButtonFaceFields& face, int id)
{
    DWORD& word = *face.word;
    BYTE& flags = *face.flags;
    switch (id)
    {
    case IDC_NO_BACKGROUND:
        // The check boxes toggle their bit instead of reading the control, so the control must
        // show the stored state before the click.
        word ^= kFaceNoFill;
        return TRUE;
    case IDC_BACKGROUND_COLOR:
    // Both buttons edit the same 24 bits, which are the fill colour or the transparent key
    // depending on the other bits.
    case IDC_TRANSPARENT_COLOR: {
        COLORREF colour = word & kFaceColorMask;
        // The top byte with alignment and flags survives: 0x15C0C0C0 with 0x000000FF picked
        // becomes 0x150000FF.
        if (PickColor(&dialog, colour))
            word = (word & ~kFaceColorMask) | (colour & kFaceColorMask);
        return TRUE;
    }
    case IDC_FOREGROUND_COLOR: {
        COLORREF colour = *face.textColor;
        if (PickColor(&dialog, colour))
            *face.textColor = colour & kFaceColorMask;
        return TRUE;
    }
    case IDC_ALIGN_LEFT:
    case IDC_ALIGN_RIGHT:
    case IDC_ALIGN_CENTER:
        // The distance from the first id is the stored value, so the ids must run left, right,
        // centre without a gap. Centring turns 0x15C0C0C0 into 0x16C0C0C0.
        word = (word & ~kHAlignBits) | (static_cast<DWORD>(id - IDC_ALIGN_LEFT) << kFaceHAlignShift);
        return TRUE;
    case IDC_ALIGN_TOP:
    case IDC_ALIGN_BOTTOM:
    case IDC_ALIGN_MIDDLE:
        // The same scheme, with ids in the order top, bottom, middle.
        word = (word & ~kVAlignBits) | (static_cast<DWORD>(id - IDC_ALIGN_TOP) << kFaceVAlignShift);
        return TRUE;
    case IDC_FONT:
        PickObjectFont(&dialog, *face.font, *face.fontWidth, *face.fontHeight, *face.design, *face.rect,
                       (flags & face.followsZoom) != 0, (flags & face.zoomByHeight) != 0);
        return TRUE;
    case IDC_FONT_FOLLOWS_ZOOM:
        flags ^= face.followsZoom;
        return TRUE;
    case IDC_ZOOM_BY_HEIGHT:
        flags ^= face.zoomByHeight;
        return TRUE;
    case IDC_BROWSE_BITMAP: {
        CString name = GetAppBitmapName(*face.bitmap);
        if (PickBitmapFile(&dialog, name))
        {
            // The text must be in the field first, because the call below reads it back from
            // there; a browsed name and a typed one thus take the same path.
            dialog.SetDlgItemText(IDC_BITMAP_FILE, name);
            HandleButtonFaceEditDone(dialog, face, IDC_BITMAP_FILE);
        }
        return TRUE;
    }
    case IDC_SINGLE_LINE:
        word ^= kFaceSingleLine;
        return TRUE;
    case IDC_BUTTON_FRAME:
        flags ^= face.frame;
        return TRUE;
    case IDC_TRANSPARENT_BITMAP:
        word ^= kFaceTransparentBitmap;
        return TRUE;
    case IDC_ALIGN_BITMAP:
        word ^= kFaceAlignBitmap;
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL HandleButtonFaceEditDone(CWnd& dialog, const ButtonFaceFields& face, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    switch (id)
    {
    case IDC_CAPTION:
        *face.caption = text;
        return TRUE;
    case IDC_BITMAP_FILE:
        // An unchanged name keeps its slot and is not added to the table again.
        if (text != GetAppBitmapName(*face.bitmap))
            *face.bitmap = static_cast<WORD>(AddAppBitmap(text));
        return TRUE;
    default:
        return FALSE;
    }
}

// The result holds pointers into the button, not copies, so edits take effect at once. It must be
// fetched again after the current look changes or the arrays are resized, and must not outlive the
// button.
ButtonFaceFields CurrentFaceFields(CFaceButton& button, BYTE frameFlag)
{
    const int look = button.GetCurrentLook();
    ButtonFaceFields face;
    // Word, text colour, caption and bitmap belong to one look; the font, flags and rectangles
    // below are shared by all looks of the button.
    face.word = &button.m_faceWords.ElementAt(look);
    face.textColor = &button.m_textColors.ElementAt(look);
    face.caption = &button.m_captions.ElementAt(look);
    face.bitmap = &button.m_bitmaps.ElementAt(look);
    face.font = &button.m_nFont;
    face.fontHeight = &button.m_nFontHeight;
    face.fontWidth = &button.m_nFontWidth;
    face.flags = &button.m_nFlags;
    face.followsZoom = CFaceButton::kFontFollowsZoom;
    face.zoomByHeight = CFaceButton::kZoomByHeight;
    // Passed in by the caller, unlike the two zoom flags, which are fixed constants of
    // CFaceButton.
    face.frame = frameFlag;
    face.design = &button.m_rcDesign;
    face.rect = &button.m_rect;
    return face;
}
