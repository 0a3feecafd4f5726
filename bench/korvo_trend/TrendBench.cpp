// The trend graph window's hot paths, offscreen: five panes of four curves and their sum with
// rings of 16,383 slots taking a sample without and with a shift of the time axis (a shift
// rescans the visible slots to contract the axes); a partial step of the run cycle's redraw
// and a full redraw of one pane into a 1280 x 800 off-screen picture. Peers in the same run:
// one polyline per curve through the same device context, and storing the samples into vectors.
// Last, a day of day archive files (written into the run's installation by the program's own
// writer) replayed at one second into a window, against the same replay without a window: the
// retrieval's own reading.
#include "bench/support/BenchMain.h"

#include "korvo/archive/DayFile.h"
#include "korvo/archive/DayFileRetrieval.h"
#include "korvo/archive/RetrievalSampling.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/tools/GraphWnd.h"

#include "platform/base/Path.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kWindows = 5;
constexpr int kCurves = 4;
constexpr DWORD kSpan = 16382; // one-second samples: 16,383 slots
constexpr DWORD kStep = 3276;
constexpr int kWidth = 1280;
constexpr int kHeight = 800;

struct Plant
{
    Plant()
    {
        for (int k = 0; k < kCurves; ++k)
        {
            variables[k].PMakerType = 0x81;
            variables[k].Flags.ConstType = kValueFloat;
            variables[k].SetFloat(1.0f + static_cast<float>(k));
            variables[k].SetStoredQuality(CPMaker::kQualityGood);
        }
    }
    // Values that stay within the axes once they are scaled.
    void Move(LONG t)
    {
        for (int k = 0; k < kCurves; ++k)
            variables[k].SetFloat(10.0f * static_cast<float>(k) + 5.0f +
                                  4.0f * std::sin(0.01f * static_cast<float>(t + k)));
    }
    std::array<CPMaker, kCurves> variables;
};

Plant& GetPlant()
{
    static Plant plant;
    return plant;
}

std::unique_ptr<CGraphWnd> OpenPane(int width = 640, int height = 400, CPMaker* const* variables = nullptr)
{
    auto settings = std::make_unique<TrendGraphSettings>();
    settings->m_nSpan = kSpan;
    settings->m_nInterval = 1;
    settings->m_nShiftStep = kStep;
    settings->m_nCurves = kCurves - 1;
    settings->m_nCommonAxis = 1;
    settings->m_nSumCurve = 1;
    CPMaker* curves[4] = {};
    for (int k = 0; k < kCurves; ++k)
        curves[k] = variables ? variables[k] : &GetPlant().variables[k];
    settings->m_nCurves = kCurves;
    auto pane = std::make_unique<CGraphWnd>();
    pane->Init(nullptr, std::move(settings), std::make_unique<TrendLimitSettings>(), curves);
    pane->SetReplay(FALSE);
    pane->Layout(0, width, height);
    return pane;
}

// Fills a pane's rings once round, up to just before its axis end.
LONG Fill(CGraphWnd& pane, LONG t, LONG until)
{
    for (; t < until; ++t)
    {
        GetPlant().Move(t);
        SetCurrentCycleTime(t);
        pane.UpdateSamples();
    }
    return t;
}

class TrendCanvas
{
public:
    TrendCanvas()
    {
        m_dc.CreateCompatibleDC(nullptr);
        m_bitmap.CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        m_old = m_dc.SelectObject(&m_bitmap);
    }
    ~TrendCanvas() { m_dc.SelectObject(m_old); }
    CDC& DC() { return m_dc; }

private:
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
};

