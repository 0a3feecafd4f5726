// The trend graph at run time: its rings sized for the span, the samples taken in every run
// cycle (queued during a cursor drag, restarted after a gap, missed ones left invalid, held
// ones in hold mode), the time axis scrolled and the value axis scaled, the limits fetched,
// and a past window loaded from the archive through private copies of the variables.
#include "korvo/objects/FullGraph.h"

#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/objects/GraphTimeSource.h"
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/util/MyArrays.h"

#include "engine/evalcore/ArgLFBase.h"
#include "platform/base/Time.h"
#include "platform/ui/WinApp.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <string>

namespace
{
// Strictly after t: with a period of 60, 119 gives 120 but 120 gives 180. A sample just taken at t
// therefore never comes due a second time. The period must not be 0.
LONGLONG NextMultipleAfter(LONGLONG t, LONGLONG period)
{
    return (t / period + 1) * period;
}

// Unlike NextMultipleAfter this keeps a t that is already aligned: with a period of 60, 120 stays
// 120 and 121 gives 180. A graph started exactly on a sample time takes that sample.
LONGLONG FirstMultipleFrom(LONGLONG t, LONGLONG period)
{
    // The first multiple of the period not below t (t may be 0).
    return t <= 0 ? 0 : ((t - 1) / period + 1) * period;
}

RECT Union(const RECT& a, const RECT& b)
{
    // An empty rectangle drops out of the union, so {0, 0, 0, 0} can serve as the start of a
    // gathering loop without pulling the result to the origin.
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}
} // namespace

// Curves count from 0 here and curve 0 lies in slot 1 of m_vars. m_currentCurve counts from 1,
// which is why callers pass it less one. The result is null for a curve out of range and for an
// argument that is no CPMaker.
CPMaker* CFullGraph::CurveVariable(int curve) const
{
    const std::size_t slot = static_cast<std::size_t>(curve) + 1;
    if (curve < 0 || slot >= m_vars.size())
        return nullptr;
    return dynamic_cast<CPMaker*>(m_vars[slot]);
}

CArgLFBase* CFullGraph::SampledVariable(std::size_t curve) const
{
    // The value interface of the argument is all sampling needs: no cast in the cycle.
    return curve + 1 < m_vars.size() ? m_vars[curve + 1] : nullptr;
}

// Null for an index outside the rings, which includes every index while no buffers exist.
const CMyDWordArray* CFullGraph::ValueRing(int i) const
{
    return i >= 0 && i < static_cast<int>(m_values.size()) ? m_values[static_cast<std::size_t>(i)].get()
                                                           : nullptr;
}

const CMyByteArray* CFullGraph::ValidityRing(int i) const
{
    return i >= 0 && i < static_cast<int>(m_validity.size()) ? m_validity[static_cast<std::size_t>(i)].get()
                                                             : nullptr;
}

// The lag is taken off only while the source reports that it is not running. Without a source the
// time is 0.
LONG CFullGraph::LiveTime() const
{
    if (!m_pTimeSource)
        return 0;
    LONG t = m_pTimeSource->GetGraphTime();
    if ((m_options & kSubtractLag) && !m_pTimeSource->GetGraphRunState())
        t -= m_lag;
    return t;
}

// ---- Buffers ----

void CFullGraph::DeleteBuffers()
{
    // Drops the rings and the queued values of each curve, but not m_pendingTimes. A caller has to
    // empty that too, or queued times would be left without values at the same index.
    m_values.clear();
    m_validity.clear();
    m_pendingValues.clear();
    m_pendingValidity.clear();
}

void CFullGraph::ClearBuffers()
{
    m_cursorIndex = 0;
    m_selected = 0;
    DeleteBuffers();
    // Clearing alone would keep the capacity; shrinking asks for the memory back as well.
    for (auto* list : {&m_writePos, &m_lastPos, &m_ringStart, &m_sampleCount, &m_periods, &m_densities})
    {
        list->clear();
        list->shrink_to_fit();
    }
    m_nextTimes.clear();
    m_nextTimes.shrink_to_fit();
    m_held.clear();
    m_held.shrink_to_fit();
    m_heldValid.clear();
    m_heldValid.shrink_to_fit();
    m_pendingTimes.RemoveAll();
    m_limitsPresent = 0;
}

void CFullGraph::SampleWidthForSelected()
{
    if (!(m_layoutFlags & kTimeAxisFits))
        return;
    // Scales the plot width to the part of the axis the time range covers. A range of 3600 on an
    // axis of 4000 in a plot of 800 pixels gives 720 pixels.
    const LONGLONG axisSpan = static_cast<LONGLONG>(m_pXAxis->m_nHighest) - m_pXAxis->m_nLowest;
    const LONGLONG plotWidth = m_plot.right - m_plot.left;
    const LONGLONG range = static_cast<LONGLONG>(m_pXAxis->m_nEnd) - m_pXAxis->m_nBegin;
    const LONGLONG pixels = axisSpan > 0 ? range * plotWidth / axisSpan : 0;
    for (std::size_t i = 0; i < m_periods.size(); ++i)
    {
        // Both ends of the span count as samples. A span of 3600 with period 10 gives 361 samples,
        // and on 720 pixels a sample width of 720 / 361 + 1 = 2, so neighbouring samples meet
        // without a gap.
        const LONGLONG samples = m_periods[i] > 0 ? static_cast<LONGLONG>(m_span) / m_periods[i] + 1 : 0;
        if (static_cast<int>(i) == m_selected)
            m_pXAxis->m_nSampleWidth =
                samples == 0 || pixels <= 0 ? 1 : static_cast<int>(pixels / samples + 1);
        // A plot of no width counts as dense.
        const LONGLONG perPixel = pixels > 0 ? (samples + 1) / pixels : 4;
        // The density class of the curve: 0 for less than one sample per pixel, 1 for one to
        // three, 2 above that. On 720 pixels and a span of 3600, period 10 gives 0, period 2 gives
        // 1 and period 1 gives 2.
        m_densities[i] = perPixel == 0 ? 0 : (perPixel <= 3 ? 1 : 2);
    }
}

