/*
 * Computes centring shifts, common sizes and even spacing from plain edge values, with no state
 * kept between calls. Mean sizes and distribution gaps both pass through RoundHalf, so the
 * caller's mode decides where a half goes. Distribution orders indices, not spans, and stores each
 * shift under the item's own index.
 */
#include "korvo/util/LayoutArrange.h"

#include <algorithm>
#include <cmath>
#include <numeric>

LONG RoundHalf(double value, HalfRounding rounding)
{
    if (rounding == HalfRounding::AwayFromZero)
        return static_cast<LONG>(std::lround(value));
    // The cast cuts toward zero: 2.5 becomes 3, but -2.5 becomes -2 where lround gives -3.
    return static_cast<LONG>(value + 0.5);
}

LONG CentreOffset(AxisSpan frame, AxisSpan selection)
{
    return (frame.high - frame.low) / 2 - (selection.high - selection.low) / 2 - selection.low + frame.low;
}

std::optional<LONG> MeanExtent(const std::vector<LONG>& extents, HalfRounding rounding)
{
    if (extents.empty())
        return std::nullopt;
    const double sum = std::accumulate(extents.begin(), extents.end(), 0.0);
    return RoundHalf(sum / static_cast<double>(extents.size()), rounding);
}

std::optional<std::vector<LONG>> DistributeShifts(const std::vector<AxisSpan>& spans, CentreTies ties,
                                                  HalfRounding rounding)
{
    std::vector<LONG> shifts(spans.size(), 0);
    if (spans.size() < 2)
        return shifts;
    auto centre = [&](std::size_t i) { return spans[i].low + (spans[i].high - spans[i].low) / 2; };
    std::vector<std::size_t> order(spans.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Centres 5, 5, 3 show the tie modes: the swap yields third, second, first; the rotation
    // yields third, first, second.
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
    {
        std::size_t smallest = i;
        for (std::size_t j = i + 1; j < order.size(); ++j)
        {
            if (centre(order[j]) < centre(order[smallest]))
                smallest = j;
        }
        if (ties == CentreTies::SwapIntoPlace)
            std::swap(order[i], order[smallest]);
        else
            std::rotate(order.begin() + static_cast<long>(i), order.begin() + static_cast<long>(smallest),
                        order.begin() + static_cast<long>(smallest) + 1);
    }
    const LONG start = spans[order.front()].low;
    const LONG end = spans[order.back()].high;
    long long sum = 0;
    for (const AxisSpan& span : spans)
    {
        // The first item by centre need not have the lowest edge: with 40..50 and 0..100 the start
        // is 40, and the wide span sticks out.
        if (span.low < start || span.high > end)
            return std::nullopt;
        sum += span.high - span.low;
    }
    // Overlapping items make the gap negative. Spans 0..10, 20..30 and 50..60 leave 60 - 30 = 30
    // units, a gap of 15 and shifts 0, 5, 0.
    const LONG gap =
        RoundHalf(static_cast<double>(end - start - sum) / static_cast<double>(spans.size() - 1), rounding);
    LONG position = spans[order.front()].high + gap;
    for (std::size_t i = 1; i < order.size(); ++i)
    {
        const AxisSpan& span = spans[order[i]];
        shifts[order[i]] = position - span.low;
        position += span.high - span.low + gap;
    }
    return shifts;
}
