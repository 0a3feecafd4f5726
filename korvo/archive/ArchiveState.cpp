// Archiving's process-wide state, reset as one part of the program state: the installed
// store factory, the maker of the run's archive writer and the day-file recorder.
#include "korvo/archive/ArchiveQueue.h"
#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/archive/DayFileRecorder.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetArchiveState()
{
    CSeam<ArchiveQueueFactory>::Install(nullptr);
    CSeam<DayFileRecorder>::Install(nullptr);
    CSeam<ArchiveStoreFactory>::Install(nullptr);
}

const CProgramStatePart g_archiveState("archive", &ResetArchiveState);
} // namespace
