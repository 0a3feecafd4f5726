// The sortable list on its hot paths, offscreen, over 100,000 rows: filling a four-column list
// under the redraw lock; sorting it by a number key and by a text key with one repaint, beside
// QTreeWidget::sortItems of the same rows and std::sort of the row objects with the same
// comparison (the floor); repainting an owner-drawn page of 40 rows x 12 columns with cell
// styles; and the own-row process-variable list over 100,000 variables: line and page scrolls,
// the order switch, a search keystroke, selecting all, and the text of all rows. The own-row
// list never holds more than a page; every benchmark of it checks that.
#include "bench/korvo_controls/ListQtPeer.h"

#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/tools/PMListAndEdit.h"
#include "korvo/util/ListCtrlSorted.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs the sorted list, its Qt and standard-library counterparts and the own-row list over
// generated data. The data sits in function-local statics, Rows and TheVariables, which the lists
// refer to by address and which therefore must not be changed once built. ListWindow and
// PickWindow set up a window per benchmark, and a benchmark that measures painting then calls
// PaintItemViewsNow, which paints at once inside the timed pass. CBenchList and StdSort share
// CompareRowObjects, so their difference lies outside the comparison. Several benchmarks check the
// end state and report an error if the work was not really done.
constexpr int kRows = 100000;

struct Row
{
    int number;
    std::string text;
};

// Undoes the cast made in CBenchList::GetItemObject. The address stays good because the vector
// behind Rows is not resized after it is built.
Row* RowOf(DWORD_PTR object)
{
    return reinterpret_cast<Row*>(object);
}

std::vector<Row>& Rows()
{
    static std::vector<Row> rows = [] {
        std::vector<Row> made(kRows);
        for (int i = 0; i < kRows; ++i)
        {
            // 7919 shares no factor with 100,000, so the products modulo kRows hit each number
            // from 0 to 99,999 exactly once, in scattered order. For i = 13 the product 102,947
            // gives 2,947.
            const int scrambled = static_cast<int>((static_cast<long>(i) * 7919L) % kRows);
            char text[32];
            // 31 shares no factor with kRows either, so the texts are unique and ordered
            // differently from the numbers: 2,947 becomes "Item 091357". The zero padding makes
            // text order agree with the order of the digits' value.
            std::snprintf(text, sizeof text, "Item %06d", (scrambled * 31) % kRows);
            made[static_cast<std::size_t>(i)] = Row{scrambled, text};
        }
        return made;
    }();
    return rows;
}

// Three-way result: negative, zero or positive. Id 1 compares the numbers, any other id the texts.
// Ids start at 1, while the column indexes given to SortByColumn start at 0.
int CompareRowObjects(const Row* a, const Row* b, int id)
{
    if (id == 1)
        return a->number < b->number ? -1 : (a->number > b->number ? 1 : 0);
    return a->text.compare(b->text);
}

// A column whose id decides its content: 1 shows the number, 2 the text, 3 and 4 fixed strings,
// and 5 upwards the number again. That lets the 12-column page be filled from the same two-field
// rows.
class Column : public CListCtrlColumn
{
public:
    Column(int id, int width, bool styled = false) : CListCtrlColumn(0, id, width), m_styled(styled)
    {
        SetCaption("Column");
    }
    BOOL IsSortable() override { return m_nId <= 2; }
    void GetCellText(DWORD_PTR o, CString& text) override
    {
        const Row* row = RowOf(o);
        if (m_nId == 1 || m_nId > 4)
            text = CString(std::to_string(row->number));
        else if (m_nId == 2)
            text = row->text.c_str();
        else
            text = m_nId == 3 ? "m3/h" : "Flow through the outlet";
    }
    // Returns FALSE for a plain column and leaves the style alone. Otherwise the number picks the
    // look: 9 is odd and divisible by 3, so it comes out red and bold, while 4 is blue in the
    // normal font. Flags are added to those already set.
    BOOL GetCellStyle(DWORD_PTR o, CellStyle* style) override
    {
        if (!m_styled)
            return FALSE;
        style->flags |= CellStyle::kTextColour;
        style->textColour = (RowOf(o)->number & 1) ? RGB(200, 0, 0) : RGB(0, 0, 160);
        if (bold && (RowOf(o)->number % 3) == 0)
        {
            style->flags |= CellStyle::kFont;
            style->font = bold;
        }
        return TRUE;
    }
    // Borrowed from ListWindow, which owns the font; null means that no cell turns bold.
    CFont* bold = nullptr;

private:
    bool m_styled;
};

