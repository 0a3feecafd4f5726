// The instruments drawn into an image, offscreen: 1,000 round meters of 149 marks with the
// needle's shadow, 1,000 thermometers in eight bands and 1,000 scales of 501 marks, each beside
// the same lines, ellipses, polygons and fills made by plain device-context calls in the same
// run; the recalculation of a 500-interval scale and a 149-mark meter; and the refresh of
// 10,000 meters bound to process variables of which none or 1 % change.
//
// Counters: us_per_object for the drawings, us_per_call for the recalculations, ns_per_object
// for the refresh.
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/objects/MarkScale.h"
#include "korvo/objects/Meas.h"
#include "korvo/objects/TermoMetr.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Rect.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include "ObjectBenchSupport.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <memory>
#include <vector>

namespace
{
constexpr int kInstruments = 1000;
constexpr int kSide = 100;

// An image of ten columns and ten rows of 100-pixel cells; objects beyond the hundredth draw
// over the first ones again, so the image stays small.
struct InstrumentImage : object_bench::BenchImage
{
    // The margins take what sticks out of the last column or row. A thermometer is 160 pixels
    // high, so one in the last row, starting at y 900, ends at 1060, still inside the height of
    // 1120.
    InstrumentImage() : BenchImage(10 * kSide + 60, 10 * kSide + 120) {}
};

// Column and row both wrap at ten: object 237 lands in column 7 and row 23 % 10 = 3, at (700,
// 300), on top of objects 37 and 137.
POINT CellOf(int i)
{
    return POINT{(i % 10) * kSide, ((i / 10) % 10) * kSide};
}

void PerObject(benchmark::State& state)
{
    object_bench::MicrosecondsPerObject(state, kInstruments);
}

// For loops that make one call an iteration. The inverted rate is the measured time over
// iterations * 1e-6: 1,000 iterations in 2 ms give 0.002 / 0.001 = 2 microseconds a call.
void PerCall(benchmark::State& state)
{
    state.counters["us_per_call"] =
        benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each drawing and its plain counterpart start from the same instruments.
template <class Make> auto Instruments(Make make)
{
    std::vector<decltype(make(0))> all;
    for (int i = 0; i < kInstruments; ++i)
        all.push_back(make(i));
    return all;
}

// Image and instruments are built before the timing loop inside DrawEachAt, so making and
// recalculating them stays out of the figure.
template <class Make> void DrawInstruments(benchmark::State& state, Make make)
{
    InstrumentImage image;
    auto instruments = Instruments(make);
    object_bench::DrawEachAt(state, image.dc, instruments, kInstruments, CellOf);
    PerObject(state);
}

// ---- Round meters ----

std::unique_ptr<CMeas4> RoundMeter(int i)
{
    auto meter = std::make_unique<CMeas4>();
    // 74 intervals of two steps: 149 marks.
    meter->m_nMajor = 74;
    meter->m_nMinor = 1;
    meter->m_nFlags = CMeter::kFrame | CMeter::kShadow;
    // From -10 to 10 over 21 meters, then again from -10 at i = 21, so that the meters do not all
    // show one value.
    meter->m_fValue = static_cast<float>(i % 21 - 10);
    meter->RecalcMetrics();
    return meter;
}

void DrawRoundMeters(benchmark::State& state)
{
    DrawInstruments(state, RoundMeter);
}
BENCHMARK(DrawRoundMeters)->Unit(benchmark::kMillisecond);

// The same fill, lines, frame, needle and masked shadow by plain calls, from the same points.
void PlainMeterLines(benchmark::State& state)
{
    InstrumentImage image;
    auto meters = Instruments(RoundMeter);
    for (auto _ : state)
    {
        for (int i = 0; i < kInstruments; ++i)
        {
            const CMeas4& meter = *meters[static_cast<std::size_t>(i)];
            const POINT o = CellOf(i);
            // A copy, because OffsetRect changes its argument in place: the meter's own rectangle
            // must stay where it is for the next pass.
            RECT r = meter.m_rect;
            ::OffsetRect(&r, o.x, o.y);
            CShareBrush brush(meter.m_crBackground);
            image.dc.FillRect(&r, &brush);
            CSharePen pen(PS_SOLID, 1, meter.m_crScale);
            // The pen found in the context is kept and selected back at the end of the body, so
            // that none of the local pens is still selected when it is destroyed.
            CPen* previous = image.dc.SelectObject(&pen);
            for (int k = 0; k < meter.GetMarkCount(); ++k)
            {
                const POINT a = meter.GetMarkInner(k);
                const POINT b = meter.GetMarkOuter(k);
                image.dc.MoveTo(a.x + o.x, a.y + o.y);
                image.dc.LineTo(b.x + o.x, b.y + o.y);
            }
            DrawRectFrame(&image.dc, &r);
            const POINT pivot = meter.GetNeedlePivot();
            const POINT tip = meter.GetNeedleTip();
            CSharePen needle(PS_SOLID, 1, meter.m_crNeedle);
            image.dc.SelectObject(&needle);
            image.dc.MoveTo(pivot.x + o.x, pivot.y + o.y);
            image.dc.LineTo(tip.x + o.x, tip.y + o.y);
            CSharePen shadow(PS_SOLID, 1, CMeter::kShadowColor);
            image.dc.SelectObject(&shadow);
            // R2_MASKPEN combines the pen with the pixels already there by a bitwise AND, so the
            // shadow can clear colour bits but not set them. The mode stays in the context:
            // without the return to R2_COPYPEN the next meter's marks would be masked too.
            image.dc.SetROP2(R2_MASKPEN);
            image.dc.MoveTo(pivot.x + o.x + 4, pivot.y + o.y);
            image.dc.LineTo(tip.x + o.x + 4, tip.y + o.y);
            image.dc.SetROP2(R2_COPYPEN);
            image.dc.SelectObject(previous);
        }
    }
    PerObject(state);
}
BENCHMARK(PlainMeterLines)->Unit(benchmark::kMillisecond);

// ---- Thermometers ----

std::unique_ptr<CTermoMetr> BandedThermometer(int i)
{
    auto thermometer = std::make_unique<CTermoMetr>();
    thermometer->SetRect(RECT{0, 0, 32, 160});
    CMezek& table = thermometer->m_table;
    table.m_colors.RemoveAll();
    for (int band = 0; band < 8; ++band)
    {
        // Eight bands have seven limits between them, so band 0 adds none: band 1 adds 12, band 7
        // adds 84, and the limit at index n is the upper end of band n.
        if (band > 0)
            table.m_limits.AddFloat(static_cast<float>(band * 12));
        // Eight different greys, from 0x404040 for band 0 to 0xB0B0B0 for band 7.
        table.m_colors.Add(static_cast<DWORD>(0x101010 * (band + 4)));
    }
    table.m_nMode = CMezek::kModeBands;
    // From 90 to 99, above the last limit of 84, so the column reaches into all eight bands.
    thermometer->m_fValue = static_cast<float>(90 + i % 10);
    thermometer->RecalcMetrics();
    return thermometer;
}

void DrawThermometers(benchmark::State& state)
{
    DrawInstruments(state, BandedThermometer);
}
BENCHMARK(DrawThermometers)->Unit(benchmark::kMillisecond);

// The same background, bulb, neck polygon, eight band fills, arc and lines by plain calls.
void PlainThermometerShapes(benchmark::State& state)
{
    InstrumentImage image;
    auto thermometers = Instruments(BandedThermometer);
    for (auto _ : state)
    {
        for (int i = 0; i < kInstruments; ++i)
        {
            const CTermoMetr& t = *thermometers[static_cast<std::size_t>(i)];
            const CTermoMetr::Points& p = t.m_points;
            const POINT o = CellOf(i);
            RECT r = t.m_rect;
            ::OffsetRect(&r, o.x, o.y);
            CShareBrush background(t.m_crBackground);
            image.dc.FillRect(&r, &background);
            CSharePen black(PS_SOLID, 1, RGB(0, 0, 0));
            CPen* previous = image.dc.SelectObject(&black);
            DrawRectFrame(&image.dc, &r);
            const COLORREF first = t.m_table.m_colors.GetAt(0);
            CShareBrush bulb(first);
            CBrush* previousBrush = image.dc.SelectObject(&bulb);
            // Ellipse leaves out the right and bottom edges of its box; the added 1 brings the
            // bulb out to bulbRight and bulbBottom themselves.
            image.dc.Ellipse(p.bulbLeft + o.x, p.bulbTop + o.y, p.bulbRight + 1 + o.x,
                             p.bulbBottom + 1 + o.y);
            // Polygon fills with the selected brush, still the bulb's, and outlines with the pen.
            // A pen of the same colour keeps the outline from showing at the top and bottom of the
            // neck; its two sides are then drawn over in black.
            CSharePen neckPen(PS_SOLID, 1, first);
            image.dc.SelectObject(&neckPen);
            const POINT neck[] = {{p.tubeLeft + o.x, p.neckTop + o.y},
                                  {p.neckBottomLeft + o.x, p.neckBottom + o.y},
                                  {p.neckBottomRight + o.x, p.neckBottom + o.y},
                                  {p.tubeRight + o.x, p.tubeBottom + o.y}};
            image.dc.Polygon(neck, 4);
            image.dc.SelectObject(&black);
            image.dc.MoveTo(neck[1].x, neck[1].y);
            image.dc.LineTo(neck[0].x, neck[0].y);
            image.dc.MoveTo(neck[2].x, neck[2].y);
            image.dc.LineTo(neck[3].x, neck[3].y);
            // The column is stacked from the bottom up: each band starts at the height where the
            // one below it ended.
            LONG from = p.tubeBottom;
            for (int band = 0; band < 8; ++band)
            {
                // Limits close bands 0 to 6, and band 7 ends at the value itself. Band 0 thus runs
                // from tubeBottom to the height of 12, band 1 from there to 24, and the last from
                // 84 to the value.
                const LONG to =
                    band < 7 ? t.ColumnTop(t.m_table.m_limits.GetFloat(band)) : t.ColumnTop(t.m_fValue);
                // y grows downwards, so the band's upper end is the rectangle's top. FillRect
                // leaves out the bottom row, so neighbouring bands do not overlap.
                const RECT fill{p.tubeLeft + o.x, to + o.y, p.tubeRight + o.x, from + o.y};
                CShareBrush brush(t.m_table.m_colors.GetAt(band));
                image.dc.FillRect(&fill, &brush);
                from = to;
            }
            // The last four numbers are the start and end points of the arc. From the right middle
            // to the left middle, counterclockwise as by default, it draws the upper half of the
            // box's ellipse, the cap of the tube.
            image.dc.Arc(p.tubeLeft + o.x, p.capTop + o.y, p.tubeRight + 1 + o.x, p.capBottom + 1 + o.y,
                         p.tubeRight + o.x, p.capMiddle + o.y, p.tubeLeft + o.x, p.capMiddle + o.y);
            image.dc.MoveTo(p.tubeLeft + o.x, p.capMiddle + o.y);
            // LineTo stops short of its end point; the added 1 lets the wall take in neckTop.
            image.dc.LineTo(p.tubeLeft + o.x, p.neckTop + 1 + o.y);
            image.dc.MoveTo(p.tubeRight + o.x, p.capMiddle + o.y);
            image.dc.LineTo(p.tubeRight + o.x, p.tubeBottom + 1 + o.y);
            CSharePen dotted(PS_DOT, 1, RGB(0, 0, 0));
            image.dc.SelectObject(&dotted);
            // In the OPAQUE mode a dotted pen fills its gaps with the background colour;
            // TRANSPARENT lets the column show through them. The mode is set back afterwards for
            // the next thermometer.
            image.dc.SetBkMode(TRANSPARENT);
            image.dc.MoveTo(p.tubeLeft + o.x, p.capMiddle + o.y);
            image.dc.LineTo(p.tubeRight - 1 + o.x, p.capMiddle + o.y);
            image.dc.MoveTo(p.tubeLeft + o.x, p.neckTop + o.y);
            image.dc.LineTo(p.tubeRight + 1 + o.x, p.tubeBottom + o.y);
            image.dc.SetBkMode(OPAQUE);
            CSharePen white(PS_SOLID, 1, RGB(255, 255, 255));
            image.dc.SelectObject(&white);
            image.dc.MoveTo(p.tubeLeft + 2 + o.x, p.capMiddle + o.y);
            image.dc.LineTo(p.tubeLeft + 2 + o.x, p.neckTop + 1 + o.y);
            image.dc.SelectObject(previousBrush);
            image.dc.SelectObject(previous);
        }
    }
    PerObject(state);
}
BENCHMARK(PlainThermometerShapes)->Unit(benchmark::kMillisecond);

// ---- Scales ----

std::unique_ptr<CMarkScaleH> LongScale()
{
    auto scale = std::make_unique<CMarkScaleH>();
    scale->SetRect(RECT{0, 0, kSide, 20});
    // 100 intervals of five steps: 500 intervals, 501 marks.
    scale->m_nMajor = 100;
    // Four small marks split each of the 100 intervals into five steps; the 500 steps need one
    // mark more than their number.
    scale->m_nMinor = 4;
    scale->RecalcMetrics();
    return scale;
}

void DrawScales(benchmark::State& state)
{
    DrawInstruments(state, [](int) { return LongScale(); });
}
BENCHMARK(DrawScales)->Unit(benchmark::kMillisecond);

// Marks, fill and frame by plain calls, from the points each scale computed: 501,000 mark lines a
// pass.
void PlainScaleLines(benchmark::State& state)
{
    InstrumentImage image;
    auto scales = Instruments([](int) { return LongScale(); });
    for (auto _ : state)
    {
        for (int i = 0; i < kInstruments; ++i)
        {
            const CMarkScaleH& scale = *scales[static_cast<std::size_t>(i)];
            const POINT o = CellOf(i);
            RECT r = scale.m_rect;
            ::OffsetRect(&r, o.x, o.y);
            CShareBrush brush(scale.m_crBackground);
            image.dc.FillRect(&r, &brush);
            CSharePen pen(PS_SOLID, 1, scale.m_crLine);
            CPen* previous = image.dc.SelectObject(&pen);
            for (int k = 0; k < scale.GetMarkCount(); ++k)
            {
                const POINT a = scale.GetMarkStart(k);
                const POINT b = scale.GetMarkEnd(k);
                image.dc.MoveTo(a.x + o.x, a.y + o.y);
                image.dc.LineTo(b.x + o.x, b.y + o.y);
            }
            DrawRectFrame(&image.dc, &r);
            image.dc.SelectObject(previous);
        }
    }
    PerObject(state);
}
BENCHMARK(PlainScaleLines)->Unit(benchmark::kMillisecond);

// ---- Recalculation ----

void RecalcScaleOf500Intervals(benchmark::State& state)
{
    auto scale = LongScale();
    for (auto _ : state)
    {
        scale->RecalcMetrics();
        // Handing the mark count to DoNotOptimize gives each recalculation a result that the
        // compiler must treat as used.
        benchmark::DoNotOptimize(scale->GetMarkCount());
    }
    PerCall(state);
}
BENCHMARK(RecalcScaleOf500Intervals)->Unit(benchmark::kMicrosecond);

void RecalcMeterOf149Marks(benchmark::State& state)
{
    auto meter = RoundMeter(0);
    for (auto _ : state)
    {
        meter->RecalcMetrics();
        benchmark::DoNotOptimize(meter->GetMarkCount());
    }
    PerCall(state);
}
BENCHMARK(RecalcMeterOf149Marks)->Unit(benchmark::kMicrosecond);

// ---- Refresh ----

constexpr int kMeters = 10000;

// Refresh of 10,000 meters, each bound to its own float variable; range(0) in 100 of them
// change before every pass.
void RefreshTenThousandMeters(benchmark::State& state)
{
    // Declared before the meters, so destroyed after them: the meters are bound to raw pointers to
    // these variables. Holding them by unique_ptr keeps each one at its address while the vector
    // grows.
    std::vector<std::unique_ptr<CPMaker>> variables;
    std::vector<std::unique_ptr<CMeas>> meters;
    for (int i = 0; i < kMeters; ++i)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->PMakerType = kTypeOpcItem;
        variable->Flags.ConstType = kValueFloat;
        variable->BuildConstantMask();
        // The value travels as a DWORD with the float's bits, not as a converted number: 1.0f goes
        // in as 0x3F800000.
        variable->TakeItemValue(std::bit_cast<DWORD>(static_cast<float>(i)), nullptr, CPMaker::kQualityGood,
                                1000);
        variables.push_back(std::move(variable));
        meters.push_back(std::make_unique<CMeas>());
        meters.back()->SetVar(0, variables.back().get());
        // A first refresh before the timing, so that the loop does not measure the meters taking
        // up their starting values.
        meters.back()->Refresh();
    }
    const int changing = static_cast<int>(state.range(0)) * kMeters / 100;
    float round = 0;
    int changed = 0;
    for (auto _ : state)
    {
        // Counts up so that a pass writes another number than the pass before it.
        round += 1;
        // At 1 percent these are 100 variables, 0, 100 and so on to 9900, spread over the list.
        // The step of 100 leaves room for 100 indices, so a larger argument needs a smaller step.
        // The writes are part of the timed pass.
        for (int i = 0; i < changing; ++i)
            variables[static_cast<std::size_t>(i * 100)]->TakeItemValue(std::bit_cast<DWORD>(round), nullptr,
                                                                        CPMaker::kQualityGood, 1000);
        for (auto& meter : meters)
            changed += meter->Refresh();
    }
    benchmark::DoNotOptimize(changed);
    // A pass of 200 microseconds gives 0.0002 / (10,000 * 1e-9) = 20 ns per object, with the cost
    // of the variable writes shared among all the meters.
    state.counters["ns_per_object"] = benchmark::Counter(
        kMeters * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RefreshTenThousandMeters)
    ->ArgName("percent_changing")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);
} // namespace
