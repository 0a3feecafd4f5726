// Shared drawing functions and the widening of the 16-bit records.
#include "korvo/util/DrawPrimitives.h"

#include "korvo/util/PenBrushCache.h"
#include "korvo/util/Utilities.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/String.h"
#include "platform/ui/Dib.h"
#include "platform/ui/ListCtrl.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace
{
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// The raster operation that leaves the destination as it is.
constexpr DWORD kKeepDestination = 0x00AA0029;

// Selects a pen for the life of the object and puts the previous one back.
class PenSelection
{
public:
    // Remembers the pen that was selected on entry. Later direct SelectObject calls in the same
    // function don't change m_previous, so however many pens follow, the destructor brings back
    // the caller's own.
    PenSelection(CDC* dc, CPen* pen) : m_dc(dc), m_previous(dc->SelectObject(pen)) {}
    ~PenSelection()
    {
        // SelectObject gives null when the selection failed; there is then nothing to put back.
        if (m_previous)
            m_dc->SelectObject(m_previous);
    }
    // A copy would put the old pen back a second time, perhaps after another one had been
    // selected.
    PenSelection(const PenSelection&) = delete;
    PenSelection& operator=(const PenSelection&) = delete;

private:
    CDC* m_dc;
    CPen* m_previous;
};

// LineTo stops one pixel before its end point, so the pixel at (x2, y2) is not drawn. The
// coordinates in the functions below count on this.
void Line(CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

void Polyline3(CDC* dc, int x1, int y1, int x2, int y2, int x3, int y3)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->LineTo(x3, y3);
}

// Right and bottom are exclusive, so the border runs on right - 1 and bottom - 1: a rectangle 0,
// 0, 10, 5 gets its corners at 0 and 9 across, 0 and 4 down. The path returns to its start because
// each side leaves out its end pixel, which the next side then draws.
void Outline(CDC* dc, const RECT& r)
{
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.left, r.bottom - 1);
    dc->LineTo(r.right - 1, r.bottom - 1);
    dc->LineTo(r.right - 1, r.top);
    dc->LineTo(r.left, r.top);
}

// Three filled ellipses with two-pixel pens: the first colour up and left, the second down
// and right, the third in the middle. Every pen is made before the first is selected, so a
// pen that cannot be made leaves the device context untouched.
void TwoToneEllipse(CDC* dc, const RECT& r, COLORREF first, COLORREF second, COLORREF middle)
{
    CSharePen firstPen(PS_SOLID, 2, first);
    CSharePen secondPen(PS_SOLID, 2, second);
    CSharePen middlePen(PS_SOLID, 2, middle);
    // Declared after the pens and therefore destroyed before them: the old pen is back in the
    // device context when the pens go away. Keep this order wherever PenSelection is used.
    PenSelection selection(dc, &firstPen);
    // No brush is selected here, so the ellipses are filled with whatever brush the caller has in
    // dc. Each one covers most of the one before, which leaves the first two visible mainly as
    // rims.
    dc->Ellipse(r.left, r.top, r.right - 2, r.bottom - 2);
    dc->SelectObject(&secondPen);
    dc->Ellipse(r.left + 2, r.top + 2, r.right, r.bottom);
    dc->SelectObject(&middlePen);
    dc->Ellipse(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2);
}
} // namespace

// ---------------------------------------------------------------------------------------
// Records

void Point16ToPoint(const POINT16* source, POINT* destination)
{
    destination->x = source->x;
    destination->y = source->y;
}

void Rect16ToRect(const RECT16* source, RECT* destination)
{
    destination->left = source->left;
    destination->top = source->top;
    destination->right = source->right;
    destination->bottom = source->bottom;
}

