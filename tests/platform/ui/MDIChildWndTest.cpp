// MDI children as the user handles them: a click activates a child, its caption's buttons
// minimise, maximise and close it, dragging the caption moves it and the border sizes it, and
// minimised children line up at the bottom; the placement of a maximised child is its normal
// one, and ShowWindow maximises through the client.
#include "platform/ui/MDIChildWnd.h"

#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"
#include "tests/platform/ui/FrameTestApp.h"

#include <gtest/gtest.h>

#include <QStyle>
#include <QTest>
#include <QToolButton>

namespace frame_test
{
namespace
{
CMDIChildWnd* FrameOf(CDocument* document)
{
    POSITION position = document->GetFirstViewPosition();
    CView* view = document->GetNextView(position);
    return view ? static_cast<CMDIChildWnd*>(view->GetParentFrame()) : nullptr;
}

QWidget* WidgetOf(CWnd& wnd)
{
    return korvo::ui::FindWindowRecord(wnd.m_hWnd)->widget;
}

CRect InClient(CWnd& child)
{
    CRect rect;
    child.GetWindowRect(&rect);
    child.GetParent()->ScreenToClient(&rect);
    return rect;
}

// The caption's button with this icon.
QToolButton* CaptionButton(CWnd& child, QStyle::StandardPixmap icon)
{
    QWidget* widget = WidgetOf(child);
    const QImage wanted = widget->style()->standardIcon(icon).pixmap(16).toImage();
    for (QToolButton* button : widget->findChildren<QToolButton*>())
    {
        if (button->isVisible() && button->icon().pixmap(16).toImage() == wanted)
            return button;
    }
    return nullptr;
}

TEST(MDIChildWndTest, AClickInAChildMakesItActive)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    CNotesDoc* notes = test.NewNotes();
    test.frame->MDITile(MDITILE_VERTICAL);
    test.Settle();
    ASSERT_EQ(test.frame->MDIGetActive(), FrameOf(notes));
    CView* view = FrameOf(drawing)->GetActiveView();
    QTest::mouseClick(WidgetOf(*view), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    test.Settle();
    EXPECT_EQ(test.frame->MDIGetActive(), FrameOf(drawing));
    EXPECT_EQ(::GetMenu(test.frame->m_hWnd), test.app->m_pDrawingTemplate->m_hMenuShared);
    EXPECT_EQ(CWnd::GetFocus(), view);
}

TEST(MDIChildWndTest, TheCaptionsButtonsMaximiseMinimiseAndClose)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    CMDIChildWnd* child = FrameOf(drawing);
    const CRect normal = InClient(*child);
    QToolButton* maximize = CaptionButton(*child, QStyle::SP_TitleBarMaxButton);
    ASSERT_NE(maximize, nullptr);
    QTest::mouseClick(maximize, Qt::LeftButton);
    test.Settle();
    EXPECT_TRUE(child->IsZoomed());
    // The placement remembers where it goes back to.
    WINDOWPLACEMENT placement{};
    ASSERT_TRUE(child->GetWindowPlacement(&placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(CRect(placement.rcNormalPosition), normal);
    child->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    test.Settle();
    EXPECT_EQ(InClient(*child), normal);

    QToolButton* minimize = CaptionButton(*child, QStyle::SP_TitleBarMinButton);
    ASSERT_NE(minimize, nullptr);
    QTest::mouseClick(minimize, Qt::LeftButton);
    test.Settle();
    EXPECT_TRUE(child->IsIconic());
    // Minimised, it is a caption at the bottom left of the client.
    CRect client;
    ::GetClientRect(test.frame->m_hWndMDIClient, &client);
    const CRect icon = InClient(*child);
    EXPECT_EQ(icon.left, 0);
    EXPECT_EQ(icon.bottom, client.bottom);
    EXPECT_LT(icon.Height(), 40);
    // A second one lines up beside it.
    CDrawingDoc* second = test.NewDrawing();
    FrameOf(second)->ShowWindow(SW_MINIMIZE);
    test.frame->MDIIconArrange();
    EXPECT_EQ(InClient(*FrameOf(second)).left, icon.right);
    // Restored by ShowWindow, it goes back where it was.
    child->ShowWindow(SW_RESTORE);
    test.Settle();
    EXPECT_FALSE(child->IsIconic());
    EXPECT_EQ(InClient(*child), normal);
    // And ShowWindow maximises it through the client.
    child->ShowWindow(SW_SHOWMAXIMIZED);
    EXPECT_TRUE(child->IsZoomed());
    child->ShowWindow(SW_RESTORE);

    QToolButton* close = CaptionButton(*child, QStyle::SP_TitleBarCloseButton);
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    test.Settle();
    EXPECT_EQ(test.app->GetOpenDocumentCount(), 1);
}

TEST(MDIChildWndTest, DraggingTheCaptionMovesAndTheBorderSizes)
{
    TestApplication test;
    CMDIChildWnd* child = FrameOf(test.NewDrawing());
    child->MoveWindow(20, 20, 300, 200);
    test.Settle();
    QWidget* widget = WidgetOf(*child);
    // The caption: inside the border at the top.
    QWidget* caption = nullptr;
    for (QWidget* w : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    {
        if (!dynamic_cast<korvo::ui::WindowWidget*>(w) && w->geometry().top() < 10 && w->width() > 200)
            caption = w;
    }
    ASSERT_NE(caption, nullptr);
    QTest::mousePress(caption, Qt::LeftButton, Qt::NoModifier, QPoint(60, 8));
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 38), caption->mapToGlobal(QPointF(100, 38)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(caption, &move);
    QTest::mouseRelease(caption, Qt::LeftButton, Qt::NoModifier, QPoint(100, 38));
    EXPECT_EQ(InClient(*child), CRect(60, 50, 360, 250));

    // The right border, dragged 40 to the right.
    const QPoint border(298, 100);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, border);
    QMouseEvent resize(QEvent::MouseMove, QPointF(338, 100), widget->mapToGlobal(QPointF(338, 100)),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &resize);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(338, 100));
    EXPECT_EQ(InClient(*child), CRect(60, 50, 400, 250));
    // The view inside follows.
    CRect view;
    child->GetActiveView()->GetWindowRect(&view);
    CRect inner;
    child->GetClientRect(&inner);
    EXPECT_EQ(view.Width(), inner.Width());
}
} // namespace
} // namespace frame_test
