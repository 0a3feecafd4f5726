// The trend graph: its stored form in every version, the binding of its curves, the sampling of
// the curves' variables on the grid of moments, and the axes' ranges at the end of the interval.
#include "korvorep/items/FullGraph.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/FullGraphDlg.h"

#include "korvo/util/ProgramLog.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/ui/StandardIds.h"

#include <algorithm>
#include <bit>
#include <memory>

// Samples one or more variables on a shared grid of moments while report records pass, and stores,
// copies and binds the graph around those samples. Binding fills m_variables, ClearResults arms
// m_needsStart, the first usable ProcessRecord lays out the grid and empties the buffers, later
// records fill them, and EndInterval turns the observed extremes into axis ranges. The per-curve
// arrays run in parallel and are indexed by curve, so their lengths have to follow m_nCurves. A 1
// in m_validity marks a slot of m_values that was sampled; the rest are gaps.
IMPLEMENT_SERIAL_EXPLICIT(CFullGraph, CKisRect, 0)

const DWORD CFullGraph::kPeriods[33] = {1,   2,   3,   4,   5,    6,    8,    10,   12,    15,    20,
                                        30,  45,  60,  90,  120,  150,  180,  210,  240,   300,   360,
                                        480, 600, 720, 900, 1200, 1800, 3600, 7200, 10800, 21600, 43200};

namespace
{
// From this version on a file holds arrays of curve colours and names; earlier ones hold a single
// curve.
constexpr int kCurveArrayVersion = 312;
constexpr int kLastWindowInColourVersion = 320;
constexpr int kCatchWindowVersion = 321;
constexpr LONG kDefaultPenWidth = 3;

constexpr BYTE kStart = 0x00;
constexpr BYTE kState10 = 0x10;
constexpr BYTE kValues = 0x40;
constexpr BYTE kTexts = 0x50;
constexpr BYTE kInvalidated = 0x60;

// Only the low byte of a record kind is compared, so higher bits do not matter: 0x110 counts as
// 0x10. ProcessRecord asks this about the following record before it lets the current value stand
// for a moment.
bool EndedWithoutValues(int kind)
{
    const BYTE k = static_cast<BYTE>(kind);
    return k == kStart || k == kState10 || k == kInvalidated;
}

// The two start values differ only in the sign bit: a huge positive minimum and a huge negative
// maximum, so the first ordinary reading replaces both. Until then the minimum lies above the
// maximum, which is why EndInterval checks m_hasSamples before it uses them.
float ObservedStartMin()
{
    return std::bit_cast<float>(0x7F7FC99Eu);
}

float ObservedStartMax()
{
    return std::bit_cast<float>(0xFF7FC99Eu);
}
} // namespace

CFullGraph::CFullGraph() : m_pXAxis(std::make_unique<CXAxis>()), m_pYAxis(std::make_unique<CYAxis>())
{
    m_pXAxis->m_pOwner = this;
    m_pYAxis->m_pOwner = this;
    m_observedMin = ObservedStartMin();
    m_observedMax = ObservedStartMax();
    ResetCurveBuffers();
}

// Both axes are created first because CopyGraphFrom assigns into them; each graph owns its own
// pair and never shares them with the source.
CFullGraph::CFullGraph(const CFullGraph& other)
    : CKisRect(other), m_pXAxis(std::make_unique<CXAxis>()), m_pYAxis(std::make_unique<CYAxis>())
{
    CopyGraphFrom(other);
}

CFullGraph::~CFullGraph() = default;

// Resizes only the stored settings. Callers must bring the run-time arrays to the same length,
// through ChangeCurveCount or ResetCurveBuffers, before anything loops up to m_nCurves.
void CFullGraph::SetCurveCount(int count)
{
    const auto n = static_cast<std::size_t>(std::max(count, 1));
    m_nCurves = static_cast<LONG>(n);
    m_curveColours.resize(n, 0);
    m_penWidths.resize(n, kDefaultPenWidth);
    m_curveNames.resize(n);
}

