// The project document's process-wide state, reset as one part of the program state: the
// links the program installs for the document, the companion files' reader with what it keeps
// of the workstation, and the OPC item dialog's last rectangle.
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/project/WorkstationRecords.h"
#include "korvo/util/ProgramState.h"

namespace
{
void ResetProjectState()
{
    SetOpcItemDialogLastRect(RECT{0, 0, 0, 0});
    ReconstructInPlace(GetProjectFiles());
    CSeam<ProjectFrameLink>::Install(nullptr);
    ResetDefaultEventGroupNames();
    CSeam<ProjectCompanionFiles>::Install(nullptr);
    CSeam<ProjectDatabaseDialogs>::Install(nullptr);
    CSeam<CFontBitmapTables>::Install(nullptr);
}

const CProgramStatePart g_projectState("project", &ResetProjectState);
} // namespace
