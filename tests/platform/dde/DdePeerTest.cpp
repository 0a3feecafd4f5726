// Conversations with a second program: requests, pokes and advise links in a registered format
// that the two programs number differently, the peer's death, and network conversations on
// loopback, which need the setting and the installation's network key on both sides.
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/Registry.h"
#include "platform/base/Sync.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DdeSupport.h"
#include "tests/support/TamperRelay.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvo::test;

namespace
{
// Runs a DDE client in the test process against a child program, first on one computer and then
// over TCP on loopback. The fixture owns the client; its callback fills `advised` and
// `disconnects`, its log sink fills `log`, and the tests wait on this state with PumpUntil. The
// network tests fill a second installation's registry by switching KORVO_REGISTRY, start the peer
// there, wait for its key file and bring a copy into our installation before a conversation can
// succeed. The last test leaves the client aside and speaks to the peer's port with raw sockets.
constexpr UINT kCfText = 1;
// Our number for the peer's "Peer Format A", which the peer numbers 0xC123.
constexpr UINT kOurFormatA = 0xC005;

// The peer program serving `service` and `topic`, in the installation `registry` (ours when
// empty).
class Peer : public ChildProcess
{
public:
    Peer(const char* service, const char* topic, const std::string& registry = std::string())
        : ChildProcess("korvo_dde_peer", {CString(service), CString(topic)}, registry)
    {
        // A constructor cannot use ASSERT_*, which returns from the function, so a failed start is
        // only recorded here and the test goes on to its first wait.
        EXPECT_TRUE(Started());
    }
};

// The two lookups must mirror each other: 0xC005 gives "Peer Format A" and that name gives 0xC005
// again. Any other number has an empty name and any other name has number 0.
void InstallFormatNames()
{
    DdeSetFormatNames(
        [](UINT format) -> std::string { return format == kOurFormatA ? "Peer Format A" : ""; },
        [](const char* name) -> UINT { return std::strcmp(name, "Peer Format A") == 0 ? kOurFormatA : 0; });
}

// Creates the key when it is missing. The callers choose the installation beforehand through
// KORVO_REGISTRY. A failed ASSERT leaves only this helper, so the calling test still runs its next
// line.
void SetDword(const char* key, const char* name, DWORD value)
{
    HKEY handle;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
        ERROR_SUCCESS);
    RegSetValueEx(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(handle);
}

void SetText(const char* key, const char* name, const char* text)
{
    HKEY handle;
    ASSERT_EQ(
        RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
        ERROR_SUCCESS);
    // The size of a REG_SZ value counts the terminating zero: "PeerSvc" is stored as 8 bytes.
    RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                  static_cast<DWORD>(std::strlen(text) + 1));
    RegCloseKey(handle);
}

// A port nobody listens on now.
DWORD FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in `address` is still zero, which makes the kernel pick a free one; getsockname
    // then reads back which it was.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    // Closed before returning, because another program is to listen on this port.
    close(fd);
    // The socket address holds the port in network byte order, while the registry value and the
    // later htons take it in host order.
    return ntohs(address.sin_port);
}

// Holds one client per test. The callback and the log sink both capture `this`, so neither may
// outlive the fixture.
class DdePeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallFormatNames();
        DdeSetLogSink([this](const char* line) { log += std::string(line) + "\n"; });
        client = std::make_unique<TestDdeInstance>(
            0,
            [this](UINT type, UINT format, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
                // An entry is the format as the client numbers it, a space and the text, such as
                // "1 17". Going through c_str() cuts the text at its first zero byte, so a
                // terminator sent along with the value does not spoil the comparison.
                if (type == XTYP_ADVDATA)
                    advised.push_back(std::to_string(format) + " " + DataText(data).c_str());
                if (type == XTYP_DISCONNECT)
                    ++disconnects;
                // Given for every transaction type; links started with XTYPF_ACKREQ depend on it,
                // since their server waits for the acknowledgement before it sends more data.
                return DdeAck();
            },
            APPCMD_CLIENTONLY);
    }
    void TearDown() override
    {
        // The client goes first, while the sink and the format names are still installed for
        // whatever its closing needs from them.
        client.reset();
        DdeSetLogSink(nullptr);
        DdeSetFormatNames(nullptr, nullptr);
    }

    // Tries again until a connection succeeds, because a peer that has just been started needs
    // time before it serves. If the wait runs out the result is null, which the caller must check.
    HCONV ConnectWhenServed(const char* service, const char* topic)
    {
        HCONV conversation = nullptr;
        PumpUntil([&] {
            conversation = DdeConnect(client->Id(), client->Str(service), client->Str(topic), nullptr);
            return conversation != nullptr;
        });
        return conversation;
    }

    // Makes a synchronous request of at most ten seconds. "<refused>" stands for every null
    // result, so a refusal, a timeout and a dead conversation look the same to the caller.
    std::string Request(HCONV conversation, const char* item, UINT format)
    {
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, client->Str(item), format,
                                             XTYP_REQUEST, 10000, nullptr);
        if (!data)
            return "<refused>";
        std::string text = DataText(data).c_str();
        // The data of a synchronous request belongs to the client, which has to free it; the text
        // was copied out just before.
        DdeFreeDataHandle(data);
        return text;
    }

    std::unique_ptr<TestDdeInstance> client;
    std::vector<std::string> advised;
    int disconnects = 0;
    // Never cleared during a test, so a message found here may come from any earlier step. The
    // steps of a test therefore each look for a different text.
    std::string log;
};
} // namespace

