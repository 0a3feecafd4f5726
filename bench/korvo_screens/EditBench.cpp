// The page editor's mouse on a page of 5,000 items (a grid of 100 x 50 cells of 40 x 40 units,
// each item 30 x 30), at zoom 1 and 2:
//   - FrameDragMove: one pointer move while one item's frame is dragged (erase, move, draw the
//     frame in the inverting mode, the status texts);
//   - GroupDragMove: the same for the union frame of 200 selected items;
//   - RubberBandMove: one pointer move of a rubber band;
//   - GroupResizeRelease: the release of a resize of 1,000 selected items, with the items'
//     new rectangles and the repaint of what they covered;
//   - PlainInvertedOutlines: the peer, a bare loop of the device context drawing the same 200
//     item outlines in the inverting mode.
// Goals: a move under 200 us, the release under 20 ms.
#include "bench/support/BenchMain.h"

#include "bench/korvo_screens/BenchPageWindow.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/ScreenClasses.h"

#include "platform/ui/DC.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Times the page view's mouse handling by sending button and move messages straight to its window.
// The benchmarks share one EditPage, which ThePage builds on first use and the program's end step
// frees. Those that drag set the zoom, press, and check the view's mode to be sure that the
// intended drag began. They finish with EndEditing, so the next benchmark finds no selection or
// drag left over. The outline benchmark bypasses the view's handlers and draws on its client area
// for comparison.
constexpr int kColumns = 100;
constexpr int kRows = 50;
constexpr int kItems = kColumns * kRows;
constexpr int kCell = 40;
constexpr int kItemSize = 30;
constexpr int kWindowWidth = 1600;
constexpr int kWindowHeight = 1000;

// An object that fills its rectangle.
class CBenchShape : public CKisRect
{
public:
    explicit CBenchShape(RECT rect) { m_rect = rect; }
    void Draw(CDC* dc, const POINT* origin, const POINT*, float) override
    {
        // Works on a copy, so `m_rect` keeps its place relative to the origin however often it is
        // drawn.
        CRect r(m_rect);
        if (origin)
            r.OffsetRect(*origin);
        dc->FillSolidRect(&r, RGB(0, 128, 0));
    }
};

// Items lie row by row with a gap of 10 units between neighbours: index 205 is column 5, row 2,
// giving the rectangle 200, 80, 230, 110.
RECT ItemRect(int index)
{
    const int column = index % kColumns;
    const int row = index / kColumns;
    return RECT{column * kCell, row * kCell, column * kCell + kItemSize, row * kCell + kItemSize};
}

struct EditMode
{
    EditMode()
    {
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 0;
        state.m_accessLevel = 0;
    }
};

struct EditPage
{
    // Declared before `window`, so the global run flag and access level are already 0 when the
    // view is created.
    EditMode mode;
    BenchPageWindow window{kColumns * kCell,
                           kRows* kCell,
                           kWindowWidth,
                           kWindowHeight,
                           [](COnePage& page) {
                               for (int i = 0; i < kItems; ++i)
                               {
                                   auto* item = new COneItem;
                                   item->m_rect = ItemRect(i);
                                   item->m_rcDesign = DESIGNRECT{0, 0, kItemSize, kItemSize};
                                   item->SetResizable(TRUE);
                                   item->AddObject(new CBenchShape(RECT{0, 0, kItemSize, kItemSize}));
                                   page.AddItem(item);
                               }
                           },
                           nullptr,
                           CKorvolibView::kModeIdle};
    CKorvolibView* view = window.view;
};

// Held by pointer so that the window can be destroyed at a chosen moment instead of during static
// destruction.
std::unique_ptr<EditPage> g_page;

// The 5,000 items are built by the first caller, ahead of its timed loop.
EditPage& ThePage()
{
    if (!g_page)
        g_page = std::make_unique<EditPage>();
    return *g_page;
}

// Scrolling to the origin lets the callers compute a client point as page units times zoom. The
// pump handles waiting messages here, so that they do not fall into the measurement.
void SetZoom(CKorvolibView& view, int zoom)
{
    view.m_bZoom = zoom != 1;
    view.m_fZoom = static_cast<float>(zoom);
    view.UpdateZoom(nullptr, 0.0f);
    view.ScrollToPosition(CPoint(0, 0));
    AfxPumpWaitingMessages();
}

// Each coordinate keeps only its low 16 bits, as mouse messages carry them.
LPARAM At(POINT client)
{
    return MAKELPARAM(static_cast<unsigned>(client.x), static_cast<unsigned>(client.y));
}

// The first `count` items of the top rows as the selection.
void SelectItems(CKorvolibView& view, int count)
{
    view.m_selItems.RemoveAll();
    // Takes 20 items from each row: i = 25 gives row 1, column 5, which is index 105. A count of
    // 1,000 uses all 50 rows, so a larger one would run past the last item.
    for (int i = 0; i < count; ++i)
        view.m_selItems.Add(static_cast<WORD>((i / 20) * kColumns + i % 20));
    view.UpdateSelectionState(TRUE);
    // Copied after the update, so that it takes the rectangle as it stands for the new selection.
    view.m_rcSelStart = view.m_rcSel;
    view.m_nMode = count > 1 ? CKorvolibView::kModeItemsSelected : CKorvolibView::kModeItemSelected;
}

// Also runs after a failed mode check, because the page is shared and must be left idle either
// way.
void EndEditing(CKorvolibView& view)
{
    view.AbandonEditDrag();
    view.m_selItems.RemoveAll();
    view.m_nMode = CKorvolibView::kModeIdle;
    AfxPumpWaitingMessages();
}

