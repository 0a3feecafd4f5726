// The report generator's evaluation over day files: a week of files (7 days of one shift file
// each, 100 variables that change every second, about 60 M values), written once into a
// temporary folder and removed after, evaluated as a type-3 report over the week with 50 value
// fields in 10 catch time groups (a row every 60 s): values decoded per second. Beside it a
// plain read of the same bytes. And the paging of a report of 1,000 pages (one group of 31,000
// rows, within the 32,767 output items a page may hold before it grows). Goals: at least
// 20 M values a second; paging under 1 s. The same week evaluated with 120 condition fields
// (minimum/maximum with rows every 60 s, first/last, counters, calculated values; band, change
// and rise) beside the run of no fields: at least 10 M values a second, and the fields' share
// at least 50 M field-records a second (under 20 ns a field and record).
#include "bench/support/BenchMain.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportOutput.h"
#include "korvorep/engine/ReportEngine.h"
#include "korvorep/items/CalcValue.h"
#include "korvorep/items/Cara.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/Counter.h"
#include "korvorep/items/Datumek.h"
#include "korvorep/items/FirstLastValue.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/items/MinMaxValue.h"
#include "korvorep/items/NoPage.h"
#include "korvorep/items/SystemValue.h"
#include "korvorep/items/Text.h"
#include "korvorep/items/Value.h"
#include "tests/support/DayFileBytes.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/ui/WinApp.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using korvo::test::DayFileBytes;
using korvo::test::DayFileVariable;

namespace
{
constexpr int kVariables = 100;
constexpr int kDays = 7;
constexpr uint32_t kFirstDay = 1704067200; // 1 January 2024
constexpr uint32_t kDay = 86400;

std::string g_folder;
std::vector<std::string> g_files;

// A day file: the writer's start, then a change block every second with every variable's
// float value, packed as the main program packs them (7-bit indexes, 32 value bits).
void WriteDay(const std::string& path, uint32_t start)
{
    std::vector<DayFileVariable> variables;
    for (int i = 0; i < kVariables; ++i)
        variables.push_back({"V" + std::to_string(i), "", 0x81, 0, 1.0f, 0.0f, 2});
    DayFileBytes file(107, start, start + kDay);
    file.DayMarker(0).FileOpened(0, 107);
    file.ShiftStart(0, "C:\\plant\\Week.KPR", variables);
    file.Plain(DayFileBytes::kRunStart, 0);
    std::vector<BYTE>& bytes = file.Bytes();
    const unsigned indexBits = file.IndexBits();
    bytes.reserve(bytes.size() +
                  static_cast<std::size_t>(kDay) * (4 + (kVariables * (indexBits + 32) + 7) / 8));
    for (uint32_t second = 0; second < kDay; ++second)
    {
        file.Time(DayFileBytes::kChangeBlock, second).U8(kVariables);
        uint64_t accumulator = 0;
        unsigned filled = 0;
        auto put = [&](uint64_t word, unsigned bits) {
            accumulator |= word << filled;
            filled += bits;
            while (filled >= 8)
            {
                bytes.push_back(static_cast<BYTE>(accumulator));
                accumulator >>= 8;
                filled -= 8;
            }
        };
        for (int v = 0; v < kVariables; ++v)
        {
            const float value = static_cast<float>(v * 10 + std::sin((second + v) / 600.0));
            uint32_t bits;
            std::memcpy(&bits, &value, 4);
            put(static_cast<uint64_t>(v), indexBits);
            put(bits, 32);
        }
        if (filled)
            bytes.push_back(static_cast<BYTE>(accumulator));
    }
    file.Plain(DayFileBytes::kRunStop, kDay - 1);
    file.Write(path);
}

void WriteWeek()
{
    char folderTemplate[] = "/tmp/korvo-bench-eval-XXXXXX";
    if (!::mkdtemp(folderTemplate))
        std::abort();
    g_folder = folderTemplate;
    for (int day = 0; day < kDays; ++day)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/202401%02d.1", day + 1);
        g_files.push_back(g_folder + name);
        WriteDay(g_files.back(), kFirstDay + static_cast<uint32_t>(day) * kDay);
    }
}

std::string SystemForm(const std::string& path)
{
    std::string system = path;
    for (char& c : system)
        if (c == '/')
            c = '\\';
    return system;
}

