// A window's own scroll bars: none until set, shown by a range that can scroll (and taken from
// the client area), hidden or disabled when it cannot, positions kept inside the range, the
// user's actions as WM_HSCROLL/WM_VSCROLL with the bar moving only when the program says, the
// scroll bar control's forms, and scrolling the window's pixels and children.
#include "platform/ui/WindowScrollBars.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include <vector>

namespace
{
// Drives a window's scroll bars from both ends: through the window calls, and through the Qt bar
// as a user would. CScrollWnd records the scroll messages it gets and, while follow is set,
// answers a line-down by moving the bar itself. The fixture creates a 300 by 200 pop-up without a
// frame, so its client area starts at the full window size and a bar's share of it can be read off
// directly. Separate tests cover scrolling the window's contents and the SB_CTL calls, which go to
// a control instead of the window's own bars.
class CScrollWnd : public CWnd
{
public:
    struct Scroll
    {
        UINT message;
        UINT code;
        UINT position;
    };
    std::vector<Scroll> scrolls;
    // Moves the bar by the lines asked for, as a program does.
    bool follow = true;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_VSCROLL || message == WM_HSCROLL)
        {
            // The position travels in the upper 16 bits of wParam, so a larger one would be cut.
            // That is why the drag test also reads nTrackPos.
            scrolls.push_back(Scroll{message, LOWORD(wParam), HIWORD(wParam)});
            const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
            // Just the line-down code moves the bar, by 10. Paging and dragging are recorded
            // without a SetScrollPos, whatever follow says.
            if (follow && LOWORD(wParam) == SB_LINEDOWN)
                ::SetScrollPos(m_hWnd, bar, ::GetScrollPos(m_hWnd, bar) + 10, TRUE);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class WindowScrollBarsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            m_wnd.CreateEx(0, nullptr, "scroll", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    }
    // Finds the Qt widget behind the window's own bar, or nullptr when there is none of that
    // orientation. The search goes through nested children too and returns the first match, so a
    // scroll bar control inside the window could be found as well.
    QScrollBar* Bar(Qt::Orientation orientation)
    {
        for (QScrollBar* bar : korvo::ui::FindWindowRecord(m_wnd.m_hWnd)->widget->findChildren<QScrollBar*>())
        {
            if (bar->orientation() == orientation)
                return bar;
        }
        return nullptr;
    }
    CScrollWnd m_wnd;
};

TEST_F(WindowScrollBarsTest, ARangeThatCanScrollShowsTheBarOutsideTheClientArea)
{
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    // Nothing has been set for this bar yet, so there is no information to give and the client
    // area is the whole window.
    EXPECT_FALSE(GetScrollInfo(m_wnd.m_hWnd, SB_VERT, &info));
    CRect client;
    m_wnd.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 300, 200));

    // The range 0 to 999 includes both ends, which makes 1000 positions. With a page of 200 the
    // last useful position is 999 - 200 + 1 = 800, the Qt bar's maximum below.
    SCROLLINFO set{sizeof set, SIF_RANGE | SIF_PAGE, 0, 999, 200, 0, 0};
    SetScrollInfo(m_wnd.m_hWnd, SB_VERT, &set, TRUE);
    EXPECT_TRUE(m_wnd.GetStyle() & WS_VSCROLL);
    m_wnd.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 300 - GetSystemMetrics(SM_CXVSCROLL), 200));
    ASSERT_NE(Bar(Qt::Vertical), nullptr);
    EXPECT_TRUE(Bar(Qt::Vertical)->isVisible());
    EXPECT_EQ(Bar(Qt::Vertical)->maximum(), 800);

    // Positions stay inside: the last one shows the last page.
    EXPECT_EQ(SetScrollPos(m_wnd.m_hWnd, SB_VERT, 5000, TRUE), 0);
    // The call returned the position before it, 0, while the 5000 asked for was cut to 800. The
    // next call likewise returns 800 and raises -3 to 0.
    EXPECT_EQ(GetScrollPos(m_wnd.m_hWnd, SB_VERT), 800);
    EXPECT_EQ(m_wnd.GetScrollLimit(SB_VERT), 800);
    EXPECT_EQ(SetScrollPos(m_wnd.m_hWnd, SB_VERT, -3, TRUE), 800);
    EXPECT_EQ(GetScrollPos(m_wnd.m_hWnd, SB_VERT), 0);

    // A page as large as the range: hidden, or disabled when asked to stay.
    set.nPage = 1000;
    // A page of 1000 leaves 999 - 1000 + 1 = 0 as the one position. The bar has nothing to scroll,
    // so it goes and gives its width back to the client area.
    SetScrollInfo(m_wnd.m_hWnd, SB_VERT, &set, TRUE);
    EXPECT_FALSE(m_wnd.GetStyle() & WS_VSCROLL);
    m_wnd.GetClientRect(&client);
    EXPECT_EQ(client.Width(), 300);
    // The same range and page with this flag bring the bar back disabled, so it takes up room
    // again.
    set.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(m_wnd.m_hWnd, SB_VERT, &set, TRUE);
    EXPECT_TRUE(m_wnd.GetStyle() & WS_VSCROLL);
    EXPECT_FALSE(Bar(Qt::Vertical)->isEnabled());

    // Both bars: the corner between them is neither's.
    SetScrollRange(m_wnd.m_hWnd, SB_HORZ, 0, 500, TRUE);
    EXPECT_TRUE(m_wnd.GetStyle() & WS_HSCROLL);
    int minimum = -1;
    int maximum = -1;
    GetScrollRange(m_wnd.m_hWnd, SB_HORZ, &minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 500);
    m_wnd.GetClientRect(&client);
    // The vertical bar is disabled but still shown, so the client area loses the width of one bar
    // and the height of the other.
    EXPECT_EQ(client,
              CRect(0, 0, 300 - GetSystemMetrics(SM_CXVSCROLL), 200 - GetSystemMetrics(SM_CYHSCROLL)));
    ShowScrollBar(m_wnd.m_hWnd, SB_BOTH, FALSE);
    m_wnd.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 300, 200));
}

