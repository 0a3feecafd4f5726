// The export and import dialog over a real data source: the stored data source opens with the
// dialog, its tables are offered, OK waits for a table name, an existing table is replaced only
// when the user agrees, and the stored connect text never holds the password.
#include "korvo/repository/ExpImpDlg.h"
#include "korvo/repository/ExpImp.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataSourceDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korvo::test
{
namespace
{
// Drives the exchange dialog as a user would, against a live database, and checks what it leaves
// in the gateway handed to it. Two plain tests check the connect text helpers without a database;
// the others run for each driver of the suite. A test makes a CExpImp and a dialog over it and
// queues its steps before DoModal, because the steps have to run while the modal loop does.
// Message box and file dialog hooks answer in the user's place. The gateway's connection outlives
// the dialog, so a test that had one opened closes it itself.
class ExpImpDlgTest : public ConfDatabaseTest
{
protected:
    void SetUp() override
    {
        ConfDatabaseTest::SetUp();
        LoadEnglishLanguageLibrary();
    }
    void TearDown() override
    {
        // The hooks capture locals of the test by reference, so the hook has to go before the next
        // test; doing it here covers a test that an ASSERT left early.
        SetMessageBoxHook({});
        ConfDatabaseTest::TearDown();
    }
};

TEST(ExpImpDlgNameTest, DataSourceNameComesFromTheConnectText)
{
    // A non-empty DSN value is the name, with the key matched in either case; failing that, the
    // Database value is. A DSN counts only when a semicolon ends it: "DSN=Plant;" gives Plant,
    // "DSN=Plant" gives nothing.
    const struct
    {
        const char* connect;
        const char* name;
    } cases[] = {{"DSN=Plant;UID=me;PWD=;", "Plant"},
                 {"dsn=Plant;", "Plant"},
                 {"DSN=Plant", ""}, // no ";" after it
                 {"Driver=SQLite3;Database=/data/x.db;", "/data/x.db"},
                 {"DSN=;Database=/data/x.db;Timeout=1;", "/data/x.db"}, // as the driver completes it
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(std::string(CExpImpDlg::DataSourceName(c.connect).GetString()), c.name) << c.connect;
}

TEST(ExpImpDlgNameTest, TheKeptConnectTextOpensAgain)
{
    // The text as completed by the driver is kept, less its "ODBC;" prefix, when it names a data
    // source or a driver, since either is enough to connect again. With neither in it, the text
    // used for opening is kept if that names a driver, in either case of letters.
    const struct
    {
        const char* completed;
        const char* opened;
        const char* kept;
    } cases[] = {
        {"ODBC;DSN=Plant;UID=me;PWD=x;", "DSN=Plant;", "DSN=Plant;UID=me;PWD=x;"},
        {"ODBC;Driver=SQLite3;Database=/x.db;", "", "Driver=SQLite3;Database=/x.db;"},
        // A file opened through its driver comes back without the driver: the opening text stays.
        {"ODBC;DSN=;Database=/x.db;Timeout=;", "Driver=SQLite3;Database=/x.db;",
         "Driver=SQLite3;Database=/x.db;"},
        {"ODBC;Database=/x.db;", "driver={SQLite3};Database=/x.db", "driver={SQLite3};Database=/x.db"},
        {"ODBC;DSN=;Database=/x.db;", "", "DSN=;Database=/x.db;"}, // nothing better known
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(CExpImp::ReopenableConnect(c.completed, c.opened).GetString()), c.kept)
            << c.completed;
}

TEST_P(ExpImpDlgTest, StoredDataSourceOpensAndAnExistingTableIsReplacedOnlyWithLeave)
{
    // The table has to exist beforehand, so that the name entered below collides and the dialog
    // must ask.
    m_admin.ExecuteSQL("CREATE TABLE TREE (a INTEGER)");
    // Entry 2 is the one the dialog for kind 'T' opens from, as the source name checked in the
    // step shows.
    ASSERT_TRUE(WriteConnectString(TRUE, 2, m_connect.c_str()));
    const std::string stored = ReadConnectString(2).GetString();
    // Searching for an empty password would succeed at position 0 and fail the check, so it is
    // made only when there is a password.
    if (!m_password.empty())
    {
        EXPECT_EQ(stored.find(m_password), std::string::npos) << "no password is stored";
    }
    if (GetParam() == ConfDriver::PostgreSQL)
        return; // without its password the stored data source does not open: the user chooses

    CExpImp gateway('T', 0, 0);
    CExpImpDlg dialog(gateway, nullptr);
    std::vector<std::string> questions;
    // Captured by reference, so the step can turn the reply from No to Yes between two clicks
    // without another hook.
    int answer = IDNO;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        questions.push_back(request.text.GetString());
        return answer;
    });
    DialogSteps steps(&dialog);
    steps.Add([&] {
        EXPECT_EQ(std::string(ItemText(dialog, IDC_EXPIMP_SOURCE).GetString()), m_dsn);
        EXPECT_FALSE(IsItemVisible(dialog, IDC_EXPIMP_STRICT)); // an export has no placement
        EXPECT_FALSE(IsItemEnabled(dialog, IDOK));
        auto* tables = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_EXPIMP_TABLE));
        bool listed = false;
        for (int i = 0; i < tables->GetCount(); ++i)
        {
            CString name;
            tables->GetLBText(i, name);
            listed = listed || name == "TREE";
        }
        EXPECT_TRUE(listed);
        ::SetWindowText(::GetDlgItem(dialog.m_hWnd, IDC_EXPIMP_TABLE), "TREE");
        // The step sends the notification that typing would cause; the OK button is expected to
        // follow it.
        SendControlCommand(dialog, IDC_EXPIMP_TABLE, CBN_EDITCHANGE);
        EXPECT_TRUE(IsItemEnabled(dialog, IDOK));
        SaveScreenshot(dialog.m_hWnd, "expimp-export.png");
        Click(dialog, IDOK); // No: the dialog stays
        EXPECT_EQ(questions.size(), 1u);
        // A refusal has to leave the flag down, because an export with it set replaces the table.
        EXPECT_FALSE(gateway.m_dropFirst);
        answer = IDYES;
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // One question for each click on OK: the earlier No is not remembered, and opening the data
    // source asked nothing.
    EXPECT_EQ(questions.size(), 2u);
    EXPECT_TRUE(gateway.m_dropFirst);
    EXPECT_EQ(std::string(gateway.m_table.GetString()), "TREE");
    EXPECT_TRUE(gateway.IsOpen()); // the connection stays for the export
    gateway.Close();
    // The query itself would fail if the dialog had dropped TREE; the drop is left to the export.
    EXPECT_EQ(One("SELECT COUNT(*) FROM TREE"), "0"); // the dialog touched no table
}

TEST_P(ExpImpDlgTest, ImportOffersStrictPlacementAndCancelStoresNothing)
{
    CExpImp gateway('T', 1, 0);
    // The connect text is set in the gateway only. Nothing is stored under entry 2, and that is
    // what the dialog looks at when it starts.
    gateway.m_connect = m_connect.c_str();
    CExpImpDlg dialog(gateway, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        EXPECT_TRUE(ItemText(dialog, IDC_EXPIMP_SOURCE).IsEmpty()); // nothing stored: nothing open
        EXPECT_TRUE(IsItemVisible(dialog, IDC_EXPIMP_STRICT));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_EXPIMP_STRICT));
        EXPECT_FALSE(IsItemEnabled(dialog, IDOK));
        SaveScreenshot(dialog.m_hWnd, "expimp-import.png");
    });
    // No step clicks a button here, yet the dialog is expected to end as cancelled once its steps
    // have run.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(ReadConnectString(2).IsEmpty());
}

