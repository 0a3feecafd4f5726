// The Range/Shifts and Type pages' exchange: times typed, left empty or unreadable, the to time
// kept after the from time, the numbers' range check, and the shift scan's edge cases.
#include "krepRun/sheet/LaunchResource.h"

#include "tests/krepRun/sheet/LaunchFixture.h"
#include "tests/support/ModalSteps.h"

#include "platform/base/Clock.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <filesystem>

using korvo::test::LaunchTest;
using korvo::test::ModalSteps;
using korvo::test::NewTestFolder;
using korvo::test::WriteBytes;
using korvo::test::WriteDayFileHeader;
using korvo::test::WriteReportDocument;

namespace
{
CString TextOf(HWND window, int id)
{
    char text[256] = {};
    ::GetWindowText(::GetDlgItem(window, id), text, sizeof text);
    return text;
}

// Types into an edit and leaves it.
void TypeAndLeave(HWND page, int id, const char* text)
{
    const HWND edit = ::GetDlgItem(page, id);
    ::SetWindowText(edit, text);
    ::SendMessage(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(edit));
}

CString HourMinute(const CTime& time)
{
    return FormatString("%02d:%02d", time.GetHour(), time.GetMinute());
}

TEST_F(LaunchTest, TypedTimesAreTakenCappedOrKept)
{
    ManualClock clock(CTime(2000, 1, 5, 9, 41, 20).GetTime() * 1000);
    SetClock(&clock);
    const std::string folder = NewTestFolder();
    WriteReportDocument(folder + "/range.krp", 323, {"Range report"}, {1});
    {
        CLaunchSheet seed;
        seed.OpenDocument(SystemPath(folder + "/range.krp"));
        seed.m_action = 2;
        seed.SaveSettings(seed.m_documentPath);
    }
    std::vector<std::string> messages;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        messages.push_back(request.text.GetString());
        return IDOK;
    });
    CLaunchSheet sheet;
    ModalSteps steps;
    steps.Add([&] {
        ASSERT_EQ(sheet.GetPageCount(), 3);
        EXPECT_EQ(sheet.m_action, 2);
        sheet.SetActivePage(2);
    });
    steps.Add([&] {
        const HWND page = sheet.GetPage(2)->m_hWnd;
        // A range: the to time is asked.
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(page, IDC_LAUNCH_TO_TIME)));
        TypeAndLeave(page, IDC_LAUNCH_FROM_TIME, "14:00");
        TypeAndLeave(page, IDC_LAUNCH_TO_TIME, "10:00");
        // A to time before the from time is raised to it.
        EXPECT_EQ(HourMinute(sheet.m_fromTime), "14:00");
        EXPECT_EQ(sheet.m_toTime, sheet.m_fromTime);
        EXPECT_EQ(TextOf(page, IDC_LAUNCH_TO_TIME), "14:00");
        // Empty: the current time of day; unreadable: kept; beyond the day: 23:59.
        TypeAndLeave(page, IDC_LAUNCH_FROM_TIME, "");
        EXPECT_EQ(HourMinute(sheet.m_fromTime), "09:41");
        EXPECT_EQ(sheet.m_fromTime.GetSecond(), 0);
        TypeAndLeave(page, IDC_LAUNCH_FROM_TIME, "abc");
        EXPECT_EQ(HourMinute(sheet.m_fromTime), "09:41");
        TypeAndLeave(page, IDC_LAUNCH_FROM_TIME, "25:70");
        EXPECT_EQ(HourMinute(sheet.m_fromTime), "23:59");
        EXPECT_EQ(sheet.m_fromTime.GetDay(), 5);
        sheet.SetActivePage(1);
    });
    steps.Add([&] {
        const HWND page = sheet.GetPage(1)->m_hWnd;
        EXPECT_TRUE(messages.empty());
        // The end count must lie within 1 to 2147483647: refused with the standard message.
        TypeAndLeave(page, IDC_LAUNCH_END_COUNT, "0");
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_EQ(sheet.m_endCount, 1);
        TypeAndLeave(page, IDC_LAUNCH_END_COUNT, "12");
        EXPECT_EQ(sheet.m_endCount, 12);
        // Leaving the range for the whole file scans the day files again.
        sheet.GetPage(1)->CheckRadioButton(IDC_LAUNCH_WHOLE_SHIFT, IDC_LAUNCH_TRIGGER_NUMBER,
                                           IDC_LAUNCH_WHOLE_FILE);
        ::SendMessage(page, WM_COMMAND, MAKEWPARAM(IDC_LAUNCH_WHOLE_FILE, BN_CLICKED), 0);
        EXPECT_EQ(sheet.m_action, 1);
        EXPECT_EQ(sheet.m_shiftBegins.size(), 4u);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
    SetMessageBoxHook({});
    SetClock(nullptr);
}

// The shift scan: a missing folder stops at its first file; a file that is no day file has no
// begin; the length is taken across midnight; the selection moves to the first shift with a
// begin, or to none.
TEST_F(LaunchTest, ShiftScanEdgeCases)
{
    const std::string folder = NewTestFolder();
    const DWORD day = 947030400; // 2000-01-05 00:00
    WriteDayFileHeader(folder + "/20000105.2", day + 22 * 3600, day + 30 * 3600);
    WriteBytes(folder + "/20000105.3", {'K', 'R', 'P', '3', '2', '3', 0, 1, 2, 3, 4, 5, 6, 7, 8});
    WriteDayFileHeader(folder + "/20000105.4", day + 23 * 3600, day + 23 * 3600 + 30 * 60);
    CLaunchSheet sheet;
    sheet.m_useRetrievalFolder = FALSE;
    sheet.m_chosenFolder = SystemPath(folder);
    sheet.m_fromTime = CTime(day + 12 * 3600);
    sheet.m_selectedShift = 2;
    sheet.ScanShiftFiles();
    const DWORD none = CLaunchSheet::kNoShift;
    EXPECT_EQ(sheet.m_shiftBegins, (std::vector<DWORD>{none, 1320, none, 1380}));
    EXPECT_EQ(sheet.m_shiftLengths, (std::vector<DWORD>{none, 480, none, 30}));
    EXPECT_EQ(sheet.m_selectedShift, 1);

    sheet.m_chosenFolder = SystemPath(folder + "/missing");
    sheet.m_selectedShift = -1;
    sheet.ScanShiftFiles();
    EXPECT_EQ(sheet.m_shiftBegins, (std::vector<DWORD>{none, none, none, none}));
    EXPECT_EQ(sheet.m_selectedShift, -1);
}
} // namespace