// Covers the whole life of a local conversation: connect, request, advise, poke, a refused format
// and the loss of the peer.
TEST_F(DdePeerTest, AnotherProgramServesInTextAndInAFormatItNumbersItsOwnWay)
{
    Peer peer("PeerSvc", "PeerTopic");
    const HCONV conversation = ConnectWhenServed("PeerSvc", "PeerTopic");
    ASSERT_NE(conversation, nullptr);
    EXPECT_NE(DdeDescribePeer(conversation).find("(korvo_dde_peer)"), std::string::npos);
    EXPECT_EQ(Request(conversation, "Level", kCfText), "peer:Level");
    // The same item is asked for under our number 0xC005. The "A:" in front shows that the peer
    // took it for its own 0xC123, which is only possible if the format went across by name.
    EXPECT_EQ(Request(conversation, "Level", kOurFormatA), "A:peer:Level");

    // The two links on the one item differ in format and also in acknowledgement: this one asks
    // for it and the next does not.
    ASSERT_NE(DdeClientTransaction(nullptr, 0, conversation, client->Str("Level"), kOurFormatA,
                                   XTYP_ADVSTART | XTYPF_ACKREQ, 10000, nullptr),
              nullptr);
    ASSERT_NE(DdeClientTransaction(nullptr, 0, conversation, client->Str("Level"), kCfText, XTYP_ADVSTART,
                                   10000, nullptr),
              nullptr);
    const std::string value = "17";
    // Three bytes are the two digits and the terminating zero.
    ASSERT_NE(DdeClientTransaction(reinterpret_cast<const BYTE*>(value.c_str()), 3, conversation,
                                   client->Str("Level"), kCfText, XTYP_POKE, 10000, nullptr),
              nullptr);
    // The poke is advised on both links, each in its own format.
    ASSERT_TRUE(PumpUntil([&] { return advised.size() == 2; }));
    // The test does not depend on which link is served first. Sorted as text, "1 17" comes before
    // "49157 A:17", 49157 being 0xC005.
    std::sort(advised.begin(), advised.end());
    EXPECT_EQ(advised[0], "1 17");
    EXPECT_EQ(advised[1], std::to_string(kOurFormatA) + " A:17");
    // A format that the peer does not know by name travels no further than here.
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, client->Str("Level"), 0xC777, XTYP_REQUEST,
                                   10000, nullptr),
              nullptr);
    // The name lookup returns an empty string for 0xC777, so the client has no name to send and
    // the call fails with a parameter error.
    EXPECT_EQ(DdeGetLastError(client->Id()), DMLERR_INVALIDPARAMETER);

    // The peer gets no chance to say goodbye, so the disconnect has to come from noticing that the
    // program is gone.
    peer.Kill();
    ASSERT_TRUE(PumpUntil([&] { return disconnects == 1; }));
    EXPECT_EQ(Request(conversation, "Level", kCfText), "<refused>");
}

