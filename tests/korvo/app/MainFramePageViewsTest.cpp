// The main window and its page windows, as the program runs them: the hand-shake between a
// page view's paint and the run cycle's redraw of the open pages, the off-screen buffer of the
// views' partial redraws, the status bar and options the views read, and a picture of the
// main window with two page windows.
#include "korvo/app/KorvolibApp.h"

#include "korvo/app/MainFrame.h"
#include "korvo/app/ShellSeams.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/screens/KorvoMDIChildWnd.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/korvo/app/QuietServices.h"
#include "tests/support/FreshInstallation.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace
{
// A page object: a filled, outlined rectangle with its item's name in it, as the bench objects
// of the page views draw themselves.
class CLabelledBox : public CKisRect
{
public:
    // The rectangle is relative to the item that holds the box, and Draw shifts it to its place.
    // The colour stays a public member so that a test can change it after a paint and tell from
    // the pixels whether the box was drawn again.
    CLabelledBox(RECT rect, COLORREF colour) : m_colour(colour) { m_rect = rect; }
    // Only the origin is used to place the box. The second point and the scale are ignored, so the
    // drawing is in whatever units the device context has on arrival.
    void Draw(CDC* dc, const POINT* origin, const POINT*, float) override
    {
        CRect r(m_rect);
        r.OffsetRect(*origin);
        CBrush brush;
        brush.CreateSolidBrush(m_colour);
        CBrush* previousBrush = dc->SelectObject(&brush);
        dc->Rectangle(&r);
        // The former brush goes back before the local one is destroyed at the end of the function,
        // because a GDI brush must not be deleted while it is selected.
        dc->SelectObject(previousBrush);
        dc->SetBkMode(TRANSPARENT);
        dc->DrawText(label, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    CString label;
    COLORREF m_colour;
};

// A dynamic box whose shown value changes when the test says so.
class CChangingBox : public CLabelledBox
{
public:
    using CLabelledBox::CLabelledBox;
    BOOL IsDynamic() override { return TRUE; }
    // Reading the change also clears it, so one setting of m_changed is reported by exactly one
    // call. A second call returns FALSE until the test sets the flag again.
    BOOL Refresh() override
    {
        const BOOL changed = m_changed;
        m_changed = FALSE;
        return changed;
    }
    BOOL m_changed = FALSE;
};

// The item's rectangle is in page coordinates, the box's in coordinates of the item. For {20, 20,
// 80, 60} the box gets {0, 0, 60, 40}, and the origin passed to Draw brings it back to 20, 20. The
// item is added straight to the page, so a view that is already open has to be rebound and
// repainted by the caller.
COneItem* AddBox(COnePage* page, RECT rect, COLORREF colour, const char* label)
{
    auto* item = new COneItem;
    item->m_strName = label;
    item->m_rect = rect;
    auto* box = new CLabelledBox(RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top}, colour);
    box->label = label;
    item->AddObject(box);
    page->AddItem(item);
    return item;
}

// The line is itself the page item, with no object inside it. The width is narrowed to a BYTE, so
// only 0 to 255 survive the cast.
CCaraGl* AddLine(COnePage* page, POINT from, POINT to, int width, COLORREF colour)
{
    auto* line = new CCaraGl;
    line->m_nWidth = static_cast<BYTE>(width);
    line->m_crLine = colour;
    line->SetEndPoints(CPoint(from), CPoint(to));
    page->AddItem(line);
    return line;
}

class MainFramePageViewsTest : public ::testing::Test
{
protected:
    // The order matters: the folders exist, and the quiet services and the message box hook are in
    // place, before the application is created. Start-up therefore meets the substitutes, and a
    // message box is answered with OK instead of waiting for a user.
    void SetUp() override
    {
        korvo::test::StartFromFreshInstallation();
        std::filesystem::create_directories(HostPath(GetDefaultProgramFolder().GetString()));
        installedShellServices.emplace(&shellServices);
        installedServices.emplace(&services);
        SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
        app = std::make_unique<CKorvolibApp>();
        ASSERT_TRUE(app->InitInstance());
        frame = app->GetMainFrame();
        frame->SetWindowPos(nullptr, 0, 0, 1100, 760, SWP_NOZORDER);
        AfxPumpWaitingMessages();
        project = dynamic_cast<CKorvolibDoc*>(app->GetProjectDocument());
        ASSERT_NE(project, nullptr);
    }

    // This also runs when an assertion in SetUp fails, so the application and the frame may still
    // be null. The window is closed while the application and the installed services still exist.
    // The services are withdrawn only after the application is gone.
    void TearDown() override
    {
        if (app)
        {
            if (frame && ::IsWindow(frame->m_hWnd))
                frame->SendMessage(WM_CLOSE, 0, 0);
            AfxPumpWaitingMessages();
            MSG msg;
            // A WM_QUIT left in the thread's queue would end the message loop of the next test in
            // the same process, so any that is pending is taken out here.
            while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            {}
            app->ExitInstance();
            app.reset();
        }
        installedServices.reset();
        installedShellServices.reset();
        SetMessageBoxHook({});
    }

    COnePage* Page(int index) const { return project->Content().GetPage(index); }
    // Gives null for a page without an open window, since a dynamic_cast of a null pointer is
    // null. The index itself must be that of an existing page.
    CKorvolibView* ViewOf(int index) const { return dynamic_cast<CKorvolibView*>(Page(index)->m_pView); }

    // Appends the page to the project's content without opening a window. The project starts with
    // one page, so the first page added here has index 1, and ViewOf finds nothing for it until
    // OpenPage has run.
    COnePage* AddPage(const char* name, RECT rect)
    {
        auto* page = new COnePage;
        page->m_strName = name;
        page->m_rcPage = rect;
        page->m_crBack = RGB(255, 255, 255);
        project->Content().m_pages.Add(page);
        return page;
    }

    // A page window as the open-page command opens one.
    CKorvolibView* OpenPage(int index)
    {
        // CreateNewFrame takes no page argument, so the page and the kind of window are noted in
        // the document beforehand. The result is looked up through the page, which also shows that
        // the new view has attached itself to it.
        project->m_nPageToOpen = static_cast<WORD>(index);
        project->m_bNextWindowMdi = TRUE;
        CFrameWnd* child = app->m_pProjectTemplate->CreateNewFrame(project, nullptr);
        if (!child)
            return nullptr;
        app->m_pProjectTemplate->InitialUpdateFrame(child, project, TRUE);
        AfxPumpWaitingMessages();
        return ViewOf(index);
    }

    // The service objects are declared before the scopes that install them, and the application
    // after both. Members are destroyed in reverse order, so nothing outlives what it was given to
    // use.
    korvo::test::QuietShellServices shellServices;
    std::optional<CSeam<ShellServices>::CScoped> installedShellServices;
    korvo::test::QuietRunServices services;
    std::optional<CSeam<RunServices>::CScoped> installedServices;
    std::unique_ptr<CKorvolibApp> app;
    CMainFrame* frame = nullptr;
    CKorvolibDoc* project = nullptr;
};

TEST_F(MainFramePageViewsTest, TheProjectsFirstPageOpensInAPageViewOfTheMainWindow)
{
    CKorvolibView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_pPage, Page(0));
    auto* child = dynamic_cast<CKorvoMDIChildWnd*>(view->GetParentFrame());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_pView, view);
    // The parent window of a page window is the MDI client, not the main frame itself.
    EXPECT_EQ(::GetParent(child->m_hWnd), frame->m_hWndMDIClient);
    CString title;
    child->GetWindowText(title);
    EXPECT_EQ(title, Page(0)->m_strName);
    EXPECT_EQ(CSeam<PageViewFrameLink>::Get(), static_cast<PageViewFrameLink*>(frame));
}

