// Between processes: the test server program started through its LocalServer32 entry, calls
// both ways (its callbacks reach this apartment while it waits), values and global-memory media
// that arrive intact, format numbers that agree, callers that read their own answers (threads
// at once, a callback when nobody waits), clients and servers that die, calls nobody answers,
// messages that are not what they claim, and the private folder the transport needs.
#include "platform/com/ComTransport.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/Registry.h"
#include "platform/com/Activation.h"
#include "platform/com/Guid.h"
#include "platform/com/Registration.h"
#include "platform/com/SafeArray.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"
#include "tests/platform/com/ComTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace korvo::com;
using namespace korvo::com::test;

namespace
{
const std::string kServerProgram = std::string(KORVO_BIN_DIR) + "/korvo_com_test_server";

class Sink final : public TestObject<IAdviseSink>
{
public:
    void OnDataChange(FORMATETC* format, STGMEDIUM* medium) override
    {
        thread = GetCurrentThreadId();
        ++changes;
        if (format)
            cfFormat = format->cfFormat;
        if (medium && medium->tymed == TYMED_HGLOBAL && medium->hGlobal)
        {
            const auto* bytes = static_cast<const char*>(GlobalLock(medium->hGlobal));
            data.assign(bytes, GlobalSize(medium->hGlobal));
            GlobalUnlock(medium->hGlobal);
        }
    }
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}
    std::atomic<DWORD> thread{0};
    std::atomic<int> changes{0};
    CLIPFORMAT cfFormat = 0;
    std::string data;
};

// The text the server gives about itself: "pid=... objects=... format=...".
struct ServerFacts
{
    pid_t pid = 0;
    int objects = -1;
    UINT format = 0;
};

ServerFacts Facts(IPersistFile* object)
{
    ServerFacts facts;
    LPOLESTR text = nullptr;
    if (FAILED(object->GetCurFile(&text)))
        return facts;
    const std::string narrow = Utf16ToUtf8(text).GetString();
    CoTaskMemFree(text);
    std::sscanf(narrow.c_str(), "pid=%d objects=%d format=%u", &facts.pid, &facts.objects, &facts.format);
    return facts;
}

class TransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClassRegistration server;
        server.clsid = CLSID_ComTestServer;
        server.description = "Korvo COM test server";
        server.progId = kTestServerProgId;
        server.localServer = kServerProgram.c_str();
        ASSERT_EQ(RegisterClassEntries(server), S_OK);
    }
    void TearDown() override
    {
        for (pid_t pid : m_servers)
            ::kill(pid, SIGKILL);
    }

    // An object of the test server, created by ProgID.
    template <typename T> T* Create(REFIID iid)
    {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"Korvo.ComTest.1", &clsid), S_OK);
        T* object = nullptr;
        EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, iid, reinterpret_cast<void**>(&object)),
                  S_OK);
        if (object)
        {
            IPersistFile* persist = nullptr;
            if (SUCCEEDED(object->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))))
            {
                m_servers.push_back(Facts(persist).pid);
                persist->Release();
            }
        }
        return object;
    }

    std::vector<pid_t> m_servers;
};
} // namespace

TEST_F(TransportTest, CreationByProgIdStartsTheServerAndLaterOnesFindItRunning)
{
    ApartmentScope apartment;
    IPersistFile* first = Create<IPersistFile>(IID_IPersistFile);
    ASSERT_NE(first, nullptr);
    const ServerFacts facts = Facts(first);
    EXPECT_NE(facts.pid, ::getpid());
    EXPECT_EQ(facts.objects, 1);
    IPersistFile* second = Create<IPersistFile>(IID_IPersistFile);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Facts(second).pid, facts.pid);
    EXPECT_EQ(Facts(second).objects, 2);
    CLSID clsid{};
    ASSERT_EQ(first->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_ComTestServer);
    second->Release();
    EXPECT_EQ(Facts(first).objects, 1); // the release reached the server
    first->Release();
}

