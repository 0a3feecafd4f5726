// The operator's pointer on a run-mode page of 5,000 items holding 20,000 operable objects
// (four to an item, on a grid of 100 x 50 items of 40 x 40 pixels):
//   - HitTestOperableObject: the view's search for the operable object under the pointer, for
//     pointer moves spread over the whole page (us per move);
//   - PlainRectangleScan: the peer, a bare scan of the same item and object rectangles that
//     picks the smallest object under the point, without the view;
//   - PressToPixels: a press on an object of the visible part of the page, from the button
//     message to the pressed item drawn off screen with its working copy of the variable
//     (the release, which commits, is not timed).
// Goals: a move under 100 us, a press to pixels under 2 ms.
#include "bench/support/BenchMain.h"

#include "bench/korvo_screens/BenchPageWindow.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/ComplexWindowPos.h"

#include "platform/ui/CreateContext.h"
#include "platform/ui/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kColumns = 100;
constexpr int kRows = 50;
constexpr int kItems = kColumns * kRows; // 5,000
constexpr int kCell = 40;
constexpr int kObjectsPerItem = 4; // 20,000 objects
constexpr int kPageWidth = kColumns * kCell;
constexpr int kPageHeight = kRows * kCell;
constexpr int kWindowWidth = 1600;
constexpr int kWindowHeight = 1000;

// An operable object over one variable: pressing writes its preset into the variable; it
// fills its rectangle green while the variable holds the preset, red otherwise.
class CBenchOperable : public CKisRect
{
public:
    CBenchOperable(RECT rect, LONG preset) : m_preset(preset) { m_rect = rect; }
    void Draw(CDC* dc, const POINT* origin, const POINT*, float) override
    {
        CRect r(m_rect);
        if (origin)
            r.OffsetRect(*origin);
        dc->FillSolidRect(&r, m_var && m_var->GetLong() == m_preset ? RGB(0, 200, 0) : RGB(200, 0, 0));
    }
    CArgLFBase* GetVar(int index) override { return index == 1 ? m_var : nullptr; }
    void SetVar(int index, CArgLFBase* variable) override
    {
        if (index == 1)
            m_var = variable;
    }
    int GetVarCount() override { return 2; }
    int GetMainVarIndex(POINT) override { return 1; }
    CArgLFBase* GetMainVar(POINT) override { return m_var; }
    BOOL IsOperable() override { return TRUE; }
    BOOL MouseHit(int x, int y) override { return ::PtInRect(&m_rect, POINT{x, y}); }
    void OnClick(int, int) override
    {
        if (m_var)
            m_var->SetLong(m_preset);
    }

    LONG m_preset;
    CArgLFBase* m_var = nullptr;
};

// The four quarters of an item, in the item's coordinates.
RECT QuarterRect(int quarter)
{
    const int half = kCell / 2;
    const int left = (quarter % 2) * half;
    const int top = (quarter / 2) * half;
    return RECT{left + 1, top + 1, left + half - 1, top + half - 1};
}

RECT ItemRect(int index)
{
    const int column = index % kColumns;
    const int row = index / kColumns;
    return RECT{column * kCell, row * kCell, (column + 1) * kCell - 1, (row + 1) * kCell - 1};
}

// The main window's state of run mode with operator actions, for as long as it lives.
struct OperatorRunMode
{
    OperatorRunMode()
    {
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 1;
        state.m_accessLevel = 0;
        state.m_operatorActions = 1;
    }
    ~OperatorRunMode()
    {
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 0;
        state.m_operatorActions = 0;
    }
};

struct OperatePage
{
    OperatorRunMode runMode;
    std::vector<std::unique_ptr<CPMaker>> variables;
    BenchPageWindow window{kPageWidth,
                           kPageHeight,
                           kWindowWidth,
                           kWindowHeight,
                           [this](COnePage& page) {
                               for (int i = 0; i < kItems; ++i)
                               {
                                   auto variable = std::make_unique<CPMaker>();
                                   variable->PMakerType = kTypeOpcItem;
                                   variable->Flags.ConstType = static_cast<BYTE>(kValueLong);
                                   variable->BuildConstantMask();
                                   variable->TakeItemValue(0, nullptr, CPMaker::kQualityGood, 1000);
                                   auto* item = new COneItem;
                                   item->m_rect = ItemRect(i);
                                   for (int q = 0; q < kObjectsPerItem; ++q)
                                   {
                                       auto* object = new CBenchOperable(QuarterRect(q), q + 1);
                                       object->SetVar(1, variable.get());
                                       item->AddObject(object);
                                   }
                                   page.AddItem(item);
                                   variables.push_back(std::move(variable));
                               }
                           },
                           nullptr,
                           CKorvolibView::kModeRun};
    CKorvolibView* view = window.view;
};

