// The system description written into the working version, stored as a version and read back
// on both databases: servers with their variants, stations with their computers, data blocks,
// variables with their properties, the recycle bin of variables and removed stations.
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"

namespace korvo::test
{
namespace
{
// Builds stations with servers, data blocks and variables in memory, saves them into version 0
// with SaveKSF, stores that as a version with SetVersion(FALSE) and loads it through a second
// gateway. A save writes the identifiers into the objects, so saving the same objects again
// updates their rows. SQL sent past the gateway makes the damaged and older states. OwnedObjects
// deletes what it holds at the end of its scope, so an object may be in only one such list, and
// one taken out needs another owner or a delete.
struct OwnedObjects : CObArray
{
    ~OwnedObjects()
    {
        for (INT_PTR i = 0; i < GetSize(); ++i)
            delete GetAt(i);
    }
};

class ConfSystemDescriptionTest : public ConfDatabaseTest
{
protected:
    void SetUp() override
    {
        ConfDatabaseTest::SetUp();
        // A skip or a fatal failure in the base SetUp does not leave this function by itself, and
        // no project may be made after one.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_gateway = MakeGateway();
        // With this flag set, SetVersion(TRUE) makes the project under the new name. The readers
        // below open it as project 1.
        m_gateway->createProject = TRUE;
        m_gateway->newProjectName = "Plant";
        ASSERT_TRUE(m_gateway->SetVersion(TRUE));
        ASSERT_TRUE(m_gateway->ReadSysTable());
        // What a save after the creation holds.
        m_gateway->createProject = FALSE;
    }

    // Makes a station with its own server description, both filled with values a load can be
    // checked against. The caller takes the pointer and puts it into an OwnedObjects list. At
    // least one variant is needed, because the last one is addressed as variants - 1.
    static CStation* MakeStation(const char* name, const char* server, int variants)
    {
        auto* station = new CStation;
        station->StationName = name;
        station->TypeComm = 2;
        station->StAttr3 = 300;
        // This switch and the server's below are 0 because the oldest layout reads them as 1,
        // which lets a test see whether the stored value was used.
        station->SwitchAuto = 0;
        station->CompBridge = "PC3";
        station->CompHome.Add("PC1");
        station->CompHome.Add("PC2");
        auto* d = new SysDescription;
        d->SetKind(SysDescription::kDdeServer);
        d->SetName(server);
        d->SetVariantCount(variants);
        for (int v = 0; v < variants; ++v)
        {
            d->SetVariantText(SysDescription::kVariantName, v, ("variant " + std::to_string(v)).c_str());
            d->SetVariantText(SysDescription::kVariantServer, v, "Valdex");
            d->SetVariantText(SysDescription::kVariantTopic, v, "valdex");
        }
        // Only the last variant is on the network: with two variants that is index 1, with one it
        // is index 0.
        d->SetNetworkOption(variants - 1, TRUE);
        d->SetVariantNet(variants - 1, TRUE);
        d->SetVariantText(SysDescription::kVariantComputer, variants - 1, "PC2");
        // The quote shows that text reaches the database unchanged; a variable name further down
        // does the same.
        d->SetStationItem(0, "item'0");
        d->ServerSwitchAuto = 0;
        station->SetDescription(d);
        return station;
    }

    // Adds a data block to the station and one variable for each name, with a comment made from
    // it: FLOW gets "FLOW comment". The block stays with the station, and the returned pointer
    // only lets a test reach it.
    static CDbs* AddBlock(CStation& station, const char* name, std::vector<const char*> variables)
    {
        auto* block = new CDbs;
        block->BufferName = name;
        block->BufferSize = 64;
        block->Period = 1000;
        // One half is exact in binary, so the value read back can be compared with plain equality.
        block->Hysterezis = 0.5f;
        block->ExpireTime = 5000;
        station.AddDbs(block);
        for (const char* variableName : variables)
        {
            auto* variable = new CPMakerConf(block);
            variable->SetText(kPMakerName, variableName);
            variable->SetText(kTextComment, (std::string(variableName) + " comment").c_str());
            variable->PMakerType = 2;
            variable->Offset = 4;
            variable->MakeConsistent();
            block->AddVariable(variable);
        }
        return block;
    }

    // Stores the working version as the version in work and reads that version with a
    // second gateway, as another computer would.
    std::unique_ptr<CConfDatabase> Reader()
    {
        // The version number is taken from m_gateway, so a test has to call SetVersion(FALSE)
        // before it asks for a reader.
        auto reader = MakeGateway();
        reader->projectId = 1;
        reader->versionId = m_gateway->versionId;
        // The ASSERT macros return without a value and cannot stand in a function that returns a
        // pointer, so a failure here is recorded and the test goes on.
        EXPECT_TRUE(reader->ReadSysTable());
        return reader;
    }

