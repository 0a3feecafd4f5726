// The trend graph window's hot paths, offscreen: five panes of four curves and their sum with
// rings of 16,383 slots taking a sample without and with a shift of the time axis (a shift
// rescans the visible slots to contract the axes); a partial step of the run cycle's redraw
// and a full redraw of one pane into a 1280 x 800 off-screen picture. Peers in the same run:
// one polyline per curve through the same device context, and storing the samples into vectors.
#include "bench/support/BenchMain.h"

#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/tools/GraphWnd.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr int kWindows = 5;
constexpr int kCurves = 4;
constexpr DWORD kSpan = 16382; // one-second samples: 16,383 slots
constexpr DWORD kStep = 3276;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

struct Plant
{
    Plant()
    {
        for (int k = 0; k < kCurves; ++k)
        {
            variables[k].PMakerType = 0x81;
            variables[k].Flags.ConstType = kValueFloat;
            variables[k].SetFloat(1.0f + static_cast<float>(k));
            variables[k].SetStoredQuality(CPMaker::kQualityGood);
        }
    }
    // Values that stay within the axes once they are scaled.
    void Move(LONG t)
    {
        for (int k = 0; k < kCurves; ++k)
            variables[k].SetFloat(10.0f * static_cast<float>(k) + 5.0f +
                                  4.0f * std::sin(0.01f * static_cast<float>(t + k)));
    }
    std::array<CPMaker, kCurves> variables;
};

Plant& GetPlant()
{
    static Plant plant;
    return plant;
}

std::unique_ptr<CGraphWnd> OpenPane(int width = 640, int height = 400)
{
    auto settings = std::make_unique<TrendGraphSettings>();
    settings->m_nSpan = kSpan;
    settings->m_nInterval = 1;
    settings->m_nShiftStep = kStep;
    settings->m_nCurves = kCurves - 1;
    settings->m_nCommonAxis = 1;
    settings->m_nSumCurve = 1;
    CPMaker* curves[4] = {};
    for (int k = 0; k < kCurves; ++k)
        curves[k] = &GetPlant().variables[k];
    settings->m_nCurves = kCurves;
    auto pane = std::make_unique<CGraphWnd>();
    pane->Init(nullptr, std::move(settings), std::make_unique<TrendLimitSettings>(), curves);
    pane->SetReplay(FALSE);
    pane->Layout(0, width, height);
    return pane;
}

// Fills a pane's rings once round, up to just before its axis end.
LONG Fill(CGraphWnd& pane, LONG t, LONG until)
{
    for (; t < until; ++t)
    {
        GetPlant().Move(t);
        SetCurrentCycleTime(t);
        pane.UpdateSamples();
    }
    return t;
}

class Canvas
{
public:
    Canvas()
    {
        m_dc.CreateCompatibleDC(nullptr);
        m_bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        m_old = m_dc.SelectObject(&m_bitmap);
    }
    ~Canvas() { m_dc.SelectObject(m_old); }
    CDC& DC() { return m_dc; }

private:
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
};

