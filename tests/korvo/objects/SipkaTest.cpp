// The arrow: its stored form, the strokes of each direction with their end points left out,
// and its property dialog with the size kept even.
#include "korvo/objects/Sipka.h"
#include "korvo/objects/detail/SipkaPropDlg.h"

#include "lang/ids/Objects.h"

#include "platform/base/Rect.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/ImageFile.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/platform/ui/Canvas.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// The black pixels of a 8 x 8 square at (x, y), row by row.
std::vector<std::string> Square(const Canvas& canvas, int x, int y)
{
    std::vector<std::string> rows;
    for (int row = y; row < y + 8; ++row)
        rows.push_back(canvas.Row(row, x, x + 7));
    return rows;
}
} // namespace

TEST(SipkaTest, TheNewArrowAndItsClass)
{
    CSipka arrow;
    EXPECT_EQ(arrow.GetTypeId(), 2005);
    EXPECT_STREQ(arrow.GetRuntimeClass()->m_lpszClassName, "CSipka");
    EXPECT_EQ(arrow.GetRuntimeClass()->m_wSchema, 0u);
    EXPECT_EQ(CRect(arrow.m_rect), CRect(0, 0, 6, 6));
    EXPECT_EQ(arrow.m_rcDesign.right, 6);
    EXPECT_EQ(arrow.m_rcDesign.bottom, 6);
    EXPECT_EQ(arrow.m_crColor, 0u);
    EXPECT_EQ(arrow.m_nSize, 6);
    EXPECT_EQ(arrow.m_nLineWidth, 1);
    EXPECT_EQ(arrow.m_nDirection, CSipka::kUp);
    EXPECT_FALSE(arrow.IsResizable());
    EXPECT_FALSE(arrow.IsDynamic());
    EXPECT_EQ(arrow.GetVarCount(), 0);
    // Made by name, as a page reads it.
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CSipka")->CreateObject());
    EXPECT_NE(dynamic_cast<CSipka*>(made.get()), nullptr);
}

TEST(SipkaTest, StoredFormWithTheDirectionInTheColourWord)
{
    CSipka arrow;
    arrow.m_crColor = RGB(0x10, 0x20, 0x30);
    arrow.m_nDirection = CSipka::kRight;
    arrow.m_nSize = 10;
    arrow.m_nLineWidth = 2;
    ArchiveBytes golden;
    golden.U16(0).U16(0).U16(6).U16(6).I32(0).I32(0).I32(6).I32(6).U8(3);
    golden.U32(0x03302010).U16(10).U16(2);
    EXPECT_EQ(StoredBytes(arrow), golden.Get());

    ArchiveBytes stored;
    DefaultBase(stored).U32(0x02ABCDEF).U16(8).U16(3);
    CSipka read;
    LoadBytes(read, stored.Get());
    EXPECT_EQ(read.m_crColor, 0xABCDEFu);
    EXPECT_EQ(read.m_nDirection, CSipka::kLeft);
    EXPECT_EQ(read.m_nSize, 8);
    EXPECT_EQ(read.m_nLineWidth, 3);
    EXPECT_EQ(StoredBytes(read), stored.Get());

    // A direction the dialog does not offer is kept as it came, and stored again.
    ArchiveBytes odd;
    DefaultBase(odd).U32(0x07000000).U16(6).U16(1);
    CSipka unknown;
    LoadBytes(unknown, odd.Get());
    EXPECT_EQ(unknown.m_nDirection, 7);
    EXPECT_EQ(StoredBytes(unknown), odd.Get());

    ArchiveBytes cut;
    DefaultBase(cut).U32(0).U16(6);
    CSipka broken;
    EXPECT_THROW(LoadBytes(broken, cut.Get()), CArchiveException);
}

TEST(SipkaTest, CopiesCarryEveryField)
{
    CSipka arrow;
    arrow.m_crColor = RGB(1, 2, 3);
    arrow.m_nDirection = CSipka::kDown;
    arrow.m_nSize = 12;
    arrow.m_nLineWidth = 4;
    arrow.SetRect(RECT{5, 6, 17, 18});
    std::unique_ptr<CKisRect> clone(arrow.Clone());
    auto* copy = dynamic_cast<CSipka*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(StoredBytes(*copy), StoredBytes(arrow));
    CSipka other;
    other.CopyFrom(&arrow);
    EXPECT_EQ(StoredBytes(other), StoredBytes(arrow));
}