// Unlike ResetCurveBuffers, this keeps the variables and samples of the curves that remain. With
// curve 5 of 5 current, a count of 3 makes curve 3 current.
void CFullGraph::ChangeCurveCount(int count)
{
    const auto n = static_cast<std::size_t>(std::max(count, 1));
    SetCurveCount(static_cast<int>(n));
    m_variables.resize(n, nullptr);
    m_nextSample.resize(n, 0);
    m_sampleIndex.resize(n, 0);
    m_values.resize(n);
    m_validity.resize(n);
    m_nCurrentCurve = std::clamp<LONG>(m_nCurrentCurve, 1, m_nCurves);
}

BOOL CFullGraph::EditProperties(CWnd* parent, int)
{
    std::unique_ptr<CFullGraph> working(static_cast<CFullGraph*>(Clone()));
    // The preview draws the labels: the axes need the document's fonts of their descriptions.
    working->m_pXAxis->m_fontIndex = AddReportFont(&working->m_pXAxis->m_logFont);
    working->m_pYAxis->m_fontIndex = AddReportFont(&working->m_pYAxis->m_logFont);
    CFullGraphDlg dialog(working.get(), parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    // The clone is edited throughout, so leaving the dialog without OK just frees it and this item
    // stays as it was.
    CopyFrom(working.get());
    return TRUE;
}

void CFullGraph::ResetCurveBuffers()
{
    const auto n = static_cast<std::size_t>(std::max<LONG>(m_nCurves, 1));
    m_variables.assign(n, nullptr);
    m_nextSample.assign(n, 0);
    m_sampleIndex.assign(n, 0);
    m_values.assign(n, {});
    m_validity.assign(n, {});
}

void CFullGraph::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // Colour in the low 24 bits, flags in bits 27 to 31. Bits 24 to 26 stay 0 here: older
        // files kept the catch window there, and it is now written after the period.
        const DWORD first = (m_bkColour & 0xFFFFFF) | (m_transparent ? 0x08000000u : 0) |
                            (m_outline ? 0x10000000u : 0) | (m_plotFrame ? 0x20000000u : 0) |
                            (m_grid ? 0x40000000u : 0) | (m_dottedGrid ? 0x80000000u : 0);
        ar << first;
        CDWordArray colours;
        CStringArray names;
        for (std::size_t i = 0; i < static_cast<std::size_t>(m_nCurves); ++i)
        {
            // The pen width takes the top byte over the colour: width 3 with colour 0x0000FF gives
            // 0x030000FF. Only the low 8 bits of a width survive, so it has to stay within 0 to
            // 255.
            colours.Add((m_curveColours[i] & 0xFFFFFF) | (static_cast<DWORD>(m_penWidths[i] & 0xFF) << 24));
            names.Add(m_curveNames[i]);
        }
        colours.Serialize(ar);
        names.Serialize(ar);
        ar << m_plotFrameColour << m_gridColour << m_plotBkColour << m_outlineColour;
        // The value axis goes before the time axis, and loading must read them in the same order.
        ar << m_pYAxis.get() << m_pXAxis.get();
        ar << m_period << static_cast<DWORD>(m_catchWindow);
        return;
    }
    const int version = GetReportFileVersion();
    DWORD first = 0;
    ar >> first;
    m_bkColour = first & 0xFFFFFF;
    m_transparent = (first & 0x08000000u) ? 1 : 0;
    m_outline = (first & 0x10000000u) ? 1 : 0;
    m_plotFrame = (first & 0x20000000u) ? 1 : 0;
    m_grid = (first & 0x40000000u) ? 1 : 0;
    m_dottedGrid = (first & 0x80000000u) ? 1 : 0;
    // Three bits allow a window of 0 to 7 seconds. This test and the one after the period
    // complement each other, so exactly one of them sets the window for any version.
    if (version <= kLastWindowInColourVersion)
        m_catchWindow = static_cast<LONG>((first >> 24) & 7);
    if (version >= kCurveArrayVersion)
    {
        CDWordArray colours;
        CStringArray names;
        colours.Serialize(ar);
        names.Serialize(ar);
        RequireStoredTexts(ar, names);
        // The names say how many curves there are; a colour the file lacks is black.
        SetCurveCount(static_cast<int>(names.GetSize()));
        for (std::size_t i = 0; i < static_cast<std::size_t>(m_nCurves); ++i)
        {
            const DWORD entry = static_cast<INT_PTR>(i) < colours.GetSize()
                                    ? colours[static_cast<INT_PTR>(i)]
                                    : static_cast<DWORD>(kDefaultPenWidth) << 24;
            m_curveColours[i] = entry & 0xFFFFFF;
            m_penWidths[i] = static_cast<LONG>(entry >> 24);
            // The bound matters when the file has no names at all: SetCurveCount still makes one
            // curve, which then gets an empty name.
            m_curveNames[i] =
                static_cast<INT_PTR>(i) < names.GetSize() ? names[static_cast<INT_PTR>(i)] : CString();
        }
    }
    else
    {
        // The single-curve form has one packed colour and width and no name of its own; the curve
        // takes the item's variable name, so the base part must be read before this.
        DWORD entry = 0;
        ar >> entry;
        SetCurveCount(1);
        m_curveColours[0] = entry & 0xFFFFFF;
        m_penWidths[0] = static_cast<LONG>(entry >> 24);
        m_curveNames[0] = m_strVarName;
    }
    ar >> m_plotFrameColour >> m_gridColour >> m_plotBkColour >> m_outlineColour;
    // Both axes are read into locals first. If a read throws, the locals are freed and the graph
    // still has its previous axes instead of a missing one.
    std::unique_ptr<CYAxis> valueAxis(
        static_cast<CYAxis*>(ReadOwnedObject(ar, RUNTIME_CLASS(CYAxis), FALSE)));
    std::unique_ptr<CXAxis> timeAxis(static_cast<CXAxis*>(ReadOwnedObject(ar, RUNTIME_CLASS(CXAxis), FALSE)));
    ar >> m_period;
    if (version >= kCatchWindowVersion)
    {
        DWORD window = 0;
        ar >> window;
        m_catchWindow = static_cast<LONG>(window);
    }
    m_pYAxis = std::move(valueAxis);
    m_pXAxis = std::move(timeAxis);
    m_pYAxis->m_pOwner = this;
    m_pXAxis->m_pOwner = this;
    // The first sample time divides by the period: a period of 0 cannot be sampled.
    if (m_period == 0)
    {
        m_period = 1;
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError(
                "A trend graph of the report document has a sample period of 0; it is read as 1 second.");
    }
    // The current curve is not stored, so it restarts at 1, and the run-time arrays are rebuilt
    // because the curve count may have changed.
    m_nCurrentCurve = 1;
    ResetCurveBuffers();
}

