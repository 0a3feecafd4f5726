// Making objects: from class objects registered in this process (the caller's apartment or
// another), from a component library named in the registry, and the refusals: another
// computer, aggregation across apartments, classes nobody registered.
#include "platform/com/Activation.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/base/Path.h"
#include "platform/base/SystemInfo.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/Guid.h"
#include "platform/com/Ole32Module.h"
#include "platform/com/Registration.h"
#include "platform/com/TaskMemory.h"
#include "tests/platform/com/ComTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

using namespace korvo::com;
using namespace korvo::com::test;

namespace
{
// The two identifiers differ only in the last digit of their first field, 72 against 71. This one
// is registered at run time with a Factory, while kComponentClass has to match the class that the
// component library writes to the registry under its ProgID.
constexpr CLSID kLocalClass{0x2C1E5A72, 0x6B3D, 0x4E52, {0x9A, 0x41, 0x5F, 0x0C, 0x7E, 0x13, 0xD2, 0x66}};
constexpr CLSID kComponentClass{0x2C1E5A71, 0x6B3D, 0x4E52, {0x9A, 0x41, 0x5F, 0x0C, 0x7E, 0x13, 0xD2, 0x66}};

// The thread of the last IsDirty call of any product.
std::atomic<DWORD> g_productThread{0};

// Offers two interfaces, so a request for several at once can find both and still miss a third.
// IsDirty is the one method with a side effect the tests read.
class Product final : public TestObject<IPersistFile, IDataObject>
{
public:
    HRESULT GetClassID(CLSID* clsid) override
    {
        *clsid = kLocalClass;
        return S_OK;
    }
    HRESULT IsDirty() override
    {
        // Records the thread that runs the method, not the one that asked for it. With a proxy in
        // between the two differ, which is why the variable is atomic.
        g_productThread = GetCurrentThreadId();
        return S_OK;
    }
    HRESULT Load(LPCOLESTR, DWORD) override { return S_OK; }
    HRESULT Save(LPCOLESTR, BOOL) override { return S_OK; }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

class Factory final : public TestObject<IClassFactory>
{
public:
    // Clears the result first, so a refused aggregation leaves null behind. QueryInterface takes
    // the caller's reference and the Release after it drops the one from creation, so the product
    // lives on only through what the caller was given.
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* made = new Product;
        // Kept without a reference, just for comparing addresses; it says nothing about whether
        // the product is still alive.
        last = made;
        const HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override
    {
        // TRUE adds one and FALSE takes one away. The count is atomic because one thread may wait
        // on it while a call changes it.
        locks += lock ? 1 : -1;
        return S_OK;
    }
    Product* last = nullptr;
    std::atomic<int> locks{0};
};

// Gives the name in its network form, with two leading backslashes: a computer called HOST yields
// \\HOST, since each pair in the literal stands for one backslash.
std::u16string ThisComputer()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    // Goes in as the room in the buffer, including the terminating null.
    DWORD size = sizeof name;
    GetComputerName(name, &size);
    return Utf8ToUtf16(std::string("\\\\") + name);
}
} // namespace

