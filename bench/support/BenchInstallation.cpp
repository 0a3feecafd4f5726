// A benchmark run's own installation folder.
#include "bench/support/BenchInstallation.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

// Builds a fresh folder tree for one run and points this process's environment at it, so call it
// before anything reads those two variables.
std::string MakeBenchInstallation(const char* folderTemplate)
{
    std::string root = folderTemplate;
    // mkdtemp rewrites the trailing XXXXXX in place, hence the writable copy.
    if (!::mkdtemp(root.data()))
        return {};
    std::filesystem::create_directories(root + "/registry");
    std::filesystem::create_directories(root + "/runtime");
    ::chmod((root + "/runtime").c_str(), 0700);
    ::setenv("KORVO_REGISTRY", (root + "/registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    return root;
}
