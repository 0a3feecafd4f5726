// The main window's commands on the project's companion files and its configuration database
// binding through the real frame: the system description file loaded (marking the project as
// imported, which holds run start) and written, the data file written without a question and
// loaded, a project version opened from the database and the binding ended.
#include "tests/korvo/app/MainFrameFixture.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/SystemDescriptionFile.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/OnePage.h"
#include "korvo/tools/Progres2Dlg.h"

#include "platform/ui/FileDialog.h"

#include "tests/korvo/project/ProjectFake.h"
#include "tests/support/EmbeddedConfDatabase.h"
#include "tests/support/TestSupport.h"

#include <algorithm>

namespace
{
using korvo::test::MainFrameFixture;
using korvo::test::ProjectFake;

class MainFrameProjectCommandsTest : public MainFrameFixture
{
protected:
    void TearDown() override
    {
        SetFileDialogHook({});
        MainFrameFixture::TearDown();
    }

    // Every file dialog answers with the path (none: Cancel) and counts itself.
    void AnswerFileDialogs(const std::string* path)
    {
        SetFileDialogHook([this, path](FileDialogRequest& request) {
            ++fileDialogs;
            if (!path)
                return FALSE;
            request.chosen = {*path};
            return TRUE;
        });
    }

    CPMaker* FirstVariable() const
    {
        const CObArray& stations = project->Content().m_stations;
        if (stations.GetSize() == 0)
            return nullptr;
        CDbs* block = static_cast<CStation*>(stations.GetAt(0))->GetDbs(0);
        return block && block->GetVariableCount() > 0 ? dynamic_cast<CPMaker*>(block->GetVariable(0))
                                                      : nullptr;
    }

    static bool Called(const std::vector<std::string>& calls, const char* step)
    {
        return std::find(calls.begin(), calls.end(), step) != calls.end();
    }

    int fileDialogs = 0;
};
} // namespace

TEST_F(MainFrameProjectCommandsTest, TheSystemDescriptionAndTheDataFileAreLoadedAndWritten)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string description = folder + "/plant.KSF";
    {
        ProjectFake plant;
        CDbs* block = plant.AddStation("ST1", "B1");
        ProjectFake::AddVariable(*block, "Level", kValueLong, TRUE)->SetLong(42);
        CSystemDescriptionFile::Write(SystemPath(description), plant.stations, plant.servers, FALSE);
    }

    // Only level 0 outside run mode may load one.
    AnswerFileDialogs(&description);
    UseLevel(2, {0, 1, 2, 3, 4, 5, 12});
    frame->SendMessage(WM_COMMAND, ID_SYSTEM_FILE_LOAD, 0);
    EXPECT_EQ(fileDialogs, 0);
    frame->m_accessLevel = 0;
    EXPECT_TRUE(Update(ID_RUN_START_STOP).enabled);

    // Loaded: the stations are the file's, and run start waits for a database operation.
    project->m_settingsChanged = FALSE;
    frame->SendMessage(WM_COMMAND, ID_SYSTEM_FILE_LOAD, 0);
    EXPECT_EQ(fileDialogs, 1);
    ASSERT_EQ(project->Content().m_stations.GetSize(), 1);
    EXPECT_EQ(static_cast<CStation*>(project->Content().m_stations.GetAt(0))->StationName, "ST1");
    EXPECT_TRUE(project->m_importedDescription);
    EXPECT_TRUE(project->m_settingsChanged);
    EXPECT_FALSE(Update(ID_RUN_START_STOP).enabled);
    // A dialog that is cancelled changes nothing.
    AnswerFileDialogs(nullptr);
    frame->SendMessage(WM_COMMAND, ID_SYSTEM_FILE_LOAD, 0);
    EXPECT_EQ(project->Content().m_stations.GetSize(), 1);

    // Written to the project's system description path.
    const std::string written = folder + "/written.KSF";
    project->Content().m_systemPath = SystemPath(written);
    frame->SendMessage(WM_COMMAND, ID_SYSTEM_FILE_SAVE, 0);
    {
        CObArray stations;
        CObArray servers;
        BOOL configurationForm = FALSE;
        CSystemDescriptionFile::Read(SystemPath(written), stations, servers, configurationForm);
        ASSERT_EQ(stations.GetSize(), 1);
        EXPECT_EQ(static_cast<CStation*>(stations.GetAt(0))->StationName, "ST1");
        DeleteArrayObjects(stations);
        DeleteArrayObjects(servers);
    }

    // The data file: written without a question, and loaded back through a file dialog.
    CPMaker* level = FirstVariable();
    ASSERT_NE(level, nullptr);
    const std::string values = folder + "/plant.KDF";
    project->Content().m_dataFilePath = SystemPath(values);
    level->SetLong(42);
    boxes.clear();
    frame->SendMessage(WM_COMMAND, ID_DATA_FILE_WRITE, 0);
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(std::filesystem::exists(values));
    level->SetLong(0);
    AnswerFileDialogs(&values);
    project->m_settingsChanged = FALSE;
    frame->SendMessage(WM_COMMAND, ID_DATA_FILE_LOAD, 0);
    EXPECT_EQ(level->GetLong(), 42);
    EXPECT_TRUE(project->m_settingsChanged);

    // Without right 5 nothing is written; without right 3 nothing is loaded.
    std::filesystem::remove(values);
    UseLevel(2, {3, 4});
    frame->SendMessage(WM_COMMAND, ID_DATA_FILE_WRITE, 0);
    EXPECT_FALSE(std::filesystem::exists(values));
    UseLevel(2, {4, 5});
    const int dialogs = fileDialogs;
    frame->SendMessage(WM_COMMAND, ID_DATA_FILE_LOAD, 0);
    EXPECT_EQ(fileDialogs, dialogs);
}

