// The client of a data server against a scripted server on the test's thread: the hand-shake
// with its bytes, block images (a failed block, an image too short to hold its status, one
// longer than the block), write records with their masks, the keep-alive, and the time-out of a
// write that drops the conversation.
#include "korvo/comm/dde/DdeDbsClient.h"
#include "korvo/comm/dde/DdeDbsClientTag.h"
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/model/SysDescription.h"
#include "tests/korvo/comm/CommTestProject.h"
#include "tests/korvo/comm/dde/ScriptedDdeServer.h"
#include "tests/support/LogCapture.h"

#include "platform/ui/Clipboard.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvo::test;

namespace
{
// Puts the status in front of the block's bytes as four bytes, lowest first: Image(7, {8, 8})
// gives 7, 0, 0, 0, 8, 8.
std::vector<BYTE> Image(DWORD status, const std::vector<BYTE>& bytes)
{
    std::vector<BYTE> image = {static_cast<BYTE>(status), static_cast<BYTE>(status >> 8),
                               static_cast<BYTE>(status >> 16), static_cast<BYTE>(status >> 24)};
    image.insert(image.end(), bytes.begin(), bytes.end());
    return image;
}

// Client and scripted server share the test's thread, so the server answers only while the test
// pumps, and time passes for the client through project.Advance. A test chooses between Cycle,
// which pumps until the answers are in, and a bare Process, which leaves the server silent.
class DdeDbsClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registering a name again gives the same number, so these values can be compared with the
        // formats the server sees.
        initFormat = ::RegisterClipboardFormat("NKorvo_DDE_init");
        writeFormat = ::RegisterClipboardFormat("NKorvo_DDE_wr");
        CStation& station = project.m_station;
        station.StAttr1 = 1;
        station.StAttr2 = 2;
        // Two different bytes, so the init record also shows the byte order: 3 comes before 1.
        station.StAttr3 = 0x0103;
        station.StAttr4 = 4;
        block = project.m_block;
        block->BuffAttr1 = 5;
        block->BuffAttr2 = 6;
        // Six bytes of payload, although the incoming image reads back as eight, the last two
        // staying zero.
        block->BufferSize = 6;
        // Needs more than 16 bits; the init record carries only the low part, 0x2345.
        block->Period = 0x12345;
        block->AllocateBuffers();
        first = project.Add("First", kValueLong, 1);
        first->Offset = 0;
        second = project.Add("Second", kValueLong, 1);
        // Leaves bytes 1 and 2 between the variables unused, so a write's mask must show gaps
        // there.
        second->Offset = 3;
        description.SetKind(SysDescription::kBlockServer);
        description.SetVariantText(SysDescription::kVariantServer, 0, "DataSrv");
        server.SetText("HowDoYouDo", "fine");
    }
    // The client goes first, while the project, the server and the description it was given still
    // exist.
    void TearDown() override { client.reset(); }

    // The conversation is already open when this returns, but the hand-shake still needs calls of
    // Process.
    void Start()
    {
        client = std::make_unique<CDdeDbsClient>(&description);
        client->AddBlock(block);
    }
    CDdeDbsClientTag* Item() { return static_cast<CDdeDbsClientTag*>(block->GetLink()); }
    // Waits until neither the block's item nor a protocol exchange has a transaction under way.
    // The item may be null, which counts as settled.
    bool Settle()
    {
        return PumpUntil([&] {
            if (Item() && Item()->m_transactionPending)
                return false;
            for (CDdeClientTag* exchange : client->m_protocolItems)
            {
                if (exchange->m_transactionPending)
                    return false;
            }
            return true;
        });
    }
    // The clock moves before Process so that time-outs are judged at the new time. Process runs
    // once, so one call makes at most one step before the answers are awaited.
    void Cycle(DWORD milliseconds = 0)
    {
        project.Advance(milliseconds);
        client->Process();
        ASSERT_TRUE(Settle());
    }
    // Through the hand-shake to the running state.
    void Run()
    {
        // The limit of six makes a stuck hand-shake fail at the check below instead of looping for
        // ever.
        for (int i = 0; i < 6 && client->m_protocolState != CDdeDbsClient::kRunning; ++i)
            Cycle();
        ASSERT_EQ(client->m_protocolState, CDdeDbsClient::kRunning);
    }
    void Send(const std::vector<BYTE>& image)
    {
        server.Set("Plant - Main", initFormat, image);
        // Used as the sign of arrival: cleared before the post so that the wait cannot be
        // satisfied by an earlier image, and cleared again afterwards.
        Item()->m_applyPending = FALSE;
        server.Post("Plant - Main");
        ASSERT_TRUE(PumpUntil([&] { return Item()->m_applyPending; }));
        Item()->m_applyPending = FALSE;
    }

    CommTestProject project;
    LogCapture log;
    ScriptedDdeServer server{2, "DataSrv", "valdex"};
    // The client gets this object's address, so it has to outlive the client.
    SysDescription description;
    CDbs* block = nullptr;
    CPMaker* first = nullptr;
    CPMaker* second = nullptr;
    std::unique_ptr<CDdeDbsClient> client;
    UINT initFormat = 0;
    UINT writeFormat = 0;
};
} // namespace

