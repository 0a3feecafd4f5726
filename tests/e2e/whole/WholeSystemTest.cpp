// The whole system from an empty project: an engineer builds the plant with the programs' own
// windows, step by step, and each step reads back what the one before left. The steps run in
// this one test because each builds on the last; the first failed step ends it, and the pictures
// taken so far stay in the build folder's e2e-pictures.
#include "tests/e2e/whole/WholeSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace korvo::e2e;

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
        {"the run", RunThePlant},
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