void CFullGraph::CopyGraphFrom(const CFullGraph& other)
{
    if (&other == this)
        return;
    m_bkColour = other.m_bkColour;
    m_plotFrameColour = other.m_plotFrameColour;
    m_gridColour = other.m_gridColour;
    m_plotBkColour = other.m_plotBkColour;
    m_outlineColour = other.m_outlineColour;
    m_transparent = other.m_transparent;
    m_outline = other.m_outline;
    m_plotFrame = other.m_plotFrame;
    m_grid = other.m_grid;
    m_dottedGrid = other.m_dottedGrid;
    m_curveColours = other.m_curveColours;
    m_penWidths = other.m_penWidths;
    m_curveNames = other.m_curveNames;
    m_nCurves = other.m_nCurves;
    m_nCurrentCurve = other.m_nCurrentCurve;
    *m_pXAxis = *other.m_pXAxis;
    *m_pYAxis = *other.m_pYAxis;
    // The owner pointers are set after the assignment so that the axes refer to this graph and not
    // to the source.
    m_pXAxis->m_pOwner = this;
    m_pYAxis->m_pOwner = this;
    m_plot = other.m_plot;
    m_xAxisFits = other.m_xAxisFits;
    m_yAxisFits = other.m_yAxisFits;
    m_period = other.m_period;
    m_nSamples = other.m_nSamples;
    m_needsStart = other.m_needsStart;
    m_hasSamples = other.m_hasSamples;
    m_catchWindow = other.m_catchWindow;
    std::copy(std::begin(other.m_marginX), std::end(other.m_marginX), std::begin(m_marginX));
    std::copy(std::begin(other.m_marginY), std::end(other.m_marginY), std::begin(m_marginY));
    // The run-time arrays keep one entry per curve; the copy has no variables of its own.
    ResetCurveBuffers();
    // ResetCurveBuffers has just emptied the buffers, so the samples must be copied after it. The
    // resize then holds them at one entry per curve even if the source's arrays differ from its
    // count. The grid's times are not copied; after EndInterval the axes carry them.
    m_values = other.m_values;
    m_validity = other.m_validity;
    m_values.resize(static_cast<std::size_t>(m_nCurves));
    m_validity.resize(static_cast<std::size_t>(m_nCurves));
}

