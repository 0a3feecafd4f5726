// Tests that use the machine registry hive or the legacy program profile start from an
// installation without settings, also when several tests run in one process.
#pragma once

#include "korvo/util/RegistrySettings.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvo::test
{
inline void StartFromFreshInstallation()
{
    const char* folder = std::getenv("KORVO_REGISTRY");
    if (!folder)
        return;
    std::remove((std::string(folder) + "/HKEY_LOCAL_MACHINE.reg").c_str());
    std::remove((std::string(folder) + "/" + CRegistrySettings::kProgramProfile).c_str());
}
} // namespace korvo::test
