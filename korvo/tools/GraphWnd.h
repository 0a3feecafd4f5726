// CGraphWnd: the graph pane of a trend graph window. It samples up to four process variables
// (and their sum) into fixed rings of N = span / interval + 1 slots, maps time to slots, moves
// the time axis on by whole shift steps, scales its value axes to the data, queues samples
// while the operator holds the cursor, and draws itself in one step per row so that the run
// cycle can spread a redraw over its time slices. Sampling is GraphWnd.cpp, drawing and the
// mouse GraphWndDraw.cpp.
#pragma once

#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/tools/SetGraphWndSheetSettings.h"
#include "korvo/util/MyArrays.h"

#include "platform/base/Array.h"
#include "platform/ui/Wnd.h"

#include <memory>

class CGraphSplitter;
class CListCtrl;
class CPMaker;

class CGraphWnd : public CWnd
{
public:
    static constexpr int kMaxCurves = 4;
    static constexpr int kMaxRows = kMaxCurves + 1; // with the sum curve
    static constexpr int kHoldQueueSize = 50;
    // Limit line states.
    static constexpr BYTE kLimitShown = 0x01;
    static constexpr BYTE kLimitFollows = 0x02;
    static constexpr BYTE kLimitKnown = 0x04;
    // The help context of the pane (that of the command that opens trend windows).
    static constexpr DWORD kHelpContext = 0x10478;
    // The run cycle's command, posted while a menu of the window is open.
    static constexpr UINT kCmdRunCycle = 2220;

    CGraphWnd();
    // Removes the definition from the main window; axes, blocks and rings go with the pane.
    ~CGraphWnd() override;

    // Takes both blocks (owned from here) and the curve variables, sets up axes and rings and
    // starts the rings at the replay clock. Needs no window: the label metrics come from the
    // screen's font or the defaults.
    void Init(CGraphSplitter* frame, std::unique_ptr<TrendGraphSettings> settings,
              std::unique_ptr<TrendLimitSettings> limits, CPMaker* const curves[kMaxCurves]);

    // Takes the samples that have fallen due; TRUE when at least one was stored. The dirty
    // rectangle then tells what must be redrawn.
    BOOL UpdateSamples();
    // Reads the limit lines of the first curve's variable (common value axis only).
    void ReadLimits();

    // Step k of a redraw: frame, axes, grid and limit lines at step 0, curve k, the cursor at
    // the last step. Partial (full FALSE) redraws only what the device context's clip covers.
    void Draw(CDC* dc, BOOL full, int step);
    void DrawCursor(CDC* dc);
    // The value column of the value list at the cursor, and its header.
    void FillValueColumn(CListCtrl* list);
    // Lays out axes and plot for a client area of cx by cy (as the size message does).
    void Layout(UINT type, int cx, int cy);

    // What the frame, the list and the run cycle read.
    int GetRowCount() const { return m_nRows; }
    int GetCurveCount() const { return m_nCurves; }
    BOOL HasSumCurve() const { return m_nRows > m_nCurves; }
    int GetRingSize() const { return m_nSlots; }
    int GetCount() const { return m_nCount; }
    int GetWriteIndex() const { return m_nWriteIndex; }
    int GetStartIndex() const { return m_nStartIndex; }
    DWORD GetNextSampleTime() const { return m_nNextSample; }
    DWORD GetShiftThreshold() const { return m_nThreshold; }
    unsigned GetInterval() const { return m_nInterval; }
    LONG GetArchiveDelay() const { return m_nArchiveDelay; }
    const CXAxis& GetTimeAxis() const { return m_timeAxis; }
    const CYAxis* GetValueAxis(int k) const { return m_axes[k].get(); }
    CYAxis* GetRowAxis(int row) const;
    const RECT& GetPlotRect() const { return m_plot; }
    const RECT& GetDirtyRect() const { return m_dirty; }
    int GetMinWidth() const { return m_nMinWidth; }
    int GetMinHeight() const { return m_nMinHeight; }
    int GetCursorIndex() const { return m_nCursorIndex; }
    int GetCursorPixel() const { return m_nCursorPixel; }
    BOOL IsCursorFollowing() const { return m_bCursorFollows; }
    BOOL IsHeld() const { return m_bHeld; }
    int GetHoldQueueSize() const { return static_cast<int>(m_holdTimes.GetSize()); }
    int GetSelectedCurve() const { return m_nSelected; }
    BOOL IsLive() const { return m_pSettings && m_pSettings->m_nStart == 0; }
    BOOL IsMinimisedLayout() const { return m_bBare; }
    BOOL HasPendingExtents() const { return m_nPendingLeft <= m_nPendingRight; }
    // Slot `slot` of row `row`: its validity and value.
    BOOL IsSlotValid(int row, int slot) const;
    float GetSlotValue(int row, int slot) const;
    const TrendGraphSettings& GetSettings() const { return *m_pSettings; }
    const TrendLimitSettings& GetLimits() const { return *m_pLimits; }
    BYTE GetLimitState(int k) const { return m_limitState[k]; }
    float GetLimitValue(int k) const { return m_limitValue[k]; }
    CPMaker* GetCurveVariable(int k) const { return m_curves[k]; }
    // The replay swaps in copies that carry the replayed values, and puts the real ones back.
    void SetCurveVariable(int k, CPMaker* variable) { m_curves[k] = variable; }
    // While set, samples take their time from the replay clock.
    void SetReplay(BOOL replay) { m_bReplay = replay; }
    BOOL IsReplay() const { return m_bReplay; }

