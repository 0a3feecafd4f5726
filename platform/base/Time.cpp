// CTime and CTimeSpan over the configured zone, the process's clock and our own strftime.
#include "platform/base/Time.h"

#include "platform/base/Archive.h"
#include "platform/base/Clock.h"
#include "platform/base/Strftime.h"
#include "platform/base/TimeZone.h"

#include <climits>
#include <cstdio>

namespace
{
constexpr LONGLONG kFileTimeUnitsPerSecond = 10000000;
constexpr LONGLONG kFileTimeEpochSeconds = 11644473600LL; // 1601-01-01 to 1970-01-01

// A time that cannot be formed comes back as -1, which is also the value of 1969-12-31 23:59:59
// universal, so a caller cannot tell the two apart. Year and month are merely shifted to the bases
// of struct tm; month 13 of 2024 goes in as tm_mon 12 and is carried to January 2025 by the
// conversion.
LONGLONG FromLocalFields(int year, int month, int day, int hour, int minute, int second, int nDST)
{
    tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = nDST;
    return ConfiguredMakeTime(fields).value_or(-1);
}

// A null `t` is how a failed GetLocalTm or GetGmtTm arrives here, so Format and FormatGmt pass its
// result on without testing it.
CString FormatTm(const char* format, const struct tm* t)
{
    std::string text;
    if (!t || !StrftimeToString(text, format, *t))
        return CString();
    return CString(std::move(text));
}

// Has to run before the value is cast and written: the throw then leaves nothing of it in the
// archive, and the narrowing cast cannot lose bits.
void CheckStoredRange(CArchive& ar, LONGLONG value)
{
    if (value < INT32_MIN || value > INT32_MAX)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
}
} // namespace

// ---- CTimeSpan ----

CTimeSpan::CTimeSpan(LONG days, int hours, int minutes, int seconds)
    : m_timeSpan(((static_cast<LONGLONG>(days) * 24 + hours) * 60 + minutes) * 60 + seconds)
{}

CString CTimeSpan::Format(const char* format) const
{
    CString result;
    if (!format)
        return result;
    for (const char* p = format; *p != '\0'; ++p)
    {
        // A percent sign at the very end has no letter after it and is copied as text; testing
        // p[1] here also keeps the step below from passing the terminator.
        if (*p != '%' || p[1] == '\0')
        {
            result += *p;
            continue;
        }
        ++p;
        switch (*p)
        {
        case 'D':
            result += FormatString("%lld", GetDays());
            break;
        case 'H':
            // The parts of a negative span are negative too: -3661 seconds gives -1 for hours,
            // minutes and seconds alike, printed as "-1" with no zero in front.
            result += FormatString("%02d", GetHours());
            break;
        case 'M':
            result += FormatString("%02d", GetMinutes());
            break;
        case 'S':
            result += FormatString("%02d", GetSeconds());
            break;
        case '%':
            result += '%';
            break;
        default:
            result += '%';
            result += *p;
            break;
        }
    }
    return result;
}

// ---- CTime ----

CTime CTime::GetCurrentTime()
{
    return CTime(GetCalendarTime());
}

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int nDST)
    : m_time(FromLocalFields(year, month, day, hour, minute, second, nDST))
{}

CTime::CTime(const SYSTEMTIME& time, int nDST)
    : m_time(
          FromLocalFields(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond, nDST))
{}

CTime::CTime(const FILETIME& time, int)
{
    const ULONGLONG units = (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // Dividing while the count is still unsigned and based on 1601 is what rounds toward the past:
    // half a second before 1970 gives 11644473599 whole seconds, hence -1. Subtracting first and
    // then dividing would truncate it to 0.
    m_time = static_cast<LONGLONG>(units / kFileTimeUnitsPerSecond) - kFileTimeEpochSeconds;
}

struct tm* CTime::GetLocalTm(struct tm* out) const
{
    // The fields are built in a local struct, so the caller's struct keeps its contents when the
    // conversion fails.
    struct tm t;
    if (!out || !ConfiguredLocalTime(m_time, t))
        return nullptr;
    *out = t;
    return out;
}

struct tm* CTime::GetGmtTm(struct tm* out) const
{
    struct tm t;
    if (!out || !UniversalTime64(m_time, t))
        return nullptr;
    *out = t;
    return out;
}

struct tm CTime::GetLocalTm() const
{
    tm t{};
    if (!GetLocalTm(&t))
        t = {};
    return t;
}

struct tm CTime::GetGmtTm() const
{
    tm t{};
    if (!GetGmtTm(&t))
        t = {};
    return t;
}

int CTime::GetYear() const
{
    const struct tm t = GetLocalTm();
    // Without the test on tm_mday, the zeroed struct of a failed conversion would read as the year
    // 1900.
    return t.tm_mday == 0 ? 0 : t.tm_year + 1900;
}

int CTime::GetMonth() const
{
    const struct tm t = GetLocalTm();
    return t.tm_mday == 0 ? 0 : t.tm_mon + 1;
}

int CTime::GetDay() const
{
    return GetLocalTm().tm_mday;
}

int CTime::GetHour() const
{
    return GetLocalTm().tm_hour;
}

int CTime::GetMinute() const
{
    return GetLocalTm().tm_min;
}

int CTime::GetSecond() const
{
    return GetLocalTm().tm_sec;
}

int CTime::GetDayOfWeek() const
{
    const struct tm t = GetLocalTm();
    // A zeroed struct would otherwise pass for a Sunday, as tm_wday counts from 0.
    return t.tm_mday == 0 ? 0 : t.tm_wday + 1;
}

CString CTime::Format(const char* format) const
{
    struct tm t;
    return FormatTm(format, GetLocalTm(&t));
}

CString CTime::FormatGmt(const char* format) const
{
    struct tm t;
    return FormatTm(format, GetGmtTm(&t));
}

// ---- Archive ----

CArchive& operator<<(CArchive& ar, const CTime& time)
{
    CheckStoredRange(ar, time.GetTime());
    return ar << static_cast<DWORD>(static_cast<LONG>(time.GetTime()));
}

CArchive& operator>>(CArchive& ar, CTime& time)
{
    DWORD stored = 0;
    ar >> stored;
    // The cast through LONG restores the sign: -1 is stored as 0xFFFFFFFF and would otherwise come
    // back as 4294967295.
    time = CTime(static_cast<LONGLONG>(static_cast<LONG>(stored)));
    return ar;
}

CArchive& operator<<(CArchive& ar, const CTimeSpan& span)
{
    CheckStoredRange(ar, span.GetTimeSpan());
    return ar << static_cast<LONG>(span.GetTimeSpan());
}

CArchive& operator>>(CArchive& ar, CTimeSpan& span)
{
    LONG stored = 0;
    ar >> stored;
    span = CTimeSpan(static_cast<LONGLONG>(stored));
    return ar;
}