TEST_F(TransportTest, CallsBothWaysWithFormatsAndGlobalMemoryIntact)
{
    ApartmentScope apartment;
    // Another name first, so the numbers of the two programs only agree through the
    // installation's table.
    RegisterClipboardFormatA("Korvo other format");
    const UINT format = RegisterClipboardFormatA(kTestFormatName);
    IDataObject* data = Create<IDataObject>(IID_IDataObject);
    ASSERT_NE(data, nullptr);
    IPersistFile* persist = nullptr;
    ASSERT_EQ(data->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)), S_OK);
    EXPECT_EQ(Facts(persist).format, format);

    FORMATETC formatEtc{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&formatEtc), S_OK);
    FORMATETC otherFormat = formatEtc;
    otherFormat.cfFormat = static_cast<CLIPFORMAT>(format + 1);
    EXPECT_EQ(data->QueryGetData(&otherFormat), DV_E_FORMATETC);

    // A block of every byte value, there and back.
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GMEM_FIXED, bytes.size());
    std::memcpy(medium.hGlobal, bytes.data(), bytes.size());
    ASSERT_EQ(data->SetData(&formatEtc, &medium, TRUE), S_OK);
    EXPECT_EQ(medium.tymed, TYMED_NULL); // given away: the caller's block is freed
    STGMEDIUM back{};
    ASSERT_EQ(data->GetData(&formatEtc, &back), S_OK);
    ASSERT_EQ(back.tymed, TYMED_HGLOBAL);
    ASSERT_EQ(GlobalSize(back.hGlobal), bytes.size());
    EXPECT_EQ(std::memcmp(back.hGlobal, bytes.data(), bytes.size()), 0);
    ReleaseStgMedium(&back);

    // The server calls the sink while this apartment waits for its DAdvise, and again inside
    // a later call.
    auto* sink = new Sink;
    DWORD connection = 0;
    ASSERT_EQ(data->DAdvise(&formatEtc, 0, sink, &connection), S_OK);
    EXPECT_EQ(sink->changes, 1);
    EXPECT_EQ(sink->thread, GetCurrentThreadId());
    EXPECT_EQ(sink->cfFormat, format);
    EXPECT_EQ(sink->data, bytes);
    EXPECT_EQ(persist->Load(u"callback", 0), S_OK);
    EXPECT_EQ(sink->changes, 2);
    DWORD second = 0;
    EXPECT_EQ(data->DAdvise(&formatEtc, 0, sink, &second), CONNECT_E_ADVISELIMIT);
    EXPECT_EQ(data->DUnadvise(connection), S_OK);
    EXPECT_EQ(persist->Load(u"callback", 0), E_FAIL);

    persist->Release();
    data->Release();
    sink->Release();
}

// A caller reads its answer off the connection itself while the connection's reading thread
// stands aside; that thread takes the connection back once the calls stop, so a callback the
// server makes later, when this apartment waits for no answer, still arrives.
TEST_F(TransportTest, ACallbackAfterARunOfCallsArrivesWhenNobodyWaits)
{
    ApartmentScope apartment;
    const UINT format = RegisterClipboardFormatA(kTestFormatName);
    IDataObject* data = Create<IDataObject>(IID_IDataObject);
    ASSERT_NE(data, nullptr);
    IPersistFile* persist = nullptr;
    ASSERT_EQ(data->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)), S_OK);
    FORMATETC formatEtc{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    auto* sink = new Sink;
    DWORD connection = 0;
    ASSERT_EQ(data->DAdvise(&formatEtc, 0, sink, &connection), S_OK);
    ASSERT_EQ(sink->changes, 1);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(persist->IsDirty(), S_OK);
    for (const DWORD later : {1u, 30u})
    {
        SCOPED_TRACE(later);
        const int before = sink->changes;
        ASSERT_EQ(persist->Load(u"callback-later", later), S_OK);
        EXPECT_TRUE(WaitUntil([&] { return sink->changes == before + 1; }));
        EXPECT_EQ(sink->thread, GetCurrentThreadId());
        EXPECT_EQ(sink->data, "hello");
    }
    EXPECT_EQ(data->DUnadvise(connection), S_OK);
    persist->Release();
    data->Release();
    sink->Release();
}

