// The OPC client against a scripted server in the process: connection through the 2.0 data
// callback or the 1.0 streams, refused items and their retry, writes (S_FALSE reverts only the
// refused items), the status watch, a suspended server, the data watch, variant switching,
// reconnecting at once, and the stop.
#include "tests/korvo/comm/opc/OpcClientFixture.h"
#include "tests/korvo/comm/opc/OpcFakeServer.h"

#include "korvo/util/TimeZoneConverter.h"

#include "platform/com/Bstr.h"
#include "platform/com/ClassObjects.h"

using namespace korvo::test;

namespace
{
// The result owns no memory, so callers pass it straight to Send and nothing has to clear it.
// VT_I4 is type number 3, which is why the recorded writes below read "Level=vt3:9".
VARIANT Long(LONG value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT Float(float value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R4;
    v.fltVal = value;
    return v;
}

// Puts a scripted OPC server behind a class object registered in this process. The test and the
// fake servers share m_script: a test sets the behaviour it wants there, moves the client on with
// Pass and Cycle, then reads back the calls, writes and variables. The script outlives a single
// client, so its counters run on when a test connects several times.
class OpcClientTest : public OpcClientFixture
{
protected:
    void SetUp() override
    {
        OpcClientFixture::SetUp();
        // In the multithreaded apartment, calls from the client's worker arrive directly. The test
        // can therefore block while it waits, without serving messages.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        m_factory = new FakeOpcFactory(m_script);
        // REGCLS_MULTIPLEUSE lets one registration serve repeated activations, which the
        // reconnecting tests depend on. The cookie is needed to revoke it in TearDown.
        ASSERT_EQ(CoRegisterClassObject(CLSID_FakeOpcServer, m_factory->Unknown(), CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &m_cookie),
                  S_OK);
        m_description.SetVariantText(SysDescription::kVariantServer, 0, "Korvo.Fake.1");
        m_description.SetVariantText(SysDescription::kVariantCLSID, 0, kFakeOpcServerClsid);
    }
    void TearDown() override
    {
        // The client stops first, while the class object, the factory and COM are still there for
        // its worker. CoUninitialize comes after the last COM call of the fixture and balances the
        // successful CoInitializeEx.
        StopClient();
        CoRevokeClassObject(m_cookie);
        m_factory->Release();
        CoUninitialize();
        OpcClientFixture::TearDown();
    }

    // Starts the client and waits for its first connection.
    FakeOpcGroup* Connect()
    {
        // One pass is enough for the first attempt. A failed connection is reported here but does
        // not end the test, so callers check the returned group for null before using it.
        MakeClient();
        Pass();
        EXPECT_TRUE(m_client->IsConnected());
        FakeOpcServer* server = m_factory->Last();
        return server ? server->Group(1) : nullptr;
    }
    // Looks the group up anew each time, because a reconnect makes another server object and
    // Last() then means that one.
    FakeOpcGroup* Group() { return m_factory->Last() ? m_factory->Last()->Group(1) : nullptr; }
    void SendInitial(FakeOpcGroup* group)
    {
        // Name is the only value that owns memory: the local variant holds the BSTR, and
        // VariantClear frees it once Send has returned.
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = SysAllocString(u"Tank");
        group->Send({{"Level", Long(7)}, {"Flow", Float(1.5f)}, {"Name", name}}, 0xC0, m_stamp);
        VariantClear(&name);
    }

    FakeOpcScript m_script;
    FakeOpcFactory* m_factory = nullptr;
    DWORD m_cookie = 0;
    // The same instant that the tests expect from GetLastChange as 1700000100, converted to the
    // FILETIME form in which the server sends it.
    FILETIME m_stamp = CTimeZoneConverter().TimeToFileTime(1700000100);
};
} // namespace

TEST_F(OpcClientTest, VariablesFollowTheServerThroughTheDataCallback)
{
    // Until the first connection the variables show the communication's own quality.
    MakeClient(false);
    Cycle();
    EXPECT_EQ(m_level->GetStoredQuality(), 0x308);
    // Connect makes a client of its own, so the unconnected one has to go first.
    StopClient();

    FakeOpcGroup* group = Connect();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->HasCallback());
    EXPECT_FALSE(group->HasDataSink());
    EXPECT_EQ(m_script.added, (std::vector<std::string>{"Level", "Flow", "Name"}));
    EXPECT_NE(m_log.Text().find("Try to connect to OPC server: Korvo.Fake.1 (Fake)"), std::string::npos);
    EXPECT_NE(m_log.Text().find("Connected to OPC server: Korvo.Fake.1 (Fake)"), std::string::npos);

