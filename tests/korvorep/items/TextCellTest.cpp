// The output text cell: no class record of its own, its copy, and its drawing: the cell at the
// zoom, the background unless transparent, no text without a font, a long text wrapped from the
// top or kept on one line where it is aligned.
#include "korvorep/items/TextCell.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/KorvolibDoc.h"
#include "tests/korvorep/items/ItemBytes.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korvo::test;

namespace
{
constexpr COLORREF kPaper = RGB(0, 255, 0);
constexpr COLORREF kCell = RGB(255, 255, 0);
constexpr COLORREF kInk = RGB(0, 0, 255);

// A memory picture to draw cells into.
struct Picture
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Picture()
    {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateBitmap(300, 120, 1, 32, nullptr));
        old = dc.SelectObject(&bitmap);
        Clear();
    }
    ~Picture() { dc.SelectObject(old); }
    void Clear()
    {
        const CRect all(0, 0, 300, 120);
        dc.FillSolidRect(&all, kPaper);
    }
    // Ink pixels in the rows [top, bottom).
    int InkIn(int top, int bottom)
    {
        int ink = 0;
        for (int y = top; y < bottom; ++y)
        {
            for (int x = 0; x < 300; ++x)
                ink += dc.GetPixel(x, y) == kInk ? 1 : 0;
        }
        return ink;
    }
};
} // namespace

TEST(TextCellTest, ACellIsAnItemOfTheBaseClassRecord)
{
    CTextCell cell(RECT{1, 2, 3, 4}, "text", kInk, kCell, TRUE, 7, 1, 2, 9, 1, FALSE);
    cell.m_nRow = 3;
    EXPECT_EQ(cell.GetRuntimeClass(), RUNTIME_CLASS(CKisRect));
    EXPECT_EQ(cell.GetTypeId(), 2000);
    EXPECT_EQ(cell.GetTextFont(), 7);
    EXPECT_EQ(cell.GetGroupMode(), 1);
    EXPECT_FALSE(cell.IsTransparent(0)) << "only its own drawing reads the flag";
    std::unique_ptr<CKisRect> copy(cell.Clone());
    auto* same = dynamic_cast<CTextCell*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->m_strText, "text");
    EXPECT_EQ(CRect(*same->GetRect()), CRect(1, 2, 3, 4));
    EXPECT_EQ(same->m_wGroup, 9);
    EXPECT_EQ(same->m_nRow, 3);
    EXPECT_EQ(same->m_hAlign, 1);
    EXPECT_EQ(same->m_vAlign, 2);
    EXPECT_EQ(same->m_transparent, 1);
}

TEST(TextCellTest, TheCellDrawsAtTheZoomWithItsFlags)
{
    CKorvolibDoc document;
    LOGFONT lf = TestFont("Arial", -10);
    const int font = AddReportFont(&lf);
    ASSERT_NE(font, -1);
    Picture picture;

    // Without a font only the background, at the zoom: (10, 20)-(51, 41) at 1:2 is (5, 10)-(25, 20).
    CTextCell plain(RECT{10, 20, 51, 41}, "hidden", kInk, kCell, FALSE, -1, 0, 0, 0, 0, TRUE);
    plain.Draw(&picture.dc, nullptr, 2);
    EXPECT_EQ(picture.dc.GetPixel(5, 10), kCell);
    EXPECT_EQ(picture.dc.GetPixel(24, 19), kCell);
    EXPECT_EQ(picture.dc.GetPixel(25, 20), kPaper);
    EXPECT_EQ(picture.dc.GetPixel(4, 9), kPaper);
    EXPECT_EQ(picture.InkIn(0, 120), 0);
    // Transparent: nothing at all.
    picture.Clear();
    CTextCell clear(RECT{10, 20, 51, 41}, "hidden", kInk, kCell, TRUE, -1, 0, 0, 0, 0, TRUE);
    clear.Draw(&picture.dc, nullptr, 2);
    EXPECT_EQ(picture.dc.GetPixel(10, 15), kPaper);

    // A text wider than its cell wraps from the top; on one line it is cut at the cell and
    // aligned (here at the bottom).
    const CString text = "first words of a long text that runs over";
    picture.Clear();
    CTextCell wrapped(RECT{0, 0, 120, 100}, text, kInk, kCell, TRUE, font, 0, 1, 0, 0, FALSE);
    wrapped.Draw(&picture.dc, nullptr, 1);
    EXPECT_GT(picture.InkIn(0, 14), 0) << "the first line at the top, vertical alignment not applied";
    EXPECT_GT(picture.InkIn(14, 40), 0) << "the text goes on in a second line";
    EXPECT_EQ(picture.InkIn(0, 120) - picture.InkIn(0, 100), 0);
    picture.Clear();
    CTextCell single(RECT{0, 0, 120, 100}, text, kInk, kCell, TRUE, font, 0, 1, 0, 0, TRUE);
    single.Draw(&picture.dc, nullptr, 1);
    EXPECT_EQ(picture.InkIn(0, 80), 0) << "one line, at the bottom";
    EXPECT_GT(picture.InkIn(80, 100), 0);
    int beyond = 0;
    for (int x = 121; x < 300; ++x)
    {
        for (int y = 0; y < 120; ++y)
            beyond += picture.dc.GetPixel(x, y) == kInk ? 1 : 0;
    }
    EXPECT_EQ(beyond, 0) << "cut at the cell";
}
