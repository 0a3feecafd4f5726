// Setting the computer's clock, which writing the clock's system variable asks for. Setting
// it needs a privilege that the program should not hold, so it goes through a setter that
// the program installs on purpose; with none installed every request is refused. Every
// change and every refusal is written to the program log.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Types.h"

class SystemClockSetter
{
public:
    virtual ~SystemClockSetter() = default;
    // Sets the clock to a universal time in seconds since 1970, with 0 milliseconds. FALSE
    // when the clock was not set; `reason` then says why.
    virtual BOOL SetUniversalTime(LONGLONG seconds, int& reason) = 0;
};

// The host's clock (clock_settime of CLOCK_REALTIME). Without the privilege to set it
// (CAP_SYS_TIME) the host refuses and the clock stays as it is.
class HostClockSetter final : public SystemClockSetter
{
public:
    BOOL SetUniversalTime(LONGLONG seconds, int& reason) override;
};

// The installed setter (not owned, CSeam<SystemClockSetter>); none by default.
template <> CSeam<SystemClockSetter>::Slot CSeam<SystemClockSetter>::s_slot;

// Sets the computer's clock to a universal time through the installed setter and logs the
// change or the refusal (no setter installed, no privilege, a time the host cannot hold).
BOOL SetComputerClock(LONGLONG universalSeconds);
