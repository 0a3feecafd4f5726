// Painting: WM_PAINT comes once for what was invalidated, when the queue has nothing else,
// and only to visible windows; the paint context is clipped to the update region; the
// background is erased with the class brush when asked for; contexts outside WM_PAINT draw
// at once; resizing keeps the pixels and paints what it uncovers; and a whole window with
// its children written to a PNG file.
#include "platform/ui/Paint.h"

#include "platform/base/File.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"
#include "tests/platform/ui/MessageLog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

namespace paint_test
{
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// Fills whatever it is asked to paint with one colour, and counts.
class CFillWnd : public CWnd
{
public:
    COLORREF colour = kGreen;
    int paints = 0;
    int erases = 0;
    RECT lastPaint{};
    BOOL lastErase = FALSE;
    bool validate = true;

protected:
    void OnPaint()
    {
        ++paints;
        if (!validate)
            return;
        CPaintDC dc(this);
        lastPaint = dc.m_ps.rcPaint;
        lastErase = dc.m_ps.fErase;
        CRect client;
        GetClientRect(&client);
        // Everything: the context keeps it to the update region.
        dc.FillSolidRect(&client, colour);
    }
    BOOL OnEraseBkgnd(CDC* dc)
    {
        ++erases;
        return CWnd::OnEraseBkgnd(dc);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFillWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

COLORREF PixelOf(CWnd& wnd, int x, int y)
{
    CClientDC dc(&wnd);
    return dc.GetPixel(x, y);
}

class PaintTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A class that erases to red, so erasing shows.
        static LPCSTR redClass = [] {
            static CBrush red(RGB(255, 0, 0));
            return AfxRegisterWndClass(CS_DBLCLKS, nullptr, static_cast<HBRUSH>(red.m_hObject));
        }();
        ASSERT_TRUE(window.CreateEx(0, redClass, "paint", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr));
    }
    void TearDown() override { window.DestroyWindow(); }

    CFillWnd window;
};

TEST_F(PaintTest, OnlyVisibleWindowsArePaintedAndOnlyOnce)
{
    AfxPumpWaitingMessages();
    EXPECT_EQ(window.paints, 0);
    window.ShowWindow(SW_SHOW);
    // Invalidated again while waiting: still one WM_PAINT for all of it.
    window.Invalidate();
    AfxPumpWaitingMessages();
    EXPECT_EQ(window.paints, 1);
    EXPECT_EQ(CRect(window.lastPaint), CRect(0, 0, 100, 80));
    EXPECT_EQ(PixelOf(window, 50, 40), kGreen);
    AfxPumpWaitingMessages();
    EXPECT_EQ(window.paints, 1);

    // Validated before the loop got to it: nothing to paint.
    window.Invalidate();
    window.ValidateRect(nullptr);
    AfxPumpWaitingMessages();
    EXPECT_EQ(window.paints, 1);

    // A handler that does not validate is not asked again and again.
    window.validate = false;
    window.Invalidate();
    AfxPumpWaitingMessages();
    EXPECT_EQ(window.paints, 2);
}

TEST_F(PaintTest, PaintingWaitsForPostedMessagesAndUpdateWindowDoesNot)
{
    window.ShowWindow(SW_SHOW);
    AfxPumpWaitingMessages();
    const int before = window.paints;
    window.Invalidate();
    window.PostMessage(WM_NULL);
    MSG msg;
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_NULL);
    // UpdateWindow paints now, ahead of the queue.
    window.UpdateWindow();
    EXPECT_EQ(window.paints, before + 1);
    AfxPumpWaitingMessages();
    EXPECT_EQ(window.paints, before + 1);
}

TEST_F(PaintTest, ThePaintContextIsClippedToTheUpdateRegionAndErasesFirst)
{
    window.ShowWindow(SW_SHOW);
    AfxPumpWaitingMessages();
    window.colour = kBlack;
    CRect part(10, 10, 30, 20);
    window.InvalidateRect(&part, FALSE);
    AfxPumpWaitingMessages();
    EXPECT_EQ(CRect(window.lastPaint), part);
    EXPECT_EQ(PixelOf(window, 10, 10), kBlack);
    EXPECT_EQ(PixelOf(window, 29, 19), kBlack);
    EXPECT_EQ(PixelOf(window, 30, 19), kGreen);
    EXPECT_EQ(PixelOf(window, 9, 10), kGreen);
    EXPECT_FALSE(window.lastErase);

    // With erasing: the class brush first (its handler passes it on), so fErase is clear.
    const int erasesBefore = window.erases;
    window.validate = false;
    window.InvalidateRect(&part, TRUE);
    AfxPumpWaitingMessages();
    EXPECT_EQ(window.erases, erasesBefore); // WM_ERASEBKGND comes with BeginPaint only
    window.validate = true;
    window.InvalidateRect(&part, TRUE);
    AfxPumpWaitingMessages();
    EXPECT_EQ(window.erases, erasesBefore + 1);
    EXPECT_FALSE(window.lastErase);

    // Erased but not painted over: the class brush shows.
    CRect other(50, 50, 60, 60);
    window.InvalidateRect(&other, TRUE);
    CRect box;
    EXPECT_TRUE(window.GetUpdateRect(&box, TRUE));
    EXPECT_EQ(box, other);
    EXPECT_EQ(PixelOf(window, 55, 55), RGB(255, 0, 0));
}

