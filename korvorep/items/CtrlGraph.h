// CCtrlGraph: the control chart of a report: one variable sampled in subgroups (a fixed number
// of samples a step apart, a subgroup every span), each complete subgroup's mean, range and
// standard deviation in one slot of its series; at the end of the interval the centre lines,
// the control limits of the three charts and the capability indices. One item shows one chart
// (drawn along its subgroup axis against its value axis, CtrlGraphDraw.cpp) or one statistic as
// text; items of the same variable and settings share one evaluation.
#pragma once

#include "korvorep/core/KisRect.h"
#include "korvorep/items/XAxisCtrl.h"
#include "korvorep/items/YAxis.h"

#include <memory>
#include <vector>

// The control chart factors of a subgroup size (2 to 25).
struct ControlChartFactors
{
    float a;
    float a2;
    float b3;
    float b4;
    float b5;
    float b6;
    float d1;
    float d2;
    float d3;
    float d4;
};
// The factors of size n, held to 2..25.
const ControlChartFactors& GetControlChartFactors(int n);

class CCtrlGraph : public CKisRect
{
    DECLARE_SERIAL(CCtrlGraph)
public:
    CCtrlGraph();
    CCtrlGraph(const CCtrlGraph& other);
    CCtrlGraph& operator=(const CCtrlGraph&) = delete;
    ~CCtrlGraph() override;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CKisRect* item) override;
    void Draw(CDC* dc, CView* view, int divisor) override;
    CKisRect* Clone() const override;
    int GetFontCount() const override { return 3; }
    COLORREF GetTextColor() const override { return m_textColour; }
    COLORREF GetBkColor() const override { return m_bkColour; }
    BOOL IsTransparent(int) const override { return m_transparent != 0; }
    WORD GetHorzAlign() const override { return m_hAlign; }
    WORD GetVertAlign() const override { return m_vAlign; }
    LOGFONT* GetLogFont(int index) override;
    void SetLogFont(int index, const LOGFONT* logFont) override;
    void SetFont(int index, int number) override;
    int GetFont(int index) const override;
    int GetTypeId() const override { return kTypeId; }
    void RecalcMetrics() override;
    BOOL NeedsRecalcMetrics() const override { return TRUE; }
    void ScaleRect(float sx, float sy) override;
    BOOL IsTrendGraph() const override { return m_outputKind < 3; }
    void SetPrinterDC(HDC dc) override { m_printerDC = dc; }
    void SetCatchWindow(LONG seconds) override { m_tolerance = seconds; }
    void ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind) override;
    void ShareResultsWith(CKisRect* item) override;
    void GetValueText(CString& text, int row) override;
    int GetTextFont() const override { return m_textFontIndex; }
    void EndInterval(DWORD time) override;
    void ClearResults() override
    {
        m_firstRecordPending = 1;
        m_intervalEnded = 0;
    }
    // The settings dialog on a clone; OK copies it back. TRUE on OK.
    BOOL EditProperties(CWnd* parent, int mode) override;
    BOOL HasSameSettings(const CKisRect* item) const override;

    // The item whose results this one shows: the earlier one it shares with, else itself.
    const CCtrlGraph& Results() const;
    // The centre line, upper and lower control limit of the chart of an output kind (0 means,
    // 1 ranges, else standard deviations), as drawn.
    void GetChartLines(int kind, float& centre, float& upper, float& lower) const;
    // The value axis's range for the chart of this item's kind from the results' series and
    // limits, and the subgroup axis's from their slot count.
    void SetAxisRanges(const CCtrlGraph& results);

    static constexpr int kTypeId = 2021;
    static constexpr LONG kMinSize = 2;
    static constexpr LONG kMaxSize = 25;
    static constexpr DWORD kMinSpan = 300;
    static constexpr DWORD kMaxSpan = 43200;
    static constexpr DWORD kMinStep = 10;
    static constexpr DWORD kMaxStep = 43200;
    static constexpr LONG kMaxTolerance = 30;

    std::unique_ptr<CXAxisCtrl> m_pXAxis;
    std::unique_ptr<CYAxis> m_pYAxis;
    LONG m_yAxisFits = 0;
    LONG m_xAxisFits = 0;
    COLORREF m_bkColour = 0xFFFFFF;
    COLORREF m_curveColour = 0;
    COLORREF m_plotFrameColour = 0;
    COLORREF m_gridColour = 0xC0C0C0;
    COLORREF m_plotBkColour = 0xFFFFFF;
    COLORREF m_outlineColour = 0;
    LONG m_transparent = 0;
    LONG m_outline = 1;
    LONG m_plotFrame = 1;
    LONG m_grid = 1;
    LONG m_dottedGrid = 1;
    LONG m_lineWidth = 3;
    DWORD m_wantedTime = 0;
    DWORD m_plannedEnd = 0;
    DWORD m_start = 0;
    // 32-bit: a long interval of short spans must not wrap it.
    DWORD m_slotIndex = 0;
    LONG m_tolerance = 3;
    RECT m_plot{0, 0, 0, 0};
    COLORREF m_textColour = 0;
    LOGFONT m_textFont{};
    WORD m_hAlign = 2;
    WORD m_vAlign = 2;
    LONG m_fontHeight = 10;
    LONG m_fontWidth = 0;
    LONG m_spare1 = 0;
    LONG m_spare2 = 0;
    float m_subgroupMin = 0;
    float m_subgroupMax = 0;
    // The subgroup's sums about its first sample, in double: the float sum of squares of
    // values far from 0 loses the subgroup's spread.
    double m_subgroupFirst = 0;
    double m_subgroupSum = 0;
    double m_subgroupSquares = 0;
    float m_sumOfMeans = 0;
    float m_sumOfRanges = 0;
    float m_sumOfVariances = 0;
    LONG m_textFontIndex = -1;
    std::vector<float> m_means;
    std::vector<float> m_ranges;
    std::vector<float> m_deviations;
    std::vector<BYTE> m_validity;
    LONG m_slotCount = 0;
    LONG m_firstRecordPending = 1;
    LONG m_hasData = 0;
    HDC m_printerDC = nullptr;
    // Horizontal and vertical margins: 5, 10, 15 and 50 at scale 1.
    LONG m_marginX[4] = {5, 10, 15, 50};
    LONG m_marginY[4] = {5, 10, 15, 50};
    LONG m_givenValues = 0;
    LONG m_specLimits = 0;
    DWORD m_span = 3600;
    DWORD m_step = 300;
    float m_meanUpper = 0;
    float m_meanLower = 0;
    float m_rangeUpper = 0;
    float m_rangeLower = 0;
    float m_deviationUpper = 0;
    float m_deviationLower = 0;
    float m_upperSpec = 0;
    float m_lowerSpec = 0;
    float m_targetMean = 0;
    float m_sigma = 0;
    float m_minMean = 0;
    float m_maxMean = 0;
    float m_minRange = 0;
    float m_maxRange = 0;
    float m_minDeviation = 0;
    float m_maxDeviation = 0;
    float m_grandMean = 0;
    float m_meanRange = 0;
    float m_pooledDeviation = 0;
    float m_cp = 0;
    float m_cpk = 0;
    // Cp and Cpk were computed (limits, data and a spread): until then they print nothing.
    LONG m_capabilityKnown = 0;
    LONG m_subgroupSize = 4;
    LONG m_samplesTaken = 0;
    LONG m_outputKind = 0;
    LONG m_collecting = 0;
    LONG m_lastPosition = 0;
    LONG m_completed = 0;
    // The interval was evaluated to its end: a chart without a complete subgroup then says so
    // instead of showing axes that belong to no data.
    LONG m_intervalEnded = 0;

private:
    void SetUpRun();
    void StartSubgroup();
    void TakeSample();
    void Abandon();
    void CopyChartFrom(const CCtrlGraph& other);
    // Lays the axes and plot out in the rectangle from the value axis's label band, the subgroup
    // axis's character size and the margins.
    void Layout(CDC* dc, SIZE subgroupChars, const LONG mx[4], const LONG my[4], BOOL useIndex);
    // The text that stands in the plot of an evaluated chart without a complete subgroup.
    void DrawNoSubgroup(CDC* dc, const RECT& place) const;
};
