// The sampling engine of the trend graph pane: set-up of axes and rings, the mapping of sample
// times to ring slots, gaps, restarts and shifts of the time axis, autoscaling of the value
// axes, the limit lines and the hold queue.
#include "korvo/tools/GraphWnd.h"

#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/tools/GraphSplitter.h"
#include "korvo/tools/TrendGraphDefinition.h"

#include "platform/ui/DC.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

namespace
{
// The replay clock of a pane that runs without a main window (tests of the pane alone).
LONG g_standaloneReplayClock = 0;

// A stored value that no axis can place counts as absent.
BOOL UsableValue(float value)
{
    // A NaN or an infinity would otherwise spread into the minima and maxima that the value axes
    // are built from.
    return std::isfinite(value) ? TRUE : FALSE;
}
} // namespace

CGraphWnd::CGraphWnd() = default;

CGraphWnd::~CGraphWnd()
{
    if (!m_pFrame)
        return;
    // The definition is removed by the frame's id, so this needs the frame and comes before the
    // frame is told that the pane has gone.
    if (TrendGraphHost* host = CSeam<TrendGraphHost>::Get())
        host->RemoveGraph(m_pFrame->GetGraphId());
    m_pFrame->PaneGone(this);
}

void CGraphWnd::PostNcDestroy()
{
    delete this;
}

int CGraphWnd::AxisCount() const
{
    // The sum row needs no axis of its own, because it exists only together with the common axis.
    return m_pSettings && m_pSettings->m_nCommonAxis ? 1 : m_nCurves;
}

CYAxis* CGraphWnd::GetRowAxis(int row) const
{
    if (!m_pSettings)
        return nullptr;
    const int axis = m_pSettings->m_nCommonAxis ? 0 : row;
    return axis >= 0 && axis < kMaxCurves ? m_axes[axis].get() : nullptr;
}

BOOL CGraphWnd::IsSlotValid(int row, int slot) const
{
    return row >= 0 && row < m_nRows && slot >= 0 && slot < m_nSlots && m_valid[row][slot] != 0;
}

float CGraphWnd::GetSlotValue(int row, int slot) const
{
    if (row < 0 || row >= m_nRows || slot < 0 || slot >= m_nSlots)
        return 0.0f;
    // The rings hold the bit pattern of each float in a DWORD. An invalid slot also reads as 0.0,
    // so a caller has to ask IsSlotValid to tell it from a real zero.
    return std::bit_cast<float>(static_cast<DWORD>(m_values[row][slot]));
}

// ---- Set-up

