// Device contexts: lifetime and handles, selected objects, saved states, mapping modes,
// clipping, capabilities, and contexts on a window's backing image.
#include "platform/ui/DC.h"

#include "tests/platform/ui/Canvas.h"

#include <gtest/gtest.h>

#include <vector>

using korvo::test::Canvas;
using korvo::test::kBlack;
using korvo::test::kBlue;
using korvo::test::kGreen;
using korvo::test::kRed;
using korvo::test::kWhite;

namespace
{
// A window's side of the surface interface: a backing bitmap and the rectangles it was
// told to repaint.
class FakeSurface : public CDrawSurface
{
public:
    FakeSurface(int width, int height) { Resize(width, height); }
    // Replaces the backing bitmap with a white one of the new size. The old bitmap is deleted
    // first so that the same CBitmap can hold the next; on the constructor's call there is none
    // yet.
    void Resize(int width, int height)
    {
        bitmap.DeleteObject();
        bitmap.CreateBitmap(width, height, 1, 32, nullptr);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, width, height, kWhite);
        // The bitmap has to leave this context again, since it can be selected into one memory
        // context at a time and both At and the code under test need it afterwards.
        dc.SelectObject(old);
    }
    // Null tells the caller that there is no image at the moment. The pointer is to the member
    // itself, so its address stays the same across Resize while the handle behind it changes.
    CBitmap* GetSurfaceBitmap() override { return bitmap.m_hObject ? &bitmap : nullptr; }
    void InvalidateSurface(const RECT& rect) override { invalidated.push_back(rect); }

    // Reads one pixel in surface coordinates through a short-lived memory context, independent of
    // the context being tested and of its origin and clip.
    COLORREF At(int x, int y)
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(&bitmap);
        const COLORREF c = dc.GetPixel(x, y);
        dc.SelectObject(old);
        return c;
    }

    CBitmap bitmap;
    // Kept in order of arrival, so back() is the rectangle reported by the latest drawing call.
    std::vector<RECT> invalidated;
};

// Left and top belong to the rectangle, right and bottom do not, so {10, 5, 50, 35} contains x =
// 49 but not x = 50.
bool Contains(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
} // namespace

TEST(DCTest, MemoryContextStartsWithTheOneByOneMonochromeBitmap)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_NE(dc.GetSafeHdc(), nullptr);
    EXPECT_EQ(GetObjectType(dc.GetSafeHdc()), static_cast<DWORD>(OBJ_MEMDC));
    BITMAP bm{};
    ASSERT_NE(dc.GetCurrentBitmap(), nullptr);
    dc.GetCurrentBitmap()->GetBitmap(&bm);
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // The default objects.
    EXPECT_EQ(dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));
    EXPECT_EQ(dc.GetCurrentBrush()->m_hObject, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(dc.GetCurrentFont()->m_hObject, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(dc.GetBkColor(), kWhite);
    EXPECT_EQ(dc.GetTextColor(), kBlack);
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_FALSE(dc.CreateCompatibleDC(nullptr)); // already has a context
    EXPECT_TRUE(dc.DeleteDC());
    EXPECT_EQ(dc.GetSafeHdc(), nullptr);
    // The first DeleteDC cleared the handle, so a second one has nothing to delete and reports
    // failure.
    EXPECT_FALSE(dc.DeleteDC());
}

TEST(DCTest, HandlesFindTheirOwnerOrALastingTemporary)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_EQ(CDC::FromHandle(dc.m_hDC), &dc);

    // Made through the plain function, so no CDC object owns this handle and FromHandle has to
    // supply a temporary one.
    HDC handle = ::CreateCompatibleDC(nullptr);
    ASSERT_NE(handle, nullptr);
    CDC* temporary = CDC::FromHandle(handle);
    ASSERT_NE(temporary, nullptr);
    // A second lookup must give the same object, so a pointer obtained earlier stays usable for as
    // long as the context exists.
    EXPECT_EQ(CDC::FromHandle(handle), temporary);
    EXPECT_EQ(temporary->GetSafeHdc(), handle);
    EXPECT_EQ(GetDeviceCaps(handle, LOGPIXELSY), 96);
    EXPECT_TRUE(::DeleteDC(handle));
    // Deleting the context also ends its temporary object: the handle now finds nothing, and the
    // pointer above must not be used any more.
    EXPECT_EQ(CDC::FromHandle(handle), nullptr);
    EXPECT_FALSE(::DeleteDC(handle));

    // Attach and Detach hand a context between objects; only the owner deletes it.
    CDC other;
    // After Detach, dc no longer answers for the handle; once attached, FromHandle leads to the
    // new owner instead.
    HDC h = dc.Detach();
    ASSERT_TRUE(other.Attach(h));
    EXPECT_EQ(CDC::FromHandle(h), &other);
    EXPECT_FALSE(dc.Attach(nullptr));
}

