// The moving bitmaps, state bitmaps and state colours drawn into an image, offscreen: 1,000
// moving bitmaps of 32 x 32 pixels (opaque and transparent), 1,000 state bitmaps and 1,000
// state colour ellipses, beside the plain BitBlt, DrawTransparentBitmap and Ellipse calls of
// the same places; the operator's pick among 1,000 places of a moving bitmap; and the state
// of a value among 16 thresholds.
//
// Counters: us_per_object for the drawings, ns_per_pick and ns_per_state.
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/MoveBitmap.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/StateBitmap.h"
#include "korvo/objects/StateColor.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include "ObjectBenchSupport.h"

#include <benchmark/benchmark.h>

#include <bit>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kObjects = 1000;
constexpr int kColumns = 20;
constexpr int kSize = 32;
constexpr int kBox = 40;

// A 24-bit bitmap file of 32 x 32 pixels: a blue disc on magenta, written once into a folder of
// this run that is removed at the end.
std::string WriteDisc()
{
    // Made on the first call and removed when the program ends; each later Application writes the
    // same file into it again.
    static object_bench::TempFolder folder("/tmp/korvo-moving-bench-XXXXXX");
    return object_bench::WriteBitmapFile(folder.path + "/disc.bmp", kSize, [](int x, int y) {
        // The limit of 200 means a radius of about 14, which keeps the disc clear of the edges:
        // (16, 2) gives 196 and is inside, (16, 1) gives 225 and is magenta.
        const int dx = x - 16;
        const int dy = y - 16;
        return dx * dx + dy * dy < 200 ? 0xFF0000u : 0xFF00FFu; // stored blue, green, red
    });
}

class Application : public object_bench::BenchApplication
{
public:
    // WriteDisc runs before the base constructor, so the file is complete when the tables are
    // given its path.
    Application() : BenchApplication(WriteDisc(), Font::none) {}
};

struct Image : object_bench::BenchImage
{
    // 800 x 2000 pixels, 20 columns and 50 rows, so each of the 1,000 objects has a place of its
    // own. The division drops a remainder: kObjects must stay a multiple of kColumns, or the last
    // row would fall outside the image.
    Image() : BenchImage(kColumns * kBox, (kObjects / kColumns) * kBox) {}
};

// Object 237 stands in column 17 and row 11, at (680, 440).
POINT PlaceOf(int i)
{
    return POINT{(i % kColumns) * kBox, (i / kColumns) * kBox};
}

void PerObject(benchmark::State& state)
{
    object_bench::MicrosecondsPerObject(state, kObjects);
}

template <class Object> void DrawAll(benchmark::State& state, std::vector<std::unique_ptr<Object>>& objects)
{
    Image image;
    object_bench::DrawEachAt(state, image.dc, objects, kObjects, PlaceOf);
    PerObject(state);
}