    // The hold as the mouse starts and ends it (the mouse handlers call these).
    void BeginHold();
    void EndHold();

    // Mouse handling (public for the tests that drive it as an operator would).
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);

protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    struct Sample
    {
        DWORD time = 0;
        float values[kMaxRows] = {};
        BYTE valid[kMaxRows] = {};
    };
    // The axis state the pane keeps beside each value axis.
    struct AxisScale
    {
        BOOL first = TRUE; // no data yet
        BOOL fixed = FALSE;
        float fixedLow = 0.0f;
        float fixedHigh = 0.0f;
    };

    // The replay clock or the run cycle's.
    DWORD SampleClock() const;
    void TakeCurrentSample(Sample& sample);
    // Steps 1 to 7 for one sample; FALSE when it was skipped.
    BOOL ProcessSample(const Sample& sample, BOOL current);
    void Restart(const Sample& sample);
    void Append(const Sample& sample, int missed);
    void Shift(DWORD t);
    void StoreSlot(int slot, const Sample& sample);
    void InvalidateSlots(int from, int count);
    // The axis of a row took a new value: TRUE when it must be rescaled.
    BOOL WidenAxis(int axis, float value);
    void ContractAxes();
    void IncludeLimits(int axis);
    // Divides a value axis; where its data lie on the lowest or highest division (a constant
    // value, data that reach a limit), the range is widened so that the curve lies inside the
    // plot: the plot's bottom edge is not drawn into.
    void ScaleValueAxis(int axis);
    void ReadFollowedLimits();
    void RecomputeLimitRange();
    void WholeClientDirty();
    int SlotPixel(int index) const;
    void UnionDirty(const RECT& r);
    // Draws the pending columns partially into a client device context.
    void FlushPending();
    // Processes the queue at once after a hold on a live window and redraws what changed.
    void ProcessQueueNow();
    void MoveCursorTo(int x);
    void InvertCursor();
    CListCtrl* ValueList() const;
    int AxisCount() const;

    CGraphSplitter* m_pFrame = nullptr;
    std::unique_ptr<TrendGraphSettings> m_pSettings;
    std::unique_ptr<TrendLimitSettings> m_pLimits;
    CPMaker* m_curves[kMaxCurves] = {};
    std::unique_ptr<CYAxis> m_axes[kMaxCurves];
    AxisScale m_scales[kMaxCurves];
    CXAxis m_timeAxis;
    int m_nFont3 = 0;
    int m_nFont4 = 0;
    RECT m_plot = {0, 0, 0, 0};
    int m_nMinWidth = 0;
    int m_nMinHeight = 0;
    int m_nLeftMargin = 5;
    int m_nRightMargin = 5;
    BOOL m_bSizeKnown = FALSE;
    int m_nClientWidth = 0;
    int m_nClientHeight = 0;
    int m_nSelected = 0;
    unsigned m_nInterval = 1;
    LONG m_nArchiveDelay = 0;
    int m_nCurves = 0;
    int m_nRows = 0;
    int m_nSlots = 0;
    CMyDWordArray m_values[kMaxRows];
    CMyByteArray m_valid[kMaxRows];
    int m_nWriteIndex = 0;
    DWORD m_nNextSample = 0;
    DWORD m_nThreshold = 0;
    int m_nStartIndex = 0;
    int m_nCount = 0;
    RECT m_dirty = {0, 0, 0, 0};
    int m_nPendingLeft = 0;
    int m_nPendingRight = -1;
    int m_nCursorPixel = 0;
    int m_nCursorIndex = 0;
    int m_nSavedPixel = 0;
    int m_nSavedIndex = 0;
    BOOL m_bSavedFollows = TRUE;
    BOOL m_bCursorFollows = TRUE;
    CDWordArray m_holdValues[kMaxRows];
    CByteArray m_holdValid[kMaxRows];
    CDWordArray m_holdTimes;
    DWORD m_nNextQueueTime = 0;
    BOOL m_bHeld = FALSE;
    BOOL m_bCaptured = FALSE;
    // Redraw bookkeeping of one pass.
    BOOL m_bDrawLeftAxes = TRUE;
    BOOL m_bDrawRightAxes = TRUE;
    BOOL m_bDrawTimeAxis = TRUE;
    BOOL m_bPlotTakesPart = TRUE;
    int m_nDrawFirst = 0;
    int m_nDrawCount = 0;
    BOOL m_bCursorShown = TRUE;
    int m_nDensity = 0;
    BOOL m_bBare = FALSE;
    BYTE m_limitState[4] = {};
    float m_limitValue[4] = {};
    float m_fLimitMin = 0.0f;
    float m_fLimitMax = 0.0f;
    BOOL m_bLimitsKnown = FALSE;
    BOOL m_bReplay = FALSE;
};
