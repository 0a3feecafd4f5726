// The page view's painting, probed pixel by pixel: only the items that touch the visible and
// invalid part are drawn, a paint during the run cycle's redraw draws what the cycle collected
// and ends the page's redraw, the inverting overlays come and go without a trace, handles and
// frames have their shapes, the partial redraws copy exactly their rectangles, and page windows
// that cover each other draw only what shows.
#include "tests/korvo/screens/PageViewFixture.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"
#include "lang/Resource.h"

#include "platform/ui/GdiObject.h"

#include <functional>
#include <vector>

namespace page_view_test
{
namespace
{
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Every pixel the view shows, as the bytes of its picture.
std::vector<unsigned char> Pixels(CWnd* view)
{
    const std::string path = korvo::test::ProcessFolder() + "/pixels.png";
    EXPECT_TRUE(SaveWindowToPng(view->m_hWnd, SystemPath(path)));
    return korvo::test::ReadBytes(path);
}

int DrawsOf(COnePage* page, int item)
{
    return ShapeOf(page->GetItem(item))->draws;
}

class KorvolibViewDrawTest : public PageViewTest
{
protected:
    // Draws in the inverting mode with the view's pen, as the editor draws its overlays.
    void Overlay(CKorvolibView* view, const std::function<void(CDC&)>& draw)
    {
        CClientDC dc(view);
        const CPoint scroll = view->GetDeviceScrollPosition();
        if (view->m_bZoom)
            view->SetZoomMapping(&dc);
        dc.SetViewportOrg(-scroll.x, -scroll.y);
        dc.SelectObject(view->m_pPen);
        dc.SetROP2(R2_NOT);
        draw(dc);
    }