    SendInitial(group);
    Cycle();
    EXPECT_EQ(m_level->GetLong(), 7);
    EXPECT_FLOAT_EQ(m_flow->GetFloat(), 1.5f);
    EXPECT_STREQ(m_name->GetValueText(), "Tank");
    for (CPMaker* variable : {m_level, m_flow, m_name})
    {
        EXPECT_EQ(variable->GetStoredQuality(), 0xC0);
        EXPECT_EQ(variable->GetLastChange(), 1700000100);
    }
    // The block takes over the server's time stamp as well, not the time of the cycle that brought
    // the values in.
    EXPECT_EQ(m_project.m_block->GetNewestChangeTime(), 1700000100);
}

TEST_F(OpcClientTest, AdviseRefusedTwiceWorksThroughTheStreams)
{
    // One refusal is cured by the retry, so the data callback is used. With two, the retry is
    // refused as well and the client falls back to the data sink.
    struct Case
    {
        int refusals;
        bool callback;
        const char* logged;
    };
    for (const Case& c : {Case{1, true, "Advise retried: "}, Case{2, false, "Advise: "}})
    {
        SCOPED_TRACE(c.refusals);
        m_script.adviseRefusals = c.refusals;
        FakeOpcGroup* group = Connect();
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->HasCallback(), c.callback);
        EXPECT_EQ(group->HasDataSink(), !c.callback);
        EXPECT_NE(m_log.Text().find(c.logged), std::string::npos);
        EXPECT_EQ((m_group->m_flags & COpcGroup::kVersion2) != 0, c.callback);
        // The value depends on the round (12, then 13), so one left over from the first round
        // cannot pass for the second.
        group->Send({{"Level", Long(11 + c.refusals)}}, 0xC0, m_stamp);
        Cycle();
        EXPECT_EQ(m_level->GetLong(), 11 + c.refusals);

        // Writes go the same way as the data.
        m_level->WriteLong(40 + c.refusals);
        Cycle();
        ASSERT_TRUE(
            WaitFor([&] { return m_script.Writes().size() == static_cast<std::size_t>(c.refusals); }));
        // The script keeps the writes of both rounds: one entry after the first round and two
        // after the second, so the refusal count doubles as the expected size. The last entry is
        // "Level=vt3:41", then "Level=vt3:42".
        EXPECT_EQ(m_script.Writes().back(), "Level=vt3:" + std::to_string(40 + c.refusals));
        group->CompleteLastWrite();
        Cycle();
        EXPECT_EQ(m_level->GetLong(), 40 + c.refusals);
        EXPECT_EQ(m_level->GetStoredQuality(), 0xC0);
        StopClient();
    }
}

TEST_F(OpcClientTest, RefusedItemsShowNotConnectedAndAreRetriedAfterFiveMinutes)
{
    {
        std::lock_guard lock(m_script.mutex);
        m_script.refusedItems = {"Flow"};
    }
    FakeOpcGroup* group = Connect();
    ASSERT_NE(group, nullptr);
    SendInitial(group);
    Cycle();
    // SendInitial names Flow too, yet the refused item keeps the quality it had before any
    // connection.
    EXPECT_EQ(m_flow->GetStoredQuality(), 0x308);
    EXPECT_EQ(m_level->GetStoredQuality(), 0xC0);
    EXPECT_NE(m_log.Text().find("AddItem: Korvo.Fake.1,PLANT7->Plant->Main,Flow: 0xC0040007"),
              std::string::npos);

    {
        std::lock_guard lock(m_script.mutex);
        m_script.refusedItems.clear();
    }
    // Data keeps coming, so the data watch stays quiet.
    Pass(COpcClient::kItemRetryPeriod - 10);
    group->Send({{"Level", Long(8)}}, 0xC0, m_stamp);
    // Ten short of the retry period the group still has only the two accepted items. The next pass
    // of 20 ends ten beyond it, so the retry must fall inside that pass.
    EXPECT_EQ(group->ItemCount(), 2);
    Pass(20);
    EXPECT_EQ(group->ItemCount(), 3);
    group->Send({{"Flow", Float(4.0f)}}, 0xC0, m_stamp);
    Cycle();
    EXPECT_FLOAT_EQ(m_flow->GetFloat(), 4.0f);
    EXPECT_EQ(m_flow->GetStoredQuality(), 0xC0);
}