    // Does the writing for the whole test and holds the number of the version that Reader opens.
    std::unique_ptr<CConfDatabase> m_gateway;
};

TEST_P(ConfSystemDescriptionTest, StationsBlocksAndVariablesComeBackFromAStoredVersion)
{
    OwnedObjects stations, deleted;
    CStation* first = MakeStation("ST1", "DDE1", 2);
    AddBlock(*first, "B1", {"FLOW", "LEVEL"});
    AddBlock(*first, "B2", {"PUMP'S STATE"});
    stations.Add(first);
    // The second station names the same server as the first. The query below finds DDE1 once,
    // after the two internal servers, so the stations share one row.
    CStation* second = MakeStation("ST2", "DDE1", 2);
    AddBlock(*second, "B1", {"TEMP"});
    stations.Add(second);
    ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
    ASSERT_TRUE(m_gateway->SetVersion(FALSE));
    // The save fills in these identifiers; the objects were made without them.
    EXPECT_NE(first->m_databaseId, second->m_databaseId);
    EXPECT_NE(first->GetDbs(0)->GetVariable(0)->PMakerID, 0u);
    EXPECT_EQ(
        Rows("SELECT server_name, serv_type FROM SERVER_DESCRIPTION WHERE id_version=1 ORDER BY id_server"),
        (std::vector<std::string>{"_System|S", "_Memory|M", "DDE1|D"}));

    auto reader = Reader();
    OwnedObjects read, readDeleted;
    ASSERT_TRUE(reader->LoadKSF(read, readDeleted, 337));
    ASSERT_EQ(read.GetSize(), 2);
    EXPECT_EQ(readDeleted.GetSize(), 0);
    // The list holds plain object pointers. The cast gives null for an object of another class,
    // which the next line catches before any member is used.
    auto* station = dynamic_cast<CStation*>(read[0]);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->StationName.Str(), std::string("ST1"));
    EXPECT_EQ(station->TypeComm, 2);
    EXPECT_EQ(station->StAttr3, 300);
    EXPECT_EQ(station->SwitchAuto, 0);
    EXPECT_EQ(station->CompBridge.Str(), std::string("PC3"));
    ASSERT_EQ(station->CompHome.GetSize(), 2);
    SysDescription* d = station->GetDescription();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetName().Str(), std::string("DDE1"));
    EXPECT_EQ(d->GetKind(), SysDescription::kDdeServer);
    EXPECT_EQ(d->ServerSwitchAuto, 0);
    EXPECT_EQ(d->GetStationItem(0).Str(), std::string("item'0"));
    ASSERT_EQ(d->GetVariantCount(), 2);
    EXPECT_EQ(d->GetVariantText(SysDescription::kVariantName, 1).Str(), std::string("variant 1"));
    // A variant off the network reads as X and the one on it as N, which matches the last variant
    // set in MakeStation.
    EXPECT_EQ(d->GetNetworkLetter(0), 'X');
    EXPECT_EQ(d->GetNetworkLetter(1), 'N');
    EXPECT_EQ(d->GetVariantText(SysDescription::kVariantComputer, 1).Str(), std::string("PC2"));
    ASSERT_EQ(station->GetDbsCount(), 2);
    CDbs* block = station->GetDbs(0);
    EXPECT_EQ(block->BufferName.Str(), std::string("B1"));
    EXPECT_EQ(block->Period, 1000u);
    EXPECT_EQ(block->Hysterezis, 0.5f);
    EXPECT_EQ(block->ExpireTime, 5000);
    ASSERT_EQ(block->GetVariableCount(), 2);
    // The variables are reached by index, so their order within the block is checked along with
    // their names.
    EXPECT_EQ(std::string(block->GetVariable(0)->GetText(kPMakerName)), "FLOW");
    EXPECT_EQ(std::string(block->GetVariable(0)->GetText(kTextComment)), "FLOW comment");
    EXPECT_EQ(block->GetVariable(0)->Offset, 4);
    EXPECT_EQ(std::string(station->GetDbs(1)->GetVariable(0)->GetText(kPMakerName)), "PUMP'S STATE");
}

