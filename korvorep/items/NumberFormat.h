// The number formatting that every value-like report field shares: a long value in decimal
// (at least `digits` digits) or hexadecimal with an "H" behind it, a float value with fixed
// decimals or in general notation, or either by the field's display mask.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

struct NumberFormat
{
    LONG digits = 0;
    LONG decimals = 0;
    LONG altFormat = 0;
    LONG useMask = 0;
    CString mask;
};

// widenForSign: a negative decimal value with a digit count keeps its digits beside the sign
// (the count is one more).
CString FormatLongNumber(LONG value, const NumberFormat& format, BOOL widenForSign);
CString FormatFloatNumber(float value, const NumberFormat& format);
