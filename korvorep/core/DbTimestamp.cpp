// Database time stamps as the engine's times.
#include "korvorep/core/DbTimestamp.h"

#include "platform/base/TimeZone.h"

#include <ctime>

LONGLONG TimestampToTime(const SQL_TIMESTAMP_STRUCT& stamp)
{
    // A month or day outside the calendar would roll into another date.
    if (stamp.month < 1 || stamp.month > 12 || stamp.day < 1 || stamp.day > 31 || stamp.hour > 23 ||
        stamp.minute > 59 || stamp.second > 61)
        return -1;
    struct tm fields
    {};
    fields.tm_year = stamp.year - 1900;
    fields.tm_mon = stamp.month - 1;
    fields.tm_mday = stamp.day;
    fields.tm_hour = stamp.hour;
    fields.tm_min = stamp.minute;
    fields.tm_sec = stamp.second;
    fields.tm_isdst = -1;
    const std::optional<LONGLONG> time = ConfiguredMakeTime(fields);
    // The engine's times are unsigned 32-bit seconds.
    if (!time || *time < 0 || *time > 0xFFFFFFFFLL)
        return -1;
    return *time;
}
