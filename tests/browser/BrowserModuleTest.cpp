// The browser library as its clients and the registration tool meet it: the registry after
// registering, registering again and taking out, the tool's exit codes, the class object's
// refusals, creation through the registry, the library's type library and its lock count.
#include "browser/BaseBrowserObject.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/base/String.h"
#include "platform/com/Activation.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComErrors.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Guid.h"
#include "platform/com/TypeLibrary.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace
{
// The path of the library under test, set by the build. It is a std::string so that the tests can
// join it into command lines.
const std::string kLibrary = KORVO_BROWSER_LIBRARY;

// Returns the whole text of the registry's HKEY_CLASSES_ROOT file. Tests compare it in full, so
// key order and blank lines count, and one extra key is enough to fail.
std::string Hive()
{
    return korvo::test::ReadText(
        HostPath(JoinPath(GetInstallationFolder(), "HKEY_CLASSES_ROOT.reg").GetString()));
}

// The registration tool's exit code (the test's registry is the child's too).
int RegisterTool(const std::string& arguments)
{
    // The arguments go to the shell as one string, so spaces separate them: "/s " plus the path
    // makes two arguments. The tool's output is thrown away, and only the exit code tells the
    // result.
    const std::string command = std::string(KORVO_REGSVR) + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status from which the exit code must be extracted. A tool ended
    // by a signal gives -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Replaces each occurrence of a text. The search text must not be empty, because an empty one
// matches at every position.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the search text
    // is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Fills the stored registry text with the paths of this build. The folder is the library path up
// to its last slash, without it: "/a/b/lib.so" gives "/a/b".
std::string Golden()
{
    const std::string text = korvo::test::ReadText(std::string(KORVO_TEST_DATA_DIR) + "/registered.reg");
    return Replace(Replace(text, "%MODULE%", kLibrary), "%FOLDER%", kLibrary.substr(0, kLibrary.rfind('/')));
}

using EntryPoint = HRESULT (*)();
using ClassObjectEntry = HRESULT (*)(REFCLSID, REFIID, void**);
} // namespace

TEST(BrowserModuleTest, RegistrationToolWritesReplacesAndTakesOutTheEntries)
{
    // Something else under CLSID, and a stale value in the class key from an older version.
    HKEY key = nullptr;
    // RegCreateKey makes the missing keys on the way too, so the class key exists with a foreign
    // subkey before the tool first runs.
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "CLSID\\{7D3B21A1-5C4E-4F1A-8E27-31B60D954AC1}\\Stale", &key),
              ERROR_SUCCESS);
    RegCloseKey(key);

    EXPECT_EQ(RegisterTool("/s " + kLibrary), 0);
    EXPECT_EQ(Hive(), Golden()) << "the class key is made anew: nothing stale is left";
    // Run without /s this time: the switch must make no difference to the exit code or to the
    // registry.
    EXPECT_EQ(RegisterTool(kLibrary), 0);
    EXPECT_EQ(Hive(), Golden()) << "a second registration gives the same registry";

    CLSID clsid{};
    // The name with the version and the one without it must both lead to the same class.
    EXPECT_EQ(CLSIDFromProgID(u"Halm.OPCBrowser", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_OPCBrowser);
    EXPECT_EQ(CLSIDFromProgID(u"Halm.OPCBrowser.1", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_OPCBrowser);

    EXPECT_EQ(RegisterTool("/u /s " + kLibrary), 0);
    // The whole text is compared again: the class, interface and type library entries are gone,
    // and only the emptied keys that held them remain.
    EXPECT_EQ(Hive(), "REGEDIT4\n\n[HKEY_CLASSES_ROOT]\n\n[HKEY_CLASSES_ROOT\\CLSID]\n\n"
                      "[HKEY_CLASSES_ROOT\\Interface]\n\n[HKEY_CLASSES_ROOT\\TypeLib]\n\n")
        << "the CLSID key stays";
}

TEST(BrowserModuleTest, TypeLibraryOfTheLibraryNamesItsInterface)
{
    ITypeLib* library = nullptr;
    // The type library is loaded from the shared library itself, so clients need no separate file.
    ASSERT_EQ(LoadTypeLib(Utf8ToUtf16(kLibrary).c_str(), &library), S_OK);
    std::string text;
    // Appends one "name | help" line and frees both strings. Callers must not use them afterwards;
    // null counts as empty.
    auto add = [&text](BSTR name, BSTR help) {
        text += Utf16ToUtf8(name ? name : u"").GetString() + std::string(" | ") +
                Utf16ToUtf8(help ? help : u"").GetString() + "\n";
        SysFreeString(name);
        SysFreeString(help);
    };
    BSTR name = nullptr;
    BSTR help = nullptr;
    // Index -1 asks for the documentation of the library itself and not of one of its types.
    library->GetDocumentation(-1, &name, &help, nullptr, nullptr);
    add(name, help);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, LIBID_BROWSERLib);
    EXPECT_EQ(attributes->lcid, 0x409u);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    library->ReleaseTLibAttr(attributes);
    // Types, functions and constants are written in the order the library lists them, so the
    // comparison at the end also fixes their order.
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i)
    {
        ITypeInfo* type = nullptr;
        ASSERT_EQ(library->GetTypeInfo(i, &type), S_OK);
        // MEMBERID_NIL asks for the type's own name and help instead of a member's.
        type->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr);
        add(name, help);
        TYPEATTR* typeAttributes = nullptr;
        type->GetTypeAttr(&typeAttributes);
        for (UINT f = 0; f < typeAttributes->cFuncs; ++f)
        {
            FUNCDESC* function = nullptr;
            type->GetFuncDesc(f, &function);
            // Members are looked up by their id, which need not equal the loop index.
            type->GetDocumentation(function->memid, &name, &help, nullptr, nullptr);
            text += "  ";
            add(name, help);
            type->ReleaseFuncDesc(function);
        }
        for (UINT v = 0; v < typeAttributes->cVars; ++v)
        {
            VARDESC* variable = nullptr;
            type->GetVarDesc(v, &variable);
            type->GetDocumentation(variable->memid, &name, nullptr, nullptr, nullptr);
            // The variables in this library are enum constants, so the value can be read from
            // lpvarValue, giving lines such as "  7 BOT_BRANCH | ".
            text += "  " + std::to_string(variable->lpvarValue->lVal) + " ";
            // No help was fetched for the constant, and the old help pointer has already been
            // freed by an earlier add. Passing null avoids freeing it twice.
            add(name, nullptr);
            type->ReleaseVarDesc(variable);
        }
        // The attributes belong to the type info and go back to it before it is released.
        type->ReleaseTypeAttr(typeAttributes);
        type->Release();
    }
    ITypeInfo* browserInterface = nullptr;
    // Finds the interface by its id as well, a separate path from the walk by index above.
    EXPECT_EQ(library->GetTypeInfoOfGuid(IID_IBaseBrowserObject, &browserInterface), S_OK);
    if (browserInterface)
        browserInterface->Release();
    library->Release();
    // The class has neither functions nor variables of its own in the type library, so it adds a
    // single line.
    EXPECT_EQ(text, "BROWSERLib | Browser 1.0 Type Library\n"
                    "BROWSEOBJECTTYPE | \n"
                    "  0 BOT_NOTYPE | \n  1 BOT_NETWORK | \n  2 BOT_DOMAIN | \n  3 BOT_SHARE | \n"
                    "  4 BOT_COMPUTER | \n  5 BOT_SERVER_SPECIFICATION | \n  6 BOT_SERVER | \n"
                    "  7 BOT_BRANCH | \n  8 BOT_ITEM | \n"
                    "BROWSEOBJECTSUBTYPE | \n"
                    "  0 BOST_NOTYPE | \n  1 BOST_DA | \n  2 BOST_AE | \n  3 BOST_HDA | \n"
                    "IBaseBrowserObject | IBaseBrowserObject Interface\n"
                    "  GetObjectName | method GetObjectName\n"
                    "  EnumObjects | method EnumObjects\n"
                    "  GetFullObjectName | method GetFullObjectName\n"
                    "  GetBrowseObjectType | method GetBrowseObjectType\n"
                    "  GetParent | method GetParent\n"
                    "  ResetProperty | method ResetProperty\n"
                    "  NextProperty | method NextProperty\n"
                    "  GetBrowserObject | method GetBrowserObject\n"
                    "  HasChildren | method HasChildren\n"
                    "OPCBrowser | OPCBrowser Class\n");
}

