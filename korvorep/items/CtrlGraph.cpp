// The control chart: its stored form in every version, the sampling of its variable in
// subgroups, the statistics and limits at the end of the interval, its texts and its sharing.
#include "korvorep/items/CtrlGraph.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/StoredLogFont.h"
#include "korvorep/items/CtrlGraphPropDlg.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/ui/StandardIds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

// Samples a variable in subgroups while the records of an interval pass, then turns the subgroups
// into control limits, axis ranges and texts. The first record makes ProcessRecord call SetUpRun;
// after that it compares each record with m_wantedTime, the moment of the next sample, and starts,
// feeds or abandons a subgroup. Time and m_slotIndex have to move together, since the index
// decides where a finished subgroup is stored. EndInterval needs the finished sums and comes last;
// the drawing ranges and texts rest on its results, which a chart with equal settings can borrow
// through Results.
IMPLEMENT_SERIAL_EXPLICIT(CCtrlGraph, CKisRect, 0)

namespace
{
constexpr int kToleranceWordVersion = 321;

// Record kinds as ProcessRecord sees them, after it has cut the kind to its low byte.
constexpr int kKindStart = 0x00;
constexpr int kKind10 = 0x10;
constexpr int kKindValues = 0x40;
constexpr int kKindTexts = 0x50;
constexpr int kKindInvalidated = 0x60;

// The standard factors for computing control chart lines, subgroup sizes 2 to 25, at three
// decimals: A, A2, B3, B4, B5, B6, D1, D2, D3, D4.
constexpr ControlChartFactors kFactors[24] = {
    {2.121f, 1.880f, 0.000f, 3.267f, 0.000f, 2.606f, 0.000f, 3.686f, 0.000f, 3.267f},
    {1.732f, 1.023f, 0.000f, 2.568f, 0.000f, 2.276f, 0.000f, 4.358f, 0.000f, 2.574f},
    {1.500f, 0.729f, 0.000f, 2.266f, 0.000f, 2.088f, 0.000f, 4.698f, 0.000f, 2.282f},
    {1.342f, 0.577f, 0.000f, 2.089f, 0.000f, 1.964f, 0.000f, 4.918f, 0.000f, 2.114f},
    {1.225f, 0.483f, 0.030f, 1.970f, 0.029f, 1.874f, 0.000f, 5.078f, 0.000f, 2.004f},
    {1.134f, 0.419f, 0.118f, 1.882f, 0.113f, 1.806f, 0.204f, 5.204f, 0.076f, 1.924f},
    {1.061f, 0.373f, 0.185f, 1.815f, 0.179f, 1.751f, 0.388f, 5.306f, 0.136f, 1.864f},
    {1.000f, 0.337f, 0.239f, 1.761f, 0.232f, 1.707f, 0.547f, 5.393f, 0.184f, 1.816f},
    {0.949f, 0.308f, 0.284f, 1.716f, 0.276f, 1.669f, 0.687f, 5.469f, 0.223f, 1.777f},
    {0.905f, 0.285f, 0.321f, 1.679f, 0.313f, 1.637f, 0.811f, 5.535f, 0.256f, 1.744f},
    {0.866f, 0.266f, 0.354f, 1.646f, 0.346f, 1.610f, 0.922f, 5.594f, 0.283f, 1.717f},
    {0.832f, 0.249f, 0.382f, 1.618f, 0.374f, 1.585f, 1.025f, 5.647f, 0.307f, 1.693f},
    {0.802f, 0.235f, 0.406f, 1.594f, 0.399f, 1.563f, 1.118f, 5.696f, 0.328f, 1.672f},
    {0.775f, 0.223f, 0.428f, 1.572f, 0.421f, 1.544f, 1.203f, 5.741f, 0.347f, 1.653f},
    {0.750f, 0.212f, 0.448f, 1.552f, 0.440f, 1.526f, 1.282f, 5.782f, 0.363f, 1.637f},
    {0.728f, 0.203f, 0.466f, 1.534f, 0.458f, 1.511f, 1.356f, 5.820f, 0.378f, 1.622f},
    {0.707f, 0.194f, 0.482f, 1.518f, 0.475f, 1.496f, 1.424f, 5.856f, 0.391f, 1.608f},
    {0.688f, 0.187f, 0.497f, 1.503f, 0.490f, 1.483f, 1.489f, 5.889f, 0.403f, 1.597f},
    {0.671f, 0.180f, 0.510f, 1.490f, 0.504f, 1.470f, 1.549f, 5.921f, 0.415f, 1.585f},
    {0.655f, 0.173f, 0.523f, 1.477f, 0.516f, 1.459f, 1.606f, 5.951f, 0.425f, 1.575f},
    {0.640f, 0.167f, 0.534f, 1.466f, 0.528f, 1.448f, 1.660f, 5.979f, 0.434f, 1.566f},
    {0.626f, 0.162f, 0.545f, 1.455f, 0.539f, 1.438f, 1.711f, 6.006f, 0.443f, 1.557f},
    {0.612f, 0.157f, 0.555f, 1.445f, 0.549f, 1.429f, 1.759f, 6.032f, 0.451f, 1.548f},
    {0.600f, 0.153f, 0.565f, 1.435f, 0.559f, 1.420f, 1.806f, 6.056f, 0.459f, 1.541f},
};

// A finite value of about 3.4e38, slightly below the greatest float. It and its negative serve as
// starting points for minima and maxima, so that the first real sample replaces both.
float LargestFloat()
{
    return std::bit_cast<float>(0x7F7FC99Eu);
}

bool EndsWithoutValues(int kind)
{
    return kind == kKindStart || kind == kKind10 || kind == kKindInvalidated;
}

// A stored setting outside what the chart can work with: held to the nearest end, logged.
template <class T> T HeldTo(T value, T low, T high, const char* what)
{
    // Both ends are allowed values. The casts to long long below let one format serve signed and
    // unsigned settings alike.
    if (value >= low && value <= high)
        return value;
    const T held = value < low ? low : high;
    if (CLogErrorArray* log = GetProgramLog())
    {
        char line[200];
        std::snprintf(line, sizeof line,
                      "A control chart of the report document has a %s of %lld; it is read as %lld.", what,
                      static_cast<long long>(value), static_cast<long long>(held));
        log->AddError(line);
    }
    return held;
}
} // namespace

