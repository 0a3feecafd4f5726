// The output text cell.
#include "korvorep/items/TextCell.h"

#include "korvorep/items/ItemText.h"

// Holds one finished text for an output page, with its own copy of all it needs to draw. Draw
// makes the same DrawItemText call as CText, which keeps the layout and the printed page alike.
CTextCell::CTextCell(const RECT& rect, const CString& text, COLORREF textColour, COLORREF bkColour,
                     BOOL transparent, int font, WORD hAlign, WORD vAlign, WORD group, WORD groupMode,
                     BOOL singleLine)
    : m_strText(text), m_textColour(textColour), m_bkColour(bkColour), m_transparent(transparent ? 1 : 0),
      m_hAlign(hAlign), m_vAlign(vAlign), m_singleLine(singleLine ? 1 : 0), m_fontIndex(font),
      m_groupMode(groupMode)
{
    SetRect(&rect);
    m_wGroup = group;
}

CTextCell::~CTextCell() = default;

void CTextCell::Draw(CDC* dc, CView*, int divisor)
{
    DrawItemText(dc, DivideRect(m_rect, divisor), m_strText, m_fontIndex,
                 TextCellFormat(m_hAlign, m_vAlign, m_singleLine), m_textColour, m_bkColour, m_transparent);
}

CKisRect* CTextCell::Clone() const
{
    // The copy constructor is deleted, so the copy is built from the single values. The row is no
    // constructor argument and is set afterwards; the caller owns the result.
    auto* copy = new CTextCell(m_rect, m_strText, m_textColour, m_bkColour, m_transparent, m_fontIndex,
                               m_hAlign, m_vAlign, m_wGroup, m_groupMode, m_singleLine);
    copy->CopyBaseFrom(this);
    copy->m_nRow = m_nRow;
    return copy;
}
