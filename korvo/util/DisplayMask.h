// Display masks of long and float values (the masks of dynamic text objects), and masks that
// are time formats instead.
//
// Long masks: '#' a digit place, '0' a digit place that shows 0 when the digits are used up,
// '*' a place that swallows a digit, 'x' and 'X' digit places in hexadecimal (lower- or
// upper-case letters, no sign), '+' and '-' sign places; double-quoted text ("" inside for
// one quote) and every other character are copied. The digits fill the places from the right;
// digits left over go in front of the leftmost place.
//
// Float masks add the decimal separator (the first '.' or ','), an exponent letter 'E'/'e'
// (scientific) or 'K'/'k' (engineering, with a unit prefix) followed by digit places of the
// exponent, and '_', a blank in the exponent part.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// With asTime (and not prepareOnly) the mask is a prepared time format and the value a time.
// With prepareOnly the result is the time format of a mask without digit places, or "" for a
// numeric mask; callers keep it and pass it later with asTime.
void FormatLongByMask(CString& out, const char* mask, LONG value, BOOL asTime, BOOL prepareOnly);
void FormatFloatByMask(CString& out, const char* mask, double value);