class BenchHost : public EvaluationHost
{
public:
    CKorvolibDoc* GetEvaluationDocument() override { return document; }
    const ReportCommand& GetEvaluationCommand() const override { return command; }
    void EndEvaluationRun(UINT messageId) override { ended = TRUE, message = messageId; }
    void EndEvaluationRunWithText(const char*) override { ended = TRUE; }
    void StopEvaluationRun(UINT messageId) override { ended = TRUE, message = messageId; }
    void SetEvaluationRunActive(BOOL) override {}
    BOOL StartEvaluationProgress() override { return TRUE; }
    void StopEvaluationProgress() override {}
    BOOL PumpEvaluation(DWORD&, const char*, BOOL, DWORD) override { return TRUE; }
    DWORD GetEvaluationTimeSlice() const override { return 100; }
    CReportOutput* GetActiveOutput(int& report) override
    {
        report = 0;
        return withOutput ? &output : nullptr;
    }
    void HandOverOutput(BOOL) override { ++handOvers; }

    CKorvolibDoc* document = nullptr;
    ReportCommand command;
    CReportOutput output;
    BOOL withOutput = TRUE;
    BOOL ended = FALSE;
    UINT message = 0;
    int handOvers = 0;
};

// 10 groups, each a catch time field (every 60 s from the start) and 5 value fields, one
// group per sheet of a report of 10 sheets.
void FillWeekReport(COneReport& report)
{
    report.DeleteItems();
    report.m_rectPage = RECT{0, 0, 794, 11230};
    report.m_nPageCount = 10;
    report.m_nHeaderHeight = 40;
    report.m_nFooterHeight = 40;
    for (int group = 0; group < 10; ++group)
    {
        const LONG top = group * 1123 + 100;
        auto* time = new CCatchTime;
        const RECT timeRect{10, top, 120, top + 21};
        time->SetRect(&timeRect);
        time->m_wGroup = static_cast<WORD>(group + 1);
        time->m_timeMode = 0;
        time->m_period = 60;
        report.m_items.push_back(time);
        for (int i = 0; i < 5; ++i)
        {
            auto* value = new CValue;
            const RECT rect{130 + i * 130, top, 250 + i * 130, top + 21};
            value->SetRect(&rect);
            value->m_wGroup = static_cast<WORD>(group + 1);
            value->m_strVarName.Format("V%d", group * 10 + i);
            value->SetValueType(CValue::kFloat);
            value->m_decimals = 2;
            report.m_items.push_back(value);
        }
    }
}

// The whole week, read and evaluated up to the hand-over of the paged report.
void EvaluateWeek(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto document = std::make_unique<CKorvolibDoc>();
        FillWeekReport(*document->GetReport(0));
        document->AssignBands();
        document->SortItems();
        document->BuildGroups();
        BenchHost host;
        host.document = document.get();
        host.command.type = 3;
        host.command.start = 0;
        host.command.length = kDays * 24 * 60;
        host.command.startFile = SystemForm(g_files.front()).c_str();
        host.command.action = ReportAction::Print;
        // Paging is measured apart (a week of rows a minute apart is more than a page may hold):
        // without a view the run ends after the reading.
        host.withOutput = FALSE;
        CReportEngine engine(host);
        state.ResumeTiming();
        if (!engine.PrepareEvaluation())
        {
            state.SkipWithError("not prepared");
            return;
        }
        engine.RunEvaluation();
        state.PauseTiming();
        // Every minute of the week caught (the start and every full minute up to the end).
        const auto* value = dynamic_cast<const CValue*>(document->GetReport(0)->m_items[1]);
        if (!host.ended || host.message != 0 || !value || value->RowsTaken() < kDays * 24 * 60)
        {
            const std::string error = "the week was not read whole (message " + std::to_string(host.message) +
                                      ", rows " + std::to_string(value ? value->RowsTaken() : -1) +
                                      ", last file " + engine.GetDayFilePath().Str() + ")";
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["rows"] = value->RowsTaken();
        state.ResumeTiming();
    }
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kDays * kDay * kVariables, benchmark::Counter::kIsRate);
}
BENCHMARK(EvaluateWeek)->Unit(benchmark::kMillisecond)->Iterations(1);

// The fields' condition on variable v: a band around its middle value (its sine's upper half),
// a change (every record) or a rise.
void SetCondition(ItemCondition& cond, int variable, WORD condition)
{
    cond.SetValueType(ItemCondition::kFloat);
    cond.condition = condition;
    cond.limitA = std::bit_cast<DWORD>(static_cast<float>(variable * 10));
    cond.limitB = std::bit_cast<DWORD>(static_cast<float>(variable * 10) + 2.0f);
}

template <class Field> Field* PlaceField(COneReport& report, int group, int column, int variable)
{
    auto* field = new Field;
    const LONG top = group * 1123 + 100;
    const RECT rect{10 + column * 60, top, 68 + column * 60, top + 21};
    field->SetRect(&rect);
    field->m_wGroup = static_cast<WORD>(group + 1);
    field->m_strVarName.Format("V%d", variable);
    report.m_items.push_back(field);
    return field;
}