TEST_F(MainFramePageViewsTest, TheRunCycleNamesTheViewOfThePageItHasCollectedChangesFor)
{
    CKorvolibView* first = ViewOf(0);
    AddPage("Second", RECT{0, 0, 300, 200});
    CKorvolibView* second = OpenPage(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // A view is named only when three things hold: the cycle is in its redraw state, the page is
    // dirty and the index is that of a page. Each condition is broken alone below, with the others
    // restored, so that a null result has one cause.
    frame->m_runCycleState = CMainFrame::kCycleRedraw;
    frame->m_redrawPageIndex = 1;
    frame->m_pageDirty = TRUE;
    EXPECT_EQ(frame->GetRedrawView(), second);
    frame->m_pageDirty = FALSE;
    EXPECT_EQ(frame->GetRedrawView(), nullptr) << "nothing collected";
    frame->m_pageDirty = TRUE;
    frame->m_redrawPageIndex = 2;
    EXPECT_EQ(frame->GetRedrawView(), nullptr) << "past the last page";
    frame->m_redrawPageIndex = 1;
    frame->m_runCycleState = CMainFrame::kCycleScan;
    EXPECT_EQ(frame->GetRedrawView(), nullptr) << "not redrawing";

    // A restart concerns only the view of the page being redrawn.
    frame->m_runCycleState = CMainFrame::kCycleRedraw;
    // These values are the opposite of what the restart leaves behind, so each change is visible.
    // The call for the first view must leave them alone, because page 1 is the one being redrawn.
    frame->m_testPass = TRUE;
    frame->m_regionFresh = FALSE;
    frame->m_redrawItemIndex = 7;
    frame->RestartPageRedraw(first, FALSE);
    EXPECT_TRUE(frame->m_testPass);
    EXPECT_EQ(frame->m_redrawItemIndex, 7);
    frame->RestartPageRedraw(second, FALSE);
    EXPECT_FALSE(frame->m_testPass);
    EXPECT_TRUE(frame->m_regionFresh);
    EXPECT_EQ(frame->m_redrawItemIndex, 0);

    // Scrolling the view starts its page's test pass again, from outside every view.
    frame->m_redrawItemIndex = 3;
    // The test pass flag is FALSE and the item index 3 at this point, so both checks below can
    // only pass if the scroll message restarted the page.
    second->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_TRUE(frame->m_testPass);
    EXPECT_EQ(frame->m_redrawItemIndex, 0);
    CRect box;
    frame->m_redrawRegion.GetRgnBox(&box);
    // The region is a small rectangle at negative coordinates. It differs from the (-2, -2, -1,
    // -1) that a finished page leaves, so the box also tells the two resets apart.
    EXPECT_EQ(box, CRect(-3, -3, -1, -1));
}

TEST_F(MainFramePageViewsTest, APaintOfThePageBeingRedrawnEndsItsRedraw)
{
    COnePage* page = Page(0);
    page->m_crBack = RGB(255, 255, 255);
    COneItem* item = AddBox(page, RECT{20, 20, 80, 60}, RGB(0, 160, 0), "A");
    CKorvolibView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    view->RebindPage(FALSE);
    view->Invalidate(TRUE);
    // The green box has to be on the screen before the cycle's state is set up, or this first
    // paint would already be taken for the one under test.
    view->UpdateWindow();
    AfxPumpWaitingMessages();

    // After the test pass: the cycle collected the item's rectangle and would draw it next.
    item->m_nRunFlags = COneItem::kMarked;
    // Nothing is invalidated for the new colour, so the screen still shows green. Red can appear
    // only through a draw that happens after this line.
    static_cast<CLabelledBox*>(item->GetObject(0))->m_colour = RGB(200, 0, 0);
    frame->m_runCycleState = CMainFrame::kCycleRedraw;
    frame->m_redrawPageIndex = 0;
    frame->m_pageDirty = TRUE;
    frame->m_testPass = FALSE;
    frame->m_redrawRegion.SetRectRgn(20, 20, 80, 60);
    // Only a corner of 2 by 2 pixels is invalid, yet the pixel checked later, 50, 30, lies inside
    // the collected region. The paint therefore has to cover that region as well as the invalid
    // part.
    const RECT corner{0, 0, 2, 2};
    view->InvalidateRect(&corner, FALSE);
    view->UpdateWindow();
    AfxPumpWaitingMessages();
    {
        CClientDC dc(view);
        EXPECT_EQ(dc.GetPixel(50, 30) & 0xFFFFFF, RGB(200, 0, 0)) << "drawn by the paint";
    }
    // The page is finished: the cycle goes on to the next page, which is the last one.
    EXPECT_EQ(frame->m_redrawPageIndex, 1);
    EXPECT_TRUE(frame->m_testPass);
    // The project has a single page here, so index 1 has no page behind it and the cycle leaves
    // the redraw state, starting with event 0.
    EXPECT_EQ(frame->m_runCycleState, CMainFrame::kCycleEvents);
    EXPECT_EQ(frame->m_eventIndex, 0);
    EXPECT_EQ(item->m_nRunFlags & 0x02, 0x02) << "the mark it was drawn with";
    CRect box;
    frame->m_redrawRegion.GetRgnBox(&box);
    EXPECT_EQ(box, CRect(-2, -2, -1, -1));

    // In the test pass a paint only makes the page be tested again.
    frame->m_runCycleState = CMainFrame::kCycleRedraw;
    // The paint above moved the cycle on, so its whole state is set again. This time the test pass
    // is still running: the page index must stay, and what was collected so far is dropped by
    // clearing the dirty flag and asking for a fresh region.
    frame->m_redrawPageIndex = 0;
    frame->m_pageDirty = TRUE;
    frame->m_testPass = TRUE;
    frame->m_regionFresh = FALSE;
    view->InvalidateRect(&corner, FALSE);
    view->UpdateWindow();
    AfxPumpWaitingMessages();
    EXPECT_EQ(frame->m_redrawPageIndex, 0);
    EXPECT_FALSE(frame->m_pageDirty);
    EXPECT_TRUE(frame->m_regionFresh);
}

TEST_F(MainFramePageViewsTest, ClosingTheWindowOfThePageBeingRedrawnRestartsItsTestPass)
{
    AddPage("Second", RECT{0, 0, 300, 200});
    AddPage("Third", RECT{0, 0, 300, 200});
    CKorvolibView* second = OpenPage(1);
    ASSERT_NE(second, nullptr);
    frame->m_runCycleState = CMainFrame::kCycleRedraw;
    frame->m_redrawPageIndex = 1;
    frame->m_testPass = FALSE;
    frame->m_redrawItemIndex = 4;
    // Destroying the page window takes the view inside it along. The page must lose its pointer to
    // the view, or later lookups would reach a destroyed object.
    second->GetParentFrame()->DestroyWindow();
    AfxPumpWaitingMessages();
    EXPECT_TRUE(frame->m_testPass);
    EXPECT_EQ(frame->m_redrawItemIndex, 0);
    EXPECT_EQ(Page(1)->m_pView, nullptr);
    // Removing the last page pulls the cycle's page index back.
    frame->m_redrawPageIndex = 3;
    // With three pages, index 3 stands just past the end. Once page 2 is removed, two pages are
    // left and 2 is the position just past the end.
    project->RemovePage(Page(2));
    EXPECT_EQ(frame->m_redrawPageIndex, 2);
}

TEST_F(MainFramePageViewsTest, TheOffscreenBufferIsInColourAndNoLargerThanTheScreen)
{
    CKorvolibView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    CClientDC dc(view);
    // A width of zero is refused, and no buffer is left behind.
    EXPECT_FALSE(frame->CreateOffscreenBuffer(&dc, 0, 10));
    EXPECT_EQ(frame->GetOffscreenBuffer(), nullptr);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    for (CDC* format : {static_cast<CDC*>(&dc), static_cast<CDC*>(nullptr)})
    {
        // The width is cut to that of the screen, while the height of 40 is kept. The second round
        // asks for a buffer while the first still exists, and passes no device context to take the
        // format from.
        ASSERT_TRUE(frame->CreateOffscreenBuffer(format, screenWidth + 500, 40));
        CDC* buffer = frame->GetOffscreenBuffer();
        ASSERT_NE(buffer, nullptr);
        BITMAP info{};
        ASSERT_TRUE(buffer->GetCurrentBitmap()->GetBitmap(&info));
        EXPECT_EQ(info.bmWidth, screenWidth);
        EXPECT_EQ(info.bmHeight, 40);
        // A new memory device context holds a monochrome bitmap, and a buffer made compatible with
        // that would give back only black or white. Reading the same green back shows that the
        // buffer has colour.
        buffer->FillSolidRect(0, 0, 10, 10, RGB(10, 200, 30));
        EXPECT_EQ(buffer->GetPixel(5, 5) & 0xFFFFFF, RGB(10, 200, 30));
    }
    frame->DeleteOffscreenBuffer();
    EXPECT_EQ(frame->GetOffscreenBuffer(), nullptr);
    frame->DeleteOffscreenBuffer();
}

TEST_F(MainFramePageViewsTest, ViewsWriteTheStatusBarAndReadTheEditorsOptions)
{
    CKorvolibView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    // The status bar shows the position 3, 4 and a size that counts both edges: 13 - 3 + 1 = 11
    // and 24 - 4 + 1 = 21. Each number is padded to four characters.
    view->m_rcSel = RECT{3, 4, 13, 24};
    view->ShowFrameStatus();
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(1), "   3,   4");
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(2), "  11,  21");

    const struct
    {
        // The two rows flip entries 0, 1 and 3 and the describe value, and the expected answers
        // flip with them, so a getter with a constant answer would fail. Entry 2 is 1 in both
        // rows.
        WORD options[4];
        LONG describe;
        BOOL dotted;
        BOOL together;
        BOOL thick;
    } cases[] = {{{1, 1, 1, 0}, 0, TRUE, TRUE, FALSE}, {{0, 0, 1, 1}, 1, FALSE, FALSE, TRUE}};
    for (const auto& c : cases)
    {
        std::copy(std::begin(c.options), std::end(c.options), frame->m_pageViewOptions);
        frame->CMainFrameState::m_longOptions[10] = c.describe;
        EXPECT_EQ(frame->DrawsDottedMarks(), c.dotted);
        EXPECT_EQ(frame->ResizesItemsTogether(), c.together);
        EXPECT_EQ(frame->DrawsThickMarks(), c.thick);
        EXPECT_EQ(frame->DescribesClickedObject(), c.describe != 0);
    }
    EXPECT_EQ(frame->GetAutoRepeatInterval(), frame->m_keyRepeatInterval);
    SIZE size{};
    // Without the limit the call answers FALSE. With it, the largest size is the client area of
    // the MDI client window.
    EXPECT_FALSE(frame->GetPageWindowMaxSize(size));
    frame->m_limitPageWindowSize = TRUE;
    EXPECT_TRUE(frame->GetPageWindowMaxSize(size));
    CRect area;
    ::GetClientRect(frame->m_hWndMDIClient, &area);
    EXPECT_EQ(CSize(size), area.Size());
}

