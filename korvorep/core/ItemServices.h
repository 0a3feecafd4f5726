// Services of the report generator's application that the report items use: the blank
// separated token reader, the font dialog of an item, the clamped reading of a dialog number,
// drawing a bitmap file image, and formatting by the user's display masks.
#pragma once

#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

class CDC;
class CWnd;

// The next token of a split at the delimiters: the first call with the text, later calls
// with null continue the same split. An empty text, never none, when no token is left.
CString GetNextToken(const char* text, const char* delimiters = " ");

// The font dialog (screen and printer fonts, scalable only) on a copy of the item's font whose
// height and width are given apart; on OK the font, height and width are stored. With scale
// the height and width are multiplied by the ratio of the print rectangle to the design
// rectangle (the smaller of the two ratios unless the aspect is kept: then the width's ratio
// for the width and the height's for the height) and rounded. TRUE on OK.
BOOL PickItemFont(CWnd* owner, LOGFONT& logFont, LONG& height, LONG& width, const RECT& designRect,
                  const RECT& printRect, BOOL scale, BOOL keepAspect);

// Reads the control's whole number (signed or not); when it reads, stores it held to
// [minimum, maximum]; in every case writes the stored value back into the control.
void ReadClampedDlgWord(CWnd* dialog, int controlId, WORD& value, BOOL isSigned, int minimum, int maximum);

// The whole bitmap file in a global memory block, read only when the name is a regular file
// (links to one included): a pipe, device or folder gives null at once. Null when it cannot be
// read.
HGLOBAL LoadBitmapFileImage(const char* path);

// Draws the bitmap file image in the block (file header, bitmap info, bits at the header's
// offset) stretched into the rectangle, copying. The block is not freed.
void StretchDibFile(CDC* dc, int x, int y, int width, int height, HGLOBAL dibFile, int sourceWidth,
                    int sourceHeight);

// A value by a display mask: the mask's prepared form where it has one, else the mask as
// given. At most 1024 characters.
void FormatLongToString(CString& text, LONG value, const char* mask);
void FormatDoubleToString(CString& text, double value, const char* mask);

// The colour dialog started on the colour; on OK the chosen colour is stored. TRUE on OK.
BOOL PickColor(CWnd* owner, COLORREF& colour);
// The font dialog of screen fonts started on the font; on OK the chosen font is stored. TRUE
// on OK.
BOOL PickFont(CWnd* owner, LOGFONT& logFont);
