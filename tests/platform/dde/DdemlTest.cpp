// The conversation layer within one process: string handles, a server and a client instance on
// the test's thread (the client's blocking calls let the server's callbacks run), requests,
// pokes, executes, advise links with their flow control and their data during requests,
// asynchronous transactions, the end of conversations, peers that break the protocol, and the
// string table that a peer's names leave again.
#include "platform/dde/DdeLayer.h"
#include "platform/dde/DdeWire.h"
#include "tests/support/DdeSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace korvo::test;

namespace
{
// Runs a DDE server and a client inside one process and compares what each side's callback
// receives with what the calls return. The fixture's server answers out of the values map through
// Serve, both callbacks append to serverSeen and clientSeen, and the tests change values, issue
// transactions and then read these records. Blocking transactions let the server's callbacks run
// by themselves; whatever arrives without such a call has to be waited for with PumpUntil before
// it is counted. String handles and the wire format are tested without the fixture.
constexpr UINT CF_TEXT_FORMAT = 1;

// Item names are compared without regard to case, as their handles are.
struct NoCase
{
    // The client's item "b" therefore finds the entry "B", whichever spelling the string table
    // kept.
    bool operator()(const std::string& a, const std::string& b) const
    {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// One call of a callback, with item and data copied as text, so that checks made later do not
// depend on handles that may be freed by then. Text ends at its first zero byte. The server's
// records keep 0 in data2; in a completion data1 is the transaction's id and data2 holds its
// status flags.
struct Seen
{
    UINT type;
    UINT format;
    std::string item;
    std::string data;
    ULONG_PTR data1;
    ULONG_PTR data2;
};

// The buffer starts zeroed, so a query that writes nothing yields an empty string. 300 bytes hold
// the longest string a handle can have, 255 characters, with its end.
std::string Text(DWORD instance, HSZ hsz)
{
    char buffer[300] = {};
    DdeQueryStringA(instance, hsz, buffer, sizeof(buffer), CP_WINANSI);
    return buffer;
}

// A server of "TestSvc" with topic "Topic": items are values it holds; it records everything.
class DdemlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With APPCMD_FILTERINITS the callback is asked only about service names this instance has
        // registered, and no connect confirmations come, so the first record of a connection is
        // XTYP_CONNECT itself.
        server = std::make_unique<TestDdeInstance>(
            0,
            [this](UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                   ULONG_PTR d1,
                   ULONG_PTR d2) { return Serve(type, format, conversation, hsz1, hsz2, data, d1, d2); },
            APPCMD_FILTERINITS | CBF_FAIL_EXECUTES | CBF_SKIP_CONNECT_CONFIRMS);
        client = std::make_unique<TestDdeInstance>(
            1,
            [this](UINT type, UINT format, HCONV conversation, HSZ hsz1, HSZ hsz2, HDDEDATA data,
                   ULONG_PTR d1, ULONG_PTR d2) {
                // TRUE for data means "done" in a completion; it has no text.
                const bool text = reinterpret_cast<std::uintptr_t>(data) > 1;
                clientSeen.push_back(
                    Seen{type, format, Text(client->Id(), hsz2), text ? DataText(data).c_str() : "", d1, d2});
                // The default answer acknowledges, which a link started with XTYPF_ACKREQ needs
                // before its next value can go out.
                return clientAnswer ? clientAnswer(type) : DdeAck();
            },
            APPCMD_CLIENTONLY);
        // Both handles must be set before the first connection, because Serve compares the
        // requested topic with this one.
        service = server->Str("TestSvc");
        topic = server->Str("Topic");
        ASSERT_TRUE(DdeNameService(server->Id(), service, nullptr, DNS_REGISTER));
    }

    void TearDown() override
    {
        // The instances go before the records their callbacks write to. Left to the fixture's
        // destructor, clientSeen, serverSeen and values would be destroyed first, since members
        // die in reverse order of declaration. The client goes first, so its conversations end
        // while the server still exists.
        client.reset();
        server.reset();
    }

