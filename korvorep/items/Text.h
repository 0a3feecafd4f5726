// CText: a fixed text on a report page (headings, labels, column titles). The engine prints it
// as a text cell, so it takes part in groups: group mode 0 prints it on the first row of its
// group, 1 on every row.
#pragma once

#include "korvorep/core/KisRect.h"

class CText : public CKisRect
{
    DECLARE_SERIAL(CText)
public:
    CText();
    CText(const CText& other);
    CText& operator=(const CText&) = delete;
    ~CText() override;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* item) override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() const override { return FALSE; }
    int GetFontCount() const override { return 1; }
    COLORREF GetTextColor() const override { return m_textColour; }
    COLORREF GetBkColor() const override { return m_bkColour; }
    BOOL IsTransparent(int) const override { return m_transparent != 0; }
    WORD GetHorzAlign() const override { return m_hAlign; }
    WORD GetVertAlign() const override { return m_vAlign; }
    BOOL IsSingleLine() const override { return m_singleLine != 0; }
    LOGFONT* GetLogFont(int) override { return &m_logFont; }
    void SetLogFont(int index, const LOGFONT* logFont) override;
    void SetFont(int, int number) override { m_fontIndex = number; }
    int GetFont(int) const override { return m_fontIndex; }
    BOOL EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override { return kTypeId; }
    WORD GetGroupMode() const override { return m_groupMode; }
    void GetValueText(CString& text, int row) override;
    int GetTextFont() const override { return m_fontIndex; }
    BOOL IsText() const override { return TRUE; }

    static constexpr int kTypeId = 2003;
    // What the text edit of the dialog takes.
    static constexpr int kMaxTextLength = 254;

    CString m_strText;
    COLORREF m_textColour = 0;
    // All 32 bits as stored.
    COLORREF m_bkColour = 0xFFFFFF;
    LONG m_transparent = 0;
    LONG m_singleLine = 1;
    LOGFONT m_logFont{};
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_fontIndex = -1;
    WORD m_groupMode = 0;
};
