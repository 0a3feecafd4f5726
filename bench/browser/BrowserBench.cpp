// Nodes per second of the OPC server browser expanding a server's address space: a flat
// server of 100,000 items in this process, and the program's own server of 10,000 items in
// another process. Beside each, the same calls made bare in the same run (the enumerator of
// the item IDs read 100 at a time, each item's ID asked for), which is what an expansion
// costs without making nodes. Each run refreshes a connected server node, so the server is
// started once and every iteration lists the whole address space again.
// Goals: at least 500,000 nodes/s in process; across processes within 1.2 times the bare
// calls and under 1 s.
//
// The program serves when it is started as the server's LocalServer32 (it finds
// KORVO_BENCH_OPC_SERVER in its environment then).
#include "bench/support/OpcBenchServer.h"

#include "browser/BaseBrowserObject.h"
#include "browser/OPCBrowser.h"
#include "korvo/comm/opc/OpcSHandler.h"

#include "platform/base/SystemInfo.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/opc/OpcDa.h"
#include "platform/com/opc/OpcIds.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace
{
constexpr ULONG kFakeItems = 100000;
constexpr CLSID kFakeServer{0x5A0E1E01, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x21}};

LPWSTR TaskCopy(const std::u16string& text)
{
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
    std::char_traits<char16_t>::copy(copy, text.c_str(), text.size() + 1);
    return copy;
}

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

template <typename... Interfaces> class RefCounted : public Interfaces...
{
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (!left)
            delete this;
        return left;
    }

protected:
    virtual ~RefCounted() = default;
    std::atomic<ULONG> m_refs{1};
};

// The item IDs "Item0" … of the fake server, made as they are read.
class ItemNames final : public RefCounted<IEnumString>
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = iid == IID_IUnknown || iid == IID_IEnumString ? static_cast<IEnumString*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HRESULT Next(ULONG count, LPOLESTR* elements, ULONG* fetched) override
    {
        ULONG given = 0;
        for (; given < count && m_next < kFakeItems; ++given)
            elements[given] = TaskCopy(Wide("Item" + std::to_string(m_next++)));
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumString**) override { return E_NOTIMPL; }

private:
    ULONG m_next = 0;
};

// The version probe's group of a 1.0 server.
class ProbeGroup final : public RefCounted<IUnknown>
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object =
            iid == IID_IUnknown || iid == IID_IOPCGroupStateMgt ? static_cast<IUnknown*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
};

// A flat server whose item IDs are the browse names with a prefix.
class FlatServer final : public RefCounted<IOPCServer, IOPCBrowseServerAddressSpace>
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOPCServer)
            *object = static_cast<IOPCServer*>(this);
        else if (iid == IID_IOPCBrowseServerAddressSpace)
            *object = static_cast<IOPCBrowseServerAddressSpace*>(this);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return RefCounted::AddRef(); }
    ULONG Release() override { return RefCounted::Release(); }

    HRESULT AddGroup(LPCWSTR, BOOL, DWORD, OPCHANDLE, LONG*, FLOAT*, DWORD, OPCHANDLE* serverGroup,
                     DWORD* revised, REFIID, LPUNKNOWN* group) override
    {
        *serverGroup = 1;
        *revised = 0;
        *group = new ProbeGroup;
        return S_OK;
    }
    HRESULT GetErrorString(HRESULT, LCID, LPWSTR*) override { return E_NOTIMPL; }
    HRESULT GetGroupByName(LPCWSTR, REFIID, LPUNKNOWN*) override { return E_NOTIMPL; }
    HRESULT GetStatus(OPCSERVERSTATUS**) override { return E_NOTIMPL; }
    HRESULT RemoveGroup(OPCHANDLE, BOOL) override { return S_OK; }
    HRESULT CreateGroupEnumerator(OPCENUMSCOPE, REFIID, LPUNKNOWN*) override { return E_NOTIMPL; }

    HRESULT QueryOrganization(OPCNAMESPACETYPE* type) override
    {
        *type = OPC_NS_FLAT;
        return S_OK;
    }
    HRESULT ChangeBrowsePosition(OPCBROWSEDIRECTION, LPCWSTR) override { return E_FAIL; }
    HRESULT BrowseOPCItemIDs(OPCBROWSETYPE, LPCWSTR, VARTYPE, DWORD, LPENUMSTRING* enumerator) override
    {
        *enumerator = new ItemNames;
        return S_OK;
    }
    HRESULT GetItemID(LPWSTR name, LPWSTR* itemId) override
    {
        *itemId = TaskCopy(u"Plant." + std::u16string(name));
        return S_OK;
    }
    HRESULT BrowseAccessPaths(LPCWSTR, LPENUMSTRING*) override { return E_NOTIMPL; }
};

class FlatServerFactory final : public RefCounted<IClassFactory>
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        *object =
            iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* server = new FlatServer;
        const HRESULT hr = server->QueryInterface(iid, object);
        server->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

