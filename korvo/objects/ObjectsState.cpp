// The graphic objects' process-wide state, reset as one part of the program state: the links
// to the application, the document and the join dialog.
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetObjectsState()
{
    ResetGraphicObjectLinks();
}

const CProgramStatePart g_objectsState("objects", &ResetObjectsState);
} // namespace
