// The graphic objects' process-wide state, reset as one part of the program state: the links
// to the application, the document and the join dialog, and the preview data's random numbers.
#include "korvo/objects/GraphXY.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetObjectsState()
{
    ResetGraphicObjectLinks();
    ResetGraphPreviewRandom();
}

const CProgramStatePart g_objectsState("objects", &ResetObjectsState);
} // namespace
