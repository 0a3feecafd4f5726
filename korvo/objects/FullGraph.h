// CFullGraph (2028): the trend graph object. It plots the recent history of up to 64 process
// variables as curves against time inside a page, over a value axis and a time axis of its
// own, with an optional legend, time box, tool strip for paging through history and limit
// lines or zones of the current curve's variable. At run time it samples its variables into
// one ring per curve, can fill the rings from the archive and replay a past window.
// The stored record and slots are in FullGraph.cpp, layout and drawing in FullGraphDraw.cpp,
// sampling and history in FullGraphSampling.cpp, the operator's actions in FullGraphActions.cpp.
#pragma once

#include "korvo/objects/ArchiveRetrieval.h"
#include "korvo/objects/KisRect.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"

#include <memory>
#include <vector>

class CMyByteArray;
class CMyDWordArray;
class CPen;
class CPMaker;
class CXAxis;
class CYAxis;
class GraphTimeSource;

class CFullGraph : public CKisRect, public ArchiveHistoryGraph
{
    DECLARE_SERIAL(CFullGraph)
public:
    static constexpr int kTypeId = 2028;
    static constexpr int kMaxCurves = 64;
    static constexpr unsigned kMaxSamples = 16382;
    static constexpr unsigned kMinSpan = 60;
    static constexpr unsigned kMaxSpan = 43200000;
    static constexpr unsigned kMaxInterval = 43200;
    // Samples a cursor drag queues at most.
    static constexpr int kMaxPending = 50;
    static constexpr LONG kNoStrip = 0x7FFFFFFF;

    // Curve word.
    static constexpr DWORD kCurveColour = 0x00FFFFFF;
    static constexpr DWORD kCurveFill = 0x02000000;
    static constexpr int kCurveStyleShift = 26;
    static constexpr DWORD kCurveStyle = 0x1C000000;
    static constexpr DWORD kCurveHold = 0x40000000;
    // Layout flags.
    static constexpr BYTE kValueAxisFits = 0x01;
    static constexpr BYTE kTimeAxisFits = 0x02;
    static constexpr BYTE kTimeBoxShown = 0x04;
    static constexpr BYTE kLegendShown = 0x08;
    static constexpr BYTE kMeasureLegend = 0x10;
    static constexpr BYTE kToolStripShown = 0x20;
    // Options.
    static constexpr BYTE kNoBoxFill = 0x01;
    static constexpr BYTE kTransparent = 0x02;
    static constexpr BYTE kHistoryAtStart = 0x04;
    static constexpr BYTE kSubtractLag = 0x08;
    static constexpr BYTE kLegendName = 0x10;
    static constexpr BYTE kLegendDescription = 0x20;
    static constexpr BYTE kLegendNoUnit = 0x40;
    static constexpr BYTE kLegendGeneral = 0x80;
    // View options.
    static constexpr BYTE kAllCurves = 0x01;
    static constexpr BYTE kLegendRows = 0x02;
    static constexpr BYTE kToolStrip = 0x04;
    static constexpr BYTE kToolStripBelow = 0x08;
    // Run flags.
    static constexpr BYTE kRestartExtremes = 0x01;
    static constexpr BYTE kFollowNewest = 0x02;
    static constexpr BYTE kPressed = 0x04;
    static constexpr BYTE kStripRepaint = 0x08;
    static constexpr BYTE kHistoryCopies = 0x10;
    static constexpr BYTE kFrozen = 0x20;
    // Limit switches.
    static constexpr BYTE kLimitShown = 0x01;
    static constexpr BYTE kLimitReference = 0x02;
    static constexpr BYTE kLimitValid = 0x04;
    // Operations.
    static constexpr BYTE kOpNone = 0;
    static constexpr BYTE kOpCursor = 1;
    static constexpr BYTE kOpSwitchCurve = 2;
    static constexpr BYTE kOpScale = 3;
    static constexpr BYTE kOpFirstButton = 4;
    static constexpr BYTE kOpLastButton = 8;
    // The cursors the graph asks for.
    static constexpr int kCursorHand = 0;
    static constexpr int kCursorMove = 1;
    static constexpr int kCursorSwitch = 6;
    static constexpr int kCursorZoomIn = 7;
    static constexpr int kCursorZoomOut = 8;