// Builds empty rings for the current settings and places the time window around the source's
// present time. It stores the source pointer, so the source must outlive its use by the graph or
// be replaced in m_pTimeSource.
void CFullGraph::InitBuffers(GraphTimeSource* source)
{
    // The flag is raised just for this one call of RecalcMetrics and taken back right after it.
    m_layoutFlags |= kMeasureLegend;
    RecalcMetrics();
    m_layoutFlags &= static_cast<BYTE>(~kMeasureLegend);
    m_selected = 0;
    m_pTimeSource = source;
    NormaliseTimes(FALSE);

    const LONGLONG now = source ? source->GetGraphTime() : 0;
    const int n = GetCurveCount();
    const auto count = static_cast<std::size_t>(n);
    DeleteBuffers();
    m_nextTimes.assign(count, 0);
    m_writePos.assign(count, 0);
    m_lastPos.assign(count, 0);
    m_ringStart.assign(count, 0);
    m_sampleCount.assign(count, 0);
    m_periods.assign(count, 0);
    m_densities.assign(count, 0);
    m_held.assign(count, 0.0f);
    m_heldValid.assign(count, 0);
    const LONGLONG span = m_span;
    // Interval, shift and divider are raised to at least 1, because they are divided by below.
    const LONGLONG interval = std::max<DWORD>(m_interval, 1);
    const LONGLONG shift = std::max<DWORD>(m_shift, 1);
    for (int i = 0; i < n; ++i)
    {
        const auto c = static_cast<std::size_t>(i);
        const LONGLONG divider = std::max<WORD>(m_dividers.GetAt(i), 1);
        // One slot more than the number of steps, as both ends of the window hold a sample: span
        // 3600, interval 10 and divider 1 give 361 slots.
        const int length = static_cast<int>(span / interval / divider + 1);
        auto values = std::make_unique<CMyDWordArray>();
        values->SetSize(length);
        values->ZeroRange(0, length);
        auto validity = std::make_unique<CMyByteArray>();
        validity->SetSize(length);
        // A slot counts as data only once its validity byte is set, so the zeros in the value ring
        // are not taken for measured values.
        validity->FillRange(0, 0, length);
        m_values.push_back(std::move(values));
        m_validity.push_back(std::move(validity));
        m_pendingValues.push_back(std::make_unique<CDWordArray>());
        m_pendingValidity.push_back(std::make_unique<CByteArray>());
        const LONGLONG period = divider * interval;
        m_periods[c] = static_cast<int>(period);
        m_nextTimes[c] = static_cast<LONG>(FirstMultipleFrom(now, period));
        // The slot of the next sample, counted from the window start at the last shift step. With
        // now 125, shift 60 and period 10 the window starts at 120, the next sample is due at 130
        // and goes to slot 1. With now 120 it is due at once and goes to slot 0.
        m_writePos[c] = static_cast<int>((now % shift) / period + (now % period != 0 ? 1 : 0));
        m_writePos[c] = std::min(m_writePos[c], length - 1);
        // Slots passed over before the start count as samples although they are invalid. An index
        // from the ring start thus stands for a fixed time, which drawing and cursor depend on.
        m_sampleCount[c] = m_writePos[c];
    }
    // The curve with the smallest divider sets the pace of the whole graph; on a tie the first one
    // is taken. The slower curves are checked against their own next times inside ProcessSample.
    m_fastest = 0;
    for (int i = 1; i < n; ++i)
        if (m_dividers.GetAt(i) < m_dividers.GetAt(m_fastest))
            m_fastest = i;
    const auto f = static_cast<std::size_t>(m_fastest);
    m_fastestPeriod = m_periods[f];
    m_fastestCount = static_cast<int>(span / interval / std::max<WORD>(m_dividers.GetAt(m_fastest), 1) + 1);
    m_nextSample = static_cast<DWORD>(FirstMultipleFrom(now, m_fastestPeriod));
    // The window begins at the last shift step and reaches one span ahead: now 125, shift 60 and
    // span 3600 give an end of 3720 and a begin of 120. The plot then fills from the left until a
    // sample passes the end.
    m_axisEnd = static_cast<DWORD>((now / shift) * shift + span);
    m_pXAxis->m_nBegin = m_axisEnd - m_span;
    m_pXAxis->m_nEnd = m_axisEnd;
    m_pXAxis->CalcScale();
    // This is -1 when no slot has been passed yet; FinishRefresh raises it to 0 before asking for
    // a pixel.
    m_cursorIndex = m_sampleCount[f] - 1;
    // Makes the first valid value replace the value range instead of widening what an earlier run
    // left there.
    m_runFlags |= kRestartExtremes;

    // The home range: the variable's display range or the axis's stored one.
    CPMaker* current = CurveVariable(m_currentCurve - 1);
    if ((m_pYAxis->m_nOptions & CYAxis::kOwnerOption3) && current)
    {
        m_pYAxis->m_fHomeMin = current->ConstToFloat(current->MinShow);
        m_pYAxis->m_fHomeMax = current->ConstToFloat(current->MaxShow);
    }
    else
    {
        m_pYAxis->m_fHomeMin = m_pYAxis->m_fStoredMin;
        m_pYAxis->m_fHomeMax = m_pYAxis->m_fStoredMax;
    }
    m_pYAxis->m_nState &= static_cast<BYTE>(~(CYAxis::kStateOwner0 | CYAxis::kStateOwner1));
    // Equal ends mean that there is no home range. kStateOwner0 makes rescaling keep the home
    // range inside the axis; kStateOwner1, set only together with it, makes rescaling use exactly
    // the home range.
    if (m_pYAxis->m_fHomeMin != m_pYAxis->m_fHomeMax)
    {
        m_pYAxis->m_nState |= CYAxis::kStateOwner0;
        if (m_pYAxis->m_nOptions & CYAxis::kOwnerOption4)
            m_pYAxis->m_nState |= CYAxis::kStateOwner1;
    }

    // An empty strip has its sentinels at both ends. FinishRefresh and RequestRepaint test for
    // them, so they must be set as a pair.
    m_stripLeft = kNoStrip;
    m_stripRight = static_cast<LONG>(0x80000000u);
    SampleWidthForSelected();
    m_cursorOffset = 0;
    m_pendingTimes.RemoveAll();
    UpdateExtraRepaintRect(TRUE);
    m_runFlags |= kFollowNewest;
    m_limitsPresent = 0;
    // Keeps just the shown bit. Whether a limit is valid or comes from a reference is found out
    // again by UpdateAxisRange, so a value from before the rebuild does not count.
    for (BYTE& limit : m_limitSwitches)
        limit &= kLimitShown;
}

