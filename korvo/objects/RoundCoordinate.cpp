/*
 * Rounds a double to a LONG with halves going away from zero, so 2.5 gives 3 and -2.5 gives -3;
 * NaN gives 0, and values out of range stop at the int limits, because casting them would be
 * undefined.
 */
#include "korvo/objects/detail/RoundCoordinate.h"

#include <climits>
#include <cmath>

LONG RoundCoordinate(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = value < 0 ? value - 0.5 : value + 0.5;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<LONG>(rounded);
}
