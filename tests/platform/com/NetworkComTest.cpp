// Calls to the server of another installation through its network port: the test server
// program runs in a scratch installation of its own with network calls on; this program
// reaches it by naming the computer, only with the setting on and the same key file; a port
// this program serves itself is served here; and a peer speaking the handshake by hand gets no
// hello without the key's proof.
#include "platform/com/NetworkCom.h"

#include "platform/base/ClipboardFormats.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/NetworkKey.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/com/Activation.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/TaskMemory.h"
#include "platform/com/WideText.h"
#include "tests/platform/com/ComTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TamperRelay.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvo::com;
using namespace korvo::com::test;
using namespace korvo::test;

namespace
{
// The Win32 code 1722 (0x6BA) wrapped as a result code gives 0x800706BA. The tests expect this one
// result for a disabled setting, a missing or wrong key and a silent port alike, so the log line
// is what tells the causes apart.
constexpr HRESULT kUnreachable = HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE);

// Writes to the installation that KORVO_REGISTRY names at the time of the call, which is how a
// test prepares another installation. A failed ASSERT in here leaves this helper but not the test
// that called it.
void SetDword(const char* name, DWORD value)
{
    HKEY handle;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(handle);
}

// A port nobody listens on now.
DWORD FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port field is still zero from the initialisation, so the system picks a free port in
    // this bind. The socket never listens, which is why the number can be handed on as soon as it
    // is closed.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    // Reads back the port that bind chose; without this the address would still hold zero.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// A class object that makes nothing. The tests need it to be registered, which opens the network
// port, and to be recognised by its pointer.
class LocalFactory final : public TestObject<IClassFactory>
{
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID, void** object) override
    {
        *object = nullptr;
        // Both ways fail with *object already null: an outer object gives CLASS_E_NOAGGREGATION, a
        // plain request E_NOTIMPL.
        return outer ? CLASS_E_NOAGGREGATION : E_NOTIMPL;
    }
    HRESULT LockServer(BOOL lock) override
    {
        locks += lock ? 1 : -1;
        return S_OK;
    }
    std::atomic<int> locks{0};
};

// Keeps the format and the bytes of the latest data change for the test to compare. The other
// notifications are accepted and ignored.
class Sink final : public TestObject<IAdviseSink>
{
public:
    void OnDataChange(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (format)
            cfFormat = format->cfFormat;
        // A change without global memory is still counted but leaves the earlier data in place.
        if (medium && medium->tymed == TYMED_HGLOBAL && medium->hGlobal)
        {
            const auto* bytes = static_cast<const char*>(GlobalLock(medium->hGlobal));
            // Takes the whole block, so comparing the result with "hello" also checks that the
            // block arrived with exactly five bytes.
            data.assign(bytes, GlobalSize(medium->hGlobal));
            GlobalUnlock(medium->hGlobal);
        }
        // Counted last: a thread that sees the new count in the atomic also sees the format and
        // data written before it.
        ++changes;
    }
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}
    std::atomic<int> changes{0};
    CLIPFORMAT cfFormat = 0;
    std::string data;
};

