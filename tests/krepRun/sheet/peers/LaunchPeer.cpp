// A further program for the whole-system test: the report launcher's sheet, in its own
// installation, as a user works it. The open command's file dialog opens the report document
// (KREPRUN_LAUNCH_DOCUMENT), its first report is clicked, the folder of the run's day files
// (KREPRUN_LAUNCH_FOLDER) is chosen with Browse, the whole file of the first shift with a file
// on the Type page, on the day the run's shift began (KREPRUN_LAUNCH_DAY, "YYYYMMDD", picked
// on the Range page), and View starts the report generator; then the archive database is chosen as
// the source, the period typed on the Range page (KREPRUN_LAUNCH_FROM and KREPRUN_LAUNCH_TO,
// "HH:MM" of today) and View pressed again; last the day files once more with the document's
// scan report (KREPRUN_LAUNCH_SCAN_REPORT, when given), every scan of the shift's file. The
// report generator of its program folder is a stand-in that writes its arguments into the file
// KORVO_ARGV_RECORD names: "day.argv", "database.argv" and "scan.argv" of
// KREPRUN_LAUNCH_RECORDS. Every page is pictured into KORVO_SCREENSHOT_DIR.
#include "krepRun/sheet/LaunchRangePage.h"
#include "krepRun/sheet/LaunchResource.h"
#include "krepRun/sheet/LaunchTypePage.h"

#include "tests/krepRun/sheet/LaunchFixture.h"
#include "tests/support/ArgvRecord.h"
#include "tests/support/ExecutableFolder.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include "platform/base/Path.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FolderDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

using korvo::test::LaunchTest;
using korvo::test::ModalSteps;
using korvo::test::NewTestFolder;
using korvo::test::SaveScreenshot;

namespace
{
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The stand-in has written its record (it runs on its own).
bool Recorded(const std::string& path)
{
    return korvo::test::WaitForFile(path, 1000);
}

void Type(HWND page, int id, const char* text)
{
    HWND field = ::GetDlgItem(page, id);
    ASSERT_NE(field, nullptr) << id;
    ::SetFocus(field);
    ::SetWindowText(field, text);
    ::SendMessage(field, WM_KILLFOCUS, 0, 0);
    AfxPumpWaitingMessages();
}

// The from date picked on the Range page as its month sheet picks one, when it is another day.
void PickFromDate(CLaunchRangePage& range, const CTime& day)
{
    int year = 0, month = 0, date = 0;
    if (range.m_fromDate.ParseText(year, month, date) == 0 && year == day.GetYear() &&
        month == day.GetMonth() && date == day.GetDay())
        return;
    ASSERT_TRUE(range.m_fromDate.SetDate(day.GetYear(), day.GetMonth(), day.GetDay()));
    ::SendMessage(range.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LAUNCH_FROM_DATE, CALN_DATECHANGE),
                  reinterpret_cast<LPARAM>(range.m_fromDate.m_hWnd));
    AfxPumpWaitingMessages();
}

// "YYYYMMDD" as a day; today when empty.
CTime DayOf(const std::string& text)
{
    if (text.size() != 8)
        return CTime::GetCurrentTime();
    return CTime(std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)), std::stoi(text.substr(6, 2)), 12,
                 0, 0);
}

void Press(HWND window, int id)
{
    ::SendMessage(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(window, id)));
    AfxPumpWaitingMessages();
}
} // namespace

