// Run-time modules over dlopen, with a table of loaded modules and their reference counts,
// and the providers that stand in for the system's own modules.
#include "platform/base/DynamicLibrary.h"

#include "platform/base/Path.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Loads, queries and frees modules by handle, keeping one record per handle. A load first asks the
// provider registered for the name; without one, the name is mapped to a host path and opened with
// dlopen. Later calls find the record by its handle and branch on its kind, while the program
// itself is handled apart. Records and providers share one mutex, which is held during calls into
// providers but not while a load opens a library or a free closes one. A separate check reads a
// library file's symbol table without loading it.
struct ModuleRecord
{
    enum class Kind
    {
        code,    // loaded here
        linked,  // loaded by the dynamic linker before it was asked for; never unloaded
        provided // a provider's stand-in
    };
    Kind kind = Kind::code;
    // Loads not yet matched by FreeLibrary. A linked module starts at 0, because GetModuleHandle
    // counts no reference.
    int references = 0;
    // Stays null for a provided module. LoadLibraryEx also reads null as the sign of a record it
    // has just created.
    void* dlHandle = nullptr;
    std::shared_ptr<ModuleProvider> provider;
    std::string providerKey;
    CString fileName;
};

// Recursive because its holder may come back for it: LoadLibraryEx calls MapModuleName under the
// lock, and a provider's Load may itself load modules.
std::recursive_mutex g_mutex;
std::atomic<std::uint64_t> g_codeUnloads{0};
std::map<HMODULE, ModuleRecord> g_modules;
std::map<std::string, std::shared_ptr<ModuleProvider>> g_providers;

HMODULE ProgramHandle()
{
    // Opened once and never closed, so comparisons with this handle hold for the whole run.
    static void* const handle = ::dlopen(nullptr, RTLD_LAZY);
    return static_cast<HMODULE>(handle);
}

bool HasFolder(std::string_view name)
{
    return name.find_first_of("\\/") != std::string_view::npos;
}

std::string_view FileNamePart(std::string_view name)
{
    const std::size_t sep = name.find_last_of("\\/");
    return sep == std::string_view::npos ? name : name.substr(sep + 1);
}

// The name a provider is registered and found under: the file name, upper-cased, ".DLL"
// when it has no extension (a trailing dot says "no extension" and is dropped).
std::string ProviderKey(std::string_view name)
{
    // "C:\bin\Foo" gives "FOO.DLL", "foo." gives "FOO" and "foo.drv" gives "FOO.DRV".
    CString key(std::string(FileNamePart(name)));
    key.MakeUpper();
    if (!key.IsEmpty() && key[key.GetLength() - 1] == '.')
        key = key.Left(key.GetLength() - 1);
    else if (key.Find('.') < 0)
        key += ".DLL";
    return key.Str();
}

// The caller must hold g_mutex. The key is filled in even when no provider is found.
std::shared_ptr<ModuleProvider> FindProvider(std::string_view name, std::string& key)
{
    key = ProviderKey(name);
    const auto it = g_providers.find(key);
    return it == g_providers.end() ? nullptr : it->second;
}

// "_Name@12" → "Name"; nullopt for a name without that decoration.
std::optional<std::string> Undecorated(std::string_view name)
{
    const std::size_t at = name.rfind('@');
    // The shortest accepted form is "_A@0": at least one character between the underscore and the
    // last "@", and at least one digit after it.
    if (name.size() < 4 || name[0] != '_' || at == std::string_view::npos || at < 2 || at + 1 == name.size())
        return std::nullopt;
    for (std::size_t i = at + 1; i < name.size(); ++i)
    {
        if (name[i] < '0' || name[i] > '9')
            return std::nullopt;
    }
    return std::string(name.substr(1, at - 1));
}

CString SystemFileOf(const std::string& host, const CString& fallback)
{
    // realpath allocates its result with malloc, hence std::free as the deleter. It resolves links
    // and relative parts, so the recorded name is that of the actual file.
    std::unique_ptr<char, void (*)(void*)> real(::realpath(host.c_str(), nullptr), std::free);
    if (!real)
        return fallback;
    const auto win = PosixToWin(real.get());
    return win ? *win : fallback;
}

// The host path a mapped module name stands for, or false with the last error set.
bool ModuleHostPath(const char* name, std::string& host)
{
    const CString mapped = MapModuleName(name);
    if (HasDriveOrNetworkRoot(mapped.View()))
    {
        // A colon in second place reports a bad drive; any other root reports a bad path.
        SetLastError(mapped.GetLength() >= 2 && mapped[1] == ':' ? ERROR_INVALID_DRIVE : ERROR_BAD_PATHNAME);
        return false;
    }
    host = *WinToPosix(mapped.View());
    // dlopen searches the library path for a name without a slash; never let it.
    if (host.find('/') == std::string::npos)
        host = "./" + host;
    return true;
}

