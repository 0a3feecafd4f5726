// The report layout view's editing on a report of 5,000 value fields (a grid of 10 x 10 fields
// 15 units apart): a pointer move without buttons (the status bar's hit test), one move of a
// 500-field group drag, the release of a 1,000-field group resize, deleting 1,000 selected
// fields and its undo, and copy and paste of 1,000 fields through the clipboard. Beside them a
// plain loop over the rectangles doing the same hit test, the 1,000 fields archived into
// memory and read back, and the repaint a paste of them must end with.
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/items/Value.h"
#include "korvorep/view/KorvolibView.h"
#include "korvorep/view/LayoutFrameLink.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/MemFile.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CreateContext.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kItems = 5000;
constexpr int kColumns = 50;
constexpr LONG kPitch = 15;
constexpr LONG kSize = 10;
constexpr LONG kOrigin = 20;
constexpr LONG kSheetHeight = 1123;

// The main window as the view sees it while editing: the status bar's panes keep their texts,
// the editor options are the program's defaults.
class EditingFrameLink : public LayoutFrameLink
{
public:
    BOOL IsRunMode() const override { return FALSE; }
    int GetRunReport() const override { return 0; }
    BOOL IsUnattendedRun() const override { return FALSE; }
    BOOL IsSystemCommandAllowed() const override { return TRUE; }
    DWORD GetTimeSlice() const override { return 100; }
    void SetClosingByProgram() override {}
    void ShowSecondToolBar(BOOL) override {}
    void SetPaneText(UINT pane, const char* text) override { panes[pane] = text ? text : ""; }
    void GetEditorOptions(LONG options[4]) const override
    {
        const LONG defaults[4] = {1, 1, 1, 0};
        for (int i = 0; i < 4; ++i)
            options[i] = defaults[i];
    }
    void RegisterView(CFrameWnd*, CView*) override {}
    void StartPrintAbort() override {}
    BOOL PrintAbortProc() override { return TRUE; }
    void SetUserAbort() override {}
    UINT GetPreviewPages() const override { return 1; }
    CString GetProgramFolder() const override { return CString("/tmp"); }
    BOOL IsMainProgramRunning() const override { return FALSE; }
    BOOL ActivateMainProgram() override { return FALSE; }

    std::map<UINT, std::string> panes;
};

RECT GridRect(int index)
{
    const LONG x = kOrigin + (index % kColumns) * kPitch;
    const LONG y = kOrigin + (index / kColumns) * kPitch;
    return RECT{x, y, x + kSize, y + kSize};
}

// A layout view of one report holding the grid, as the program's main window shows it.
struct LayoutWindow
{
    LayoutWindow()
    {
        document = new CKorvolibDoc;
        document->m_bAutoDelete = FALSE;
        COneReport& report = *document->GetReport(0);
        report.m_nPageCount = 2;
        report.m_rectPage = RECT{0, 0, 794, 2 * kSheetHeight};
        report.m_rectPage2 = report.m_rectPage;
        for (int i = 0; i < kItems; ++i)
        {
            auto* value = new CValue;
            const RECT rect = GridRect(i);
            value->SetRect(&rect);
            value->m_strVarName = "Plant.Value";
            report.m_items.push_back(value);
        }
        document->RebuildFontsAndBitmaps(FALSE, TRUE, TRUE, FALSE);
        frame = new CFrameWnd;
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CKorvolibView);
        context.m_pCurrentDoc = document;
        frame->Create(nullptr, "report", WS_OVERLAPPEDWINDOW, CRect(0, 0, 820, 1200), nullptr, nullptr, 0,
                      &context);
        frame->InitialUpdateFrame(document, TRUE);
        view = dynamic_cast<CKorvolibView*>(frame->GetActiveView());
        // Shown once, as on the screen: the first edit measured repaints only what it changes.
        view->UpdateWindow();
    }
    ~LayoutWindow()
    {
        frame->DestroyWindow();
        delete document;
    }
    LayoutWindow(const LayoutWindow&) = delete;
    LayoutWindow& operator=(const LayoutWindow&) = delete;

    // The first `count` fields as the selected group.
    void SelectFirst(int count)
    {
        view->m_selection.clear();
        for (int i = 0; i < count; ++i)
            view->m_selection.push_back(i);
        view->m_nMode = 23;
        view->UpdateSelectionState(TRUE);
    }

    void Send(UINT message, LONG x, LONG y, WPARAM keys = 0)
    {
        view->SendMessage(message, keys, MAKELPARAM(x, y));
    }

    std::vector<CKisRect*>& Items() { return document->GetReport(0)->m_items; }

    // The selection copied and pasted, as the Edit menu's two commands do it.
    void CopyThenPaste()
    {
        view->SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
        view->SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    }

    // The pointer over a point of the view's client area, where a paste puts what it pastes.
    void PointerAt(LONG x, LONG y)
    {
        POINT screen{x, y};
        ::ClientToScreen(view->m_hWnd, &screen);
        ::SetCursorPos(screen.x, screen.y);
    }

    CKorvolibDoc* document = nullptr;
    CFrameWnd* frame = nullptr;
    CKorvolibView* view = nullptr;
};