std::unique_ptr<OperatePage> g_page;

OperatePage& ThePage()
{
    if (!g_page)
        g_page = std::make_unique<OperatePage>();
    return *g_page;
}

// Pointer positions spread over the whole page, the same for both searches.
const std::vector<POINT>& PointerMoves()
{
    static const std::vector<POINT> moves = [] {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> x(0, kPageWidth - 1);
        std::uniform_int_distribution<int> y(0, kPageHeight - 1);
        std::vector<POINT> points(4096);
        for (POINT& p : points)
            p = POINT{x(random), y(random)};
        return points;
    }();
    return moves;
}

void BM_HitTestOperableObject(benchmark::State& state)
{
    OperatePage& p = ThePage();
    if (!p.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    const std::vector<POINT>& moves = PointerMoves();
    std::size_t next = 0;
    int hits = 0;
    for (auto _ : state)
    {
        const POINT& point = moves[next++ & (moves.size() - 1)];
        hits += p.view->HitTestOperableObject(point.x, point.y, -1) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HitTestOperableObject)->Unit(benchmark::kMicrosecond);

void BM_PlainRectangleScan(benchmark::State& state)
{
    struct Item
    {
        RECT rect;
        RECT objects[kObjectsPerItem];
    };
    std::vector<Item> items(kItems);
    for (int i = 0; i < kItems; ++i)
    {
        items[static_cast<std::size_t>(i)].rect = ItemRect(i);
        for (int q = 0; q < kObjectsPerItem; ++q)
            items[static_cast<std::size_t>(i)].objects[q] = QuarterRect(q);
    }
    const std::vector<POINT>& moves = PointerMoves();
    std::size_t next = 0;
    int hits = 0;
    for (auto _ : state)
    {
        const POINT& point = moves[next++ & (moves.size() - 1)];
        int found = -1;
        long best = 0;
        for (int i = kItems - 1; i >= 0; --i)
        {
            const Item& item = items[static_cast<std::size_t>(i)];
            if (point.x < item.rect.left || point.x > item.rect.right || point.y < item.rect.top ||
                point.y > item.rect.bottom)
                continue;
            const int x = point.x - item.rect.left;
            const int y = point.y - item.rect.top;
            for (int q = kObjectsPerItem - 1; q >= 0; --q)
            {
                const RECT& r = item.objects[q];
                if (x < r.left || x > r.right || y < r.top || y > r.bottom)
                    continue;
                const long area = static_cast<long>(r.right - r.left) * (r.bottom - r.top);
                if (found < 0 || area < best)
                {
                    found = i * kObjectsPerItem + q;
                    best = area;
                }
            }
        }
        hits += found >= 0 ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainRectangleScan)->Unit(benchmark::kMicrosecond);

void BM_PressToPixels(benchmark::State& state)
{
    OperatePage& p = ThePage();
    if (!p.view)
    {
        state.SkipWithError("no page view");
        return;
    }
    // Objects of the visible part of the page, one after another.
    std::vector<POINT> presses;
    for (int row = 0; row * kCell + kCell <= kWindowHeight - 40; row += 3)
    {
        for (int column = 0; column * kCell + kCell <= kWindowWidth - 40; column += 3)
            presses.push_back(POINT{column * kCell + 10, row * kCell + 10});
    }
    std::size_t next = 0;
    int pressed = 0;
    for (auto _ : state)
    {
        const POINT point = presses[next++ % presses.size()];
        const LPARAM at = MAKELPARAM(static_cast<unsigned>(point.x), static_cast<unsigned>(point.y));
        p.view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        state.PauseTiming();
        pressed += p.view->m_nOperState == 1 && p.view->m_pEditTemp ? 1 : 0;
        p.view->SendMessage(WM_LBUTTONUP, 0, at);
        state.ResumeTiming();
    }
    state.counters["pressed_share"] = static_cast<double>(pressed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PressToPixels)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.start = [] {
        RegisterScreenClasses();
        return true;
    };
    program.end = [] { g_page.reset(); };
    return RunBenchProgram(argc, argv, program);
}