TEST_F(OpcClientTest, WriteAnsweredWithSFalseRevertsOnlyTheRefusedItems)
{
    {
        std::lock_guard lock(m_script.mutex);
        m_script.refusedWrites = {"Flow"};
    }
    FakeOpcGroup* group = Connect();
    ASSERT_NE(group, nullptr);
    SendInitial(group);
    Cycle();

    m_level->WriteLong(9);
    m_flow->WriteFloat(3.0f);
    Cycle();
    ASSERT_TRUE(WaitFor([&] { return !m_script.Writes().empty(); }));
    // A recorded write only shows that the server was called. The batch pointer turns null when
    // the worker has finished with the answer, and it is read under the group's lock because the
    // worker changes it.
    ASSERT_TRUE(WaitFor([&] {
        m_group->Lock();
        const bool handedBack = m_group->m_writeBatch == nullptr;
        m_group->Unlock();
        return handedBack;
    }));
    EXPECT_EQ(m_script.Writes(), (std::vector<std::string>{"Level=vt3:9"}));
    Cycle();
    // The refused item takes the server's value again; the accepted one waits for its completion.
    EXPECT_FLOAT_EQ(m_flow->GetFloat(), 1.5f);
    EXPECT_EQ(m_level->GetLong(), 9);
    // The server's 5 arrives while the write of 9 is still waiting for its completion and must not
    // replace it.
    group->Send({{"Level", Long(5)}}, 0xC0, m_stamp);
    Cycle();
    EXPECT_EQ(m_level->GetLong(), 9);
    group->CompleteLastWrite();
    Cycle();
    EXPECT_EQ(m_level->GetLong(), 9);
    EXPECT_EQ(m_level->GetStoredQuality(), 0xC0);
    // A completed write is stamped with the current cycle, unlike received data, which carries the
    // server's stamp.
    EXPECT_EQ(m_level->GetLastChange(), GetCurrentCycleTime());
    // Accepted writes are never sent again.
    Pass();
    EXPECT_EQ(m_script.Writes().size(), 1u);
    EXPECT_NE(m_log.Text().find("Async Write Items: Korvo.Fake.1: 0xC0040006"), std::string::npos);

    // S_FALSE without an item error ends too.
    m_script.writeSFalseWithoutErrors = true;
    m_level->WriteLong(10);
    Cycle();
    ASSERT_TRUE(WaitFor([&] { return m_script.Writes().size() == 2u; }));
    Pass();
    Pass();
    // One write from the first part and one from this part: two further passes have not sent the
    // 10 again.
    EXPECT_EQ(m_script.Writes().size(), 2u);
}

TEST_F(OpcClientTest, StatusThatFailsDisconnectsWithoutCallingTheServer)
{
    FakeOpcGroup* group = Connect();
    ASSERT_NE(group, nullptr);
    SendInitial(group);
    Cycle();
    m_script.statusFails = true;
    // Taken just before the status watch is due, so that the difference shows whether
    // disconnecting calls the server again, for example to remove its group.
    const int calls = m_script.calls;
    Pass(COpcClient::kStatusPeriod + 1);
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_EQ(m_script.calls, calls + 1); // the status call alone
    EXPECT_TRUE(m_client->HasFlags(COpcClient::kAttemptFailed));
    EXPECT_NE(m_log.Text().find("CheckLiving: GetStatus: Korvo.Fake.1 (Fake): 0x80010108"),
              std::string::npos);
    Cycle();
    // A failed connection shows 0x318, distinct from the 0x308 of a client that has not yet
    // connected.
    EXPECT_EQ(m_level->GetStoredQuality(), 0x318);
    EXPECT_EQ(m_description.GetStatusText(), "!!!");

    // The next attempt follows 60 s after the failed check.
    m_script.statusFails = false;
    // The first pass ends 1000 short of the attempt period and the second goes one beyond it, so
    // the second server object can only come from the timed attempt.
    Pass(COpcClient::kAttemptPeriod - 1000);
    EXPECT_EQ(m_factory->Count(), 1);
    Pass(1001);
    EXPECT_EQ(m_factory->Count(), 2);
    EXPECT_TRUE(m_client->IsConnected());
}

TEST_F(OpcClientTest, SuspendedServerStaysConnectedWithoutGroupsUntilItRuns)
{
    m_script.state = OPC_STATUS_SUSPENDED;
    MakeClient();
    Pass();
    EXPECT_TRUE(m_client->IsConnected());
    EXPECT_EQ(m_client->GetServerState(), 4);
    EXPECT_EQ(m_script.addGroupCalls, 0);
    Pass(COpcClient::kStatusPeriod + 1);
    EXPECT_EQ(m_script.statusCalls, 1); // no status watch while not running
    m_script.state = OPC_STATUS_RUNNING;
    // The state is asked again when the next attempt is due. The factory count stays at 1, so the
    // group is added on the existing connection.
    Pass(COpcClient::kAttemptPeriod);
    EXPECT_EQ(m_script.addGroupCalls, 1);
    EXPECT_EQ(m_factory->Count(), 1);
    ASSERT_NE(Group(), nullptr);
    EXPECT_EQ(Group()->ItemCount(), 3);

    // A server that stops running loses its groups, not the connection.
    m_script.state = OPC_STATUS_SUSPENDED;
    // The server was running until now, so the status watch is active again and notices the change
    // within its own period.
    Pass(COpcClient::kStatusPeriod + 1);
    EXPECT_EQ(m_script.removeGroupCalls, 1);
    EXPECT_TRUE(m_client->IsConnected());
}

