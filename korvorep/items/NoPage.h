// CNoPage: where the number of the output page is printed. In a page's top or bottom margin
// band the engine repeats it on every output page as a text cell holding the page number from
// 1; the item itself carries only the look, and drawn on its own it shows its shown number,
// which nothing sets (0).
#pragma once

#include "korvorep/core/KisRect.h"

class CNoPage : public CKisRect
{
    DECLARE_SERIAL(CNoPage)
public:
    CNoPage();
    CNoPage(const CNoPage& other);
    CNoPage& operator=(const CNoPage&) = delete;
    ~CNoPage() override;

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
    LOGFONT* GetLogFont(int) override { return &m_logFont; }
    void SetLogFont(int index, const LOGFONT* logFont) override;
    void SetFont(int, int number) override { m_fontIndex = number; }
    int GetFont(int) const override { return m_fontIndex; }
    BOOL EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override { return kTypeId; }
    int GetTextFont() const override { return m_fontIndex; }
    BOOL IsPageNumberItem() const override { return TRUE; }

    static constexpr int kTypeId = 2006;

    WORD m_shownNumber = 0;
    COLORREF m_textColour = 0;
    // All 32 bits as stored.
    COLORREF m_bkColour = 0xFFFFFF;
    LONG m_transparent = 0;
    LOGFONT m_logFont{};
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_fontIndex = -1;
};
