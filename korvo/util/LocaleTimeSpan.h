// CLocaleTimeSpan: a duration formatted and parsed with the regional time separator.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Time.h"

class CLocaleTimeSpan : public CTimeSpan
{
public:
    CLocaleTimeSpan() = default;
    CLocaleTimeSpan(LONGLONG seconds) : CTimeSpan(seconds) {}
    CLocaleTimeSpan(const CTimeSpan& span) : CTimeSpan(span) {}

    // strftime with the span's seconds, minutes and hours (hours modulo 24 unless allHours;
    // every other field 0); a negative span is its absolute value behind "-". "" when the
    // result is empty.
    CString Format(const char* format, BOOL allHours) const;
    CString FormatTime(BOOL minutes, BOOL seconds, BOOL allHours) const;
    // The whole days, toward zero.
    CString FormatDays() const;
    // "days-" when asked, then the time.
    CString FormatSpan(BOOL days, BOOL minutes, BOOL seconds, BOOL allHours) const;

    // Reads days (when asked), hours, minutes and seconds: every non-digit separates
    // numbers; with fromRight they fill the places from the right. FALSE, with the value
    // unchanged, when there is no number or the span does not fit 32 bits.
    BOOL ParseSpan(const char* text, BOOL days, BOOL minutes, BOOL seconds, BOOL fromRight);
};