    void OpenTwoPageWindows();
    void Move(CKorvolibView* view, int x, int y);
    CKorvolibView* lower = nullptr;
    CKorvolibView* upper = nullptr;
};

TEST_F(KorvolibViewDrawTest, OnlyItemsTouchingTheVisibleAndInvalidPartAreDrawn)
{
    COnePage* page = doc.AddPage("P", RECT{0, 0, 1000, 1000});
    page->AddItem(MakeItem(RECT{10, 10, 50, 50}));
    page->AddItem(MakeItem(RECT{100, 10, 140, 50}));
    page->AddItem(MakeItem(RECT{200, 10, 240, 50}));
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    Paint(view);
    for (int i = 0; i < 3; ++i)
        ShapeOf(page->GetItem(i))->draws = 0;

    // Touching edges count: the invalid rectangle ends where the second item begins.
    const RECT around{60, 20, 100, 30};
    view->InvalidateRect(&around, TRUE);
    Paint(view);
    EXPECT_EQ(DrawsOf(page, 0), 0);
    EXPECT_EQ(DrawsOf(page, 1), 1);
    EXPECT_EQ(DrawsOf(page, 2), 0);
    EXPECT_EQ(CRect(view->m_rcUpdate), CRect(around));

    // Scrolled and zoomed, the invalid part is taken to page units first.
    view->m_bZoom = TRUE;
    view->m_fZoom = 2.0f;
    view->UpdateZoom(nullptr, 0.0f);
    view->ScrollToPosition(CPoint(100, 0));
    Paint(view);
    for (int i = 0; i < 3; ++i)
        ShapeOf(page->GetItem(i))->draws = 0;
    const RECT third{320, 40, 330, 50}; // view 420..430 = page 210..215
    view->InvalidateRect(&third, TRUE);
    Paint(view);
    EXPECT_EQ(DrawsOf(page, 0), 0);
    EXPECT_EQ(DrawsOf(page, 1), 0);
    EXPECT_EQ(DrawsOf(page, 2), 1);
    EXPECT_EQ(ShapeOf(page->GetItem(2))->lastZoom, 2.0f);
    EXPECT_FALSE(ShapeOf(page->GetItem(2))->hadScroll);

    // The covered part is not drawn, and a wholly covered view draws no item at all, only the
    // overlay of its mode.
    view->m_bZoom = FALSE;
    view->UpdateZoom(nullptr, 0.0f);
    view->ScrollToPosition(CPoint(0, 0));
    view->m_rcVisible = RECT{0, 0, 90, 200};
    for (int i = 0; i < 3; ++i)
        ShapeOf(page->GetItem(i))->draws = 0;
    view->Invalidate(TRUE);
    Paint(view);
    EXPECT_EQ(DrawsOf(page, 0), 1);
    EXPECT_EQ(DrawsOf(page, 1), 0) << "beyond the visible part";
    view->m_bVisible = FALSE;
    view->m_rcSel = RECT{10, 10, 50, 50};
    view->m_bSelResizable = TRUE;
    view->m_nMode = CKorvolibView::kModeItemSelected;
    view->Invalidate(TRUE);
    Paint(view);
    EXPECT_EQ(DrawsOf(page, 0), 1);
    EXPECT_EQ(PixelAt(view, 30, 30), kWhite) << "the item was not drawn";
    EXPECT_EQ(PixelAt(view, 10, 10), kBlack) << "the frame's corner was";
}

// Invalid areas scattered over the page (the items of a spread selection) are drawn area by area:
// an item inside their bounding box but outside all of them is not drawn, an edge that touches
// one still counts, and zoom and scrolling map the areas first.
TEST_F(KorvolibViewDrawTest, BetweenScatteredInvalidAreasNoItemIsDrawn)
{
    COnePage* page = doc.AddPage("P", RECT{0, 0, 1000, 1000});
    page->AddItem(MakeItem(RECT{10, 10, 50, 50}));
    page->AddItem(MakeItem(RECT{100, 10, 140, 50}));
    page->AddItem(MakeItem(RECT{200, 10, 240, 50}));
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    struct Case
    {
        const char* what;
        float zoom; // 0: zoom off
        int scrollX;
        std::vector<RECT> invalid; // client pixels
        int draws[3];
    };
    const Case cases[] = {
        {"around the outer items", 0.0f, 0, {{20, 20, 30, 30}, {210, 20, 220, 30}}, {1, 0, 1}},
        {"one touching the middle item's edge", 0.0f, 0, {{60, 20, 100, 30}, {210, 20, 220, 30}}, {0, 1, 1}},
        {"one area alone", 0.0f, 0, {{20, 20, 220, 30}}, {1, 1, 1}},
        // Zoomed twice and scrolled by 100, the items are at client x -80..0, 100..180, 300..380.
        {"zoomed and scrolled, between the items",
         2.0f,
         100,
         {{10, 40, 20, 50}, {310, 40, 320, 50}},
         {0, 0, 1}},
        {"zoomed and scrolled, on the items", 2.0f, 100, {{110, 40, 120, 50}, {370, 40, 380, 50}}, {0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        view->m_bZoom = c.zoom > 0.0f ? TRUE : FALSE;
        if (view->m_bZoom)
            view->m_fZoom = c.zoom;
        view->UpdateZoom(nullptr, 0.0f);
        view->ScrollToPosition(CPoint(c.scrollX, 0));
        Paint(view);
        for (int i = 0; i < 3; ++i)
            ShapeOf(page->GetItem(i))->draws = 0;
        for (const RECT& r : c.invalid)
            view->InvalidateRect(&r, TRUE);
        Paint(view);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(DrawsOf(page, i), c.draws[i]) << "item " << i;
    }
}

TEST_F(KorvolibViewDrawTest, APaintDuringTheRunCyclesRedrawDrawsWhatTheCycleCollected)
{
    COnePage* page = doc.AddPage("P");
    page->AddItem(MakeItem(RECT{10, 10, 50, 50}));
    page->AddItem(MakeItem(RECT{200, 100, 240, 140}));
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    Paint(view);
    ShapeOf(page->GetItem(0))->draws = 0;
    ShapeOf(page->GetItem(1))->draws = 0;

    // The cycle collected the second item; the window itself needs the first one's corner.
    CRgn collected;
    collected.CreateRectRgn(210, 110, 220, 120);
    frameLink.paintClip = &collected;
    frameLink.redrawView = view;
    ShapeOf(page->GetItem(1))->m_colour = RGB(200, 0, 0);
    const RECT corner{15, 15, 20, 20};
    view->InvalidateRect(&corner, TRUE);
    Paint(view);
    EXPECT_EQ(frameLink.endRedraws, 1);
    EXPECT_EQ(DrawsOf(page, 0), 1);
    EXPECT_EQ(DrawsOf(page, 1), 1);
    EXPECT_EQ(CRect(view->m_rcUpdate), CRect(15, 15, 220, 120));
    // Drawn within the collected region only.
    EXPECT_EQ(PixelAt(view, 215, 115), RGB(200, 0, 0));
    EXPECT_EQ(PixelAt(view, 230, 130), RGB(0, 128, 0));

    // Another view's paint leaves the redraw alone.
    frameLink.redrawView = nullptr;
    view->Invalidate(TRUE);
    Paint(view);
    EXPECT_EQ(frameLink.endRedraws, 1);
    EXPECT_EQ(PixelAt(view, 230, 130), RGB(200, 0, 0));

    // While run mode is being started every paint is of the whole window.
    frameLink.paintClip = nullptr;
    ShapeOf(page->GetItem(0))->draws = 0;
    ShapeOf(page->GetItem(1))->draws = 0;
    GetMainFrameState().m_runStarting = 1;
    view->InvalidateRect(&corner, TRUE);
    Paint(view);
    GetMainFrameState().m_runStarting = 0;
    EXPECT_EQ(DrawsOf(page, 0), 1);
    EXPECT_EQ(DrawsOf(page, 1), 1);
}

TEST_F(KorvolibViewDrawTest, EveryOverlayDrawnTwiceLeavesThePictureAsItWas)
{
    COnePage* page = doc.AddPage("P", RECT{0, 0, 800, 600});
    page->AddItem(MakeItem(RECT{30, 30, 120, 90}, RGB(30, 90, 200)));
    page->AddItem(MakeItem(RECT{150, 40, 260, 160}, RGB(230, 180, 20)));
    page->AddItem(MakeLine(CPoint(20, 200), CPoint(300, 260), 3));
    CKorvolibView* view = Open(0, RECT{0, 0, 500, 400});
    ASSERT_NE(view, nullptr);
    view->m_selItems.Add(0);
    view->m_selItems.Add(1);
    view->m_selItems.Add(2);
    view->UpdateSelectionState(TRUE);
    view->m_ptLineStart = POINT{20, 200};
    view->m_ptLineEnd = POINT{300, 260};
    view->m_ptDrawStart = POINT{40, 100};
    view->m_ptDrawEnd = POINT{200, 140};
    for (const BOOL zoom : {FALSE, TRUE})
    {
        view->m_bZoom = zoom;
        view->m_fZoom = 1.5f;
        view->UpdateZoom(nullptr, 0.0f);
        view->ScrollToPosition(CPoint(0, 0));
        view->Invalidate(TRUE);
        Paint(view);
        const std::vector<unsigned char> before = Pixels(view);
        const struct
        {
            const char* name;
            std::function<void(CDC&)> draw;
        } overlays[] = {
            {"frame", [&](CDC& dc) { view->DrawSelectionFrame(&dc); }},
            {"fixed frame",
             [&](CDC& dc) {
                 view->m_bSelFixed = TRUE;
                 view->DrawSelectionFrame(&dc);
                 view->m_bSelFixed = FALSE;
             }},
            {"hollow handles",
             [&](CDC& dc) {
                 view->m_bSelResizable = FALSE;
                 view->DrawSelectionFrame(&dc);
                 view->m_bSelResizable = TRUE;
             }},
            {"line", [&](CDC& dc) { view->DrawLineSelection(&dc); }},
            {"marks", [&](CDC& dc) { view->DrawSelectionMarks(&dc); }},
            {"thick solid marks",
             [&](CDC& dc) {
                 frameLink.dotted = FALSE;
                 frameLink.thick = TRUE;
                 view->DrawSelectionMarks(&dc);
                 frameLink.dotted = TRUE;
                 frameLink.thick = FALSE;
             }},
        };
        for (const auto& overlay : overlays)
        {
            SCOPED_TRACE(testing::Message() << overlay.name << (zoom ? " zoomed" : ""));
            Overlay(view, overlay.draw);
            EXPECT_NE(Pixels(view), before) << "the overlay shows";
            Overlay(view, overlay.draw);
            EXPECT_EQ(Pixels(view), before);
        }
        // The overlays of the modes, drawn by the paint: the rubber band, the lines being drawn.
        for (int mode : {CKorvolibView::kModeRubberBand, CKorvolibView::kModeZoomRectangle,
                         CKorvolibView::kModeElbowDrawn, CKorvolibView::kModeLineDrawn,
                         CKorvolibView::kModeItemsSelected})
        {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (zoom ? " zoomed" : ""));
            view->m_rcTrack = RECT{300, 250, 60, 40};
            view->m_nMode = mode;
            view->Invalidate(TRUE);
            Paint(view);
            const std::vector<unsigned char> shown = Pixels(view);
            EXPECT_NE(shown, before);
            // The editor takes the overlay away by drawing it once more over the picture.
            CClientDC dc(view);
            view->OnPrepareDC(&dc);
            if (zoom)
                view->SetZoomMapping(&dc);
            view->m_rcUpdate = RECT{0, 0, 0, 0};
            view->OnDraw(&dc);
            EXPECT_EQ(Pixels(view), before);
        }
        view->m_nMode = CKorvolibView::kModeIdle;
    }
}

TEST_F(KorvolibViewDrawTest, HandlesAreFilledSquaresHollowSquaresOrCrossesAndSmallFramesHaveFour)
{
    doc.AddPage("P");
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    // A corner handle at (45, 45), the top middle one at (53, 45).
    const struct
    {
        int size;
        BOOL resizable;
        BOOL fixed;
        bool middle;
        std::vector<std::pair<POINT, COLORREF>> probes;
    } cases[] = {
        {10, TRUE, FALSE, false, {{{47, 47}, kBlack}, {{55, 47}, kWhite}, {{49, 49}, kBlack}}},
        {11, TRUE, FALSE, true, {{{47, 47}, kBlack}, {{55, 47}, kBlack}, {{53, 45}, kBlack}}},
        // Hollow: the outline through (45,45) and (49,49), its inside left alone.
        {11,
         FALSE,
         FALSE,
         true,
         {{{47, 45}, kBlack}, {{49, 47}, kBlack}, {{47, 47}, kWhite}, {{55, 45}, kBlack}}},
        // Crosses: two diagonals, which meet (and cancel) in the middle.
        {11,
         TRUE,
         TRUE,
         true,
         {{{46, 46}, kBlack}, {{46, 48}, kBlack}, {{47, 47}, kWhite}, {{45, 47}, kWhite}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " resizable " << c.resizable << " fixed " << c.fixed);
        view->m_nMode = CKorvolibView::kModeItemSelected;
        view->m_rcSel = RECT{50, 50, 50 + c.size, 50 + c.size};
        view->m_bSelResizable = c.resizable;
        view->m_bSelFixed = c.fixed;
        view->Invalidate(TRUE);
        Paint(view);
        for (const auto& [point, colour] : c.probes)
            EXPECT_EQ(PixelAt(view, point.x, point.y), colour) << point.x << "," << point.y;
        // Eight handles or four: the left middle one at (45, my).
        const int my = 50 + c.size / 2 - 2;
        EXPECT_EQ(PixelAt(view, 46, my + 1) == kBlack || PixelAt(view, 47, my) == kBlack, c.middle);
        // The outline's right and bottom edges are one pixel inside.
        EXPECT_EQ(PixelAt(view, 50 + c.size - 1, 52), kBlack);
        EXPECT_EQ(PixelAt(view, 50 + c.size, 52), kWhite);
        EXPECT_EQ(PixelAt(view, 52, 50 + c.size - 1), kBlack);
        EXPECT_EQ(PixelAt(view, 52, 50 + c.size), kWhite);
    }
    KeepPicture(view, "page_view_handles.png");
}

TEST_F(KorvolibViewDrawTest, ARubberBandDraggedFromTheBottomRightIsNormalisedAndOnePixelLarger)
{
    doc.AddPage("P");
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    // The pointer is now at the top left, the press was at the bottom right.
    view->m_rcTrack = RECT{20, 10, 80, 60};
    std::swap(view->m_rcTrack.left, view->m_rcTrack.right);
    std::swap(view->m_rcTrack.top, view->m_rcTrack.bottom);
    view->m_nMode = CKorvolibView::kModeRubberBand;
    view->Invalidate(TRUE);
    Paint(view);
    auto blackIn = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (PixelAt(view, x, y) == kBlack)
                    return true;
        return false;
    };
    EXPECT_EQ(PixelAt(view, 20, 10), kBlack);
    EXPECT_TRUE(blackIn(80, 10, 80, 60)) << "right edge at the larger x";
    EXPECT_TRUE(blackIn(20, 60, 80, 60)) << "bottom edge at the larger y";
    EXPECT_FALSE(blackIn(81, 9, 81, 62));
    EXPECT_FALSE(blackIn(19, 61, 82, 61));
    EXPECT_FALSE(blackIn(19, 9, 19, 62));
    EXPECT_FALSE(blackIn(21, 11, 79, 59)) << "inside";
}

TEST_F(KorvolibViewDrawTest, APartialRedrawCopiesItsRectangleInViewPixels)
{
    COnePage* page = doc.AddPage("P", RECT{0, 0, 1000, 1000});
    page->AddItem(MakeItem(RECT{10, 10, 50, 50}, RGB(0, 128, 0)));
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    view->m_redrawItems.Add(0);
    ASSERT_TRUE(frameLink.CreateOffscreenBuffer(nullptr, 200, 200));
    const struct
    {
        float zoom;
        POINT scroll;
        RECT redrawn; // client pixels
    } cases[] = {
        {1.0f, {0, 0}, {20, 20, 30, 30}},
        {2.0f, {0, 0}, {40, 40, 60, 60}},
        {2.0f, {30, 35}, {10, 5, 30, 25}},
    };
    COLORREF colour = RGB(0, 128, 0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zoom);
        view->m_bZoom = c.zoom != 1.0f;
        view->m_fZoom = c.zoom;
        view->UpdateZoom(nullptr, 0.0f);
        view->ScrollToPosition(c.scroll);
        view->Invalidate(TRUE);
        Paint(view);
        const COLORREF old = colour;
        colour = colour == RGB(0, 128, 0) ? RGB(220, 0, 220) : RGB(0, 128, 0);
        ShapeOf(page->GetItem(0))->m_colour = colour;
        const RECT pageRect{20, 20, 30, 30};
        const CPoint scroll = view->GetDeviceScrollPosition();
        {
            CClientDC dc(view);
            dc.SetViewportOrg(-scroll.x, -scroll.y);
            view->RedrawItemsOffscreen(&dc, &scroll, &pageRect);
        }
        const CRect r(c.redrawn);
        EXPECT_EQ(PixelAt(view, r.left, r.top), colour);
        EXPECT_EQ(PixelAt(view, r.right - 1, r.bottom - 1), colour);
        EXPECT_EQ(PixelAt(view, r.right, r.bottom - 1), old);
        EXPECT_EQ(PixelAt(view, r.right - 1, r.bottom), old);
        EXPECT_EQ(PixelAt(view, r.left - 1, r.top), old);
        EXPECT_EQ(PixelAt(view, r.left, r.top - 1), old);
    }
}

TEST_F(KorvolibViewDrawTest, AMovedObjectIsRepaintedRectangleByRectangle)
{
    COnePage* page = doc.AddPage("P", RECT{0, 0, 600, 400});
    COneItem* item = MakeItem(RECT{100, 100, 200, 160}, RGB(0, 128, 0));
    page->AddItem(MakeItem(RECT{0, 0, 40, 40}));
    page->AddItem(item);
    CKorvolibView* view = Open(0);
    ASSERT_NE(view, nullptr);
    Paint(view);
    view->m_redrawItems.Add(0);
    view->m_redrawItems.Add(1);
    view->m_nOperItem = 1;
    ASSERT_TRUE(frameLink.CreateOffscreenBuffer(nullptr, 300, 300));
    CRgn collected;
    collected.CreateRectRgn(0, 0, 1, 1);
    frameLink.paintClip = &collected;
    ShapeOf(item)->m_colour = RGB(200, 0, 0);
    const POINT origin{100, 100};
    const RECT clear{100, 100, 200, 160};
    const RECT missing{CKorvolibView::kNoRect, 0, 0, 0};
    const RECT first{0, 0, 20, 20};    // page 100..120
    const RECT second{50, 30, 70, 50}; // page 150..170, 130..150
    const RECT extra{80, 0, 90, 10};   // page 180..190, 100..110
    const CPoint scroll = view->GetDeviceScrollPosition();
    auto redraw = [&](const RECT& one, const RECT& two, const RECT* more, BOOL secondPass) {
        CClientDC dc(view);
        dc.SetViewportOrg(-scroll.x, -scroll.y);
        view->RedrawMovedOffscreen(&dc, &scroll, &origin, &clear, &one, &two, more, secondPass);
    };

    // No first rectangle, no second pass: nothing is repainted.
    redraw(missing, second, nullptr, FALSE);
    EXPECT_EQ(PixelAt(view, 105, 105), RGB(0, 128, 0));
    EXPECT_EQ(PixelAt(view, 160, 140), RGB(0, 128, 0));
    EXPECT_TRUE(frameLink.clipHistory.empty());
    // The second pass alone.
    redraw(missing, second, nullptr, TRUE);
    EXPECT_EQ(PixelAt(view, 105, 105), RGB(0, 128, 0));
    EXPECT_EQ(PixelAt(view, 160, 140), RGB(200, 0, 0));
    EXPECT_EQ(PixelAt(view, 171, 140), RGB(0, 128, 0));
    // The first rectangle with the extra one.
    redraw(first, second, &extra, FALSE);
    EXPECT_EQ(PixelAt(view, 105, 105), RGB(200, 0, 0));
    EXPECT_EQ(PixelAt(view, 119, 119), RGB(200, 0, 0));
    EXPECT_EQ(PixelAt(view, 120, 119), RGB(0, 128, 0));
    EXPECT_EQ(PixelAt(view, 185, 105), RGB(200, 0, 0));
    EXPECT_EQ(PixelAt(view, 185, 111), RGB(0, 128, 0));
    // The paint region designates the pass's own region while it draws, then the collected one
    // again; the operated item learns the buffer's origin, the others nothing.
    ASSERT_EQ(frameLink.clipHistory.size(), 4u);
    EXPECT_NE(frameLink.clipHistory[0], &collected);
    EXPECT_EQ(frameLink.clipHistory[1], &collected);
    EXPECT_EQ(frameLink.paintClip, &collected);
    EXPECT_TRUE(ShapeOf(item)->hadScroll);
    EXPECT_EQ(CPoint(ShapeOf(item)->lastScroll), CPoint(100, 100));
    EXPECT_FALSE(ShapeOf(page->GetItem(0))->hadScroll);
}

// ---- Page windows over each other ----

// Two page windows, the upper one over the lower one's bottom-right part.
void KorvolibViewDrawTest::OpenTwoPageWindows()
{
    for (const char* name : {"Lower", "Upper"})
    {
        COnePage* page = doc.AddPage(name);
        page->AddItem(MakeItem(RECT{10, 10, 60, 60}, RGB(0, 128, 0)));
        page->AddItem(MakeItem(RECT{200, 150, 260, 210}, RGB(0, 0, 200)));
    }
    lower = Open(0, RECT{0, 0, 420, 340});
    upper = Open(1, RECT{200, 150, 620, 490});
}

void KorvolibViewDrawTest::Move(CKorvolibView* view, int x, int y)
{
    FrameOf(view)->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    AfxPumpWaitingMessages();
}

TEST_F(KorvolibViewDrawTest, ACoveredViewDrawsOnlyWhatShows)
{
    OpenTwoPageWindows();
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_TRUE(upper->m_bVisible);
    CRect client;
    upper->GetClientRect(&client);
    EXPECT_EQ(CRect(upper->m_rcVisible), client);
    // The lower window shows above and left of the upper one.
    ASSERT_TRUE(lower->m_bVisible);
    CRect upperWindow;
    FrameOf(upper)->GetWindowRect(&upperWindow);
    lower->ScreenToClient(&upperWindow);
    lower->GetClientRect(&client);
    EXPECT_EQ(CRect(lower->m_rcVisible), client) << "the bounding box of an L-shaped part";

    // Wholly covered: no item of the lower page is drawn.
    Move(upper, 0, 0);
    EXPECT_FALSE(lower->m_bVisible);
    EXPECT_TRUE(upper->m_bVisible);
    COnePage* lowerPage = doc.Page(0);
    ShapeOf(lowerPage->GetItem(0))->draws = 0;
    lower->Invalidate(TRUE);
    Paint(lower);
    EXPECT_EQ(DrawsOf(lowerPage, 0), 0);

    // Moved half away: the lower window's uncovered part is its right-hand strip, and what was
    // covered is painted again.
    ShapeOf(lowerPage->GetItem(1))->draws = 0;
    FrameOf(upper)->SetWindowPos(nullptr, 0, 0, 200, 340, SWP_NOMOVE | SWP_NOZORDER);
    AfxPumpWaitingMessages();
    ASSERT_TRUE(lower->m_bVisible);
    CRect upperNow;
    FrameOf(upper)->GetWindowRect(&upperNow);
    lower->ScreenToClient(&upperNow);
    EXPECT_EQ(lower->m_rcVisible.left, upperNow.right);
    Paint(lower);
    EXPECT_EQ(DrawsOf(lowerPage, 0), 0) << "the first item is still covered";
    EXPECT_EQ(DrawsOf(lowerPage, 1), 1);
    KeepPicture(main, "page_windows_covered.png");
}

TEST_F(KorvolibViewDrawTest, AMinimisedWindowShowsNothingAndCoversNothing)
{
    OpenTwoPageWindows();
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    Move(upper, 0, 0);
    ASSERT_FALSE(lower->m_bVisible);
    FrameOf(upper)->ShowWindow(SW_MINIMIZE);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(upper->m_bVisible);
    EXPECT_TRUE(lower->m_bVisible);
    CRect client;
    lower->GetClientRect(&client);
    EXPECT_EQ(CRect(lower->m_rcVisible), client);
    Paint(lower);
    EXPECT_EQ(PixelAt(lower, 30, 30), RGB(0, 128, 0));
}

TEST_F(KorvolibViewDrawTest, BringingAWindowToTheTopUpdatesBoth)
{
    OpenTwoPageWindows();
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    Move(upper, 0, 0);
    ASSERT_FALSE(lower->m_bVisible);
    main->MDIActivate(FrameOf(lower));
    AfxPumpWaitingMessages();
    EXPECT_TRUE(lower->m_bVisible);
    EXPECT_FALSE(upper->m_bVisible) << "now wholly under the other";
    Paint(lower);
    EXPECT_EQ(PixelAt(lower, 30, 30), RGB(0, 128, 0));
}
} // namespace
} // namespace page_view_test
