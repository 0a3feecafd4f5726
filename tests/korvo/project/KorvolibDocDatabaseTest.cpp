// The project in the configuration database, on the program's embedded database: connecting
// (one prompt at most), a project saved as a new project and loaded back into another
// document, one message per failed step with the open project left as it was, the parts a save
// writes by the locks the work holds, and the dialogs of a new version and a new project.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/OnePage.h"

#include "platform/ui/MessageBox.h"

#include "tests/support/EmbeddedConfDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
using korvo::test::EmbeddedConfDatabase;

class Frame : public ProjectFrameLink
{
public:
    int ShowMessage(const char* text, UINT type) override
    {
        messages.emplace_back(text, type);
        return answer;
    }
    void UpdateFrameTitle() override { ++titleUpdates; }
    std::vector<std::pair<std::string, UINT>> messages;
    int answer = IDYES;
    int titleUpdates = 0;
};

// Stores a connection text as the program does (from the cached connect string).
bool StoreConnect(const char* text)
{
    ConfCachedConnect() = text;
    return WriteConnectString(FALSE, 0, CString()) != FALSE;
}

// A station with a data block and a variable, and an event definition, besides the new
// document's page.
void AddPlant(CKorvolibDoc& doc, const char* comment)
{
    CProjectContent& c = doc.Content();
    auto* station = new CStation;
    station->StationName = "ST1";
    auto* description = new SysDescription;
    description->SetKind(SysDescription::kBlockServer);
    description->SetName("VALDEX");
    station->SetDescription(description);
    auto* block = new CDbs;
    block->BufferName = "B1";
    station->AddDbs(block);
    auto* variable = new CPMakerConf(block);
    variable->SetText(kPMakerName, "LEVEL");
    variable->SetText(kTextComment, comment);
    variable->MakeConsistent();
    block->AddVariable(variable);
    c.m_stations.Add(station);
    auto* event = new CErrorMessage;
    event->SetText(CErrorMessage::kTextKey, "HIGH");
    event->SetText(CErrorMessage::kTextMessage, comment);
    c.m_events.Add(event);
    c.RebuildVariableList();
}

struct KorvolibDocDatabaseTest : ::testing::Test
{
    EmbeddedConfDatabase database;
    Frame frame;
    CSeam<ProjectFrameLink>::CScoped frameInstalled{&frame};
    std::vector<std::string> boxes;

    KorvolibDocDatabaseTest()
    {
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.GetString());
            return IDOK;
        });
    }
    ~KorvolibDocDatabaseTest() override { SetMessageBoxHook(nullptr); }

    // The text a failed step shows names its string.
    bool Told(UINT id) const
    {
        for (const auto& message : frame.messages)
        {
            if (message.first.find(std::to_string(id)) != std::string::npos)
                return true;
        }
        return false;
    }

    // A document that made the project PLANT in the database: it holds every lock.
    std::unique_ptr<CKorvolibDoc> Creator(const char* comment = "first")
    {
        auto doc = std::make_unique<CKorvolibDoc>();
        doc->OnNewDocument();
        AddPlant(*doc, comment);
        EXPECT_TRUE(doc->OnNewDatabaseProject());
        return doc;
    }
};
} // namespace

