// The list view's header child and owner drawing: the header window (id 0) reads and sets the
// captions and formats and tells the list of width changes and divider double-clicks; items
// with HDF_OWNERDRAW and the rows of an LVS_OWNERDRAWFIXED list are drawn by their objects;
// WM_SETREDRAW FALSE holds painting back until TRUE repaints: the rows whose texts changed
// meanwhile when nothing else did (of them only the cells whose texts changed), else the whole
// list.
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/ListCtrl.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "tests/platform/ui/DialogFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace korvo::test;

namespace header_ctrl_test
{
// Paints owner-drawn items in one colour and keeps what it was asked.
class CPaintedHeader : public CHeaderCtrl
{
public:
    // The requests are kept by value, since drawItem is only lent for the call. The tests read
    // plain fields such as itemID and rcItem from the copies and do not draw with their hDC.
    std::vector<DRAWITEMSTRUCT> draws;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override
    {
        draws.push_back(*drawItem);
        CBrush brush(RGB(0, 0, 255));
        CDC::FromHandle(drawItem->hDC)->FillRect(&drawItem->rcItem, &brush);
    }
};

// Draws selected rows red, others green, and keeps the requests; records header notices.
class CPaintedList : public CListCtrl
{
public:
    std::vector<DRAWITEMSTRUCT> draws;
    std::vector<NMHEADER> headerNotices;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override
    {
        draws.push_back(*drawItem);
        CBrush brush((drawItem->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 255, 0));
        CDC::FromHandle(drawItem->hDC)->FillRect(&drawItem->rcItem, &brush);
    }
    // Notices from different senders carry different structures, but each begins with an NMHDR.
    // Only that leading part is read until the sender proves to be the child with id 0; then the
    // whole NMHEADER is copied. The base class still gets every notice, so the list behaves as
    // usual.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
    {
        auto* header = reinterpret_cast<NMHEADER*>(lParam);
        if (header->hdr.hwndFrom == ::GetDlgItem(m_hWnd, 0))
            headerNotices.push_back(*header);
        return CListCtrl::OnNotify(wParam, lParam, result);
    }
};

// The window as a picture (kept where KORVO_SCREENSHOT_DIR says); pixels as 0xRRGGBB.
QImage Shot(HWND hwnd, const std::string& name)
{
    const std::string path = NewTestFolder() + "/" + name;
    SaveWindowToPng(hwnd, path.c_str());
    // The extra copy is for a person to look at; the returned picture is read from the test folder
    // either way.
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(hwnd, (std::string(keep) + "/" + name).c_str());
    return QImage(QString::fromStdString(path));
}
unsigned Pixel(const QImage& image, int x, int y)
{
    // The mask drops the alpha byte. Red ends up in the high byte here, the reverse of a COLORREF:
    // RGB(255, 0, 0) reads as 0xFF0000 in a picture but is 0x0000FF as a COLORREF.
    return image.pixel(x, y) & 0xFFFFFFu;
}

// A parent window with a list of two columns, 120 and 80 wide, and five rows. The parent is
// declared first so that the list, destroyed in reverse order, goes before it.
struct Fixture
{
    CNotifyLog parent;
    CPaintedList list;

    explicit Fixture(DWORD style = LVS_REPORT)
    {
        // These are EXPECT checks because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(parent.Make());
        EXPECT_TRUE(list.Create(style | WS_VISIBLE | WS_BORDER, CRect(5, 5, 395, 295), &parent, 81));
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Value", LVCFMT_RIGHT, 80);
        for (int i = 0; i < 5; ++i)
        {
            // The item data is 100 plus the row, so a draw request can be matched to its row by
            // itemData as well as by itemID.
            list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, "row", 0, 0, 0, 100 + i);
            list.SetItemText(i, 1, "1");
        }
    }
    QTreeWidget* Widget() const { return static_cast<QTreeWidget*>(InnerOf(list.m_hWnd)); }
    void Paint()
    {
        // Unlike update(), repaint() paints before it returns, so the draw requests are recorded
        // when Paint ends. Rows and captions have separate viewports, and each needs its own call.
        Widget()->viewport()->repaint();
        Widget()->header()->viewport()->repaint();
        AfxPumpWaitingMessages();
    }
};

