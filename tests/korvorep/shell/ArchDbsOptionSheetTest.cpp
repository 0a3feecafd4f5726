// The report generator's archive database settings sheet: the tables and format rules, the
// password that is never shown and never cleared by an empty field, the connection test with
// what was typed, the sheet's buttons, the missing ODBC environment, and pictures of the pages.
#include "korvorep/shell/ArchDbsOptionSheet.h"

#include "korvorep/core/KorvolibDoc.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/Registry.h"
#include "platform/db/Credentials.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"

#include "tests/korvorep/engine/ArchiveTables.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// Runs the archive settings sheet and its rule functions with nobody at the screen. The subclass
// answers message boxes at once, keeps their texts, and supplies a fixed list of data sources or
// reports that there is none. Tests that need the window queue their clicks and checks as a step
// before DoModal, and that step has to click OK itself. The connection tests never open the sheet:
// they set its members and call the test directly, then read the kept messages in order.
class AnsweringSheet : public CArchDbsOptionSheet
{
public:
    using CArchDbsOptionSheet::CArchDbsOptionSheet;
    // Returning IDOK at once keeps a message from waiting for a user, and the text is kept so that
    // a test can compare it afterwards.
    int ShowMessage(const CString& text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    // The two names are the ones the password test looks up in the source box with
    // FindStringExact, so a renamed entry here has to be renamed in its rows too. On FALSE the
    // array stays as it was passed in.
    BOOL ListDataSources(CStringArray& names) override
    {
        if (!odbc)
            return FALSE;
        names.Add("PlantArchive");
        names.Add("Other");
        return TRUE;
    }
    // Set it before DoModal, as the test without an ODBC environment does.
    BOOL odbc = TRUE;
    std::vector<CString> messages;
};

// SendMessage returns only after the click has been handled, so the caller can check settings and
// controls on the next line.
void Press(CWnd& page, int id)
{
    ::SendMessage(::GetDlgItem(page.m_hWnd, id), BM_CLICK, 0, 0);
}

class ArchDbsSheetTest : public testing::Test
{
protected:
    // The tests compare English message and button texts, so the language library has to be loaded
    // before a sheet exists.
    ArchDbsSheetTest() { LoadReportEnglishLanguageLibrary(); }
    ArchiveSettings settings = ArchiveSettings::DocumentDefaults();
};
} // namespace

