// List boxes: single and multiple selection by message, sorted insertion, item data, the
// notifications that only LBS_NOTIFY lists send, for what the user does, and owner-drawn lists
// whose items their own object draws.
#include "platform/ui/ListBox.h"

#include "platform/ui/DC.h"
#include "platform/ui/DialogBox.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>

using namespace korvo::test;

namespace list_box_test
{
struct ListFixture
{
    CNotifyLog parent;
    CListBox list;

    explicit ListFixture(DWORD style)
    {
        EXPECT_TRUE(parent.Make());
        EXPECT_TRUE(
            list.Create(style | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(10, 10, 160, 150), &parent, 70));
        for (const char* text : {"north", "South", "east", "west"})
            list.AddString(text);
        list.SetFocus();
        parent.entries.clear();
    }
};

TEST(ListBoxTest, SingleSelectionListByMessages)
{
    ListFixture f(LBS_NOTIFY);
    EXPECT_EQ(f.list.GetCount(), 4);
    EXPECT_EQ(f.list.GetCurSel(), LB_ERR);
    EXPECT_EQ(f.list.SetCurSel(2), 2);
    EXPECT_EQ(f.list.GetCurSel(), 2);
    EXPECT_EQ(f.list.GetSel(2), 1);
    EXPECT_EQ(f.list.SetSel(1), LB_ERR); // a multiple-selection message
    EXPECT_EQ(f.list.SelectString(-1, "s"), 1);
    EXPECT_EQ(f.list.GetCurSel(), 1);
    EXPECT_EQ(f.list.FindStringExact(-1, "EAST"), 2);
    EXPECT_EQ(f.list.FindString(1, "n"), 0);
    CString text;
    f.list.GetText(3, text);
    EXPECT_EQ(text, "west");
    EXPECT_EQ(f.list.GetTextLen(9), LB_ERR);
    EXPECT_EQ(f.list.SetItemData(3, 77), LB_OKAY);
    EXPECT_EQ(f.list.GetItemData(3), 77u);
    EXPECT_EQ(f.list.DeleteString(0), 3);
    EXPECT_EQ(f.list.GetItemData(2), 77u);
    EXPECT_TRUE(f.parent.Codes(WM_COMMAND, 70).empty());
    // The user: arrows and a double click.
    PressKey(Qt::Key_Down);
    EXPECT_EQ(f.list.GetCurSel(), 1);
    auto* widget = static_cast<QListWidget*>(InnerOf(f.list.m_hWnd));
    DoubleClick(widget->viewport(), widget->visualItemRect(widget->item(2)).center());
    EXPECT_EQ(f.list.GetCurSel(), 2);
    const std::vector<UINT> codes = f.parent.Codes(WM_COMMAND, 70);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), LBN_SELCHANGE);
    EXPECT_EQ(codes.back(), LBN_DBLCLK);
}

// A click on the entry that is already the selection says LBN_SELCHANGE too, once, as the system's
// list box does (a chooser that opens with its first entry selected acts on that click); a click
// on another entry says it once as well, and a list without LBS_NOTIFY says nothing.
TEST(ListBoxTest, AClickOnTheSelectedEntryNotifiesAsAChange)
{
    for (const DWORD style : {DWORD{LBS_NOTIFY}, DWORD{0}})
    {
        SCOPED_TRACE(style);
        ListFixture f(style);
        f.list.SetCurSel(0);
        auto* widget = static_cast<QListWidget*>(InnerOf(f.list.m_hWnd));
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                          widget->visualItemRect(widget->item(0)).center());
        EXPECT_EQ(f.list.GetCurSel(), 0);
        const std::vector<UINT> same = f.parent.Codes(WM_COMMAND, 70);
        EXPECT_EQ(same, style ? std::vector<UINT>{LBN_SELCHANGE} : std::vector<UINT>{});
        f.parent.entries.clear();
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                          widget->visualItemRect(widget->item(2)).center());
        EXPECT_EQ(f.list.GetCurSel(), 2);
        const std::vector<UINT> other = f.parent.Codes(WM_COMMAND, 70);
        EXPECT_EQ(other, style ? std::vector<UINT>{LBN_SELCHANGE} : std::vector<UINT>{});
    }
}