void PointerMoveIdle(benchmark::State& state)
{
    LayoutWindow window;
    LONG step = 0;
    for (auto _ : state)
    {
        window.Send(WM_MOUSEMOVE, 20 + (step * 7) % 750, 20 + (step * 13) % 1100);
        ++step;
    }
    if (window.view->m_nMode != 1)
        state.SkipWithError("the view left its idle mode");
}

// The peer of the pointer move: the smallest rectangle under the point, by a plain loop.
void PlainRectLoop(benchmark::State& state)
{
    std::vector<RECT> rects;
    for (int i = 0; i < kItems; ++i)
        rects.push_back(GridRect(i));
    LONG step = 0;
    for (auto _ : state)
    {
        const LONG x = 20 + (step * 7) % 750;
        const LONG y = 20 + (step * 13) % 1100;
        ++step;
        int found = -1;
        unsigned long best = ~0ul;
        for (std::size_t i = 0; i < rects.size(); ++i)
        {
            const RECT& r = rects[i];
            if (x < r.left || x > r.right || y < r.top || y > r.bottom)
                continue;
            const unsigned long area =
                static_cast<unsigned long>(r.right - r.left) * static_cast<unsigned long>(r.bottom - r.top);
            if (area < best)
            {
                best = area;
                found = static_cast<int>(i);
            }
        }
        benchmark::DoNotOptimize(found);
    }
}

void GroupDragMove(benchmark::State& state)
{
    LayoutWindow window;
    window.SelectFirst(500);
    // Pressed inside the first field, which belongs to the group.
    window.Send(WM_LBUTTONDOWN, kOrigin + 5, kOrigin + 5);
    LONG step = 0;
    for (auto _ : state)
    {
        const LONG offset = 10 + (step % 20) * 3;
        ++step;
        window.Send(WM_MOUSEMOVE, kOrigin + 5 + offset, kOrigin + 5 + offset, MK_LBUTTON);
    }
    window.Send(WM_LBUTTONUP, kOrigin + 5, kOrigin + 5);
    if (window.view->m_nMode != 23)
        state.SkipWithError("the group was not dragged");
}

void GroupResizeRelease(benchmark::State& state)
{
    LayoutWindow window;
    CKorvolibView& view = *window.view;
    for (auto _ : state)
    {
        state.PauseTiming();
        window.SelectFirst(1000);
        // The group's right edge, grabbed and drawn out by half its width.
        const RECT u = view.m_rectSelection;
        const LONG y = (u.top + u.bottom) / 2;
        window.Send(WM_LBUTTONDOWN, u.right, y);
        window.Send(WM_MOUSEMOVE, u.right + (u.right - u.left) / 2, y, MK_LBUTTON);
        state.ResumeTiming();
        window.Send(WM_LBUTTONUP, u.right + (u.right - u.left) / 2, y);
        state.PauseTiming();
        if (view.m_undoKinds.empty() || view.m_undoKinds.back() != 1)
            state.SkipWithError("the group was not resized");
        view.SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        state.ResumeTiming();
    }
}

void DeleteThousand(benchmark::State& state)
{
    LayoutWindow window;
    CKorvolibView& view = *window.view;
    for (auto _ : state)
    {
        state.PauseTiming();
        window.SelectFirst(1000);
        state.ResumeTiming();
        view.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
        state.PauseTiming();
        if (window.Items().size() != static_cast<std::size_t>(kItems - 1000))
            state.SkipWithError("the fields were not deleted");
        view.SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        state.ResumeTiming();
    }
}

