// CFullGraph: the trend graph of a report: one or more curves of variables over the evaluated
// interval against a value axis and a time axis. During an evaluation it samples each curve's
// variable on a fixed grid of moments (a value written shortly after a moment stands for it;
// moments without a usable value are gaps) and at the end sets the axes' ranges; the engine
// then copies it onto the output page, where it is laid out and drawn (FullGraphDraw.cpp).
#pragma once

#include "korvorep/core/KisRect.h"
#include "korvorep/items/XAxis.h"
#include "korvorep/items/YAxis.h"

#include <memory>
#include <vector>

class CFullGraph : public CKisRect
{
    DECLARE_SERIAL(CFullGraph)
public:
    CFullGraph();
    CFullGraph(const CFullGraph& other);
    CFullGraph& operator=(const CFullGraph&) = delete;
    ~CFullGraph() override;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* item) override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
    int GetFontCount() const override { return 2; }
    LOGFONT* GetLogFont(int index) override;
    void SetLogFont(int index, const LOGFONT* logFont) override;
    void SetFont(int index, int number) override;
    int GetFont(int index) const override;
    int GetTypeId() const override { return kTypeId; }
    void RecalcMetrics() override;
    BOOL NeedsRecalcMetrics() const override { return TRUE; }
    void ScaleRect(float sx, float sy) override;
    BOOL IsTrendGraph() const override { return TRUE; }
    void SetPrinterDC(HDC dc) override { m_printerDC = dc; }
    BOOL BindVariables(const CPMakerNameMap& variables) override;
    BOOL AttachVariablesById(CPMakerIdMap& variables, const CPMakerConfMap& configured) override;
    BOOL AttachVariables(CPMakerNameMap& variables, const CPMakerConfMap& configured) override;
    BOOL AttachVariablesQueued(CPMakerNameMap& variables, const CPMakerConfMap& configured,
                               CPMakerReadList& readList) override;
    void SetCatchWindow(LONG seconds) override { m_catchWindow = seconds; }
    void ProcessRecord(DWORD from, DWORD to, int kind, int nextKind) override;
    void EndInterval(DWORD time) override;
    void ClearResults() override { m_needsStart = 1; }
    // The property dialog on a working copy whose axes have the document's fonts; OK copies it
    // back. TRUE on OK.
    BOOL EditProperties(CWnd* parent, int mode) override;

    // A new number of curves (at least 1): new curves have no variable, black, width 3 and
    // empty buffers; removed ones take their settings and buffers along, and the current curve
    // stays among the rest.
    void ChangeCurveCount(int count);

    // The run-time arrays for the curve count: no variables, moments at 0, empty buffers.
    void ResetCurveBuffers();
    // Settings, curves, axes, layout, sample period and count, flags, margins and the buffers.
    void CopyGraphFrom(const CFullGraph& other);
    // The drawing mode of the time axis for the laid-out axes and the longest buffer.
    void ChooseDrawingMode();

    static constexpr int kTypeId = 2016;
    // The periods the sampling may raise its own to, in seconds.
    static const DWORD kPeriods[33];
    // At most this many sample moments per curve.
    static constexpr DWORD kMaxSamples = 32000;
    // At most this many curves: every curve may hold kMaxSamples samples.
    static constexpr int kMaxCurves = 100;

    std::unique_ptr<CXAxis> m_pXAxis;
    std::unique_ptr<CYAxis> m_pYAxis;
    LONG m_yAxisFits = 0;
    LONG m_xAxisFits = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    COLORREF m_plotFrameColour = 0;
    COLORREF m_gridColour = 0xC0C0C0;
    COLORREF m_plotBkColour = 0xFFFFFF;
    COLORREF m_outlineColour = 0;
    std::vector<COLORREF> m_curveColours{0};
    LONG m_transparent = 0;
    LONG m_outline = 1;
    LONG m_plotFrame = 1;
    LONG m_grid = 1;
    LONG m_dottedGrid = 1;
    std::vector<LONG> m_penWidths{3};
    DWORD m_plannedEnd = 0;
    DWORD m_firstSample = 0;
    LONG m_catchWindow = 3;
    RECT m_plot{0, 0, 0, 0};
    LONG m_nCurves = 1;
    LONG m_nCurrentCurve = 1;
    std::vector<CString> m_curveNames{CString()};
    // Not owned: the run-time variables of the curves.
    std::vector<CPMaker*> m_variables;
    std::vector<DWORD> m_nextSample;
    std::vector<LONG> m_sampleIndex;
    std::vector<std::vector<float>> m_values;
    std::vector<std::vector<BYTE>> m_validity;
    float m_observedMin = 3.4e38f;
    float m_observedMax = -3.4e38f;
    DWORD m_period = 60;
    LONG m_nSamples = 0;
    LONG m_needsStart = 1;
    LONG m_hasSamples = 0;
    HDC m_printerDC = nullptr;
    // Horizontal and vertical margins: 5, 10, 15 and 50 at scale 1.
    LONG m_marginX[4] = {5, 10, 15, 50};
    LONG m_marginY[4] = {5, 10, 15, 50};

private:
    // Lays the axes and the plot area out in the item rectangle from the label character sizes
    // (value axis w x h, time axis h' x w'), the margins (5, 10, 15, 50 scaled) and the margins
    // the label width and height add.
    void Layout(SIZE valueChars, SIZE timeChars, const LONG mx[4], const LONG my[4], LONG labelMarginX,
                LONG labelMarginY);
    void SetCurveCount(int count);
};
