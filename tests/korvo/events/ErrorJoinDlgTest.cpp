// The joined errors window, offscreen from the English language library: the configuration
// check's errors with their continuation lines, going to an error's object by double-click or
// F4, one errors window at a time and its list emptied when it closes; the program log with its
// last line selected and the log command closed while it is open; the resizing rules.
#include "korvo/events/ErrorJoinDlg.h"

#include "korvo/events/AlarmServices.h"
#include "korvo/tools/ErrArray.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/ProgramLog.h"
#include "lang/ids/Events.h"

#include "platform/base/Profile.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace error_join_dlg_test
{
using Strings = std::vector<std::string>;

// Runs the errors window and the program log window on a real main window, with this fake in place
// of the program's services to note where the window asks to go. Clicks and keys are simulated,
// and the message queue is pumped before results are read. The error list is shared with the
// window, which empties it on closing, so the order of opening, adding and closing matters within
// a test.
class FakeServices : public AlarmServices
{
public:
    void ShowFoundObject(int pageIndex, int objectIndex) override
    {
        found.push_back(std::to_string(pageIndex) + "/" + std::to_string(objectIndex));
        // The page comes to the front meanwhile.
        if (page)
            ::SetActiveWindow(page);
    }
    Strings found;
    HWND page = nullptr;
};

class ErrorJoinDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The language library comes before any window, and the two profile strings before
        // BuildLocaleFormats, since the log test expects its times as dd.MM.yyyy with a 24-hour
        // clock.
        korvo::test::LoadEnglishLanguageLibrary();
        WriteProfileString("intl", "sShortDate", "dd.MM.yyyy");
        WriteProfileString("intl", "iTime", "1");
        BuildLocaleFormats();
        ASSERT_TRUE(
            main.CreateEx(0, nullptr, "Korvo", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr));
        AfxPumpWaitingMessages();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT leaves its window open; it is closed here while its
        // parent and the fixture's error list still exist.
        if (CErrorJoinDlg* open = CErrorJoinDlg::GetErrorWindow())
            open->DestroyWindow();
        main.DestroyWindow();
    }

    static CListBox* List(CErrorJoinDlg* window)
    {
        return static_cast<CListBox*>(window->GetDlgItem(CErrorJoinDlg::kListId));
    }
    static Strings Lines(CErrorJoinDlg* window)
    {
        Strings lines;
        CListBox* list = List(window);
        for (int i = 0; i < list->GetCount(); ++i)
        {
            CString line;
            list->GetText(i, line);
            lines.push_back(line.Str());
        }
        return lines;
    }
    static CString Title(CErrorJoinDlg* window)
    {
        CString title;
        window->GetWindowText(title);
        return title;
    }
    // Clicks the middle of the line's rectangle, then pumps so that the window has handled the
    // double-click before the caller checks the result.
    static void DoubleClickLine(CErrorJoinDlg* window, int line)
    {
        CRect item;
        List(window)->GetItemRect(line, &item);
        SimulateClick(List(window)->m_hWnd, item.CenterPoint(), 0, TRUE);
        AfxPumpWaitingMessages();
    }

    CWnd main;
    CErrArray errors;
    FakeServices services;
    // Declared after services and so destroyed before it; the fake outlives its installation.
    CSeam<AlarmServices>::CScoped installed{&services};
};

