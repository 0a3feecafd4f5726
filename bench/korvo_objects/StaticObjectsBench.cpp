// The static drawing objects (texts, rectangles, lines, connectors, static bitmaps, recipe
// texts) drawn into an image, offscreen, 1,000 of each kind and mode, beside the plain
// device-context calls that draw the same shapes in the same run; the line's hit test over
// 10,000 lines; and the layout of 1,000 texts whose font follows the zoom, at a new zoom each
// time.
//
// Counters: us_per_object for the drawings, ns_per_test for the hit test, ms_per_layout for the
// layout of all 1,000 texts.
#include "korvo/objects/Cara.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/Obdel.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/Propoj.h"
#include "korvo/objects/ReceiptText.h"
#include "korvo/objects/StaBit.h"
#include "korvo/objects/Text.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include "ObjectBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kObjects = 1000;
constexpr int kWidth = 100;
constexpr int kHeight = 40;
constexpr int kBitmapSide = 32;

// The static bitmap: a blue square with a light grey border, which the transparent form leaves
// out.
struct Application : object_bench::FolderApplication
{
    Application()
        : FolderApplication("/tmp/korvo-bench-static-XXXXXX", "pump.bmp", kBitmapSide, 4, 0xC0C0C0, 0xFF0000)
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

RECT RectOf(int i)
{
    const POINT o = PlaceOf(i);
    return RECT{o.x, o.y, o.x + kWidth, o.y + kHeight};
}

void PerObject(benchmark::State& state)
{
    object_bench::MicrosecondsPerObject(state, kObjects);
}

template <class T>
void DrawAll(benchmark::State& state, Image& image, std::vector<std::unique_ptr<T>>& objects)
{
    const POINT origin{0, 0};
    for (auto _ : state)
    {
        for (auto& object : objects)
            object->Draw(&image.dc, &origin, nullptr, 1.0f);
    }
    PerObject(state);
}

// ---- Rectangles ----

// range(0): 0 opaque solid, 1 see-through solid (mask), 2 hatched see-through, 3 sunken,
// 4 rounded, 5 ellipse.
void DrawRectangles(benchmark::State& state)
{
    Application application;
    Image image;
    static constexpr BYTE kFlags[] = {0x08, 0x0C, 0x0C, 0x09, 0x18, 0x28};
    static constexpr WORD kPatterns[] = {255, 255, 4, 255, 255, 255};
    std::vector<std::unique_ptr<CObdel>> shapes;
    for (int i = 0; i < kObjects; ++i)
    {
        auto shape = std::make_unique<CObdel>();
        shape->m_nFlags = kFlags[state.range(0)];
        shape->m_nPattern = kPatterns[state.range(0)];
        shape->m_crFill = RGB(0, 128, 255);
        shape->SetRect(RectOf(i));
        shapes.push_back(std::move(shape));
    }
    DrawAll(state, image, shapes);
}
BENCHMARK(DrawRectangles)->ArgName("mode")->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The plain outlined, filled rectangle (0) or ellipse (1) of the same size and colours.
void PlainRectangles(benchmark::State& state)
{
    Application application;
    Image image;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const RECT r = RectOf(i);
            CSharePen pen(PS_SOLID, 1, 0);
            CShareBrush brush(RGB(0, 128, 255));
            CPen* previousPen = image.dc.SelectObject(&pen);
            CBrush* previousBrush = image.dc.SelectObject(&brush);
            if (state.range(0))
                image.dc.Ellipse(&r);
            else
                image.dc.Rectangle(&r);
            image.dc.SelectObject(previousPen);
            image.dc.SelectObject(previousBrush);
        }
    }
    PerObject(state);
}
BENCHMARK(PlainRectangles)->ArgName("ellipse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- Lines and connectors ----

// range(0): 0 solid one pixel, 1 dashed opaque, 2 dashed transparent, 3 five pixels wide.
void DrawLines(benchmark::State& state)
{
    Application application;
    Image image;
    std::vector<std::unique_ptr<CCara>> lines;
    for (int i = 0; i < kObjects; ++i)
    {
        auto line = std::make_unique<CCara>();
        const int mode = static_cast<int>(state.range(0));
        line->m_nWidth = static_cast<BYTE>(mode == 3 ? 5 : (mode == 2 ? 0x81 : 0x01));
        line->m_nStyle = static_cast<BYTE>(mode == 1 || mode == 2 ? PS_DASH : PS_SOLID);
        const RECT r = RectOf(i);
        line->SetLineEnds(CPoint(r.left + 3, r.top + 3), CPoint(r.right - 3, r.bottom - 3));
        lines.push_back(std::move(line));
    }
    DrawAll(state, image, lines);
}
BENCHMARK(DrawLines)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The plain line between the same points with the same pen.
void PlainLines(benchmark::State& state)
{
    Application application;
    Image image;
    const int width = state.range(0) ? 5 : 1;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const RECT r = RectOf(i);
            CSharePen pen(PS_SOLID, width, 0);
            CPen* previous = image.dc.SelectObject(&pen);
            image.dc.MoveTo(r.left + 3, r.top + 3);
            image.dc.LineTo(r.right - 3, r.bottom - 3);
            image.dc.SelectObject(previous);
        }
    }
    PerObject(state);
}
BENCHMARK(PlainLines)->ArgName("wide")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void DrawConnectors(benchmark::State& state)
{
    Application application;
    Image image;
    std::vector<std::unique_ptr<CPropoj>> connectors;
    for (int i = 0; i < kObjects; ++i)
    {
        auto connector = std::make_unique<CPropoj>();
        const POINT o = PlaceOf(i);
        connector->SetRect(RECT{o.x, o.y, o.x + 7, o.y + 7});
        connectors.push_back(std::move(connector));
    }
    DrawAll(state, image, connectors);
}
BENCHMARK(DrawConnectors)->Unit(benchmark::kMillisecond);

