// The installed side of the archive retrieval's seam.
#include "korvo/screens/ArchiveRetrievalSeam.h"

namespace
{
ArchiveRetrievalSeam* g_archiveRetrieval = nullptr;
} // namespace

ArchiveRetrievalSeam* GetArchiveRetrievalSeam()
{
    return g_archiveRetrieval;
}

ArchiveRetrievalSeam* InstallArchiveRetrievalSeam(ArchiveRetrievalSeam* seam)
{
    ArchiveRetrievalSeam* previous = g_archiveRetrieval;
    g_archiveRetrieval = seam;
    return previous;
}
