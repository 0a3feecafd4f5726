// Run mode's own services for OPC stations: one client per server description, a group per
// block with an item per variable, started when
// the run's servers are connected, and at stop forgotten by the description and the blocks
// before its worker ends and deletes it.
#include "korvo/app/RunServices.h"
#include "korvo/comm/opc/OpcClient.h"
#include "korvo/comm/opc/OpcClientEnvironment.h"
#include "korvo/comm/opc/OpcGroup.h"
#include "korvo/comm/opc/OpcItem.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/Ole32Entries.h"
#include "tests/korvo/comm/CommTestProject.h"

#include "platform/com/Ole32Module.h"

#include <optional>

#include <gtest/gtest.h>

namespace
{
class RunServicesOpcTest : public ::testing::Test, public OpcClientEnvironment
{
protected:
    void SetUp() override
    {
        InstallOle32Module();
        LoadOle32Entries();
        m_installedEnvironment.emplace(this);
    }
    void TearDown() override
    {
        m_installedEnvironment.reset();
        FreeOle32Entries();
    }
    BOOL HasMainWindow() override { return TRUE; }

    std::optional<CSeam<OpcClientEnvironment>::CScoped> m_installedEnvironment;
};

TEST_F(RunServicesOpcTest, AStationsClientServesItsBlocksAndEndsAtStop)
{
    korvo::test::CommTestProject project;
    CPMaker* level = project.Add("Level", kValueLong, 127);
    project.Add("Flow", kValueFloat, 127);
    auto* description = new SysDescription(SysDescription::kOpcServer);
    description->SetName("Nowhere");
    description->ServerSwitchAuto = 0;
    project.m_station.SetDescription(description);

    RunServices services; // the defaults, not a test's fake
    EXPECT_FALSE(services.HasOpcClient(project.m_station));
    services.AddOpcGroup(project.m_station, *project.m_block, "PC->Plant->Main", 0.0f, 1000);
    SysDescription* shared = project.m_station.GetDescription();
    ASSERT_TRUE(services.HasOpcClient(project.m_station));
    auto* client = dynamic_cast<COpcClient*>(shared->GetOpcLink());
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(g_opcClients.GetSize(), 1);
    auto* group = dynamic_cast<COpcGroup*>(project.m_block->GetOpcGroup());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetItemCount(), 2);
    EXPECT_EQ(group->GetItem(0)->m_variable, level);
    EXPECT_FALSE(services.IsOpcClientStarted(project.m_station));

    services.MarkOpcClientsReady();
    EXPECT_TRUE(services.IsOpcClientStarted(project.m_station));
    EXPECT_FALSE(services.IsOpcClientConnected(project.m_station)); // no such server
    services.CollectOpcWrites();

    services.StopOpcClients();
    EXPECT_EQ(shared->GetOpcLink(), nullptr);
    EXPECT_EQ(project.m_block->GetOpcGroup(), nullptr);
    EXPECT_FALSE(services.HasOpcClient(project.m_station));
    EXPECT_TRUE(WaitForOpcWorkers(30000));
    EXPECT_EQ(g_opcClients.GetSize(), 0);
}
} // namespace