// The table begins at size 2, hence the offset: a size of 5 reads row 3, whose A2 is 0.577. Sizes
// outside 2 to 25 use the nearest row instead of reading past the table.
const ControlChartFactors& GetControlChartFactors(int n)
{
    return kFactors[std::clamp(n, 2, 25) - 2];
}

// Both axes exist from construction on, because the font methods and CopyChartFrom use them
// without a test. Each points back to the chart that holds it.
CCtrlGraph::CCtrlGraph() : m_pXAxis(std::make_unique<CXAxisCtrl>()), m_pYAxis(std::make_unique<CYAxis>())
{
    m_pXAxis->m_pOwner = this;
    m_pYAxis->m_pOwner = this;
    SetDefaultLogFont(&m_textFont);
}

// The new chart gets axes of its own before CopyChartFrom runs, as that method copies into
// existing axes and does not create them.
CCtrlGraph::CCtrlGraph(const CCtrlGraph& other)
    : CKisRect(other), m_pXAxis(std::make_unique<CXAxisCtrl>()), m_pYAxis(std::make_unique<CYAxis>())
{
    m_pXAxis->m_pOwner = this;
    m_pYAxis->m_pOwner = this;
    CopyChartFrom(other);
}

CCtrlGraph::~CCtrlGraph() = default;

// ---- stored form

