// The main window's links to other windows through the real frame offscreen: the report
// generator's window in a second process (command 1184), the trend graph windows and their
// settings sheet (command 1144), and the page navigation the system variables use.
#include "tests/korvo/app/MainFrameFixture.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/RunServices.h"
#include "korvo/app/detail/PageListDialogs.h"
#include "korvo/app/detail/ReportWindowLink.h"
#include "korvo/app/detail/TrendGraphList.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "korvo/tools/SetGraphWndSheetSettings.h"

#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/InstanceChannel.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using korvo::test::MainFrameFixture;

// A trend graph window's definition that records what is done to it.
class FakeGraph : public CTrendGraphDefinition
{
public:
    FakeGraph(UINT id, std::vector<std::string>& events) : m_id(id), m_events(events) {}
    ~FakeGraph() override { m_events.push_back("deleted " + std::to_string(m_id)); }
    UINT GetWindowId() const override { return m_id; }
    BOOL IsActive() const override { return TRUE; }
    int GetStepCount() const override { return 1; }
    BOOL UpdateSamples(RECT& drawing) override
    {
        drawing = RECT{0, 0, static_cast<LONG>(m_id), 10};
        return TRUE;
    }
    void DrawStep(CDC&, int step) override
    {
        m_events.push_back("draw " + std::to_string(m_id) + "." + std::to_string(step));
    }
    void CopyToScreen(CDC&, CRgn&) override { m_events.push_back("copy " + std::to_string(m_id)); }
    void CloseWindow() override { m_events.push_back("closed " + std::to_string(m_id)); }

private:
    UINT m_id;
    std::vector<std::string>& m_events;
};

class RecordingSheets : public TrendGraphSheets
{
public:
    BOOL CreateSheet(CMainFrame& frame, TrendGraphSettings& graph, TrendLimitSettings& limits) override
    {
        ++created;
        buffersGiven =
            &graph == &GetCurrentTrendGraphSettings() && &limits == &GetCurrentTrendLimitSettings();
        if (onCreate)
            onCreate();
        if (!makeSheet)
            return FALSE;
        // The sheet records itself as it comes up.
        frame.SetGraphSheet(&sheet, &frame);
        return TRUE;
    }
    int created = 0;
    bool buffersGiven = false;
    BOOL makeSheet = TRUE;
    std::function<void()> onCreate;
    CWnd sheet;
};

// The page list dialog: records what it was given and edits the lists as told.
class RecordingPageList : public PageListDialogs
{
public:
    int Run(CMainFrame&, CKorvolibDoc& document, PageListRequest& request) override
    {
        ++runs;
        editable = request.editable;
        runMode = request.runMode;
        maxPageWindows = request.maxPageWindows;
        preselection = request.preselection.GetString();
        if (edit)
            edit(document, request);
        return answer;
    }
    int runs = 0;
    BOOL editable = FALSE;
    BOOL runMode = FALSE;
    DWORD maxPageWindows = 0;
    std::string preselection;
    int answer = IDOK;
    std::function<void(CKorvolibDoc&, PageListRequest&)> edit;
};

// The dialog's copy of the project's pages, named, in the order given.
void CopyPages(CKorvolibDoc& document, PageListRequest& request, std::initializer_list<const char*> names)
{
    const CObArray& pages = document.Content().m_pages;
    for (const char* name : names)
    {
        auto* copy = new COnePage;
        copy->m_strName = name;
        copy->m_rcPage = RECT{0, 0, 2400, 1600};
        for (int i = 0; i < pages.GetSize(); ++i)
            if (static_cast<COnePage*>(pages.GetAt(i))->m_strName == name)
                copy->m_pView = static_cast<COnePage*>(pages.GetAt(i))->m_pView;
        request.pages.Add(copy);
    }
    request.edited = TRUE;
}

class MainFrameWindowsTest : public MainFrameFixture
{};
} // namespace

