// One printed page of a report drawn into an image, as the print preview draws every page: an
// A4 page at 96 dpi with 200 output items (150 text cells, 48 value fields with their samples,
// a catch time field and a trend graph of 4 curves of 32,000 samples each, drawn in pixel
// columns). Beside it the same texts and about the same lines (the graph's columns, grid, ticks
// and frames) drawn by Qt directly into an image of the same size. Goal: under 10 ms a page.
// A second page holds the static fields: 150 static texts (single-line and wrapped), 100 lines
// of every style and widths 1 to 30, a date, a page number and a system value field.
#include "bench/support/BenchMain.h"

#include "bench/korvorep_draw/QtPeer.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/items/Cara.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/Datumek.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/items/NoPage.h"
#include "korvorep/items/SystemValue.h"
#include "korvorep/items/Text.h"
#include "korvorep/items/TextCell.h"
#include "korvorep/items/Value.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleFormats.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/WinApp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
// Two pages are built, each holding the report's items and, beside them, lists of texts and lines
// that give Qt about the same work. One benchmark of each pair clears a bitmap and draws the items
// in order; the other hands the lists to QtPagePeer. Both of a pair share one page, built at its
// first use ahead of the timed loop, so building is not measured. Item and peer entry are made
// side by side in the constructors, and a change to one side needs the same change on the other to
// keep the comparison fair.
constexpr int kWidth = 794;
// A4 is 210 x 297 mm: 210 / 25.4 x 96 = 793.7 and 297 / 25.4 x 96 = 1122.5, both rounded up.
constexpr int kHeight = 1123;
constexpr int kSamples = 32000;
constexpr int kCurves = 4;

struct Page
{
    // Declared before the items, so it would be destroyed after them; the font indexes they hold
    // refer to its table.
    std::unique_ptr<CKorvolibDoc> document = std::make_unique<CKorvolibDoc>();
    std::vector<std::unique_ptr<CKisRect>> items;
    std::vector<PeerText> texts;
    std::vector<PeerLine> lines;
    int fontPixels = 13;