void PlainConnectors(benchmark::State& state)
{
    Application application;
    Image image;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const POINT o = PlaceOf(i);
            const RECT r{o.x, o.y, o.x + 7, o.y + 7};
            CShareBrush brush(0);
            image.dc.FillRect(&r, &brush);
        }
    }
    PerObject(state);
}
BENCHMARK(PlainConnectors)->Unit(benchmark::kMillisecond);

// ---- Static bitmaps ----

// range(0): 1 transparent, 0 copied.
void DrawStaticBitmaps(benchmark::State& state)
{
    Application application;
    Image image;
    std::vector<std::unique_ptr<CStaBit>> bitmaps;
    for (int i = 0; i < kObjects; ++i)
    {
        auto bitmap = std::make_unique<CStaBit>();
        bitmap->m_nBitmap = application.bitmapId;
        bitmap->m_bTransparent = static_cast<DWORD>(state.range(0));
        bitmap->SetRect(RectOf(i));
        bitmap->RecalcMetrics();
        bitmaps.push_back(std::move(bitmap));
    }
    DrawAll(state, image, bitmaps);
}
BENCHMARK(DrawStaticBitmaps)->ArgName("transparent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The plain blit (0) or transparent blit (1) of the same bitmap.
void PlainBitmaps(benchmark::State& state)
{
    Application application;
    Image image;
    object_bench::BlitEachAt(state, application, image.dc, kObjects, kBitmapSide, 0xC0C0C0, PlaceOf);
    PerObject(state);
}
BENCHMARK(PlainBitmaps)->ArgName("transparent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- Texts ----

// range(0): 0 one line opaque, 1 word-wrapped, 2 one line transparent; 3 the recipe text (no
// recipe list: its background and an empty name).
void DrawTexts(benchmark::State& state)
{
    Application application;
    Image image;
    const int mode = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<CKisRect>> texts;
    for (int i = 0; i < kObjects; ++i)
    {
        if (mode == 3)
        {
            auto text = std::make_unique<CReceiptText>();
            text->m_nFont = application.fontId;
            text->SetRect(RectOf(i));
            texts.push_back(std::move(text));
            continue;
        }
        auto text = std::make_unique<CText>();
        text->m_strText = mode == 1 ? "Level of the second tank" : "Tank 2";
        text->m_nFont = application.fontId;
        text->m_nFlags = static_cast<BYTE>(mode == 1 ? 0x6A : (mode == 2 ? 0xFA : 0xEA));
        text->SetRect(RectOf(i));
        texts.push_back(std::move(text));
    }
    DrawAll(state, image, texts);
}
BENCHMARK(DrawTexts)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The plain text output of the same texts in the same rectangles and font.
void PlainTexts(benchmark::State& state)
{
    Application application;
    Image image;
    const bool wrapped = state.range(0) != 0;
    CFont* font = GetAppFont(application.fontId);
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const RECT r = RectOf(i);
            CFont* previous = image.dc.SelectObject(font);
            if (wrapped)
            {
                CShareBrush brush(0xFFFFFF);
                image.dc.FillRect(&r, &brush);
            }
            const char* text = wrapped ? "Level of the second tank" : "Tank 2";
            DrawTextInRect(&image.dc, &r, wrapped ? FALSE : TRUE, 2, 2, wrapped ? TRUE : FALSE, 0, text,
                           static_cast<int>(std::strlen(text)));
            image.dc.SelectObject(previous);
        }
    }
    PerObject(state);
}
BENCHMARK(PlainTexts)->ArgName("wrapped")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---- Hit test and layout ----

constexpr int kLines = 10000;

// Every line of 10,000 asked once about a point near its middle.
void HitTestLines(benchmark::State& state)
{
    std::vector<CCara> lines(kLines);
    std::vector<POINT> probes(kLines);
    for (int i = 0; i < kLines; ++i)
    {
        const int x = (i % 100) * 50;
        const int y = (i / 100) * 30;
        lines[i].SetLineEnds(CPoint(x, y + (i % 3) * 10), CPoint(x + 40, y + 20));
        probes[i] = POINT{x + 20, y + 11 + i % 5};
    }
    int hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kLines; ++i)
            hits += lines[i].HitTest(probes[i].x, probes[i].y);
    }
    benchmark::DoNotOptimize(hits);
    state.counters["ns_per_test"] = benchmark::Counter(
        kLines * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(HitTestLines);

// 1,000 texts whose font follows the zoom laid out in a container at alternating zooms: each
// layout takes every text to a font size it did not have.
void LayoutZoomedTexts(benchmark::State& state)
{
    Application application;
    std::vector<std::unique_ptr<CText>> texts;
    for (int i = 0; i < kObjects; ++i)
    {
        auto text = std::make_unique<CText>();
        text->m_nFont = application.fontId;
        text->m_nFontHeight = 12;
        text->SetRect(RectOf(i));
        texts.push_back(std::move(text));
    }
    const DESIGNRECT design{0, 0, 10 * kHeight, 10 * kWidth};
    int turn = 0;
    for (auto _ : state)
    {
        const int grown = 10 * kHeight * (turn % 2 ? 3 : 2) / 2;
        const RECT container{0, 0, 10 * kWidth * (turn % 2 ? 3 : 2) / 2, grown};
        for (auto& text : texts)
            text->Layout(design, container);
        ++turn;
    }
    state.counters["ms_per_layout"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(LayoutZoomedTexts)->Unit(benchmark::kMillisecond);
} // namespace