void UndoDeleteThousand(benchmark::State& state)
{
    LayoutWindow window;
    CKorvolibView& view = *window.view;
    for (auto _ : state)
    {
        state.PauseTiming();
        window.SelectFirst(1000);
        view.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
        state.ResumeTiming();
        view.SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        state.PauseTiming();
        if (window.Items().size() != static_cast<std::size_t>(kItems))
            state.SkipWithError("the deletion was not undone");
        state.ResumeTiming();
    }
}

void CopyAndPaste(benchmark::State& state)
{
    LayoutWindow window;
    CKorvolibView& view = *window.view;
    window.PointerAt(400, 600);
    for (auto _ : state)
    {
        state.PauseTiming();
        window.SelectFirst(1000);
        state.ResumeTiming();
        window.CopyThenPaste();
        state.PauseTiming();
        if (view.m_selection.size() != 1000 ||
            window.Items().size() != static_cast<std::size_t>(kItems + 1000))
            state.SkipWithError("nothing was pasted");
        view.SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        state.ResumeTiming();
    }
}

// The first 1,000 fields pasted (unmeasured); answers the client area the paste invalidated
// before it updated the window: the pasted fields' rectangle out of page units, widened by 6
// and shifted by the scroll position.
RECT PasteFirstThousand(LayoutWindow& window, benchmark::State& state)
{
    window.SelectFirst(1000);
    window.CopyThenPaste();
    const CKorvolibView& view = *window.view;
    if (view.m_selection.size() != 1000)
        state.SkipWithError("nothing was pasted");
    const LONG zoom = std::max<LONG>(view.GetZoom(), 1);
    const CPoint scroll = view.GetScrollPosition();
    const RECT& pasted = view.m_rectSelection;
    RECT area{pasted.left / zoom, pasted.top / zoom, pasted.right / zoom, pasted.bottom / zoom};
    ::InflateRect(&area, 6, 6);
    ::OffsetRect(&area, -scroll.x, -scroll.y);
    return area;
}

// What the paste must repaint before it returns, on its own: that area invalidated and
// updated at once (the 1,000 pasted fields and those beneath them drawn). The least any paste
// of them costs, whatever its data path.
void PasteUpdateAlone(benchmark::State& state)
{
    LayoutWindow window;
    window.PointerAt(400, 600);
    for (auto _ : state)
    {
        state.PauseTiming();
        const RECT area = PasteFirstThousand(window, state);
        state.ResumeTiming();
        window.view->InvalidateRect(&area, TRUE);
        window.view->UpdateWindow();
        state.PauseTiming();
        window.view->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
        state.ResumeTiming();
    }
}

// The peer of copy and paste: the same 1,000 fields archived into memory and read back.
void ArchiveRoundTrip(benchmark::State& state)
{
    LayoutWindow window;
    for (auto _ : state)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            CObArray array;
            for (int i = 0; i < 1000; ++i)
                array.Add(window.Items()[static_cast<std::size_t>(i)]);
            ar << static_cast<const CObject*>(&array);
            array.RemoveAll();
            ar.Close();
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        CObject* read = ar.ReadObject(RUNTIME_CLASS(CObArray));
        ar.Close();
        if (auto* array = dynamic_cast<CObArray*>(read))
        {
            if (array->GetSize() != 1000)
                state.SkipWithError("the fields did not come back");
            for (int i = 0; i < array->GetSize(); ++i)
                delete array->GetAt(i);
        }
        delete read;
    }
}
} // namespace

BENCHMARK(PointerMoveIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainRectLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(GroupDragMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(GroupResizeRelease)->Unit(benchmark::kMillisecond);
BENCHMARK(DeleteThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoDeleteThousand)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyAndPaste)->Unit(benchmark::kMillisecond);
BENCHMARK(PasteUpdateAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(ArchiveRoundTrip)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The view, its fonts and the clipboard need the window system's application; no window is
    // shown.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!AfxWinInit(argc, argv))
        return 2;
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    RegisterReportItemClasses();
    BuildLocaleFormats();
    auto app = std::make_unique<CWinApp>("KorvoRep");
    EditingFrameLink link;
    LayoutFrameLink* previous = CSeam<LayoutFrameLink>::Install(&link);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CSeam<LayoutFrameLink>::Install(previous);
    app.reset();
    AfxWinTerm();
    return 0;
}
