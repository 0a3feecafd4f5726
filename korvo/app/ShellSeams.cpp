// The shell's defaults for the subsystems built elsewhere.
#include "korvo/app/ShellSeams.h"

#include "korvo/archive/ArchiveDayFileRecorder.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/comm/opc/OpcSHandler.h"
#include "korvo/comm/opc/OpcServerEnvironment.h"
#include "korvo/events/PMCalendarRunTime.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/util/Ole32Entries.h"

#include "engine/evalcore/MathDLLs.h"
#include "korvo/util/ProgramLog.h"

#include "platform/com/ComLibrary.h"
#include "platform/com/Ole32Module.h"
#include "platform/ui/Document.h"

namespace
{
ShellServices g_defaults;

void LogFailure(const char* what, HRESULT result)
{
    if (CLogErrorArray* log = GetProgramLog())
    {
        CString line;
        line.Format("%s failed (0x%08X)", what, static_cast<unsigned>(result));
        log->AddError(line);
    }
}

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

HRESULT ShellServices::RegisterOpcServer(const char*)
{
    // The entry names this program by its absolute path: COM would start whatever program a
    // bare name finds first.
    COpcSHandler handler;
    return handler.RegisterServer(nullptr);
}

HRESULT ShellServices::UnregisterOpcServer()
{
    COpcSHandler handler;
    return handler.UnregisterServer();
}

void ShellServices::StartOpcServer(CMainFrame& frame)
{
    if (frame.m_pOpcServer)
        return;
    frame.m_pOpcEnvironment = std::make_unique<ProgramOpcEnvironment>();
    CSeam<OpcServerEnvironment>::Install(frame.m_pOpcEnvironment.get());
    frame.m_pOpcServer = new COpcSHandler(&frame);
    const HRESULT started = frame.m_pOpcServer->StartServer();
    if (FAILED(started))
        LogFailure("Starting the OPC server", started);
}

void ShellServices::StopOpcServer(CMainFrame& frame)
{
    if (!frame.m_pOpcServer)
        return;
    frame.m_pOpcServer->StopServer();
    delete frame.m_pOpcServer;
    frame.m_pOpcServer = nullptr;
    CSeam<OpcServerEnvironment>::Install(nullptr);
    frame.m_pOpcEnvironment.reset();
}

void ShellServices::InitializeCom()
{
    // The component library this program carries stands for the system's "OLE32.DLL".
    InstallOle32Module();
    LoadOle32Entries();
    constexpr DWORD kApartmentThreaded = 0x2;
    const HRESULT init = CallCoInitializeEx(nullptr, kApartmentThreaded);
    if (FAILED(init))
        LogFailure("CoInitializeEx", init);
    // Every caller authenticates at connect level and passes the access check of the
    // program's application identifier (the machine's defaults where it has none).
    constexpr DWORD kAuthnLevelConnect = 2;
    constexpr DWORD kImpLevelImpersonate = 3;
    const HRESULT security = CallCoInitializeSecurity(nullptr, -1, nullptr, nullptr, kAuthnLevelConnect,
                                                      kImpLevelImpersonate, nullptr, 0, nullptr);
    if (FAILED(security))
        LogFailure("CoInitializeSecurity", security);
}

void ShellServices::UninitializeCom()
{
    // Nothing happens when the start's initialisation failed.
    CoUninitialize();
    FreeOle32Entries();
}

void ShellServices::StartScriptEngine()
{
    CKorvolibApp::GetMathDLLs().InitMathInstance();
}

void ShellServices::StopScriptEngine()
{
    CKorvolibApp::GetMathDLLs().ExitMathInstance();
}

void ShellServices::LoadGraphicLibrary(CMainFrame& frame, BOOL ask)
{
    frame.LoadLibraryFile(ask);
}

BOOL ShellServices::IsPMCalendarTestClosed()
{
    return ::IsPMCalendarTestClosed();
}

BOOL ShellServices::ChooseRecipeProject(CMainFrame& frame, int& projectIndex, int& variantIndex)
{
    return frame.ChooseProjectFromList(projectIndex, variantIndex);
}

void ShellServices::RecordLogin(CMainFrame&, WORD)
{
    // The access-level record of the day archive file (the new level is the current one).
    if (auto* recorder = dynamic_cast<CArchiveDayFileRecorder*>(CSeam<DayFileRecorder>::Get()))
        recorder->GetDayFile().RecordLogin();
}

template <> CSeam<ShellServices>::Slot CSeam<ShellServices>::s_slot{&g_defaults};
