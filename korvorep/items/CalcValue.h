// CCalcValue: samples one variable (the value variable) each time a condition on a second one
// (the condition variable) begins to hold, and prints the sum, average, count, minimum or
// maximum of the samples of the evaluated interval. A later field of the same settings prints
// the earlier one's results.
#pragma once

#include "korvorep/core/KisRect.h"
#include "korvorep/items/ItemCondition.h"

class CCalcValue : public CKisRect
{
    DECLARE_SERIAL(CCalcValue)
public:
    CCalcValue();
    CCalcValue(const CCalcValue& other);
    CCalcValue& operator=(const CCalcValue&) = delete;
    ~CCalcValue() override;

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
    // Both variables, the value variable (the first name) and the condition variable (the
    // second): FALSE when either is not found.
    BOOL BindVariables(const CPMakerNameMap& variables) override;
    BOOL AttachVariablesById(CPMakerIdMap& variables, const CPMakerConfMap& configured) override;
    BOOL AttachVariables(CPMakerNameMap& variables, const CPMakerConfMap& configured) override;
    BOOL AttachVariablesQueued(CPMakerNameMap& variables, const CPMakerConfMap& configured,
                               CPMakerReadList& readList) override;
    void ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind) override;
    void ShareResultsWith(CKisRect* item) override;
    void GetValueText(CString& text, int row) override;
    int GetTextFont() const override { return m_fontIndex; }
    void EndInterval(DWORD time) override;
    BOOL TestCondition() override;
    void ClearResults() override;
    BOOL HasSameSettings(const CKisRect* item) const override;
    virtual void FormatValue(CString& text, int row);

    BOOL IsFloat() const { return m_cond.valueType == ItemCondition::kFloat; }
    void SetValueType(LONG type) { m_cond.SetValueType(type); }

    static constexpr int kTypeId = 2024;
    static constexpr LONG kSum = 0;
    static constexpr LONG kAverage = 1;
    static constexpr LONG kCount = 2;
    static constexpr LONG kMinimum = 3;
    static constexpr LONG kMaximum = 4;
    static constexpr double kNoMinimum = 2139095039.0;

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
    double m_sum = 0.0;
    double m_minimum = kNoMinimum;
    double m_maximum = -kNoMinimum;
    double m_average = 0.0;
    LONG m_count = 0;
    LONG m_resultKind = kSum;
    // Condition (on the condition variable), value type, limits, first-record flag and
    // reference values.
    ItemCondition m_cond;
    LONG m_decimals = 0;
    LONG m_useMask = 0;
    CString m_strMask;
    CPMaker* m_pCondition = nullptr; // not owned

private:
    void TakeSample();
    const CCalcValue* ResultItem() const;
};
