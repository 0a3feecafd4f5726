// The main window's desktop layout on the real window: timer 1 on the injectable clock, the
// title in every form, capturing and restoring the page windows and the main window's
// placement, full-screen mode and the end of a session.
#include "korvo/app/FrameTitle.h"
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/ComplexWindowPos.h"

#include "lang/Resource.h"

#include "platform/ui/FullScreen.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Checks how the main window composes its title and how it records, saves and restores its layout.
// The title rules run first as a plain table, without a window. The other tests share a project of
// ten pages with one placement record each: they open page windows, move the clock or the main
// window, and compare the result with the project's content, which holds the saved page list, the
// main window's record and the bar switches. A restore reads the same fields that a capture fills,
// so a test can begin from either end.
TEST(FrameTitleTest, TheTitleShowsTheProjectItsBindingAndThePage)
{
    // Each row is a full input with the title it must give. The letters T, E, M, S and G stand for
    // lock bits 0 to 4 in that order: 0x0A has bits 1 and 3 set and gives ES, 0x1F gives all five.
    // DSN comes before UID whatever their order in the connect string, and without a DSN the user
    // is left out as well. A project title of only the extension leaves nothing to show, so the
    // application's text stands alone even with a page active.
    const struct
    {
        const char* name;
        // The caption the window has at the moment. One that already ends in the page name in
        // brackets belongs to a maximised page, and the composed title then leaves the page out.
        const char* current;
        const char* project;
        const char* page; // null: no page window active
        BOOL bound;
        const char* connect;
        BYTE locks;
        const char* title;
    } rows[] = {
        {"page", "Korvo", "Plant.kpr", "Boiler", FALSE, "", 0, "Plant - Korvo - Boiler"},
        {"no page", "Korvo", "Plant.kpr", nullptr, FALSE, "", 0, "Plant - Korvo"},
        {"maximised page", "Plant - Korvo - [Boiler]", "Plant.kpr", "Boiler", FALSE, "", 0, "Plant - Korvo"},
        {"bound with locks", "Korvo", "Plant.kpr", "Boiler", TRUE, "ODBC;DSN=Plant;UID=op;PWD=secret", 0x0A,
         "Plant(ver. 3) - Korvo(Database DSN=Plant UID=op ES) - Boiler"},
        {"bound without locks", "Korvo", "Plant", "Boiler", TRUE, "DSN=Plant;UID=op", 0,
         "Plant(ver. 3) - Korvo(Database DSN=Plant UID=op) - Boiler"},
        {"every lock", "Korvo", "Plant", nullptr, TRUE, "UID=op;DSN=Plant", 0x1F,
         "Plant(ver. 3) - Korvo(Database DSN=Plant UID=op TEMSG)"},
        {"no data source", "Korvo", "Plant", nullptr, TRUE, "DRIVER=x;UID=op", 0x01,
         "Plant(ver. 3) - Korvo(Database T)"},
        {"no project text", "Korvo", ".kpr", "Boiler", FALSE, "", 0, "Korvo"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        FrameTitleParts parts;
        parts.current = row.current;
        parts.appText = "Korvo";
        parts.projectTitle = row.project;
        parts.pageActive = row.page != nullptr;
        parts.pageName = row.page ? row.page : "";
        parts.bound = row.bound;
        // The same for each row, yet it shows only where the project is bound.
        parts.version = 3;
        parts.databaseText = "Database";
        parts.connect = row.connect;
        parts.locks = row.locks;
        const CString title = ComposeFrameTitle(parts);
        EXPECT_STREQ(title.GetString(), row.title);
        // The password of the connect string never reaches the title.
        EXPECT_EQ(title.Find("secret"), -1);
    }
}

namespace
{
// The work-list writes of the project, counted.
class CountingFiles : public ProjectCompanionFiles
{
public:
    // Reports success without writing a file and keeps the force argument, so that a test sees
    // both how often a write was asked for and whether it was forced.
    BOOL SaveWorkLayout(CKorvolibDoc&, BOOL force) override
    {
        writes.push_back(force);
        return TRUE;
    }
    std::vector<BOOL> writes;
};

class MainFrameLayoutTest : public korvo::test::MainFrameFixture
{
protected:
    // Replaces whatever pages the fresh project brought with ten known ones. The page windows are
    // closed before their pages are deleted, since an open view would still refer to its page.
    void SetUp() override
    {
        MainFrameFixture::SetUp();
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
        AfxPumpWaitingMessages();
        CObArray& pages = project->Content().m_pages;
        // RemoveAll drops only the pointers, so the pages are deleted one by one first.
        for (int i = 0; i < pages.GetSize(); ++i)
            delete pages.GetAt(i);
        pages.RemoveAll();
        AddPages(10);
        CProjectContent::DeleteObjects(project->Content().m_pagePositions);
        // Page i and record i belong together by index, so there must be as many records as pages.
        for (int i = 0; i < 10; ++i)
            project->Content().m_pagePositions.Add(new CComplexWindowPos);
        // Room for the nine windows that the capture test opens at once.
        frame->m_maxPageWindows = 10;
    }

    void TearDown() override
    {
        // The replacement goes before the frame closes, so the shutdown no longer runs through
        // files.
        countedFiles.reset();
        MainFrameFixture::TearDown();
    }

    // Only a test that calls this has its layout writes counted; the others keep the installed
    // implementation.
    void CountWrites() { countedFiles.emplace(&files); }

    // Only the first m_openWindowCount entries are valid; the rest of the fixed array may hold old
    // page numbers.
    std::vector<LONG> SavedPages() const
    {
        const CProjectContent& content = project->Content();
        return std::vector<LONG>(content.m_openWindowPages,
                                 content.m_openWindowPages + content.m_openWindowCount);
    }

    // The page windows from the top of the stacking order.
    std::vector<int> Stacking() const
    {
        // GW_CHILD gives the topmost child of the MDI client and GW_HWNDNEXT the one below it, so
        // the result runs from top to bottom. The view is the first child of each page window; a
        // window without such a view is passed over.
        std::vector<int> pages;
        for (HWND child = ::GetWindow(frame->m_hWndMDIClient, GW_CHILD); child;
             child = ::GetWindow(child, GW_HWNDNEXT))
            if (auto* view =
                    dynamic_cast<CKorvolibView*>(CWnd::FromHandlePermanent(::GetWindow(child, GW_CHILD))))
                pages.push_back(view->m_nPage);
        return pages;
    }

    std::string Title() const
    {
        char text[256] = {};
        ::GetWindowText(frame->m_hWnd, text, sizeof text);
        return text;
    }

    // Moving the clock alone delivers nothing: the pump afterwards dispatches the timer that has
    // come due. Long waits are made of 15000 ms steps, so that each period gets its own pump.
    void Tick(DWORD milliseconds)
    {
        clock.Advance(milliseconds);
        AfxPumpWaitingMessages();
    }

    CountingFiles files;
    std::optional<CSeam<ProjectCompanionFiles>::CScoped> countedFiles;
};
} // namespace

TEST_F(MainFrameLayoutTest,
       TimerOneTicksSoonThenEveryFifteenSecondsAndWritesAChangedLayoutAtMostEveryFiveMinutes)
{
    CountWrites();
    // The window was made at the clock's present time: the first tick 100 ms later.
    const int ticksBefore = frame->m_programLog.m_logTimerTicks;
    // 99 ms is one short of the first tick, and the next single millisecond completes the 100. The
    // same pair, 14999 and 1, then pins the 15 second period.
    Tick(99);
    EXPECT_EQ(frame->m_programLog.m_logTimerTicks, ticksBefore);
    Tick(1);
    EXPECT_EQ(frame->m_programLog.m_logTimerTicks, ticksBefore + 1);
    Tick(14999);
    EXPECT_EQ(frame->m_programLog.m_logTimerTicks, ticksBefore + 1);
    Tick(1);
    EXPECT_EQ(frame->m_programLog.m_logTimerTicks, ticksBefore + 2);
    // The log's count goes round at 20.
    for (int i = 0; i < 20; ++i)
        Tick(15000);
    // Two ticks before the loop and 20 in it make 22: from a start of 0 the count stands at 22 %
    // 20 = 2.
    EXPECT_EQ(frame->m_programLog.m_logTimerTicks, (ticksBefore + 22) % 20);

    // A change: written at the first tick past five minutes since the last check, once.
    files.writes.clear();
    // Starts the five minutes at this moment, so that the ticks above do not count towards them.
    frame->m_lastLayoutSave = ::GetTickCount();
    OpenPage(3);
    for (int i = 0; i < 20; ++i)
        Tick(15000);
    // 20 ticks of 15000 ms are 300000 ms, exactly five minutes, which is not yet past the limit.
    // The 21st tick, at 315000 ms, writes.
    EXPECT_TRUE(files.writes.empty());
    Tick(15000);
    // One entry means one write, and FALSE that the timer did not force it.
    EXPECT_EQ(files.writes, std::vector<BOOL>{FALSE});
    EXPECT_EQ(SavedPages(), std::vector<LONG>{3});
    // Nothing changed: five more minutes write nothing.
    for (int i = 0; i < 21; ++i)
        Tick(15000);
    // The 315000 ms just passed are enough for another check, so it is the unchanged layout that
    // holds the write back.
    EXPECT_EQ(files.writes.size(), 1u);
    // The main window's placement counts as a change too.
    frame->m_layoutTracking = TRUE;
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->SetWindowPos(nullptr, 20, 30, 900, 700, SWP_NOZORDER);
    AfxPumpWaitingMessages();
    for (int i = 0; i < 21; ++i)
        Tick(15000);
    EXPECT_EQ(files.writes.size(), 2u);
}

TEST_F(MainFrameLayoutTest, TheCaptureKeepsTheEightTopmostPageWindowsAndAnotherOrderIsAChange)
{
    for (int page = 0; page < 9; ++page)
        OpenPage(page);
    EXPECT_TRUE(frame->CaptureLayout());
    // Nine windows are open and page 0, opened first, lies at the bottom, so it is the one that
    // falls out of the eight.
    EXPECT_EQ(SavedPages(), (std::vector<LONG>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_FALSE(frame->CaptureLayout());
    // The same pages in another order.
    OpenPage(2);
    // Page 2 already has a window, which comes to the top instead of a second one being made. The
    // set of eight stays the same, so only the order can make this a change.
    EXPECT_TRUE(frame->CaptureLayout());
    EXPECT_EQ(SavedPages(), (std::vector<LONG>{2, 8, 7, 6, 5, 4, 3, 1}));
    EXPECT_FALSE(frame->CaptureLayout());
    // The bars' switches go with it.
    frame->m_barVisible[CMainFrame::kArrangeBar] = 0;
    frame->CaptureLayout();
    EXPECT_EQ(project->Content().m_layoutSwitches[CMainFrame::kArrangeBar], 0);
}

TEST_F(MainFrameLayoutTest, TheRestoreOpensTheSavedPagesInOrderWithTheirPlacementZoomAndScroll)
{
    CProjectContent& content = project->Content();
    const LONG saved[] = {2, 0, 5};
    // The list and its count go together: the restore reads only as many entries as the count
    // says.
    std::copy(std::begin(saved), std::end(saved), content.m_openWindowPages);
    content.m_openWindowCount = 3;
    auto record = [&](int page) {
        return static_cast<CComplexWindowPos*>(content.m_pagePositions.GetAt(page));
    };
    for (int page : {2, 0, 5})
    {
        record(page)->m_showState = CComplexWindowPos::showNormal;
        record(page)->m_flags = CComplexWindowPos::kRectValid;
        // The position differs by page and the size does not: page 5 gets 50, 25, 450, 325, and
        // each window is 400 wide, which is what the check below relies on.
        record(page)->m_rect = RECT{10 * page, 5 * page, 10 * page + 400, 5 * page + 300};
    }
    record(2)->m_flags |= 0x02; // zoom on
    record(2)->m_zoom = 2.0f;
    record(5)->m_scroll = POINT{120, 80};
    content.m_mainWindowPos.m_showState = CComplexWindowPos::showNormal;
    content.m_mainWindowPos.m_flags = CComplexWindowPos::kRectValid;
    content.m_mainWindowPos.m_rect = RECT{40, 30, 640, 530};
    content.m_layoutSwitches[CMainFrame::kStatusBar] = 0;
    OpenPage(7); // goes with the restore

    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdRestoreLayoutAfterOpen, 0);
    EXPECT_TRUE(boxes.empty());
    // The pages are made from the last saved to the first, so page 2 ends on top and the stacking
    // equals the saved list. Page 7 is missing because its window was closed.
    EXPECT_EQ(Stacking(), (std::vector<int>{2, 0, 5}));
    // The restore switches tracking on, and from here on moves of the main window reach its
    // record.
    EXPECT_TRUE(frame->m_layoutTracking);
    EXPECT_FALSE(frame->IsZoomed());
    CRect window;
    frame->GetWindowRect(&window);
    EXPECT_EQ(std::vector<LONG>({window.left, window.top, window.right, window.bottom}),
              std::vector<LONG>({40, 30, 640, 530}));
    for (int page : {2, 0, 5})
    {
        SCOPED_TRACE(page);
        CKorvolibView* view = ViewOf(page);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->m_bKeepState);
        CRect placed;
        view->GetParentFrame()->GetWindowRect(&placed);
        EXPECT_EQ(placed.Width(), 400);
    }
    EXPECT_TRUE(ViewOf(2)->m_bZoom);
    EXPECT_FLOAT_EQ(ViewOf(2)->m_fZoom, 2.0f);
    EXPECT_EQ(frame->m_barVisible[CMainFrame::kStatusBar], 0);
    EXPECT_FALSE(frame->m_wndStatusBar.IsWindowVisible());
    // The bars are drawn again once, from idle time.
    EXPECT_TRUE(frame->m_barsRepaintPending);
    app->OnIdle(0);
    EXPECT_FALSE(frame->m_barsRepaintPending);
    korvo::test::SaveScreenshot(frame->m_hWnd, "layout-restored.png");
}

TEST_F(MainFrameLayoutTest, APageWindowThatCannotBeMadeStopsTheRestore)
{
    CProjectContent& content = project->Content();
    // The last saved page, made first, is gone from the project.
    const LONG saved[] = {1, 0, 42};
    // The pages have the indexes 0 to 9, so 42 names none.
    std::copy(std::begin(saved), std::end(saved), content.m_openWindowPages);
    content.m_openWindowCount = 3;
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdRestoreLayout, 0);
    CString failed;
    failed.LoadString(AFX_IDP_FAILED_TO_CREATE);
    // Exactly one box: the restore gives up at the first failure, and pages 1 and 0, which were
    // still to come, get no window either.
    EXPECT_EQ(boxes, std::vector<std::string>{failed.GetString()});
    EXPECT_TRUE(Stacking().empty());
}

