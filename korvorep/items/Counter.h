// CCounter: how often a condition on one variable begins in the evaluated interval (a band's
// episodes, or changes, rises or falls), and for the band how long it held in all, or that time
// as a percentage of the interval. A later counter of the same settings prints the earlier one's
// results.
#pragma once

#include "korvorep/core/KisRect.h"
#include "korvorep/items/ItemCondition.h"

class CCounter : public CKisRect
{
    DECLARE_SERIAL(CCounter)
public:
    CCounter();
    CCounter(const CCounter& other);
    CCounter& operator=(const CCounter&) = delete;
    ~CCounter() override;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* item) override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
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
    WORD GetGroupMode() const override { return 1; }
    void ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind) override;
    void ShareResultsWith(CKisRect* item) override;
    void GetValueText(CString& text, int row) override;
    // A row item for the group's layout, with no rows of its own: it prints once.
    BOOL IsRowItem() const override { return TRUE; }
    int GetTextFont() const override { return m_fontIndex; }
    void EndInterval(DWORD time) override;
    BOOL TestCondition() override;
    void ClearResults() override;
    BOOL HasSameSettings(const CKisRect* item) const override;
    virtual void FormatValue(CString& text, int row);

    BOOL IsFloat() const { return m_cond.valueType == ItemCondition::kFloat; }
    void SetValueType(LONG type) { m_cond.SetValueType(type); }

    static constexpr int kTypeId = 2010;
    static constexpr WORD kOutCount = 0;
    static constexpr WORD kOutTime = 1;
    static constexpr WORD kOutPercentage = 2;

    COLORREF m_textColour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    LONG m_transparent = 0;
    LONG m_altFormat = 0;
    LOGFONT m_logFont{};
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_digits = 0;
    LONG m_fontIndex = -1;
    LONG m_active = 0;
    DWORD m_episodeStart = 0;
    // Both 32-bit: a day's worth of seconds or events does not run over.
    DWORD m_totalTime = 0;
    DWORD m_count = 0;
    WORD m_outputMode = kOutCount;
    float m_percentage = 0.0f;
    // Condition, value type, limits, first-record flag and reference values.
    ItemCondition m_cond;
    LONG m_decimals = 0;
    LONG m_useMask = 0;
    CString m_strMask;

private:
    void CloseEpisode(DWORD time);
    const CCounter* ResultItem() const;
};
