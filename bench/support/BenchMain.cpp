// The main of a benchmark program in an installation of its own.
#include "bench/support/BenchMain.h"

#include "bench/support/BenchInstallation.h"

#include "platform/ui/WinApp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

// Sets up the environment, runs the benchmarks between the program's optional hooks and tears down
// in reverse order. The environment is complete before AfxWinInit, and the folder goes last, after
// the window layer has ended.
int RunBenchProgram(int argc, char** argv, const BenchProgram& program)
{
    // Overwrite is 0, so a platform already set in the environment is kept.
    if (program.windows)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string folder = MakeBenchInstallation("/tmp/korvo-bench-XXXXXX");
    if (folder.empty())
        return 2;
    if (program.userFolders)
    {
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    if (program.beforeWindows)
        program.beforeWindows(folder);
    // Stays 2 until the benchmarks have run; a failed start still reaches the cleanup below.
    int result = 2;
    if (!program.windows || AfxWinInit(argc, argv))
    {
        if (!program.start || program.start())
        {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            if (program.end)
                program.end();
            result = 0;
        }
        if (program.windows)
            AfxWinTerm();
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
