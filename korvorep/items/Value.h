// CValue: the value field of a report: the value of one variable at the moments that a row
// item of its group (a catch time, minimum/maximum or scan value field) takes; each driving
// call appends the variable's value and validity as a row, and the report prints the text of
// each row. In the layout it shows a sample value formatted as the rows will be.
#pragma once

#include "korvorep/core/KisRect.h"
#include "korvorep/items/NumberFormat.h"

#include <vector>

class CValue : public CKisRect
{
    DECLARE_SERIAL(CValue)
public:
    CValue();
    CValue(const CValue& other);
    CValue& operator=(const CValue&) = delete;
    ~CValue() override;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* item) override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
    int GetFontCount() const override { return 1; }
    COLORREF GetTextColor() const override { return m_textColour; }
    COLORREF GetBkColor() const override { return m_bkColour; }
    BOOL IsTransparent(int row) const override;
    WORD GetHorzAlign() const override { return m_hAlign; }
    WORD GetVertAlign() const override { return m_vAlign; }
    LOGFONT* GetLogFont(int index) override;
    void SetLogFont(int index, const LOGFONT* logFont) override;
    void SetFont(int index, int number) override;
    int GetFont(int index) const override { return m_fontIndex; }
    BOOL EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override { return kTypeId; }
    WORD GetGroupMode() const override { return 1; }
    void ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind) override;
    BOOL IsDriven() const override { return TRUE; }
    void GetValueText(CString& text, int row) override;
    int GetTextFont() const override { return m_fontIndex; }
    BOOL IsDrivenValue() const override { return TRUE; }
    void ClearResults() override;

    // The text of a long or float value by the field's format settings. sample: the layout's
    // sample, whose negative decimal value gets one more digit for its sign.
    CString FormatLong(LONG value, BOOL sample) const;
    CString FormatFloat(float value) const;
    NumberFormat NumberFormatOf() const;
    // Value type 1 long, 2 float: the limits turn into the other type (a float is truncated
    // toward zero, held to the long range).
    void SetValueType(LONG type);
    BOOL IsFloat() const { return m_valueType == kFloat; }
    int RowsTaken() const { return static_cast<int>(m_validity.size()); }

    static constexpr int kTypeId = 2007;
    static constexpr LONG kLong = 1;
    static constexpr LONG kFloat = 2;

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
    LONG m_valueType = kLong;
    // Bits of a long or a float by the value type.
    DWORD m_upperLimit = 100;
    DWORD m_lowerLimit = 0;
    std::vector<WORD> m_validity;
    std::vector<LONG> m_longValues;
    std::vector<float> m_floatValues;
    LONG m_sampleLong = 0;
    float m_sampleFloat = 0.0f;
    LONG m_decimals = 0;
    LONG m_useMask = 0;
    CString m_strMask;
};