TEST_F(WindowScrollBarsTest, TheUsersActionsArriveAsMessagesAndTheBarWaitsForTheProgram)
{
    SCROLLINFO set{sizeof set, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 0, 0};
    SetScrollInfo(m_wnd.m_hWnd, SB_VERT, &set, TRUE);
    QScrollBar* bar = Bar(Qt::Vertical);
    ASSERT_NE(bar, nullptr);
    // Stands in for a click on the bar's arrow: Qt performs the step and the window hears of it as
    // a scroll message.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The size is asserted first because the entries are then read by index.
    ASSERT_GE(m_wnd.scrolls.size(), 2u);
    EXPECT_EQ(m_wnd.scrolls[0].message, WM_VSCROLL);
    EXPECT_EQ(m_wnd.scrolls[0].code, SB_LINEDOWN);
    EXPECT_EQ(m_wnd.scrolls[1].code, SB_ENDSCROLL);
    // The 10 comes from CScrollWnd's own SetScrollPos, starting at 0, not from Qt's step.
    EXPECT_EQ(bar->value(), 10);
    // A program that does not move the bar keeps it where it was.
    m_wnd.follow = false;
    m_wnd.scrolls.clear();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(m_wnd.scrolls[0].code, SB_PAGEDOWN);
    // Qt's page step has been taken back: with no SetScrollPos from the program, both the widget
    // and the stored position stay at 10.
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(GetScrollPos(m_wnd.m_hWnd, SB_VERT), 10);
    // Dragging the thumb tells the track position, the whole of it through the information.
    m_wnd.scrolls.clear();
    // The slider must be down before its position changes, so that the move counts as a drag. The
    // target 700 lies inside the limit of 999 - 100 + 1 = 900.
    bar->setSliderDown(true);
    bar->setSliderPosition(700);
    SCROLLINFO track{sizeof track, SIF_TRACKPOS, 0, 0, 0, 0, 0};
    // Read while the thumb is still held, since the track position belongs to a drag in progress.
    ASSERT_TRUE(GetScrollInfo(m_wnd.m_hWnd, SB_VERT, &track));
    EXPECT_EQ(track.nTrackPos, 700);
    bar->setSliderDown(false);
    ASSERT_GE(m_wnd.scrolls.size(), 3u);
    EXPECT_EQ(m_wnd.scrolls[0].code, SB_THUMBTRACK);
    EXPECT_EQ(m_wnd.scrolls[0].position, 700u);
    // Counted from the end, because a drag may send more than one SB_THUMBTRACK. Letting go adds
    // the final position and then the end of scrolling.
    EXPECT_EQ(m_wnd.scrolls[m_wnd.scrolls.size() - 2].code, SB_THUMBPOSITION);
    EXPECT_EQ(m_wnd.scrolls.back().code, SB_ENDSCROLL);
}

