// The operator works a trend graph on a run-mode page through the page view: the cursor drag
// (a press on the cursor that leaves it, a drag out of the plot and back, the follow switch),
// the value axis (one curve, all curves), the tool strip's buttons paging through the archive
// and back to live data, and the run-time dialog's Cancel. The page is the graph's time source.
#include "tests/korvo/screens/PageViewFixture.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/objects/ArchiveRetrieval.h"
#include "korvo/objects/FullGraph.h"
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/MyArrays.h"
#include "lang/ids/Objects.h"

#include "platform/base/Rect.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace page_view_test
{
namespace
{
using korvo::test::DeliverFloat;
using korvo::test::MakeVariable;

constexpr LONG kStart = 1800000000; // a whole hour
constexpr POINT kItem{20, 20};

// The archive as the graph's history sees it: every archived copy reads 50 plus the minutes of
// the sample's time, replayed sample by sample over the window asked for.
class ReplayingRetrieval : public ArchiveRetrieval
{
public:
    BOOL IsHistoryOn() override { return TRUE; }
    BOOL IsDatabaseHistoryOn() override { return FALSE; }
    void DearchiveValues(ArchiveRetrievalRequest& request) override
    {
        windows.push_back({request.start, request.end});
        names.clear();
        for (int i = 0; i < request.requested->GetSize(); ++i)
            names += std::string(i ? " " : "") + request.requested->GetVariable(i)->GetNameText();
        for (ArchiveRetrievalTarget* graph : request.graphs)
            while (graph->GetLastSampleTime() <= request.end)
            {
                const LONG t = graph->GetLastSampleTime();
                *request.timeVariable = t;
                for (int i = 0; i < request.requested->GetSize(); ++i)
                {
                    CPMaker* copy = request.requested->GetVariable(i);
                    copy->SetFloat(static_cast<float>(50 + (t / 60) % 60));
                    copy->SetStoredQuality(CPMaker::kQualityGood);
                }
                graph->TakeSample();
            }
    }

    std::vector<std::pair<LONG, LONG>> windows;
    std::string names;
};

class TrendGraphOperateTest : public PageViewTest
{
protected:
    void SetUp() override
    {
        PageViewTest::SetUp();
        BuildLocaleFormats();
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 1;
        state.m_accessLevel = 0;
        state.m_operatorActions = 1;
        SetCurrentCycleTime(kStart);
        level = MakeVariable(kValueFloat);
        level->SetText(kPMakerName, "LEVEL");
        level->Flags.Dearch = 1;
        flow = MakeVariable(kValueFloat);
        flow->SetText(kPMakerName, "FLOW");
    }
    void TearDown() override
    {
        PageViewTest::TearDown();
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 0;
        state.m_accessLevel = CMainFrameState::kLevelAfterStart;
        state.m_operatorActions = 0;
    }

    // A page with one graph of the curves at (20, 20), 540 x 340, its buffers made for the
    // page's time; the view in run mode.
    CKorvolibView* OpenGraph(std::vector<CPMaker*> curves, BYTE viewOptions = CFullGraph::kToolStrip)
    {
        page = doc.AddPage("Trends", RECT{0, 0, 640, 420});
        auto* item = new COneItem;
        item->m_rcDesign = DESIGNRECT{20, 20, 360, 560};
        item->m_rect = RECT{20, 20, 560, 360};
        graph = new CFullGraph;
        graph->SetRect(RECT{0, 0, 540, 340});
        graph->SetCurveCount(static_cast<int>(curves.size()));
        for (std::size_t i = 0; i < curves.size(); ++i)
        {
            graph->SetVarName(static_cast<int>(i) + 1, curves[i]->GetNameText());
            graph->SetVar(static_cast<int>(i) + 1, curves[i]);
        }
        graph->m_viewOptions = viewOptions;
        graph->m_pYAxis->m_fStoredMin = 0;
        graph->m_pYAxis->m_fStoredMax = 100;
        item->AddObject(graph);
        page->AddItem(item);
        CKorvolibView* view = Open(doc.pages.GetSize() - 1, RECT{0, 0, 700, 480});
        if (view)
            view->m_nMode = CKorvolibView::kModeRun;
        graph->ResetRuntimeState(page);
        graph->UpdateAxisRange();
        return view;
    }
    // Run cycles of 3 seconds with the level at `value` (the first at the graph's start);
    // the time stays at the last one, so that the page view's own refreshes find nothing new.
    void Cycles(int count, float value = 40.0f)
    {
        for (int i = 0; i < count; ++i)
        {
            if (!m_firstCycle)
                SetCurrentCycleTime(GetCurrentCycleTime() + 3);
            m_firstCycle = false;
            DeliverFloat(*level, value + static_cast<float>(i % 7));
            DeliverFloat(*flow, 20.0f);
            graph->Refresh();
        }
    }
    bool m_firstCycle = true;
    // The view's point of a point of the graph.
    static int X(int x) { return kItem.x + x; }
    static int Y(int y) { return kItem.y + y; }
    static void Mouse(CWnd* view, UINT message, int x, int y, WPARAM keys = 0)
    {
        view->SendMessage(message, keys,
                          MAKELPARAM(static_cast<unsigned>(X(x)), static_cast<unsigned>(Y(y))));
    }
    int CursorX() const { return graph->m_plot.left + graph->m_cursorOffset; }
    int MidY() const { return (graph->m_plot.top + graph->m_plot.bottom) / 2; }
    POINT ButtonCentre(int button) const
    {
        LONG left = graph->m_toolStrip.left;
        for (int b = 4; b < button; ++b)
            left += b == 6 ? graph->m_middleButtonWidth : graph->m_buttonWidth;
        const int width = button == 6 ? graph->m_middleButtonWidth : graph->m_buttonWidth;
        return POINT{left + width / 2, (graph->m_toolStrip.top + graph->m_toolStrip.bottom) / 2};
    }
    void ClickButton(CWnd* view, int button)
    {
        const POINT at = ButtonCentre(button);
        Mouse(view, WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
        Mouse(view, WM_LBUTTONUP, at.x, at.y);
    }

    korvo::test::ObjectApplication application;
    std::unique_ptr<CPMaker> level;
    std::unique_ptr<CPMaker> flow;
    COnePage* page = nullptr;
    CFullGraph* graph = nullptr;
};
} // namespace

TEST_F(TrendGraphOperateTest, TheCursorIsDraggedThroughTheSamplesAndFollowsTheNewestAgain)
{
    CKorvolibView* view = OpenGraph({level.get()});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(graph->GetTimeSource(), static_cast<GraphTimeSource*>(page));
    Cycles(40);
    ASSERT_EQ(graph->m_cursorIndex, 39);
    EXPECT_EQ(graph->GetCursorId(POINT{CursorX(), MidY()}), CFullGraph::kCursorMove);

    // A press on the cursor and a release where it was: it stays and still follows.
    Mouse(view, WM_LBUTTONDOWN, CursorX(), MidY(), MK_LBUTTON);
    EXPECT_EQ(graph->m_operation, CFullGraph::kOpCursor);
    Mouse(view, WM_LBUTTONUP, CursorX(), MidY());
    EXPECT_EQ(graph->m_cursorIndex, 39);
    EXPECT_EQ(graph->m_operation, CFullGraph::kOpNone);
    Cycles(1);
    EXPECT_EQ(graph->m_cursorIndex, 40);

    // Dragged back to sample 10: the cursor stays there while samples come in.
    const int x10 = graph->m_plot.left + graph->m_pXAxis->TimeToPixel(10, 3);
    Mouse(view, WM_LBUTTONDOWN, CursorX(), MidY(), MK_LBUTTON);
    Mouse(view, WM_MOUSEMOVE, x10, MidY(), MK_LBUTTON);
    EXPECT_EQ(graph->m_cursorIndex, 10);
    // While the drag lasts the samples wait in the queue.
    Cycles(3);
    EXPECT_EQ(graph->m_pendingTimes.GetSize(), 3);
    EXPECT_EQ(graph->m_sampleCount[0], 41);
    // Out of the plot by more than 5 pixels: back where the drag began, on the newest sample,
    // and the queued samples come in.
    Mouse(view, WM_MOUSEMOVE, x10, graph->m_plot.bottom + 20, MK_LBUTTON);
    EXPECT_FALSE(graph->m_runFlags & CFullGraph::kPressed);
    EXPECT_EQ(graph->m_pendingTimes.GetSize(), 0);
    EXPECT_EQ(graph->m_sampleCount[0], 44);
    EXPECT_EQ(graph->m_cursorIndex, 43);
    // Back in: the drag goes on.
    Mouse(view, WM_MOUSEMOVE, x10, graph->m_plot.bottom + 3, MK_LBUTTON);
    EXPECT_EQ(graph->m_cursorIndex, 10);
    Mouse(view, WM_LBUTTONUP, x10, MidY());
    EXPECT_FALSE(graph->m_runFlags & CFullGraph::kFollowNewest);
    Cycles(2);
    EXPECT_EQ(graph->m_sampleCount[0], 46);
    EXPECT_EQ(graph->m_cursorIndex, 10);
    // Dragged onto the newest sample: it follows again.
    Mouse(view, WM_LBUTTONDOWN, x10, MidY(), MK_LBUTTON);
    Mouse(view, WM_MOUSEMOVE, graph->m_plot.right - 2, MidY(), MK_LBUTTON);
    EXPECT_EQ(graph->m_cursorIndex, 45);
    Mouse(view, WM_LBUTTONUP, graph->m_plot.right - 2, MidY());
    EXPECT_TRUE(graph->m_runFlags & CFullGraph::kFollowNewest);
    Cycles(1);
    EXPECT_EQ(graph->m_cursorIndex, 46);
    korvo::test::SaveScreenshot(view->GetParentFrame()->m_hWnd, "trend_cursor.png");
}

TEST_F(TrendGraphOperateTest, TheValueAxisSwitchesCurvesAndTogglesTheScale)
{
    CKorvolibView* view = OpenGraph({level.get()});
    ASSERT_NE(view, nullptr);
    Cycles(20);
    // The page drawn: no repaint waits.
    view->Invalidate();
    Paint(view);
    const RECT axis = graph->m_pYAxis->m_rect;
    const int axisX = (axis.left + axis.right) / 2;
    // One curve: the click keeps it and its cursor; only the cursor strip is repainted.
    EXPECT_EQ(graph->GetCursorId(POINT{axisX, MidY()}), -1);
    Mouse(view, WM_LBUTTONDOWN, axisX, MidY(), MK_LBUTTON);
    EXPECT_EQ(graph->m_operation, CFullGraph::kOpSwitchCurve);
    const CRect repainted(*graph->GetRepaintRect());
    EXPECT_LE(repainted.Width(), 13);
    EXPECT_EQ(repainted.left, graph->m_plot.left + graph->m_cursorOffset - 6);
    Mouse(view, WM_LBUTTONUP, axisX, MidY());
    EXPECT_EQ(graph->m_selected, 0);
    EXPECT_EQ(graph->m_cursorIndex, 19);

    // Above the axis: the fixed home range and back to autoscaling.
    graph->m_pYAxis->m_nState |= CYAxis::kStateOwner0;
    const int aboveY = (graph->GetRect()->top + axis.top) / 2;
    EXPECT_EQ(graph->GetCursorId(POINT{axisX, aboveY}), CFullGraph::kCursorZoomIn);
    Mouse(view, WM_LBUTTONDOWN, axisX, aboveY, MK_LBUTTON);
    Mouse(view, WM_LBUTTONUP, axisX, aboveY);
    EXPECT_TRUE(graph->m_pYAxis->m_nState & CYAxis::kStateOwner1);
    EXPECT_EQ(graph->m_pYAxis->m_fMin, 0.0f);
    EXPECT_EQ(graph->m_pYAxis->m_fMax, 100.0f);
    EXPECT_EQ(graph->GetCursorId(POINT{axisX, aboveY}), CFullGraph::kCursorZoomOut);
    Mouse(view, WM_LBUTTONDOWN, axisX, aboveY, MK_LBUTTON);
    Mouse(view, WM_LBUTTONUP, axisX, aboveY);
    EXPECT_FALSE(graph->m_pYAxis->m_nState & CYAxis::kStateOwner1);
}

TEST_F(TrendGraphOperateTest, TwoCurvesSwitchOnTheAxisUnlessTheLegendListsThemAll)
{
    for (const BYTE options : {BYTE{0}, CFullGraph::kAllCurves})
    {
        SCOPED_TRACE(options ? "all curves" : "selected curve");
        CKorvolibView* view = OpenGraph({level.get(), flow.get()}, options);
        ASSERT_NE(view, nullptr);
        graph->m_dividers.SetAt(1, 5);
        graph->ResetRuntimeState(page);
        Cycles(30);
        const RECT axis = graph->m_pYAxis->m_rect;
        const int axisX = (axis.left + axis.right) / 2;
        EXPECT_EQ(graph->GetCursorId(POINT{axisX, MidY()}), options ? -1 : CFullGraph::kCursorSwitch);
        Mouse(view, WM_LBUTTONDOWN, axisX, MidY(), MK_LBUTTON);
        Mouse(view, WM_LBUTTONUP, axisX, MidY());
        if (options)
        {
            EXPECT_EQ(graph->m_selected, 0);
            EXPECT_EQ(graph->m_operation, CFullGraph::kOpNone);
        }
        else
        {
            // The flow's newest sample (every 15 s) under the cursor.
            EXPECT_EQ(graph->m_selected, 1);
            EXPECT_EQ(graph->m_cursorIndex, graph->m_sampleCount[1] - 1);
        }
    }
}

TEST_F(TrendGraphOperateTest, TheToolStripPagesThroughTheArchiveAndBackToLiveData)
{
    ReplayingRetrieval retrieval;
    CSeam<ArchiveRetrieval>::CScoped installed(&retrieval);
    CKorvolibView* view = OpenGraph({level.get(), flow.get()});
    ASSERT_NE(view, nullptr);
    Cycles(40);
    view->Invalidate();
    Paint(view);
    ASSERT_TRUE(graph->m_layoutFlags & CFullGraph::kToolStripShown);
    const DWORD liveBegin = graph->m_pXAxis->m_nBegin;
    EXPECT_EQ(graph->GetCursorId(ButtonCentre(7)), CFullGraph::kCursorHand);

    // Button 7 with live data: only the strip is repainted.
    ClickButton(view, 7);
    EXPECT_TRUE(retrieval.windows.empty());
    EXPECT_EQ(graph->m_pXAxis->m_nBegin, liveBegin);
    ASSERT_NE(graph->GetRepaintExtraRect(), nullptr);
    EXPECT_TRUE(CRect(*graph->GetRepaintExtraRect()).PtInRect(ButtonCentre(7)));
    EXPECT_LE(CRect(*graph->GetRepaintRect()).Width(), 1);

    // Button 4: the span before, frozen; the archived level, the flow's copy without values.
    ClickButton(view, 4);
    ASSERT_EQ(retrieval.windows.size(), 1u);
    EXPECT_EQ(retrieval.windows[0],
              (std::pair<LONG, LONG>{static_cast<LONG>(liveBegin - 300), static_cast<LONG>(liveBegin)}));
    EXPECT_EQ(retrieval.names, "LEVEL");
    EXPECT_EQ(graph->m_pXAxis->m_nBegin, liveBegin - 300);
    EXPECT_TRUE(graph->m_runFlags & CFullGraph::kFrozen);
    EXPECT_TRUE(graph->m_runFlags & CFullGraph::kHistoryCopies);
    EXPECT_NE(graph->GetVar(1), level.get());
    EXPECT_EQ(graph->m_sampleCount[0], 101);
    EXPECT_EQ(std::bit_cast<float>(graph->ValueRing(0)->GetAt(graph->m_lastPos[0])),
              static_cast<float>(50 + ((liveBegin) / 60) % 60));
    // Frozen: live samples do not come in.
    Cycles(2);
    EXPECT_EQ(graph->m_pXAxis->m_nBegin, liveBegin - 300);
    Paint(view);
    korvo::test::SaveScreenshot(view->GetParentFrame()->m_hWnd, "trend_history.png");
    EXPECT_EQ(PixelAt(view, X(ButtonCentre(6).x), Y(ButtonCentre(6).y)), RGB(255, 0, 0));

    // Button 5: half a span back. The window begins at a whole shift step; the replay up to
    // the window's end moves it on by one.
    ClickButton(view, 5);
    EXPECT_EQ(graph->m_pXAxis->m_nBegin, liveBegin - 420);
    EXPECT_EQ(retrieval.windows.back(), (std::pair<LONG, LONG>{static_cast<LONG>(liveBegin - 450),
                                                               static_cast<LONG>(liveBegin - 150)}));
    // Button 7: half a span on, still before the present.
    ClickButton(view, 7);
    EXPECT_EQ(graph->m_pXAxis->m_nBegin, liveBegin - 240);
    EXPECT_TRUE(graph->m_runFlags & CFullGraph::kFrozen);
    // Button 8: the next window would reach the present, so the graph is live again.
    ClickButton(view, 8);
    EXPECT_FALSE(graph->m_runFlags & CFullGraph::kFrozen);
    EXPECT_FALSE(graph->m_runFlags & CFullGraph::kHistoryCopies);
    EXPECT_EQ(graph->GetVar(1), level.get());
    EXPECT_EQ(graph->GetVar(2), flow.get());
    const LONG now = GetCurrentCycleTime();
    EXPECT_EQ(retrieval.windows.back(), (std::pair<LONG, LONG>{now - 300, now}));
    // The replay took the sample of the present; the next live one is the level's.
    Cycles(2, 7.0f);
    EXPECT_EQ(std::bit_cast<float>(graph->ValueRing(0)->GetAt(graph->m_lastPos[0])), 8.0f);
    Paint(view);
    korvo::test::SaveScreenshot(view->GetParentFrame()->m_hWnd, "trend_live_again.png");
}

TEST_F(TrendGraphOperateTest, TheRunTimeDialogsCancelChangesNothing)
{
    CKorvolibView* view = OpenGraph({level.get()});
    ASSERT_NE(view, nullptr);
    Cycles(10);
    const DWORD begin = graph->m_pXAxis->m_nBegin;
    korvo::test::DialogSteps steps;
    steps.Add([&] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(dialog, nullptr);
        korvo::test::TypeAndLeave(*dialog, IDC_TG_SPAN, "600");
        korvo::test::Click(*dialog, IDCANCEL);
    });
    ClickButton(view, 6);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(graph->m_span, 300u);
    EXPECT_EQ(graph->m_pXAxis->m_nBegin, begin);
    EXPECT_FALSE(graph->m_runFlags & CFullGraph::kHistoryCopies);
    EXPECT_EQ(graph->m_sampleCount[0], 10);
}

TEST_F(TrendGraphOperateTest, AnInstancesGraphFollowsItsPageAndIsFilledOneSpanBack)
{
    ReplayingRetrieval retrieval;
    CSeam<ArchiveRetrieval>::CScoped installed(&retrieval);
    // A template page whose graph shows the level over five minutes, with history at start.
    COnePage* templatePage = doc.AddPage("Tank template", RECT{0, 0, 420, 300});
    templatePage->m_nFlags = COnePage::kTemplate | COnePage::kSwitchCloses;
    auto* templateItem = new COneItem;
    templateItem->m_rect = RECT{0, 0, 400, 280};
    auto* templateGraph = new CFullGraph;
    templateGraph->SetRect(RECT{0, 0, 400, 280});
    templateGraph->SetVarName(1, "LEVEL");
    templateGraph->SetVar(1, level.get());
    templateItem->AddObject(templateGraph);
    templatePage->AddItem(templateItem);
    auto* templateSwitch = new CSwitchTemplate;
    templateSwitch->SetRect(RECT{0, 0, 100, 60});
    templateSwitch->ResizeParameterLists(1);
    templateSwitch->SetTargetPage(templatePage);
    COnePage* switches = doc.AddPage("Switches", RECT{0, 0, 400, 300});
    auto* item = new COneItem;
    item->m_rcDesign = DESIGNRECT{20, 20, 80, 120};
    item->m_rect = RECT{20, 20, 120, 80};
    item->AddObject(templateSwitch);
    switches->AddItem(item);
    CKorvolibView* view = Open(doc.pages.GetSize() - 1);
    ASSERT_NE(view, nullptr);
    view->m_nMode = CKorvolibView::kModeRun;
    const int pagesBefore = doc.pages.GetSize();
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    AfxPumpWaitingMessages();
    ASSERT_EQ(doc.pages.GetSize(), pagesBefore + 1);
    auto* instance = static_cast<COnePage*>(doc.pages.GetAt(pagesBefore));
    auto* copy = dynamic_cast<CFullGraph*>(instance->GetItem(0)->GetObject(0));
    ASSERT_NE(copy, nullptr);
    // Reset one span back on the instance's own time and replayed up to now from the archive;
    // then the instance follows the main window's time with the real variable.
    EXPECT_EQ(copy->GetTimeSource(), static_cast<GraphTimeSource*>(instance));
    ASSERT_EQ(retrieval.windows.size(), 1u);
    EXPECT_EQ(retrieval.windows[0], (std::pair<LONG, LONG>{kStart - 300, kStart}));
    EXPECT_EQ(retrieval.names, "LEVEL");
    EXPECT_EQ(copy->m_pXAxis->m_nBegin, static_cast<DWORD>(kStart - 300));
    EXPECT_EQ(copy->m_sampleCount[0], 101);
    EXPECT_EQ(copy->GetVar(1), level.get());
    EXPECT_FALSE(copy->m_runFlags & CFullGraph::kHistoryCopies);
    EXPECT_EQ(instance->GetPageTime(), GetCurrentCycleTime());
    // The next live sample is the level's.
    graph = copy;
    m_firstCycle = false;
    Cycles(1, 12.0f);
    EXPECT_EQ(std::bit_cast<float>(copy->ValueRing(0)->GetAt(copy->m_lastPos[0])), 12.0f);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
    AfxPumpWaitingMessages();
}
} // namespace page_view_test

