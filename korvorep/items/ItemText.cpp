// Drawing the text of a text item.
#include "korvorep/items/ItemText.h"

#include "korvorep/core/EvalState.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

UINT HorzAlignFormat(WORD hAlign)
{
    return hAlign == 2 ? DT_CENTER : hAlign == 1 ? DT_RIGHT : 0;
}

UINT VertAlignFormat(WORD vAlign)
{
    return vAlign == 2 ? DT_VCENTER : vAlign == 1 ? DT_BOTTOM : 0;
}

UINT TextCellFormat(WORD hAlign, WORD vAlign, BOOL singleLine)
{
    UINT format = DT_WORDBREAK | DT_NOPREFIX | HorzAlignFormat(hAlign);
    // DrawText honours vertical alignment only together with DT_SINGLELINE.
    if (singleLine)
        format |= DT_SINGLELINE | VertAlignFormat(vAlign);
    return format;
}

// A divisor below 1 counts as 1, which also rules out division by zero. Each edge is divided on
// its own, so cells that share an edge still share it when zoomed.
RECT DivideRect(const RECT& rect, int divisor)
{
    if (divisor < 1)
        divisor = 1;
    return RECT{rect.left / divisor, rect.top / divisor, rect.right / divisor, rect.bottom / divisor};
}

void DrawItemText(CDC* dc, const RECT& rect, const CString& text, int font, UINT format, COLORREF textColour,
                  COLORREF bkColour, BOOL transparent)
{
    if (!dc)
        return;
    if (!transparent)
    {
        CBrush brush(bkColour);
        dc->FillRect(&rect, &brush);
    }
    // Keeps DrawText from painting boxes behind the characters. This mode and the text colour stay
    // set on the DC after the return.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(textColour);
    if (font == -1)
        return;
    // A number that names no font of the document draws no text, as no font does.
    CFont* documentFont = GetReportFont(font);
    if (!documentFont)
        return;
    CFont* old = dc->SelectObject(documentFont);
    // DrawText takes a rectangle it may modify, so it gets a copy of the constant one.
    RECT area = rect;
    dc->DrawText(text, &area, format);
    if (old)
        dc->SelectObject(old);
}