TEST(ListBoxTest, MultipleSelectionAndSortedLists)
{
    ListFixture f(LBS_MULTIPLESEL | LBS_SORT);
    EXPECT_EQ(f.list.FindStringExact(-1, "east"), 0);
    EXPECT_EQ(f.list.FindStringExact(-1, "South"), 2);
    EXPECT_EQ(f.list.AddString("middle"), 1);
    EXPECT_EQ(f.list.SetSel(0), LB_OKAY);
    EXPECT_EQ(f.list.SetSel(3), LB_OKAY);
    EXPECT_EQ(f.list.GetSelCount(), 2);
    int selected[4] = {};
    EXPECT_EQ(f.list.GetSelItems(4, selected), 2);
    EXPECT_EQ(selected[0], 0);
    EXPECT_EQ(selected[1], 3);
    EXPECT_EQ(f.list.SetSel(-1, FALSE), LB_OKAY);
    EXPECT_EQ(f.list.GetSelCount(), 0);
    EXPECT_EQ(f.list.SelItemRange(TRUE, 1, 2), LB_OKAY);
    EXPECT_EQ(f.list.GetSelCount(), 2);
    // Without LBS_NOTIFY the user's clicks tell nothing.
    auto* widget = static_cast<QListWidget*>(InnerOf(f.list.m_hWnd));
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                      widget->visualItemRect(widget->item(4)).center());
    EXPECT_EQ(f.list.GetSel(4), 1);
    EXPECT_TRUE(f.parent.Codes(WM_COMMAND, 70).empty());
}
// Draws each item in the colour its item data holds, selected items cyan, with a black mark
// where the focus is; remembers what it was asked.
class CSwatchList : public CListBox
{
public:
    std::vector<DRAWITEMSTRUCT> drawn;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override
    {
        drawn.push_back(*drawItem);
        CDC* dc = CDC::FromHandle(drawItem->hDC);
        const bool selected = (drawItem->itemState & ODS_SELECTED) != 0;
        dc->FillSolidRect(&drawItem->rcItem,
                          selected ? RGB(0, 255, 255) : static_cast<COLORREF>(drawItem->itemData));
        if (drawItem->itemState & ODS_FOCUS)
            dc->FillSolidRect(drawItem->rcItem.left, drawItem->rcItem.top, 3, 3, RGB(0, 0, 0));
    }
};

