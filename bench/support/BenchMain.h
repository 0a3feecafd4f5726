// RunBenchProgram: the main of a benchmark program that runs in an installation of its own.
#pragma once

#include <functional>
#include <string>

struct BenchProgram
{
    // Windows offscreen, the window layer started before the benchmarks and ended after them.
    bool windows = true;
    // The installation folder is the configuration and data folder too (the program's default
    // folders lie below it).
    bool userFolders = false;
    // After the installation is made, before the window layer starts.
    std::function<void(const std::string& folder)> beforeWindows;
    // After the window layer started, before the benchmarks; false ends the program with 2.
    std::function<bool()> start;
    // After the benchmarks, before the window layer ends.
    std::function<void()> end;
};

// Makes an installation of the run's own below /tmp (MakeBenchInstallation), runs the steps of
// the program around the benchmarks of the command line, and removes the installation. 0, or 2
// when the installation or the window layer could not be made or the start failed.
int RunBenchProgram(int argc, char** argv, const BenchProgram& program);