TEST_F(ErrorJoinDlgTest, ConfigurationErrorsGoToTheirObjects)
{
    // Entries 0 and 2 carry a page and an object index, entry 1 carries neither.
    errors.AddErrorAt("Page Boiler: the object names no variable", 2, 7);
    errors.AddError("The variable LEVEL is missing\nin the station PLC1\nand in its block");
    errors.AddErrorAt("Page Tank: a text\r\nwith a CR LF", 4, 0);
    CErrorJoinDlg* window = CErrorJoinDlg::OpenErrorWindow(&main, errors);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_EQ(window->GetMode(), 0);
    EXPECT_EQ(Title(window), "Configuration Errors");
    EXPECT_TRUE(window->GetStyle() & WS_SYSMENU);
    // Two line feeds give three lines, the later two led by a tab.
    EXPECT_EQ(Lines(window), (Strings{"Page Boiler: the object names no variable",
                                      "The variable LEVEL is missing", "\tin the station PLC1",
                                      "\tand in its block", "Page Tank: a text", "\twith a CR LF"}));
    EXPECT_EQ(window->EntryOfLine(3), 1);
    EXPECT_EQ(window->EntryOfLine(5), 2);
    korvo::test::SaveScreenshot(window->m_hWnd, "configuration_errors.png");

    // One errors window at a time.
    EXPECT_EQ(CErrorJoinDlg::OpenErrorWindow(&main, errors), window);

    // A double-click goes to the error's object and makes the window active again.
    services.page = main.m_hWnd;
    DoubleClickLine(window, 0);
    EXPECT_EQ(services.found, (Strings{"2/7"}));
    // The fake has just activated the main window, so this holds only if the errors window takes
    // the activation back after the service call returns.
    EXPECT_EQ(::GetActiveWindow(), window->m_hWnd);
    // An error without an object: nothing; a continuation line belongs to its error.
    DoubleClickLine(window, 2);
    EXPECT_EQ(services.found.size(), 1u);
    List(window)->SetCurSel(5);
    SimulateKey(List(window)->m_hWnd, VK_F4);
    AfxPumpWaitingMessages();
    EXPECT_EQ(services.found, (Strings{"2/7", "4/0"}));

    // Closing empties the list, so a later opening shows only new errors.
    ::SendMessage(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // SendMessage returns only after the close is handled, so the old pointer must not be used
    // from here on; window is assigned again below.
    EXPECT_EQ(CErrorJoinDlg::GetErrorWindow(), nullptr);
    EXPECT_EQ(errors.GetSize(), 0);
    // The two value arrays are checked beside the texts, since numbers left behind by old errors
    // would no longer match the texts added next.
    EXPECT_EQ(errors.m_values1.GetSize(), 0);
    EXPECT_EQ(errors.m_values2.GetSize(), 0);
    errors.AddError("A new error");
    window = CErrorJoinDlg::OpenErrorWindow(&main, errors);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Lines(window), (Strings{"A new error"}));
    ::SendMessage(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    // Cancel empties the list just as OK did above.
    EXPECT_EQ(errors.GetSize(), 0);
}

TEST_F(ErrorJoinDlgTest, TheProgramLogWithItsLastLineSelectedAndItsCommandClosed)
{
    CLogErrorArray log;
    // The times are seconds since 1970. The second, 1709647630, lies 50830 seconds after midnight
    // UTC on 5 March 2024, which is 14:07:10 as expected below.
    log.AddError("Run mode started", 1709647629);
    log.AddError("[unixODBC] connect failed\nState:08001,Native:0", 1709647630);
    log.AddError("Run mode stopped", 1709647700);
    EXPECT_TRUE(CErrorJoinDlg::IsLogCommandEnabled());
    CErrorJoinDlg* window = CErrorJoinDlg::OpenLogWindow(&main, log);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(CErrorJoinDlg::IsLogCommandEnabled());
    // A second log window is refused with null, whereas a second errors window returns the one
    // already open.
    EXPECT_EQ(CErrorJoinDlg::OpenLogWindow(&main, log), nullptr);
    EXPECT_EQ(window->GetMode(), 1);
    EXPECT_EQ(Title(window), "Program Log");
    const Strings lines = Lines(window);
    // An ASSERT, because the lines below index into the vector. Three entries give four lines, the
    // second entry having one line feed.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], " 05.03.2024 14:07:10 \t[unixODBC] connect failed");
    EXPECT_EQ(lines[2], "\tState:08001,Native:0");
    // Index 3 is the last of the four lines, the newest entry.
    EXPECT_EQ(List(window)->GetCurSel(), 3);
    korvo::test::SaveScreenshot(window->m_hWnd, "program_log.png");
    // Going to an object is for configuration errors only.
    DoubleClickLine(window, 0);
    EXPECT_TRUE(services.found.empty());

    ::SendMessage(window->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(CErrorJoinDlg::IsLogCommandEnabled());
    EXPECT_EQ(log.GetSize(), 3); // the log keeps its lines
}

TEST_F(ErrorJoinDlgTest, TheListFillsTheWidthAndTheButtonStaysAtTheBottom)
{
    errors.AddError("An error");
    CErrorJoinDlg* window = CErrorJoinDlg::OpenErrorWindow(&main, errors);
    ASSERT_NE(window, nullptr);
    // Gives a control's rectangle in the window's client coordinates, so that positions can be
    // compared whatever the window's place on the screen.
    auto rectOf = [window](int id) {
        CRect rect;
        window->GetDlgItem(id)->GetWindowRect(&rect);
        window->ScreenToClient(&rect);
        return rect;
    };
    // Measured before the first resize; the list's corner and right margin and the button's size
    // must stay as they are here.
    const CRect list = rectOf(CErrorJoinDlg::kListId);
    const CRect button = rectOf(IDOK);
    CRect client;
    window->GetClientRect(&client);
    // The second size follows the first without a reset, so the layout must come from the current
    // client area and not drift from one resize to the next.
    for (const CSize size : {CSize(700, 500), CSize(360, 220)})
    {
        SCOPED_TRACE(size.cx);
        window->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        AfxPumpWaitingMessages();
        CRect now;
        window->GetClientRect(&now);
        const CRect list2 = rectOf(CErrorJoinDlg::kListId);
        const CRect button2 = rectOf(IDOK);
        EXPECT_EQ(list2.TopLeft(), list.TopLeft());
        EXPECT_EQ(now.right - list2.right, client.right - list.right);
        EXPECT_EQ(button2.Size(), button.Size());
        EXPECT_EQ(now.bottom - button2.bottom, CErrorJoinDlg::kButtonGap);
        // With the list's top and the button's height fixed, the two gaps leave the list's height
        // as the only part that takes up a change in window height.
        EXPECT_EQ(button2.top - list2.bottom, CErrorJoinDlg::kListGap);
    }
    // Starts at zero, so the minimum size found below must have been filled in while the message
    // was handled.
    MINMAXINFO limits{};
    window->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_GE(limits.ptMinTrackSize.x, CErrorJoinDlg::kMinWidth);
    EXPECT_GE(limits.ptMinTrackSize.y, CErrorJoinDlg::kMinHeight);
}
} // namespace error_join_dlg_test