// Each row: the switches before, the control clicked, the switches after and what is enabled.
TEST(ArchTablesRules, ClicksResolveTheSwitchesAndEnableWhatTheyGovern)
{
    struct Switches
    {
        LONG single, perVariable, station, readToEnd;
    };
    struct Case
    {
        // Shown by SCOPED_TRACE, so that a failing comparison names its row.
        const char* what;
        Switches before;
        int click; // 0: the rules alone
        Switches after;
        ArchTablesEnables enables; // singleTable, valueTable, setting3, stationUsed, readToEnd, stationTable
    };
    // The first and fourth rows belong together: both readers on makes the rules switch both off,
    // so a click on one reader must already have cleared the other before the rules run. In the
    // third row, switching the per-variable reader off takes the station table and reading to the
    // end with it, from 0, 1, 1, 1 to all 0.
    const Case cases[] = {
        {"one query while per variable",
         {0, 1, 0, 0},
         IDC_REP_ADB_SINGLE_QUERY,
         {1, 0, 0, 0},
         {TRUE, FALSE, FALSE, FALSE, FALSE, FALSE}},
        {"per variable while one query",
         {1, 0, 0, 0},
         IDC_REP_ADB_TABLE_SETTING2,
         {0, 1, 0, 0},
         {FALSE, TRUE, TRUE, TRUE, TRUE, FALSE}},
        {"per variable off: neither reader",
         {0, 1, 1, 1},
         IDC_REP_ADB_TABLE_SETTING2,
         {0, 0, 0, 0},
         {FALSE, FALSE, FALSE, FALSE, FALSE, FALSE}},
        {"both stored on: both off",
         {1, 1, 0, 0},
         0,
         {0, 0, 0, 0},
         {FALSE, FALSE, FALSE, FALSE, FALSE, FALSE}},
        {"station table forces reading to the end",
         {0, 1, 1, 0},
         0,
         {0, 1, 1, 1},
         {FALSE, TRUE, TRUE, TRUE, FALSE, TRUE}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ArchiveSettings s;
        s.singleQueryMode = c.before.single;
        s.tableSetting2 = c.before.perVariable;
        s.stationTableUsed = c.before.station;
        s.readToEnd = c.before.readToEnd;
        // The click comes before the rules, which then settle the dependent switches. A row with 0
        // skips it and shows what the rules make of stored settings alone.
        if (c.click)
            ToggleArchReader(s, c.click);
        ApplyArchTablesRules(s);
        EXPECT_EQ(s.singleQueryMode, c.after.single);
        EXPECT_EQ(s.tableSetting2, c.after.perVariable);
        EXPECT_EQ(s.stationTableUsed, c.after.station);
        EXPECT_EQ(s.readToEnd, c.after.readToEnd);
        // Taken from the settled switches. In the last row readToEnd has become 1 but its box is
        // disabled, because the station table dictates it.
        const ArchTablesEnables e = GetArchTablesEnables(s);
        EXPECT_EQ(e.singleQueryTable, c.enables.singleQueryTable);
        EXPECT_EQ(e.valueTable, c.enables.valueTable);
        EXPECT_EQ(e.tableSetting3, c.enables.tableSetting3);
        EXPECT_EQ(e.stationUsed, c.enables.stationUsed);
        EXPECT_EQ(e.readToEnd, c.enables.readToEnd);
        EXPECT_EQ(e.stationTable, c.enables.stationTable);
    }
}

TEST_F(ArchDbsSheetTest, ThePagesApplyTheirRulesAndTheButtonsAreMoved)
{
    AnsweringSheet sheet(nullptr, "PlantArchive", "reader", settings);
    DialogSteps steps(&sheet);
    // DoModal runs this step while the sheet is open, so it may capture the locals by reference.
    steps.Add([&] {
        EXPECT_FALSE(IsItemVisible(sheet, ID_APPLY_NOW));
        EXPECT_FALSE(IsItemVisible(sheet, IDHELP));
        EXPECT_EQ(ItemText(sheet, IDCANCEL), "Cancel");
        CRect ok, cancel, tabs;
        sheet.GetDlgItem(IDOK)->GetWindowRect(&ok);
        sheet.GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
        sheet.GetTabControl()->GetWindowRect(&tabs);
        // All three rectangles are in screen coordinates and compare directly. With the tabs at 10
        // and an OK button 75 wide, OK spans 8 to 83 and Cancel starts at 85, a gap of 2.
        EXPECT_EQ(ok.left, tabs.left - 2);
        EXPECT_EQ(cancel.left, tabs.left + ok.Width());
        EXPECT_EQ(cancel.top, ok.top);
        SaveScreenshot(sheet.m_hWnd, "arch-connect-638.png");

        sheet.SetActivePage(1);
        // Fetched again after each change of page, since the steps act on the page that is active.
        CWnd& tables = *sheet.GetActivePage();
        SaveScreenshot(sheet.m_hWnd, "arch-tables-639.png");
        // The defaults start with the per-variable reader on, so the station box can be clicked
        // here without choosing a reader first.
        Press(tables, IDC_REP_ADB_STATION_USED);
        EXPECT_TRUE(sheet.m_settings.readToEnd);
        EXPECT_TRUE(IsItemChecked(tables, IDC_REP_ADB_READ_TO_END));
        EXPECT_FALSE(IsItemEnabled(tables, IDC_REP_ADB_READ_TO_END));
        EXPECT_TRUE(IsItemEnabled(tables, IDC_REP_ADB_STATION_TABLE));
        // One click has to clear three settings, including the readToEnd that the station table
        // had forced on just before.
        Press(tables, IDC_REP_ADB_SINGLE_QUERY);
        EXPECT_FALSE(sheet.m_settings.tableSetting2);
        EXPECT_FALSE(sheet.m_settings.stationTableUsed);
        EXPECT_FALSE(sheet.m_settings.readToEnd);
        EXPECT_FALSE(IsItemEnabled(tables, IDC_REP_ADB_VALUE_TABLE));
        EXPECT_FALSE(IsItemEnabled(tables, IDC_REP_ADB_TABLE_SETTING3));
        EXPECT_FALSE(IsItemEnabled(tables, IDC_REP_ADB_STATION_USED));
        EXPECT_TRUE(IsItemEnabled(tables, IDC_REP_ADB_SINGLE_TABLE));
        EXPECT_TRUE(IsItemEnabled(tables, IDC_REP_ADB_SECOND_TABLE));
        // The text reaches the settings on leaving the field, before OK is clicked.
        TypeAndLeave(tables, IDC_REP_ADB_SINGLE_TABLE, "VALUES_ALL");
        EXPECT_EQ(sheet.m_settings.singleQueryTable, "VALUES_ALL");

        sheet.SetActivePage(2);
        CWnd& format = *sheet.GetActivePage();
        SaveScreenshot(sheet.m_hWnd, "arch-format-640.png");
        // Binary values leave only numbers for identifiers and times, so both choices are switched
        // over and their alternatives disabled.
        Press(format, IDC_REP_ADB_BINARY);
        EXPECT_EQ(sheet.m_settings.identifiersAreNames, 0);
        EXPECT_EQ(sheet.m_settings.timeIsTimestamp, 0);
        EXPECT_TRUE(IsItemChecked(format, IDC_REP_ADB_ID_NUMBERS));
        EXPECT_TRUE(IsItemChecked(format, IDC_REP_ADB_TIME_NUMBER));
        EXPECT_FALSE(IsItemEnabled(format, IDC_REP_ADB_ID_NAMES));
        EXPECT_FALSE(IsItemEnabled(format, IDC_REP_ADB_TIME_STAMP));
        Press(format, IDC_REP_ADB_MILLISECONDS);
        EXPECT_TRUE(sheet.m_settings.timeInMilliseconds);
        TypeAndLeave(format, IDC_REP_ADB_VALUE_COLUMN, "VAL");
        EXPECT_EQ(sheet.m_settings.columns[2], "VAL");
        // Has to come last: it ends DoModal, which would otherwise keep waiting.
        Click(sheet, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // The checks above live inside the step, so this makes sure that it really ran.
    EXPECT_TRUE(steps.Done());
    // The caller's settings stay as they were until it takes the sheet's.
    EXPECT_EQ(settings.tableSetting2, 1);
}

// The stored password is never shown; an empty field keeps it, and an empty user field cannot
// clear the stored user; the data source is always taken.
TEST_F(ArchDbsSheetTest, OkTakesTheDataSourceAndOnlyTypedUserAndPassword)
{
    CKorvolibDoc document;
    document.m_strDataSource = "PlantArchive";
    document.m_strUser = "reader";
    ASSERT_TRUE(document.SetArchivePassword("stored"));
    struct Case
    {
        const char* source;
        const char* user;
        const char* password;
        const char* userAfter;
        const char* passwordAfter;
    };
    // The rows build on each other, since the document is not reset between them: the second finds
    // reader and "stored" and leaves "typed". The third moves to another source and user, for
    // which no password was stored, so the empty field yields an empty password rather than
    // "typed".
    const Case cases[] = {
        {"PlantArchive", "", "", "reader", "stored"},
        {"PlantArchive", "", "typed", "reader", "typed"},
        {"Other", "writer", "", "writer", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source + std::string("/") + c.user + "/" + c.password);
        AnsweringSheet sheet(nullptr, document.m_strDataSource, document.m_strUser, document.m_archive);
        DialogSteps steps(&sheet);
        steps.Add([&] {
            CWnd& page = *sheet.GetActivePage();
            EXPECT_EQ(ItemText(page, IDC_REP_ADB_PASSWORD), "");
            EXPECT_EQ(ItemText(page, IDC_REP_ADB_USER), document.m_strUser);
            auto* box = static_cast<CComboBox*>(page.GetDlgItem(IDC_REP_ADB_SOURCE));
            box->SetCurSel(box->FindStringExact(-1, c.source));
            // SetCurSel does not notify the parent window, so the selection message is sent by
            // hand for the page to take the new source.
            SendControlCommand(page, IDC_REP_ADB_SOURCE, CBN_SELCHANGE);
            TypeAndLeave(page, IDC_REP_ADB_USER, c.user);
            TypeAndLeave(page, IDC_REP_ADB_PASSWORD, c.password);
            Click(sheet, IDOK);
        });
        ASSERT_EQ(sheet.DoModal(), IDOK);
        // Cleared for each row so that the mark set by TakeInto shows. The first row expects it
        // even though no value differs.
        document.m_nLayoutModified = 0;
        sheet.TakeInto(document);
        EXPECT_EQ(document.m_strDataSource, c.source);
        EXPECT_EQ(document.m_strUser, c.userAfter);
        EXPECT_EQ(document.GetArchivePassword(), c.passwordAfter);
        EXPECT_EQ(document.m_nLayoutModified, 1);
    }
}

TEST_F(ArchDbsSheetTest, WithoutAnOdbcEnvironmentTheSheetSaysSoAndEndsCancelled)
{
    AnsweringSheet sheet(nullptr, "PlantArchive", "", settings);
    sheet.odbc = FALSE;
    // No steps are queued: the sheet has to end by itself.
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    ASSERT_EQ(sheet.messages.size(), 1U);
    EXPECT_EQ(sheet.messages[0], "The ODBC data sources cannot be listed.");
}

// The test connects with the typed password; a wrong one fails, the embedded database opens.
TEST_F(ArchDbsSheetTest, TheConnectionTestSaysWhetherTheDatabaseOpens)
{
    const std::string folder = NewTestFolder();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size includes the terminating null, which belongs to a REG_SZ value.
    RegSetValueEx(key, "ArchiveFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                  static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
    // With an empty data source the test opens the embedded database, for which the registry value
    // above names the new folder.
    AnsweringSheet sheet(nullptr, "", "", settings);
    sheet.TestArchiveConnection();
    sheet.m_dataSource = "NoSuchSource";
    sheet.m_password = "typed";
    sheet.TestArchiveConnection();
    ASSERT_EQ(sheet.messages.size(), 2U);
    EXPECT_EQ(sheet.messages[0], "The connection to the archive database works.");
    EXPECT_EQ(sheet.messages[1], "The archive database could not be opened.");
}

// The test connects with the password typed since the sheet opened; without one it takes the
// stored one (the credentials file), and a wrong typed one fails although a good one is stored.
class ArchDbsSheetDatabases : public testing::TestWithParam<TableDriver>
{};

TEST_P(ArchDbsSheetDatabases, TheConnectionTestTakesTheTypedPasswordElseTheStoredOne)
{
    LoadReportEnglishLanguageLibrary();
    ArchiveTables tables(GetParam());
    if (tables.skipped)
        GTEST_SKIP() << "no PostgreSQL server";
    const CString user = tables.IsPostgreSQL() ? tables.m_user.c_str() : "";
    CCredentialsFile credentials;
    // Stored under the same source and user that the sheet is given below, so that the connection
    // test can find it.
    ASSERT_EQ(
        credentials.Set(tables.m_dsn.c_str(), user, tables.IsPostgreSQL() ? tables.m_password.c_str() : ""),
        CredentialsStatus::ok);
    AnsweringSheet sheet(nullptr, tables.m_dsn.c_str(), user, ArchiveSettings::DocumentDefaults());
    // No password has been set in the sheet yet, so this first attempt depends on the stored one.
    sheet.TestArchiveConnection();
    // The good password is still stored, so a failure on PostgreSQL shows that a typed one is not
    // silently replaced by it.
    sheet.m_password = "wrong";
    sheet.TestArchiveConnection();
    sheet.m_password = tables.IsPostgreSQL() ? tables.m_password.c_str() : "any";
    sheet.TestArchiveConnection();
    const CString works = "The connection to the archive database works.";
    const CString fails = "The archive database could not be opened.";
    ASSERT_EQ(sheet.messages.size(), 3U);
    EXPECT_EQ(sheet.messages[0], works);
    // SQLite knows no passwords.
    EXPECT_EQ(sheet.messages[1], tables.IsPostgreSQL() ? fails : works);
    EXPECT_EQ(sheet.messages[2], works);
}

INSTANTIATE_TEST_SUITE_P(Drivers, ArchDbsSheetDatabases,
                         testing::Values(TableDriver::SQLite, TableDriver::PostgreSQL), TableDriverName);
