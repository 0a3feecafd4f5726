// Drawing graphic objects into an image, offscreen: 1,000 two-state buttons (four looks, each
// with a bitmap, opaque or transparent, and a caption; unpressed and pressed in turn, with
// the button frame) and 1,000 bars of each colour
// mode, beside the plain drawing of the same rectangles (a fill, a frame and a text with the
// device context); and the colour lookup of a threshold table of 16 bands. The dynamic text:
// FormatValue in every number form and mask beside a bare snprintf of the same format,
// Refresh over 10,000 texts bound to process variables of which none or 1 % change, and the
// redraw of a page of 1,000 changed texts.
//
// The trend graphs' axes: DrawCurve of 64 series per style and density (500, 3,000 and 16,382
// samples on 1,000 pixels) beside the plain polyline and column fills of the same pixels, and
// the value and time axes' division. The XY graph: 10,000 segments with a colour each and
// clipping beside the plain chain of its points.
//
// Counters: us_per_object for the drawings, ns_per_lookup for the table, ns_per_object for
// the refresh, ms_per_page for the page, ms_per_64 for 64 series, ns_per_scale for a division
// (one core).
#include "bench/support/BenchMain.h"

#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/objects/2StButton.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/GraphXY.h"
#include "korvo/objects/Mezek.h"
#include "korvo/objects/NewBar.h"
#include "korvo/objects/ObjectClasses.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include "ObjectBenchSupport.h"
#include "platform/ui/WinApp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kObjects = 1000;
constexpr int kColumns = 10;
constexpr int kWidth = 100;
constexpr int kHeight = 40;

std::string g_folder;

// The buttons' face: a red square of 20 x 20 pixels with a white border, written into the
// run's folder each time an application is made.
class BenchApplication : public object_bench::BenchApplication
{
public:
    BenchApplication()
        : object_bench::BenchApplication(
              object_bench::WriteBorderedSquare(g_folder + "/face.bmp", 20, 3, 0xFFFFFF, 0x0000FF))
    {}
};

// An image of 10 columns of the objects' rectangles.
struct Image : object_bench::BenchImage
{
    Image() : BenchImage(kColumns * kWidth, (kObjects / kColumns) * kHeight / 10 + kHeight) {}
};

// Objects overlap in rows of ten, so the image stays small; each still draws its whole face.
POINT PlaceOf(int i)
{
    return POINT{(i % kColumns) * kWidth, ((i / kColumns) % 10) * kHeight};
}

void SetCounters(benchmark::State& state)
{
    object_bench::MicrosecondsPerObject(state, kObjects);
}

