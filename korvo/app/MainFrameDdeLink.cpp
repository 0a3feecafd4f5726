// What the main window gives the program's DDE conversations.
#include "korvo/app/detail/MainFrameDdeLink.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"

// Reads the frame's two trace switches and looks variables up by name in the application's project
// document, afresh on each call with nothing cached here.
BOOL CMainFrameDdeLink::GetObjectTrace()
{
    return m_frame.m_ddeTraceAtomManipul != 0;
}

BOOL CMainFrameDdeLink::GetErrorTrace()
{
    return m_frame.m_ddeAllErrTrace != 0;
}

CPMaker* CMainFrameDdeLink::FindVariable(const char* name)
{
    CKorvolibApp* app = CKorvolibApp::GetApp();
    // With no application, or a document of another class, project is null and the lookup returns
    // null, as it does for a null name.
    auto* project = app ? dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument()) : nullptr;
    return project && name ? project->FindPMakerByName(name) : nullptr;
}
