// The list of known servers as the start-up rebuilds it: the internal descriptions first,
// then every registry entry that loads, or once the older installation's profile, which then
// moves into the registry.
#include "korvo/model/ServerList.h"

#include "korvo/model/SysDescription.h"

#include "platform/base/Profile.h"
#include "platform/base/Registry.h"

#include "tests/support/FreshInstallation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class ServerListTest : public testing::Test
{
protected:
    // Runs before each test. The tests compare the complete list, so entries left by an earlier
    // one would break them.
    void SetUp() override { korvo::test::StartFromFreshInstallation(); }
};

// Keeps the list order, which the tests compare too, and copies the names into strings of its own.
std::vector<std::string> Names(const CServerList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetSize(); ++i)
        names.emplace_back(list.GetAt(i)->GetName().GetString());
    return names;
}
} // namespace

TEST_F(ServerListTest, RebuildsFromTheRegistry)
{
    SysDescription plc;
    plc.SetName("PLC1");
    plc.SetVariantText(SysDescription::kVariantServer, 0, "VALDEX");
    SysDescription opc;
    opc.SetName("OPC1");
    opc.SetKind(SysDescription::kOpcServer);
    BOOL show = TRUE;
    ASSERT_TRUE(plc.SaveToRegistry(&show));
    ASSERT_TRUE(opc.SaveToRegistry(&show));
    // A key without any values stands for an entry that fails to load; it must be skipped without
    // stopping the entries after it.
    HKEY broken = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Servers\\BROKEN", &broken),
              ERROR_SUCCESS);
    RegCloseKey(broken);

    CServerList list;
    RebuildServerList(list);
    // PLC1 was saved first but comes last: registry entries appear in name order, after the two
    // internal ones.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"_System", "_Memory", "OPC1", "PLC1"}));
    // Stops the test on a missing entry before the next line dereferences the pointer.
    ASSERT_NE(list.Find("PLC1"), nullptr);
    EXPECT_EQ(list.Find("PLC1")->GetVariantText(SysDescription::kVariantServer, 0), "VALDEX");
    EXPECT_EQ(list.Find("OPC1")->GetKind(), SysDescription::kOpcServer);
    EXPECT_EQ(list.Find("BROKEN"), nullptr);
    EXPECT_TRUE(list.GetAt(0)->IsInternal());
}

TEST_F(ServerListTest, TheLegacyProfileMovesIntoTheRegistryOnce)
{
    const char* ini = CRegistrySettings::kProgramProfile;
    WritePrivateProfileString("Korvo", "SysName0", "PLC1", ini);
    // LOST gets no section of its own, so it is dropped, and DDE1 behind it must still be found.
    WritePrivateProfileString("Korvo", "SysName1", "LOST", ini);
    WritePrivateProfileString("Korvo", "SysName2", "DDE1", ini);
    WritePrivateProfileString("PLC1", "Type", "0", ini);
    WritePrivateProfileString("PLC1", "ServerName", "VALDEX", ini);
    WritePrivateProfileString("DDE1", "Type", "1", ini);
    WritePrivateProfileString("DDE1", "ServerName", "EXCEL", ini);
    WritePrivateProfileString("DDE1", "ServerSpec", "Sheet1", ini);

    CServerList first;
    RebuildServerList(first);
    // Profile entries keep their SysName numbering, so PLC1 precedes DDE1.
    EXPECT_EQ(Names(first), (std::vector<std::string>{"_System", "_Memory", "PLC1", "DDE1"}));

    // The next start reads the registry, which now holds the migrated servers.
    WritePrivateProfileString("DDE1", "ServerSpec", "changed", ini);
    // The profile now differs from the registry, so the result shows which was read: DDE1 moves
    // ahead of PLC1, and its topic is still Sheet1, the migrated ServerSpec.
    CServerList second;
    RebuildServerList(second);
    EXPECT_EQ(Names(second), (std::vector<std::string>{"_System", "_Memory", "DDE1", "PLC1"}));
    EXPECT_EQ(second.Find("DDE1")->GetVariantText(SysDescription::kVariantTopic, 0), "Sheet1");
    EXPECT_EQ(second.Find("DDE1")->GetKind(), SysDescription::kDdeServer);

    // Empties the list completely, the internal descriptions included.
    second.DeleteAll();
    EXPECT_EQ(second.GetSize(), 0);
}
