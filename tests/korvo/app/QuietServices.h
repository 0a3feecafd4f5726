// The subsystems the main window's start-up calls, doing nothing: no OPC server, no component
// library, no script packages, no graphic library; the schedules' test run closed unless a test
// says otherwise.
#pragma once

#include "korvo/app/ShellSeams.h"

namespace korvo::test
{
class QuietServices : public ShellServices
{
public:
    HRESULT RegisterOpcServer(const char*) override { return S_OK; }
    HRESULT UnregisterOpcServer() override { return S_OK; }
    void StartOpcServer(CMainFrame&) override {}
    void StopOpcServer(CMainFrame&) override {}
    void InitializeCom() override {}
    void UninitializeCom() override {}
    void StartScriptEngine() override {}
    void StopScriptEngine() override {}
    void LoadGraphicLibrary(CMainFrame&, BOOL) override {}
    BOOL IsPMCalendarTestClosed() override { return scheduleTestClosed; }
    BOOL scheduleTestClosed = TRUE;
};
} // namespace korvo::test
