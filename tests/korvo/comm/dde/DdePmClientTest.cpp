// A DDE station's client against a scripted server on the test's thread, with the manual
// clock: format fall-back, advise links and polling, probes of a silent conversation and its
// end, the retry of a failed item, variants, the server program, the expiry rules when the
// conversation is lost, received data in the variables' value types, and writes.
#include "korvo/comm/dde/DdePmClient.h"
#include "korvo/comm/dde/DdePartner.h"
#include "korvo/comm/dde/DdePmClientTag.h"
#include "korvo/comm/dde/DdeValues.h"
#include "korvo/model/SysDescription.h"
#include "tests/korvo/comm/CommTestProject.h"
#include "tests/korvo/comm/dde/ScriptedDdeServer.h"
#include "tests/support/LogCapture.h"

#include "platform/base/Path.h"
#include "platform/ui/Clipboard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

using namespace korvo::comm;
using namespace korvo::test;

namespace
{
constexpr WORD kFailure = 0x318;

std::vector<BYTE> Record(WORD quality, const DdeValue& value, LONG time)
{
    return BuildValueRecord(true, quality, value, time);
}

DdeValue LongValue(LONG value)
{
    DdeValue v;
    v.longValue = value;
    return v;
}

DdeValue FloatValue(float value)
{
    DdeValue v;
    v.kind = kKindFloat;
    v.floatValue = value;
    return v;
}

class DdePmClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        description.SetKind(SysDescription::kDdeServer);
        description.SetVariantText(SysDescription::kVariantServer, 0, "ScriptSrv");
        description.SetVariantText(SysDescription::kVariantTopic, 0, "Data");
        full = ::RegisterClipboardFormat("KORVO - OpcParameterFull");
    }
    void TearDown() override { client.reset(); }

    // A variable of the DDE station; `item` is its DDE item name (its own name when none).
    CPMaker* Variable(const char* name, int type, const char* item = nullptr)
    {
        CPMaker* variable = project.Add(name, type, 128);
        if (item)
            variable->SetText(kDDEItemName, item);
        variables.push_back(variable);
        return variable;
    }
    void Start()
    {
        client = std::make_unique<CDdePmClient>(&description);
        for (CPMaker* variable : variables)
            client->AddVariable(variable);
    }
    CDdePmClientTag* Item(const char* name)
    {
        CDdeClientTag* tag = nullptr;
        client->FindTag(DdeCreateStringHandleA(GetDdeInstance(), name, CP_WINANSI), tag);
        return static_cast<CDdePmClientTag*>(tag);
    }
    // Whatever the client's items asked is answered (the server runs while the thread pumps).
    bool Settle()
    {
        return PumpUntil([&] {
            for (auto& [handle, item] : client->m_items)
            {
                if (item->m_transactionPending)
                    return false;
            }
            return true;
        });
    }
    // One run cycle after `milliseconds`, with its transactions answered.
    void Cycle(DWORD milliseconds = 0)
    {
        project.Advance(milliseconds);
        client->Process();
        ASSERT_TRUE(Settle());
    }
    // Cycles until every item is linked or polled.
    void Link()
    {
        for (int i = 0; i < 6; ++i)
            Cycle();
    }

    CommTestProject project;
    LogCapture log;
    ScriptedDdeServer server{2, "ScriptSrv", "Data"};
    SysDescription description;
    std::vector<CPMaker*> variables;
    std::unique_ptr<CDdePmClient> client;
    UINT full = 0;
};
} // namespace