void BM_UpdateSamplesWithoutShift(benchmark::State& state)
{
    // A sample costs the same however full the rings are: the panes start empty and are
    // opened again (untimed) before their axis end would be passed.
    std::vector<std::unique_ptr<CGraphWnd>> panes;
    LONG t = 0;
    for (auto _ : state)
    {
        if (panes.empty() || static_cast<DWORD>(t) + 1 >= panes[0]->GetShiftThreshold())
        {
            state.PauseTiming();
            panes.clear();
            for (int i = 0; i < kWindows; ++i)
                panes.push_back(OpenPane());
            t = 0;
            state.ResumeTiming();
        }
        GetPlant().Move(t);
        SetCurrentCycleTime(t);
        for (auto& pane : panes)
            benchmark::DoNotOptimize(pane->UpdateSamples());
        ++t;
    }
    state.counters["per_window"] =
        benchmark::Counter(static_cast<double>(kWindows),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateSamplesWithoutShift);

void BM_UpdateSamplesWithShift(benchmark::State& state)
{
    std::vector<std::unique_ptr<CGraphWnd>> panes;
    for (int i = 0; i < kWindows; ++i)
        panes.push_back(OpenPane());
    LONG t = 0;
    for (auto& pane : panes)
        Fill(*pane, 0, static_cast<LONG>(kSpan) + 1);
    t = static_cast<LONG>(kSpan) + 1;
    for (auto _ : state)
    {
        // Every sample passes the next step: each one shifts.
        t += static_cast<LONG>(kStep);
        GetPlant().Move(t);
        SetCurrentCycleTime(t);
        for (auto& pane : panes)
            benchmark::DoNotOptimize(pane->UpdateSamples());
    }
}
BENCHMARK(BM_UpdateSamplesWithShift)->Unit(benchmark::kMicrosecond);

// Peer: the same samples stored into vectors.
void BM_StoreIntoVectors(benchmark::State& state)
{
    std::vector<std::vector<float>> rings(kWindows * (kCurves + 1), std::vector<float>(kSpan + 1));
    std::size_t slot = 0;
    LONG t = 0;
    for (auto _ : state)
    {
        GetPlant().Move(t++);
        for (auto& ring : rings)
            ring[slot] = GetPlant().variables[0].GetFloat();
        slot = (slot + 1) % (kSpan + 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StoreIntoVectors);

void BM_PartialStep(benchmark::State& state)
{
    auto pane = OpenPane(kWidth, kHeight);
    LONG t = Fill(*pane, 0, static_cast<LONG>(kSpan) / 2);
    TrendCanvas canvas;
    for (int k = 0; k < pane->GetRowCount(); ++k)
        pane->Draw(&canvas.DC(), TRUE, k);
    for (auto _ : state)
    {
        state.PauseTiming();
        GetPlant().Move(t);
        SetCurrentCycleTime(t++);
        pane->UpdateSamples();
        const RECT dirty = pane->GetDirtyRect();
        state.ResumeTiming();
        const int saved = canvas.DC().SaveDC();
        canvas.DC().IntersectClipRect(&dirty);
        for (int k = 0; k < pane->GetRowCount(); ++k)
            pane->Draw(&canvas.DC(), FALSE, k);
        canvas.DC().RestoreDC(saved);
        if (static_cast<DWORD>(t) + 2 >= pane->GetShiftThreshold())
        {
            state.PauseTiming();
            pane = OpenPane(kWidth, kHeight);
            t = Fill(*pane, 0, static_cast<LONG>(kSpan) / 2);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PartialStep)->Unit(benchmark::kMicrosecond);

void BM_FullRedraw(benchmark::State& state)
{
    auto pane = OpenPane(kWidth, kHeight);
    Fill(*pane, 0, static_cast<LONG>(kSpan) - 10);
    TrendCanvas canvas;
    for (auto _ : state)
        for (int k = 0; k < pane->GetRowCount(); ++k)
            pane->Draw(&canvas.DC(), TRUE, k);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

// Peer: one polyline per row of the same samples, a point per sample.
void BM_PolylinePerCurve(benchmark::State& state)
{
    auto pane = OpenPane(kWidth, kHeight);
    Fill(*pane, 0, static_cast<LONG>(kSpan) - 10);
    TrendCanvas canvas;
    const RECT plot = pane->GetPlotRect();
    std::vector<std::vector<POINT>> lines(static_cast<std::size_t>(pane->GetRowCount()));
    const int count = pane->GetCount();
    for (int row = 0; row < pane->GetRowCount(); ++row)
        for (int i = 0; i < count; ++i)
        {
            const int slot = (pane->GetStartIndex() + i) % pane->GetRingSize();
            const LONG x =
                plot.left + static_cast<LONG>(static_cast<LONGLONG>(i) * (plot.right - plot.left) / count);
            const LONG y = plot.bottom - static_cast<LONG>(pane->GetSlotValue(row, slot)) * 10;
            lines[static_cast<std::size_t>(row)].push_back(POINT{x, y});
        }
    for (auto _ : state)
        for (auto& line : lines)
            canvas.DC().Polyline(line.data(), static_cast<int>(line.size()));
}
BENCHMARK(BM_PolylinePerCurve)->Unit(benchmark::kMillisecond);

// ---- A day replayed from the day archive files

constexpr LONGLONG kDayBase = 1706709600; // 2024-01-31 14:00:00 UTC, the start of a part
constexpr int kDaySeconds = 86400;

std::string& ArchiveFolder()
{
    static std::string folder;
    return folder;
}

class NullDocument : public DayFileDocument
{
public:
    CString GetProjectPath() const override { return "\\bench\\Bench.KPR"; }
    BOOL GetPageListOption() const override { return FALSE; }
    void WritePageList(CArchive&) const override {}
    CString GetDataFilePath() const override { return ""; }
    BOOL GetCurrentRecipe(CString&, CString&) const override { return FALSE; }
};

std::unique_ptr<CPMaker> MakeArchivedVariable(int index)
{
    auto v = std::make_unique<CPMaker>();
    v->SetText(kPMakerName, ("V" + std::to_string(index)).c_str());
    v->PMakerType = 0x81; // 32-bit raw values
    v->Flags.Store = 1;
    v->SetArchive(new CPMArchSimple);
    v->PrepareForRun(FALSE, {});
    v->SetStoredQuality(CPMaker::kQualityGood);
    return v;
}

// The day of the window's curves, every value changed every second, in one shift's file.
void WriteDay(const std::string& installation)
{
    ArchiveFolder() = installation + "/dayarchive";
    std::filesystem::create_directories(ArchiveFolder());
    std::vector<std::unique_ptr<CPMaker>> written;
    std::vector<CPMaker*> list;
    for (int k = 0; k < kCurves; ++k)
    {
        written.push_back(MakeArchivedVariable(k));
        list.push_back(written.back().get());
    }
    NullDocument document;
    CDayFile file;
    DayFileRunOptions options;
    options.dayFile = TRUE;
    SetCurrentCycleTime(static_cast<LONG>(kDayBase + 1));
    file.StartRun(options, ArchiveRecordOptions{}, &document, nullptr);
    file.BuildArchiveLists(list, {}, 0);
    file.SetShift(SystemPath(ArchiveFolder() + "/20240131.3"), kDayBase, kDayBase + 2 * kDaySeconds,
                  kDayBase + 2 * kDaySeconds);
    file.StartDayFile(TRUE);
    for (int second = 1; second <= kDaySeconds; ++second)
    {
        SetCurrentCycleTime(static_cast<LONG>(kDayBase + second));
        file.UpdateDayFileTimeBase();
        file.BeginChangeBlock();
        for (int k = 0; k < kCurves; ++k)
        {
            written[static_cast<std::size_t>(k)]->SetLong(100 * k + (second * 7 + k) % 600);
            file.RecordValue(*list[static_cast<std::size_t>(k)], FALSE, FALSE, 0, FALSE, TRUE);
        }
        file.EndChangeBlock();
    }
    SetCurrentCycleTime(static_cast<LONG>(kDayBase + kDaySeconds + 1));
    file.UpdateDayFileTimeBase();
    file.StopRun();
}

// The window as the replay's target. Its own clock counts from 0 (a pane without a main window
// starts there), the replay's from the day's start.
class PaneTarget : public ArchiveRetrievalTarget
{
public:
    explicit PaneTarget(CGraphWnd& pane) : m_pane(pane) {}
    LONG GetLastSampleTime() override { return static_cast<LONG>(kDayBase + m_pane.GetNextSampleTime()); }
    LONG GetSampleLag() override { return m_pane.GetArchiveDelay(); }
    LONG GetSampleInterval() override { return static_cast<LONG>(m_pane.GetInterval()); }
    void TakeSample() override
    {
        SetCurrentCycleTime(static_cast<LONG>(m_pane.GetNextSampleTime()));
        m_pane.UpdateSamples();
        ++samples;
    }
    long long samples = 0;

private:
    CGraphWnd& m_pane;
};

class ReplayHost : public ArchiveReplayHost
{
public:
    BOOL Yield(LONGLONG) override { return TRUE; }
    BOOL YieldText(const CString&) override { return TRUE; }
    LONGLONG GetNow() override { return kDayBase + 3 * kDaySeconds; }
    void AdvanceGraphsBefore(LONGLONG t) override
    {
        ::AdvanceGraphsBefore(graphs, t, ArchiveRetrievalRequest::kModeGraphWindow, nullptr);
        last = t;
    }
    void AdvanceGraphsToEnd(LONGLONG t) override
    {
        ::AdvanceGraphsToEnd(graphs, t, ArchiveRetrievalRequest::kModeGraphWindow, nullptr);
        last = t;
    }
    void ReplayWithScripts(LONGLONG, LONGLONG) override {}
    std::vector<ArchiveRetrievalTarget*> graphs;
    LONGLONG last = 0;
};

// One day of the four variables replayed into a window of three of them and their sum (with the
// sum a window holds three; state.range(0) 1), or the same replay with no window to take the
// samples (0): the retrieval's own reading.
void BM_ReplayADay(benchmark::State& state)
{
    const bool window = state.range(0) != 0;
    std::vector<std::unique_ptr<CPMaker>> live;
    CPMaker* curves[kCurves] = {};
    CPSortObArray requested;
    for (int k = 0; k < kCurves; ++k)
    {
        live.push_back(MakeArchivedVariable(k));
        curves[k] = live.back().get();
        requested.Add(curves[k]);
    }
    requested.Sort();
    DayFileRetrievalRequest request;
    request.folder = SystemPath(ArchiveFolder());
    request.start = kDayBase;
    request.end = kDayBase + kDaySeconds;
    request.startYear = request.endYear = 2024;
    request.startMonth = 1;
    request.startDay = 31;
    request.endMonth = 2;
    request.endDay = 1;
    request.requested = &requested;
    request.mode = ArchiveRetrievalRequest::kModeGraphWindow;
    long long samples = 0;
    LONGLONG last = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto pane = OpenPane(640, 400, curves);
        PaneTarget target(*pane);
        ReplayHost host;
        if (window)
            host.graphs.push_back(&target);
        state.ResumeTiming();
        CDayFileRetrieval retrieval(request, host);
        retrieval.Run();
        samples = target.samples;
        last = host.last;
    }
    if (last < kDayBase + kDaySeconds - 1)
        state.SkipWithError("the replay did not reach the end of the day");
    else if (window && samples < kDaySeconds)
        state.SkipWithError("the window did not take a sample a second");
    requested.RemoveAll();
}
BENCHMARK(BM_ReplayADay)->ArgName("window")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.beforeWindows = WriteDay;
    return RunBenchProgram(argc, argv, program);
}