// Joins the areas of the tool strip, time box and legend that are shown. If it is switched off or
// nothing is shown, the left edge becomes kNoStrip as the mark for no area.
void CFullGraph::UpdateExtraRepaintRect(BOOL on)
{
    if (!on)
    {
        m_repaintExtra = RECT{kNoStrip, 0, 0, 0};
        return;
    }
    RECT r{0, 0, 0, 0};
    if (m_layoutFlags & kToolStripShown)
        r = Union(r, m_toolStrip);
    if (m_layoutFlags & kTimeBoxShown)
        r = Union(r, m_timeBox);
    if (m_layoutFlags & kLegendShown)
        for (const RECT& line : m_legend)
            r = Union(r, line);
    m_repaintExtra = r.right > r.left ? r : RECT{kNoStrip, 0, 0, 0};
}

void CFullGraph::CalcLimitExtremes()
{
    // With no valid limit the two extremes stay inverted, and a min or max taken against them
    // leaves the axis range unchanged.
    m_limitLow = FLT_MAX;
    m_limitHigh = -FLT_MAX;
    for (int j = 0; j < 4; ++j)
        if (m_limitSwitches[j] & kLimitValid)
        {
            m_limitLow = std::min(m_limitLow, m_limits[j]);
            m_limitHigh = std::max(m_limitHigh, m_limits[j]);
        }
}

void CFullGraph::RequestRepaint()
{
    // If no strip is open, a one pixel wide one just left of the plot is used; an open strip is
    // kept. The flag makes the next Refresh report a repaint even when no sample is due.
    if (m_stripLeft == kNoStrip)
        m_stripLeft = m_plot.left - 2;
    if (m_stripRight == static_cast<LONG>(0x80000000u))
        m_stripRight = m_plot.left - 1;
    m_runFlags |= kStripRepaint;
}

// ---- Value range ----

void CFullGraph::ComputeValueRange(float dmin, float dmax)
{
    // Fits the axis to the data in one of two ways: exactly, or by letting the old range shrink
    // slowly so that the scale does not jump whenever a peak leaves the window.
    CYAxis& axis = *m_pYAxis;
    if (m_exactScale)
    {
        axis.m_fMin = dmin;
        axis.m_fMax = dmax;
    }
    else
    {
        // Each end moves in by at most a tenth of the old range and stops at the data. A range of
        // 0 to 100 with data from 20 to 95 becomes 10 to 95: the top is held by the data, the
        // bottom gives way by 10. The margin is taken before either end changes.
        const float margin = (axis.m_fMax - axis.m_fMin) * 0.1f;
        axis.m_fMax = std::max(axis.m_fMax - margin, dmax);
        axis.m_fMin = std::min(axis.m_fMin + margin, dmin);
    }
    if (axis.m_nState & CYAxis::kStateOwner0)
    {
        axis.m_fMin = std::min(axis.m_fMin, axis.m_fHomeMin);
        axis.m_fMax = std::max(axis.m_fMax, axis.m_fHomeMax);
    }
}

void CFullGraph::WidenByLimits()
{
    if (!m_limitsPresent)
        return;
    m_pYAxis->m_fMin = std::min(m_pYAxis->m_fMin, m_limitLow);
    m_pYAxis->m_fMax = std::max(m_pYAxis->m_fMax, m_limitHigh);
}

void CFullGraph::RebuildExtremes(BOOL)
{
    // Searches the shown samples of all curves again. This is needed after a scroll, since the
    // samples that left may have been the extremes and running minima cannot shrink.
    CYAxis& axis = *m_pYAxis;
    float dmin = FLT_MAX;
    float dmax = -FLT_MAX;
    for (std::size_t c = 0; c < m_values.size(); ++c)
    {
        const int size = m_values[c]->GetSize();
        const DWORD* values = m_values[c]->GetData();
        const BYTE* validity = m_validity[c]->GetData();
        // Walks in time order from the ring start and wraps at the end of the array. Slots beyond
        // the sample count may still hold values from before the window and are left out.
        int position = m_ringStart[c];
        for (int k = 0; k < m_sampleCount[c] && k < size; ++k)
        {
            if (validity[position])
            {
                const float v = std::bit_cast<float>(values[position]);
                dmin = std::min(dmin, v);
                dmax = std::max(dmax, v);
            }
            if (++position == size)
                position = 0;
        }
    }
    // Still inverted means no valid sample was found. The range and kRestartExtremes are then left
    // alone, so the next valid value can still start the range afresh.
    if (dmin > dmax)
        return;
    axis.m_fDataMin = dmin;
    axis.m_fDataMax = dmax;
    if (m_runFlags & kRestartExtremes)
    {
        axis.m_fMin = dmin;
        axis.m_fMax = dmax;
        if (axis.m_nState & CYAxis::kStateOwner0)
        {
            axis.m_fMin = std::min(axis.m_fMin, axis.m_fHomeMin);
            axis.m_fMax = std::max(axis.m_fMax, axis.m_fHomeMax);
        }
    }
    else
    {
        ComputeValueRange(dmin, dmax);
    }
    m_runFlags &= static_cast<BYTE>(~kRestartExtremes);
}

// ---- Limits ----