TEST_F(DdePmClientTest, AFullRecordRefusedFallsBackToTextForVariablesSharingAnItem)
{
    CPMaker* number = Variable("LevelNumber", kValueLong, "Level");
    CPMaker* text = Variable("LevelText", kValueText, "Level");
    server.refuseRequests = {full};
    server.SetText("Level", "12");
    Start();
    ASSERT_NE(client->m_hConv, nullptr);
    ASSERT_EQ(client->m_items.size(), 1u);
    EXPECT_EQ(number->GetStoredQuality(), kFailure);
    Link();
    ASSERT_GE(server.seen.size(), 3u);
    EXPECT_EQ(server.seen[0].type, XTYP_REQUEST);
    EXPECT_EQ(server.seen[0].format, full);
    EXPECT_EQ(server.seen[1].type, XTYP_REQUEST);
    EXPECT_EQ(server.seen[1].format, static_cast<UINT>(CF_TEXT));
    EXPECT_EQ(server.seen[2].type, static_cast<UINT>(XTYP_ADVSTART));
    EXPECT_EQ(Item("Level")->m_state, CDdeClientTag::kLinked);
    EXPECT_EQ(number->GetLong(), 12);
    EXPECT_STREQ(text->GetValueText(), "12");
    EXPECT_EQ(number->GetQuality(), 0xC0);
    EXPECT_EQ(number->GetValueTime(), GetCurrentCycleTime());

    server.SetText("Level", "13,5 m");
    server.Post("Level");
    ASSERT_TRUE(PumpUntil([&] { return Item("Level")->m_applyPending; }));
    Cycle();
    EXPECT_EQ(number->GetLong(), 13);
    EXPECT_STREQ(text->GetValueText(), "13,5 m");

    // Text that holds no number: the long is invalid with value 0, the text takes it.
    server.SetText("Level", "X");
    server.Post("Level");
    ASSERT_TRUE(PumpUntil([&] { return Item("Level")->m_applyPending; }));
    Cycle();
    EXPECT_EQ(number->GetLong(), 0);
    EXPECT_EQ(number->GetStoredQuality(), 0);
    EXPECT_STREQ(text->GetValueText(), "X");
}

TEST_F(DdePmClientTest, ARefusedAdviseMeansPollingAfterEachSilence)
{
    CPMaker* count = Variable("Count", kValueLong);
    CPMaker* countText = Variable("CountText", kValueText, "Count");
    CPMaker* speed = Variable("Speed", kValueLong);
    server.refuseAdvises = {full};
    server.Set("Count", full, Record(0xC0, LongValue(7), 1234));
    // 1e10 has no long.
    server.Set("Speed", full, Record(0xC0, FloatValue(1e10f), 1234));
    Start();
    Link();
    EXPECT_EQ(Item("Count")->m_state, CDdeClientTag::kPolled);
    EXPECT_EQ(count->GetLong(), 7);
    EXPECT_STREQ(countText->GetValueText(), "7");
    EXPECT_EQ(count->GetValueTime(), 1234);
    EXPECT_EQ(speed->GetLong(), 0);
    EXPECT_EQ(speed->GetStoredQuality(), 0);

    const int requests = server.Count(XTYP_REQUEST);
    Cycle(29000);
    EXPECT_EQ(server.Count(XTYP_REQUEST), requests);
    // Every polled item asks once the conversation was silent for 30000 ms.
    server.Set("Count", full, Record(0xC0, LongValue(8), 1300));
    Cycle(1001);
    EXPECT_EQ(server.Count(XTYP_REQUEST), requests + 2);
    Cycle();
    EXPECT_EQ(count->GetLong(), 8);
    Cycle(1000);
    EXPECT_EQ(server.Count(XTYP_REQUEST), requests + 2);
}

TEST_F(DdePmClientTest, AnItemRefusedEverywhereStillTriesTheAdviseAndIsNotSupported)
{
    CPMaker* value = Variable("Value", kValueLong);
    Variable("Other", kValueLong);
    // The server has Other in the full record, Value in no format, and no links in text.
    server.Set("Other", full, Record(0xC0, LongValue(1), 0));
    server.refuseAdvises = {CF_TEXT};
    Start();
    Link();
    EXPECT_EQ(server.Count(XTYP_REQUEST, "Value"), 2);
    EXPECT_EQ(server.Count(XTYP_ADVSTART, "Value"), 1);
    EXPECT_EQ(Item("Value")->m_state, CDdeClientTag::kNotSupported);
    EXPECT_EQ(value->GetStoredQuality(), kFailure);
    EXPECT_NE(log.Text().find("Requested item doesn't supported: "), std::string::npos);
    EXPECT_NE(log.Text().find("Advised item doesn't supported: "), std::string::npos);
    // A not-supported item does not count as failed: the conversation stays.
    Cycle(1000);
    EXPECT_NE(client->m_hConv, nullptr);
}

