// The cancel dialog of long operations: the parent is disabled while it is open, Cancel and
// the owner's end enable it again, the Cancel button follows its switch, and system commands
// follow the current user's rights.
#include "korvo/core/Yield.h"

#include "korvo/core/LanguageLibrary.h"
#include "korvo/core/MainFrame.h"
#include "korvo/core/ShellSeams.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "tests/korvo/core/FreshInstallation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
// The dialog comes from the language library, as in the program.
void LoadEnglish()
{
    // The library is a function-local static, so it stays loaded for the rest of the program, and
    // GetLibrary lets each later call skip the loading.
    static CLanguageLibrary library;
    int index = 0;
    if (!library.GetLibrary())
        ASSERT_EQ(library.LoadLanguageLibrary("ENGLISH", &index), 1);
}

class YieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadEnglish();
        // The style has no WS_DISABLED, so the parent starts enabled and a disabled parent in a
        // test is the work of CYield.
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Operation", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    CRect(10, 10, 400, 300), nullptr, 0));
    }
    void TearDown() override
    {
        if (::IsWindow(parent.m_hWnd))
            parent.DestroyWindow();
        // Messages still queued are delivered here, so that they do not run in the middle of the
        // next test.
        AfxPumpWaitingMessages();
    }

    // Reads the text from the control itself, so the dialog's window must still exist when this is
    // called.
    CString DialogText(CYield& yield)
    {
        CString text;
        yield.m_pDialog->GetDlgItemText(CCancelDlg::kTextId, text);
        return text;
    }

    CWnd parent;
};

TEST_F(YieldTest, CancelClearsTheOpenFlagAndEnablesTheParent)
{
    // The second argument shows the dialog and the third enables its Cancel button; the two tests
    // below pass FALSE for one of them each.
    CYield yield(&parent, TRUE, TRUE);
    ASSERT_TRUE(yield.m_open);
    EXPECT_FALSE(parent.IsWindowEnabled());
    EXPECT_TRUE(yield.m_pDialog->IsWindowVisible());
    yield.SetText("Connecting station 3");
    EXPECT_EQ(DialogText(yield), CString("Connecting station 3"));

    // The user presses Cancel; the operation sees it after its next pump.
    yield.m_pDialog->PostMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(yield.m_open);
    yield.PumpMessages();
    EXPECT_FALSE(yield.m_open);
    EXPECT_TRUE(parent.IsWindowEnabled());
    EXPECT_FALSE(::IsWindow(yield.m_pDialog->m_hWnd));
    // Afterwards nothing touches the dialog any more.
    yield.SetText("late");
    yield.EnableCancel(TRUE);
    yield.PumpMessages();
}

TEST_F(YieldTest, EndingWhileOpenCancelsTheDialogAndEnablesTheParent)
{
    {
        // The inner block ends the CYield while it is still open, so its destructor has to enable
        // the parent. The dialog is hidden here, yet the parent is disabled all the same.
        CYield yield(&parent, FALSE, TRUE);
        EXPECT_FALSE(parent.IsWindowEnabled());
        EXPECT_FALSE(yield.m_pDialog->IsWindowVisible());
    }
    EXPECT_TRUE(parent.IsWindowEnabled());
}

TEST_F(YieldTest, TheCancelButtonFollowsItsSwitch)
{
    CYield yield(&parent, TRUE, FALSE);
    CWnd* cancel = yield.m_pDialog->GetDlgItem(IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_FALSE(cancel->IsWindowEnabled());
    yield.EnableCancel(TRUE);
    EXPECT_TRUE(cancel->IsWindowEnabled());
    yield.EnableCancel(FALSE);
    EXPECT_FALSE(cancel->IsWindowEnabled());
}

// System commands of the dialog go by the rights of the user logged in to the main window.
TEST(YieldRightsTest, SystemCommandsFollowTheRightsToCloseAndArrange)
{
    korvo::test::StartFromFreshInstallation();
    std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
    // Answers any message box with OK, so that none waits for a user during the test.
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    LoadEnglish();
    CWinApp app("YieldTest");
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProc;
    windowClass.lpszClassName = CMainFrame::kWindowClass;
    ASSERT_NE(::RegisterClass(&windowClass), 0);
    auto* frame = new CMainFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Korvo", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400)));
    AccessLevelRecord* record = frame->GetLevelRecord(7);
    ASSERT_NE(record, nullptr);
    // With all rights of level 7 cleared, only the two rights set in the loop can decide a case.
    // The loop writes through this same record pointer.
    std::fill(std::begin(record->rights), std::end(record->rights), 0);
    frame->m_accessLevel = 7;

    // The third case has both rights but a run that is starting, and the close is refused. The
    // fourth has only the right to close, which does not allow minimising.
    const struct
    {
        BOOL mayClose;
        BOOL mayArrange;
        LONG runStarting;
        UINT command;
        bool carriedOut;
    } cases[] = {
        {FALSE, FALSE, 0, SC_CLOSE, false}, {TRUE, FALSE, 0, SC_CLOSE, true},
        {TRUE, TRUE, 1, SC_CLOSE, false},   {TRUE, FALSE, 0, SC_MINIMIZE, false},
        {TRUE, TRUE, 0, SC_MINIMIZE, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.command << " close " << c.mayClose << " arrange " << c.mayArrange
                                        << " starting " << c.runStarting);
        record->rights[CMainFrame::kRightCloseProgram] = c.mayClose;
        record->rights[CMainFrame::kRightArrangeMainWindow] = c.mayArrange;
        frame->m_runStarting = c.runStarting;
        CYield yield(frame, TRUE, TRUE);
        yield.m_pDialog->SendMessage(WM_SYSCOMMAND, c.command, 0);
        AfxPumpWaitingMessages();
        // A carried out close shows either as a destroyed window or as a cleared m_open.
        // Minimising is asked only of a window that still exists.
        const bool closed = !::IsWindow(yield.m_pDialog->m_hWnd) || !yield.m_open;
        const bool minimised = ::IsWindow(yield.m_pDialog->m_hWnd) && yield.m_pDialog->IsIconic();
        EXPECT_EQ(c.command == SC_CLOSE ? closed : minimised, c.carriedOut);
    }
    frame->m_runStarting = 0;
    frame->DestroyWindow();
    AfxPumpWaitingMessages();
    SetMessageBoxHook({});
}
} // namespace