TEST_F(OpcClientTest, SilentServerIsRefreshedOnceAndDisconnectedAMinuteLater)
{
    for (const bool answered : {true, false})
    {
        SCOPED_TRACE(answered);
        // The script is shared by both rounds, so without the reset the second one would count 2.
        // The answered round comes first, so its check for the missing log line cannot meet the
        // line that the silent round writes.
        m_script.refreshCalls = 0;
        FakeOpcGroup* group = Connect();
        ASSERT_NE(group, nullptr);
        Pass(COpcClient::kDataSilence + 1);
        EXPECT_EQ(m_script.refreshCalls, 1);
        EXPECT_TRUE(m_client->HasFlags(COpcClient::kRefreshRequested));
        // Data for one of the three items is enough to count as an answer.
        if (answered)
            group->Send({{"Level", Long(1)}}, 0xC0, m_stamp);
        Pass(COpcClient::kRefreshAnswer + 1);
        EXPECT_EQ(m_client->IsConnected(), answered);
        EXPECT_EQ(m_script.refreshCalls, 1);
        EXPECT_EQ(m_log.Text().find("DATA STILL NOT COMMING!!!: ") != std::string::npos, !answered);
        StopClient();
    }
}

TEST_F(OpcClientTest, VariantSwitchReconnectsWithinOneLoopPass)
{
    m_description.SetVariantCount(2);
    m_description.SetVariantText(SysDescription::kVariantServer, 1, "Korvo.Fake.2");
    m_description.SetVariantText(SysDescription::kVariantCLSID, 1, kFakeOpcServerClsid);
    Connect();
    EXPECT_EQ(m_client->GetDisplayName(), "Korvo.Fake.1 (Fake)");
    m_description.SelectVariant(1);
    Pass();
    EXPECT_EQ(m_factory->Count(), 2);
    EXPECT_TRUE(m_client->IsConnected());
    EXPECT_EQ(m_client->GetDisplayName(), "Korvo.Fake.2 (Fake)");
    // The old server still answers, so its group is removed properly before the switch, unlike
    // after a failed status call.
    EXPECT_EQ(m_script.removeGroupCalls, 1);
}

TEST_F(OpcClientTest, FailedAttemptsSwitchVariantsAndConnectNowTriesAtOnce)
{
    m_description.ServerSwitchAuto = 1;
    m_description.SetVariantCount(2);
    m_description.SetVariantText(SysDescription::kVariantServer, 0, "No.Such.Server");
    m_description.SetVariantText(SysDescription::kVariantCLSID, 0, "");
    m_description.SetVariantText(SysDescription::kVariantServer, 1, "Korvo.Fake.2");
    m_description.SetVariantText(SysDescription::kVariantCLSID, 1, kFakeOpcServerClsid);
    MakeClient();
    Pass();
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_TRUE(m_client->HasFlags(COpcClient::kAttemptFailed));
    EXPECT_NE(m_log.Text().find("CLSIDFromProgID: No.Such.Server (Fake): "), std::string::npos);
    Cycle();
    EXPECT_EQ(m_level->GetStoredQuality(), 0x318);
    // Well within the attempt period, so no new attempt is due and the client stays disconnected.
    Pass(1000);
    EXPECT_FALSE(m_client->IsConnected());
    // The operator's reconnect does not wait out the minute; the next variant is tried.
    m_client->ConnectNow();
    Pass();
    EXPECT_TRUE(m_client->IsConnected());
    // The test never selects a variant: the client moved from 0 to 1 by itself after the failure.
    EXPECT_EQ(m_description.GetCurrentVariant(), 1);
}