// Threads of the multithreaded apartment share one connection to the server and call at once:
// each answer reaches its own caller, whichever thread read it off the connection.
TEST_F(TransportTest, ThreadsCallingAtOnceEachGetTheirOwnAnswers)
{
    ApartmentScope apartment(COINIT_MULTITHREADED);
    IOPCSyncIO* io = Create<IOPCSyncIO>(IID_IOPCSyncIO);
    ASSERT_NE(io, nullptr);
    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    std::atomic<int> wrong{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
    {
        callers.emplace_back([&, t] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            OPCHANDLE handle = static_cast<OPCHANDLE>(t + 1);
            for (int k = 0; k < kRounds; ++k)
            {
                // Every fourth round carries a string long enough to come in pieces.
                VARIANT value;
                VariantInit(&value);
                std::u16string text;
                if (k % 4 == 3)
                {
                    text.assign(40000 + t, static_cast<char16_t>(u'a' + t));
                    value.vt = VT_BSTR;
                    value.bstrVal = SysAllocString(text.c_str());
                }
                else
                {
                    value.vt = VT_I4;
                    value.lVal = t * 100000 + k;
                }
                HRESULT* errors = nullptr;
                if (io->Write(1, &handle, &value, &errors) != S_OK)
                    ++failed;
                CoTaskMemFree(errors);
                VariantClear(&value);
                OPCITEMSTATE* states = nullptr;
                errors = nullptr;
                if (io->Read(OPC_DS_CACHE, 1, &handle, &states, &errors) != S_OK || !states)
                {
                    ++failed;
                    continue;
                }
                const VARIANT& got = states[0].vDataValue;
                const bool same = text.empty()
                                      ? got.vt == VT_I4 && got.lVal == t * 100000 + k
                                      : got.vt == VT_BSTR && std::u16string(got.bstrVal) == text;
                if (!same || states[0].hClient != handle)
                    ++wrong;
                VariantClear(&states[0].vDataValue);
                CoTaskMemFree(states);
                CoTaskMemFree(errors);
            }
            CoUninitialize();
        });
    }
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrong, 0);
    io->Release();
}

TEST_F(TransportTest, OpcValuesAndPerItemArraysCrossIntact)
{
    ApartmentScope apartment;
    IOPCSyncIO* io = Create<IOPCSyncIO>(IID_IOPCSyncIO);
    ASSERT_NE(io, nullptr);
    VARIANT values[3];
    for (auto& v : values)
        VariantInit(&v);
    values[0].vt = VT_R4;
    values[0].fltVal = -1.5f;
    values[1].vt = VT_BSTR;
    values[1].bstrVal = SysAllocStringLen(u"Kessel\0\u00C4", 8);
    values[2].vt = VT_ARRAY | VT_I2;
    values[2].parray = SafeArrayCreateVector(VT_I2, 0, 3);
    static_cast<SHORT*>(values[2].parray->pvData)[2] = -7;
    OPCHANDLE handles[4] = {10, 11, 12, 99};
    HRESULT* errors = nullptr;
    ASSERT_EQ(io->Write(3, handles, values, &errors), S_OK);
    CoTaskMemFree(errors);
    OPCITEMSTATE* states = nullptr;
    ASSERT_EQ(io->Read(OPC_DS_CACHE, 4, handles, &states, &errors), S_OK);
    EXPECT_EQ(states[0].vDataValue.fltVal, -1.5f);
    EXPECT_EQ(SysStringByteLen(states[1].vDataValue.bstrVal), 16u);
    EXPECT_EQ(std::memcmp(states[1].vDataValue.bstrVal, values[1].bstrVal, 16), 0);
    EXPECT_EQ(states[2].vDataValue.vt, VT_ARRAY | VT_I2);
    EXPECT_EQ(static_cast<SHORT*>(states[2].vDataValue.parray->pvData)[2], -7);
    EXPECT_EQ(errors[3], OPC_E_INVALIDHANDLE);
    EXPECT_EQ(states[3].hClient, 99u);
    for (int i = 0; i < 4; ++i)
        VariantClear(&states[i].vDataValue);
    CoTaskMemFree(states);
    CoTaskMemFree(errors);
    for (auto& v : values)
        VariantClear(&v);
    io->Release();
}

