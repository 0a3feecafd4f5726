// Tests of the package loader: packages found in a folder by their entry points, their
// classes and objects filed by base, libraries that are no packages or fail, the files the
// loader refuses to consider, and the scan of the program folder.
#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/MathViews.h"

#include "engine/evalcore/ArgList.h"
#include "engine/evalcore/ArgSet.h"
#include "engine/evalcore/CompilerBase.h"
#include "engine/evalcore/DLL.h"
#include "engine/evalcore/DrawBase.h"
#include "engine/evalcore/Evalcore.h"
#include "engine/evalcore/OperIf.h"
#include "engine/evalcore/OperSet.h"
#include "engine/transp/MathErr.h"
#include "engine/transp/Transp.h"
#include "engine/transp/Transpiler.h"
#include "platform/base/Path.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// One function-local list is shared by Record, which fills it, and the tests, which read it. It
// outlives a single test, so SetUp has to clear it before the next one starts.
std::vector<std::string>& Reports()
{
    static std::vector<std::string> reports;
    return reports;
}

// Needs no state of its own, so it can be handed to SetLoadFailureReport as it is. The text is
// copied into a std::string, so the caller's buffer may go away after the call.
void Record(const char* text)
{
    Reports().push_back(text);
}

// A fresh folder holding copies of the named test packages ("Good" is libpkggood.so), each
// with the mode a build gives its libraries.
std::string FolderWith(std::initializer_list<const char*> variants)
{
    const std::string folder = korvo::test::NewTestFolder();
    for (const char* variant : variants)
    {
        // "BadClass" becomes "badclass" and so names libpkgbadclass.so. The cast to unsigned char
        // is needed because std::tolower is undefined for the negative values a plain char may
        // hold.
        std::string lower = variant;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::string name = "libpkg" + lower + ".so";
        fs::copy_file(std::string(KORVO_BIN_DIR) + "/testpackages/" + name, folder + "/" + name);
        // The mode is set explicitly, since the loader passes over libraries that group or others
        // may write. 0755 leaves writing to the owner alone, whatever mode the copied file came
        // with.
        fs::permissions(folder + "/" + name, fs::perms(0755));
    }
    return folder;
}

// The mode is set after the text is written: an explicit change of mode is not narrowed by the
// umask, so a test gets exactly the bits it names. The content is plain text, so a file the loader
// does try is bound to fail.
void WriteJunk(const std::string& path, unsigned mode)
{
    korvo::test::WriteText(path, "this is no library");
    fs::permissions(path, fs::perms(mode));
}

CString Win(const std::string& hostPath)
{
    return SystemPath(hostPath);
}

// The names come in filing order, so one comparison with an expected vector checks the content,
// order and count of a registry at once.
std::vector<std::string> ClassNames(const CRuntimeClassArray& classes)
{
    std::vector<std::string> names;
    for (int i = 0; i < classes.GetSize(); ++i)
        names.push_back(classes.GetAt(i)->m_lpszClassName);
    return names;
}

// Sums eight class registries and four object registries, so 0 means that none of them holds an
// entry. A registry added to the loader has to be added here too, or the checks for emptiness
// would pass over it.
int RegistrySize(const CMathDLLs& loader)
{
    return loader.m_aCompilerClasses.GetSize() + loader.m_aFcnClasses.GetSize() +
           loader.m_aOperClasses.GetSize() + loader.m_aArgClasses.GetSize() +
           loader.m_aOperSetClasses.GetSize() + loader.m_aArgSetClasses.GetSize() +
           loader.m_aErrorClasses.GetSize() + loader.m_aDrawClasses.GetSize() +
           loader.m_aMathViews.GetSize() + loader.m_aCompilers.GetSize() + loader.m_aArgSets.GetSize() +
           loader.m_aOperSets.GetSize();
}