void CCtrlGraph::Serialize(CArchive& ar)
{
    CKisRect::Serialize(ar);
    if (ar.IsStoring())
    {
        // The colour takes the low 24 bits and the flags bits 27 to 31. Bits 24 to 26 stay 0 here;
        // the reader looks for a tolerance there only in versions before 321.
        const DWORD first = (m_bkColour & 0xFFFFFF) | (m_transparent ? 0x08000000u : 0) |
                            (m_outline ? 0x10000000u : 0) | (m_plotFrame ? 0x20000000u : 0) |
                            (m_grid ? 0x40000000u : 0) | (m_dottedGrid ? 0x80000000u : 0);
        // The line width has four bits, so only widths from 0 to 15 come back unchanged.
        const DWORD second = (m_curveColour & 0xFFFFFF) | ((static_cast<DWORD>(m_lineWidth) & 0xF) << 24) |
                             (m_givenValues ? 0x40000000u : 0) | (m_specLimits ? 0x80000000u : 0);
        ar << first << second << m_plotFrameColour << m_gridColour << m_plotBkColour << m_outlineColour;
        // The value axis goes before the subgroup axis, and the reader takes them in that order.
        ar << m_pYAxis.get() << m_pXAxis.get();
        ar << m_span << m_step << std::bit_cast<DWORD>(m_upperSpec) << std::bit_cast<DWORD>(m_lowerSpec)
           << std::bit_cast<DWORD>(m_targetMean) << std::bit_cast<DWORD>(m_sigma);
        ar << static_cast<SHORT>(m_subgroupSize) << static_cast<SHORT>(m_outputKind)
           << static_cast<SHORT>(m_textFontIndex);
        ar << static_cast<DWORD>((m_textColour & 0xFFFFFF) | (static_cast<DWORD>(m_hAlign & 3) << 24) |
                                 (static_cast<DWORD>(m_vAlign & 3) << 26));
        ar << static_cast<SHORT>(m_spare2) << static_cast<SHORT>(m_fontHeight) << static_cast<SHORT>(m_fontWidth)
           << static_cast<SHORT>(m_spare1);
        // An index of -1 means that the text has a font of its own; only then does the record
        // contain a font, and the reader uses the same test to know whether to expect one.
        if (m_textFontIndex == -1)
            WriteStoredLogFont(ar, m_textFont);
        ar << static_cast<DWORD>(m_tolerance);
        return;
    }
    // Everything is read first: a damaged record leaves the item as it was.
    const int version = GetReportFileVersion();
    DWORD first = 0;
    DWORD second = 0;
    DWORD plotFrame = 0;
    DWORD grid = 0;
    DWORD plotBk = 0;
    DWORD outline = 0;
    ar >> first >> second >> plotFrame >> grid >> plotBk >> outline;
    // The axes are held by local pointers until the whole record is read, so an exception further
    // on frees them and leaves the chart's present axes in place.
    std::unique_ptr<CYAxis> valueAxis(static_cast<CYAxis*>(ReadOwnedObject(ar, RUNTIME_CLASS(CYAxis), FALSE)));
    std::unique_ptr<CXAxisCtrl> subgroupAxis(
        static_cast<CXAxisCtrl*>(ReadOwnedObject(ar, RUNTIME_CLASS(CXAxisCtrl), FALSE)));
    DWORD span = 0;
    DWORD step = 0;
    DWORD upper = 0;
    DWORD lower = 0;
    DWORD target = 0;
    DWORD sigma = 0;
    SHORT size = 0;
    SHORT kind = 0;
    SHORT fontIndex = 0;
    DWORD text = 0;
    SHORT spare2 = 0;
    SHORT height = 0;
    SHORT width = 0;
    SHORT spare1 = 0;
    ar >> span >> step >> upper >> lower >> target >> sigma >> size >> kind >> fontIndex >> text >> spare2 >>
        height >> width >> spare1;
    // Starts from the present font, which therefore stays when the record has none.
    LOGFONT font = m_textFont;
    if (fontIndex == -1)
        font = ReadStoredLogFont(ar, version >= kWideLogFontVersion);
    DWORD toleranceWord = 0;
    // This word is read in every version to keep the archive in step, although its value counts
    // only from version 321 on.
    ar >> toleranceWord;

    m_bkColour = first & 0xFFFFFF;
    m_transparent = (first & 0x08000000u) ? 1 : 0;
    m_outline = (first & 0x10000000u) ? 1 : 0;
    m_plotFrame = (first & 0x20000000u) ? 1 : 0;
    m_grid = (first & 0x40000000u) ? 1 : 0;
    m_dottedGrid = (first & 0x80000000u) ? 1 : 0;
    m_curveColour = second & 0xFFFFFF;
    m_lineWidth = static_cast<LONG>((second >> 24) & 0xF);
    m_givenValues = (second & 0x40000000u) ? 1 : 0;
    m_specLimits = (second & 0x80000000u) ? 1 : 0;
    m_plotFrameColour = plotFrame;
    m_gridColour = grid;
    m_plotBkColour = plotBk;
    m_outlineColour = outline;
    m_pYAxis = std::move(valueAxis);
    m_pXAxis = std::move(subgroupAxis);
    // The axes just read replace the old ones and still have to be told which chart they belong
    // to.
    m_pYAxis->m_pOwner = this;
    m_pXAxis->m_pOwner = this;
    m_upperSpec = std::bit_cast<float>(upper);
    m_lowerSpec = std::bit_cast<float>(lower);
    m_targetMean = std::bit_cast<float>(target);
    m_sigma = std::bit_cast<float>(sigma);
    m_outputKind = kind;
    m_textFontIndex = fontIndex;
    m_textColour = text & 0xFFFFFF;
    m_hAlign = static_cast<WORD>((text >> 24) & 3);
    m_vAlign = static_cast<WORD>((text >> 26) & 3);
    m_spare2 = spare2;
    m_fontHeight = height;
    m_fontWidth = width;
    m_spare1 = spare1;
    m_textFont = font;
    // A word above 0x7FFFFFFF would turn negative as a LONG and be held to 0 instead of the upper
    // end, so it is cut first. Older versions keep 0 to 7 in the first word: 0x05 in its top byte
    // gives a tolerance of 5.
    const LONG tolerance = version >= kToleranceWordVersion ? static_cast<LONG>(std::min<DWORD>(toleranceWord, 0x7FFFFFFF))
                                                            : static_cast<LONG>((first >> 24) & 7);
    // The evaluation divides by the size and the span and steps by the step: settings the
    // dialog never gives are held to its ranges.
    m_subgroupSize = HeldTo<LONG>(size, kMinSize, kMaxSize, "subgroup size");
    m_span = HeldTo<DWORD>(span, kMinSpan, kMaxSpan, "span");
    m_step = HeldTo<DWORD>(step, kMinStep, kMaxStep, "step");
    m_tolerance = HeldTo<LONG>(tolerance, 0, kMaxTolerance, "tolerance");
    // A subgroup longer than the span would move the next subgroup's start back.
    if (static_cast<unsigned long long>(m_subgroupSize) * m_step > m_span)
    {
        const DWORD held = m_span / static_cast<DWORD>(m_subgroupSize);
        if (CLogErrorArray* log = GetProgramLog())
        {
            char line[200];
            std::snprintf(line, sizeof line,
                          "A control chart of the report document takes %ld samples %lu s apart in a span of "
                          "%lu s; its step is read as %lu s.",
                          static_cast<long>(m_subgroupSize), static_cast<unsigned long>(m_step),
                          static_cast<unsigned long>(m_span), static_cast<unsigned long>(held));
            log->AddError(line);
        }
        m_step = held;
    }
    // Makes the next record set up a new run with the settings just read.
    m_firstRecordPending = 1;
}