TEST(SipkaTest, StrokesOfEachDirectionWithoutTheirEndPoints)
{
    ObjectApplication application;
    Canvas canvas(60, 20);
    struct Case
    {
        WORD direction;
        std::vector<std::string> square;
    };
    // Each 6 x 6 arrow at (10 x + 2, 2), seen in an 8 x 8 square from one pixel before it (an
    // arrow's pixel (x, y) is the square's (x + 1, y + 1)). The new arrow: the tip at (3, 1), the
    // strokes to (5, 6) and (1, 6), which stay unpainted, as the far ends of the others do.
    const Case cases[] = {
        {CSipka::kUp,
         {"........", "........", "....#...", "....#...", "...#.#..", "...#.#..", "..#...#.", "........"}},
        {CSipka::kDown,
         {"........", "........", "..#...#.", "...#.#..", "...#.#..", "....#...", "....#...", "........"}},
        {CSipka::kLeft,
         {"........", "........", "......#.", "....##..", "..##....", "....##..", "......#.", "........"}},
        {CSipka::kRight,
         {"........", "........", "..#.....", "...##...", ".....##.", "...##...", "..#.....", "........"}},
    };
    for (const Case& c : cases)
    {
        CSipka arrow;
        arrow.m_nDirection = c.direction;
        const POINT origin{10 * c.direction + 2, 2};
        arrow.Draw(&canvas.dc, &origin, nullptr, 1.0f);
    }
    SavePicture(canvas.bitmap, "arrows.png");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        EXPECT_EQ(Square(canvas, 10 * c.direction + 1, 1), c.square);
    }
}

TEST(SipkaTest, AWideStrokeIsHeldToHalfTheSquare)
{
    ObjectApplication application;
    // Width 5 on a 6 x 6 square is drawn as width 3 (m 2, tip at (3, 2)); nothing goes outside
    // the square.
    Canvas wide(20, 20);
    CSipka arrow;
    arrow.m_nLineWidth = 5;
    const POINT origin{7, 7};
    arrow.Draw(&wide.dc, &origin, nullptr, 1.0f);
    Canvas narrow(20, 20);
    CSipka reference;
    reference.m_nLineWidth = 3;
    reference.Draw(&narrow.dc, &origin, nullptr, 1.0f);
    EXPECT_EQ(wide.Bits(), narrow.Bits());
    EXPECT_EQ(wide.At(10, 9), kBlack);
    // A square of nothing still draws with one pixel and never divides by zero.
    CSipka empty;
    empty.SetRect(RECT{0, 0, 0, 0});
    empty.Draw(&wide.dc, &origin, nullptr, 1.0f);
    // A direction the dialog does not offer draws nothing.
    Canvas none(20, 20);
    CSipka unknown;
    unknown.m_nDirection = 4;
    unknown.Draw(&none.dc, &origin, nullptr, 1.0f);
    EXPECT_FALSE(none.HasInk());
}

namespace
{
class SipkaDialogTest : public ColourPickingDialogTest
{};
} // namespace

