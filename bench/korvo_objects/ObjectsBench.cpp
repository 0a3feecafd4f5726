// Drawing graphic objects into an image, offscreen: 1,000 two-state buttons (four looks, each
// with a bitmap, opaque or transparent, and a caption; unpressed and pressed in turn, with
// the button frame) and 1,000 bars of each colour
// mode, beside the plain drawing of the same rectangles (a fill, a frame and a text with the
// device context); and the colour lookup of a threshold table of 16 bands.
//
// Counters: us_per_object for the drawings, ns_per_lookup for the table (one core).
#include "korvo/objects/2StButton.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/Mezek.h"
#include "korvo/objects/NewBar.h"
#include "korvo/objects/ObjectClasses.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/PenBrushCache.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/WinApp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// A 24-bit bitmap file of 20 x 20 pixels: a red square with a white border.
void WriteBitmapFile(const std::string& path)
{
    const int size = 20;
    const int row = (size * 3 + 3) / 4 * 4;
    std::vector<unsigned char> bytes;
    auto put = [&](unsigned value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    put(54 + row * size, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(size, 4);
    put(size, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(row * size, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 8);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const bool border = x < 3 || y < 3 || x >= size - 3 || y >= size - 3;
            put(border ? 0xFFFFFF : 0x0000FF, 3);
        }
        put(0, row - size * 3);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The application's side: real font and bitmap tables and a memory context for blitting.
class BenchApplication : public CObjectApplicationLink
{
public:
    BenchApplication()
    {
        memory.CreateCompatibleDC(nullptr);
        tables.AddDefaultFontAndBitmap();
        LOGFONT font;
        SetDefaultLogFont(&font);
        std::strcpy(font.lfFaceName, "Arial");
        font.lfHeight = -12;
        fontId = static_cast<WORD>(tables.AddFont(font));
        const std::string path = g_folder + "/face.bmp";
        WriteBitmapFile(path);
        bitmapId = static_cast<WORD>(tables.AddBitmap(SystemPath(path)));
        GraphicObjectLinks links;
        links.application = this;
        GetGraphicObjectLinks() = links;
    }
    ~BenchApplication() override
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
    WORD fontId = 0;
    WORD bitmapId = 0;
};

// An image of 10 columns of the objects' rectangles.
struct Image
{
    CDC dc;
    CBitmap bitmap;
    Image()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(kColumns * kWidth, (kObjects / kColumns) * kHeight / 10 + kHeight, 1, 32,
                            nullptr);
        dc.SelectObject(&bitmap);
    }
};

// Objects overlap in rows of ten, so the image stays small; each still draws its whole face.
POINT PlaceOf(int i)
{
    return POINT{(i % kColumns) * kWidth, ((i / kColumns) % 10) * kHeight};
}

void SetCounters(benchmark::State& state)
{
    state.counters["us_per_object"] = benchmark::Counter(
        kObjects * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const POINT origin = PlaceOf(i);
            buttons[static_cast<std::size_t>(i)]->Draw(&image.dc, &origin, nullptr, 1.0f);
        }
    }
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
    for (auto _ : state)
    {
        for (int i = 0; i < kObjects; ++i)
        {
            const POINT origin = PlaceOf(i);
            bars[static_cast<std::size_t>(i)]->Draw(&image.dc, &origin, nullptr, 1.0f);
        }
    }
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
} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char folderTemplate[] = "/tmp/korvo-bench-XXXXXX";
    if (!::mkdtemp(folderTemplate))
        return 2;
    g_folder = folderTemplate;
    ::setenv("KORVO_REGISTRY", folderTemplate, 1);
    ::setenv("XDG_RUNTIME_DIR", folderTemplate, 1);
    if (!AfxWinInit(argc, argv))
        return 2;
    RegisterObjectClasses();
    FillSharedCacheKeys();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroySharedObjects();
    AfxWinTerm();
    std::error_code ignored;
    std::filesystem::remove_all(folderTemplate, ignored);
    return 0;
}
