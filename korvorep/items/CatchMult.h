// CCatchMult: one row for every change of any of a list of variables during the evaluation:
// its time, the new value, the variable's name and its comment. Several fields of one group
// with other output modes print the columns of the same rows, since a later field of the same
// settings shows the earlier one's rows. The record step thins the rows: only every n-th change
// makes one.
#pragma once

#include "korvorep/core/KisRect.h"

#include <vector>

class CCatchMult : public CKisRect
{
    DECLARE_SERIAL(CCatchMult)
public:
    CCatchMult();
    CCatchMult(const CCatchMult& other);
    CCatchMult& operator=(const CCatchMult&) = delete;
    ~CCatchMult() override;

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
    // Every name found is bound, in the order of the names; TRUE when one was found.
    BOOL BindVariables(const CPMakerNameMap& variables) override;
    BOOL AttachVariablesById(CPMakerIdMap& variables, const CPMakerConfMap& configured) override;
    BOOL AttachVariables(CPMakerNameMap& variables, const CPMakerConfMap& configured) override;
    BOOL AttachVariablesQueued(CPMakerNameMap& variables, const CPMakerConfMap& configured,
                               CPMakerReadList& readList) override;
    void ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind) override;
    void ShareResultsWith(CKisRect* item) override;
    void GetValueText(CString& text, int row) override;
    // It watches the names of its own list and never the base's variable name, which the layout
    // check would otherwise ask for: only a field with an empty list is reported as having no
    // variable.
    BOOL IsVariableOptional() const override { return !m_names.empty(); }
    BOOL IsRowItem() const override { return TRUE; }
    int GetRowCount() const override;
    int GetTextFont() const override { return m_fontIndex; }
    void ClearResults() override;
    BOOL HasSameSettings(const CKisRect* item) const override;
    virtual void GetRowText(CString& text, int row);

    const std::vector<CPMaker*>& GetBoundVariables() const { return m_bound; }

    static constexpr int kTypeId = 2023;
    static constexpr BYTE kOutDate = 0;
    static constexpr BYTE kOutTime = 1;
    static constexpr BYTE kOutValue = 2;
    static constexpr BYTE kOutName = 3;
    static constexpr BYTE kOutComment = 4;

    COLORREF m_textColour = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    LOGFONT m_logFont{};
    LONG m_transparent = 0;
    LONG m_altFormat = 0;
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_digits = 0;
    LONG m_fontIndex = -1;
    LONG m_valueType = 1;
    LONG m_decimals = 0;
    BYTE m_outputMode = kOutDate;
    BYTE m_extraFlag = 0;
    std::vector<CString> m_names;
    // Rows.
    std::vector<CString> m_rowNames;
    std::vector<CString> m_rowComments;
    std::vector<DWORD> m_rowTimes;
    std::vector<LONG> m_rowLongs;
    std::vector<float> m_rowFloats;
    LONG m_useMask = 0;
    CString m_strMask;
    // 32-bit: a day's changes of forty variables run past a word.
    DWORD m_changeCounter = 0;
    LONG m_recordStep = 1;

private:
    // What the field keeps of one bound variable between records.
    struct Watch
    {
        // The next valid value only becomes the reference; a row for it when reportFirst is set.
        BYTE reprime = 1;
        BYTE reportFirst = 1;
        LONG previousLong = 0;
        float previousFloat = 0.0f;
    };

    void BindFound(CPMaker* variable);
    void ClearBinding();
    // Every bound variable marked for re-priming; the marks made when missing.
    void MarkAllForRepriming();
    // The changes of the bound variables in one record, by the field's value type.
    template <bool IsFloat> void CatchChanges(DWORD time);
    void AddRow(DWORD time, const CPMaker& variable, LONG longValue, float floatValue);
    const CCatchMult* ResultItem() const;

    // Per bound variable (not owned), in the order of the names, and the watch of each.
    std::vector<CPMaker*> m_bound;
    std::vector<Watch> m_watches;
};