// An item of another type, a null pointer or the graph itself leaves everything unchanged.
void CFullGraph::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CFullGraph*>(item);
    if (!other || other == this)
        return;
    CopyGraphFrom(*other);
    CopyBaseFrom(other);
}

CKisRect* CFullGraph::Clone() const
{
    return new CFullGraph(*this);
}

// Index 0 is the value axis and 1 the time axis, here and in the three methods below. Another
// index gives null here, is ignored by the setters and gives -1 from GetFont.
LOGFONT* CFullGraph::GetLogFont(int index)
{
    if (index == 0)
        return &m_pYAxis->m_logFont;
    if (index == 1)
        return &m_pXAxis->m_logFont;
    return nullptr;
}

void CFullGraph::SetLogFont(int index, const LOGFONT* logFont)
{
    if (LOGFONT* own = GetLogFont(index); own && logFont)
        *own = *logFont;
}

void CFullGraph::SetFont(int index, int number)
{
    if (index == 0)
        m_pYAxis->m_fontIndex = number;
    else if (index == 1)
        m_pXAxis->m_fontIndex = number;
}

int CFullGraph::GetFont(int index) const
{
    if (index == 0)
        return m_pYAxis->m_fontIndex;
    if (index == 1)
        return m_pXAxis->m_fontIndex;
    return -1;
}

// ---- binding

BOOL CFullGraph::BindVariables(const CPMakerNameMap& variables)
{
    // ProcessRecord tests m_pVariable to see whether anything is bound, so it must be non-null
    // once one curve has a variable. It ends up as the last curve found; the curves themselves are
    // read through m_variables.
    m_pVariable = nullptr;
    m_variables.assign(static_cast<std::size_t>(m_nCurves), nullptr);
    BOOL found = FALSE;
    for (std::size_t i = 0; i < m_variables.size(); ++i)
    {
        const auto it = variables.find(m_curveNames[i].Str());
        if (it == variables.end())
            continue;
        // The map keeps ownership; the pointer is good only as long as the map's entry lives.
        m_variables[i] = it->second.get();
        m_pVariable = m_variables[i];
        found = TRUE;
    }
    return found;
}

BOOL CFullGraph::AttachVariablesById(CPMakerIdMap& variables, const CPMakerConfMap& configured)
{
    m_variables.assign(static_cast<std::size_t>(m_nCurves), nullptr);
    const CString own = m_strVarName;
    for (std::size_t i = 0; i < m_variables.size(); ++i)
    {
        // The base call works on one name and one variable, so each curve's name is lent to
        // m_strVarName and the result is collected from m_pVariable. The item's own name is put
        // back after the loop.
        m_strVarName = m_curveNames[i];
        CKisRect::AttachVariablesById(variables, configured);
        m_variables[i] = m_pVariable;
    }
    m_strVarName = own;
    return TRUE;
}

BOOL CFullGraph::AttachVariables(CPMakerNameMap& variables, const CPMakerConfMap& configured)
{
    // The same binding as the queued form, with the collected read list dropped.
    CPMakerReadList unused;
    return AttachVariablesQueued(variables, configured, unused);
}