namespace page_view_test
{
// A trend graph inserted from a library, whose objects were never laid out at a size of the
// page, is drawn whole at once; the new item is selected, the view has the keys and the status
// bar says where the item went.
TEST_F(TrendGraphOperateTest, AGraphInsertedFromALibraryIsDrawnAtOnceSelectedAndItsPlaceSaid)
{
    GetMainFrameState().m_runFlag = 0;
    page = doc.AddPage("Plant", RECT{0, 0, 1000, 800});
    COneLib library;
    library.m_strName = "Trends";
    auto* item = new COneItem;
    item->m_strName = "Level trend";
    item->m_rcDesign = DESIGNRECT{0, 0, 200, 300};
    item->m_rect = RECT{0, 0, 300, 200};
    auto* libraryGraph = new CFullGraph;
    libraryGraph->SetRect(RECT{0, 0, 300, 200});
    item->AddObject(libraryGraph);
    library.AddItem(item);
    frameLink.libraries.push_back(&library);
    CKorvolibView* view = Open(doc.pages.GetSize() - 1, RECT{0, 0, 700, 480});
    ASSERT_NE(view, nullptr);
    view->ScrollToPosition(CPoint(40, 30));
    Paint(view);
    ::SetFocus(nullptr);

    view->InsertLibraryItem(0, 0);
    ASSERT_EQ(page->GetItemCount(), 1);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeItemSelected);
    EXPECT_EQ(CRect(*page->GetItem(0)->GetRect()), CRect(40, 30, 340, 230));
    EXPECT_EQ(::GetFocus(), view->m_hWnd);
    EXPECT_NE(frameLink.panes[ID_SEPARATOR].find("\"Level trend\" inserted at 40, 30"), std::string::npos)
        << frameLink.panes[ID_SEPARATOR];
    // The middle of the graph is its plot, not the background.
    auto* inserted = static_cast<CFullGraph*>(page->GetItem(0)->GetObject(0));
    EXPECT_FALSE(::IsRectEmpty(&inserted->m_plot));
    EXPECT_EQ(PixelAt(view, 150, 100), inserted->m_plotColour);
    korvo::test::SaveScreenshot(view->GetParentFrame()->m_hWnd, "library_graph_inserted.png");
}
} // namespace page_view_test