TEST_F(OpcClientTest, AfterStopLateCallbacksTouchNoProjectVariable)
{
    FakeOpcGroup* group = Connect();
    ASSERT_NE(group, nullptr);
    SendInitial(group);
    Cycle();
    // Keeps the fake group alive after the client has let go of it, so that a late callback can
    // still be sent.
    group->AddRef();
    StopClient();
    // Stopping has cut the variable's link to its item, so the 99 sent below finds no way to it
    // and the 7 from SendInitial stays.
    EXPECT_EQ(m_level->GetItemLink(), nullptr);
    group->Send({{"Level", Long(99)}}, 0xC0, m_stamp);
    EXPECT_EQ(m_level->GetLong(), 7);
    group->Release();
    EXPECT_EQ(g_opcClients.GetSize(), 0);
}

TEST_F(OpcClientTest, RateChangesReachTheGroupThroughItsState)
{
    FakeOpcGroup* group = Connect();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Rate(), 1000u);
    m_project.m_block->SetRequestedRate(250);
    m_client->RequestGroupUpdate();
    Pass();
    EXPECT_EQ(group->Rate(), 250u);
    // The cleared flag shows that the request was used up by the pass that set the new rate.
    EXPECT_FALSE(m_client->HasFlags(COpcClient::kRatesChanged));
}

TEST_F(OpcClientTest, LogLinesNeedTheLogSwitchAndTraceLinesTheTraceSwitch)
{
    m_allErrTrace = 0;
    // Two refusals would write an "Advise: " line with the switch on, so the empty log is due to
    // the switch and not to a lack of events.
    m_script.adviseRefusals = 2;
    FakeOpcGroup* group = Connect();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(m_log.Count(), 0) << m_log.Text();
    StopClient();

    m_allErrTrace = 1;
    m_extendTrace = 1;
    // With an item name that differs from the variable's own, the trace shows both, as in
    // "Flow(Plant.Flow)"; Level shows a single name.
    m_flow->SetText(kDDEItemName, "Plant.Flow");
    group = Connect();
    ASSERT_NE(group, nullptr);
    // Capturing starts after the connection, so the text holds the line of this one callback. It
    // is written while the callback runs, without a Cycle.
    LogCapture trace;
    // The item is known to the server by its OPC item name.
    group->Send({{"Level", Long(3)}, {"Plant.Flow", Float(0.5f)}}, 0x40, m_stamp);
    EXPECT_EQ(trace.Text(), "OnDataChange:  -> Level: U 3, Flow(Plant.Flow): U 0.5\n");
}

TEST_F(OpcClientTest, TheRunStopWaitsForEveryStoppedWorker)
{
    MakeClient(false);
    COpcClient* first = m_client;
    // The test stops this client itself, so the fixture must not find it again in TearDown.
    m_client = nullptr;
    auto* second = new COpcClient(&m_description);
    EXPECT_EQ(g_opcClients.GetSize(), 2);
    // The count is set by hand to the two clients made here. Stopping the first leaves one, so the
    // wait of 50 runs out; stopping the second lets the longer wait succeed.
    SetRunningOpcWorkers(2);
    first->Stop();
    // One worker still runs: the wait ends at its limit.
    EXPECT_FALSE(WaitForOpcWorkers(50));
    second->Stop();
    EXPECT_TRUE(WaitForOpcWorkers(5000));
    // The clients may leave the list a little later than their workers leave the count, so this is
    // polled too.
    EXPECT_TRUE(korvo::com::test::WaitUntil([] { return g_opcClients.GetSize() == 0; }));
    m_group = nullptr;
}

TEST_F(OpcClientTest, ANetworkVariantAsksForARemoteServerOfItsComputer)
{
    m_description.SetNetworkOption(0, TRUE);
    m_description.SetVariantNet(0, TRUE);
    m_description.SetVariantText(SysDescription::kVariantComputer, 0, "OTHERHOST");
    MakeClient();
    Pass();
    EXPECT_FALSE(m_client->IsConnected());
    EXPECT_TRUE(m_client->HasFlags(COpcClient::kNetwork));
    // For a network variant the computer is put in front of the server's name, and the log line
    // below uses the same text.
    EXPECT_EQ(m_client->GetDisplayName(), "\\\\OTHERHOST\\Korvo.Fake.1 (Fake)");
    EXPECT_NE(m_log.Text().find("CoCreateInstanceEx: \\\\OTHERHOST\\Korvo.Fake.1 (Fake): 0x800706BA"),
              std::string::npos)
        << m_log.Text();
    // This computer's name is served, but only by a server in another process: the class
    // object of this process is not asked.
    StopClient();
    m_description.SetVariantText(SysDescription::kVariantComputer, 0, "localhost");
    MakeClient();
    Pass();
    EXPECT_FALSE(m_client->IsConnected());
    // No server object was made, although the class is registered in this very process.
    EXPECT_EQ(m_factory->Count(), 0);
}
