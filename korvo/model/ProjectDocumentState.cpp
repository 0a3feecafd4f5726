// The project document's state that the process model reads, one per process until the
// document holds it.
#include "korvo/model/ProjectDocumentState.h"

namespace
{
CProjectDocumentState g_state;
} // namespace

CProjectDocumentState& GetProjectDocumentState()
{
    return g_state;
}

void ResetProjectDocumentState()
{
    g_state = CProjectDocumentState();
}
