// CTimeValue: a wanted moment of the evaluated interval (a time of day on the start's day, an
// offset after the start, or the n-th step of a period from midnight), or the value one
// variable had then: the field catches the value itself once, within a window of seconds after
// the moment. A later field on the same variable and moment shares the earlier one's catch.
#pragma once

#include "korvorep/core/KisRect.h"
#include "korvorep/items/NumberFormat.h"

class CTimeValue : public CKisRect
{
    DECLARE_SERIAL(CTimeValue)
public:
    CTimeValue();
    CTimeValue(const CTimeValue& other);
    CTimeValue& operator=(const CTimeValue&) = delete;
    ~CTimeValue() override;

    void Serialize(CArchive& ar) override;
    // All settings, the wanted moment and the caught values, then the base part.
    void CopyFrom(const CKisRect* item) override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    // A copy that is its own result item.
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
    void SetCatchWindow(LONG seconds) override { m_catchWindow = static_cast<WORD>(seconds); }
    void BeginInterval(DWORD start) override;
    void ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind) override;
    // An earlier time value field on the same variable, moment and window becomes the one whose
    // catch this one prints.
    void ShareResultsWith(CKisRect* item) override;
    void GetValueText(CString& text, int row) override;
    int GetTextFont() const override { return m_fontIndex; }
    // The caught value lives until the next run (it is the layout's sample too).
    void ClearResults() override {}

    BOOL HasCaught() const { return (m_flags & kClassFlag) != 0; }
    BOOL IsFloat() const { return m_valueType == kFloat; }
    NumberFormat NumberFormatOf() const;
    // The moment as the field prints it: by the mask when asked and in use, else as a time of
    // day.
    CString FormatMoment(DWORD moment, BOOL withMask) const;

    static constexpr int kTypeId = 2013;
    static constexpr LONG kLong = 1;
    static constexpr LONG kFloat = 2;
    static constexpr WORD kTimeOfDay = 0;
    static constexpr WORD kAfterStart = 1;
    static constexpr WORD kPeriodStep = 2;
    static constexpr DWORD kMaxTimeSetting = 86400;
    static constexpr WORD kMaxCatchWindow = 30;
    static constexpr WORD kMaxStep = 30000;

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
    WORD m_showValue = 0;
    WORD m_timeKind = kTimeOfDay;
    WORD m_stepNumber = 1;
    WORD m_catchWindow = 0;
    DWORD m_wantedMoment = 0;
    DWORD m_timeSetting = 0;
    LONG m_caughtLong = 0;
    float m_caughtFloat = 0.0f;
    LONG m_valueType = kLong;
    LONG m_decimals = 0;
    LONG m_useMask = 0;
    CString m_strMask;
};