    // Records the call before deciding on it, so refused transactions are counted too. A null
    // result is the refusal that the client sees as a failed transaction.
    HDDEDATA Serve(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR d1, ULONG_PTR)
    {
        serverSeen.push_back(
            Seen{type, format, Text(server->Id(), hsz2), data ? DataText(data).c_str() : "", d1, 0});
        switch (type)
        {
        case XTYP_CONNECT:
            // Comparing handles is enough: texts that differ only in case share one handle, so
            // "topic" from Connect matches "Topic".
            return hsz1 == topic ? DdeYes() : nullptr;
        case XTYP_REQUEST:
        case XTYP_ADVREQ: {
            const std::string name = Text(server->Id(), hsz2);
            // The count comes before values[name] because the index operator would add an empty
            // entry for an unknown item, and later requests for it would then succeed.
            if (!values.count(name) || format != CF_TEXT_FORMAT)
                return nullptr;
            return TextData(server->Id(), hsz2, format, values[name]);
        }
        case XTYP_ADVSTART:
            // A link starts only for an item that has a value already; a poke can create that item
            // beforehand.
            return format == CF_TEXT_FORMAT && values.count(Text(server->Id(), hsz2)) ? DdeYes() : nullptr;
        case XTYP_POKE:
            if (Text(server->Id(), hsz2) == "readonly")
                return nullptr;
            // A poke adds an item that did not exist. The sender's closing zero byte is dropped
            // here, so three bytes of "42" are stored as two characters.
            values[Text(server->Id(), hsz2)] = DataText(data).c_str();
            return DdeAck();
        default:
            return nullptr;
        }
    }

    // The names are spelled in another case than the server registered them, so each connection
    // also relies on matching without regard to case.
    HCONV Connect()
    {
        return DdeConnect(client->Id(), client->Str("TESTSVC"), client->Str("topic"), nullptr);
    }

    int Count(const std::vector<Seen>& seen, UINT type) const
    {
        int count = 0;
        for (const Seen& one : seen)
            count += one.type == type ? 1 : 0;
        return count;
    }

    std::unique_ptr<TestDdeInstance> server;
    std::unique_ptr<TestDdeInstance> client;
    HSZ service = nullptr;
    HSZ topic = nullptr;
    // Tests count on these starting values, and the fixture is built anew for each test.
    std::map<std::string, std::string, NoCase> values{{"A", "1"}, {"B", "two"}};
    std::vector<Seen> serverSeen;
    std::vector<Seen> clientSeen;
    std::function<HDDEDATA(UINT type)> clientAnswer;
};
} // namespace

// Two instances share one string table, so equal texts give equal handles across them.
TEST(DdeStringTest, OneHandlePerTextWithoutRegardToCase)
{
    TestDdeInstance a(0, nullptr, APPCMD_CLIENTONLY);
    TestDdeInstance b(1, nullptr, APPCMD_CLIENTONLY);
    const HSZ first = a.Str("Kessel Temperatur");
    EXPECT_EQ(first, b.Str("KESSEL temperatur"));
    EXPECT_NE(first, a.Str("Kessel Druck"));
    EXPECT_EQ(DdeCmpStringHandles(first, b.Str("kessel TEMPERATUR")), 0);
    // Case is ignored in the order as well: by character codes "B" (66) would come before "a"
    // (97), and the result would be 1.
    EXPECT_EQ(DdeCmpStringHandles(a.Str("a"), a.Str("B")), -1);
    // The first spelling stays; a short buffer never cuts a character in half.
    char buffer[64];
    // The length excludes the closing zero byte. The second instance reads the spelling that the
    // first one entered.
    EXPECT_EQ(DdeQueryStringA(b.Id(), first, buffer, sizeof(buffer), CP_WINANSI), 17u);
    EXPECT_STREQ(buffer, "Kessel Temperatur");
    // Without a buffer the call only reports the length, which lets a caller size its buffer
    // first.
    EXPECT_EQ(DdeQueryStringA(a.Id(), first, nullptr, 0, CP_WINANSI), 17u);
    const HSZ umlaut = a.Str("Käse");
    // Three bytes leave room for two besides the closing zero. The umlaut takes two bytes in
    // UTF-8, and only one would fit after the "K", so the whole character is left out and the
    // length is 1.
    char tiny[3];
    EXPECT_EQ(DdeQueryStringA(a.Id(), umlaut, tiny, sizeof(tiny), CP_WINANSI), 1u);
    EXPECT_STREQ(tiny, "K");
    EXPECT_EQ(a.Str(""), nullptr);
    // 255 characters is the limit, so 256 give no handle at all rather than a shortened string.
    EXPECT_EQ(a.Str(std::string(256, 'x').c_str()), nullptr);
    EXPECT_TRUE(DdeFreeStringHandle(a.Id(), umlaut));
    // The instance took this handle once and has given it back, so a second release has nothing
    // left to free.
    EXPECT_FALSE(DdeFreeStringHandle(a.Id(), umlaut));
}