    Page()
    {
        LOGFONT lf{};
        SetDefaultLogFont(&lf);
        lf.lfHeight = -8;
        const int font = document->AddFont(&lf, 1);
        // Read back from the document's table, so the peer uses the height the table really holds.
        // A negative lfHeight means character height, hence the absolute value.
        fontPixels = std::abs(document->GetLogFont(font)->lfHeight);
        // 150 text cells in 30 rows of 5.
        for (int i = 0; i < 150; ++i)
        {
            const int row = i / 5;
            const int column = i % 5;
            // Cell 7 is row 1, column 2: 320, 40, 470, 58. The last row ends at 618, above the
            // value fields that begin at 630.
            const RECT rect{10 + column * 155, 20 + row * 20, 10 + column * 155 + 150, 20 + row * 20 + 18};
            CString text;
            text.Format("Row %d value %d.%02d", row + 1, i * 7, i % 100);
            const COLORREF bk = row % 2 ? RGB(240, 240, 255) : RGB(255, 255, 255);
            items.push_back(
                std::make_unique<CTextCell>(rect, text, RGB(0, 0, 0), bk, FALSE, font, 2, 2, 1, 1, TRUE));
            texts.push_back(PeerText{rect.left, rect.top, rect.right, rect.bottom, text.Str(), 0, 0xF0F0FF});
        }
        // 48 value fields in 4 rows of 12.
        for (int i = 0; i < 48; ++i)
        {
            auto value = std::make_unique<CValue>();
            // Field 13 is the second of the second row: 74, 650, 134, 668. The last row ends at
            // 708, clear of the catch time field at 720.
            const RECT rect{10 + (i % 12) * 64, 630 + (i / 12) * 20, 10 + (i % 12) * 64 + 60,
                            630 + (i / 12) * 20 + 18};
            value->SetRect(&rect);
            value->m_sampleLong = i * 1234;
            value->m_digits = 6;
            value->m_fontIndex = font;
            // The field formats the peer's text itself, so both sides draw the same digits. This
            // has to come after m_digits is set and before the field is moved into the list.
            texts.push_back(PeerText{rect.left, rect.top, rect.right, rect.bottom,
                                     value->FormatLong(i * 1234, TRUE).Str(), 0, 0xFFFFFF});
            items.push_back(std::move(value));
        }
        auto catchTime = std::make_unique<CCatchTime>();
        const RECT catchRect{10, 720, 300, 740};
        catchTime->SetRect(&catchRect);
        catchTime->m_fontIndex = font;
        texts.push_back(PeerText{10, 720, 300, 740, catchTime->GetTypeName().Str(), 0, 0xFFFFFF});
        items.push_back(std::move(catchTime));

        // The trend graph as the engine leaves it: four curves of 32,000 samples with a few gaps.
        auto graph = std::make_unique<CFullGraph>();
        const RECT graphRect{10, 750, 784, 1110};
        graph->SetRect(&graphRect);
        // The curve count is set before ResetCurveBuffers, and the loop below indexes the value
        // and validity buffers up to this count.
        graph->m_nCurves = kCurves;
        graph->m_curveNames.resize(kCurves);
        graph->m_curveColours = {RGB(255, 0, 0), RGB(0, 128, 0), RGB(0, 0, 255), RGB(128, 0, 128)};
        graph->m_penWidths.assign(kCurves, 2);
        graph->ResetCurveBuffers();
        graph->m_period = 1;
        for (int c = 0; c < kCurves; ++c)
        {
            auto& values = graph->m_values[static_cast<std::size_t>(c)];
            auto& validity = graph->m_validity[static_cast<std::size_t>(c)];
            values.resize(kSamples);
            validity.resize(kSamples);
            for (int i = 0; i < kSamples; ++i)
            {
                // The sine gives 10 to 90 and the last term adds 0 to 3.6, so samples stay inside
                // the axis range of 5 to 95. The divisor grows with c, so the curves do not
                // coincide. i * 7919 reaches about 253 million, which fits an int.
                values[static_cast<std::size_t>(i)] =
                    static_cast<float>(50 + 40 * std::sin(i / (900.0 + 200 * c)) + (i * 7919 % 13) * 0.3);
                // Each curve gets one gap of 4,000 samples, at a different place: curve 0 at
                // 24,000 to 27,999, curve 3 at 12,000 to 15,999.
                validity[static_cast<std::size_t>(i)] = (i / 4000 + c) % 7 == 6 ? 0 : 1;
            }
        }
        graph->m_nSamples = kSamples;
        graph->m_pYAxis->m_rangeLow = 5;
        graph->m_pYAxis->m_rangeHigh = 95;
        graph->m_pXAxis->m_start = 1700000000;
        // With a period of 1 the last of 32,000 samples lies 31,999 after the first, hence the -
        // 1.
        graph->m_pXAxis->m_end = 1700000000 + kSamples - 1;
        // The graph's own two fonts are entered in the document's table, and the graph then refers
        // to them by the index given back.
        graph->SetFont(0, document->AddFont(graph->GetLogFont(0), 1));
        graph->SetFont(1, document->AddFont(graph->GetLogFont(1), 1));
        // Comes after the rectangle, ranges and fonts are set, and before m_plot is read for the
        // peer's lines.
        graph->RecalcMetrics();
        // The peer's lines: a column per pixel and curve, the grid, the ticks and the frames.
        const RECT plot = graph->m_plot;
        for (int c = 0; c < kCurves; ++c)
        {
            for (LONG x = plot.left; x <= plot.right; ++x)
            {
                // Scatters the columns over the height in a repeatable way. The remainder is at
                // most the height less 11, so a column of 8 ends above the plot's bottom; the plot
                // must be taller than 10 pixels, or the divisor would not be positive.
                const int y = plot.top + static_cast<int>((x * 37 + c * 91) % (plot.bottom - plot.top - 10));
                // The shift gives each curve its own colour: 0xFF0000, 0x0FF000, 0x00FF00 and
                // 0x000FF0.
                lines.push_back(PeerLine{x, y, x, y + 8, 0xFF0000u >> (c * 4)});
            }
        }
        // A fixed 80 lines, whatever the plot's size; they reach 273 pixels down and 702 across.
        for (int i = 0; i < 40; ++i)
        {
            lines.push_back(PeerLine{plot.left, plot.top + i * 7, plot.right, plot.top + i * 7, 0xC0C0C0});
            lines.push_back(
                PeerLine{plot.left + i * 18, plot.top, plot.left + i * 18, plot.bottom, 0xC0C0C0});
        }
        items.push_back(std::move(graph));
    }
};