TEST_F(MainFrameLayoutTest, TheTitleNamesTheActivePageAndLeavesAMaximisedOnesBracketsToTheWindow)
{
    project->SetTitle("Plant.kpr");
    static_cast<COnePage*>(project->Content().m_pages.GetAt(4))->m_strName = "Boiler";
    CString app;
    // The application's name is read from the resources, so the expected titles follow the
    // language in use.
    app.LoadString(IDR_MAINFRAME);
    // The first page window opens maximised.
    OpenPage(4);
    frame->OnUpdateFrameTitle(TRUE);
    // The brackets come from the window itself, which adds the maximised child's name; a page name
    // in the composed text as well would appear twice.
    EXPECT_EQ(Title(), "Plant - " + std::string(app.GetString()) + " - [Boiler]");
    frame->MDIRestore(ViewOf(4)->GetParentFrame());
    AfxPumpWaitingMessages();
    frame->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(Title(), "Plant - " + std::string(app.GetString()) + " - Boiler");
    frame->MDIMaximize(ViewOf(4)->GetParentFrame());
    AfxPumpWaitingMessages();
    frame->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(Title(), "Plant - " + std::string(app.GetString()) + " - [Boiler]");
}

TEST_F(MainFrameLayoutTest, FullScreenOnAndOffTwiceEndsInAScreenSizedWindowWithItsCaption)
{
    frame->m_layoutTracking = TRUE;
    const CRect screen(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    // The second round starts from what the first one left behind, so a style or placement not put
    // back shows up here.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFullScreen, 0);
        AfxPumpWaitingMessages();
        EXPECT_EQ(frame->m_fullScreen, 1);
        EXPECT_TRUE(::IsWindowFullScreen(frame->m_hWnd));
        // The project's record carries bit 0x10 as long as full-screen mode is on; the check after
        // switching off expects it cleared.
        EXPECT_NE(project->Content().m_mainWindowPos.m_flags & 0x10, 0);
        CRect window;
        frame->GetWindowRect(&window);
        EXPECT_EQ(window, screen);
        if (round == 0)
            korvo::test::SaveScreenshot(frame->m_hWnd, "full-screen-on.png");
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFullScreen, 0);
        AfxPumpWaitingMessages();
        EXPECT_EQ(frame->m_fullScreen, 0);
        EXPECT_FALSE(::IsWindowFullScreen(frame->m_hWnd));
        // Leaving the mode ends in a maximised window, whatever its size was before.
        EXPECT_TRUE(frame->IsZoomed());
        EXPECT_EQ(project->Content().m_mainWindowPos.m_flags & 0x10, 0);
    }
    korvo::test::SaveScreenshot(frame->m_hWnd, "full-screen-off.png");
    // While it is on, the window may be as large as the rectangle it was given.
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFullScreen, 0);
    // Zeroed, so the sizes checked below can only come from the frame's handler.
    MINMAXINFO info{};
    frame->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxTrackSize.x, screen.Width());
    EXPECT_EQ(info.ptMaxTrackSize.y, screen.Height());
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdFullScreen, 0);
}