TEST(SipkaSizeTest, TheSizeFieldShowsOneMoreAndKeepsItEven)
{
    struct Case
    {
        UINT typed;
        WORD size;
    };
    // 5..17 minus one, down to even; nothing typed or a sign counts as 0.
    const Case cases[] = {{0, 4},   {2, 4},   {5, 4},   {6, 4},   {7, 6},
                          {12, 10}, {13, 12}, {17, 16}, {18, 16}, {4000000000u, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(CSipkaPropDlg::SizeFromField(c.typed), c.size) << c.typed;
}

TEST_F(SipkaDialogTest, DirectionSizeWidthAndColour)
{
    CSipka arrow;
    arrow.SetRect(RECT{20, 30, 26, 36});
    CSipkaPropDlg dialog(arrow, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CSipka& copy = *dialog.GetArrow();
        SaveScreenshot(dialog.m_hWnd, "arrow_dialog.png");
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_DIRECTION_UP));
        EXPECT_EQ(ItemText(dialog, IDC_ARROW_SIZE), "7");
        EXPECT_EQ(ItemText(dialog, IDC_LINE_WIDTH), "1");
        for (int id = IDC_DIRECTION_UP; id <= IDC_DIRECTION_RIGHT; ++id)
        {
            Click(dialog, id);
            EXPECT_EQ(copy.m_nDirection, id - IDC_DIRECTION_UP);
            EXPECT_TRUE(IsItemChecked(dialog, id));
        }
        struct Entry
        {
            const char* text;
            WORD size;
            const char* shown;
        };
        const Entry sizes[] = {{"12", 10, "11"}, {"2", 4, "5"}, {"99", 16, "17"},
                               {"-9", 4, "5"},   {"x", 4, "5"}, {"8", 6, "7"}};
        for (const Entry& e : sizes)
        {
            SCOPED_TRACE(e.text);
            TypeAndLeave(dialog, IDC_ARROW_SIZE, e.text);
            EXPECT_EQ(copy.m_nSize, e.size);
            EXPECT_EQ(ItemText(dialog, IDC_ARROW_SIZE), e.shown);
            // Both rectangles become size x size from their top-left corners.
            EXPECT_EQ(CRect(copy.m_rect), CRect(20, 30, 20 + e.size, 30 + e.size));
            EXPECT_EQ(copy.m_rcDesign.right - copy.m_rcDesign.left, e.size);
            EXPECT_EQ(copy.m_rcDesign.bottom - copy.m_rcDesign.top, e.size);
        }
        struct Width
        {
            const char* text;
            WORD width;
        };
        for (const Width w : {Width{"0", 1}, Width{"3", 3}, Width{"6", 5}, Width{"abc", 1}, Width{"5", 5}})
        {
            SCOPED_TRACE(w.text);
            TypeAndLeave(dialog, IDC_LINE_WIDTH, w.text);
            EXPECT_EQ(copy.m_nLineWidth, w.width);
            EXPECT_EQ(ItemText(dialog, IDC_LINE_WIDTH), std::to_string(w.width).c_str());
        }
        Click(dialog, IDC_FOREGROUND_COLOR);
        EXPECT_EQ(copy.m_crColor, RGB(10, 20, 30));
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_TRUE(steps.Done());
}

TEST_F(SipkaDialogTest, ModeOneKeepsDirectionAndSizeAndAnOddDirectionChecksNone)
{
    CSipka arrow;
    arrow.m_nDirection = 9;
    CSipkaPropDlg dialog(arrow, 1, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
        for (int id = IDC_DIRECTION_UP; id <= IDC_DIRECTION_RIGHT; ++id)
        {
            EXPECT_FALSE(IsItemEnabled(dialog, id));
            EXPECT_FALSE(IsItemChecked(dialog, id));
        }
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_ARROW_SIZE));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LINE_WIDTH));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_FOREGROUND_COLOR));
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(dialog.GetArrow()->m_nDirection, 9);
}

TEST_F(SipkaDialogTest, OkTakesTheCopyAndThePreviewShowsTheArrowTopLeft)
{
    CSipka arrow;
    DialogSteps steps;
    steps.Add([&] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(dialog, nullptr);
        Click(*dialog, IDC_DIRECTION_DOWN);
        CClientDC pane(dialog->GetDlgItem(IDC_PREVIEW));
        // Pointing down at its own size in the pane's corner: the tip at (3, 5), the strokes
        // from (1, 1) and (5, 1).
        EXPECT_EQ(pane.GetPixel(3, 5), RGB(0, 0, 0));
        EXPECT_EQ(pane.GetPixel(1, 1), RGB(0, 0, 0));
        EXPECT_NE(pane.GetPixel(3, 1), RGB(0, 0, 0));
        EXPECT_NE(pane.GetPixel(10, 10), RGB(0, 0, 0));
        Click(*dialog, IDOK);
    });
    EXPECT_EQ(arrow.EditProperties(nullptr, 0), 1);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(arrow.m_nDirection, CSipka::kDown);
}