// ---- copies

void CCtrlGraph::CopyChartFrom(const CCtrlGraph& other)
{
    // Takes over the results and slots as well as the settings, so a copy can show the same data.
    // The sums and the wanted time of a subgroup in progress are not among the members copied
    // here.
    if (&other == this)
        return;
    m_bkColour = other.m_bkColour;
    m_curveColour = other.m_curveColour;
    m_plotFrameColour = other.m_plotFrameColour;
    m_gridColour = other.m_gridColour;
    m_plotBkColour = other.m_plotBkColour;
    m_outlineColour = other.m_outlineColour;
    m_transparent = other.m_transparent;
    m_outline = other.m_outline;
    m_plotFrame = other.m_plotFrame;
    m_grid = other.m_grid;
    m_dottedGrid = other.m_dottedGrid;
    m_lineWidth = other.m_lineWidth;
    m_tolerance = other.m_tolerance;
    m_textColour = other.m_textColour;
    m_textFont = other.m_textFont;
    m_hAlign = other.m_hAlign;
    m_vAlign = other.m_vAlign;
    m_fontHeight = other.m_fontHeight;
    m_fontWidth = other.m_fontWidth;
    m_spare1 = other.m_spare1;
    m_spare2 = other.m_spare2;
    m_textFontIndex = other.m_textFontIndex;
    std::copy(std::begin(other.m_marginX), std::end(other.m_marginX), std::begin(m_marginX));
    std::copy(std::begin(other.m_marginY), std::end(other.m_marginY), std::begin(m_marginY));
    m_plot = other.m_plot;
    m_xAxisFits = other.m_xAxisFits;
    m_yAxisFits = other.m_yAxisFits;
    // The axis contents are copied into this chart's own axis objects. The owner pointers are set
    // again afterwards so that they name this chart and not the source.
    m_pXAxis->CopyFrom(*other.m_pXAxis);
    *m_pYAxis = *other.m_pYAxis;
    m_pXAxis->m_pOwner = this;
    m_pYAxis->m_pOwner = this;
    m_givenValues = other.m_givenValues;
    m_specLimits = other.m_specLimits;
    m_span = other.m_span;
    m_step = other.m_step;
    m_upperSpec = other.m_upperSpec;
    m_lowerSpec = other.m_lowerSpec;
    m_targetMean = other.m_targetMean;
    m_sigma = other.m_sigma;
    m_subgroupSize = other.m_subgroupSize;
    m_outputKind = other.m_outputKind;
    m_firstRecordPending = other.m_firstRecordPending;
    m_collecting = other.m_collecting;
    m_hasData = other.m_hasData;
    m_slotCount = other.m_slotCount;
    m_meanUpper = other.m_meanUpper;
    m_meanLower = other.m_meanLower;
    m_rangeUpper = other.m_rangeUpper;
    m_rangeLower = other.m_rangeLower;
    m_deviationUpper = other.m_deviationUpper;
    m_deviationLower = other.m_deviationLower;
    m_grandMean = other.m_grandMean;
    m_meanRange = other.m_meanRange;
    m_pooledDeviation = other.m_pooledDeviation;
    m_minMean = other.m_minMean;
    m_maxMean = other.m_maxMean;
    m_minRange = other.m_minRange;
    m_maxRange = other.m_maxRange;
    m_minDeviation = other.m_minDeviation;
    m_maxDeviation = other.m_maxDeviation;
    m_start = other.m_start;
    m_plannedEnd = other.m_plannedEnd;
    m_completed = other.m_completed;
    m_intervalEnded = other.m_intervalEnded;
    m_cp = other.m_cp;
    m_cpk = other.m_cpk;
    m_capabilityKnown = other.m_capabilityKnown;
    m_means = other.m_means;
    m_ranges = other.m_ranges;
    m_deviations = other.m_deviations;
    m_validity = other.m_validity;
}

// Null, an item of another type and the chart itself are ignored without a message.
void CCtrlGraph::CopyFrom(const CKisRect* item)
{
    const auto* other = dynamic_cast<const CCtrlGraph*>(item);
    if (!other || other == this)
        return;
    CopyChartFrom(*other);
    CopyBaseFrom(other);
}

CKisRect* CCtrlGraph::Clone() const
{
    return new CCtrlGraph(*this);
}