TEST_F(DdemlTest, SynchronousRequestsPokesAndRefusals)
{
    const HCONV conversation = Connect();
    ASSERT_NE(conversation, nullptr);
    ASSERT_GE(serverSeen.size(), 1u);
    EXPECT_EQ(serverSeen[0].type, XTYP_CONNECT);

    DWORD status = 0;
    HDDEDATA answer = DdeClientTransaction(nullptr, 0, conversation, client->Str("b"), CF_TEXT_FORMAT,
                                           XTYP_REQUEST, 5000, &status);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(DataText(answer).c_str(), "two");
    EXPECT_EQ(status & DDE_FACK, DDE_FACK);
    // The data handle of a synchronous request belongs to the caller, who has to free it.
    EXPECT_TRUE(DdeFreeDataHandle(answer));

    // No such item, and a format the server does not render: the request fails.
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, client->Str("C"), CF_TEXT_FORMAT, XTYP_REQUEST,
                                   5000, nullptr),
              nullptr);
    EXPECT_EQ(DdeGetLastError(client->Id()), DMLERR_NOTPROCESSED);
    // Item "A" exists, so here it is the format alone that makes Serve refuse.
    EXPECT_EQ(
        DdeClientTransaction(nullptr, 0, conversation, client->Str("A"), 7, XTYP_REQUEST, 5000, nullptr),
        nullptr);

    const std::string poked = "42";
    // The length 3 counts the two digits and the closing zero byte.
    EXPECT_NE(DdeClientTransaction(reinterpret_cast<const BYTE*>(poked.c_str()), 3, conversation,
                                   client->Str("A"), CF_TEXT_FORMAT, XTYP_POKE, 5000, &status),
              nullptr);
    EXPECT_EQ(values["A"], "42");
    EXPECT_EQ(DdeClientTransaction(reinterpret_cast<const BYTE*>(poked.c_str()), 3, conversation,
                                   client->Str("readonly"), CF_TEXT_FORMAT, XTYP_POKE, 5000, &status),
              nullptr);
    // Looks with count, as reading values["readonly"] would itself create the entry.
    EXPECT_EQ(values.count("readonly"), 0u);

    // Executes are refused by the server's flags, before its callback.
    const size_t before = serverSeen.size();
    // 16 bytes are the 15 characters of the command and its zero byte.
    EXPECT_EQ(DdeClientTransaction(reinterpret_cast<const BYTE*>("[FindObject(x)]"), 16, conversation,
                                   nullptr, 0, XTYP_EXECUTE, 5000, &status),
              nullptr);
    EXPECT_EQ(serverSeen.size(), before);
}

