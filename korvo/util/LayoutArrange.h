// The arithmetic of the layout editors' arrange commands beside the alignment (Alignment.h):
// centre in the page or item, same size and distribute. Each works on one axis at a time, on
// the low and high edges of rectangles in design units; the editors move their items by what
// comes back.
#pragma once

#include "platform/base/Types.h"

#include <optional>
#include <vector>

// The edges of a rectangle on one axis: left and right, or top and bottom.
struct AxisSpan
{
    LONG low = 0;
    LONG high = 0;
};

// How a mean becomes whole units. The page editor rounds half away from zero; the library and
// report editors add a half and cut toward zero, which makes a negative half one larger.
enum class HalfRounding
{
    AddHalfCut,
    AwayFromZero,
};

LONG RoundHalf(double value, HalfRounding rounding);

// The shift that centres the selection in the frame (the page or the item). The halved widths
// are cut toward zero, the frame's and the selection's apart, as the stored layouts were made.
LONG CentreOffset(AxisSpan frame, AxisSpan selection);

// The common extent of "same size": the mean of the extents that count on the axis, rounded;
// none when nothing counts (the axis is left as it is).
std::optional<LONG> MeanExtent(const std::vector<LONG>& extents, HalfRounding rounding);

// How distribute orders items whose centres are equal: the page editor keeps them in selection
// order; the library and report editors swap the smallest into place, which can change it.
enum class CentreTies
{
    SwapIntoPlace,
    KeepSelectionOrder,
};

// Distribute: the shift of each item (in the order given) along the axis. Ordered by centre,
// the first item stays and each next one follows the one before it after an equal gap, so the
// last one ends near where the last one by centre ended. None when an item sticks out before
// the first one's low edge or past the last one's high edge: nothing is to move.
std::optional<std::vector<LONG>> DistributeShifts(const std::vector<AxisSpan>& spans, CentreTies ties,
                                                  HalfRounding rounding);
