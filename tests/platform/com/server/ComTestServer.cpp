// The peer of the cross-process tests: a program that serves one class (CLSID_ComTestServer)
// from its main thread's apartment, started through LocalServer32. Its objects hold data and
// an advise sink; they call the sink back while the client waits, tell the program's process
// id, live object count, format number and its caller (IPersistFile::GetCurFile) and take
// commands (IPersistFile::Load), one of which calls the sink back later.
// The program ends when its last object is gone, on the command "exit", or when nobody came.
// With "--client" it is instead a second client: it creates an object, advises a sink of its
// own and waits to be killed.
#include "platform/base/ClipboardFormats.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Sync.h"
#include "platform/com/Activation.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/DataObject.h"
#include "platform/com/Guid.h"
#include "platform/com/Persist.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"
#include "platform/com/opc/OpcDa.h"
#include "tests/platform/com/ComTestObjects.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace korvo::com::test;

namespace
{
// The number of objects alive now. It falls back to zero when clients let go, which starts the
// idle second in main.
std::atomic<int> g_objects{0};
// The number of objects ever made; it never goes down. It lets main tell "the last object is gone"
// from "nobody has come yet", since g_objects is zero in both cases.
std::atomic<int> g_created{0};
std::atomic<int> g_locks{0};
// Set by the "exit" command and looked at by main after each pump, so the call that sets it still
// returns normally.
std::atomic<bool> g_exit{false};
UINT g_format = 0;

// Makes a zero-terminated UTF-16 copy that the caller frees with CoTaskMemFree. The terminator is
// counted in the size and written separately: "pid=7" gives 5 units, so 6 are allocated.
LPOLESTR TaskText(const std::string& text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    std::char_traits<char16_t>::copy(copy, wide.data(), wide.size());
    copy[wide.size()] = 0;
    return copy;
}

// Returns a new block that the caller owns. GMEM_FIXED makes the handle the address itself, so the
// bytes can be copied in without a lock. An empty vector may have a null data pointer and is not
// passed to memcpy.
HGLOBAL BlockOf(const std::vector<BYTE>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

class ServerObject final : public TestObject<IPersistFile, IDataObject, IOPCSyncIO>
{
public:
    ServerObject()
    {
        ++g_objects;
        ++g_created;
    }
    ~ServerObject() override
    {
        // The sink and the stored variants are plain members without a destructor that frees them,
        // so they are released by hand. The live count goes down last, when the object holds
        // nothing more.
        if (m_sink)
            m_sink->Release();
        for (auto& [handle, value] : m_values)
            VariantClear(&value);
        --g_objects;
    }

    // ---- IPersistFile ----
    HRESULT GetClassID(CLSID* clsid) override
    {
        *clsid = CLSID_ComTestServer;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_OK; }
    // The file name carries the command and `mode` its number, which is a time in milliseconds for
    // "hang" and "callback-later". A null name counts as empty text and ends in E_INVALIDARG, like
    // an unknown command.
    HRESULT Load(LPCOLESTR name, DWORD mode) override
    {
        const std::string command = Utf16ToUtf8(name ? name : u"").GetString();
        if (command == "exit")
        {
            g_exit = true;
            return S_OK;
        }
        if (command == "hang")
        {
            // Sleeps on the thread that runs the apartment, so the server answers no other call
            // until the time is over.
            Sleep(mode);
            return S_OK;
        }
        if (command == "callback")
            return Notify() ? S_OK : E_FAIL;
        if (command == "callback-later")
        {
            // The sink is called from this apartment `mode` milliseconds after this call
            // returned, when the client waits for nothing.
            if (!m_sink)
                return E_FAIL;
            // Keeps the object alive until the posted call has run, even if the client releases it
            // in between. It also keeps g_objects above zero, so main does not take the server for
            // unused while the callback is due.
            AddRef();
            const DWORD apartment = GetCurrentThreadId();
            // The helper thread does nothing but wait. The sink belongs to the apartment, so
            // Notify and the matching Release are posted back to the thread that took the command.
            std::thread([this, apartment, mode] {
                Sleep(mode);
                PostThreadCall(apartment, [this] {
                    Notify();
                    Release();
                });
            }).detach();
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT Save(LPCOLESTR, BOOL) override { return S_OK; }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    // Reports the state of the whole program as one line, such as "pid=412 objects=2 format=500
    // caller=...". The object count includes the object that is asked. The client frees the text.
    HRESULT GetCurFile(LPOLESTR* name) override
    {
        *name =
            TaskText("pid=" + std::to_string(::getpid()) + " objects=" + std::to_string(g_objects.load()) +
                     " format=" + std::to_string(g_format) + " caller=" + CoDescribeCaller());
        return S_OK;
    }

    // ---- IDataObject ----
    HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        // The format is checked first, so a refused call leaves the medium untouched.
        const HRESULT hr = QueryGetData(format);
        if (FAILED(hr))
            return hr;
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = BlockOf(m_data);
        // Null means that no other object owns the block: the receiver frees it through
        // ReleaseStgMedium. Each call hands out its own copy, so m_data may change afterwards.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC* format) override
    {
        // `tymed` in a format is a set of bits, so a client that accepts several media passes as
        // long as TYMED_HGLOBAL is among them. The other fields must match exactly.
        if (!format || format->cfFormat != g_format || format->dwAspect != DVASPECT_CONTENT ||
            format->lindex != -1 || !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        return S_OK;
    }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override
    {
        // Unlike the format's bit set, the medium's `tymed` names the one kind it really holds, so
        // it is compared for equality.
        if (FAILED(QueryGetData(format)) || !medium || medium->tymed != TYMED_HGLOBAL)
            return DV_E_FORMATETC;
        const auto* bytes = static_cast<const BYTE*>(GlobalLock(medium->hGlobal));
        m_data.assign(bytes, bytes + GlobalSize(medium->hGlobal));
        GlobalUnlock(medium->hGlobal);
        // TRUE passes the medium to this object, which frees it once the bytes are copied. A call
        // refused above frees nothing, so the medium stays with the caller.
        if (release)
            ReleaseStgMedium(medium);
        return S_OK;
    }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC* format, DWORD, IAdviseSink* sink, DWORD* connection) override
    {
        if (!format || !sink || !connection)
            return E_INVALIDARG;
        // There is room for one sink. A second client gets an error and the first stays connected.
        if (m_sink)
            return CONNECT_E_ADVISELIMIT;
        // The sink is stored with its own reference before Notify runs, since Notify sends to
        // m_sink.
        m_sink = sink;
        m_sink->AddRef();
        *connection = 1;
        // The first data goes out while the client still waits for this call.
        Notify();
        return S_OK;
    }
    HRESULT DUnadvise(DWORD connection) override
    {
        // 1 is the one connection number DAdvise gives out. A second DUnadvise finds no sink and
        // fails the same way.
        if (connection != 1 || !m_sink)
            return OLE_E_NOCONNECTION;
        m_sink->Release();
        m_sink = nullptr;
        return S_OK;
    }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    // ---- IOPCSyncIO: values kept by handle ----
    HRESULT Read(OPCDATASOURCE, DWORD count, OPCHANDLE* handles, OPCITEMSTATE** states,
                 HRESULT** errors) override
    {
        *states = static_cast<OPCITEMSTATE*>(CoTaskMemAlloc(count * sizeof(OPCITEMSTATE)));
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(count * sizeof(HRESULT)));
        for (DWORD i = 0; i < count; ++i)
        {
            OPCITEMSTATE& state = (*states)[i];
            // The array comes from CoTaskMemAlloc with undefined contents, so each element is set
            // to a known state before its fields are filled.
            state = OPCITEMSTATE{};
            state.hClient = handles[i];
            state.wQuality = OPC_QUALITY_GOOD;
            VariantInit(&state.vDataValue);
            (*errors)[i] = OPC_E_INVALIDHANDLE;
            // The search does not stop at the first match. Write appends, so a handle may occur
            // twice, and the later VariantCopy replaces the earlier one: after writing 7=1 and
            // then 7=2, reading 7 gives 2. A handle that is not found keeps OPC_E_INVALIDHANDLE.
            for (auto& [handle, value] : m_values)
            {
                if (handle == handles[i])
                    (*errors)[i] = VariantCopy(&state.vDataValue, &value);
            }
        }
        // The call as a whole succeeds; how each item fared is in the errors array.
        return S_OK;
    }
    HRESULT Write(DWORD count, OPCHANDLE* handles, VARIANT* values, HRESULT** errors) override
    {
        *errors = static_cast<HRESULT*>(CoTaskMemAlloc(count * sizeof(HRESULT)));
        for (DWORD i = 0; i < count; ++i)
        {
            // The list needs a copy of its own, because the caller keeps and clears its variants.
            // VariantCopy needs an initialised target. The destructor clears what is stored here.
            VARIANT copy;
            VariantInit(&copy);
            (*errors)[i] = VariantCopy(&copy, &values[i]);
            m_values.emplace_back(handles[i], copy);
        }
        return S_OK;
    }

private:
    // Sends the current data to the sink, or returns false when there is none. The block stays the
    // server's and is freed right after the call, so a sink that wants the bytes must copy them
    // inside OnDataChange.
    bool Notify()
    {
        if (!m_sink)
            return false;
        FORMATETC format{static_cast<CLIPFORMAT>(g_format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = BlockOf(m_data);
        m_sink->OnDataChange(&format, &medium);
        GlobalFree(medium.hGlobal);
        return true;
    }

    IAdviseSink* m_sink = nullptr;
    std::vector<BYTE> m_data{'h', 'e', 'l', 'l', 'o'};
    // Grows with each Write and is never searched for an older entry; Read lets the last one win.
    std::vector<std::pair<OPCHANDLE, VARIANT>> m_values;
};

// Factories are not counted in g_objects. Otherwise the reference that main holds for its whole
// run would keep the program from ever looking unused.
class Factory final : public TestObject<IClassFactory>
{
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* made = new ServerObject;
        const HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override
    {
        g_locks += lock ? 1 : -1;
        return S_OK;
    }
};

// Does nothing with its calls. It exists so that the server holds a reference into a client
// process that is then killed.
class ClientSink final : public TestObject<IAdviseSink>
{
public:
    void OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}
};

// Waits for input and then empties the queue. Arriving input ends the wait early, so
// `milliseconds` is an upper bound for the wait and not a fixed delay. The messages are taken out
// but not dispatched.
void Pump(DWORD milliseconds)
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {}
}

// The exit code tells how far the client came: 2 means no class or no object, 3 a refused sink,
// and 4 that nobody killed it. The 600 pumps of up to 100 ms last about a minute at most, so a
// forgotten client ends by itself.
int RunClient()
{
    CoInitialize(nullptr);
    CLSID clsid{};
    IDataObject* data = nullptr;
    if (FAILED(CLSIDFromProgID(u"Korvo.ComTest.1", &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDataObject,
                                reinterpret_cast<void**>(&data))))
        return 2;
    FORMATETC format{static_cast<CLIPFORMAT>(RegisterClipboardFormatA(kTestFormatName)), nullptr,
                     DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    auto* sink = new ClientSink;
    DWORD connection = 0;
    if (FAILED(data->DAdvise(&format, 0, sink, &connection)))
        return 3;
    // Waits to be killed, holding the object and with its sink held by the server.
    for (int i = 0; i < 600; ++i)
        Pump(100);
    return 4;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--client") == 0)
        return RunClient();
    CoInitialize(nullptr);
    // The format must be known before the class is registered, because objects compare and send
    // g_format from their first call on.
    g_format = RegisterClipboardFormatA(kTestFormatName);
    auto* factory = new Factory;
    DWORD cookie = 0;
    if (FAILED(CoRegisterClassObject(CLSID_ComTestServer, factory->Unknown(), CLSCTX_LOCAL_SERVER,
                                     REGCLS_MULTIPLEUSE, &cookie)))
        return 1;
    const auto started = std::chrono::steady_clock::now();
    auto idleSince = started;
    for (;;)
    {
        Pump(50);
        const auto now = std::chrono::steady_clock::now();
        // While something is held, the idle clock is set forward on each pass. If the last object
        // goes at 10.0 s, the program ends shortly after 11.0 s; a new object within that second
        // keeps it running.
        if (g_objects > 0 || g_locks > 0)
            idleSince = now;
        const bool unused = g_created > 0 && now - idleSince > std::chrono::seconds(1);
        const bool nobodyCame = g_created == 0 && now - started > std::chrono::seconds(30);
        // The five-minute limit holds even while clients still have objects, so a test that hangs
        // cannot leave the server behind for good.
        if (g_exit || unused || nobodyCame || now - started > std::chrono::minutes(5))
            break;
    }
    // Undoes the start in reverse order: first no new client can reach the class, then main's own
    // reference goes, and COM is left last.
    CoRevokeClassObject(cookie);
    factory->Release();
    CoUninitialize();
    return 0;
}
