// Run-time modules: Windows module names mapped to libraries of the executable folder,
// decorated entry points, reference counts, clean failures for the system's own modules, and
// providers that stand in for them.
#include "platform/base/DynamicLibrary.h"
#include "platform/base/Path.h"

#include "tests/support/ExecutableFolder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Loads modules through the Windows-style calls and checks the handles, entry points, file names
// and last-error codes they give. Some tests use a real library in the executable folder, others
// register a fake provider that answers for a module name and counts the calls it gets. Loaded
// modules and registered providers belong to the whole process, so tests free the references they
// took and unregister their providers; later tests expect a null handle for a module that nobody
// holds.
constexpr const char* kTestModule = "KORVOTESTMODULE.DLL";

using IntFunction = int (*)();

// The entry point must be non-null, take no arguments and return an int; a wrong signature would
// be undefined behaviour.
int CallInt(FARPROC proc)
{
    return reinterpret_cast<IntFunction>(proc)();
}

// A returned length equal to the buffer size means the name was cut, so that case gives an empty
// string just as a failure does.
CString ModuleFileName(HMODULE module)
{
    char buffer[4096];
    const DWORD n = GetModuleFileName(module, buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? CString(buffer) : CString();
}

// Stands in for a system module: a handle of its own and a table of entry points.
class FakeProvider : public ModuleProvider
{
public:
    HMODULE Load(const char* moduleName, DWORD flags) override
    {
        // Counted before the refusal check, so refused loads count as well.
        ++loads;
        lastName = moduleName;
        lastFlags = flags;
        if (refuse)
        {
            // The provider sets the error itself; a test below expects LoadLibrary to leave this
            // code in place.
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        // The address of a member serves as the handle: it is non-null and differs between
        // providers that are alive together.
        return reinterpret_cast<HMODULE>(&m_module);
    }
    FARPROC GetProcAddress(HMODULE module, const char* procName) override
    {
        if (module != reinterpret_cast<HMODULE>(&m_module))
            return nullptr;
        // Knows the plain name alone. When "_sndPlaySoundA@8" is found through it, the caller must
        // have stripped the decoration.
        if (CString(procName) == "sndPlaySoundA")
            return reinterpret_cast<FARPROC>(&PlaySound);
        return nullptr;
    }
    void Release(HMODULE) override { ++releases; }
    // Empty unless a test sets it, and then the module is named after the executable folder
    // instead.
    CString GetFileName(HMODULE) override { return fileName; }

    static int PlaySound() { return 7; }

    int loads = 0;
    int releases = 0;
    bool refuse = false;
    CString lastName;
    DWORD lastFlags = 0;
    CString fileName;

private:
    int m_module = 0;
};
} // namespace

TEST(DynamicLibraryTest, ModuleNamesMapToLibrariesOfTheExecutableFolder)
{
    // A fixed folder lets the expected paths be written out in full.
    const korvo::test::CScopedExecutableFolder folder("\\opt\\korvo\\bin");
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {
        {"NUMSET.DLL", "\\opt\\korvo\\bin\\libnumset.so"},
        {"TRANSP.dll", "\\opt\\korvo\\bin\\libtransp.so"},
        {"EvalCore", "\\opt\\korvo\\bin\\libevalcore.so"},
        {"KorvoENG.DLL", "\\opt\\korvo\\bin\\libkorvoeng.so"},
        {"libtransp.so", "\\opt\\korvo\\bin\\libtransp.so"},
        {"README.", "\\opt\\korvo\\bin\\README"},
        {"\\data\\packages\\NUMSET.DLL", "\\data\\packages\\NUMSET.DLL"},
        {"\\opt\\korvo\\bin\\libnumset.so", "\\opt\\korvo\\bin\\libnumset.so"},
        {"sub\\x.dll", "sub\\x.dll"},
    };
    // A bare name is put in lower case with "lib" in front and ".so" in place of ".DLL" or of no
    // extension. One that already has the library form stays as it is, a trailing dot means no
    // extension and no mapping, and a name containing a backslash is returned unchanged.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapModuleName(c.name), c.file);
    }
}

