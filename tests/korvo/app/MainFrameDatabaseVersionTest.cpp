// The main window's command that opens a project version, on the program's embedded project
// database and on a data source of the test's own: the program's own chooser picks the version
// and its locks, each failed step is told by its own message and leaves the project and its
// binding as they were, and the stored connect string is used only while its switch is on.
#include "tests/korvo/app/MainFrameFixture.h"

#include "korvo/project/ProjectContent.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/repository/ConfSchema.h"
#include "korvo/screens/OnePage.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/db/Database.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/TreeCtrl.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/EmbeddedConfDatabase.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
using korvo::test::MainFrameFixture;

class MainFrameDatabaseVersionTest : public MainFrameFixture
{
protected:
    // The project as it is now becomes version 1 of PLANT in the embedded database; this
    // computer's work on it ends.
    void StorePlant(korvo::test::EmbeddedConfDatabase& database)
    {
        AddPages(2);
        ASSERT_TRUE(project->OnNewDatabaseProject());
        ASSERT_TRUE(project->CloseDatabaseWork());
        ASSERT_EQ(database.One("SELECT project_name FROM PROJECT_LIST"), "PLANT");
    }

    // The chooser of the program as the active window.
    static CWnd* Chooser() { return CWnd::FromHandlePermanent(::GetActiveWindow()); }
};

