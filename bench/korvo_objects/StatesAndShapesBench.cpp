// The dynamic bitmaps, the texts chosen by value, the arrows and the frames drawn into an
// image, offscreen, 1,000 of each, beside the plain device-context blits, fills, texts and
// lines of the same rectangles in the same run; and the refresh of 10,000 of the first two
// bound to process variables that do not change.
//
// Counters: us_per_object for the drawings, ns_per_object for the refresh.
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/objects/DynBit.h"
#include "korvo/objects/DynKecy.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/Ramec.h"
#include "korvo/objects/Sipka.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include "ObjectBenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kObjects = 1000;
constexpr int kWidth = 100;
constexpr int kHeight = 40;
constexpr int kBitmapSide = 32;

// The state bitmap: a red square with a white border, which the transparent form leaves out.
struct Application : object_bench::FolderApplication
{
    Application()
        : FolderApplication("/tmp/korvo-bench-states-XXXXXX", "state.bmp", kBitmapSide, 4, 0xFFFFFF, 0x0000FF)
    {}
};

struct Image : object_bench::BenchImage
{
    Image() : BenchImage(10 * kWidth, 10 * kHeight) {}
};

// Ten rows of ten; the objects beyond the hundredth draw over the first ones again.
POINT PlaceOf(int i)
{
    return POINT{(i % 10) * kWidth, ((i / 10) % 10) * kHeight};
}

void PerObject(benchmark::State& state)
{
    object_bench::MicrosecondsPerObject(state, kObjects);
}

template <class Object>
void DrawAll(benchmark::State& state, Image& image, std::vector<std::unique_ptr<Object>>& objects)
{
    object_bench::DrawEachAt(state, image.dc, objects, kObjects, PlaceOf);
    PerObject(state);
}

// ---- Dynamic bitmaps ----

void DrawDynamicBitmaps(benchmark::State& state)
{
    Application application;
    Image image;
    std::vector<std::unique_ptr<CDynBit>> bitmaps;
    for (int i = 0; i < kObjects; ++i)
    {
        auto bitmap = std::make_unique<CDynBit>();
        bitmap->SetStateCount(2);
        bitmap->SetBitmap(0, application.bitmapId);
        bitmap->SetBitmap(1, application.bitmapId);
        const DWORD transparent = state.range(0) ? CDynBit::kTransparent : 0;
        bitmap->m_states.SetAt(0, 0xFFFFFF | transparent);
        bitmap->m_states.SetAt(1, 0xFFFFFF | transparent);
        bitmap->m_value.SetLong(i % 2);
        bitmap->RecalcMetrics();
        bitmaps.push_back(std::move(bitmap));
    }
    DrawAll(state, image, bitmaps);
}
BENCHMARK(DrawDynamicBitmaps)->ArgName("transparent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same bitmap blitted by plain calls, selected into the memory context for each object.
void PlainBitmapBlits(benchmark::State& state)
{
    Application application;
    Image image;
    object_bench::BlitEachAt(state, application, image.dc, kObjects, kBitmapSide, 0xFFFFFF, PlaceOf);
    PerObject(state);
}
BENCHMARK(PlainBitmapBlits)->ArgName("transparent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- Texts chosen by value ----

void DrawTextsByValue(benchmark::State& state)
{
    Application application;
    Image image;
    std::vector<std::unique_ptr<CDynKecy>> texts;
    for (int i = 0; i < kObjects; ++i)
    {
        auto text = std::make_unique<CDynKecy>();
        text->SetStateCount(3);
        const char* names[] = {"Low", "Normal", "High"};
        for (int s = 0; s < 3; ++s)
        {
            text->m_texts.SetAt(s, names[s]);
            // Filled and wrapped, or single line on the text's background.
            text->m_backgrounds.SetAt(s, state.range(0) ? 0x1A008000u : 0x02008000u);
        }
        text->m_nFont = application.fontId;
        text->m_value.SetLong(i % 3);
        text->SetRect(RECT{0, 0, kWidth, kHeight});
        texts.push_back(std::move(text));
    }
    DrawAll(state, image, texts);
}
BENCHMARK(DrawTextsByValue)->ArgName("single_line")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A fill and the same text by plain calls.
void PlainFillsAndTexts(benchmark::State& state)
{
    Application application;
    Image image;
    CFont* font = GetAppFont(application.fontId);
    const char* names[] = {"Low", "Normal", "High"};
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const POINT o = PlaceOf(i);
            RECT r{o.x, o.y, o.x + kWidth, o.y + kHeight};
            CShareBrush brush(0x008000);
            image.dc.FillRect(&r, &brush);
            image.dc.SetTextColor(0xFFFFFF);
            CFont* previous = image.dc.SelectObject(font);
            image.dc.SetBkMode(TRANSPARENT);
            image.dc.DrawText(names[i % 3], -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            image.dc.SelectObject(previous);
        }
    }
    PerObject(state);
}
BENCHMARK(PlainFillsAndTexts)->Unit(benchmark::kMillisecond);

// ---- Arrows ----

void DrawArrows(benchmark::State& state)
{
    Application application;
    Image image;
    std::vector<std::unique_ptr<CSipka>> arrows;
    for (int i = 0; i < kObjects; ++i)
    {
        auto arrow = std::make_unique<CSipka>();
        arrow->m_nDirection = static_cast<WORD>(i % 4);
        arrow->m_nSize = 16;
        arrow->m_nLineWidth = static_cast<WORD>(1 + i % 2);
        arrow->SetRect(RECT{0, 0, 16, 16});
        arrows.push_back(std::move(arrow));
    }
    DrawAll(state, image, arrows);
}
BENCHMARK(DrawArrows)->Unit(benchmark::kMillisecond);

void PlainArrowLines(benchmark::State& state)
{
    Application application;
    Image image;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const POINT o = PlaceOf(i);
            CSharePen pen(PS_SOLID, 1 + i % 2, 0);
            CPen* previous = image.dc.SelectObject(&pen);
            image.dc.MoveTo(o.x + 8, o.y + 2);
            image.dc.LineTo(o.x + 14, o.y + 15);
            image.dc.MoveTo(o.x + 8, o.y + 2);
            image.dc.LineTo(o.x + 2, o.y + 15);
            image.dc.SelectObject(previous);
        }
    }
    PerObject(state);
}
BENCHMARK(PlainArrowLines)->Unit(benchmark::kMillisecond);