// The sorted list with its rows, comparison and drawing tied to the benchmark data.
class CBenchList : public CListCtrlSorted
{
public:
    CBenchList() : CListCtrlSorted(LCS_OWNERDRAW) {}
    bool filling = false;
    // Counts DrawItem calls; the page benchmark divides it by the passes.
    int drawn = 0;
    // During a fill the item index picks the row straight from Rows. Outside a fill the base class
    // must answer, because after a sort the item at a position is no longer the row at that index.
    DWORD_PTR GetItemObject(int item) override
    {
        if (filling)
            return reinterpret_cast<DWORD_PTR>(&Rows()[static_cast<std::size_t>(item)]);
        return CListCtrlSorted::GetItemObject(item);
    }
    int CompareItemData(DWORD_PTR a, DWORD_PTR b, int id) override
    {
        return CompareRowObjects(RowOf(a), RowOf(b), id);
    }
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override
    {
        ++drawn;
        CListCtrlSorted::DrawItem(drawItem);
    }
};

// A window with a list of the given columns over the first `rows` rows.
struct ListWindow
{
    CWnd parent;
    CBenchList list;
    std::vector<std::unique_ptr<Column>> owned;
    // Holds bare pointers to the columns; owned keeps the objects alive.
    CListCtrlColumnArray columns;
    CFont bold;

    ListWindow(int columnCount, int rows, int height, bool styled = false)
    {
        list_bench::EnsureApplication();
        parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 1400, height + 20, nullptr,
                        nullptr);
        list.Create(LVS_REPORT | WS_CHILD | WS_VISIBLE, CRect(0, 0, 1400, height), &parent, 70);
        bold.CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        for (int i = 0; i < columnCount; ++i)
        {
            // Ids run from 1, as Column and CompareRowObjects expect. The first column stays plain
            // even in a styled list, and the second is wider for the item text.
            owned.push_back(std::make_unique<Column>(i + 1, i == 1 ? 160 : 100, styled && i > 0));
            owned.back()->bold = &bold;
            columns.Add(owned.back().get());
        }
        list.SetColumns(columns);
        Fill(rows);
        // Shown on the screen before anything is measured.
        list_bench::ProcessEvents();
    }
    // Gone before the next benchmark, whose repaints would paint it too.
    ~ListWindow() { parent.DestroyWindow(); }
    // The lock lives until the end of the scope, so it covers the whole insertion. The bounds are
    // inclusive, hence rows - 1: a fill of 100,000 runs from 0 to 99,999.
    void Fill(int rows)
    {
        CRedrawLock lock(&list, &list.m_nRedrawLock);
        list.filling = true;
        list.InsertRows(0, rows - 1, 0);
        list.filling = false;
    }
};

void BM_ListInsertRowsUnderLock(benchmark::State& state)
{
    ListWindow window(4, 1, 500);
    for (auto _ : state)
    {
        // Emptying the list and handling the events that follow are kept out of the figure, which
        // covers the fill and one painting.
        state.PauseTiming();
        window.list.DeleteAllItems();
        list_bench::ProcessEvents();
        state.ResumeTiming();
        window.Fill(kRows);
        list_bench::PaintItemViewsNow();
    }
    if (window.list.CListCtrl::GetItemCount() != kRows)
        state.SkipWithError("rows missing");
}
BENCHMARK(BM_ListInsertRowsUnderLock)->Unit(benchmark::kMillisecond)->Iterations(3);

// The column is an index, so 0 sorts by id 1. From the second pass on, the rows arrive in the
// order the previous pass left, not in their scattered one.
void ListSort(benchmark::State& state, int column)
{
    ListWindow window(4, kRows, 500);
    for (auto _ : state)
    {
        window.list.SortByColumn(column);
        list_bench::PaintItemViewsNow();
    }
}
void BM_ListSortByNumberAndRepaint(benchmark::State& state)
{
    ListSort(state, 0);
}
void BM_ListSortByTextAndRepaint(benchmark::State& state)
{
    ListSort(state, 1);
}
BENCHMARK(BM_ListSortByNumberAndRepaint)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ListSortByTextAndRepaint)->Unit(benchmark::kMillisecond)->Iterations(6);

void QtSort(benchmark::State& state, int column)
{
    list_bench::EnsureApplication();
    std::vector<int> numbers;
    std::vector<std::string> texts;
    for (const Row& row : Rows())
    {
        numbers.push_back(row.number);
        texts.push_back(row.text);
    }
    list_bench::QtListPeer peer(numbers, texts);
    bool ascending = true;
    for (auto _ : state)
    {
        peer.SortAndPaint(column, ascending);
        // Turning the direction round makes the tree reorder its rows on each pass instead of
        // meeting them already sorted.
        ascending = !ascending;
    }
}
void BM_QtTreeWidgetSortByNumber(benchmark::State& state)
{
    QtSort(state, 0);
}
void BM_QtTreeWidgetSortByText(benchmark::State& state)
{
    QtSort(state, 1);
}
BENCHMARK(BM_QtTreeWidgetSortByNumber)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_QtTreeWidgetSortByText)->Unit(benchmark::kMillisecond)->Iterations(6);