TEST_F(KorvolibDocDatabaseTest, AConnectionPromptsOnlyWhenTheCachedAndStoredStringsFail)
{
    // Without a data-source dialog a prompt reaches the embedded database; when that cannot be
    // made either, the prompt's failure is shown once and the connection's failure is told.
    struct Case
    {
        const char* name;
        const char* cached;
        const char* stored;
        bool embeddedUsable;
        BOOL ok;
    } cases[] = {
        {"nothing cached or stored", "", nullptr, true, TRUE},
        {"stored embedded", "", "DSN=;UID=;", true, TRUE},
        {"cached and stored missing, prompted", "DSN=NoSuchSource;", "DSN=NoSuchEither;UID=;", true, TRUE},
        {"refused", "DSN=NoSuchSource;", "DSN=NoSuchEither;UID=;", false, FALSE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        frame.messages.clear();
        boxes.clear();
        if (!c.embeddedUsable)
        {
            // A file where the database's folder should be.
            korvo::test::WriteText(database.Folder() + "/blocked", "x");
            SetEmbeddedConfFolder(SystemPath(database.Folder() + "/blocked"));
        }
        if (c.stored)
        {
            ASSERT_TRUE(StoreConnect(c.stored));
        }
        ConfCachedConnect() = c.cached;
        CKorvolibDoc doc;
        doc.m_loadedFromDatabase = TRUE;
        EXPECT_EQ(doc.OnConnectDatabase(), c.ok);
        EXPECT_EQ(frame.messages.size(), c.ok ? 0u : 1u);
        EXPECT_EQ(Told(CKorvolibDoc::kDbConnectFailedId), !c.ok);
        // Silent tries show nothing; only the one prompt may.
        EXPECT_EQ(boxes.size(), c.ok ? 0u : 1u);
        EXPECT_EQ(doc.m_loadedFromDatabase, !c.ok);
        if (c.ok)
        {
            EXPECT_EQ(database.choices, 1);
            // The stored text never carries the embedded file or a password.
            EXPECT_EQ(ReadConnectString(0).Str(), std::string("ODBC;DSN=;UID=;PWD=;;"));
        }
        database.choices = 0;
    }
}

TEST_F(KorvolibDocDatabaseTest, AProjectSavedAsANewProjectLoadsIntoAnotherDocument)
{
    auto creator = Creator();
    ASSERT_NE(creator->GetGateway(), nullptr);
    EXPECT_EQ(creator->GetGateway()->rights, CConfDatabase::kRightAll);
    EXPECT_TRUE(creator->m_loadedFromDatabase);
    EXPECT_EQ(database.Rows("SELECT project_name FROM PROJECT_LIST"), (std::vector<std::string>{"PLANT"}));
    // The creator lets go of its work; the other document opens it.
    ASSERT_TRUE(creator->CloseDatabaseWork());
    EXPECT_EQ(database.One("SELECT COUNT(*) FROM LOCK_WORK"), "0");

    CKorvolibDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnConnectDatabase());
    ASSERT_TRUE(doc.LoadFromDatabase());
    EXPECT_TRUE(frame.messages.empty());
    const CProjectContent& c = doc.Content();
    ASSERT_EQ(doc.GetStationCount(), 1);
    const auto* station = static_cast<const CStation*>(c.m_stations[0]);
    EXPECT_EQ(station->StationName, "ST1");
    // A project of the database is in its configuration form: its variables are
    // configurations, not run-time variables.
    ASSERT_EQ(station->GetDbsCount(), 1);
    ASSERT_EQ(station->GetDbs(0)->GetVariableCount(), 1);
    EXPECT_EQ(c.m_allVariables.GetSize(), 0);
    const CPMakerConf* variable = station->GetDbs(0)->GetVariable(0);
    EXPECT_EQ(std::string(variable->GetText(kPMakerName)), "LEVEL");
    EXPECT_EQ(std::string(variable->GetText(kTextComment)), "first");
    ASSERT_EQ(c.m_events.GetSize(), 1);
    EXPECT_EQ(
        std::string(static_cast<const CErrorMessage*>(c.m_events[0])->GetText(CErrorMessage::kTextMessage)),
        "first");
    ASSERT_EQ(c.m_pages.GetSize(), 1);
    EXPECT_EQ(c.GetPage(0)->m_strName, "PAGE");
    EXPECT_EQ(c.m_pagePositions.GetSize(), 1);
    EXPECT_EQ(c.m_alarmTexts.GetSize(), kConfSoundCount);
    EXPECT_TRUE(doc.m_settingsChanged);
    EXPECT_TRUE(doc.m_loadedFromDatabase);
    EXPECT_TRUE(c.m_configurationForm);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_projectPath, "PLANT.KPR");
    EXPECT_EQ(doc.m_layoutPath, "PLANT.KWL");
    EXPECT_EQ(doc.m_schedulePath, "PLANT.KTD");
    EXPECT_EQ(c.m_systemPath, "PLANT.KSF");
    EXPECT_EQ(c.m_dataFilePath, "PLANT.KDF");
    EXPECT_EQ(c.m_reportPath, "PLANT");
    EXPECT_EQ(doc.GetTitle(), "PLANT.KPR");
    EXPECT_EQ(c.m_loadedBitmapNames.GetSize(), 0); // the load-time lists are cleared
    // The loading document holds the locks it chose.
    EXPECT_EQ(doc.GetGateway()->rights, 0x1F);
    EXPECT_EQ(database.Rows("SELECT computer_name FROM LOCK_WORK"), (std::vector<std::string>{"STATION-A"}));
}