namespace
{
// The fields of a font description other than its face name, widened to LOGFONT's.
template <class Source> LOGFONT FontMetricsOf(const Source& source)
{
    // Zeroing matters for the face name, which is not set here: LogFontWToLogFont copies only the
    // characters and relies on the zeros behind them as terminator.
    LOGFONT font{};
    font.lfHeight = source.lfHeight;
    font.lfWidth = source.lfWidth;
    font.lfEscapement = source.lfEscapement;
    font.lfOrientation = source.lfOrientation;
    font.lfWeight = source.lfWeight;
    font.lfItalic = source.lfItalic;
    font.lfUnderline = source.lfUnderline;
    font.lfStrikeOut = source.lfStrikeOut;
    font.lfCharSet = source.lfCharSet;
    font.lfOutPrecision = source.lfOutPrecision;
    font.lfClipPrecision = source.lfClipPrecision;
    font.lfQuality = source.lfQuality;
    font.lfPitchAndFamily = source.lfPitchAndFamily;
    return font;
}
} // namespace

// Returns FALSE for a face name without a terminator inside its array and leaves the destination
// untouched in that case.
BOOL LogFont16ToLogFont(const LOGFONT16* source, LOGFONT* destination)
{
    if (!std::memchr(source->lfFaceName, '\0', sizeof source->lfFaceName))
        return FALSE;
    LOGFONT font = FontMetricsOf(*source);
    // The length is that of the destination array, so both face name arrays have to be of the same
    // size for the terminator checked above to be copied too.
    std::memcpy(font.lfFaceName, source->lfFaceName, sizeof font.lfFaceName);
    *destination = font;
    return TRUE;
}

// Converts the face name to UTF-8 and returns FALSE, with the destination unchanged, when the name
// is unterminated, too long after conversion or not valid UTF-16.
BOOL LogFontWToLogFont(const LOGFONTW* source, LOGFONT* destination)
{
    std::size_t length = 0;
    // The bound is tested before the character is read, so an unterminated name ends the loop at
    // LF_FACESIZE instead of running past the array.
    while (length < static_cast<std::size_t>(LF_FACESIZE) && source->lfFaceName[length] != u'\0')
        ++length;
    if (length == static_cast<std::size_t>(LF_FACESIZE))
        return FALSE;
    const std::u16string_view wide(source->lfFaceName, length);
    // The name can grow here: 20 letters of two bytes each fit the wide array of 32 but need 40
    // bytes, and are refused by the length test below.
    const CString face = Utf16ToUtf8(wide);
    // A lone surrogate does not come back the same: such a name is no name.
    if (face.GetLength() >= LF_FACESIZE || Utf8ToUtf16(face.View()) != wide)
        return FALSE;
    LOGFONT font = FontMetricsOf(*source);
    // Copies no terminator. The length is below LF_FACESIZE, so at least one of the zeros from
    // FontMetricsOf remains behind the name.
    std::memcpy(font.lfFaceName, face.GetString(), static_cast<std::size_t>(face.GetLength()));
    *destination = font;
    return TRUE;
}

// The first three values are unsigned, the rest signed: 0xFFFF becomes 65535 at index 2 but -1 at
// index 3. The inner cast to SHORT is what carries the sign over.
void WidenRecord16(const WORD source[kRecord16Values], LONG destination[kRecord16Values])
{
    for (int i = 0; i < kRecord16Values; ++i)
        destination[i] =
            i < 3 ? static_cast<LONG>(source[i]) : static_cast<LONG>(static_cast<SHORT>(source[i]));
}

void SetDefaultLogFont(LOGFONT* font)
{
    *font = LOGFONT{};
    // A negative height asks for the height of the characters, a positive one for that of the
    // whole cell.
    font->lfHeight = -13;
    font->lfOutPrecision = 1;
    font->lfClipPrecision = 2;
    font->lfQuality = 1;
    font->lfPitchAndFamily = 0x22;
    std::strcpy(font->lfFaceName, "System");
}

// ---------------------------------------------------------------------------------------
// Frames and shapes

void DrawRectFrame(CDC* dc, LPCRECT rect)
{
    // Selects no pen of its own: the frame has the colour and width of the caller's current pen.
    Outline(dc, *rect);
}

