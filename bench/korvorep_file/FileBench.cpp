// Opening and saving a report document of 1,000 items (four reports of 250, each item with a
// variable and one of eight fonts) through the document as the program does, against reading
// and writing the same bytes plainly. Reports the file's size and MB/s.
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "tests/support/ReportItems.h"

#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Times a document's save and open next to plain stdio transfers of equal content, so the
// difference shows what the document's own work costs. FillDocument builds the content in memory.
// The save benchmark writes it again and again, while the other three share one file that
// EnsureDocument writes when it is first needed. All paths come from BenchFolder, and each
// benchmark ends in SetFileCounters, which turns bytes and iterations into the reported figures.
// main must start the window system's application before any benchmark builds a document.
constexpr int kReports = 4;
constexpr int kItemsPerReport = 250;
constexpr int kFonts = 8;

// The folder is made on the first call and kept in a static, so every later call in the run gets
// the same path.
std::string BenchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvorep-bench-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

std::string DocumentPath()
{
    return BenchFolder() + "/Large.krp";
}

void FillDocument(CKorvolibDoc& document)
{
    for (int r = 0; r < kReports; ++r)
    {
        // The document already holds report 0, so only reports 1 to 3 are created and appended.
        COneReport* report = r == 0 ? document.GetReport(0) : new COneReport;
        if (r > 0)
            document.m_reports.push_back(report);
        report->m_strName = FormatString("Report %d", r + 1);
        for (int i = 0; i < kItemsPerReport; ++i)
        {
            // Ten items to a row, 60 apart and 55 wide, so neighbours keep a gap of 5. The last, i
            // = 249, lands in column 9 of row 24, at left 560 and top 740.
            const LONG left = 20 + (i % 10) * 60;
            const LONG top = 20 + (i / 10) * 30;
            auto item = korvo::test::MakeItem(2007, left, top, left + 55, top + 25);
            // Report and item number make each name unique in the document: r = 2, i = 17 gives
            // R2_VAR0017.
            item->m_strVarName = FormatString("R%d_VAR%04d", r, i);
            std::snprintf(item->m_logFont.lfFaceName, sizeof item->m_logFont.lfFaceName, "%s",
                          i % 2 ? "Arial" : "Courier New");
            item->m_logFont.lfHeight = -10 - (i % (kFonts / 2));
            // The list holds plain pointers, so the smart pointer has to give the item up here or
            // it would delete it at the end of the pass.
            report->m_items.push_back(item.release());
        }
    }
}

// The library may call a benchmark function several times while it settles the iteration count;
// the existence test keeps those calls from building and saving the document again. It also lets
// any of the three users run alone under a filter.
bool EnsureDocument()
{
    if (std::filesystem::exists(DocumentPath()))
        return true;
    CKorvolibDoc document;
    FillDocument(document);
    return document.OnSaveDocument(SystemPath(DocumentPath())) != FALSE;
}

// Answers an empty vector when the file can't be opened or fewer bytes arrive than its size
// promised.
std::vector<char> ReadAll(const std::string& path)
{
    std::vector<char> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        std::fseek(file, 0, SEEK_END);
        bytes.resize(static_cast<std::size_t>(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            bytes.clear();
        std::fclose(file);
    }
    return bytes;
}

// Call it after the timing loop, when the iteration count is final. The rate flag divides by the
// measured time: 500,000 bytes over 20 iterations are 10 MB, shown as 5 MB/s if they took 2 s.
void SetFileCounters(benchmark::State& state, double bytes)
{
    state.counters["fileKB"] = bytes / 1e3;
    state.counters["MB"] = benchmark::Counter(bytes * static_cast<double>(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
}

void BM_SaveDocument(benchmark::State& state)
{
    CKorvolibDoc document;
    // Filled before the loop, so that only saving is timed; each pass overwrites the same file.
    FillDocument(document);
    const std::string path = BenchFolder() + "/Saved.krp";
    for (auto _ : state)
    {
        if (!document.OnSaveDocument(SystemPath(path)))
        {
            state.SkipWithError("the document could not be saved");
            return;
        }
    }
    SetFileCounters(state, static_cast<double>(std::filesystem::file_size(path)));
}

void BM_OpenDocument(benchmark::State& state)
{
    if (!EnsureDocument())
    {
        state.SkipWithError("the document could not be saved");
        return;
    }
    std::size_t items = 0;
    for (auto _ : state)
    {
        // Built and destroyed inside the loop, so the time covers the document's construction and
        // teardown as well as the reading.
        CKorvolibDoc document;
        if (!document.OnOpenDocument(SystemPath(DocumentPath())))
        {
            state.SkipWithError("the document could not be opened");
            return;
        }
        // Reset on each pass, so the counter shows one document's items and not the sum over the
        // iterations.
        items = 0;
        for (const COneReport* report : document.m_reports)
            items += report->m_items.size();
    }
    state.counters["items"] = static_cast<double>(items);
    SetFileCounters(state, static_cast<double>(std::filesystem::file_size(DocumentPath())));
}

// The peers: the same bytes read and written without the document.
void BM_ReadBytes(benchmark::State& state)
{
    if (!EnsureDocument())
    {
        state.SkipWithError("the document could not be saved");
        return;
    }
    std::size_t size = 0;
    for (auto _ : state)
    {
        std::vector<char> bytes = ReadAll(DocumentPath());
        size = bytes.size();
        // Keeps the compiler from treating the bytes as unused.
        benchmark::DoNotOptimize(bytes.data());
    }
    SetFileCounters(state, static_cast<double>(size));
}

void BM_WriteBytes(benchmark::State& state)
{
    if (!EnsureDocument())
    {
        state.SkipWithError("the document could not be saved");
        return;
    }
    // Read before the loop, so that only writing is timed.
    const std::vector<char> bytes = ReadAll(DocumentPath());
    const std::string path = BenchFolder() + "/Plain.krp";
    for (auto _ : state)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        {
            // The file is null here if opening failed, and open if the write came up short.
            if (file)
                std::fclose(file);
            state.SkipWithError("the bytes could not be written");
            return;
        }
        // Closing flushes stdio's buffer, so it belongs in the timed part.
        std::fclose(file);
    }
    SetFileCounters(state, static_cast<double>(bytes.size()));
}
} // namespace

BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Fonts and bitmaps need the window system's application; no window is shown.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!AfxWinInit(argc, argv))
        return 2;
    // Answers each message box with OK at once, as nobody is there to close one during a run.
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(BenchFolder());
    AfxWinTerm();
    return 0;
}