// Removes the obstacles one at a time: setting off, no key, wrong key, key readable by others.
// Every step keeps what the earlier ones set, and each refusal is told from the others by its log
// line, so the order matters.
TEST_F(DdePeerTest, NetworkConversationsNeedTheSettingAndTheKey)
{
    // Copied into a string, because the setenv calls below replace the value that getenv points
    // to.
    const std::string ours = std::getenv("KORVO_REGISTRY");
    const std::string theirs = NewTestFolder();
    chmod(theirs.c_str(), 0700);
    const DWORD port = FreePort();
    {
        // The serving computer's installation: network conversations on, one share.
        setenv("KORVO_REGISTRY", theirs.c_str(), 1);
        SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDde", 1);
        SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDdePort", port);
        SetText("SOFTWARE\\HALM\\Korvo\\DdeShares\\PeerShare", "Service", "PeerSvc");
        SetText("SOFTWARE\\HALM\\Korvo\\DdeShares\\PeerShare", "Topic", "PeerTopic");
        // Switched back before the client connects, so that it works with our settings and key.
        // The peer is told its installation through the constructor instead.
        setenv("KORVO_REGISTRY", ours.c_str(), 1);
    }
    Peer peer("PeerSvc", "PeerTopic", theirs);
    // It made its key when it began to serve.
    const std::string theirKey = theirs + "/dde-network.key";
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(theirKey); }));
    struct stat info
    {};
    ASSERT_EQ(stat(theirKey.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, here read and write for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto connect = [&] {
        // With the escapes resolved the service is \\localhost\NDDE$, the computer and a fixed
        // name, and the topic is the share. The share's values on the serving side lead on to
        // PeerSvc and PeerTopic.
        return DdeConnect(client->Id(), client->Str("\\\\localhost\\NDDE$"), client->Str("PeerShare"),
                          nullptr);
    };
    EXPECT_EQ(connect(), nullptr);
    EXPECT_NE(log.find("network conversations are off"), std::string::npos) << log;

    SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDde", 1);
    // The client uses the port from its own settings for a computer without an entry of its own,
    // so it must be the one the peer listens on.
    SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDdePort", port);
    EXPECT_EQ(connect(), nullptr);
    EXPECT_NE(log.find("no network key"), std::string::npos) << log;

    // Another installation's key does not do.
    const std::string ourKey = DdeNetworkKeyPath();
    // This file passes as a key but differs from the peer's, so the attempt gets as far as the
    // proof and fails there.
    WriteText(ourKey, std::string(64, 'a') + "\n");
    chmod(ourKey.c_str(), 0600);
    EXPECT_EQ(connect(), nullptr);
    EXPECT_NE(log.find("did not prove the installation's network key"), std::string::npos) << log;

    // Nor does the right key that others may read.
    std::filesystem::copy_file(theirKey, ourKey, std::filesystem::copy_options::overwrite_existing);
    // The contents are now right, so only the read permission for group and others is left to
    // cause the refusal.
    chmod(ourKey.c_str(), 0644);
    EXPECT_EQ(connect(), nullptr);
    EXPECT_NE(log.find("is not the user's own file of mode 0600"), std::string::npos) << log;

    chmod(ourKey.c_str(), 0600);
    HCONV conversation = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (conversation = connect()) != nullptr; }));
    EXPECT_NE(DdeDescribePeer(conversation).find("(network)"), std::string::npos);
    EXPECT_EQ(Request(conversation, "Flow", kCfText), "peer:Flow");
    ASSERT_NE(DdeClientTransaction(nullptr, 0, conversation, client->Str("Flow"), kCfText,
                                   XTYP_ADVSTART | XTYPF_ACKREQ, 10000, nullptr),
              nullptr);
    ASSERT_NE(DdeClientTransaction(reinterpret_cast<const BYTE*>("5"), 2, conversation, client->Str("Flow"),
                                   kCfText, XTYP_POKE, 10000, nullptr),
              nullptr);
    ASSERT_TRUE(PumpUntil([&] { return advised.size() == 1; }));
    EXPECT_EQ(advised[0], "1 5");

    // A share of a service that another program of that computer serves: the listening program
    // hands the connection over.
    {
        setenv("KORVO_REGISTRY", theirs.c_str(), 1);
        // The listening peer was started before this share existed, so the test also demands that
        // shares added later are found.
        SetText("SOFTWARE\\HALM\\Korvo\\DdeShares\\SecondShare", "Service", "SecondSvc");
        SetText("SOFTWARE\\HALM\\Korvo\\DdeShares\\SecondShare", "Topic", "SecondTopic");
        setenv("KORVO_REGISTRY", ours.c_str(), 1);
    }
    Peer second("SecondSvc", "SecondTopic", theirs);
    HCONV handedOver = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        // The computer name and NDDE$ are in the other case than before, which must make no
        // difference.
        handedOver = DdeConnect(client->Id(), client->Str("\\\\LOCALHOST\\ndde$"), client->Str("SecondShare"),
                                nullptr);
        return handedOver != nullptr;
    }));
    EXPECT_EQ(Request(handedOver, "Pressure", kCfText), "peer:Pressure");
    // An execute transaction has neither item nor format, hence the null and the 0. The command is
    // sent with its terminating zero, five bytes in all.
    EXPECT_NE(DdeClientTransaction(reinterpret_cast<const BYTE*>("quit"), 5, handedOver, nullptr, 0,
                                   XTYP_EXECUTE, 10000, nullptr),
              nullptr);
    EXPECT_TRUE(second.Ended(20000));

    // A share the serving computer does not offer.
    EXPECT_EQ(DdeConnect(client->Id(), client->Str("\\\\localhost\\NDDE$"), client->Str("Other"), nullptr),
              nullptr);

    // Uses the first conversation again, which must have survived the handover and the refused
    // share.
    ASSERT_NE(DdeClientTransaction(reinterpret_cast<const BYTE*>("quit"), 5, conversation, nullptr, 0,
                                   XTYP_EXECUTE, 10000, nullptr),
              nullptr);
    EXPECT_TRUE(peer.Ended(20000));
}