TEST_F(TransportTest, AKilledClientsObjectsEndInTheServer)
{
    ApartmentScope apartment;
    IPersistFile* own = Create<IPersistFile>(IID_IPersistFile);
    ASSERT_NE(own, nullptr);
    PROCESS_INFORMATION client{};
    ASSERT_TRUE(CreateProcessWithArgs(SystemPath(kServerProgram), {"--client"}, nullptr, nullptr, &client));
    // The second client's object and its sink are held in the server.
    ASSERT_TRUE(WaitUntil([&] { return Facts(own).objects == 2; }));
    ASSERT_TRUE(TerminateProcess(client.hProcess, 9));
    WaitForSingleObject(client.hProcess, 5000);
    CloseHandle(client.hProcess);
    EXPECT_TRUE(WaitUntil([&] { return Facts(own).objects == 1; }));
    own->Release();
}

TEST_F(TransportTest, AKilledServersProxiesFailCleanlyAndTheNextCreationStartsAnother)
{
    ApartmentScope apartment;
    IPersistFile* object = Create<IPersistFile>(IID_IPersistFile);
    ASSERT_NE(object, nullptr);
    const pid_t first = Facts(object).pid;
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    EXPECT_TRUE(WaitUntil([&] { return object->IsDirty() == RPC_E_DISCONNECTED; }));
    EXPECT_EQ(object->GetClassID(nullptr), RPC_E_DISCONNECTED);
    IDataObject* other = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&other)), RPC_E_DISCONNECTED);
    object->Release();
    IPersistFile* again = Create<IPersistFile>(IID_IPersistFile);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(Facts(again).pid, first);
    again->Release();
}

TEST_F(TransportTest, AnUnansweredCallTimesOut)
{
    ApartmentScope apartment;
    IPersistFile* object = Create<IPersistFile>(IID_IPersistFile);
    ASSERT_NE(object, nullptr);
    SetCallTimeout(300);
    EXPECT_EQ(object->Load(u"hang", 2000), RPC_E_TIMEOUT);
    SetCallTimeout(0);
    EXPECT_EQ(object->IsDirty(), S_OK); // answered once the server is back
    object->Release();
}