// Draws a bevel two pixels deep inside a black outline, grey at the bottom and right, white at the
// top and left. In a 20 by 10 rectangle at the origin the grey lines lie on rows 8 and 7 and
// columns 18 and 17, the white ones on rows and columns 1 and 2.
void DrawRaisedButtonFrame(CDC* dc, LPCRECT rect)
{
    const RECT& r = *rect;
    const int l = r.left, t = r.top, rr = r.right, b = r.bottom;
    CSharePen grey(PS_SOLID, 1, kGrey);
    CSharePen white(PS_SOLID, 1, kWhite);
    CSharePen black(PS_SOLID, 1, kBlack);
    PenSelection selection(dc, &grey);
    Polyline3(dc, l + 2, b - 2, rr - 2, b - 2, rr - 2, t + 1);
    Polyline3(dc, l + 3, b - 3, rr - 3, b - 3, rr - 3, t + 2);
    dc->SelectObject(&white);
    Polyline3(dc, rr - 3, t + 1, l + 1, t + 1, l + 1, b - 2);
    Polyline3(dc, rr - 4, t + 2, l + 2, t + 2, l + 2, b - 3);
    dc->SelectObject(&black);
    Outline(dc, r);
}

// The bevel is one pixel deep and has the colours of the raised frame exchanged: grey at the top
// and left, white at the bottom and right.
void DrawPressedButtonFrame(CDC* dc, LPCRECT rect)
{
    const RECT& r = *rect;
    const int l = r.left, t = r.top, rr = r.right, b = r.bottom;
    CSharePen grey(PS_SOLID, 1, kGrey);
    CSharePen white(PS_SOLID, 1, kWhite);
    CSharePen black(PS_SOLID, 1, kBlack);
    PenSelection selection(dc, &grey);
    Polyline3(dc, l + 1, b - 1, l + 1, t + 1, rr, t + 1);
    dc->SelectObject(&white);
    Polyline3(dc, l + 1, b - 2, rr - 2, b - 2, rr - 2, t + 1);
    // The outline has to come last. The grey line starts on row b - 1 and runs through column rr -
    // 1, both of which belong to the border, and black paints over those pixels.
    dc->SelectObject(&black);
    Outline(dc, r);
}

void Draw3dFrame(CDC* dc, LPCRECT rect, COLORREF colour1, COLORREF colour2)
{
    const RECT& r = *rect;
    CSharePen first(PS_SOLID, 1, colour1);
    CSharePen second(PS_SOLID, 1, colour2);
    PenSelection selection(dc, &first);
    Polyline3(dc, r.left, r.bottom - 1, r.left, r.top, r.right, r.top);
    dc->SelectObject(&second);
    // Ends at top - 1 so that the pixel at top is still drawn. The second colour therefore owns
    // the bottom left, bottom right and top right corners, and the first keeps only the top left.
    Polyline3(dc, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1);
}

void DrawSunkenEllipse(CDC* dc, LPCRECT rect, COLORREF, COLORREF colour2)
{
    // The rims are fixed, grey up and left and white down and right, which makes the shape look
    // sunken; colour2 is the pen of the middle ellipse.
    TwoToneEllipse(dc, *rect, kGrey, kWhite, colour2);
}

void DrawRaisedEllipse(CDC* dc, LPCRECT rect, COLORREF, COLORREF colour2)
{
    // Light and dark change sides against the sunken form: white up and left, black down and
    // right.
    TwoToneEllipse(dc, *rect, kWhite, kBlack, colour2);
}

// Draws two unfilled outlines, the second moved one pixel right and down, so that colour1 shows at
// the upper left and colour2 at the lower right. The interior keeps what was there.
void Draw3dEllipse(CDC* dc, LPCRECT rect, COLORREF colour1, COLORREF colour2, int width)
{
    const RECT& r = *rect;
    const int middle = r.top + (r.bottom - r.top) / 2;
    CSharePen first(PS_SOLID, width, colour1);
    CSharePen second(PS_SOLID, width, colour2);
    PenSelection selection(dc, &first);
    // Start and end on the same radial: the whole ellipse.
    dc->Arc(r.left, r.top, r.right - 1, r.bottom - 1, r.left, middle, r.left, middle);
    dc->SelectObject(&second);
    dc->Arc(r.left + 1, r.top + 1, r.right, r.bottom, r.left + 1, middle + 1, r.left, middle);
}

