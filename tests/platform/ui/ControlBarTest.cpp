// Control bars: the frame's layout takes them in the order they were made (the status bar the
// whole width at the bottom, dock bars inside it), and the user drags a bar off the frame to
// float it, to an edge to dock it there, or double-clicks it to float and dock it again.
#include "platform/ui/ControlBar.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/MiniFrameWnd.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"
#include "tests/platform/ui/FrameTestApp.h"

#include <gtest/gtest.h>

#include <QTest>

namespace frame_test
{
namespace
{
CRect InFrame(CWnd& bar, CWnd& frame)
{
    CRect rect;
    bar.GetWindowRect(&rect);
    frame.ScreenToClient(&rect);
    return rect;
}

// A press on a free part of the bar (right of its last button), a move and a release at a
// point of the screen.
void Drag(CToolBar& bar, CPoint screenTarget)
{
    QWidget* widget = korvo::ui::FindWindowRecord(bar.m_hWnd)->widget;
    CRect client;
    bar.GetClientRect(&client);
    RECT last;
    bar.GetItemRect(bar.GetCount() - 1, &last);
    const QPoint start = bar.IsHorz() ? QPoint(last.right + 3, client.Height() / 2)
                                      : QPoint(client.Width() / 2, last.bottom + 3);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, start);
    const QPoint target = widget->mapFromGlobal(QPoint(screenTarget.x, screenTarget.y));
    QMouseEvent move(QEvent::MouseMove, target, widget->mapToGlobal(target), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, target);
    AfxPumpWaitingMessages();
}

TEST(ControlBarTest, TheLayoutTakesTheBarsInTheOrderTheyWereMade)
{
    TestApplication test;
    CTestMainFrame& frame = *test.frame;
    CRect client;
    frame.GetClientRect(&client);
    const CRect status = InFrame(frame.m_wndStatusBar, frame);
    EXPECT_EQ(status.left, 0);
    EXPECT_EQ(status.right, client.right);
    EXPECT_EQ(status.bottom, client.bottom);
    test.frame->DockControlBar(&frame.m_wndShapeBar, AFX_IDW_DOCKBAR_LEFT);
    test.Settle();
    // The left dock bar lies between the top one and the status bar.
    const CRect left = InFrame(*frame.m_wndShapeBar.m_pDockBar, frame);
    const CRect top = InFrame(*frame.m_wndToolBar.m_pDockBar, frame);
    EXPECT_EQ(left.top, top.bottom);
    EXPECT_EQ(left.bottom, status.top);
    EXPECT_EQ(top.Width(), client.Width());
    // The top dock bar holds one row now.
    EXPECT_EQ(top.Height(), InFrame(frame.m_wndToolBar, frame).Height());
}

TEST(ControlBarTest, DraggingFloatsABarAndDocksItAtAnEdge)
{
    TestApplication test;
    CTestMainFrame& frame = *test.frame;
    CToolBar& bar = frame.m_wndShapeBar;
    CRect window;
    frame.GetWindowRect(&window);
    // Off the frame: it floats where it was dropped.
    Drag(bar, CPoint(window.right + 50, window.top + 40));
    ASSERT_TRUE(bar.IsFloating());
    auto* floating = dynamic_cast<CMiniDockFrameWnd*>(bar.GetParentFrame());
    ASSERT_NE(floating, nullptr);
    const HWND floatingWindow = floating->m_hWnd;
    CRect floatRect;
    floating->GetWindowRect(&floatRect);
    EXPECT_EQ(floatRect.TopLeft(), CPoint(window.right + 50, window.top + 40));

    // Near the right edge of the client area: docked there, in a column.
    CRect client;
    frame.GetClientRect(&client);
    frame.ClientToScreen(&client);
    Drag(bar, CPoint(client.right - 10, client.CenterPoint().y));
    ASSERT_FALSE(bar.IsFloating());
    ASSERT_NE(bar.m_pDockBar, nullptr);
    EXPECT_EQ(bar.m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_RIGHT);
    EXPECT_FALSE(bar.IsHorz());
    // The frame that floated it is gone.
    EXPECT_FALSE(::IsWindow(floatingWindow));

    // A double click floats it where it is; another docks it where it was.
    const CPoint before = [&] {
        CRect r;
        bar.GetWindowRect(&r);
        return r.TopLeft();
    }();
    bar.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, 2));
    ASSERT_TRUE(bar.IsFloating());
    CRect r;
    bar.GetParentFrame()->GetWindowRect(&r);
    EXPECT_EQ(r.TopLeft(), before);
    bar.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, 2));
    ASSERT_FALSE(bar.IsFloating());
    EXPECT_EQ(bar.m_pDockBar->GetDlgCtrlID(), AFX_IDW_DOCKBAR_RIGHT);
}
} // namespace
} // namespace frame_test
