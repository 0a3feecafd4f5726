// CSystemValue: a fact about the evaluation itself (the archive's and the interval's begin,
// end and duration, the interval's date, the archive file's number, four texts from the
// archive and the report type). The engine writes the facts into the report's first system
// value field; every later one shares that one's facts and prints the fact it is set to.
#pragma once

#include "korvorep/core/KisRect.h"

class CSystemValue : public CKisRect
{
    DECLARE_SERIAL(CSystemValue)
public:
    CSystemValue();
    CSystemValue(const CSystemValue& other);
    CSystemValue& operator=(const CSystemValue&) = delete;
    ~CSystemValue() override;

    void Serialize(CArchive& ar) override;
    // All settings, facts and texts, then the base part.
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
    BOOL IsVariableOptional() const override { return TRUE; }
    // Needs no variable.
    BOOL BindVariables(const CPMakerNameMap&) override { return TRUE; }
    // An earlier system value field (whatever its settings) becomes the one whose facts this
    // one prints.
    void ShareResultsWith(CKisRect* item) override;
    // The shown fact of the result item's facts; the row is ignored.
    void GetValueText(CString& text, int row) override;
    int GetTextFont() const override { return m_fontIndex; }
    BOOL IsSystemValueItem() const override { return TRUE; }

    // The text of a fact from this field's own facts (by this field's mask).
    CString FormatFact(int fact, const CSystemValue& facts) const;

    static constexpr int kTypeId = 2019;
    static constexpr WORD kLastFact = 11;

    COLORREF m_textColour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    LONG m_transparent = 0;
    LONG m_spareFlag = 0;
    LOGFONT m_logFont{};
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_spareNumber = 0;
    LONG m_fontIndex = -1;
    WORD m_shownFact = 0;
    // The facts, written by the engine.
    char m_fileNumber = 0;
    DWORD m_intervalStart = 0;
    DWORD m_intervalEnd = 0;
    DWORD m_archiveBegin = 0;
    DWORD m_archiveEnd = 0;
    CString m_texts[4];
    LONG m_useMask = 0;
    CString m_strMask;
};
