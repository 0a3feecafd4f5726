// The trend graph window's frame: the bar between the value list and the graph pane is dragged
// with the mouse; the list never gets lower than two of its rows and the graph pane never lower
// than its own minimum, and a resized window keeps the height the user gave the list.
#include "korvo/tools/GraphSplitter.h"

#include "korvo/model/PMaker.h"
#include "korvo/tools/GraphValList.h"
#include "korvo/tools/GraphWnd.h"
#include "korvo/tools/TrendGraphDefinition.h"

#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// The least a graph window needs from its host: a clock and rising window numbers, the first being
// 1. There is no main window and the other requests do nothing; a definition passed to AddGraph is
// destroyed when the call returns.
class CountingHost : public TrendGraphHost
{
public:
    CWnd* GetMainWindow() override { return nullptr; }
    LONG& ReplayClock() override { return clock; }
    WORD NextWindowNumber() override { return ++counter; }
    void AddGraph(std::unique_ptr<CTrendGraphDefinition>) override {}
    void RemoveGraph(UINT) override {}
    void RestartGraphPhase() override {}
    void SetGraphSheet(CWnd*) override {}
    void SaveGraphSettings() override {}
    CString GetDearchiveFolder() override { return CString(); }

    LONG clock = 600;
    WORD counter = 0;
};

class GraphSplitterTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs for each test, but a window class stays registered for the whole process.
        // Registering it a second time would return 0 and fail the assertion.
        WNDCLASS info{};
        if (!::GetClassInfo(nullptr, "MyView", &info))
        {
            WNDCLASS windowClass{};
            windowClass.lpfnWndProc = ::DefWindowProc;
            windowClass.lpszClassName = "MyView";
            ASSERT_NE(::RegisterClass(&windowClass), 0);
        }
        auto settings = std::make_unique<TrendGraphSettings>();
        settings->m_nCurves = 2;
        settings->m_nCommonAxis = 1;
        // Two curves fill the first two places; the other two stay null, matching m_nCurves.
        CPMaker* curves[4] = {&Float("LEVEL"), &Float("FLOW")};
        m_window =
            new CGraphSplitter(nullptr, std::move(settings), std::make_unique<TrendLimitSettings>(), curves);
        ASSERT_NE(m_window->m_hWnd, nullptr);
        m_window->MoveWindow(100, 100, 400, 360);
        // Lets queued messages finish the layout before a test measures it.
        AfxPumpWaitingMessages();
    }

    void TearDown() override
    {
        if (m_window && ::IsWindow(m_window->m_hWnd))
            m_window->DestroyWindow();
        // Handles what closing the window has queued while the host and the variables still exist.
        AfxPumpWaitingMessages();
    }

    // The variable lives on the heap, so the returned reference and the curve pointers stay good
    // when the vector grows.
    CPMaker& Float(const char* name)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->PMakerType = 0x81;
        variable->Flags.ConstType = kValueFloat;
        variable->SetText(kPMakerName, name);
        variable->SetFloat(1.0f);
        m_variables.push_back(std::move(variable));
        return *m_variables.back();
    }

    // A pane's top and bottom in the splitter's client area.
    std::pair<int, int> Span(CWnd* pane) const
    {
        RECT r{};
        pane->GetWindowRect(&r);
        // Window rectangles are in screen coordinates; converted, they can be compared with each
        // other and used as mouse positions in Drag. The bottom is exclusive, so the bar starts
        // exactly at the list's bottom.
        m_window->GetSplitter().ScreenToClient(&r);
        return {r.top, r.bottom};
    }
    int SplitterHeight() const
    {
        RECT client{};
        m_window->GetSplitter().GetClientRect(&client);
        return client.bottom;
    }

    // Presses, moves in one jump and releases, with heights counted from the top of the splitter
    // as in Span. The messages are pumped at the end so that the new layout is in place when the
    // caller measures.
    void Drag(int fromY, int toY)
    {
        const HWND splitter = m_window->GetSplitter().m_hWnd;
        ASSERT_TRUE(SimulateMouse(splitter, WM_LBUTTONDOWN, POINT{100, fromY}));
        ASSERT_TRUE(SimulateMouse(splitter, WM_MOUSEMOVE, POINT{100, toY}, MK_LBUTTON));
        ASSERT_TRUE(SimulateMouse(splitter, WM_LBUTTONUP, POINT{100, toY}));
        AfxPumpWaitingMessages();
    }

    CountingHost m_host;
    // Declared after m_host, so the host is installed before SetUp creates the window and is
    // withdrawn before it is destroyed.
    CSeam<TrendGraphHost>::CScoped m_installed{&m_host};
    std::vector<std::unique_ptr<CPMaker>> m_variables;
    CGraphSplitter* m_window = nullptr;
};
} // namespace