TEST_P(ConfSystemDescriptionTest, EachStationTakesItsOwnVariablesAndPassesOverABlockItLacks)
{
    OwnedObjects stations, deleted;
    CStation* first = MakeStation("ST1", "DDE1", 1);
    AddBlock(*first, "B1", {"FLOW", "LEVEL"});
    stations.Add(first);
    CStation* second = MakeStation("ST2", "DDE1", 1);
    AddBlock(*second, "B1", {"TEMP", "PRESSURE"});
    stations.Add(second);
    // The save must come before the SQL below, because that needs the identifiers it writes into
    // the block and the variable.
    ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
    // LEVEL's row names the first station with the second station's block.
    m_admin.ExecuteSQL(("UPDATE TAG_SOURCE SET id_buffer=" + std::to_string(second->GetDbs(0)->m_databaseId) +
                        " WHERE id_tag=" + std::to_string(first->GetDbs(0)->GetVariable(1)->PMakerID))
                           .c_str());
    // The changed row is in the working version, so storing the version after the change carries
    // it to the one the reader opens.
    ASSERT_TRUE(m_gateway->SetVersion(FALSE));

    auto reader = Reader();
    OwnedObjects read, readDeleted;
    ASSERT_TRUE(reader->LoadKSF(read, readDeleted, 337));
    ASSERT_EQ(read.GetSize(), 2);
    // Collects the variable names of a station, block by block. The loop tests the pointer first,
    // so an object that is not a station gives an empty list and a failed comparison, not a crash.
    const auto names = [](const CObject* object) {
        std::vector<std::string> all;
        const auto* station = dynamic_cast<const CStation*>(object);
        for (int b = 0; station && b < station->GetDbsCount(); ++b)
            for (int v = 0; v < station->GetDbs(b)->GetVariableCount(); ++v)
                all.push_back(station->GetDbs(b)->GetVariable(v)->GetText(kPMakerName));
        return all;
    };
    // LEVEL is in neither station: ST1 has no block with that identifier, and ST2 has the block
    // but the row names ST1. The load passes over the row and still succeeds.
    EXPECT_EQ(names(read[0]), (std::vector<std::string>{"FLOW"}));
    EXPECT_EQ(names(read[1]), (std::vector<std::string>{"TEMP", "PRESSURE"}));
}

TEST_P(ConfSystemDescriptionTest, ASecondSaveUpdatesRemovesWhatIsGoneAndBinsDeletedVariables)
{
    OwnedObjects stations, deleted;
    CStation* first = MakeStation("ST1", "DDE1", 1);
    AddBlock(*first, "B1", {"FLOW", "LEVEL"});
    stations.Add(first);
    CStation* second = MakeStation("ST2", "DDE2", 1);
    AddBlock(*second, "B1", {"TEMP"});
    stations.Add(second);
    ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
    // Kept to show that the next save updates the station's row and does not make another.
    const DWORD firstId = first->m_databaseId;

    // The second station goes; LEVEL goes to the recycle bin; FLOW is renamed.
    stations.RemoveAt(1);
    // Taking the station out of the list ends the list's ownership, so it is deleted by hand,
    // along with the TEMP variable's only place in a block.
    delete second;
    CDbs* block = first->GetDbs(0);
    // The pointer has to be fetched before the array drops it. After that the deleted list is the
    // variable's only holder and frees it at the end.
    CPMakerConf* level = block->GetVariable(1);
    block->GetVariableArray().RemoveAt(1);
    deleted.Add(level);
    block->GetVariable(0)->SetText(kPMakerName, "FLOW_IN");
    ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
    EXPECT_EQ(first->m_databaseId, firstId);
    EXPECT_EQ(Rows("SELECT station_name FROM STATION_LIST WHERE id_version=0"),
              (std::vector<std::string>{"ST1"}));
    EXPECT_EQ(One("SELECT COUNT(*) FROM BUFFER_LIST WHERE id_version=0"), "1");
    // Names outlive their place in a block: LEVEL and TEMP keep their rows, which the recycle bin
    // is read from later. FLOW_IN comes first because the rename kept its identifier.
    EXPECT_EQ(Rows("SELECT tag_name FROM TAG ORDER BY id_tag"),
              (std::vector<std::string>{"FLOW_IN", "LEVEL", "TEMP"}));
    ASSERT_TRUE(m_gateway->SetVersion(FALSE));

    auto reader = Reader();
    OwnedObjects read, readDeleted;
    ASSERT_TRUE(reader->LoadKSF(read, readDeleted, 337));
    ASSERT_EQ(read.GetSize(), 1);
    auto* station = dynamic_cast<CStation*>(read[0]);
    ASSERT_EQ(station->GetDbs(0)->GetVariableCount(), 1);
    EXPECT_EQ(std::string(station->GetDbs(0)->GetVariable(0)->GetText(kPMakerName)), "FLOW_IN");
    // The bin: the deleted variable and the one whose station went (it has no data block).
    std::vector<std::string> bin;
    // Both lists come from the load: LEVEL was handed to the save as deleted, while TEMP was in no
    // list and is found through its rows alone.
    for (INT_PTR i = 0; i < readDeleted.GetSize(); ++i)
        bin.push_back(dynamic_cast<CPMakerConf*>(readDeleted[i])->GetText(kPMakerName));
    EXPECT_EQ(bin, (std::vector<std::string>{"LEVEL", "TEMP"}));
    // A variable in the bin keeps its properties, not just its name.
    EXPECT_EQ(std::string(dynamic_cast<CPMakerConf*>(readDeleted[0])->GetText(kTextComment)),
              "LEVEL comment");
}

