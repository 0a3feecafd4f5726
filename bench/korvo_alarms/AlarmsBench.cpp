// The alarm window's hot paths, per event: raising (event lines on, into a real events.log),
// ending and acknowledging, after 10,000 active unacknowledged records were raised, at the
// limits 10,000/10,000 (all of them held; every raise takes the oldest away above the hard
// limit) and 10/100 (the hard limit holds 100); the peer: the same records appended to a plain
// vector. And a repaint of the window's visible lines with 10,000 lines in the list. Goals:
// at most 20 us per raise, under 5 ms per repaint.
#include "korvo/events/ErrorMessModel.h"
#include "korvo/events/ErrorMessWnd.h"
#include "korvo/events/EventOutput.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/LanguageLibrary.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/RegistrySettings.h"

#include "platform/base/Path.h"
#include "platform/base/Time.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::string g_folder;
constexpr int kRecords = 10000;
const LONGLONG kStart = CTime(2024, 3, 5, 6, 0, 0).GetTime();

// The main window's options and output, and one definition per record.
struct Alarms
{
    explicit Alarms(WORD normal, WORD hard)
    {
        folders.m_archiveFile = SystemPath(g_folder);
        state.m_runFlag = 1;
        state.m_accessLevel = 0;
        state.SetEventLinesSwitch(TRUE);
        state.SetEventFileSwitch(TRUE);
        state.SetEventSoundsWord(0);
        CSeam<CEventOutput>::Install(&output);
        SetCurrentCycleTime(static_cast<LONG>(kStart));
        for (int i = 0; i < kRecords; ++i)
        {
            auto definition = std::make_unique<CErrorMessage>();
            definition->SetText(CErrorMessage::kTextKey, ("EVENT_" + std::to_string(i)).c_str());
            definition->SetText(CErrorMessage::kTextMessage, "Boiler 2 drum pressure above the high limit");
            definition->m_flags = static_cast<BYTE>(1 | ((1 + i % 3) << 2) | CErrorMessage::kFlagAcknowledge);
            definitions.push_back(std::move(definition));
        }
        state.SetRecordLimits(kRecords, kRecords);
        for (auto& definition : definitions)
            model.AddEvent(*definition);
        // The limits take effect with the next event.
        state.SetRecordLimits(normal, hard);
        model.AddEvent(*definitions.front());
    }
    ~Alarms()
    {
        output.FlushEventOutput(TRUE);
        CSeam<CEventOutput>::Remove(&output);
        std::filesystem::remove(g_folder + "/events.log");
    }

    CRegistrySettings folders;
    CMainFrameState state;
    CEventOutput output{folders, state};
    std::vector<std::unique_ptr<CErrorMessage>> definitions;
    CErrorMessModel model{state};
};

void AddEvent(benchmark::State& state)
{
    Alarms alarms(static_cast<WORD>(state.range(0)), static_cast<WORD>(state.range(1)));
    std::size_t next = 0;
    for (auto _ : state)
    {
        alarms.model.AddEvent(*alarms.definitions[next]);
        next = (next + 1) % alarms.definitions.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AddEvent)->Args({10000, 10000})->Args({10, 100})->Unit(benchmark::kMicrosecond);

// Ends the newest event, which is raised again outside the timing (the index finds a
// definition's active record wherever it stands).
void EndEvent(benchmark::State& state)
{
    Alarms alarms(static_cast<WORD>(state.range(0)), static_cast<WORD>(state.range(1)));
    for (auto _ : state)
    {
        CErrorMessage& definition = *alarms.model.GetRecord(alarms.model.GetRecordCount() - 1)->m_pDefinition;
        alarms.model.EndEvent(definition);
        state.PauseTiming();
        alarms.model.AddEvent(definition);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EndEvent)->Args({10000, 10000})->Args({10, 100})->Unit(benchmark::kMicrosecond);

void Acknowledge(benchmark::State& state)
{
    Alarms alarms(static_cast<WORD>(state.range(0)), static_cast<WORD>(state.range(1)));
    const int held = alarms.model.GetRecordCount();
    int next = 0;
    for (auto _ : state)
    {
        CErrorMessOut* record = alarms.model.GetRecord(next);
        alarms.model.Acknowledge(record, "");
        record->m_acknowledged = FALSE;
        next = (next + 1) % held;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Acknowledge)->Args({10000, 10000})->Args({10, 100})->Unit(benchmark::kMicrosecond);

// The peer: the same records made and appended to a vector.
void PeerVector(benchmark::State& state)
{
    CErrorMessage definition;
    definition.SetText(CErrorMessage::kTextMessage, "Boiler 2 drum pressure above the high limit");
    definition.m_flags = 1 | (1 << 2) | CErrorMessage::kFlagAcknowledge;
    std::vector<std::unique_ptr<CErrorMessOut>> records;
    records.reserve(kRecords);
    for (auto _ : state)
    {
        if (records.size() == kRecords)
        {
            state.PauseTiming();
            records.clear();
            state.ResumeTiming();
        }
        records.push_back(std::make_unique<CErrorMessOut>(
            &definition, CErrorMessOut::MakeText(kStart, definition.GetMessageText()), kStart, 0, FALSE, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PeerVector)->Unit(benchmark::kMicrosecond);

// The window at a size that shows about fifty lines, repainted while it holds 10,000.
void Repaint(benchmark::State& state)
{
    CWnd main;
    main.CreateEx(0, nullptr, "Korvo", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 900, nullptr, nullptr);
    CMainFrameState options;
    options.m_runFlag = 1;
    options.m_accessLevel = 0;
    options.SetEventSoundsWord(0);
    options.SetRecordLimits(kRecords, kRecords);
    std::vector<std::unique_ptr<CErrorMessage>> definitions;
    {
        auto window = std::make_unique<CErrorMessWnd>(&main, options);
        for (int i = 0; i < kRecords; ++i)
        {
            auto definition = std::make_unique<CErrorMessage>();
            definition->SetText(CErrorMessage::kTextMessage,
                                ("Tank " + std::to_string(i) + " level low").c_str());
            definition->m_flags = static_cast<BYTE>(1 | ((1 + i % 3) << 2) | CErrorMessage::kFlagAcknowledge);
            definition->m_kind = static_cast<BYTE>(i % 4);
            window->GetModel().AddEvent(*definition);
            definitions.push_back(std::move(definition));
        }
        window->SetWindowPos(nullptr, 0, 0, 900, 800, SWP_NOMOVE | SWP_NOZORDER);
        AfxPumpWaitingMessages();
        for (auto _ : state)
        {
            window->GetList().Invalidate();
            AfxPumpWaitingMessages();
        }
    }
    main.DestroyWindow();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Repaint)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folderTemplate[] = "/tmp/korvo-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate))
        return 2;
    g_folder = folderTemplate;
    ::setenv("KORVO_REGISTRY", folderTemplate, 1);
    ::setenv("XDG_RUNTIME_DIR", folderTemplate, 1);
    if (!AfxWinInit(argc, argv))
        return 2;
    BuildLocaleFormats();
    // The dialog and the type words come from the English library beside the program.
    CLanguageLibrary language;
    int index = 0;
    if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
        std::fprintf(stderr, "no English language library: the window cannot be made\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxWinTerm();
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    return 0;
}