void Draw3dEllipseInverted(CDC* dc, LPCRECT rect, COLORREF colour1, COLORREF colour2, int width)
{
    // Exchanging the two colours moves the light to the other side, so a raised ellipse looks
    // pressed.
    Draw3dEllipse(dc, rect, colour2, colour1, width);
}

void DrawCross(CDC* dc, LPCRECT rect, COLORREF colour)
{
    const RECT& r = *rect;
    CSharePen pen(PS_SOLID, 1, colour);
    PenSelection selection(dc, &pen);
    Line(dc, r.left, r.top, r.right - 1, r.bottom - 1);
    Line(dc, r.left, r.bottom - 1, r.right - 1, r.top);
}

// ---------------------------------------------------------------------------------------
// Text

void DrawTextInRect(CDC* dc, const RECT* rect, BOOL singleLine, int hAlign, int vAlign, BOOL transparent,
                    int anchor, const char* text, int length)
{
    if (!dc || !rect || !text)
        return;
    // A negative length means zero-terminated text. With a length given, the text needs no
    // terminator.
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    // Background mode and text alignment are both changed for the caller's device context and put
    // back at the end; a return added in between would have to restore them too.
    const int previousMode = dc->SetBkMode(transparent ? TRANSPARENT : OPAQUE);
    const UINT previousAlign = dc->GetTextAlign();
    const RECT& r = *rect;
    // Several lines are wrapped at words by DrawText, with '&' printed as it is. Only hAlign
    // counts in this branch; vAlign and anchor apply to single lines.
    if (!singleLine)
    {
        UINT format = DT_WORDBREAK | DT_NOPREFIX;
        if (hAlign == 1)
            format |= DT_RIGHT;
        else if (hAlign == 2)
            format |= DT_CENTER;
        RECT box = r;
        dc->DrawText(text, length, &box, format);
    }
    else
    {
        TEXTMETRIC metrics{};
        dc->GetTextMetrics(&metrics);
        const int h = metrics.tmHeight;
        // Integer arithmetic, rounded down: a height of 20 gives 141420 / 10000 = 14.
        const int d = h * 7071 / 10000; // h times the sine of 45 degrees
        const int centreX = r.left + (r.right - r.left) / 2;
        const int centreY = r.top + (r.bottom - r.top) / 2;
        int x = r.left;
        int y = r.top;
        UINT align = TA_LEFT | TA_TOP;
        // Anchors 1 to 7 give the start point for text turned counter-clockwise by that many steps
        // of 45 degrees; -1 to -3 do so for 90, 180 and 270 degrees, starting from a corner
        // instead of the middle of a side. The turn itself must come from the font selected in dc,
        // as nothing here sets it.
        switch (anchor)
        {
        case 1:
            x = r.left, y = r.bottom - d;
            break;
        case 2:
            // Text running upwards has its top edge on the left, so half the height to the left of
            // the centre puts it in the middle.
            x = centreX - h / 2, y = r.bottom;
            break;
        case 3:
            x = r.right - d, y = r.bottom;
            break;
        case 4:
            x = r.right, y = centreY + h / 2;
            break;
        case 5:
            x = r.right, y = r.top + d;
            break;
        case 6:
            x = centreX + h / 2, y = r.top;
            break;
        case 7:
            x = r.left + d, y = r.top;
            break;
        case -1:
            x = r.left, y = r.bottom;
            break;
        case -2:
            x = r.right, y = r.bottom;
            break;
        case -3:
            x = r.right, y = r.top;
            break;
        default:
            // The horizontal case assigns align and the vertical case below adds to it; in the
            // opposite order TA_BOTTOM would be lost.
            if (hAlign == 1)
                x = r.right, align = TA_RIGHT;
            else if (hAlign == 2)
                x = centreX, align = TA_CENTER;
            if (vAlign == 1)
                y = r.bottom, align |= TA_BOTTOM;
            else if (vAlign == 2)
                y = centreY + h / 2, align |= TA_BOTTOM;
            break;
        }
        dc->SetTextAlign(align);
        // Clipping keeps the text inside the rectangle. When not transparent, the whole rectangle
        // is filled with the background colour, not just the area behind the characters.
        dc->ExtTextOut(x, y, ETO_CLIPPED | (transparent ? 0 : ETO_OPAQUE), &r, text,
                       static_cast<UINT>(length), nullptr);
    }
    dc->SetTextAlign(previousAlign);
    dc->SetBkMode(previousMode);
}

