// One printed page of a report drawn into an image, as the print preview draws every page: an
// A4 page at 96 dpi with 200 output items (150 text cells, 48 value fields with their samples,
// a catch time field and a trend graph of 4 curves of 32,000 samples each, drawn in pixel
// columns). Beside it the same texts and about the same lines (the graph's columns, grid, ticks
// and frames) drawn by Qt directly into an image of the same size. Goal: under 10 ms a page.
#include "bench/support/BenchMain.h"

#include "bench/korvorep_draw/QtPeer.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/ItemClasses.h"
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
constexpr int kWidth = 794;
constexpr int kHeight = 1123;
constexpr int kSamples = 32000;
constexpr int kCurves = 4;

struct Page
{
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
        fontPixels = std::abs(document->GetLogFont(font)->lfHeight);
        // 150 text cells in 30 rows of 5.
        for (int i = 0; i < 150; ++i)
        {
            const int row = i / 5;
            const int column = i % 5;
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
            const RECT rect{10 + (i % 12) * 64, 630 + (i / 12) * 20, 10 + (i % 12) * 64 + 60,
                            630 + (i / 12) * 20 + 18};
            value->SetRect(&rect);
            value->m_sampleLong = i * 1234;
            value->m_digits = 6;
            value->m_fontIndex = font;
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
                values[static_cast<std::size_t>(i)] =
                    static_cast<float>(50 + 40 * std::sin(i / (900.0 + 200 * c)) + (i * 7919 % 13) * 0.3);
                validity[static_cast<std::size_t>(i)] = (i / 4000 + c) % 7 == 6 ? 0 : 1;
            }
        }
        graph->m_nSamples = kSamples;
        graph->m_pYAxis->m_rangeLow = 5;
        graph->m_pYAxis->m_rangeHigh = 95;
        graph->m_pXAxis->m_start = 1700000000;
        graph->m_pXAxis->m_end = 1700000000 + kSamples - 1;
        graph->SetFont(0, document->AddFont(graph->GetLogFont(0), 1));
        graph->SetFont(1, document->AddFont(graph->GetLogFont(1), 1));
        graph->RecalcMetrics();
        // The peer's lines: a column per pixel and curve, the grid, the ticks and the frames.
        const RECT plot = graph->m_plot;
        for (int c = 0; c < kCurves; ++c)
        {
            for (LONG x = plot.left; x <= plot.right; ++x)
            {
                const int y = plot.top + static_cast<int>((x * 37 + c * 91) % (plot.bottom - plot.top - 10));
                lines.push_back(PeerLine{x, y, x, y + 8, 0xFF0000u >> (c * 4)});
            }
        }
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
    static Page* page = new Page;
    return *page;
}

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
    state.counters["texts"] = static_cast<double>(page.texts.size());
    state.counters["lines"] = static_cast<double>(page.lines.size());
}
BENCHMARK(DrawSameWithQt)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.start = [] {
        RegisterReportItemClasses();
        BuildLocaleFormats();
        return true;
    };
    return RunBenchProgram(argc, argv, program);
}