void CGraphWnd::Init(CGraphSplitter* frame, std::unique_ptr<TrendGraphSettings> settings,
                     std::unique_ptr<TrendLimitSettings> limits, CPMaker* const curves[kMaxCurves])
{
    m_pFrame = frame;
    m_pSettings = std::move(settings);
    m_pLimits = std::move(limits);
    TrendGraphSettings& s = *m_pSettings;
    for (int k = 0; k < kMaxCurves; ++k)
        m_curves[k] = curves ? curves[k] : nullptr;
    // The blocks come from files too: the window works only within the sheet's ranges.
    s.m_nCurves = std::clamp<LONG>(s.m_nCurves, 0, kMaxCurves);
    if (s.m_nInterval < 1)
        s.m_nInterval = 1;
    // The upper bound limits the rings to 16383 slots, one more than the number of intervals in
    // the span.
    s.m_nSpan = std::clamp<DWORD>(s.m_nSpan, s.m_nInterval, s.m_nInterval * 16382u);
    // A step outside 1 to the span falls back to a fifth of the span, but at least one interval: a
    // span of 600 with interval 10 gives 120.
    if (s.m_nShiftStep < 1 || s.m_nShiftStep > s.m_nSpan)
        s.m_nShiftStep = std::max<DWORD>(s.m_nInterval, s.m_nSpan / 5);
    if (s.m_nArchiveDelay > 5)
        s.m_nArchiveDelay = 5;
    m_nCurves = s.m_nCurves;
    // The sum takes a row from the curves: with four curves the last one is dropped, which leaves
    // three curves and the sum in four rows. Without curves there is no sum row.
    const BOOL sum = s.m_nCommonAxis && s.m_nSumCurve;
    if (sum && m_nCurves == kMaxCurves)
        m_nCurves = kMaxCurves - 1;
    m_nRows = m_nCurves + (sum && m_nCurves > 0 ? 1 : 0);

    // 1. The replay flag holds until the sheet has filled the window.
    m_bReplay = TRUE;
    m_nSelected = 0;
    m_nInterval = s.m_nInterval;
    m_nArchiveDelay = static_cast<LONG>(s.m_nArchiveDelay);
    m_nFont3 = AddAppFont(s.m_fonts[2]);
    m_nFont4 = AddAppFont(s.m_fonts[3]);

    CDC measure;
    measure.CreateCompatibleDC(nullptr);

    // 2. The time axis.
    m_timeAxis.m_color = s.m_crTimeAxis;
    m_timeAxis.m_pOwner = nullptr;
    m_timeAxis.m_nFont = static_cast<WORD>(AddAppFont(s.m_fonts[1]));
    SIZE timeMin{};
    int endMargin = 0;
    m_timeAxis.CalcLabelSize(&measure, &timeMin, nullptr, &endMargin);
    m_timeAxis.m_nEndMargin = endMargin;
    m_nMinWidth = timeMin.cx + 5;
    m_nLeftMargin = 5;
    m_nRightMargin = 5;

    // 3. The value axes: one per curve, or the common one.
    const int axes = AxisCount();
    const WORD valueFont = static_cast<WORD>(AddAppFont(s.m_fonts[0]));
    SIZE valueMin{};
    for (int k = 0; k < axes; ++k)
    {
        auto axis = std::make_unique<CYAxis>();
        axis->m_color = s.m_curveColours[k];
        axis->m_pOwner = nullptr;
        axis->m_nFont = valueFont;
        // Axes 0 and 2 stand left of the plot with their line on the right edge.
        axis->m_nState = (k % 2 == 0) ? CYAxis::kStateRight : 0;
        axis->CalcLabelSize(&measure, &valueMin, nullptr, nullptr);
        m_nMinWidth += valueMin.cx + 5;
        (k % 2 == 0 ? m_nLeftMargin : m_nRightMargin) += valueMin.cx + 5;
        // A fresh AxisScale has its first flag set, so the first valid value replaces the
        // provisional range instead of widening it.
        m_scales[k] = AxisScale{};
        if (s.m_nCommonAxis)
        {
            const float low = s.m_fAxisLow;
            const float high = s.m_fAxisHigh;
            // Equal ends mean that no range is fixed and the axis follows its data. The ends may
            // come in either order: 100 and 0 give 0 to 100.
            m_scales[k].fixed = low != high && std::isfinite(low) && std::isfinite(high);
            m_scales[k].fixedLow = std::min(low, high);
            m_scales[k].fixedHigh = std::max(low, high);
        }
        if (m_scales[k].fixed)
        {
            axis->m_fMin = m_scales[k].fixedLow;
            axis->m_fMax = m_scales[k].fixedHigh;
        }
        else
        {
            axis->m_fMin = 0.0f;
            axis->m_fMax = 1.0f;
        }
        m_axes[k] = std::move(axis);
    }

    // 4. A single row leaves room at the right.
    if (m_nRows == 1)
        m_nRightMargin += 15;
    m_nMinHeight = timeMin.cy + valueMin.cy;

    // 5. The rings.
    m_nSlots = static_cast<int>(s.m_nSpan / s.m_nInterval + 1);
    for (int row = 0; row < kMaxRows; ++row)
    {
        const int size = row < m_nRows ? m_nSlots : 0;
        m_values[row].SetSize(size);
        m_valid[row].SetSize(size);
        if (size > 0)
        {
            m_values[row].ZeroRange(0, size);
            m_valid[row].FillRange(0, 0, size);
        }
    }

    // 6. The rings start at the replay clock.
    const TrendGraphHost* host = CSeam<TrendGraphHost>::Get();
    const auto t0 =
        static_cast<DWORD>(host ? const_cast<TrendGraphHost*>(host)->ReplayClock() : g_standaloneReplayClock);
    const DWORD iv = m_nInterval;
    const DWORD step = s.m_nShiftStep;
    // The first sample is due at the clock rounded up to a whole interval. With clock 1234,
    // interval 10, step 120 and span 600 it is due at 1240, and the axis runs from 1200 to 1800.
    m_nNextSample = (t0 / iv + (t0 % iv ? 1 : 0)) * iv;
    m_nThreshold = (t0 / step) * step + s.m_nSpan;
    m_timeAxis.m_nEnd = m_nThreshold;
    m_timeAxis.m_nBegin = m_nThreshold - s.m_nSpan;
    m_nStartIndex = 0;
    // The slots from the axis start up to the clock count as used but stay invalid. In the example
    // these are slots 0 to 3 for 1200 to 1230, so the sample of 1240 goes to slot 4, where its
    // time lies on the axis.
    m_nCount = static_cast<int>((t0 % step) / iv + (t0 % iv ? 1 : 0)) % m_nSlots;
    m_nWriteIndex = m_nCount;
    m_nCursorIndex = m_nCount - 1;
    m_bCursorFollows = TRUE;
    // Left beyond right means an empty range: the first minimum and maximum taken with it yield
    // the new column itself. The dirty rectangle below starts the same way.
    m_nPendingLeft = INT_MAX;
    m_nPendingRight = INT_MIN;
    m_bHeld = FALSE;
    m_bCaptured = FALSE;
    // Only the shown bit is taken from the settings; ReadLimits and ReadFollowedLimits add the
    // other two.
    for (int k = 0; k < 4; ++k)
        m_limitState[k] = static_cast<BYTE>(m_pLimits->m_show[k] & kLimitShown);
    m_bLimitsKnown = FALSE;
    m_dirty = RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
}