TEST_F(PaintTest, DrawingOutsidePaintShowsAtOnceAndXorTakesItBack)
{
    window.ShowWindow(SW_SHOW);
    AfxPumpWaitingMessages();
    {
        CClientDC dc(&window);
        CPen pen(PS_SOLID, 1, kWhite);
        CPen* old = dc.SelectObject(&pen);
        dc.SetROP2(R2_XORPEN);
        dc.MoveTo(0, 5);
        dc.LineTo(50, 5);
        dc.SelectObject(old);
    }
    const COLORREF xored = RGB(255, 255 - 160, 255);
    EXPECT_EQ(PixelOf(window, 20, 5), xored);
    EXPECT_EQ(PixelOf(window, 50, 5), kGreen); // a line's end point is not painted
    // No WM_PAINT for it: the image itself changed.
    const int paints = window.paints;
    AfxPumpWaitingMessages();
    EXPECT_EQ(window.paints, paints);
    {
        CClientDC dc(&window);
        CPen pen(PS_SOLID, 1, kWhite);
        dc.SelectObject(&pen);
        dc.SetROP2(R2_XORPEN);
        dc.MoveTo(0, 5);
        dc.LineTo(50, 5);
    }
    EXPECT_EQ(PixelOf(window, 20, 5), kGreen);
}

// What a context kept open draws reaches the screen when the loop runs, not only when the
// context goes: spots all over the window (more than a context gathers apart) show before
// it is released.
TEST_F(PaintTest, DrawingThroughAContextKeptOpenShowsOnTheScreenWhenTheLoopRuns)
{
    window.ShowWindow(SW_SHOW);
    AfxPumpWaitingMessages();
    korvo::ui::WindowRecord* record = korvo::ui::FindWindowRecord(window.m_hWnd);
    ASSERT_TRUE(record && record->widget);
    QWidget* top = record->widget->window();
    const QPoint client = record->widget->mapTo(top, korvo::ui::ClientOffset(*record));
    auto onScreen = [&](int x, int y) {
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(top->winId()).toImage();
        const QRgb pixel = screen.pixel(client + QPoint(x, y));
        return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
    };
    std::vector<POINT> spots;
    for (int i = 0; i < 12; ++i)
        spots.push_back(POINT{4 + (i % 4) * 30, 4 + (i / 4) * 28});
    ASSERT_EQ(onScreen(spots[5].x, spots[5].y), kGreen);
    CClientDC dc(&window);
    for (const POINT& spot : spots)
        dc.FillSolidRect(spot.x, spot.y, 3, 3, kBlack);
    AfxPumpWaitingMessages();
    for (const POINT& spot : spots)
    {
        SCOPED_TRACE(testing::Message() << spot.x << "," << spot.y);
        EXPECT_EQ(onScreen(spot.x + 1, spot.y + 1), kBlack);
    }
    EXPECT_EQ(onScreen(spots[0].x + 10, spots[0].y + 10), kGreen);
}

TEST_F(PaintTest, ResizingKeepsThePixelsAndPaintsWhatItUncovers)
{
    window.ShowWindow(SW_SHOW);
    AfxPumpWaitingMessages();
    window.colour = kBlack;
    window.MoveWindow(0, 0, 120, 90);
    CRect update;
    EXPECT_TRUE(window.GetUpdateRect(&update));
    EXPECT_EQ(update, CRect(0, 0, 120, 90)); // the bounding box of the two new strips
    EXPECT_EQ(PixelOf(window, 50, 40), kGreen);
    AfxPumpWaitingMessages();
    EXPECT_EQ(PixelOf(window, 50, 40), kGreen); // kept
    EXPECT_EQ(PixelOf(window, 110, 40), kBlack);
    EXPECT_EQ(PixelOf(window, 50, 85), kBlack);

    // A class that redraws on every resize has all of it painted again.
    CFillWnd redraw;
    ASSERT_TRUE(redraw.CreateEx(0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW), "redraw",
                                WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr));
    AfxPumpWaitingMessages();
    redraw.colour = kBlack;
    redraw.MoveWindow(0, 0, 50, 40);
    AfxPumpWaitingMessages();
    EXPECT_EQ(PixelOf(redraw, 5, 5), kBlack);
}