TEST_F(MainFrameWindowsTest, TheReportGeneratorsWindowInASecondProcessIsOfferedWhileItRunsAndComesToTheFront)
{
    // Nothing listens: the command is off, and a second look within the second asks nobody.
    EXPECT_FALSE(Update(CMainFrame::kCmdReportWindow).enabled);
    EXPECT_TRUE(frame->m_reportWindow.GetFound().IsEmpty());

    // The report generator of this installation, started interactively, reads the main
    // program's settings file for the user's rights.
    ASSERT_TRUE(frame->SaveCofFile(FALSE));
    korvo::test::ChildProcess reportGenerator("korvorep", {});
    ASSERT_TRUE(reportGenerator.Started());
    BOOL found = FALSE;
    for (int attempt = 0; attempt < 600 && !found; ++attempt)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        clock.Advance(CReportWindowLink::kAskInterval);
        found = Update(CMainFrame::kCmdReportWindow).enabled;
    }
    ASSERT_TRUE(found) << "the report generator's window was never found";
    EXPECT_EQ(frame->m_reportWindow.GetFound(), CReportWindowLink::ChannelName());

    // Brought to the front: the request reaches the report generator, which stays up.
    const int logLines = frame->m_programLog.m_logError.GetSize();
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdReportWindow, 0);
    EXPECT_EQ(frame->m_programLog.m_logError.GetSize(), logLines) << "the request was handed over";
    EXPECT_FALSE(reportGenerator.Ended(300));

    // Without right 30 the window is not offered, and the command sent anyway does nothing.
    UseLevel(5, {10});
    EXPECT_FALSE(Update(CMainFrame::kCmdReportWindow).enabled);
    UseLevel(5, {30});
    EXPECT_TRUE(Update(CMainFrame::kCmdReportWindow).enabled);

    // Once it has ended the command goes off, at the next look a second later.
    reportGenerator.Kill();
    ASSERT_TRUE(reportGenerator.Ended(10000));
    EXPECT_TRUE(Update(CMainFrame::kCmdReportWindow).enabled) << "asked again within the second";
    clock.Advance(CReportWindowLink::kAskInterval);
    EXPECT_FALSE(Update(CMainFrame::kCmdReportWindow).enabled);
    EXPECT_TRUE(frame->m_reportWindow.GetFound().IsEmpty());
}

TEST_F(MainFrameWindowsTest, TheTrendGraphListRestartsTheGraphStateAndNumberingStartsAgainWhenItEmpties)
{
    frame->m_runCycleState = CMainFrame::kCycleGraphs;
    frame->m_graphIndex = 3;
    frame->m_graphStep = 2;
    frame->m_graphStart = FALSE;
    frame->m_graphWindowCounter = 1;
    frame->AddGraph(std::make_unique<FakeGraph>(901, events));
    EXPECT_EQ(frame->m_graphIndex, 0);
    EXPECT_EQ(frame->m_graphStep, 0);
    EXPECT_TRUE(frame->m_graphStart);
    EXPECT_EQ(frame->m_runCycleState, CMainFrame::kCycleGraphs) << "the cycle's state is not changed";
    frame->m_graphWindowCounter = 2;
    frame->AddGraph(std::make_unique<FakeGraph>(902, events));
    EXPECT_EQ(CSeam<RunServices>::Get()->GetGraphWindowCount(), 2);
    // The run cycle's graph state reaches the windows by their place in the list.
    {
        RunServices& services = *CSeam<RunServices>::Get();
        RECT drawing{};
        EXPECT_TRUE(services.IsGraphWindowActive(1));
        EXPECT_FALSE(services.IsGraphWindowActive(2));
        EXPECT_EQ(services.GetGraphStepCount(1), 1);
        EXPECT_TRUE(services.UpdateGraphSamples(1, drawing));
        EXPECT_EQ(drawing.right, 902);
        EXPECT_FALSE(services.UpdateGraphSamples(5, drawing));
        CDC dc;
        CRgn region;
        services.DrawGraphStep(0, dc, 3);
        services.CopyGraphToScreen(1, dc, region);
        services.DrawGraphStep(7, dc, 0);
        EXPECT_EQ(events, (std::vector<std::string>{"draw 901.3", "copy 902"}));
        events.clear();
    }

    // An id no window has changes nothing.
    frame->m_graphIndex = 1;
    frame->RemoveGraph(999);
    EXPECT_EQ(frame->GetGraphCount(), 2);
    EXPECT_EQ(frame->m_graphIndex, 1);
    EXPECT_TRUE(events.empty());

    // The first removed: its definition goes, the state restarts, the numbering goes on.
    frame->m_graphIndex = 1;
    frame->m_graphStart = FALSE;
    frame->RemoveGraph(901);
    EXPECT_EQ(events, std::vector<std::string>{"deleted 901"});
    ASSERT_EQ(frame->GetGraphCount(), 1);
    EXPECT_EQ(frame->GetGraph(0)->GetWindowId(), 902u);
    EXPECT_EQ(frame->m_graphIndex, 0);
    EXPECT_TRUE(frame->m_graphStart);
    EXPECT_EQ(frame->m_graphWindowCounter, 2);
    // The last removed: numbering starts again at 1.
    frame->RemoveGraph(902);
    EXPECT_EQ(frame->GetGraphCount(), 0);
    EXPECT_EQ(frame->m_graphWindowCounter, 0);

    // Run stop closes every window; each definition goes with it.
    events.clear();
    frame->AddGraph(std::make_unique<FakeGraph>(903, events));
    frame->AddGraph(std::make_unique<FakeGraph>(904, events));
    frame->m_graphWindowCounter = 2;
    CSeam<RunServices>::Get()->CloseGraphWindows();
    EXPECT_EQ(events, (std::vector<std::string>{"closed 903", "deleted 903", "closed 904", "deleted 904"}));
    EXPECT_EQ(frame->GetGraphCount(), 0);
    EXPECT_EQ(frame->m_graphWindowCounter, 0);
}

