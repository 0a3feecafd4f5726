// Resource modules: reading resource files, finding the resource file of a module handle,
// the provider that makes language libraries loadable modules, the current resource module
// and the string loader of CString.
#include "platform/ui/res/Resource.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"
#include "platform/ui/res/ResourceFormat.h"
#include "platform/ui/res/ResourceLanguage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <link.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace
{
// Larger files are refused rather than read: no module's resources come near this.
constexpr std::uintmax_t kLargestResourceFile = 256u * 1024 * 1024;
constexpr WORD kEnglishUs = 0x0409;
constexpr WORD kEnglish = 0x09;
const BYTE kNoBytes[4] = {0, 0, 0, 0};

std::atomic<ResourceLanguageQuery> g_languageQuery{nullptr};

// The user's interface language when it is one to prefer: not neutral, not English (which
// the order takes after neutral anyway).
WORD UserLanguage()
{
    const ResourceLanguageQuery query = g_languageQuery.load();
    const WORD user = query ? query() : 0;
    return (user & 0x3FF) == kEnglish ? 0 : user;
}

class ResourceModule
{
public:
    // Reads and checks a resource file (host path); null with the last error set.
    static std::shared_ptr<ResourceModule> Open(const std::string& hostPath)
    {
        struct stat st;
        if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        if (static_cast<std::uintmax_t>(st.st_size) > kLargestResourceFile)
        {
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        auto module = std::make_shared<ResourceModule>();
        std::ifstream in(hostPath, std::ios::binary);
        module->m_image.resize(static_cast<std::size_t>(st.st_size));
        if (!in || !in.read(reinterpret_cast<char*>(module->m_image.data()),
                            static_cast<std::streamsize>(module->m_image.size())))
        {
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        CString error;
        if (!ReadResourceFile(module->m_image.data(), module->m_image.size(), module->m_entries, error))
        {
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        return module;
    }

    // The resource of that type and name: the given language, or (language < 0) the user's
    // interface language, else the neutral one, else English, else the first. Null with the
    // last error set.
    const ResourceIndexEntry* Find(const ResourceKey& type, const ResourceKey& name, int language) const
    {
        const WORD user = language < 0 ? UserLanguage() : 0;
        bool typeSeen = false;
        const ResourceIndexEntry* best = nullptr;
        int bestRank = 99;
        for (const ResourceIndexEntry& entry : m_entries)
        {
            if (!entry.type.Matches(type))
                continue;
            typeSeen = true;
            if (!entry.name.Matches(name))
                continue;
            int rank = 5;
            if (language >= 0)
                rank = entry.language == language ? 0 : 99;
            else if (user != 0 && entry.language == user)
                rank = 0;
            else if (user != 0 && (entry.language & 0x3FF) == (user & 0x3FF))
                rank = 1;
            else if (entry.language == 0)
                rank = 2;
            else if (entry.language == kEnglishUs)
                rank = 3;
            else if ((entry.language & 0x3FF) == kEnglish)
                rank = 4;
            if (rank < bestRank)
            {
                best = &entry;
                bestRank = rank;
            }
        }
        if (!best)
        {
            bool nameSeen = false;
            for (const ResourceIndexEntry& entry : m_entries)
                nameSeen = nameSeen || (entry.type.Matches(type) && entry.name.Matches(name));
            SetLastError(!typeSeen  ? ERROR_RESOURCE_TYPE_NOT_FOUND
                         : nameSeen ? ERROR_RESOURCE_LANG_NOT_FOUND
                                    : ERROR_RESOURCE_NAME_NOT_FOUND);
        }
        return best;
    }

    // The first resource of that type, in the order of the file.
    const ResourceIndexEntry* FindFirst(const ResourceKey& type) const
    {
        for (const ResourceIndexEntry& entry : m_entries)
        {
            if (entry.type.Matches(type))
                return &entry;
        }
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }

    bool Owns(const ResourceIndexEntry* entry) const
    {
        return !m_entries.empty() && entry >= m_entries.data() && entry < m_entries.data() + m_entries.size();
    }

    const BYTE* Data(const ResourceIndexEntry& entry) const
    {
        return entry.size == 0 ? kNoBytes : m_image.data() + entry.offset;
    }

private:
    std::vector<BYTE> m_image;
    std::vector<ResourceIndexEntry> m_entries;
};

// Everything below is guarded by g_mutex. Functions of the dynamic-library layer are never
// called while it is held: that layer calls the provider with its own lock held.
std::mutex g_mutex;
// Language libraries loaded through the provider, by handle.
std::map<HMODULE, std::shared_ptr<ResourceModule>> g_libraries;
// Resource files of programs and code libraries, by the module's file (system form); null
// for a module without one.
std::map<std::string, std::shared_ptr<ResourceModule>> g_moduleFiles;
std::atomic<HINSTANCE> g_current{nullptr};

ResourceKey KeyOf(const char* pointer)
{
    if (IS_INTRESOURCE(pointer))
        return ResourceKey::FromId(static_cast<WORD>(reinterpret_cast<std::uintptr_t>(pointer)));
    const std::string_view text(pointer);
    if (text.size() > 1 && text.size() <= 6 && text[0] == '#' &&
        std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        const unsigned long value = std::stoul(std::string(text.substr(1)));
        if (value <= 0xFFFF)
            return ResourceKey::FromId(static_cast<WORD>(value));
    }
    return ResourceKey::FromName(text);
}

std::string_view FilePart(std::string_view path)
{
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

std::string_view FolderPart(std::string_view path)
{
    const std::size_t sep = path.find_last_of("\\/");
    return sep == std::string_view::npos ? std::string_view() : path.substr(0, sep);
}

bool EndsWithNoCase(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && CString(std::string(text.substr(text.size() - tail.size())))
                                                 .CompareNoCase(std::string(tail).c_str()) == 0;
}

bool IsRegularFile(const std::string& hostPath)
{
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The resource files a module file may have, in the order they are tried (system form).
std::vector<CString> ResourceFileCandidates(const char* moduleFile)
{
    const std::string_view path(moduleFile ? moduleFile : "");
    const std::string_view name = FilePart(path);
    CString folder(std::string(FolderPart(path)));
    if (name.size() == path.size())
        folder = GetExecutableFolder();
    std::vector<CString> names;
    if (EndsWithNoCase(name, ".res"))
    {
        names.emplace_back(std::string(name));
    }
    else if (name.size() > 3 && name.substr(name.size() - 3) == ".so")
    {
        names.emplace_back(std::string(name.substr(0, name.size() - 3)) + ".res");
    }
    else if (EndsWithNoCase(name, ".dll"))
    {
        // A language library's own file, else the code library this name stands for.
        const std::string stem(name.substr(0, name.size() - 4));
        names.emplace_back(stem + ".res");
        CString lower(stem);
        lower.MakeLower();
        names.emplace_back("lib" + lower.Str() + ".res");
    }
    else
    {
        names.emplace_back(std::string(name) + ".res");
    }
    std::vector<CString> candidates;
    for (const CString& file : names)
        candidates.push_back(folder.IsEmpty() ? file : JoinPath(folder, file));
    return candidates;
}

// The host path of an existing file: as given, else a file of that name in its folder
// without regard to ASCII case.
std::optional<std::string> ExistingFile(const CString& systemPath)
{
    const auto host = WinToPosix(systemPath.View());
    if (!host)
        return std::nullopt;
    if (IsRegularFile(*host))
        return host;
    const std::size_t sep = host->rfind('/');
    const std::string folder = sep == std::string::npos ? "." : (sep == 0 ? "/" : host->substr(0, sep));
    const std::string name = sep == std::string::npos ? *host : host->substr(sep + 1);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return std::nullopt;
    while (const dirent* entry = ::readdir(dir.get()))
    {
        if (CString(entry->d_name).CompareNoCase(name.c_str()) == 0)
        {
            const std::string found = folder + "/" + entry->d_name;
            if (IsRegularFile(found))
                return found;
        }
    }
    return std::nullopt;
}

std::optional<std::string> FindResourceFile(const char* moduleFile)
{
    for (const CString& candidate : ResourceFileCandidates(moduleFile))
    {
        if (auto found = ExistingFile(candidate))
            return found;
    }
    return std::nullopt;
}

struct BaseSearch
{
    std::uintptr_t base;
    std::optional<std::string> name;
};

int MatchBase(dl_phdr_info* info, std::size_t, void* data)
{
    auto* search = static_cast<BaseSearch*>(data);
    std::uintptr_t lowest = UINTPTR_MAX;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        if (info->dlpi_phdr[i].p_type == PT_LOAD)
            lowest = std::min<std::uintptr_t>(lowest, info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
    if (lowest != search->base)
        return 0;
    search->name = info->dlpi_name ? info->dlpi_name : "";
    return 1;
}

CString ProgramFile()
{
    // Every resource lookup in the program's own resources asks: the file is named once (the
    // system is asked with a call each time otherwise). A name not found is asked again.
    static std::mutex mutex;
    static CString known;
    std::lock_guard lock(mutex);
    if (known.IsEmpty())
    {
        char buffer[4096];
        const DWORD n = GetModuleFileName(nullptr, buffer, sizeof buffer);
        if (n > 0 && n < sizeof buffer)
            known = buffer;
    }
    return known;
}

// The file of a code module or of the program, from its handle: a handle of the dynamic-
// library layer, or the base address a library sees itself loaded at. Empty when neither.
CString ModuleFileOfHandle(HMODULE module)
{
    if (!module || module == GetModuleHandle(nullptr))
        return ProgramFile();
    char buffer[4096];
    const DWORD n = GetModuleFileName(module, buffer, sizeof buffer);
    if (n > 0 && n < sizeof buffer)
        return CString(buffer);
    BaseSearch search{reinterpret_cast<std::uintptr_t>(module), std::nullopt};
    ::dl_iterate_phdr(MatchBase, &search);
    if (!search.name)
        return CString();
    if (search.name->empty())
        return ProgramFile();
    const auto win = PosixToWin(*search.name);
    return win ? *win : CString();
}

// The resources of a module handle (null: none, with the last error set).
std::shared_ptr<ResourceModule> ResolveModule(HMODULE module)
{
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_libraries.find(module);
        if (it != g_libraries.end())
            return it->second;
    }
    const DWORD previousError = GetLastError();
    const CString file = ModuleFileOfHandle(module);
    SetLastError(previousError);
    if (file.IsEmpty())
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    auto it = g_moduleFiles.find(file.Str());
    if (it == g_moduleFiles.end())
    {
        std::shared_ptr<ResourceModule> resources;
        if (const auto host = FindResourceFile(file))
            resources = ResourceModule::Open(*host);
        it = g_moduleFiles.emplace(file.Str(), resources).first;
    }
    if (!it->second)
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return it->second;
}

// Stands for language libraries: a module that is a resource file.
class ResourceLibraryProvider : public ModuleProvider
{
public:
    HMODULE Load(const char* moduleName, DWORD) override
    {
        const auto host = FindResourceFile(moduleName);
        if (!host)
        {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        auto resources = ResourceModule::Open(*host);
        if (!resources)
            return nullptr;
        const auto handle = reinterpret_cast<HMODULE>(resources.get());
        std::lock_guard lock(g_mutex);
        g_libraries[handle] = std::move(resources);
        return handle;
    }

    void Release(HMODULE module) override
    {
        std::shared_ptr<ResourceModule> released;
        {
            std::lock_guard lock(g_mutex);
            const auto it = g_libraries.find(module);
            if (it == g_libraries.end())
                return;
            released = std::move(it->second);
            g_libraries.erase(it);
        }
        // Resources then come from the program again rather than from a module that is gone.
        HINSTANCE expected = module;
        g_current.compare_exchange_strong(expected, nullptr);
    }
};

std::shared_ptr<ResourceLibraryProvider> TheProvider()
{
    static const auto provider = std::make_shared<ResourceLibraryProvider>();
    return provider;
}

const ResourceIndexEntry* FindIn(const std::shared_ptr<ResourceModule>& resources, const char* name,
                                 const char* type, int language)
{
    if (!name || !type)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!resources)
        return nullptr;
    return resources->Find(KeyOf(type), KeyOf(name), language);
}

BOOL LoadCurrentString(UINT id, CString& out)
{
    if (id > 0xFFFF)
        return FALSE;
    const HINSTANCE module = AfxFindResourceHandle(MAKEINTRESOURCE(id / 16 + 1), RT_STRING);
    return LoadStringResource(module, id, out);
}

// The module names this library has registered a provider for; they are unregistered when
// the library is unloaded, so the base layer never calls into unloaded code.
std::mutex g_registeredMutex;
std::vector<std::string> g_registeredNames;

void RememberRegistered(const char* moduleName)
{
    std::lock_guard lock(g_registeredMutex);
    g_registeredNames.emplace_back(moduleName);
}

// Loading this library installs the string and bitmap loaders and makes the language
// libraries of the executable folder loadable; unloading it takes all of that back.
struct ResourceLayerInstaller
{
    ResourceLayerInstaller()
    {
        SetStringLoader(LoadCurrentString);
        RegisterResourceLibraries();
    }
    ~ResourceLayerInstaller()
    {
        if (GetStringLoader() == &LoadCurrentString)
            SetStringLoader(nullptr);
        std::lock_guard lock(g_registeredMutex);
        for (const std::string& name : g_registeredNames)
            UnregisterModuleProvider(name.c_str());
        g_registeredNames.clear();
    }
};
const ResourceLayerInstaller g_installer;
} // namespace

void SetResourceLanguageQuery(ResourceLanguageQuery query)
{
    g_languageQuery.store(query);
}

HRSRC FindResource(HMODULE module, const char* name, const char* type)
{
    const auto resources = ResolveModule(module);
    return reinterpret_cast<HRSRC>(const_cast<ResourceIndexEntry*>(FindIn(resources, name, type, -1)));
}

HRSRC FindResourceEx(HMODULE module, const char* type, const char* name, WORD language)
{
    const auto resources = ResolveModule(module);
    return reinterpret_cast<HRSRC>(const_cast<ResourceIndexEntry*>(FindIn(resources, name, type, language)));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    const auto resources = ResolveModule(module);
    const auto* entry = reinterpret_cast<const ResourceIndexEntry*>(resource);
    if (!resources || !entry || !resources->Owns(entry))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<BYTE*>(resources->Data(*entry));
}

void* LockResource(HGLOBAL data)
{
    return data;
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    const auto resources = ResolveModule(module);
    const auto* entry = reinterpret_cast<const ResourceIndexEntry*>(resource);
    if (!resources || !entry || !resources->Owns(entry))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return entry->size;
}

BOOL FreeResource(HGLOBAL)
{
    return FALSE;
}

BOOL FindResourceData(HMODULE module, const char* name, const char* type, const BYTE*& data, DWORD& size)
{
    data = nullptr;
    size = 0;
    const auto resources = ResolveModule(module);
    const ResourceIndexEntry* entry = FindIn(resources, name, type, -1);
    if (!entry)
        return FALSE;
    data = resources->Data(*entry);
    size = entry->size;
    return TRUE;
}

BOOL LoadStringResource(HINSTANCE module, UINT id, CString& out)
{
    out.Empty();
    if (id > 0xFFFF)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!FindResourceData(module, MAKEINTRESOURCE(id / 16 + 1), RT_STRING, data, size))
        return FALSE;
    if (!FindStringInBlock(data, size, id % 16, out))
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

int LoadString(HINSTANCE module, UINT id, char* buffer, int size)
{
    if (!buffer || size <= 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    buffer[0] = '\0';
    CString text;
    if (!LoadStringResource(module, id, text))
        return 0;
    const int length = Utf8PrefixLength(text.View(), size - 1);
    std::memcpy(buffer, text.GetString(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

HINSTANCE AfxGetInstanceHandle()
{
    return GetModuleHandle(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    const HINSTANCE current = g_current.load();
    return current ? current : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE module)
{
    g_current.store(module);
}

HINSTANCE ExchangeResourceHandle(HINSTANCE module)
{
    const HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    return previous;
}

HINSTANCE AfxFindResourceHandle(const char* name, const char* type)
{
    const DWORD previousError = GetLastError();
    const HINSTANCE current = AfxGetResourceHandle();
    HINSTANCE found = current;
    if (!FindResource(current, name, type))
    {
        const HINSTANCE program = AfxGetInstanceHandle();
        if (program != current && FindResource(program, name, type))
            found = program;
    }
    SetLastError(previousError);
    return found;
}

BOOL LoadResourceOfFile(const char* moduleFile, const char* name, const char* type, std::vector<BYTE>& data)
{
    data.clear();
    if (!moduleFile || !*moduleFile || !type)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto host = FindResourceFile(moduleFile);
    if (!host)
    {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    const auto resources = ResourceModule::Open(*host);
    if (!resources)
        return FALSE;
    const ResourceIndexEntry* entry =
        name ? FindIn(resources, name, type, -1) : resources->FindFirst(KeyOf(type));
    if (!entry)
        return FALSE;
    const BYTE* bytes = resources->Data(*entry);
    data.assign(bytes, bytes + entry->size);
    return TRUE;
}

CString ResourceFileOfModule(const char* moduleFile)
{
    const std::vector<CString> candidates = ResourceFileCandidates(moduleFile);
    for (const CString& candidate : candidates)
    {
        if (const auto found = ExistingFile(candidate))
        {
            const auto win = PosixToWin(*found);
            if (win)
                return *win;
        }
    }
    return candidates.front();
}

BOOL RegisterResourceLibrary(const char* moduleName)
{
    if (!moduleName || !*moduleName)
        return FALSE;
    RegisterModuleProvider(moduleName, TheProvider());
    RememberRegistered(moduleName);
    return TRUE;
}

int RegisterResourceLibraries()
{
    const auto folder = WinToPosix(GetExecutableFolder().View());
    if (!folder)
        return 0;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder->c_str()), ::closedir);
    if (!dir)
        return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(dir.get()))
    {
        const std::string name = entry->d_name;
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".res") != 0)
            continue;
        const std::string stem = name.substr(0, name.size() - 4);
        const std::string base = *folder + "/" + stem;
        // The resource file of a program or a code library: that module owns it.
        if (IsRegularFile(base) || IsRegularFile(base + ".so") || !IsRegularFile(*folder + "/" + name))
            continue;
        RegisterResourceLibrary((stem + ".DLL").c_str());
        ++count;
    }
    return count;
}

BOOL LoadBitmapResource(const char* name, UINT id, std::vector<BYTE>& packedDib)
{
    packedDib.clear();
    const char* key = name ? name : MAKEINTRESOURCE(id);
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!FindResourceData(AfxFindResourceHandle(key, RT_BITMAP), key, RT_BITMAP, data, size))
        return FALSE;
    packedDib.assign(data, data + size);
    return TRUE;
}