BOOL CCtrlGraph::EditProperties(CWnd* parent, int)
{
    // The dialog edits its own working copy; this chart changes only on OK, so leaving the dialog
    // any other way needs no undoing.
    CCtrlGraphPropDlg dialog(*this, parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    CopyFrom(dialog.m_pWorking.get());
    return TRUE;
}

// ---- fonts

LOGFONT* CCtrlGraph::GetLogFont(int index)
{
    // Index 0 is the value axis, 1 the subgroup axis and 2 the chart's own text, the same
    // numbering as in SetFont and GetFont. The pointer leads into the chart, so a caller changes
    // the font in place and must not free it.
    switch (index)
    {
    case 0:
        return &m_pYAxis->m_logFont;
    case 1:
        return &m_pXAxis->m_logFont;
    case 2:
        return &m_textFont;
    default:
        return nullptr;
    }
}

void CCtrlGraph::SetLogFont(int index, const LOGFONT* logFont)
{
    if (LOGFONT* own = GetLogFont(index); own && logFont)
        *own = *logFont;
}

void CCtrlGraph::SetFont(int index, int number)
{
    if (index == 0)
        m_pYAxis->m_fontIndex = number;
    else if (index == 1)
        m_pXAxis->m_fontIndex = number;
    else if (index == 2)
        m_textFontIndex = number;
}

// An unknown index also gives -1, the number that marks a font of its own in m_textFontIndex, so
// the result alone does not tell the two apart.
int CCtrlGraph::GetFont(int index) const
{
    if (index == 0)
        return m_pYAxis->m_fontIndex;
    if (index == 1)
        return m_pXAxis->m_fontIndex;
    if (index == 2)
        return m_textFontIndex;
    return -1;
}

// ---- sampling

void CCtrlGraph::SetUpRun()
{
    const DWORD end = GetEvalPlannedEnd();
    const DWORD start = GetEvalStart();
    // Without a usable interval m_firstRecordPending stays set; ProcessRecord then drops the
    // record and tries again with the next one.
    if (start > end)
        return;
    m_plannedEnd = end;
    m_start = start;
    // The extra slot is for a subgroup that begins at or after the last full span: 3600 s in spans
    // of 300 s give 12 + 1 = 13 slots.
    const unsigned long long slots = (end - start) / m_span + 1;
    // (At most 43200 s a day in 300 s spans: even a century of slots is far below this.)
    m_slotCount = static_cast<LONG>(std::min<unsigned long long>(slots, 0x7FFFFFFF));
    const auto n = static_cast<std::size_t>(m_slotCount);
    try
    {
        // resize leaves numbers of an earlier run in slots that already exist. Only m_validity is
        // cleared throughout, so a slot's values count only where its flag is 1.
        m_means.resize(n, 0.0f);
        m_ranges.resize(n, 0.0f);
        m_deviations.resize(n, 0.0f);
        m_validity.assign(n, 0);
    }
    catch (const std::bad_alloc&)
    {
        // Empties whichever arrays had already grown, so that all four agree with a slot count of
        // 0. TakeSample then finds no slot for a finished subgroup and m_hasData stays 0.
        m_means.clear();
        m_ranges.clear();
        m_deviations.clear();
        m_validity.clear();
        m_slotCount = 0;
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError("A control chart of the report has no memory for the slots of its interval; it "
                          "shows no data.");
    }
    m_wantedTime = start;
    m_slotIndex = 0;
    m_minMean = m_minRange = m_minDeviation = LargestFloat();
    m_maxMean = m_maxRange = m_maxDeviation = -LargestFloat();
    m_sumOfMeans = m_sumOfRanges = m_sumOfVariances = 0;
    m_completed = 0;
    m_hasData = 0;
    m_collecting = 0;
    m_capabilityKnown = 0;
    // Cleared only at the end, since ProcessRecord reads it to learn whether the set-up went
    // through.
    m_firstRecordPending = 0;
}

// Leaves m_wantedTime alone: the moment now wanted is that of the subgroup's first sample.
void CCtrlGraph::StartSubgroup()
{
    m_samplesTaken = 0;
    m_subgroupMin = LargestFloat();
    m_subgroupMax = -LargestFloat();
    m_subgroupFirst = 0;
    m_subgroupSum = 0;
    m_subgroupSquares = 0;
    m_collecting = 1;
}

// Gives up the subgroup and goes to the start of the next span. The wanted time has already moved
// one step per sample, so that part is taken off: with a span of 300 s, a step of 10 s and 3
// samples taken, 270 s are added. The slot passed over keeps its validity of 0.
void CCtrlGraph::Abandon()
{
    m_collecting = 0;
    m_wantedTime += m_span - static_cast<DWORD>(m_samplesTaken) * m_step;
    ++m_slotIndex;
}

// Adds the variable's present value to the subgroup and, with the last sample, closes it and
// stores its figures. Callers check beforehand that the value is usable and that a subgroup has
// been started.
void CCtrlGraph::TakeSample()
{
    const float x = m_pVariable->GetScaledFloat();
    if (m_samplesTaken == 0)
        m_subgroupFirst = x;
    ++m_samplesTaken;
    m_subgroupMin = std::min(m_subgroupMin, x);
    m_subgroupMax = std::max(m_subgroupMax, x);
    // Sums the distances from the first sample instead of the values themselves, which keeps
    // precision when large values differ only slightly.
    const double d = static_cast<double>(x) - m_subgroupFirst;
    m_subgroupSum += d;
    m_subgroupSquares += d * d;
    m_wantedTime += m_step;
    if (m_samplesTaken < m_subgroupSize)
        return;

    m_collecting = 0;
    const double n = static_cast<double>(m_subgroupSize);
    const auto slot = static_cast<std::size_t>(m_slotIndex);
    ++m_slotIndex;
    // Moves from the end of the last step to the start of the next span. This is not negative only
    // while size times step is within the span, which Serialize ensures for stored settings.
    m_wantedTime += m_span - static_cast<DWORD>(m_subgroupSize) * m_step;
    // A subgroup after the planned end has no slot.
    if (slot >= m_validity.size())
        return;
    // For the samples 10, 12 and 14 the distances are 0, 2 and 4, their sum 6 and their squares
    // 20. The mean is 10 + 6 / 3 = 12, the variance (20 - 36 / 3) / 2 = 4, the deviation 2 and the
    // range 4.
    const auto mean = static_cast<float>(m_subgroupFirst + m_subgroupSum / n);
    // Rounding may leave a spread of equal samples just below 0.
    const auto variance =
        static_cast<float>(std::max(0.0, (m_subgroupSquares - m_subgroupSum * m_subgroupSum / n) / (n - 1)));
    const float deviation = std::sqrt(variance);
    const float range = m_subgroupMax - m_subgroupMin;
    m_means[slot] = mean;
    m_deviations[slot] = deviation;
    m_ranges[slot] = range;
    m_validity[slot] = 1;
    m_sumOfMeans += mean;
    // The variances are summed, not the deviations, because EndInterval takes the root of their
    // mean.
    m_sumOfVariances += variance;
    m_sumOfRanges += range;
    m_minMean = std::min(m_minMean, mean);
    m_maxMean = std::max(m_maxMean, mean);
    m_minDeviation = std::min(m_minDeviation, deviation);
    m_maxDeviation = std::max(m_maxDeviation, deviation);
    m_minRange = std::min(m_minRange, range);
    m_maxRange = std::max(m_maxRange, range);
    m_hasData = 1;
    ++m_completed;
}

// Tests one record, lasting from time to nextTime, against the wanted moment and takes at most one
// sample from it. Without a variable nothing happens.
void CCtrlGraph::ProcessRecord(DWORD time, DWORD nextTime, int kind, int nextKind)
{
    if (!m_pVariable)
        return;
    if (m_firstRecordPending)
    {
        SetUpRun();
        if (m_firstRecordPending)
            return;
    }
    // Made unsigned because it is added to DWORD times below; a negative value would become a huge
    // one.
    const DWORD tolerance = static_cast<DWORD>(std::max<LONG>(m_tolerance, 0));
    const BYTE k = static_cast<BYTE>(kind);
    const BYTE next = static_cast<BYTE>(nextKind);
    // A kind 0x50 state stands for a value unless a value record follows in the window.
    const bool takesKind = (k == kKindTexts && next != kKindValues) || k == kKindValues || EndsWithoutValues(next);
    CPMaker& variable = *m_pVariable;
    // Realigning moves the moment forward each time; a few rounds always place the record.
    for (int round = 0; round < 8; ++round)
    {
        const int position = ClassifySpan(time, nextTime, m_wantedTime, tolerance);
        m_lastPosition = position;
        // Wholly before the wanted moment, as most records of a span are: nothing to take.
        if (position == 4)
            return;
        const bool fresh = !IsSnapshotStale();
        const bool valid = !variable.IsInvalid();
        const bool current = variable.m_outOfDate == 0;
        // This switch only decides whether a subgroup may begin. Where it breaks off after
        // StartSubgroup, control goes on to the second switch, which judges the same record for
        // the first sample.
        if (!m_collecting)
        {
            switch (position)
            {
            case 1:
                if (!(fresh && valid && current && EndsWithoutValues(next)))
                    return;
                StartSubgroup();
                break;
            case 2:
                if (!fresh || !valid)
                {
                    // Skips the spans that this unusable record covers. With a span of 300 s, a
                    // tolerance of 5 s, a wanted time of 1000 and a record ending at 1750, two
                    // spans lead to 1600; 1750 is later than 1605, so one more leads to 1900 and
                    // the slot index rises by 3.
                    const DWORD spans = (nextTime - m_wantedTime) / m_span;
                    m_slotIndex += spans;
                    m_wantedTime += spans * m_span;
                    if (nextTime > m_wantedTime + tolerance)
                    {
                        m_wantedTime += m_span;
                        ++m_slotIndex;
                    }
                    return;
                }
                // If the variable is out of date or the kind is 0x00 or 0x10, the second switch
                // abandons this subgroup at once, which passes over exactly one span.
                StartSubgroup();
                break;
            case 3:
                if (!fresh || !valid || !takesKind)
                    return;
                StartSubgroup();
                break;
            case 5: {
                const DWORD spans = (time - m_wantedTime) / m_span;
                m_slotIndex += spans;
                // Catches up with the record and also moves the wanted time to a multiple of the
                // span. With a span of 300 s, a wanted time of 1000 and a record at 1750, 1000 +
                // 600 - 100 gives 1500; with a tolerance of 5 s that is still too early, so it
                // becomes 1800.
                m_wantedTime = m_wantedTime + spans * m_span - (m_wantedTime % m_span);
                if (time > m_wantedTime + tolerance)
                {
                    m_wantedTime += m_span;
                    ++m_slotIndex;
                }
                // The wanted time has changed, so the record is classified again. This is the only
                // path that starts another round.
                continue;
            }
            default:
                return;
            }
        }
        switch (position)
        {
        case 1:
            if (fresh && valid && current && EndsWithoutValues(next))
                TakeSample();
            return;
        case 2:
            // No usable value at a moment the record covers leaves a gap, and a subgroup with a
            // gap is given up as a whole. In cases 1 and 3 an unusable record just leaves the
            // subgroup waiting.
            if (!fresh || !valid || !current || k == kKindStart || k == kKind10)
                Abandon();
            else
                TakeSample();
            return;
        case 3:
            if (fresh && valid && current && takesKind)
                TakeSample();
            return;
        case 5:
            // The wanted moment has passed without a sample. This leaves only the current span; if
            // the gap is longer, the first switch catches up on a later record.
            Abandon();
            return;
        default:
            return;
        }
    }
}

// ---- end of the interval

void CCtrlGraph::EndInterval(DWORD)
{
    // Without a completed subgroup the averages would divide by 0, so the limits are left as they
    // are and only the axes are set.
    if (m_hasData && m_completed > 0)
    {
        const auto k = static_cast<float>(m_completed);
        const ControlChartFactors& f = GetControlChartFactors(m_subgroupSize);
        m_grandMean = m_sumOfMeans / k;
        m_meanRange = m_sumOfRanges / k;
        // The root of the mean variance, not the mean of the deviations: variances of 4 and 16
        // give about 3.16, where averaging 2 and 4 would give 3.
        m_pooledDeviation = std::sqrt(std::max(0.0f, m_sumOfVariances / k));
        if (m_givenValues)
        {
            // Limits from the given mean and sigma, whatever was measured. With subgroups of 5, a
            // mean of 50 and a sigma of 2, they are 50 plus and minus 1.342 * 2, so 47.316 and
            // 52.684.
            m_meanUpper = m_targetMean + f.a * m_sigma;
            m_meanLower = m_targetMean - f.a * m_sigma;
            m_rangeUpper = f.d2 * m_sigma;
            m_rangeLower = f.d1 * m_sigma;
            m_deviationUpper = f.b6 * m_sigma;
            m_deviationLower = f.b5 * m_sigma;
        }
        else
        {
            // Limits from the data. With subgroups of 5, a grand mean of 50 and a mean range of 4,
            // they are 50 plus and minus 0.577 * 4, so 47.692 and 52.308; the upper range limit is
            // 2.114 * 4 = 8.456.
            m_meanUpper = m_grandMean + f.a2 * m_meanRange;
            m_meanLower = m_grandMean - f.a2 * m_meanRange;
            m_rangeUpper = f.d4 * m_meanRange;
            m_rangeLower = f.d3 * m_meanRange;
            m_deviationUpper = f.b4 * m_pooledDeviation;
            m_deviationLower = f.b3 * m_pooledDeviation;
        }
        m_capabilityKnown = 0;
        // A spread of 0 would be a divisor below, so the indices then stay unknown and
        // GetValueText prints nothing for them.
        if (m_specLimits && m_pooledDeviation > 0)
        {
            // With limits of 40 and 60, a mean of 52 and a deviation of 2, m_cp is 20 / 12 = 1.67.
            // m_cpk uses the nearer limit, 8 / 6 = 1.33, and so falls as the mean leaves the
            // middle.
            m_cp = (m_upperSpec - m_lowerSpec) / (6 * m_pooledDeviation);
            m_cpk = std::min((m_upperSpec - m_grandMean) / (3 * m_pooledDeviation),
                             (m_grandMean - m_lowerSpec) / (3 * m_pooledDeviation));
            m_capabilityKnown = 1;
        }
        // Neither a range nor a deviation can be below 0, so their lower limits stop there. The
        // mean's lower limit may be negative.
        m_rangeLower = std::max(m_rangeLower, 0.0f);
        m_deviationLower = std::max(m_deviationLower, 0.0f);
    }
    SetAxisRanges(*this);
    m_intervalEnded = 1;
}

// Kinds 0 and 1 are the means and the ranges; any other kind gets the deviation lines.
void CCtrlGraph::GetChartLines(int kind, float& centre, float& upper, float& lower) const
{
    if (kind == 0)
    {
        centre = m_givenValues ? m_targetMean : m_grandMean;
        upper = m_meanUpper;
        lower = m_meanLower;
    }
    else if (kind == 1)
    {
        centre = m_meanRange;
        upper = m_rangeUpper;
        lower = m_rangeLower;
    }
    else
    {
        centre = m_pooledDeviation;
        upper = m_deviationUpper;
        lower = m_deviationLower;
    }
}

// The kind and the axes are this chart's, the numbers those of the results passed in, which may
// belong to another chart.
void CCtrlGraph::SetAxisRanges(const CCtrlGraph& results)
{
    if (results.m_hasData && results.m_slotCount != 0)
    {
        float centre = 0;
        float upper = 0;
        float lower = 0;
        results.GetChartLines(m_outputKind, centre, upper, lower);
        const float smallest = m_outputKind == 0   ? results.m_minMean
                               : m_outputKind == 1 ? results.m_minRange
                                                   : results.m_minDeviation;
        const float largest = m_outputKind == 0   ? results.m_maxMean
                              : m_outputKind == 1 ? results.m_maxRange
                                                  : results.m_maxDeviation;
        // The range takes in the limits as well as the extremes of the data, so that both fit into
        // the plot.
        float low = std::min(lower, smallest);
        float high = std::max(upper, largest);
        CYAxis& axis = *m_pYAxis;
        // Equal ends mean that no fixed range is set. A fixed range can only widen the axis: data
        // and limits from 46 to 53 with fixed ends of 48 and 60 give 46 to 60.
        if (axis.m_fixedLow != axis.m_fixedHigh)
        {
            low = std::min(low, axis.m_fixedLow);
            high = std::max(high, axis.m_fixedHigh);
        }
        axis.SetRange(low, high);
    }
    m_pXAxis->m_minimum = 1.0f;
    // A single slot would make the axis run from 1 to 1, so it then ends at 2.
    const bool single = results.m_slotCount == 1 || !(results.m_start < results.m_plannedEnd);
    m_pXAxis->m_maximum = single ? 2.0f : static_cast<float>(results.m_slotCount);
}

// ---- texts and sharing

const CCtrlGraph& CCtrlGraph::Results() const
{
    // Falls back to the chart's own results when there is no source or the source is not a control
    // chart.
    const auto* source = dynamic_cast<const CCtrlGraph*>(m_pResultSource);
    return source ? *source : *this;
}

void CCtrlGraph::GetValueText(CString& text, int)
{
    const CCtrlGraph& r = Results();
    // Three significant digits: 12.345 prints as 12.3 and 1234 as 1.23e+03.
    const auto number = [&text](float value) { text.Format("%.3g", static_cast<double>(value)); };
    switch (m_outputKind)
    {
    case 0:
    case 1:
    case 2:
        // A chart has no text.
        return;
    case 15:
    case 16:
        text = CLocaleTime(static_cast<LONGLONG>(m_outputKind == 15 ? r.m_span : r.m_step))
                   .FormatTime(TRUE, TRUE, FALSE, FALSE);
        return;
    case 17:
        text.Format("%d", static_cast<int>(r.m_subgroupSize));
        return;
    case 18:
        number(r.m_targetMean);
        return;
    case 19:
        number(r.m_sigma);
        return;
    case 20:
        number(r.m_upperSpec);
        return;
    case 21:
        number(r.m_lowerSpec);
        return;
    case 22:
    case 23:
        // Without limits, data or spread there is no index to print.
        if (!r.m_capabilityKnown)
            text.Empty();
        else
            number(m_outputKind == 22 ? r.m_cp : r.m_cpk);
        return;
    default:
        text.Empty();
        return;
    }
}

// Compares what decides the sampling, the limits and the indices. The output kind and the
// appearance are left out, so a chart of means and one of ranges over the same variable can share
// one set of results. The floats must match exactly.
BOOL CCtrlGraph::HasSameSettings(const CKisRect* item) const
{
    const auto* other = dynamic_cast<const CCtrlGraph*>(item);
    return other && other->GetTypeId() == GetTypeId() && other->m_strVarName == m_strVarName &&
           other->m_span == m_span && other->m_tolerance == m_tolerance && other->m_step == m_step &&
           other->m_subgroupSize == m_subgroupSize && other->m_givenValues == m_givenValues &&
           other->m_specLimits == m_specLimits && other->m_upperSpec == m_upperSpec &&
           other->m_lowerSpec == m_lowerSpec && other->m_targetMean == m_targetMean && other->m_sigma == m_sigma;
}

// Keeps a plain pointer and copies no results, so the other item must exist for as long as this
// one reads from it. Null, the chart itself and an item with other settings leave everything
// unchanged.
void CCtrlGraph::ShareResultsWith(CKisRect* item)
{
    if (!item || item == this || !HasSameSettings(item))
        return;
    m_pResultSource = item;
    m_flags = static_cast<BYTE>(m_flags | kHasResultSource);
}
