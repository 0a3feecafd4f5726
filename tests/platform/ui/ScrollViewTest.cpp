// Scrolling views: the sizes in device units with their default steps, the bars shown only
// when the document is larger than the window, scrolling by lines, pages, the thumb and the
// wheel, positions kept inside the range, and the drawing context moved by the position, also
// in a mapping mode whose y axis points up.
#include "platform/ui/ScrollView.h"

#include "platform/ui/DC.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowScrollBars.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

namespace scroll_view_test
{
class CBoardView : public CScrollView
{
    DECLARE_DYNCREATE(CBoardView)
public:
    void OnDraw(CDC* dc) override
    {
        // A red square at the document's origin, blue 500 units further on.
        dc->FillSolidRect(CRect(0, 0, 100, 100), RGB(255, 255, 255));
        dc->FillSolidRect(CRect(0, 0, 20, 20), RGB(200, 0, 0));
        dc->FillSolidRect(CRect(500, 500, 520, 520), RGB(0, 0, 200));
    }
    void OnInitialUpdate() override
    {
        SetScrollSizes(MM_TEXT, CSize(1000, 800));
        CScrollView::OnInitialUpdate();
    }
};
IMPLEMENT_DYNCREATE(CBoardView, CScrollView)

class ScrollViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CBoardView);
        ASSERT_TRUE(m_frame->Create(nullptr, "board", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr,
                                    nullptr, 0, &context));
        m_frame->InitialUpdateFrame(nullptr, TRUE);
        m_view = static_cast<CBoardView*>(m_frame->GetActiveView());
        ASSERT_NE(m_view, nullptr);
        // A view of 400 x 300 pixels, bars included.
        CRect frameRect;
        m_frame->GetWindowRect(&frameRect);
        CRect client;
        m_frame->GetClientRect(&client);
        m_frame->SetWindowPos(nullptr, 0, 0, 400 + frameRect.Width() - client.Width(),
                              300 + frameRect.Height() - client.Height(), SWP_NOMOVE | SWP_NOZORDER);
        AfxPumpWaitingMessages();
    }
    void TearDown() override
    {
        if (::IsWindow(m_frame->m_hWnd))
            m_frame->DestroyWindow();
    }
    COLORREF Pixel(int x, int y)
    {
        m_view->UpdateWindow();
        CClientDC dc(m_view);
        return dc.GetPixel(x, y);
    }

    CWinApp m_app{"ScrollViewTest"};
    CFrameWnd* m_frame = nullptr;
    CBoardView* m_view = nullptr;
};

TEST_F(ScrollViewTest, TheSizesAreInDeviceUnitsWithDefaultSteps)
{
    int mode = 0;
    SIZE total;
    SIZE page;
    SIZE line;
    m_view->GetDeviceScrollSizes(mode, total, page, line);
    EXPECT_EQ(mode, MM_TEXT);
    EXPECT_EQ(CSize(total), CSize(1000, 800));
    EXPECT_EQ(CSize(page), CSize(100, 80));
    EXPECT_EQ(CSize(line), CSize(10, 8));
    // Both bars, with pages as large as the client area they leave.
    EXPECT_TRUE(m_view->GetStyle() & WS_HSCROLL);
    EXPECT_TRUE(m_view->GetStyle() & WS_VSCROLL);
    CRect client;
    m_view->GetClientRect(&client);
    EXPECT_EQ(client,
              CRect(0, 0, 400 - GetSystemMetrics(SM_CXVSCROLL), 300 - GetSystemMetrics(SM_CYHSCROLL)));
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(m_view->GetScrollInfo(SB_HORZ, &info));
    EXPECT_EQ(info.nMax, 999);
    EXPECT_EQ(static_cast<int>(info.nPage), client.Width());
    // A document that fits needs no bars.
    m_view->SetScrollSizes(MM_TEXT, CSize(100, 100));
    EXPECT_FALSE(m_view->GetStyle() & (WS_HSCROLL | WS_VSCROLL));
    m_view->GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 400, 300));
}

TEST_F(ScrollViewTest, ScrollingMovesTheDrawing)
{
    EXPECT_EQ(Pixel(5, 5), RGB(200, 0, 0));
    m_view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    m_view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    EXPECT_EQ(m_view->GetScrollPosition(), CPoint(100, 8));
    // The square moved out of view with the document.
    EXPECT_NE(Pixel(5, 5), RGB(200, 0, 0));
    m_view->ScrollToPosition(CPoint(10, 4));
    EXPECT_EQ(Pixel(5, 5), RGB(200, 0, 0));
    EXPECT_NE(Pixel(12, 5), RGB(200, 0, 0));
    m_view->ScrollToPosition(CPoint(490, 490));
    EXPECT_EQ(Pixel(15, 15), RGB(0, 0, 200));
    // Past the end: the last page.
    m_view->ScrollToPosition(CPoint(5000, 5000));
    const CPoint last = m_view->GetScrollPosition();
    CRect client;
    m_view->GetClientRect(&client);
    EXPECT_EQ(last, CPoint(1000 - client.Width(), 800 - client.Height()));
    EXPECT_FALSE(m_view->OnScrollBy(CSize(10, 10)));
    // The wheel scrolls three lines up.
    QTest::mouseMove(korvo::ui::FindWindowRecord(m_view->m_hWnd)->widget, QPoint(50, 50));
    m_view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(50, 50));
    EXPECT_EQ(m_view->GetScrollPosition(), CPoint(last.x, last.y - 24));
    // The top.
    m_view->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(m_view->GetScrollPosition().y, 0);
}

TEST_F(ScrollViewTest, TheThumbGivesTheWholePosition)
{
    m_view->SetScrollSizes(MM_TEXT, CSize(200000, 800));
    QScrollBar* horizontal = nullptr;
    for (QScrollBar* bar : korvo::ui::FindWindowRecord(m_view->m_hWnd)->widget->findChildren<QScrollBar*>())
    {
        if (bar->orientation() == Qt::Horizontal)
            horizontal = bar;
    }
    ASSERT_NE(horizontal, nullptr);
    horizontal->setSliderDown(true);
    horizontal->setSliderPosition(150000);
    // Past 16 bits, as the track position holds it.
    EXPECT_EQ(m_view->GetScrollPosition().x, 150000);
    horizontal->setSliderDown(false);
    EXPECT_EQ(m_view->GetScrollPosition().x, 150000);
}

TEST_F(ScrollViewTest, AMappingModeWithYUpScrollsInLogicalUnits)
{
    m_view->SetScrollSizes(MM_LOENGLISH, CSize(1000, 1000));
    int mode = 0;
    SIZE total;
    SIZE page;
    SIZE line;
    m_view->GetDeviceScrollSizes(mode, total, page, line);
    CClientDC screen(nullptr);
    const int dpi = screen.GetDeviceCaps(LOGPIXELSY);
    EXPECT_EQ(total.cy, dpi * 10);
    m_view->ScrollToPosition(CPoint(0, -200));
    EXPECT_EQ(m_view->GetDeviceScrollPosition().y, dpi * 2);
    EXPECT_EQ(m_view->GetScrollPosition(), CPoint(0, -200));
    // The context is set for the document: logical (0, -200) is the window's top left.
    CClientDC dc(m_view);
    m_view->OnPrepareDC(&dc);
    CPoint origin(0, -200);
    dc.LPtoDP(&origin);
    EXPECT_EQ(origin, CPoint(0, 0));
}
} // namespace scroll_view_test
