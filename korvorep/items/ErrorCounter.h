// CErrorCounter: the messages of the evaluated interval summed up message by message, one row
// per message in the order they were first met: its text, how often it became active, how long
// it was active in all, or that time as a percentage of the interval. A report evaluates its
// first error counter only; every later one prints the first one's rows in its own output mode.
#pragma once

#include "korvorep/core/KisRect.h"

#include <unordered_map>
#include <vector>

class CErrorCounter : public CKisRect
{
    DECLARE_SERIAL(CErrorCounter)
public:
    CErrorCounter();
    CErrorCounter(const CErrorCounter& other);
    CErrorCounter& operator=(const CErrorCounter&) = delete;
    ~CErrorCounter() override;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* item) override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() const override { return TRUE; }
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
    void EndInterval(DWORD time) override;
    void ClearResults() override;
    BOOL HasSameSettings(const CKisRect* item) const override;

    static constexpr int kTypeId = 2012;
    static constexpr WORD kOutText = 0;
    static constexpr WORD kOutCount = 1;
    static constexpr WORD kOutTime = 2;
    static constexpr WORD kOutPercentage = 3;

    COLORREF m_textColour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    LONG m_transparent = 0;
    LOGFONT m_logFont{};
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_fontIndex = -1;
    // Counts and times are 32-bit: a month of a busy message does not run over.
    DWORD m_rowCount = 0;
    WORD m_outputMode = kOutText;
    // One element per message, in parallel.
    std::vector<DWORD> m_counts;
    std::vector<DWORD> m_activeTimes;
    std::vector<DWORD> m_openSince;
    std::vector<int> m_textIndexes;
    WORD m_messageGroups = 0;
    BYTE m_classFilter = 0;

private:
    const CErrorCounter* ResultItem() const;
    // The message's row by its text index (the first row made for it).
    std::unordered_map<int, std::size_t> m_rowOfText;
};
