// The launcher over the day files the main program wrote: an installation set up as the main
// program's is, a run's day file written by the main program's own recorder into its archive
// folder, and the Range/Shifts page as a user works it on the day after the run and on the day
// of the file.
#include "krepRun/sheet/LaunchRangePage.h"
#include "krepRun/sheet/LaunchResource.h"

#include "korvo/util/CalSheet.h"
#include "korvo/util/Calendar.h"

#include "tests/krepRun/sheet/LaunchFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include "platform/base/Clock.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using korvo::test::LaunchTest;
using korvo::test::ModalSteps;
using korvo::test::NewTestFolder;
using korvo::test::WriteReportDocument;

namespace
{
// 17 December 2026, 00:00 universal time (the tests' zone).
constexpr LONGLONG kRunDay = 1797465600;

void SetText(const char* keyName, const char* name, const std::string& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// The main program's recorder writes a run of `minutes` from `first`; the host path of its file.
std::string WriteRun(const std::string& program, const std::string& archive, LONGLONG first, int minutes)
{
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 '") + KORVO_DAY_FILE_WRITER + "' '" +
                                program + "' '" + archive + "' " + std::to_string(first) + " " +
                                std::to_string(minutes);
    std::string path;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return path;
    char line[1024] = {};
    if (std::fgets(line, sizeof line, out))
        path = line;
    if (::pclose(out) != 0)
        return std::string();
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r'))
        path.pop_back();
    return path;
}

CString TextOf(HWND window, int id)
{
    char text[512] = {};
    ::GetWindowText(::GetDlgItem(window, id), text, sizeof text);
    return text;
}

BOOL Enabled(HWND window, int id)
{
    return ::IsWindowEnabled(::GetDlgItem(window, id));
}

std::vector<int> OfferedShifts(HWND page)
{
    std::vector<int> offered;
    for (int shift = 0; shift < 4; ++shift)
        if (Enabled(page, IDC_LAUNCH_SHIFT1 + shift))
            offered.push_back(shift + 1);
    return offered;
}

class LaunchDayFilesTest : public LaunchTest
{
protected:
    // The installation as the main program's set-up leaves it: the program, archive and
    // retrieval folders in the registry (host paths), the archive folder holding the run's day
    // file, and the launcher left on a report document of one shift report.
    void SetUp() override
    {
        LaunchTest::SetUp();
        m_program = NewTestFolder() + "/data/korvo";
        m_archive = m_program + "/archive";
        std::filesystem::create_directories(m_archive);
        SetText("SOFTWARE\\HALM\\Korvo", "ExeFile", m_program);
        SetText("SOFTWARE\\HALM\\Korvo", "ArchiveFile", m_archive);
        SetText("SOFTWARE\\HALM\\Korvo", "DearchiveFile", m_archive);
        // From 23:00 for an hour: the run's shift began at 22:00 of the 17th.
        m_dayFile = WriteRun(m_program, m_archive, kRunDay + 23 * 3600, 60);
        ASSERT_EQ(std::filesystem::path(m_dayFile).filename(), "20261217.3") << "the run's own name";
        m_document = m_program + "/shift reports.krp";
        WriteReportDocument(m_document, 323, {"Shift summary"}, {1});
        CLaunchSheet seed;
        seed.OpenDocument(SystemPath(m_document));
        seed.SaveSettings(seed.m_documentPath);
    }

    std::string m_program;
    std::string m_archive;
    std::string m_dayFile;
    std::string m_document;
};

// The page offers the shift of the run's day file on the file's day, picked from the month
// sheet or typed; on a day without day files it says which files it looked for, where.
TEST_F(LaunchDayFilesTest, TheRunsShiftIsOfferedOnTheDayOfItsFile)
{
    // The morning after the run.
    ManualClock clock((kRunDay + 86400 + 6 * 3600 + 30 * 60) * 1000);
    SetClock(&clock);
    CLaunchSheet sheet;
    CLaunchRangePage* range = nullptr;
    HWND page = nullptr;
    const auto pickDayBefore = [&] {
        // The month sheet under the from date, one day back, Enter.
        CCalendar& field = range->m_fromDate;
        field.SendMessage(WM_SYSKEYDOWN, VK_DOWN, 1u << 29);
        AfxPumpWaitingMessages();
        ASSERT_NE(field.m_pSheet, nullptr);
        field.m_pSheet->SendMessage(WM_KEYDOWN, VK_LEFT, 1 | KF_EXTENDED_BIT);
        field.m_pSheet->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
        AfxPumpWaitingMessages();
    };
    const auto typeDate = [&](int day) {
        CCalendar& field = range->m_fromDate;
        field.SetFocus();
        field.SetWindowText(CalendarDateText(2026, 12, day, field.m_strSeparator, field.m_bMonthFirst));
        ::SetFocus(::GetDlgItem(page, IDC_LAUNCH_REMEMBER));
        AfxPumpWaitingMessages();
    };
    ModalSteps steps;
    steps.Add([&] {
        ASSERT_EQ(sheet.GetPageCount(), 3);
        sheet.SetActivePage(2);
    });
    steps.Add([&] {
        range = dynamic_cast<CLaunchRangePage*>(sheet.GetPage(2));
        ASSERT_NE(range, nullptr);
        page = range->m_hWnd;
        // The 18th has no day file: nothing offered, and the page says what it looked for.
        EXPECT_EQ(OfferedShifts(page), std::vector<int>{});
        EXPECT_FALSE(Enabled(sheet.m_hWnd, ID_APPLY_NOW));
        const std::string why = TextOf(page, IDC_LAUNCH_NO_SHIFT).Str();
        EXPECT_NE(why.find("20261218.1"), std::string::npos) << why;
        EXPECT_NE(why.find(SystemPath(m_archive).Str()), std::string::npos) << why;
        korvo::test::SaveScreenshot(sheet.m_hWnd, "launcher-no-shift.png");

        // The 17th from the month sheet: the run's shift 3, from 22:00, and View.
        pickDayBefore();
        EXPECT_EQ(sheet.m_fromTime.GetDay(), 17);
        EXPECT_EQ(OfferedShifts(page), std::vector<int>{3});
        EXPECT_EQ(::IsDlgButtonChecked(page, IDC_LAUNCH_SHIFT3), BST_CHECKED);
        EXPECT_EQ(TextOf(page, IDC_LAUNCH_BEGIN1 + 2), "22:00");
        EXPECT_EQ(sheet.m_selectedShift, 2);
        EXPECT_TRUE(Enabled(sheet.m_hWnd, ID_APPLY_NOW));
        EXPECT_EQ(TextOf(page, IDC_LAUNCH_NO_SHIFT), "");
        korvo::test::SaveScreenshot(sheet.m_hWnd, "launcher-run-shift.png");

        // Typed dates count as picked ones once the field is left.
        typeDate(18);
        EXPECT_EQ(OfferedShifts(page), std::vector<int>{});
        EXPECT_FALSE(Enabled(sheet.m_hWnd, ID_APPLY_NOW));
        typeDate(17);
        EXPECT_EQ(OfferedShifts(page), std::vector<int>{3});
        EXPECT_TRUE(Enabled(sheet.m_hWnd, ID_APPLY_NOW));

        // View names the run's own file.
        std::vector<CString> argv;
        ASSERT_TRUE(sheet.BuildViewCommand(argv));
        ASSERT_GE(argv.size(), 2u);
        EXPECT_EQ(HostPath(argv[1].View()), m_dayFile);
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    });
    sheet.DoModal();
    EXPECT_TRUE(steps.Done());
    SetClock(nullptr);
}
} // namespace
