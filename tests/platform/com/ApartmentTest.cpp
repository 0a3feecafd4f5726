// Apartments: how a thread joins one, where the calls for its objects run (on a single-threaded
// apartment's own thread, through whatever loop it runs; on pool threads in parallel for the
// multithreaded apartment), serving callbacks while a call waits, carrying interfaces between
// threads in streams, and what leaving an apartment does to its objects.
#include "platform/com/ComLibrary.h"

#include "platform/base/Clock.h"
#include "platform/com/Activation.h"
#include "platform/com/ClassObjects.h"
#include "tests/platform/com/ComTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <set>

using namespace korvo::com;
using namespace korvo::com::test;

namespace
{
// Records the thread of each call; Load(name, ms) waits for a partner inside the object.
class Recorder final : public TestObject<IPersistFile>
{
public:
    HRESULT GetClassID(CLSID* clsid) override
    {
        *clsid = CLSID_NULL;
        return S_OK;
    }
    HRESULT IsDirty() override
    {
        std::lock_guard lock(mutex);
        threads.insert(GetCurrentThreadId());
        ++calls;
        return S_OK;
    }
    HRESULT Load(LPCOLESTR, DWORD milliseconds) override
    {
        {
            std::lock_guard lock(mutex);
            threads.insert(GetCurrentThreadId());
        }
        const int inside = ++m_inside;
        maxInside = std::max(maxInside.load(), inside);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (maxInside < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --m_inside;
        return S_OK;
    }
    HRESULT Save(LPCOLESTR, BOOL) override { return S_OK; }
    HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
    HRESULT GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }

    std::mutex mutex;
    std::set<DWORD> threads;
    int calls = 0;
    std::atomic<int> maxInside{0};

private:
    std::atomic<int> m_inside{0};
};

// A data object that calls its sink back at once (while the advising caller waits).
class CallingBack final : public TestObject<IDataObject>
{
public:
    HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT DAdvise(FORMATETC* format, DWORD, IAdviseSink* sink, DWORD* connection) override
    {
        sink->OnDataChange(format, nullptr);
        *connection = 1;
        return S_OK;
    }
    HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

class Sink final : public TestObject<IAdviseSink>
{
public:
    void OnDataChange(FORMATETC*, STGMEDIUM*) override { thread = GetCurrentThreadId(); }
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}
    std::atomic<DWORD> thread{0};
};
} // namespace

TEST(ApartmentTest, InitialisationCountsPerThreadAndKeepsItsModel)
{
    EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_NULL, nullptr, CLSCTX_ALL, IID_IUnknown, &object), CO_E_NOTINITIALIZED);
    DWORD cookie = 0;
    auto* recorder = new Recorder;
    EXPECT_EQ(CoRegisterClassObject(CLSID_NULL, recorder->Unknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie),
              CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE); // needs no uninitialise
    CoUninitialize();
    EXPECT_NE(Runtime::Current(), nullptr);
    CoUninitialize();
    EXPECT_EQ(Runtime::Current(), nullptr);
    CoUninitialize(); // one too many changes nothing
    recorder->Release();
}

TEST(ApartmentTest, CallsForAnStaObjectRunOnItsThreadWhateverLoopItRuns)
{
    ApartmentScope apartment;
    // A thread that waits on its queue and takes messages, as a worker does.
    ApartmentThread host;
    auto* recorder = new Recorder;
    recorder->AddRef();
    IPersistFile* proxy = host.Make<IPersistFile>([&] { return recorder->Unknown(); }, IID_IPersistFile);
    ASSERT_NE(proxy, nullptr);
    EXPECT_NE(static_cast<IUnknown*>(proxy), recorder->Unknown());
    EXPECT_EQ(proxy->IsDirty(), S_OK);
    EXPECT_EQ(recorder->threads, std::set<DWORD>{host.Id()});

    // A thread that only blocks in GetMessage serves calls as well.
    std::atomic<DWORD> loopThread{0};
    IStream* stream = nullptr;
    std::thread getter([&] {
        CoInitialize(nullptr);
        loopThread = GetCurrentThreadId();
        ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IPersistFile, recorder->Unknown(), &stream),
                  S_OK);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
        {}
        CoUninitialize();
    });
    ASSERT_TRUE(WaitUntil([&] { return stream != nullptr; }));
    IPersistFile* second = nullptr;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IPersistFile, reinterpret_cast<void**>(&second)),
              S_OK);
    // The object answers where it was first handed out: its first apartment.
    EXPECT_EQ(second->IsDirty(), S_OK);
    second->Release();
    PostThreadMessage(loopThread, WM_QUIT, 0, 0);
    getter.join();

    // A thread blocked in MsgWaitForMultipleObjects (QS_ALLINPUT) wakes for a call.
    std::atomic<DWORD> waited{0xFFFF};
    std::atomic<bool> stop{false};
    std::atomic<IStream*> third{nullptr};
    std::thread waiter([&] {
        CoInitialize(nullptr);
        auto* own = new Recorder;
        IStream* made = nullptr;
        CoMarshalInterThreadInterfaceInStream(IID_IPersistFile, own->Unknown(), &made);
        own->Release();
        third = made;
        while (!stop)
        {
            const DWORD result = MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
            if (waited == 0xFFFF)
                waited = result;
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            {}
        }
        CoUninitialize();
    });
    ASSERT_TRUE(WaitUntil([&] { return third.load() != nullptr; }));
    IPersistFile* woken = nullptr;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(third, IID_IPersistFile, reinterpret_cast<void**>(&woken)),
              S_OK);
    EXPECT_EQ(woken->IsDirty(), S_OK); // returns only because the wait woke
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    stop = true;
    woken->IsDirty(); // one more call ends the infinite wait
    woken->Release();
    waiter.join();

    proxy->Release();
    recorder->Release();
}