void DrawButtons(benchmark::State& state)
{
    BenchApplication application;
    Image image;
    std::vector<std::unique_ptr<C2StButton>> buttons;
    for (int i = 0; i < kObjects; ++i)
    {
        auto button = std::make_unique<C2StButton>();
        button->SetLookCount(4);
        for (int look = 0; look < 4; ++look)
        {
            button->m_captions.SetAt(look, look < 2 ? "Stopped" : "Running");
            // Aligned to the middle, single line; with the argument 1 the bitmap is drawn
            // transparently.
            const DWORD transparent = state.range(0) ? C2StButton::kTransparentBitmap : 0;
            button->m_backgrounds.SetAt(look, (look < 2 ? 0xC0C0C0u : 0x00C000u) | 0x9A000000u | transparent);
            button->m_bitmaps.SetAt(look, application.bitmapId);
        }
        button->m_nFont = application.fontId;
        button->m_nValue = (i / 2) % 2;
        if (i % 2)
            button->m_nFlags |= C2StButton::kPressed;
        button->SetRect(RECT{0, 0, kWidth, kHeight});
        buttons.push_back(std::move(button));
    }
    object_bench::DrawEachAt(state, image.dc, buttons, kObjects, PlaceOf);
    SetCounters(state);
}
BENCHMARK(DrawButtons)->ArgName("transparent_bitmap")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void DrawBars(benchmark::State& state)
{
    BenchApplication application;
    Image image;
    std::vector<std::unique_ptr<CHorizontalBarNew>> bars;
    for (int i = 0; i < kObjects; ++i)
    {
        auto bar = std::make_unique<CHorizontalBarNew>();
        bar->m_nFlagsB = 0x3C | static_cast<DWORD>(state.range(0));
        bar->m_nRunFlags = static_cast<DWORD>(i % 5);
        const LONG limits[] = {10, 20, 80, 90};
        for (int k = 0; k < 4; ++k)
            bar->m_limits[k].SetLong(limits[k]);
        bar->m_value.SetLong(i % 101);
        bar->SetRect(RECT{0, 0, kWidth, kHeight});
        bar->RecalcMetrics();
        bars.push_back(std::move(bar));
    }
    object_bench::DrawEachAt(state, image.dc, bars, kObjects, PlaceOf);
    SetCounters(state);
}
BENCHMARK(DrawBars)->ArgName("colour_mode")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The plain drawing the objects are measured against: a fill, a frame and a caption of the
// same rectangles with the device context.
void PlainFillFrameAndText(benchmark::State& state)
{
    BenchApplication application;
    Image image;
    CFont* font = application.tables.GetFont(application.fontId);
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const POINT origin = PlaceOf(i);
            RECT r{origin.x, origin.y, origin.x + kWidth, origin.y + kHeight};
            CShareBrush brush(i % 2 ? 0xC0C0C0u : 0x00C000u);
            image.dc.FillRect(&r, &brush);
            CSharePen black(PS_SOLID, 1, RGB(0, 0, 0));
            CPen* previousPen = image.dc.SelectObject(&black);
            DrawRectFrame(&image.dc, &r);
            image.dc.SelectObject(previousPen);
            CFont* previousFont = image.dc.SelectObject(font);
            image.dc.SetBkMode(TRANSPARENT);
            image.dc.TextOut(r.left + 3, r.top + 3, "Running", 7);
            image.dc.SelectObject(previousFont);
        }
    }
    SetCounters(state);
}
BENCHMARK(PlainFillFrameAndText)->Unit(benchmark::kMillisecond);

void ColourOfSixteenBands(benchmark::State& state)
{
    CMezek table;
    table.m_colors.RemoveAll();
    for (int band = 0; band < CMezek::kMaxBands; ++band)
    {
        if (band > 0)
            table.m_limits.AddFloat(static_cast<float>(band * 10));
        table.m_colors.Add(static_cast<DWORD>(band * 0x0F0F0F));
    }
    std::vector<float> values;
    for (int i = 0; i < 1024; ++i)
        values.push_back(static_cast<float>((i * 37) % 170) - 5.0f);
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(table.GetColor(2, values[i]));
        i = (i + 1) & 1023;
    }
    state.counters["ns_per_lookup"] =
        benchmark::Counter(1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ColourOfSixteenBands);

// ---- The dynamic text ----

struct FormatCase
{
    const char* name;
    int type;
    BYTE valueFlags;
    int digits;
    int decimals;
    const char* mask;
};
const FormatCase kFormatCases[] = {
    {"long", 1, 0, 0, 0, nullptr},
    {"long_zero_filled", 1, 0, 6, 0, nullptr},
    {"hex_zero_filled", 1, 0x40, 4, 0, nullptr},
    {"float_fixed", 2, 0, 0, 2, nullptr},
    {"float_general", 2, 0x40, 0, 4, nullptr},
    {"long_mask", 1, 0, 0, 0, "# ##0"},
    {"float_mask", 2, 0, 0, 0, "0.00"},
    {"date_picture", 1, 0, 0, 0, "DD.MM.YYYY hh:mm"},
};

LongOrFloat SampleValue(int type, int i)
{
    return type == 2 ? LongOrFloat::FromFloat(static_cast<float>(i % 10000) * 0.37f - 1000.0f)
                     : LongOrFloat::FromLong(i % 100000 - 5000 + (i & 1 ? 1000000000 : 0));
}