// A raw TCP peer of the port, to speak the handshake by hand.
class RawPeer
{
public:
    // A failed connect shows only in `connected`; the later sends and reads then fail or come back
    // short.
    explicit RawPeer(DWORD port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { close(m_fd); }
    void SendRaw(const std::vector<std::uint8_t>& bytes)
    {
        // MSG_NOSIGNAL turns a send to a connection the server has closed into an error that the
        // ASSERT reports, where SIGPIPE would end the test program.
        ASSERT_EQ(send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    void Send(std::uint8_t kind, const std::vector<std::uint8_t>& body)
    {
        std::vector<std::uint8_t> frame(5);
        // The length counts the kind byte and the body but not its own four bytes. A body of 9
        // bytes gives length 10 and 14 bytes on the wire.
        const auto length = static_cast<std::uint32_t>(body.size() + 1);
        std::memcpy(frame.data(), &length, 4);
        frame[4] = kind;
        frame.insert(frame.end(), body.begin(), body.end());
        ASSERT_EQ(send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
    }
    // Everything the server sends until it closes (or 10 s pass).
    std::vector<std::uint8_t> ReadUntilClosed()
    {
        std::vector<std::uint8_t> bytes;
        for (;;)
        {
            pollfd entry{m_fd, POLLIN, 0};
            // The 10 s count for each wait, so they start again after every piece received.
            // Running out of time leaves `closed` false, which lets a test tell a silent server
            // from one that hung up.
            if (poll(&entry, 1, 10000) != 1)
                return bytes;
            std::uint8_t buffer[256];
            const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
            // Zero is an orderly close and a negative result an error such as a reset; both count
            // as closed.
            if (got <= 0)
            {
                closed = true;
                return bytes;
            }
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
    }
    // `size` bytes, or fewer when the server closes or 10 s pass.
    std::vector<std::uint8_t> Read(std::size_t size)
    {
        std::vector<std::uint8_t> bytes(size);
        std::size_t have = 0;
        while (have < size)
        {
            pollfd entry{m_fd, POLLIN, 0};
            if (poll(&entry, 1, 10000) != 1)
                break;
            // TCP may deliver a frame in pieces, so each round asks for what is still missing and
            // appends it after what is there.
            const ssize_t got = recv(m_fd, bytes.data() + have, size - have, 0);
            if (got <= 0)
                break;
            have += static_cast<std::size_t>(got);
        }
        // Cuts off the part that did not arrive; callers compare the size with what they asked for
        // to notice a short read.
        bytes.resize(have);
        return bytes;
    }
    // The challenge's nonce (the first frame: length 35, kind 6, version 1).
    bool ReadChallenge(std::uint8_t nonce[32])
    {
        // Four bytes of length and the 35 it counts: the kind, two bytes of version with the low
        // one first, and the nonce from offset 7. Reading exactly 39 leaves anything sent after
        // the challenge for the next read.
        const std::vector<std::uint8_t> frame = Read(39);
        if (frame.size() != 39)
            return false;
        std::uint32_t length = 0;
        std::memcpy(&length, frame.data(), 4);
        std::memcpy(nonce, frame.data() + 7, 32);
        return length == 35 && frame[4] == 6 && frame[5] == 1 && frame[6] == 0;
    }
    bool connected = false;
    bool closed = false;

private:
    int m_fd = -1;
};

// Gathers the log lines of one test in a string that is not cleared between steps, so Logged also
// finds a line from an earlier step of the same test.
class NetworkComTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sink holds a pointer to this fixture, so TearDown has to take it away before the
        // fixture is destroyed. The mutex lets lines arrive from other threads while the test
        // reads the log.
        CoSetNetworkLogSink([this](const char* line) {
            std::lock_guard lock(m_mutex);
            m_log += std::string(line) + "\n";
        });
    }
    void TearDown() override { CoSetNetworkLogSink(nullptr); }

    std::string Log()
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    bool Logged(const char* text) { return Log().find(text) != std::string::npos; }

    // An object of the test server made on `computer`; its interface or null, and the result.
    HRESULT Create(const char16_t* computer, IPersistFile** object)
    {
        COSERVERINFO server{0, computer, nullptr, 0};
        // The interface pointer starts as null, and Create passes on whatever the activation
        // leaves there. On success the caller owns the reference and must release it.
        MULTI_QI result{&IID_IPersistFile, nullptr, S_OK};
        const HRESULT hr =
            CoCreateInstanceEx(CLSID_ComTestServer, nullptr, CLSCTX_REMOTE_SERVER, &server, 1, &result);
        *object = static_cast<IPersistFile*>(static_cast<void*>(result.pItf));
        return hr;
    }

private:
    std::mutex m_mutex;
    std::string m_log;
};
} // namespace

// Removes one obstacle at a time: the setting, the missing key, the wrong key, the key file's
// mode, then the port. Each failure has its own log line, so the order of the steps matters: an
// earlier obstacle would hide a later one.
TEST_F(NetworkComTest, AnotherInstallationsServerAnswersOnlyWithTheSettingAndTheKey)
{
    // Copied into a string because the setenv calls below replace the variable and may invalidate
    // the pointer from getenv. The variable must be set when the test starts.
    const std::string ours = std::getenv("KORVO_REGISTRY");
    const std::string theirs = NewTestFolder();
    chmod(theirs.c_str(), 0700);
    const DWORD port = FreePort();
    {
        // The serving installation: network calls on at the port.
        setenv("KORVO_REGISTRY", theirs.c_str(), 1);
        // These two writes go to the other installation because KORVO_REGISTRY names it just now;
        // the variable is put back right after, so later settings are this program's own.
        SetDword("NetworkCom", 1);
        SetDword("NetworkComPort", port);
        setenv("KORVO_REGISTRY", ours.c_str(), 1);
    }
    // Started after its settings are written, so that it finds them when it begins to serve.
    ChildProcess server("korvo_com_test_server", {}, theirs);
    ASSERT_TRUE(server.Started());
    // It made its key when it began to serve.
    const std::string theirKey = theirs + "/com-network.key";
    // The key file is also the sign that the server is up; the steps below copy it, so the test
    // stops here if it does not appear.
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(theirKey); }));
    struct stat info
    {};
    ASSERT_EQ(stat(theirKey.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ApartmentScope apartment;
    IPersistFile* object = nullptr;
    // Setting off: "localhost" is this installation, which does not know the class, and
    // another computer cannot be reached.
    EXPECT_EQ(Create(u"localhost", &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(Create(u"\\\\PLANT-SERVER-7", &object), kUnreachable);
    EXPECT_TRUE(Logged("network calls are off")) << Log();

    SetDword("NetworkCom", 1);
    // The same port the other installation serves. The settings now lead there, and the lack of a
    // key on this side is what still stops the call.
    SetDword("NetworkComPort", port);
    EXPECT_EQ(Create(u"localhost", &object), kUnreachable);
    EXPECT_TRUE(Logged("no network key")) << Log();

    // Another installation's key does not do, whichever side checks first.
    const std::string ourKey = ComNetworkKeyPath();
    EXPECT_EQ(ourKey, HostPath(GetInstallationFolder().GetString()) + "/com-network.key");
    // 64 hex digits, the form of a real key, which here read as 32 bytes of 0xAA. The call thus
    // fails on the proof and not on the reading of the file.
    WriteText(ourKey, std::string(64, 'a') + "\n");
    chmod(ourKey.c_str(), 0600);
    // Tries again until the expected line is logged, and each try must itself fail as unreachable.
    // An EXPECT inside the lambda records a failure without ending the wait.
    EXPECT_TRUE(WaitUntil([&] {
        EXPECT_EQ(Create(u"localhost", &object), kUnreachable);
        return Logged("did not prove the installation's network key");
    })) << Log();
    EXPECT_EQ(object, nullptr);

    // Nor does the right key that others may read.
    std::filesystem::copy_file(theirKey, ourKey, std::filesystem::copy_options::overwrite_existing);
    // The content is now right, so the mode is the one thing left to refuse.
    chmod(ourKey.c_str(), 0644);
    EXPECT_EQ(Create(u"localhost", &object), kUnreachable);
    EXPECT_TRUE(Logged("is not the user's own file of mode 0600")) << Log();

    // A computer that does not answer on the port.
    chmod(ourKey.c_str(), 0600);
    // Key and mode are good again; a fresh port that nobody listens on isolates the case of no
    // answer.
    SetDword("NetworkComPort", FreePort());
    EXPECT_EQ(Create(u"127.0.0.1", &object), kUnreachable);
    EXPECT_TRUE(Logged("does not answer network calls on port")) << Log();

    SetDword("NetworkComPort", port);
    // The C++ literal holds two real backslashes before the name, so this also checks that the
    // \\computer form is accepted.
    ASSERT_EQ(Create(u"\\\\localhost", &object), S_OK) << Log();
    ASSERT_NE(object, nullptr);
    LPOLESTR text = nullptr;
    ASSERT_EQ(object->GetCurFile(&text), S_OK);
    const std::string facts = Utf16ToUtf8(text).GetString();
    CoTaskMemFree(text);
    EXPECT_NE(facts.find("pid="), std::string::npos);
    // The space after the number keeps process 12 from matching "pid=123". Finding our own id
    // would mean that the object was made in this program.
    EXPECT_EQ(facts.find("pid=" + std::to_string(::getpid()) + " "), std::string::npos) << facts;
    EXPECT_NE(facts.find("objects=1"), std::string::npos) << facts;
    // The server names its caller by its address, not by a process id of this computer.
    EXPECT_NE(facts.find("caller=network peer 127.0.0.1:"), std::string::npos) << facts;

    // Values go there and back intact on a second object over the same connection.
    IOPCSyncIO* io = nullptr;
    {
        COSERVERINFO where{0, u"localhost", nullptr, 0};
        MULTI_QI result{&IID_IOPCSyncIO, nullptr, S_OK};
        ASSERT_EQ(CoCreateInstanceEx(CLSID_ComTestServer, nullptr, CLSCTX_SERVER, &where, 1, &result), S_OK);
        io = static_cast<IOPCSyncIO*>(static_cast<void*>(result.pItf));
    }
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    // The letter outside ASCII would show a string that was narrowed or cut on the way.
    value.bstrVal = SysAllocString(u"Kessel \u00C4");
    OPCHANDLE handle = 7;
    HRESULT* errors = nullptr;
    ASSERT_EQ(io->Write(1, &handle, &value, &errors), S_OK);
    EXPECT_EQ(errors[0], S_OK);
    CoTaskMemFree(errors);
    OPCITEMSTATE* states = nullptr;
    ASSERT_EQ(io->Read(OPC_DS_CACHE, 1, &handle, &states, &errors), S_OK);
    ASSERT_EQ(states[0].vDataValue.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(states[0].vDataValue.bstrVal), u"Kessel \u00C4");
    // The variant owns its string, so it is cleared before the array that holds it is freed.
    VariantClear(&states[0].vDataValue);
    CoTaskMemFree(states);
    CoTaskMemFree(errors);
    VariantClear(&value);
    ASSERT_EQ(object->GetCurFile(&text), S_OK);
    // Two objects counted by the same server process show that the second activation reached it
    // too; the count must fall back to one after the release below.
    EXPECT_NE(std::string(Utf16ToUtf8(text).GetString()).find("objects=2"), std::string::npos);
    CoTaskMemFree(text);
    io->Release();
    // The release reached the server.
    ASSERT_EQ(object->GetCurFile(&text), S_OK);
    EXPECT_NE(std::string(Utf16ToUtf8(text).GetString()).find("objects=1"), std::string::npos);
    CoTaskMemFree(text);

    // The server calls back into this program while it waits, in a registered format that
    // the two installations number differently: the name makes it agree.
    RegisterClipboardFormatA("Korvo other format");
    // Registering other names first moves this program's numbering on, so the test format gets
    // another number here than in the server. The check on "format=" below makes sure that they do
    // differ.
    RegisterClipboardFormatA("Korvo second other format");
    const UINT format = RegisterClipboardFormatA(kTestFormatName);
    IDataObject* data = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)), S_OK);
    ASSERT_EQ(object->GetCurFile(&text), S_OK);
    EXPECT_EQ(std::string(Utf16ToUtf8(text).GetString()).find("format=" + std::to_string(format)),
              std::string::npos);
    CoTaskMemFree(text);
    FORMATETC formatEtc{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&formatEtc), S_OK);
    auto* sink = new Sink;
    DWORD connection = 0;
    ASSERT_EQ(data->DAdvise(&formatEtc, 0, sink, &connection), S_OK);
    // Checked without waiting: the first change has to arrive while DAdvise is still running, so
    // this thread must accept a call from the server during its own.
    EXPECT_EQ(sink->changes, 1);
    // The format comes back under this program's number, not the server's.
    EXPECT_EQ(sink->cfFormat, format);
    EXPECT_EQ(sink->data, "hello");
    EXPECT_EQ(data->DUnadvise(connection), S_OK);
    data->Release();
    sink->Release();

    // The server's end fails the proxy cleanly.
    server.Kill();
    ASSERT_TRUE(server.Ended(10000));
    // The loss of the connection may be noticed a little after the process ends, so the call is
    // repeated until it gives RPC_E_DISCONNECTED. Freeing the null pointer of a failed call does
    // nothing.
    EXPECT_TRUE(WaitUntil([&] {
        LPOLESTR ignored = nullptr;
        const HRESULT hr = object->GetCurFile(&ignored);
        CoTaskMemFree(ignored);
        return hr == RPC_E_DISCONNECTED;
    }));
    object->Release();
}

