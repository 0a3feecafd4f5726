// What the text items share in drawing: the cell filled unless transparent, the text in the
// text colour with the document's font of the item's font number and the DrawText format of
// the item's alignments, the old font selected again.
#pragma once

#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/Gdi.h"

class CDC;

// DT_CENTER for 2, DT_RIGHT for 1; with vertical alignment DT_VCENTER for 2, DT_BOTTOM for 1.
UINT HorzAlignFormat(WORD hAlign);
UINT VertAlignFormat(WORD vAlign);
// The rectangle divided by the zoom divisor (integer division).
RECT DivideRect(const RECT& rect, int divisor);
// Fills `rect` with a solid brush of the background unless transparent; sets the transparent
// background mode and the text colour; then, when the font number is not -1 and names a
// document font, draws the text with `format`.
void DrawItemText(CDC* dc, const RECT& rect, const CString& text, int font, UINT format, COLORREF textColour,
                  COLORREF bkColour, BOOL transparent);
// The DrawText format of a text cell: word break, no prefix, the horizontal alignment; a single
// line also takes the vertical alignment (a wrapped text runs from the top).
UINT TextCellFormat(WORD hAlign, WORD vAlign, BOOL singleLine);
// A text field's text on one line in the field's font, colours and alignments.
template <class Field> void DrawFieldText(const Field& field, CDC* dc, int divisor, const CString& text)
{
    DrawItemText(dc, DivideRect(field.m_rect, divisor), text, field.m_fontIndex,
                 DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX | HorzAlignFormat(field.m_hAlign) |
                     VertAlignFormat(field.m_vAlign),
                 field.m_textColour, field.m_bkColour, field.m_transparent);
}
// A text field's design view: the name of its type (the string of its type id).
template <class Field> void DrawFieldCaption(const Field& field, CDC* dc, int divisor)
{
    CString caption;
    caption.LoadString(Field::kTypeId);
    DrawFieldText(field, dc, divisor, caption);
}
