// The MDI page window: its title is the page's name, its maximised size may be limited to the
// page area, it writes its placement into the page's window-state record, it keeps the run
// cycle turning inside modal loops in run mode, and its system commands follow the rights to
// arrange page windows and to navigate the pages.
#include "tests/korvo/screens/PageViewFixture.h"

#include "korvo/model/MainFrameState.h"

#include "platform/base/MessageQueue.h"

namespace page_view_test
{
namespace
{
// Drives the frame window of a page with window messages and checks its title, size limit,
// placement record, run slices and system commands. A test adds a page to doc, opens a view on it
// and takes the frame from the view; frameLink supplies the size limit and counts run slices and
// layout changes. After moving or resizing the window, tests pump the waiting messages before they
// look at the outcome. The run flag and the rights live in the global main frame state.
class KorvoMDIChildWndTest : public PageViewTest
{};

TEST_F(KorvoMDIChildWndTest, ThePageWindowIsTitledWithThePagesName)
{
    doc.AddPage("Feed pumps");
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    CKorvoMDIChildWnd* frame = FrameOf(view);
    frame->OnUpdateFrameTitle(TRUE);
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(title, "Feed pumps");
    // Not asked to add the document: the title stays.
    frame->SetWindowText("Other");
    frame->OnUpdateFrameTitle(FALSE);
    frame->GetWindowText(title);
    EXPECT_EQ(title, "Other");
}

TEST_F(KorvoMDIChildWndTest, TheMaximisedSizeIsThePageAreaWhenTheOptionLimitsIt)
{
    doc.AddPage("P");
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    MINMAXINFO info{};
    // Filled in beforehand, as the system does before it sends the message, so finding 1234, 987
    // again shows that the handler leaves the size alone while limitSize is off.
    info.ptMaxSize = POINT{1234, 987};
    FrameOf(view)->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(CPoint(info.ptMaxSize), CPoint(1234, 987));
    frameLink.limitSize = TRUE;
    frameLink.maxSize = SIZE{640, 480};
    FrameOf(view)->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(CPoint(info.ptMaxSize), CPoint(640, 480));
}

TEST_F(KorvoMDIChildWndTest, ThePlacementGoesIntoThePagesRecordWhileTheViewKeepsIt)
{
    doc.AddPage("P", RECT{0, 0, 2000, 2000});
    CKorvolibView* view = Open(0, RECT{20, 30, 320, 280});
    ASSERT_NE(view, nullptr);
    CKorvoMDIChildWnd* frame = FrameOf(view);
    CComplexWindowPos* record = doc.GetPageWindowState(0);
    frame->SetWindowPos(nullptr, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    AfxPumpWaitingMessages();
    EXPECT_EQ(record->m_flags, 0) << "nothing recorded before the opener asks for it";

    view->m_bKeepState = TRUE;
    // Scrolled before the move, so that the record checked after the move has 70, 80 to show.
    view->ScrollToPosition(CPoint(70, 80));
    const int changes = frameLink.layoutChanges;
    frame->SetWindowPos(nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    AfxPumpWaitingMessages();
    EXPECT_EQ(record->m_showState, CComplexWindowPos::showNormal);
    // The window was opened 300 wide and 250 high and SWP_NOSIZE keeps that, so moving it to 60,
    // 70 puts the far corner at 360, 320.
    EXPECT_EQ(CRect(record->m_rect), CRect(60, 70, 360, 320));
    EXPECT_TRUE(record->m_flags & CComplexWindowPos::kRectValid);
    EXPECT_EQ(CPoint(record->m_scroll), CPoint(70, 80));
    EXPECT_GT(frameLink.layoutChanges, changes);

    main->MDIMaximize(frame);
    AfxPumpWaitingMessages();
    EXPECT_EQ(record->m_showState, CComplexWindowPos::showMaximized);
    EXPECT_EQ(CRect(record->m_rect), CRect(60, 70, 360, 320)) << "the normal placement stays";
    main->MDIRestore(frame);
    frame->ShowWindow(SW_MINIMIZE);
    AfxPumpWaitingMessages();
    EXPECT_EQ(record->m_showState, CComplexWindowPos::showMinimized);
}

TEST_F(KorvoMDIChildWndTest, InRunModeAModalLoopKeepsTheRunCycleTurning)
{
    doc.AddPage("P");
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    CKorvoMDIChildWnd* frame = FrameOf(view);
    frame->SendMessage(WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
    EXPECT_EQ(frameLink.runSlices, 0);
    GetMainFrameState().m_runFlag = 1;
    frame->SendMessage(WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
    frame->SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
    // Cleared before the check, as the state is global and would carry run mode out of this test.
    // The dialog's message and the menu's gave one slice each.
    GetMainFrameState().m_runFlag = 0;
    EXPECT_EQ(frameLink.runSlices, 2);
}

TEST_F(KorvoMDIChildWndTest, SystemCommandsOfThePageWindowFollowTheRights)
{
    doc.AddPage("P");
    CKorvolibView* view = Open(0, RECT{10, 10, 300, 250});
    ASSERT_NE(view, nullptr);
    CKorvoMDIChildWnd* frame = FrameOf(view);
    CMainFrameState& state = GetMainFrameState();
    AccessLevelRecord* record = state.GetLevelRecord(6);
    ASSERT_NE(record, nullptr);
    state.m_accessLevel = 6;
    // In each row the outcome equals arrange; navigate alone, as in {0, 1, SC_CLOSE}, is not
    // enough. The close that is carried out comes last because it destroys the window the other
    // rows use.
    const struct
    {
        LONG arrange;
        LONG navigate;
        UINT command;
        bool carriedOut;
    } cases[] = {
        {0, 0, SC_MINIMIZE, false}, {0, 1, SC_MINIMIZE, false}, {1, 0, SC_MINIMIZE, true},
        {0, 0, SC_MAXIMIZE, false}, {1, 0, SC_MAXIMIZE, true},  {0, 1, SC_CLOSE, false},
        {1, 0, SC_CLOSE, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.command << " arrange " << c.arrange << " navigate " << c.navigate);
        record->rights[CMainFrameState::kRightArrangePageWindows] = c.arrange;
        record->rights[CMainFrameState::kRightNavigatePages] = c.navigate;
        CKorvolibView* current = view;
        if (!::IsWindow(FrameOf(current)->m_hWnd))
            current = view = Open(0, RECT{10, 10, 300, 250});
        ASSERT_NE(current, nullptr);
        frame = FrameOf(current);
        // Kept apart from the frame, because closing can destroy the frame object while IsWindow
        // can still be asked about the handle.
        const HWND hwnd = frame->m_hWnd;
        frame->SendMessage(WM_SYSCOMMAND, c.command, 0);
        AfxPumpWaitingMessages();
        bool happened = false;
        if (c.command == SC_CLOSE)
            happened = !::IsWindow(hwnd);
        else if (c.command == SC_MINIMIZE)
            happened = ::IsIconic(hwnd);
        else
            happened = ::IsZoomed(hwnd);
        EXPECT_EQ(happened, c.carriedOut);
        // The next row has to start from a normal window, so one that is still open is restored; a
        // closed one is skipped.
        if (::IsWindow(hwnd))
        {
            main->MDIRestore(frame);
            AfxPumpWaitingMessages();
        }
    }
}
} // namespace
} // namespace page_view_test
