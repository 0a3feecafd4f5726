// The browse tree's nodes: what each type makes or enumerates for which targets, the network's
// entries with their names and fill rules, the OPC categories of this and another computer, and
// the flags a kept tree carries.
#include "korvo/comm/NetTreeItem.h"

#include "platform/base/Registry.h"
#include "platform/base/SystemInfo.h"

#include "tests/support/LogCapture.h"
#include "tests/support/OpcServerKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using Node = CNetTreeItem;

void ListComputer(const std::string& name, const std::string& address)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, ("SOFTWARE\\HALM\\Korvo\\Computers\\" + name).c_str(), 0,
                             nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, "Address", 0, REG_SZ, reinterpret_cast<const BYTE*>(address.c_str()),
                  static_cast<DWORD>(address.size() + 1));
    RegCloseKey(key);
}

std::string HostName()
{
    char name[256] = {};
    DWORD size = sizeof name;
    GetComputerName(name, &size);
    return name;
}

// "name(type)" per child; a child with children of its own in brackets; "*" marks a filled node.
std::string Shape(const Node& node)
{
    std::string text;
    for (int i = 0; i < node.GetChildCount(); ++i)
    {
        const Node& child = *node.GetChild(i);
        if (i)
            text += " ";
        text += std::string(child.m_name) + "(" + std::to_string(child.m_type) + ")";
        if (child.IsFilled())
            text += "*";
        if (child.HasChildrenArray())
            text += "[" + Shape(child) + "]";
    }
    return text;
}

std::unique_ptr<Node> Root(int fixedTarget, int networkTarget, int targetType)
{
    return std::make_unique<Node>(FALSE, "Root", "", "", "", nullptr, Node::kRoot, TRUE, TRUE, fixedTarget,
                                  networkTarget, targetType);
}

class NetTreeItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ListComputer("PLANT7", "10.0.0.7");
        korvo::test::WriteOpcServerKeys({"All.Three.1", "{A0000000-0000-0000-0000-000000000001}", "All three",
                                         true, korvo::test::kDa10CategoryKey, korvo::test::kDa20CategoryKey});
        korvo::test::WriteOpcServerKeys(
            {"Key.Only.1", "{A0000000-0000-0000-0000-000000000003}", "Key only", true, "", ""});
    }
};
} // namespace

// What the root makes and enumerates for the callers' arguments.
TEST_F(NetTreeItemTest, TheRootFollowsItsCallersTargets)
{
    const struct
    {
        const char* caller;
        int fixedTarget;
        int networkTarget;
        int targetType;
        std::string shape;
    } cases[] = {
        // The server list: this computer's servers at once, the network on expansion.
        {"server list", Node::kOpcServer, Node::kNetwork, Node::kOpcServer,
         "My Computer(1)*[OPC 1.0a by 1.0a(10)*[All.Three.1(13) Key.Only.1(13)] OPC 1.0a by "
         "2.0(11)*[All.Three.1(13)] "
         "OPC 2.0(12)*[All.Three.1(13)]] Computers(3)[]"},
        // The archive sheet: the whole network down to the computers, which have no children.
        {"archive sheet", -1, Node::kComputer, Node::kComputer, "Computers(3)*[PLANT7(6)]"},
        // The station pages: the network only on expansion.
        {"station pages", -1, Node::kNetwork, Node::kComputer, "Computers(3)[]"},
        // Neither target: the root's own target type for both, so a computer root stays empty.
        {"nothing", -1, -1, Node::kGroup, "My Computer(1)*[] Computers(3)[]"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.caller);
        const auto root = Root(c.fixedTarget, c.networkTarget, c.targetType);
        EXPECT_EQ(Shape(*root), c.shape);
        EXPECT_TRUE(root->IsFilled());
        EXPECT_EQ(root->m_flags & (Node::kNetworkNode | Node::kFixedNode),
                  Node::kNetworkNode | Node::kFixedNode);
    }
}