TEST_F(KorvolibDocDatabaseTest, EveryFailedLoadStepIsToldOnceTheWorkClosesAndTheOpenProjectStays)
{
    auto creator = Creator();
    ASSERT_TRUE(creator->CloseDatabaseWork());
    // Failures made in the database: the table a step reads is gone.
    struct Case
    {
        const char* name;
        const char* sql;
        UINT id;
    } cases[] = {
        {"version to open", nullptr, CKorvolibDoc::kDbLoadVersionFailedId},
        // Later steps first, as each table stays gone for the cases after it.
        {"applications", "DROP TABLE APPLICATION_LIST", CKorvolibDoc::kDbLoadApplicationsFailedId},
        {"events", "DROP TABLE EVENT", CKorvolibDoc::kDbLoadObjectsFailedId},
        {"system description", "DROP TABLE STATION_VARIANT", CKorvolibDoc::kDbLoadStationsFailedId},
        {"system table", "DROP TABLE SYS_TABLE", CKorvolibDoc::kDbSysTableFailedId},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        frame.messages.clear();
        if (c.sql)
            database.Execute(c.sql);
        // The first case opens a work on a version that is not there; the others read the
        // version without a work (copying it into a work would read every table first).
        database.choice.versionId = c.sql ? 1 : 9;
        database.choice.rights = c.sql ? 0 : 0x1F;
        CKorvolibDoc doc;
        doc.OnNewDocument();
        ASSERT_TRUE(doc.OnConnectDatabase());
        EXPECT_FALSE(doc.LoadFromDatabase());
        ASSERT_EQ(frame.messages.size(), 1u);
        EXPECT_TRUE(Told(c.id));
        EXPECT_EQ(doc.Content().GetPage(0)->m_strName, "PAGE");
        EXPECT_EQ(doc.GetStationCount(), 0);
        EXPECT_FALSE(doc.m_loadedFromDatabase);
        EXPECT_EQ(doc.GetGateway()->rights, 0);
        if (c.id != CKorvolibDoc::kDbSysTableFailedId)
        {
            EXPECT_EQ(database.One("SELECT COUNT(*) FROM LOCK_WORK"), "0");
        }
    }
}

TEST_F(KorvolibDocDatabaseTest, TheLocksChooseWhatASaveWrites)
{
    auto creator = Creator();
    ASSERT_TRUE(creator->CloseDatabaseWork());
    struct Case
    {
        BYTE rights;
        bool variable, event, page;
    } cases[] = {
        {0x00, false, false, false},
        {CConfDatabase::kRightTags, true, false, false},
        {CConfDatabase::kRightEvents | CConfDatabase::kRightScreens, false, true, true},
        {0x1F, true, true, true},
    };
    int version = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.rights));
        // Every round opens the first version and stores the next.
        database.choice.versionId = 1;
        database.choice.rights = 0x1F;
        CKorvolibDoc doc;
        doc.OnNewDocument();
        ASSERT_TRUE(doc.OnConnectDatabase());
        ASSERT_TRUE(doc.LoadFromDatabase());
        // Changes of every kind, saved as a new version while holding only some locks.
        CProjectContent& content = doc.Content();
        static_cast<CStation*>(content.m_stations[0])
            ->GetDbs(0)
            ->GetVariable(0)
            ->SetText(kTextComment, "changed");
        static_cast<CErrorMessage*>(content.m_events[0])->SetText(CErrorMessage::kTextMessage, "changed");
        auto* page = new COnePage;
        page->m_strName = "EXTRA";
        content.m_pages.Add(page);
        content.m_pagePositions.Add(new CComplexWindowPos);
        doc.GetGateway()->rights = c.rights;
        ASSERT_TRUE(doc.OnNewDatabaseVersion());
        ++version;
        EXPECT_EQ(doc.GetGateway()->versionId, static_cast<DWORD>(version));
        const std::string v = std::to_string(version);
        EXPECT_EQ(
            database.One("SELECT COUNT(*) FROM OBJ_STRING_PROP WHERE prop_num=51 AND item='changed' AND "
                         "id_version=" +
                         v),
            c.variable ? "1" : "0");
        EXPECT_EQ(
            database.One("SELECT COUNT(*) FROM OBJ_STRING_PROP WHERE prop_num=506 AND item='changed' AND "
                         "id_version=" +
                         v),
            c.event ? "1" : "0");
        EXPECT_EQ(
            database.One("SELECT COUNT(*) FROM SCREEN s JOIN OBJECT_VERSION o ON o.id_object=s.id_screen "
                         "WHERE s.screen_name='EXTRA' AND o.id_version=" +
                         v),
            c.page ? "1" : "0");
        ASSERT_TRUE(doc.CloseDatabaseWork());
        EXPECT_TRUE(frame.messages.empty());
    }
}