TEST_P(ExpImpDlgTest, ChoosingADataSourceOpensItAndListsItsTables)
{
    if (GetParam() == ConfDriver::PostgreSQL)
        return; // a data source chosen by name opens without a password only on SQLite
    m_admin.ExecuteSQL("CREATE TABLE TREE (a INTEGER)");
    CExpImp gateway('T', 0, 0);
    CExpImpDlg dialog(gateway, nullptr);
    int boxes = 0;
    SetMessageBoxHook([&](const MessageBoxRequest&) {
        ++boxes;
        return IDOK;
    });
    // The chooser is modal above the dialog, so it is looked up as the active window. The cast
    // gives null when some other window is active, which the steps assert against.
    auto chooser = [] {
        return dynamic_cast<CDataSourceDialog*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
    };
    DialogSteps steps(&dialog);
    steps.Add([&] {
        EXPECT_TRUE(ItemText(dialog, IDC_EXPIMP_SOURCE).IsEmpty()); // nothing stored
        // Posted, not sent: the command opens a second modal dialog, and a sent message would not
        // return until that closed, so the next step could not act in it.
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDC_EXPIMP_CHOOSE, BN_CLICKED), 0);
    });
    steps.Add([&] {
        // Cancel in the chooser: nothing opens, nothing is said.
        CDataSourceDialog* choice = chooser();
        ASSERT_NE(choice, nullptr);
        EXPECT_FALSE(IsItemEnabled(*choice, IDOK));
        Click(*choice, IDCANCEL);
    });
    steps.Add([&] {
        EXPECT_TRUE(ItemText(dialog, IDC_EXPIMP_SOURCE).IsEmpty());
        EXPECT_FALSE(gateway.IsOpen());
        dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDC_EXPIMP_CHOOSE, BN_CLICKED), 0);
    });
    steps.Add([&] {
        CDataSourceDialog* choice = chooser();
        ASSERT_NE(choice, nullptr);
        auto* names = static_cast<CListBox*>(choice->GetDlgItem(CDataSourceDialog::kNameList));
        // The search starts before the first entry and matches by prefix; a negative result means
        // the name is not offered.
        ASSERT_GE(names->SelectString(-1, m_dsn.c_str()), 0) << "the test's data source is offered";
        // Selecting from code raises no selection notification, so it is sent by hand; without it
        // OK would stay disabled.
        SendControlCommand(*choice, CDataSourceDialog::kNameList, LBN_SELCHANGE);
        EXPECT_TRUE(IsItemEnabled(*choice, IDOK));
        SaveScreenshot(choice->m_hWnd, "datasource-choice.png");
        Click(*choice, IDOK);
    });
    steps.Add([&] {
        EXPECT_EQ(std::string(ItemText(dialog, IDC_EXPIMP_SOURCE).GetString()), m_dsn);
        auto* tables = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_EXPIMP_TABLE));
        EXPECT_GE(tables->FindStringExact(-1, "TREE"), 0);
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // An ASSERT inside a step leaves only that step, and a dialog closed early would skip the
    // rest, so it is checked that every step ran.
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(boxes, 0);
    // Tests for a prefix, because the driver may complete the text with further settings after the
    // name.
    EXPECT_EQ(std::string(gateway.m_connect.GetString()).rfind("DSN=" + m_dsn + ";", 0), 0u);
    gateway.Close();
}