TEST(ApartmentTest, AnStaWaitingForACallServesTheCallbackItCauses)
{
    ApartmentScope apartment;
    ApartmentThread host;
    IDataObject* data = host.Make<IDataObject>([] { return (new CallingBack)->Unknown(); }, IID_IDataObject);
    auto* sink = new Sink;
    FORMATETC format{1, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    DWORD connection = 0;
    ASSERT_EQ(data->DAdvise(&format, 0, sink, &connection), S_OK);
    EXPECT_EQ(sink->thread, GetCurrentThreadId());
    data->Release();
    sink->Release();
}

TEST(ApartmentTest, MtaObjectsAreCalledOnPoolThreadsInParallel)
{
    ApartmentThread multithreaded(COINIT_MULTITHREADED);
    auto* recorder = new Recorder;
    std::vector<std::thread> callers;
    std::vector<IStream*> streams(2, nullptr);
    multithreaded.Run([&] {
        for (auto& stream : streams)
            ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IPersistFile, recorder->Unknown(), &stream),
                      S_OK);
    });
    std::atomic<int> done{0};
    for (IStream* stream : streams)
    {
        callers.emplace_back([stream, &done] {
            CoInitialize(nullptr);
            IPersistFile* proxy = nullptr;
            ASSERT_EQ(
                CoGetInterfaceAndReleaseStream(stream, IID_IPersistFile, reinterpret_cast<void**>(&proxy)),
                S_OK);
            // Each call waits up to 5 s for the other one to be inside the object too.
            EXPECT_EQ(proxy->Load(u"", 5000), S_OK);
            proxy->Release();
            ++done;
            CoUninitialize();
        });
    }
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(recorder->maxInside, 2);
    EXPECT_EQ(recorder->threads.count(multithreaded.Id()), 0u); // the layer's threads, not the maker's
    recorder->Release();
}

TEST(ApartmentTest, StreamsCarryInterfacesAndGiveUnclaimedOnesBack)
{
    ApartmentScope apartment;
    auto* recorder = new Recorder;
    // Taken in the same apartment: the object itself.
    IStream* stream = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IPersistFile, recorder->Unknown(), &stream), S_OK);
    IPersistFile* same = nullptr;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_IPersistFile, reinterpret_cast<void**>(&same)),
              S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(same), recorder->Unknown());
    same->Release();
    // A stream dropped unclaimed gives its reference back.
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IPersistFile, recorder->Unknown(), &stream), S_OK);
    EXPECT_GT(recorder->References(), 1u);
    stream->Release();
    EXPECT_EQ(recorder->References(), 1u);
    // A stream that carries no interface.
    IStream* other = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &other), S_OK);
    void* nothing = nullptr;
    EXPECT_EQ(CoGetInterfaceAndReleaseStream(other, IID_IPersistFile, &nothing), E_INVALIDARG);
    EXPECT_EQ(nothing, nullptr);
    // An interface the object does not have.
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IDataObject, recorder->Unknown(), &stream),
              E_NOINTERFACE);
    recorder->Release();
}

TEST(ApartmentTest, LeavingAnApartmentReleasesItsObjectsAndDisconnectsTheirProxies)
{
    ApartmentScope apartment;
    const int before = LiveTestObjects();
    IPersistFile* proxy = nullptr;
    {
        ApartmentThread host;
        proxy = host.Make<IPersistFile>([] { return (new Recorder)->Unknown(); }, IID_IPersistFile);
        EXPECT_EQ(proxy->IsDirty(), S_OK);
        EXPECT_EQ(LiveTestObjects(), before + 1);
    }
    EXPECT_EQ(LiveTestObjects(), before);
    EXPECT_EQ(proxy->IsDirty(), RPC_E_DISCONNECTED);
    proxy->Release();
}

TEST(ApartmentTest, ACallNobodyAnswersTimesOut)
{
    ApartmentScope apartment;
    ApartmentThread host;
    auto* recorder = new Recorder;
    IPersistFile* proxy = host.Make<IPersistFile>(
        [&] {
            recorder->AddRef();
            return recorder->Unknown();
        },
        IID_IPersistFile);
    SetCallTimeout(200);
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // The host is busy without serving its calls.
    ASSERT_TRUE(PostThreadCall(host.Id(), [release] { WaitForSingleObject(release, 5000); }));
    EXPECT_EQ(proxy->IsDirty(), RPC_E_TIMEOUT);
    SetCallTimeout(0);
    SetEvent(release);
    EXPECT_EQ(proxy->IsDirty(), S_OK); // served once the host is back
    CloseHandle(release);
    proxy->Release();
    recorder->Release();
}

TEST(ApartmentTest, TheLibrarysClockIsTheProgramsClock)
{
    // 2026-12-14 12:00:00 universal time.
    ManualClock clock(1797249600000LL, 0);
    SetClock(&clock);
    FILETIME now{};
    EXPECT_EQ(CoFileTimeNow(&now), S_OK);
    const ULONGLONG units = static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime;
    EXPECT_EQ(units, (1797249600000ULL + 11644473600000ULL) * 10000ULL);
    EXPECT_EQ(CoFileTimeNow(nullptr), E_INVALIDARG);
    SetClock(nullptr);
}