// ---- Frames ----

// range(0): the look (0 to 3) times two, plus one for round.
void DrawFrames(benchmark::State& state)
{
    Application application;
    Image image;
    const int look = static_cast<int>(state.range(0)) / 2;
    const bool round = state.range(0) % 2 != 0;
    std::vector<std::unique_ptr<CRamec>> frames;
    for (int i = 0; i < kObjects; ++i)
    {
        auto frame = std::make_unique<CRamec>();
        frame->m_nWidth = 2;
        frame->m_nStyle = static_cast<BYTE>((look << CRamec::kLookShift) | (round ? CRamec::kRound : 0));
        frame->SetRect(RECT{0, 0, kWidth, kHeight});
        frames.push_back(std::move(frame));
    }
    DrawAll(state, image, frames);
}
BENCHMARK(DrawFrames)->ArgName("look_x2_plus_round")->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// The plain outline of the same rectangle or ellipse with the same pen.
void PlainFrameLines(benchmark::State& state)
{
    Application application;
    Image image;
    const bool round = state.range(0) != 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const POINT o = PlaceOf(i);
            const RECT q{o.x + 1, o.y + 1, o.x + kWidth - 1, o.y + kHeight - 1};
            CSharePen pen(PS_SOLID, 2, 0);
            CPen* previous = image.dc.SelectObject(&pen);
            if (round)
                image.dc.Arc(&q, POINT{q.left, (q.top + q.bottom) / 2},
                             POINT{q.left, (q.top + q.bottom) / 2});
            else
                DrawRectFrame(&image.dc, &q);
            image.dc.SelectObject(previous);
        }
    }
    PerObject(state);
}
BENCHMARK(PlainFrameLines)->ArgName("round")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- Refresh ----

constexpr int kRefreshed = 10000;

// 5,000 dynamic bitmaps and 5,000 texts chosen by value, each bound to its own long variable,
// none of which changes.
void RefreshUnchangedStates(benchmark::State& state)
{
    std::vector<std::unique_ptr<CPMaker>> variables;
    std::vector<std::unique_ptr<CKisRect>> objects;
    for (int i = 0; i < kRefreshed; ++i)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->PMakerType = kTypeOpcItem;
        variable->Flags.ConstType = kValueLong;
        variable->BuildConstantMask();
        variable->TakeItemValue(static_cast<DWORD>(i % 3), nullptr, CPMaker::kQualityGood, 1000);
        std::unique_ptr<CKisRect> object;
        if (i % 2)
            object = std::make_unique<CDynBit>();
        else
            object = std::make_unique<CDynKecy>();
        object->SetVar(0, variable.get());
        object->Refresh();
        variables.push_back(std::move(variable));
        objects.push_back(std::move(object));
    }
    int changed = 0;
    for (auto _ : state)
    {
        for (auto& object : objects)
            changed += object->Refresh();
    }
    benchmark::DoNotOptimize(changed);
    state.counters["ns_per_object"] = benchmark::Counter(
        kRefreshed * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RefreshUnchangedStates)->Unit(benchmark::kMicrosecond);
} // namespace
