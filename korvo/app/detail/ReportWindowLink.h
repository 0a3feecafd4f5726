// The report generator's main window as the main window's command 1184 reaches it. That window
// belongs to another process, the report generator of this installation: it is found through
// the report generator's instance channel (same user, same installation only) and asked over
// that channel to come to the front (restored when minimised, the foreground window, the
// focus), which the report generator does for its own window. The command's update rule asks
// whether it exists, in idle time: the channel is asked at most once a second.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CReportWindowLink
{
public:
    // Whether the report generator's window exists; asks the channel when the last answer is
    // older than kAskInterval (or there is none), else gives that answer.
    BOOL Find(DWORD now);
    // Asks the window found last to come to the front. FALSE when none was found or the
    // request could not be handed over (the window is then taken as gone).
    BOOL BringToFront();
    // The channel under which the window was found last; empty when none.
    const CString& GetFound() const { return m_found; }
    // The report generator's channel of this installation.
    static CString ChannelName();

    static constexpr DWORD kAskInterval = 1000;

private:
    CString m_found;
    DWORD m_askedAt = 0;
    BOOL m_asked = FALSE;
};