// The failure report is a static setting of CMathDLLs and does not belong to one loader object, so
// it is taken back after each test. Each test starts with an empty list and Record in place.
class MathDLLsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reports().clear();
        CMathDLLs::SetLoadFailureReport(Record);
    }
    void TearDown() override { CMathDLLs::SetLoadFailureReport(nullptr); }
};
} // namespace

TEST_F(MathDLLsTest, APackageFilesItsClassesAndObjectsByBase)
{
    const std::string folder = FolderWith({"Good"});
    CMathDLLs loader;
    ASSERT_EQ(loader.ReadAllMathDLLs(Win(folder)), 1);
    ASSERT_EQ(loader.GetDLLCount(), 1);
    CDLL* dll = loader.GetDLL(0);
    // The short name is not the file name: the file is libpkggood.so, the package is listed as
    // Good.DLL.
    EXPECT_STREQ(dll->GetShortName(), "Good.DLL");
    EXPECT_EQ(dll->GetPathName(), JoinPath(Win(folder), "libpkggood.so"));
    EXPECT_EQ(ClassNames(loader.m_aArgSetClasses), std::vector<std::string>{"CPkgArgSetGood"});
    EXPECT_EQ(ClassNames(loader.m_aOperClasses), std::vector<std::string>{"CPkgOperGood"});
    EXPECT_EQ(ClassNames(loader.m_aFcnClasses), std::vector<std::string>{"CPkgFcnGood"});
    EXPECT_EQ(ClassNames(loader.m_aErrorClasses), std::vector<std::string>{"CPkgErrorsGood"});
    ASSERT_EQ(loader.m_aOperSets.GetSize(), 1);
    EXPECT_STREQ(loader.m_aOperSets.GetAt(0)->GetName(), "PkgOperSet");
    EXPECT_EQ(loader.m_aArgSets.GetSize(), 1);
    // Four classes (argument set, operator, function, errors) and two objects (operator set,
    // argument set) make 6. As these are checked one by one above, the sum also shows that the
    // other registries stayed empty.
    EXPECT_EQ(RegistrySize(loader), 6);
    // Its registration ran.
    EXPECT_NE(CArgSetBase::GetRegistered("CPkgArgSetGood"), nullptr);

    CArgSetBase* set = loader.CreateArgSet("CPkgArgSetGood");
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(set->IsKindOf(RUNTIME_CLASS(CArgSet)));
    // The caller owns what CreateArgSet returns. It has to be deleted while the package is still
    // loaded, because its destructor is code of that library.
    delete set;
    // The lookup compares the exact class name, case included: "good" does not find "Good".
    EXPECT_EQ(loader.CreateArgSet("CPkgArgSetgood"), nullptr);
    // CArgSet is a class of the engine that this loader has not filed, so it cannot be created by
    // name here, although the package's own class derives from it.
    EXPECT_EQ(loader.CreateArgSet("CArgSet"), nullptr);
    EXPECT_TRUE(Reports().empty());

    // Released, the package leaves nothing behind that points into its code: neither the
    // loader's registries nor the engine's class lists know its classes.
    EXPECT_EQ(loader.ExitMathInstance(), 0);
    EXPECT_EQ(loader.GetDLLCount(), 0);
    EXPECT_EQ(RegistrySize(loader), 0);
    EXPECT_EQ(CArgSetBase::GetRegistered("CPkgArgSetGood"), nullptr);

    // Read again (the library is loaded anew), it registers and files afresh and works.
    ASSERT_EQ(loader.ReadAllMathDLLs(Win(folder)), 1);
    EXPECT_EQ(RegistrySize(loader), 6);
    CRuntimeClass* registered = CArgSetBase::GetRegistered("CPkgArgSetGood");
    ASSERT_NE(registered, nullptr);
    // The engine's list and the loader's registry have to hold the same class object. Comparing
    // pointers would show up an entry left over from the first load, which a comparison of names
    // could miss.
    EXPECT_EQ(registered, loader.m_aArgSetClasses.GetAt(0));
    set = loader.CreateArgSet("CPkgArgSetGood");
    ASSERT_NE(set, nullptr);
    delete set;
    loader.FreeAllMathDLLs();
    EXPECT_EQ(CArgSetBase::GetRegistered("CPkgArgSetGood"), nullptr);
}

