// A control chart's curve of 8,641 slots (a month of 5-minute subgroups) drawn along its
// subgroup axis on a chart 2,000 x 1,000 pixels of a 300-dpi page: in line mode (fewer slots
// than pixels would take) and in the column mode of many slots per pixel column; beside it Qt
// drawing the polyline through the same points. Goal: under 5 ms, within 2x of Qt.
#include "bench/korvorep_draw/CurveQtPeer.h"

#include "korvorep/items/XAxisCtrl.h"
#include "korvorep/items/YAxis.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kSlots = 8641;
constexpr int kWidth = 2000;
constexpr int kHeight = 1000;

struct Chart
{
    Chart()
    {
        values.resize(kSlots);
        validity.assign(kSlots, 1);
        for (int i = 0; i < kSlots; ++i)
            values[static_cast<std::size_t>(i)] = static_cast<float>(50 + 40 * std::sin(i / 300.0) + (i % 7));
        for (int i = 4000; i < 4100; ++i)
            validity[static_cast<std::size_t>(i)] = 0;
        axis.m_rect = RECT{0, kHeight, kWidth, kHeight + 40};
        axis.m_minimum = 1;
        axis.m_maximum = kSlots;
        axis.m_labelSpacing = 40;
        axis.CalcScale();
        value.m_rect = RECT{0, 0, 40, kHeight};
        value.m_rangeLow = 0;
        value.m_rangeHigh = 100;
        value.m_labelSpacing = 40;
        value.CalcScale();
    }
    std::vector<float> values;
    std::vector<BYTE> validity;
    CXAxisCtrl axis;
    CYAxis value;
};

void DrawCurve(benchmark::State& state)
{
    Chart chart;
    chart.axis.m_curveMode = static_cast<LONG>(state.range(0));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    const RECT plot{0, 0, kWidth, kHeight};
    for (auto _ : state)
    {
        dc.FillSolidRect(&plot, RGB(255, 255, 255));
        chart.axis.DrawCurve(&dc, chart.value, kSlots, RGB(0, 0, 255), plot, chart.values.data(),
                             chart.validity.data(), 3);
    }
    dc.SelectObject(old);
    state.SetItemsProcessed(state.iterations() * kSlots);
}
BENCHMARK(DrawCurve)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void QtPolyline(benchmark::State& state)
{
    Chart chart;
    std::vector<int> points;
    for (int i = 0; i < kSlots; ++i)
    {
        points.push_back(i * kWidth / kSlots);
        points.push_back(static_cast<int>(kHeight - chart.values[static_cast<std::size_t>(i)] * kHeight / 100));
    }
    QtCurvePeer peer(kWidth, kHeight);
    for (auto _ : state)
        peer.Draw(points, 3, 0x0000FF);
    state.SetItemsProcessed(state.iterations() * kSlots);
}
BENCHMARK(QtPolyline)->Unit(benchmark::kMillisecond);
} // namespace
