// The event window as the message definitions see it: raising an event records it, runs the
// definition's program and sound and counts it in the main window's event counters
// (CMainFrameState::m_eventCounters); ending one closes the newest active record of the
// definition. The events subsystem implements it; without one installed nothing is recorded
// and no event is found to end.
#pragma once

#include "platform/base/Seam.h"

#include "platform/base/Types.h"

class CErrorMessage;

class EventWindowLink
{
public:
    virtual ~EventWindowLink() = default;
    virtual void AddEvent(CErrorMessage& definition) = 0;
    // TRUE when an active event of the definition was found and ended.
    virtual BOOL EndEvent(CErrorMessage& definition) = 0;
    // The definition is about to be deleted (run stop drops the run's limit messages, a closed
    // project its definitions): nothing kept may point at it afterwards.
    virtual void DefinitionDeleted(const CErrorMessage& definition) { (void)definition; }
};

// The installed event window (not owned), or none.
template <> CSeam<EventWindowLink>::Slot CSeam<EventWindowLink>::s_slot;
