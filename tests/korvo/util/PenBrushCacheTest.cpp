// The shared pens and brushes: which requests share a cached object, which get a private
// one, and that no shared object ever deletes the cached handle it borrows.
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Exception.h"
#include "tests/platform/ui/Canvas.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Drives the shared pens and brushes through their public classes and looks into the two colour
// caches directly to see what happened. Each test starts with the standard colours as keys that
// have no object yet; asking for a brush or pen of such a colour makes the cached object, and
// further requests borrow its handle. The tests compare m_hObject with the cached handle and ask
// GDI whether a handle still exists once its wrapper is gone. The caches are global, so the
// fixture empties them on both sides of a test.
class PenBrushCacheTest : public ::testing::Test
{
protected:
    // Each test starts from empty caches: an earlier test of the same program may have drawn
    // with shared pens and brushes.
    void SetUp() override
    {
        // Emptying comes first: filling keeps objects that are already cached, so a pen left by an
        // earlier test would otherwise survive into this one.
        Empty();
        FillSharedCacheKeys();
    }
    void TearDown() override { Empty(); }
    static void Empty()
    {
        // The maps hold plain pointers, so the objects must be destroyed while the maps can still
        // reach them. This call leaves the keys in place, which is why both maps are cleared
        // afterwards.
        DestroySharedObjects();
        GetSharedBrushCache().RemoveAll();
        GetSharedPenCache().RemoveAll();
    }

    // Null covers two cases: the colour is no key, or it is a key whose brush has not been made
    // yet. Tests that must tell them apart look at the key count or call Lookup themselves.
    static HGDIOBJ CachedBrush(COLORREF colour)
    {
        CBrush* brush = nullptr;
        return GetSharedBrushCache().Lookup(colour, brush) && brush ? brush->m_hObject : nullptr;
    }
    static HGDIOBJ CachedPen(COLORREF colour)
    {
        CPen* pen = nullptr;
        return GetSharedPenCache().Lookup(colour, pen) && pen ? pen->m_hObject : nullptr;
    }
    // GetObjectType gives 0 for a handle that names no object. Ask before making further objects,
    // since GDI may give a freed handle value out again.
    static bool Alive(HGDIOBJ handle) { return GetObjectType(handle) != 0; }
};
} // namespace

TEST_F(PenBrushCacheTest, EveryStandardColourIsAKeyWithoutAnObjectYet)
{
    // There is one key less than there are colour indices: 0 to 47 are valid, but 38 and 46 are
    // both RGB(64, 0, 64) and fall on the same key.
    EXPECT_EQ(GetSharedBrushCache().GetCount(), 47);
    EXPECT_EQ(GetSharedPenCache().GetCount(), 47);
    EXPECT_EQ(GetStandardColour(0), RGB(255, 128, 128));
    EXPECT_EQ(GetStandardColour(38), RGB(64, 0, 64));
    EXPECT_EQ(GetStandardColour(46), RGB(64, 0, 64));
    EXPECT_EQ(GetStandardColour(47), RGB(255, 255, 255));
    EXPECT_EQ(GetStandardColour(48), CLR_INVALID);
    EXPECT_EQ(GetStandardColour(-1), CLR_INVALID);
    std::set<COLORREF> distinct;
    for (int i = 0; i < kStandardColourCount; ++i)
    {
        SCOPED_TRACE(i);
        // The pointers start as a non-null dummy that is never dereferenced, so the null found
        // below must have been written by Lookup.
        CBrush* brush = reinterpret_cast<CBrush*>(1);
        CPen* pen = reinterpret_cast<CPen*>(1);
        EXPECT_TRUE(GetSharedBrushCache().Lookup(GetStandardColour(i), brush));
        EXPECT_TRUE(GetSharedPenCache().Lookup(GetStandardColour(i), pen));
        EXPECT_EQ(brush, nullptr);
        EXPECT_EQ(pen, nullptr);
        distinct.insert(GetStandardColour(i));
    }
    EXPECT_EQ(distinct.size(), 47u);

    // A second start keeps the objects made since: live brushes may borrow their handles.
    CShareBrush red(RGB(255, 0, 0));
    // If the second fill reset the value of an existing key to null, the lookup below would no
    // longer find the handle that red borrows.
    FillSharedCacheKeys();
    EXPECT_EQ(GetSharedBrushCache().GetCount(), 47);
    EXPECT_EQ(CachedBrush(RGB(255, 0, 0)), red.m_hObject);
}

