// What the application and its main frame call of subsystems that are built elsewhere: the
// OPC server's registration and handler, the component object library's start-up, the script
// packages, the graphic object library, the schedules' test run, the recipe project list, the
// script editor and the day archive file's log-in record. The defaults of the OPC server, the
// component library, the script packages, the schedules' test run and the log-in record are the
// program's own and work; the graphic library, the recipe project list and the script editor
// do nothing (or answer "not available") until their subsystems land. Tests install fakes.
#pragma once

#include "korvo/util/Seam.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/com/ComTypes.h"

class CMainFrame;
class CMultiDocTemplate;

class ShellServices
{
public:
    virtual ~ShellServices() = default;

    // The OPC server's registration entries for this program ("regserver"/"unregserver").
    virtual HRESULT RegisterOpcServer(const char* programName);
    virtual HRESULT UnregisterOpcServer();
    // The OPC server's handler, created and started with the main window, released with it.
    virtual void StartOpcServer(CMainFrame& frame);
    virtual void StopOpcServer(CMainFrame& frame);

    // The component object library for the user-interface thread, with the process-wide
    // security; failures go to the program log.
    virtual void InitializeCom();
    virtual void UninitializeCom();

    // The script engine's type packages beside the program, loaded at start and released at
    // the end (by default through the application's package loader).
    virtual void StartScriptEngine();
    virtual void StopScriptEngine();

    // The graphic library of the settings file (CMainFrame::LoadLibraryFile); with ask a file
    // dialog chooses it.
    virtual void LoadGraphicLibrary(CMainFrame& frame, BOOL ask);

    // Whether the test run of the schedules is closed; the main window closes only then. By
    // default the schedules answer.
    virtual BOOL IsPMCalendarTestClosed();

    // The recipe project list in its choose mode: TRUE on OK with the chosen project entry
    // and, when a variant was chosen, its running index (else -1). By default the real list.
    virtual BOOL ChooseRecipeProject(CMainFrame& frame, int& projectIndex, int& variantIndex);
    // The day archive file's log-in record (the time of day and the new level), written only
    // while the day archive file is being written.
    virtual void RecordLogin(CMainFrame& frame, WORD level);
};

// The installed services, else the defaults (never null).
template <> CSeam<ShellServices>::Slot CSeam<ShellServices>::s_slot;