TEST_F(DdePmClientTest, ASilentLinkIsProbedOnceThenTheConversationIsDropped)
{
    CPMaker* a = Variable("A", kValueLong);
    CPMaker* b = Variable("B", kValueLong);
    server.Set("A", full, Record(0xC0, LongValue(1), 0));
    server.Set("B", full, Record(0xC0, LongValue(2), 0));
    Start();
    Link();
    ASSERT_EQ(Item("A")->m_state, CDdeClientTag::kLinked);
    const int requests = server.Count(XTYP_REQUEST);
    // 30001 ms without traffic: one probe for both links, which the server never answers.
    project.Advance(30001);
    client->Process();
    const int probing = (Item("A")->m_subState == CDdeClientTag::kRequestPending ? 1 : 0) +
                        (Item("B")->m_subState == CDdeClientTag::kRequestPending ? 1 : 0);
    EXPECT_EQ(probing, 1);
    project.Advance(30001);
    client->Process();
    EXPECT_EQ(client->m_hConv, nullptr);
    EXPECT_EQ(GetDdeConversationCount(), 0);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Data gap: "), std::string::npos);
    EXPECT_NE(text.find("Request timeout: "), std::string::npos);
    EXPECT_NE(text.find("All items invalidated: "), std::string::npos);
    // The probe reached the server, and its late answer goes nowhere.
    ASSERT_TRUE(PumpUntil([&] { return server.Count(XTYP_REQUEST) >= requests + 1; }));
    EXPECT_EQ(server.Count(XTYP_REQUEST), requests + 1);
    // The next cycle shows the failure, keeping the values, and connects again: the last
    // attempt (the probe) was more than 30000 ms ago.
    client->Process();
    EXPECT_EQ(a->GetStoredQuality(), kFailure);
    EXPECT_EQ(a->GetLong(), 1);
    EXPECT_EQ(b->GetStoredQuality(), kFailure);
    ASSERT_NE(client->m_hConv, nullptr);
    ASSERT_TRUE(Settle());
    Link();
    EXPECT_EQ(Item("A")->m_state, CDdeClientTag::kLinked);
    EXPECT_EQ(a->GetStoredQuality(), 0xC0);
}

TEST_F(DdePmClientTest, AFailedItemIsRetriedTwoMinutesAfterItsLastData)
{
    Variable("A", kValueLong);
    server.Set("A", full, Record(0xC0, LongValue(1), 0));
    server.Set("Late", full, Record(0xC0, LongValue(5), 0));
    Start();
    Link();
    // An item that joins and whose first request is not answered in time fails alone.
    CPMaker* late = project.Add("Late", kValueLong, 128);
    client->AddVariable(late);
    client->Process();
    project.Advance(30001);
    client->Process();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Item("Late")->m_state, CDdeClientTag::kFailed);
    EXPECT_NE(log.Text().find("First request timeout: "), std::string::npos);
    EXPECT_NE(client->m_hConv, nullptr);
    const int requests = server.Count(XTYP_REQUEST, "Late");
    Cycle(60000);
    EXPECT_EQ(Item("Late")->m_state, CDdeClientTag::kFailed);
    EXPECT_EQ(late->GetStoredQuality(), kFailure);
    Cycle(30000);
    EXPECT_NE(log.Text().find("Try to reconnect: "), std::string::npos);
    Cycle();
    EXPECT_EQ(server.Count(XTYP_REQUEST, "Late"), requests + 1);
    Link();
    EXPECT_EQ(late->GetLong(), 5);
}

TEST_F(DdePmClientTest, VariantsSwitchOnFailedAttemptsAndOnSelection)
{
    description.SetVariantCount(2);
    description.SetVariantText(SysDescription::kVariantServer, 0, "Missing");
    description.SetVariantText(SysDescription::kVariantTopic, 0, "Data");
    description.SetVariantText(SysDescription::kVariantServer, 1, "ScriptSrv");
    description.SetVariantText(SysDescription::kVariantTopic, 1, "Data");
    Variable("A", kValueLong);
    server.Set("A", full, Record(0xC0, LongValue(1), 0));
    Start();
    EXPECT_EQ(client->m_hConv, nullptr);
    EXPECT_EQ(description.GetCurrentVariant(), 1);
    Cycle(29999);
    EXPECT_EQ(client->m_hConv, nullptr);
    Cycle(2);
    ASSERT_NE(client->m_hConv, nullptr);
    EXPECT_EQ(description.GetDdeLink(), client.get());
    EXPECT_TRUE(description.IsConnected());

    // Selecting a variant disconnects without switching on its own and connects at the next
    // cycle; the missing server then moves the automatic switch on.
    description.SelectVariant(0);
    EXPECT_EQ(client->m_hConv, nullptr);
    EXPECT_EQ(description.GetCurrentVariant(), 0);
    Cycle();
    EXPECT_EQ(client->m_hConv, nullptr);
    EXPECT_EQ(description.GetCurrentVariant(), 1);

    // Without the automatic switch the variant stays.
    description.ServerSwitchAuto = 0;
    description.SelectVariant(0);
    Cycle();
    EXPECT_EQ(description.GetCurrentVariant(), 0);
}