namespace
{
// Stored values out of their ranges: a shift number beyond 4 and a slot number that is none of
// the five are taken as none (they indexed past the shifts and named a sixth slot key).
TEST_F(LaunchTest, StoredNumbersOutOfRangeAreNone)
{
    const std::string folder = NewTestFolder();
    const DWORD day = 947030400;
    WriteDayFileHeader(folder + "/20000105.3", day + 22 * 3600, day + 30 * 3600);
    CLaunchSheet sheet;
    sheet.m_useRetrievalFolder = FALSE;
    sheet.m_chosenFolder = SystemPath(folder);
    sheet.m_fromTime = CTime(day + 12 * 3600);
    sheet.m_selectedShift = 7;
    sheet.ScanShiftFiles();
    EXPECT_EQ(sheet.m_selectedShift, 2);

    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, CLaunchSheet::kLauncherKey, 0, nullptr, 0, KEY_WRITE,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string document = folder + "/a.krp";
    const DWORD wrong = 9;
    RegSetValueEx(key, document.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&wrong), 4);
    RegCloseKey(key);
    CLaunchSheet other;
    other.OpenDocument(SystemPath(document));
    EXPECT_EQ(other.m_slot, -1);
    other.SaveSettings(other.m_documentPath);
    EXPECT_EQ(other.m_slot, 1);
}
} // namespace