TEST_F(NetTreeItemTest, ExpandingFollowsTheTargetsOfEachNodeType)
{
    // A network tree as the station pages leave it, expanded by the user step by step.
    auto root = Root(Node::kOpcServer, Node::kNetwork, Node::kOpcServer);
    Node* network = root->GetChild(1);
    ASSERT_EQ(network->m_type, Node::kNetwork);
    network->Expand(-1, -1, nullptr, nullptr);
    ASSERT_EQ(Shape(*network), "PLANT7(6)[]");
    Node* computer = network->GetChild(0);
    EXPECT_EQ(computer->m_remoteName, "\\\\PLANT7");
    EXPECT_EQ(computer->m_description, "10.0.0.7");
    EXPECT_EQ(computer->m_provider, "Korvo");
    EXPECT_TRUE(computer->m_flags & Node::kNetworkNode);

    // A computer: its three categories, each looked up only when expanded.
    computer->Expand(-1, -1, nullptr, nullptr);
    EXPECT_EQ(Shape(*computer), "OPC 1.0a by 1.0a(10)[] OPC 1.0a by 2.0(11)[] OPC 2.0(12)[]");
    // Another computer's registry is not served: the category stays empty, with a log line.
    korvo::test::LogCapture log;
    computer->GetChild(0)->Expand(-1, -1, nullptr, nullptr);
    EXPECT_EQ(computer->GetChild(0)->GetChildCount(), 0);
    EXPECT_NE(log.Text().find("OPC servers of \\\\PLANT7"), std::string::npos) << log.Text();

    // Types that neither make nor enumerate anything, whatever the targets.
    for (int type : {Node::kGroup, Node::kFolder, Node::kFile, Node::kOpcServer})
    {
        SCOPED_TRACE(type);
        Node node(TRUE, "x", "", "\\\\PLANT7", "Korvo", nullptr, type, TRUE, FALSE, -1, -1, Node::kOpcServer);
        node.Expand(Node::kOpcServer, Node::kOpcServer, nullptr, nullptr);
        EXPECT_EQ(node.GetChildCount(), 0);
    }
    // This computer makes nothing for a share target.
    Node mine(FALSE, "My Computer", "", "", "", nullptr, Node::kMyComputer, TRUE, FALSE, -1, -1,
              Node::kShare);
    mine.Expand(-1, -1, nullptr, nullptr);
    EXPECT_EQ(mine.GetChildCount(), 0);
}

TEST_F(NetTreeItemTest, ThisComputerListedOnTheNetworkShowsItsOwnServers)
{
    ListComputer(HostName(), "127.0.0.1");
    auto root = Root(-1, -1, Node::kOpcServer);
    Node* network = root->GetChild(1);
    network->Expand(-1, -1, nullptr, nullptr);
    Node* here = nullptr;
    for (int i = 0; i < network->GetChildCount(); ++i)
        if (network->GetChild(i)->m_name == HostName().c_str())
            here = network->GetChild(i);
    ASSERT_NE(here, nullptr);
    here->Expand(-1, -1, nullptr, nullptr);
    Node* byKey = here->GetChild(0);
    byKey->Expand(-1, -1, nullptr, nullptr);
    EXPECT_EQ(Shape(*byKey), "All.Three.1(13) Key.Only.1(13)");
    const Node& server = *byKey->GetChild(0);
    EXPECT_EQ(server.m_remoteName, "{A0000000-0000-0000-0000-000000000001}");
    EXPECT_EQ(server.GetDescription(), "All three: {A0000000-0000-0000-0000-000000000001}");
    EXPECT_FALSE(server.HasChildrenArray());
    EXPECT_TRUE(server.m_flags & Node::kNetworkNode);
}

TEST_F(NetTreeItemTest, EntriesAreNamedByTheLastPartOfTheirRemoteNameOrTheirType)
{
    // A network entry without a remote name (this network gives none, so the record is made
    // here) is named by its type; a computer "\\HOST" is named HOST.
    auto root = Root(-1, Node::kComputer, Node::kComputer);
    const Node& network = *root->GetChild(0);
    EXPECT_EQ(network.m_name, "Computers");
    EXPECT_EQ(network.GetChild(0)->m_name, "PLANT7");

    NETRESOURCE unnamed;
    unnamed.dwDisplayType = RESOURCEDISPLAYTYPE_DOMAIN;
    Node domain(TRUE, Node::TypeName(Node::kDomain), "", "", "", nullptr, Node::kDomain, TRUE, FALSE, -1, -1,
                Node::kComputer, &unnamed);
    // It is no container the network knows: no children, and no failure either.
    domain.Expand(-1, -1, nullptr, nullptr);
    EXPECT_EQ(domain.GetChildCount(), 0);
    EXPECT_EQ(domain.m_name, "Domain");
}

TEST_F(NetTreeItemTest, AKeptTreeLosesOnlyItsInsertedMarksAndARefreshLooksUpAgain)
{
    auto root = Root(Node::kOpcServer, Node::kNetwork, Node::kOpcServer);
    root->SetInserted(TRUE);
    Node* byKey = root->GetChild(0)->GetChild(0);
    EXPECT_TRUE(byKey->IsInserted());
    root->SetInserted(FALSE);
    EXPECT_FALSE(byKey->IsInserted());
    EXPECT_TRUE(byKey->IsFilled());
    EXPECT_EQ(byKey->GetChildCount(), 2);

    // A server registered later is seen only after the category is looked up anew.
    korvo::test::WriteOpcServerKeys(
        {"Late.1", "{A0000000-0000-0000-0000-000000000009}", "Late", true, "", ""});
    EXPECT_EQ(byKey->GetChildCount(), 2);
    byKey->DeleteChildren();
    EXPECT_FALSE(byKey->IsFilled());
    byKey->Expand(-1, -1, nullptr, nullptr);
    EXPECT_EQ(Shape(*byKey), "All.Three.1(13) Key.Only.1(13) Late.1(13)");
}
