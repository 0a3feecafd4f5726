// What the application's start and end call that tests replace: the OPC server's registration
// entries, the component object library and the script packages. The defaults are the
// application's own (CKorvolibApp); tests install quiet or recording fakes, so that a start in
// a test neither registers a server nor loads every package beside the test program.
#pragma once

#include "platform/base/Seam.h"

#include "platform/com/ComErrors.h"

class ShellServices
{
public:
    virtual ~ShellServices() = default;

    // The OPC server's registration entries ("regserver"/"unregserver" on the command line).
    // The default enters this program by its absolute path, whatever name is given.
    virtual HRESULT RegisterOpcServer(const char* programName);
    virtual HRESULT UnregisterOpcServer();

    // The component object library for the user-interface thread.
    virtual void InitializeCom();
    virtual void UninitializeCom();

    // The script engine's type packages, loaded at start and released at the end.
    virtual void StartScriptEngine();
    virtual void StopScriptEngine();
};

// The installed services, else the defaults (never null).
template <> CSeam<ShellServices>::Slot CSeam<ShellServices>::s_slot;
