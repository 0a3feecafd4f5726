// Image lists: made from a bitmap resource cut into images of one width, with a mask colour
// drawn transparently (or in the list's background colour), wrapped and let go by objects,
// and dead handles that find nothing.
#include "platform/ui/ImageList.h"

#include "tests/platform/ui/BmpBytes.h"
#include "tests/platform/ui/Canvas.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace
{
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr UINT kStripId = 7;

// Bitmap resource kStripId: `count` images 18 pixels wide and high, red, green, blue, ...,
// each with a magenta first column; `extra` pixels of a partial image at the right end.
class StripResource
{
public:
    explicit StripResource(int count, int extra = 0) : m_previous(GetBitmapResourceLoader())
    {
        const COLORREF colours[] = {kRed, kGreen, kBlue};
        m_file = BmpFile(18 * count + extra, 18, 24, false, {},
                         [&colours](int x, int) { return x % 18 == 0 ? kMagenta : colours[(x / 18) % 3]; });
        SetBitmapResourceLoader([this](LPCTSTR name, UINT id, std::vector<BYTE>& packed) -> BOOL {
            if (name || id != kStripId)
                return FALSE;
            packed.assign(m_file.begin() + 14, m_file.end());
            return TRUE;
        });
    }
    ~StripResource() { SetBitmapResourceLoader(m_previous); }
    StripResource(const StripResource&) = delete;
    StripResource& operator=(const StripResource&) = delete;

private:
    BitmapResourceLoader m_previous;
    std::vector<unsigned char> m_file;
};

TEST(ImageListTest, ABitmapResourceIsCutIntoImagesOfTheGivenWidth)
{
    StripResource strip(3, 10);
    CImageList images;
    ASSERT_TRUE(images.Create(kStripId, 18, 2, kMagenta));
    // The partial image at the end is left out.
    EXPECT_EQ(images.GetImageCount(), 3);
    int cx = 0;
    int cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(images, &cx, &cy));
    EXPECT_EQ(cx, 18);
    EXPECT_EQ(cy, 18);
    // A second list may not be taken by an object that holds one.
    EXPECT_FALSE(images.Create(kStripId, 18, 2, kMagenta));

    CImageList missing;
    EXPECT_FALSE(missing.Create(kStripId + 1, 18, 2, kMagenta));
    EXPECT_EQ(missing.GetSafeHandle(), nullptr);
    EXPECT_EQ(missing.GetImageCount(), 0);
}

TEST(ImageListTest, TheMaskColourIsTransparentOrTheBackgroundColour)
{
    StripResource strip(3);
    CImageList images;
    ASSERT_TRUE(images.Create(kStripId, 18, 2, kMagenta));
    Canvas c(40, 20);
    ASSERT_TRUE(images.Draw(&c.dc, 0, CPoint(1, 1), ILD_TRANSPARENT));
    ASSERT_TRUE(images.Draw(&c.dc, 2, CPoint(20, 1), ILD_NORMAL));
    // Column 0 of each image was magenta: the canvas shows through; nothing outside the image.
    EXPECT_EQ(c.Row(1, 0, 3), "..rr");
    EXPECT_EQ(c.Row(1, 18, 22), "r..bb");
    EXPECT_EQ(c.Column(2, 0, 19), ".rrrrrrrrrrrrrrrrrr.");

    // With a background colour, a normal drawing fills the clear pixels; a transparent one not.
    EXPECT_EQ(images.SetBkColor(kBlack), CLR_NONE);
    ASSERT_TRUE(images.Draw(&c.dc, 1, CPoint(1, 1), ILD_NORMAL));
    EXPECT_EQ(c.Row(1, 0, 3), ".#gg");
    c.Clear(kWhite);
    ASSERT_TRUE(images.Draw(&c.dc, 1, CPoint(1, 1), ILD_TRANSPARENT));
    EXPECT_EQ(c.Row(1, 0, 3), "..gg");

    // Without a mask colour every pixel is drawn.
    CImageList opaque;
    ASSERT_TRUE(opaque.Create(kStripId, 18, 2, CLR_NONE));
    c.Clear(kWhite);
    ASSERT_TRUE(opaque.Draw(&c.dc, 0, CPoint(0, 0), ILD_TRANSPARENT));
    EXPECT_EQ(c.At(0, 0), kMagenta);
    // An image that is not there draws nothing.
    EXPECT_FALSE(opaque.Draw(&c.dc, 3, CPoint(0, 0), ILD_NORMAL));
    EXPECT_FALSE(opaque.Draw(&c.dc, -1, CPoint(0, 0), ILD_NORMAL));
}

TEST(ImageListTest, AWrapperLetsGoAndADestroyedHandleFindsNothing)
{
    CImageList owner;
    ASSERT_TRUE(owner.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 2));
    EXPECT_EQ(owner.GetImageCount(), 0);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(40, 16, 1, 32, nullptr));
    EXPECT_EQ(owner.Add(&bitmap, kMagenta), 0);
    EXPECT_EQ(owner.Add(&bitmap, CLR_NONE), 2);
    EXPECT_EQ(owner.GetImageCount(), 4);
    {
        // A page's list wraps the control's handle and lets go of it before it goes.
        CImageList wrapper;
        ASSERT_TRUE(wrapper.Attach(owner));
        EXPECT_EQ(wrapper.GetImageCount(), 4);
        EXPECT_EQ(wrapper.Detach(), owner.GetSafeHandle());
    }
    EXPECT_EQ(owner.GetImageCount(), 4);
    const HIMAGELIST handle = owner;
    ASSERT_TRUE(owner.DeleteImageList());
    EXPECT_EQ(ImageList_GetImageCount(handle), 0);
    EXPECT_FALSE(ImageList_Destroy(handle));
    EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR, 1, 1), nullptr);
}
} // namespace