TEST_P(ConfSystemDescriptionTest, ABlocksKnownVariablesAreRenamedAndKeptTogetherOrEachOnItsOwn)
{
    // More variables in one data block than one statement renames.
    OwnedObjects stations, deleted;
    CStation* station = MakeStation("ST1", "DDE1", 1);
    std::vector<std::string> names;
    for (int i = 0; i < 120; ++i)
        names.push_back("V" + std::to_string(1000 + i));
    // The pointers lead into the strings of names, so they are taken only after that vector has
    // stopped growing; growth could move the strings.
    std::vector<const char*> pointers;
    for (const std::string& name : names)
        pointers.push_back(name.c_str());
    CDbs* block = AddBlock(*station, "B1", pointers);
    stations.Add(station);
    ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
    // The identifiers of the first save, against which the two later saves are measured.
    std::vector<DWORD> ids;
    for (int v = 0; v < block->GetVariableCount(); ++v)
        ids.push_back(block->GetVariable(v)->PMakerID);
    // Counts variables that have both a name row and a working-version row marked N. A count of
    // 120 therefore means that no variable lacks either of them.
    const auto workingRows = [&] {
        return One("SELECT COUNT(*) FROM OBJECT_VERSION o JOIN TAG t ON t.id_project=o.id_project AND "
                   "t.id_tag=o.id_object WHERE o.id_version=0 AND o.object_delete='N'");
    };

    // Every name changed; one variable marked as removed comes back into the working version.
    for (int v = 0; v < block->GetVariableCount(); ++v)
        block->GetVariable(v)->SetText(kPMakerName, ("R" + std::to_string(1000 + v)).c_str());
    // Variable 100 is marked as removed while its object is still in the block, so the save has to
    // set the mark back to N.
    m_admin.ExecuteSQL(
        ("UPDATE OBJECT_VERSION SET object_delete='Y' WHERE id_object=" + std::to_string(ids[100])).c_str());
    ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
    // 120 names beginning with R out of 120 in all: the rows were renamed in place, with no old V
    // name left and no second row made.
    EXPECT_EQ(One("SELECT COUNT(*) FROM TAG WHERE tag_name LIKE 'R%'"), "120");
    EXPECT_EQ(One("SELECT COUNT(*) FROM TAG"), "120");
    EXPECT_EQ(workingRows(), "120");
    for (int v = 0; v < block->GetVariableCount(); ++v)
        EXPECT_EQ(block->GetVariable(v)->PMakerID, ids[static_cast<std::size_t>(v)]);

    // One name row gone and another working-version row gone: each variable takes its own
    // steps, the first made again under its name, the second given its row again.
    m_admin.ExecuteSQL(("DELETE FROM TAG WHERE id_tag=" + std::to_string(ids[7])).c_str());
    // This row is deleted where the earlier step only changed its mark, so it has to be inserted
    // again and not just updated.
    m_admin.ExecuteSQL(
        ("DELETE FROM OBJECT_VERSION WHERE id_version=0 AND id_object=" + std::to_string(ids[110])).c_str());
    // An ordinary rename in the same save, to show that the two variables with missing rows do not
    // hold up the others.
    block->GetVariable(3)->SetText(kPMakerName, "RENAMED");
    ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
    EXPECT_EQ(One("SELECT COUNT(*) FROM TAG"), "120");
    EXPECT_EQ(One("SELECT tag_name FROM TAG WHERE id_tag=" + std::to_string(ids[3])), "RENAMED");
    // Without its name row the variable is made anew and gets another identifier, which the save
    // writes into the object. The name R1007 comes from the object.
    EXPECT_NE(block->GetVariable(7)->PMakerID, ids[7]);
    EXPECT_EQ(One("SELECT tag_name FROM TAG WHERE id_tag=" + std::to_string(block->GetVariable(7)->PMakerID)),
              "R1007");
    // Variable 110 still had its name row, so it keeps its identifier and only its working-version
    // row is put back.
    EXPECT_EQ(block->GetVariable(110)->PMakerID, ids[110]);
    EXPECT_EQ(workingRows(), "120");
    // The variable's link to its station and block has to follow the new identifier, and exactly
    // once.
    EXPECT_EQ(One("SELECT COUNT(*) FROM TAG_SOURCE WHERE id_version=0 AND id_tag=" +
                  std::to_string(block->GetVariable(7)->PMakerID)),
              "1");
}

