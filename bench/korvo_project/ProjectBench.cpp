// Opening and saving a large project: 100,000 process variables in 1,000 data blocks of ten
// stations, with 100 pages, through the project document and its companion files, as the
// program does. Reports the bytes written, MB/s and the peak resident memory of the process.
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RawDataType.h"
#include "korvo/model/Station.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/ScreenClasses.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
constexpr int kStations = 10;
constexpr int kBlocksPerStation = 100;
constexpr int kVariablesPerBlock = 100;
constexpr int kPages = 100;

std::string BenchFolder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvo-bench-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return folder;
}

void FillProject(CKorvolibDoc& doc)
{
    CProjectContent& content = doc.Content();
    for (int s = 0; s < kStations; ++s)
    {
        auto* station = new CStation;
        station->StationName = FormatString("STATION%02d", s);
        for (int b = 0; b < kBlocksPerStation; ++b)
        {
            auto* block = new CDbs;
            block->BufferName = FormatString("BLOCK%02d_%03d", s, b);
            station->AddDbs(block);
            for (int v = 0; v < kVariablesPerBlock; ++v)
            {
                auto* variable = new CPMaker;
                variable->PMakerType = kTypeInternal;
                variable->Flags.ConstType = static_cast<BYTE>(v % 2 ? kValueFloat : kValueLong);
                variable->SetText(kPMakerName, FormatString("S%02d_B%03d_V%03d", s, b, v));
                variable->SetText(kTextComment, FormatString("Variable %d of block %d", v, b));
                variable->SetText(kPhysicalUnit, "m3/h");
                block->AddVariable(variable);
            }
        }
        content.m_stations.Add(station);
    }
    for (int p = content.m_pages.GetSize(); p < kPages; ++p)
    {
        auto* page = new COnePage;
        page->m_strName = FormatString("Page %d", p + 1);
        page->m_nNumber = p + 1;
        content.m_pages.Add(page);
    }
    doc.RebuildPMakerList();
}

std::uintmax_t ProjectBytes(const std::string& stem)
{
    std::uintmax_t total = 0;
    std::error_code error;
    for (const char* extension : {".KPR", ".KSF", ".KDF", ".KWL", ".KTD"})
    {
        const auto size = std::filesystem::file_size(stem + extension, error);
        if (!error)
            total += size;
    }
    return total;
}

double PeakResidentMB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void Setup()
{
    RegisterScreenClasses();
    static CProjectFiles files;
    GetProjectDocumentLinks().files = &files;
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
}

void BM_SaveLargeProject(benchmark::State& state)
{
    Setup();
    CKorvolibDoc doc;
    FillProject(doc);
    const std::string stem = BenchFolder() + "/Large";
    for (auto _ : state)
    {
        if (!doc.OnSaveDocument(SystemPath(stem + ".KPR")))
        {
            state.SkipWithError("the project could not be saved");
            return;
        }
    }
    const double bytes = static_cast<double>(ProjectBytes(stem));
    state.counters["fileMB"] = bytes / 1e6;
    state.counters["MB"] = benchmark::Counter(bytes * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["peakRSS_MB"] = PeakResidentMB();
}

void BM_OpenLargeProject(benchmark::State& state)
{
    Setup();
    const std::string stem = BenchFolder() + "/Large";
    if (!std::filesystem::exists(stem + ".KPR"))
    {
        CKorvolibDoc doc;
        FillProject(doc);
        if (!doc.OnSaveDocument(SystemPath(stem + ".KPR")))
        {
            state.SkipWithError("the project could not be saved");
            return;
        }
    }
    int variables = 0;
    for (auto _ : state)
    {
        CKorvolibDoc doc;
        if (!doc.OnOpenDocument(SystemPath(stem + ".KPR")))
        {
            state.SkipWithError("the project could not be opened");
            return;
        }
        variables = doc.Content().m_allVariables.GetSize();
    }
    const double bytes = static_cast<double>(ProjectBytes(stem));
    state.counters["variables"] = variables;
    state.counters["MB"] = benchmark::Counter(bytes * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["peakRSS_MB"] = PeakResidentMB();
}
} // namespace

BENCHMARK(BM_SaveLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
