// Setting the computer's clock through the installed setter, with a log line either way.
#include "korvo/model/SystemClock.h"

#include "korvo/util/ProgramLog.h"

#include "platform/base/String.h"
#include "platform/base/TimeZone.h"

#include <cerrno>
#include <cstring>
#include <ctime>

// Turns a request in universal seconds into a readable time, passes the seconds to the setter held
// in this slot and hands one line about the outcome to the program log, if there is one.
template <> CSeam<SystemClockSetter>::Slot CSeam<SystemClockSetter>::s_slot{};

namespace
{

CString UniversalText(LONGLONG seconds)
{
    struct tm fields = {};
    // A time that has no calendar form still appears in the log line, as its plain number of
    // seconds.
    if (!UniversalTime64(seconds, fields))
        return FormatString("%lld", static_cast<long long>(seconds));
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
    return text;
}

void Log(const CString& line)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}
} // namespace

BOOL HostClockSetter::SetUniversalTime(LONGLONG seconds, int& reason)
{
    struct timespec value = {};
    value.tv_sec = static_cast<time_t>(seconds);
    value.tv_nsec = 0;
    if (::clock_settime(CLOCK_REALTIME, &value) == 0)
        return TRUE;
    // errno is copied straight after the failed call, before a later library call can change it;
    // on success `reason` stays untouched.
    reason = errno;
    return FALSE;
}

BOOL SetComputerClock(LONGLONG universalSeconds)
{
    const CString when = UniversalText(universalSeconds);
    SystemClockSetter* setter = CSeam<SystemClockSetter>::Get();
    if (!setter)
    {
        Log("The computer's clock was not set to " + when +
            " (universal time): setting the clock is not enabled");
        return FALSE;
    }
    int reason = 0;
    if (!setter->SetUniversalTime(universalSeconds, reason))
    {
        // Only EPERM gets its own wording; other codes, such as EINVAL for a value out of range,
        // use the system's text.
        CString why =
            reason == EPERM ? CString("no privilege to set the clock") : CString(std::strerror(reason));
        Log("The computer's clock was not set to " + when + " (universal time): " + why);
        return FALSE;
    }
    Log("The computer's clock was set to " + when + " (universal time)");
    return TRUE;
}