// ---- Sampling

DWORD CGraphWnd::SampleClock() const
{
    if (m_bReplay)
    {
        TrendGraphHost* host = CSeam<TrendGraphHost>::Get();
        return static_cast<DWORD>(host ? host->ReplayClock() : g_standaloneReplayClock);
    }
    return static_cast<DWORD>(GetCurrentCycleTime());
}

void CGraphWnd::TakeCurrentSample(Sample& sample)
{
    sample.time = SampleClock();
    BOOL allValid = TRUE;
    float total = 0.0f;
    for (int k = 0; k < m_nCurves; ++k)
    {
        CPMaker* variable = m_curves[k];
        float value = 0.0f;
        BOOL valid = FALSE;
        if (variable)
        {
            value = variable->GetFloat();
            valid = variable->GetValueState() == CPMaker::kStateValid && UsableValue(value);
        }
        sample.values[k] = valid ? value : 0.0f;
        sample.valid[k] = valid ? 1 : 0;
        allValid = allValid && valid;
        // An invalid value may enter the total, because allValid then discards the sum.
        total += value;
    }
    if (m_nRows > m_nCurves)
    {
        // Finite values can still add up to an infinity, so the total is tested as well.
        const BOOL valid = allValid && UsableValue(total);
        sample.values[m_nCurves] = valid ? total : 0.0f;
        sample.valid[m_nCurves] = valid ? 1 : 0;
    }
}