TEST(DynamicLibraryTest, PackageLoadsByWindowsNameAndAnswersDecoratedEntryPoint)
{
    HMODULE module = LoadLibrary(kTestModule);
    ASSERT_NE(module, nullptr) << GetLastError();

    // The Windows stdcall decoration: an underscore, the name, then @ and the size of the
    // arguments in bytes.
    FARPROC decorated = GetProcAddress(module, "_GetMathDLL@0");
    ASSERT_NE(decorated, nullptr);
    EXPECT_EQ(CallInt(decorated), 42);
    EXPECT_EQ(decorated, GetProcAddress(module, "GetMathDLL"));

    const CString file = JoinPath(GetExecutableFolder(), "libkorvotestmodule.so");
    EXPECT_EQ(ModuleFileName(module), file);
    // The same library by its path is the same module.
    HMODULE byPath = LoadLibrary(file);
    EXPECT_EQ(byPath, module);
    // Each load took a reference, also the one by path that returned the same handle, so two frees
    // are needed.
    EXPECT_TRUE(FreeLibrary(byPath));
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(DynamicLibraryTest, EntryPointNameIsTriedAsGivenBeforeItsDecorationIsStripped)
{
    HMODULE module = LoadLibrary(kTestModule);
    ASSERT_NE(module, nullptr);
    const struct
    {
        const char* name;
        int result; // 0: not found
    } cases[] = {
        {"Plain", 1},   {"_Plain", 2},   {"_Plain@8", 1},   {"_Plain@", 0},
        {"Plain@4", 0}, {"_Plain@x", 0}, {"_Missing@0", 0}, {"plain", 0},
    };
    // The results 1 and 2 tell the two exports Plain and _Plain apart. "_Plain" matches as given
    // and yields 2; "_Plain@8" has no exact match and falls back to Plain, yielding 1. Without a
    // leading underscore, or without digits after the @, nothing is stripped, and case matters.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the error of the previous case, so the code checked below comes from this call.
        SetLastError(ERROR_SUCCESS);
        FARPROC proc = GetProcAddress(module, c.name);
        if (c.result == 0)
        {
            EXPECT_EQ(proc, nullptr);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        }
        else
        {
            ASSERT_NE(proc, nullptr);
            EXPECT_EQ(CallInt(proc), c.result);
        }
    }
    // An ordinal in place of a name.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<const char*>(static_cast<std::uintptr_t>(5))), nullptr);
    // A pointer as small as 5 is how Windows passes an ordinal; reading it as text would crash.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    FreeLibrary(module);
}

TEST(DynamicLibraryTest, ALibraryFilesEntryPointsAreReadWithoutLoadingIt)
{
    const CString folder = GetExecutableFolder();
    const CString module = JoinPath(folder, "libkorvotestmodule.so");
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char hostText[] = "/tmp/korvo-not-a-library-XXXXXX";
    const int fd = ::mkstemp(hostText);
    ASSERT_GE(fd, 0);
    // The file starts with the ELF signature but has no valid header after it. The literal is
    // split because E is a hex digit and would otherwise become part of the \x7f escape.
    const char bytes[] = "\x7f"
                         "ELF but only text\n";
    ASSERT_EQ(::write(fd, bytes, sizeof bytes - 1), static_cast<ssize_t>(sizeof bytes - 1));
    ::close(fd);
    const auto windowsText = PosixToWin(hostText);
    ASSERT_TRUE(windowsText);
    const CString text = *windowsText;
    const struct
    {
        CString file;
        const char* name;
        // 1 means defined, 0 means the library was read and lacks the name, and -1 means the file
        // could not be judged.
        int result;
    } cases[] = {
        {module, "_GetMathDLL@0", 1}, // by its decoration, as the loader asks
        {module, "GetMathDLL", 1},    // as it is exported
        {module, "_Plain", 1},        // an underscore that is part of the name
        {module, "_Missing@0", 0},    // not defined
        {module, "dlopen", 0},        // a system function, not defined here
        {text, "GetMathDLL", -1},     // no library at all: the caller must try
        {JoinPath(folder, "libnone-such.so"), "GetMathDLL", -1},
        {folder, "GetMathDLL", -1}, // a folder
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " " + c.name);
        EXPECT_EQ(FileDefinesEntryPoint(c.file, c.name), c.result);
    }
    // Reading the file loaded nothing.
    EXPECT_EQ(GetModuleHandle("KORVOTESTMODULE.DLL"), nullptr);
    ::unlink(hostText);
}