// A window closed and another of the same size opened (an instance window opened again): the
// new one starts from its own class's background, never from the pixels the old one left.
TEST_F(PaintTest, AWindowOfTheSizeOfAClosedOneStartsFromItsOwnBackground)
{
    static LPCSTR whiteClass =
        AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "after a window drawn over" : "after a window never shown");
        CFillWnd old;
        ASSERT_TRUE(
            old.CreateEx(0, whiteClass, "old", WS_POPUP | WS_VISIBLE, 0, 0, 70, 50, nullptr, nullptr));
        if (round == 0)
        {
            AfxPumpWaitingMessages();
            CClientDC dc(&old);
            dc.FillSolidRect(0, 0, 70, 50, kBlack);
            EXPECT_EQ(PixelOf(old, 35, 25), kBlack);
        }
        old.DestroyWindow();
        CWnd next;
        ASSERT_TRUE(next.CreateEx(0, whiteClass, "next", WS_POPUP, 0, 0, 70, 50, nullptr, nullptr));
        EXPECT_EQ(PixelOf(next, 0, 0), kWhite);
        EXPECT_EQ(PixelOf(next, 35, 25), kWhite);
        EXPECT_EQ(PixelOf(next, 69, 49), kWhite);
        next.DestroyWindow();
    }
}

// Draws a small scene: shapes, a line, and text, in its paint handler.
class CSceneWnd : public CWnd
{
protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(250, 250, 240));

        CPen outline(PS_SOLID, 2, RGB(0, 0, 128));
        CBrush fill(RGB(255, 200, 0));
        CPen* oldPen = dc.SelectObject(&outline);
        CBrush* oldBrush = dc.SelectObject(&fill);
        dc.Rectangle(20, 20, 140, 90);
        CBrush blue(RGB(60, 120, 220));
        dc.SelectObject(&blue);
        dc.Ellipse(160, 20, 280, 90);
        CBrush hatch(HS_DIAGCROSS, RGB(0, 128, 0));
        dc.SelectObject(&hatch);
        POINT triangle[3] = {{300, 90}, {340, 20}, {380, 90}};
        dc.Polygon(triangle, 3);
        CPen red(PS_SOLID, 3, RGB(200, 0, 0));
        dc.SelectObject(&red);
        dc.MoveTo(20, 110);
        dc.LineTo(380, 110);

        CFont font;
        font.CreatePointFont(140, "Arial");
        CFont* oldFont = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.TextOut(20, 125,
                   CString("Korvo \xE2\x80\x93 Kessel 1: 85.4 \xC2\xB0"
                           "C"));
        CRect box(20, 160, 380, 200);
        dc.SetTextColor(RGB(128, 0, 128));
        dc.DrawText(CString("Centred text in a box"), &box, DT_CENTER | DT_WORDBREAK);
        dc.SelectObject(oldFont);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSceneWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(PaintPngTest, AWindowWithShapesTextAndAChildIsWrittenToPng)
{
    CSceneWnd scene;
    ASSERT_TRUE(scene.CreateEx(0, nullptr, "scene", WS_POPUP | WS_VISIBLE, 0, 0, 400, 240, nullptr, nullptr));
    CFillWnd child;
    child.colour = RGB(0, 90, 0);
    ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(300, 190, 390, 230), &scene, 1));
    CFillWnd hidden;
    ASSERT_TRUE(hidden.Create(nullptr, "hidden", 0, CRect(0, 0, 50, 50), &scene, 2));

    const std::string path = korvo::test::NewTestFolder() + "/scene.png";
    ASSERT_TRUE(SaveWindowToPng(scene.m_hWnd, path.c_str()));
    // Kept for a person to look at when asked.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(scene.m_hWnd, (std::string(keep) + "/scene.png").c_str());

    QImage image(QString::fromStdString(path));
    ASSERT_EQ(image.size(), QSize(400, 240));
    EXPECT_EQ(QColor(image.pixel(80, 55)), QColor(255, 200, 0));   // inside the rectangle
    EXPECT_EQ(QColor(image.pixel(220, 55)), QColor(60, 120, 220)); // inside the ellipse
    EXPECT_EQ(QColor(image.pixel(20, 55)), QColor(0, 0, 128));     // its outline
    EXPECT_EQ(QColor(image.pixel(200, 110)), QColor(200, 0, 0));   // the line
    EXPECT_EQ(QColor(image.pixel(340, 210)), QColor(0, 90, 0));    // the child
    EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(250, 250, 240));   // not the hidden child
    // Text was drawn: dark pixels on the text's line.
    int dark = 0;
    for (int x = 20; x < 300; ++x)
    {
        for (int y = 125; y < 150; ++y)
            dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    }
    EXPECT_GT(dark, 200);
    // Hidden windows can be written too, and a dead one cannot.
    scene.ShowWindow(SW_HIDE);
    EXPECT_TRUE(SaveWindowToPng(scene.m_hWnd, path.c_str()));
    const HWND gone = child.m_hWnd;
    child.DestroyWindow();
    EXPECT_FALSE(SaveWindowToPng(gone, path.c_str()));
}
} // namespace paint_test