TEST_F(MainFrameDatabaseVersionTest, TheChooserOpensAVersionWithTheLocksChosen)
{
    korvo::test::EmbeddedConfDatabase database;
    StorePlant(database);
    const int storedPages = project->Content().m_pages.GetSize();
    AddPages(1);
    database.dialogs.chooseVersion = nullptr; // the program's own chooser
    const CConfDatabase* before = project->GetGateway();

    korvo::test::DialogSteps steps;
    steps.Add([&] {
        CWnd* chooser = Chooser();
        ASSERT_NE(chooser, nullptr);
        auto* tree = static_cast<CTreeCtrl*>(chooser->GetDlgItem(IDC_CONFDB_TREE));
        ASSERT_NE(tree, nullptr);
        HTREEITEM plant = tree->GetRootItem();
        ASSERT_NE(plant, nullptr);
        EXPECT_EQ(tree->GetItemText(plant).Str(), "PLANT");
        tree->Expand(plant, TVE_EXPAND);
        HTREEITEM first = tree->GetChildItem(plant);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(tree->GetItemText(first).Str(), "PLANT-1");
        tree->SelectItem(first);
        EXPECT_EQ(korvo::test::ItemText(*chooser, IDC_CONFDB_COMMENT).Str(), "");
        EXPECT_TRUE(korvo::test::IsItemEnabled(*chooser, IDC_CONFDB_LOCK_TAGS)) << "nobody works on it";
        chooser->CheckDlgButton(IDC_CONFDB_LOCK_SCREENS, BST_CHECKED);
        korvo::test::SaveScreenshotWithOwned(frame->m_hWnd, {chooser->m_hWnd}, "main_window_chooser.png");
        korvo::test::Click(*chooser, IDOK);
    });
    frame->SendMessage(WM_COMMAND, ID_DATABASE_OPEN, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // The chooser's gateway is the project's now, bound to the version with the lock chosen.
    ASSERT_NE(project->GetGateway(), nullptr);
    EXPECT_NE(project->GetGateway(), before);
    EXPECT_EQ(project->GetGateway()->rights, CConfDatabase::kRightScreens);
    EXPECT_EQ(project->GetGateway()->projects.GetSize(), 0) << "the project list went";
    EXPECT_FALSE(project->GetGateway()->IsOpen());
    EXPECT_TRUE(project->m_loadedFromDatabase);
    EXPECT_EQ(project->Content().m_pages.GetSize(), storedPages);
    EXPECT_EQ(project->m_projectPath, "PLANT.KPR");
    EXPECT_TRUE(frame->m_windowLayoutChanged);
    EXPECT_EQ(
        database.Rows("SELECT computer_name, tag_right, event_right, math_right, screen_right, group_right "
                      "FROM LOCK_WORK"),
        (std::vector<std::string>{"STATION-A|0|0|0|1|0"}));
    EXPECT_EQ(database.choices, 0) << "the test's choice was not asked";

    // Ending the binding frees the lock and the title is made again.
    frame->SetWindowText("stale");
    frame->SendMessage(WM_COMMAND, ID_DATABASE_RELEASE, 0);
    EXPECT_EQ(database.One("SELECT COUNT(*) FROM LOCK_WORK"), "0");
    EXPECT_FALSE(project->m_loadedFromDatabase);
    CString title;
    frame->GetWindowText(title);
    EXPECT_NE(title.Str(), "stale");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainFrameDatabaseVersionTest, NewProjectAndNewVersionAskThroughTheProgramsDialogs)
{
    korvo::test::EmbeddedConfDatabase database;
    database.dialogs.newProject = nullptr;
    database.dialogs.newVersion = nullptr;
    AddPages(1);
    // (The database is made by the first command: nothing reads it before.)
    const auto type = [](CWnd& dialog, int id, const char* text) {
        ::SetWindowText(::GetDlgItem(dialog.m_hWnd, id), text);
        korvo::test::SendControlCommand(dialog, id, EN_CHANGE);
    };
    const struct
    {
        const char* name;
        UINT command;
        std::function<void(CWnd&)> fill; // null: cancelled
        const char* project;             // PROJECT_LIST afterwards
        const char* versions;            // the comments of the stored versions
    } cases[] = {
        {"new project", ID_DATABASE_NEW_PROJECT,
         [&](CWnd& dialog) {
             type(dialog, IDC_CONFDB_PROJECT_NAME, " MILL ");
             type(dialog, IDC_CONFDB_PROJECT_COMMENT, "rollers");
             type(dialog, IDC_CONFDB_VERSION_COMMENT, "first");
         },
         "MILL|rollers", "first"},
        {"new version cancelled", ID_DATABASE_NEW_VERSION, nullptr, "MILL|rollers", "first"},
        {"new version", ID_DATABASE_NEW_VERSION,
         [&](CWnd& dialog) { type(dialog, IDC_CONFDB_NEW_VERSION_COMMENT, "pumps replaced"); },
         "MILL|rollers", "first,pumps replaced"},
        {"new project cancelled", ID_DATABASE_NEW_PROJECT, nullptr, "MILL|rollers", "first,pumps replaced"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        korvo::test::DialogSteps steps;
        steps.Add([&] {
            CWnd* dialog = Chooser();
            ASSERT_NE(dialog, nullptr);
            if (!c.fill)
                return; // the steps run out: cancelled
            c.fill(*dialog);
            korvo::test::Click(*dialog, IDOK);
        });
        frame->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(database.One("SELECT project_name || '|' || project_comment FROM PROJECT_LIST"), c.project);
        std::string versions;
        for (const std::string& row : database.Rows(
                 "SELECT version_comment FROM PROJECT_VERSION WHERE id_version>0 ORDER BY id_version"))
            versions += (versions.empty() ? "" : ",") + row;
        EXPECT_EQ(versions.empty() ? std::string("<none>") : versions, c.versions);
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(project->CloseDatabaseWork());
}

TEST_F(MainFrameDatabaseVersionTest, AFailedStepIsToldAndLeavesTheProjectAndItsBinding)
{
    korvo::test::EmbeddedConfDatabase database;
    StorePlant(database);
    AddPages(1);
    const int pages = project->Content().m_pages.GetSize();
    const std::string blocked = database.Folder() + "/blocked";
    korvo::test::WriteText(blocked, "x");
    CString connectFailed, listFailed;
    connectFailed.LoadString(IDS_ARCHIVE_CONNECT_FAILED);
    listFailed.LoadString(IDP_CONFDB_PROJECT_LIST_FAILED);
    ASSERT_FALSE(connectFailed.IsEmpty());
    ASSERT_FALSE(listFailed.IsEmpty());
    const struct
    {
        const char* name;
        std::function<void()> make;
        std::function<void()> mend;
        const CString* told; // the message's start; null: nothing told (cancelled)
    } cases[] = {
        {"no connection, not even asking", [&] { SetEmbeddedConfFolder(SystemPath(blocked)); },
         [&] { SetEmbeddedConfFolder(SystemPath(database.Folder())); }, &connectFailed},
        {"the project list cannot be read",
         [&] { database.Execute("ALTER TABLE PROJECT_LIST RENAME TO PROJECT_LIST_GONE"); },
         [&] { database.Execute("ALTER TABLE PROJECT_LIST_GONE RENAME TO PROJECT_LIST"); }, &listFailed},
        {"the chooser is cancelled", [&] { database.choice.answer = IDCANCEL; },
         [&] { database.choice.answer = IDOK; }, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The project is bound with a lock, and its connection data are remembered.
        ASSERT_NE(project->GetGateway(), nullptr);
        const CConfDatabase* gateway = project->GetGateway();
        project->GetGateway()->rights = CConfDatabase::kRightEvents;
        ConfCachedConnect() = "DSN=;UID=;";
        ConfPasswordPart() = "kept";
        boxes.clear();
        const int choices = database.choices;
        c.make();
        frame->SendMessage(WM_COMMAND, ID_DATABASE_OPEN, 0);
        c.mend();
        if (c.told)
        {
            // Last, after what a failed prompt itself shows.
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().rfind(c.told->Str(), 0), 0u) << boxes.back();
            EXPECT_EQ(database.choices, choices);
        }
        else
        {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(database.choices, choices + 1);
        }
        EXPECT_EQ(project->GetGateway(), gateway);
        EXPECT_EQ(project->GetGateway()->rights, CConfDatabase::kRightEvents);
        EXPECT_EQ(ConfCachedConnect().Str(), "DSN=;UID=;");
        EXPECT_EQ(ConfPasswordPart().Str(), "kept");
        EXPECT_EQ(project->Content().m_pages.GetSize(), pages);
    }
    project->GetGateway()->rights = 0;
    ConfPasswordPart().Empty();
}

TEST_F(MainFrameDatabaseVersionTest, TheStoredConnectStringIsUsedOnlyWhileItsSwitchIsOn)
{
    korvo::test::EmbeddedConfDatabase database;
    StorePlant(database);
    // Another project database, a data source of the test's own, is the stored one.
    const std::string other = database.Folder() + "/other.db";
    {
        CDatabase admin;
        admin.OpenEx(("Driver=SQLite3;Database=" + other + ";").c_str(), CDatabase::noOdbcDialog);
        CreateConfSchema(admin, ConfDialect::SQLite);
        admin.ExecuteSQL(
            "INSERT INTO PROJECT_LIST(id_project,project_name,project_comment) VALUES(1,'MILL','')");
        admin.Close();
    }
    const std::string ini = korvo::test::ProcessFolder() + "/odbc.ini";
    ::setenv("ODBCINI", ini.c_str(), 1);
    if (std::FILE* file = std::fopen(ini.c_str(), "a"))
    {
        std::fputs(("[KorvoOtherProjects]\nDriver=SQLite3\nDatabase=" + other + "\n").c_str(), file);
        std::fclose(file);
    }
    // The stored text of the connection in use.
    ConfCachedConnect() = "DSN=KorvoOtherProjects;UID=;PWD=;";
    ASSERT_TRUE(WriteConnectString(FALSE, 0, CString()));
    ConfCachedConnect().Empty();

    // What the chooser is shown; it cancels.
    std::vector<std::string> listed;
    database.dialogs.chooseVersion = [&](CConfDatabase& gateway) {
        for (INT_PTR i = 0; i < gateway.projects.GetSize(); ++i)
            listed.push_back(gateway.projects[i]->projectName.Str());
        return IDCANCEL;
    };
    // On, the stored data source; off, the connection asks, which here reaches the embedded
    // database (and the connection made is the stored one from then on).
    const struct
    {
        BOOL switchOn;
        const char* project;
    } cases[] = {{TRUE, "MILL"}, {FALSE, "PLANT"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.project);
        const auto item = Update(CMainFrame::kCmdStoredConnectString);
        EXPECT_TRUE(item.enabled);
        EXPECT_EQ(item.check, c.switchOn ? 1 : 0);
        EXPECT_EQ(project->m_useStoredConnect, c.switchOn);
        listed.clear();
        frame->SendMessage(WM_COMMAND, ID_DATABASE_OPEN, 0);
        EXPECT_EQ(listed, (std::vector<std::string>{c.project}));
        EXPECT_TRUE(boxes.empty());
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdStoredConnectString, 0);
    }
    // Not in run mode: the switch stays.
    frame->m_runFlag = 1;
    const BOOL now = project->m_useStoredConnect;
    EXPECT_FALSE(Update(CMainFrame::kCmdStoredConnectString).enabled);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdStoredConnectString, 0);
    EXPECT_EQ(project->m_useStoredConnect, now);
    frame->m_runFlag = 0;
}
} // namespace