// Tries the exact name first, so an export under the decorated name wins over the plain one. A
// symbol whose address is null counts as absent.
void* LookUp(void* dlHandle, const char* name)
{
    if (void* symbol = ::dlsym(dlHandle, name))
        return symbol;
    if (const auto plain = Undecorated(name))
        return ::dlsym(dlHandle, plain->c_str());
    return nullptr;
}

DWORD CopyModuleName(const CString& text, char* buffer, DWORD size)
{
    if (!buffer || size == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Strictly less, because the terminator needs a byte: with size 8, a name of 7 bytes fits and
    // returns 7, one of 8 does not.
    if (static_cast<DWORD>(text.GetLength()) < size)
    {
        std::memcpy(buffer, text.GetString(), static_cast<std::size_t>(text.GetLength()) + 1);
        return static_cast<DWORD>(text.GetLength());
    }
    // The limit of size - 1 leaves a byte for the terminator. Returning size tells the caller that
    // the name was cut, since a whole copy returns less.
    const int cut = Utf8PrefixLength(text.View(), static_cast<int>(std::min<DWORD>(size - 1, INT_MAX)));
    std::memcpy(buffer, text.GetString(), static_cast<std::size_t>(cut));
    buffer[cut] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}
} // namespace

FARPROC ModuleProvider::GetProcAddress(HMODULE, const char*)
{
    return nullptr;
}

void ModuleProvider::Release(HMODULE) {}

CString ModuleProvider::GetFileName(HMODULE)
{
    // An empty name makes GetModuleFileName fall back on the one recorded at load time.
    return CString();
}

// Names with a provider, empty names and names with a folder come back unchanged. Others become a
// file in the program's folder: "Foo" and "Foo.DLL" give "libfoo.so", "Foo." gives "Foo", and
// "foo.drv" keeps its name.
CString MapModuleName(const char* moduleName)
{
    const std::string_view name(moduleName ? moduleName : "");
    {
        std::lock_guard lock(g_mutex);
        std::string key;
        if (FindProvider(name, key))
            return CString(name);
    }
    if (name.empty() || HasFolder(name))
        return CString(name);
    std::string file(name);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos ||
        (dot + 4 == file.size() && CString(file.substr(dot)).CompareNoCase(".DLL") == 0))
    {
        CString stem(file.substr(0, dot));
        stem.MakeLower();
        file = "lib" + stem.Str() + ".so";
    }
    else if (dot + 1 == file.size())
    {
        file.pop_back();
    }
    return JoinPath(GetExecutableFolder(), CString(file));
}

void RegisterModuleProvider(const char* moduleName, std::shared_ptr<ModuleProvider> provider)
{
    if (!moduleName || !*moduleName || !provider)
        return;
    std::lock_guard lock(g_mutex);
    // Replaces an earlier provider of the same key for later loads; modules already loaded keep
    // the one in their record.
    g_providers[ProviderKey(moduleName)] = std::move(provider);
}

void UnregisterModuleProvider(const char* moduleName)
{
    if (!moduleName)
        return;
    std::lock_guard lock(g_mutex);
    // Loaded modules share ownership of their provider, so they can still be queried and freed by
    // handle.
    g_providers.erase(ProviderKey(moduleName));
}

HMODULE LoadLibrary(const char* fileName)
{
    return LoadLibraryEx(fileName, nullptr, 0);
}