TEST(DynamicLibraryTest, ModuleStaysLoadedUntilItsLastReferenceIsFreed)
{
    HMODULE first = LoadLibrary(kTestModule);
    // Lower case and no extension map to the same library file, so this is a second reference to
    // one module.
    HMODULE second = LoadLibrary("korvotestmodule");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(GetModuleHandle(kTestModule), first);

    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_EQ(GetModuleHandle(kTestModule), first);
    // One reference is left, so the handle must still resolve names.
    ASSERT_NE(GetProcAddress(first, "GetMathDLL"), nullptr);

    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(GetModuleHandle(kTestModule), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // The handle is gone: it is refused, never used.
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetProcAddress(first, "GetMathDLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // Loaded again after it was unloaded.
    HMODULE again = LoadLibrary(kTestModule);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(CallInt(GetProcAddress(again, "_GetMathDLL@0")), 42);
    FreeLibrary(again);
}

TEST(DynamicLibraryTest, ModulesThatAreNotHereFailCleanly)
{
    const std::string folder = korvo::test::NewTestFolder();
    // The file exists but is no library, which must give a different error from the missing file
    // beside it.
    korvo::test::WriteText(folder + "/libjunk.so", "not a library");
    const CString junk = SystemPath(folder + "/libjunk.so");
    const CString missing = SystemPath(folder + "/libmissing.so");
    const struct
    {
        const char* name;
        DWORD flags;
        // The codes separate the reasons: no such module, a file that is not a library, a drive
        // letter, and a network path.
        DWORD error;
    } cases[] = {
        {"WINMM.DLL", 0, ERROR_MOD_NOT_FOUND},
        {"OLE32.DLL", 0, ERROR_MOD_NOT_FOUND},
        {"KERNEL32.DLL", 0, ERROR_MOD_NOT_FOUND},
        {"netmsg.dll", LOAD_LIBRARY_AS_DATAFILE, ERROR_MOD_NOT_FOUND},
        // A code library asked for as data is not run.
        {kTestModule, LOAD_LIBRARY_AS_DATAFILE, ERROR_MOD_NOT_FOUND},
        {missing, 0, ERROR_MOD_NOT_FOUND},
        {junk, 0, ERROR_BAD_EXE_FORMAT},
        {"c:\\windows\\system32\\winmm.dll", 0, ERROR_INVALID_DRIVE},
        {"\\\\server\\share\\x.dll", 0, ERROR_BAD_PATHNAME},
        {"", 0, ERROR_MOD_NOT_FOUND},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(LoadLibraryEx(c.name, nullptr, c.flags), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(GetModuleHandle("WINMM.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // Null stands for the running program in GetModuleHandle and GetModuleFileName, but it is no
    // handle that can be freed.
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(DynamicLibraryTest, ProviderStandsInForSystemModuleWithCountedReferences)
{
    auto provider = std::make_shared<FakeProvider>();
    // The name is matched without regard to case or extension: "winmm", "WINMM.DLL" and
    // "Winmm.dll" all reach this provider.
    RegisterModuleProvider("WINMM.DLL", provider);

    // The spelling of this first load is kept; it is the last part of the file name expected
    // further down.
    HMODULE module = LoadLibrary("winmm");
    ASSERT_NE(module, nullptr);
    // A second reference to the loaded module. The provider is not asked again, hence the single
    // load checked next.
    EXPECT_EQ(LoadLibrary("WINMM.DLL"), module);
    EXPECT_EQ(provider->loads, 1);
    EXPECT_EQ(GetModuleHandle("Winmm.dll"), module);
    // A name with a provider is not turned into a library path such as libwinmm.so.
    EXPECT_EQ(MapModuleName("WINMM.DLL"), "WINMM.DLL");

    FARPROC play = GetProcAddress(module, "sndPlaySoundA");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(CallInt(play), 7);
    EXPECT_EQ(GetProcAddress(module, "_sndPlaySoundA@8"), play);
    EXPECT_EQ(GetProcAddress(module, "PlaySoundW"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // Without a file of its own, the module is named after the executable folder.
    EXPECT_EQ(ModuleFileName(module), JoinPath(GetExecutableFolder(), "winmm"));

    EXPECT_TRUE(FreeLibrary(module));
    // The provider is told when the last reference goes, not at each FreeLibrary.
    EXPECT_EQ(provider->releases, 0);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(provider->releases, 1);
    EXPECT_EQ(GetModuleHandle("WINMM.DLL"), nullptr);

    UnregisterModuleProvider("winmm.dll");
    EXPECT_EQ(LoadLibrary("WINMM.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(DynamicLibraryTest, DataFileLoadOfALanguageLibraryIsRoutedToItsProvider)
{
    auto provider = std::make_shared<FakeProvider>();
    provider->fileName = JoinPath(GetExecutableFolder(), "KorvoENG.rc");
    RegisterModuleProvider("KorvoENG.DLL", provider);

    // The provider was registered under a bare name but is found for a full path through its last
    // part, and it receives the path as the caller wrote it.
    const CString path = JoinPath(GetExecutableFolder(), "KorvoENG.DLL");
    HMODULE module = LoadLibraryEx(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(provider->lastName, path);
    EXPECT_EQ(provider->lastFlags, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_EQ(ModuleFileName(module), provider->fileName);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(provider->releases, 1);

    // A provider that refuses leaves its reason.
    provider->refuse = true;
    // The earlier reference has been freed; a module still loaded would be returned without asking
    // the provider.
    EXPECT_EQ(LoadLibrary("KORVOENG.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    UnregisterModuleProvider("KorvoENG.DLL");
}

// A module loaded by a path is that very file: a module of the same name loaded from another
// folder does not answer for it, while a bare name finds the module loaded first.
TEST(DynamicLibraryTest, APathLoadsThatFileEvenWhenAModuleOfTheSameNameIsLoaded)
{
    class FileProvider : public ModuleProvider
    {
    public:
        HMODULE Load(const char* moduleName, DWORD) override
        {
            names.push_back(moduleName);
            // Each load takes the next slot, and its address is the handle. Four slots allow four
            // loads, and this test causes two.
            return reinterpret_cast<HMODULE>(&slots[names.size() - 1]);
        }
        FARPROC GetProcAddress(HMODULE, const char*) override { return nullptr; }
        void Release(HMODULE) override { ++releases; }
        CString GetFileName(HMODULE module) override
        {
            // The distance of the handle from the start of slots is the index of the name stored
            // by that load.
            return names[static_cast<std::size_t>(reinterpret_cast<int*>(module) - slots)];
        }
        std::vector<CString> names;
        int slots[4] = {};
        int releases = 0;
    };
    auto provider = std::make_shared<FileProvider>();
    RegisterModuleProvider("KorvoXYZ.DLL", provider);
    const CString first = "\\opt\\a\\KorvoXYZ.DLL";
    const CString second = "\\opt\\b\\KorvoXYZ.DLL";
    HMODULE a = LoadLibrary(first);
    HMODULE b = LoadLibrary(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(ModuleFileName(a), first);
    EXPECT_EQ(ModuleFileName(b), second);
    // The same path again is the module already loaded; so is the bare name.
    EXPECT_EQ(LoadLibrary(first), a);
    // Both modules fit the bare name, and the one loaded first answers.
    EXPECT_EQ(LoadLibrary("KORVOXYZ.DLL"), a);
    EXPECT_EQ(provider->names.size(), 2u);
    // Three of the four LoadLibrary calls returned a, so a is freed three times and b once, which
    // ends in two releases.
    for (HMODULE module : {a, a, a, b})
        EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(provider->releases, 2);
    UnregisterModuleProvider("KorvoXYZ.DLL");
}

TEST(DynamicLibraryTest, RunningProgramIsTheNullModule)
{
    char link[PATH_MAX];
    // readlink does not write a terminating zero, so the returned length marks the end of the
    // path.
    const ssize_t n = ::readlink("/proc/self/exe", link, sizeof link - 1);
    ASSERT_GT(n, 0);
    const CString program = SystemPath(std::string(link, static_cast<std::size_t>(n)));

    EXPECT_EQ(ModuleFileName(nullptr), program);
    HMODULE self = GetModuleHandle(nullptr);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(ModuleFileName(self), program);
    EXPECT_TRUE(FreeLibrary(self));
    // Still works after the FreeLibrary above, as the program itself is not unloaded. strlen comes
    // from the C library, so the search also covers the libraries the program has loaded.
    EXPECT_NE(GetProcAddress(self, "strlen"), nullptr);

    // Too small a buffer: cut, terminated, its size returned.
    std::vector<char> small(5, 'x');
    SetLastError(ERROR_SUCCESS);
    // Five bytes hold four characters and the terminator. The return value is the buffer size 5
    // and not the 4 characters copied, which is how a caller recognises a cut name.
    EXPECT_EQ(GetModuleFileName(nullptr, small.data(), 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small.data()), program.Left(4).Str());
}

TEST(DynamicLibraryTest, LibraryLinkedAtStartHasAHandleThatFreeLibraryCannotUnload)
{
    HMODULE base = GetModuleHandle("libkorvobase.so");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(ModuleFileName(base), JoinPath(GetExecutableFolder(), "libkorvobase.so"));
    // No LoadLibrary came before these two calls. They succeed but take nothing away, and the
    // handle stays valid.
    EXPECT_TRUE(FreeLibrary(base));
    EXPECT_TRUE(FreeLibrary(base));
    EXPECT_EQ(GetModuleHandle("libkorvobase.so"), base);
    // Loading it adds a reference that can be dropped again.
    EXPECT_EQ(LoadLibrary("libkorvobase.so"), base);
    EXPECT_TRUE(FreeLibrary(base));
    // The name is the C++ symbol of GetLastError(). It starts with an underscore that belongs to
    // it, and it is found because a name is tried as given first.
    EXPECT_NE(GetProcAddress(base, "_Z12GetLastErrorv"), nullptr);
}
