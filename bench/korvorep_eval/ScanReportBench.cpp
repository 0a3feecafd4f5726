// A type-4 scan report over a month's archive file: the level rises above 7 for a minute every
// 10 minutes (4,320 scans in 30 days), each scan opened by a scan field (its time and the level
// then) and closed by two value-for-scan fields (the flow at the scan and 20 s later), paged
// onto its page and handed to a host that only counts, which clears the results and restarts
// the reading as the program does between the print jobs of a scan report. Goal: at least
// 1,000 scans a second with the paging.
#include "korvorep/core/EvalState.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportOutput.h"
#include "korvorep/engine/ReportEngine.h"
#include "korvorep/items/ScanValue.h"
#include "korvorep/items/Text.h"
#include "korvorep/items/ValueForScan.h"
#include "tests/support/DayFileBytes.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using korvo::test::DayFileBytes;

namespace
{
constexpr int kMonthDays = 30;
constexpr uint32_t kMonthStart = 1704067200; // 1 January 2024
constexpr uint32_t kDaySeconds = 86400;
constexpr int kScansPerDay = 144;
constexpr int kScans = kMonthDays * kScansPerDay;

// The month's files, written once and removed when the program ends.
class ScanMonth
{
public:
    ScanMonth()
    {
        char folderTemplate[] = "/tmp/korvo-bench-scan-XXXXXX";
        if (!::mkdtemp(folderTemplate))
            std::abort();
        m_folder = folderTemplate;
        m_file = m_folder + "/20240101.1";
        WriteMonth(m_file);
    }
    ~ScanMonth()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    ScanMonth(const ScanMonth&) = delete;
    ScanMonth& operator=(const ScanMonth&) = delete;

    // The file in the system's form, where the reading starts.
    CString FirstFile() const
    {
        std::string system = m_file;
        for (char& c : system)
            if (c == '/')
                c = '\\';
        return system.c_str();
    }

private:
    // Values every 10 s: the level above 7 in the sixth minute of every ten, the flow 100 + the
    // minute of the hour and a hundredth of the seconds. A scan report reads its first file
    // only: the month is one file, a day marker before each day.
    static void WriteMonth(const std::string& path)
    {
        DayFileBytes file(107, kMonthStart, kMonthStart + kMonthDays * kDaySeconds);
        file.DayMarker(0).FileOpened(0, 107);
        file.ShiftStart(0, "C:\\plant\\Demo.KPR",
                        {{"Flow", "Inflow", 0x81, 0, 1.0f, 0.0f, 2}, {"Level", "", 0x81, 0, 1.0f, 0.0f, 2}});
        file.Plain(DayFileBytes::kRunStart, 0);
        for (uint32_t day = 0; day < kMonthDays; ++day)
        {
            if (day > 0)
                file.DayMarker(day);
            for (uint32_t t = 0; t < kDaySeconds; t += 10)
            {
                const uint32_t minute = t / 60;
                const bool high = minute % 10 == 5;
                file.ChangeBlock(t, {{0, 100.0 + minute % 60 + (t % 60) / 100.0}, {1, high ? 7.5 : 3.0}});
            }
        }
        file.Plain(DayFileBytes::kRunStop, kDaySeconds - 1);
        file.Write(path);
    }

    std::string m_folder;
    std::string m_file;
};

const ScanMonth& Month()
{
    static const ScanMonth month;
    return month;
}

// The host of a printing run that prints nothing: it counts the hand-overs.
class CountingHost : public EvaluationHost
{
public:
    CKorvolibDoc* GetEvaluationDocument() override { return document; }
    const ReportCommand& GetEvaluationCommand() const override { return command; }
    void EndEvaluationRun(UINT messageId) override { ended = TRUE, message = messageId; }
    void EndEvaluationRunWithText(const char*) override { ended = TRUE, message = 1; }
    void StopEvaluationRun(UINT messageId) override { ended = TRUE, message = messageId; }
    void SetEvaluationRunActive(BOOL) override {}
    BOOL StartEvaluationProgress() override { return TRUE; }
    void StopEvaluationProgress() override {}
    BOOL PumpEvaluation(DWORD&, const char*, BOOL, DWORD) override { return TRUE; }
    DWORD GetEvaluationTimeSlice() const override { return 100; }
    CReportOutput* GetActiveOutput(int& report) override
    {
        report = 0;
        return &output;
    }
    void HandOverOutput(BOOL) override
    {
        ++handOvers;
        pages += static_cast<int>(output.m_pages.size());
        for (const COutputPage* page : output.m_pages)
            outputItems += static_cast<int>(page->m_items.size());
        if (lateFlow)
            lateFlow->GetValueText(lastFlow, 0);
    }

