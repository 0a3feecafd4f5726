// The identifiers of the servers a project's stations use, on both databases: a server keeps
// its identifier from save to save and through a load, and only a new server, or one whose
// identifier another server of the save holds, takes the database's next one.
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"

namespace korvo::test
{
namespace
{
struct OwnedObjects : CObArray
{
    ~OwnedObjects()
    {
        for (INT_PTR i = 0; i < GetSize(); ++i)
            delete GetAt(i);
    }
};

class ConfServerIdsTest : public ConfDatabaseTest
{
protected:
    void SetUp() override
    {
        ConfDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_gateway = MakeGateway();
        m_gateway->createProject = TRUE;
        m_gateway->newProjectName = "Plant";
        ASSERT_TRUE(m_gateway->SetVersion(TRUE));
        ASSERT_TRUE(m_gateway->ReadSysTable());
        m_gateway->createProject = FALSE;
    }

    // A station on its own server (of one variant) with one data block and one variable.
    static CStation* MakeStation(const char* name, const char* server, DWORD serverId)
    {
        auto* station = new CStation;
        station->StationName = name;
        auto* d = new SysDescription;
        d->SetKind(SysDescription::kDdeServer);
        d->SetName(server);
        d->SetVariantCount(1);
        d->SetVariantText(SysDescription::kVariantServer, 0, "Valdex");
        d->m_databaseId = serverId;
        station->SetDescription(d);
        auto* block = new CDbs;
        block->BufferName = "B1";
        station->AddDbs(block);
        auto* variable = new CPMakerConf(block);
        variable->SetText(kPMakerName, (std::string(name) + "_LEVEL").c_str());
        variable->MakeConsistent();
        block->AddVariable(variable);
        return station;
    }

    // The servers of a version, each as name|identifier, by name.
    std::vector<std::string> Servers(DWORD version)
    {
        return Rows("SELECT server_name,id_server FROM SERVER_DESCRIPTION WHERE id_version=" +
                    std::to_string(version) + " ORDER BY server_name");
    }

    std::unique_ptr<CConfDatabase> m_gateway;
};

TEST_P(ConfServerIdsTest, ServersKeepTheirIdentifiersThroughTwentyLoadsAndSaves)
{
    {
        OwnedObjects stations, deleted;
        stations.Add(MakeStation("ST1", "DDE1", 0));
        stations.Add(MakeStation("ST2", "DDE2", 0));
        ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
        ASSERT_TRUE(m_gateway->SetVersion(FALSE));
    }
    const DWORD version = m_gateway->versionId;
    const std::vector<std::string> servers = Servers(version);
    ASSERT_EQ(servers, (std::vector<std::string>{"DDE1|3", "DDE2|4", "_Memory|2", "_System|1"}));
    for (int save = 1; save <= 20; ++save)
    {
        SCOPED_TRACE(save);
        // The version in work, read back and saved over itself, as a user who opens it and saves.
        m_gateway->versionId = version;
        OwnedObjects stations, deleted;
        ASSERT_TRUE(m_gateway->LoadKSF(stations, deleted, 337));
        ASSERT_EQ(stations.GetSize(), 2);
        ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
        ASSERT_TRUE(m_gateway->SetVersion(FALSE));
        ASSERT_EQ(m_gateway->versionId, version);
        EXPECT_EQ(One("SELECT MAX(id_server) FROM SERVER_DESCRIPTION"), "4");
        EXPECT_EQ(Servers(version), servers);
        EXPECT_EQ(Servers(0), servers);
    }
}

TEST_P(ConfServerIdsTest, OnlyANewServerOrOneWhoseIdentifierIsTakenGetsTheNext)
{
    // The working version alone holds servers here: the next identifier is 1 + the largest of
    // those written so far in the save.
    const struct
    {
        const char* name;
        DWORD first, second; // the identifiers DDE1 and DDE2 hold before the save
        std::vector<std::string> servers;
    } cases[] = {
        {"both new", 0, 0, {"DDE1|3", "DDE2|4"}},
        {"both kept", 7, 5, {"DDE1|7", "DDE2|5"}},
        {"one kept, the other new", 0, 3, {"DDE1|4", "DDE2|3"}},
        {"the second takes the first's", 5, 5, {"DDE1|5", "DDE2|6"}},
        {"the internal server's", 1, 2, {"DDE1|3", "DDE2|4"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OwnedObjects stations, deleted;
        stations.Add(MakeStation("ST1", "DDE1", c.first));
        stations.Add(MakeStation("ST2", "DDE2", c.second));
        ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
        std::vector<std::string> expected = c.servers;
        expected.insert(expected.end(), {"_Memory|2", "_System|1"});
        EXPECT_EQ(Servers(0), expected);
        // Each station names its server's row.
        for (INT_PTR i = 0; i < stations.GetSize(); ++i)
        {
            auto* station = static_cast<CStation*>(stations[i]);
            EXPECT_EQ(One("SELECT S.id_server FROM STATION_SERVER S,STATION_LIST L WHERE S.id_version=0 AND "
                          "L.id_version=0 AND S.id_station=L.id_station AND L.station_name='" +
                          std::string(station->StationName.Str()) + "'"),
                      std::to_string(station->GetDescription()->m_databaseId));
        }
    }
}

// Servers keep their identifiers whatever their order; the stations come back in their own order.
TEST_P(ConfServerIdsTest, StationsKeepTheirOrderWhateverTheirServersIdentifiers)
{
    {
        OwnedObjects stations, deleted;
        stations.Add(MakeStation("ST1", "DDE1", 9));
        stations.Add(MakeStation("ST2", "DDE2", 4));
        stations.Add(MakeStation("ST3", "DDE3", 6));
        ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
        ASSERT_TRUE(m_gateway->SetVersion(FALSE));
    }
    m_gateway->versionId = 1;
    OwnedObjects stations, deleted;
    ASSERT_TRUE(m_gateway->LoadKSF(stations, deleted, 337));
    std::vector<std::string> read;
    for (INT_PTR i = 0; i < stations.GetSize(); ++i)
    {
        auto* station = static_cast<CStation*>(stations[i]);
        read.push_back(std::string(station->StationName.Str()) + ":" +
                       std::to_string(station->GetDescription()->m_databaseId));
    }
    EXPECT_EQ(read, (std::vector<std::string>{"ST1:9", "ST2:4", "ST3:6"}));
}

INSTANTIATE_TEST_SUITE_P(Databases, ConfServerIdsTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test