TEST(ListBoxTest, OwnerDrawnItemsAreDrawnByTheirListsObjectInClientCoordinates)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make());
    CSwatchList list;
    ASSERT_TRUE(list.Create(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_VISIBLE | WS_BORDER,
                            CRect(10, 10, 160, 150), &parent, 71));
    // The first height is the font's; the owner sets its own.
    EXPECT_GT(list.GetItemHeight(0), 0);
    EXPECT_EQ(list.SetItemHeight(0, 0), LB_ERR);
    EXPECT_EQ(list.SetItemHeight(0, 12), LB_OKAY);
    EXPECT_EQ(list.GetItemHeight(0), 12);
    const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 128, 0)};
    for (COLORREF colour : colours)
        list.SetItemData(list.AddString("item"), colour);
    list.SetCurSel(1);
    list.SetFocus();
    list.drawn.clear();
    auto* widget = static_cast<QListWidget*>(InnerOf(list.m_hWnd));
    const QImage shown = widget->viewport()->grab().toImage();

    ASSERT_GE(list.drawn.size(), 3u);
    for (const DRAWITEMSTRUCT& item : list.drawn)
    {
        SCOPED_TRACE(item.itemID);
        EXPECT_EQ(item.CtlType, ODT_LISTBOX);
        EXPECT_EQ(item.CtlID, 71u);
        EXPECT_EQ(item.hwndItem, list.m_hWnd);
        EXPECT_EQ(item.itemAction, ODA_DRAWENTIRE);
        EXPECT_EQ(item.itemData, static_cast<ULONG_PTR>(colours[item.itemID]));
        EXPECT_EQ(item.rcItem.bottom - item.rcItem.top, 12);
        CRect expected;
        list.GetItemRect(static_cast<int>(item.itemID), &expected);
        EXPECT_EQ(CRect(item.rcItem), expected);
        EXPECT_EQ((item.itemState & ODS_SELECTED) != 0, item.itemID == 1);
        EXPECT_EQ((item.itemState & ODS_FOCUS) != 0, item.itemID == 1);
    }
    // What the owner drew is what the list shows, each item in its own rectangle.
    const QPoint origin = widget->viewport()->mapTo(widget->parentWidget(), QPoint(0, 0));
    for (int index = 0; index < 3; ++index)
    {
        CRect rect;
        list.GetItemRect(index, &rect);
        const QPoint middle = QPoint(rect.CenterPoint().x, rect.CenterPoint().y) - origin;
        const QRgb expected = index == 1 ? qRgb(0, 255, 255)
                                         : qRgb(GetRValue(colours[index]), GetGValue(colours[index]),
                                                GetBValue(colours[index]));
        EXPECT_EQ(shown.pixel(middle) & 0xFFFFFF, expected & 0xFFFFFF) << index;
    }
    CRect focused;
    list.GetItemRect(1, &focused);
    EXPECT_EQ(shown.pixel(QPoint(focused.left + 1, focused.top + 1) - origin) & 0xFFFFFF, 0u);

    // A redraw the owner asks for draws the items again.
    list.drawn.clear();
    list.Invalidate();
    AfxPumpWaitingMessages();
    widget->viewport()->repaint();
    EXPECT_FALSE(list.drawn.empty());
}
// The first column (from `from` on) of a row band that holds dark ink.
int FirstInk(const QImage& image, int from, int top, int bottom)
{
    for (int x = from; x < image.width(); ++x)
    {
        for (int y = top; y < bottom; ++y)
        {
            if (qGray(image.pixel(x, y)) < 100)
                return x;
        }
    }
    return -1;
}

TEST(ListBoxTest, TabsGoToTheTabStopsOfListsThatUseThem)
{
    CNotifyLog parent;
    ASSERT_TRUE(parent.Make(500, 200));
    CListBox plain;
    ASSERT_TRUE(plain.Create(WS_VISIBLE | WS_BORDER, CRect(0, 0, 100, 50), &parent, 72));
    int stop = 72;
    EXPECT_FALSE(plain.SetTabStops(1, &stop)); // a list without LBS_USETABSTOPS takes none
    CListBox list;
    ASSERT_TRUE(list.Create(LBS_USETABSTOPS | WS_VISIBLE | WS_BORDER, CRect(10, 60, 480, 180), &parent, 73));
    EXPECT_TRUE(list.SetTabStops(1, &stop));
    list.AddString("I\tI");
    list.AddString("I\tI\tI");
    AfxPumpWaitingMessages();
    auto* widget = static_cast<QListWidget*>(InnerOf(list.m_hWnd));
    const QImage shown = widget->viewport()->grab().toImage();
    const int pixels = (72 * DialogBaseUnitsOfFont(nullptr).cx + 2) / 4;
    for (int line = 0; line < 2; ++line)
    {
        SCOPED_TRACE(line);
        const QRect row = widget->visualItemRect(widget->item(line));
        const int first = FirstInk(shown, 0, row.top(), row.bottom());
        ASSERT_GE(first, 0);
        const int second = FirstInk(shown, first + 4, row.top(), row.bottom());
        EXPECT_NEAR(second - first, pixels, 2);
        if (line == 1)
        {
            EXPECT_NEAR(FirstInk(shown, second + 4, row.top(), row.bottom()) - first, 2 * pixels, 2);
        }
    }
}
} // namespace list_box_test