Page& ThePage()
{
    // Made at the first call and not deleted, so no destructor of the page runs during program
    // exit.
    static Page* page = new Page;
    return *page;
}

// The page of static fields and its peer.
struct FieldsPage
{
    std::unique_ptr<CKorvolibDoc> document = std::make_unique<CKorvolibDoc>();
    std::vector<std::unique_ptr<CKisRect>> items;
    std::vector<PeerText> texts;
    std::vector<PeerLine> lines;
    int fontPixels = 13;

    FieldsPage()
    {
        LOGFONT lf{};
        SetDefaultLogFont(&lf);
        lf.lfHeight = -8;
        const int font = document->AddFont(&lf, 1);
        fontPixels = std::abs(document->GetLogFont(font)->lfHeight);
        // 150 static texts in 30 rows of 5, every other one wrapped over two lines.
        for (int i = 0; i < 150; ++i)
        {
            const int row = i / 5;
            const int column = i % 5;
            const RECT rect{10 + column * 155, 20 + row * 20, 10 + column * 155 + 150, 20 + row * 20 + 18};
            auto text = std::make_unique<CText>();
            text->SetRect(&rect);
            // Even texts are short and single-line, as "Label 4"; odd ones are longer and may
            // wrap, as "Heading 5 of the column".
            text->m_strText.Format(i % 2 ? "Heading %d of the column" : "Label %d", i);
            text->m_singleLine = i % 2 ? 0 : 1;
            text->m_fontIndex = font;
            texts.push_back(
                PeerText{rect.left, rect.top, rect.right, rect.bottom, text->m_strText.Str(), 0, 0xFFFFFF});
            items.push_back(std::move(text));
        }
        // 100 lines: every style at width 1, then widths 2 to 30 (solid), in every direction.
        for (int i = 0; i < 100; ++i)
        {
            auto line = std::make_unique<CCara>();
            line->m_width = static_cast<BYTE>(i < 20 ? 1 : 2 + (i - 20) % 29);
            line->m_style = static_cast<BYTE>(i < 20 ? i % 5 : 0);
            line->m_lineColour = RGB(i * 2, 0, 255 - i * 2);
            const POINT first{20 + (i % 10) * 76, 640 + (i / 10) * 44};
            const POINT second{first.x + 60 * ((i % 4) < 2 ? 1 : -1) + ((i % 4) < 2 ? 0 : 60),
                               first.y + ((i % 2) ? 36 : 0)};
            line->SetEndPointsAndDesign(first, second);
            POINT a{};
            POINT b{};
            // The ends are read back from the item, so the peer draws them as the item holds them
            // after its own conversion.
            line->GetEndPoints(a, b);
            lines.push_back(PeerLine{a.x, a.y, b.x, b.y, 0xFF, line->m_width, line->m_style});
            items.push_back(std::move(line));
        }
        const RECT dateRect{10, 1090, 200, 1110};
        auto date = std::make_unique<CDatumek>();
        date->SetRect(&dateRect);
        date->m_fontIndex = font;
        auto page = std::make_unique<CNoPage>();
        const RECT pageRect{600, 1090, 784, 1110};
        page->SetRect(&pageRect);
        page->m_fontIndex = font;
        auto system = std::make_unique<CSystemValue>();
        const RECT systemRect{300, 1090, 500, 1110};
        system->SetRect(&systemRect);
        system->m_fontIndex = font;
        CString dateText;
        // Taken once while the page is built; the peer draws this same text in every iteration.
        date->GetValueText(dateText, 0);
        texts.push_back(PeerText{10, 1090, 200, 1110, dateText.Str(), 0, 0xFFFFFF});
        texts.push_back(PeerText{600, 1090, 784, 1110, "0", 0, 0xFFFFFF});
        texts.push_back(PeerText{300, 1090, 500, 1110, system->GetTypeName().Str(), 0, 0xFFFFFF});
        items.push_back(std::move(date));
        items.push_back(std::move(page));
        items.push_back(std::move(system));
    }
};