TEST_P(ConfSystemDescriptionTest, AStationVariantWithoutItsRowFailsTheLoad)
{
    OwnedObjects stations, deleted;
    CStation* first = MakeStation("ST1", "DDE1", 2);
    stations.Add(first);
    ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
    // The station was saved with two variants, and the row of the second is taken away while the
    // server still has both.
    m_admin.ExecuteSQL("DELETE FROM STATION_VARIANT WHERE server_num=2");
    auto reader = MakeGateway();
    reader->projectId = 1;
    // The working version is read directly here, so the damage is seen without storing a version
    // first.
    reader->versionId = 0;
    ASSERT_TRUE(reader->ReadSysTable());
    OwnedObjects read, readDeleted;
    ConfLogCapture log;
    EXPECT_FALSE(reader->LoadKSF(read, readDeleted, 337));
    ASSERT_FALSE(log.Lines().empty());
    // The label shows that the load stopped at the variants of the stations and not at an earlier
    // step.
    EXPECT_EQ(log.Lines().back().rfind("LoadStations - Fetch2\n", 0), 0u);
}

TEST_P(ConfSystemDescriptionTest, OlderLayoutsReadTheHomeComputerAndTheSwitchesAsTheyHoldThem)
{
    OwnedObjects stations, deleted;
    stations.Add(MakeStation("ST1", "DDE1", 1));
    ASSERT_TRUE(m_gateway->SaveKSF(stations, deleted));
    // The older layout's column names one home computer: PC2.
    m_admin.ExecuteSQL(
        "UPDATE STATION_LIST SET id_computer_home=(SELECT id_computer FROM COMPUTER_LIST WHERE "
        "computer_name='PC2')");
    // At layout 100 the single home column counts, giving PC2 alone, and both switches read as 1
    // although 0 was saved. From 101 on the list of home computers and the stored 0 are used.
    const struct
    {
        int layout;
        std::vector<std::string> homes;
        BYTE switchAuto; // the station's (the server's follows it in these fixtures)
    } cases[] = {{100, {"PC2"}, 1}, {101, {"PC1", "PC2"}, 0}, {102, {"PC1", "PC2"}, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.layout);
        m_admin.ExecuteSQL(
            ("UPDATE SYS_TABLE SET value_N=" + std::to_string(c.layout) + " WHERE id_par=2").c_str());
        // The layout is taken in by ReadSysTable, so each case makes a new gateway after the
        // update.
        auto reader = MakeGateway();
        reader->projectId = 1;
        reader->versionId = 0;
        ASSERT_TRUE(reader->ReadSysTable());
        OwnedObjects read, readDeleted;
        ASSERT_TRUE(reader->LoadKSF(read, readDeleted, 337));
        ASSERT_EQ(read.GetSize(), 1);
        auto* station = dynamic_cast<CStation*>(read[0]);
        std::vector<std::string> homes;
        for (INT_PTR i = 0; i < station->CompHome.GetSize(); ++i)
            homes.push_back(station->CompHome[i].Str());
        EXPECT_EQ(homes, c.homes);
        EXPECT_EQ(station->SwitchAuto, c.switchAuto);
        // Both switches were saved as 0, so one expected value serves the station and its server.
        EXPECT_EQ(station->GetDescription()->ServerSwitchAuto, c.switchAuto);
    }
    // A layout before 101 cannot hold stations.
    m_admin.ExecuteSQL("UPDATE SYS_TABLE SET value_N=100 WHERE id_par=2");
    // This gateway read its layout in SetUp and would go on using that one; it has to read the
    // table again to learn of 100.
    ASSERT_TRUE(m_gateway->ReadSysTable());
    ConfLogCapture log;
    EXPECT_FALSE(m_gateway->SaveKSF(stations, deleted));
}

INSTANTIATE_TEST_SUITE_P(Databases, ConfSystemDescriptionTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test