// Our own port and the peer's differ here, so only the entry under Computers can lead to the peer.
TEST_F(DdePeerTest, AnInstallationReachesAComputerNameWhereItsSettingsSay)
{
    // Two installations on one computer listen on ports of their own: each reaches the other
    // by a name its settings map to the other's address and port.
    const std::string ours = std::getenv("KORVO_REGISTRY");
    const std::string theirs = NewTestFolder();
    chmod(theirs.c_str(), 0700);
    const DWORD port = FreePort();
    {
        setenv("KORVO_REGISTRY", theirs.c_str(), 1);
        SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDde", 1);
        SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDdePort", port);
        SetText("SOFTWARE\\HALM\\Korvo\\DdeShares\\PeerShare", "Service", "PeerSvc");
        SetText("SOFTWARE\\HALM\\Korvo\\DdeShares\\PeerShare", "Topic", "PeerTopic");
        setenv("KORVO_REGISTRY", ours.c_str(), 1);
    }
    Peer peer("PeerSvc", "PeerTopic", theirs);
    const std::string theirKey = theirs + "/dde-network.key";
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(theirKey); }));
    std::filesystem::copy_file(theirKey, DdeNetworkKeyPath(),
                               std::filesystem::copy_options::overwrite_existing);
    chmod(DdeNetworkKeyPath().c_str(), 0600);
    SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDde", 1);
    // A second free port, so that a connection to it finds no listener.
    SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDdePort", FreePort());
    SetText("SOFTWARE\\HALM\\Korvo\\Computers\\KORVOPEER", "Address", "127.0.0.1");
    SetDword("SOFTWARE\\HALM\\Korvo\\Computers\\KORVOPEER", "DdePort", port);

    // A name without settings is looked for on our own port, where nobody answers.
    EXPECT_EQ(
        DdeConnect(client->Id(), client->Str("\\\\localhost\\NDDE$"), client->Str("PeerShare"), nullptr),
        nullptr);
    EXPECT_NE(log.find("does not answer network conversations"), std::string::npos) << log;

    HCONV conversation = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        conversation =
            DdeConnect(client->Id(), client->Str("\\\\KORVOPEER\\NDDE$"), client->Str("PeerShare"), nullptr);
        return conversation != nullptr;
    })) << log;
    EXPECT_EQ(Request(conversation, "Level", kCfText), "peer:Level");
    ASSERT_NE(DdeClientTransaction(reinterpret_cast<const BYTE*>("quit"), 5, conversation, nullptr, 0,
                                   XTYP_EXECUTE, 10000, nullptr),
              nullptr);
    EXPECT_TRUE(peer.Ended(20000));
}