void CFullGraph::UpdateAxisRange()
{
    // Reads the limits of the current curve's variable and brings them and the home range into the
    // value axis. It leaves kRestartExtremes set, so the first valid sample still starts its own
    // range.
    if (!HasBuffers())
        return;
    CPMaker* current = CurveVariable(m_currentCurve - 1);
    for (int j = 0; j < 4; ++j)
    {
        if (!m_limitSwitches[j] || !current)
            continue;
        // The limit names and the limit parameters run in the same order, so j picks matching
        // entries. A limit with a reference name is only marked here; FetchReferenceLimits reads
        // its value later, with the live samples.
        const char* reference = current->GetText(kLoloName + j);
        if (reference && *reference)
        {
            m_limitSwitches[j] |= kLimitReference;
            continue;
        }
        float value = 0.0f;
        // Non-finite values are refused, as a single one would spoil the minimum and maximum of
        // the axis.
        if (current->GetParamFloatIfValid(CPMaker::kParamLoLo + j, value) && std::isfinite(value))
        {
            m_limits[j] = value;
            m_limitSwitches[j] |= kLimitValid;
            m_limitsPresent = 1;
        }
    }
    CYAxis& axis = *m_pYAxis;
    const BOOL home = (axis.m_nState & CYAxis::kStateOwner0) != 0;
    const BOOL restart = (m_runFlags & kRestartExtremes) != 0;
    if (!m_limitsPresent)
    {
        if (home)
        {
            if (restart)
            {
                axis.m_fMin = axis.m_fHomeMin;
                axis.m_fMax = axis.m_fHomeMax;
            }
            else
            {
                axis.m_fMin = std::min(axis.m_fMin, axis.m_fHomeMin);
                axis.m_fMax = std::max(axis.m_fMax, axis.m_fHomeMax);
            }
        }
    }
    else
    {
        CalcLimitExtremes();
        // After a restart the old range means nothing and is replaced by the limits; otherwise it
        // is only widened, so data already drawn stays inside.
        if (restart)
        {
            axis.m_fMin = m_limitLow;
            axis.m_fMax = m_limitHigh;
        }
        else
        {
            WidenByLimits();
        }
        if (home)
        {
            axis.m_fMin = std::min(axis.m_fMin, axis.m_fHomeMin);
            axis.m_fMax = std::max(axis.m_fMax, axis.m_fHomeMax);
        }
    }
    axis.CalcScale();
}

// Follows limits whose values can change at run time. It returns TRUE only if a limit became valid
// or moved, and ProcessSample then rescales and repaints everything. A limit that cannot be read
// at the moment keeps its last value.
BOOL CFullGraph::FetchReferenceLimits()
{
    if (!((m_limitSwitches[0] | m_limitSwitches[1] | m_limitSwitches[2] | m_limitSwitches[3]) &
          kLimitReference))
        return FALSE;
    CPMaker* current = CurveVariable(m_currentCurve - 1);
    if (!current)
        return FALSE;
    BOOL changed = FALSE;
    for (int j = 0; j < 4; ++j)
    {
        if (!(m_limitSwitches[j] & kLimitReference))
            continue;
        float value = 0.0f;
        if (!current->GetParamFloatIfValid(CPMaker::kParamLoLo + j, value) || !std::isfinite(value))
            continue;
        // The valid bit is tested besides the value because m_limits may still hold a number from
        // before the limit was known, and an equal one would go unnoticed.
        if (!(m_limitSwitches[j] & kLimitValid) || value != m_limits[j])
        {
            m_limits[j] = value;
            m_limitSwitches[j] |= kLimitValid;
            m_limitsPresent = 1;
            changed = TRUE;
        }
    }
    if (changed)
        CalcLimitExtremes();
    return changed;
}

// ---- Sampling ----

void CFullGraph::RestartAt(LONG t, int pending)
{
    // Starts the window anew at t when the gap is too long to bridge. A pending index of 0 or more
    // takes the values from the drag queue, a negative one reads the variables directly.
    const LONGLONG shift = std::max<DWORD>(m_shift, 1);
    m_nextSample = static_cast<DWORD>(NextMultipleAfter(t, m_fastestPeriod));
    m_axisEnd = static_cast<DWORD>((t / shift) * shift + m_span);
    m_pXAxis->m_nBegin = m_axisEnd - m_span;
    m_pXAxis->m_nEnd = m_axisEnd;
    m_pXAxis->CalcScale();
    CYAxis& axis = *m_pYAxis;
    BOOL anyValid = FALSE;
    for (std::size_t c = 0; c < m_values.size(); ++c)
    {
        const int length = m_values[c]->GetSize();
        const LONGLONG period = m_periods[c];
        m_nextTimes[c] = static_cast<LONG>(NextMultipleAfter(t, period));
        m_ringStart[c] = 0;
        // Counts the slots from the window start up to and including the sample at t. With t 145,
        // shift 60 and period 10 the window starts at 120, so 25 / 10 + 1 = 3 slots are used, the
        // value goes to slot 2 for time 140, and the next one is due at 150.
        m_writePos[c] = std::min(static_cast<int>((t % shift) / period + 1), length);
        m_sampleCount[c] = m_writePos[c];
        // Clears the whole ring, so the slots between the window start and t stay gaps and nothing
        // from before the break is drawn in the new window.
        m_validity[c]->FillRange(0, 0, length);
        m_heldValid[c] = 0;
        float value = 0.0f;
        BYTE valid = 0;
        if (pending >= 0)
        {
            valid = m_pendingValidity[c]->GetAt(pending);
            value = std::bit_cast<float>(m_pendingValues[c]->GetAt(pending));
        }
        else if (CArgLFBase* variable = SampledVariable(c))
        {
            value = variable->GetFloat();
            valid = variable->IsValid() ? 1 : 0;
        }
        if (!std::isfinite(value))
            valid = 0;
        // The value's slot must be taken before the write position wraps to 0, or it would become
        // -1 for a full ring.
        const int position = m_writePos[c] - 1;
        m_lastPos[c] = position;
        if (m_writePos[c] >= length)
            m_writePos[c] = 0;
        if (valid)
        {
            m_values[c]->SetAt(position, std::bit_cast<DWORD>(value));
            m_validity[c]->SetAt(position, 1);
            anyValid = TRUE;
            // The first valid value sets both ends and clears the flag, so the other curves in
            // this loop widen the range instead of replacing it again.
            if (m_runFlags & kRestartExtremes)
            {
                axis.m_fDataMin = axis.m_fDataMax = value;
                axis.m_fMin = axis.m_fMax = value;
                m_runFlags &= static_cast<BYTE>(~kRestartExtremes);
            }
            else
            {
                axis.m_fDataMin = std::min(axis.m_fDataMin, value);
                axis.m_fDataMax = std::max(axis.m_fDataMax, value);
            }
        }
    }
    if (anyValid)
    {
        // A fixed home range wins over the data; otherwise the range is fitted to the data
        // extremes.
        if (axis.m_nState & CYAxis::kStateOwner1)
        {
            axis.m_fMin = axis.m_fHomeMin;
            axis.m_fMax = axis.m_fHomeMax;
        }
        else
        {
            ComputeValueRange(axis.m_fDataMin, axis.m_fDataMax);
        }
    }
    WidenByLimits();
    axis.CalcScale();
}

