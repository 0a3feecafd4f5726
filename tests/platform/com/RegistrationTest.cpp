// Class registration as the hive file shows it, its refusals, and the component category
// manager that lists classes by category.
#include "platform/com/Registration.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/com/Activation.h"
#include "platform/com/ComponentCategories.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/opc/OpcIds.h"
#include "tests/platform/com/ComTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>

using namespace korvo::com::test;

namespace
{
// Registers invented classes and checks the outcome as the text of the HKEY_CLASSES_ROOT hive
// file, as a status code or through a lookup. The first test compares the whole file after
// registration and after removal. The second passes in refused values, then overwrites the file to
// get an unreadable and an empty registry. The third goes through COM, writing categories by one
// interface of the category manager and reading them by another. The first test leaves a CLSID key
// behind and the second expects none, so each needs a registry of its own.
constexpr CLSID kServer{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
// The first two bytes of the array form the fourth group of the text form and the other six the
// fifth: {66666666-7777-8888-9999-AAAAAAAAAAAA}.
constexpr CLSID kComponent{0x66666666, 0x7777, 0x8888, {0x99, 0x99, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}};

// Reads the file anew on each call, so a comparison covers what reached the disk, with key order,
// blank lines and escapes.
std::string Hive()
{
    return korvo::test::ReadText(
        HostPath(JoinPath(GetInstallationFolder(), "HKEY_CLASSES_ROOT.reg").GetString()));
}
} // namespace

TEST(RegistrationTest, RegistryAfterRegistrationAndUnregistration)
{
    ClassRegistration server;
    server.clsid = kServer;
    server.description = "Korvo OPC Server";
    server.progId = "HALM.OPC_Korvo.1";
    server.localServer = "/opt/korvo/bin/korvo";
    // A category becomes an empty key named by its id below Implemented Categories; there is no
    // value to look for.
    server.categories = {CATID_OPCDAServer10};
    ASSERT_EQ(RegisterClassEntries(server), S_OK);
    ClassRegistration component;
    component.clsid = kComponent;
    component.description = "OPCBrowser Class";
    component.progId = "Halm.OPCBrowser.1";
    // This adds a second ProgID key whose CurVer names the versioned one. The server above sets
    // none, so it gets neither that key nor a VersionIndependentProgID entry.
    component.versionIndependentProgId = "Halm.OPCBrowser";
    // The hive format escapes a backslash by doubling it, so \opt\korvo is expected in the file as
    // \\opt\\korvo.
    component.inprocServer = "\\opt\\korvo\\bin\\libbrowser.so";
    component.threadingModel = "Both";
    ASSERT_EQ(RegisterClassEntries(component), S_OK);
    // Keys are expected in order of their upper-cased names, not in order of creation:
    // Halm.OPCBrowser comes before HALM.OPC_Korvo.1 because B sorts before the underscore,
    // although the server was registered first.
    EXPECT_EQ(Hive(),
              "REGEDIT4\n"
              "\n"
              "[HKEY_CLASSES_ROOT]\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID]\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}]\n"
              "@=\"Korvo OPC Server\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\Implemented Categories]\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\Implemented Categories\\"
              "{63D5F430-CFE4-11D1-B2C8-0060083BA1FB}]\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\LocalServer32]\n"
              "@=\"/opt/korvo/bin/korvo\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}\\ProgID]\n"
              "@=\"HALM.OPC_Korvo.1\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{66666666-7777-8888-9999-AAAAAAAAAAAA}]\n"
              "@=\"OPCBrowser Class\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{66666666-7777-8888-9999-AAAAAAAAAAAA}\\InprocServer32]\n"
              "@=\"\\\\opt\\\\korvo\\\\bin\\\\libbrowser.so\"\n"
              "\"ThreadingModel\"=\"Both\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{66666666-7777-8888-9999-AAAAAAAAAAAA}\\ProgID]\n"
              "@=\"Halm.OPCBrowser.1\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{66666666-7777-8888-9999-AAAAAAAAAAAA}\\VersionIndependentProgID]\n"
              "@=\"Halm.OPCBrowser\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\Halm.OPCBrowser]\n"
              "@=\"OPCBrowser Class\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\Halm.OPCBrowser\\CLSID]\n"
              "@=\"{66666666-7777-8888-9999-AAAAAAAAAAAA}\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\Halm.OPCBrowser\\CurVer]\n"
              "@=\"Halm.OPCBrowser.1\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\Halm.OPCBrowser.1]\n"
              "@=\"OPCBrowser Class\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\Halm.OPCBrowser.1\\CLSID]\n"
              "@=\"{66666666-7777-8888-9999-AAAAAAAAAAAA}\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\HALM.OPC_Korvo.1]\n"
              "@=\"Korvo OPC Server\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\HALM.OPC_Korvo.1\\CLSID]\n"
              "@=\"{11111111-2222-3333-4444-555555555555}\"\n"
              "\n");

    // Only the class id is passed, yet the ProgID keys outside CLSID must go as well, the
    // version-independent one included.
    ASSERT_EQ(UnregisterClassEntries(kComponent), S_OK);
    ASSERT_EQ(UnregisterClassEntries(kServer), S_OK);
    ASSERT_EQ(UnregisterClassEntries(kServer), S_OK); // what is gone is no error
    // The shared CLSID key stays, as on the platform.
    EXPECT_EQ(Hive(), "REGEDIT4\n"
                      "\n"
                      "[HKEY_CLASSES_ROOT]\n"
                      "\n"
                      "[HKEY_CLASSES_ROOT\\CLSID]\n"
                      "\n");
}

TEST(RegistrationTest, RefusalsLeaveTheRegistryAlone)
{
    ClassRegistration bare;
    bare.clsid = kServer;
    bare.localServer = "korvo"; // a bare name could start another program
    EXPECT_EQ(RegisterClassEntries(bare), E_INVALIDARG);
    bare.localServer = "c:\\korvo\\korvo.exe";
    EXPECT_EQ(RegisterClassEntries(bare), E_INVALIDARG);
    // With the path cleared, the ProgID is the only field left that can cause the refusal.
    bare.localServer = nullptr;
    // A backslash separates key levels, so this name would create a key Keys below a key Two.
    bare.progId = "Two\\Keys";
    EXPECT_EQ(RegisterClassEntries(bare), E_INVALIDARG);
    HKEY key = nullptr;
    // A successful registration creates CLSID and leaves it there, so its absence shows that the
    // refused calls stopped before their first write.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    // A registry that cannot be written: the failure is the result, nothing is reported done.
    korvo::test::WriteText(HostPath(JoinPath(GetInstallationFolder(), "HKEY_CLASSES_ROOT.reg").GetString()),
                           "not a hive");
    // The ProgID is valid now, so the error comes from the hive text and not from the argument
    // check.
    bare.progId = "Korvo.Ok.1";
    EXPECT_EQ(RegisterClassEntries(bare), HRESULT_FROM_WIN32(ERROR_BADDB));

    // Unregistration leaves a ProgID that names another class.
    korvo::test::WriteText(HostPath(JoinPath(GetInstallationFolder(), "HKEY_CLASSES_ROOT.reg").GetString()),
                           "REGEDIT4\n");
    ClassRegistration first;
    first.clsid = kServer;
    first.progId = "Shared.1";
    ASSERT_EQ(RegisterClassEntries(first), S_OK);
    ClassRegistration second;
    second.clsid = kComponent;
    second.progId = "Shared.1";
    ASSERT_EQ(RegisterClassEntries(second), S_OK); // the ProgID now names the second class
    // The first class still has Shared.1 as its ProgID, but Shared.1\CLSID holds the second class
    // id. Removing the key by name alone would break the second class.
    ASSERT_EQ(UnregisterClassEntries(kServer), S_OK);
    CLSID named{};
    EXPECT_EQ(CLSIDFromProgID(u"Shared.1", &named), S_OK);
    EXPECT_EQ(named, kComponent);
}

TEST(RegistrationTest, CategoryManagerListsClassesByCategory)
{
    // Declared before the interface pointers because COM must be initialised on this thread before
    // CoCreateInstance is called.
    ApartmentScope apartment;
    ICatRegister* categories = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICatRegister, reinterpret_cast<void**>(&categories)),
              S_OK);
    CATEGORYINFO info{CATID_OPCDAServer20, 0x409, {}};
    // The text has 35 characters; the 36th copied is the terminating null.
    std::char_traits<char16_t>::copy(info.szDescription, u"OPC Data Access Servers Version 2.0", 36);
    ASSERT_EQ(categories->RegisterCategories(1, &info), S_OK);
    CATID da10 = CATID_OPCDAServer10;
    CATID da20 = CATID_OPCDAServer20;
    CATID ae = CATID_OPCAEServer10;
    ASSERT_EQ(categories->RegisterClassImplCategories(kServer, 1, &da20), S_OK);
    ASSERT_EQ(categories->RegisterClassImplCategories(kComponent, 1, &da10), S_OK);
    // A class that requires a category the caller does not offer is not listed.
    const CLSID picky{0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    ASSERT_EQ(categories->RegisterClassImplCategories(picky, 1, &da20), S_OK);
    // From here picky implements the 2.0 category but requires the alarm category of its caller,
    // which decides the three queries on it below.
    ASSERT_EQ(categories->RegisterClassReqCategories(picky, 1, &ae), S_OK);

    ICatInformation* information = nullptr;
    ASSERT_EQ(categories->QueryInterface(IID_ICatInformation, reinterpret_cast<void**>(&information)), S_OK);
    IEnumGUID* classes = nullptr;
    // The first pair is the categories a class must implement, the second those the caller offers.
    // kServer passes, kComponent implements only the 1.0 category, and picky needs one that is not
    // offered.
    ASSERT_EQ(information->EnumClassesOfCategories(1, &da20, 1, &da20, &classes), S_OK);
    GUID found[4];
    ULONG fetched = 0;
    // Four are asked for and one exists, so Next returns S_FALSE and the count tells how many
    // entries of the array are filled.
    EXPECT_EQ(classes->Next(4, found, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(found[0], kServer);
    classes->Release();
    // The same class passes once the alarm category is among the two offered.
    EXPECT_EQ(information->IsClassOfCategories(picky, 1, &da20, 2, std::array<CATID, 2>{da20, ae}.data()),
              S_OK);
    // A class that does not match is an answer, S_FALSE, and not an error code.
    EXPECT_EQ(information->IsClassOfCategories(kComponent, 1, &da20, 0, nullptr), S_FALSE);
    LPWSTR description = nullptr;
    // The description was registered for 0x409 only, so a request for 0x407 has to fall back to
    // it. The returned string belongs to the caller, who frees it with CoTaskMemFree.
    ASSERT_EQ(information->GetCategoryDesc(da20, 0x407, &description),
              S_OK); // English where German is missing
    EXPECT_EQ(std::u16string(description), u"OPC Data Access Servers Version 2.0");
    CoTaskMemFree(description);

    ASSERT_EQ(categories->UnRegisterClassImplCategories(kServer, 1, &da20), S_OK);
    // A required count of -1 turns the check of requirements off, whereas 0 would mean that the
    // caller offers nothing. With kServer taken out of the category, picky is the one class left
    // in it.
    ASSERT_EQ(information->EnumClassesOfCategories(1, &da20, static_cast<ULONG>(-1), nullptr, &classes),
              S_OK);
    EXPECT_EQ(classes->Next(4, found, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(found[0], picky); // with its requirements no longer asked about
    classes->Release();
    information->Release();
    categories->Release();
}
