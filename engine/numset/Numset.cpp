// The start-up and shut-down of the numeric package.
#include "engine/numset/Numset.h"

#include "engine/evalcore/DLL.h"
#include "engine/evalcore/Evalcore.h"
#include "engine/evalcore/MsgBase.h"
#include "engine/numset/EditArgDlg.h"
#include "engine/numset/FcnLibrary.h"
#include "engine/numset/FlatChainLF.h"
#include "engine/numset/OperSetLF.h"
#include "engine/numset/PackageObject.h"
#include "platform/base/MsvcRand.h"

#include <dlfcn.h>
#include <mutex>

namespace
{
constinit CPackageObject<COperSetLF> g_operSet;
constinit CPackageObject<CDLL> g_numset;
constinit CPackageObject<CMsgErrRun> g_inadmissible;
constinit CPackageObject<CEditArgDlg> g_editArgDlg;
std::once_flag g_startOnce;
bool g_started = false;

void Start()
{
    // The value types and the engine's identity come first: their numbers and places in
    // the lists are part of every stored script.
    EvalcoreStartup();

    g_operSet.Build();

    g_numset.Build("NUMSET.DLL", kNumsetKind, kNumsetVersion, RegisterNumsetFcns);
    Dl_info info{};
    HINSTANCE instance = nullptr;
    if (dladdr(reinterpret_cast<void*>(&NumsetStartup), &info) && info.dli_fbase)
        instance = static_cast<HINSTANCE>(info.dli_fbase);
    g_numset->DllMain(instance, CDLL::reasonAttach, nullptr);

    g_inadmissible.Build(WORD{1}, "Inadmissible value");

    BuildNumsetFcns(*g_operSet.Get());

    // The value dialog, used by both dialog operations of the numeric arguments.
    g_editArgDlg.Build();
    // Runners run chains of the package's actions through their flat form.
    CFlatChainLF::Install();
    g_started = true;
}

void Shutdown()
{
    if (!g_started)
        return;
    g_started = false;
    // The reverse of the start-up.
    CFlatChainLF::Uninstall();
    g_editArgDlg.Destroy();
    DestroyNumsetFcns();
    g_inadmissible.Destroy();
    g_numset->DllMain(nullptr, CDLL::reasonDetach, nullptr);
    g_numset.Destroy();
    g_operSet.Destroy();
}

// Unloading the library (or the end of the process) ends the package.
struct ShutdownAtUnload
{
    ~ShutdownAtUnload() { Shutdown(); }
} g_shutdownAtUnload;

// Loading the library starts it.
const bool g_startedAtLoad = (NumsetStartup(), true);
} // namespace

void NumsetStartup()
{
    std::call_once(g_startOnce, Start);
}

CDLL& GetNumsetDLL()
{
    NumsetStartup();
    return *g_numset;
}

COperSetLF& GetNumsetOperSet()
{
    NumsetStartup();
    return *g_operSet;
}

CMsgErrRun& GetInadmissibleValueMsg()
{
    NumsetStartup();
    return *g_inadmissible;
}

CEditArgDlg& GetEditArgDlg()
{
    NumsetStartup();
    // The template is the package's own dialog 130, whatever resource module is current.
    g_editArgDlg->SetTemplateModule(g_numset->GetRcModule());
    return *g_editArgDlg;
}

MsvcRand& GetNumsetRandom()
{
    static MsvcRand generator(1);
    return generator;
}