namespace
{
std::vector<std::uint8_t> Frame(std::uint8_t kind, const std::vector<std::uint8_t>& body)
{
    std::vector<std::uint8_t> frame(4);
    const auto length = static_cast<std::uint32_t>(body.size() + 1);
    std::memcpy(frame.data(), &length, 4);
    frame.push_back(kind);
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

template <typename T> void Put(std::vector<std::uint8_t>& out, T value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

// A raw connection to the server that has said its hello; -1 when that failed.
int RawConnection(const std::string& endpoint)
{
    const std::string folder = Runtime::Current()->GetTransport().Folder();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", folder.c_str(), endpoint.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        ::close(fd);
        return -1;
    }
    const std::string self = "p" + std::to_string(::getpid()) + "-00000000000000aa";
    std::vector<std::uint8_t> hello;
    Put<std::uint16_t>(hello, 1);
    Put<std::uint16_t>(hello, static_cast<std::uint16_t>(self.size()));
    hello.insert(hello.end(), self.begin(), self.end());
    const auto frame = Frame(1, hello);
    ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    std::uint8_t answer[64];
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (::recv(fd, answer, sizeof answer, 0) <= 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes: the bytes, or "(open)" when it keeps the
// connection.
std::string UntilClosed(int fd)
{
    std::string received;
    for (;;)
    {
        char buffer[256];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got == 0)
            return received;
        if (got < 0)
            return "(open)";
        received.append(buffer, static_cast<std::size_t>(got));
    }
}
} // namespace

TEST_F(TransportTest, MalformedMessagesEndTheirConnectionNotTheServer)
{
    ApartmentScope apartment;
    IPersistFile* object = Create<IPersistFile>(IID_IPersistFile);
    ASSERT_NE(object, nullptr);
    ProxyManager* proxy = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IKorvoProxyManager, reinterpret_cast<void**>(&proxy)), S_OK);
    const std::uint64_t oid = proxy->Oid();
    const std::string endpoint = proxy->Owner();
    proxy->Release();

    // A call to IPersistFile::Load (method 2) whose payload is given.
    auto call = [&](std::uint16_t method, const std::vector<std::uint8_t>& payload,
                    std::uint32_t references = 0) {
        std::vector<std::uint8_t> body;
        Put<std::uint64_t>(body, 7);
        Put<std::uint64_t>(body, oid);
        body.insert(body.end(), reinterpret_cast<const std::uint8_t*>(&IID_IPersistFile),
                    reinterpret_cast<const std::uint8_t*>(&IID_IPersistFile) + sizeof(IID));
        Put<std::uint16_t>(body, method);
        Put<std::uint32_t>(body, static_cast<std::uint32_t>(payload.size()));
        body.insert(body.end(), payload.begin(), payload.end());
        Put<std::uint32_t>(body, references);
        return Frame(2, body);
    };
    std::vector<std::uint8_t> hugeString;
    Put<std::uint32_t>(hugeString, 0x7FFFFFF0u); // a name longer than the message
    std::vector<std::uint8_t> trailing;
    Put<std::uint32_t>(trailing, 0);
    Put<std::uint32_t>(trailing, 0);
    Put<std::uint32_t>(trailing, 0xFFFF); // more after the arguments
    std::vector<std::uint8_t> tooLong(4);
    const std::uint32_t huge = 0x7FFFFFFF;
    std::memcpy(tooLong.data(), &huge, 4);

    // The answer the server gives to call 7 with RPC_E_INVALID_DATA (0x8001000F), before it closes.
    std::vector<std::uint8_t> invalidAnswer;
    {
        std::vector<std::uint8_t> body;
        Put<std::uint64_t>(body, 7);
        Put<std::int32_t>(body, RPC_E_INVALID_DATA);
        Put<std::uint32_t>(body, 0);
        Put<std::uint32_t>(body, 0);
        invalidAnswer = Frame(3, body);
    }
    const std::string invalid(invalidAnswer.begin(), invalidAnswer.end());
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> frame;
        std::string answer;
    } cases[] = {
        {"a string longer than the message", call(2, hugeString), invalid},
        {"bytes after the arguments", call(2, trailing), invalid},
        {"a method the interface has not", call(9, {}), invalid},
        {"references promised and missing", call(1, {}, 3), invalid},
        {"a frame longer than any message", tooLong, ""},
        {"an empty frame", std::vector<std::uint8_t>(4, 0), ""},
        {"a kind of message there is none of", Frame(9, {1, 2, 3}), ""},
        {"a second hello", Frame(1, {1, 0, 1, 0, 'p'}), ""},
        {"a release cut short", Frame(4, {1, 2}), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int fd = RawConnection(endpoint);
        ASSERT_GE(fd, 0);
        ::send(fd, c.frame.data(), c.frame.size(), MSG_NOSIGNAL);
        EXPECT_EQ(UntilClosed(fd), c.answer);
        ::close(fd);
        EXPECT_EQ(object->IsDirty(), S_OK); // the server and this connection go on
    }
    object->Release();
}

