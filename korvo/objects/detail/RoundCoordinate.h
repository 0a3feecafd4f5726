// The one rounding of the instruments' computed coordinates and angles: half away from zero,
// and always a finite 32-bit value, whatever a stored range or a delivered value makes of the
// arithmetic before it.
#pragma once

#include "platform/base/Types.h"

// 0.5 added to a positive value, subtracted from a negative one, the fraction dropped; a value
// beyond the 32-bit range gives its nearer end, a value that is no number gives 0.
LONG RoundCoordinate(double value);