    CKorvolibDoc* document = nullptr;
    ReportCommand command;
    CReportOutput output;
    BOOL ended = FALSE;
    UINT message = 0;
    int handOvers = 0;
    int pages = 0;
    int outputItems = 0;
    // The flow 20 s after the scan, as the last hand-over found it.
    CKisRect* lateFlow = nullptr;
    CString lastFlow;
};

template <class Item> Item* Place(COneReport& report, LONG left, LONG right, WORD group)
{
    auto* item = new Item;
    const RECT rect{left, 140, right, 161};
    item->SetRect(&rect);
    item->m_wGroup = group;
    report.m_items.push_back(item);
    return item;
}

// The report; the value-for-scan field of the largest offset.
CKisRect* FillScanReport(COneReport& report)
{
    report.DeleteItems();
    report.m_strName = "Level excursions";
    report.m_rectPage = RECT{0, 0, 794, 1123};
    report.m_nPageCount = 1;
    report.m_nHeaderHeight = 60;
    report.m_nFooterHeight = 60;
    report.m_nOption = 0;
    auto* title = new CText;
    const RECT titleRect{60, 100, 400, 121};
    title->SetRect(&titleRect);
    title->m_strText = "Level excursions";
    report.m_items.push_back(title);
    const WORD modes[] = {CScanValue::kOutTime, CScanValue::kOutValue};
    for (int i = 0; i < 2; ++i)
    {
        auto* scan = Place<CScanValue>(report, 60 + 150 * i, 200 + 150 * i, 1);
        scan->m_strVarName = "Level";
        scan->m_strVarName2 = "Level";
        scan->m_valueType = 2;
        scan->m_decimals = 1;
        scan->m_lowLimit = std::bit_cast<DWORD>(0.0f);
        scan->m_highLimit = std::bit_cast<DWORD>(7.0f);
        scan->m_outputMode = modes[i];
    }
    const WORD offsets[] = {0, 20};
    CKisRect* late = nullptr;
    for (int i = 0; i < 2; ++i)
    {
        auto* flow = Place<CValueForScan>(report, 360 + 150 * i, 500 + 150 * i, 1);
        flow->m_strVarName = "Flow";
        flow->m_offset = offsets[i];
        flow->m_valueType = 2;
        flow->m_decimals = 2;
        flow->m_outputMode = 2;
        late = flow;
    }
    return late;
}

// What the program does between two scans (command 220): fresh pages, the scan fields'
// results forgotten, the reading restarted.
void RepeatScan(CKorvolibDoc& document, CReportOutput& output, CReportEngine& engine)
{
    output.ReplacePages(static_cast<int>(output.m_nSheetsAtStart));
    for (CKisRect* item : document.GetReport(0)->m_items)
    {
        if (item->GetTypeId() == CScanValue::kTypeId)
            item->ClearResults();
    }
    engine.RestartEvaluation();
}

void ScanMonthPaged(benchmark::State& state)
{
    const CString firstFile = Month().FirstFile();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto document = std::make_unique<CKorvolibDoc>();
        COneReport& report = *document->GetReport(0);
        CKisRect* lateFlow = FillScanReport(report);
        document->AssignBands();
        document->SortItems();
        document->BuildGroups();
        CountingHost host;
        host.document = document.get();
        host.lateFlow = lateFlow;
        host.command.type = 4;
        host.command.catchCount = 1;
        host.command.startFile = firstFile;
        host.command.action = ReportAction::Print;
        host.output.TakeReport(report);
        CReportEngine engine(host);
        state.ResumeTiming();
        if (!engine.PrepareEvaluation())
        {
            state.SkipWithError("not prepared");
            return;
        }
        for (;;)
        {
            const int handOvers = host.handOvers;
            engine.RunEvaluation();
            if (host.ended || host.handOvers == handOvers)
                break;
            RepeatScan(*document, host.output, engine);
        }
        state.PauseTiming();
        // Each scan on a page of its own, the title and the four fields on it; the last scan at
        // 23:55 of the last day, the flow then 155 and 20 s later 155.20.
        if (host.message != 0 || host.handOvers != kScans || host.pages != kScans ||
            host.outputItems != 5 * kScans || host.lastFlow != "155.20")
        {
            const std::string error =
                "not every scan handed over on a page: " + std::to_string(host.handOvers) + " hand-overs, " +
                std::to_string(host.pages) + " pages, " + std::to_string(host.outputItems) +
                " output items, last flow " + host.lastFlow.Str() + ", message " +
                std::to_string(host.message);
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["hand_overs"] = host.handOvers;
        document.reset();
        state.ResumeTiming();
    }
    state.counters["scans"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kScans, benchmark::Counter::kIsRate);
}
BENCHMARK(ScanMonthPaged)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
