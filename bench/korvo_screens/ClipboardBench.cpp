// The page editor's clipboard, deletion record and drawing order:
//   - CopyPaste: copy of 1,000 selected items (three objects each: a set-value button with a font
//     and a bitmap, a static bitmap and a rectangle) and the paste of them back onto the page;
//   - BareRoundTrip: the peer, the same 1,000 items archived into a memory file and read back;
//   - DeleteAndUndo: the deletion of the same 1,000 items with its record, and the undo that puts
//     them back;
//   - ChangeOrder: 1,000 selected items of 5,000 moved one place forward in the drawing order
//     (alternately back, so that the page stays as it was), with the repaint;
//   - Copy, Paste: the two halves of CopyPaste;
//   - RepaintRichPage, RepaintSelectedAreas: the repaints the commands ask for, alone (the page
//     after the paste, the selected items' areas of the order change).
// Goals: copy and paste within 1.5 times the bare round trip and under 30 ms; the undo under
// 20 ms; the order change under 2 ms.
#include "bench/support/BenchMain.h"

#include "bench/korvo_objects/ObjectBenchSupport.h"
#include "bench/korvo_screens/BenchPageWindow.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/objects/Obdel.h"
#include "korvo/objects/SetValue.h"
#include "korvo/objects/StaBit.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"
#include "platform/base/ClipboardFormats.h"
#include "platform/base/MemFile.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int kCopied = 1000;
constexpr int kOrderItems = 5000;
constexpr int kColumns = 50;
constexpr int kCell = 40;

struct EditMode
{
    EditMode()
    {
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 0;
        state.m_accessLevel = 0;
    }
};

RECT CellRect(int index)
{
    const int column = index % kColumns;
    const int row = index / kColumns;
    return RECT{column * kCell, row * kCell, column * kCell + 30, row * kCell + 30};
}

COneItem* MakeItem(int index, WORD font, WORD bitmap, bool rich)
{
    auto* item = new COneItem;
    item->m_strName.Format("Item %d", index);
    item->m_rect = CellRect(index);
    item->m_rcDesign = DESIGNRECT{0, 0, 30, 30};
    if (rich)
    {
        auto* button = new CSetValue;
        button->SetRect(RECT{0, 0, 30, 14});
        button->m_caption = "Go";
        button->m_nFont = font;
        button->m_nBitmap = bitmap;
        item->AddObject(button);
        auto* picture = new CStaBit;
        picture->SetRect(RECT{0, 15, 16, 30});
        picture->m_nBitmap = bitmap;
        item->AddObject(picture);
    }
    auto* shape = new CObdel;
    shape->SetRect(RECT{16, 15, 30, 30});
    item->AddObject(shape);
    return item;
}

// A page of items with its view, and the application's tables with one font and one bitmap.
struct ClipboardPage
{
    EditMode mode;
    object_bench::FolderApplication application{
        "/tmp/korvo-bench-clipboard-XXXXXX", "square.bmp", 16, 2, 0x000000, 0x00FF00};
    BenchPageWindow window;
    CKorvolibView* view;

    ClipboardPage(int count, bool rich)
        : window(
              kColumns * kCell, (count / kColumns + 1) * kCell, 1200, 900,
              [this, count, rich](COnePage& page) {
                  for (int i = 0; i < count; ++i)
                      page.AddItem(MakeItem(i, application.fontId, application.bitmapId, rich));
              },
              &application, CKorvolibView::kModeIdle),
          view(window.view)
    {
        window.frameLink.partPageFormat = ::RegisterClipboardFormat("KORVO - Part Page");
    }

    void SelectFirst(int count, int step = 1)
    {
        view->m_selItems.RemoveAll();
        for (int i = 0; i < count; ++i)
            view->m_selItems.Add(static_cast<WORD>(i * step));
        view->UpdateSelectionState(TRUE);
        view->m_rcSelStart = view->m_rcSel;
        view->m_nMode = CKorvolibView::kModeItemsSelected;
    }
};

