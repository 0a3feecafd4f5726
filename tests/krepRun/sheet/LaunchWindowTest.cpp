// The launcher's sheet as the user sees it: its start on the last document, the pages with the
// shifts of the day files, the Type page's numbers, the source switching pages, OK saving.
#include "krepRun/sheet/LaunchRangePage.h"
#include "krepRun/sheet/LaunchResource.h"
#include "krepRun/sheet/LaunchTypePage.h"

#include "tests/krepRun/sheet/LaunchFixture.h"
#include "tests/support/ArgvRecord.h"
#include "tests/support/ExecutableFolder.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/ui/DialogBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Icon.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

using korvo::test::LaunchTest;
using korvo::test::ModalSteps;
using korvo::test::NewTestFolder;
using korvo::test::SaveScreenshot;
using korvo::test::WriteDayFileHeader;
using korvo::test::WriteReportDocument;

namespace
{
using Tokens = std::vector<std::string>;

CString TextOf(HWND window, int id)
{
    // Zeroed, so the result is an empty text if nothing is written into it.
    char text[256] = {};
    ::GetWindowText(::GetDlgItem(window, id), text, sizeof text);
    return text;
}

BOOL Enabled(HWND window, int id)
{
    return ::IsWindowEnabled(::GetDlgItem(window, id));
}

// Creates the key if needed and stores a text value; the length counts the terminating zero, as
// REG_SZ data requires. A failed ASSERT leaves only this helper, not the calling test.
void SetText(HKEY root, const char* keyName, const char* name, const std::string& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(root, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// Gives each test the same remembered state, written through a sheet that is never shown. The
// tests then open their own sheet and find these choices, so a changed value here also changes the
// numbers they expect.
class LaunchWindowTest : public LaunchTest
{
protected:
    // A document with an interval and a trigger report, the day files .1 (06:00 for 8 h)
    // and .3 of 5 January 2000 in a data folder, and the document's choices remembered:
    // the trigger report, one trigger after 2:30, shift 2 (which has no file), the folder.
    void SetUp() override
    {
        // The base fixture goes first, since everything below builds on what it prepares.
        LaunchTest::SetUp();
        m_folder = NewTestFolder();
        m_data = m_folder + "/day files";
        std::filesystem::create_directories(m_data);
        const DWORD day = 947030400; // 2000-01-05 00:00 in calendar seconds
        WriteDayFileHeader(m_data + "/20000105.1", day + 6 * 3600, day + 14 * 3600);
        // Hour 30 is 06:00 of the next day: this shift runs past midnight but its file keeps the
        // day it began.
        WriteDayFileHeader(m_data + "/20000105.3", day + 22 * 3600, day + 30 * 3600);
        m_document = m_folder + "/plant reports.krp";
        // The last list runs parallel to the names: 1 belongs to the interval report and 0 to the
        // trigger report.
        WriteReportDocument(m_document, 323, {"Shift summary", "Alarm trigger"}, {1, 0});
        CLaunchSheet seed;
        // Opening comes first, as it sets the document path that SaveSettings is given at the end.
        seed.OpenDocument(SystemPath(m_document));
        seed.m_sources.push_back(SystemPath(m_data));
        seed.m_sourceText = SystemPath(m_data);
        seed.m_reportName = "Alarm trigger";
        // Action 5 is one trigger after an offset, and the offset is in minutes: 150 is 2:30.
        seed.m_action = 5;
        seed.m_offset = 150;
        // The day files exist for 5 January 2000 only, so the sheet must come back to that date to
        // find any shift.
        seed.m_rememberDate = 1;
        seed.m_fromTime = CTime(day + 12 * 3600);
        seed.m_toTime = CTime(day + 13 * 3600);
        // Counts from 0, so this is shift 2, for which no ".2" file was written.
        seed.m_selectedShift = 1;
        seed.SaveSettings(seed.m_documentPath);
    }

    std::string m_folder;
    // The blank in the name is deliberate: the path must still reach the report generator as one
    // argument.
    std::string m_data;
    std::string m_document;
};

TEST_F(LaunchWindowTest, TheSheetShowsTheDocumentsChoicesAndTheShiftsOfItsDay)
{
    CLaunchSheet sheet;
    // The steps are queued here and run one after the other while DoModal keeps the sheet open.
    // They capture the sheet by reference and mostly end by switching the page that the next step
    // looks at.
    ModalSteps steps;
    steps.Add([&] {
        const HWND window = sheet.m_hWnd;
        EXPECT_EQ(sheet.m_documentPath, SystemPath(m_document));
        EXPECT_EQ(sheet.GetPageCount(), 3);
        EXPECT_NE(sheet.GetMenu(), nullptr);
        // The property sheet's Apply button serves as "View", so its standard id is used
        // throughout.
        EXPECT_EQ(TextOf(window, ID_APPLY_NOW), "View");
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, IDHELP)));
        // The program's icon, big and small.
        const LRESULT big = ::SendMessage(window, WM_GETICON, ICON_BIG, 0);
        EXPECT_NE(big, 0);
        EXPECT_EQ(::SendMessage(window, WM_GETICON, ICON_SMALL, 0), big);
        // The remembered shift 2 has no file: the first shift with one is chosen.
        EXPECT_EQ(sheet.m_selectedShift, 0);
        // One entry for each of the four shifts, in minutes of the day: 06:00 is 360 and 22:00 is
        // 1320. Shifts 2 and 4 have no file and hold kNoShift.
        EXPECT_EQ(sheet.m_shiftBegins,
                  (std::vector<DWORD>{360, CLaunchSheet::kNoShift, 1320, CLaunchSheet::kNoShift}));
        EXPECT_EQ(sheet.m_reportName, "Alarm trigger");
        EXPECT_TRUE(Enabled(window, ID_APPLY_NOW));
        SaveScreenshot(window, "launcher_report.png");
        sheet.SetActivePage(1);
    });
    steps.Add([&] {
        // The trigger report: trigger kinds only; one trigger after 2:30 from 06:00 is 08:30.
        const HWND page = sheet.GetPage(1)->m_hWnd;
        EXPECT_FALSE(Enabled(page, IDC_LAUNCH_WHOLE_SHIFT));
        EXPECT_TRUE(Enabled(page, IDC_LAUNCH_ONE_TRIGGER));
        EXPECT_EQ(::IsDlgButtonChecked(page, IDC_LAUNCH_ONE_TRIGGER), BST_CHECKED);
        EXPECT_EQ(TextOf(page, IDC_LAUNCH_RESULT_TIME), "08:30");
        // Only the field that belongs to the chosen kind can be edited: the offset here, not the
        // trigger number.
        EXPECT_TRUE(Enabled(page, IDC_LAUNCH_OFFSET));
        EXPECT_FALSE(Enabled(page, IDC_LAUNCH_NUMBER));
        SaveScreenshot(sheet.m_hWnd, "launcher_type.png");
        sheet.SetActivePage(2);
    });
    steps.Add([&] {
        const HWND page = sheet.GetPage(2)->m_hWnd;
        EXPECT_TRUE(Enabled(page, IDC_LAUNCH_SHIFT1));
        EXPECT_FALSE(Enabled(page, IDC_LAUNCH_SHIFT2));
        EXPECT_TRUE(Enabled(page, IDC_LAUNCH_SHIFT3));
        EXPECT_FALSE(Enabled(page, IDC_LAUNCH_SHIFT4));
        EXPECT_EQ(TextOf(page, IDC_LAUNCH_BEGIN1), "06:00");
        EXPECT_EQ(TextOf(page, IDC_LAUNCH_LENGTH1), "08:00");
        // The begin fields have consecutive ids, so adding 2 reaches shift 3 and adding 1 reaches
        // shift 2, which stays blank without a file.
        EXPECT_EQ(TextOf(page, IDC_LAUNCH_BEGIN1 + 2), "22:00");
        EXPECT_EQ(TextOf(page, IDC_LAUNCH_BEGIN1 + 1), "");
        EXPECT_EQ(::IsDlgButtonChecked(page, IDC_LAUNCH_SHIFT1), BST_CHECKED);
        // Shifts apply: the to time is not asked.
        EXPECT_FALSE(Enabled(page, IDC_LAUNCH_TO_DATE));
        SaveScreenshot(sheet.m_hWnd, "launcher_range.png");
        sheet.SetActivePage(0);
    });
    steps.Add([&] {
        // The database: no Type page, no Browse; a folder again brings the Type page back
        // before the Range/Shifts page.
        sheet.m_reportPage.SourceChosen(1);
        // UpdateData(FALSE) writes the page's members into its controls, so the checks below see
        // the state after the switch.
        sheet.m_reportPage.UpdateData(FALSE);
        EXPECT_TRUE(sheet.m_databaseSource);
        EXPECT_EQ(sheet.GetPageCount(), 2);
        EXPECT_FALSE(Enabled(sheet.m_reportPage.m_hWnd, IDC_LAUNCH_BROWSE));
        sheet.m_reportPage.SourceChosen(2);
        sheet.m_reportPage.UpdateData(FALSE);
        EXPECT_FALSE(sheet.m_databaseSource);
        // An ASSERT, because the lines below fetch pages 1 and 2 and need them to exist.
        ASSERT_EQ(sheet.GetPageCount(), 3);
        EXPECT_NE(dynamic_cast<CLaunchTypePage*>(sheet.GetPage(1)), nullptr);
        EXPECT_NE(dynamic_cast<CLaunchRangePage*>(sheet.GetPage(2)), nullptr);
        EXPECT_TRUE(Enabled(sheet.m_reportPage.m_hWnd, IDC_LAUNCH_BROWSE));
        ::PostMessage(sheet.m_hWnd, WM_COMMAND, ID_LAUNCH_ABOUT, 0);
    });
    // The About command was posted, not sent, so the previous step could return before the box
    // opened. This step therefore runs inside the box's own modal loop, where the active window is
    // the box and no longer the sheet.
    steps.Add([&] {
        const HWND about = ::GetActiveWindow();
        EXPECT_NE(about, sheet.m_hWnd);
        SaveScreenshot(about, "launcher_about.png");
        ::SendMessage(about, WM_COMMAND, IDOK, 0);
    });
    steps.Add([&] {
        // Differs from the remembered 150, so reading 45 back later proves that OK wrote it.
        sheet.m_offset = 45;
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, IDOK, 0);
    });
    // Written before DoModal, so the value is in place when the sheet starts.
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", "DearchiveFile", m_folder);
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // Without this check, a sheet that closed early would skip the remaining steps and their
    // checks unnoticed.
    EXPECT_TRUE(steps.Done());
    // OK saved the choices.
    CLaunchSheet again;
    // A second sheet reads the stored settings, so the result can't come from the first one's
    // memory.
    again.OpenDocument(SystemPath(m_document));
    EXPECT_EQ(again.m_offset, 45);
}

