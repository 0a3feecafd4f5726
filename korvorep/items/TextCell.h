// CTextCell: one printed text of an evaluated report, made by the evaluation engine from a
// report item's text and look and put on an output page: everything it draws with (rectangle,
// text, colours, font number, alignments) is its own, so output pages need no layout items.
// It is never edited or stored on its own: it answers the base's class record.
#pragma once

#include "korvorep/core/KisRect.h"

class CTextCell : public CKisRect
{
public:
    CTextCell(const RECT& rect, const CString& text, COLORREF textColour, COLORREF bkColour, BOOL transparent,
              int font, WORD hAlign, WORD vAlign, WORD group, WORD groupMode, BOOL singleLine);
    ~CTextCell() override;
    CTextCell(const CTextCell&) = delete;
    CTextCell& operator=(const CTextCell&) = delete;

    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
    WORD GetGroupMode() const override { return m_groupMode; }
    int GetTextFont() const override { return m_fontIndex; }

    CString m_strText;
    COLORREF m_textColour;
    COLORREF m_bkColour;
    LONG m_transparent;
    WORD m_hAlign;
    WORD m_vAlign;
    LONG m_singleLine;
    LONG m_fontIndex;
    WORD m_groupMode;
};