TEST(HeaderCtrlTest, ReportListHasHeaderChildThatReadsAndSetsItems)
{
    Fixture f;
    CHeaderCtrl* header = f.list.GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(::GetDlgItem(f.list.m_hWnd, 0), header->m_hWnd);
    EXPECT_TRUE(header->IsKindOf(RUNTIME_CLASS(CHeaderCtrl)));
    EXPECT_EQ(header->GetItemCount(), 2);

    char text[32] = {};
    HDITEM item{};
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_WIDTH;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(header->GetItem(1, &item));
    EXPECT_STREQ(text, "Value");
    EXPECT_EQ(item.fmt & HDF_JUSTIFYMASK, HDF_RIGHT);
    EXPECT_EQ(item.cxy, 80);
    // The two columns have indexes 0 and 1, so 2 is the first one refused.
    EXPECT_FALSE(header->GetItem(2, &item));

    HDITEM change{};
    // The width is left out of the mask and must survive the change, which the rectangle of 120 to
    // 200 at the end of the test confirms.
    change.mask = HDI_TEXT | HDI_FORMAT;
    change.pszText = const_cast<LPSTR>("Level");
    change.fmt = HDF_CENTER | HDF_OWNERDRAW;
    ASSERT_TRUE(header->SetItem(1, &change));
    EXPECT_EQ(f.Widget()->headerItem()->text(1), "Level");
    // With the mask narrowed to the format, item.fmt still holds HDF_RIGHT from the first read, so
    // the centred value below can only come from this call.
    item.mask = HDI_FORMAT;
    ASSERT_TRUE(header->GetItem(1, &item));
    EXPECT_EQ(item.fmt & (HDF_JUSTIFYMASK | HDF_OWNERDRAW), HDF_CENTER | HDF_OWNERDRAW);

    RECT first{};
    RECT second{};
    ASSERT_TRUE(header->GetItemRect(0, &first));
    ASSERT_TRUE(header->GetItemRect(1, &second));
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.right, 120);
    EXPECT_EQ(second.left, 120);
    EXPECT_EQ(second.right, 200);
    EXPECT_GT(second.bottom, 10);
}

TEST(HeaderCtrlTest, OnlyReportViewHasHeader)
{
    // The fixture inserts its columns in this view too, so the missing header is due to the style
    // and not to a lack of columns.
    Fixture f(LVS_LIST);
    EXPECT_EQ(f.list.GetHeaderCtrl(), nullptr);
}