// The main window with two page windows side by side: one zoomed to 2.0 with a selected item,
// the other with a rubber band being dragged.
TEST_F(MainFramePageViewsTest, APictureOfTwoPageWindows)
{
    COnePage* plant = Page(0);
    plant->m_strName = "Boiler house";
    plant->m_rcPage = RECT{0, 0, 620, 360};
    plant->m_crBack = RGB(255, 255, 255);
    AddBox(plant, RECT{20, 20, 120, 70}, RGB(120, 180, 240), "Boiler 1");
    COneItem* selected = AddBox(plant, RECT{150, 30, 230, 90}, RGB(240, 200, 120), "Pump");
    AddLine(plant, CPoint(120, 45), CPoint(150, 45), 3, RGB(0, 0, 160));
    COnePage* tanks = AddPage("Tank farm", RECT{0, 0, 620, 360});
    AddBox(tanks, RECT{30, 40, 110, 160}, RGB(180, 220, 180), "Tank A");
    AddBox(tanks, RECT{140, 40, 220, 160}, RGB(180, 220, 180), "Tank B");
    AddBox(tanks, RECT{250, 40, 330, 160}, RGB(220, 180, 180), "Tank C");
    AddLine(tanks, CPoint(70, 160), CPoint(290, 160), 5, RGB(90, 90, 90));

    CKorvolibView* zoomed = ViewOf(0);
    ASSERT_NE(zoomed, nullptr);
    zoomed->RebindPage(FALSE);
    CKorvolibView* banded = OpenPage(1);
    ASSERT_NE(banded, nullptr);
    // Vertical tiling puts the windows side by side, so neither covers the pixels that are read
    // from the other.
    frame->MDITile(MDITILE_VERTICAL);
    AfxPumpWaitingMessages();

    zoomed->m_bZoom = TRUE;
    zoomed->m_fZoom = 2.0f;
    zoomed->UpdateZoom(nullptr, 0.0f);
    // The scroll comes after the zoom because its position is in zoomed pixels: page point x, y
    // then appears at 2x - 180, 2y - 20.
    zoomed->ScrollToPosition(CPoint(180, 20));
    // The pump was added second, so its item index is 1. The selection is built by hand, and its
    // index, rectangle and mode have to agree, as they would after a click.
    zoomed->m_selItems.Add(1);
    zoomed->m_rcSel = *selected->GetRect();
    zoomed->m_bSelResizable = TRUE;
    zoomed->m_nMode = CKorvolibView::kModeItemSelected;
    zoomed->Invalidate(TRUE);
    // Left and top are larger than right and bottom, as when the band is dragged up and to the
    // left. Normalised it runs from 120, 20 to 240, 190.
    banded->m_rcTrack = RECT{240, 190, 120, 20};
    banded->m_nMode = CKorvolibView::kModeRubberBand;
    banded->Invalidate(TRUE);
    AfxPumpWaitingMessages();

    {
        // The overlays invert what lies under them. The pump's top-left handle at zoom 2 (page
        // 145, 25 less the scroll 180, 20), the pump's face beside it as it was.
        CClientDC dc(zoomed);
        // This is page point 140, 20, in the empty gap between the boiler, which ends at 120, and
        // the pump, which starts at 150.
        const COLORREF background = dc.GetPixel(100, 20) & 0xFFFFFF;
        // The handle starts at 2 * 145 - 180 = 110 and 2 * 25 - 20 = 30, and the pump's own corner
        // is at 120, 40. The point 115, 35 is midway between them, over plain background.
        EXPECT_EQ(dc.GetPixel(115, 35) & 0xFFFFFF, background ^ 0xFFFFFF);
        EXPECT_EQ(dc.GetPixel(140, 60) & 0xFFFFFF, RGB(240, 200, 120));
        // The rubber band's top-left corner, normalised from the bottom right.
        CClientDC band(banded);
        // The comparison point lies three pixels outside the band's corner. Both points are over
        // empty page, since the first tank starts at y 40, so they differ only by the inversion.
        EXPECT_EQ(band.GetPixel(120, 20) & 0xFFFFFF, (band.GetPixel(117, 17) & 0xFFFFFF) ^ 0xFFFFFF);
    }
    const std::string path = korvo::test::NewTestFolder() + "/page_windows.png";
    ASSERT_TRUE(SaveWindowToPng(frame->m_hWnd, SystemPath(path)));
    EXPECT_GT(std::filesystem::file_size(path), 5000u);
    // An extra copy for viewing, made only when the variable is set. Its outcome does not decide
    // the test.
    if (const char* folder = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(frame->m_hWnd, SystemPath(std::string(folder) + "/page_windows.png"));
}
} // namespace

