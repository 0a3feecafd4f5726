// The main window's OPC server: its handler and what it reads of the running program, made with
// the window and ended with it.
#include "korvo/app/MainFrame.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/comm/opc/OpcSHandler.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/util/ProgramLog.h"

#include "platform/ui/Document.h"

namespace
{
// What the OPC server reads of the running program: the project document's sorted index of
// variables for the browser's lists (the rest as the communication layer's own rules read it).
class ProgramOpcEnvironment : public OpcServerEnvironment
{
public:
    BOOL ListVariableNames(std::vector<CString>& names) override
    {
        names.clear();
        CKorvolibApp* app = CKorvolibApp::GetApp();
        auto* document = app ? dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument()) : nullptr;
        if (!document || !IsProjectLoaded())
            return FALSE;
        names = document->Content().m_variablesByName.GetNames();
        return TRUE;
    }
};
} // namespace

void CMainFrame::StartOpcServer()
{
    if (m_pOpcServer)
        return;
    m_pOpcEnvironment = std::make_unique<ProgramOpcEnvironment>();
    CSeam<OpcServerEnvironment>::Install(m_pOpcEnvironment.get());
    m_pOpcServer = new COpcSHandler(this);
    const HRESULT started = m_pOpcServer->StartServer();
    if (FAILED(started))
    {
        if (CLogErrorArray* log = GetProgramLog())
        {
            CString line;
            line.Format("Starting the OPC server failed (0x%08X)", static_cast<unsigned>(started));
            log->AddError(line);
        }
    }
}

void CMainFrame::StopOpcServer()
{
    if (!m_pOpcServer)
        return;
    m_pOpcServer->StopServer();
    delete m_pOpcServer;
    m_pOpcServer = nullptr;
    CSeam<OpcServerEnvironment>::Install(nullptr);
    m_pOpcEnvironment.reset();
}