TEST(ActivationTest, ClassObjectsOfThisProcess)
{
    ApartmentScope apartment;
    auto* factory = new Factory;
    DWORD cookie = 0;
    // Registered for both contexts, because the calls below ask for CLSCTX_SERVER and
    // CLSCTX_LOCAL_SERVER. REGCLS_MULTIPLEUSE lets this one registration answer repeated
    // activations.
    ASSERT_EQ(CoRegisterClassObject(kLocalClass, factory->Unknown(),
                                    CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_NE(cookie, 0u);

    // Several interfaces at once: the ones the object lacks are told apart.
    MULTI_QI results[3] = {{&IID_IPersistFile, nullptr, S_OK},
                           {&IID_IDataObject, nullptr, S_OK},
                           {&IID_IOPCServer, nullptr, S_OK}};
    // CO_S_NOTALLINTERFACES is a success code: two of the three interfaces were found, so the
    // caller has to look at the hr of each entry before using its pointer.
    ASSERT_EQ(CoCreateInstanceEx(kLocalClass, nullptr, CLSCTX_SERVER, nullptr, 3, results),
              CO_S_NOTALLINTERFACES);
    EXPECT_EQ(results[0].hr, S_OK);
    EXPECT_EQ(results[1].hr, S_OK);
    EXPECT_EQ(results[2].hr, E_NOINTERFACE);
    EXPECT_EQ(results[2].pItf, nullptr);
    // In the registering apartment: the object itself.
    EXPECT_EQ(results[0].pItf, static_cast<IPersistFile*>(factory->last));
    // The two pointers lead to the same product, but each carries its own reference and needs its
    // own Release.
    results[0].pItf->Release();
    results[1].pItf->Release();

    // From another apartment the class object is a proxy and its objects live where it was
    // registered.
    std::thread other([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        IPersistFile* object = nullptr;
        EXPECT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_SERVER, IID_IPersistFile,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        if (object)
        {
            // A different address from the product itself shows that the caller got a proxy.
            EXPECT_NE(object, static_cast<IPersistFile*>(factory->last));
            EXPECT_EQ(object->IsDirty(), S_OK);
            object->Release();
        }
        IClassFactory* classObject = nullptr;
        EXPECT_EQ(CoGetClassObject(kLocalClass, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&classObject)),
                  S_OK);
        if (classObject)
        {
            IUnknown* aggregated = nullptr;
            IUnknown* outer = classObject; // any object will do as the outer one
            EXPECT_EQ(classObject->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&aggregated)),
                      CLASS_E_NOAGGREGATION);
            // Comes after the creation and the IsDirty call on purpose: the count it raises is the
            // signal the registering thread waits for.
            EXPECT_EQ(classObject->LockServer(TRUE), S_OK);
            classObject->Release();
        }
        CoUninitialize();
    });
    // The product's methods run on this thread, so it has to wait here before it joins. A join
    // straight away would block it while the other thread still needed its calls answered.
    ASSERT_TRUE(WaitUntil([&] { return factory->locks == 1; }));
    other.join();
    // IsDirty was called from the other thread, yet the recorded id is this one's, so the call was
    // carried across to the registering apartment.
    EXPECT_EQ(g_productThread, GetCurrentThreadId());

    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    // The first revoke used up the cookie, so a second one finds no registration.
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    IUnknown* none = nullptr;
    EXPECT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&none)),
              REGDB_E_CLASSNOTREG);
    // The test's own reference goes last, because factory->last and factory->locks are read above.
    factory->Release();
}

TEST(ActivationTest, ServerNamesOfThisComputerAndOfOthers)
{
    ApartmentScope apartment;
    auto* factory = new Factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kLocalClass, factory->Unknown(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie),
              S_OK);
    // Held in a named variable because the table below stores a bare pointer into it.
    const std::u16string self = ThisComputer();
    const struct
    {
        const char16_t* name;
        DWORD context;
        HRESULT result;
    } cases[] = {
        {self.c_str(), CLSCTX_REMOTE_SERVER, S_OK}, // "remote" on this computer is a local server
        {u"localhost", CLSCTX_REMOTE_SERVER, S_OK},
        {u"", CLSCTX_SERVER, S_OK},
        {u"\\\\PLANT-SERVER-7", CLSCTX_REMOTE_SERVER, HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE)},
        {u"PLANT-SERVER-7", CLSCTX_SERVER, HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(Utf16ToUtf8(c.name).GetString()));
        COSERVERINFO server{0, c.name, nullptr, 0};
        // The hr starts as S_OK, so the rows that expect a failure also prove that the call writes
        // it into the entry.
        MULTI_QI result{&IID_IPersistFile, nullptr, S_OK};
        EXPECT_EQ(CoCreateInstanceEx(kLocalClass, nullptr, c.context, &server, 1, &result), c.result);
        EXPECT_EQ(result.hr, c.result);
        if (result.pItf)
            result.pItf->Release();
    }
    // RPC_S_SERVER_UNAVAILABLE is 1722, or 0x6BA. The macro adds the failure bit and the Win32
    // facility 7, 0x80070000, which gives 0x800706BA.
    EXPECT_EQ(HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), static_cast<HRESULT>(0x800706BAu));
    CoRevokeClassObject(cookie);
    factory->Release();
}

TEST(ActivationTest, AComponentLibraryRegistersItselfAndIsLoadedAndFreed)
{
    ApartmentScope apartment;
    // What a registration tool does: load the library and call its entry point.
    HMODULE library = LoadLibrary(SystemPath(KORVO_COM_TEST_COMPONENT));
    ASSERT_NE(library, nullptr);
    auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
    // Registration outlasts the loaded library, so the creation below has to find the file through
    // the registry and load it by itself.
    FreeLibrary(library);

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Korvo.ComTestComponent", &clsid), S_OK); // through CurVer
    EXPECT_EQ(clsid, kComponentClass);
    IPersistFile* object = nullptr;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    LPOLESTR name = nullptr;
    // Product answers E_NOTIMPL here, so the text "component" shows that the object came from the
    // library. The string is the caller's to free with CoTaskMemFree.
    ASSERT_EQ(object->GetCurFile(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"component");
    CoTaskMemFree(name);
    const CString file = SystemPath(KORVO_COM_TEST_COMPONENT);
    // Called twice around the Release: the first call must keep the library because its object is
    // in use, the second must unload it. GetModuleHandle checks this without adding a reference of
    // its own.
    CoFreeUnusedLibraries();
    EXPECT_NE(GetModuleHandle(file), nullptr); // an object still lives
    object->Release();
    CoFreeUnusedLibraries();
    EXPECT_EQ(GetModuleHandle(file), nullptr);

    // Not offered in process: the library is not used.
    IUnknown* local = nullptr;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&local)),
        REGDB_E_CLASSNOTREG);

    // Loaded again because the library was unloaded above, and its entry point is needed to remove
    // the entries.
    library = LoadLibrary(SystemPath(KORVO_COM_TEST_COMPONENT));
    auto unregisterServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, "DllUnregisterServer"));
    ASSERT_EQ(unregisterServer(), S_OK);
    FreeLibrary(library);
    EXPECT_EQ(CLSIDFromProgID(u"Korvo.ComTestComponent.1", &clsid), CO_E_CLASSSTRING);
}

