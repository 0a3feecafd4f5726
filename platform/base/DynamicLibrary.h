// Modules loaded at run time: code libraries by the names the system gives them, and
// stand-ins that later layers register for the system's own modules (the sound library,
// the language resource libraries). Every module counts its loads; the last FreeLibrary
// releases it.
//
// Names: "NAME.DLL" (or "NAME" alone) without a folder is the file "libname.so" in the
// executable folder, the name lower-cased; another bare name is that file in the executable
// folder; a name with a folder is that file as given. The host's library search path is
// never used, so a bare name can load nothing from elsewhere. A name for which a provider
// is registered is that provider's, bare or as the file name of a path.
#pragma once

#include "platform/base/LastError.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <memory>

// Entry points are cast to their real type by the caller; a pointer to a function without
// parameters or result converts to any other function pointer without a warning.
using FARPROC = void (*)();

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x00000001;
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

// Loads a module or adds a reference to it; null with the last error set on failure: a
// missing file is ERROR_MOD_NOT_FOUND, a file that cannot be loaded ERROR_BAD_EXE_FORMAT.
HMODULE LoadLibrary(const char* fileName);
// As LoadLibrary. A load with LOAD_LIBRARY_AS_DATAFILE never runs code: it is served only by
// a provider, otherwise ERROR_MOD_NOT_FOUND. `file` must be null.
HMODULE LoadLibraryEx(const char* fileName, HANDLE file, DWORD flags);
// Drops one reference; the last one unloads the module.
BOOL FreeLibrary(HMODULE module);
// The entry point of that name; "_Name@8", the standard-call decoration, is looked up as
// given and then as "Name". Ordinals are not supported (ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE module, const char* procName);
// The handle of a module that is loaded already, without adding a reference; null is the
// running program.
HMODULE GetModuleHandle(const char* moduleName);
// The module's file in the system's form; null is the running program's file. The buffer
// contract of the system's platform: the length copied, or `size` with the text cut and
// terminated and ERROR_INSUFFICIENT_BUFFER when it does not fit.
DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size);

// Whether a library file's own dynamic symbol table defines an entry point of that name (with
// the decoration rule of GetProcAddress), read from the file without loading it, so that no
// code of a library that is not wanted runs. 1 defined, 0 not defined, -1 the file is no
// library this platform can read that way (the caller decides by loading it).
int FileDefinesEntryPoint(const char* fileName, const char* procName);

// How many times code was unloaded so far: what a caller keeps about a library's constant
// data (a table's address) holds while this count stays.
std::uint64_t CodeUnloadCount();

// The system path of the library file that a module name stands for, by the rules above
// (for a name a provider serves, the name as given).
CString MapModuleName(const char* moduleName);

// A stand-in for a module that is not a code library here. The layer counts the references;
// the provider makes the module on the first load and releases it after the last.
class ModuleProvider
{
public:
    virtual ~ModuleProvider() = default;
    // The handle of the module asked for by this name (as the caller gave it) and flags;
    // null refuses the load, after SetLastError.
    virtual HMODULE Load(const char* moduleName, DWORD flags) = 0;
    // The entry point of that name, or null.
    virtual FARPROC GetProcAddress(HMODULE module, const char* procName);
    // Called once the last reference is gone.
    virtual void Release(HMODULE module);
    // The module's file in the system's form; empty: the name as it was first loaded.
    virtual CString GetFileName(HMODULE module);
};

// Registers the provider that stands for a module name ("WINMM.DLL"; compared without
// regard to case, ".DLL" assumed when the name has no extension), replacing an earlier one.
// Modules loaded already keep their provider.
void RegisterModuleProvider(const char* moduleName, std::shared_ptr<ModuleProvider> provider);
void UnregisterModuleProvider(const char* moduleName);

inline HMODULE LoadLibraryA(const char* fileName)
{
    return LoadLibrary(fileName);
}
inline HMODULE LoadLibraryExA(const char* fileName, HANDLE file, DWORD flags)
{
    return LoadLibraryEx(fileName, file, flags);
}
inline HMODULE GetModuleHandleA(const char* moduleName)
{
    return GetModuleHandle(moduleName);
}
inline DWORD GetModuleFileNameA(HMODULE module, char* fileName, DWORD size)
{
    return GetModuleFileName(module, fileName, size);
}
