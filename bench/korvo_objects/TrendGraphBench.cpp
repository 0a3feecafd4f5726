// The trend graph's hot paths beside their plain peers: one run cycle's Refresh of 100 graphs
// of 8 curves (one sample each) beside a loop writing the same floats into rings, with the
// allocations counted; a scrolling Refresh of 64 curves of 16,382 samples beside a plain
// min/max over them; a full Draw of 1,200 x 700 with 64 x 16,382 samples and the band repaint
// after one sample; and the replay of one span of 16,382 samples into 8 curves.
// Counters: allocs_per_iter (allocations per iteration, counted by the replaced operator new).
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/objects/FullGraph.h"
#include "korvo/objects/GraphTimeSource.h"
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/util/MyArrays.h"

#include "bench/korvo_objects/ObjectBenchSupport.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace
{
std::atomic<long long> g_allocations{0};
} // namespace

// Kept out of line, so that no call site sees the pair as new and free.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
class BenchTime : public GraphTimeSource
{
public:
    LONG GetGraphTime() const override { return time; }
    LONG GetGraphRunState() const override { return 0; }
    LONG* GetGraphTimeVariable() override { return &time; }
    CWnd* GetGraphWindow() override { return nullptr; }
    LONG time = 1800000000;
};

// The application with the region the page view paints through.
class TrendApplication : public CObjectApplicationLink
{
public:
    TrendApplication()
    {
        memory.CreateCompatibleDC(nullptr);
        tables.AddDefaultFontAndBitmap();
        GraphicObjectLinks links;
        links.application = this;
        ExchangeGraphicObjectLinks(links);
    }
    ~TrendApplication() override
    {
        ExchangeGraphicObjectLinks({});
        tables.DeleteAll();
    }
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return &memory; }
    CRgn* GetPaintClipRegion() override { return region; }

    CFontBitmapTables tables;
    CDC memory;
    CRgn* region = nullptr;
};

std::vector<std::unique_ptr<CPMaker>> FloatVariables(int count)
{
    std::vector<std::unique_ptr<CPMaker>> variables;
    for (int i = 0; i < count; ++i)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->PMakerType = kTypeOpcItem;
        variable->Flags.ConstType = kValueFloat;
        variable->BuildConstantMask();
        variable->TakeItemValue(std::bit_cast<DWORD>(static_cast<float>(i)), nullptr, CPMaker::kQualityGood,
                                1000);
        variables.push_back(std::move(variable));
    }
    return variables;
}

// A graph of the curves on the rectangle with span / interval samples, bound to the variables.
std::unique_ptr<CFullGraph> MakeGraph(const std::vector<std::unique_ptr<CPMaker>>& variables, int first,
                                      int curves, RECT rect, DWORD span, DWORD interval, DWORD shift)
{
    auto graph = std::make_unique<CFullGraph>();
    graph->SetRect(rect);
    graph->SetCurveCount(curves);
    graph->m_span = span;
    graph->m_interval = interval;
    graph->m_shift = shift;
    graph->m_pYAxis->m_fStoredMin = 0;
    graph->m_pYAxis->m_fStoredMax = 100;
    for (int c = 0; c < curves; ++c)
    {
        graph->SetVar(c + 1, variables[static_cast<std::size_t>(first + c)].get());
        graph->m_curves.SetAt(c, RGB(40 * (c % 6), 255 - 30 * (c % 8), 60 * (c % 4)));
    }
    return graph;
}

// Fills every ring of the graph with a whole span of samples, as a replay does.
void FillSpan(CFullGraph& graph, const std::vector<std::unique_ptr<CPMaker>>& variables, int first,
              int curves, int samples)
{
    for (int k = 0; k < samples; ++k)
    {
        for (int c = 0; c < curves; ++c)
            variables[static_cast<std::size_t>(first + c)]->TakeItemValue(
                std::bit_cast<DWORD>(static_cast<float>(50 + 40 * std::sin(k / 300.0 + c))), nullptr,
                CPMaker::kQualityGood, 1000);
        graph.TakeSample();
    }
}

