// The archive tests' archive server, loaded in process through the registry. Its first
// operation hands out a block with a text behind byte 26, as a server of another maker would;
// its second keeps every transaction it is given.
#include "tests/korvo/archive/server/ArchiveTestServer.h"

#include "korvo/archive/detail/ArchiveServerInterface.h"

#include "platform/base/Sync.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/TaskMemory.h"

#include <atomic>
#include <cstring>

namespace
{
// Implements a COM server inside a library, with its class factory and the exported entry points
// that COM calls. DllGetClassObject makes a factory, the factory makes servers, and each server
// reports its calls to one shared state that the test reads and sets through
// GetArchiveTestServerState. The mutex in that state guards the server's access to it, while a
// separate atomic count decides whether the library may be unloaded.
ArchiveTestServerState g_state;
// Counts live servers, live factories and outstanding LockServer calls together; DllCanUnloadNow
// answers S_OK at zero.
std::atomic<long> g_locks{0};

class ArchiveServer final : public IArchiveServer
{
public:
    ArchiveServer()
    {
        ++g_locks;
        std::lock_guard guard(g_state.lock);
        ++g_state.liveServers;
        g_state.createdOnThread = GetCurrentThreadId();
    }
    ~ArchiveServer()
    {
        --g_locks;
        std::lock_guard guard(g_state.lock);
        --g_state.liveServers;
    }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IArchiveServer)
            return E_NOINTERFACE;
        *object = static_cast<IArchiveServer*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        // The count is kept in a local because the object's members are gone after the delete.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT GetServerInfo(BYTE** info) override
    {
        HRESULT result = S_OK;
        {
            // The lock covers just the count and the copy of the answer; the call is counted even
            // when it then fails.
            std::lock_guard guard(g_state.lock);
            ++g_state.infoCalls;
            result = g_state.infoResult;
        }
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (FAILED(result))
            return result;
        static const char16_t name[] = u"Korvo archive test server";
        // Text and block are separate COM task allocations, because the block carries a pointer to
        // the text. If either fails, both are freed, and CoTaskMemFree accepts null.
        auto* text = static_cast<char16_t*>(CoTaskMemAlloc(sizeof name));
        auto* block = static_cast<BYTE*>(CoTaskMemAlloc(kArchiveServerInfoSize));
        if (!text || !block)
        {
            CoTaskMemFree(text);
            CoTaskMemFree(block);
            return E_OUTOFMEMORY;
        }
        std::memcpy(text, name, sizeof name);
        std::memset(block, 0x5A, kArchiveServerTextAt);
        // Copies the pointer itself, not the text. Byte 26 is not aligned for a pointer, so memcpy
        // is used instead of a typed store.
        std::memcpy(block + kArchiveServerTextAt, &text, sizeof text);
        *info = block;
        return S_OK;
    }

    HRESULT PutTransaction(WORD type, DWORD length, BYTE* data) override
    {
        std::lock_guard guard(g_state.lock);
        ArchiveTestServerState::Received received;
        received.type = type;
        received.length = length;
        // With null data the type and length are still recorded, and the bytes stay empty.
        if (data && length > 0)
            received.bytes.assign(data, data + length);
        received.thread = GetCurrentThreadId();
        g_state.received.push_back(std::move(received));
        // The transaction is kept even when the test has set a failing answer.
        return g_state.putResult;
    }

private:
    std::atomic<ULONG> m_references{1};
};

class ArchiveServerFactory final : public IClassFactory
{
public:
    ArchiveServerFactory() { ++g_locks; }
    ~ArchiveServerFactory() { --g_locks; }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory)
            return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The new server starts with one reference and a successful QueryInterface adds the
        // caller's. Release then drops the first, so an unsupported interface leaves zero
        // references and the server deletes itself.
        auto* server = new ArchiveServer;
        const HRESULT hr = server->QueryInterface(iid, object);
        server->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override
    {
        g_locks += lock ? 1 : -1;
        return S_OK;
    }

private:
    std::atomic<ULONG> m_references{1};
};
} // namespace

extern "C" {
__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_ArchiveTestServer)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new ArchiveServerFactory;
    const HRESULT hr = factory->QueryInterface(iid, object);
    // Drops the creation reference, leaving the factory to the caller or destroying it if the
    // interface was refused.
    factory->Release();
    return hr;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return g_locks == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) ArchiveTestServerState* GetArchiveTestServerState()
{
    return &g_state;
}
}