FieldsPage& TheFieldsPage()
{
    static FieldsPage* page = new FieldsPage;
    return *page;
}

void DrawFieldsPage(benchmark::State& state)
{
    FieldsPage& page = TheFieldsPage();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    const CRect all(0, 0, kWidth, kHeight);
    for (auto _ : state)
    {
        // Every iteration starts from white, as a fresh page does, and the clearing counts in the
        // time.
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        for (const auto& item : page.items)
            item->Draw(&dc, nullptr, 1);
        // The peer's loop reads the same pixel, so both sides pay for one read of the finished
        // picture.
        benchmark::DoNotOptimize(dc.GetPixel(100, 100));
    }
    // The old bitmap goes back first, because bitmap is destroyed before dc and must not be
    // selected then.
    dc.SelectObject(old);
    state.counters["items"] = static_cast<double>(page.items.size());
}
BENCHMARK(DrawFieldsPage)->Unit(benchmark::kMillisecond);

void DrawFieldsWithQt(benchmark::State& state)
{
    FieldsPage& page = TheFieldsPage();
    // The image and font are set up outside the loop, so only the drawing is measured.
    QtPagePeer peer(kWidth, kHeight, page.fontPixels);
    for (auto _ : state)
    {
        peer.Draw(page.texts, page.lines);
        benchmark::DoNotOptimize(peer.Pixel(100, 100));
    }
    state.counters["texts"] = static_cast<double>(page.texts.size());
    state.counters["lines"] = static_cast<double>(page.lines.size());
}
BENCHMARK(DrawFieldsWithQt)->Unit(benchmark::kMillisecond);

void DrawOutputPage(benchmark::State& state)
{
    Page& page = ThePage();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    const CRect all(0, 0, kWidth, kHeight);
    for (auto _ : state)
    {
        dc.FillSolidRect(&all, RGB(255, 255, 255));
        for (const auto& item : page.items)
            item->Draw(&dc, nullptr, 1);
        benchmark::DoNotOptimize(dc.GetPixel(100, 100));
    }
    dc.SelectObject(old);
    // 200 here: 150 cells, 48 values, the catch time and the graph.
    state.counters["items"] = static_cast<double>(page.items.size());
}
BENCHMARK(DrawOutputPage)->Unit(benchmark::kMillisecond);

void DrawSameWithQt(benchmark::State& state)
{
    Page& page = ThePage();
    QtPagePeer peer(kWidth, kHeight, page.fontPixels);
    for (auto _ : state)
    {
        peer.Draw(page.texts, page.lines);
        benchmark::DoNotOptimize(peer.Pixel(100, 100));
    }
    // 199, one less than the items, because the graph is given to the peer as lines only.
    state.counters["texts"] = static_cast<double>(page.texts.size());
    state.counters["lines"] = static_cast<double>(page.lines.size());
}
BENCHMARK(DrawSameWithQt)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    // Setup is handed over as a callback. Pages are built inside the benchmarks and not as plain
    // globals, which lets the class registration and locale formats come before them.
    program.start = [] {
        RegisterReportItemClasses();
        BuildLocaleFormats();
        return true;
    };
    return RunBenchProgram(argc, argv, program);
}