// A peer's names (items, topics) stay in the process's string table only while a transaction, a
// conversation or an advise link needs them: thousands of distinct names leave the table at its
// size once their conversations end, whatever the peer asked, poked, advised or was refused.
TEST_F(DdemlTest, APeersNamesLeaveTheStringTableWithTheirConversations)
{
    // The count may only be read while the layer's lock is held; the lambda takes it for each
    // reading and releases it before the next DDE call.
    const auto strings = [] {
        std::lock_guard lock(korvo::dde::LayerLock());
        return korvo::dde::StringCountLocked();
    };
    // Taken after SetUp, whose service and topic names are the very strings Connect asks for, so
    // connecting adds nothing to this baseline.
    const std::size_t before = strings();
    constexpr int kNames = 200;
    // The second round uses new names and must come back to the same baseline, which shows that
    // nothing piles up from one conversation to the next.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        const HCONV conversation = Connect();
        ASSERT_NE(conversation, nullptr);
        for (int i = 0; i < kNames; ++i)
        {
            const std::string name = "Item " + std::to_string(round) + "." + std::to_string(i);
            const HSZ item = client->Str(name.c_str());
            // The request has to precede the poke: it is refused because Serve does not know the
            // item yet, and the poke then creates it so that the advise link can start.
            EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT_FORMAT, XTYP_REQUEST, 5000,
                                           nullptr),
                      nullptr);
            EXPECT_NE(DdeClientTransaction(reinterpret_cast<const BYTE*>("1"), 2, conversation, item,
                                           CF_TEXT_FORMAT, XTYP_POKE, 5000, nullptr),
                      nullptr);
            // Every second item gets a link, 100 of the 200.
            if (i % 2 == 0)
            {
                EXPECT_NE(DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT_FORMAT, XTYP_ADVSTART,
                                               5000, nullptr),
                          nullptr);
            }
            // Gives up the client's own hold on the name; whatever still counts after this is held
            // by the layer.
            EXPECT_TRUE(DdeFreeStringHandle(client->Id(), item));
        }
        // The advise links hold their items while the conversation lasts; nothing else does.
        EXPECT_EQ(strings(), before + kNames / 2);
        // Topics the server refuses go with the refusal.
        for (int i = 0; i < 20; ++i)
        {
            const HSZ other = client->Str(("Topic " + std::to_string(i)).c_str());
            EXPECT_EQ(DdeConnect(client->Id(), client->Str("TESTSVC"), other, nullptr), nullptr);
            EXPECT_TRUE(DdeFreeStringHandle(client->Id(), other));
        }
        EXPECT_EQ(strings(), before + kNames / 2);
        EXPECT_TRUE(DdeDisconnect(conversation));
        // The server hears of the end only when messages are pumped. Its records are not cleared
        // between rounds, hence round + 1.
        ASSERT_TRUE(PumpUntil([&] { return Count(serverSeen, XTYP_DISCONNECT) == round + 1; }));
        // Ending the conversation stops each open link on the server: 100 stops after the first
        // round, 200 after the second.
        EXPECT_EQ(Count(serverSeen, XTYP_ADVSTOP), (round + 1) * kNames / 2);
        EXPECT_EQ(strings(), before);
    }
}

TEST_F(DdemlTest, ConnectFindsTheTopicAndSkipsTheCallersOwnService)
{
    // The service is found, but Serve turns down the topic, and the client gets the same null as
    // for an unknown service.
    EXPECT_EQ(DdeConnect(client->Id(), client->Str("TestSvc"), client->Str("Other"), nullptr), nullptr);
    EXPECT_EQ(DdeGetLastError(client->Id()), DMLERR_NO_CONV_ESTABLISHED);
    EXPECT_EQ(DdeConnect(client->Id(), client->Str("NoSuchService"), client->Str("Topic"), nullptr), nullptr);
    // An instance never connects to its own service.
    EXPECT_EQ(DdeConnect(server->Id(), service, topic, nullptr), nullptr);
    EXPECT_NE(Connect(), nullptr);
}

