// The events layer's process-wide state, reset as one part of the program state: the published
// event output and the cached texts of the event log's lines.
#include "korvo/events/EventLines.h"
#include "korvo/events/EventOutput.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetEventsState()
{
    PublishEventOutput(nullptr);
    ResetEventLineTexts();
}

const CProgramStatePart g_eventsState("events", &ResetEventsState);
} // namespace
