// CMathDLLs: the package loader.
#include "engine/evalcore/MathDLLs.h"

#include "engine/evalcore/ArgBase.h"
#include "engine/evalcore/ArgSetBase.h"
#include "engine/evalcore/CompilerBase.h"
#include "engine/evalcore/DLL.h"
#include "engine/evalcore/DrawBase.h"
#include "engine/evalcore/ErrorBase.h"
#include "engine/evalcore/FcnBase.h"
#include "engine/evalcore/MathViews.h"
#include "engine/evalcore/OperBase.h"
#include "engine/evalcore/OperSetBase.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"
#include "platform/base/WinError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace
{
void ReportToStandardError(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

CMathDLLs::LoadFailureReport g_report = ReportToStandardError;

// The system's text of the errors a failed load leaves; none for other codes.
const char* SystemErrorText(DWORD error)
{
    switch (error)
    {
    case ERROR_FILE_NOT_FOUND:
        return "The system cannot find the file specified.";
    case ERROR_PATH_NOT_FOUND:
        return "The system cannot find the path specified.";
    case ERROR_ACCESS_DENIED:
        return "Access is denied.";
    case ERROR_MOD_NOT_FOUND:
        return "The specified module could not be found.";
    case ERROR_BAD_EXE_FORMAT:
        return "The file is not a valid library.";
    case ERROR_BAD_PATHNAME:
        return "The specified path is invalid.";
    case ERROR_INVALID_DRIVE:
        return "The system cannot find the drive specified.";
    default:
        return nullptr;
    }
}

// A library identity answers only when it is one the engine has seen attached: a library
// whose entry point of that name returns anything else is no package.
bool IsAttachedIdentity(const CDLL* dll)
{
    for (const CDLL* attached = CDLL::GetFirstDLL(); attached; attached = attached->GetNextDLL())
    {
        if (attached == dll)
            return true;
    }
    return false;
}

// The library's own entry point of that name, or none. A library's handle also answers with
// the exports of the libraries it depends on (the engine's own entry points, say); those are
// not the library's and count as missing.
template <class Proc> Proc OwnEntry(HMODULE module, const char* name)
{
    FARPROC entry = GetProcAddress(module, name);
    Dl_info info{};
    if (!entry || !dladdr(reinterpret_cast<void*>(entry), &info) || !info.dli_fname)
        return nullptr;
    char own[4096];
    const DWORD length = GetModuleFileName(module, own, sizeof own);
    if (length == 0 || length >= sizeof own)
        return nullptr;
    std::unique_ptr<char, void (*)(void*)> real(::realpath(info.dli_fname, nullptr), std::free);
    const auto defining = real ? PosixToWin(real.get()) : std::nullopt;
    if (!defining || *defining != own)
        return nullptr;
    return reinterpret_cast<Proc>(entry);
}

// The probes of the optional entry points. A missing one answers as the library would
// without it; the warnings they would give go nowhere.
bool ProbeFlag(HMODULE module, const char* name)
{
    auto probe = OwnEntry<IsMathDLLProc>(module, name);
    return probe && probe() > 0;
}

bool ProbeRegisterClasses(HMODULE module)
{
    auto probe = OwnEntry<RegisterClassesProc>(module, "_RegisterClasses@0");
    return !probe || probe() > 0;
}

// Only files that neither group nor others may write, so that no other user can plant code
// the program runs.
bool IsTrustedLibraryFile(const CString& path)
{
    const auto host = WinToPosix(path.View());
    struct stat info;
    if (!host || ::stat(host->c_str(), &info) != 0)
        return false;
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

CMathDLLs::CMathDLLs() = default;

// A loader that goes releases what it still holds, so its packages' registrations never
// outlive it.
CMathDLLs::~CMathDLLs()
{
    FreeAllMathDLLs();
}

int CMathDLLs::InitMathInstance()
{
    CStringArray paths;
    GetDLLPaths(paths);
    for (int i = 0; i < paths.GetSize(); ++i)
    {
        if (!ReadAllMathDLLs(paths[i]))
            return 0;
    }
    return 1;
}

int CMathDLLs::ExitMathInstance()
{
    FreeAllMathDLLs();
    return 0;
}

void CMathDLLs::GetDLLPaths(CStringArray& paths)
{
    paths.RemoveAll();
    paths.Add(GetExePath());
}

int CMathDLLs::ReadAllMathDLLs(const char* folder)
{
    const CString base = folder ? folder : "";
    WIN32_FIND_DATA found;
    HANDLE find = FindFirstFile(JoinPath(base, "lib*.so"), &found);
    if (find == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 0;
    CStringArray libraries;
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const CString path = JoinPath(base, found.cFileName);
        if (IsTrustedLibraryFile(path))
            libraries.Add(path);
    } while (FindNextFile(find, &found));
    FindClose(find);
    for (int i = 0; i < libraries.GetSize(); ++i)
        ReadMathDLL(libraries[i]);
    return 1;
}

int CMathDLLs::ReadMathDLL(const char* path)
{
    // The program's folder also holds libraries that are no packages (the report generator's,
    // say); loading one would run its start-up code inside this program, where its classes
    // may meet the program's own of the same names. A library is loaded only when its file
    // defines the package's entry point; a file that cannot be read that way is tried.
    if (FileDefinesEntryPoint(path, "_GetMathDLL@0") == 0)
        return 1;
    HMODULE module = LoadLibraryA(path);
    if (!module)
    {
        const DWORD error = GetLastError();
        const char* system = SystemErrorText(error);
        CString text = path ? path : "";
        text += "\n\nLoadLibrary returned NULL\n\n";
        CString detail;
        detail.Format("Error %08X: %s", static_cast<unsigned>(error), system ? system : "...............");
        text += detail;
        g_report(text);
        return 0;
    }
    auto getDll = OwnEntry<GetMathDLLProc>(module, "_GetMathDLL@0");
    CDLL* dll = getDll ? getDll() : nullptr;
    if (!dll || !IsAttachedIdentity(dll))
    {
        FreeLibrary(module);
        return 1;
    }
    // A library met a second time (a second scan) is listed and filed once.
    for (int i = 0; i < m_aDLLs.GetSize(); ++i)
    {
        if (m_aDLLs.GetAt(i) == dll)
        {
            FreeLibrary(module);
            return 1;
        }
    }
    dll->SetPathName(path);
    if (!ProbeFlag(module, "_IsMathDLL@0"))
    {
        m_aDLLs.Add(dll);
        m_modules.push_back(module);
        m_packages.emplace_back();
        return 1;
    }
    // What the package registers with the engine's class lists is noted, so that a package
    // that fails, and every package at its release, takes it back before its code goes.
    const CMathClassList::Marks marks = CMathClassList::MarkAll();
    const bool registeredClasses = ProbeRegisterClasses(module);
    CMathClassList::Registrations registered = CMathClassList::RegisteredSince(marks);
    if (!registeredClasses)
    {
        TakeBack({}, registered);
        FreeLibrary(module);
        return 0;
    }

    m_filed.clear();
    bool ok = true;
    if (auto classes = OwnEntry<GetRuntimeClassArrayProc>(module, "_GetRuntimeClassArray@0"))
    {
        CRuntimeClassArray* array = classes();
        for (int i = 0; ok && array && i < array->GetSize(); ++i)
        {
            if (!Add(array->GetAt(i)))
            {
                TRACE("Class %s from %%s has wrong base class.\n",
                      array->GetAt(i) ? array->GetAt(i)->m_lpszClassName : "");
                ok = false;
            }
        }
    }
    if (auto objects = OwnEntry<GetMathObjectArrayProc>(module, "_GetMathObjectArray@0"))
    {
        CMathObjectArray* array = ok ? objects() : nullptr;
        for (int i = 0; ok && array && i < array->GetSize(); ++i)
        {
            if (!Add(array->GetAt(i)))
            {
                TRACE("Object %s from %%s has wrong base class.\n",
                      array->GetAt(i) ? array->GetAt(i)->GetName() : "");
                ok = false;
            }
        }
    }
    if (!ok)
    {
        TakeBack(m_filed, registered);
        m_filed.clear();
        FreeLibrary(module);
        return 0;
    }
    m_aDLLs.Add(dll);
    m_modules.push_back(module);
    m_packages.push_back(PackageRecord{std::move(m_filed), std::move(registered)});
    m_filed.clear();
    return 1;
}

void CMathDLLs::TakeBack(const std::vector<std::pair<void*, CPtrArray*>>& filed,
                         const CMathClassList::Registrations& registered)
{
    for (auto it = filed.rbegin(); it != filed.rend(); ++it)
    {
        CPtrArray* registry = it->second;
        for (int i = registry->GetSize() - 1; i >= 0; --i)
        {
            if (registry->GetAt(i) == it->first)
            {
                registry->RemoveAt(i);
                break;
            }
        }
    }
    for (auto it = registered.rbegin(); it != registered.rend(); ++it)
        it->first->Unregister(it->second);
}

void CMathDLLs::Release(std::size_t index)
{
    const PackageRecord record = std::move(m_packages[index]);
    const HMODULE module = m_modules[index];
    m_packages.erase(m_packages.begin() + static_cast<std::ptrdiff_t>(index));
    m_modules.erase(m_modules.begin() + static_cast<std::ptrdiff_t>(index));
    m_aDLLs.RemoveAt(static_cast<int>(index));
    TakeBack(record.filed, record.registered);
    FreeLibrary(module);
}

int CMathDLLs::Add(CRuntimeClass* runtimeClass)
{
    if (!runtimeClass)
        return 0;
    const std::pair<const CRuntimeClass*, CRuntimeClassArray*> registries[] = {
        {RUNTIME_CLASS(CCompilerBase), &m_aCompilerClasses}, {RUNTIME_CLASS(CFcnBase), &m_aFcnClasses},
        {RUNTIME_CLASS(COperBase), &m_aOperClasses},         {RUNTIME_CLASS(CArgBase), &m_aArgClasses},
        {RUNTIME_CLASS(COperSetBase), &m_aOperSetClasses},   {RUNTIME_CLASS(CArgSetBase), &m_aArgSetClasses},
        {RUNTIME_CLASS(CErrorBase), &m_aErrorClasses},       {RUNTIME_CLASS(CDrawBase), &m_aDrawClasses}};
    for (const auto& [base, registry] : registries)
    {
        if (runtimeClass->IsDerivedFrom(base))
        {
            registry->Add(runtimeClass);
            m_filed.emplace_back(runtimeClass, registry);
            return 1;
        }
    }
    return 0;
}

int CMathDLLs::Add(CMathObject* object)
{
    if (!object)
        return 0;
    const std::pair<const CRuntimeClass*, CMathObjectArray*> registries[] = {
        {RUNTIME_CLASS(CCompilerBase), &m_aCompilers},
        {RUNTIME_CLASS(CArgSetBase), &m_aArgSets},
        {RUNTIME_CLASS(COperSetBase), &m_aOperSets},
        {RUNTIME_CLASS(CMathViews), &m_aMathViews}};
    for (const auto& [kind, registry] : registries)
    {
        if (object->IsKindOf(kind))
        {
            registry->Add(object);
            m_filed.emplace_back(object, registry);
            return 1;
        }
    }
    return 0;
}

CArgSetBase* CMathDLLs::CreateArgSet(const char* className)
{
    if (!className)
        return nullptr;
    for (int i = 0; i < m_aArgSetClasses.GetSize(); ++i)
    {
        CRuntimeClass* runtimeClass = m_aArgSetClasses.GetAt(i);
        if (runtimeClass && std::string(runtimeClass->m_lpszClassName) == className)
        {
            CObject* made = runtimeClass->CreateObject();
            auto* set = dynamic_cast<CArgSetBase*>(made);
            if (!set)
                delete made;
            return set;
        }
    }
    return nullptr;
}

int CMathDLLs::FreeAllMathDLLs()
{
    while (!m_modules.empty())
        Release(m_modules.size() - 1);
    return 1;
}

HMODULE CMathDLLs::LoadLibraryA(const char* path)
{
    return ::LoadLibraryA(path);
}

void CMathDLLs::FreeLibrary(CDLL* dll)
{
    for (int i = 0; i < m_aDLLs.GetSize(); ++i)
    {
        if (m_aDLLs.GetAt(i) == dll)
        {
            Release(static_cast<std::size_t>(i));
            return;
        }
    }
}

void CMathDLLs::FreeLibrary(HMODULE module)
{
    if (module)
        ::FreeLibrary(module);
}

const CString& CMathDLLs::GetExePath()
{
    static const CString path = GetExecutableFolder();
    return path;
}

CString CMathDLLs::GetCurrentDir(int withSlash)
{
    char buffer[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectory(sizeof buffer, buffer);
    CString folder = length > 0 && length < sizeof buffer ? CString(buffer) : CString();
    if (withSlash && (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\'))
        folder += "\\";
    return folder;
}

BOOL CMathDLLs::SetCurrentDir(const char* path)
{
    return SetCurrentDirectory(path);
}

void CMathDLLs::SetLoadFailureReport(LoadFailureReport report)
{
    g_report = report ? report : ReportToStandardError;
}