TEST_F(KorvolibDocDatabaseTest, AFailedSaveIsToldOnceAndLeavesTheDatabaseAsItWas)
{
    auto creator = Creator();
    const std::string versions = database.One("SELECT COUNT(*) FROM PROJECT_VERSION");
    // The database refuses event definitions of this name.
    database.Execute("CREATE TRIGGER refuse_event BEFORE INSERT ON EVENT WHEN NEW.event_name='LOW' BEGIN "
                     "SELECT RAISE(ABORT,'refused'); END");
    auto* event = new CErrorMessage;
    event->SetText(CErrorMessage::kTextKey, "LOW");
    creator->Content().m_events.Add(event);
    static_cast<CErrorMessage*>(creator->Content().m_events[0])->SetText(CErrorMessage::kTextMessage, "lost");
    EXPECT_FALSE(creator->SaveToDatabase());
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_TRUE(Told(CKorvolibDoc::kDbSaveObjectsFailedId));
    EXPECT_EQ(database.One("SELECT COUNT(*) FROM PROJECT_VERSION"), versions);
    EXPECT_EQ(database.One("SELECT COUNT(*) FROM OBJ_STRING_PROP WHERE item='lost'"), "0");
    // Not a new project: the work and its locks stay.
    EXPECT_EQ(creator->GetGateway()->rights, CConfDatabase::kRightAll);

    // A new project that fails leaves no project and no rights.
    frame.messages.clear();
    database.newProjectName = "SECOND";
    EXPECT_FALSE(creator->OnNewDatabaseProject());
    EXPECT_TRUE(Told(CKorvolibDoc::kDbSaveObjectsFailedId));
    EXPECT_EQ(database.Rows("SELECT project_name FROM PROJECT_LIST"), (std::vector<std::string>{"PLANT"}));
    EXPECT_EQ(creator->GetGateway()->rights, 0);
}

TEST_F(KorvolibDocDatabaseTest, AnotherDataSourceTakesTheProjectOnlyAsANewProject)
{
    auto creator = Creator();
    // The stored text names another data source than the one the connection reaches.
    ASSERT_TRUE(StoreConnect("DSN=Elsewhere;UID=bob;"));
    frame.answer = IDNO;
    EXPECT_FALSE(creator->SaveToDatabase());
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0].second & 0x0F, static_cast<UINT>(MB_YESNO));
    EXPECT_TRUE(Told(CKorvolibDoc::kDbOtherUserId));
    EXPECT_EQ(database.One("SELECT COUNT(*) FROM PROJECT_VERSION WHERE id_version>1"), "0");
    // Yes: a new project of the same name is refused (names are unique), of another name made.
    frame.messages.clear();
    frame.answer = IDYES;
    ASSERT_TRUE(StoreConnect("DSN=Elsewhere;UID=bob;"));
    creator->GetGateway()->newProjectName = "COPY";
    ASSERT_TRUE(creator->SaveToDatabase());
    EXPECT_EQ(database.Rows("SELECT project_name FROM PROJECT_LIST ORDER BY id_project"),
              (std::vector<std::string>{"PLANT", "COPY"}));
    // The connection's own data source is stored now: the next save asks nothing.
    frame.messages.clear();
    ASSERT_TRUE(creator->SaveToDatabase());
    EXPECT_TRUE(frame.messages.empty());
}

