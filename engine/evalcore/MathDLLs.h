// CMathDLLs: the loader of script packages. At start it looks at the libraries of the
// program's folder, asks each whether it is a package (by its exported entry points), lets
// a package register its classes, and files the classes and objects it offers into
// registries by base class, where the program and the engine look them up by name.
//
// Only "lib*.so" files of the program folder that neither group nor others may write are
// considered; the current directory is never searched and never changed. A library that
// cannot be loaded is reported through the hook the program installs (standard error until
// then); everything else the loader meets is skipped without a message.
#pragma once

#include "engine/evalcore/MathClassList.h"
#include "engine/evalcore/MathObject.h"
#include "platform/base/Array.h"
#include "platform/base/DynamicLibrary.h"

#include <vector>

class CArgSetBase;
class CDLL;

using CRuntimeClassArray = CTypedPtrArray<CPtrArray, CRuntimeClass*>;
using CMathObjectArray = CTypedPtrArray<CPtrArray, CMathObject*>;

// The entry points of a package. They are exported under these plain names; the loader asks
// for the decorated names ("_GetMathDLL@0"), which the platform maps to them. Only
// GetMathDLL is required.
using GetMathDLLProc = CDLL* (*)();
using GetMathDLLVersionProc = DWORD (*)();
// IsMathDLL, IsKorvoDLL, IsRunDLL: non-zero for a package (a library with runnable scripts).
using IsMathDLLProc = int (*)();
// Registers the package's classes with the engine's class registries; non-zero for success.
using RegisterClassesProc = int (*)();
// Arrays that live as long as the package.
using GetRuntimeClassArrayProc = CRuntimeClassArray* (*)();
using GetMathObjectArrayProc = CMathObjectArray* (*)();

class CMathDLLs
{
public:
    CMathDLLs();
    CMathDLLs(const CMathDLLs&) = delete;
    CMathDLLs& operator=(const CMathDLLs&) = delete;
    virtual ~CMathDLLs();

    // Reads every folder of GetDLLPaths; 0 when a folder cannot be read.
    virtual int InitMathInstance();
    // Releases the loaded libraries (FreeAllMathDLLs); always 0.
    virtual int ExitMathInstance();
    // One folder: the executable's.
    virtual void GetDLLPaths(CStringArray& paths);

    // Reads the packages of one folder in the order the folder lists them; 0 only when the
    // folder cannot be read.
    int ReadAllMathDLLs(const char* folder);
    // Loads one library and files what it offers. 1 for a package filed and for a library
    // that is no package; 0 for a library that cannot be loaded (reported) and for a package
    // whose registration or filing fails (nothing of it stays in the registries, and the
    // library is released).
    int ReadMathDLL(const char* path);
    // Files a class into the registry of its first base among compilers, functions,
    // operators, arguments, operator sets, argument sets, error lists and drawing surfaces.
    int Add(CRuntimeClass* runtimeClass);
    // Files an object among compilers, argument sets, operator sets and workbench views.
    int Add(CMathObject* object);
    // A new argument set of the filed class of exactly this name, or none.
    CArgSetBase* CreateArgSet(const char* className);
    // Releases every loaded library, newest first, and empties the list. What a package
    // filed here and registered with the engine's class lists leaves them first, so nothing
    // points into a library that is gone.
    int FreeAllMathDLLs();
    HMODULE LoadLibraryA(const char* path);
    void FreeLibrary(CDLL* dll);
    void FreeLibrary(HMODULE module);

    // The executable's folder without a trailing backslash, computed once.
    static const CString& GetExePath();
    // The current directory, with a trailing backslash when `withSlash` is non-zero.
    static CString GetCurrentDir(int withSlash);
    static CString GetCWD(int withSlash) { return GetCurrentDir(withSlash); }
    static BOOL SetCurrentDir(const char* path);

    // Shows the text of a library that could not be loaded (the path, "LoadLibrary returned
    // NULL" and the system error). The program installs its message box here.
    using LoadFailureReport = void (*)(const char* text);
    static void SetLoadFailureReport(LoadFailureReport report);

    int GetDLLCount() const { return m_aDLLs.GetSize(); }
    CDLL* GetDLL(int index) const { return m_aDLLs.GetAt(index); }

    // The loaded libraries (packages and the engine itself, in order of loading).
    CTypedPtrArray<CPtrArray, CDLL*> m_aDLLs;
    // Classes by base.
    CRuntimeClassArray m_aCompilerClasses;
    CRuntimeClassArray m_aFcnClasses;
    CRuntimeClassArray m_aOperClasses;
    CRuntimeClassArray m_aArgClasses;
    CRuntimeClassArray m_aOperSetClasses;
    CRuntimeClassArray m_aArgSetClasses;
    CRuntimeClassArray m_aErrorClasses;
    CRuntimeClassArray m_aDrawClasses;
    // Objects by kind.
    CMathObjectArray m_aMathViews;
    CMathObjectArray m_aCompilers;
    CMathObjectArray m_aArgSets;
    CMathObjectArray m_aOperSets;

private:
    // The handle each listed library was loaded with (a library's instance handle is its
    // load address, not a handle the loader can release).
    std::vector<HMODULE> m_modules;
    // What each listed library filed here and registered with the engine's class lists
    // (parallel to m_modules), taken back before the library is released.
    struct PackageRecord
    {
        std::vector<std::pair<void*, CPtrArray*>> filed;
        CMathClassList::Registrations registered;
    };
    std::vector<PackageRecord> m_packages;
    // What the library being read has filed so far, for taking it back.
    std::vector<std::pair<void*, CPtrArray*>> m_filed;

    // Takes a package's filings and registrations back and releases its library.
    void Release(std::size_t index);
    static void TakeBack(const std::vector<std::pair<void*, CPtrArray*>>& filed,
                         const CMathClassList::Registrations& registered);
};
