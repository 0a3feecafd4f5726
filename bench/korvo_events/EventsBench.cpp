// Event lines into a real events.log, in lines per second: built and output (the end-to-end
// path of an event), output alone, and the peer: the same lines through one plainly buffered
// fwrite stream. Goals: 500,000 lines/s end to end, the output path within 3x of the peer.
// A new second starts every 50 lines, so the date and time text is built now and then, as a
// busy plant's events would have it.
#include "bench/support/BenchMain.h"

#include "korvo/events/EventLines.h"
#include "korvo/events/EventOutput.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/util/LanguageLibrary.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/RegistrySettings.h"
#include "lang/ids/Events.h"

#include "platform/base/Path.h"
#include "platform/base/Time.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
std::string g_folder;
constexpr int kLinesPerSecond = 50;
// The file is cut back now and then, outside the timing, so that it stays small.
constexpr int64_t kLinesPerFile = 200000;
const LONGLONG kStart = CTime(2024, 3, 5, 6, 0, 0).GetTime();

struct Output
{
    Output()
    {
        folders.m_archiveFile = SystemPath(g_folder);
        state.SetEventFileSwitch(TRUE);
        state.SetEventLinesSwitch(TRUE);
        definition.SetText(CErrorMessage::kTextMessage, "Boiler 2 drum pressure above the high limit");
        definition.m_flags = 2 << 2;
    }
    ~Output() { output.FlushEventOutput(TRUE); }

    CRegistrySettings folders;
    CMainFrameState state;
    CEventOutput output{folders, state};
    CErrorMessage definition;
};

std::string LogPath()
{
    return g_folder + "/events.log";
}

void Restart(benchmark::State& state, int64_t line)
{
    if (line % kLinesPerFile != 0)
        return;
    state.PauseTiming();
    std::filesystem::remove(LogPath());
    state.ResumeTiming();
}

void EndToEnd(benchmark::State& state)
{
    std::filesystem::remove(LogPath());
    Output out;
    int64_t line = 0;
    for (auto _ : state)
    {
        const LONGLONG time = kStart + line / kLinesPerSecond;
        out.output.AddEventLogLine(out.definition, time, IDS_EVENT_LINE_RAISED, -1);
        Restart(state, ++line);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EndToEnd);

// The built lines of a thousand events, as the output gets them.
std::vector<CString> Lines()
{
    std::vector<CString> lines;
    for (int i = 0; i < 1000; ++i)
        lines.push_back(BuildEventLine(i, kStart + i / kLinesPerSecond, IDS_EVENT_LINE_RAISED, -1, 2,
                                       "Boiler 2 drum pressure above the high limit"));
    return lines;
}

void OutputPath(benchmark::State& state)
{
    std::filesystem::remove(LogPath());
    const std::vector<CString> lines = Lines();
    Output out;
    int64_t line = 0;
    for (auto _ : state)
    {
        out.output.AddEventLine(lines[static_cast<std::size_t>(line % 1000)]);
        Restart(state, ++line);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(OutputPath);

// The peer: the same lines with CR LF through fwrite with the C library's buffer.
void PeerFwrite(benchmark::State& state)
{
    std::filesystem::remove(LogPath());
    std::vector<std::string> lines;
    for (const CString& built : Lines())
        lines.push_back(built.Str().substr(0, built.Str().size() - 1) + "\r\n");
    std::FILE* file = std::fopen(LogPath().c_str(), "ab");
    int64_t line = 0;
    for (auto _ : state)
    {
        const std::string& text = lines[static_cast<std::size_t>(line % 1000)];
        std::fwrite(text.data(), 1, text.size(), file);
        if (++line % kLinesPerFile == 0)
        {
            state.PauseTiming();
            std::fclose(file);
            std::filesystem::remove(LogPath());
            file = std::fopen(LogPath().c_str(), "ab");
            state.ResumeTiming();
        }
    }
    std::fclose(file);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PeerFwrite);
} // namespace

int main(int argc, char** argv)
{
    // The type words come from the English library beside the program, when it is there.
    CLanguageLibrary language;
    BenchProgram program;
    program.windows = false;
    program.beforeWindows = [&](const std::string& folder) {
        g_folder = folder;
        BuildLocaleFormats();
        int index = 0;
        if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
            std::fprintf(stderr, "no English language library: the lines go without their type word\n");
    };
    return RunBenchProgram(argc, argv, program);
}