TEST_F(MainFrameWindowsTest, TheTrendGraphSheetOpensOnceRefreshingEveryFrameAndAtMostFiveWindows)
{
    RecordingSheets sheets;
    CSeam<TrendGraphSheets>::CScoped installed(&sheets);
    frame->m_runFlag = 1;
    frame->ShowBars();
    AfxPumpWaitingMessages();
    const auto barEnabled = [this] {
        const int index = frame->m_wndRunBar.CommandToIndex(ID_TREND_GRAPH);
        return index >= 0 && (frame->m_wndRunBar.GetButtonStyle(index) & TBBS_DISABLED) == 0;
    };
    frame->UpdateAllFramesCmdUI();
    ASSERT_TRUE(barEnabled());
    EXPECT_TRUE(Update(ID_TREND_GRAPH).enabled);

    // While the sheet is being made the flag is set and the bars already show it.
    bool flagSet = false;
    bool barOff = false;
    sheets.onCreate = [&] {
        flagSet = frame->m_graphSheetOpen != FALSE;
        barOff = !barEnabled();
    };
    frame->SendMessage(WM_COMMAND, ID_TREND_GRAPH, 0);
    EXPECT_EQ(sheets.created, 1);
    EXPECT_TRUE(sheets.buffersGiven);
    EXPECT_TRUE(flagSet);
    EXPECT_TRUE(barOff);
    EXPECT_EQ(frame->m_pGraphSheet, &sheets.sheet);
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(frame->m_hWnd, "main-window-run-mode-trend-sheet-open.png");
    // Open: neither a second sheet nor run start or stop.
    EXPECT_FALSE(Update(ID_TREND_GRAPH).enabled);
    EXPECT_FALSE(Update(ID_RUN_START_STOP).enabled);
    frame->SendMessage(WM_COMMAND, ID_TREND_GRAPH, 0);
    EXPECT_EQ(sheets.created, 1);
    // Closed: offered again.
    frame->SetGraphSheet(nullptr, nullptr);
    EXPECT_TRUE(Update(ID_TREND_GRAPH).enabled);

    // Five windows open: no more.
    for (UINT id = 1; id <= 5; ++id)
    {
        EXPECT_TRUE(Update(ID_TREND_GRAPH).enabled) << id - 1 << " windows";
        frame->AddGraph(std::make_unique<FakeGraph>(id, events));
    }
    EXPECT_FALSE(Update(ID_TREND_GRAPH).enabled);
    frame->SendMessage(WM_COMMAND, ID_TREND_GRAPH, 0);
    EXPECT_EQ(sheets.created, 1);
    frame->RemoveGraph(3);
    EXPECT_TRUE(Update(ID_TREND_GRAPH).enabled);

    // A sheet that cannot be made leaves nothing open.
    sheets.makeSheet = FALSE;
    sheets.onCreate = nullptr;
    frame->SendMessage(WM_COMMAND, ID_TREND_GRAPH, 0);
    EXPECT_EQ(sheets.created, 2);
    EXPECT_FALSE(frame->m_graphSheetOpen);
    EXPECT_TRUE(Update(ID_TREND_GRAPH).enabled);
    frame->UpdateAllFramesCmdUI();
    EXPECT_TRUE(barEnabled());

    // Outside run mode, or without right 21, the command does nothing.
    frame->m_runFlag = 0;
    EXPECT_FALSE(Update(ID_TREND_GRAPH).enabled);
    frame->SendMessage(WM_COMMAND, ID_TREND_GRAPH, 0);
    frame->m_runFlag = 1;
    UseLevel(4, {20});
    frame->SendMessage(WM_COMMAND, ID_TREND_GRAPH, 0);
    EXPECT_EQ(sheets.created, 2);
    UseLevel(4, {21});
    EXPECT_TRUE(Update(ID_TREND_GRAPH).enabled);
}