// 10 groups of 12: three of each condition field, on band, change and rise.
void FillConditionReport(COneReport& report)
{
    report.DeleteItems();
    report.m_rectPage = RECT{0, 0, 794, 11230};
    report.m_nPageCount = 10;
    report.m_nHeaderHeight = 40;
    report.m_nFooterHeight = 40;
    const WORD conditions[] = {ItemCondition::kBand, ItemCondition::kChange, ItemCondition::kRise};
    for (int group = 0; group < 10; ++group)
    {
        for (int i = 0; i < 3; ++i)
        {
            const int variable = group * 10 + i;
            auto* rows = PlaceField<CMinMaxValue>(report, group, i, variable);
            SetCondition(rows->m_cond, variable, conditions[i]);
            rows->m_periodic = 1;
            rows->m_period = 60;
            rows->m_maxDuration = 600;
            auto* firstLast = PlaceField<CFirstLastValue>(report, group, 3 + i, variable);
            firstLast->m_valueType = CFirstLastValue::kFloat;
            firstLast->m_selector = CFirstLastValue::kDifference;
            firstLast->m_outputMode = CFirstLastValue::kModeValue;
            auto* counter = PlaceField<CCounter>(report, group, 6 + i, variable);
            SetCondition(counter->m_cond, variable, conditions[i]);
            auto* calc = PlaceField<CCalcValue>(report, group, 9 + i, variable + 3);
            calc->m_strVarName2.Format("V%d", variable);
            SetCondition(calc->m_cond, variable, conditions[i]);
            calc->m_resultKind = CCalcValue::kAverage;
        }
    }
}

// Processor time of the last run of no fields, for the fields' share.
double g_bareSeconds = 0.0;

double ProcessSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The week read and evaluated for a report filled by `fill`; the processor seconds it took, or
// a negative number when the run did not read the week whole.
double EvaluateWeekWith(void (*fill)(COneReport&), benchmark::State& state)
{
    state.PauseTiming();
    auto document = std::make_unique<CKorvolibDoc>();
    fill(*document->GetReport(0));
    document->AssignBands();
    document->SortItems();
    document->BuildGroups();
    BenchHost host;
    host.document = document.get();
    host.command.type = 3;
    host.command.start = 0;
    host.command.length = kDays * 24 * 60;
    host.command.startFile = SystemForm(g_files.front()).c_str();
    host.command.action = ReportAction::Print;
    host.withOutput = FALSE;
    CReportEngine engine(host);
    state.ResumeTiming();
    const double start = ProcessSeconds();
    if (!engine.PrepareEvaluation())
        return -1.0;
    engine.RunEvaluation();
    const double seconds = ProcessSeconds() - start;
    state.PauseTiming();
    const bool whole = host.ended && host.message == 0;
    document.reset();
    state.ResumeTiming();
    return whole ? seconds : -1.0;
}

// Nothing to evaluate but the reading: a static text.
void FillBareReport(COneReport& report)
{
    report.DeleteItems();
    auto* text = new CText;
    const RECT rect{10, 100, 200, 120};
    text->SetRect(&rect);
    text->m_strText = "Week";
    report.m_items.push_back(text);
}

void EvaluateWeekWithoutFields(benchmark::State& state)
{
    for (auto _ : state)
    {
        g_bareSeconds = EvaluateWeekWith(FillBareReport, state);
        if (g_bareSeconds < 0)
        {
            state.SkipWithError("the week was not read whole");
            return;
        }
    }
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kDays * kDay * kVariables, benchmark::Counter::kIsRate);
}
BENCHMARK(EvaluateWeekWithoutFields)->Unit(benchmark::kMillisecond)->Iterations(1);