TEST_F(TransportTest, WithoutAPrivateFolderNothingGoesBetweenProcesses)
{
    // A folder that others could enter is not used, and no program is started for it.
    std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    ApartmentScope apartment;
    const std::string folder = Runtime::Current()->GetTransport().Folder();
    ASSERT_FALSE(folder.empty());
    struct stat info
    {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(folder.rfind(runtime + "/korvo-com-", 0), 0u);
    {
        // The next runtime finds the folder opened up.
        CoUninitialize();
        ::chmod(folder.c_str(), 0755);
        CoInitialize(nullptr);
    }
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ComTestServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CO_E_SERVER_EXEC_FAILURE);
    // A LocalServer32 that is no absolute path is never started.
    ::chmod(folder.c_str(), 0700);
    CoUninitialize();
    CoInitialize(nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(
        RegOpenKey(HKEY_CLASSES_ROOT,
                   (std::string("CLSID\\") + GuidToText(CLSID_ComTestServer).GetString() + "\\LocalServer32")
                       .c_str(),
                   &key),
        ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("korvo_com_test_server"), 22),
        ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(CoCreateInstance(CLSID_ComTestServer, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CO_E_SERVER_EXEC_FAILURE);
}

// A server killed outright leaves its socket file and its class file, and its process id stays
// in use until its parent collects it: a program that serves the class next takes them over,
// and the files of processes that are gone are removed.
TEST_F(TransportTest, AKilledServersFilesAreTakenOverAndRemoved)
{
    ApartmentScope apartment;
    Transport& transport = Runtime::Current()->GetTransport();
    const std::string folder = transport.Folder();
    ASSERT_FALSE(folder.empty());
    // A process killed and not yet collected: its id is in use, nobody listens on its socket.
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0)
        ::_exit(0);
    const std::string stale = "p" + std::to_string(killed) + "-00000000000000ab";
    const auto makeSocketFile = [&](const std::string& name) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s", folder.c_str(), name.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    };
    makeSocketFile(stale);
    // And a process that is gone for good (its id beyond any a process gets).
    const std::string gone = "p999999999-00000000000000ac";
    makeSocketFile(gone);
    const std::string classFile = folder + "/class-" + GuidToText(CLSID_ComTestServer).GetString();
    {
        FILE* file = std::fopen(classFile.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fprintf(file, "%s\n", stale.c_str());
        std::fclose(file);
    }
    // The child has ended once /proc shows it as a zombie.
    const auto ended = [&] {
        FILE* status = std::fopen(("/proc/" + std::to_string(killed) + "/stat").c_str(), "r");
        if (!status)
            return false;
        char text[256] = {};
        const bool read = std::fgets(text, sizeof text, status) != nullptr;
        std::fclose(status);
        return read && std::strstr(text, ") Z ") != nullptr;
    };
    ASSERT_TRUE(WaitUntil(ended));
    ASSERT_EQ(::kill(killed, 0), 0) << "the killed process was collected too early";

    transport.PublishClass(CLSID_ComTestServer);
    std::string published;
    {
        FILE* file = std::fopen(classFile.c_str(), "r");
        ASSERT_NE(file, nullptr);
        char text[64] = {};
        ASSERT_NE(std::fgets(text, sizeof text, file), nullptr);
        std::fclose(file);
        published = text;
    }
    EXPECT_EQ(published, Runtime::Current()->Endpoint() + "\n");
    struct stat info
    {};
    EXPECT_NE(::lstat((folder + "/" + gone).c_str(), &info), 0);
    transport.WithdrawClass(CLSID_ComTestServer);
    ::waitpid(killed, nullptr, 0);
    ::unlink((folder + "/" + stale).c_str());
}
