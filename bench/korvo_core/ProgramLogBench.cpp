// The program log's append rate: every line opens korvo.log, appends and closes it again
// under the log's lock, from one thread and from four at once.
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Path.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
std::string g_folder;

CProgramLog& Log()
{
    static CProgramLog log;
    return log;
}

void AppendLines(benchmark::State& state)
{
    const std::string text = "Connection to station " + std::to_string(state.thread_index()) + " lost";
    for (auto _ : state)
        Log().m_logError.AddError(text.c_str(), 1110888000);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(AppendLines)->Threads(1)->Threads(4)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    // Everything the log touches lives in a private folder: the profiles, the log file.
    char folderTemplate[] = "/tmp/korvo-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate))
        return 2;
    g_folder = folderTemplate;
    ::setenv("KORVO_REGISTRY", g_folder.c_str(), 1);
    BuildLocaleFormats();
    Log().SetLogFile(SystemPath(g_folder), 10000000, 5000000);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
    return 0;
}