TEST_F(MathDLLsTest, LibrariesThatAreNoPackagesOrFailLeaveNothingFiled)
{
    struct Case
    {
        const char* variant;
        int result;
        bool listed;
    };
    // The result and the listing are separate answers. The first three variants fail with 0, while
    // the last three return 1 because a library that files nothing is no error; of these,
    // NotPackage alone stays in the list of libraries.
    const Case cases[] = {
        {"BadClass", 0, false},  {"BadObject", 0, false},  {"RegFail", 0, false},
        {"NotPackage", 1, true}, {"Unattached", 1, false}, {"Plain", 1, false},
    };
    const std::string folder =
        FolderWith({"BadClass", "BadObject", "RegFail", "NotPackage", "Unattached", "Plain"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variant);
        std::string lower = c.variant;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // A new loader for each case keeps the counts below from including what an earlier variant
        // left.
        CMathDLLs loader;
        EXPECT_EQ(loader.ReadMathDLL(Win(folder + "/libpkg" + lower + ".so")), c.result);
        EXPECT_EQ(loader.GetDLLCount(), c.listed ? 1 : 0);
        EXPECT_EQ(RegistrySize(loader), 0);
        // A package that failed after registering took its registrations back.
        EXPECT_EQ(CArgSetBase::GetRegistered(("CPkgArgSet" + std::string(c.variant)).c_str()), nullptr);
    }
    // Even the three variants that return 0 send no failure report; the result alone tells of
    // them.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(MathDLLsTest, ALibraryWithoutTheEntryPointIsNeverLoaded)
{
    // The program's folder holds other libraries than packages; their start-up code must not
    // run inside a program that only looks for packages.
    const std::string folder = FolderWith({"Plain", "Good"});
    ::unsetenv("KORVO_TEST_PLAIN_STARTED");
    // The variable was cleared just before, since the environment belongs to the whole process and
    // a value set earlier would make the check below fail without any fault of this scan.
    CMathDLLs loader;
    EXPECT_EQ(loader.ReadAllMathDLLs(Win(folder)), 1);
    EXPECT_EQ(::getenv("KORVO_TEST_PLAIN_STARTED"), nullptr);
    EXPECT_EQ(loader.GetDLLCount(), 1);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(MathDLLsTest, AFolderIsReadInItsListingOrderAndEachLibraryOnce)
{
    const std::string folder = FolderWith({"Plain", "NotPackage", "Good"});
    CMathDLLs loader;
    ASSERT_EQ(loader.ReadAllMathDLLs(Win(folder)), 1);
    ASSERT_EQ(loader.GetDLLCount(), 2);
    // The packages were copied as Plain, NotPackage, Good but are listed with Good first, so the
    // order does not come from the copying. Plain is absent because it is not listed at all.
    EXPECT_STREQ(loader.GetDLL(0)->GetShortName(), "Good.DLL");
    EXPECT_STREQ(loader.GetDLL(1)->GetShortName(), "NotPackage.DLL");
    // A second read of the same folder succeeds and adds nothing: still two libraries and six
    // filed entries.
    ASSERT_EQ(loader.ReadAllMathDLLs(Win(folder)), 1);
    EXPECT_EQ(loader.GetDLLCount(), 2);
    EXPECT_EQ(RegistrySize(loader), 6);
    // Freeing one entry takes it out of the list and leaves the other library in place.
    loader.FreeLibrary(loader.GetDLL(1));
    ASSERT_EQ(loader.GetDLLCount(), 1);
    EXPECT_STREQ(loader.GetDLL(0)->GetShortName(), "Good.DLL");
}

TEST_F(MathDLLsTest, OnlyLibrariesThatNoOtherUserMayWriteAreConsidered)
{
    const std::string folder = korvo::test::NewTestFolder();
    // Just this file meets every condition. 0664 lets the group write and 0646 lets others write;
    // the remaining names lack the "lib" prefix or do not end in ".so", and the last entry is a
    // directory.
    WriteJunk(folder + "/libjunk.so", 0644);
    WriteJunk(folder + "/libgroup.so", 0664);
    WriteJunk(folder + "/libothers.so", 0646);
    WriteJunk(folder + "/junk.so", 0644);
    WriteJunk(folder + "/libjunk.so.1", 0644);
    WriteJunk(folder + "/libjunk.dll", 0644);
    fs::create_directory(folder + "/libdir.so");
    CMathDLLs loader;
    // The read of the folder still returns 1 though its one candidate fails to load: a bad library
    // does not fail the scan.
    ASSERT_EQ(loader.ReadAllMathDLLs(Win(folder)), 1);
    EXPECT_EQ(loader.GetDLLCount(), 0);
    // Only the one library that was tried is reported, as the failure it is.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0],
              std::string(JoinPath(Win(folder), "libjunk.so")) +
                  "\n\nLoadLibrary returned NULL\n\nError 000000C1: The file is not a valid library.");
}

TEST_F(MathDLLsTest, AFolderThatCannotBeReadFailsAndAnEmptyOneSucceeds)
{
    CMathDLLs loader;
    const std::string folder = korvo::test::NewTestFolder();
    EXPECT_EQ(loader.ReadAllMathDLLs(Win(folder)), 1);
    EXPECT_EQ(loader.ReadAllMathDLLs(Win(folder + "/missing")), 0);
    EXPECT_EQ(loader.ReadMathDLL(Win(folder + "/libnone.so")), 0);
    // Two of the three reads return 0, yet there is one report, and its text is about a module
    // that was not found.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].find("Error 0000007E: The specified module could not be found."),
              std::string::npos);
}