void CFullGraph::ScrollTo(LONG t)
{
    const LONGLONG shift = std::max<DWORD>(m_shift, 1);
    // The number of shift steps that puts the end strictly past t. With an end of 3720 and shift
    // 60, t 3721 needs one step to 3780, while t 3780 needs two, to 3840. The caller must have
    // found t beyond the old end.
    const LONGLONG m = (static_cast<LONGLONG>(t) - m_axisEnd) / shift + 1;
    // The range moves by exactly as many seconds as the rings move their start, so every sample
    // stays drawn at its own time. The axis end stays the range's end: taken to the next whole
    // shift step instead, a span that is no multiple of the step would scroll before the plot is
    // full or let the newest samples overwrite the oldest shown ones.
    m_axisEnd = static_cast<DWORD>(m_axisEnd + m * shift);
    m_pXAxis->m_nBegin = m_axisEnd - m_span;
    m_pXAxis->m_nEnd = m_axisEnd;
    m_pXAxis->CalcScale();
    const auto selected = static_cast<std::size_t>(m_selected);
    if (!(m_runFlags & kFollowNewest))
    {
        // The cursor index counts from the ring start, so it goes back by the samples scrolled out
        // and stays on its own sample: one step of 60 at period 10 takes 6 off. If its sample has
        // left the window, the cursor follows the newest one again.
        m_cursorIndex -= static_cast<int>(shift / m_periods[selected] * m);
        if (m_cursorIndex < 0)
            m_runFlags |= kFollowNewest;
    }
    for (std::size_t c = 0; c < m_values.size(); ++c)
    {
        const int length = m_values[c]->GetSize();
        const LONGLONG advance = shift / m_periods[c] * m;
        m_ringStart[c] = static_cast<int>((m_ringStart[c] + advance) % length);
        // Samples from the new start up to the write position. With 361 slots, write position 5
        // and start 12 the difference is -7, so the count is 354. A difference of 0 is read as a
        // full ring, which requires that the new sample is already stored.
        int count = m_writePos[c] - m_ringStart[c];
        if (count <= 0)
            count += length;
        m_sampleCount[c] = count;
    }
    CYAxis& axis = *m_pYAxis;
    if (axis.m_nState & CYAxis::kStateOwner1)
    {
        axis.m_fMin = axis.m_fHomeMin;
        axis.m_fMax = axis.m_fHomeMax;
    }
    else
    {
        RebuildExtremes(FALSE);
        WidenByLimits();
    }
    axis.CalcScale();
}