// ---------------------------------------------------------------------------------------
// Bitmaps

HGLOBAL LoadFileToMemory(const char* path)
{
    // Reads the whole file into a movable global block that the caller then owns. Every failure
    // returns null, with a block already allocated freed first.
    CFile file;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareExclusive))
        return nullptr;
    // Declared outside the try so that the handler can free it; it is still null if GetLength
    // threw.
    HGLOBAL block = nullptr;
    try
    {
        const ULONGLONG length = file.GetLength();
        // Lengths and read counts are handed on as 32-bit values, so a longer file is refused and
        // the cast in the loop cannot cut off anything.
        if (length > 0xFFFFFFFFull)
            return nullptr;
        block = GlobalAlloc(GMEM_MOVEABLE, static_cast<std::size_t>(length));
        if (!block)
            return nullptr;
        auto* bytes = static_cast<BYTE*>(GlobalLock(block));
        ULONGLONG done = 0;
        // A read may deliver less than asked: 100 bytes can arrive as 60 and then 40. A failed
        // lock skips the loop and is dealt with below.
        while (bytes && done < length)
        {
            const UINT got = file.Read(bytes + done, static_cast<UINT>(length - done));
            if (got == 0)
                break;
            done += got;
        }
        GlobalUnlock(block);
        // A file that ended early counts as a failure, so a half-filled block is never handed out.
        if (!bytes || done != length)
        {
            GlobalFree(block);
            return nullptr;
        }
    }
    catch (const CFileException&)
    {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    return block;
}

// Takes over dibFile and frees it whether or not a bitmap results, so the caller must not use the
// handle again. The bitmap returned belongs to the caller.
HBITMAP CreateBitmapFromDib(HDC dc, HGLOBAL dibFile, CPalette** palette, COLORREF extraColour)
{
    if (!dibFile)
        return nullptr;
    CDib image;
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(dibFile));
    const BOOL read = bytes && image.ReadFileImage(bytes, GlobalSize(dibFile));
    GlobalUnlock(dibFile);
    // The image is still used after this, so ReadFileImage must have copied what it needs out of
    // the block.
    GlobalFree(dibFile);
    if (!read)
        return nullptr;
    HBITMAP bitmap =
        CreateDIBitmap(dc, image.GetHeader(), CBM_INIT, image.GetBits(), image.GetInfo(), DIB_RGB_COLORS);
    if (!bitmap)
        return nullptr;
    if (CBitmap* wrapper = CBitmap::FromHandle(bitmap))
        wrapper->SetBitmapDimension(image.GetWidth(), image.GetHeight());
    // The palette is optional, and an existing object is refilled rather than a new one made. Its
    // old GDI palette is deleted first, because CreatePalette attaches a new handle to the object.
    if (palette && *palette)
    {
        const int colours = image.GetColourCount();
        // One entry more than the image has, for extraColour at the end: with 16 colours there are
        // 17 entries and the extra one has index 16.
        const std::size_t entries = static_cast<std::size_t>(colours) + 1;
        std::vector<BYTE> storage(sizeof(LOGPALETTE) + entries * sizeof(PALETTEENTRY));
        auto* logPalette = reinterpret_cast<LOGPALETTE*>(storage.data());
        logPalette->palVersion = 0x300;
        logPalette->palNumEntries = static_cast<WORD>(entries);
        for (int i = 0; i < colours; ++i)
        {
            const RGBQUAD c = image.GetColour(i);
            // RGBQUAD stores blue first and PALETTEENTRY red first, so the components are taken by
            // name and cannot be copied as a block.
            logPalette->palPalEntry[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 0};
        }
        logPalette->palPalEntry[colours] =
            PALETTEENTRY{GetRValue(extraColour), GetGValue(extraColour), GetBValue(extraColour), 0};
        (*palette)->DeleteObject();
        (*palette)->CreatePalette(logPalette);
    }
    return bitmap;
}