TEST_F(MainFrameProjectCommandsTest, AVersionOpenedFromTheDatabaseReplacesTheProjectAndTheBindingEnds)
{
    korvo::test::EmbeddedConfDatabase database;
    // The project as it is now becomes the first version of the project PLANT.
    AddPages(1);
    ASSERT_TRUE(project->OnNewDatabaseProject());
    ASSERT_TRUE(project->CloseDatabaseWork());
    const int storedPages = project->Content().m_pages.GetSize();
    AddPages(1);
    ASSERT_NE(OpenPage(1), nullptr);

    // No connection at all, not even after the prompt: told, and the project and its window
    // stay.
    const std::string blocked = database.Folder() + "/blocked";
    korvo::test::WriteText(blocked, "x");
    SetEmbeddedConfFolder(SystemPath(blocked));
    ConfCachedConnect() = "DSN=NoSuchSource;";
    boxes.clear();
    frame->SendMessage(WM_COMMAND, ID_DATABASE_OPEN, 0);
    EXPECT_EQ(database.choices, 0);
    EXPECT_FALSE(boxes.empty()) << "the failed connection is told";
    EXPECT_NE(ViewOf(1), nullptr);
    EXPECT_EQ(project->Content().m_pages.GetSize(), storedPages + 1);

    // Opened: the page windows close, the version's pages replace the project's, and the
    // imported-description mark goes.
    SetEmbeddedConfFolder(SystemPath(database.Folder()));
    project->m_importedDescription = TRUE;
    frame->m_windowLayoutChanged = FALSE;
    frame->SendMessage(WM_COMMAND, ID_DATABASE_OPEN, 0);
    EXPECT_EQ(database.choices, 1);
    EXPECT_EQ(project->GetFirstViewPosition(), nullptr);
    ASSERT_EQ(project->Content().m_pages.GetSize(), storedPages);
    EXPECT_TRUE(project->m_loadedFromDatabase);
    EXPECT_FALSE(project->m_importedDescription);
    EXPECT_TRUE(frame->m_windowLayoutChanged);
    EXPECT_EQ(database.Rows("SELECT computer_name FROM LOCK_WORK"), (std::vector<std::string>{"STATION-A"}));
    // The load showed its steps in the progress dialog, hidden now at its last text.
    const CProgres2Dlg* progress = project->GetDatabaseProgress();
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(progress->m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindowVisible(progress->m_hWnd));
    EXPECT_EQ(progress->m_ctlProgress.GetPos(), 6);
    CString lastText;
    lastText.LoadString(CKorvolibDoc::kDbLoadApplicationsTextId);
    EXPECT_FALSE(lastText.IsEmpty());
    EXPECT_EQ(progress->m_strText, lastText);

    // The binding ends: even in run mode at a level without rights, while a lock is held.
    ASSERT_NE(project->GetGateway(), nullptr);
    project->GetGateway()->rights = 0x01;
    UseLevel(19, {});
    frame->m_runFlag = 1;
    EXPECT_TRUE(Update(ID_DATABASE_RELEASE).enabled);
    frame->SendMessage(WM_COMMAND, ID_DATABASE_RELEASE, 0);
    EXPECT_EQ(database.One("SELECT COUNT(*) FROM LOCK_WORK"), "0");
    EXPECT_EQ(database.choices, 1) << "ending the binding does not choose anew";
    EXPECT_EQ(project->GetGateway()->rights, 0);
    EXPECT_FALSE(project->m_loadedFromDatabase);
    EXPECT_FALSE(Update(ID_DATABASE_RELEASE).enabled);
    frame->m_runFlag = 0;
    // Outside full rights a version cannot be opened.
    frame->SendMessage(WM_COMMAND, ID_DATABASE_OPEN, 0);
    EXPECT_EQ(database.choices, 1);
}