TEST_F(MainFrameWindowsTest, WhileTheSheetIsOpenThePagesOpenedDuringTheRunPickVariablesToo)
{
    AddPages(3);
    CKorvolibView* pageWindow = OpenPage(0);
    ASSERT_NE(pageWindow, nullptr);
    // Page 2 lies behind the pages the run started with; its view is not one of the project
    // document's page windows. Page 1's link is left alone: it is one of the start pages.
    frame->m_pagesAtStart = 2;
    CKorvolibView runPage;
    CKorvolibView startPage;
    project->Content().GetPage(2)->m_pView = &runPage;
    project->Content().GetPage(1)->m_pView = &startPage;
    const int startPageMode = startPage.m_nMode;
    CWnd sheet;
    frame->SetGraphSheet(&sheet, frame);
    EXPECT_EQ(pageWindow->m_nMode, CKorvolibView::kModeVariablePick);
    EXPECT_EQ(runPage.m_nMode, CKorvolibView::kModeVariablePick);
    EXPECT_EQ(startPage.m_nMode, startPageMode);
    frame->SetGraphSheet(nullptr, nullptr);
    EXPECT_EQ(pageWindow->m_nMode, 0);
    EXPECT_EQ(runPage.m_nMode, 0);
    project->Content().GetPage(2)->m_pView = nullptr;
    project->Content().GetPage(1)->m_pView = nullptr;
}

TEST_F(MainFrameWindowsTest, ThePageNavigatorFollowsTheActivePageWindowAndOpensPagesByNumber)
{
    PageNavigator* pages = GetMainFrameState().m_pPages;
    ASSERT_EQ(pages, &frame->m_pageNavigator) << "the frame installs its navigator";
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
    // The new project's first page and three more; pages 1 to 3 share number 7, and page 1
    // is a template.
    AddPages(3);
    ASSERT_EQ(project->Content().m_pages.GetSize(), 4);
    const LONG numbers[] = {10, 7, 7, 7};
    for (int i = 0; i < 4; ++i)
    {
        project->Content().GetPage(i)->m_nNumber = numbers[i];
        project->Content().GetPage(i)->m_strName.Format("Page %d", i);
    }
    project->Content().GetPage(1)->m_nFlags |= COnePage::kTemplate;

    // No page window: no page.
    EXPECT_EQ(pages->GetActivePageNumber(), -1);
    EXPECT_EQ(pages->GetActivePageName(), "");
    // By number, the first page that is not a template.
    EXPECT_EQ(pages->FindPageToOpen(7), 2);
    EXPECT_EQ(pages->FindPageToOpen(10), 0);
    EXPECT_EQ(pages->FindPageToOpen(99), -1);

    // The command is posted, not carried out at once; it opens the page the state names.
    GetMainFrameState().m_pageIndex = 2;
    pages->PostOpenPageCommand();
    EXPECT_EQ(ViewOf(2), nullptr);
    AfxPumpWaitingMessages();
    ASSERT_NE(ViewOf(2), nullptr);
    EXPECT_EQ(pages->GetActivePageNumber(), 7);
    EXPECT_EQ(pages->GetActivePageName(), "Page 2");

    // A second page comes to the front, then the first one again without a second window.
    GetMainFrameState().m_pageIndex = 0;
    pages->PostOpenPageCommand();
    AfxPumpWaitingMessages();
    EXPECT_EQ(pages->GetActivePageNumber(), 10);
    EXPECT_EQ(pages->GetActivePageName(), "Page 0");
    GetMainFrameState().m_pageIndex = 2;
    pages->PostOpenPageCommand();
    AfxPumpWaitingMessages();
    EXPECT_EQ(pages->GetActivePageName(), "Page 2");
    int windows = 0;
    POSITION position = project->GetFirstViewPosition();
    while (position)
        if (project->GetNextView(position))
            ++windows;
    EXPECT_EQ(windows, 2);
    // Side by side, the page last asked for active.
    frame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_VERT, 0);
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(frame->m_hWnd, "main-window-pages-opened-by-number.png");
}