TEST(DCTest, SelectReturnsThePreviousObject)
{
    Canvas c(4, 4);
    CPen red(PS_SOLID, 1, kRed);
    CPen* first = c.dc.SelectObject(&red);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_hObject, GetStockObject(BLACK_PEN));
    EXPECT_EQ(c.dc.SelectObject(first), &red);
    EXPECT_EQ(c.dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));
    CGdiObject* previous = c.dc.SelectStockObject(NULL_BRUSH);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->m_hObject, GetStockObject(WHITE_BRUSH));
    // 999 is no stock object index, so nothing is selected and null comes back in place of a
    // previous object.
    EXPECT_EQ(c.dc.SelectStockObject(999), nullptr);
    // The handle form.
    EXPECT_EQ(::SelectObject(c.dc.m_hDC, red.m_hObject), GetStockObject(BLACK_PEN));
    // Puts the stock pen back. The red pen is declared after the canvas and so is destroyed before
    // it, and it should not still be selected at that point.
    EXPECT_EQ(::SelectObject(c.dc.m_hDC, GetStockObject(BLACK_PEN)), red.m_hObject);
    CPen none;
    EXPECT_EQ(c.dc.SelectObject(&none), nullptr); // no pen behind it
}

TEST(DCTest, ABitmapIsSelectedIntoOneMemoryContextAtATime)
{
    // Declared before both contexts and therefore destroyed after them, so the bitmap outlives the
    // context that still holds it at the end.
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(4, 4, 1, 32, nullptr));
    CDC a, b;
    a.CreateCompatibleDC(nullptr);
    b.CreateCompatibleDC(nullptr);
    CBitmap* oldA = a.SelectObject(&bitmap);
    ASSERT_NE(oldA, nullptr);
    EXPECT_EQ(b.SelectObject(&bitmap), nullptr);
    // Selecting the old bitmap back is what releases this one; until then the attempt from the
    // second context returns null.
    a.SelectObject(oldA);
    EXPECT_NE(b.SelectObject(&bitmap), nullptr);
    // A context going away lets its bitmap go.
    b.DeleteDC();
    // The bitmap was never selected out of b, so this succeeds only if deleting b released it.
    EXPECT_NE(a.SelectObject(&bitmap), nullptr);
}

TEST(DCTest, CompatibleBitmapsFollowTheSelectedBitmap)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap mono;
    // A new memory context still holds its 1 x 1 monochrome bitmap, so a bitmap compatible with it
    // has one bit per pixel. For colour, the source must be a context with a colour bitmap
    // selected, or null as in the last case.
    ASSERT_TRUE(mono.CreateCompatibleBitmap(&dc, 10, 10));
    BITMAP bm{};
    mono.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    Canvas colour(4, 4);
    CBitmap fromColour;
    ASSERT_TRUE(fromColour.CreateCompatibleBitmap(&colour.dc, 10, 10));
    fromColour.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    CBitmap screen;
    ASSERT_TRUE(screen.CreateCompatibleBitmap(nullptr, 10, 10));
    screen.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
}