// A user whose interface language is Czech gets the launcher's Czech windows: its caption, the
// pages, the View button, the menu and the About box; English stays for everyone else.
TEST_F(LaunchWindowTest, ACzechUserGetsTheCzechWindows)
{
    struct Case
    {
        const char* language;
        const char* caption;
        const char* view;
        const char* range;
        const char* about;
        // Keeps the pictures of the two runs apart, as both would otherwise use the same file
        // names.
        const char* suffix;
    };
    // The German row covers the fallback: a language other than Czech must show the English texts.
    const Case cases[] = {
        {"cs_CZ.UTF-8", "Spouštěč KorvoRep", "Zobrazit", "Rozsah/Směny", "O programu KRepRun", "_cs"},
        {"de_DE.UTF-8", "KorvoRep Launcher", "View", "Range/Shifts", "About KRepRun", "_de"},
    };
    const char* const before = std::getenv("LANGUAGE");
    // Copied at once, because the text getenv points to may change with the setenv calls below.
    // Afterwards the pointer only tells whether the variable was set at all.
    const std::string saved = before ? before : "";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.language);
        // Set before the sheet is constructed, so that all its windows are made under this
        // language.
        ASSERT_EQ(::setenv("LANGUAGE", c.language, 1), 0);
        CLaunchSheet sheet;
        ModalSteps steps;
        steps.Add([&] {
            char caption[128] = {};
            ::GetWindowText(sheet.m_hWnd, caption, sizeof caption);
            EXPECT_STREQ(caption, c.caption);
            EXPECT_EQ(TextOf(sheet.m_hWnd, ID_APPLY_NOW), c.view);
            SaveScreenshot(sheet.m_hWnd, std::string("launcher_report") + c.suffix + ".png");
            sheet.SetActivePage(1);
        });
        steps.Add([&] {
            SaveScreenshot(sheet.m_hWnd, std::string("launcher_type") + c.suffix + ".png");
            sheet.SetActivePage(2);
        });
        steps.Add([&] {
            char title[128] = {};
            ::GetWindowText(sheet.GetPage(2)->m_hWnd, title, sizeof title);
            EXPECT_STREQ(title, c.range);
            SaveScreenshot(sheet.m_hWnd, std::string("launcher_range") + c.suffix + ".png");
            ::PostMessage(sheet.m_hWnd, WM_COMMAND, ID_LAUNCH_ABOUT, 0);
        });
        steps.Add([&] {
            const HWND about = ::GetActiveWindow();
            char title[128] = {};
            ::GetWindowText(about, title, sizeof title);
            EXPECT_STREQ(title, c.about);
            SaveScreenshot(about, std::string("launcher_about") + c.suffix + ".png");
            ::SendMessage(about, WM_COMMAND, IDOK, 0);
        });
        // Leaves by Cancel, so this run ends without OK's saving and the next language starts from
        // the same choices.
        steps.Add([&] { ::SendMessage(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0); });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        EXPECT_TRUE(steps.Done());
    }
    // An unset variable is removed again and not left behind as an empty one, since the two are
    // different states for later tests.
    if (before)
        ::setenv("LANGUAGE", saved.c_str(), 1);
    else
        ::unsetenv("LANGUAGE");
}
} // namespace

