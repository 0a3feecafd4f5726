// Resource modules: language libraries loaded through LoadLibrary, the program's and a code
// library's own resource files, look-ups by number, name and type, strings cut to buffers,
// the current resource module and its switch, and modules that are missing or damaged.
#include "platform/ui/res/Resource.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"
#include "platform/ui/GdiObject.h"
#include "tests/platform/ui/ResourceFixtures.h"
#include "tests/support/ExecutableFolder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace korvo::test;

namespace
{
// Strings are stored in blocks of sixteen, numbered id / 16 + 1: 1 and 5 fall into block 1, 20
// into block 2. Only block 1 has a Czech form, and it holds nothing but string 1. The tests rely
// on these gaps, and on string 77 being absent. FoundCursorAni is 4 text bytes plus a 16-bit
// number, 6 in all; resource 300 is one 32-bit number, 4 bytes.
const char* const kLibraryScript = R"(
#include "platform/ui/StandardIds.h"
LANGUAGE 9, 1
STRINGTABLE
BEGIN
    1 "One"
    5 "from the first library"
    20 "Grüße"
END
130 DIALOG 0, 0, 100, 50
BEGIN
    DEFPUSHBUTTON "OK", IDOK, 10, 10, 40, 14
END
FoundCursorAni ANICURSOR
BEGIN
    "RIFF", 0x1234
END
300 300
BEGIN
    1L
END
LANGUAGE 5, 1
STRINGTABLE
BEGIN
    1 "Jedna"
END
)";

// Shares string 5 with the first library, with another text, and has no string 1, so a look-up
// shows which module answered.
const char* const kSecondScript = R"(
STRINGTABLE
BEGIN
    5 "from the second library"
END
)";

// A language library compiled into the test's folder and registered by its name.
struct Library
{
    // Compiles and registers but does not load: each test calls LoadLibrary with path and releases
    // the module itself. There is no destructor, so the registration outlives the object.
    Library(const std::string& folder, const char* name, const char* script)
    {
        CompileModule(folder, name, script);
        RegisterResourceLibrary((std::string(name) + ".DLL").c_str());
        path = SystemForm(folder) + "\\" + name + ".DLL";
    }
    CString path;
};

// Builds the text from the returned length instead of searching for the terminator, so a wrong
// count shows up as a wrong text. A failed look-up returns 0 and gives an empty string.
std::string LoadStringText(HINSTANCE module, UINT id)
{
    char buffer[256];
    const int n = LoadString(module, id, buffer, sizeof buffer);
    return std::string(buffer, static_cast<std::size_t>(n));
}

// A result that fills the whole buffer counts as cut off and gives an empty name, the same as a
// failure. A null module asks for the program's own file.
CString ModuleFileName(HMODULE module)
{
    char buffer[4096];
    const DWORD n = GetModuleFileName(module, buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? CString(buffer) : CString();
}
} // namespace