TEST_F(KorvolibDocDatabaseTest, NewVersionAndNewProjectAskFirst)
{
    CKorvolibDoc doc;
    doc.OnNewDocument();
    database.newProjectAnswer = IDCANCEL;
    EXPECT_FALSE(doc.OnNewDatabaseProject());
    EXPECT_FALSE(std::filesystem::exists(database.File()));
    database.newProjectAnswer = IDOK;
    ASSERT_TRUE(doc.OnNewDatabaseProject());
    EXPECT_EQ(database.Rows("SELECT project_name FROM PROJECT_LIST"), (std::vector<std::string>{"PLANT"}));
    database.newVersionAnswer = IDCANCEL;
    EXPECT_FALSE(doc.OnNewDatabaseVersion());
    EXPECT_EQ(database.One("SELECT MAX(id_version) FROM PROJECT_VERSION"), "1");
    database.newVersionAnswer = IDOK;
    ASSERT_TRUE(doc.OnNewDatabaseVersion());
    EXPECT_EQ(database.One("SELECT MAX(id_version) FROM PROJECT_VERSION"), "2");
    EXPECT_FALSE(doc.GetGateway()->newVersion);
    // A plain save stores over the version in work.
    ASSERT_TRUE(doc.SaveToDatabase());
    EXPECT_EQ(database.One("SELECT MAX(id_version) FROM PROJECT_VERSION"), "2");
    // The commands arrive through the document's command map; opening a version (1237) and
    // ending the binding (1242) are the main window's.
    EXPECT_TRUE(doc.OnCmdMsg(CKorvolibDoc::kCmdNewDatabaseVersion, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(database.One("SELECT MAX(id_version) FROM PROJECT_VERSION"), "3");
    EXPECT_FALSE(doc.OnCmdMsg(1237, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(doc.OnCmdMsg(1242, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(frame.messages.empty());
}

TEST_F(KorvolibDocDatabaseTest, AnArchivePasswordAVersionStoresMovesToTheCredentialsFile)
{
    auto creator = std::make_unique<CKorvolibDoc>();
    creator->OnNewDocument();
    creator->Content().m_archive.DataSourceName = "ARCHIVE";
    creator->Content().m_archive.UserName = "operator";
    ASSERT_TRUE(creator->OnNewDatabaseProject());
    ASSERT_TRUE(creator->CloseDatabaseWork());
    // A version stored by an older program holds the password (scrambled).
    database.Execute("INSERT INTO COMP_STRING_PROP(id_project,id_version,id_application,id_computer,prop_num,"
                     "member_num,item) VALUES(1,1,0,0,904,0,'HNLOHHMEPDBMJLOC')");

    CKorvolibDoc doc;
    doc.OnNewDocument();
    ASSERT_TRUE(doc.OnConnectDatabase());
    ASSERT_TRUE(doc.LoadFromDatabase());
    EXPECT_EQ(doc.GetArchivePassword(), "secret");
    EXPECT_TRUE(doc.Content().m_legacyArchivePassword.IsEmpty());
    // The next save leaves it out of the database.
    ASSERT_TRUE(doc.OnNewDatabaseVersion());
    EXPECT_EQ(database.One("SELECT COUNT(*) FROM COMP_STRING_PROP WHERE prop_num=904 AND id_version=2"), "0");
    EXPECT_EQ(doc.GetArchivePassword(), "secret");
}

TEST_F(KorvolibDocDatabaseTest, PagesMayChangeOnlyWhileTheOpenWorkHoldsTheScreensLock)
{
    CKorvolibDoc doc;
    // Not bound to the database: always.
    EXPECT_TRUE(doc.IsProjectChangeAllowed());
    EXPECT_TRUE(IsProjectChangeAllowed());
    ASSERT_TRUE(doc.OnConnectDatabase());
    ASSERT_NE(doc.GetGateway(), nullptr);
    struct Case
    {
        BYTE rights;
        BOOL allowed;
    };
    for (const Case c : {Case{0x00, FALSE}, Case{0x17, FALSE}, Case{0x08, TRUE}, Case{0xFF, TRUE}})
    {
        SCOPED_TRACE(static_cast<int>(c.rights));
        doc.GetGateway()->rights = c.rights;
        EXPECT_EQ(doc.IsProjectChangeAllowed(), c.allowed);
        // Graphic objects and their dialogs ask the current document.
        EXPECT_EQ(IsProjectChangeAllowed(), c.allowed);
    }
}