void DrawMovingBitmaps(benchmark::State& state)
{
    // Declared before the objects, so that they are destroyed while the application and its links
    // still exist.
    Application application;
    std::vector<std::unique_ptr<CMoveBitmap>> objects;
    for (int i = 0; i < kObjects; ++i)
    {
        auto object = std::make_unique<CMoveBitmap>();
        object->SetRect(RECT{0, 0, kBox, kBox});
        // The objects are shared out among three places by i % 3. The offset of the last, 8, plus
        // the bitmap's 32 pixels just fills the 40-pixel box.
        object->SetPlaceCount(3);
        object->m_places.SetAt(1, CMoveBitmap::MakePlace(4, 4));
        object->m_places.SetAt(2, CMoveBitmap::MakePlace(8, 8));
        object->m_nIndex = i % 3;
        object->m_nBitmap = application.bitmapId;
        object->m_nFlags = state.range(0) ? CMoveBitmap::kTransparent : 0;
        // The magenta that WriteDisc paints around the disc, so the transparent run leaves the
        // corners out.
        object->m_crTransparent = RGB(255, 0, 255);
        objects.push_back(std::move(object));
    }
    DrawAll(state, objects);
}
BENCHMARK(DrawMovingBitmaps)->ArgName("transparent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void DrawStateBitmaps(benchmark::State& state)
{
    Application application;
    std::vector<std::unique_ptr<CStateBitmap>> objects;
    for (int i = 0; i < kObjects; ++i)
    {
        auto object = std::make_unique<CStateBitmap>();
        object->SetStateCount(4);
        for (int s = 0; s < 4; ++s)
        {
            object->m_bitmaps.SetAt(s, application.bitmapId);
            // Four states have three thresholds between them, 10, 20 and 30 at indices 0 to 2, so
            // state 0 sets none. The values of 0 to 39 given below spread over all four states.
            if (s > 0)
                object->m_thresholds.SetAt(s - 1, static_cast<DWORD>(s * 10));
        }
        object->m_nFlags = kValueLong;
        object->m_value.SetLong(i % 40);
        object->RecalcMetrics();
        objects.push_back(std::move(object));
    }
    DrawAll(state, objects);
}
BENCHMARK(DrawStateBitmaps)->Unit(benchmark::kMillisecond);

void DrawStateColourEllipses(benchmark::State& state)
{
    Application application;
    std::vector<std::unique_ptr<CStateColor>> objects;
    for (int i = 0; i < kObjects; ++i)
    {
        auto object = std::make_unique<CStateColor>();
        object->SetRect(RECT{0, 0, kSize, kSize});
        object->m_table.m_colors.RemoveAll();
        object->m_table.m_colors.Add(RGB(255, 0, 0));
        object->m_table.m_colors.Add(RGB(0, 255, 0));
        // One limit between two colours; the values of 0 to 99 fall on both sides of it.
        object->m_table.m_limits.AddFloat(50.0f);
        object->m_value.SetLong(i % 100);
        objects.push_back(std::move(object));
    }
    DrawAll(state, objects);
}
BENCHMARK(DrawStateColourEllipses)->Unit(benchmark::kMillisecond);

// The plain calls the objects are measured against, at the same places.
void PlainBitBlt(benchmark::State& state)
{
    Application application;
    Image image;
    // The offset is that of place 1 of the moving bitmaps; 4 + 32 = 36 stays inside the box.
    object_bench::BlitEachAt(state, application, image.dc, kObjects, kSize, RGB(255, 0, 255), [](int i) {
        const POINT origin = PlaceOf(i);
        return POINT{origin.x + 4, origin.y + 4};
    });
    PerObject(state);
}
BENCHMARK(PlainBitBlt)->ArgName("transparent")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PlainEllipse(benchmark::State& state)
{
    Application application;
    Image image;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const POINT origin = PlaceOf(i);
            // Remainders 0 to 50 are red and 51 to 99 green, which makes 510 red and 490 green
            // ellipses a pass.
            CShareBrush brush(i % 100 > 50 ? RGB(0, 255, 0) : RGB(255, 0, 0));
            CSharePen pen(PS_SOLID, 1, RGB(0, 0, 0));
            CPen* previousPen = image.dc.SelectObject(&pen);
            CBrush* previousBrush = image.dc.SelectObject(&brush);
            image.dc.Ellipse(origin.x, origin.y, origin.x + kSize, origin.y + kSize);
            image.dc.SelectObject(previousBrush);
            image.dc.SelectObject(previousPen);
        }
    }
    PerObject(state);
}
BENCHMARK(PlainEllipse)->Unit(benchmark::kMillisecond);

// The pick among 1,000 places of one moving bitmap, written to a variable.
void PickAmongThousandPlaces(benchmark::State& state)
{
    CMoveBitmap object;
    object.SetRect(RECT{0, 0, 1000, 1000});
    object.SetPlaceCount(1000);
    // 37 and 91 share no factor with 1,000, so each x and each y from 0 to 999 occurs once and no
    // two places coincide. Place 30, for example, is at (110, 730).
    for (int i = 0; i < 1000; ++i)
        object.m_places.SetAt(i, CMoveBitmap::MakePlace(static_cast<WORD>((i * 37) % 1000),
                                                        static_cast<WORD>((i * 91) % 1000)));
    CPMaker index;
    index.PMakerType = kTypeOpcItem;
    index.Flags.ConstType = kValueLong;
    index.BuildConstantMask();
    object.SetVar(1, &index);
    int i = 0;
    for (auto _ : state)
    {
        // The point moves with each pick and comes round again after 1,000, so the figure is an
        // average over many spots, not the cost of one.
        benchmark::DoNotOptimize(object.MouseHit((i * 13) % 1000, (i * 29) % 1000));
        ++i;
    }
    state.counters["ns_per_pick"] =
        benchmark::Counter(1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PickAmongThousandPlaces);

void StateAmongSixteenThresholds(benchmark::State& state)
{
    CStateBitmap object;
    object.m_nFlags = kValueFloat;
    // Seventeen states take sixteen thresholds, here 0 to 150 in steps of ten, stored as float
    // bits to match kValueFloat.
    object.SetStateCount(17);
    for (int s = 0; s < 16; ++s)
        object.m_thresholds.SetAt(s, std::bit_cast<DWORD>(static_cast<float>(s * 10)));
    // Prepared ahead so that the loop times the lookup and not the arithmetic. The values run from
    // -5 to 164, below the first threshold as well as above the last.
    std::vector<LongOrFloat> values;
    for (int i = 0; i < 1024; ++i)
        values.push_back(LongOrFloat::FromFloat(static_cast<float>((i * 37) % 170) - 5.0f));
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(object.GetStateOf(values[i]));
        // Wraps round without a division: (1023 + 1) & 1023 is 0. This works because 1,024 is a
        // power of two; the mask must change with the number of values.
        i = (i + 1) & 1023;
    }
    state.counters["ns_per_state"] =
        benchmark::Counter(1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(StateAmongSixteenThresholds);
} // namespace