TEST_F(DdemlTest, AsynchronousTransactionsCompleteWithTheirIds)
{
    const HCONV conversation = Connect();
    ASSERT_NE(conversation, nullptr);
    DWORD first = 0;
    DWORD second = 0;
    DWORD abandoned = 0;
    // The call returns at once; its result is only a sign of success, and the id that the
    // completion will carry is stored in the last argument.
    ASSERT_NE(DdeClientTransaction(nullptr, 0, conversation, client->Str("A"), CF_TEXT_FORMAT, XTYP_REQUEST,
                                   TIMEOUT_ASYNC, &first),
              nullptr);
    ASSERT_NE(DdeClientTransaction(nullptr, 0, conversation, client->Str("missing"), CF_TEXT_FORMAT,
                                   XTYP_REQUEST, TIMEOUT_ASYNC, &second),
              nullptr);
    ASSERT_NE(DdeClientTransaction(reinterpret_cast<const BYTE*>("9"), 2, conversation, client->Str("B"),
                                   CF_TEXT_FORMAT, XTYP_POKE, TIMEOUT_ASYNC, &abandoned),
              nullptr);
    EXPECT_NE(first, second);
    // Abandoning drops the completion, not the work: the poke still reaches the server, which is
    // why the wait below also looks for "9" in B.
    EXPECT_TRUE(DdeAbandonTransaction(client->Id(), conversation, abandoned));
    EXPECT_FALSE(DdeAbandonTransaction(client->Id(), conversation, abandoned));
    ASSERT_TRUE(PumpUntil([&] { return Count(clientSeen, XTYP_XACT_COMPLETE) == 2 && values["B"] == "9"; }));
    // Exactly two records, so the abandoned poke reported nothing to the client.
    ASSERT_EQ(clientSeen.size(), 2u);
    EXPECT_EQ(clientSeen[0].data1, first);
    EXPECT_EQ(clientSeen[0].data, "1");
    EXPECT_STRCASEEQ(clientSeen[0].item.c_str(), "A");
    // A refused request completes too, with its own id, no data and no DDE_FACK in the status.
    EXPECT_EQ(clientSeen[1].data1, second);
    EXPECT_EQ(clientSeen[1].data, "");
    EXPECT_EQ(clientSeen[1].data2 & DDE_FACK, 0u);
}

TEST_F(DdemlTest, AdviseLinksWaitForAcknowledgementsAndSendTheNewestValue)
{
    const HCONV conversation = Connect();
    ASSERT_NE(conversation, nullptr);
    // XTYPF_ACKREQ makes the server hold back the next value until the client has acknowledged the
    // last one.
    EXPECT_NE(DdeClientTransaction(nullptr, 0, conversation, client->Str("A"), CF_TEXT_FORMAT,
                                   XTYP_ADVSTART | XTYPF_ACKREQ, 5000, nullptr),
              nullptr);
    // Refused: an unknown item, another format.
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, client->Str("Z"), CF_TEXT_FORMAT, XTYP_ADVSTART,
                                   5000, nullptr),
              nullptr);
    EXPECT_EQ(
        DdeClientTransaction(nullptr, 0, conversation, client->Str("A"), 13, XTYP_ADVSTART, 5000, nullptr),
        nullptr);

    // Three posts before the client has seen the first: the second is never sent, the third
    // goes once the first is acknowledged.
    for (const char* value : {"10", "20", "30"})
    {
        values["A"] = value;
        EXPECT_TRUE(DdePostAdvise(server->Id(), topic, server->Str("A")));
    }
    ASSERT_TRUE(PumpUntil([&] { return Count(clientSeen, XTYP_ADVDATA) == 2; }));
    // The shorter limit is expected to run out; it gives a third value the chance to turn up.
    EXPECT_FALSE(PumpUntil([&] { return Count(clientSeen, XTYP_ADVDATA) > 2; }, 200));
    EXPECT_EQ(clientSeen[0].data, "10");
    EXPECT_EQ(clientSeen[1].data, "30");
    // A value is asked for only when it is about to be sent. The callback ran for "10" and again
    // after the acknowledgement, when values already held "30", and never for "20".
    EXPECT_EQ(Count(serverSeen, XTYP_ADVREQ), 2);

    // A link without acknowledgements takes every post.
    EXPECT_NE(DdeClientTransaction(nullptr, 0, conversation, client->Str("B"), CF_TEXT_FORMAT, XTYP_ADVSTART,
                                   5000, nullptr),
              nullptr);
    // Drops the records of the first link, so that counts and indexes below concern B alone.
    clientSeen.clear();
    for (const char* value : {"x", "y"})
    {
        values["B"] = value;
        DdePostAdvise(server->Id(), topic, server->Str("B"));
    }
    ASSERT_TRUE(PumpUntil([&] { return Count(clientSeen, XTYP_ADVDATA) == 2; }));
    EXPECT_EQ(clientSeen[1].data, "y");

    // After the advise stop nothing comes.
    EXPECT_NE(DdeClientTransaction(nullptr, 0, conversation, client->Str("B"), CF_TEXT_FORMAT, XTYP_ADVSTOP,
                                   5000, nullptr),
              nullptr);
    clientSeen.clear();
    DdePostAdvise(server->Id(), topic, server->Str("B"));
    EXPECT_FALSE(PumpUntil([&] { return Count(clientSeen, XTYP_ADVDATA) > 0; }, 200));
    // Only the link on B was stopped; the one on A is still open.
    EXPECT_EQ(Count(serverSeen, XTYP_ADVSTOP), 1);
}

