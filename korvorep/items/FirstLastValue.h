// CFirstLastValue: the first and last valid value of one variable in the evaluated interval,
// with their times. It prints the date or time of day of either, the span between them, the
// first or last value, their difference (a counter that ran over corrected by an overflow
// value), or a text from a table chosen by one of them.
#pragma once

#include "korvorep/core/FloatArray.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/items/NumberFormat.h"

#include "platform/base/Array.h"

class CFirstLastValue : public CKisRect
{
    DECLARE_SERIAL(CFirstLastValue)
public:
    CFirstLastValue();
    CFirstLastValue(const CFirstLastValue& other);
    CFirstLastValue& operator=(const CFirstLastValue&) = delete;
    ~CFirstLastValue() override;

    // A table read without a text, or with other than one threshold fewer than texts, is
    // CArchiveException(generic) and leaves the field as it was.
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
    void ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind) override;
    void GetValueText(CString& text, int row) override;
    int GetTextFont() const override { return m_fontIndex; }
    void ClearResults() override { m_firstTime = 0; }

    void FormatValue(CString& text) const;
    BOOL IsFloat() const { return m_valueType == kFloat; }
    NumberFormat NumberFormatOf() const;
    int TextCount() const { return static_cast<int>(m_texts.GetSize()); }
    // The thresholds and overflow values follow a switch of the value type as the limits of
    // the condition fields do.
    void SetValueType(LONG type);

    static constexpr int kTypeId = 2008;
    static constexpr LONG kLong = 1;
    static constexpr LONG kFloat = 2;
    static constexpr WORD kFirst = 0;
    static constexpr WORD kLast = 1;
    static constexpr WORD kDifference = 2;
    static constexpr WORD kModeDate = 0;
    static constexpr WORD kModeTime = 1;
    static constexpr WORD kModeValue = 2;
    static constexpr WORD kModeTable = 3;
    static constexpr int kMaxText = 126;

    COLORREF m_textColour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    LONG m_transparent = 0;
    LONG m_altFormat = 0;
    LONG m_fallingCounter = 1;
    LOGFONT m_logFont{};
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_digits = 0;
    LONG m_fontIndex = -1;
    WORD m_selector = kFirst;
    WORD m_outputMode = kModeDate;
    DWORD m_firstTime = 0;
    DWORD m_lastTime = 0;
    CFloatArray m_thresholds;
    CStringArray m_texts;
    LONG m_firstLong = 0;
    LONG m_lastLong = 0;
    LONG m_overflowLong = 0;
    float m_firstFloat = 0.0f;
    float m_lastFloat = 0.0f;
    float m_overflowFloat = 0.0f;
    LONG m_valueType = kLong;
    LONG m_decimals = 0;
    LONG m_useMask = 0;
    CString m_strMask;
};
