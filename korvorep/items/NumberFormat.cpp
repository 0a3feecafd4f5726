// Shared number formatting of the value-like report fields.
#include "korvorep/items/NumberFormat.h"

#include "korvorep/core/ItemServices.h"

#include <algorithm>

namespace
{
constexpr LONG kMaxDigits = 32;
constexpr LONG kMaxDecimals = 20;
} // namespace

CString FormatLongNumber(LONG value, const NumberFormat& f, BOOL widenForSign)
{
    CString text;
    if (f.useMask)
    {
        FormatLongToString(text, value, f.mask);
        return text;
    }
    // A stored count outside the dialog's range is held to it, so that no format misreads it.
    const LONG digits = std::clamp<LONG>(f.digits, 0, kMaxDigits);
    CString format;
    if (f.altFormat)
    {
        if (digits == 0)
            format = "%lXH";
        else
            format.Format("%%0%dlXH", static_cast<int>(digits));
    }
    else if (digits == 0)
        format = "%ld";
    else
    {
        // The width counts the sign.
        const LONG width = widenForSign && value < 0 ? digits + 1 : digits;
        format.Format("%%0%dld", static_cast<int>(width));
    }
    text.Format(format, value);
    return text;
}

CString FormatFloatNumber(float value, const NumberFormat& f)
{
    CString text;
    if (f.useMask)
    {
        FormatDoubleToString(text, static_cast<double>(value), f.mask);
        return text;
    }
    const LONG decimals = std::clamp<LONG>(f.decimals, 0, kMaxDecimals);
    CString format;
    format.Format(f.altFormat ? "%%.%dg" : "%%.%df", static_cast<int>(decimals));
    text.Format(format, static_cast<double>(value));
    return text;
}
