// A printed page of static shapes: a 300-dpi A4 page of the PDF printer with 100 frames (every
// style at width 1, widths 2 to 30), 100 rectangles (solid, the six hatches, rounded, masked)
// and 10 pictures of 1,000 x 800 read again from their files, as the report prints them; beside
// it Qt drawing the same shapes into a PDF page directly. Goal: within 1.2x of Qt (Qt alone takes
// longer than the first goal of 40 ms a page: its PDF writer compresses the pictures). And a million database time stamps turned into times through a zone with daylight
// saving, beside the C library's mktime under the same zone: within 2x.
#include "bench/korvorep_draw/ShapesQtPeer.h"

#include "korvorep/core/DbTimestamp.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/items/Obdel.h"
#include "korvorep/items/Ramec.h"
#include "korvorep/items/StaBit.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/TimeZone.h"
#include "platform/ui/DC.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/Printing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Times one set of shapes printed along two paths, and one series of time stamps converted by two
// routines. ShapesPage builds the report items and the plain peer records side by side from the
// same rectangles; PrintShapesPage draws the items on a PDF printer context, and PrintShapesWithQt
// hands the records to the Qt peer. Both take the page from TheShapesPage before their loops, so
// building it is not timed. The two time stamp benchmarks share StampOf and kZone, and each sets
// its zone before its loop and takes it away afterwards.
constexpr int kDpi = 300;

