// The project in the configuration database, through a gateway that records what it is asked:
// the order of the steps, one message per failed step, the single prompt of a connection, the
// parts a save writes by the rights, and a failed load that leaves the open project.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/Station.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/project/ConfigurationGateway.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/screens/OnePage.h"

#include "platform/ui/MessageBox.h"

#include "tests/support/FakeGateway.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
using korvo::test::FakeGateway;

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

struct KorvolibDocDatabaseTest : ::testing::Test
{
    std::vector<std::string> calls;
    FakeGateway* gateway = nullptr;
    Frame frame;
    std::function<void(FakeGateway&)> setUp;

    KorvolibDocDatabaseTest()
    {
        GetProjectDocumentLinks().frame = &frame;
        GetProjectDocumentLinks().newGateway = [this] {
            auto made = std::make_unique<FakeGateway>(calls);
            made->m_projectName = "PLANT";
            gateway = made.get();
            if (setUp)
                setUp(*made);
            return made;
        };
    }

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
};

using Steps = std::vector<std::string>;
} // namespace

TEST_F(KorvolibDocDatabaseTest, AConnectionPromptsOnlyWhenTheCachedAndStoredStringsFail)
{
    struct Case
    {
        const char* name;
        std::vector<BOOL> results;
        BOOL ok;
        Steps expected;
    } cases[] = {
        {"cached", {TRUE}, TRUE, {"Connect", "WriteConnectString", "ProjectAndVersion", "Close"}},
        {"stored",
         {FALSE, TRUE},
         TRUE,
         {"Connect", "ReadConnectString", "Connect", "WriteConnectString", "ProjectAndVersion", "Close"}},
        {"prompted",
         {FALSE, FALSE, TRUE},
         TRUE,
         {"Connect", "ReadConnectString", "Connect", "Prompt", "WriteConnectString", "ProjectAndVersion",
          "Close"}},
        {"refused", {FALSE, FALSE, FALSE}, FALSE, {"Connect", "ReadConnectString", "Connect", "Prompt"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        calls.clear();
        frame.messages.clear();
        setUp = [&](FakeGateway& g) { g.connectResults = c.results; };
        CKorvolibDoc doc;
        doc.m_loadedFromDatabase = TRUE;
        EXPECT_EQ(doc.OnConnectDatabase(), c.ok);
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(frame.messages.size(), c.ok ? 0u : 1u);
        EXPECT_EQ(doc.m_loadedFromDatabase, !c.ok);
        EXPECT_EQ(Told(CKorvolibDoc::kDbConnectFailedId), !c.ok);
    }
}

TEST_F(KorvolibDocDatabaseTest, AConnectionOnlyGatewayGoesAfterConnecting)
{
    setUp = [](FakeGateway& g) { g.m_connectionOnly = TRUE; };
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.OnConnectDatabase());
    EXPECT_EQ(doc.GetGateway(), nullptr);
    setUp = [](FakeGateway& g) { g.failing = {"ProjectAndVersion"}; };
    EXPECT_FALSE(doc.OnConnectDatabase());
    EXPECT_TRUE(Told(CKorvolibDoc::kDbVersionChoiceFailedId));
    EXPECT_EQ(calls.back(), "Close");
}

TEST_F(KorvolibDocDatabaseTest, ALoadRunsItsStepsAndNextFileSaveWritesTheFiles)
{
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.LoadFromDatabase());
    const Steps expected = {"ProjectAndVersion", "SysTable",  "LoadKSF",   "LoadBitmaps",
                            "LoadSettings",      "LoadFonts", "LoadSound", "LoadObjects",
                            "LoadApplications",  "Close"};
    EXPECT_EQ(calls, expected);
    const CProjectContent& c = doc.Content();
    ASSERT_EQ(c.m_pages.GetSize(), 1);
    EXPECT_EQ(c.GetPage(0)->m_strName, "DB");
    EXPECT_EQ(c.m_pagePositions.GetSize(), 1);
    EXPECT_EQ(doc.GetStationCount(), 1);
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
    EXPECT_EQ(frame.titleUpdates, 1);
}