TEST_F(DdePmClientTest, TheServerProgramStartsByItsAbsolutePathForALocalVariantOnly)
{
    Variable("A", kValueLong);
    description.SetVariantText(SysDescription::kVariantServer, 0, "LaterSrv");
    const std::string folder = NewTestFolder();
    const std::string script = folder + "/serve.sh";
    WriteText(script, std::string("#!/bin/sh\necho started >> '") + folder + "/starts'\nexec '" +
                          KORVO_BIN_DIR + "/korvo_dde_peer' LaterSrv Data\n");
    chmod(script.c_str(), 0755);
    description.SetVariantText(SysDescription::kVariantEXE, 0, SystemPath(script));
    Start();
    ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(folder + "/starts"); }));
    // It serves soon; the next attempt comes 30000 ms later and finds it, without a second start.
    for (int attempt = 0; attempt < 100 && !client->m_hConv; ++attempt)
    {
        project.Advance(30001);
        client->Process();
        PumpUntil([] { return false; }, 50);
    }
    ASSERT_NE(client->m_hConv, nullptr);
    EXPECT_EQ(ReadText(folder + "/starts"), "started\n");
    EXPECT_NE(DdeClientTransaction(reinterpret_cast<const BYTE*>("quit"), 5, client->m_hConv, nullptr, 0,
                                   XTYP_EXECUTE, 10000, nullptr),
              nullptr);
    client.reset();

    // What is not started: a relative path, a file that may not run, any network variant.
    struct Case
    {
        const char* what;
        CString program;
        BOOL network;
        const char* logged;
    };
    WriteText(folder + "/plain", "#!/bin/sh\n");
    chmod((folder + "/plain").c_str(), 0644);
    const Case cases[] = {
        {"relative", "korvo_dde_peer", FALSE, "is not an absolute path"},
        {"not executable", SystemPath(folder + "/plain"), FALSE, "does not exist or may not be run"},
        {"missing", SystemPath(folder + "/missing"), FALSE, "does not exist or may not be run"},
        {"network", SystemPath(script), TRUE, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        description.SetVariantText(SysDescription::kVariantEXE, 0, c.program);
        description.SetVariantText(SysDescription::kVariantServer, 0, "NeverSrv");
        description.SetVariantText(SysDescription::kVariantComputer, 0, "nowhere.invalid");
        description.SetNetworkOption(0, c.network);
        description.SetVariantNet(0, c.network);
        const auto mentions = [&] {
            const std::string text = log.Text();
            int count = 0;
            for (std::size_t at = text.find("server program"); at != std::string::npos;
                 at = text.find("server program", at + 1))
                ++count;
            return count;
        };
        const int before = mentions();
        client = std::make_unique<CDdePmClient>(&description);
        EXPECT_EQ(client->m_hConv, nullptr);
        EXPECT_EQ(mentions(), before + (c.logged ? 1 : 0));
        if (c.logged)
        {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos) << log.Text();
        }
        client.reset();
    }
    EXPECT_EQ(ReadText(folder + "/starts"), "started\n");
}

