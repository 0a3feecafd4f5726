// Drawing functions that graphic objects, page views and dialogs share: frames, button
// borders, two-tone ellipses, a cross, text placed in a rectangle, bitmap files drawn with a
// transparent colour; the widening of the 16-bit geometry and font records of older stored
// data; and the default font. Pens come from CSharePen: one-pixel solid pens of standard
// colours are shared, others are private and deleted before the function returns. Every
// function restores the pen that was selected before; the brush stays the caller's (the
// ellipses are filled with it).
#pragma once

#include "platform/base/Types.h"
#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/GdiObject.h"

class CListCtrl;

// ---------------------------------------------------------------------------------------
// The 16-bit records of older stored data (read field by field by their readers)

struct POINT16
{
    SHORT x;
    SHORT y;
};

struct RECT16
{
    SHORT left;
    SHORT top;
    SHORT right;
    SHORT bottom;
};

struct LOGFONT16
{
    SHORT lfHeight;
    SHORT lfWidth;
    SHORT lfEscapement;
    SHORT lfOrientation;
    SHORT lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};

constexpr int kRecord16Values = 11;

void Point16ToPoint(const POINT16* source, POINT* destination);
void Rect16ToRect(const RECT16* source, RECT* destination);
// FALSE, with the destination unchanged, when the face name fills its whole field (no
// terminating zero): a face name is never cut.
BOOL LogFont16ToLogFont(const LOGFONT16* source, LOGFONT* destination);
// The face name turns from UTF-16 into UTF-8. FALSE, with the destination unchanged, when it
// is not terminated within its field or does not fit LOGFONT's 31 bytes.
BOOL LogFontWToLogFont(const LOGFONTW* source, LOGFONT* destination);
// Eleven 16-bit values into eleven 32-bit ones: the first three zero-extended, the other
// eight sign-extended.
void WidenRecord16(const WORD source[kRecord16Values], LONG destination[kRecord16Values]);

// Everything 0, then height -13, output precision 1, clipping precision 2, quality 1, pitch
// and family 0x22, face "System".
void SetDefaultLogFont(LOGFONT* font);

// ---------------------------------------------------------------------------------------
// Frames and shapes. Rectangles are (left, top, right, bottom); lines leave out their end
// point. Pens that cannot be made raise CResourceException before anything is drawn.

// The outline with the current pen: (l,t) to (l,b-1) to (r-1,b-1) to (r-1,t) to (l,t).
void DrawRectFrame(CDC* dc, LPCRECT rect);
// Grey and white bevels inside a black outline.
void DrawRaisedButtonFrame(CDC* dc, LPCRECT rect);
void DrawPressedButtonFrame(CDC* dc, LPCRECT rect);
// colour1 on the left and top edges, colour2 on the bottom and right ones.
void Draw3dFrame(CDC* dc, LPCRECT rect, COLORREF colour1, COLORREF colour2);
// Three filled ellipses with two-pixel pens: grey, white, colour2 (colour1 is not read).
void DrawSunkenEllipse(CDC* dc, LPCRECT rect, COLORREF colour1, COLORREF colour2);
// As DrawSunkenEllipse with white in place of grey and black in place of white.
void DrawRaisedEllipse(CDC* dc, LPCRECT rect, COLORREF colour1, COLORREF colour2);
// An ellipse outline of colour1 and the same outline of colour2 moved by one pixel down and
// right, with pens of the given width.
void Draw3dEllipse(CDC* dc, LPCRECT rect, COLORREF colour1, COLORREF colour2, int width);
void Draw3dEllipseInverted(CDC* dc, LPCRECT rect, COLORREF colour1, COLORREF colour2, int width);
// Both diagonals with a one-pixel pen.
void DrawCross(CDC* dc, LPCRECT rect, COLORREF colour);

// ---------------------------------------------------------------------------------------
// Text

// Not single-line: word-wrapped into the rectangle, aligned left (hAlign 0), right (1) or
// centred (2). Single-line: written from a reference point clipped to the rectangle; anchor
// 0 places it by hAlign and vAlign (top 0, bottom 1, centred 2), anchors 1 to 7 for text
// that runs in the seven other 45-degree directions (the font's escapement) and -1, -2, -3
// at the bottom-left, bottom-right and top-right corners; another anchor counts as 0. The
// background is painted unless transparent. A length of -1 means up to the terminating zero.
// The background mode and the text alignment are restored.
void DrawTextInRect(CDC* dc, const RECT* rect, BOOL singleLine, int hAlign, int vAlign, BOOL transparent,
                    int anchor, const char* text, int length);

// The DrawText alignment (DT_LEFT, DT_RIGHT, DT_CENTER) of a list column's format (LVCFMT_*,
// its other bits ignored): the owner-drawn lists and the list print align a cell alike.
UINT ColumnFormatAlignment(int format);
// The same for a column of a list whose owner draws the cells.
UINT ColumnTextAlignment(CListCtrl& list, int column);

// The 5 x 5 handle at (x, y) of a selection in the layout editors, in the selected pen (the
// editors draw it inverted, so that drawing it again takes it away): a cross where the
// selection holds a fixed item, a filled square where it can be resized, a hollow one else.
enum class SelectionHandleLook
{
    Fixed,
    Resizable,
    Plain,
};
void DrawSelectionHandle(CDC* dc, int x, int y, SelectionHandleLook look);

// ---------------------------------------------------------------------------------------
// Bitmaps

// The whole file (opened for reading, not shared) in a movable global memory block; null
// when the file cannot be opened or read or the memory cannot be had.
HGLOBAL LoadFileToMemory(const char* path);
// A device-dependent bitmap in the format of dc from a bitmap file image in the block, its
// width and height recorded as its dimension. When palette points to a palette object, that
// object gets a new palette of the image's colour table followed by extraColour (extraColour
// alone when the image has no colour table). The block is freed in every case; null when the
// image is damaged or the bitmap cannot be made.
HBITMAP CreateBitmapFromDib(HDC dc, HGLOBAL dibFile, CPalette** palette, COLORREF extraColour);
// Copies the rectangle from the source, leaving out every pixel of the transparent colour.
void DrawTransparentBitmap(CDC* destination, int x, int y, int width, int height, CDC* source, int xSource,
                           int ySource, COLORREF transparent);