TEST_F(PenBrushCacheTest, BrushesOfAStandardColourShareTheCachedBrush)
{
    // Declared outside the block so that the handle can be examined after both wrappers have been
    // destroyed.
    HGDIOBJ shared = nullptr;
    {
        CShareBrush first(RGB(255, 0, 0));
        CShareBrush second(RGB(255, 0, 0));
        EXPECT_TRUE(first.IsShared());
        EXPECT_TRUE(second.IsShared());
        EXPECT_EQ(first.m_hObject, second.m_hObject);
        EXPECT_EQ(first.m_hObject, CachedBrush(RGB(255, 0, 0)));
        shared = first.m_hObject;
    }
    // Both are gone; the cached brush lives on and still paints.
    ASSERT_TRUE(Alive(shared));
    CShareBrush third;
    // Creating on an empty object takes the same road as the colour constructor and ends at the
    // same cached handle.
    ASSERT_TRUE(third.CreateSolidBrush(RGB(255, 0, 0)));
    EXPECT_EQ(third.m_hObject, shared);
    korvo::test::Canvas canvas(4, 4);
    RECT all{0, 0, 4, 4};
    canvas.dc.FillRect(&all, &third);
    EXPECT_EQ(canvas.Row(2, 0, 3), "rrrr");
}

TEST_F(PenBrushCacheTest, BrushesOfOtherColoursArePrivateAndDeletedWithTheirObject)
{
    HGDIOBJ handle = nullptr;
    {
        CShareBrush brush(RGB(1, 2, 3));
        EXPECT_FALSE(brush.IsShared());
        handle = brush.m_hObject;
        ASSERT_TRUE(Alive(handle));
        LOGBRUSH logBrush{};
        // Reads the colour back from the GDI object itself, so the private brush is known to be
        // made in the requested colour and not in a near standard one.
        brush.GetLogBrush(&logBrush);
        EXPECT_EQ(logBrush.lbColor, RGB(1, 2, 3));
    }
    EXPECT_FALSE(Alive(handle));
    EXPECT_EQ(GetSharedBrushCache().GetCount(), 47); // never a new key

    // Before the keys are filled every colour is private.
    DestroySharedObjects();
    // Without keys the lookup of a standard colour misses, so red falls back to a private brush.
    // The count staying at 0 shows that a request does not add the missing key.
    GetSharedBrushCache().RemoveAll();
    CShareBrush red(RGB(255, 0, 0));
    EXPECT_FALSE(red.IsShared());
    EXPECT_EQ(GetSharedBrushCache().GetCount(), 0);
}

TEST_F(PenBrushCacheTest, OnlyOnePixelSolidPensOfStandardColoursAreShared)
{
    // The rows after the first two each change one property of a shareable pen: width, style or
    // colour. Width 0 also draws a one-pixel line in GDI, yet it is not shared, because the width
    // asked for must be exactly 1.
    const struct
    {
        int style;
        int width;
        COLORREF colour;
        bool shared;
    } cases[] = {
        {PS_SOLID, 1, RGB(255, 0, 0), true},  {PS_SOLID, 1, RGB(192, 192, 192), true},
        {PS_SOLID, 2, RGB(255, 0, 0), false}, {PS_SOLID, 0, RGB(255, 0, 0), false},
        {PS_DASH, 1, RGB(255, 0, 0), false},  {PS_NULL, 1, RGB(255, 0, 0), false},
        {PS_SOLID, 1, RGB(1, 2, 3), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "style " << c.style << " width " << c.width << " colour " << c.colour);
        HGDIOBJ handle = nullptr;
        {
            CSharePen pen(c.style, c.width, c.colour);
            // IsShared gives a BOOL, in which any non-zero value means true; the comparison turns
            // it into a bool that can be matched with the table.
            EXPECT_EQ(pen.IsShared() != FALSE, c.shared);
            handle = pen.m_hObject;
            LOGPEN logPen{};
            ASSERT_TRUE(pen.GetLogPen(&logPen));
            EXPECT_EQ(logPen.lopnStyle, static_cast<UINT>(c.style));
            EXPECT_EQ(logPen.lopnWidth.x, c.width);
            EXPECT_EQ(logPen.lopnColor, c.colour);
            // For the private red pens the cache still holds the red pen of the first row, so the
            // handles must really differ. For RGB(1, 2, 3) there is no key and the cached side is
            // null.
            if (c.shared)
                EXPECT_EQ(handle, CachedPen(c.colour));
            else
                EXPECT_NE(handle, CachedPen(c.colour));
        }
        // The pen has been destroyed by now: a borrowed handle must outlive it, a private one must
        // not.
        EXPECT_EQ(Alive(handle), c.shared);
    }
    EXPECT_EQ(GetSharedPenCache().GetCount(), 47);
}