TEST_F(DdePmClientTest, ALostConversationFollowsTheBlocksExpiry)
{
    struct Case
    {
        const char* what;
        LONG expiry;
        bool fullFormat;
        bool keepsQuality;
        LONG time; // -2: the cycle's time at the loss
    };
    const Case cases[] = {
        {"never", CDbs::kExpireNever, true, true, 1000},
        {"at once", 0, true, false, -2},
        {"later, full records", 60, true, false, -3},
        {"later, text", 60, false, false, -2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedDdeServer local(3, "LossSrv", "Data");
        description.SetVariantText(SysDescription::kVariantServer, 0, "LossSrv");
        project.m_block->ExpireTime = c.expiry;
        CPMaker* value = project.Add(c.what, kValueLong, 128);
        value->SetText(kDDEItemName, "V");
        if (c.fullFormat)
            local.Set("V", full, Record(0xC0, LongValue(42), 1000));
        else
            local.SetText("V", "42");
        local.refuseRequests = c.fullFormat ? std::set<UINT>{} : std::set<UINT>{full};
        client = std::make_unique<CDdePmClient>(&description);
        client->AddVariable(value);
        Link();
        ASSERT_EQ(value->GetLong(), 42);
        ASSERT_EQ(value->GetStoredQuality(), 0xC0);
        const LONG newest = project.m_block->GetNewestChangeTime();
        // The server ends; the next cycle stores the failure.
        local.End();
        ASSERT_TRUE(PumpUntil([&] { return client->m_hConv == nullptr; }));
        SetCurrentCycleTime(GetCurrentCycleTime() + 10);
        client->Process();
        EXPECT_EQ(value->GetLong(), 42);
        EXPECT_EQ(value->GetStoredQuality(), c.keepsQuality ? 0xC0 : kFailure);
        const LONG expected = c.time == -2   ? GetCurrentCycleTime()
                              : c.time == -3 ? newest + c.expiry
                                             : c.time;
        EXPECT_EQ(value->GetLastChange(), expected);
        client.reset();
    }
}

TEST_F(DdePmClientTest, WritesArePokedAndARefusedPokeStopsThem)
{
    CPMaker* set = Variable("Setpoint", kValueFloat, "SP");
    CPMaker* shown = Variable("Shown", kValueText, "SP");
    // Good, with the flag of a held value (0x100).
    server.Set("SP", full, Record(0x1C0, FloatValue(1.5f), 100));
    Start();
    Link();
    EXPECT_FLOAT_EQ(set->GetFloat(), 1.5f);
    EXPECT_EQ(set->GetStoredQuality(), 0x1C0);

    // The variable shows a held quality (0x100): the write shows at once on the item's other
    // variable, before the server answers.
    set->WriteFloat(2.5f);
    EXPECT_TRUE(Item("SP")->m_flags & CDdeClientTag::kWritePending);
    // Data that arrives while the write waits is ignored.
    server.Set("SP", full, Record(0xC0, FloatValue(9.0f), 200));
    project.Advance(1);
    server.Post("SP");
    ASSERT_TRUE(PumpUntil([&] { return Item("SP")->m_lastDataTick == project.Tick(); }));
    EXPECT_FALSE(Item("SP")->m_applyPending);
    Cycle();
    ASSERT_EQ(server.Count(XTYP_POKE), 1);
    const ScriptedDdeServer::Seen& poke = server.seen.back();
    EXPECT_EQ(poke.format, full);
    EXPECT_EQ(poke.data, Record(0xC0, FloatValue(2.5f), GetCurrentCycleTime()));
    EXPECT_EQ(set->GetStoredQuality(), 0xC0);
    Cycle();
    EXPECT_STREQ(shown->GetValueText(), "2.5");

    // The server refuses: no later write of the item goes out; reading goes on.
    server.refusePokes = true;
    set->WriteFloat(3.5f);
    Cycle();
    Cycle();
    EXPECT_EQ(server.Count(XTYP_POKE), 2);
    EXPECT_FALSE(Item("SP")->IsWritable());
    EXPECT_TRUE(set->IsReadOnly());
    set->WriteFloat(4.5f);
    Cycle();
    EXPECT_EQ(server.Count(XTYP_POKE), 2);
    EXPECT_NE(log.Text().find("Can't poke to item: "), std::string::npos);
    server.Post("SP");
    ASSERT_TRUE(PumpUntil([&] { return Item("SP")->m_applyPending; }));
    Cycle();
    EXPECT_FLOAT_EQ(set->GetFloat(), 9.0f);
}

TEST_F(DdePmClientTest, AClientWithoutItemsOrWithEveryItemFailedDisconnects)
{
    Start();
    ASSERT_NE(client->m_hConv, nullptr);
    client->Process();
    EXPECT_EQ(client->m_hConv, nullptr);
    EXPECT_NE(log.Text().find("All items in Error state: "), std::string::npos);
}
