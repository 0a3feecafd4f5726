// Whole run cycles of the main window over the plant of the cycle benchmark (100,000 process
// variables in 1,000 data blocks of data-server stations, their limit messages) with a script
// of 1,000 statements over 2,000 variables, in 50 ms slices: run start prepares everything as
// it does in the program (checks, compilation, limit messages), the data server's images
// arrive before each cycle, and OnRunCycle is called until the cycle is back in its scan state.
// The cycle benchmark's own path (input scan, archive decisions, limit messages without the
// slices, the redraw or the scripts) runs in the same program as the peer.
//
// Counters: ns_per_variable and M_updates_per_s (variables brought through the cycle per
// second, one core), slices_per_cycle, and largest_overrun_ms (how far the longest slice went
// past its 50 ms). Goal: at least 2 M updates/s for the whole cycle, an overrun of one unit.
#include "bench/korvo_cycle/CyclePlant.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/model/MathPM.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/LanguageLibrary.h"

#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/OperSetBase.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace
{
using namespace korvo::bench;

constexpr int kScriptStatements = 1000;

// Communication that the plant does not have: the images come from the benchmark.
class NoServers : public RunServices
{
public:
    void Sleep(DWORD) override {}
    void CreateDdeServer(const char*, const char*) override {}
    void UpdateDdeServer() override {}
    void DeleteDdeServer() override {}
    void AddDataServerBlock(CStation&, CDbs&) override {}
    void AddDdeClientVariable(CStation&, CPMaker&) override {}
    void StepDdeClients() override {}
    BOOL HasDdeClient(CStation&) override { return FALSE; }
    void DeleteDdeClients() override {}
    BOOL ReadDataFile(CKorvolibDoc&) override { return TRUE; }
    void OpenCheckErrorWindow(CMainFrame&) override {}
    void ShowMessage(UINT) override {}
};

struct RunningPlant
{
    Plant plant;
    CMathDLLs packages;
    NoServers services;
    std::optional<CSeam<RunServices>::CScoped> installedServices;
    CountingEvents events;
    CKorvolibDoc document;
    CMainFrame* frame = nullptr;
    bool running = false;

    RunningPlant()
    {
        for (const char* name : {"libnumset.so", "libtransp.so"})
            packages.ReadMathDLL(SystemPath(
                (std::filesystem::path(HostPath(CMathDLLs::GetExePath().GetString())) / name).string()));
        installedServices.emplace(&services);
        frame = new CMainFrame;
        if (!frame->Create(nullptr, "Korvo", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)))
            return;
        for (int i = 0; i < packages.m_aOperSets.GetSize(); ++i)
        {
            CMathObject* set = packages.m_aOperSets.GetAt(i);
            if (CString(set->GetRuntimeClass()->m_lpszClassName) == "COperSetLF")
                GetMathPM().SetOperatorSet(static_cast<COperSetBase*>(set));
        }
        document.SetDefaults();
        CProjectContent& content = document.Content();
        for (CStation* station : plant.ReleaseStations())
        {
            station->GetDescription()->SetKind(SysDescription::kBlockServer);
            station->GetDescription()->SetName("DATASERVER");
            content.m_stations.Add(station);
        }
        document.RebuildPMakerList();
        // Pairs of the first 2,000 variables: each statement reads one and writes another.
        CString script;
        for (int i = 0; i < kScriptStatements; ++i)
        {
            CPMaker* target = plant.variables[static_cast<std::size_t>(2 * i)];
            CPMaker* source = plant.variables[static_cast<std::size_t>(2 * i + 1)];
            script += CString(target->GetNameText()) + " = " + source->GetNameText() + " * 2 + 1;\n";
        }
        content.m_scriptText = script;
        frame->m_accessLevel = 19; // no cancel window
        for (BOOL& changed : frame->m_configChanged)
            changed = TRUE;
        frame->m_sleepMs = 0;
        frame->OnStartStopRun();
        CSeam<EventWindowLink>::Install(&events);
        running = frame->m_runFlag != 0 && frame->m_scriptsCompiled;
        if (!running)
        {
            // Why, on the error stream: the refusal's log lines and the first listed errors.
            const CLogErrorArray& log = frame->m_programLog.m_logError;
            for (int i = 0; i < log.GetSize(); ++i)
                std::fprintf(stderr, "log: %s\n", log.GetAt(i).GetString());
            for (int i = 0; i < frame->m_checkErrors.GetSize() && i < 5; ++i)
                std::fprintf(stderr, "error: %s\n", frame->m_checkErrors.m_texts.GetAt(i).GetString());
            std::fprintf(stderr, "script: %s\n", frame->m_scriptErrorText.GetString());
        }
        frame->OnRunCycle(); // the servers
    }
    ~RunningPlant()
    {
        CSeam<EventWindowLink>::Install(nullptr);
        if (frame && frame->m_runFlag)
            frame->OnStartStopRun();
        if (frame && ::IsWindow(frame->m_hWnd))
            frame->DestroyWindow();
        AfxPumpWaitingMessages();
        installedServices.reset();
        packages.ExitMathInstance();
    }
};