TEST(HeaderCtrlTest, OwnerDrawnItemIsDrawnByHeaderObject)
{
    Fixture f;
    CPaintedHeader header;
    ASSERT_TRUE(header.SubclassWindow(::GetDlgItem(f.list.m_hWnd, 0)));
    HDITEM item{};
    item.mask = HDI_FORMAT;
    item.fmt = HDF_OWNERDRAW;
    ASSERT_TRUE(header.SetItem(1, &item));
    f.Paint();
    ASSERT_FALSE(header.draws.empty());
    // This reference points into the vector, which grows if the header is painted again. It is
    // therefore last used before the picture is taken.
    const DRAWITEMSTRUCT& draw = header.draws.back();
    EXPECT_EQ(draw.CtlType, ODT_HEADER);
    EXPECT_EQ(draw.itemID, 1u);
    EXPECT_EQ(draw.hwndItem, header.m_hWnd);
    EXPECT_EQ(draw.rcItem.left, 120);
    EXPECT_EQ(draw.rcItem.right, 200);
    for (const DRAWITEMSTRUCT& d : header.draws)
        EXPECT_EQ(d.itemID, 1u) << "only the owner-drawn item";
    const QImage picture = Shot(f.list.m_hWnd, "header-ownerdraw.png");
    // The header's screen rectangle is turned into the list's coordinates, its two corners mapped
    // as an array of two points.
    RECT place{};
    ::GetWindowRect(header.m_hWnd, &place);
    ::MapWindowPoints(nullptr, f.list.m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    // 160 is the middle of the second column, which runs from 120 to 200; the added 1 steps over
    // the list's border, which the picture includes.
    EXPECT_EQ(Pixel(picture, 160 + 1, (place.top + place.bottom) / 2 + 1), 0x0000FFu);
    // The window belongs to the list and the object to this test, so they are parted before the
    // object goes out of scope.
    header.UnsubclassWindow();
}

TEST(HeaderCtrlTest, WidthChangesAndDividerDoubleClickReachTheList)
{
    Fixture f;
    // Resizing through the Qt header, not through the list, takes the path of a user dragging the
    // divider, and must give exactly one notice.
    f.Widget()->header()->resizeSection(1, 95);
    ASSERT_EQ(f.list.headerNotices.size(), 1u);
    EXPECT_EQ(f.list.headerNotices[0].hdr.code, HDN_ITEMCHANGEDA);
    EXPECT_EQ(f.list.headerNotices[0].iItem, 1);
    EXPECT_EQ(f.list.headerNotices[0].hdr.idFrom, 0u);
    // Inserting a column moves widths about; that is no change the user made.
    f.list.headerNotices.clear();
    f.list.InsertColumn(2, "Unit", LVCFMT_LEFT, 40);
    EXPECT_TRUE(f.list.headerNotices.empty());
    // Emitting the signal directly stands in for a real double-click. The last notice is checked,
    // so others before it do no harm.
    emit f.Widget()->header()->sectionHandleDoubleClicked(0);
    ASSERT_FALSE(f.list.headerNotices.empty());
    EXPECT_EQ(f.list.headerNotices.back().hdr.code, HDN_DIVIDERDBLCLICKA);
    EXPECT_EQ(f.list.headerNotices.back().iItem, 0);
}

TEST(HeaderCtrlTest, OwnerDrawnRowsAreDrawnByListObject)
{
    Fixture f(LVS_REPORT | LVS_OWNERDRAWFIXED);
    f.list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    // Requests from before the selection would fail the state check below, so they are dropped.
    f.list.draws.clear();
    f.Paint();
    // A row may be asked for more than once, so five is a lower limit and the loop checks every
    // request.
    ASSERT_GE(f.list.draws.size(), 5u);
    RECT bounds{};
    for (const DRAWITEMSTRUCT& d : f.list.draws)
    {
        EXPECT_EQ(d.CtlType, ODT_LISTVIEW);
        EXPECT_EQ(d.CtlID, 81u);
        EXPECT_EQ(d.hwndItem, f.list.m_hWnd);
        EXPECT_EQ(d.itemData, 100u + d.itemID);
        // This holds both ways: row 2 must be drawn as selected and no other row may be.
        EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, d.itemID == 2u);
        if (d.itemID == 2)
            bounds = d.rcItem;
    }
    RECT expected{};
    f.list.GetItemRect(2, &expected, LVIR_BOUNDS);
    EXPECT_EQ(bounds.top, expected.top);
    EXPECT_EQ(bounds.left, expected.left);
    EXPECT_EQ(bounds.right, expected.right);
    const QImage picture = Shot(f.list.m_hWnd, "rows-ownerdraw.png");
    RECT row1{};
    f.list.GetItemRect(1, &row1, LVIR_BOUNDS);
    // Row 2 is selected and comes out red, while row 1 comes out green; both are probed at half
    // their height.
    EXPECT_EQ(Pixel(picture, 20, (expected.top + expected.bottom) / 2 + 1), 0xFF0000u);
    EXPECT_EQ(Pixel(picture, 20, (row1.top + row1.bottom) / 2 + 1), 0x00FF00u);
}

TEST(HeaderCtrlTest, SetRedrawHoldsPaintingBackUntilAllowed)
{
    Fixture f(LVS_REPORT | LVS_OWNERDRAWFIXED);
    f.Paint();
    f.list.SendMessage(WM_SETREDRAW, FALSE, 0);
    f.list.draws.clear();
    // Each row goes in at index 0 and pushes the others down, so the five old rows and three new
    // ones make the 8 expected at the end.
    for (int i = 0; i < 3; ++i)
        f.list.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, "new", 0, 0, 0, 200 + i);
    QApplication::processEvents();
    // An update() asked for by Qt itself must be held back as well, not only the repaints that the
    // list's own changes cause.
    f.Widget()->viewport()->update();
    QApplication::processEvents();
    EXPECT_TRUE(f.list.draws.empty());
    f.list.SendMessage(WM_SETREDRAW, TRUE, 0);
    QApplication::processEvents();
    f.Widget()->viewport()->repaint();
    EXPECT_GE(f.list.draws.size(), 8u);
}

