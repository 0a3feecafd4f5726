// CTime and CTimeSpan: a point in calendar time (seconds since 1970-01-01 universal time, 64
// bits in memory) and a duration in seconds. Local fields and formats go through the
// configured zone; the current time comes from the process's clock. In an archive both are
// stored as 32 bits, and a value that does not fit is an archive error, never a wrapped one.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <compare>
#include <ctime>

class CArchive;

class CTimeSpan
{
public:
    CTimeSpan() = default;
    CTimeSpan(LONGLONG seconds) : m_timeSpan(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds);

    LONGLONG GetTimeSpan() const { return m_timeSpan; }
    // Whole days, hours, minutes toward zero; the parts carry the sign of the span.
    LONGLONG GetDays() const { return m_timeSpan / 86400; }
    LONGLONG GetTotalHours() const { return m_timeSpan / 3600; }
    int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const { return m_timeSpan / 60; }
    int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const { return m_timeSpan; }
    int GetSeconds() const { return static_cast<int>(GetTotalSeconds() - GetTotalMinutes() * 60); }

    // %D whole days, %H hours (00-23), %M minutes (00-59), %S seconds (00-59), %% a percent
    // sign; any other "%x" is copied as it stands.
    CString Format(const char* format) const;

    CTimeSpan operator+(CTimeSpan other) const { return m_timeSpan + other.m_timeSpan; }
    CTimeSpan operator-(CTimeSpan other) const { return m_timeSpan - other.m_timeSpan; }
    CTimeSpan operator-() const { return -m_timeSpan; }
    CTimeSpan& operator+=(CTimeSpan other)
    {
        m_timeSpan += other.m_timeSpan;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan other)
    {
        m_timeSpan -= other.m_timeSpan;
        return *this;
    }
    friend bool operator==(CTimeSpan a, CTimeSpan b) { return a.m_timeSpan == b.m_timeSpan; }
    friend auto operator<=>(CTimeSpan a, CTimeSpan b) { return a.m_timeSpan <=> b.m_timeSpan; }

private:
    LONGLONG m_timeSpan = 0;
};

class CTime
{
public:
    // Now, from the process's clock.
    static CTime GetCurrentTime();

    CTime() = default;
    CTime(LONGLONG time) : m_time(time) {}
    // Local fields through the configured zone, month 1-12, with mktime's rules: fields
    // outside their ranges carry (month 13 is January of the next year), nDST 1 means the
    // fields are daylight time, 0 standard time, -1 as the zone's dates decide. Fields that
    // do not give a time within the years 1 to 9999 give -1.
    CTime(int year, int month, int day, int hour, int minute, int second, int nDST = -1);
    // The fields of a local SYSTEMTIME, as above (milliseconds dropped).
    CTime(const SYSTEMTIME& time, int nDST = -1);
    // A universal instant, whole seconds (rounded toward the past); nDST has no say.
    CTime(const FILETIME& time, int nDST = -1);

    CTime& operator=(LONGLONG time)
    {
        m_time = time;
        return *this;
    }

    LONGLONG GetTime() const { return m_time; }

    // Broken-down local (configured zone) or universal time, into the caller's struct, which
    // is returned; nullptr (and the struct untouched) when the time lies outside the years 1
    // to 9999 or no struct is given.
    struct tm* GetLocalTm(struct tm* out) const;
    struct tm* GetGmtTm(struct tm* out) const;
    // By value; all fields 0 (tm_mday 0 marks it) when the time cannot be broken down.
    struct tm GetLocalTm() const;
    struct tm GetGmtTm() const;

    // Local fields; 0 when the time cannot be broken down.
    int GetYear() const;
    int GetMonth() const;     // 1-12
    int GetDay() const;       // 1-31
    int GetHour() const;      // 0-23
    int GetMinute() const;    // 0-59
    int GetSecond() const;    // 0-59
    int GetDayOfWeek() const; // 1 = Sunday to 7 = Saturday

    // strftime of the local or universal time (the runtime's conversions with the "#" flag);
    // empty when the time cannot be broken down.
    CString Format(const char* format) const;
    CString FormatGmt(const char* format) const;

    CTimeSpan operator-(CTime other) const { return m_time - other.m_time; }
    CTime operator+(CTimeSpan span) const { return m_time + span.GetTimeSpan(); }
    CTime operator-(CTimeSpan span) const { return m_time - span.GetTimeSpan(); }
    CTime& operator+=(CTimeSpan span)
    {
        m_time += span.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan span)
    {
        m_time -= span.GetTimeSpan();
        return *this;
    }
    friend bool operator==(CTime a, CTime b) { return a.m_time == b.m_time; }
    friend auto operator<=>(CTime a, CTime b) { return a.m_time <=> b.m_time; }

private:
    LONGLONG m_time = 0;
};

// Stored as 32 bits: a time as the bits of a signed 32-bit value (read back signed), a span
// as a LONG. A value outside the signed 32-bit range throws CArchiveException(generic).
CArchive& operator<<(CArchive& ar, const CTime& time);
CArchive& operator>>(CArchive& ar, CTime& time);
CArchive& operator<<(CArchive& ar, const CTimeSpan& span);
CArchive& operator>>(CArchive& ar, CTimeSpan& span);