TEST_F(MathDLLsTest, ClassesAndObjectsFileUnderTheirFirstBase)
{
    CMathDLLs loader;
    EXPECT_EQ(loader.Add(RUNTIME_CLASS(CTranspiler)), 1);
    EXPECT_EQ(loader.Add(RUNTIME_CLASS(COperIf)), 1);
    EXPECT_EQ(loader.Add(RUNTIME_CLASS(CArgList)), 1);
    EXPECT_EQ(loader.Add(RUNTIME_CLASS(COperSet)), 1);
    EXPECT_EQ(loader.Add(RUNTIME_CLASS(CArgSet)), 1);
    EXPECT_EQ(loader.Add(RUNTIME_CLASS(CMathErr)), 1);
    EXPECT_EQ(loader.Add(RUNTIME_CLASS(CDrawBase)), 1);
    // CMathObject falls under none of the bases that have a registry, so it is refused with 0, as
    // is a null class pointer.
    EXPECT_EQ(loader.Add(RUNTIME_CLASS(CMathObject)), 0);
    EXPECT_EQ(loader.Add(static_cast<CRuntimeClass*>(nullptr)), 0);
    EXPECT_EQ(ClassNames(loader.m_aCompilerClasses), std::vector<std::string>{"CTranspiler"});
    EXPECT_EQ(ClassNames(loader.m_aOperClasses), std::vector<std::string>{"COperIf"});
    EXPECT_EQ(ClassNames(loader.m_aArgClasses), std::vector<std::string>{"CArgList"});
    EXPECT_EQ(ClassNames(loader.m_aOperSetClasses), std::vector<std::string>{"COperSet"});
    EXPECT_EQ(ClassNames(loader.m_aArgSetClasses), std::vector<std::string>{"CArgSet"});
    EXPECT_EQ(ClassNames(loader.m_aErrorClasses), std::vector<std::string>{"CMathErr"});
    EXPECT_EQ(ClassNames(loader.m_aDrawClasses), std::vector<std::string>{"CDrawBase"});

    // The loader files the addresses of these locals, not copies. They are destroyed before the
    // loader, which was declared first, so filing an object must not make the loader its owner.
    CTranspiler compiler;
    COperSet opers;
    CArgSet args;
    CMathErr errors;
    CMathViews views;
    EXPECT_EQ(loader.Add(&compiler), 1);
    EXPECT_EQ(loader.Add(&opers), 1);
    EXPECT_EQ(loader.Add(&args), 1);
    // Classes of errors are filed, but objects of them are not: the four object registries take
    // compilers, operator sets, argument sets and views.
    EXPECT_EQ(loader.Add(&errors), 0);
    EXPECT_EQ(loader.Add(&views), 1);
    EXPECT_EQ(loader.m_aCompilers.GetAt(0), &compiler);
    EXPECT_EQ(loader.m_aOperSets.GetAt(0), &opers);
    EXPECT_EQ(loader.m_aArgSets.GetAt(0), &args);
    EXPECT_EQ(loader.m_aMathViews.GetAt(0), &views);
    // The name can be created now because CArgSet was added as a class above. The result belongs
    // to the caller, here the unique_ptr.
    std::unique_ptr<CArgSetBase> made(loader.CreateArgSet("CArgSet"));
    EXPECT_NE(made, nullptr);
}

