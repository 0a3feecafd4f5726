// The looked-up COM entry points: E_NOTIMPL without the library, the real entries through a
// stand-in module, and nothing left behind after freeing.
#include "korvo/util/Ole32Entries.h"

#include "platform/base/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Kept outside the class because the entry point is a plain function with no object to store them
// in.
int g_initializeCalls = 0;
DWORD g_lastConcurrency = 0;

HRESULT FakeCoInitializeEx(void*, DWORD concurrency)
{
    ++g_initializeCalls;
    g_lastConcurrency = concurrency;
    // Neither S_OK nor E_NOTIMPL, so a test can see that the result is passed on from the module.
    return S_FALSE;
}

// A stand-in "OLE32.DLL" that offers only CoInitializeEx.
class FakeOle32 : public ModuleProvider
{
public:
    // The address of a member serves as a handle that is not null. No real module stands behind
    // it, so it must not reach the system's own calls.
    HMODULE Load(const char*, DWORD) override { return reinterpret_cast<HMODULE>(&m_token); }
    FARPROC GetProcAddress(HMODULE, const char* name) override
    {
        if (std::strcmp(name, "CoInitializeEx") == 0)
            return reinterpret_cast<FARPROC>(&FakeCoInitializeEx);
        // Null stands for an entry the library lacks; the caller must then answer E_NOTIMPL for
        // that entry alone.
        return nullptr;
    }
    void Release(HMODULE) override { ++released; }
    int released = 0;

private:
    int m_token = 0;
};
} // namespace

TEST(Ole32EntriesTest, WithoutTheLibraryEveryCallIsNotImplemented)
{
    // Drops entries that an earlier test may have loaded, so that the load starts from nothing.
    FreeOle32Entries();
    LoadOle32Entries();
    EXPECT_EQ(CallCoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), E_NOTIMPL);
    EXPECT_EQ(CallCoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT,
                                       RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_APPID, nullptr),
              E_NOTIMPL);
    const CLSID none{};
    MULTI_QI qi{};
    EXPECT_EQ(CallCoCreateInstanceEx(none, nullptr, CLSCTX_REMOTE_SERVER, nullptr, 1, &qi), E_NOTIMPL);
    FreeOle32Entries();
}

TEST(Ole32EntriesTest, EntriesOfTheModuleAreCalledAndMissingOnesAreNotImplemented)
{
    // The test keeps its own share, so the release count can be read after the entries are freed.
    auto fake = std::make_shared<FakeOle32>();
    // The provider must be known before the load, which looks the entries up.
    RegisterModuleProvider("OLE32.DLL", fake);
    FreeOle32Entries();
    LoadOle32Entries();
    EXPECT_EQ(CallCoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(g_initializeCalls, 1);
    EXPECT_EQ(g_lastConcurrency, COINIT_APARTMENTTHREADED);
    EXPECT_EQ(CallCoInitializeSecurity(nullptr, -1, nullptr, nullptr, 0, 0, nullptr, 0, nullptr), E_NOTIMPL);

    FreeOle32Entries();
    EXPECT_EQ(fake->released, 1);
    EXPECT_EQ(CallCoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), E_NOTIMPL);
    // The count stays at 1, so the freed entry was not called through an old pointer.
    EXPECT_EQ(g_initializeCalls, 1);
    // The registration would otherwise outlast the test and give other tests a library.
    UnregisterModuleProvider("OLE32.DLL");
}
