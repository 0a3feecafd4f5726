// CValueForScan: the value of one variable at a fixed offset after the start of a scan. The scan
// value field tells it the scan's start; it takes the value of the first span from start +
// offset on with a valid value. The field of the largest offset (the last field) sets the
// scan's planned end and ends the scan's interval once it has its value.
#pragma once

#include "korvorep/core/KisRect.h"

#include <vector>

class CValueForScan : public CKisRect
{
    DECLARE_SERIAL(CValueForScan)
public:
    CValueForScan();
    CValueForScan(const CValueForScan& other);
    CValueForScan& operator=(const CValueForScan&) = delete;
    ~CValueForScan() override;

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
    int GetTextFont() const override { return m_fontIndex; }
    void AddDrivenItem(CKisRect* item) override;
    void ClearResults() override;
    virtual void GetRowText(CString& text, int row);

    // The scan value field's call: at the start of a scan (start TRUE) the due moment becomes
    // time + offset; the last field then plans the scan's end at it.
    void SetScanTime(DWORD time, BOOL start);
    BOOL HasTakenValue() const { return (m_flags & kValuesTaken) != 0; }

    static constexpr int kTypeId = 2018;
    static constexpr WORD kMaxOffset = 43200;
    static constexpr BYTE kValuesTaken = 0x01;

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
    // Set by the engine for the one field of the largest offset; never stored.
    LONG m_lastField = 0;
    std::vector<CKisRect*> m_drivenItems; // items not owned
    DWORD m_dueMoment = 0;
    WORD m_outputMode = 0;
    WORD m_offset = 0;
    LONG m_valueType = 1;
    LONG m_decimals = 0;
    LONG m_longValue = 0;
    float m_floatValue = 0.0f;
    LONG m_useMask = 0;
    CString m_strMask;

private:
    const CValueForScan* ResultItem() const;
};
