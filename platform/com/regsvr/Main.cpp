// korvoregsvr [/u] [/s] <library>: registers a component library (or, with /u, takes it
// out) by calling its own DllRegisterServer or DllUnregisterServer. Exit codes: 0 done,
// 1 bad command line, 3 the library does not load, 4 it has no such entry point, 5 the
// entry point failed. Without /s the outcome is written to the standard output.
#include "platform/base/DynamicLibrary.h"
#include "platform/com/ComTypes.h"

#include <cstdio>
#include <cstring>

namespace
{
bool Option(const char* argument, char letter)
{
    return (argument[0] == '/' || argument[0] == '-') &&
           (argument[1] == letter || argument[1] == letter - 32) && argument[2] == '\0';
}
} // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    bool silent = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (Option(argv[i], 'u'))
            unregister = true;
        else if (Option(argv[i], 's'))
            silent = true;
        else if (!library)
            library = argv[i];
        else
        {
            std::fprintf(stderr, "korvoregsvr: unknown argument %s\n", argv[i]);
            return 1;
        }
    }
    if (!library)
    {
        std::fprintf(stderr, "usage: korvoregsvr [/u] [/s] <library>\n");
        return 1;
    }
    HMODULE module = LoadLibrary(library);
    if (!module)
    {
        if (!silent)
            std::printf("korvoregsvr: %s could not be loaded\n", library);
        return 3;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto* call = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, entry));
    if (!call)
    {
        if (!silent)
            std::printf("korvoregsvr: %s has no %s\n", library, entry);
        FreeLibrary(module);
        return 4;
    }
    const HRESULT hr = call();
    FreeLibrary(module);
    if (FAILED(hr))
    {
        if (!silent)
            std::printf("korvoregsvr: %s in %s failed: 0x%08X\n", entry, library, static_cast<unsigned>(hr));
        return 5;
    }
    if (!silent)
        std::printf("korvoregsvr: %s in %s succeeded\n", entry, library);
    return 0;
}
