// The graphic objects' process-wide state, reset as one part of the program state: the links
// to the application, the document and the join dialog, the preview data's random numbers and
// the archive retrieval.
#include "korvo/objects/ArchiveRetrieval.h"
#include "korvo/objects/GraphXY.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetObjectsState()
{
    ExchangeGraphicObjectLinks({});
    ResetGraphPreviewRandom();
    CSeam<ArchiveRetrieval>::Install(nullptr);
}

const CProgramStatePart g_objectsState("objects", &ResetObjectsState);
} // namespace