// A blocking call reads its answer off the conversation itself: advise data that comes on the
// same conversation while it waits still reaches the client's callback, all of it and in order.
TEST_F(DdemlTest, AdviseDataThatComesDuringRequestsArrivesInOrder)
{
    const HCONV conversation = Connect();
    ASSERT_NE(conversation, nullptr);
    ASSERT_NE(DdeClientTransaction(nullptr, 0, conversation, client->Str("B"), CF_TEXT_FORMAT, XTYP_ADVSTART,
                                   5000, nullptr),
              nullptr);
    clientSeen.clear();
    constexpr int kRounds = 40;
    // Each round posts advise data just before a request, so the data can arrive while the client
    // is waiting for the answer. The answer must still be A's "1" and not the value of B.
    for (int i = 0; i < kRounds; ++i)
    {
        values["B"] = std::to_string(i);
        ASSERT_TRUE(DdePostAdvise(server->Id(), topic, server->Str("B")));
        HDDEDATA answer = DdeClientTransaction(nullptr, 0, conversation, client->Str("A"), CF_TEXT_FORMAT,
                                               XTYP_REQUEST, 5000, nullptr);
        ASSERT_NE(answer, nullptr);
        EXPECT_STREQ(DataText(answer).c_str(), "1");
        DdeFreeDataHandle(answer);
    }
    ASSERT_TRUE(PumpUntil([&] { return Count(clientSeen, XTYP_ADVDATA) == kRounds; }));
    int next = 0;
    // The numbers must run from 0 to 39 without a gap, which a count alone would not show.
    for (const Seen& seen : clientSeen)
    {
        if (seen.type == XTYP_ADVDATA)
        {
            EXPECT_EQ(seen.data, std::to_string(next++));
        }
    }
}

TEST_F(DdemlTest, EitherSideEndingTellsTheOther)
{
    HCONV conversation = Connect();
    ASSERT_NE(conversation, nullptr);
    EXPECT_TRUE(DdeDisconnect(conversation));
    ASSERT_TRUE(PumpUntil([&] { return Count(serverSeen, XTYP_DISCONNECT) == 1; }));
    // The side that ends a conversation gets no XTYP_DISCONNECT for it; only its partner does.
    EXPECT_EQ(Count(clientSeen, XTYP_DISCONNECT), 0);
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, conversation, client->Str("A"), CF_TEXT_FORMAT, XTYP_REQUEST,
                                   100, nullptr),
              nullptr);

    conversation = Connect();
    ASSERT_NE(conversation, nullptr);
    server->End();
    ASSERT_TRUE(PumpUntil([&] { return Count(clientSeen, XTYP_DISCONNECT) == 1; }));
    // With the server gone its service name is gone too, so a new connection finds nobody.
    EXPECT_EQ(Connect(), nullptr);
}

TEST_F(DdemlTest, ABrokenMessageEndsOnlyItsOwnConversation)
{
    // Opened before the broken peers appear, so that it has to survive all of them.
    const HCONV good = Connect();
    ASSERT_NE(good, nullptr);
    // A raw peer at the server's socket: a frame longer than any message may be.
    // The server's socket file is the only one of this test's installation.
    std::vector<std::string> files;
    for (const auto& folder : std::filesystem::directory_iterator(std::getenv("XDG_RUNTIME_DIR")))
    {
        // rfind with position 0 matches only at the start, so this tests for a prefix.
        if (folder.path().filename().string().rfind("kdde-", 0) != 0)
            continue;
        for (const auto& file : std::filesystem::directory_iterator(folder.path()))
        {
            if (file.path().filename().string().rfind("s.", 0) == 0)
                files.push_back(file.path().string());
        }
    }
    ASSERT_EQ(files.size(), 1u);
    // A frame starts with four bytes of length, lowest byte first, counting the kind and the body
    // after it. The first message announces 0x7FFFFFFF bytes, the second has three bytes and the
    // third only a kind.
    for (const std::vector<BYTE>& message :
         {std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0x7F, 1}, std::vector<BYTE>{3, 0, 0, 0, 1, 1, 200},
          std::vector<BYTE>{1, 0, 0, 0, 99}})
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", files[0].c_str());
        // Connecting and writing do not need the server to run: the system queues both until
        // PumpUntil lets the server accept and read.
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
        // The receive must not block, because the server works on this same thread and could then
        // never close the socket. It gives -1 while nothing has happened and 0 once the other end
        // is closed.
        char byte;
        // The server closes it.
        ASSERT_TRUE(PumpUntil([&] { return recv(fd, &byte, 1, MSG_DONTWAIT) == 0; }));
        close(fd);
    }
    DWORD status = 0;
    HDDEDATA answer =
        DdeClientTransaction(nullptr, 0, good, client->Str("A"), CF_TEXT_FORMAT, XTYP_REQUEST, 5000, &status);
    ASSERT_NE(answer, nullptr);
    DdeFreeDataHandle(answer);
}

