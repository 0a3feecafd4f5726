// Archiving's process-wide state, reset as one part of the program state: the installed
// store factories, the maker of the run's archive writer and the day-file recorder.
#include "korvo/archive/ArchiveQueue.h"
#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/archive/DayFileRecorder.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetArchiveState()
{
    SetArchiveQueueFactory(nullptr);
    CSeam<DayFileRecorder>::Install(nullptr);
    ResetArchiveStoreFactories();
}

const CProgramStatePart g_archiveState("archive", &ResetArchiveState);
} // namespace