namespace
{
// "Associate Report File...": the open document's choices are saved before another one is
// opened; Exit discards what changed since.
TEST_F(LaunchWindowTest, AssociatingAnotherDocumentSavesTheOpenOne)
{
    const std::string other = m_folder + "/other.krp";
    WriteReportDocument(other, 323, {"Other"}, {1});
    // Keeps a copy of the request beyond the hook's call, so the step can check what the dialog
    // was asked for.
    FileDialogRequest asked;
    // Stands in for the file dialog: it fills in the chosen path and returns TRUE, as if the user
    // had confirmed it. No window opens, so the sent command runs through without waiting.
    SetFileDialogHook([&](FileDialogRequest& request) {
        asked = request;
        request.chosen = {other};
        return TRUE;
    });
    CLaunchSheet sheet;
    ModalSteps steps;
    steps.Add([&] {
        EXPECT_EQ(sheet.m_documentPath, SystemPath(m_document));
        // Changed in memory only, while the stored value is still 150. Reading 77 back at the end
        // proves that switching documents saved it.
        sheet.m_offset = 77;
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, ID_LAUNCH_ASSOCIATE, 0);
        EXPECT_EQ(asked.title, "Browse for KorvoRep Document");
        EXPECT_EQ(asked.defaultExtension, "krp");
        ASSERT_EQ(asked.filters.size(), 1u);
        EXPECT_EQ(asked.filters[0].second, "*.krp");
        EXPECT_TRUE(asked.flags & OFN_FILEMUSTEXIST);
        EXPECT_EQ(sheet.m_documentPath, SystemPath(other));
        EXPECT_EQ(sheet.m_reportName, "Other");
        // The other document has no remembered choices, so its offset starts at 0 and the 77 must
        // not carry over.
        EXPECT_EQ(sheet.m_offset, 0);
        // Exit has to drop this value: the other document is expected to read back 0.
        sheet.m_offset = 99;
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, ID_APP_EXIT, 0);
    });
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", "DearchiveFile", m_folder);
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The hook captures local variables by reference, so it must be gone before the test returns.
    SetFileDialogHook({});
    // Each document is read back through its own new sheet, which shows only what was really
    // stored.
    CLaunchSheet first;
    first.OpenDocument(SystemPath(m_document));
    EXPECT_EQ(first.m_offset, 77);
    CLaunchSheet second;
    second.OpenDocument(SystemPath(other));
    EXPECT_EQ(second.m_offset, 0);
}
} // namespace