void BM_UpdateSamplesWithoutShift(benchmark::State& state)
{
    // A sample costs the same however full the rings are: the panes start empty and are
    // opened again (untimed) before their axis end would be passed.
    std::vector<std::unique_ptr<CGraphWnd>> panes;
    LONG t = 0;
    for (auto _ : state)
    {
        if (panes.empty() || static_cast<DWORD>(t) + 1 >= panes[0]->GetShiftThreshold())
        {
            state.PauseTiming();
            panes.clear();
            for (int i = 0; i < kWindows; ++i)
                panes.push_back(OpenPane());
            t = 0;
            state.ResumeTiming();
        }
        GetPlant().Move(t);
        SetCurrentCycleTime(t);
        for (auto& pane : panes)
            benchmark::DoNotOptimize(pane->UpdateSamples());
        ++t;
    }
    state.counters["per_window"] =
        benchmark::Counter(static_cast<double>(kWindows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateSamplesWithoutShift);

void BM_UpdateSamplesWithShift(benchmark::State& state)
{
    std::vector<std::unique_ptr<CGraphWnd>> panes;
    for (int i = 0; i < kWindows; ++i)
        panes.push_back(OpenPane());
    LONG t = 0;
    for (auto& pane : panes)
        Fill(*pane, 0, static_cast<LONG>(kSpan) + 1);
    t = static_cast<LONG>(kSpan) + 1;
    for (auto _ : state)
    {
        // Every sample passes the next step: each one shifts.
        t += static_cast<LONG>(kStep);
        GetPlant().Move(t);
        SetCurrentCycleTime(t);
        for (auto& pane : panes)
            benchmark::DoNotOptimize(pane->UpdateSamples());
    }
}
BENCHMARK(BM_UpdateSamplesWithShift)->Unit(benchmark::kMicrosecond);

// Peer: the same samples stored into vectors.
void BM_StoreIntoVectors(benchmark::State& state)
{
    std::vector<std::vector<float>> rings(kWindows * (kCurves + 1), std::vector<float>(kSpan + 1));
    std::size_t slot = 0;
    LONG t = 0;
    for (auto _ : state)
    {
        GetPlant().Move(t++);
        for (auto& ring : rings)
            ring[slot] = GetPlant().variables[0].GetFloat();
        slot = (slot + 1) % (kSpan + 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StoreIntoVectors);

void BM_PartialStep(benchmark::State& state)
{
    auto pane = OpenPane(kWidth, kHeight);
    LONG t = Fill(*pane, 0, static_cast<LONG>(kSpan) / 2);
    Canvas canvas;
    for (int k = 0; k < pane->GetRowCount(); ++k)
        pane->Draw(&canvas.DC(), TRUE, k);
    for (auto _ : state)
    {
        state.PauseTiming();
        GetPlant().Move(t);
        SetCurrentCycleTime(t++);
        pane->UpdateSamples();
        const RECT dirty = pane->GetDirtyRect();
        state.ResumeTiming();
        const int saved = canvas.DC().SaveDC();
        canvas.DC().IntersectClipRect(&dirty);
        for (int k = 0; k < pane->GetRowCount(); ++k)
            pane->Draw(&canvas.DC(), FALSE, k);
        canvas.DC().RestoreDC(saved);
        if (static_cast<DWORD>(t) + 2 >= pane->GetShiftThreshold())
        {
            state.PauseTiming();
            pane = OpenPane(kWidth, kHeight);
            t = Fill(*pane, 0, static_cast<LONG>(kSpan) / 2);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PartialStep)->Unit(benchmark::kMicrosecond);

void BM_FullRedraw(benchmark::State& state)
{
    auto pane = OpenPane(kWidth, kHeight);
    Fill(*pane, 0, static_cast<LONG>(kSpan) - 10);
    Canvas canvas;
    for (auto _ : state)
        for (int k = 0; k < pane->GetRowCount(); ++k)
            pane->Draw(&canvas.DC(), TRUE, k);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

// Peer: one polyline per row of the same samples, a point per sample.
void BM_PolylinePerCurve(benchmark::State& state)
{
    auto pane = OpenPane(kWidth, kHeight);
    Fill(*pane, 0, static_cast<LONG>(kSpan) - 10);
    Canvas canvas;
    const RECT plot = pane->GetPlotRect();
    std::vector<std::vector<POINT>> lines(static_cast<std::size_t>(pane->GetRowCount()));
    const int count = pane->GetCount();
    for (int row = 0; row < pane->GetRowCount(); ++row)
        for (int i = 0; i < count; ++i)
        {
            const int slot = (pane->GetStartIndex() + i) % pane->GetRingSize();
            const LONG x =
                plot.left + static_cast<LONG>(static_cast<LONGLONG>(i) * (plot.right - plot.left) / count);
            const LONG y = plot.bottom - static_cast<LONG>(pane->GetSlotValue(row, slot)) * 10;
            lines[static_cast<std::size_t>(row)].push_back(POINT{x, y});
        }
    for (auto _ : state)
        for (auto& line : lines)
            canvas.DC().Polyline(line.data(), static_cast<int>(line.size()));
}
BENCHMARK(BM_PolylinePerCurve)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunBenchProgram(argc, argv, BenchProgram{});
}