TEST(DdeWireTest, ReadersStayWithinTheFrame)
{
    using namespace korvo::dde;
    struct Case
    {
        const char* what;
        std::vector<BYTE> body;
        bool good;
    };
    // A name is a length byte and its characters; a format is a tag, 0 for a number of four bytes
    // or 1 for a name. The first case reads as 3, "abc", tag 0, number 1. The registered range
    // case carries 0xC001, a number that must travel by name instead.
    const std::vector<Case> cases = {
        {"a name and a number", {3, 'a', 'b', 'c', 0, 1, 0, 0, 0}, true},
        {"a name longer than what is left", {5, 'a', 'b'}, false},
        {"a name with a zero byte", {2, 'a', 0, 0, 1, 0, 0, 0}, false},
        {"a standard format number of a registered range", {3, 'a', 'b', 'c', 0, 0x01, 0xC0, 0, 0}, false},
        {"a format named by an empty name", {3, 'a', 'b', 'c', 1, 0}, false},
        {"an unknown format tag", {3, 'a', 'b', 'c', 2, 1, 0, 0, 0}, false},
        {"a byte left over", {3, 'a', 'b', 'c', 0, 1, 0, 0, 0, 9}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FrameReader reader(c.body.data(), c.body.size());
        std::string name;
        WireFormat format;
        // The order matters, as the format begins where the name ends.
        const bool read = reader.Name(name) && reader.Format(format);
        // A leftover byte shows only in Done: in the last case both reads succeed and the 9
        // remains.
        EXPECT_EQ(read && reader.Done(), c.good);
    }
    // Data beyond 16 MiB is refused by its length alone.
    const std::vector<BYTE> huge = {0x01, 0x00, 0x00, 0x01};
    // Lowest byte first, the length reads 0x01000001, which is 16777217, one more than 16 MiB.
    FrameReader reader(huge.data(), huge.size());
    const BYTE* data;
    std::size_t size;
    EXPECT_FALSE(reader.Data(data, size));

    FrameSplitter splitter;
    FrameWriter writer(Kind::Request);
    writer.Dword(7);
    writer.Format(WireFormat{1, ""});
    writer.Name("Item");
    const std::vector<BYTE> frame = writer.Finish();
    // Byte by byte, then a frame of length 0.
    Kind kind;
    std::vector<BYTE> body;
    for (BYTE b : frame)
    {
        // Asked before each byte is fed, so the last refusal comes with a single byte missing.
        EXPECT_FALSE(splitter.Next(kind, body));
        splitter.Feed(&b, 1);
    }
    ASSERT_TRUE(splitter.Next(kind, body));
    EXPECT_EQ(kind, Kind::Request);
    // The five bytes not in the body are the four of the length and the one of the kind.
    EXPECT_EQ(body.size(), frame.size() - 5);
    const BYTE empty[4] = {};
    splitter.Feed(empty, 4);
    EXPECT_FALSE(splitter.Next(kind, body));
    // A length of 0 leaves no room even for the kind, so the splitter reports an error instead of
    // waiting for more bytes.
    EXPECT_TRUE(splitter.Malformed());
}