// Stores one sample time t for all curves due, then scrolls or rescales as needed and adds the
// changed area to band. A pending index of 0 or more reads the drag queue, -1 the variables. What
// it returns tells whether t was used at all.
CFullGraph::SampleStep CFullGraph::ProcessSample(LONG t, int pending, BOOL live, BOOL& anyChange, RECT& band,
                                                 BOOL last)
{
    // Nothing is done before the next sample time of the fastest curve, nor after the end of the
    // window while the history copies are in place.
    if (static_cast<LONGLONG>(t) < static_cast<LONGLONG>(m_nextSample) ||
        ((m_runFlags & kHistoryCopies) &&
         static_cast<LONGLONG>(t) > static_cast<LONGLONG>(m_historyStart) + m_span))
        return SampleStep::skipped;
    BOOL limitChanged = FALSE;
    // Samples from the queue do not read the limits, which belong to the present and not to the
    // queued time.
    if (live)
        limitChanged = FetchReferenceLimits();
    const RECT whole = m_rect;
    // A gap longer than the span: everything before it is gone.
    if ((static_cast<LONGLONG>(t) - m_nextSample) / m_fastestPeriod > m_fastestCount)
    {
        RestartAt(t, pending);
        band = whole;
        if (last)
            m_runFlags |= kFollowNewest;
        anyChange = TRUE;
        return SampleStep::changed;
    }
    // Counted from t and not from the time that was due, so a late cycle leaves no backlog: due at
    // 130 with period 10 but handled at 147, the next sample is at 150.
    m_nextSample = static_cast<DWORD>(NextMultipleAfter(t, m_fastestPeriod));
    const std::size_t n = m_values.size();
    // The pixel of each curve's newest sample before this one, for the repaint band.
    LONG bandLeft = INT_MAX;
    // Stays at its start value until the counts have grown, because the right edge belongs to the
    // samples after this step and the left edge to those before it.
    LONG bandRight = INT_MIN;
    // Curves of one period and sample count share their pixel: asked once.
    int memoPeriod = -1;
    int memoIndex = -1;
    LONG memoPixel = 0;
    auto pixelOf = [&](std::size_t c, int index) {
        index = std::max(index, 0);
        if (m_periods[c] != memoPeriod || index != memoIndex)
        {
            memoPeriod = m_periods[c];
            memoIndex = index;
            memoPixel = m_plot.left + m_pXAxis->TimeToPixel(index, static_cast<unsigned>(memoPeriod));
        }
        return memoPixel;
    };
    for (std::size_t c = 0; c < n; ++c)
    {
        float value = 0.0f;
        BYTE valid = 0;
        if (pending >= 0)
        {
            valid = m_pendingValidity[c]->GetAt(pending);
            value = std::bit_cast<float>(m_pendingValues[c]->GetAt(pending));
        }
        else if (CArgLFBase* variable = SampledVariable(c))
        {
            value = variable->GetFloat();
            valid = variable->IsValid() ? 1 : 0;
        }
        if (!std::isfinite(value))
            valid = 0;
        const BOOL hold = (m_curves.GetAt(static_cast<int>(c)) & kCurveHold) != 0;
        // A slower curve is not due in this cycle. In hold mode its latest valid value is still
        // remembered, to be stored when its own sample time comes.
        if (t < m_nextTimes[c])
        {
            if (hold && valid)
            {
                m_held[c] = value;
                m_heldValid[c] = 1;
            }
            continue;
        }
        // The pixel is asked before the sample count grows, as the line to the new sample starts
        // here. The 6 pixels leave room around the point.
        bandLeft = std::min(bandLeft, pixelOf(c, m_sampleCount[c] - 1) - 6);
        const int length = m_values[c]->GetSize();
        // Whole periods passed without a sample. Due at 130 with period 10 and handled at 155
        // makes two missed, 130 and 140, and the value goes to the slot for 150. The cap at the
        // ring length keeps the fills below inside the arrays.
        const LONGLONG missed =
            std::min<LONGLONG>((static_cast<LONGLONG>(t) - m_nextTimes[c]) / m_periods[c], length);
        const int s = static_cast<int>(missed);
        if (s > 0)
        {
            // The fill is split where the ring ends: 5 missed from position 358 of 361 clear three
            // slots at the end and two at the beginning.
            const int first = std::min(s, length - m_writePos[c]);
            m_validity[c]->FillRange(m_writePos[c], 0, first);
            m_validity[c]->FillRange(0, 0, s - first);
            m_writePos[c] = (m_writePos[c] + s) % length;
            // A value held from before the gap belongs to one of the missed times and must not
            // appear after it.
            m_heldValid[c] = 0;
        }
        const int position = m_writePos[c];
        // On time means that t is exactly the slot's time. A later t belongs partly to the next
        // slot, which matters in hold mode alone.
        const BOOL onTime = t == m_nextTimes[c];
        if (hold)
        {
            // In hold mode a slot gets the last valid value seen up to its time. With a slot due
            // at 130 and cycles at 128 and 133, the value of 128 goes into the slot for 130 and
            // that of 133 is held for the slot at 140. A value that is exactly on time is stored
            // directly.
            if (valid && onTime)
            {
                m_held[c] = value;
                m_heldValid[c] = 1;
            }
            if (m_heldValid[c])
            {
                m_values[c]->SetAt(position, std::bit_cast<DWORD>(m_held[c]));
                m_validity[c]->SetAt(position, 1);
            }
            else
            {
                // Nothing valid was seen since the last slot, so this one becomes a gap instead of
                // repeating an older value.
                m_validity[c]->SetAt(position, 0);
            }
            // Must follow the store above, or the late value would be written into the slot it
            // came too late for. In the other case the held value is used up and cleared.
            if (valid && !onTime)
            {
                m_held[c] = value;
                m_heldValid[c] = 1;
            }
            else
            {
                m_heldValid[c] = 0;
            }
        }
        else if (valid)
        {
            m_values[c]->SetAt(position, std::bit_cast<DWORD>(value));
            m_validity[c]->SetAt(position, 1);
        }
        else
        {
            m_validity[c]->SetAt(position, 0);
        }
        m_lastPos[c] = position;
        m_writePos[c] = position + 1 == length ? 0 : position + 1;
        // The missed slots count too, since they take up time on the axis; a full ring stays at
        // its length.
        m_sampleCount[c] = std::min(m_sampleCount[c] + s + 1, length);
        m_nextTimes[c] = static_cast<LONG>(NextMultipleAfter(t, m_periods[c]));
    }
    anyChange = TRUE;

    CYAxis& axis = *m_pYAxis;
    // Comes after the storing because ScrollTo derives the sample counts from the write positions
    // and rebuilds the extremes from the rings. The whole picture has moved, so the band is the
    // full rectangle.
    if (static_cast<LONGLONG>(t) > static_cast<LONGLONG>(m_axisEnd))
    {
        ScrollTo(t);
        band = whole;
        return SampleStep::changed;
    }

    BOOL redivide = limitChanged;
    BOOL anyValid = FALSE;
    for (std::size_t c = 0; c < n; ++c)
    {
        // Looks at the newest slot of each curve only; a gap there has no value to widen the range
        // with.
        if (m_sampleCount[c] <= 0 || !m_validity[c]->GetAt(m_lastPos[c]))
            continue;
        const float v = std::bit_cast<float>(m_values[c]->GetAt(m_lastPos[c]));
        anyValid = TRUE;
        // The first valid value after a restart sets the range, unless the home range is fixed.
        // The flag is cleared at once, so further curves in the same pass go through the widening
        // below.
        if (m_runFlags & kRestartExtremes)
        {
            if (axis.m_nState & CYAxis::kStateOwner1)
            {
                axis.m_fMin = axis.m_fHomeMin;
                axis.m_fMax = axis.m_fHomeMax;
            }
            else
            {
                axis.m_fDataMin = axis.m_fDataMax = v;
                axis.m_fMin = axis.m_fMax = v;
                if (axis.m_nState & CYAxis::kStateOwner0)
                {
                    axis.m_fMin = std::min(axis.m_fMin, axis.m_fHomeMin);
                    axis.m_fMax = std::max(axis.m_fMax, axis.m_fHomeMax);
                }
            }
            axis.CalcScale();
            redivide = TRUE;
            m_runFlags &= static_cast<BYTE>(~kRestartExtremes);
            continue;
        }
        // Asked before the range is widened: afterwards it is never a single value.
        const BOOL single = axis.m_fMin == axis.m_fMax;
        if (v < axis.m_fDataMin)
        {
            axis.m_fDataMin = v;
            if (v < axis.m_fMin)
                axis.m_fMin = v;
            // The scale is divided again only if the value lies outside the drawn axis from
            // m_fLowest to m_fHighest, or if the range had no height. A new extreme within the
            // drawn axis thus does not cost a full repaint.
            if (single || v < axis.m_fLowest)
                redivide = TRUE;
        }
        if (v > axis.m_fDataMax)
        {
            axis.m_fDataMax = v;
            if (v > axis.m_fMax)
                axis.m_fMax = v;
            if (single || v > axis.m_fHighest)
                redivide = TRUE;
        }
    }
    if (anyValid)
        WidenByLimits();
    if (redivide)
    {
        // The widening above also moved a fixed range, so the home range is put back before the
        // scale is computed.
        if (axis.m_nState & CYAxis::kStateOwner1)
        {
            axis.m_fMin = axis.m_fHomeMin;
            axis.m_fMax = axis.m_fHomeMax;
        }
        axis.CalcScale();
        band = whole;
    }
    else if (bandLeft != INT_MAX)
    {
        // The counts have grown by now, so this is the pixel of each curve's newest sample after
        // the step.
        for (std::size_t c = 0; c < n; ++c)
            bandRight = std::max(bandRight, pixelOf(c, m_sampleCount[c] - 1) + 6);
        const RECT strip{std::clamp(bandLeft, m_plot.left, m_plot.right), m_plot.top,
                         std::clamp(bandRight, m_plot.left, m_plot.right), m_plot.bottom + 1};
        // Joined and not assigned: when a queue is replayed, several samples add their strips to
        // the same band.
        band = Union(band, strip);
    }
    return SampleStep::changed;
}