void EvaluateWeekWithConditionFields(benchmark::State& state)
{
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds = EvaluateWeekWith(FillConditionReport, state);
        if (seconds < 0)
        {
            state.SkipWithError("the week was not read whole");
            return;
        }
    }
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kDays * kDay * kVariables, benchmark::Counter::kIsRate);
    // Field-records a second of the time the fields add to the bare run.
    const double records = 120.0 * kDays * kDay;
    if (g_bareSeconds > 0 && seconds > g_bareSeconds)
        state.counters["field_records"] = records / (seconds - g_bareSeconds);
}
BENCHMARK(EvaluateWeekWithConditionFields)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: the same bytes read in 4000-byte pieces and summed.
void PlainReadWeek(benchmark::State& state)
{
    std::vector<char> buffer(4000);
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (const std::string& path : g_files)
        {
            std::ifstream in(path, std::ios::binary);
            while (in)
            {
                in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                for (std::streamsize i = 0; i < in.gcount(); ++i)
                    sum += static_cast<unsigned char>(buffer[static_cast<std::size_t>(i)]);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["values"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kDays * kDay * kVariables, benchmark::Counter::kIsRate);
}
BENCHMARK(PlainReadWeek)->Unit(benchmark::kMillisecond)->Iterations(1);

// A row item of a given number of rows.
class CBenchRows : public CKisRect
{
public:
    explicit CBenchRows(int rows) : m_rows(rows) {}
    BOOL IsDynamic() const override { return TRUE; }
    BOOL IsRowItem() const override { return TRUE; }
    int GetRowCount() const override { return m_rows; }
    WORD GetGroupMode() const override { return 1; }
    void GetValueText(CString& text, int row) override { text.Format("Row %d", row); }
    int m_rows;
};

// 31,000 rows of 25 pixels (a group 26 high), 31 to a page: 1,000 pages.
void PageThousandPages(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto document = std::make_unique<CKorvolibDoc>();
        COneReport& report = *document->GetReport(0);
        report.DeleteItems();
        report.m_rectPage = RECT{0, 0, 794, 1000};
        report.m_nPageCount = 1;
        report.m_nHeaderHeight = 100;
        report.m_nFooterHeight = 100;
        auto* rows = new CBenchRows(31000);
        const RECT rect{10, 100, 300, 126};
        rows->SetRect(&rect);
        rows->m_wGroup = 1;
        report.m_items.push_back(rows);
        document->AssignBands();
        document->SortItems();
        document->BuildGroups();
        BenchHost host;
        host.document = document.get();
        host.output.TakeReport(report);
        CReportEngine engine(host);
        state.ResumeTiming();
        engine.PageReport(report, host.output);
        state.PauseTiming();
        if (host.output.m_pages.size() != 1000)
        {
            state.SkipWithError(("not 1,000 pages: " + std::to_string(host.output.m_pages.size())).c_str());
            return;
        }
        state.counters["pages"] = static_cast<double>(host.output.m_pages.size());
        state.ResumeTiming();
    }
}
BENCHMARK(PageThousandPages)->Unit(benchmark::kMillisecond);

// The same 1,000 pages with 12 items in the page's bands, repeated on every page: a title, a
// rule, the interval's start and end, column headings, the date and the page number.
void PageThousandPagesWithBands(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto document = std::make_unique<CKorvolibDoc>();
        COneReport& report = *document->GetReport(0);
        report.DeleteItems();
        report.m_rectPage = RECT{0, 0, 794, 1000};
        report.m_nPageCount = 1;
        report.m_nHeaderHeight = 100;
        report.m_nFooterHeight = 100;
        auto* rows = new CBenchRows(31000);
        const RECT rect{10, 100, 300, 126};
        rows->SetRect(&rect);
        rows->m_wGroup = 1;
        report.m_items.push_back(rows);
        auto place = [&](CKisRect* item, RECT at) {
            item->SetRect(&at);
            report.m_items.push_back(item);
        };
        for (int i = 0; i < 6; ++i)
        {
            auto* text = new CText;
            text->m_strText.Format("Column %d", i);
            place(text, RECT{10 + i * 120, 60, 120 + i * 120, 80});
        }
        auto* title = new CText;
        title->m_strText = "Hourly values";
        place(title, RECT{10, 10, 300, 30});
        auto* rule = new CCara;
        rule->SetEndPointsAndDesign(POINT{10, 90}, POINT{780, 90});
        report.m_items.push_back(rule);
        auto* start = new CSystemValue;
        start->m_shownFact = 3;
        place(start, RECT{400, 10, 500, 30});
        auto* end = new CSystemValue;
        end->m_shownFact = 4;
        place(end, RECT{520, 10, 620, 30});
        place(new CDatumek, RECT{10, 920, 200, 940});
        place(new CNoPage, RECT{600, 920, 700, 940});
        document->AssignBands();
        document->SortItems();
        document->BuildGroups();
        BenchHost host;
        host.document = document.get();
        host.output.TakeReport(report);
        CReportEngine engine(host);
        state.ResumeTiming();
        engine.PageReport(report, host.output);
        state.PauseTiming();
        if (host.output.m_pages.size() != 1000)
        {
            state.SkipWithError(("not 1,000 pages: " + std::to_string(host.output.m_pages.size())).c_str());
            return;
        }
        state.counters["pages"] = static_cast<double>(host.output.m_pages.size());
        state.ResumeTiming();
    }
}
BENCHMARK(PageThousandPagesWithBands)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.start = [] {
        RegisterReportItemClasses();
        BuildLocaleFormats();
        WriteWeek();
        return true;
    };
    program.end = [] {
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    };
    return RunBenchProgram(argc, argv, program);
}