TEST(DCTest, SaveAndRestoreBringBackTheWholeState)
{
    Canvas c(20, 20);
    CPen red(PS_SOLID, 1, kRed);
    // SaveDC returns the depth of the stack after the push, 1 and then 2. That number can be
    // handed to RestoreDC later to go back to the state as it was at that save.
    const int level1 = c.dc.SaveDC();
    EXPECT_EQ(level1, 1);
    c.dc.SelectObject(&red);
    c.dc.SetTextColor(kBlue);
    c.dc.SetMapMode(MM_ANISOTROPIC);
    c.dc.SetViewportExt(2, 2);
    c.dc.IntersectClipRect(0, 0, 3, 3);
    const int level2 = c.dc.SaveDC();
    EXPECT_EQ(level2, 2);
    c.dc.SetTextColor(kGreen);
    // -1 means the most recent save, so this pops level 2: green goes back to blue, while the pen,
    // mapping and clip set before that save stay in force.
    EXPECT_TRUE(c.dc.RestoreDC(-1));
    EXPECT_EQ(c.dc.GetTextColor(), kBlue);
    EXPECT_TRUE(c.dc.RestoreDC(level1));
    EXPECT_EQ(c.dc.GetTextColor(), kBlack);
    EXPECT_EQ(c.dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));
    EXPECT_EQ(c.dc.GetMapMode(), MM_TEXT);
    // The clip was set at twice the scale, so logical 3 is device 6. A box reaching 20 shows that
    // the clip went back with the mapping mode rather than staying at 6.
    RECT box{};
    EXPECT_EQ(c.dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box.right, 20);
    EXPECT_FALSE(c.dc.RestoreDC(1)); // nothing saved any more
    EXPECT_FALSE(c.dc.RestoreDC(-1));
    // Zero names neither a level, which count from 1, nor a relative step, which is negative.
    EXPECT_FALSE(c.dc.RestoreDC(0));
}

TEST(DCTest, IsotropicMappingKeepsTheAspect)
{
    Canvas c(200, 200);
    EXPECT_EQ(c.dc.SetMapMode(MM_ISOTROPIC), MM_TEXT);
    // The window extents come first because the viewport call does the shrinking and needs them to
    // compare the scales. Here these are 200 / 100 = 2 and 400 / 100 = 4, so the height is cut to
    // 2 * 100 = 200.
    c.dc.SetWindowExt(100, 100);
    c.dc.SetViewportExt(200, 400); // unequal: the larger scale shrinks to the smaller
    const SIZE ext = c.dc.GetViewportExt();
    EXPECT_EQ(ext.cx, 200);
    EXPECT_EQ(ext.cy, 200);
    // At scale 2 the corners (10, 5) and (50, 25) land on (20, 10) and (100, 50). The right and
    // bottom edges are exclusive both in the shape and in the ink box.
    c.dc.Rectangle(10, 5, 50, 25);
    RECT ink = c.Ink();
    EXPECT_EQ(ink.left, 20);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.right, 100);
    EXPECT_EQ(ink.bottom, 50);

    // y growing upwards from an origin at the bottom, and the same aspect.
    Canvas up(200, 200);
    up.dc.SetMapMode(MM_ISOTROPIC);
    up.dc.SetWindowExt(1000, 1000);
    // The scales are 0.1 and 0.3 in size, so the height shrinks from 300 to 100 and keeps its
    // minus sign, which makes y grow upwards.
    up.dc.SetViewportExt(100, -300);
    up.dc.SetViewportOrg(0, 200);
    EXPECT_EQ(up.dc.GetViewportExt().cy, -100);
    // x runs to 500 * 0.1 = 50. Logical y = 250 becomes 200 - 25 = 175, the top of the ink, and y
    // = 0 becomes 200, its exclusive bottom.
    up.dc.Rectangle(0, 0, 500, 250);
    ink = up.Ink();
    EXPECT_EQ(ink.left, 0);
    EXPECT_EQ(ink.right, 50);
    EXPECT_EQ(ink.top, 175);
    EXPECT_EQ(ink.bottom, 200);
}