TEST_P(ExpImpDlgTest, ChoosingAnSQLiteFileOpensItAndShowsTheFile)
{
    if (GetParam() == ConfDriver::PostgreSQL)
        return; // the file is the SQLite driver's
    const std::string folder = NewTestFolder();
    const std::string file = folder + "/plant exchange.db";
    // Handed out one at a time by the hook. Inside a connect text the first would read as a path
    // ending in "bad" followed by a second Database setting.
    std::vector<std::string> offered = {folder + "/bad;Database=other.db", file};
    std::size_t asked = 0;
    SetFileDialogHook([&](FileDialogRequest& request) {
        // Once the names are used up the file dialog counts as cancelled, so an unexpected further
        // request cannot run past the list.
        if (asked >= offered.size())
            return FALSE;
        request.chosen = {offered[asked++]};
        return TRUE;
    });
    std::vector<std::string> boxes;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text.GetString());
        return IDOK;
    });
    CExpImp gateway('T', 0, 0);
    CExpImpDlg dialog(gateway, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] { dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDC_EXPIMP_CHOOSE, BN_CLICKED), 0); });
    steps.Add([&] {
        auto* choice = dynamic_cast<CDataSourceDialog*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(choice, nullptr);
        // A name holding ";" would carry further settings into the connect text: refused, the
        // chooser stays.
        Click(*choice, CDataSourceDialog::kFileButton);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(";"), std::string::npos) << boxes[0];
        EXPECT_TRUE(::IsWindow(choice->m_hWnd));
        // This name is accepted without a click on OK in the chooser: the next step already finds
        // the dialog with the file open.
        Click(*choice, CDataSourceDialog::kFileButton);
    });
    steps.Add([&] {
        // The text names no data source, so the Database value, the full path, is shown instead.
        EXPECT_EQ(std::string(ItemText(dialog, IDC_EXPIMP_SOURCE).GetString()), file);
        EXPECT_TRUE(gateway.IsOpen());
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
    // TearDown resets only the message box hook, so this one is removed here, before the locals it
    // captures go out of scope.
    SetFileDialogHook({});
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::string(gateway.m_connect.GetString()).rfind("Driver=SQLite3;Database=" + file + ";", 0), 0u)
        << gateway.m_connect.GetString();
    gateway.Close();
    // The SQLite driver creates the file when it opens it, so its presence shows that the whole
    // path, with its space, reached the driver.
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(folder + "/other.db"));
}

INSTANTIATE_TEST_SUITE_P(Drivers, ExpImpDlgTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test