TEST_F(KorvolibDocDatabaseTest, EveryFailedLoadStepIsToldOnceAndTheOpenProjectStays)
{
    struct Case
    {
        const char* step;
        UINT id;
    } cases[] = {
        {"ProjectAndVersion", CKorvolibDoc::kDbLoadVersionFailedId},
        {"SysTable", CKorvolibDoc::kDbSysTableFailedId},
        {"LoadKSF", CKorvolibDoc::kDbLoadStationsFailedId},
        {"LoadBitmaps", CKorvolibDoc::kDbLoadBitmapsFailedId},
        {"LoadSettings", CKorvolibDoc::kDbLoadSettingsFailedId},
        {"LoadFonts", CKorvolibDoc::kDbLoadFontsFailedId},
        {"LoadSound", CKorvolibDoc::kDbLoadSoundFailedId},
        {"LoadObjects", CKorvolibDoc::kDbLoadObjectsFailedId},
        {"LoadApplications", CKorvolibDoc::kDbLoadApplicationsFailedId},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        calls.clear();
        frame.messages.clear();
        setUp = [&](FakeGateway& g) {
            g.failing = {c.step};
            g.m_newProject = TRUE;
            g.m_rights = 0x11;
        };
        CKorvolibDoc doc;
        EXPECT_FALSE(doc.LoadFromDatabase());
        ASSERT_EQ(frame.messages.size(), 1u);
        EXPECT_TRUE(Told(c.id));
        ASSERT_GE(calls.size(), 4u);
        EXPECT_EQ(calls[calls.size() - 4], c.step);
        EXPECT_EQ(Steps(calls.end() - 3, calls.end()), (Steps{"Release", "Close", "Reset"}));
        EXPECT_EQ(gateway->m_rights, 0); // a project being created loses its rights
        EXPECT_EQ(doc.Content().GetPage(0)->m_strName, "PAGE");
        EXPECT_EQ(doc.GetStationCount(), 0);
        EXPECT_FALSE(doc.m_loadedFromDatabase);
    }
}

TEST_F(KorvolibDocDatabaseTest, AnOpenVersionIsConfirmedFirst)
{
    setUp = [](FakeGateway& g) { g.openVersion = TRUE; };
    frame.answer = IDNO;
    CKorvolibDoc doc;
    EXPECT_FALSE(doc.LoadFromDatabase());
    EXPECT_EQ(calls, (Steps{"RestorePrevious", "Close"}));
    calls.clear();
    frame.answer = IDYES;
    gateway->openVersion = TRUE;
    gateway->m_connectionOnly = TRUE; // cleared, so that the gateway stays for the load
    ASSERT_TRUE(doc.LoadFromDatabase());
    EXPECT_EQ(calls.front(), "Connect");
    EXPECT_NE(doc.GetGateway(), nullptr);
}

TEST_F(KorvolibDocDatabaseTest, TheRightsChooseWhatASaveWrites)
{
    const Steps head = {"Connect", "WriteConnectString", "SysTable", "ProjectAndVersion"};
    struct Case
    {
        BYTE rights;
        Steps parts;
    } cases[] = {
        {0x00, {"SaveObjects", "SaveObjectList", "Commit", "Close"}},
        {0x01, {"SaveKSF", "SaveObjects", "SaveObjectList", "Commit", "Close"}},
        {0x10,
         {"SaveKSF", "SaveObjects", "SaveApplications", "SaveBitmaps", "SaveSettings", "SaveFonts",
          "SaveSound", "SaveObjectList", "Commit", "Close"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.rights));
        calls.clear();
        setUp = [&](FakeGateway& g) { g.m_rights = c.rights; };
        CKorvolibDoc doc;
        ASSERT_TRUE(doc.SaveToDatabase());
        Steps expected = head;
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(gateway->savedPages, 1);
        EXPECT_FALSE(gateway->m_committing);
        // The registries follow the project before the object list is written.
        CObject* entry = nullptr;
        EXPECT_TRUE(doc.Content().m_registryS.Lookup("PAGE", entry));
    }
}