namespace
{
Tokens WaitForRecord(const std::string& path)
{
    return korvo::test::WaitForArgvRecord(path);
}

// "View" takes the value still being typed: the focused edit is left first.
TEST_F(LaunchWindowTest, ViewTakesTheValueTypedLast)
{
    const std::string programs = NewTestFolder();
    std::filesystem::copy_file(std::string(KORVO_BIN_DIR) + "/korvo_argv_recorder", programs + "/korvorep");
    const std::string record = NewTestFolder() + "/argv";
    ASSERT_EQ(::setenv("KORVO_ARGV_RECORD", record.c_str(), 1), 0);
    const korvo::test::CScopedExecutableFolder programFolder(SystemPath(programs));
    CLaunchSheet sheet;
    ModalSteps steps;
    steps.Add([&] { sheet.SetActivePage(1); });
    steps.Add([&] {
        // The offset field gets the focus and a new text but is never left by hand, so it is View
        // itself that has to bring the value into the sheet.
        const HWND page = sheet.GetPage(1)->m_hWnd;
        ::SetFocus(::GetDlgItem(page, IDC_LAUNCH_OFFSET));
        ::SetWindowText(::GetDlgItem(page, IDC_LAUNCH_OFFSET), "0-03:15");
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, ID_APPLY_NOW, 0);
        // "0-03:15" is 3 * 60 + 15 = 195 minutes; the remembered 150 would mean that the typed
        // text was missed.
        EXPECT_EQ(sheet.m_offset, 195);
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    });
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", "DearchiveFile", m_folder);
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    const Tokens tokens = WaitForRecord(record);
    // Program, source, document, "PREVIEW", action, offset and report index; the count is asserted
    // first because the tokens are then read by position.
    ASSERT_EQ(tokens.size(), 7u);
    // The remembered shift 2 has no file, so View uses shift 1, the first that has one.
    EXPECT_EQ(tokens[1], m_data + "/20000105.1");
    EXPECT_EQ(tokens[2], m_document);
    // Action 5 with the offset just typed; the final "1" is the index of "Alarm trigger", the
    // document's second report.
    EXPECT_EQ((Tokens{tokens[3], tokens[4], tokens[5], tokens[6]}), (Tokens{"PREVIEW", "5", "195", "1"}));
    ::unsetenv("KORVO_ARGV_RECORD");
}
} // namespace