TEST_F(MathDLLsTest, TheProgramFolderIsScannedAndTheCurrentDirectoryLeftAlone)
{
    // A library in the current directory is never looked at.
    const std::string here = korvo::test::NewTestFolder();
    WriteJunk(here + "/libplanted.so", 0644);
    const fs::path before = fs::current_path();
    fs::current_path(here);
    const CString current = CMathDLLs::GetCurrentDir(0);

    // The user-interface layer in the program folder brings Qt, whose libraries leave
    // allocations behind when they are unloaded; held here, it stays loaded.
    HMODULE ui = LoadLibrary("KORVOUI.DLL");
    CMathDLLs loader;
    CStringArray paths;
    loader.GetDLLPaths(paths);
    ASSERT_EQ(paths.GetSize(), 1);
    EXPECT_EQ(paths[0], GetExecutableFolder());
    ASSERT_EQ(loader.InitMathInstance(), 1);
    // The scan must leave the process's current directory as it found it. Passing 1 instead of 0
    // asks for the same path with a closing backslash.
    EXPECT_EQ(CMathDLLs::GetCurrentDir(0), current);
    EXPECT_EQ(CMathDLLs::GetCurrentDir(1), current + "\\");
    // Every library of the program folder loads; the planted one is never tried.
    for (const std::string& report : Reports())
        ADD_FAILURE() << report;
    fs::current_path(before);

    // The engine is listed but files nothing; the compiler package registers its classes.
    std::vector<std::string> listed;
    // The names are copied into std::string so that std::find compares their text with the
    // literals and not addresses.
    for (int i = 0; i < loader.GetDLLCount(); ++i)
        listed.push_back(loader.GetDLL(i)->GetShortName().GetString());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "EVALCORE.DLL"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "TRANSP.DLL"), listed.end());
    EXPECT_EQ(GetEvalcoreDLL().GetPathName(), JoinPath(GetExecutableFolder(), "libevalcore.so"));
    EXPECT_EQ(GetTranspDLL().GetPathName(), JoinPath(GetExecutableFolder(), "libtransp.so"));
    // Comparing pointers shows that the package registered the very class object this program
    // refers to, and not a second one of the same name.
    EXPECT_EQ(CCompilerBase::GetRegistered("CTranspiler"), RUNTIME_CLASS(CTranspiler));
    EXPECT_EQ(CErrorBase::GetRegistered("CMathErr"), RUNTIME_CLASS(CMathErr));
    EXPECT_EQ(loader.ExitMathInstance(), 0);
    EXPECT_EQ(loader.GetDLLCount(), 0);
    (void)ui;
}
