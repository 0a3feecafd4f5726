// CScanValue: the field that makes a report a scan report. It watches a trigger variable and,
// each time its condition starts to hold, opens a scan: an evaluation interval from that
// moment, which the value-for-scan fields close. It records the scan's start and its own
// variable's value there, hands that moment to the value fields of its group, and prints the
// start date, the start time or the value.
#pragma once

#include "korvorep/core/KisRect.h"

#include <vector>

class CScanValue : public CKisRect
{
    DECLARE_SERIAL(CScanValue)
public:
    CScanValue();
    CScanValue(const CScanValue& other);
    CScanValue& operator=(const CScanValue&) = delete;
    ~CScanValue() override;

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
    // Both variables, bound anew each time; TRUE only when both are there.
    BOOL BindVariables(const CPMakerNameMap& variables) override;
    BOOL AttachVariablesById(CPMakerIdMap& variables, const CPMakerConfMap& configured) override;
    BOOL AttachVariables(CPMakerNameMap& variables, const CPMakerConfMap& configured) override;
    BOOL AttachVariablesQueued(CPMakerNameMap& variables, const CPMakerConfMap& configured,
                               CPMakerReadList& readList) override;
    void ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind) override;
    void ShareResultsWith(CKisRect* item) override;
    void GetValueText(CString& text, int row) override;
    BOOL IsRowItem() const override { return TRUE; }
    // Its printed cell takes the field's font: without it the scan's line would print nothing.
    int GetTextFont() const override { return m_fontIndex; }
    void AddDrivenItem(CKisRect* item) override;
    BOOL TestCondition() override;
    void ClearResults() override;
    BOOL HasSameSettings(const CKisRect* item) const override;
    virtual void GetRowText(CString& text, int row);

    BOOL HasTakenValues() const { return (m_flags & kValuesTaken) != 0; }
    LONG LongHigh() const { return static_cast<LONG>(m_highLimit); }
    LONG LongLow() const { return static_cast<LONG>(m_lowLimit); }

    static constexpr int kTypeId = 2017;
    static constexpr BYTE kValuesTaken = 0x01;
    static constexpr WORD kOutDate = 0;
    static constexpr WORD kOutTime = 1;
    static constexpr WORD kOutValue = 2;
    static constexpr WORD kOutside = 0;
    static constexpr WORD kChanged = 1;
    static constexpr WORD kAbove = 2;
    static constexpr WORD kBelow = 3;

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
    LONG m_scanOpen = 0;
    LONG m_ready = 0;
    LONG m_firstTest = 1;
    LONG m_triggerWasTrue = 0;
    std::vector<CKisRect*> m_drivenItems; // items not owned
    DWORD m_scanStart = 0;
    WORD m_outputMode = kOutDate;
    WORD m_condition = kOutside;
    WORD m_scanCounter = 0;
    LONG m_valueType = 1;
    // Limits as 32-bit patterns: whole numbers or floats by the value type.
    DWORD m_highLimit = 100;
    DWORD m_lowLimit = 0;
    LONG m_decimals = 0;
    LONG m_longValue = 0;
    LONG m_longReference = 0;
    float m_floatValue = 0.0f;
    float m_floatReference = 0.0f;
    LONG m_useMask = 0;
    CString m_strMask;
    // The trigger variable (the second name); not owned.
    CPMaker* m_pTrigger = nullptr;

private:
    const CScanValue* ResultItem() const;
};