// Sorts pointers, so Rows itself keeps its order for the other benchmarks.
void StdSort(benchmark::State& state, int id)
{
    std::vector<Row*> rows;
    for (Row& row : Rows())
        rows.push_back(&row);
    int direction = 1;
    for (auto _ : state)
    {
        std::stable_sort(rows.begin(), rows.end(), [&](const Row* a, const Row* b) {
            // The direction flips the sign of the comparison. For numbers 3 and 7 the result is
            // -1: times 1 it is below zero and 3 comes first, times -1 it is not and 7 does.
            return CompareRowObjects(a, b, id) * direction < 0;
        });
        direction = -direction;
        benchmark::DoNotOptimize(rows.data());
    }
}
void BM_StdSortRowsByNumber(benchmark::State& state)
{
    StdSort(state, 1);
}
void BM_StdSortRowsByText(benchmark::State& state)
{
    StdSort(state, 2);
}
BENCHMARK(BM_StdSortRowsByNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortRowsByText)->Unit(benchmark::kMillisecond);

void BM_OwnerDrawnPage40x12WithCellStyles(benchmark::State& state)
{
    // A list just high enough for 40 rows.
    ListWindow probe(12, 2, 200);
    CRect row;
    probe.list.GetItemRect(0, &row, LVIR_BOUNDS);
    // The top of row 0 accounts for what lies above the rows. With a top of 20 and rows 17 high
    // this gives 20 + 680 + 4 = 704.
    const int height = row.top + 40 * row.Height() + 4;
    ListWindow window(12, 40, height, true);
    list_bench::PaintItemViewsNow();
    // Drops the drawings made while the window was set up, so that only the timed paintings count.
    window.list.drawn = 0;
    for (auto _ : state)
        list_bench::PaintItemViewsNow();
    const double perPaint = static_cast<double>(window.list.drawn) / static_cast<double>(state.iterations());
    state.counters["rows_drawn"] = perPaint;
    state.counters["rows_visible"] = window.list.GetCountPerPage();
    // An average below 40 means that part of the page was not drawn, and the time would stand for
    // less work than the name says.
    if (perPaint < 40)
        state.SkipWithError(("fewer than 40 rows drawn per paint: " + std::to_string(perPaint) + " of " +
                             std::to_string(window.list.GetCountPerPage()) + " in " + std::to_string(height))
                                .c_str());
}
BENCHMARK(BM_OwnerDrawnPage40x12WithCellStyles)->Unit(benchmark::kMillisecond);

// ---- The own-row process-variable list ----

struct Variables
{
    // Owns the variables; the two arrays hold bare pointers to the same objects in two orders.
    std::vector<std::unique_ptr<CPMaker>> owned;
    CPSortObArray byName;
    CPSortObArray byComment;
    Variables()
    {
        for (int i = 0; i < kRows; ++i)
        {
            auto v = std::make_unique<CPMaker>();
            char name[32];
            char comment[48];
            const int scrambled = static_cast<int>((static_cast<long>(i) * 7919L) % kRows);
            std::snprintf(name, sizeof name, "VAR_%06d", scrambled);
            std::snprintf(comment, sizeof comment, "Measurement %06d", (scrambled * 31) % kRows);
            v->SetText(kPMakerName, name);
            v->SetText(kTextComment, comment);
            byName.Add(v.get());
            byComment.Add(v.get());
            owned.push_back(std::move(v));
        }
        // Sorted once after the additions, by name with the default comparison and by comment with
        // its own.
        byName.Sort();
        byComment.Sort(ComparePMakerCommentAndName);
    }
};

Variables& TheVariables()
{
    static Variables variables;
    return variables;
}

// Builds the edit field and the list as plain child controls, then attaches the pair to them by
// their ids, so both controls must exist before SubclassDlgItems. The order arrays are borrowed
// from TheVariables, which outlives the window.
struct PickWindow
{
    CWnd parent;
    CPMListAndEdit pair;
    PickWindow()
    {
        list_bench::EnsureApplication();
        Variables& v = TheVariables();
        parent.CreateEx(0, nullptr, "pick", WS_POPUP | WS_VISIBLE, 0, 0, 420, 500, nullptr, nullptr);
        ::CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 300, 22, parent.m_hWnd,
                         reinterpret_cast<HMENU>(1002), nullptr, nullptr);
        ::CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, 5, 32, 400, 440,
                         parent.m_hWnd, reinterpret_cast<HMENU>(1001), nullptr, nullptr);
        pair.m_list.m_pByName = &v.byName;
        pair.m_list.m_pByComment = &v.byComment;
        pair.SubclassDlgItems(1001, 1002, &parent);
        list_bench::ProcessEvents();
    }
    ~PickWindow() { parent.DestroyWindow(); }
    // The qualified call asks the underlying control for its rows, which is a different number
    // from the 100,000 variables behind the list.
    bool HoldsAPage() { return pair.m_list.CListCtrl::GetItemCount() <= pair.m_list.m_nRowsPerPage; }
    void Scroll(UINT code) { pair.m_list.SendMessage(WM_VSCROLL, code, 0); }
};

