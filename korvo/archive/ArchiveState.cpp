// Archiving's process-wide state, reset as one part of the program state: the installed
// store factories and the maker of the run's archive writer.
#include "korvo/archive/ArchiveQueue.h"
#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetArchiveState()
{
    SetArchiveQueueFactory(nullptr);
    ResetArchiveStoreFactories();
}

const CProgramStatePart g_archiveState("archive", &ResetArchiveState);
} // namespace