void BM_CopyPaste(benchmark::State& state)
{
    ClipboardPage page(kCopied, true);
    if (!page.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    for (auto _ : state)
    {
        page.SelectFirst(kCopied);
        page.view->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
        page.view->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
        state.PauseTiming();
        if (page.view->m_pItems->GetSize() != 2 * kCopied)
            state.SkipWithError("nothing pasted");
        page.view->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        AfxPumpWaitingMessages();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyPaste)->Unit(benchmark::kMillisecond);

// Its parts: the copy alone, and the paste alone (with the repaint of the page it asks for).
void BM_Copy(benchmark::State& state)
{
    ClipboardPage page(kCopied, true);
    if (!page.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    page.SelectFirst(kCopied);
    for (auto _ : state)
        page.view->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

void BM_Paste(benchmark::State& state)
{
    ClipboardPage page(kCopied, true);
    if (!page.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    page.SelectFirst(kCopied);
    page.view->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    page.view->m_selItems.RemoveAll();
    page.view->m_nMode = CKorvolibView::kModeIdle;
    AfxPumpWaitingMessages();
    for (auto _ : state)
    {
        page.view->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
        state.PauseTiming();
        page.view->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        AfxPumpWaitingMessages();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond);

void BM_BareRoundTrip(benchmark::State& state)
{
    ClipboardPage page(kCopied, true);
    if (!page.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    for (auto _ : state)
    {
        CMemFile file(16384);
        {
            CArchive ar(&file, CArchive::store, 4096);
            ar.WriteObject(page.view->m_pItems);
            ar.Close();
        }
        file.SeekToBegin();
        CObArray* read = nullptr;
        {
            CProjectFileVersionScope version(kProjectFileVersion);
            CArchive ar(&file, CArchive::load, 4096);
            read = LoadOwnedArrayOrNull(ar, RUNTIME_CLASS(COneItem), FALSE);
            ar.Close();
        }
        for (int i = 0; read && i < read->GetSize(); ++i)
            static_cast<COneItem*>(read->GetAt(i))->RecalcMetrics();
        benchmark::DoNotOptimize(read);
        DeleteOwnedArray(read);
    }
}
BENCHMARK(BM_BareRoundTrip)->Unit(benchmark::kMillisecond);

void BM_DeleteAndUndo(benchmark::State& state)
{
    ClipboardPage page(kCopied + 10, true);
    if (!page.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    for (auto _ : state)
    {
        page.SelectFirst(kCopied);
        page.view->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
        page.view->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        if (page.view->m_pItems->GetSize() != kCopied + 10)
            state.SkipWithError("not put back");
    }
}
BENCHMARK(BM_DeleteAndUndo)->Unit(benchmark::kMillisecond);

void BM_ChangeOrder(benchmark::State& state)
{
    ClipboardPage page(kOrderItems, false);
    if (!page.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    // Every fifth item, spread over the page.
    page.SelectFirst(kCopied, kOrderItems / kCopied);
    // The first move closes the selection up into one block; from then on the block moves one
    // place forward and back.
    page.view->ChangeOrder(TRUE, FALSE);
    AfxPumpWaitingMessages();
    bool forward = false;
    for (auto _ : state)
    {
        page.view->ChangeOrder(forward, FALSE);
        forward = !forward;
    }
}
BENCHMARK(BM_ChangeOrder)->Unit(benchmark::kMillisecond);

// Where the commands' time goes: the repaint they ask for. The page of the paste (the 1,000
// items and their 1,000 copies) repainted as a whole, and the 1,000 selected items' areas of the
// order change repainted.
void BM_RepaintRichPage(benchmark::State& state)
{
    ClipboardPage page(static_cast<int>(state.range(0)), true);
    if (!page.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    for (auto _ : state)
    {
        page.view->Invalidate(TRUE);
        page.view->UpdateWindow();
    }
}
BENCHMARK(BM_RepaintRichPage)->Arg(1010)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RepaintSelectedAreas(benchmark::State& state)
{
    ClipboardPage page(kOrderItems, false);
    if (!page.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    page.SelectFirst(kCopied, kOrderItems / kCopied);
    AfxPumpWaitingMessages();
    const CPoint scroll = page.view->GetDeviceScrollPosition();
    for (auto _ : state)
    {
        for (int i = 0; i < page.view->m_selItems.GetSize(); ++i)
        {
            auto* item = static_cast<COneItem*>(page.view->m_pItems->GetAt(page.view->m_selItems[i]));
            page.view->InvalidateObjectRect(item->GetRect(), &scroll);
        }
        page.view->UpdateWindow();
    }
}
BENCHMARK(BM_RepaintSelectedAreas)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.start = [] {
        RegisterScreenClasses();
        return true;
    };
    return RunBenchProgram(argc, argv, program);
}