void Check(benchmark::State& state, PickWindow& window)
{
    if (!window.HoldsAPage())
        state.SkipWithError("the control holds more than a page");
}

void BM_OwnRowLineScroll(benchmark::State& state)
{
    PickWindow window;
    // Starting in the middle leaves room both ways, and alternating down and up keeps the position
    // from drifting to an end, where a scroll would move nothing.
    window.pair.m_list.SetTopRow(kRows / 2, 1);
    bool down = true;
    for (auto _ : state)
    {
        window.Scroll(down ? SB_LINEDOWN : SB_LINEUP);
        list_bench::PaintItemViewsNow();
        down = !down;
    }
    Check(state, window);
}
BENCHMARK(BM_OwnRowLineScroll)->Unit(benchmark::kMillisecond);

void BM_OwnRowPageScroll(benchmark::State& state)
{
    PickWindow window;
    window.pair.m_list.SetTopRow(kRows / 2, 1);
    bool down = true;
    for (auto _ : state)
    {
        window.Scroll(down ? SB_PAGEDOWN : SB_PAGEUP);
        list_bench::PaintItemViewsNow();
        down = !down;
    }
    Check(state, window);
}
BENCHMARK(BM_OwnRowPageScroll)->Unit(benchmark::kMillisecond);

void BM_OwnRowOrderSwitch(benchmark::State& state)
{
    PickWindow window;
    // The name exists because the scattered numbers cover 0 to 99,999. A selection is needed so
    // that the check after the loop can tell whether it survived the switches.
    window.pair.SelectByName("VAR_054321", TRUE);
    int column = 1;
    for (auto _ : state)
    {
        window.pair.m_list.SortByColumn(column);
        list_bench::PaintItemViewsNow();
        // Flips between 1 and 0, so consecutive passes ask for different orders.
        column = 1 - column;
    }
    if (!window.pair.GetSelectedPMaker())
        state.SkipWithError("the selected variable was lost");
    Check(state, window);
}
BENCHMARK(BM_OwnRowOrderSwitch)->Unit(benchmark::kMillisecond);

void BM_OwnRowSearchKeystroke(benchmark::State& state)
{
    PickWindow window;
    const char* texts[] = {"V", "VA", "VAR", "VAR_", "VAR_0", "VAR_07", "VAR_077", "VAR_0777"};
    int i = 0;
    for (auto _ : state)
    {
        window.pair.m_edit.SetWindowText(texts[i]);
        list_bench::PaintItemViewsNow();
        // After the longest text the index wraps to 0, so one pass in eight shortens the search
        // back to a single letter.
        i = (i + 1) % 8;
    }
    Check(state, window);
}
BENCHMARK(BM_OwnRowSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_OwnRowSelectAllAndGetSelected(benchmark::State& state)
{
    PickWindow window;
    CPMList& list = window.pair.m_list;
    // Selecting a range of rows needs multiple selection.
    list.m_bSingleSel = FALSE;
    CDWordArray items;
    for (auto _ : state)
    {
        list.SetItemsSelected(0, kRows - 1, TRUE);
        list.GetSelectedItems(items);
        // Clearing the selection is not timed, but it must happen so that the next pass again has
        // the whole range to select.
        state.PauseTiming();
        list.DeselectAll();
        state.ResumeTiming();
    }
    // Looks at what the last pass collected.
    if (items.GetSize() != kRows)
        state.SkipWithError("not every item was selected");
    Check(state, window);
}
BENCHMARK(BM_OwnRowSelectAllAndGetSelected)->Unit(benchmark::kMillisecond);

void BM_OwnRowGetTextOfAll(benchmark::State& state)
{
    PickWindow window;
    CString text;
    // The string is declared outside the loop, so later passes write into one that already holds a
    // result.
    for (auto _ : state)
    {
        window.pair.m_list.GetText(text, 0, "\r\n", '\t');
        benchmark::DoNotOptimize(text.GetLength());
    }
    Check(state, window);
}
BENCHMARK(BM_OwnRowGetTextOfAll)->Unit(benchmark::kMillisecond);
} // namespace