// The program registers a component library by its own entry point only when nobody but the
// file's owner can have changed it; refused files are never loaded.
TEST(ActivationTest, ALibraryIsRegisteredInProcessOnlyWhenOnlyItsOwnerCanWriteIt)
{
    ApartmentScope apartment;
    // A writable array, since mkdtemp replaces the XXXXXX in place.
    char folderTemplate[] = "/tmp/korvo-register-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const std::string folder = folderTemplate;
    const std::string copy = folder + "/libcomponent.so";
    // Works on a copy so that the mode changes below don't touch the built library.
    std::filesystem::copy_file(KORVO_COM_TEST_COMPONENT, copy);
    std::filesystem::create_directory(folder + "/folder.so");
    // The refused modes differ in who else may write: 0666 lets group and others, 0646 only
    // others, 0675 only the group. The directory has the same 0755 as the accepted copy, so its
    // refusal comes from not being a regular file.
    const struct
    {
        std::string path;
        mode_t mode;
        HRESULT result;
    } rows[] = {
        {copy, 0666, E_ACCESSDENIED},
        {copy, 0646, E_ACCESSDENIED},
        {copy, 0675, E_ACCESSDENIED},
        {folder + "/folder.so", 0755, E_ACCESSDENIED},
        {folder + "/missing.so", 0755, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {copy, 0755, S_OK},
    };
    for (const auto& row : rows)
    {
        // Clears what an earlier row may have registered, so the ProgID lookup below reflects this
        // row alone.
        UnregisterClassEntries(kComponentClass);
        // The missing file has no mode to set, and chmod on it would end the test.
        if (std::filesystem::exists(row.path))
        {
            ASSERT_EQ(chmod(row.path.c_str(), row.mode), 0);
        }
        EXPECT_EQ(RegisterComponentLibrary(row.path.c_str()), row.result) << row.path << " " << row.mode;
        CLSID clsid{};
        // Compares two truths: the ProgID must resolve exactly when the row expects success, so a
        // refused file may leave no entry behind.
        EXPECT_EQ(CLSIDFromProgID(u"Korvo.ComTestComponent.1", &clsid) == S_OK, row.result == S_OK)
            << row.path << " " << row.mode;
        EXPECT_EQ(GetModuleHandle(SystemPath(row.path)), nullptr); // never left loaded
    }
    // The system's form of the path is taken as well.
    UnregisterClassEntries(kComponentClass);
    EXPECT_EQ(RegisterComponentLibrary(SystemPath(copy)), S_OK);
    EXPECT_EQ(UnregisterClassEntries(kComponentClass), S_OK);
    EXPECT_EQ(RegisterComponentLibrary(""), E_INVALIDARG);
    std::filesystem::remove_all(folder);
}

TEST(ActivationTest, TheProgramLoadsTheLibraryByItsName)
{
    // The name must fail to load before the install, or the success after it would prove nothing.
    EXPECT_EQ(LoadLibrary("OLE32.DLL"), nullptr);
    InstallOle32Module();
    HMODULE ole32 = LoadLibrary("OLE32.DLL");
    ASSERT_NE(ole32, nullptr);
    auto initialize = reinterpret_cast<HRESULT (*)(void*, DWORD)>(GetProcAddress(ole32, "CoInitializeEx"));
    auto uninitialize = reinterpret_cast<void (*)()>(GetProcAddress(ole32, "CoUninitialize"));
    ASSERT_NE(initialize, nullptr);
    ASSERT_NE(GetProcAddress(ole32, "CoCreateInstanceEx"), nullptr);
    ASSERT_NE(GetProcAddress(ole32, "CoInitializeSecurity"), nullptr);
    // S_OK rather than S_FALSE means that COM was not yet initialized on this thread. The
    // uninitialize call balances it before the module is freed and removed.
    EXPECT_EQ(initialize(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    uninitialize();
    FreeLibrary(ole32);
    RemoveOle32Module();
    EXPECT_EQ(Runtime::Current(), nullptr);
}