// Each successful call adds one reference, to be matched by one FreeLibrary. A registered provider
// settles the name alone: if its Load fails, no library file is tried.
HMODULE LoadLibraryEx(const char* fileName, HANDLE file, DWORD flags)
{
    if (!fileName || file)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!*fileName)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    {
        std::lock_guard lock(g_mutex);
        std::string key;
        if (auto provider = FindProvider(fileName, key))
        {
            // A name with a folder loads that very file, as the original loader does: another
            // module of the same name from elsewhere is not it.
            const bool byPath = HasFolder(fileName);
            for (auto& [handle, record] : g_modules)
            {
                if (record.kind == ModuleRecord::Kind::provided && record.providerKey == key &&
                    (!byPath || record.fileName == CString(fileName)))
                {
                    ++record.references;
                    return handle;
                }
            }
            // Put back after a successful load, so that the provisional error set next does not
            // reach the caller.
            const DWORD previousError = GetLastError();
            SetLastError(ERROR_MOD_NOT_FOUND); // unless the provider says why
            const HMODULE handle = provider->Load(fileName, flags);
            if (!handle)
                return nullptr;
            SetLastError(previousError);
            ModuleRecord& record = g_modules[handle];
            // The provider may return a handle that already has a record; then only the count
            // rises and the first recorded name stays.
            if (record.references == 0)
            {
                record.kind = ModuleRecord::Kind::provided;
                record.provider = provider;
                record.providerKey = key;
                record.fileName =
                    HasFolder(fileName) ? CString(fileName) : JoinPath(GetExecutableFolder(), fileName);
            }
            ++record.references;
            return handle;
        }
    }
    // Tested after the providers, which receive the flags and can decide on such a request
    // themselves.
    if (flags & LOAD_LIBRARY_AS_DATAFILE)
    {
        // Nothing here reads a code library as data; running its code instead would be wrong.
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string host;
    if (!ModuleHostPath(fileName, host))
        return nullptr;
    struct stat st;
    // Tells a missing file from one that exists but will not load, which a null result from dlopen
    // alone cannot do.
    if (::stat(host.c_str(), &st) != 0)
    {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_MOD_NOT_FOUND : ErrnoToWin32Error(errno));
        return nullptr;
    }
    if (S_ISDIR(st.st_mode))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // Outside the lock: a library's initialisation may load others.
    void* dl = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl)
    {
        SetLastError(ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    const auto handle = static_cast<HMODULE>(dl);
    ModuleRecord& record = g_modules[handle];
    // dlopen returns the same handle for a library that is already open, so a record may exist, of
    // kind code or linked; its kind and name then stay.
    if (!record.dlHandle)
    {
        record.kind = ModuleRecord::Kind::code;
        record.dlHandle = dl;
        record.fileName = SystemFileOf(host, MapModuleName(fileName));
    }
    // Each counted load owns one dlopen reference, which FreeLibrary gives back with one dlclose.
    ++record.references;
    return handle;
}

BOOL FreeLibrary(HMODULE module)
{
    // Copied from the record under the lock but closed after it, because dlclose can run the
    // library's finalisers, and those may call back or wait for threads that need the table.
    void* toClose = nullptr;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_modules.find(module);
        if (it == g_modules.end())
        {
            // The program has no record here, so freeing it succeeds without doing anything.
            if (module && module == ProgramHandle())
                return TRUE;
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        ModuleRecord& record = it->second;
        switch (record.kind)
        {
        case ModuleRecord::Kind::provided:
            if (--record.references == 0)
            {
                // This copy keeps the provider alive, since erasing the record destroys the
                // record's own pointer. The entry goes first, so Release runs with the handle
                // already out of the table.
                auto provider = record.provider;
                g_modules.erase(it);
                provider->Release(module);
            }
            return TRUE;
        case ModuleRecord::Kind::linked:
            if (record.references == 0)
                return TRUE; // the linker's own reference stays
            --record.references;
            // The record stays even at 0 references, because the pin taken by GetModuleHandle
            // keeps the handle valid.
            toClose = record.dlHandle;
            break;
        case ModuleRecord::Kind::code:
            toClose = record.dlHandle;
            if (--record.references == 0)
                g_modules.erase(it);
            break;
        }
    }
    ::dlclose(toClose);
    // Counts each dlclose made here, even one that leaves the library loaded. The release pairs
    // with the acquire in CodeUnloadCount: whoever reads the new number also sees what was done
    // before it.
    g_codeUnloads.fetch_add(1, std::memory_order_release);
    return TRUE;
}

std::uint64_t CodeUnloadCount()
{
    return g_codeUnloads.load(std::memory_order_acquire);
}

// Returns 1 if the file's dynamic symbols define the name, decorated or plain, 0 if they do not,
// and -1 if the file cannot be read or has an unexpected form. As nothing is loaded, no
// initialisation code runs.
int FileDefinesEntryPoint(const char* fileName, const char* procName)
{
    if (!fileName || !procName)
        return -1;
    const auto host = WinToPosix(std::string_view(fileName));
    if (!host)
        return -1;
    const int fd = ::open(host->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Closes the descriptor on whichever return is taken below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    auto readAt = [fd, size](std::uint64_t offset, void* to, std::uint64_t length) {
        // Written as a subtraction because offset + length could overflow with values from the
        // file. With size 100, offset 90 allows at most 10 bytes.
        if (offset > size || length > size - offset)
            return false;
        return ::pread(fd, to, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
    };
    // Only the platform's own form of library: 64-bit ELF of this byte order.
    Elf64_Ehdr header;
    if (!readAt(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shnum > 65000)
        return -1;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(header.e_shoff, sections.data(), sizeof(Elf64_Shdr) * sections.size()))
        return -1;
    const std::string decorated = procName;
    const std::optional<std::string> plain = Undecorated(decorated);
    for (const Elf64_Shdr& section : sections)
    {
        if (section.sh_type != SHT_DYNSYM)
            continue;
        // The sizes come from the file, so they are held to 64 MiB before the vectors are
        // allocated. sh_link is the index of the section with the symbol names and must lie inside
        // the table.
        if (section.sh_entsize != sizeof(Elf64_Sym) || section.sh_link >= sections.size() ||
            section.sh_size > (64u << 20))
            return -1;
        const Elf64_Shdr& strings = sections[section.sh_link];
        if (strings.sh_size > (64u << 20))
            return -1;
        std::vector<Elf64_Sym> symbols(section.sh_size / sizeof(Elf64_Sym));
        std::vector<char> names(strings.sh_size);
        if (!readAt(section.sh_offset, symbols.data(), symbols.size() * sizeof(Elf64_Sym)) ||
            !readAt(strings.sh_offset, names.data(), names.size()))
            return -1;
        for (const Elf64_Sym& symbol : symbols)
        {
            // Only a definition in this file counts; an undefined symbol is an import.
            if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= names.size())
                continue;
            const char* name = names.data() + symbol.st_name;
            // The search for the terminator stops at the end of the table; a name that runs up to
            // it unterminated is skipped.
            const std::size_t room = names.size() - symbol.st_name;
            const std::size_t length = ::strnlen(name, room);
            if (length == room)
                continue;
            const std::string_view text(name, length);
            if (text == decorated || (plain && text == *plain))
                return 1;
        }
        // The first dynamic symbol table decides; later sections are not examined.
        return 0;
    }
    return 0; // no dynamic symbols at all: nothing is exported
}

FARPROC GetProcAddress(HMODULE module, const char* procName)
{
    if (!procName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Such a small value is an ordinal carried in the pointer, not the address of a text, so it
    // must be refused before anything reads the name.
    if (reinterpret_cast<std::uintptr_t>(procName) <= 0xFFFF)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    void* symbol = nullptr;
    if (!module || module == ProgramHandle())
    {
        symbol = LookUp(ProgramHandle(), procName);
    }
    else
    {
        const auto it = g_modules.find(module);
        if (it == g_modules.end())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        const ModuleRecord& record = it->second;
        if (record.kind == ModuleRecord::Kind::provided)
        {
            FARPROC proc = record.provider->GetProcAddress(module, procName);
            if (!proc)
            {
                // Same order as LookUp: the exact name has failed, so "_Name@12" is now asked for
                // as "Name".
                if (const auto plain = Undecorated(procName))
                    proc = record.provider->GetProcAddress(module, plain->c_str());
            }
            if (!proc)
                SetLastError(ERROR_PROC_NOT_FOUND);
            return proc;
        }
        symbol = LookUp(record.dlHandle, procName);
    }
    if (!symbol)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

// Finds a loaded module without counting a reference. If the name has a provider, only that
// provider's loaded modules are searched, not library files.
HMODULE GetModuleHandle(const char* moduleName)
{
    if (!moduleName)
        return ProgramHandle();
    if (!*moduleName)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    {
        std::lock_guard lock(g_mutex);
        std::string key;
        if (FindProvider(moduleName, key))
        {
            for (auto& [handle, record] : g_modules)
            {
                if (record.kind == ModuleRecord::Kind::provided && record.providerKey == key)
                    return handle;
            }
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    std::string host;
    if (!ModuleHostPath(moduleName, host))
        return nullptr;
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking never
    // loads it.
    void* dl = ::dlopen(host.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!dl)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard lock(g_mutex);
    const auto handle = static_cast<HMODULE>(dl);
    const auto it = g_modules.find(handle);
    ::dlclose(dl); // the look-up's own reference
    if (it != g_modules.end())
        return handle;
    // Loaded by the dynamic linker, not here: keep it loaded for good, so that the handle
    // stays valid like the system's own handles of such modules.
    void* pinned = ::dlopen(host.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    if (!pinned)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The count stays 0 in a new record, so FreeLibrary leaves the pin alone until LoadLibraryEx
    // has added a reference.
    ModuleRecord& record = g_modules[static_cast<HMODULE>(pinned)];
    record.kind = ModuleRecord::Kind::linked;
    record.dlHandle = pinned;
    record.fileName = SystemFileOf(host, MapModuleName(moduleName));
    return static_cast<HMODULE>(pinned);
}

DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size)
{
    CString text;
    if (!module || module == ProgramHandle())
    {
        char buffer[PATH_MAX];
        // readlink writes no terminator, so the path is taken by the length it returns.
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        const auto win =
            n > 0 ? PosixToWin(std::string_view(buffer, static_cast<std::size_t>(n))) : std::nullopt;
        if (!win)
        {
            SetLastError(ERROR_BAD_PATHNAME);
            return 0;
        }
        text = *win;
    }
    else
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_modules.find(module);
        if (it == g_modules.end())
        {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        const ModuleRecord& record = it->second;
        if (record.kind == ModuleRecord::Kind::provided)
            text = record.provider->GetFileName(module);
        // Reached empty by code and linked modules, and by providers that give no name of their
        // own.
        if (text.IsEmpty())
            text = record.fileName;
    }
    return CopyModuleName(text, fileName, size);
}