// The run cycle's redraw of an open page: the test pass collects the changed object, the next
// slice draws the items it touches off-screen and copies the region to the view in one blit;
// an object that did not change is not drawn again.
TEST_F(MainFramePageViewsTest, TheRunCycleDrawsAChangedObjectOffscreenAndCopiesItToItsView)
{
    COnePage* page = Page(0);
    page->m_crBack = RGB(255, 255, 255);
    auto* changing = new COneItem;
    changing->m_rect = RECT{20, 20, 80, 60};
    auto* box = new CChangingBox(RECT{0, 0, 60, 40}, RGB(0, 160, 0));
    changing->AddObject(box);
    // Only this item is marked dynamic here, and its object is the one that reports a change
    // through Refresh.
    changing->m_nRunFlags = COneItem::kDynamic;
    page->AddItem(changing);
    COneItem* still = AddBox(page, RECT{120, 20, 180, 60}, RGB(0, 0, 200), "S");
    CKorvolibView* view = ViewOf(0);
    ASSERT_NE(view, nullptr);
    view->RebindPage(FALSE);
    view->Invalidate(TRUE);
    view->UpdateWindow();
    AfxPumpWaitingMessages();

    // The cycle is placed by hand at the start of page 0's test pass, with no server connection
    // pending and no sleep, so that each direct call of OnRunCycle below does one known slice.
    frame->m_runFlag = 1;
    frame->m_serverConnectPending = 0;
    frame->m_sleepMs = 0;
    frame->m_runCycleState = CMainFrame::kCycleRedraw;
    frame->m_redrawPageIndex = 0;
    frame->m_redrawItemIndex = 0;
    frame->m_testPass = TRUE;
    frame->m_regionFresh = TRUE;
    box->m_colour = RGB(200, 0, 0);
    // The second box gets a new colour too, but nothing announces it. If the cycle drew this item
    // needlessly, the pixel at 150, 30 would turn yellow instead of staying blue.
    static_cast<CLabelledBox*>(still->GetObject(0))->m_colour = RGB(200, 200, 0);
    box->m_changed = TRUE;

    frame->OnRunCycle(); // the test pass
    EXPECT_FALSE(frame->m_testPass);
    EXPECT_TRUE(frame->m_pageDirty);
    // One changed item gives one collected rectangle. The test pass only gathers, so the view
    // still shows the old green.
    EXPECT_EQ(frame->m_regionCount, 1);
    {
        CClientDC dc(view);
        EXPECT_EQ(dc.GetPixel(50, 30) & 0xFFFFFF, RGB(0, 160, 0)) << "not drawn yet";
    }
    frame->OnRunCycle(); // the draw pass and the copy
    {
        CClientDC dc(view);
        EXPECT_EQ(dc.GetPixel(50, 30) & 0xFFFFFF, RGB(200, 0, 0));
        EXPECT_EQ(dc.GetPixel(150, 30) & 0xFFFFFF, RGB(0, 0, 200)) << "the unchanged item stays";
    }
    EXPECT_EQ(frame->m_runCycleState, CMainFrame::kCycleEvents);
    EXPECT_EQ(frame->m_redrawPageIndex, 1);
    korvo::test::SaveScreenshot(frame->m_hWnd, "run-cycle-redraw.png");
    // Run mode is switched off again before TearDown closes the main window.
    frame->m_runFlag = 0;
}
