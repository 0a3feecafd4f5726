// The static splitter: rows laid out at their ideal heights with the last one keeping its
// minimum, and the bar between two rows dragged with the mouse within both rows' limits.
#include "platform/ui/SplitterWnd.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <memory>

namespace splitter_wnd_test
{
constexpr int kClientWidth = 300;
constexpr int kClientHeight = 200;
// With these numbers the top row starts at 50 and the bottom row gets 200 - 50 - kBar, well above
// its minimum of 60.
constexpr int kTopIdeal = 50;
constexpr int kTopMin = 20;
constexpr int kBottomMin = 60;
constexpr int kBar = CSplitterWnd::kBarHeight;

// A host window, a splitter over its whole client area and two panes in one column. Members are
// destroyed in reverse order, so the panes go before the splitter and the splitter before the
// host.
struct Fixture
{
    CWnd host;
    CSplitterWnd splitter;
    CWnd top;
    CWnd bottom;

    Fixture()
    {
        EXPECT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 100, 100, kClientWidth,
                                  kClientHeight, nullptr, nullptr));
        // The splitter must exist before the panes, which take it as their parent and get their
        // ids from it.
        EXPECT_TRUE(splitter.CreateStatic(&host, 2, 1));
        // The 10 x 10 rectangle is only a start; RecalcLayout gives the pane its real place.
        EXPECT_TRUE(top.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &splitter,
                                 splitter.IdFromRowCol(0, 0)));
        EXPECT_TRUE(bottom.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &splitter,
                                    splitter.IdFromRowCol(1, 0)));
        splitter.SetRowInfo(0, kTopIdeal, kTopMin);
        // The last row takes whatever height is left, so its ideal height has no effect on the
        // layout expected here.
        splitter.SetRowInfo(1, kBottomMin, kBottomMin);
        splitter.RecalcLayout();
    }

    int Height(int row) const
    {
        int current = 0;
        int minimum = 0;
        splitter.GetRowInfo(row, current, minimum);
        return current;
    }

    // The pane's place in the splitter's client area.
    RECT PaneRect(CWnd& pane) const
    {
        RECT r{};
        pane.GetWindowRect(&r);
        splitter.ScreenToClient(&r);
        return r;
    }

    // Presses at fromY, moves halfway, then to toY, and releases there. From 52 to 102 the middle
    // stop is 77. A failed ASSERT leaves only this helper, and the calling test goes on.
    void Drag(int fromY, int toY)
    {
        ASSERT_TRUE(SimulateMouse(splitter.m_hWnd, WM_LBUTTONDOWN, POINT{40, fromY}));
        ASSERT_TRUE(SimulateMouse(splitter.m_hWnd, WM_MOUSEMOVE, POINT{40, (fromY + toY) / 2}, MK_LBUTTON));
        ASSERT_TRUE(SimulateMouse(splitter.m_hWnd, WM_MOUSEMOVE, POINT{40, toY}, MK_LBUTTON));
        ASSERT_TRUE(SimulateMouse(splitter.m_hWnd, WM_LBUTTONUP, POINT{40, toY}));
        AfxPumpWaitingMessages();
    }
};

