// A code library with a resource file of its own, for the resource tests: they find its
// resources by its module handle and by the base address it sees itself loaded at.
#include <dlfcn.h>

extern "C" void* ModuleBase()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ModuleBase), &info) == 0)
        return nullptr;
    return info.dli_fbase;
}