// Pointer moves with the button held, back and forth between two client points.
void TimeMoves(benchmark::State& state, CKorvolibView& view, POINT a, POINT b)
{
    // The first move goes to `b`, the next to `a`, so each message brings a position different
    // from the last.
    bool there = false;
    for (auto _ : state)
    {
        view.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(there ? a : b));
        there = !there;
    }
}

void BM_FrameDragMove(benchmark::State& state)
{
    EditPage& p = ThePage();
    if (!p.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    const int zoom = static_cast<int>(state.range(0));
    SetZoom(*p.view, zoom);
    // The middle of the item in column 3, row 3: 3 * 40 + 15 = 135 page units, or client 270 at
    // zoom 2.
    const POINT press{(kCell * 3 + 15) * zoom, (kCell * 3 + 15) * zoom};
    // A full click comes first to select the item; the second press then takes hold of it.
    p.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(press));
    p.view->SendMessage(WM_LBUTTONUP, 0, At(press));
    p.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(press));
    // Without this check the loop could time plain pointer moves and report them as a drag.
    if (p.view->m_nMode != CKorvolibView::kModeItemDragged)
        state.SkipWithError("no frame drag");
    else
        TimeMoves(state, *p.view, POINT{press.x + 40, press.y + 30}, POINT{press.x + 80, press.y + 10});
    EndEditing(*p.view);
}
BENCHMARK(BM_FrameDragMove)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_GroupDragMove(benchmark::State& state)
{
    EditPage& p = ThePage();
    if (!p.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    const int zoom = static_cast<int>(state.range(0));
    SetZoom(*p.view, zoom);
    SelectItems(*p.view, 200);
    // The middle of the first item, which belongs to the selection. One press is enough, since
    // SelectItems has already set the selection.
    const POINT press{15 * zoom, 15 * zoom};
    p.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(press));
    if (p.view->m_nMode != CKorvolibView::kModeItemsDragged)
        state.SkipWithError("no group drag");
    else
        TimeMoves(state, *p.view, POINT{press.x + 40, press.y + 30}, POINT{press.x + 80, press.y + 10});
    EndEditing(*p.view);
}
BENCHMARK(BM_GroupDragMove)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_RubberBandMove(benchmark::State& state)
{
    EditPage& p = ThePage();
    if (!p.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    const int zoom = static_cast<int>(state.range(0));
    SetZoom(*p.view, zoom);
    // A press in the gap between items.
    const POINT press{(kCell * 2 + 35) * zoom, (kCell * 2 + 35) * zoom};
    p.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(press));
    if (p.view->m_nMode != CKorvolibView::kModeRubberBand)
        state.SkipWithError("no rubber band");
    else
        TimeMoves(state, *p.view, POINT{press.x + 400, press.y + 300}, POINT{press.x + 600, press.y + 200});
    // The button is released where it was pressed, so the band has no extent when it closes.
    p.view->SendMessage(WM_LBUTTONUP, 0, At(press));
    EndEditing(*p.view);
}
BENCHMARK(BM_RubberBandMove)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_GroupResizeRelease(benchmark::State& state)
{
    EditPage& p = ThePage();
    if (!p.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    const int zoom = static_cast<int>(state.range(0));
    SetZoom(*p.view, zoom);
    // Alternates growing and shrinking by 40 x 20 page units, so the items do not drift in size
    // over a long run.
    bool grow = true;
    int resized = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        SelectItems(*p.view, 1000);
        // Read anew in each pass, because the previous release changed the items' rectangles.
        const CRect frame(p.view->m_rcSel);
        // The bottom-right handle, dragged out and back in turn.
        const POINT handle{(frame.right + 2) * zoom, (frame.bottom + 2) * zoom};
        const POINT to{handle.x + (grow ? 40 : -40) * zoom, handle.y + (grow ? 20 : -20) * zoom};
        p.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(handle));
        p.view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(to));
        // Counted per pass instead of stopping the run; a `resized_share` below 1 means that some
        // timed releases ended no drag.
        resized += p.view->m_nMode == CKorvolibView::kModeItemsDragged ? 1 : 0;
        state.ResumeTiming();
        p.view->SendMessage(WM_LBUTTONUP, 0, At(to));
        // Forces the repaint inside the timed section; otherwise it would wait for the pump in
        // EndEditing, where the clock is stopped.
        p.view->UpdateWindow();
        state.PauseTiming();
        grow = !grow;
        EndEditing(*p.view);
        state.ResumeTiming();
    }
    state.counters["resized_share"] = static_cast<double>(resized) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GroupResizeRelease)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PlainInvertedOutlines(benchmark::State& state)
{
    EditPage& p = ThePage();
    if (!p.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    // Only scales the coordinates; the view's own zoom is left alone.
    const int zoom = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        CClientDC dc(p.view);
        // R2_NOT inverts the pixels already there, so a second pass over the same lines undoes the
        // first.
        dc.SetROP2(R2_NOT);
        for (int i = 0; i < 200; ++i)
        {
            // The same index formula as in SelectItems, so these are the 200 items of the group
            // drag.
            const RECT r = ItemRect((i / 20) * kColumns + i % 20);
            dc.MoveTo(r.left * zoom, r.top * zoom);
            dc.LineTo(r.right * zoom, r.top * zoom);
            dc.LineTo(r.right * zoom, r.bottom * zoom);
            dc.LineTo(r.left * zoom, r.bottom * zoom);
            dc.LineTo(r.left * zoom, r.top * zoom);
        }
    }
}
BENCHMARK(BM_PlainInvertedOutlines)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.start = [] {
        RegisterScreenClasses();
        return true;
    };
    // Destroys the shared page with its window; if no benchmark asked for it, the pointer is empty
    // and nothing happens.
    program.end = [] { g_page.reset(); };
    return RunBenchProgram(argc, argv, program);
}