void DrawTransparentBitmap(CDC* destination, int x, int y, int width, int height, CDC* source, int xSource,
                           int ySource, COLORREF transparent)
{
    if (!destination || !source || width <= 0 || height <= 0)
        return;
    // The mask is white where the source has the transparent colour.
    CDC maskDC;
    CBitmap mask;
    // If the mask cannot be made, nothing is drawn at all.
    if (!maskDC.CreateCompatibleDC(destination) || !mask.CreateBitmap(width, height, 1, 1, nullptr))
        return;
    CBitmap* previousBitmap = maskDC.SelectObject(&mask);
    // A blit from colour to monochrome turns pixels of the source's background colour white and
    // all others black, so the background colour decides what becomes transparent. It is put back
    // right after the blit.
    const COLORREF previousBackground = source->SetBkColor(transparent);
    maskDC.BitBlt(0, 0, width, height, source, xSource, ySource, SRCCOPY);
    source->SetBkColor(previousBackground);
    // The mask must leave maskDC before it is destroyed, since a bitmap that is still selected
    // cannot be deleted.
    maskDC.SelectObject(previousBitmap);
    // The platform is of the NT family (IsWindowsNT), which has the one-pass mask blit: the
    // source where the mask is clear, the destination kept where it is set.
    destination->MaskBlt(x, y, width, height, source, xSource, ySource, mask, 0, 0,
                         MAKEROP4(kKeepDestination, SRCCOPY));
}

UINT ColumnFormatAlignment(int format)
{
    // The format can carry other flags beside the alignment, and the mask removes them before the
    // comparison. Anything but right or centre counts as left.
    switch (format & LVCFMT_JUSTIFYMASK)
    {
    case LVCFMT_RIGHT:
        return DT_RIGHT;
    case LVCFMT_CENTER:
        return DT_CENTER;
    default:
        return DT_LEFT;
    }
}

UINT ColumnTextAlignment(CListCtrl& list, int column)
{
    // Zeroed, so fmt starts out as left alignment until GetColumn fills it in.
    LVCOLUMN info{};
    info.mask = LVCF_FMT;
    list.GetColumn(column, &info);
    return ColumnFormatAlignment(info.fmt);
}

// Draws a handle of five by five pixels with its top left corner at (x, y), using the pen the
// caller has selected.
void DrawSelectionHandle(CDC* dc, int x, int y, SelectionHandleLook look)
{
    switch (look)
    {
    case SelectionHandleLook::Fixed:
        dc->MoveTo(x, y + 4);
        // The end lies one step outside the square because LineTo leaves it out: the last pixel
        // drawn is (x + 4, y).
        dc->LineTo(x + 5, y - 1);
        dc->MoveTo(x, y);
        dc->LineTo(x + 5, y + 5);
        break;
    case SelectionHandleLook::Resizable:
        for (int row = 0; row < 5; ++row)
        {
            dc->MoveTo(x, y + row);
            dc->LineTo(x + 5, y + row);
        }
        break;
    case SelectionHandleLook::Plain:
        dc->MoveTo(x, y);
        // No extra step is needed here, as each side starts on the corner that the previous one
        // left out.
        dc->LineTo(x + 4, y);
        dc->LineTo(x + 4, y + 4);
        dc->LineTo(x, y + 4);
        dc->LineTo(x, y);
        break;
    }
}
