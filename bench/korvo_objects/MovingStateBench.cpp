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

#include <benchmark/benchmark.h>

#include <bit>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kObjects = 1000;
constexpr int kColumns = 20;
constexpr int kSize = 32;
constexpr int kBox = 40;

// A folder of this run for the bitmap file, removed at the end.
struct BenchFolder
{
    std::string path;
    BenchFolder()
    {
        char name[] = "/tmp/korvo-moving-bench-XXXXXX";
        if (char* made = ::mkdtemp(name))
            path = made;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

// A 24-bit bitmap file of 32 x 32 pixels: a blue disc on magenta.
std::string WriteDisc()
{
    static BenchFolder folder;
    const std::string path = folder.path + "/disc.bmp";
    const int row = kSize * 3;
    std::vector<unsigned char> bytes;
    auto put = [&](unsigned value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    put(54 + row * kSize, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(kSize, 4);
    put(kSize, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(row * kSize, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            const int dx = x - 16;
            const int dy = y - 16;
            put(dx * dx + dy * dy < 200 ? 0xFF0000 : 0xFF00FF, 3); // stored blue, green, red
        }
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

class Application : public CObjectApplicationLink
{
public:
    Application()
    {
        memory.CreateCompatibleDC(nullptr);
        tables.AddDefaultFontAndBitmap();
        bitmapId = static_cast<WORD>(tables.AddBitmap(SystemPath(WriteDisc())));
        GraphicObjectLinks links;
        links.application = this;
        GetGraphicObjectLinks() = links;
    }
    ~Application() override
    {
        ResetGraphicObjectLinks();
        tables.DeleteAll();
    }
    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return &memory; }
    CRgn* GetPaintClipRegion() override { return nullptr; }

    CFontBitmapTables tables;
    CDC memory;
    WORD bitmapId = 0;
};

struct Image
{
    CDC dc;
    CBitmap bitmap;
    Image()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(kColumns * kBox, (kObjects / kColumns) * kBox, 1, 32, nullptr);
        dc.SelectObject(&bitmap);
    }
};

POINT PlaceOf(int i)
{
    return POINT{(i % kColumns) * kBox, (i / kColumns) * kBox};
}

void PerObject(benchmark::State& state)
{
    state.counters["us_per_object"] = benchmark::Counter(
        kObjects * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Object> void DrawAll(benchmark::State& state, std::vector<std::unique_ptr<Object>>& objects)
{
    Image image;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const POINT origin = PlaceOf(i);
            objects[static_cast<std::size_t>(i)]->Draw(&image.dc, &origin, nullptr, 1.0f);
        }
    }
    PerObject(state);
}

void DrawMovingBitmaps(benchmark::State& state)
{
    Application application;
    std::vector<std::unique_ptr<CMoveBitmap>> objects;
    for (int i = 0; i < kObjects; ++i)
    {
        auto object = std::make_unique<CMoveBitmap>();
        object->SetRect(RECT{0, 0, kBox, kBox});
        object->SetPlaceCount(3);
        object->m_places.SetAt(1, CMoveBitmap::MakePlace(4, 4));
        object->m_places.SetAt(2, CMoveBitmap::MakePlace(8, 8));
        object->m_nIndex = i % 3;
        object->m_nBitmap = application.bitmapId;
        object->m_nFlags = state.range(0) ? CMoveBitmap::kTransparent : 0;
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
    CBitmap* disc = CBitmap::FromHandle(GetAppBitmap(application.bitmapId));
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const POINT origin = PlaceOf(i);
            CBitmap* previous = application.memory.SelectObject(disc);
            if (state.range(0))
                DrawTransparentBitmap(&image.dc, origin.x + 4, origin.y + 4, kSize, kSize,
                                      &application.memory, 0, 0, RGB(255, 0, 255));
            else
                image.dc.BitBlt(origin.x + 4, origin.y + 4, kSize, kSize, &application.memory, 0, 0, SRCCOPY);
            application.memory.SelectObject(previous);
        }
    }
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
    object.SetStateCount(17);
    for (int s = 0; s < 16; ++s)
        object.m_thresholds.SetAt(s, std::bit_cast<DWORD>(static_cast<float>(s * 10)));
    std::vector<LongOrFloat> values;
    for (int i = 0; i < 1024; ++i)
        values.push_back(LongOrFloat::FromFloat(static_cast<float>((i * 37) % 170) - 5.0f));
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(object.GetStateOf(values[i]));
        i = (i + 1) & 1023;
    }
    state.counters["ns_per_state"] =
        benchmark::Counter(1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(StateAmongSixteenThresholds);
} // namespace