void FormatValueOfEveryForm(benchmark::State& state)
{
    const FormatCase& c = kFormatCases[state.range(0)];
    state.SetLabel(c.name);
    CDynText text;
    text.SetValueType(c.type);
    text.m_nValueFlags |= c.valueFlags;
    text.m_nDigits = static_cast<BYTE>(c.digits);
    text.m_nDecimals = static_cast<BYTE>(c.decimals);
    if (c.mask)
    {
        text.m_mask = c.mask;
        text.m_nTextFlags |= CDynText::kUseMask;
    }
    CString out;
    int i = 0;
    for (auto _ : state)
    {
        text.FormatValue(SampleValue(c.type, i++), out);
        benchmark::DoNotOptimize(out.GetString());
    }
}
BENCHMARK(FormatValueOfEveryForm)->ArgName("form")->DenseRange(0, 4);
BENCHMARK(FormatValueOfEveryForm)->ArgName("form")->DenseRange(5, 7);

// The peer: the same printf format with a bare snprintf into a stack buffer (the masks have
// no printf form; the date picture's peer is strftime of the prepared format).
void SnprintfOfTheSameForm(benchmark::State& state)
{
    const FormatCase& c = kFormatCases[state.range(0)];
    state.SetLabel(c.name);
    char buffer[128];
    int i = 0;
    for (auto _ : state)
    {
        const LongOrFloat v = SampleValue(c.type, i++);
        switch (state.range(0))
        {
        case 0:
            std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(v.Long()));
            break;
        case 1:
            std::snprintf(buffer, sizeof buffer, "%0*d", c.digits + (v.Long() < 0 ? 1 : 0),
                          static_cast<int>(v.Long()));
            break;
        case 2:
            std::snprintf(buffer, sizeof buffer, "%0*XH", c.digits, static_cast<unsigned>(v.Long()));
            break;
        case 3:
            std::snprintf(buffer, sizeof buffer, "%.*f", c.decimals, static_cast<double>(v.Float()));
            break;
        default:
            std::snprintf(buffer, sizeof buffer, "%.*g", c.decimals, static_cast<double>(v.Float()));
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(SnprintfOfTheSameForm)->ArgName("form")->DenseRange(0, 4);

constexpr int kTexts = 10000;

std::unique_ptr<CPMaker> MakeVariable()
{
    auto variable = std::make_unique<CPMaker>();
    variable->PMakerType = kTypeOpcItem;
    variable->Flags.ConstType = kValueLong;
    variable->BuildConstantMask();
    return variable;
}

// Refresh of 10,000 texts, each bound to its own variable; range(0) in 100 of them change
// before every pass.
void RefreshTenThousandTexts(benchmark::State& state)
{
    std::vector<std::unique_ptr<CPMaker>> variables;
    std::vector<std::unique_ptr<CDynText>> texts;
    for (int i = 0; i < kTexts; ++i)
    {
        variables.push_back(MakeVariable());
        variables.back()->TakeItemValue(static_cast<DWORD>(i), nullptr, CPMaker::kQualityGood, 1000);
        texts.push_back(std::make_unique<CDynText>());
        texts.back()->SetVar(1, variables.back().get());
        texts.back()->Refresh();
    }
    const int changing = static_cast<int>(state.range(0)) * kTexts / 100;
    DWORD round = 0;
    int changedSeen = 0;
    for (auto _ : state)
    {
        ++round;
        for (int k = 0; k < changing; ++k)
        {
            const int i = static_cast<int>((static_cast<DWORD>(k) * 97u + round * 131u) % kTexts);
            variables[static_cast<std::size_t>(i)]->TakeItemValue(round * 1000u + static_cast<DWORD>(k),
                                                                  nullptr, CPMaker::kQualityGood, 1000);
        }
        for (auto& text : texts)
            changedSeen += text->Refresh() ? 1 : 0;
    }
    benchmark::DoNotOptimize(changedSeen);
    state.counters["ns_per_object"] = benchmark::Counter(
        kTexts * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RefreshTenThousandTexts)
    ->ArgName("percent_changing")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// One offscreen redraw of a page of 1,000 changed texts (opaque, centred, 3 digits).
void RedrawPageOfTexts(benchmark::State& state)
{
    BenchApplication application;
    Image image;
    std::vector<std::unique_ptr<CDynText>> texts;
    for (int i = 0; i < kObjects; ++i)
    {
        auto text = std::make_unique<CDynText>();
        text->m_nFont = application.fontId;
        text->m_nDigits = 3;
        text->m_value = LongOrFloat::FromLong(i);
        text->SetRect(RECT{0, 0, kWidth, kHeight});
        texts.push_back(std::move(text));
    }
    LONG round = 0;
    for (auto _ : state)
    {
        ++round;
        for (int i = 0; i < kObjects; ++i)
        {
            CDynText& text = *texts[static_cast<std::size_t>(i)];
            text.m_value = LongOrFloat::FromLong(i + round);
            const POINT origin = PlaceOf(i);
            text.Draw(&image.dc, &origin, nullptr, 1.0f);
        }
    }
    state.counters["ms_per_page"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RedrawPageOfTexts)->Unit(benchmark::kMillisecond);

// The same page as bare device-context calls: one opaque, clipped, centred text out per
// rectangle with the font selected, the text made by snprintf.
void PlainPageOfTexts(benchmark::State& state)
{
    BenchApplication application;
    Image image;
    CFont* font = application.tables.GetFont(application.fontId);
    LONG round = 0;
    char buffer[32];
    for (auto _ : state)
    {
        ++round;
        for (int i = 0; i < kObjects; ++i)
        {
            const POINT origin = PlaceOf(i);
            const RECT r{origin.x, origin.y, origin.x + kWidth, origin.y + kHeight};
            const int length = std::snprintf(buffer, sizeof buffer, "%03d", static_cast<int>(i + round));
            CFont* previous = image.dc.SelectObject(font);
            image.dc.SetBkColor(RGB(255, 255, 255));
            image.dc.SetTextAlign(TA_CENTER | TA_BOTTOM);
            image.dc.ExtTextOut(r.left + kWidth / 2, r.top + kHeight / 2 + 7, ETO_CLIPPED | ETO_OPAQUE, &r,
                                buffer, static_cast<UINT>(length), nullptr);
            image.dc.SelectObject(previous);
        }
    }
    state.counters["ms_per_page"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PlainPageOfTexts)->Unit(benchmark::kMillisecond);

// ---- Series through the axes ----

constexpr int kSeries = 64;
constexpr RECT kPlot{0, 0, 1000, 300};

// 64 rings of `samples` wave values over a plot of 1,000 x 300 pixels, the axes divided for
// them, every tenth series with a gap.
struct Series
{
    CXAxis time;
    CYAxis value;
    std::vector<std::unique_ptr<CDWordArray>> values;
    std::vector<std::unique_ptr<CByteArray>> validity;
    CDC dc;
    CBitmap bitmap;

    explicit Series(int samples)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(kPlot.right, kPlot.bottom + 1, 1, 32, nullptr);
        dc.SelectObject(&bitmap);
        time.m_rect = kPlot;
        time.m_nBegin = 0;
        time.m_nEnd = static_cast<DWORD>(samples);
        time.CalcScale();
        value.m_rect = kPlot;
        value.m_fMin = -1.0f;
        value.m_fMax = 1.0f;
        value.CalcScale();
        for (int s = 0; s < kSeries; ++s)
        {
            auto v = std::make_unique<CDWordArray>();
            auto ok = std::make_unique<CByteArray>();
            v->SetSize(samples);
            ok->SetSize(samples);
            for (int k = 0; k < samples; ++k)
            {
                const double t = 12.0 * k / samples + s * 0.3;
                v->SetAt(
                    k, std::bit_cast<DWORD>(static_cast<float>(std::sin(t) * 0.9 + std::sin(t * 37) * 0.05)));
                ok->SetAt(k, s % 10 == 9 && k > samples / 3 && k < samples / 2 ? 0 : 1);
            }
            values.push_back(std::move(v));
            validity.push_back(std::move(ok));
        }
    }
    // Pixel of sample k and of a value, as the axes map them.
    int X(int k) const
    {
        return kPlot.left +
               static_cast<int>(static_cast<double>(k) * time.m_nLength / (time.m_nHighest - time.m_nLowest));
    }
    int Y(float v) const
    {
        return kPlot.top + static_cast<int>((v - value.m_fHighest) * (value.m_nLength * 1.00001) /
                                            (value.m_fLowest - value.m_fHighest));
    }
};

// The forms: 0 line, 1 line with columns per sample, 2 line with columns per pixel, 3 steps,
// 4 round markers, 5 square markers.
void DrawCurves(benchmark::State& state)
{
    BenchApplication application;
    const int form = static_cast<int>(state.range(0));
    const int samples = static_cast<int>(state.range(1));
    Series series(samples);
    const int style = form <= 2 ? 0 : form - 2;
    const int density = form <= 2 ? form : 0;
    for (auto _ : state)
    {
        for (int s = 0; s < kSeries; ++s)
            series.time.DrawCurve(&series.dc, &series.value, 0, 0, samples, 1, RGB(0, 0, 160 + s), &kPlot,
                                  series.values[static_cast<std::size_t>(s)].get(),
                                  series.validity[static_cast<std::size_t>(s)].get(), density, style, FALSE);
    }
    state.counters["ms_per_64"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(DrawCurves)
    ->ArgNames({"form", "samples"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {500, 3000, 16382}})
    ->Unit(benchmark::kMillisecond);

// The same pixels as plain calls: one polyline per run of present samples (form 0), or one
// column fill per pixel from the smallest to the largest y of its samples (forms 1 and 2), the
// points worked out beforehand.
void PlainCurves(benchmark::State& state)
{
    BenchApplication application;
    const bool columns = state.range(0) != 0;
    const int samples = static_cast<int>(state.range(1));
    Series series(samples);
    std::vector<std::vector<POINT>> lines;
    std::vector<std::vector<RECT>> fills;
    for (int s = 0; s < kSeries; ++s)
    {
        const CDWordArray& v = *series.values[static_cast<std::size_t>(s)];
        const CByteArray& ok = *series.validity[static_cast<std::size_t>(s)];
        std::vector<POINT> points;
        std::vector<RECT> rects;
        for (int k = 0; k < samples; ++k)
        {
            if (!ok[k])
                continue;
            const POINT p{series.X(k), series.Y(std::bit_cast<float>(v[k]))};
            points.push_back(p);
            if (!rects.empty() && rects.back().left == p.x)
            {
                rects.back().top = std::min(rects.back().top, p.y);
                rects.back().bottom = std::max(rects.back().bottom, p.y + 1);
            }
            else
                rects.push_back(RECT{p.x, p.y, p.x + 1, p.y + 1});
        }
        lines.push_back(std::move(points));
        fills.push_back(std::move(rects));
    }
    CSharePen pen(PS_SOLID, 1, RGB(0, 0, 160));
    CShareBrush brush(RGB(0, 0, 160));
    CPen* oldPen = series.dc.SelectObject(&pen);
    for (auto _ : state)
    {
        for (int s = 0; s < kSeries; ++s)
        {
            if (columns)
                for (const RECT& r : fills[static_cast<std::size_t>(s)])
                    series.dc.FillRect(&r, &brush);
            else
                series.dc.Polyline(lines[static_cast<std::size_t>(s)].data(),
                                   static_cast<int>(lines[static_cast<std::size_t>(s)].size()));
        }
    }
    series.dc.SelectObject(oldPen);
    state.counters["ms_per_64"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PlainCurves)
    ->ArgNames({"columns", "samples"})
    ->ArgsProduct({{0, 1}, {500, 3000, 16382}})
    ->Unit(benchmark::kMillisecond);

// Dividing a value axis (ranges of many magnitudes, the step 3 allowed in every other) and a
// time axis (spans from a minute to a year).
void CalcScales(benchmark::State& state)
{
    const bool timeAxis = state.range(0) != 0;
    CYAxis value;
    value.m_rect = RECT{0, 0, 60, 400};
    CXAxis time;
    time.m_rect = RECT{0, 0, 1000, 30};
    std::vector<std::pair<float, float>> ranges;
    std::vector<DWORD> spans;
    for (int i = 0; i < 64; ++i)
    {
        const float magnitude = std::pow(10.0f, static_cast<float>(i % 16 - 8));
        ranges.emplace_back(-magnitude * (i % 3), magnitude * (1 + i % 7));
        spans.push_back(60u << (i % 19));
    }
    std::size_t i = 0;
    for (auto _ : state)
    {
        i = (i + 1) % ranges.size();
        if (timeAxis)
        {
            time.m_nBegin = 1700000000;
            time.m_nEnd = 1700000000 + spans[i];
            time.CalcScale();
            benchmark::DoNotOptimize(time.m_nStep);
        }
        else
        {
            value.m_fMin = ranges[i].first;
            value.m_fMax = ranges[i].second;
            value.m_nOptions = static_cast<BYTE>((value.m_nOptions & ~CYAxis::kStepThree) | (i % 2));
            value.CalcScale();
            benchmark::DoNotOptimize(value.m_fStep);
        }
    }
    state.counters["ns_per_scale"] =
        benchmark::Counter(1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(CalcScales)->ArgName("time_axis")->Arg(0)->Arg(1);

// ---- The XY graph ----

constexpr int kSegments = 10000;

// A random walk of 10,001 points that leaves the plot now and then, with a table colour per
// segment.
std::unique_ptr<CGraphXY> WalkGraph()
{
    auto graph = std::make_unique<CGraphXY>();
    graph->SetRect(RECT{0, 0, 1000, 600});
    graph->SetValueType(CGraphXY::kTypeFloat);
    graph->SetSingleColour(FALSE);
    graph->m_colours.RemoveAll();
    for (int c = 0; c < 8; ++c)
        graph->m_colours.Add(RGB(30 * c, 255 - 30 * c, 100));
    graph->m_maxX = std::bit_cast<DWORD>(100.0f);
    graph->m_maxY = std::bit_cast<DWORD>(100.0f);
    graph->SetSegmentCount(kSegments, TRUE);
    auto& xs = graph->m_groups[CGraphXY::kXGroup].values;
    auto& ys = graph->m_groups[CGraphXY::kYGroup].values;
    auto& colours = graph->m_groups[CGraphXY::kColourGroup].values;
    for (int i = 0; i <= kSegments; ++i)
    {
        xs[static_cast<std::size_t>(i)] =
            std::bit_cast<DWORD>(static_cast<float>(50 + 55 * std::sin(i * 0.0123)));
        ys[static_cast<std::size_t>(i)] =
            std::bit_cast<DWORD>(static_cast<float>(50 + 55 * std::cos(i * 0.0371)));
        if (i < kSegments)
            colours[static_cast<std::size_t>(i)] = std::bit_cast<DWORD>(static_cast<float>((i / 50) % 8));
    }
    return graph;
}

void DrawGraphXY(benchmark::State& state)
{
    BenchApplication application;
    auto graph = WalkGraph();
    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateBitmap(1000, 600, 1, 32, nullptr);
    dc.SelectObject(&bitmap);
    for (auto _ : state)
        graph->Draw(&dc, nullptr, nullptr, 1.0f);
    state.counters["ms_per_graph"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(DrawGraphXY)->Unit(benchmark::kMillisecond);

// The same points as one plain polyline with one pen, the background filled.
void PlainChainXY(benchmark::State& state)
{
    BenchApplication application;
    auto graph = WalkGraph();
    std::vector<POINT> points;
    for (int i = 0; i <= kSegments; ++i)
    {
        const float x =
            std::bit_cast<float>(graph->m_groups[CGraphXY::kXGroup].values[static_cast<std::size_t>(i)]);
        const float y =
            std::bit_cast<float>(graph->m_groups[CGraphXY::kYGroup].values[static_cast<std::size_t>(i)]);
        points.push_back(POINT{static_cast<LONG>(x * 10), static_cast<LONG>(600 - y * 6)});
    }
    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateBitmap(1000, 600, 1, 32, nullptr);
    dc.SelectObject(&bitmap);
    const RECT all{0, 0, 1000, 600};
    for (auto _ : state)
    {
        CShareBrush brush(RGB(128, 128, 128));
        dc.FillRect(&all, &brush);
        CSharePen pen(PS_SOLID, 1, RGB(0, 0, 128));
        CPen* old = dc.SelectObject(&pen);
        dc.Polyline(points.data(), static_cast<int>(points.size()));
        dc.SelectObject(old);
    }
    state.counters["ms_per_graph"] =
        benchmark::Counter(1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PlainChainXY)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.beforeWindows = [](const std::string& folder) { g_folder = folder; };
    program.start = [] {
        RegisterObjectClasses();
        FillSharedCacheKeys();
        return true;
    };
    program.end = [] { DestroySharedObjects(); };
    return RunBenchProgram(argc, argv, program);
}