// A page opened without a window of its own yet shows whole: its window takes the page's size,
// within the screen.
TEST_F(MainFrameWindowsTest, APageWindowOpenedByCommandIsAsLargeAsItsPage)
{
    PageNavigator* pages = GetMainFrameState().m_pPages;
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
    AddPages(2);
    project->Content().GetPage(2)->m_rcPage = RECT{0, 0, 420, 260};
    const RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    for (int index : {1, 2})
    {
        SCOPED_TRACE(index);
        GetMainFrameState().m_pageIndex = index;
        pages->PostOpenPageCommand();
        AfxPumpWaitingMessages();
        CKorvolibView* view = ViewOf(index);
        ASSERT_NE(view, nullptr);
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        view->GetParentFrame()->GetWindowPlacement(&placement);
        const RECT& normal = placement.rcNormalPosition;
        if (index == 1)
        {
            // The large page: as much as the screen holds.
            EXPECT_LE(normal.right, area.right);
            EXPECT_LE(normal.bottom, area.bottom);
            continue;
        }
        // The page and the window's frame, no more than a frame and scroll bars around it.
        EXPECT_GE(normal.right - normal.left, 420);
        EXPECT_GE(normal.bottom - normal.top, 260);
        EXPECT_LE(normal.right - normal.left, 420 + 60);
        EXPECT_LE(normal.bottom - normal.top, 260 + 80);
    }
}

TEST_F(MainFrameWindowsTest, ThePageListsEditedListReplacesThePagesAndTheirWindowsFollow)
{
    RecordingPageList dialog;
    CSeam<PageListDialogs>::CScoped installed(&dialog);
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdCloseAllPages, 0);
    AddPages(2); // "PAGE", "Page 0", "Page 1"
    CKorvolibView* first = OpenPage(1);
    CKorvolibView* second = OpenPage(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const HWND firstWindow = first->GetParentFrame()->m_hWnd;

    // Cancel: the dialog's copies go, nothing changes.
    dialog.answer = IDCANCEL;
    dialog.edit = [](CKorvolibDoc& document, PageListRequest& request) {
        CopyPages(document, request, {"X"});
    };
    frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    EXPECT_EQ(dialog.runs, 1);
    EXPECT_TRUE(dialog.editable);
    EXPECT_FALSE(dialog.runMode);
    EXPECT_EQ(dialog.maxPageWindows, frame->m_maxPageWindows);
    EXPECT_EQ(dialog.preselection, "Page 1") << "the page of the active window";
    EXPECT_EQ(project->Content().m_pages.GetSize(), 3);

    // OK: page 0 removed, two pages added; its window closes, page 1's window follows its page.
    dialog.answer = IDOK;
    dialog.edit = [](CKorvolibDoc& document, PageListRequest& request) {
        CopyPages(document, request, {"PAGE", "Page 1", "New A", "New B"});
    };
    project->m_settingsChanged = FALSE;
    frame->m_windowLayoutChanged = FALSE;
    frame->m_configChanged[CMainFrame::kPagesChanged] = FALSE;
    frame->m_checkErrors.AddErrorAt("Page 0: a variable is missing", 1, 0);
    frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    AfxPumpWaitingMessages();
    const CProjectContent& content = project->Content();
    ASSERT_EQ(content.m_pages.GetSize(), 4);
    EXPECT_EQ(content.GetPage(1)->m_strName, "Page 1");
    EXPECT_FALSE(::IsWindow(firstWindow));
    EXPECT_EQ(second->m_nPage, 1);
    EXPECT_EQ(second->m_pPage, content.GetPage(1));
    EXPECT_EQ(content.GetPage(1)->m_pView, second);
    EXPECT_EQ(content.GetPage(3)->m_pView, nullptr);
    EXPECT_GE(content.m_pagePositions.GetSize(), 4);
    EXPECT_TRUE(frame->m_configChanged[CMainFrame::kPagesChanged]);
    EXPECT_EQ(frame->m_checkErrors.GetSize(), 0) << "the check's errors named old page places";
    EXPECT_TRUE(frame->m_windowLayoutChanged);
    EXPECT_TRUE(project->m_settingsChanged);

    // Close takes the lists too; the same number of pages leaves the project unchanged.
    dialog.answer = PageListDialogs::kClosed;
    dialog.edit = [](CKorvolibDoc& document, PageListRequest& request) {
        CopyPages(document, request, {"PAGE", "Page 1", "New A", "Renamed"});
    };
    project->m_settingsChanged = FALSE;
    frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    EXPECT_EQ(content.GetPage(3)->m_strName, "Renamed");
    EXPECT_FALSE(project->m_settingsChanged);

    // In run mode the list is shown but never taken; without right 18 it is not shown.
    frame->m_runFlag = 1;
    frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    EXPECT_FALSE(dialog.editable);
    EXPECT_TRUE(dialog.runMode);
    EXPECT_EQ(content.GetPage(3)->m_strName, "Renamed");
    frame->m_runFlag = 0;
    const int runs = dialog.runs;
    UseLevel(3, {17});
    frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    EXPECT_EQ(dialog.runs, runs);
}
