// Resource modules: every module (the program, each code library, each language library)
// has its resources in a resource file beside it, and this is where they are found, loaded
// and switched between.
//
// Where a module's resources are:
// - the program "…\korvo" and a code library "…\libnumset.so": the file of the same name with
//   ".res" in place of ".so" (appended for a program), in the same folder ("korvo.res",
//   "libnumset.res");
// - a language library "…\KorvoENG.DLL" (a module that is nothing but resources): the file
//   "KorvoENG.res" in the folder given, or in the executable folder for a bare name. Its
//   name is served by a module provider, so LoadLibrary and LoadLibraryEx (also with
//   LOAD_LIBRARY_AS_DATAFILE) load it and FreeLibrary releases it. Providers are registered
//   at start for every "X.res" in the executable folder that is not the resource file of a
//   program or code library there; RegisterResourceLibrary adds other names.
// A module without a resource file has no resources. Resource names compare without regard
// to ASCII case; "#12" is the number 12.
#pragma once

#include "platform/base/WinError.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <vector>

#define MAKEINTRESOURCE(i) (reinterpret_cast<char*>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) MAKEINTRESOURCE(i)
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_VERSION MAKEINTRESOURCE(16)

// Look-ups fail with the ERROR_RESOURCE_* codes of platform/base/WinError.h.

// Look-ups by module. `name` and `type` are MAKEINTRESOURCE numbers or texts. Failures set
// the last error: ERROR_RESOURCE_TYPE_NOT_FOUND / _NAME_NOT_FOUND, ERROR_INVALID_HANDLE for a
// handle that is no loaded module.
HRSRC FindResource(HMODULE module, const char* name, const char* type);
// Exactly that language (FindResource prefers the user's interface language, then neutral,
// then English, then the first found: platform/ui/res/ResourceLanguage.h).
HRSRC FindResourceEx(HMODULE module, const char* type, const char* name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Resources stay as long as their module; FALSE as the platform's own answer.
BOOL FreeResource(HGLOBAL data);
// The three steps at once; FALSE with the last error set when not found.
BOOL FindResourceData(HMODULE module, const char* name, const char* type, const BYTE*& data, DWORD& size);

// String `id` of a module into a buffer of `size` bytes: the length copied (cut at a whole
// character to fit, always terminated), 0 when the string does not exist.
int LoadString(HINSTANCE module, UINT id, char* buffer, int size);
// The same into a text; FALSE when the string does not exist or is empty.
BOOL LoadStringResource(HINSTANCE module, UINT id, CString& out);

// The running program's module.
HINSTANCE AfxGetInstanceHandle();
// The module resources come from by default (CString::LoadString, dialogs, menus, ...):
// the program until a language library is made current.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// Makes `module` current and returns the module that was current, for code that switches
// for one look-up and back (a script package reading its own strings).
HINSTANCE ExchangeResourceHandle(HINSTANCE module);
// The module that holds that resource: the current resource module, else the program;
// the current resource module when neither has it.
HINSTANCE AfxFindResourceHandle(const char* name, const char* type);

// A resource of the module that a file is (a program, a code library, "X.DLL" of a
// language library, or a resource file itself), read without loading the module: the
// first of that type when `name` is null. FALSE with the last error set.
BOOL LoadResourceOfFile(const char* moduleFile, const char* name, const char* type, std::vector<BYTE>& data);
// The resource file of a module file by the rules above (in the system's form), whether or
// not it exists.
CString ResourceFileOfModule(const char* moduleFile);

// Registers the provider for a language library name ("KorvoENG.DLL" or "KorvoENG"), so that
// LoadLibrary of it opens "KorvoENG.res". FALSE for an empty name.
BOOL RegisterResourceLibrary(const char* moduleName);
// Registers every resource file of the executable folder that no program or code library
// there owns; returns how many. Runs once when this library is loaded.
int RegisterResourceLibraries();

// The packed bitmap of bitmap resource `name` (or number `id` when name is null) of the
// module that holds it (AfxFindResourceHandle): the form the drawing layer creates bitmaps
// from. Installed as CBitmap::LoadBitmap's loader when this library loads.
BOOL LoadBitmapResource(const char* name, UINT id, std::vector<BYTE>& packedDib);

inline HRSRC FindResourceA(HMODULE module, const char* name, const char* type)
{
    return FindResource(module, name, type);
}
inline int LoadStringA(HINSTANCE module, UINT id, char* buffer, int size)
{
    return LoadString(module, id, buffer, size);
}
