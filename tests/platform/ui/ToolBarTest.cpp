// Tool bars: buttons in the order of their ids with the images of the strip, separators,
// check buttons, tool tips from the commands' prompts, the buttons as drawn (enabled in
// colour, disabled etched), and the layout along a side edge.
#include "platform/ui/ToolBar.h"

#include "platform/ui/DC.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"
#include "tests/platform/ui/FrameTestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <set>

namespace frame_test
{
namespace
{
TEST(ToolBarTest, ButtonsFollowTheIdsWithTheStripsImages)
{
    TestApplication test;
    CToolBar& bar = test.frame->m_wndToolBar;
    ASSERT_EQ(bar.GetCount(), 32);
    UINT id = 0;
    UINT style = 0;
    int image = -1;
    bar.GetButtonInfo(0, id, style, image);
    EXPECT_EQ(id, static_cast<UINT>(ID_FILE_OPEN));
    EXPECT_EQ(image, 0);
    bar.GetButtonInfo(2, id, style, image);
    EXPECT_EQ(style, TBBS_SEPARATOR);
    bar.GetButtonInfo(3, id, style, image);
    EXPECT_EQ(id, static_cast<UINT>(ID_APP_EXIT));
    EXPECT_EQ(image, 2);
    EXPECT_EQ(bar.CommandToIndex(ID_CONTEXT_HELP), 31);
    EXPECT_EQ(bar.CommandToIndex(4711), -1);
    // Buttons of 23 x 22, separators of 8, in one row.
    RECT first;
    RECT second;
    RECT afterSeparator;
    bar.GetItemRect(0, &first);
    bar.GetItemRect(1, &second);
    bar.GetItemRect(3, &afterSeparator);
    EXPECT_EQ(CRect(first).Size(), CSize(23, 22));
    EXPECT_EQ(second.left, first.right);
    EXPECT_EQ(afterSeparator.left, second.right + 8);
    EXPECT_EQ(bar.HitTest(CPoint(first.left + 3, first.top + 3)), 0);
    EXPECT_EQ(bar.HitTest(CPoint(second.right + 2, second.top + 3)), -1);

    // A separator made a button and back.
    bar.SetButtonInfo(2, 0x9000, TBBS_BUTTON, 5);
    bar.GetButtonInfo(2, id, style, image);
    EXPECT_EQ(id, 0x9000u);
    EXPECT_EQ(image, 5);
    bar.GetItemRect(3, &afterSeparator);
    EXPECT_EQ(afterSeparator.left, second.right + 23);
    bar.SetButtonInfo(2, ID_SEPARATOR, TBBS_SEPARATOR, 12);
    bar.GetItemRect(3, &afterSeparator);
    EXPECT_EQ(afterSeparator.left, second.right + 12);
}

TEST(ToolBarTest, EnabledButtonsShowInColourAndDisabledOnesEtched)
{
    TestApplication test;
    test.NewDrawing();
    CToolBar& bar = test.frame->m_wndToolBar;
    bar.UpdateWindow();
    RECT open;
    RECT exit;
    bar.GetItemRect(bar.CommandToIndex(ID_FILE_OPEN), &open);
    bar.GetItemRect(bar.CommandToIndex(ID_APP_EXIT), &exit);
    EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_FILE_OPEN)) & TBBS_DISABLED, 0u);
    EXPECT_NE(bar.GetButtonStyle(bar.CommandToIndex(ID_APP_EXIT)) & TBBS_DISABLED, 0u);
    CClientDC dc(&bar);
    auto colours = [&dc](const RECT& r) {
        std::set<COLORREF> seen;
        for (int y = r.top + 3; y < r.bottom - 3; ++y)
        {
            for (int x = r.left + 3; x < r.right - 3; ++x)
                seen.insert(dc.GetPixel(x, y));
        }
        return seen;
    };
    const std::set<COLORREF> enabled = colours(open);
    const std::set<COLORREF> disabled = colours(exit);
    // The enabled image has its colours; the disabled one only face, shadow and highlight.
    EXPECT_GT(enabled.size(), 3u);
    for (COLORREF colour : disabled)
        EXPECT_TRUE(colour == RGB(192, 192, 192) || colour == RGB(128, 128, 128) ||
                    colour == RGB(255, 255, 255))
            << std::hex << colour;
}

TEST(ToolBarTest, CheckButtonsAndToolTips)
{
    TestApplication test;
    CDrawingDoc* drawing = test.NewDrawing();
    CToolBar& bar = test.frame->m_wndShapeBar;
    // The grid command's update handler checks its button.
    bar.SetButtonInfo(2, ID_TEST_GRID, TBBS_CHECKBOX, 1);
    test.Settle();
    EXPECT_NE(bar.GetButtonStyle(2) & TBBS_CHECKED, 0u);
    drawing->m_grid = false;
    test.Settle();
    EXPECT_EQ(bar.GetButtonStyle(2) & TBBS_CHECKED, 0u);

    // The tool tip is the prompt's part after "\n".
    RECT grid;
    bar.GetItemRect(2, &grid);
    QWidget* widget = korvo::ui::FindWindowRecord(bar.m_hWnd)->widget;
    const QPoint at(grid.left + 5, grid.top + 5);
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Grid"));
    QToolTip::hideText();
}

TEST(ToolBarTest, DockedAtASideTheButtonsStandInAColumn)
{
    TestApplication test;
    CToolBar& bar = test.frame->m_wndShapeBar;
    test.frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    test.Settle();
    EXPECT_FALSE(bar.IsHorz());
    CRect rect;
    bar.GetWindowRect(&rect);
    EXPECT_GT(rect.Height(), rect.Width());
    RECT first;
    RECT second;
    bar.GetItemRect(0, &first);
    bar.GetItemRect(2, &second);
    EXPECT_EQ(first.left, second.left);
    EXPECT_GT(second.top, first.bottom);
    // The MDI client starts right of the bar.
    CRect client;
    ::GetWindowRect(test.frame->m_hWndMDIClient, &client);
    EXPECT_GE(client.left, rect.right);
}
} // namespace
} // namespace frame_test
