// The application's own start and end behind the seam that tests replace.
#include "korvo/app/ShellSeams.h"

#include "korvo/app/KorvolibApp.h"

namespace
{
// Without data members, one instance can serve all callers; its static storage means the slot
// below points to it without owning it.
ShellServices g_defaults;
} // namespace

HRESULT ShellServices::RegisterOpcServer(const char*)
{
    // The callee takes no name, so the argument is dropped; its HRESULT goes back unchanged.
    return CKorvolibApp::RegisterOpcServer();
}

HRESULT ShellServices::UnregisterOpcServer()
{
    return CKorvolibApp::UnregisterOpcServer();
}

void ShellServices::InitializeCom()
{
    CKorvolibApp::InitializeCom();
}

void ShellServices::UninitializeCom()
{
    CKorvolibApp::UninitializeCom();
}

void ShellServices::StartScriptEngine()
{
    CKorvolibApp::StartScriptEngine();
}

void ShellServices::StopScriptEngine()
{
    CKorvolibApp::StopScriptEngine();
}

// The slot starts at the defaults, so nothing need be installed for the application's own calls to
// run.
template <> CSeam<ShellServices>::Slot CSeam<ShellServices>::s_slot{&g_defaults};
