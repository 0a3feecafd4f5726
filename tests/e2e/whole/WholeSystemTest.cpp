// The whole system from an empty project: an engineer builds the plant with the programs' own
// windows, step by step, and each step reads back what the one before left. The steps run in
// this one test because each builds on the last; the first failed step ends it, and the pictures
// taken so far stay in the build folder's e2e-pictures.
#include "tests/e2e/whole/WholeSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <utility>

using namespace korvo::e2e;

namespace
{
// The reports ask for the whole file of the run's shift and for the run's minutes of the day: a
// run that crossed the turn of a shift (the plant's shifts turn at 06:00 and 18:00, Saturday's
// at 14:00) or of the day would leave its values in two files or two days. A run that would
// start shortly before such a turn waits until it has passed.
void StartTheRunWithinOneShift()
{
    constexpr int kMarginSeconds = 8 * 60; // the run and the reports take a few minutes; the test has 15
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const int second = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    for (const int turn : {6 * 3600, 14 * 3600, 18 * 3600, 24 * 3600})
    {
        const int left = turn - second;
        if (left <= 0 || left > kMarginSeconds)
            continue;
        std::printf("[step] the run waits %d s for the turn of the shift at %02d:00\n", left + 5,
                    turn / 3600 % 24);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(left + 5));
        return;
    }
}
} // namespace

TEST(WholeSystem, AnEngineerBuildsThePlantFromAnEmptyProject)
{
    WholeSystem system;
    const std::pair<const char*, std::function<void(WholeSystem&)>> steps[] = {
        {"the stations", BuildStations},
        {"the scripts and events", BuildScriptsAndEvents},
        {"the calendars and recipes", BuildCalendarsAndRecipes},
        {"the engineering read back", ReadTheEngineeringBack},
        {"the graphic library", BuildLibrary},
        {"the pages", DrawPages},
        {"the project database", SaveToTheRepository},
        {"the run",
         [](WholeSystem& whole) {
             StartTheRunWithinOneShift();
             RunThePlant(whole);
         }},
        {"the reports", PrintTheReports},
    };
    for (const auto& [name, step] : steps)
    {
        step(system);
        if (HasFailure())
            FAIL() << "the test stops after the failed step \"" << name << "\"; its pictures so far are in "
                   << system.PictureFolder();
    }
}