TEST(SplitterWndTest, PanesGetTheIdsOfTheirRowsAndFillTheRowsBesideTheBar)
{
    Fixture f;
    EXPECT_EQ(f.splitter.GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
    // Ids advance by 16 for each row, so row 1 starts 16 after the first pane.
    EXPECT_EQ(f.splitter.IdFromRowCol(1, 0), AFX_IDW_PANE_FIRST + 16);
    EXPECT_EQ(f.splitter.GetPane(0, 0), &f.top);
    EXPECT_EQ(f.splitter.GetPane(1, 0), &f.bottom);
    EXPECT_EQ(f.splitter.GetPane(2, 0), nullptr);
    EXPECT_EQ(f.Height(0), kTopIdeal);
    EXPECT_EQ(f.Height(1), kClientHeight - kTopIdeal - kBar);
    const RECT top = f.PaneRect(f.top);
    const RECT bottom = f.PaneRect(f.bottom);
    EXPECT_EQ(top.top, 0);
    EXPECT_EQ(top.bottom, kTopIdeal);
    EXPECT_EQ(top.right - top.left, kClientWidth);
    EXPECT_EQ(bottom.top, kTopIdeal + kBar);
    EXPECT_EQ(bottom.bottom, kClientHeight);
    // The hit test gives the index of the row above the bar, or -1 off the bar. The bar covers y
    // from 50 up to, but not including, 50 + kBar, hence the checks on both sides of each edge.
    EXPECT_EQ(f.splitter.HitTestBar(CPoint(5, kTopIdeal - 1)), -1);
    EXPECT_EQ(f.splitter.HitTestBar(CPoint(5, kTopIdeal)), 0);
    EXPECT_EQ(f.splitter.HitTestBar(CPoint(5, kTopIdeal + kBar - 1)), 0);
    EXPECT_EQ(f.splitter.HitTestBar(CPoint(5, kTopIdeal + kBar)), -1);
}

TEST(SplitterWndTest, OnlyOneColumnAndUpToSixteenRows)
{
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    // The first two pairs break the limits on rows, the last two the limit of one column.
    for (auto [rows, cols] : {std::pair{0, 1}, std::pair{17, 1}, std::pair{2, 2}, std::pair{2, 0}})
    {
        CSplitterWnd splitter;
        EXPECT_FALSE(splitter.CreateStatic(&host, rows, cols)) << rows << " x " << cols;
        EXPECT_EQ(splitter.m_hWnd, nullptr);
    }
    CSplitterWnd none;
    EXPECT_FALSE(none.CreateStatic(nullptr, 2, 1));
}

TEST(SplitterWndTest, DraggingTheBarMovesItWithinBothRowsLimits)
{
    struct Case
    {
        const char* what;
        int grabY; // on the bar, 2 pixels below its top
        int dropY;
        int top;
    };
    // The bar keeps its distance from the mouse: grabbed 2 pixels below its top and dropped at
    // 102, it starts at 100. A drop at 5 would give 3 and is held at the minimum of 20. Downwards
    // the limit is 200 - 60 - kBar, which leaves the bottom row its 60. A press at 40 misses the
    // bar, so nothing moves.
    const Case cases[] = {
        {"down", kTopIdeal + 2, 102, 100},
        {"up", kTopIdeal + 2, 32, 30},
        {"up past the top row's minimum", kTopIdeal + 2, 5, kTopMin},
        {"down past the bottom row's minimum", kTopIdeal + 2, 190, kClientHeight - kBottomMin - kBar},
        {"beyond the window", kTopIdeal + 2, 500, kClientHeight - kBottomMin - kBar},
        {"grabbed beside the bar", kTopIdeal - 10, 120, kTopIdeal},
    };
    for (const Case& c : cases)
    {
        // Each case needs a new fixture, since a dragged height would carry over into the next
        // one.
        Fixture f;
        f.Drag(c.grabY, c.dropY);
        EXPECT_EQ(f.Height(0), c.top) << c.what;
        EXPECT_EQ(f.Height(1), kClientHeight - c.top - kBar) << c.what;
        EXPECT_EQ(f.PaneRect(f.top).bottom, c.top) << c.what;
        EXPECT_EQ(f.PaneRect(f.bottom).top, c.top + kBar) << c.what;
        // The mouse must be free again after the release, even when the drop was outside the
        // window.
        EXPECT_EQ(::GetCapture(), nullptr) << c.what;
    }
}

TEST(SplitterWndTest, ADraggedHeightHoldsThroughResizesUntilTheLastRowNeedsTheRoom)
{
    Fixture f;
    // Grabbed 1 pixel below the bar's top, so a drop at 111 makes the top row 110 high.
    f.Drag(kTopIdeal + 1, 111);
    ASSERT_EQ(f.Height(0), 110);
    f.splitter.MoveWindow(0, 0, kClientWidth, 260);
    EXPECT_EQ(f.Height(0), 110);
    EXPECT_EQ(f.Height(1), 260 - 110 - kBar);
    // Too low for both: the top row gives way, down to its minimum, before the last row does.
    f.splitter.MoveWindow(0, 0, kClientWidth, 150);
    // 150 - 60 - kBar is less than the dragged 110, so the top row shrinks while the last row
    // stays at 60.
    EXPECT_EQ(f.Height(0), 150 - kBottomMin - kBar);
    EXPECT_EQ(f.Height(1), kBottomMin);
    f.splitter.MoveWindow(0, 0, kClientWidth, 50);
    // Now not even both minimums fit in 50. The top row holds its 20 and the last row falls below
    // its own minimum.
    EXPECT_EQ(f.Height(0), kTopMin);
    EXPECT_EQ(f.Height(1), 50 - kTopMin - kBar);
    // Room again: the dragged height comes back.
    f.splitter.MoveWindow(0, 0, kClientWidth, 260);
    // A squeeze must therefore not overwrite the stored height of 110 with the smaller one in use.
    EXPECT_EQ(f.Height(0), 110);
}

TEST(SplitterWndTest, ADragEndsWhenAnotherWindowTakesTheMouse)
{
    Fixture f;
    ASSERT_TRUE(SimulateMouse(f.splitter.m_hWnd, WM_LBUTTONDOWN, POINT{40, kTopIdeal + 1}));
    ASSERT_TRUE(SimulateMouse(f.splitter.m_hWnd, WM_MOUSEMOVE, POINT{40, 81}, MK_LBUTTON));
    EXPECT_EQ(f.Height(0), 80);
    // Taking the capture away ends the drag where it stands.
    f.top.SetCapture();
    AfxPumpWaitingMessages();
    // Were the drag still on, this move would make the top row 120 high.
    ASSERT_TRUE(SimulateMouse(f.splitter.m_hWnd, WM_MOUSEMOVE, POINT{40, 121}, MK_LBUTTON));
    ::ReleaseCapture();
    ASSERT_TRUE(SimulateMouse(f.splitter.m_hWnd, WM_MOUSEMOVE, POINT{40, 131}));
    // The height is neither 120 nor the 50 from before the drag: what was reached before the
    // capture was lost is kept.
    EXPECT_EQ(f.Height(0), 80);
}
} // namespace splitter_wnd_test