void CFullGraph::FinishRefresh(BOOL changed, BOOL pending)
{
    // Brings cursor, repaint strip and queue in line after samples were stored. Without a change
    // it does nothing, and the queue is then kept as well.
    if (changed)
    {
        const auto selected = static_cast<std::size_t>(m_selected);
        if (m_runFlags & kFollowNewest)
            m_cursorIndex = m_sampleCount[selected] - 1;
        // Computed again even for an unmoved cursor, because a scroll or a new scale can put the
        // same sample at another pixel.
        m_cursorOffset =
            m_pXAxis->TimeToPixel(std::max(m_cursorIndex, 0), static_cast<unsigned>(m_periods[selected]));
        // A strip still open from earlier is joined to the new band, so an area requested before
        // is not lost.
        if (m_stripLeft != kNoStrip)
        {
            m_repaint.left = std::min(m_repaint.left, m_stripLeft);
            m_repaint.right = std::max(m_repaint.right, m_stripRight);
        }
        m_stripLeft = m_repaint.left;
        m_stripRight = m_repaint.right;
        if (pending)
        {
            // Index k means the same sample in values, validity and times, so the three are
            // emptied together.
            for (std::size_t c = 0; c < m_pendingValues.size(); ++c)
            {
                m_pendingValues[c]->RemoveAll();
                m_pendingValidity[c]->RemoveAll();
            }
            m_pendingTimes.RemoveAll();
        }
        // The requested strip is part of m_repaint now; leaving the flag set would make the next
        // Refresh repaint it again.
        m_runFlags &= static_cast<BYTE>(~kStripRepaint);
    }
}

// The library manager loads nothing: its build has its own refresh (korvolib/objects).
#ifndef KORVO_LIBRARY_BUILD
BOOL CFullGraph::Refresh()
{
    // The step for one run cycle. TRUE tells the caller that m_repaint holds an area to draw;
    // FALSE means there is nothing to draw, also when a sample was merely queued.
    if (!HasBuffers())
        return FALSE;
    if ((m_runFlags & kPressed) && m_operation == kOpCursor)
    {
        // A cursor drag: the samples wait in the queue.
        if (m_runFlags & kFrozen)
            return FALSE;
        const LONG t = LiveTime();
        const int queued = m_pendingTimes.GetSize();
        // The queue's own next time: the first sample after the newest queued one.
        const LONGLONG due =
            queued > 0
                ? NextMultipleAfter(static_cast<LONG>(m_pendingTimes.GetAt(queued - 1)), m_fastestPeriod)
                : static_cast<LONGLONG>(m_nextSample);
        // A sample is not queued after the history window has ended, before it is due, or when the
        // queue is full. Times dropped for a full queue turn up as missed slots once sampling goes
        // on.
        if (((m_runFlags & kHistoryCopies) &&
             static_cast<LONGLONG>(t) > static_cast<LONGLONG>(m_historyStart) + m_span) ||
            t < due || queued >= kMaxPending)
            return FALSE;
        for (std::size_t c = 0; c < m_values.size(); ++c)
        {
            float value = 0.0f;
            BYTE valid = 0;
            if (CArgLFBase* variable = SampledVariable(c))
            {
                value = variable->GetFloat();
                valid = variable->IsValid() && std::isfinite(value) ? 1 : 0;
            }
            // An invalid value is added as well, because each curve's queue must stay as long as
            // m_pendingTimes for the indexes to match.
            m_pendingValues[c]->Add(std::bit_cast<DWORD>(value));
            m_pendingValidity[c]->Add(valid);
        }
        m_pendingTimes.Add(static_cast<DWORD>(t));
        return FALSE;
    }

    m_repaint = RECT{0, 0, 0, 0};
    m_repaintClip = RECT{0, 0, 0, 0};
    BOOL changed = FALSE;
    const int queued = m_pendingTimes.GetSize();
    if (!(m_runFlags & kFrozen))
    {
        BOOL ended = FALSE;
        // The queue is replayed oldest first and before the live sample, since the rings can only
        // move forward in time.
        for (int k = 0; k < queued && !ended; ++k)
        {
            const SampleStep step = ProcessSample(static_cast<LONG>(m_pendingTimes.GetAt(k)), k, FALSE,
                                                  changed, m_repaint, FALSE);
            // A queued time that is skipped before anything was stored is passed over; one skipped
            // after a change ends the replay and leaves out the live sample too.
            ended = step == SampleStep::skipped && changed;
        }
        if (!ended)
            ProcessSample(LiveTime(), -1, TRUE, changed, m_repaint, TRUE);
    }
    FinishRefresh(changed, queued > 0);
    if (changed)
        return TRUE;
    // No new sample, but a strip was requested: it is reported once at the full height of the
    // graph. This is reached while frozen too, so a loaded past window still gets drawn.
    if (m_runFlags & kStripRepaint)
    {
        m_repaint = RECT{m_stripLeft, m_rect.top, m_stripRight, m_rect.bottom + 1};
        m_runFlags &= static_cast<BYTE>(~kStripRepaint);
        return TRUE;
    }
    return FALSE;
}
#endif

// ---- What the archive's replay asks ----

LONG CFullGraph::GetLastSampleTime()
{
    // The value is the time at which the fastest curve's next sample is due, not the time of a
    // sample already stored.
    return static_cast<LONG>(m_nextSample);
}

LONG CFullGraph::GetSampleLag()
{
    return m_lag;
}

LONG CFullGraph::GetSampleInterval()
{
    // At least 1, so that stepping by the interval always moves forward.
    return std::max(m_fastestPeriod, 1);
}