TEST_F(DdeDbsClientTest, TheHandShakeInOrderWithItsBytes)
{
    Start();
    ASSERT_NE(client->m_hConv, nullptr);
    // DDE gives equal strings the same handle within one instance, so comparing handles compares
    // the names.
    EXPECT_EQ(Item()->m_hszItem, DdeCreateStringHandleA(GetDdeInstance(), "Plant - Main", CP_WINANSI));
    Run();
    std::vector<std::pair<UINT, std::string>> order;
    for (const auto& seen : server.seen)
        order.emplace_back(seen.type, seen.item);
    const std::vector<std::pair<UINT, std::string>> expected = {{XTYP_POKE, "ComputerName"},
                                                                {XTYP_POKE, "Plant - Main"},
                                                                {XTYP_ADVSTART, "Plant - Main"},
                                                                {XTYP_POKE, "StartTransfer"}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(server.seen[0].format, static_cast<UINT>(CF_TEXT));
    // The text is sent with its closing zero, unlike "START" below, which is sent as five bare
    // bytes.
    EXPECT_EQ(server.seen[0].data, (std::vector<BYTE>{'P', 'L', 'A', 'N', 'T', '7', ' ', '*', 0}));
    EXPECT_EQ(server.seen[1].format, initFormat);
    // Nine 16-bit words, low byte first: the four station attributes, the two block attributes,
    // the size 6, then 0x2345 from the period 0x12345, and a zero word.
    EXPECT_EQ(server.seen[1].data,
              (std::vector<BYTE>{1, 0, 2, 0, 3, 1, 4, 0, 5, 0, 6, 0, 6, 0, 0x45, 0x23, 0, 0}));
    EXPECT_EQ(server.seen[2].format, initFormat);
    EXPECT_EQ(server.seen[3].format, static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(server.seen[3].data, (std::vector<BYTE>{'S', 'T', 'A', 'R', 'T'}));
    EXPECT_TRUE(client->m_dataArrived);
    EXPECT_TRUE(client->m_protocolItems.empty());
}

TEST_F(DdeDbsClientTest, TheComputerNameAsTheDataServerHearsIt)
{
    struct Case
    {
        const char* name;
        BOOL network;
        const char* heard;
    };
    // Without the network option " *" follows the name, an empty name becomes "NoName", and the 34
    // characters of the last case are cut to 29.
    const Case cases[] = {
        {"PLANT7", FALSE, "PLANT7 *"},
        {"PLANT7", TRUE, "PLANT7"},
        {"", FALSE, "NoName *"},
        {"", TRUE, "NoName"},
        {"A234567890123456789012345678901234", TRUE, "A2345678901234567890123456789"},
    };
    // One client serves all cases, because the text is built from the current project and
    // description at each call.
    Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.heard);
        project.m_computerName = c.name;
        description.SetNetworkOption(0, c.network);
        description.SetVariantNet(0, c.network);
        EXPECT_STREQ(client->ComputerNameText(), c.heard);
    }
}