// One item-ID enumeration made the way an expansion makes it: reset, read 100 at a time,
// each item's ID asked for; the strings freed. The items read.
long long BareListing(IOPCBrowseServerAddressSpace* space, OPCBROWSETYPE type)
{
    IEnumString* names = nullptr;
    if (FAILED(space->BrowseOPCItemIDs(type, u"", VT_EMPTY, 0, &names)) || !names)
        return 0;
    names->Reset();
    long long items = 0;
    LPOLESTR batch[100];
    for (;;)
    {
        ULONG fetched = 0;
        const HRESULT hr = names->Next(100, batch, &fetched);
        for (ULONG i = 0; i < fetched; ++i)
        {
            LPWSTR itemId = nullptr;
            space->GetItemID(batch[i], &itemId);
            CoTaskMemFree(itemId);
            CoTaskMemFree(batch[i]);
        }
        items += fetched;
        if (hr != S_OK || fetched == 0)
            break;
    }
    names->Release();
    return items;
}

// The server's root as an expansion lists it: a flat namespace at once, a hierarchical one
// from its root, items and then branches.
long long BareRoot(IOPCBrowseServerAddressSpace* space, OPCNAMESPACETYPE type)
{
    if (type == OPC_NS_FLAT)
        return BareListing(space, OPC_FLAT);
    space->ChangeBrowsePosition(OPC_BROWSE_TO, u"");
    return BareListing(space, OPC_LEAF) + BareListing(space, OPC_BRANCH);
}

void MeasureBare(benchmark::State& state, REFCLSID clsid, DWORD context)
{
    IOPCBrowseServerAddressSpace* space = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, context, IID_IOPCBrowseServerAddressSpace,
                                reinterpret_cast<void**>(&space))))
    {
        state.SkipWithError("no connection to the server");
        return;
    }
    OPCNAMESPACETYPE type = OPC_NS_HIERARCHIAL;
    space->QueryOrganization(&type);
    long long items = 0;
    for (auto _ : state)
        items += BareRoot(space, type);
    state.counters["nodes"] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate);
    space->Release();
}

// A server node of this computer for the class, connected by its first expansion; every
// iteration refreshes it.
void MeasureBrowser(benchmark::State& state, REFCLSID clsid)
{
    korvo::browser::COPCBrowser* root = korvo::browser::COPCBrowser::Create();
    root->AddRef();
    const std::string classText = GuidToText(clsid).GetString();
    BSTR classId = SysAllocString(Wide(classText).c_str());
    BSTR progId = SysAllocString(u"Bench.Server.1");
    char name[64] = {};
    DWORD size = sizeof name;
    GetComputerName(name, &size);
    const std::string here = std::string("\\\\") + name;
    IUnknown* made = nullptr;
    const HRESULT hr = root->GetBrowserObject(here.c_str(), classId, progId, &made);
    SysFreeString(classId);
    SysFreeString(progId);
    auto* server = static_cast<IBaseBrowserObject*>(static_cast<void*>(made));
    DWORD count = 0;
    IEnumUnknown* children = nullptr;
    if (hr != S_OK || server->EnumObjects(&count, &children, FALSE) != S_OK)
    {
        state.SkipWithError("the server does not expand");
        if (server)
            server->Release();
        root->Release();
        return;
    }
    children->Release();
    long long nodes = 0;
    for (auto _ : state)
    {
        server->EnumObjects(&count, &children, TRUE);
        if (children)
            children->Release();
        nodes += count;
    }
    state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    server->Release();
    root->Release();
}

DWORD g_fakeCookie = 0;

void BM_BrowseInProcess(benchmark::State& state)
{
    MeasureBrowser(state, kFakeServer);
}

void BM_BareInProcess(benchmark::State& state)
{
    MeasureBare(state, kFakeServer, CLSCTX_INPROC_SERVER);
}

// The program's own server, this program started again through the registry; it ends when
// its client goes.
void BM_BrowseAcrossProcesses(benchmark::State& state)
{
    ::setenv("KORVO_BENCH_OPC_SERVER", "1", 1);
    MeasureBrowser(state, COpcSHandler::kClassId);
    ::unsetenv("KORVO_BENCH_OPC_SERVER");
}

void BM_BareAcrossProcesses(benchmark::State& state)
{
    ::setenv("KORVO_BENCH_OPC_SERVER", "1", 1);
    MeasureBare(state, COpcSHandler::kClassId, CLSCTX_LOCAL_SERVER);
    ::unsetenv("KORVO_BENCH_OPC_SERVER");
}
} // namespace

BENCHMARK(BM_BrowseInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BrowseAcrossProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareAcrossProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return OpcBenchMain(argc, argv, "/tmp/korvo-bench-browser-XXXXXX", [] {
        CoInitialize(nullptr);
        auto* factory = new FlatServerFactory;
        CoRegisterClassObject(kFakeServer, static_cast<IClassFactory*>(factory), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &g_fakeCookie);
        factory->Release();
    });
}