BOOL CFullGraph::AttachVariablesQueued(CPMakerNameMap& variables, const CPMakerConfMap& configured,
                                       CPMakerReadList& readList)
{
    m_variables.assign(static_cast<std::size_t>(m_nCurves), nullptr);
    const CString own = m_strVarName;
    for (std::size_t i = 0; i < m_variables.size(); ++i)
    {
        m_strVarName = m_curveNames[i];
        CKisRect::AttachVariablesQueued(variables, configured, readList);
        m_variables[i] = m_pVariable;
    }
    m_strVarName = own;
    return TRUE;
}

// ---- sampling

void CFullGraph::ProcessRecord(DWORD from, DWORD to, int k1, int k2)
{
    if (!m_pVariable)
        return;
    // Runs once per interval, on the first record that can start the grid; the early returns leave
    // m_needsStart set.
    if (m_needsStart)
    {
        const DWORD end = GetEvalPlannedEnd();
        const DWORD start = GetEvalStart();
        // A record after the planned end starts nothing (and the period is not raised for it).
        if (from > end)
            return;
        // The least period that keeps the rest of the interval within kMaxSamples. For 2678400
        // seconds (31 days) it is 83 + 1 = 84, so a period of 60 is raised to 90. It is at least
        // 1, so a period of 0 is raised too and cannot reach the divisions below. The test above
        // must come first, or end - from would wrap.
        const DWORD needed = (end - from) / kMaxSamples + 1;
        if (m_period < needed)
        {
            // The table ascends, so the first match is the smallest period that suffices.
            const DWORD* found = std::find_if(std::begin(kPeriods), std::end(kPeriods),
                                              [needed](DWORD period) { return period >= needed; });
            if (found == std::end(kPeriods))
            {
                // The interval is too long for any period: no curves until bound again.
                m_pVariable = nullptr;
                return;
            }
            m_period = *found;
        }
        const DWORD period = m_period;
        // The grid counts from the start's period boundary; a record before the start begins
        // the grid there.
        const DWORD first =
            (start / period) * period + (from > start ? ((from - start) / period) * period : 0);
        // Possible when the start lies after the planned end; the unsigned subtraction for the
        // sample count would wrap. Otherwise, with period 60, start 100 and from 210, first is 60
        // + 60 = 120, and an end of 310 gives 190 / 60 + 1 = 4 moments: 120, 180, 240 and 300.
        if (first > end)
            return;
        m_plannedEnd = end;
        m_firstSample = first;
        m_nSamples = static_cast<LONG>((end - first) / period + 1);
        for (std::size_t c = 0; c < static_cast<std::size_t>(m_nCurves); ++c)
        {
            m_nextSample[c] = first;
            m_sampleIndex[c] = 0;
            m_values[c].assign(static_cast<std::size_t>(m_nSamples), 0.0f);
            m_validity[c].assign(static_cast<std::size_t>(m_nSamples), 0);
        }
        m_observedMin = ObservedStartMin();
        m_observedMax = ObservedStartMax();
        m_needsStart = 0;
        m_hasSamples = 0;
    }
    const DWORD period = m_period ? m_period : 1;
    const DWORD window = static_cast<DWORD>(m_catchWindow);
    const DWORD end = m_plannedEnd;
    const LONG n = m_nSamples;
    auto observe = [this](float v) {
        m_observedMin = std::min(m_observedMin, v);
        m_observedMax = std::max(m_observedMax, v);
    };
    // Moves to the next multiple of the period. As the grid starts on a multiple, this is one
    // whole step, and slot k keeps standing for m_firstSample + k * period.
    auto advance = [period](DWORD& t) { t = t + period - (t % period); };
    for (std::size_t c = 0; c < static_cast<std::size_t>(m_nCurves); ++c)
    {
        CPMaker* variable = m_variables[c];
        if (!variable)
            continue;
        DWORD& t = m_nextSample[c];
        LONG& k = m_sampleIndex[c];
        // The curve has filled or passed its whole grid, so later records cannot change it.
        if (t > end + window || k >= n)
            continue;
        int position = ClassifySpan(from, to, t, window);
        if (position == 5)
        {
            // The moment was passed without a record: whole periods up to the span.
            const DWORD periods = (from - t) / period;
            t += periods * period;
            k += static_cast<LONG>(periods);
            if (from > t + window)
            {
                t += period;
                ++k;
            }
            position = ClassifySpan(from, to, t, window);
        }
        const bool fresh = !IsSnapshotStale();
        const bool valid = !variable->IsInvalid();
        bool take = false;
        if (position == 1)
            take = fresh && valid && !variable->m_outOfDate && EndedWithoutValues(k2);
        else if (position == 3)
        {
            // A record of values is always taken, one of texts unless values follow, and other
            // kinds only when the next record brings neither.
            const BYTE kind = static_cast<BYTE>(k1);
            take = fresh && valid &&
                   (kind == kValues || (kind == kTexts && static_cast<BYTE>(k2) != kValues) ||
                    (kind != kValues && kind != kTexts && EndedWithoutValues(k2)));
        }
        else if (position == 2)
        {
            // The state holds beyond the window: every moment whose window ends before the next
            // record gets it (a stale variable only the first); without a usable value they are
            // passed as gaps.
            const bool fill = fresh && valid;
            float v = 0;
            if (fill)
            {
                v = variable->GetScaledFloat();
                observe(v);
            }
            bool first = true;
            // With period 60, window 3, t = 120 and to = 310, the moments 120, 180, 240 and 300
            // are handled here and 360 is left to a later record.
            while (t + window < to && t + window <= end && k < n)
            {
                if (fill && (first || !variable->m_outOfDate))
                {
                    m_values[c][static_cast<std::size_t>(k)] = v;
                    m_validity[c][static_cast<std::size_t>(k)] = 1;
                    m_hasSamples = 1;
                }
                first = false;
                const DWORD before = t;
                advance(t);
                ++k;
                // Stops if adding the period wrapped the 32-bit time, since t would then start
                // again from small values.
                if (t <= before)
                    break;
            }
            continue;
        }
        if (take)
        {
            const float v = variable->GetScaledFloat();
            observe(v);
            // The skip over missed moments may have moved k past the buffer after the check at the
            // top of the loop.
            if (k < n)
            {
                m_values[c][static_cast<std::size_t>(k)] = v;
                m_validity[c][static_cast<std::size_t>(k)] = 1;
            }
            advance(t);
            ++k;
            m_hasSamples = 1;
        }
    }
}