TEST_F(LaunchTest, TheRunsReportIsLaunchedOverTheDayFilesAndTheDatabase)
{
    const std::string document = Env("KREPRUN_LAUNCH_DOCUMENT");
    const std::string folder = Env("KREPRUN_LAUNCH_FOLDER");
    const std::string records = Env("KREPRUN_LAUNCH_RECORDS");
    if (document.empty() || folder.empty() || records.empty())
        GTEST_SKIP() << "no launch asked for";
    const std::string from = Env("KREPRUN_LAUNCH_FROM");
    const std::string to = Env("KREPRUN_LAUNCH_TO");
    const std::string scanReport = Env("KREPRUN_LAUNCH_SCAN_REPORT");
    // The day the run's shift began, named by its day file (KREPRUN_LAUNCH_DAY, "YYYYMMDD").
    const CTime shiftDay = DayOf(Env("KREPRUN_LAUNCH_DAY"));
    // The launcher's program folder, where the stand-in takes the report generator's place.
    const std::string programs = NewTestFolder() + "/programs";
    std::filesystem::create_directories(programs);
    std::filesystem::copy_file(std::string(KORVO_BIN_DIR) + "/korvo_argv_recorder", programs + "/korvorep");
    const korvo::test::CScopedExecutableFolder programFolder(SystemPath(programs));
    const std::string dayRecord = records + "/day.argv";
    const std::string databaseRecord = records + "/database.argv";
    const std::string scanRecord = records + "/scan.argv";

    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {document};
        return TRUE;
    });
    SetFolderDialogHook([&](FolderDialogSession& session) {
        EXPECT_TRUE(session.Select(SystemPath(folder))) << folder;
        return TRUE;
    });
    CLaunchSheet sheet;
    ModalSteps steps;
    steps.Add([&] {
        // The open command of the launcher's menu.
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, ID_LAUNCH_ASSOCIATE, 0);
        AfxPumpWaitingMessages();
        ASSERT_EQ(sheet.m_documentPath, SystemPath(document));
        ASSERT_FALSE(sheet.m_reportPage.Entries().empty()) << "the document lists no report";
        auto* list = static_cast<CListBox*>(sheet.m_reportPage.GetDlgItem(IDC_LAUNCH_REPORTS));
        ASSERT_NE(list, nullptr);
        CRect rect;
        ASSERT_NE(list->GetItemRect(0, &rect), LB_ERR);
        SimulateClick(list->m_hWnd, rect.CenterPoint());
        AfxPumpWaitingMessages();
        Press(sheet.m_reportPage.m_hWnd, IDC_LAUNCH_BROWSE);
        EXPECT_EQ(sheet.GetArchiveFolder(), SystemPath(folder));
        SaveScreenshot(sheet.m_hWnd, "launch-e2e-report.png");
        sheet.SetActivePage(1);
    });
    steps.Add([&] {
        // The whole file of the shift the range page chose.
        CPropertyPage* type = sheet.GetPage(1);
        ASSERT_NE(dynamic_cast<CLaunchTypePage*>(type), nullptr);
        type->CheckRadioButton(IDC_LAUNCH_WHOLE_SHIFT, IDC_LAUNCH_TRIGGER_NUMBER, IDC_LAUNCH_WHOLE_FILE);
        Press(type->m_hWnd, IDC_LAUNCH_WHOLE_FILE);
        EXPECT_EQ(sheet.m_action, 1);
        SaveScreenshot(sheet.m_hWnd, "launch-e2e-type.png");
        sheet.SetActivePage(2);
    });
    steps.Add([&] {
        auto* range = dynamic_cast<CLaunchRangePage*>(sheet.GetPage(2));
        ASSERT_NE(range, nullptr);
        PickFromDate(*range, shiftDay);
        EXPECT_GE(sheet.m_selectedShift, 0) << "no shift of the day has a file";
        SaveScreenshot(sheet.m_hWnd, "launch-e2e-range.png");
        ASSERT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW)));
        ASSERT_EQ(::setenv("KORVO_ARGV_RECORD", dayRecord.c_str(), 1), 0);
        Press(sheet.m_hWnd, ID_APPLY_NOW);
        EXPECT_TRUE(Recorded(dayRecord)) << "View started no report generator";
        sheet.SetActivePage(0);
    });
    steps.Add([&] {
        // The archive database as the source: its entry of the source list.
        auto* combo = static_cast<CComboBox*>(sheet.m_reportPage.GetDlgItem(IDC_LAUNCH_SOURCE));
        ASSERT_NE(combo, nullptr);
        combo->SetCurSel(1);
        ::SendMessage(sheet.m_reportPage.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LAUNCH_SOURCE, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(combo->m_hWnd));
        AfxPumpWaitingMessages();
        EXPECT_TRUE(sheet.m_databaseSource);
        SaveScreenshot(sheet.m_hWnd, "launch-e2e-database.png");
        sheet.SetActivePage(1);
    });
    steps.Add([&] {
        CPropertyPage* range = sheet.GetPage(1);
        ASSERT_NE(dynamic_cast<CLaunchRangePage*>(range), nullptr);
        // The database's minutes are today's.
        PickFromDate(*static_cast<CLaunchRangePage*>(range), CTime::GetCurrentTime());
        if (!from.empty())
            Type(range->m_hWnd, IDC_LAUNCH_FROM_TIME, from.c_str());
        if (!to.empty())
            Type(range->m_hWnd, IDC_LAUNCH_TO_TIME, to.c_str());
        SaveScreenshot(sheet.m_hWnd, "launch-e2e-database-range.png");
        ASSERT_EQ(::setenv("KORVO_ARGV_RECORD", databaseRecord.c_str(), 1), 0);
        Press(sheet.m_hWnd, ID_APPLY_NOW);
        EXPECT_TRUE(Recorded(databaseRecord)) << "View started no report generator";
        if (!scanReport.empty())
            sheet.SetActivePage(0);
    });
    if (!scanReport.empty())
    {
        steps.Add([&] {
            // The day files again, and the scan report clicked in the list.
            auto* combo = static_cast<CComboBox*>(sheet.m_reportPage.GetDlgItem(IDC_LAUNCH_SOURCE));
            ASSERT_NE(combo, nullptr);
            combo->SetCurSel(0);
            ::SendMessage(sheet.m_reportPage.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LAUNCH_SOURCE, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(combo->m_hWnd));
            AfxPumpWaitingMessages();
            EXPECT_FALSE(sheet.m_databaseSource);
            auto* list = static_cast<CListBox*>(sheet.m_reportPage.GetDlgItem(IDC_LAUNCH_REPORTS));
            ASSERT_NE(list, nullptr);
            const int entry = list->FindStringExact(-1, scanReport.c_str());
            ASSERT_GE(entry, 0) << "the document lists no report " << scanReport;
            CRect rect;
            ASSERT_NE(list->GetItemRect(entry, &rect), LB_ERR);
            SimulateClick(list->m_hWnd, rect.CenterPoint());
            AfxPumpWaitingMessages();
            // The source's folder is the one remembered for it: the run's is chosen again.
            Press(sheet.m_reportPage.m_hWnd, IDC_LAUNCH_BROWSE);
            EXPECT_EQ(sheet.GetArchiveFolder(), SystemPath(folder));
            SaveScreenshot(sheet.m_hWnd, "launch-e2e-scan.png");
            sheet.SetActivePage(2);
        });
        steps.Add([&] {
            // The day of the run's shift again, after the database's today.
            auto* range = dynamic_cast<CLaunchRangePage*>(sheet.GetPage(2));
            ASSERT_NE(range, nullptr);
            PickFromDate(*range, shiftDay);
            sheet.SetActivePage(1);
        });
        steps.Add([&] {
            // A scan report is launched by its scans: every scan of the file.
            CPropertyPage* type = sheet.GetPage(1);
            ASSERT_NE(dynamic_cast<CLaunchTypePage*>(type), nullptr);
            EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(type->m_hWnd, IDC_LAUNCH_ALL_TRIGGERS)));
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(type->m_hWnd, IDC_LAUNCH_WHOLE_FILE)));
            type->CheckRadioButton(IDC_LAUNCH_WHOLE_SHIFT, IDC_LAUNCH_TRIGGER_NUMBER,
                                   IDC_LAUNCH_ALL_TRIGGERS);
            Press(type->m_hWnd, IDC_LAUNCH_ALL_TRIGGERS);
            EXPECT_EQ(sheet.m_action, 4);
            SaveScreenshot(sheet.m_hWnd, "launch-e2e-scan-type.png");
            EXPECT_GE(sheet.m_selectedShift, 0) << "no shift of the day has a file";
            ASSERT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW)));
            ASSERT_EQ(::setenv("KORVO_ARGV_RECORD", scanRecord.c_str(), 1), 0);
            Press(sheet.m_hWnd, ID_APPLY_NOW);
            EXPECT_TRUE(Recorded(scanRecord)) << "View started no report generator";
        });
    }
    steps.Add([&] { Press(sheet.m_hWnd, IDOK); });
    sheet.LoadStartState();
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_TRUE(steps.Done());
    SetFileDialogHook({});
    SetFolderDialogHook({});
    ::unsetenv("KORVO_ARGV_RECORD");
}