// A list refreshed often sets texts with painting held back; letting it paint again must
// repaint those rows and no others, and everything when anything else changed meanwhile.
TEST(HeaderCtrlTest, SetRedrawRepaintsWhatChangedMeanwhile)
{
    // With all set, every row left after the change must be drawn and the drawn set is ignored;
    // otherwise the rows drawn must equal the set exactly, and an empty set means no painting.
    struct Case
    {
        const char* what;
        std::function<void(CPaintedList&)> change;
        std::set<UINT> drawn;
        bool all;
    };
    const Case cases[] = {
        {"two rows' texts",
         [](CPaintedList& list) {
             // Row 2 lies between the two changed rows and is asked for as well, hence {1, 2, 3}
             // and not {1, 3}.
             list.SetItemText(1, 1, "7");
             list.SetItemText(3, 1, "8");
         },
         {1, 2, 3},
         false},
        {"a text set to what it was", [](CPaintedList& list) { list.SetItemText(2, 1, "1"); }, {}, false},
        {"nothing", [](CPaintedList&) {}, {}, false},
        {"a row selected",
         [](CPaintedList& list) { list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED); },
         {},
         true},
        {"a row deleted", [](CPaintedList& list) { list.DeleteItem(0); }, {}, true},
        {"a column widened", [](CPaintedList& list) { list.SetColumnWidth(1, 120); }, {}, true},
        {"a caption changed through the header",
         [](CPaintedList& list) {
             // The item only points at this buffer, so it has to live until SetItem returns.
             char text[] = "Other";
             HDITEM item{};
             item.mask = HDI_TEXT;
             item.pszText = text;
             list.GetHeaderCtrl()->SetItem(1, &item);
         },
         {},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fixture f(LVS_REPORT | LVS_OWNERDRAWFIXED);
        // The first painting has to be finished before the requests are cleared, or a paint still
        // pending would be counted as the effect of the change.
        f.Paint();
        QApplication::processEvents();
        f.list.draws.clear();
        f.list.SendMessage(WM_SETREDRAW, FALSE, 0);
        c.change(f.list);
        QApplication::processEvents();
        EXPECT_TRUE(f.list.draws.empty());
        f.list.SendMessage(WM_SETREDRAW, TRUE, 0);
        QApplication::processEvents();
        // A set ignores how often a row was asked for, which is not what is tested.
        std::set<UINT> drawn;
        for (const DRAWITEMSTRUCT& d : f.list.draws)
            drawn.insert(d.itemID);
        if (c.all)
        {
            // The count is read after the change: deleting a row leaves four, so rows 0 to 3 are
            // expected.
            for (int row = 0; row < f.list.GetItemCount(); ++row)
                EXPECT_EQ(drawn.count(static_cast<UINT>(row)), 1u) << "row " << row;
        }
        else
            EXPECT_EQ(drawn, c.drawn);
    }
}