// Made by the first benchmark that needs it, gone before the windowing layer ends.
std::unique_ptr<RunningPlant> g_running;

RunningPlant& SharedRunningPlant()
{
    if (!g_running)
        g_running = std::make_unique<RunningPlant>();
    return *g_running;
}

void SetCounters(benchmark::State& state, int perIteration)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * perIteration);
    state.counters["ns_per_variable"] = benchmark::Counter(
        perIteration * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["M_updates_per_s"] =
        benchmark::Counter(perIteration * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// Whole cycles of the main window, in slices.
void BM_RunCycle(benchmark::State& state)
{
    RunningPlant& running = SharedRunningPlant();
    if (!running.running)
    {
        state.SkipWithError("run mode did not start");
        return;
    }
    CMainFrame& frame = *running.frame;
    long slices = 0;
    double overrun = 0.0;
    for (auto _ : state)
    {
        running.plant.DeliverImages();
        do
        {
            const auto begin = std::chrono::steady_clock::now();
            frame.OnRunCycle();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            overrun = std::max(overrun, ms - static_cast<double>(frame.m_sliceMs));
            ++slices;
        } while (frame.m_runCycleState != CMainFrame::kCycleScan || frame.m_stationIndex != 0);
    }
    SetCounters(state, kVariables);
    state.counters["slices_per_cycle"] =
        benchmark::Counter(static_cast<double>(slices), benchmark::Counter::kAvgIterations);
    state.counters["largest_overrun_ms"] = std::max(0.0, overrun);
}
BENCHMARK(BM_RunCycle)->Unit(benchmark::kMillisecond);

// The scripts alone: one run of the 1,000 statements.
void BM_RunCycleScripts(benchmark::State& state)
{
    SharedRunningPlant();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetMathPM().RunOnce());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kScriptStatements);
}
BENCHMARK(BM_RunCycleScripts)->Unit(benchmark::kMicrosecond);

// The peer: the cycle benchmark's path over a plant of its own.
void BM_CyclePath(benchmark::State& state)
{
    static Plant plant;
    CountingEvents events;
    CSeam<EventWindowLink>::Install(&events);
    CArchiveRecordWriter writer(16);
    for (auto _ : state)
    {
        plant.NextCycle();
        plant.InputScan();
        benchmark::DoNotOptimize(plant.Archive(writer));
        benchmark::DoNotOptimize(plant.Evaluate());
    }
    CSeam<EventWindowLink>::Install(nullptr);
    SetCounters(state, kVariables);
}
BENCHMARK(BM_CyclePath)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folderTemplate[] = "/tmp/korvo-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate))
        return 2;
    for (const char* name : {"KORVO_REGISTRY", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        ::setenv(name, folderTemplate, 1);
    if (!AfxWinInit(argc, argv))
        return 2;
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    RegisterScreenClasses();
    {
        CLanguageLibrary language;
        int index = 0;
        language.LoadLanguageLibrary("ENGLISH", &index);
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProc;
        windowClass.lpszClassName = CMainFrame::kWindowClass;
        ::RegisterClass(&windowClass);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        g_running.reset();
    }
    AfxWinTerm();
    std::error_code ignored;
    std::filesystem::remove_all(folderTemplate, ignored);
    return 0;
}
