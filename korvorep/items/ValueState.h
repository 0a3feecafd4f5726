// CValueState: a driven field like the value field (a row item of its group hands it the
// moments, one row each), which prints the text of the band the row's value falls into instead
// of the number, and may leave the background unpainted per band. The bands are an ascending
// table of upper limits, each with a text and a transparency flag; the last limit is the upper
// limit.
#pragma once

#include "korvorep/core/KisRect.h"

#include <vector>

class CValueState : public CKisRect
{
    DECLARE_SERIAL(CValueState)
public:
    CValueState();
    CValueState(const CValueState& other);
    CValueState& operator=(const CValueState&) = delete;
    ~CValueState() override;

    // A damaged record (band arrays of unequal length or none, an old array of another class)
    // is an archive error and leaves the field as it was.
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* item) override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
    int GetFontCount() const override { return 1; }
    COLORREF GetTextColor() const override { return m_textColour; }
    COLORREF GetBkColor() const override { return m_bkColour; }
    // The transparency of the row's band; 0 for a row without a valid value.
    BOOL IsTransparent(int row) const override;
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
    BOOL IsDriven() const override { return TRUE; }
    // The text of the row's band; "" for a row without a valid value.
    void GetValueText(CString& text, int row) override;
    int GetTextFont() const override { return m_fontIndex; }
    BOOL IsDrivenValue() const override { return TRUE; }
    void ClearResults() override;

    // The band of a value (32 bits by the value type) held to the limits; -1 when there are no
    // bands.
    int BandOf(DWORD valueBits) const;
    int RowsTaken() const { return static_cast<int>(m_validity.size()); }
    BOOL IsFloat() const { return m_valueType == kFloat; }
    // The band of a row, or -1 for none.
    int BandOfRow(int row) const;

    // ---- editing the band table (the property dialog); each keeps one text, limit and flag per
    // band, the limits ascending and the last one the upper limit, and refuses (FALSE, nothing
    // changed) what would break that.
    // Value type 1 long, 2 float: the limits and the sample turn into the other type (a float is
    // truncated toward zero, held to the long range); band limits are floats either way.
    void SetValueType(LONG type);
    // A limit as a number of the value type.
    double LimitValue(DWORD bits) const;
    DWORD LimitBits(double value) const;
    // The lower limit below the first band's limit; the upper above the band before the last.
    BOOL SetLowerLimit(double value);
    BOOL SetUpperLimit(double value);
    // The limit of band `band` (not the last): above the band's lower bound, below the next limit.
    BOOL SetBandLimit(int band, double value);
    // More bands split the last band's range evenly; fewer drop the last bands.
    BOOL SetBandCount(int count);
    static constexpr int kMaxBands = 100;

    static constexpr int kTypeId = 2022;
    static constexpr LONG kLong = 1;
    static constexpr LONG kFloat = 2;

    COLORREF m_textColour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    LOGFONT m_logFont{};
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_fontIndex = -1;
    LONG m_valueType = kLong;
    // Bits of a long or a float by the value type.
    DWORD m_upperLimit = 100;
    DWORD m_lowerLimit = 0;
    std::vector<WORD> m_validity;
    std::vector<LONG> m_longValues;
    std::vector<float> m_floatValues;
    std::vector<CString> m_bandTexts;
    std::vector<float> m_bandLimits;
    std::vector<BYTE> m_bandTransparent;
    DWORD m_sample = 0;
};