    CFullGraph();
    CFullGraph(const CFullGraph& other);
    ~CFullGraph() override;

    // ---- The object interface ----
    void Serialize(CArchive& ar) override;
    const char* GetVarName(int index) override;
    CArgLFBase* GetVar(int index) override;
    void SetVar(int index, CArgLFBase* variable) override;
    void SetVarName(int index, const char* name) override;
    int GetVarCount() override;
    void SetMainVarName(const char* name) override;
    int GetMainVarIndex(POINT point) override;
    CArgLFBase* GetMainVar(POINT point) override;
    int HasEnableVar() override;
    CString GetSlotName(int slot) override;
    void CopyFrom(const CKisRect* other) override;
    RECT* GetRepaintRect() override;
    RECT* GetRepaintClipRect() override;
    RECT* GetRepaintExtraRect() override;
    void Draw(CDC* dc, const POINT* origin, const POINT* scroll, float zoom) override;
    CKisRect* Clone() const override;
    BOOL IsDynamic() override;
    BOOL IsOperable() override;
    int GetCursorId(POINT point) override;
    BOOL MouseHit(int x, int y) override;
    void OnClick(int x, int y) override;
    void OnRelease(int x, int y) override;
    int GetFontCount() const override;
    void SetFont(int index, WORD number) override;
    WORD GetFont(int index) const override;
    int EditProperties(CWnd* parent, int mode) override;
    int GetTypeId() const override;
    void RecalcMetrics() override;
    BOOL NeedsRecalcMetrics() const override;
    BOOL Refresh() override;
    BOOL IsTrendGraph() override;
    void ResetRuntimeState(COnePage* page) override;
    void UpdateAxisRange() override;
    void InvalidateCache() override;
    BOOL AllowsVarSwitch() override;
    RECT* GetHotRect() override;

    // ---- What the archive's replay asks ----
    LONG GetLastSampleTime() override;
    LONG GetSampleLag() override;
    LONG GetSampleInterval() override;
    void TakeSample() override;
    BOOL HasHistoryOption() override;
    LONG GetHistorySpan() override;

    // ---- The graph's own operations ----
    // Private copies of the variables (once) and, with fetch, the archived values of the shown
    // window replayed into the rings; with live the copies are released afterwards.
    virtual void LoadHistory(GraphTimeSource* source, BOOL fetch, BOOL live);
    // The window that begins at the history start: frozen (live 0) or followed on (live 1).
    virtual void ShowHistoryAt(BOOL live);
    virtual void ReleaseHistoryVariables();
    virtual void SaveTimeSettings();
    virtual void RestoreTimeSettings();
    virtual void InitBuffers(GraphTimeSource* source);
    virtual void ClearBuffers();
    virtual void RequestRepaint();

    // The graph's settings of another graph: everything but rings, queues and history copies.
    void CopyGraphSettings(const CFullGraph& other);
    // The union of tool strip, time box and legend (on), or none.
    void UpdateExtraRepaintRect(BOOL on);
    void CalcLimitExtremes();
    // The display range of a value axis that is not fixed fitted to the data dmin..dmax: with
    // a tenth's hysteresis at each end (exact scale 0) or exactly, then widened to the home
    // range when there is one.
    void ComputeValueRange(float dmin, float dmax);
    // Fits span, interval and shift step to each other and each divider to them (at most half
    // the samples of a span and the shift step's, dividing both); with lagToo a lag not below
    // the interval becomes interval - 1 and a lag of 0 clears the lag switch. TRUE when
    // something changed.
    BOOL NormaliseTimes(BOOL lagToo);
    // The number of curves: curve words, dividers and names follow it (new curves take the
    // first curve's word and divider 1); current curve, layers held in range.
    void SetCurveCount(int n);
    int GetCurveCount() const { return m_curves.GetSize(); }

