// Open work and versions through the gateway on both databases: creating a project, storing
// the working version over the current one or as a new version, the locks of open works of
// two computers, opening a version and closing the work; and the project list built from it.
#include "korvo/repository/ConfDatabase.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"

namespace korvo::test
{
namespace
{
class ConfWorkTest : public ConfDatabaseTest
{
protected:
    // A project made by this computer, left with its open work and every lock.
    std::unique_ptr<CConfDatabase> CreateProject(const char* name)
    {
        auto gateway = MakeGateway();
        gateway->createProject = TRUE;
        gateway->newProjectName = name;
        gateway->projectComment = "pumps";
        gateway->versionComment = "first";
        EXPECT_TRUE(gateway->SetVersion(TRUE));
        return gateway;
    }

    std::unique_ptr<CConfDatabase> OpenWork(WORD project, DWORD version, BYTE rights, BOOL lockedByOthers)
    {
        auto gateway = MakeGateway();
        gateway->projectId = gateway->writeProjectId = project;
        gateway->versionId = version;
        gateway->rights = rights;
        gateway->lockedByOthers = lockedByOthers;
        return gateway;
    }
};

TEST_P(ConfWorkTest, ANewProjectHasItsFirstVersionItsWorkingVersionAndEveryLockOfThisComputer)
{
    auto gateway = CreateProject("Plant 'North'");
    EXPECT_EQ(gateway->projectId, 1);
    EXPECT_EQ(gateway->writeProjectId, 1);
    EXPECT_EQ(gateway->versionId, 1u);
    EXPECT_EQ(gateway->rights, 0xFF);
    EXPECT_EQ(gateway->projectName.Str(), std::string("Plant 'North'"));
    EXPECT_TRUE(gateway->createdProject);
    EXPECT_EQ(Rows("SELECT id_project, project_name, project_comment FROM PROJECT_LIST"),
              (std::vector<std::string>{"1|Plant 'North'|pumps"}));
    EXPECT_EQ(Rows("SELECT id_version, korvo_version, ksf_version, kpr_version, version_comment FROM "
                   "PROJECT_VERSION ORDER BY id_version"),
              (std::vector<std::string>{"0|3.30|337|338|first", "1|3.30|337|338|first"}));
    EXPECT_EQ(Rows("SELECT computer_name, tag_right, event_right, screen_right, math_right, group_right FROM "
                   "LOCK_WORK"),
              (std::vector<std::string>{"STATION-A|1|1|1|1|1"}));

    // The save that follows a creation stores over version 1 with every letter.
    gateway->versionComment = "saved";
    ASSERT_TRUE(gateway->SetVersion(FALSE));
    EXPECT_EQ(One("SELECT version_rights || '|' || version_comment FROM PROJECT_VERSION WHERE id_version=1"),
              "TEMSG|saved");
    EXPECT_EQ(One("SELECT COUNT(*) FROM PROJECT_VERSION"), "2");

    // The project list: the working version is never listed.
    ASSERT_TRUE(gateway->LoadProjData());
    ASSERT_EQ(gateway->projects.GetSize(), 1);
    CAllProjectProp* project = gateway->projects[0];
    EXPECT_EQ(project->projectName.Str(), std::string("Plant 'North'"));
    ASSERT_TRUE(gateway->LoadProjProp(project));
    EXPECT_EQ(project->versionInWork, 1);
    EXPECT_EQ(project->tagLock, 1u);
    EXPECT_EQ(project->groupLock, 1u);
    ASSERT_EQ(project->versions.GetSize(), 1);
    EXPECT_EQ(project->versions[0]->versionId, 1u);
    EXPECT_EQ(project->versions[0]->ksfVersion, 337);
    EXPECT_EQ(project->versions[0]->kprVersion, 338);
    EXPECT_EQ(project->versions[0]->versionComment.Str(), std::string("saved"));
    gateway->FreeProjectList();
}

TEST_P(ConfWorkTest, ANewVersionCopiesTheWorkingVersionAndBecomesTheVersionInWork)
{
    auto gateway = CreateProject("Plant");
    m_admin.ExecuteSQL(
        "INSERT INTO TAG_SOURCE(id_project,id_version,id_tag,id_station,id_buffer) VALUES(1,0,5,1,2)");
    gateway->newVersion = TRUE;
    gateway->versionComment = "second";
    ASSERT_TRUE(gateway->SetVersion(FALSE));
    EXPECT_FALSE(gateway->newVersion);
    EXPECT_EQ(gateway->versionId, 2u);
    EXPECT_EQ(Rows("SELECT id_version, id_tag FROM TAG_SOURCE ORDER BY id_version"),
              (std::vector<std::string>{"0|5", "2|5"}));
    EXPECT_EQ(Rows("SELECT DISTINCT id_v_actual FROM PROJECT_VERSION"), (std::vector<std::string>{"2"}));

    // Storing again over the version in work replaces its rows.
    m_admin.ExecuteSQL("UPDATE TAG_SOURCE SET id_buffer=3 WHERE id_version=0");
    ASSERT_TRUE(gateway->SetVersion(FALSE));
    EXPECT_EQ(Rows("SELECT id_version, id_buffer FROM TAG_SOURCE ORDER BY id_version"),
              (std::vector<std::string>{"0|3", "2|3"}));
    EXPECT_EQ(One("SELECT COUNT(*) FROM PROJECT_VERSION"), "3");
}

TEST_P(ConfWorkTest, OpeningAVersionCopiesItIntoTheWorkingVersionUnlessAnotherWorkHoldsALock)
{
    {
        auto creator = CreateProject("Plant");
        m_admin.ExecuteSQL(
            "INSERT INTO TAG_SOURCE(id_project,id_version,id_tag,id_station,id_buffer) VALUES(1,0,5,1,2)");
        ASSERT_TRUE(creator->SetVersion(FALSE)); // version 1 holds the row
        creator->closeWork = TRUE;
        ASSERT_TRUE(creator->SetVersion(FALSE));
        EXPECT_EQ(creator->rights, 0);
        EXPECT_EQ(One("SELECT COUNT(*) FROM LOCK_WORK"), "0");
    }
    m_admin.ExecuteSQL("DELETE FROM TAG_SOURCE WHERE id_version=0");
    // Locked by another work: the working version stays as that work left it.
    {
        auto gateway = OpenWork(1, 1, CConfDatabase::kRightEvents, TRUE);
        ASSERT_TRUE(gateway->SetVersion(TRUE));
        EXPECT_EQ(One("SELECT COUNT(*) FROM TAG_SOURCE WHERE id_version=0"), "0");
        gateway->closeWork = TRUE;
        ASSERT_TRUE(gateway->SetVersion(FALSE));
    }
    auto gateway = OpenWork(1, 1, CConfDatabase::kRightTags | CConfDatabase::kRightScreens, FALSE);
    ASSERT_TRUE(gateway->SetVersion(TRUE));
    EXPECT_EQ(Rows("SELECT id_version, id_tag FROM TAG_SOURCE ORDER BY id_version"),
              (std::vector<std::string>{"0|5", "1|5"}));
    EXPECT_EQ(Rows("SELECT computer_name, tag_right, event_right, screen_right FROM LOCK_WORK"),
              (std::vector<std::string>{"STATION-A|1|0|1"}));
}

// Opening a version over a working version that differs from it in every way a row can: the
// working version ends holding exactly the version's rows, whatever it held; one that holds
// them already keeps them.
TEST_P(ConfWorkTest, OpeningAVersionLeavesExactlyItsRowsInTheWorkingVersion)
{
    {
        auto creator = CreateProject("Plant");
        for (const char* row : {"(1,0,5,1,0.5)", "(1,0,5,2,2.5)", "(1,0,6,1,0)", "(1,0,7,1,NULL)"})
            m_admin.ExecuteSQL(
                (std::string("INSERT INTO OBJ_REAL_PROP(id_project,id_version,id_object,prop_num,item) VALUES") +
                 row)
                    .c_str());
        for (const char* row : {"(1,0,5,1,2)", "(1,0,6,1,NULL)"})
            m_admin.ExecuteSQL(
                (std::string("INSERT INTO TAG_SOURCE(id_project,id_version,id_tag,id_station,id_buffer) VALUES") +
                 row)
                    .c_str());
        ASSERT_TRUE(creator->SetVersion(FALSE)); // version 1 holds the rows
        creator->closeWork = TRUE;
        ASSERT_TRUE(creator->SetVersion(FALSE));
    }
    const auto rows = [&](int version) {
        const std::string v = std::to_string(version);
        std::vector<std::string> all = Rows("SELECT id_object,prop_num,item FROM OBJ_REAL_PROP WHERE id_project=1 AND "
                                            "id_version=" + v + " ORDER BY 1,2");
        for (const std::string& row : Rows("SELECT id_tag,id_station,id_buffer FROM TAG_SOURCE WHERE id_project=1 "
                                           "AND id_version=" + v + " ORDER BY 1"))
            all.push_back("T|" + row);
        return all;
    };
    const std::vector<std::string> expected = rows(1);
    ASSERT_EQ(expected.size(), 6u);
    const char* changes[] = {
        "",                                                                                        // already equal
        "UPDATE OBJ_REAL_PROP SET item=3.5 WHERE id_version=0 AND id_object=5 AND prop_num=1",     // other value
        "UPDATE OBJ_REAL_PROP SET item=NULL WHERE id_version=0 AND id_object=5 AND prop_num=2",    // value to none
        "UPDATE OBJ_REAL_PROP SET item=1 WHERE id_version=0 AND id_object=7",                      // none to value
        "UPDATE OBJ_REAL_PROP SET item=-0.0 WHERE id_version=0 AND id_object=6",                   // 0 of another sign
        "UPDATE TAG_SOURCE SET id_buffer=3 WHERE id_version=0 AND id_tag=5",                       // second column
        "UPDATE TAG_SOURCE SET id_buffer=4 WHERE id_version=0 AND id_tag=6",                       // none to value
        "DELETE FROM OBJ_REAL_PROP WHERE id_version=0 AND id_object=6",                            // row missing
        "INSERT INTO OBJ_REAL_PROP(id_project,id_version,id_object,prop_num,item) VALUES(1,0,8,1,1)", // row extra
        "UPDATE OBJ_REAL_PROP SET id_object=9 WHERE id_version=0 AND id_object=6",                 // one for another
        "INSERT INTO OBJ_REAL_PROP(id_project,id_version,id_object,prop_num,item) VALUES(2,0,5,1,9)", // other project
        "DELETE FROM OBJ_REAL_PROP WHERE id_project=1 AND id_version=0",                           // all missing
    };
    for (const char* change : changes)
    {
        SCOPED_TRACE(change);
        if (*change)
            m_admin.ExecuteSQL(change);
        auto gateway = OpenWork(1, 1, CConfDatabase::kRightTags, FALSE);
        ASSERT_TRUE(gateway->SetVersion(TRUE));
        EXPECT_EQ(rows(0), expected);
        EXPECT_EQ(rows(1), expected);
        gateway->closeWork = TRUE;
        ASSERT_TRUE(gateway->SetVersion(FALSE));
    }
    // Another project's working version is its own.
    EXPECT_EQ(One("SELECT item FROM OBJ_REAL_PROP WHERE id_project=2"), "9");
}

TEST_P(ConfWorkTest, NoLocksAndNoCreationOpensNoWork)
{
    auto creator = CreateProject("Plant");
    creator->closeWork = TRUE;
    ASSERT_TRUE(creator->SetVersion(FALSE));
    auto gateway = OpenWork(1, 1, 0, FALSE);
    m_admin.ExecuteSQL(
        "INSERT INTO TAG_SOURCE(id_project,id_version,id_tag,id_station,id_buffer) VALUES(1,0,9,1,2)");
    ASSERT_TRUE(gateway->SetVersion(TRUE));
    EXPECT_EQ(One("SELECT COUNT(*) FROM LOCK_WORK"), "0");
    EXPECT_EQ(One("SELECT id_tag FROM TAG_SOURCE WHERE id_version=0"), "9");
    // A project without any lock shows no version in work.
    ASSERT_TRUE(gateway->LoadProjData());
    ASSERT_TRUE(gateway->LoadProjProp(gateway->projects[0]));
    EXPECT_EQ(gateway->projects[0]->versionInWork, 0);
    gateway->FreeProjectList();
}

TEST_P(ConfWorkTest, AnotherComputerIsRefusedALockThatIsHeldAndTheSystemDescriptionsSecondWriter)
{
    auto creator = CreateProject("Plant");
    creator->closeWork = TRUE;
    ASSERT_TRUE(creator->SetVersion(FALSE));
    auto first = OpenWork(1, 1, CConfDatabase::kRightTags, FALSE);
    ASSERT_TRUE(first->SetVersion(TRUE));

    SetWorkComputer("STATION-B");
    struct Case
    {
        BYTE rights;
        bool granted;
    };
    const Case cases[] = {
        {CConfDatabase::kRightTags, false},
        {CConfDatabase::kRightGroups, false},
        {CConfDatabase::kRightEvents | CConfDatabase::kRightTags, false},
        {CConfDatabase::kRightEvents, true},
        {CConfDatabase::kRightEvents | CConfDatabase::kRightScreens | CConfDatabase::kRightMaths, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.rights));
        ConfLogCapture log;
        auto second = OpenWork(1, 1, c.rights, TRUE);
        EXPECT_EQ(second->SetVersion(TRUE), c.granted ? TRUE : FALSE);
        if (!c.granted)
        {
            ASSERT_FALSE(log.Lines().empty());
            EXPECT_EQ(log.Lines().front().rfind("SetVersion - Exec1\n", 0), 0u);
        }
    }
    // The second computer holds events, screens and scripts; the first still its tags.
    EXPECT_EQ(Rows("SELECT computer_name, tag_right, event_right, screen_right, math_right, group_right FROM "
                   "LOCK_WORK ORDER BY computer_name"),
              (std::vector<std::string>{"STATION-A|1|0|0|0|0", "STATION-B|0|1|1|1|0"}));

    // Closing the first work frees the tags for the second computer.
    SetWorkComputer("STATION-A");
    first->closeWork = TRUE;
    ASSERT_TRUE(first->SetVersion(FALSE));
    SetWorkComputer("STATION-B");
    auto again = OpenWork(1, 1, CConfDatabase::kRightTags | CConfDatabase::kRightGroups, TRUE);
    EXPECT_TRUE(again->SetVersion(TRUE));
}

INSTANTIATE_TEST_SUITE_P(Databases, ConfWorkTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test