// Builds an uncompressed 24-bit BMP in memory and writes it in one go. The height is stored
// positive, so row 0 of the loop is the bottom row of the picture. The shade changes the blue and
// red channels, so the pictures differ from each other.
void WriteBitmap(const std::string& path, int width, int height, int shade)
{
    // BMP rows are padded to a multiple of 4 bytes. A width of 3 needs 9 bytes and gets (72 + 31)
    // / 32 * 4 = 12; a width of 1,000 gives exactly 3,000.
    const int rowBytes = ((width * 24 + 31) / 32) * 4;
    // The pixels follow the 14-byte file header and the 40-byte info header.
    const unsigned offset = 54;
    const unsigned size = offset + static_cast<unsigned>(rowBytes * height);
    std::vector<unsigned char> b(size, 0);
    // Stores the lowest byte first, as BMP requires, whatever the byte order of the machine.
    auto put32 = [&](std::size_t at, unsigned v) {
        for (int i = 0; i < 4; ++i)
            b[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, size);
    put32(10, offset);
    put32(14, 40);
    put32(18, static_cast<unsigned>(width));
    put32(22, static_cast<unsigned>(height));
    // One plane and 24 bits a pixel are 16-bit fields; their high bytes are already zero from the
    // vector, as is the compression field.
    b[26] = 1;
    b[28] = 24;
    put32(34, static_cast<unsigned>(rowBytes * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            unsigned char* px = &b[offset + static_cast<std::size_t>(y * rowBytes + x * 3)];
            // The channels lie in the order blue, green, red. With shades 0 to 9 the red value
            // reaches at most 180 and does not wrap.
            px[0] = static_cast<unsigned char>((x + shade) & 0xFF);
            px[1] = static_cast<unsigned char>((y * 3) & 0xFF);
            px[2] = static_cast<unsigned char>(shade * 20);
        }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Holds each shape twice, as a report item and as a peer record, and owns the folder with the
// picture files. Frames, rectangles and pictures lie in separate bands from y = 40, 1060 and 2100,
// so they do not overlap.
struct ShapesPage
{
    std::string folder;
    std::unique_ptr<CKorvolibDoc> document = std::make_unique<CKorvolibDoc>();
    std::vector<std::unique_ptr<CKisRect>> items;
    std::vector<PeerFrame> frames;
    std::vector<PeerFill> fills;
    std::vector<PeerPicture> pictures;

    ShapesPage()
    {
        // The process id in the name keeps two runs at the same time from writing into each
        // other's folder.
        folder = std::filesystem::temp_directory_path() / ("korvorep-shapes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // 100 frames in ten rows of ten: every style at width 1, then widths 2 to 30.
        for (int i = 0; i < 100; ++i)
        {
            auto frame = std::make_unique<CRamec>();
            // Columns are 240 apart and rows 100 apart, each cell 220 x 90. Frame 37 is column 7
            // of row 3: left 1720, top 340, right 1940, bottom 430.
            const RECT r{40 + (i % 10) * 240, 40 + (i / 10) * 100, 40 + (i % 10) * 240 + 220,
                         40 + (i / 10) * 100 + 90};
            frame->SetRect(&r);
            // Frame 20 gets width 2 and frame 48 width 30; frame 49 starts again at 2. The styles
            // change only among the first 20, which have width 1.
            frame->m_width = static_cast<WORD>(i < 20 ? 1 : 2 + (i - 20) % 29);
            frame->m_style = static_cast<WORD>(i < 20 ? i % 5 : 0);
            frame->m_transparent = i % 2;
            frame->m_lineColour = RGB(i * 2, 0, 255 - i * 2);
            // The peer takes the rectangle, width and style from the item but one fixed colour.
            // The record has to be made before the item is moved away below, which leaves the
            // local pointer null.
            frames.push_back(
                PeerFrame{r.left, r.top, r.right, r.bottom, 0x0000FFu, frame->m_width, frame->m_style});
            items.push_back(std::move(frame));
        }
        // 100 rectangles: solid, the six hatches, every third rounded, every fifth solid one masked.
        for (int i = 0; i < 100; ++i)
        {
            auto rectangle = std::make_unique<CObdel>();
            const RECT r{40 + (i % 10) * 240, 1060 + (i / 10) * 100, 40 + (i % 10) * 240 + 220,
                         1060 + (i / 10) * 100 + 90};
            rectangle->SetRect(&r);
            // Remainders 0 to 5 are the hatches and 6 is solid, so rectangles 6, 13, 20 and so on
            // are solid.
            rectangle->m_hatch = static_cast<WORD>(i % 7 == 6 ? CObdel::kSolid : i % 7);
            rectangle->m_rounded = i % 3 == 0;
            rectangle->m_transparent = i % 5 == 0;
            rectangle->m_colour = RGB(0, i * 2, 128);
            // The peer masks a rectangle only if it is both transparent and solid, which holds for
            // 20, 55 and 90; a transparent hatched one stays unmasked.
            fills.push_back(PeerFill{r.left, r.top, r.right, r.bottom, 0x008080u, rectangle->m_hatch,
                                     rectangle->m_rounded != 0,
                                     rectangle->m_transparent != 0 && rectangle->m_hatch == CObdel::kSolid});
            items.push_back(std::move(rectangle));
        }
        // 10 pictures of 1,000 x 800, printed stretched into 480 x 384.
        for (int i = 0; i < 10; ++i)
        {
            const std::string file = folder + "/picture" + std::to_string(i) + ".bmp";
            WriteBitmap(file, 1000, 800, i);
            auto picture = std::make_unique<CStaBit>();
            picture->ApplyFileName(file.c_str());
            const RECT r{40 + (i % 5) * 480, 2100 + (i / 5) * 400, 40 + (i % 5) * 480 + 480,
                         2100 + (i / 5) * 400 + 384};
            picture->SetRect(&r);
            pictures.push_back(PeerPicture{r.left, r.top, r.right, r.bottom, file});
            items.push_back(std::move(picture));
        }
    }
    ~ShapesPage()
    {
        // The overload with an error code reports a failed removal instead of throwing it out of
        // the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

ShapesPage& TheShapesPage()
{
    // Built on the first call and returned by each later one, so both printing benchmarks use the
    // same items and picture files.
    static ShapesPage* page = new ShapesPage;
    return *page;
}

// Opens the context on the PDF printer with the default setup changed to kDpi, the resolution the
// Qt peer is given too. Returns false if the settings block or the context cannot be made.
bool MakePdfPrinter(CDC& dc)
{
    PrinterSetup setup = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
    setup.printQuality = kDpi;
    HGLOBAL block = korvo::ui::CreateDevModeBlock(setup);
    if (!block)
        return false;
    // The settings are copied out of the global block so that it can be unlocked and freed before
    // CreateDC reads them. The block must hold at least sizeof(DEVMODE) bytes.
    std::vector<BYTE> mode(sizeof(DEVMODE));
    std::memcpy(mode.data(), ::GlobalLock(block), mode.size());
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    return dc.CreateDC(kDevNamesDriver, kPdfPrinterName, nullptr, mode.data()) != FALSE;
}

// Prints all iterations as pages of one job, so the timing covers pages only; opening the printer,
// starting the job and ending it stay outside the loop.
void PrintShapesPage(benchmark::State& state)
{
    ShapesPage& page = TheShapesPage();
    CDC dc;
    if (!MakePdfPrinter(dc))
    {
        state.SkipWithError("no PDF printer");
        return;
    }
    const std::string pdf = page.folder + "/shapes.pdf";
    // The job information points into this string, so it has to live at least until StartDoc has
    // returned.
    const CString output = pdf.c_str();
    DOCINFO info{};
    info.cbSize = kDocInfoSize;
    info.lpszDocName = "Shapes";
    info.lpszOutput = output;
    // StartDoc gives a job number above zero on success; zero or less means that there is no job
    // to print pages into.
    if (dc.StartDoc(&info) <= 0)
    {
        state.SkipWithError("the job did not start");
        return;
    }
    for (auto _ : state)
    {
        dc.StartPage();
        for (const auto& item : page.items)
            item->Draw(&dc, nullptr, 1);
        dc.EndPage();
    }
    dc.EndDoc();
    std::filesystem::remove(pdf);
}
// The fixed count makes a document of 20 pages, the same as in the Qt benchmark.
BENCHMARK(PrintShapesPage)->Unit(benchmark::kMillisecond)->Iterations(20);

void PrintShapesWithQt(benchmark::State& state)
{
    ShapesPage& page = TheShapesPage();
    const std::string pdf = page.folder + "/shapes-qt.pdf";
    {
        // The inner block destroys the peer, which ends its painter, before the file is removed.
        // Making and ending the document stay outside the timed loop, as in the other benchmark.
        QtPdfShapesPeer peer(pdf, kDpi);
        for (auto _ : state)
            peer.DrawPage(page.frames, page.fills, page.pictures);
    }
    std::filesystem::remove(pdf);
}
BENCHMARK(PrintShapesWithQt)->Unit(benchmark::kMillisecond)->Iterations(20);

// A POSIX zone rule, whose sign counts westwards: -1 is one hour ahead of universal time. Summer
// time runs from the last Sunday of March to the last Sunday of October at 3:00.
constexpr const char* kZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// A million stamps over two years, hour by hour and minute by minute.
SQL_TIMESTAMP_STRUCT StampOf(int i)
{
    // Each field is derived from the index by its own division, and the day stays within 1 to 28
    // so that it exists in every month. Index 500000 gives 18 September 2024, 04:20:20.
    SQL_TIMESTAMP_STRUCT t{};
    t.year = static_cast<SQLSMALLINT>(2023 + (i / 500000));
    t.month = static_cast<SQLUSMALLINT>(1 + (i / 1000) % 12);
    t.day = static_cast<SQLUSMALLINT>(1 + (i / 37) % 28);
    t.hour = static_cast<SQLUSMALLINT>((i / 7) % 24);
    t.minute = static_cast<SQLUSMALLINT>(i % 60);
    t.second = static_cast<SQLUSMALLINT>((i * 7) % 60);
    return t;
}

void MillionTimestamps(benchmark::State& state)
{
    // The parsed zone is dereferenced unchecked, so kZone has to be a rule that ParsePosixZone
    // accepts.
    SetConfiguredZone(*ParsePosixZone(kZone));
    for (auto _ : state)
    {
        long long sum = 0;
        for (int i = 0; i < 1000000; ++i)
            sum += TimestampToTime(StampOf(i));
        // The sum is handed to the benchmark library so that the compiler cannot drop the
        // conversions as unused.
        benchmark::DoNotOptimize(sum);
    }
    // Puts a default zone back, so that the rule set above does not carry over into whatever runs
    // next in the process.
    SetConfiguredZone(TimeZone{});
}
BENCHMARK(MillionTimestamps)->Unit(benchmark::kMillisecond);

void MillionMktime(benchmark::State& state)
{
    ::setenv("TZ", kZone, 1);
    ::tzset();
    for (auto _ : state)
    {
        long long sum = 0;
        for (int i = 0; i < 1000000; ++i)
        {
            const SQL_TIMESTAMP_STRUCT s = StampOf(i);
            struct tm fields
            {};
            // The C library counts years from 1900 and months from 0.
            fields.tm_year = s.year - 1900;
            fields.tm_mon = s.month - 1;
            fields.tm_mday = s.day;
            fields.tm_hour = s.hour;
            fields.tm_min = s.minute;
            fields.tm_sec = s.second;
            // A negative value makes mktime work out from the zone rule whether daylight saving
            // applies. mktime also rewrites the fields, so each stamp starts from a fresh
            // structure.
            fields.tm_isdst = -1;
            sum += static_cast<long long>(std::mktime(&fields));
        }
        benchmark::DoNotOptimize(sum);
    }
    ::unsetenv("TZ");
    ::tzset();
}
BENCHMARK(MillionMktime)->Unit(benchmark::kMillisecond);
} // namespace
