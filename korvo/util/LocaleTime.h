// CLocaleTime: a point in time formatted and parsed by the user's regional settings. Local
// fields are taken through the calling thread's time cache, so that the many formats of one
// time (a list line, an event) convert it once.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Time.h"
#include "platform/base/TimeZone.h"

#include <ctime>
#include <memory>

// The calling thread's time cache: the time last broken down on this thread (and the zone it
// was converted with) and its local fields.
struct ThreadTimeCache
{
    bool valid = false;
    LONGLONG lastTime = 0;
    std::shared_ptr<const TimeZone> zone;
    struct tm localTm
    {};
};

// Where the cache comes from. By default each thread has its own block, freed when the thread
// ends; the utility layer may install its own source. A source that gives null makes every
// conversion go without a cache.
using ThreadTimeCacheSource = ThreadTimeCache* (*)();
void SetThreadTimeCacheSource(ThreadTimeCacheSource source);
ThreadTimeCache* GetThreadTimeCache();

class CLocaleTime : public CTime
{
public:
    CLocaleTime() = default;
    CLocaleTime(LONGLONG time) : CTime(time) {}
    CLocaleTime(const CTime& time) : CTime(time) {}
    CLocaleTime(int year, int month, int day, int hour, int minute, int second, int nDST = -1)
        : CTime(year, month, day, hour, minute, second, nDST)
    {}

    // Local fields through the thread's cache; null when the time has none. Copied into
    // `out` when given (and `out` returned); otherwise the pointer is into the cache, valid
    // until the thread's next conversion.
    struct tm* GetLocalTm(struct tm* out) const;
    using CTime::GetLocalTm;

    // The local clock now; the milliseconds are stored when asked for.
    static CLocaleTime GetCurrentTime(int* milliseconds = nullptr);

    // strftime of the local fields (up to 1023 characters); "" when the time has no local
    // fields or the result is empty.
    CString Format(const char* format) const;
    // Hours with minutes and seconds, 12-hour when followWindows is set and the regional
    // clock is 12-hour, or when followWindows is clear and twelveHour is set.
    CString FormatTime(BOOL minutes, BOOL seconds, BOOL twelveHour, BOOL followWindows) const;
    CString FormatLocaleTime() const;
    CString FormatDayMonth() const;
    CString FormatShortDate() const;
    // By the regional long date picture (sLongDate), names of days and months included.
    CString FormatLongDate() const;
    CString FormatDate() const;
    // The date and a blank when asked, then the 24-hour time.
    CString FormatDateTime(BOOL date, BOOL minutes, BOOL seconds) const;

    // Reads a date and time typed in the regional order: every non-digit separates numbers.
    // With fromRight the numbers fill the places from the right (the time first), and the
    // date fields left out are today's. Two-digit years below 70 are 20xx, others 19xx. FALSE,
    // with the value unchanged, when no number is found, a field is out of range (years 1970
    // to 2038), or the time lies past 2038-01-19 03:14:07; a time before 1970 is stored as 0.
    BOOL ParseDateTime(const char* text, BOOL date, BOOL minutes, BOOL seconds, BOOL fromRight);
};

// Days of a month (0 to 11) in the Gregorian calendar.
int DaysInMonth(int year, int month);

// Up to `count` numbers of the text after every non-digit became a blank, as "%u" reads them
// (a number too large for 32 bits reads as the largest one); returns how many were found.
int ReadNumbers(const char* text, int count, long long* out);