    // The legend text of curve c as the legend shows it now.
    CString LegendText(int curve);
    // A value in the legend's number format.
    CString FormatValue(float value) const;
    // The time box's text now.
    CString TimeBoxText() const;

    // Rings of curve i (null without buffers).
    const CMyDWordArray* ValueRing(int i) const;
    const CMyByteArray* ValidityRing(int i) const;
    BOOL HasBuffers() const { return !m_values.empty(); }
    GraphTimeSource* GetTimeSource() const { return m_pTimeSource; }
    // The live time of the time source (the lag subtracted where it applies).
    LONG LiveTime() const;

    // ---- Stored fields ----
    CXAxis* m_pXAxis = nullptr; // owned
    CYAxis* m_pYAxis = nullptr; // owned
    CDWordArray m_curves;
    CWordArray m_dividers;
    BYTE m_layoutFlags = 0;
    COLORREF m_textColour = 0x000000;
    COLORREF m_boxColour = 0xFFFFFF;
    COLORREF m_backColour = 0xC0C0C0;
    COLORREF m_frameColour = 0x000000;
    COLORREF m_gridColour = 0x808000;
    COLORREF m_plotColour = 0x808080;
    COLORREF m_boxFrameColour = 0x000000;
    COLORREF m_innerLimitColour = 0x000080;
    COLORREF m_outerLimitColour = 0x000080;
    float m_limits[4] = {};
    float m_limitLow = 0.0f;
    float m_limitHigh = 0.0f;
    BYTE m_limitsPresent = 0;
    BYTE m_limitSwitches[4] = {};
    BYTE m_gridLayer = 0;
    BYTE m_currentCurve = 1;
    BYTE m_limitLayer = 0;
    BYTE m_gridFirst = 1;
    BYTE m_limitZones = 0;
    WORD m_nFont = 0;
    BYTE m_boxFrameStyle = 0;
    DWORD m_span = 300;
    DWORD m_shift = 60;
    DWORD m_interval = 3;
    BYTE m_options = kHistoryAtStart;
    BYTE m_viewOptions = 0;
    BYTE m_lag = 0;
    CString m_unitText;
    BYTE m_exactScale = 0;
    CStringArray m_names;
    std::vector<CArgLFBase*> m_vars;

    // ---- Layout ----
    RECT m_plot = {0, 0, 0, 0};
    RECT m_timeBox = {0, 0, 0, 0};
    RECT m_toolStrip = {0, 0, 0, 0};
    int m_buttonWidth = 0;
    int m_middleButtonWidth = 0;
    std::vector<RECT> m_legend;
    int m_legendWidth = 18;

