// CGraphXY (2034): a chain of line segments through points whose coordinates, segment colours
// and visibility come from process variables, mapped onto the object's rectangle by fixed
// ranges or ranges from variables. It keeps five groups of variables (the range group with the
// enable variable, X, Y, visibility, colour), each as names, bound variables, values and
// validity side by side. In design mode it shows random preview data.
#pragma once

#include "korvo/objects/KisRect.h"

#include "platform/base/Array.h"

#include <vector>

class MsvcRand;

// The preview data's random numbers: one sequence for the program, seeded 1 and started
// again with the program's state, so that previews repeat.
MsvcRand& GraphPreviewRandom();
void ResetGraphPreviewRandom();

class CGraphXY : public CKisRect
{
    DECLARE_SERIAL(CGraphXY)
public:
    static constexpr int kTypeId = 2034;
    // Options.
    static constexpr WORD kTypeMask = 0x0003; // 1 long, 2 float
    static constexpr WORD kXCumulative = 0x0004;
    static constexpr WORD kYCumulative = 0x0008;
    static constexpr WORD kOneColour = 0x0010;
    static constexpr WORD kAllVisible = 0x0020;
    static constexpr WORD kOperable = 0x0040;
    static constexpr WORD kXFixed = 0x0080;
    static constexpr WORD kYFixed = 0x0100;
    static constexpr WORD kNoBackground = 0x0200;
    static constexpr WORD kColourIndex = 0x0400;
    static constexpr WORD kFrame = 0x0800;
    static constexpr WORD kXFromIndex = 0x1000;
    static constexpr WORD kYFromIndex = 0x2000;
    static constexpr WORD kDefaultOptions =
        1 | kOneColour | kAllVisible | kXFixed | kYFixed | kColourIndex | kFrame;

    static constexpr int kTypeLong = 1;
    static constexpr int kTypeFloat = 2;
    static constexpr int kMaxSegments = 10000;
    static constexpr int kMaxColours = 1000;
    static constexpr int kMaxLineWidth = 30;

    // The groups, in their stored order.
    enum Group
    {
        kRangeGroup,
        kXGroup,
        kYGroup,
        kVisibilityGroup,
        kColourGroup,
        kGroupCount
    };
    // Entries of the range group.
    static constexpr int kEnableEntry = 0;
    static constexpr int kMinXEntry = 1;
    static constexpr int kMaxXEntry = 2;
    static constexpr int kMinYEntry = 3;
    static constexpr int kMaxYEntry = 4;

    struct VarGroup
    {
        CStringArray names;
        std::vector<CArgLFBase*> vars;
        std::vector<DWORD> values;
        std::vector<BYTE> valid;

        int Size() const { return names.GetSize(); }
        // All four to `size` entries; new entries are empty, unbound, 0 and not valid.
        void Resize(int size);
    };

    CGraphXY();
    CGraphXY(const CGraphXY& other);
    ~CGraphXY() override;

    // ---- The object interface ----
    void Serialize(CArchive& ar) override;
    const char* GetVarName(int index) override;
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    void SetVarName(int index, const char* name) override;
    int GetVarCount() override;
    int GetMainVarIndex(POINT point) override;
    CArgLFBase* GetMainVar(POINT point) override;
    int GetValueState() override;
    int HasEnableVar() override;
    void FillVarNames(CComboBox* combo) override;
    // Every field, the bound variables included, then the base part.
    void CopyFrom(const CKisRect* other) override;
    void SetRect(const RECT& rect) override;
    RECT* GetRect() override;
    RECT* GetRepaintRect() override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() override;
    BOOL IsOperable() override;
    int GetCursorId(POINT point) override;
    BOOL IsResizable() override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    void RecalcMetrics() override;
    BOOL NeedsRecalcMetrics() const override;
    BOOL AllowsNumericValue() override;
    BOOL Refresh() override;
    // Every value not valid (run start), or valid again.
    void ResetRuntimeState(COnePage* page) override;
    void InvalidateCache() override;
    BOOL AllowsVarSwitch() override;
    BOOL IsEnabled() override;
    void GetValueText(CArgLFBase* variable, CString& text) override;

    // ---- The graph's own operations ----
    // Preview data for entries from … to (both included) of one group; each is valid and
    // unbound afterwards.
    virtual void FillRandomX(int from, int to);
    virtual void FillRandomY(int from, int to);
    virtual void FillRandomVisibility(int from, int to);
    virtual void FillRandomColours(int from, int to);
    // Converts the ranges and every value between long and float (a float outside the long
    // range takes its nearest end, one that is no number 0).
    virtual void SetValueType(int type);
    // Sizes every group by the options for n segments (1 to 10000); preview data from entry 0
    // when refillAll is set, else only for new entries.
    virtual void SetSegmentCount(int n, BOOL refillAll);
    virtual void SetXFromIndex(BOOL on);
    virtual void SetYFromIndex(BOOL on);
    virtual void SetNoVisibility(BOOL on);
    virtual void SetSingleColour(BOOL on);
    virtual void SetFixedRanges(BOOL fixedX, BOOL fixedY);
    // Reads entries from … to of a group from their variables; TRUE when a validity or a
    // valid value changed.
    virtual BOOL ReadVariables(VarGroup& group, int from, int to);

    // The group and the entry a variable slot stands for; FALSE for a slot the graph does not
    // have.
    BOOL MapVarSlot(int slot, VarGroup*& group, int& entry);
    void RecalcPlotRect();
    // Clips a segment in plot coordinates (0 … W across, 0 … H upwards) and rounds its ends;
    // FALSE when nothing of it shows.
    static BOOL ClipSegment(double x1, double y1, double x2, double y2, double width, double height,
                            POINT& first, POINT& second);

    int GetValueType() const { return (m_nOptions & kTypeMask) == kTypeFloat ? kTypeFloat : kTypeLong; }
    // A 32-bit value of the graph's type as a number.
    double ValueOf(DWORD bits) const;
    // The colour of segment i (the colour group's entry through the table or as itself).
    COLORREF SegmentColour(int i) const;

    RECT m_plot = {0, 0, 20, 20};
    int m_nSegments = 1;
    WORD m_nOptions = kDefaultOptions;
    VarGroup m_groups[kGroupCount];
    CDWordArray m_colours;
    COLORREF m_lineColour = 0x000080;
    COLORREF m_background = 0x808080;
    COLORREF m_frameColour = 0;
    int m_nPenStyle = 0;
    int m_nLineWidth = 1;
    DWORD m_minX = 0;
    DWORD m_minY = 0;
    DWORD m_maxX = 100;
    DWORD m_maxY = 100;

private:
    void CopyGraphFields(const CGraphXY& other);
    // Preview values of one coordinate group between its range ends.
    void FillRandomCoordinate(VarGroup& group, int from, int to, DWORD min, DWORD max, BOOL cumulative);
    // Stores a number in the graph's type (a long truncated and held to the long range).
    DWORD StoreValue(double value) const;
};
