// The subsystems the program's start and its main window call, doing nothing: no OPC server
// (neither registered nor started), no component library, no script packages, no graphic
// library; the schedules' test run closed unless a test says otherwise. The rest of the
// running program's services stay the program's own.
#pragma once

#include "korvo/app/RunServices.h"
#include "korvo/app/ShellSeams.h"

namespace korvo::test
{
class QuietShellServices : public ShellServices
{
public:
    HRESULT RegisterOpcServer(const char*) override { return S_OK; }
    HRESULT UnregisterOpcServer() override { return S_OK; }
    void InitializeCom() override {}
    void UninitializeCom() override {}
    void StartScriptEngine() override {}
    void StopScriptEngine() override {}
};

class QuietRunServices : public RunServices
{
public:
    void StartOpcServer(CMainFrame&) override {}
    void StopOpcServer(CMainFrame&) override {}
    void LoadGraphicLibrary(CMainFrame&, BOOL) override {}
    BOOL IsPMCalendarTestClosed() override { return scheduleTestClosed; }
    BOOL scheduleTestClosed = TRUE;
};
} // namespace korvo::test