// Draws a row cell by cell as an owner that leaves out what the paint's clip does not show:
// each cell a colour of its text, and the cells it drew kept per row.
class CCellList : public CListCtrl
{
public:
    std::map<UINT, std::set<int>> drawnCells;
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override
    {
        CDC* dc = CDC::FromHandle(drawItem->hDC);
        const int row = static_cast<int>(drawItem->itemID);
        // Indexing the map makes an entry even if every cell is then skipped, so a row asked for
        // without need shows up as an empty set and fails the comparison.
        std::set<int>& drawn = drawnCells[drawItem->itemID];
        int left = drawItem->rcItem.left;
        for (int column = 0; column < GetHeaderCtrl()->GetItemCount(); ++column)
        {
            const CRect cell(left, drawItem->rcItem.top, left + GetColumnWidth(column),
                             drawItem->rcItem.bottom);
            // The position moves on before the visibility test, so a skipped cell still takes up
            // its width. With widths of 120, 80 and 100 the cells start at 0, 120 and 200 from the
            // row's left edge.
            left = cell.right;
            if (!dc->RectVisible(&cell))
                continue;
            drawn.insert(column);
            const CString text = GetItemText(row, column);
            // Length, column and first character all go into the colour, so an outdated cell
            // differs over its whole area: in column 1 the text "1" gives (40, 225, 49) and "7"
            // gives (40, 225, 55).
            CBrush brush(RGB(40 * text.GetLength(), 255 - 30 * column, text.IsEmpty() ? 0 : text[0]));
            dc->FillRect(&cell, &brush);
            CRect inner = cell;
            dc->DrawText(text, &inner, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
    }
};

// The window's pixels as the screen holds them, not painted anew.
QImage OnScreen(HWND hwnd)
{
    QWidget* widget = InnerOf(hwnd);
    QWidget* top = widget->window();
    // The whole top-level window is grabbed and the list cut out of it, at its position within
    // that window. One fixed pixel format lets two such pictures be compared with ==.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(top->winId()).toImage();
    const QPoint at = widget->mapTo(top, QPoint(0, 0));
    return screen.copy(QRect(at, widget->size())).convertToFormat(QImage::Format_RGB32);
}

// A refresh that changed some columns' texts repaints those cells only: the owner is asked for
// the changed rows with a clip that leaves the other columns out, and what the screen shows is
// what a whole repaint shows. Columns the user moved out of their order repaint whole rows.
TEST(HeaderCtrlTest, SetRedrawRepaintsOnlyTheCellsWhoseTextsChanged)
{
    struct Case
    {
        const char* what;
        std::function<void(CCellList&)> change;
        std::map<UINT, std::set<int>> drawn;
        bool moveColumns;
    };
    const Case cases[] = {
        {"one column of two rows",
         [](CCellList& list) {
             list.SetItemText(1, 1, "7");
             list.SetItemText(3, 1, "88");
         },
         {{1, {1}}, {2, {1}}, {3, {1}}},
         false},
        {"the first and last column of a row",
         [](CCellList& list) {
             // The changed cells are the outer ones, and column 1 between them must stay out of
             // the clip: {0, 2} and not {0, 1, 2}.
             list.SetItemText(2, 0, "first");
             list.SetItemText(2, 2, "last");
         },
         {{2, {0, 2}}},
         false},
        {"one column, the columns moved",
         [](CCellList& list) { list.SetItemText(1, 1, "7"); },
         {{1, {0, 1, 2}}},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The list is built here because Fixture holds a CPaintedList with two columns, while
        // these cases need a CCellList with three.
        CNotifyLog parent;
        ASSERT_TRUE(parent.Make());
        CCellList list;
        ASSERT_TRUE(list.Create(LVS_REPORT | LVS_OWNERDRAWFIXED | WS_VISIBLE | WS_BORDER,
                                CRect(5, 5, 395, 295), &parent, 82));
        list.SetExtendedStyle(LVS_EX_HEADERDRAGDROP);
        list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Value", LVCFMT_RIGHT, 80);
        list.InsertColumn(2, "Unit", LVCFMT_LEFT, 100);
        for (int i = 0; i < 5; ++i)
        {
            list.InsertItem(LVIF_TEXT, i, "row", 0, 0, 0, 0);
            list.SetItemText(i, 1, "1");
            list.SetItemText(i, 2, "bar");
        }
        auto* tree = static_cast<QTreeWidget*>(InnerOf(list.m_hWnd));
        // The third column goes to the front before the first paint, so the repaint this causes is
        // not taken for the refresh under test.
        if (c.moveColumns)
            tree->header()->moveSection(2, 0);
        tree->viewport()->repaint();
        tree->header()->viewport()->repaint();
        AfxPumpWaitingMessages();
        QApplication::processEvents();
        list.drawnCells.clear();
        list.SendMessage(WM_SETREDRAW, FALSE, 0);
        c.change(list);
        list.SendMessage(WM_SETREDRAW, TRUE, 0);
        QApplication::processEvents();
        EXPECT_EQ(list.drawnCells, c.drawn);
        // The screen is read before the full repaint, which would cover up any cell the partial
        // refresh had missed.
        const QImage refreshed = OnScreen(list.m_hWnd);
        tree->viewport()->repaint();
        QApplication::processEvents();
        EXPECT_TRUE(refreshed == OnScreen(list.m_hWnd));
    }
}

// Texts set while painting is held back show once it is allowed again.
TEST(HeaderCtrlTest, TextsSetWhilePaintingIsHeldShowAfterwards)
{
    Fixture f;
    f.Paint();
    CRect value;
    ASSERT_TRUE(f.list.GetSubItemRect(2, 1, LVIR_BOUNDS, value));
    // This picture must be taken before the text is set, since it is the state the later one is
    // compared with.
    const QImage before = Shot(f.list.m_hWnd, "list-before-held-texts.png");
    f.list.SendMessage(WM_SETREDRAW, FALSE, 0);
    f.list.SetItemText(2, 1, "88888");
    f.list.SendMessage(WM_SETREDRAW, TRUE, 0);
    QApplication::processEvents();
    const QImage after = Shot(f.list.m_hWnd, "list-after-held-texts.png");
    ASSERT_EQ(before.size(), after.size());
    // The picture holds the border too: the row's band is taken a little wider.
    int changedInCell = 0;
    int changedElsewhere = 0;
    for (int y = 0; y < after.height(); ++y)
    {
        for (int x = 0; x < after.width(); ++x)
        {
            if (Pixel(before, x, y) == Pixel(after, x, y))
                continue;
            // Only the height is tested, so the band is the whole of row 2 across all columns,
            // with 4 pixels to spare above and below. A change in any other row counts as
            // elsewhere.
            if (y >= value.top - 4 && y <= value.bottom + 4)
                ++changedInCell;
            else
                ++changedElsewhere;
        }
    }
    EXPECT_GT(changedInCell, 10);
    EXPECT_EQ(changedElsewhere, 0);
    EXPECT_EQ(f.list.GetItemText(2, 1), "88888");
}
} // namespace header_ctrl_test