TEST_F(PenBrushCacheTest, ASharedObjectOnlyGivesUpItsBorrowedHandle)
{
    CShareBrush brush(RGB(0, 0, 255));
    const HGDIOBJ cached = brush.m_hObject;
    // Deleting a shared brush reports success but only empties the wrapper; the second call finds
    // no handle and fails.
    EXPECT_TRUE(brush.DeleteObject());
    EXPECT_EQ(brush.m_hObject, nullptr);
    EXPECT_FALSE(brush.DeleteObject());
    EXPECT_TRUE(Alive(cached));

    // Attach stores any handle but null; Detach hands the handle out and empties the object.
    EXPECT_FALSE(brush.Attach(nullptr));
    EXPECT_TRUE(brush.Attach(cached));
    EXPECT_EQ(brush.Detach(), cached);
    EXPECT_EQ(brush.m_hObject, nullptr);
    EXPECT_TRUE(Alive(cached));

    CSharePen pen(PS_SOLID, 1, RGB(0, 0, 255));
    const HGDIOBJ cachedPen = pen.m_hObject;
    EXPECT_EQ(pen.Detach(), cachedPen);
    EXPECT_FALSE(pen.DeleteObject());
    // The cached handle comes back through Attach, and deleting the pen must still spare it, just
    // as if it had been borrowed by the constructor.
    EXPECT_TRUE(pen.Attach(cachedPen));
    EXPECT_TRUE(pen.DeleteObject());
    EXPECT_TRUE(Alive(cachedPen));

    // A private object keeps the platform's rules: its handle goes with it.
    CShareBrush own(RGB(1, 2, 3));
    const HGDIOBJ ownHandle = own.m_hObject;
    EXPECT_TRUE(own.DeleteObject());
    EXPECT_FALSE(Alive(ownHandle));
}

TEST_F(PenBrushCacheTest, CreatingOnAnObjectThatHoldsAHandleFails)
{
    CShareBrush brush(RGB(255, 0, 0));
    const HGDIOBJ handle = brush.m_hObject;
    // The two halves cross over: a shared brush is asked for a private colour, then a private pen
    // for a shareable one. Both requests fail and leave the old handle in place.
    EXPECT_FALSE(brush.CreateSolidBrush(RGB(1, 2, 3)));
    EXPECT_EQ(brush.m_hObject, handle);
    CSharePen pen(PS_SOLID, 3, RGB(255, 0, 0));
    const HGDIOBJ penHandle = pen.m_hObject;
    EXPECT_FALSE(pen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    EXPECT_EQ(pen.m_hObject, penHandle);
    EXPECT_TRUE(Alive(penHandle));
}

TEST_F(PenBrushCacheTest, APrivatePenThatCannotBeMadeThrowsFromTheConstructorOnly)
{
    EXPECT_THROW(CSharePen(99, 1, RGB(1, 2, 3)), CResourceException);
    // Red is a standard colour, but the width is not 1, so the request takes the private road and
    // fails there.
    EXPECT_THROW(CSharePen(PS_SOLID, -1, RGB(255, 0, 0)), CResourceException);
    CSharePen pen;
    // The same bad style reports failure through the return value here, and the object stays
    // empty.
    EXPECT_FALSE(pen.CreatePen(99, 1, RGB(255, 0, 0)));
    EXPECT_EQ(pen.m_hObject, nullptr);
    EXPECT_EQ(CachedPen(RGB(255, 0, 0)), nullptr); // nothing cached on the way
}

TEST_F(PenBrushCacheTest, DestroyingTheSharedObjectsKeepsTheKeys)
{
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
    {
        // Both wrappers end with this block, so nothing borrows the cached handles when the shared
        // objects are destroyed below.
        CShareBrush b(RGB(0, 128, 0));
        CSharePen p(PS_SOLID, 1, RGB(0, 128, 0));
        brush = b.m_hObject;
        pen = p.m_hObject;
    }
    DestroySharedObjects();
    EXPECT_FALSE(Alive(brush));
    EXPECT_FALSE(Alive(pen));
    // The caches are back in the state they have right after filling: every key present, no object
    // behind the two used here.
    EXPECT_EQ(GetSharedBrushCache().GetCount(), 47);
    EXPECT_EQ(CachedBrush(RGB(0, 128, 0)), nullptr);
    EXPECT_EQ(CachedPen(RGB(0, 128, 0)), nullptr);
}