TEST_F(WindowScrollBarsTest, ScrollingMovesThePixelsAndTheChildren)
{
    CWnd child;
    ASSERT_TRUE(child.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(50, 60, 70, 80), &m_wnd, 1));
    AfxPumpWaitingMessages();
    {
        // The block releases the device context before the window is scrolled, and a new one is
        // taken to read the result.
        CClientDC dc(&m_wnd);
        dc.FillSolidRect(CRect(0, 0, 300, 200), RGB(255, 255, 255));
        dc.FillSolidRect(CRect(10, 10, 20, 20), RGB(200, 0, 0));
    }
    ASSERT_TRUE(ScrollWindow(m_wnd.m_hWnd, 5, 30, nullptr, nullptr));
    {
        CClientDC dc(&m_wnd);
        // The red square moves from (10, 10)-(20, 20) to (15, 40)-(25, 50), so (15, 45) lies in it
        // and (15, 35) above it.
        EXPECT_EQ(dc.GetPixel(15, 45), RGB(200, 0, 0));
        EXPECT_EQ(dc.GetPixel(15, 35), RGB(255, 255, 255));
    }
    // The strip uncovered at the top waits to be painted.
    CRect update;
    ASSERT_TRUE(m_wnd.GetUpdateRect(&update));
    // Moving 5 right and 30 down uncovers a strip on the left and one at the top. The smallest
    // rectangle around both is the whole client area.
    EXPECT_EQ(update, CRect(0, 0, 300, 200));
    // Empties the update region, so that the next rectangle shows the second scroll's strip alone:
    // 20 up uncovers 180 to 200.
    m_wnd.ValidateRect(nullptr);
    ASSERT_TRUE(ScrollWindow(m_wnd.m_hWnd, 0, -20, nullptr, nullptr));
    ASSERT_TRUE(m_wnd.GetUpdateRect(&update));
    EXPECT_EQ(update, CRect(0, 180, 300, 200));
    CRect place;
    child.GetWindowRect(&place);
    m_wnd.ScreenToClient(&place);
    // The child took part in both scrolls: 50 + 5 = 55 across and 60 + 30 - 20 = 70 down, its size
    // unchanged.
    EXPECT_EQ(place, CRect(55, 70, 75, 90));
    // Only a part, without the children.
    RECT part{0, 0, 100, 100};
    RECT uncovered{};
    // Moving the part 10 to the left uncovers its columns 90 to 100. The child lies inside the
    // part, but without SW_SCROLLCHILDREN in the flags it stays where it is.
    EXPECT_EQ(ScrollWindowEx(m_wnd.m_hWnd, -10, 0, &part, nullptr, nullptr, &uncovered, 0), SIMPLEREGION);
    EXPECT_EQ(CRect(uncovered), CRect(90, 0, 100, 100));
    child.GetWindowRect(&place);
    m_wnd.ScreenToClient(&place);
    EXPECT_EQ(place, CRect(55, 70, 75, 90));
}

TEST_F(WindowScrollBarsTest, TheControlsFormsGoToTheControlAsMessages)
{
    // A window that answers the scroll bar control's messages as a control would.
    class CFakeBar : public CWnd
    {
    public:
        std::vector<UINT> messages;

    protected:
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            messages.push_back(message);
            if (message == SBM_GETPOS)
                return 42;
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } control;
    ASSERT_TRUE(control.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 100), &m_wnd, 2));
    // Creation sent messages of its own, and the list compared below must hold just those of the
    // three calls.
    control.messages.clear();
    SCROLLINFO info{sizeof info, SIF_POS, 0, 0, 0, 5, 0};
    SetScrollInfo(control.m_hWnd, SB_CTL, &info, TRUE);
    // The position set above was 5, so 42 can come only from the control's answer and not from a
    // stored copy.
    EXPECT_EQ(GetScrollPos(control.m_hWnd, SB_CTL), 42);
    SetScrollRange(control.m_hWnd, SB_CTL, 0, 10, FALSE);
    EXPECT_EQ(control.messages, (std::vector<UINT>{SBM_SETSCROLLINFO, SBM_GETPOS, SBM_SETRANGE}));
}

TEST_F(WindowScrollBarsTest, TheScrollBarControlAnswersTheControlsForms)
{
    CScrollBar control;
    ASSERT_TRUE(control.Create(WS_CHILD | SBS_VERT, CRect(0, 0, 16, 100), &m_wnd, 3));
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 30, 0};
    SetScrollInfo(control.m_hWnd, SB_CTL, &info, TRUE);
    EXPECT_EQ(control.GetScrollPos(), 30);
    EXPECT_EQ(GetScrollPos(control.m_hWnd, SB_CTL), 30);
    int minimum = -1;
    int maximum = -1;
    GetScrollRange(control.m_hWnd, SB_CTL, &minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 100);
    // The return value is the position before the call, 30; the new one is read back from the
    // control.
    EXPECT_EQ(SetScrollPos(control.m_hWnd, SB_CTL, 50, TRUE), 30);
    EXPECT_EQ(control.GetScrollPos(), 50);
}
} // namespace
