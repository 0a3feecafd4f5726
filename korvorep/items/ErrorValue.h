// CErrorValue: the messages and other non-value records of the evaluated interval, one row per
// selected record with its time, its kind and its text. A selection word picks the record
// kinds; messages are further filtered by their groups and class, and text records of one
// source that follow each other within a few seconds merge into one row. A later field with
// the same selection prints the earlier one's rows in its own output mode.
#pragma once

#include "korvorep/core/KisRect.h"

#include <vector>

class CErrorValue : public CKisRect
{
    DECLARE_SERIAL(CErrorValue)
public:
    CErrorValue();
    CErrorValue(const CErrorValue& other);
    CErrorValue& operator=(const CErrorValue&) = delete;
    ~CErrorValue() override;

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
    BOOL IsVariableOptional() const override { return TRUE; }
    WORD GetGroupMode() const override { return 1; }
    BOOL BindVariables(const CPMakerNameMap&) override { return TRUE; }
    void ProcessMessageRecord(DWORD time, int textIndex, int kind, CErrorMessage* definition) override;
    void ShareResultsWith(CKisRect* item) override;
    void GetValueText(CString& text, int row) override;
    BOOL IsRowItem() const override { return TRUE; }
    int GetRowCount() const override;
    int GetTextFont() const override { return m_fontIndex; }
    void ClearResults() override;
    BOOL HasSameSettings(const CKisRect* item) const override;

    static constexpr int kTypeId = 2011;
    // Selection bits.
    static constexpr WORD kSelMessages = 0x0001;
    static constexpr WORD kSelUnused = 0x0002;
    static constexpr WORD kSelSection = 0x0004;
    static constexpr WORD kSelTexts = 0x0008;
    static constexpr WORD kSelRunMarks = 0x0010;
    static constexpr WORD kSelA0 = 0x0040;
    static constexpr WORD kSelB0First = 0x0080;
    static constexpr WORD kSelB0Second = 0x0100;
    static constexpr WORD kSelShownOnly = 0x0200;
    static constexpr WORD kSelD0 = 0x0400;
    static constexpr WORD kSelE0 = 0x0800;
    static constexpr WORD kSelF0 = 0x1000;
    static constexpr WORD kSel08 = 0x2000;
    static constexpr WORD kSel38 = 0x4000;
    static constexpr LONG kMaxMergeSeconds = 60;

    COLORREF m_textColour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    LONG m_transparent = 0;
    LOGFONT m_logFont{};
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_fontIndex = -1;
    WORD m_outputMode = 0;
    // 32-bit: a busy day holds more records than a word counts.
    DWORD m_rowCount = 0;
    WORD m_selection = kSelMessages;
    BYTE m_mergeSeconds = 0;
    std::vector<int> m_rowTexts;
    std::vector<DWORD> m_rowTimes;
    std::vector<WORD> m_rowKinds;
    WORD m_messageGroups = 0;
    BYTE m_classFilter = 0;
    LONG m_useMask = 0;
    CString m_strMask;

private:
    void AppendRow(DWORD time, int textIndex, WORD kind);
    const CErrorValue* ResultItem() const;
};