TEST(BrowserModuleTest, RegistrationToolExitCodes)
{
    struct Case
    {
        std::string arguments;
        int code;
    };
    // Code 1 stands for arguments the tool does not accept: no library, an unknown switch or two
    // libraries. A file that does not exist gives 3, and a library that is there but is not the
    // browser gives 4. The last case registers nothing beforehand, yet expects success.
    const Case cases[] = {
        {"", 1},
        {"/s", 1},
        {"/x " + kLibrary, 1},
        {"/s " + kLibrary + " " + kLibrary, 1},
        {"/s /nonexistent/libnothing.so", 3},
        {"/s " + std::string(KORVO_BIN_DIR) + "/libkorvocom.so", 4},
        {"/u /s " + kLibrary, 0},
    };
    // EXPECT lets the remaining cases run after a failure, and the arguments in the message tell
    // which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(RegisterTool(c.arguments), c.code) << c.arguments;
}

TEST(BrowserModuleTest, ClassObjectRefusalsAndTheLibraryLockCount)
{
    HMODULE module = LoadLibrary(kLibrary.c_str());
    ASSERT_NE(module, nullptr);
    auto canUnload = reinterpret_cast<EntryPoint>(GetProcAddress(module, "DllCanUnloadNow"));
    auto classObject = reinterpret_cast<ClassObjectEntry>(GetProcAddress(module, "DllGetClassObject"));
    ASSERT_NE(canUnload, nullptr);
    ASSERT_NE(classObject, nullptr);
    EXPECT_NE(GetProcAddress(module, "DllRegisterServer"), nullptr);
    EXPECT_NE(GetProcAddress(module, "DllUnregisterServer"), nullptr);
    // The starting point: nothing holds the library yet. Each S_FALSE below is then due to an
    // object or lock this test has taken.
    EXPECT_EQ(canUnload(), S_OK);

    IClassFactory* factory = nullptr;
    // An interface id serves here as a class id the library does not offer.
    EXPECT_EQ(classObject(IID_IBaseBrowserObject, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    ASSERT_EQ(classObject(CLSID_OPCBrowser, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE) << "a held class object keeps the library";

    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IBaseBrowserObject, nullptr), E_POINTER);
    IBaseBrowserObject* root = reinterpret_cast<IBaseBrowserObject*>(0x1);
    // The factory stands in as the outer object only because some non-null pointer is needed. The
    // refusal must also clear the invalid pointer put into root.
    EXPECT_EQ(factory->CreateInstance(factory, IID_IBaseBrowserObject, reinterpret_cast<void**>(&root)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(root, nullptr);
    // Had this root been left behind, the final DllCanUnloadNow at the end could not answer S_OK.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&root)),
              E_NOINTERFACE)
        << "a root that does not answer the interface is deleted again";
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseBrowserObject, reinterpret_cast<void**>(&root)),
              S_OK);

    // A lock outlives the client's reference on the class object.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    root->Release();
    // Factory and root are both released, so the lock is all that is left.
    EXPECT_EQ(canUnload(), S_FALSE) << "LockServer keeps the library";
    ASSERT_EQ(classObject(CLSID_OPCBrowser, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    // The lock was taken through an earlier reference that has since been released. Giving it back
    // through a newly fetched class object works because the count belongs to the library.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseBrowserObject, reinterpret_cast<void**>(&root)),
              S_OK);
    factory->Release();
    EXPECT_EQ(canUnload(), S_FALSE) << "the root keeps the library";

    DWORD count = 0;
    IEnumUnknown* enumerator = nullptr;
    EXPECT_EQ(root->EnumObjects(&count, &enumerator, FALSE), S_OK);
    // The order of releases matters: the root goes first, so that the enumerator is the only thing
    // left to hold the library.
    root->Release();
    EXPECT_EQ(canUnload(), S_FALSE) << "an enumerator keeps the library";
    enumerator->Release();
    // Every reference and lock is now given back, so the count has returned to its start and the
    // library can be unloaded.
    EXPECT_EQ(canUnload(), S_OK);
    FreeLibrary(module);
}

TEST(BrowserModuleTest, ClientCreatesTheRootThroughTheRegistry)
{
    // Registers first, because the tests before this one may have taken the entries out.
    ASSERT_EQ(RegisterTool("/s " + kLibrary), 0);
    // S_OK and not S_FALSE: COM must not already be initialised on this thread.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    IBaseBrowserObject* root = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_OPCBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseBrowserObject,
                               reinterpret_cast<void**>(&root)),
              S_OK);
    BROWSEOBJECTTYPE type = BOT_ITEM;
    EXPECT_EQ(root->GetBrowseObjectType(&type, nullptr, nullptr), S_OK);
    EXPECT_EQ(type, BOT_NOTYPE);
    IUnknown* parent = nullptr;
    EXPECT_EQ(root->GetParent(&parent), S_FALSE);
    IUnknown* outer = nullptr;
    // IUnknown is the interface COM demands when an object is aggregated, so the refusal is about
    // the outer object and not about the interface asked for.
    EXPECT_EQ(CoCreateInstance(CLSID_OPCBrowser, root, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer)),
              CLASS_E_NOAGGREGATION);
    // The root goes before CoUninitialize, which may unload the library that holds its code.
    root->Release();
    CoUninitialize();
}
