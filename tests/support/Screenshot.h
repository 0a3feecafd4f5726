// Pictures of windows that tests take: written into the test's own folder (the path comes
// back, for pixel probes) and kept where KORVO_SCREENSHOT_DIR names a folder.
#pragma once

#include "platform/base/Path.h"
#include "platform/ui/Paint.h"

#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <string>

namespace korvo::test
{
inline std::string SaveScreenshot(HWND hwnd, const std::string& name)
{
    const std::string path = NewTestFolder() + "/" + name;
    SaveWindowToPng(hwnd, SystemPath(path));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(hwnd, SystemPath(std::string(keep) + "/" + name));
    return path;
}
} // namespace korvo::test