TEST_F(MainFrameLayoutTest, TheMainWindowsPlacementIsRecordedOnlyWhileTracked)
{
    CComplexWindowPos& record = project->Content().m_mainWindowPos;
    // Starting the application may have filled the record, so it is emptied to make the check for
    // flags of 0 meaningful.
    record = CComplexWindowPos();
    frame->ShowWindow(SW_SHOWNORMAL);
    frame->SetWindowPos(nullptr, 10, 20, 800, 600, SWP_NOZORDER);
    AfxPumpWaitingMessages();
    EXPECT_EQ(record.m_flags, 0); // not tracked before the first restore
    frame->m_layoutTracking = TRUE;
    frame->m_windowLayoutChanged = FALSE;
    frame->SetWindowPos(nullptr, 30, 40, 700, 500, SWP_NOZORDER);
    AfxPumpWaitingMessages();
    EXPECT_EQ(record.m_showState, CComplexWindowPos::showNormal);
    // SetWindowPos takes a width and a height while the record holds edges: 30 + 700 = 730 and 40
    // + 500 = 540.
    EXPECT_EQ(CRect(record.m_rect), CRect(30, 40, 730, 540));
    EXPECT_NE(record.m_flags & CComplexWindowPos::kRectValid, 0);
    EXPECT_TRUE(frame->m_windowLayoutChanged);
    frame->ShowWindow(SW_SHOWMAXIMIZED);
    AfxPumpWaitingMessages();
    EXPECT_EQ(record.m_showState, CComplexWindowPos::showMaximized);
    // Maximising changes only the state. The rectangle stays that of the normal window, so that a
    // later restore has a size to go back to.
    EXPECT_EQ(CRect(record.m_rect), CRect(30, 40, 730, 540));
}

TEST_F(MainFrameLayoutTest, TheSessionEndsOnlyWhenTheWindowReallyClosed)
{
    // Run mode asks first; No keeps the window, and the session may not end.
    frame->m_runFlag = 1;
    // The hook answers No to the question, so the close is refused and the query returns FALSE.
    EXPECT_FALSE(frame->SendMessage(WM_QUERYENDSESSION, 0, 0));
    EXPECT_TRUE(::IsWindow(frame->m_hWnd));
    EXPECT_FALSE(IsMainFrameDestroyed());
    frame->m_runFlag = 0;
    project->SetModifiedFlag(FALSE);
    // The frame object is deleted along with its window, so the handle is copied first and the
    // checks after the close use only the copy.
    const HWND window = frame->m_hWnd;
    EXPECT_TRUE(::SendMessage(window, WM_QUERYENDSESSION, 0, 0));
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_TRUE(IsMainFrameDestroyed());
    // TearDown would otherwise read m_hWnd from the deleted frame; with null it skips the close
    // and still ends the application.
    frame = nullptr; // went with its window
}