TEST_F(DdeDbsClientTest, ImagesFillTheInputAndAFailedBlockKeepsItsOldOne)
{
    Start();
    Run();
    Send(Image(1, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(block->IncomingImage(), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 0, 0}));
    // Masking both flags also proves that the failed flag is clear.
    EXPECT_EQ(block->GetRunFlags() & (CDbs::kRunNewData | CDbs::kRunFailed), CDbs::kRunNewData);

    struct Case
    {
        const char* what;
        std::vector<BYTE> data;
        bool failed;
        std::vector<BYTE> input;
    };
    // The cases run in order on one block, so each expected input builds on the one before. A
    // failed image changes nothing, the short one replaces only its two bytes and leaves 3, 4, 5,
    // 6, and the long one is cut at the block's six bytes. Any status here but 0 counts as valid,
    // as 7 shows.
    const Case cases[] = {
        {"status 0", Image(0, {9, 9, 9, 9, 9, 9}), true, {1, 2, 3, 4, 5, 6, 0, 0}},
        {"only part of a status", {1, 0}, true, {1, 2, 3, 4, 5, 6, 0, 0}},
        {"shorter than the block", Image(7, {8, 8}), false, {8, 8, 3, 4, 5, 6, 0, 0}},
        {"longer than the block",
         Image(1, {10, 11, 12, 13, 14, 15, 16, 17, 18}),
         false,
         {10, 11, 12, 13, 14, 15, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Send(c.data);
        EXPECT_EQ(block->IncomingImage(), c.input);
        EXPECT_EQ((block->GetRunFlags() & CDbs::kRunFailed) != 0, c.failed);
        EXPECT_EQ((block->GetRunFlags() & CDbs::kRunNewData) != 0, !c.failed);
    }
}

TEST_F(DdeDbsClientTest, WritesOfOneCycleTravelInOneRecordWithTheirMask)
{
    Start();
    Run();
    Send(Image(1, {0, 0, 0, 0, 0, 0}));
    block->ProcessCycle(GetCurrentCycleTime());
    // Both writes happen before the next Process, so they only mark bytes as waiting and then
    // leave together.
    first->WriteLong(0x11);
    second->WriteLong(0x22);
    EXPECT_EQ(Item()->GetFlags() & CDdeClientTag::kWritePending, CDdeClientTag::kWritePending);
    Cycle();
    // One of the two pokes is the init record of the hand-shake, so the two writes made a single
    // record.
    ASSERT_EQ(server.Count(XTYP_POKE, "Plant - Main"), 2);
    const ScriptedDdeServer::Seen& write = server.seen.back();
    EXPECT_EQ(write.format, writeFormat);
    // Six data bytes, six mask bytes, then ten bytes of 0xBB. The mask is 0xFF only at offsets 0
    // and 3, the bytes that were written.
    EXPECT_EQ(write.data, (std::vector<BYTE>{0x11, 0,    0,    0x22, 0,    0,    0xFF, 0,    0,    0xFF, 0, 0,
                                             0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB}));
    // Answered: nothing is in flight or waiting any more.
    EXPECT_EQ(block->HoldMask1(), std::vector<BYTE>(8, 0));
    EXPECT_EQ(block->HoldMask2(), std::vector<BYTE>(8, 0));
    EXPECT_EQ(Item()->GetFlags() & (CDdeClientTag::kWritePending | CDdeClientTag::kWriteInProgress), 0);

    // A failed block sends no writes until a valid image comes.
    Send(Image(0, {}));
    first->WriteLong(0x33);
    Cycle();
    // The write is held back, not lost: it goes out as the third poke once a valid image has
    // arrived.
    EXPECT_EQ(server.Count(XTYP_POKE, "Plant - Main"), 2);
    Send(Image(1, {0x11, 0, 0, 0x22, 0, 0}));
    Cycle();
    EXPECT_EQ(server.Count(XTYP_POKE, "Plant - Main"), 3);
}

TEST_F(DdeDbsClientTest, AnIdleConversationIsProbedAndEndsWhenTheProbeGoesUnanswered)
{
    Start();
    Run();
    // Exactly 30000 ms is still within the limit; the probe goes out one millisecond later.
    Cycle(30000);
    EXPECT_EQ(server.Count(XTYP_REQUEST, "HowDoYouDo"), 0);
    Cycle(1);
    EXPECT_EQ(server.Count(XTYP_REQUEST, "HowDoYouDo"), 1);
    Cycle();
    EXPECT_TRUE(client->m_protocolItems.empty());
    // Image traffic counts as activity.
    Cycle(20000);
    // An image with a status but no block bytes is enough to restart the idle time. The next check
    // comes 40000 ms after the last one but only 20000 ms after this image, so no probe is sent.
    Send(Image(1, {}));
    Cycle(20000);
    EXPECT_EQ(server.Count(XTYP_REQUEST, "HowDoYouDo"), 1);
    // The next probe is not answered within 30000 ms (the server does not run while the test
    // does not pump): the conversation ends.
    project.Advance(10001);
    // Now 20000 + 10001 = 30001 ms have passed since the image, so the probe goes out. Process is
    // called directly because Cycle would pump and let the server answer.
    client->Process();
    ASSERT_EQ(client->m_protocolItems.size(), 1u);
    project.Advance(30000);
    client->Process();
    EXPECT_NE(client->m_hConv, nullptr);
    project.Advance(1);
    client->Process();
    EXPECT_EQ(client->m_hConv, nullptr);
    EXPECT_TRUE(client->m_protocolItems.empty());
    // 30001 ms after the probe: connected again, the hand-shake starts over.
    client->Process();
    EXPECT_NE(client->m_hConv, nullptr);
    EXPECT_EQ(client->m_protocolState, CDdeDbsClient::kConnected);
}

TEST_F(DdeDbsClientTest, AWriteUnansweredIsMergedBackAndSentAfterTheNextHandShake)
{
    Start();
    Run();
    Send(Image(1, {0, 0, 0, 0, 0, 0}));
    block->ProcessCycle(GetCurrentCycleTime());
    first->WriteLong(0x44);
    // The write goes out and the server stays silent.
    client->Process();
    // The first mask marks bytes that are in flight, the second those still waiting; sending moved
    // this byte from the second to the first.
    EXPECT_EQ(block->HoldMask1()[0], 0xFF);
    EXPECT_EQ(block->HoldMask2()[0], 0x00);
    // Written while the first record is unanswered, so it can only wait in the second mask.
    second->WriteLong(0x55);
    project.Advance(30001);
    client->Process();
    EXPECT_EQ(client->m_hConv, nullptr);
    EXPECT_NE(log.Text().find("Post timeout: "), std::string::npos);
    // Both the unconfirmed byte and the newer one wait.
    EXPECT_EQ(block->HoldMask2(), (std::vector<BYTE>{0xFF, 0, 0, 0xFF, 0, 0, 0, 0}));
    EXPECT_TRUE(block->GetRunFlags() & CDbs::kRunFailed);
    // The init record and the unanswered write have reached the server.
    ASSERT_TRUE(PumpUntil([&] { return server.Count(XTYP_POKE, "Plant - Main") >= 2; }));
    // Counted only after the late write has been delivered, so that it cannot be mistaken for one
    // sent after the reconnect.
    const int writes = server.Count(XTYP_POKE, "Plant - Main");

    Cycle(30001);
    ASSERT_NE(client->m_hConv, nullptr);
    Run();
    // The time-out left the block marked as failed, and a failed block sends nothing until a valid
    // image comes.
    Send(Image(1, {0, 0, 0, 0, 0, 0}));
    Cycle();
    ASSERT_EQ(server.Count(XTYP_POKE, "Plant - Main"), writes + 2); // the init record, the write
    const std::vector<BYTE>& record = server.seen.back().data;
    // Six data bytes and six mask bytes: the unconfirmed 0x44 and the later 0x55 travel together.
    // The filler behind them is not compared.
    EXPECT_EQ(std::vector<BYTE>(record.begin(), record.begin() + 12),
              (std::vector<BYTE>{0x44, 0, 0, 0x55, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0}));
}

TEST_F(DdeDbsClientTest, ARefusedNameOrStartEndsTheConversation)
{
    // The first and the last step of the hand-shake, so a refusal is tried at both ends.
    for (const char* refused : {"ComputerName", "StartTransfer"})
    {
        SCOPED_TRACE(refused);
        // Replaces the list, so "ComputerName" is accepted again in the second round.
        server.refusePokeItems = {refused};
        Start();
        // Stops as soon as the conversation is gone, because further cycles would move on towards
        // the next attempt.
        for (int i = 0; i < 6 && client->m_hConv; ++i)
            Cycle();
        EXPECT_EQ(client->m_hConv, nullptr);
        EXPECT_NE(client->m_protocolState, CDdeDbsClient::kRunning);
        // The next attempt waits its 30000 ms and starts over.
        Cycle(30001);
        EXPECT_NE(client->m_hConv, nullptr);
        EXPECT_EQ(client->m_protocolState, CDdeDbsClient::kConnected);
        // Start would build the new client before the assignment destroyed the old one, so the old
        // one is released here first.
        client.reset();
        project.Advance(1);
    }
}
