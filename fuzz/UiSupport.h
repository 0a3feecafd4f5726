// The toolkit's application for the fuzz targets whose readers make windows, fonts or bitmaps,
// set up once as a program of the target's name.
#pragma once

#include "fuzz/FuzzSupport.h"

#include "platform/ui/WinApp.h"

#include <string>

namespace korvo::fuzz
{
inline void StartWindowing(const char* program)
{
    static int argc = 1;
    static std::string name;
    name = program;
    static char* argv[] = {name.data(), nullptr};
    if (!AfxWinInit(argc, argv))
        Broken("the application could not be set up");
}
} // namespace korvo::fuzz