TEST_F(DdePeerTest, AFrameAlteredOnTheWireEndsTheConversationAndIsNotTaken)
{
    // A proven conversation goes through a relay that stands for the wire; the relay alters one
    // poke of the client. The serving program must notice, end the conversation and leave the
    // value as the last poke that came unaltered.
    const std::string ours = std::getenv("KORVO_REGISTRY");
    const std::string theirs = NewTestFolder();
    chmod(theirs.c_str(), 0700);
    const DWORD port = FreePort();
    {
        setenv("KORVO_REGISTRY", theirs.c_str(), 1);
        SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDde", 1);
        SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDdePort", port);
        SetText("SOFTWARE\\HALM\\Korvo\\DdeShares\\PeerShare", "Service", "PeerSvc");
        SetText("SOFTWARE\\HALM\\Korvo\\DdeShares\\PeerShare", "Topic", "PeerTopic");
        setenv("KORVO_REGISTRY", ours.c_str(), 1);
    }
    Peer peer("PeerSvc", "PeerTopic", theirs);
    const std::string theirKey = theirs + "/dde-network.key";
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(theirKey); }));
    std::filesystem::copy_file(theirKey, DdeNetworkKeyPath(),
                               std::filesystem::copy_options::overwrite_existing);
    chmod(DdeNetworkKeyPath().c_str(), 0600);
    // Passes connections on to the peer's port. The client is given the relay's port below, so its
    // conversations run through the relay.
    TamperRelay relay(static_cast<int>(port));
    ASSERT_NE(relay.Port(), 0);
    SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDde", 1);
    SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDdePort", FreePort());
    SetText("SOFTWARE\\HALM\\Korvo\\Computers\\KORVOPEER", "Address", "127.0.0.1");
    SetDword("SOFTWARE\\HALM\\Korvo\\Computers\\KORVOPEER", "DdePort", static_cast<DWORD>(relay.Port()));
    // Returns whether the poke was acknowledged within `timeout` milliseconds. The length includes
    // the terminating zero, so "5" goes out as two bytes.
    const auto poke = [&](HCONV conversation, const char* value, DWORD timeout) {
        return DdeClientTransaction(reinterpret_cast<const BYTE*>(value),
                                    static_cast<DWORD>(std::strlen(value) + 1), conversation,
                                    client->Str("Flow"), kCfText, XTYP_POKE, timeout, nullptr) != nullptr;
    };

    const struct
    {
        const char* name;
        TamperRelay::Mode mode;
    } cases[] = {
        {"one byte flipped", TamperRelay::Mode::FlipLastByte},
        {"an earlier poke sent again in its place", TamperRelay::Mode::ReplayEarlier},
    };
    // Each case starts with a fresh conversation, since the tampering ends the one it is tried on.
    for (const auto& tampering : cases)
    {
        SCOPED_TRACE(tampering.name);
        HCONV conversation = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            conversation = DdeConnect(client->Id(), client->Str("\\\\KORVOPEER\\NDDE$"),
                                      client->Str("PeerShare"), nullptr);
            return conversation != nullptr;
        })) << log;
        ASSERT_TRUE(poke(conversation, "5", 10000));
        // Two different values are needed to tell the outcomes apart: an accepted replay of the
        // first poke would put "5" back, while the right result stays "6".
        ASSERT_TRUE(poke(conversation, "6", 10000));
        EXPECT_EQ(Request(conversation, "Flow", kCfText), "6");
        // Both counters run on over the cases, so each case compares with the value it started
        // from.
        const int before = disconnects;
        const int altered = relay.Altered();
        relay.Arm(tampering.mode);
        // No acknowledgement is expected, so the wait is shorter than the ten seconds of the other
        // pokes.
        EXPECT_FALSE(poke(conversation, "8", 3000));
        // Exactly one more altered frame proves that the poke failed through the relay's doing and
        // not for lack of it.
        EXPECT_EQ(relay.Altered(), altered + 1);
        EXPECT_TRUE(PumpUntil([&] { return disconnects > before; })) << "the conversation went on";

        // A new conversation finds the value of the last unaltered poke.
        HCONV again = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            again = DdeConnect(client->Id(), client->Str("\\\\KORVOPEER\\NDDE$"), client->Str("PeerShare"),
                               nullptr);
            return again != nullptr;
        })) << log;
        EXPECT_EQ(Request(again, "Flow", kCfText), "6");
        DdeDisconnect(again);
        DdeDisconnect(conversation);
    }
    // The loop has closed its conversations, so another is opened just to tell the peer to quit.
    HCONV last = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        return (last = DdeConnect(client->Id(), client->Str("\\\\KORVOPEER\\NDDE$"), client->Str("PeerShare"),
                                  nullptr)) != nullptr;
    }));
    DdeClientTransaction(reinterpret_cast<const BYTE*>("quit"), 5, last, nullptr, 0, XTYP_EXECUTE, 10000,
                         nullptr);
    EXPECT_TRUE(peer.Ended(20000));
}