TEST(ResourceTest, LanguageLibraryLoadsThroughLoadLibraryAndIsReleasedByFreeLibrary)
{
    const Library library(NewTestFolder(), "KorvoTST", kLibraryScript);
    HMODULE module = LoadLibrary(library.path);
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(LoadStringText(module, 1), "One");
    EXPECT_EQ(ModuleFileName(module), library.path);
    // As data file, and again by the bare name: the same module, counted.
    HMODULE asData = LoadLibraryEx(library.path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // A second load returns the same handle and adds a reference, so two FreeLibrary calls are
    // needed. The first must leave the strings readable; only the second makes the name unknown to
    // GetModuleHandle.
    EXPECT_EQ(asData, module);
    EXPECT_EQ(GetModuleHandle("KorvoTST.DLL"), module);
    EXPECT_TRUE(FreeLibrary(asData));
    EXPECT_EQ(LoadStringText(module, 5), "from the first library");

    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandle("KorvoTST.DLL"), nullptr);
    // Starts non-empty so that the last check proves a failed LoadString empties the buffer.
    char buffer[16] = "x";
    EXPECT_EQ(LoadString(module, 1, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_STREQ(buffer, "");
}

TEST(ResourceTest, MissingOrDamagedLanguageLibraryFailsCleanly)
{
    const std::string folder = NewTestFolder();
    // Both damaged files begin with KRES, so the refusal has to come from what follows those four
    // bytes.
    WriteText(folder + "/KorvoBAD.res", "KRES and then nothing that makes sense");
    WriteBytes(folder + "/KorvoCUT.res", Bytes{'K', 'R', 'E', 'S', 1, 0, 0, 0, 9, 0, 0, 0});
    // The registered name may come with or without .DLL; the cases below load every library with
    // it.
    RegisterResourceLibrary("KorvoBAD");
    RegisterResourceLibrary("KorvoCUT.DLL");
    // Registered although no file exists: registration alone must not make a library loadable.
    RegisterResourceLibrary("KorvoXYZ.DLL");
    const CString base = SystemForm(folder) + "\\";
    const struct
    {
        CString name;
        DWORD flags;
        DWORD error;
    } cases[] = {
        {base + "KorvoXYZ.DLL", 0, ERROR_MOD_NOT_FOUND},
        {base + "KorvoXYZ.DLL", LOAD_LIBRARY_AS_DATAFILE, ERROR_MOD_NOT_FOUND},
        // A name nobody registered is a code library that is not there.
        {base + "KorvoQQQ.DLL", LOAD_LIBRARY_AS_DATAFILE, ERROR_MOD_NOT_FOUND},
        {base + "KorvoBAD.DLL", 0, ERROR_BAD_EXE_FORMAT},
        {base + "KorvoCUT.DLL", 0, ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name.GetString());
        // Clears the error so that a code left by the previous case cannot satisfy the check.
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(LoadLibraryEx(c.name, nullptr, c.flags), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST(ResourceTest, ResourcesAreFoundByNumberNameAndType)
{
    const Library library(NewTestFolder(), "KorvoTST", kLibraryScript);
    HMODULE module = LoadLibrary(library.path);
    ASSERT_NE(module, nullptr);
    // A size of 1 only means that the resource must be found, since the dialog's exact length is
    // not tested; larger sizes are compared exactly. The two errors differ in what is absent:
    // dialog 131 fails on the name because the module has other dialogs, while menus and RT_RCDATA
    // fail on the type because it has none. "#130" is read as the number 130, but "#13x" is not
    // read as 13.
    const struct
    {
        const char* what;
        const char* name;
        const char* type;
        DWORD size; // 0: not found
        DWORD error;
    } cases[] = {
        {"dialog by number", MAKEINTRESOURCE(130), RT_DIALOG, 1, 0},
        {"dialog by #number", "#130", RT_DIALOG, 1, 0},
        {"own type by name", "FoundCursorAni", "ANICURSOR", 6, 0},
        {"names ignore case", "foundcursorani", "AniCursor", 6, 0},
        {"numeric own type", MAKEINTRESOURCE(300), MAKEINTRESOURCE(300), 4, 0},
        {"missing name", MAKEINTRESOURCE(131), RT_DIALOG, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"missing type", MAKEINTRESOURCE(1), RT_MENU, 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"name of another type", "FoundCursorAni", RT_RCDATA, 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"#text that is no number", "#13x", RT_DIALOG, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetLastError(ERROR_SUCCESS);
        HRSRC found = FindResource(module, c.name, c.type);
        if (c.size == 0)
        {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(GetLastError(), c.error);
            continue;
        }
        ASSERT_NE(found, nullptr) << GetLastError();
        const DWORD size = SizeofResource(module, found);
        const void* data = LockResource(LoadResource(module, found));
        ASSERT_NE(data, nullptr);
        if (c.size > 1)
        {
            EXPECT_EQ(size, c.size);
        }
        // FreeResource returns FALSE on success, so this expects no failure.
        EXPECT_FALSE(FreeResource(LoadResource(module, found)));
    }
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(FindResourceData(module, "FoundCursorAni", "ANICURSOR", data, size));
    // The number 0x1234 is stored low byte first, as 0x34 0x12. The explicit lengths keep the
    // comparison on all 6 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), std::string("RIFF\x34\x12", 6));
    // A resource handle of another module is refused.
    HRSRC dialog = FindResource(module, MAKEINTRESOURCE(130), RT_DIALOG);
    // The dialog handle is valid, but for the library; paired with the program it must be rejected
    // instead of reading the wrong module's data.
    EXPECT_EQ(LoadResource(AfxGetInstanceHandle(), dialog), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    FreeLibrary(module);
}

TEST(ResourceTest, LanguageIsChosenNeutralEnglishFirstOrExactly)
{
    const Library library(NewTestFolder(), "KorvoTST", kLibraryScript);
    HMODULE module = LoadLibrary(library.path);
    ASSERT_NE(module, nullptr);
    // Block 1 exists in English and Czech; the plain look-up takes English.
    EXPECT_EQ(LoadStringText(module, 1), "One");
    CString text;
    const BYTE* data = nullptr;
    DWORD size = 0;
    // FindResourceEx takes the type before the name, the reverse of FindResource. The 1 is the
    // block that holds strings 0 to 15, and 0x0405 is language 5 with sublanguage 1, as in
    // LANGUAGE 5, 1.
    HRSRC czech = FindResourceEx(module, RT_STRING, MAKEINTRESOURCE(1), 0x0405);
    ASSERT_NE(czech, nullptr);
    data = static_cast<const BYTE*>(LockResource(LoadResource(module, czech)));
    size = SizeofResource(module, czech);
    // The resource is a whole block of strings, so the wanted one still has to be picked out by
    // its number.
    ASSERT_TRUE(FindStringInBlock(data, size, 1, text));
    EXPECT_EQ(text, "Jedna");
    // An explicit language is taken exactly: 0x0407 is in neither form, and English is not used as
    // a substitute.
    EXPECT_EQ(FindResourceEx(module, RT_STRING, MAKEINTRESOURCE(1), 0x0407), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
    FreeLibrary(module);
}

// A look-up without a language takes the user's interface language first (LANGUAGE, else
// LC_ALL, LC_MESSAGES, LANG), then neutral, then English: a Czech user gets the Czech block and
// what has no Czech form in English; any other language, and English itself, keeps the order.
// Only the first language LANGUAGE lists counts.
TEST(ResourceTest, TheUsersInterfaceLanguageComesFirst)
{
    const Library library(NewTestFolder(), "KorvoTST", kLibraryScript);
    HMODULE module = LoadLibrary(library.path);
    ASSERT_NE(module, nullptr);
    const char* const before = std::getenv("LANGUAGE");
    // A copy is needed because setenv may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    // "sk_SK:cs_CZ" expects English although Czech is listed second. "cs" without a country still
    // finds the Czech block stored under sublanguage 1.
    const struct
    {
        const char* language;
        const char* one;
    } cases[] = {{"cs_CZ.UTF-8", "Jedna"}, {"cs", "Jedna"},  {"sk_SK:cs_CZ", "One"},
                 {"de_DE.UTF-8", "One"},   {"en_GB", "One"}, {"C", "One"}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(::setenv("LANGUAGE", c.language, 1), 0);
        EXPECT_EQ(LoadStringText(module, 1), c.one) << c.language;
        // Block 2 has no Czech form (a string block is found whole, by its language).
        EXPECT_EQ(LoadStringText(module, 20), "Grüße") << c.language;
    }
    // An unset variable and an empty one are different states, so the variable is removed again if
    // it was not there before; later tests then see the environment as it was.
    if (before)
        ::setenv("LANGUAGE", saved.c_str(), 1);
    else
        ::unsetenv("LANGUAGE");
    FreeLibrary(module);
}

TEST(ResourceTest, LoadStringCutsAtTheBufferWithoutSplittingACharacter)
{
    const Library library(NewTestFolder(), "KorvoTST", kLibraryScript);
    HMODULE module = LoadLibrary(library.path);
    ASSERT_NE(module, nullptr);
    // "Grüße": G r ü(2 bytes) ß(2 bytes) e = 7 bytes.
    const struct
    {
        int size;
        int length;
        const char* text;
    } cases[] = {
        {64, 7, "Grüße"}, {8, 7, "Grüße"}, {7, 6, "Grüß"}, {6, 4, "Grü"},
        {5, 4, "Grü"},    {4, 2, "Gr"},    {1, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        char buffer[64];
        // Filling with x leaves no zero in the buffer, so the terminator found afterwards must
        // have been written by LoadString.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadString(module, 20, buffer, c.size), c.length);
        EXPECT_STREQ(buffer, c.text);
    }
    char buffer[8] = "x";
    // Size 0 has no room even for the terminator and is an error, whereas size 1 yields an empty
    // text.
    EXPECT_EQ(LoadString(module, 20, buffer, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // String 21 lies in block 2, which exists because of string 20, but its own place is empty;
    // the result is the same as for a missing block.
    EXPECT_EQ(LoadString(module, 21, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadString(module, 70000, buffer, sizeof buffer), 0);
    FreeLibrary(module);
}

TEST(ResourceTest, CurrentResourceModuleServesCStringAndSwitchesPerModule)
{
    const std::string folder = NewTestFolder();
    const Library first(folder, "KorvoTST", kLibraryScript);
    const Library second(folder, "KorvoTS2", kSecondScript);
    HMODULE one = LoadLibrary(first.path);
    HMODULE two = LoadLibrary(second.path);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The test starts from the program as current module, so a test that sets another one must end
    // with the program current again.
    EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());

    AfxSetResourceHandle(one);
    CString text;
    EXPECT_TRUE(text.LoadString(5));
    EXPECT_EQ(text, "from the first library");
    // A package reads its own strings by switching for the look-up and back.
    EXPECT_EQ(ExchangeResourceHandle(two), one);
    EXPECT_TRUE(text.LoadString(5));
    EXPECT_EQ(text, "from the second library");
    // String 1 is in neither the second library nor the program, and the failed load clears the
    // text left from the call before.
    EXPECT_FALSE(text.LoadString(1));
    EXPECT_EQ(text, "");
    EXPECT_EQ(ExchangeResourceHandle(one), two);
    EXPECT_TRUE(text.LoadString(1));
    EXPECT_EQ(text, "One");
    // What the language library lacks comes from the program's own module.
    EXPECT_TRUE(text.LoadString(77));
    EXPECT_EQ(text, "from the program");
    // The argument is the block, not the string: 5 / 16 + 1 = 1 is found in the library, while 77
    // / 16 + 1 = 5 exists only in the program.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(5 / 16 + 1), RT_STRING), one);
    // The program has a FoundCursorAni of its own, so this also shows that the current module is
    // searched before it.
    EXPECT_EQ(AfxFindResourceHandle("FoundCursorAni", "ANICURSOR"), one);
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(77 / 16 + 1), RT_STRING), AfxGetInstanceHandle());
    // No module has dialog 999; the answer is then the current module, not null, so a result here
    // does not prove that the resource exists.
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(999), RT_DIALOG), one);

    // Freeing the current module makes the program current again.
    FreeLibrary(one);
    EXPECT_EQ(AfxGetResourceHandle(), AfxGetInstanceHandle());
    FreeLibrary(two);
}

TEST(ResourceTest, ProgramHasItsOwnResourceFileBesideIt)
{
    const HINSTANCE program = AfxGetInstanceHandle();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(LoadStringText(program, 77), "from the program");
    // A null module stands for the program itself.
    EXPECT_EQ(LoadStringText(nullptr, 77), "from the program");
    EXPECT_NE(FindResource(program, "FoundCursorAni", "ANICURSOR"), nullptr);
    EXPECT_EQ(ResourceFileOfModule(ModuleFileName(nullptr)),
              JoinPath(GetExecutableFolder(), "test_platform_ui.res"));
}

TEST(ResourceTest, CodeLibraryResourcesAreFoundByHandleAndByBaseAddress)
{
    HMODULE module = LoadLibrary("KORVORESTESTMODULE.DLL");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(LoadStringText(module, 1), "from the code module");
    using BaseFunction = void* (*)();
    // The library's exported function supplies an address that differs from the handle LoadLibrary
    // returned. Look-ups must accept both, because code inside a library may know itself only by
    // its base address.
    auto base = reinterpret_cast<BaseFunction>(GetProcAddress(module, "ModuleBase"));
    ASSERT_NE(base, nullptr);
    const auto instance = static_cast<HINSTANCE>(base());
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, module);
    EXPECT_EQ(LoadStringText(instance, 1), "from the code module");
    FreeLibrary(module);
}

TEST(ResourceTest, HandleOfNoModuleIsRefused)
{
    // The address of a local variable is a readable pointer that belongs to no loaded module, so
    // it must be recognised as no handle rather than followed.
    int notAModule = 0;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(FindResource(reinterpret_cast<HMODULE>(&notAModule), MAKEINTRESOURCE(1), RT_STRING), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ResourceTest, ResourceFileOfAModuleFile)
{
    const std::string folder = NewTestFolder();
    // The files are empty because only their names matter: finding the resource file's path does
    // not read its contents.
    WriteText(folder + "/libnumset.res", "");
    WriteText(folder + "/KorvoRepENG.res", "");
    const CString base = SystemForm(folder);
    const korvo::test::CScopedExecutableFolder executable(base);
    // The extension is replaced by .res, or added where there is none. A bare name is completed
    // with the executable folder. The last two cases depend on files that exist: NUMSET.DLL leads
    // to libnumset.res, with the prefix and in lower case, and KORVOREPENG.DLL to the file's own
    // spelling.
    const struct
    {
        CString module;
        CString file;
    } cases[] = {
        {"\\opt\\bin\\korvo", "\\opt\\bin\\korvo.res"},
        {"\\opt\\bin\\libnumset.so", "\\opt\\bin\\libnumset.res"},
        {"\\opt\\bin\\KorvoENG.DLL", "\\opt\\bin\\KorvoENG.res"},
        {"\\opt\\bin\\KorvoENG.res", "\\opt\\bin\\KorvoENG.res"},
        {"KorvoENG.DLL", base + "\\KorvoENG.res"},
        // A code library by its Windows name, whose resource file exists.
        {base + "\\NUMSET.DLL", base + "\\libnumset.res"},
        // Letter case of the name need not match the file's.
        {base + "\\KORVOREPENG.DLL", base + "\\KorvoRepENG.res"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.module.GetString());
        EXPECT_EQ(ResourceFileOfModule(c.module), c.file);
    }
}

TEST(ResourceTest, ResourceFilesOfTheExecutableFolderBecomeLoadableLibraries)
{
    const std::string folder = NewTestFolder();
    // Three resource files lie in the folder, but korvoprog and libpkg each have a program or
    // library of the same name beside them and so belong to that. Only KorvoAAA stands alone,
    // hence the count of 1. The companions are plain text files.
    CompileModule(folder, "KorvoAAA", kSecondScript);
    CompileModule(folder, "korvoprog", kSecondScript);
    WriteText(folder + "/korvoprog", "a program");
    CompileModule(folder, "libpkg", kSecondScript);
    WriteText(folder + "/libpkg.so", "a library");
    const korvo::test::CScopedExecutableFolder executable(SystemForm(folder));
    EXPECT_EQ(RegisterResourceLibraries(), 1);
    HMODULE module = LoadLibrary("KorvoAAA.DLL");
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_EQ(LoadStringText(module, 5), "from the second library");
    FreeLibrary(module);
    // The program's resource file is no library of its own.
    EXPECT_EQ(LoadLibraryEx("KORVOPROG.DLL", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
}

TEST(ResourceTest, ResourceOfAFileIsReadWithoutLoadingItsModule)
{
    const std::string folder = NewTestFolder();
    // The module is compiled but neither registered nor loaded, so the data can only come from
    // reading the file by its path.
    CompileModule(folder, "KorvoTST", kLibraryScript);
    const CString dll = SystemForm(folder) + "\\KorvoTST.DLL";
    std::vector<BYTE> data;
    ASSERT_TRUE(LoadResourceOfFile(dll, "FoundCursorAni", "ANICURSOR", data));
    EXPECT_EQ(data.size(), 6u);
    // Null name: the first of the type.
    ASSERT_TRUE(LoadResourceOfFile(dll, nullptr, RT_DIALOG, data));
    EXPECT_FALSE(LoadResourceOfFile(dll, nullptr, RT_VERSION, data));
    // A readable file without the type and a file that is not there give different errors, so
    // callers can tell the two apart.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_FALSE(LoadResourceOfFile(SystemForm(folder) + "\\Nothing.DLL", nullptr, RT_DIALOG, data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    // Reading must not leave the library among the loaded modules.
    EXPECT_EQ(GetModuleHandle("KorvoTST.DLL"), nullptr);
}

TEST(ResourceTest, BitmapResourceForTheDrawingLayerComesFromTheModuleThatHasIt)
{
    const std::string folder = NewTestFolder();
    WriteBytes(folder + "/dot.bmp",
               MakeBitmapFile(3, 2, [](int x, int y) { return 0xFF000000u + x + 16 * y; }));
    const Library library(folder, "KorvoTST", "7 BITMAP \"dot.bmp\"\n");
    HMODULE module = LoadLibrary(library.path);
    ASSERT_NE(module, nullptr);
    std::vector<BYTE> dib;
    // With a null module the look-up starts from the current one, still the program here, which
    // has no bitmap 7. The same call succeeds once the library is current.
    EXPECT_FALSE(LoadBitmapResource(nullptr, 7, dib));
    AfxSetResourceHandle(module);
    ASSERT_TRUE(LoadBitmapResource(nullptr, 7, dib));
    // The result is a packed bitmap without the 14-byte file header: 40 bytes of header and two
    // rows of 12 bytes. The first byte, 40, is the header's own size.
    EXPECT_EQ(dib.size(), 40u + 2 * 12);
    EXPECT_EQ(dib[0], 40);
    // CBitmap::LoadBitmap reaches it without anyone setting up the loader.
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(7));
    BITMAP info{};
    ASSERT_NE(bitmap.GetBitmap(&info), 0);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmap(8));
    // Freeing the current module also makes the program current again, so no separate reset is
    // needed for the tests that follow.
    FreeLibrary(module);
}