TEST_F(NetworkComTest, ANamedComputerWhosePortThisProgramServesIsServedHere)
{
    SetDword("NetworkCom", 1);
    SetDword("NetworkComPort", FreePort());
    ApartmentScope apartment;
    constexpr CLSID kClass{0x5E0B7C21, 0x3A44, 0x4D19, {0x8B, 0x6E, 0x21, 0x90, 0x4C, 0x7A, 0x11, 0x0F}};
    auto* factory = new LocalFactory;
    DWORD cookie = 0;
    ASSERT_EQ(
        CoRegisterClassObject(kClass, factory->Unknown(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    // Registering a local server class is what opens the port when the setting is on; the line
    // must be there by the time the registration returns.
    ASSERT_TRUE(Logged("serving network calls on 127.0.0.1:")) << Log();
    COSERVERINFO server{0, u"localhost", nullptr, 0};
    IClassFactory* classObject = nullptr;
    ASSERT_EQ(CoGetClassObject(kClass, CLSCTX_REMOTE_SERVER, &server, IID_IClassFactory,
                               reinterpret_cast<void**>(&classObject)),
              S_OK)
        << Log();
    // The object itself, not a proxy of a connection to ourselves.
    EXPECT_EQ(classObject, static_cast<IClassFactory*>(factory));
    EXPECT_TRUE(Logged("reach this program itself")) << Log();
    classObject->Release();
    CoRevokeClassObject(cookie);
    factory->Release();
}

// Plays the client by hand against the port that this program serves. The refused peers must get
// nothing after the challenge, and the accepted one is followed as far as the server's hello.
TEST_F(NetworkComTest, APeerIsClosedBeforeHelloUnlessItProvesTheKey)
{
    const DWORD port = FreePort();
    SetDword("NetworkCom", 1);
    SetDword("NetworkComPort", port);
    ApartmentScope apartment;
    constexpr CLSID kClass{0x5E0B7C22, 0x3A44, 0x4D19, {0x8B, 0x6E, 0x21, 0x90, 0x4C, 0x7A, 0x11, 0x0F}};
    auto* factory = new LocalFactory;
    DWORD cookie = 0;
    ASSERT_EQ(
        CoRegisterClassObject(kClass, factory->Unknown(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    std::uint8_t nonce[32];
    // A hello body without its kind byte: version 1 in two bytes, then 5 in two bytes and the five
    // characters it counts.
    const std::vector<std::uint8_t> hello = {1, 0, 5, 0, 'p', '1', '-', 'a', 'b'};
    {
        // Hello at once, without the proof: closed, nothing said after the challenge.
        RawPeer peer(port);
        ASSERT_TRUE(peer.connected);
        ASSERT_TRUE(peer.ReadChallenge(nonce));
        peer.Send(1, hello);
        // ReadChallenge has taken exactly the challenge, so an empty result means that not one
        // further byte was sent.
        EXPECT_TRUE(peer.ReadUntilClosed().empty());
        EXPECT_TRUE(peer.closed);
        EXPECT_TRUE(WaitUntil([&] { return Logged("did not answer the key check"); })) << Log();
    }
    // Each case has one thing wrong: the first has the right label under a wrong key, the second
    // the right key under another protocol's label.
    const struct
    {
        const char* what;
        bool rightKey;
        const char* label;
        const char* logged;
    } cases[] = {
        {"another key", false, "KCOM client", "failed the key check"},
        {"the key of network DDE's proof", true, "KDDE client", "failed the key check"},
    };
    // Outlives the loop on purpose. The last case reads the real key into it, and the sealed and
    // plain hellos below use that, so a case with rightKey must stay last.
    BYTE key[32];
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.rightKey)
        {
            std::string text = ReadText(ComNetworkKeyPath());
            ASSERT_GE(text.size(), 64u);
            // Two hex digits make one byte: for i = 3 the digits at 6 and 7 are read, and 32
            // rounds use up the 64 checked above.
            for (int i = 0; i < 32; ++i)
                key[i] = static_cast<BYTE>(std::stoi(text.substr(2 * i, 2), nullptr, 16));
        }
        else
        {
            std::memset(key, 0x5A, sizeof key);
        }
        RawPeer peer(port);
        ASSERT_TRUE(peer.ReadChallenge(nonce));
        // The first half is this side's own nonce, the second half the tag over both nonces.
        std::vector<std::uint8_t> response(64);
        korvo::network::RandomBytes(response.data(), 32);
        korvo::network::Tag(key, c.label, nonce, response.data(), response.data() + 32);
        peer.Send(7, response);
        EXPECT_TRUE(peer.ReadUntilClosed().empty());
        EXPECT_TRUE(peer.closed);
        EXPECT_TRUE(WaitUntil([&] { return Logged(c.logged); })) << Log();
    }
    // The plain round shows that a right proof alone is not enough: the hello after it must be
    // sealed too.
    for (const bool sealed : {false, true})
    {
        // The right proof is answered by the server's; from then on frames go sealed both ways
        // under the keys of this proof, and a plain hello closes the connection.
        SCOPED_TRACE(sealed ? "a sealed hello" : "a plain hello");
        RawPeer peer(port);
        ASSERT_TRUE(peer.ReadChallenge(nonce));
        std::vector<std::uint8_t> response(64);
        korvo::network::RandomBytes(response.data(), 32);
        korvo::network::Tag(key, "KCOM client", nonce, response.data(), response.data() + 32);
        peer.Send(7, response);
        BYTE toServer[32];
        BYTE toClient[32];
        // Both nonces go into the keys, so they belong to this connection alone. There is one for
        // each direction: as the client, the peer seals with toServer and opens with toClient.
        korvo::network::SessionKeys(key, "KCOM session", nonce, response.data(), toServer, toClient);
        korvo::network::FrameSeal sending;
        korvo::network::FrameSeal opening;
        sending.Start(toServer);
        opening.Start(toClient);
        if (sealed)
        {
            // The kind goes inside the sealed content, unlike in Send. With the 9 bytes of the
            // hello the content is 10, and the frame adds the 4 bytes of length and the seal.
            std::vector<std::uint8_t> content = {1};
            content.insert(content.end(), hello.begin(), hello.end());
            std::vector<std::uint8_t> frame(4 + content.size() + korvo::network::FrameSeal::kSealBytes);
            sending.Seal(content.data(), content.size(), frame.data());
            peer.SendRaw(frame);
        }
        else
        {
            peer.Send(1, hello);
        }
        std::uint8_t expected[32];
        // The server proves itself under its own label with the nonces the other way round, so a
        // client's tag cannot be sent back as the server's.
        korvo::network::Tag(key, "KCOM server", response.data(), nonce, expected);
        // The proof (length 33, kind 8, the tag).
        const std::vector<std::uint8_t> proof = peer.Read(37);
        ASSERT_EQ(proof.size(), 37u);
        std::uint32_t length = 0;
        std::memcpy(&length, proof.data(), 4);
        EXPECT_EQ(length, 33u);
        EXPECT_EQ(proof[4], 8);
        EXPECT_EQ(std::memcmp(proof.data() + 5, expected, 32), 0);
        if (!sealed)
        {
            EXPECT_TRUE(peer.ReadUntilClosed().empty());
            EXPECT_TRUE(peer.closed);
            continue;
        }
        // The server's hello, sealed (kind 1, version 1).
        std::vector<std::uint8_t> bytes = peer.Read(4);
        ASSERT_EQ(bytes.size(), 4u);
        std::memcpy(&length, bytes.data(), 4);
        // The length comes from the wire, so it is bounded before it is used as a size to read.
        // The lower bound also makes sure that the bytes looked at below exist.
        ASSERT_GT(length, 16u + 5u);
        ASSERT_LT(length, 100u);
        const std::vector<std::uint8_t> rest = peer.Read(length);
        ASSERT_EQ(rest.size(), length);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        // Opens in place and wants the length field still in front, which is why the two reads
        // were joined. The kind is therefore at offset 4 afterwards, as in a plain frame.
        ASSERT_TRUE(opening.Open(bytes.data(), length));
        EXPECT_EQ(bytes[4], 1);
        EXPECT_EQ(bytes[5], 1);
        EXPECT_EQ(bytes[6], 0);
    }
    korvo::network::Forget(key, sizeof key);
    CoRevokeClassObject(cookie);
    factory->Release();
}

TEST_F(NetworkComTest, AnAnswerAlteredOnTheWireClosesTheConnectionAndIsNotTaken)
{
    // The calls to another installation's server go through a relay that stands for the wire;
    // the relay flips one byte of the answer to a read. This program must close the connection
    // with a log line and fail the call, not take the altered value.
    const std::string ours = std::getenv("KORVO_REGISTRY");
    const std::string theirs = NewTestFolder();
    chmod(theirs.c_str(), 0700);
    const DWORD port = FreePort();
    {
        setenv("KORVO_REGISTRY", theirs.c_str(), 1);
        SetDword("NetworkCom", 1);
        SetDword("NetworkComPort", port);
        setenv("KORVO_REGISTRY", ours.c_str(), 1);
    }
    ChildProcess server("korvo_com_test_server", {}, theirs);
    ASSERT_TRUE(server.Started());
    const std::string theirKey = theirs + "/com-network.key";
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(theirKey); }));
    // The handshake must succeed here, so this side gets the server's key, and the mode is set to
    // 0600 because a key file that others may read is refused.
    std::filesystem::copy_file(theirKey, ComNetworkKeyPath(),
                               std::filesystem::copy_options::overwrite_existing);
    chmod(ComNetworkKeyPath().c_str(), 0600);
    TamperRelay relay(static_cast<int>(port));
    ASSERT_NE(relay.Port(), 0);
    SetDword("NetworkCom", 1);
    // The server keeps its own port; this program is sent to the relay's, so its traffic passes
    // through the relay.
    SetDword("NetworkComPort", static_cast<DWORD>(relay.Port()));
    ApartmentScope apartment;

    COSERVERINFO where{0, u"localhost", nullptr, 0};
    MULTI_QI result{&IID_IOPCSyncIO, nullptr, S_OK};
    ASSERT_EQ(CoCreateInstanceEx(CLSID_ComTestServer, nullptr, CLSCTX_REMOTE_SERVER, &where, 1, &result),
              S_OK)
        << Log();
    auto* io = static_cast<IOPCSyncIO*>(static_cast<void*>(result.pItf));
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = 6;
    OPCHANDLE handle = 7;
    HRESULT* errors = nullptr;
    ASSERT_EQ(io->Write(1, &handle, &value, &errors), S_OK);
    CoTaskMemFree(errors);
    const auto read = [&](LONG& number) {
        OPCITEMSTATE* states = nullptr;
        HRESULT* readErrors = nullptr;
        const HRESULT hr = io->Read(OPC_DS_CACHE, 1, &handle, &states, &readErrors);
        if (hr == S_OK)
        {
            // A value of another type shows as -1. A failed read leaves `number` alone and frees
            // nothing, since the arrays are used only on S_OK.
            number = states[0].vDataValue.vt == VT_I4 ? states[0].vDataValue.lVal : -1;
            VariantClear(&states[0].vDataValue);
            CoTaskMemFree(states);
            CoTaskMemFree(readErrors);
        }
        return hr;
    };
    LONG number = 0;
    // An untouched read through the relay first: it shows that the failure below comes from the
    // altered byte and not from the relay itself.
    ASSERT_EQ(read(number), S_OK);
    EXPECT_EQ(number, 6);

    // Armed after the handshake and the first calls, so that they pass unaltered and the change
    // falls on an answer of the established connection.
    relay.Arm(TamperRelay::Mode::FlipLastByte, true);
    number = 0;
    EXPECT_NE(read(number), S_OK) << "the altered answer gave " << number;
    // Proves that the relay did alter something; otherwise a read failing for another reason would
    // pass for the expected one.
    EXPECT_EQ(relay.Altered(), 1);
    EXPECT_TRUE(WaitUntil([&] { return Logged("failed its authentication"); })) << Log();
    // The connection is gone for good: the same proxy does not connect again, although the server
    // is still running.
    EXPECT_EQ(read(number), RPC_E_DISCONNECTED);
    io->Release();
}
