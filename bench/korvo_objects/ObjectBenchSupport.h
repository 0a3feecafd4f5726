// The object benchmarks build their application, image and bitmap file the same way, so the
// drawings they compare stand on the same ground; that set-up lives here once.
#pragma once

#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace object_bench
{
// A folder of its own for the bitmap file, so parallel runs do not share one and nothing is
// left behind.
struct TempFolder
{
    std::string path;
    explicit TempFolder(const char* pattern)
    {
        std::string name = pattern;
        if (char* made = ::mkdtemp(name.data()))
            path = made;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// Writes a square 24-bit bitmap file of side x side pixels, colour(x, y) giving each pixel's three
// bytes lowest first; returns the path so an application can be built straight from it.
template <class Colour> std::string WriteBitmapFile(const std::string& path, int side, Colour colour)
{
    const int row = (side * 3 + 3) / 4 * 4;
    std::vector<unsigned char> bytes;
    auto put = [&](unsigned value, int count) {
        for (int i = 0; i < count; ++i)
            bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    bytes.push_back('B');
    bytes.push_back('M');
    put(54 + row * side, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(side, 4);
    put(side, 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(row * side, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < side; ++y)
    {
        for (int x = 0; x < side; ++x)
            put(colour(x, y), 3);
        put(0, row - side * 3);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A square of one colour inside a border of another, which the transparent forms leave out.
inline std::string WriteBorderedSquare(const std::string& path, int side, int border, unsigned borderColour,
                                       unsigned fillColour)
{
    return WriteBitmapFile(path, side, [&](int x, int y) {
        const bool edge = x < border || y < border || x >= side - border || y >= side - border;
        return edge ? borderColour : fillColour;
    });
}

// The application's side: real font and bitmap tables and a memory context for blitting. The
// objects reach it through the global links, so only one may live at a time.
class BenchApplication : public CObjectApplicationLink
{
public:
    enum class Font
    {
        none,
        arial
    };

    explicit BenchApplication(const std::string& bitmapPath, Font withFont = Font::arial)
    {
        memory.CreateCompatibleDC(nullptr);
        tables.AddDefaultFontAndBitmap();
        if (withFont == Font::arial)
        {
            LOGFONT font;
            SetDefaultLogFont(&font);
            std::strcpy(font.lfFaceName, "Arial");
            font.lfHeight = -12;
            fontId = static_cast<WORD>(tables.AddFont(font));
        }
        bitmapId = static_cast<WORD>(tables.AddBitmap(SystemPath(bitmapPath)));
        GraphicObjectLinks links;
        links.application = this;
        ExchangeGraphicObjectLinks(links);
    }
    ~BenchApplication() override
    {
        ExchangeGraphicObjectLinks({});
        tables.DeleteAll();
    }
    BenchApplication(const BenchApplication&) = delete;
    BenchApplication& operator=(const BenchApplication&) = delete;

    CFontBitmapTables* GetFontBitmapTables() override { return &tables; }
    CBrush* GetPatternBrush() override { return nullptr; }
    CDC* GetMemoryDC() override { return &memory; }
    CRgn* GetPaintClipRegion() override { return nullptr; }

    CFontBitmapTables tables;
    CDC memory;
    WORD fontId = 0;
    WORD bitmapId = 0;
};

// An application whose bordered bitmap file lives in a folder of its own for the application's
// life; the folder comes first so it is removed only after the tables let go of the file.
class FolderApplication : TempFolder, public BenchApplication
{
public:
    FolderApplication(const char* folderPattern, const char* fileName, int side, int border,
                      unsigned borderColour, unsigned fillColour)
        : TempFolder(folderPattern),
          BenchApplication(WriteBorderedSquare(path + "/" + fileName, side, border, borderColour, fillColour))
    {}
};

// A 32-bit offscreen image with its own memory context.
struct BenchImage
{
    CDC dc;
    CBitmap bitmap;
    BenchImage(int width, int height)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(width, height, 1, 32, nullptr);
        dc.SelectObject(&bitmap);
    }
};

// The time per object in microseconds, for a loop that draws `objects` each iteration.
inline void MicrosecondsPerObject(benchmark::State& state, int objects)
{
    state.counters["us_per_object"] = benchmark::Counter(
        objects * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Draws every object at its own place each iteration.
template <class Object, class Place>
void DrawEachAt(benchmark::State& state, CDC& dc, std::vector<std::unique_ptr<Object>>& objects, int count,
                Place placeOf)
{
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            const POINT origin = placeOf(i);
            objects[static_cast<std::size_t>(i)]->Draw(&dc, &origin, nullptr, 1.0f);
        }
    }
}

// The plain blit the bitmap objects are measured against: the application's bitmap selected into
// its memory context for each object, as the objects do, then copied, or drawn without
// `transparentColour` when the benchmark's argument is 1.
template <class Place>
void BlitEachAt(benchmark::State& state, BenchApplication& application, CDC& dc, int count, int side,
                COLORREF transparentColour, Place placeOf)
{
    CBitmap* bitmap = CBitmap::FromHandle(GetAppBitmap(application.bitmapId));
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            const POINT o = placeOf(i);
            CBitmap* previous = application.memory.SelectObject(bitmap);
            if (state.range(0))
                DrawTransparentBitmap(&dc, o.x, o.y, side, side, &application.memory, 0, 0,
                                      transparentColour);
            else
                dc.BitBlt(o.x, o.y, side, side, &application.memory, 0, 0, SRCCOPY);
            application.memory.SelectObject(previous);
        }
    }
}
} // namespace object_bench