TEST_F(KorvolibDocDatabaseTest, EveryFailedSaveStepIsToldOnce)
{
    struct Case
    {
        const char* step;
        UINT id;
    } cases[] = {
        {"SysTable", CKorvolibDoc::kDbSysTableFailedId},
        {"ProjectAndVersion", CKorvolibDoc::kDbSaveVersionFailedId},
        {"SaveKSF", CKorvolibDoc::kDbSaveStationsFailedId},
        {"SaveObjects", CKorvolibDoc::kDbSaveObjectsFailedId},
        {"SaveApplications", CKorvolibDoc::kDbSaveApplicationsFailedId},
        {"SaveBitmaps", CKorvolibDoc::kDbSaveBitmapsFailedId},
        {"SaveSettings", CKorvolibDoc::kDbSaveSettingsFailedId},
        {"SaveFonts", CKorvolibDoc::kDbSaveFontsFailedId},
        {"SaveSound", CKorvolibDoc::kDbSaveSoundFailedId},
        {"SaveObjectList", CKorvolibDoc::kDbSaveObjectListFailedId},
        {"Commit", CKorvolibDoc::kDbCommitFailedId},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        calls.clear();
        frame.messages.clear();
        setUp = [&](FakeGateway& g) {
            g.failing = {c.step};
            g.m_rights = 0x10;
        };
        CKorvolibDoc doc;
        EXPECT_FALSE(doc.SaveToDatabase());
        ASSERT_EQ(frame.messages.size(), 1u);
        EXPECT_TRUE(Told(c.id));
        EXPECT_EQ(calls[calls.size() - 2], c.step);
        EXPECT_EQ(calls.back(), "Close");
        EXPECT_EQ(gateway->m_rights, 0x10); // not a new project: the rights stay
    }
}

TEST_F(KorvolibDocDatabaseTest, AnotherUsersProjectMaySaveAsANewProject)
{
    setUp = [](FakeGateway& g) {
        g.m_userName = "Admin";
        g.connectUser = "bob";
    };
    frame.answer = IDYES;
    CKorvolibDoc doc;
    ASSERT_TRUE(doc.SaveToDatabase());
    ASSERT_EQ(frame.messages.size(), 1u);
    EXPECT_EQ(frame.messages[0].second & 0x0F, static_cast<UINT>(MB_YESNO));
    // A new project has no version to choose first.
    EXPECT_EQ(calls, (Steps{"Connect", "WriteConnectString", "SysTable", "SaveObjects", "SaveObjectList",
                            "Commit", "Close"}));
    EXPECT_FALSE(gateway->m_newProject);

    // The same user in another case is the same user.
    calls.clear();
    frame.messages.clear();
    gateway->connectUser = "ADMIN";
    ASSERT_TRUE(doc.SaveToDatabase());
    EXPECT_TRUE(frame.messages.empty());
}

TEST_F(KorvolibDocDatabaseTest, NewVersionAndNewProjectAskFirst)
{
    CKorvolibDoc doc;
    setUp = [](FakeGateway& g) { g.dialogAnswer = IDCANCEL; };
    EXPECT_FALSE(doc.OnNewDatabaseVersion());
    EXPECT_TRUE(calls.empty());
    gateway->dialogAnswer = IDOK;
    ASSERT_TRUE(doc.OnNewDatabaseVersion());
    EXPECT_TRUE(gateway->m_newVersion);
    calls.clear();
    ASSERT_TRUE(doc.OnNewDatabaseProject());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ProjectAndVersion"), 0);
    // The commands arrive through the document's command map; opening a version (1237) and
    // ending the binding (1242) are the main window's.
    calls.clear();
    EXPECT_TRUE(doc.OnCmdMsg(CKorvolibDoc::kCmdNewDatabaseProject, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(calls.empty());
    calls.clear();
    EXPECT_FALSE(doc.OnCmdMsg(1237, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(doc.OnCmdMsg(1242, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(calls.empty());
}

TEST_F(KorvolibDocDatabaseTest, PagesMayChangeOnlyWhileTheOpenWorkHoldsTheScreensLock)
{
    CKorvolibDoc doc;
    // Not bound to the database: always.
    EXPECT_TRUE(doc.IsProjectChangeAllowed());
    EXPECT_TRUE(IsProjectChangeAllowed());
    struct Case
    {
        BYTE rights;
        BOOL allowed;
    };
    for (const Case c : {Case{0x00, FALSE}, Case{0x17, FALSE}, Case{0x08, TRUE}, Case{0xFF, TRUE}})
    {
        SCOPED_TRACE(static_cast<int>(c.rights));
        ASSERT_TRUE(doc.OnConnectDatabase());
        ASSERT_NE(gateway, nullptr);
        gateway->m_rights = c.rights;
        EXPECT_EQ(doc.IsProjectChangeAllowed(), c.allowed);
        // Graphic objects and their dialogs ask the current document.
        EXPECT_EQ(IsProjectChangeAllowed(), c.allowed);
    }
}