void CFullGraph::EndInterval(DWORD)
{
    CYAxis& valueAxis = *m_pYAxis;
    if (m_nSamples > 0 && m_hasSamples)
    {
        // Equal fixed limits mean that the range follows the samples alone. Otherwise the fixed
        // range is only ever widened: 0 to 100 with samples from 20 to 130 becomes 0 to 130.
        if (valueAxis.m_fixedLow == valueAxis.m_fixedHigh)
            valueAxis.SetRange(m_observedMin, m_observedMax);
        else
            valueAxis.SetRange(std::min(valueAxis.m_fixedLow, m_observedMin),
                               std::max(valueAxis.m_fixedHigh, m_observedMax));
    }
    else
    {
        // Without samples the observed extremes are no use: fixed limits apply if they differ,
        // else the axis keeps its range. The times come from the evaluation, as no grid may have
        // been laid out.
        if (valueAxis.m_fixedLow != valueAxis.m_fixedHigh)
            valueAxis.SetRange(valueAxis.m_fixedLow, valueAxis.m_fixedHigh);
        m_firstSample = GetEvalStart();
        m_plannedEnd = GetEvalPlannedEnd();
    }
    m_pXAxis->m_start = m_firstSample;
    // The time axis must not be empty: with start and end both 1000 it runs from 1000 to 1060.
    m_pXAxis->m_end = m_firstSample < m_plannedEnd ? m_plannedEnd : m_firstSample + 60;
}