void CFullGraph::TakeSample()
{
    if (!HasBuffers())
        return;
    // The replay's sample: at the fastest curve's next sample time, whatever the page shows.
    BOOL changed = FALSE;
    RECT band{0, 0, 0, 0};
    // Taking exactly the due time makes the sample on time for the fastest curve and rules out the
    // restart after a gap. The caller advances the graph by one step with each call.
    const LONG t = static_cast<LONG>(m_nextSample);
    // A time past the history window stores nothing, but the next time still moves on; otherwise
    // each further call would ask for the same time.
    if (ProcessSample(t, -1, FALSE, changed, band, TRUE) == SampleStep::skipped)
        m_nextSample = static_cast<DWORD>(NextMultipleAfter(t, m_fastestPeriod));
    if (changed && (m_runFlags & kFollowNewest))
        m_cursorIndex = m_sampleCount[static_cast<std::size_t>(m_selected)] - 1;
}

BOOL CFullGraph::HasHistoryOption()
{
    return (m_options & kHistoryAtStart) != 0;
}

LONG CFullGraph::GetHistorySpan()
{
    return static_cast<LONG>(m_span);
}

// ---- History ----

void CFullGraph::ReleaseHistoryVariables()
{
    // Puts the original variables back into the argument slots and deletes the copies. Without
    // copies in place it does nothing, so it can be called at any time.
    if (!(m_runFlags & kHistoryCopies))
        return;
    // Every slot is compared, because curves showing the same variable share one copy. This has to
    // come before the deletion, or slots would point to deleted objects.
    for (CArgLFBase*& slot : m_vars)
        for (const auto& [copy, origin] : m_historyOrigins)
            if (slot == copy)
                slot = origin;
    for (const auto& entry : m_historyOrigins)
        delete entry.first;
    // These three lists hold pointers to the copies just deleted and must not keep them.
    m_historyOrigins.clear();
    m_history1.clear();
    m_history2.clear();
    m_runFlags &= static_cast<BYTE>(~kHistoryCopies);
}

// Puts working copies in place of the variables, so archive values are loaded without touching the
// running ones, then requests the window from the archive. With live set the originals return at
// the end, and the rings go on with current values.
void CFullGraph::LoadHistory(GraphTimeSource* source, BOOL fetch, BOOL live)
{
    // A second call while copies are in place uses them again; copying once more would make copies
    // of copies and lose the way back to the originals.
    if (!(m_runFlags & kHistoryCopies))
    {
        std::map<std::string, CPMakerExtend*> byName;
        for (std::size_t slot = 1; slot < m_vars.size(); ++slot)
        {
            auto* variable = dynamic_cast<CPMaker*>(m_vars[slot]);
            if (!variable)
                continue;
            // One copy per variable name: two curves of the same variable get the same copy, and
            // it is created, listed and later deleted once.
            auto [at, added] = byName.try_emplace(std::string(variable->GetNameText()), nullptr);
            if (added)
            {
                at->second = new CPMakerExtend(*variable, nullptr);
                at->second->PrepareAsWorkingCopy(0);
                // The pair remembers which original belongs to the copy, for
                // ReleaseHistoryVariables. The Dearch flag decides the list: m_history1 is what
                // the archive is asked for, m_history2 is not.
                m_historyOrigins.emplace_back(at->second, variable);
                (variable->Flags.Dearch ? m_history1 : m_history2).push_back(at->second);
            }
            m_vars[slot] = at->second;
        }
        m_runFlags |= kHistoryCopies;
    }
    CPSortObArray requested;
    for (CPMaker* copy : m_history1)
        requested.Add(copy);
    requested.Sort();
    // m_history1 takes over the sorted order, so an index into the request's list means the same
    // variable in both.
    for (int i = 0; i < requested.GetSize(); ++i)
        m_history1[static_cast<std::size_t>(i)] = requested.GetVariable(i);
    ArchiveRetrieval* retrieval = CSeam<ArchiveRetrieval>::Get();
    // If nothing is to be fetched or there is no retrieval service, the copies are still in place
    // but the archive is not asked.
    if (fetch && retrieval)
    {
        ArchiveRetrievalRequest request;
        request.parent = AfxGetMainWnd();
        request.requested = &requested;
        request.graphs = {this};
        request.start = static_cast<LONG>(m_historyStart);
        request.end = static_cast<LONG>(m_historyStart + m_span);
        // The request carries the window's first and last day as year, month and day besides the
        // plain times.
        const CTime first(static_cast<LONGLONG>(request.start));
        const CTime last(static_cast<LONGLONG>(request.end));
        request.startYear = first.GetYear();
        request.startMonth = first.GetMonth();
        request.startDay = first.GetDay();
        request.endYear = last.GetYear();
        request.endMonth = last.GetMonth();
        request.endDay = last.GetDay();
        request.mode = ArchiveRetrievalRequest::kModeGraph;
        request.timeVariable = source ? source->GetGraphTimeVariable() : nullptr;
        request.useDatabase = retrieval->IsDatabaseHistoryOn();
        request.extendToNow = live;
        retrieval->DearchiveValues(request);
    }
    // Emptied before the copies it points to may be deleted.
    requested.RemoveAll();
    if (live)
        ReleaseHistoryVariables();
}

// Rebuilds the graph on the window at m_historyStart and fills it from the archive if a history
// source is switched on. With live set it then goes on sampling; otherwise the picture stands
// still.
void CFullGraph::ShowHistoryAt(BOOL live)
{
    ClearBuffers();
    ArchiveRetrieval* retrieval = CSeam<ArchiveRetrieval>::Get();
    const BOOL fetch = retrieval && (retrieval->IsHistoryOn() || retrieval->IsDatabaseHistoryOn());
    // A local time source that stands at the window start, so that InitBuffers lays the rings and
    // the axis there instead of at the present time.
    CGraphOwnTime window(static_cast<LONG>(m_historyStart));
    GraphTimeSource* saved = m_pTimeSource;
    InitBuffers(&window);
    // Not frozen while loading; the flag is set again below if the window is to stand still.
    m_runFlags &= static_cast<BYTE>(~kFrozen);
    LoadHistory(&window, fetch, live);
    // The whole width is marked, so the next Refresh draws the loaded window even if it takes no
    // sample.
    m_stripLeft = m_rect.left;
    m_stripRight = m_rect.right;
    m_runFlags |= kStripRepaint;
    if (!live)
        m_runFlags |= kFrozen;
    // InitBuffers dropped the limits and their valid bits, so they are read again here.
    UpdateAxisRange();
    // InitBuffers left m_pTimeSource pointing to the local window object. The former source has to
    // be back before that object goes out of scope.
    m_pTimeSource = saved;
}
