// CErrorMessOut: one raised event as the alarm window keeps it: the line it shows, the times of
// raising, ending and acknowledging, whether it is still active or awaits acknowledgement, and
// the event log line of its raising, to which its later lines refer. The alarm window owns its
// records; the definition that raised the event is not owned.
#pragma once

#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

class CErrorMessage;

class CErrorMessOut : public CObject
{
    DECLARE_DYNAMIC(CErrorMessOut)
public:
    // End and acknowledge times 0; active unless the definition's kind is momentary (1 to 3);
    // acknowledged unless the definition asks for acknowledgement.
    CErrorMessOut(CErrorMessage* definition, const CString& text, LONGLONG raiseTime, WORD cycleSequence,
                  BOOL repeatReminder, LONG lineNumber);

    // The line shown for an event: its raise time (hours, minutes and seconds by the regional
    // clock) + " - " + the message.
    static CString MakeText(LONGLONG raiseTime, const char* message);

    CString m_text;
    LONGLONG m_raiseTime = 0;
    LONGLONG m_endTime = 0; // 0 while active, and for momentary events
    LONGLONG m_acknowledgeTime = 0;
    WORD m_cycleSequence = 0; // with the raise time, it names the event in the day archive file
    BOOL m_acknowledged = FALSE;
    BOOL m_active = FALSE;
    BOOL m_repeatReminder = FALSE;
    LONG m_lineNumber = 0;
    CErrorMessage* m_pDefinition = nullptr;
};
