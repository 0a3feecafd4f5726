// The OPC client with the program's own server in the same process: the server's handler and
// class object live on the test's thread (a single-threaded apartment, whose calls the test
// serves while it waits), each server object on its worker, and the client's worker in the
// multithreaded apartment; values, qualities and times follow the server's variables, and
// writes reach them.
#include "korvo/comm/opc/OpcClient.h"
#include "korvo/comm/opc/OpcClientEnvironment.h"
#include "korvo/comm/opc/OpcGroup.h"
#include "korvo/comm/opc/OpcItem.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/Ole32Entries.h"
#include "tests/korvo/comm/opc/OpcTestServer.h"

#include "platform/com/Guid.h"
#include "platform/com/Ole32Module.h"

#include <algorithm>
#include <optional>

using namespace korvo::test;

namespace
{
class OpcClientServerTest : public OpcServerTest, public OpcClientEnvironment
{
protected:
    void SetUp() override
    {
        OpcServerTest::SetUp();
        InstallOle32Module();
        LoadOle32Entries();
        m_installedEnvironment.emplace(this);
        m_block = new CDbs(&m_station);
        m_station.AddDbs(m_block);
        for (auto [name, type] :
             {std::pair{"Level", kValueLong}, {"Flow", kValueFloat}, {"Name", kValueText}})
        {
            auto* variable = new CPMaker(m_block);
            variable->SetText(kPMakerName, name);
            variable->Flags.ConstType = static_cast<BYTE>(type);
            variable->PMakerType = 127;
            m_block->AddVariable(variable);
            m_variables.push_back(variable);
        }
        m_description.SetName("Own");
        m_description.SetKind(SysDescription::kOpcServer);
        m_description.SetVariantText(SysDescription::kVariantCLSID, 0, GuidToText(COpcSHandler::kClassId));
    }
    void TearDown() override
    {
        if (m_client)
        {
            SetRunningOpcWorkers(1);
            m_client->Stop();
            EXPECT_TRUE(korvo::com::test::WaitUntil([] { return GetRunningOpcWorkers() == 0; }, 30000));
        }
        m_installedEnvironment.reset();
        FreeOle32Entries();
        OpcServerTest::TearDown();
    }
    DWORD GetAllErrTrace() override { return 1; }
    DWORD GetNoofSinkErrTrace() override { return 5; }

    std::optional<CSeam<OpcClientEnvironment>::CScoped> m_installedEnvironment;

    // Server run cycles (each a period of the server objects' workers on the program's clock)
    // until the condition holds. The clock moves on whether or not a worker ran: a server
    // object made by the client's worker may start counting after a move.
    bool RunUntil(const std::function<bool()>& condition)
    {
        return korvo::com::test::WaitUntil(
            [&] {
                m_handler->UpdateItems();
                m_project.Advance(COPCServerObject_kTick());
                m_client->CollectWrites();
                return condition();
            },
            30000);
    }

    CStation m_station;
    CDbs* m_block = nullptr;
    std::vector<CPMaker*> m_variables;
    SysDescription m_description;
    COpcClient* m_client = nullptr;
};
} // namespace

TEST_F(OpcClientServerTest, VariablesFollowTheServerAcrossApartmentsAndWritesReachIt)
{
    RunMode(true);
    m_level->WriteLong(42);
    m_flow->WriteFloat(2.5f);
    m_name->Flags.Readonly = 0;
    m_name->WriteText("Tank");
    m_name->Flags.Readonly = 1;
    m_client = new COpcClient(&m_description);
    COpcGroup* group = m_client->AddGroup("PLANT7->Plant->Main", 0.0f, 50, m_block);
    for (CPMaker* variable : m_variables)
        group->AddItem(variable);
    m_client->SetStarted();
    CPMaker* level = m_variables[0];
    CPMaker* flow = m_variables[1];
    CPMaker* name = m_variables[2];
    // The items' first values may come in more than one update: all of them are awaited, and
    // the last to come is stamped with the cycle it came in.
    ASSERT_TRUE(RunUntil([&] {
        return m_client->IsConnected() &&
               std::all_of(m_variables.begin(), m_variables.end(),
                           [](CPMaker* variable) { return variable->GetStoredQuality() == 0xC0; });
    }));
    EXPECT_EQ(level->GetLong(), 42);
    EXPECT_FLOAT_EQ(flow->GetFloat(), 2.5f);
    EXPECT_STREQ(name->GetValueText(), "Tank");
    EXPECT_EQ(std::max({level->GetLastChange(), flow->GetLastChange(), name->GetLastChange()}),
              GetCurrentCycleTime());
    EXPECT_TRUE(name->IsReadOnly());

    // The server's change comes over.
    m_level->WriteLong(43);
    ASSERT_TRUE(RunUntil([&] { return level->GetLong() == 43; }));

    // The client's write reaches the server's variable.
    level->WriteLong(64);
    ASSERT_TRUE(RunUntil([&] { return m_level->GetLong() == 64; }));
    ASSERT_TRUE(RunUntil([&] {
        group->Lock();
        const bool done =
            !(group->GetItem(0)->m_flags & (COpcItem::kWritePending | COpcItem::kWriteRequested));
        group->Unlock();
        return done;
    }));
    EXPECT_EQ(level->GetLong(), 64);
    EXPECT_EQ(level->GetStoredQuality(), 0xC0);
}