void RefreshHundredGraphs(benchmark::State& state)
{
    TrendApplication application;
    BenchTime page;
    auto variables = FloatVariables(800);
    std::vector<std::unique_ptr<CFullGraph>> graphs;
    // The longest span at 1 s, so that the axis moves only every 8,191 samples.
    for (int g = 0; g < 100; ++g)
    {
        graphs.push_back(MakeGraph(variables, g * 8, 8, RECT{0, 0, 600, 300}, 16382, 1, 8191));
        graphs.back()->InitBuffers(&page);
    }
    long long allocations = 0;
    for (auto _ : state)
    {
        ++page.time;
        const long long before = g_allocations.load(std::memory_order_relaxed);
        for (auto& graph : graphs)
            benchmark::DoNotOptimize(graph->Refresh());
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_iter"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(RefreshHundredGraphs)->Unit(benchmark::kMicrosecond);

void PlainRingWrites(benchmark::State& state)
{
    auto variables = FloatVariables(800);
    std::vector<std::vector<DWORD>> values(800, std::vector<DWORD>(16383));
    std::vector<std::vector<BYTE>> validity(800, std::vector<BYTE>(16383));
    int position = 0;
    long long allocations = 0;
    for (auto _ : state)
    {
        const long long before = g_allocations.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            const float v = variables[i]->GetFloat();
            values[i][static_cast<std::size_t>(position)] = std::bit_cast<DWORD>(v);
            validity[i][static_cast<std::size_t>(position)] = variables[i]->GetValueState() == 0 ? 1 : 0;
        }
        position = position + 1 == 16383 ? 0 : position + 1;
        benchmark::ClobberMemory();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_iter"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(PlainRingWrites)->Unit(benchmark::kMicrosecond);

// A graph of 64 curves over 16,382 samples, filled.
struct FullRings
{
    TrendApplication application;
    BenchTime page;
    std::vector<std::unique_ptr<CPMaker>> variables = FloatVariables(64);
    std::unique_ptr<CFullGraph> graph;

    FullRings()
    {
        graph = MakeGraph(variables, 0, 64, RECT{0, 0, 1200, 700}, 16382, 1, 8191);
        graph->InitBuffers(&page);
        FillSpan(*graph, variables, 0, 64, 16382);
        page.time = static_cast<LONG>(graph->GetLastSampleTime());
    }
};

void ScrollingRefresh(benchmark::State& state)
{
    FullRings rings;
    for (auto _ : state)
    {
        // The rings full up to the axis end (not timed), then the sample after it: the axis
        // moves by one shift step and the extremes are rebuilt from every sample shown.
        state.PauseTiming();
        while (rings.graph->GetLastSampleTime() <= static_cast<LONG>(rings.graph->m_axisEnd))
            rings.graph->TakeSample();
        rings.page.time = static_cast<LONG>(rings.graph->m_axisEnd) + 1;
        state.ResumeTiming();
        benchmark::DoNotOptimize(rings.graph->Refresh());
    }
}
BENCHMARK(ScrollingRefresh)->Unit(benchmark::kMillisecond);

void PlainMinMax(benchmark::State& state)
{
    FullRings rings;
    for (auto _ : state)
    {
        float low = std::numeric_limits<float>::max();
        float high = -std::numeric_limits<float>::max();
        for (int c = 0; c < 64; ++c)
        {
            const CMyDWordArray& values = *rings.graph->ValueRing(c);
            const CMyByteArray& validity = *rings.graph->ValidityRing(c);
            const DWORD* v = values.GetData();
            const BYTE* ok = validity.GetData();
            for (int k = 0; k < values.GetSize(); ++k)
                if (ok[k])
                {
                    const float f = std::bit_cast<float>(v[k]);
                    low = std::min(low, f);
                    high = std::max(high, f);
                }
        }
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
    }
}
BENCHMARK(PlainMinMax)->Unit(benchmark::kMillisecond);

void FullDraw(benchmark::State& state)
{
    FullRings rings;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&screen, 1200, 700);
    CBitmap* old = dc.SelectObject(&bitmap);
    const POINT origin{0, 0};
    for (auto _ : state)
        rings.graph->Draw(&dc, &origin, nullptr, 1.0f);
    dc.SelectObject(old);
}
BENCHMARK(FullDraw)->Unit(benchmark::kMillisecond);

void BandRepaintAfterOneSample(benchmark::State& state)
{
    FullRings rings;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    bitmap.CreateCompatibleBitmap(&screen, 1200, 700);
    CBitmap* old = dc.SelectObject(&bitmap);
    const POINT origin{0, 0};
    const POINT scroll{0, 0};
    // Samples that stay within the axis: the band of the plot around the newest one, the
    // region the page view paints through.
    rings.page.time = static_cast<LONG>(rings.graph->m_axisEnd) + 1;
    rings.graph->Refresh();
    rings.graph->Draw(&dc, &origin, nullptr, 1.0f);
    ++rings.page.time;
    rings.graph->Refresh();
    CRgn band;
    band.CreateRectRgnIndirect(rings.graph->GetRepaintRect());
    rings.application.region = &band;
    state.counters["band_px"] =
        static_cast<double>(rings.graph->GetRepaintRect()->right - rings.graph->GetRepaintRect()->left);
    for (auto _ : state)
        rings.graph->Draw(&dc, &origin, &scroll, 1.0f);
    rings.application.region = nullptr;
    dc.SelectObject(old);
}
BENCHMARK(BandRepaintAfterOneSample)->Unit(benchmark::kMicrosecond);

void ReplayOneSpan(benchmark::State& state)
{
    TrendApplication application;
    BenchTime page;
    auto variables = FloatVariables(8);
    auto graph = MakeGraph(variables, 0, 8, RECT{0, 0, 600, 300}, 16382, 1, 8191);
    for (auto _ : state)
    {
        graph->InitBuffers(&page);
        for (int k = 0; k < 16382; ++k)
            graph->TakeSample();
    }
}
BENCHMARK(ReplayOneSpan)->Unit(benchmark::kMillisecond);
} // namespace