BOOL CGraphWnd::UpdateSamples()
{
    // Before Init, or without rows, there is nothing to sample.
    if (!m_pSettings || m_nRows == 0)
        return FALSE;
    BOOL changed = FALSE;
    if (m_bHeld)
    {
        // 9. Held: the samples queue up to a limit; later ones are lost and show as gaps.
        const DWORD t = SampleClock();
        if (t >= m_nNextQueueTime)
        {
            // The next queue time is the following whole interval, 1240 after 1234, so frequent
            // calls add one sample per interval. It moves on even when the queue is full.
            m_nNextQueueTime = (t / m_nInterval + 1) * m_nInterval;
            if (m_holdTimes.GetSize() < kHoldQueueSize)
            {
                Sample sample;
                TakeCurrentSample(sample);
                for (int row = 0; row < m_nRows; ++row)
                {
                    m_holdValues[row].Add(std::bit_cast<DWORD>(sample.values[row]));
                    m_holdValid[row].Add(sample.valid[row]);
                }
                m_holdTimes.Add(sample.time);
            }
        }
        return FALSE;
    }
    m_dirty = RECT{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    const int queued = static_cast<int>(m_holdTimes.GetSize());
    // Queued samples go in oldest first and before the current one: ProcessSample skips a time
    // that lies before the next due one, so the reverse order would lose them.
    for (int i = 0; i < queued; ++i)
    {
        Sample sample;
        sample.time = m_holdTimes[i];
        for (int row = 0; row < m_nRows; ++row)
        {
            sample.values[row] = std::bit_cast<float>(static_cast<DWORD>(m_holdValues[row][i]));
            sample.valid[row] = m_holdValid[row][i];
        }
        if (ProcessSample(sample, FALSE))
            changed = TRUE;
    }
    Sample current;
    TakeCurrentSample(current);
    if (ProcessSample(current, TRUE))
        changed = TRUE;

    // 8. The cursor, the pending extents and the queue.
    if (m_bCursorFollows)
        m_nCursorIndex = m_nCount - 1;
    // The index is -1 while no slot is in use.
    m_nCursorPixel = m_timeAxis.TimeToPixel(std::max(m_nCursorIndex, 0), m_nInterval);
    if (m_dirty.left <= m_dirty.right)
    {
        // The pending extents are only widened here, so the dirty rectangle keeps covering the
        // columns of earlier calls, not just those of this one.
        m_nPendingLeft = std::min<int>(m_nPendingLeft, m_dirty.left);
        m_nPendingRight = std::max<int>(m_nPendingRight, m_dirty.right);
        m_dirty.left = m_nPendingLeft;
        m_dirty.right = m_nPendingRight;
    }
    if (queued > 0)
    {
        for (int row = 0; row < kMaxRows; ++row)
        {
            // The queue has been stored in the rings by now; left in place, it would be gone
            // through again at the next call.
            m_holdValues[row].RemoveAll();
            m_holdValues[row].FreeExtra();
            m_holdValid[row].RemoveAll();
            m_holdValid[row].FreeExtra();
        }
        m_holdTimes.RemoveAll();
        m_holdTimes.FreeExtra();
    }
    return changed;
}

BOOL CGraphWnd::ProcessSample(const Sample& sample, BOOL current)
{
    const DWORD t = sample.time;
    // 1. Not yet due.
    if (t < m_nNextSample)
        return FALSE;
    // 2. The limits that follow other variables, once per cycle.
    if (current && m_pSettings->m_nCommonAxis)
        ReadFollowedLimits();
    // 3. Whole intervals missed.
    const DWORD missed = (t - m_nNextSample) / m_nInterval;
    // With 1240 due and interval 10, a sample at 1275 gives 3: the slots of 1240, 1250 and 1260
    // stay without a value and the sample belongs to 1270.
    if (missed > static_cast<DWORD>(m_nSlots))
    {
        Restart(sample);
        return TRUE;
    }
    Append(sample, static_cast<int>(missed));
    return TRUE;
}

void CGraphWnd::InvalidateSlots(int from, int count)
{
    // A range that wraps round the end of the ring is two fills.
    count = std::min(count, m_nSlots);
    if (count <= 0)
        return;
    // From slot 58 of 61, a count of 6 clears slots 58 to 60 first and then 0 to 2.
    const int first = std::min(count, m_nSlots - from);
    for (int row = 0; row < m_nRows; ++row)
    {
        m_valid[row].FillRange(from, 0, first);
        if (count > first)
            m_valid[row].FillRange(0, 0, count - first);
    }
}

void CGraphWnd::StoreSlot(int slot, const Sample& sample)
{
    for (int row = 0; row < m_nRows; ++row)
    {
        m_values[row][slot] = std::bit_cast<DWORD>(sample.values[row]);
        m_valid[row][slot] = sample.valid[row] ? 1 : 0;
    }
}

void CGraphWnd::Restart(const Sample& sample)
{
    // 4. A gap longer than the ring: only the newest sample is kept.
    const DWORD t = sample.time;
    const TrendGraphSettings& s = *m_pSettings;
    const DWORD step = s.m_nShiftStep;
    // From here on the rings are laid out as Init does it, except that the sample itself takes the
    // slot of its interval: time 1234 with step 120 goes to slot 3, the count becomes 4 and 1240
    // is due next.
    m_nNextSample = (t / m_nInterval + 1) * m_nInterval;
    m_nThreshold = (t / step) * step + s.m_nSpan;
    m_timeAxis.m_nEnd = m_nThreshold;
    m_timeAxis.m_nBegin = m_nThreshold - s.m_nSpan;
    m_timeAxis.CalcScale();
    m_nStartIndex = 0;
    m_nCount = static_cast<int>(((t % step) / m_nInterval + 1) % static_cast<DWORD>(m_nSlots));
    // A remainder of 0 stands for a full ring; kept as 0 it would send the sample to slot -1.
    if (m_nCount == 0)
        m_nCount = m_nSlots;
    m_nWriteIndex = m_nCount % m_nSlots;
    InvalidateSlots(0, m_nSlots);
    StoreSlot(m_nCount - 1, sample);
    for (int row = 0; row < m_nRows; ++row)
        if (sample.valid[row])
            WidenAxis(m_pSettings->m_nCommonAxis ? 0 : row, sample.values[row]);
    // The rings now hold just this sample, so the data range of each axis shrinks to it, while the
    // axis range itself contracts by no more than a tenth at each end.
    ContractAxes();
    // A cursor left standing on a slot that is no longer in use goes back to following the newest
    // sample.
    if (!m_bCursorFollows && m_nCursorIndex >= m_nCount)
        m_bCursorFollows = TRUE;
    WholeClientDirty();
}

void CGraphWnd::Append(const Sample& sample, int missed)
{
    // 5. The skipped slots become invalid, the sample goes to the write index.
    const DWORD t = sample.time;
    InvalidateSlots(m_nWriteIndex, missed);
    // With write index 4 and 3 missed, slots 4 to 6 are invalid, the sample goes to slot 7 and the
    // write index ends at 8.
    m_nWriteIndex = (m_nWriteIndex + missed) % m_nSlots;
    StoreSlot(m_nWriteIndex, sample);
    m_nWriteIndex = (m_nWriteIndex + 1) % m_nSlots;
    m_nCount += missed + 1;
    m_nNextSample = (t / m_nInterval + 1) * m_nInterval;

    // A sample exactly at the threshold still fits, since the last slot stands for the end of the
    // axis. Shift needs no widening before it: it goes through the rings again with the new sample
    // already stored.
    if (t > m_nThreshold)
    {
        Shift(t);
        return;
    }
    // 7. Without a shift each new value widens its axis.
    BOOL rescale = FALSE;
    // The loop runs on after the first hit, because WidenAxis also records the new extremes of the
    // other rows.
    for (int row = 0; row < m_nRows; ++row)
        if (sample.valid[row] && WidenAxis(m_pSettings->m_nCommonAxis ? 0 : row, sample.values[row]))
            rescale = TRUE;
    if (rescale)
    {
        // WidenAxis changes just the range; the divisions follow here, and with them the position
        // of each curve, hence the redraw of the whole client area.
        for (int k = 0; k < AxisCount(); ++k)
            ScaleValueAxis(k);
        WholeClientDirty();
        return;
    }
    const int newest = std::min(m_nCount, m_nSlots) - 1;
    // The redraw starts at the last slot before the gap, so that a line from there to the new
    // point is covered: newest 7 with 3 missed gives 3.
    const int before = std::max(newest - missed - 1, 0);
    const RECT columns{m_plot.left + SlotPixel(before) - 1, m_plot.top, m_plot.left + SlotPixel(newest) + 1,
                       m_plot.bottom + 1};
    UnionDirty(columns);
}

void CGraphWnd::Shift(DWORD t)
{
    // 6. The time axis moves on by whole steps; the rings only move their start index.
    const TrendGraphSettings& s = *m_pSettings;
    const DWORD step = s.m_nShiftStep;
    // The number of steps needed to bring the time back onto the axis. With threshold 1800 and
    // step 120, a sample at 1810 gives 1: the axis then runs from 1320 to 1920.
    const DWORD k = (t - m_nThreshold) / step + 1;
    m_nThreshold = (t / step + 1) * step;
    // One step of 120 at interval 10 moves the start by 12 slots. The product is formed in 64
    // bits, as a long gap could overflow 32.
    const int slots = static_cast<int>(static_cast<ULONGLONG>(k) * step / m_nInterval % m_nSlots);
    m_nStartIndex = (m_nStartIndex + slots) % m_nSlots;
    m_timeAxis.m_nEnd += k * step;
    m_timeAxis.m_nBegin = m_timeAxis.m_nEnd - s.m_nSpan;
    if (!m_bCursorFollows)
    {
        // A standing cursor keeps its sample by moving left as many slots as the axis moved on;
        // once its sample has left the axis, it follows the newest again.
        const LONGLONG moved =
            static_cast<LONGLONG>(m_nCursorIndex) - static_cast<LONGLONG>(k) * step / m_nInterval;
        if (moved < 0)
            m_bCursorFollows = TRUE;
        else
            m_nCursorIndex = static_cast<int>(moved);
    }
    m_timeAxis.CalcScale();
    // The distance from start to write index round the ring: write index 1 and start 12 give -11 +
    // 61 = 50. Zero means a full ring, not an empty one, as a sample has just been stored.
    m_nCount = m_nWriteIndex - m_nStartIndex;
    if (m_nCount < 1)
        m_nCount += m_nSlots;
    ContractAxes();
    WholeClientDirty();
}

// Takes a value into the data range of an axis and widens the axis range where needed, without
// touching the divisions. The caller must run ScaleValueAxis when the result is TRUE.
BOOL CGraphWnd::WidenAxis(int axisIndex, float v)
{
    CYAxis* axis = m_axes[axisIndex].get();
    AxisScale& scale = m_scales[axisIndex];
    if (!axis)
        return FALSE;
    BOOL changed = FALSE;
    if (scale.first)
    {
        axis->m_fDataMin = v;
        axis->m_fDataMax = v;
        axis->m_fMin = scale.fixed ? std::min(v, scale.fixedLow) : v;
        axis->m_fMax = scale.fixed ? std::max(v, scale.fixedHigh) : v;
        scale.first = FALSE;
        changed = TRUE;
    }
    else
    {
        if (v < axis->m_fDataMin)
        {
            // A value that stays between the outer divisions needs no rescaling. With divisions
            // from 0 to 80, a new maximum of 70 is just recorded, while 80 already asks for new
            // divisions. An axis without extent is rescaled at any new extreme.
            if (axis->m_fMin == axis->m_fMax || v <= axis->m_fLowest)
                changed = TRUE;
            if (v < axis->m_fMin)
                axis->m_fMin = v;
            axis->m_fDataMin = v;
        }
        if (v > axis->m_fDataMax)
        {
            if (axis->m_fMin == axis->m_fMax || v >= axis->m_fHighest)
                changed = TRUE;
            if (v > axis->m_fMax)
                axis->m_fMax = v;
            axis->m_fDataMax = v;
        }
    }
    // A followed limit may have moved since the last sample, so the range can grow here even when
    // the value itself changed nothing.
    if (m_pSettings->m_nCommonAxis && m_bLimitsKnown)
    {
        const float low = axis->m_fMin;
        const float high = axis->m_fMax;
        IncludeLimits(axisIndex);
        if (low != axis->m_fMin || high != axis->m_fMax)
            changed = TRUE;
    }
    return changed;
}

// Finds the data range of each axis anew from the valid slots in use, lets the axis range shrink
// towards it and sets the divisions. Extremes that have left the time axis lose their hold this
// way.
void CGraphWnd::ContractAxes()
{
    const BOOL common = m_pSettings->m_nCommonAxis;
    for (int k = 0; k < AxisCount(); ++k)
    {
        CYAxis* axis = m_axes[k].get();
        float low = INFINITY;
        float high = -INFINITY;
        for (int row = 0; row < m_nRows; ++row)
        {
            if (!(common || row == k))
                continue;
            for (int i = 0; i < std::min(m_nCount, m_nSlots); ++i)
            {
                const int slot = (m_nStartIndex + i) % m_nSlots;
                if (!m_valid[row][slot])
                    continue;
                const float v = std::bit_cast<float>(static_cast<DWORD>(m_values[row][slot]));
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        // Without a valid slot low stays above high, and the axis keeps its range.
        if (low <= high)
        {
            axis->m_fDataMin = low;
            axis->m_fDataMax = high;
            if (m_scales[k].first)
            {
                // The first data of an axis came with a restart or shift.
                axis->m_fMin = low;
                axis->m_fMax = high;
                m_scales[k].first = FALSE;
            }
            // Each end moves in by at most a tenth and not past the data, so the scale closes in
            // gradually. An axis from 0 to 100 with data from 20 to 95 becomes 10 to 95.
            const float margin = 0.1f * (axis->m_fMax - axis->m_fMin);
            float upper = std::max(axis->m_fMax - margin, high);
            float lower = std::min(axis->m_fMin + margin, low);
            if (m_scales[k].fixed)
            {
                upper = std::max(upper, m_scales[k].fixedHigh);
                lower = std::min(lower, m_scales[k].fixedLow);
            }
            axis->m_fMax = upper;
            axis->m_fMin = lower;
        }
        // The limits come after the contraction, which could otherwise push their lines out of the
        // plot.
        if (common && m_bLimitsKnown)
            IncludeLimits(k);
        ScaleValueAxis(k);
    }
}

void CGraphWnd::ScaleValueAxis(int axisIndex)
{
    CYAxis* axis = m_axes[axisIndex].get();
    if (!axis)
        return;
    axis->CalcScale();
    const float low = axis->m_fDataMin;
    const float high = axis->m_fDataMax;
    // An axis without data keeps the divisions of its provisional or limit range; there is no
    // curve to keep off the edges.
    if (m_scales[axisIndex].first || !std::isfinite(low) || !std::isfinite(high) || low > high)
        return;
    // A twentieth of the data's range, or of the value itself when the data are one value.
    float pad = (high - low) * 0.05f;
    // Data at a constant 50 get a pad of 2.5, data at a constant 0 one of 0.001. The test also
    // catches a range too large for a float.
    if (!(pad > 0.0f) || !std::isfinite(pad))
        pad = std::max(std::fabs(low) * 0.05f, 1e-3f);
    // Widening one end may bring the divisions onto the data at the other: twice at most.
    for (int pass = 0; pass < 2; ++pass)
    {
        const BOOL onBottom = low <= axis->m_fLowest;
        const BOOL onTop = high >= axis->m_fHighest;
        if (!onBottom && !onTop)
            return;
        if (onBottom)
            axis->m_fMin = std::min(axis->m_fMin, low - pad);
        if (onTop)
            axis->m_fMax = std::max(axis->m_fMax, high + pad);
        axis->CalcScale();
    }
}

void CGraphWnd::IncludeLimits(int axisIndex)
{
    CYAxis* axis = m_axes[axisIndex].get();
    // The range is only ever widened. Callers check m_bLimitsKnown first, as the two bounds mean
    // nothing before that.
    axis->m_fMin = std::min(axis->m_fMin, m_fLimitMin);
    axis->m_fMax = std::max(axis->m_fMax, m_fLimitMax);
}

void CGraphWnd::RecomputeLimitRange()
{
    m_bLimitsKnown = FALSE;
    for (int k = 0; k < 4; ++k)
    {
        if (!(m_limitState[k] & kLimitKnown))
            continue;
        if (!m_bLimitsKnown)
        {
            // The first known limit sets both bounds; starting from 0 would draw zero into the
            // range.
            m_fLimitMin = m_fLimitMax = m_limitValue[k];
            m_bLimitsKnown = TRUE;
        }
        m_fLimitMin = std::min(m_fLimitMin, m_limitValue[k]);
        m_fLimitMax = std::max(m_fLimitMax, m_limitValue[k]);
    }
}

void CGraphWnd::ReadFollowedLimits()
{
    CPMaker* first = m_curves[0];
    if (!first)
        return;
    BOOL changed = FALSE;
    for (int k = 0; k < 4; ++k)
    {
        if (!(m_limitState[k] & kLimitFollows))
            continue;
        float value = 0.0f;
        // While a limit cannot be read, its last known value stays in use.
        if (!first->GetParamFloatIfValid(k, value) || !std::isfinite(value))
            continue;
        if (!(m_limitState[k] & kLimitKnown) || value != m_limitValue[k])
        {
            m_limitValue[k] = value;
            m_limitState[k] |= kLimitKnown;
            changed = TRUE;
        }
    }
    if (changed)
        RecomputeLimitRange();
}

void CGraphWnd::ReadLimits()
{
    CPMaker* first = m_curves[0];
    if (!first || !m_pSettings->m_nCommonAxis || !m_axes[0])
        return;
    for (int k = 0; k < 4; ++k)
    {
        // Limits that are not shown stay unknown and so have no influence on the scale.
        if (!(m_limitState[k] & kLimitShown))
            continue;
        // A limit given by another variable's name moves at run time.
        const char* reference = first->GetText(kLoloName + k);
        if (reference && *reference)
            m_limitState[k] |= kLimitFollows;
        float value = 0.0f;
        // A following limit without a valid value yet is picked up later by ReadFollowedLimits,
        // once it can be read.
        if (first->GetParamFloatIfValid(k, value) && std::isfinite(value))
        {
            m_limitValue[k] = value;
            m_limitState[k] |= kLimitKnown;
        }
    }
    RecomputeLimitRange();
    if (!m_bLimitsKnown)
        return;
    CYAxis* axis = m_axes[0].get();
    if (m_scales[0].first)
    {
        // Before the first data the limits replace the provisional range; widening it would keep 0
        // to 1 on the axis. A fixed range is added back below.
        axis->m_fMin = m_fLimitMin;
        axis->m_fMax = m_fLimitMax;
    }
    else
        IncludeLimits(0);
    if (m_scales[0].fixed)
    {
        axis->m_fMin = std::min(axis->m_fMin, m_scales[0].fixedLow);
        axis->m_fMax = std::max(axis->m_fMax, m_scales[0].fixedHigh);
    }
    axis->CalcScale();
}

// ---- Dirty areas

void CGraphWnd::WholeClientDirty()
{
    // At least one pixel, so that the rectangle is not empty while the client size is still
    // unknown.
    m_dirty = RECT{0, 0, std::max(m_nClientWidth, 1), std::max(m_nClientHeight, 1)};
}

void CGraphWnd::UnionDirty(const RECT& r)
{
    m_dirty.left = std::min(m_dirty.left, r.left);
    m_dirty.top = std::min(m_dirty.top, r.top);
    m_dirty.right = std::max(m_dirty.right, r.right);
    m_dirty.bottom = std::max(m_dirty.bottom, r.bottom);
}

int CGraphWnd::SlotPixel(int index) const
{
    return m_timeAxis.TimeToPixel(index, m_nInterval);
}

// ---- Hold

void CGraphWnd::BeginHold()
{
    m_bHeld = TRUE;
    // The queue carries on at the time the rings expect next, so no interval is lost or taken
    // twice when the hold starts.
    m_nNextQueueTime = m_nNextSample;
    for (int row = 0; row < kMaxRows; ++row)
    {
        // Size 0 empties the queue, and the second argument makes it grow by room for 50 samples
        // at once.
        m_holdValues[row].SetSize(0, kHoldQueueSize);
        m_holdValid[row].SetSize(0, kHoldQueueSize);
    }
    m_holdTimes.SetSize(0, kHoldQueueSize);
}

void CGraphWnd::EndHold()
{
    // The queue is left as it is: the next UpdateSamples stores it in the rings ahead of the
    // current sample.
    m_bHeld = FALSE;
}
