// The application's process-wide state, reset as one part of the program state: the services
// of the subsystems the shell calls, and the main frame's links to the project document and
// to the graphic objects.
#include "korvo/app/RunServices.h"
#include "korvo/app/ShellSeams.h"
#include "korvo/app/detail/MainFrameObjectLink.h"
#include "korvo/app/detail/MainFrameProjectLink.h"
#include "korvo/app/detail/PageListDialogs.h"
#include "korvo/app/detail/TrendGraphList.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetAppState()
{
    RemoveProjectDocumentLinks();
    RemoveGraphicObjectLinks();
    CSeam<ShellServices>::Install(nullptr);
    CSeam<RunServices>::Install(nullptr);
    CSeam<TrendGraphSheets>::Install(nullptr);
    CSeam<PageListDialogs>::Install(nullptr);
}

const CProgramStatePart g_appState("app", &ResetAppState);
} // namespace
