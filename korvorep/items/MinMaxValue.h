// CMinMaxValue: the moments at which a condition on one variable begins and ends during the
// evaluated interval (inside or outside a band, a change, rise or fall), optionally with rows at
// every multiple of a period while (and for a while after) it holds. Each row holds the moment,
// its kind, the value and the value of the record before; the field prints one column of its
// rows. The value fields of its group are driven: every row it appends, they append their own.
#pragma once

#include "korvorep/core/KisRect.h"
#include "korvorep/items/ItemCondition.h"
#include "korvorep/items/NumberFormat.h"

#include <vector>

class CMinMaxValue : public CKisRect
{
    DECLARE_SERIAL(CMinMaxValue)
public:
    CMinMaxValue();
    CMinMaxValue(const CMinMaxValue& other);
    CMinMaxValue& operator=(const CMinMaxValue&) = delete;
    ~CMinMaxValue() override;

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
    void SetCatchWindow(LONG seconds) override { m_catchWindow = static_cast<WORD>(seconds); }
    void ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind) override;
    void ShareResultsWith(CKisRect* item) override;
    void GetValueText(CString& text, int row) override;
    BOOL IsRowItem() const override { return TRUE; }
    int GetRowCount() const override;
    int GetTextFont() const override { return m_fontIndex; }
    void AddDrivenItem(CKisRect* item) override { m_drivenItems.push_back(item); }
    BOOL TestCondition() override;
    void ClearResults() override;
    BOOL HasSameSettings(const CKisRect* item) const override;
    // The text of one row (-1 is row 0) in this field's row mode and format, read from the
    // result item's rows.
    virtual void GetRowText(CString& text, int row);

    int RowCount() const { return static_cast<int>(m_rowTimes.size()); }
    BOOL IsFloat() const { return m_cond.valueType == ItemCondition::kFloat; }
    NumberFormat NumberFormatOf() const;
    void SetValueType(LONG type) { m_cond.SetValueType(type); }

    static constexpr int kTypeId = 2009;
    static constexpr WORD kRowEnd = 0;
    static constexpr WORD kRowStart = 1;
    static constexpr WORD kRowSample = 2;
    static constexpr WORD kRowAfterSample = 3;
    static constexpr WORD kModeDate = 0;
    static constexpr WORD kModeTime = 1;
    static constexpr WORD kModeValue = 2;
    static constexpr WORD kModeKind = 3;
    static constexpr WORD kModePrevious = 4;
    static constexpr WORD kMaxCatchWindow = 30;
    static constexpr WORD kMaxPeriod = 43200;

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
    LONG m_periodic = 0;
    LONG m_afterRows = 0;
    // Kept wider than the stored moments: the catch-up never wraps to the start of time.
    ULONGLONG m_nextMoment = 0;
    DWORD m_episodeStart = 0;
    WORD m_catchWindow = 5;
    WORD m_maxDuration = 0;
    WORD m_startCounter = 0;
    WORD m_recordStep = 1;
    std::vector<CKisRect*> m_drivenItems; // not owned
    std::vector<DWORD> m_rowTimes;
    std::vector<WORD> m_rowKinds;
    WORD m_rowMode = kModeDate;
    WORD m_period = 1;
    // Condition, value type, limits, first-record flag and reference values.
    ItemCondition m_cond;
    LONG m_previousLong = 0;
    float m_previousFloat = 0.0f;
    std::vector<LONG> m_previousLongs;
    std::vector<float> m_previousFloats;
    std::vector<LONG> m_longValues;
    std::vector<float> m_floatValues;
    LONG m_decimals = 0;
    LONG m_useMask = 0;
    CString m_strMask;

private:
    void AppendRow(DWORD moment, WORD kind, DWORD time, DWORD nextTime, int stateKind, int nextKind);
    void CatchUp(DWORD t, WORD kind, DWORD time, DWORD nextTime, int stateKind, int nextKind);
    BOOL LastValueEquals() const;
    const CMinMaxValue* ResultItem() const;

    LONG m_valueLong = 0;
    float m_valueFloat = 0.0f;
};