// Speaks the start of the protocol by hand, since the client would keep to the rules this test has
// to break.
TEST_F(DdePeerTest, APeerWithoutTheKeyIsHeldToTheHandshake)
{
    // Before the proof a computer gets the challenge and no more: a frame larger than the answer
    // to it closes the connection at once, and only a few connections of one address wait.
    const std::string ours = std::getenv("KORVO_REGISTRY");
    const std::string theirs = NewTestFolder();
    chmod(theirs.c_str(), 0700);
    const DWORD port = FreePort();
    {
        setenv("KORVO_REGISTRY", theirs.c_str(), 1);
        SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDde", 1);
        SetDword("SOFTWARE\\HALM\\Korvo", "NetworkDdePort", port);
        SetText("SOFTWARE\\HALM\\Korvo\\DdeShares\\PeerShare", "Service", "PeerSvc");
        SetText("SOFTWARE\\HALM\\Korvo\\DdeShares\\PeerShare", "Topic", "PeerTopic");
        setenv("KORVO_REGISTRY", ours.c_str(), 1);
    }
    Peer peer("PeerSvc", "PeerTopic", theirs);
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(theirs + "/dde-network.key"); }));
    // From `from`, a loopback address: the connections of each part of the test have one of
    // their own.
    const auto connect = [&](const char* from = "127.0.0.1") {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        inet_pton(AF_INET, from, &source.sin_addr);
        // The source port stays zero for the kernel to choose; only the address is fixed, as the
        // peer counts waiting connections by address.
        if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof(source)) != 0)
        {
            close(fd);
            return -1;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The leading :: is needed because the lambda's own name hides the socket function.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        {
            close(fd);
            return -1;
        }
        return fd;
    };
    // The challenge (length 34, kind 40, version 1, the nonce), or fewer bytes when closed.
    const auto challenge = [](int fd) {
        // Four bytes of length and the 34 bytes it announces make 38. The length's low byte comes
        // first, so bytes[0] is 34 and the kind follows at bytes[4].
        BYTE bytes[38];
        std::size_t have = 0;
        if (fd < 0)
            return false;
        // TCP may deliver the challenge in pieces, so reading goes on until all 38 bytes are there
        // or the connection closes or fails.
        while (have < sizeof(bytes))
        {
            const ssize_t got = recv(fd, bytes + have, sizeof(bytes) - have, 0);
            if (got <= 0)
                break;
            have += static_cast<std::size_t>(got);
        }
        return have == sizeof(bytes) && bytes[0] == 34 && bytes[4] == 40;
    };
    // The key file may appear before the port answers, so the test tries until a first challenge
    // has come.
    ASSERT_TRUE(PumpUntil([&] {
        const int fd = connect();
        const bool answered = challenge(fd);
        close(fd);
        return answered;
    }));
    {
        // A 16 MiB frame announced: the connection goes before much of it is read.
        const int fd = connect();
        ASSERT_TRUE(challenge(fd));
        std::vector<BYTE> chunk(65536, 0x41);
        const std::uint32_t announced = 16u << 20;
        // Only the first chunk carries a header: 16777216 in four bytes, then the kind 41. After
        // the first send these five bytes are overwritten with filler, so the later chunks are
        // plain frame contents.
        std::memcpy(chunk.data(), &announced, 4);
        chunk[4] = 41;
        std::size_t sent = 0;
        // Stops at 4 MiB, or 64 full chunks. Some data always fits into the socket buffers even if
        // the peer reads none of it, so the limit lies well above the first chunk.
        while (sent < (4u << 20))
        {
            // Without MSG_NOSIGNAL, sending on a connection the peer has closed would raise
            // SIGPIPE and end the test program; with it the call just fails.
            const ssize_t put = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += static_cast<std::size_t>(put);
            std::memset(chunk.data(), 0x41, 5);
        }
        EXPECT_LT(sent, 4u << 20) << "the whole announced frame was taken";
        close(fd);
    }
    {
        // Four idle connections of one address wait; the fifth is closed at once.
        std::vector<int> waiting;
        for (int i = 0; i < 4; ++i)
        {
            waiting.push_back(connect("127.0.0.4"));
            EXPECT_TRUE(challenge(waiting.back())) << i;
        }
        const int fifth = connect("127.0.0.4");
        // The kernel may complete the connection before the peer closes it, so a valid descriptor
        // proves nothing; what counts is that no challenge arrives.
        EXPECT_FALSE(challenge(fifth));
        if (fifth >= 0)
            close(fifth);
        for (int fd : waiting)
        {
            if (fd >= 0)
                close(fd);
        }
    }
}
