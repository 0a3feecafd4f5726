// CDatumek: the date or time of day at which the report is produced, mostly in a page's header
// or footer. Its text fixes its moment on the first call, so every page of one run shows the
// same moment; its drawing in the layout takes the current time on every repaint.
#pragma once

#include "korvorep/core/KisRect.h"

class CDatumek : public CKisRect
{
    DECLARE_SERIAL(CDatumek)
public:
    CDatumek();
    CDatumek(const CDatumek& other);
    CDatumek& operator=(const CDatumek&) = delete;
    ~CDatumek() override;

    void Serialize(CArchive& ar) override;
    // Every setting and the taken flag, not the shown moment.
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
    // The text of the moment taken on the first call; the row is ignored.
    void GetValueText(CString& text, int row) override;
    int GetTextFont() const override { return m_fontIndex; }
    BOOL IsDateItem() const override { return TRUE; }

    // The moment by the mask, else by the kind and the date and seconds settings.
    CString FormatMoment(DWORD moment) const;

    static constexpr int kTypeId = 2014;
    static constexpr WORD kDate = 0;
    static constexpr WORD kTimeOfDay = 1;

    COLORREF m_textColour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    LONG m_transparent = 0;
    LOGFONT m_logFont{};
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_fontIndex = -1;
    DWORD m_shownMoment = 0;
    WORD m_longDate = 0;
    WORD m_withSeconds = 1;
    WORD m_kind = kDate;
    LONG m_momentTaken = 0;
    LONG m_useMask = 0;
    CString m_strMask;
};
