// CCatchTime: the catch time field: it catches the archived state at wanted moments (a time
// of day or an offset from the start of the evaluated interval, then every full multiple of
// its period) and makes one row per moment, handing each moment to the value fields of its
// group, which take their variables' values as rows. A catch window lets a record written
// shortly after a moment count as the state at that moment.
#pragma once

#include "korvorep/core/KisRect.h"

#include <vector>

class CCatchTime : public CKisRect
{
    DECLARE_SERIAL(CCatchTime)
public:
    CCatchTime();
    CCatchTime(const CCatchTime& other);
    CCatchTime& operator=(const CCatchTime&) = delete;
    ~CCatchTime() override;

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
    BOOL IsVariableOptional() const override { return TRUE; }
    WORD GetGroupMode() const override { return 1; }
    // Needs no variable: always bound.
    BOOL BindVariables(const CPMakerNameMap& variables) override;
    void SetCatchWindow(LONG seconds) override;
    void BeginInterval(DWORD time) override;
    void ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind) override;
    void GetValueText(CString& text, int row) override;
    BOOL IsRowItem() const override { return TRUE; }
    int GetRowCount() const override { return static_cast<int>(m_moments.size()); }
    int GetTextFont() const override { return m_fontIndex; }
    void AddDrivenItem(CKisRect* item) override;
    void ClearResults() override;
    BOOL HasSameSettings(const CKisRect* item) const override;

    static constexpr int kTypeId = 2015;

    COLORREF m_textColour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    LONG m_transparent = 0;
    LOGFONT m_logFont{};
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_fontIndex = -1;
    // The caught moments, one per row.
    std::vector<DWORD> m_moments;
    // Not owned: the value fields of the group.
    std::vector<CKisRect*> m_driven;
    // 1: the time setting is a time of day; 0: an offset from the start.
    WORD m_timeMode = 1;
    WORD m_catchWindow = 0;
    DWORD m_wanted = 0;
    DWORD m_timeSetting = 0;
    // 0: no limit.
    DWORD m_duration = 0;
    DWORD m_limit = 0;
    // The limit the duration gives (the first wanted moment + the duration, or none).
    DWORD m_durationLimit = 0xFFFFFFFF;
    DWORD m_period = 1;
    LONG m_begun = 0;
    LONG m_firstRecord = 1;
    LONG m_useMask = 0;
    CString m_strMask;

private:
    // The wanted moment moves to the next multiple of the period after it.
    void Advance();
    // The driven items take the moment as a row, and the moment becomes one.
    void Catch(DWORD moment, DWORD nextTime, int kind, int nextKind);
};