    // ---- Run-time state ----
    int m_cursorOffset = 0;
    int m_savedCursorOffset = 0;
    DWORD m_axisEnd = 0;
    DWORD m_nextSample = 0;
    BYTE m_runFlags = 0;
    int m_fastest = 0;
    int m_fastestCount = 0;
    int m_fastestPeriod = 1;
    std::vector<LONG> m_nextTimes;
    std::vector<int> m_writePos;
    std::vector<int> m_lastPos;
    std::vector<int> m_ringStart;
    std::vector<int> m_sampleCount;
    std::vector<int> m_periods;
    std::vector<int> m_densities;
    std::vector<float> m_held;
    std::vector<BYTE> m_heldValid;
    std::vector<std::unique_ptr<CMyDWordArray>> m_values;
    std::vector<std::unique_ptr<CMyByteArray>> m_validity;
    std::vector<std::unique_ptr<CDWordArray>> m_pendingValues;
    std::vector<std::unique_ptr<CByteArray>> m_pendingValidity;
    CDWordArray m_pendingTimes;
    RECT m_repaint = {0, 0, 0, 0};
    RECT m_repaintClip = {0, 0, 0, 0};
    RECT m_repaintExtra = {kNoStrip, 0, 0, 0};
    LONG m_stripLeft = kNoStrip;
    LONG m_stripRight = static_cast<LONG>(0x80000000u);
    int m_cursorIndex = 0;
    int m_savedCursorIndex = 0;
    int m_selected = 0;
    BYTE m_operation = kOpNone;
    GraphTimeSource* m_pTimeSource = nullptr;
    // History copies: list 1 the archived ones sorted by name, list 2 the others; each copy
    // remembers the variable it stands for.
    std::vector<CPMaker*> m_history1;
    std::vector<CPMaker*> m_history2;
    std::vector<std::pair<CArgLFBase*, CArgLFBase*>> m_historyOrigins; // copy, origin
    DWORD m_historyStart = 0;
    CWordArray m_savedDividers;
    DWORD m_savedSpan = 300;
    DWORD m_savedShift = 60;
    DWORD m_savedInterval = 3;
    BYTE m_savedLag = 0;
    BYTE m_savedLagSwitch = 0;

private:
    // The curve variable of slot c + 1 as a process variable (null when unbound).
    CPMaker* CurveVariable(int curve) const;
    // The argument the curve samples (its value and validity), null when unbound.
    CArgLFBase* SampledVariable(std::size_t curve) const;
    // Processes one sample at time t (pending index, or -1 for the current values); TRUE when
    // something changed.
    enum class SampleStep
    {
        skipped,
        changed,
    };
    SampleStep ProcessSample(LONG t, int pending, BOOL live, BOOL& anyChange, RECT& band, BOOL last);
    void RestartAt(LONG t, int pending);
    void ScrollTo(LONG t);
    void WidenByLimits();
    void RebuildExtremes(BOOL restart);
    BOOL FetchReferenceLimits();
    void SampleWidthForSelected();
    // The sample of curve c at the cursor's time (its own ring position).
    BOOL SampleAtCursor(int curve, float& value) const;
    void FinishRefresh(BOOL changed, BOOL pending);
    // The pixel of the cursor of the selected curve.
    int CursorPixel(int index) const;
    void RepaintAroundCursor(int oldOffset, int newOffset);
    void MoveThroughHistory(LONG start);
    void RunTimeDialog();
    void DeleteBuffers();

    // What one paint draws: the parts that a scrolled view's paint region touches (all of them
    // for any other paint), the plot's columns it covers, and the DC state saved for its clip.
    struct PaintParts
    {
        BOOL valueAxis = TRUE;
        BOOL timeAxis = TRUE;
        BOOL boxes = TRUE;
        BOOL plot = TRUE;
        int fromColumn = 0;
        int toColumn = 0;
        int savedDC = 0;
    };
    // Clips the DC to the view's paint region within the object and says which parts it
    // touches; FALSE when it touches none (the DC is then left as it was).
    BOOL ClipToPaintRegion(CDC* dc, const POINT& at, const POINT& scroll, float zoom, PaintParts& parts);
    void DrawLegend(CDC* dc, const POINT& at, CPen* boxPen);
    void DrawToolStrip(CDC* dc, const POINT& at) const;
    // The grid lines of both axes and the plot's frame.
    void DrawGrid(CDC* dc, const POINT& at, const RECT& plot, CPen* gridPen, CPen* framePen) const;
    // The limits as lines or as zones, those that lie on the value axis.
    void DrawLimits(CDC* dc, const RECT& plot) const;
    // The curves in their order, the grid and the limits in their layers; a scrolled paint
    // draws only the samples of its columns.
    void DrawCurves(CDC* dc, const POINT& at, const RECT& plot, BOOL scrolled, const PaintParts& parts,
                    CPen* gridPen, CPen* framePen) const;
    void DrawCursor(CDC* dc, const RECT& plot, CPen* framePen) const;
};
