// Fitting span, interval and shift step of a trend to each other.
#include "korvo/objects/GraphTimes.h"

#include <algorithm>

const unsigned kGraphIntervals[kGraphIntervalCount] = {
    1, 2, 3, 5, 10, 15, 20, 30, 60, 120, 180, 300, 600, 900, 1200, 1800, 3600, 7200, 18000, 21600, 36000};

namespace
{
// The shift step within half the span and not below the interval; step and span in whole
// intervals. An interval of 0 is no interval: it becomes 1 second.
void FitShift(unsigned& span, unsigned& interval, unsigned& shift)
{
    if (interval == 0)
        interval = 1;
    if (span < 2ull * shift)
        shift = span / 2;
    if (shift < interval)
        shift = interval;
    shift -= shift % interval;
    span -= span % interval;
}
} // namespace

void FitGraphInterval(unsigned& span, unsigned& interval, unsigned& shift, unsigned maxSamples)
{
    const unsigned samples = std::max(maxSamples, 1u);
    if (static_cast<unsigned long long>(interval) * samples < span)
    {
        const unsigned needed = span / samples + (span % samples != 0 ? 1 : 0);
        interval = needed;
        for (unsigned candidate : kGraphIntervals)
            if (candidate >= needed)
            {
                interval = candidate;
                break;
            }
    }
    else if (span < 10ull * interval)
    {
        const unsigned most = span / 10;
        // A span under ten seconds still gets the finest interval.
        interval = kGraphIntervals[0];
        for (unsigned candidate : kGraphIntervals)
            if (candidate <= most)
                interval = candidate;
    }
    FitShift(span, interval, shift);
}

void FitGraphTimeSpan(unsigned& span, unsigned& interval, unsigned& shift, unsigned maxSamples)
{
    if (interval == 0)
        interval = 1;
    const unsigned long long most = static_cast<unsigned long long>(interval) * std::max(maxSamples, 1u);
    const unsigned long long least = 10ull * interval;
    unsigned long long fitted = std::min<unsigned long long>(span, most);
    fitted = std::max(fitted, least);
    span = static_cast<unsigned>(std::min<unsigned long long>(fitted, 0xFFFFFFFFull));
    FitShift(span, interval, shift);
}

void AlignGraphTimes(unsigned& time, unsigned& interval, unsigned& span)
{
    if (span < interval)
        interval = span;
    // Nothing divides by an interval of 0.
    if (interval == 0)
        return;
    span -= span % interval;
    time -= time % interval;
}