TEST(DCTest, AnisotropicAndFixedMappings)
{
    Canvas c(100, 100);
    c.dc.SetMapMode(MM_ANISOTROPIC);
    c.dc.SetWindowOrg(10, 20);
    c.dc.SetWindowExt(100, 100);
    c.dc.SetViewportOrg(5, 5);
    c.dc.SetViewportExt(200, 50);
    // Device = (logical - window origin) * viewport extent / window extent + viewport origin. For
    // the second point x is (60 - 10) * 200 / 100 + 5 = 105 and y is (120 - 20) * 50 / 100 + 5 =
    // 55; DPtoLP then takes it back.
    POINT p[2] = {{10, 20}, {60, 120}};
    c.dc.LPtoDP(p, 2);
    EXPECT_EQ(p[0].x, 5);
    EXPECT_EQ(p[0].y, 5);
    EXPECT_EQ(p[1].x, 105);
    EXPECT_EQ(p[1].y, 55);
    c.dc.DPtoLP(p, 2);
    EXPECT_EQ(p[1].x, 60);
    EXPECT_EQ(p[1].y, 120);
    // A size is scaled but not moved by the origins: 10 * 2 = 20 and 10 * 0.5 = 5.
    SIZE s{10, 10};
    c.dc.LPtoDP(&s);
    EXPECT_EQ(s.cx, 20);
    EXPECT_EQ(s.cy, 5);

    // 0.1 mm units at 96 pixels per inch, y upwards; extents cannot be changed.
    Canvas m(10, 10);
    m.dc.SetMapMode(MM_LOMETRIC);
    m.dc.SetWindowExt(1, 1);
    // 254 units of 0.1 mm are one inch, so 96 pixels. The negative y comes out positive because
    // the logical axis points up and the device axis points down. The extents of 1 set just above
    // must have had no effect.
    POINT inch{254, -254};
    m.dc.LPtoDP(&inch);
    EXPECT_EQ(inch.x, 96);
    EXPECT_EQ(inch.y, 96);
    // MM_TEXT ignores extents too.
    Canvas t(10, 10);
    t.dc.SetWindowExt(5, 5);
    EXPECT_EQ(t.dc.GetWindowExt().cx, 1);
    // 77 is no mapping mode; 0 reports the failure, where a successful call returns the mode that
    // was set before.
    EXPECT_EQ(t.dc.SetMapMode(77), 0);
}

TEST(DCTest, ClippingLimitsDrawingAndReportsItsShape)
{
    Canvas c(20, 10);
    EXPECT_EQ(c.dc.IntersectClipRect(5, 2, 15, 8), SIMPLEREGION);
    RECT box{};
    EXPECT_EQ(c.dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 15);
    EXPECT_EQ(box.bottom, 8);
    // Cutting columns 8 and 9 out of 5 to 15 leaves two pieces, 5 to 8 and 10 to 15, so the clip
    // is no longer a single rectangle.
    EXPECT_EQ(c.dc.ExcludeClipRect(8, 0, 10, 20), COMPLEXREGION);
    c.dc.FillSolidRect(0, 0, 20, 10, kRed);
    // The arguments are the row and its first and last column, both included; a dot stands for
    // white and r for red. Columns 8 and 9 stay blank because of the hole.
    EXPECT_EQ(c.Row(5, 0, 19), ".....rrr..rrrrr.....");
    EXPECT_EQ(c.Column(6, 0, 9), "..rrrrrr..");
    EXPECT_TRUE(c.dc.PtVisible(6, 5));
    EXPECT_FALSE(c.dc.PtVisible(9, 5));
    // Starts in the hole at column 9 but reaches columns 10 and 11. RectVisible answers true as
    // soon as some part can be drawn.
    RECT inside{9, 3, 12, 4};
    EXPECT_TRUE(c.dc.RectVisible(&inside));
    // Cut down to one side of the hole the clip is one rectangle again.
    EXPECT_EQ(c.dc.IntersectClipRect(10, 0, 30, 20), SIMPLEREGION);
    // Columns 5 to 7 are still red from the fill above and now lie outside the clip. The row below
    // expects them blank, so this clearing has to reach past the clip.
    c.Clear(kWhite);
    c.dc.FillSolidRect(0, 0, 20, 10, kRed);
    EXPECT_EQ(c.Row(5, 0, 19), "..........rrrrr.....");
    // A clip reaching past the image draws up to its edge.
    EXPECT_EQ(c.dc.SelectClipRgn(nullptr), SIMPLEREGION);
    // The result describes the shape of the clip, not whether it fits: the part on the 20 x 10
    // image is columns 16 to 19 and rows 0 to 2.
    EXPECT_EQ(c.dc.IntersectClipRect(16, -5, 40, 3), SIMPLEREGION);
    c.Clear(kWhite);
    c.dc.FillSolidRect(0, 0, 30, 10, kRed);
    EXPECT_EQ(c.Row(0, 14, 19), "..rrrr");
    EXPECT_EQ(c.Column(17, 0, 4), "rrr..");

    // Regions are in device units: the window origin does not move them.
    EXPECT_EQ(c.dc.SelectClipRgn(nullptr), SIMPLEREGION);
    c.Clear(kWhite);
    c.dc.SetWindowOrg(5, 0);
    CRgn region;
    region.CreateRectRgn(0, 0, 3, 10);
    EXPECT_EQ(c.dc.SelectClipRgn(&region), SIMPLEREGION);
    c.dc.FillSolidRect(0, 0, 30, 10, kBlue); // logical 0 is device -5
    EXPECT_EQ(c.Row(1, 0, 5), "bbb...");
    // The origin goes back to zero so that the checks below are not shifted by it.
    c.dc.SetWindowOrg(0, 0);
    // A clip that covers nothing.
    CRgn outside;
    outside.CreateRectRgn(-3, -3, -1, -1);
    // The region itself is not empty, but it lies wholly off the image, so nothing remains to draw
    // on and both calls report NULLREGION.
    EXPECT_EQ(c.dc.SelectClipRgn(&outside), NULLREGION);
    EXPECT_EQ(c.dc.GetClipBox(&box), NULLREGION);
    // ERROR is for bad arguments, an unknown combine mode here and a region object with no region
    // behind it below, and is distinct from a valid clip that covers nothing.
    EXPECT_EQ(c.dc.SelectClipRgn(&outside, 99), ERROR);
    CRgn none;
    EXPECT_EQ(c.dc.SelectClipRgn(&none, RGN_AND), ERROR);
}