TEST_F(GraphSplitterTest, TheBarBetweenListAndGraphIsDraggedWithinBothRowsLimits)
{
    CWnd* list = m_window->GetValList();
    CWnd* graph = m_window->GetGraphWnd();
    const int bar = CGraphSplitter::kSplitterBar;
    const int rowHeight = m_window->GetRowHeight();
    const int ideal = 3 * rowHeight + 1; // two curves and the header
    const int listMin = 2 * rowHeight;
    const int graphMin = m_window->GetGraphWnd()->GetMinHeight();
    const int height = SplitterHeight();
    // The largest drag meant to stay within the limits is 40 pixels; with less room it would be
    // stopped by the graph's minimum and the first case would fail.
    ASSERT_GT(height - ideal - bar, graphMin + 40) << "the window leaves room to drag";
    EXPECT_EQ(m_window->GetSplitter().GetDlgCtrlID(), static_cast<int>(CGraphSplitter::kPaneId));
    EXPECT_EQ(list->GetDlgCtrlID(), static_cast<int>(CGraphSplitter::kPaneId));
    // Pane ids rise by 16 from one row to the next, so the graph in the second row is 16 above the
    // list.
    EXPECT_EQ(graph->GetDlgCtrlID(), static_cast<int>(CGraphSplitter::kPaneId + 16));
    EXPECT_EQ(Span(list), std::make_pair(0, ideal));
    EXPECT_EQ(Span(graph), std::make_pair(ideal + bar, height));

    struct Case
    {
        const char* what;
        int dropBy; // from the ideal layout
        int listHeight;
    };
    // With rows of 16 pixels the ideal is 49 and the minimum 32, so -10 gives 39 and -400 stops at
    // 32. The last case stops where the graph has just graphMin left below the bar.
    const Case cases[] = {
        {"down", 40, ideal + 40},
        {"up", -10, ideal - 10},
        {"up to the list's minimum and beyond", -400, listMin},
        {"down to the graph's minimum and beyond", 1000, height - bar - graphMin},
    };
    for (const Case& c : cases)
    {
        // Grabs the bar one pixel below its top edge. The target has the same offset, so the bar
        // moves by exactly dropBy.
        Drag(ideal + 1, ideal + 1 + c.dropBy);
        EXPECT_EQ(Span(list), std::make_pair(0, c.listHeight)) << c.what;
        EXPECT_EQ(Span(graph), std::make_pair(c.listHeight + bar, height)) << c.what;
        // Back to the ideal layout for the next case.
        Drag(Span(list).second + 1, ideal + 1);
        // The next case grabs the bar at its ideal place and would miss it anywhere else.
        ASSERT_EQ(Span(list).second, ideal) << c.what;
    }
}

TEST_F(GraphSplitterTest, AResizedWindowKeepsTheDraggedListHeightWhileTheGraphHasRoom)
{
    CWnd* list = m_window->GetValList();
    CWnd* graph = m_window->GetGraphWnd();
    const int bar = CGraphSplitter::kSplitterBar;
    const int start = Span(list).second;
    Drag(start + 1, start + 31);
    const int dragged = start + 30;
    ASSERT_EQ(Span(list).second, dragged);
    RECT window{};
    m_window->GetWindowRect(&window);
    m_window->MoveWindow(window.left, window.top, 500, 460);
    AfxPumpWaitingMessages();
    EXPECT_EQ(Span(list).second, dragged);
    // The list keeps its height, so all of the added height goes to the graph.
    EXPECT_EQ(Span(graph), std::make_pair(dragged + bar, SplitterHeight()));
    // Lower than list and graph need: the list gives way first, down to its minimum.
    const int graphMin = m_window->GetGraphWnd()->GetMinHeight();
    m_window->MoveWindow(window.left, window.top, 500, 120);
    AfxPumpWaitingMessages();
    const int height = SplitterHeight();
    // Makes sure the window really is too low: keeping the dragged height would push the graph
    // below its minimum.
    ASSERT_LT(height - bar - dragged, graphMin);
    // The list gets what the bar and the graph's minimum leave, but at least two rows. With rows
    // of 16, a height of 90, a bar of 4 and a graph minimum of 60 that is max(32, 26) = 32.
    const int listHeight = std::max(2 * m_window->GetRowHeight(), height - bar - graphMin);
    EXPECT_EQ(Span(list), std::make_pair(0, listHeight));
    // If even two rows and the bar do not fit, the graph's span is empty, with its bottom at its
    // top and not above it.
    EXPECT_EQ(Span(graph), std::make_pair(listHeight + bar, std::max(height, listHeight + bar)));
}
