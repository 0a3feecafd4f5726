// The controls' benchmark program: the user-interface layer offscreen, in an installation of
// its own, with day-first regional settings.
#include "platform/base/Profile.h"
#include "platform/ui/WinApp.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folderTemplate[] = "/tmp/korvo-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate))
        return 2;
    ::setenv("KORVO_REGISTRY", folderTemplate, 1);
    ::setenv("XDG_RUNTIME_DIR", folderTemplate, 1);
    if (!AfxWinInit(argc, argv))
        return 2;
    WriteProfileString("intl", "sShortDate", "d.M.yyyy");
    WriteProfileString("intl", "sDate", ".");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AfxWinTerm();
    std::error_code ignored;
    std::filesystem::remove_all(folderTemplate, ignored);
    return 0;
}