TEST(DCTest, DeviceCapabilities)
{
    Canvas c(4, 4);
    EXPECT_EQ(c.dc.GetDeviceCaps(LOGPIXELSX), 96);
    EXPECT_EQ(c.dc.GetDeviceCaps(LOGPIXELSY), 96);
    EXPECT_EQ(c.dc.GetDeviceCaps(BITSPIXEL), 32);
    EXPECT_EQ(c.dc.GetDeviceCaps(PLANES), 1);
    // -1 is the usual GDI answer for devices with more than 8 bits per pixel, where a count of
    // colours has no use.
    EXPECT_EQ(c.dc.GetDeviceCaps(NUMCOLORS), -1);
    EXPECT_GT(c.dc.GetDeviceCaps(HORZRES), 0);
    EXPECT_GT(c.dc.GetDeviceCaps(VERTRES), 0);
    // Millimetres at 96 pixels per inch.
    EXPECT_NEAR(c.dc.GetDeviceCaps(HORZSIZE), c.dc.GetDeviceCaps(HORZRES) * 25.4 / 96, 1.0);
    EXPECT_TRUE(c.dc.GetDeviceCaps(RASTERCAPS) & RC_BITBLT);
    EXPECT_TRUE(c.dc.GetDeviceCaps(RASTERCAPS) & RC_STRETCHDIB);
    EXPECT_FALSE(c.dc.GetDeviceCaps(RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(c.dc.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_FALSE(c.dc.IsPrinting());
}

TEST(DCTest, PalettesChangeNoColourOnTrueColour)
{
    Canvas c(4, 4);
    // LOGPALETTE has room for one entry only, so the second follows directly behind it in the
    // wrapper. The count of 2 makes CreatePalette read on into it, and PALETTEINDEX(1) below names
    // exactly that entry.
    struct
    {
        LOGPALETTE header;
        PALETTEENTRY more[1];
    } block{{0x300, 2, {{10, 20, 30, 0}}}, {{200, 100, 50, 0}}};
    CPalette palette;
    ASSERT_TRUE(palette.CreatePalette(&block.header));
    CPalette* old = c.dc.SelectPalette(&palette, FALSE);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(c.dc.RealizePalette(), 0u);
    c.dc.SetPixel(0, 0, RGB(1, 2, 3));
    EXPECT_EQ(c.At(0, 0), RGB(1, 2, 3));
    // A palette index names the selected palette's entry.
    c.dc.SetPixel(1, 0, PALETTEINDEX(1));
    EXPECT_EQ(c.At(1, 0), RGB(200, 100, 50));
    // Returns the test's own palette, which shows that it was still selected, and takes it out of
    // the context before it is destroyed.
    EXPECT_EQ(c.dc.SelectPalette(old, TRUE), &palette);
}

TEST(DCTest, SurfaceContextDrawsIntoTheWindowImageAndAsksForARepaint)
{
    FakeSurface surface(60, 40);
    CDC dc;
    // An area of 40 x 30 inside the 60 x 40 surface. The context counts from its corner, so device
    // (x, y) is surface (x + 10, y + 5).
    const RECT client{10, 5, 50, 35};
    ASSERT_TRUE(dc.CreateSurfaceDC(&surface, &client));
    EXPECT_EQ(GetObjectType(dc.m_hDC), static_cast<DWORD>(OBJ_DC));
    dc.MoveTo(0, 0);
    // LineTo leaves out its end point: device columns 0 to 4 are drawn, which are surface columns
    // 10 to 14, and 15 stays white.
    dc.LineTo(5, 0);
    EXPECT_EQ(surface.At(10, 5), kBlack); // device (0, 0) is the area's corner
    EXPECT_EQ(surface.At(14, 5), kBlack);
    EXPECT_EQ(surface.At(15, 5), kWhite);
    ASSERT_FALSE(surface.invalidated.empty());
    EXPECT_TRUE(Contains(surface.invalidated.back(), 10, 5));
    EXPECT_TRUE(Contains(surface.invalidated.back(), 14, 5));

    // Nothing lands outside the area.
    dc.FillSolidRect(-20, -20, 100, 100, kRed);
    EXPECT_EQ(surface.At(9, 5), kWhite);
    EXPECT_EQ(surface.At(10, 4), kWhite);
    EXPECT_EQ(surface.At(49, 34), kRed);
    EXPECT_EQ(surface.At(50, 34), kWhite);
    RECT clip{};
    dc.GetClipBox(&clip);
    EXPECT_EQ(clip.right, 40);
    EXPECT_EQ(clip.bottom, 30);
    // Refers to an element of the vector, so it is good only until further drawing adds a
    // rectangle; it is read before the next call on dc.
    const RECT& last = surface.invalidated.back();
    EXPECT_EQ(last.left, 10);
    EXPECT_EQ(last.top, 5);
    EXPECT_EQ(last.right, 50);
    EXPECT_EQ(last.bottom, 35);

    // A new backing image after a resize is picked up by the next call.
    surface.Resize(80, 60);
    // The context was made while the old bitmap existed, so it has to ask the surface for its
    // image again instead of keeping the first. Device (1, 1) is surface (11, 6) as before.
    dc.SetPixel(1, 1, kBlue);
    EXPECT_EQ(surface.At(11, 6), kBlue);

    // Once cut loose, the context draws nothing.
    surface.DetachDeviceContexts();
    // Emptied so that a rectangle found afterwards could only come from the drawing after the
    // detach.
    surface.invalidated.clear();
    dc.SetPixel(2, 2, kGreen);
    EXPECT_EQ(surface.At(12, 7), kWhite);
    EXPECT_TRUE(surface.invalidated.empty());
}

TEST(DCTest, PaintContextDrawsOnlyInsideItsVisibleRegion)
{
    FakeSurface surface(30, 20);
    CRgn update;
    update.CreateRectRgn(5, 5, 15, 10);
    CDC dc;
    // A null area takes in the whole surface, so context and surface coordinates agree here. The
    // update region is a limit apart from the clip that SelectClipRgn sets.
    ASSERT_TRUE(dc.CreateSurfaceDC(&surface, nullptr, &update));
    dc.FillSolidRect(0, 0, 30, 20, kRed);
    EXPECT_EQ(surface.At(4, 6), kWhite);
    EXPECT_EQ(surface.At(5, 5), kRed);
    EXPECT_EQ(surface.At(14, 9), kRed);
    EXPECT_EQ(surface.At(15, 9), kWhite);
    // The user's clip narrows it further, never widens it.
    CRgn wide;
    wide.CreateRectRgn(0, 0, 30, 20);
    // Replacing the clip with the whole surface does not lift the limit of the update region: the
    // two are intersected, and column 4 stays white.
    dc.SelectClipRgn(&wide);
    dc.FillSolidRect(0, 0, 30, 20, kBlue);
    EXPECT_EQ(surface.At(4, 6), kWhite);
    EXPECT_EQ(surface.At(6, 6), kBlue);
}
