// Opening and saving the large project (LargeProject.h) through the project document and its
// companion files, as the program does: the document reads the files and builds its indexes
// of variables by name and by comment under the collation of the user's locale, once for the
// "C" locale and once for Czech. The indexes alone are measured too. Reports the bytes of the
// file set, MB/s and the peak resident memory of the process.
#include "bench/korvo_project/LargeProject.h"

#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/Collation.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
using namespace korvo::bench;

void Setup()
{
    RegisterScreenClasses();
    static CProjectFiles files;
    CSeam<ProjectCompanionFiles>::Install(&files);
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
}

// The process as the program sets it up in the user's locale: the collation of names taken
// from it at start, numbers in "C".
bool UseLocale(benchmark::State& state, const char* locale)
{
    if (!HasLocale(locale))
    {
        state.SkipWithError((std::string("the system has no locale ") + locale).c_str());
        return false;
    }
    std::setlocale(LC_ALL, locale);
    std::setlocale(LC_NUMERIC, "C");
    SetProcessCollation(locale);
    return true;
}

std::string SavedProject()
{
    const std::string stem = BenchFolder() + "/Large";
    if (!std::filesystem::exists(stem + ".KPR"))
    {
        CKorvolibDoc doc;
        FillLargeProject(doc);
        if (!doc.OnSaveDocument(SystemPath(stem + ".KPR")))
            return std::string();
    }
    return stem;
}

void BM_SaveLargeProject(benchmark::State& state)
{
    Setup();
    CKorvolibDoc doc;
    FillLargeProject(doc);
    const std::string stem = BenchFolder() + "/Saved";
    for (auto _ : state)
    {
        if (!doc.OnSaveDocument(SystemPath(stem + ".KPR")))
        {
            state.SkipWithError("the project could not be saved");
            return;
        }
    }
    const double bytes = ProjectBytes(stem);
    state.counters["fileMB"] = bytes / 1e6;
    state.counters["MB"] = benchmark::Counter(bytes * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["peakRSS_MB"] = PeakResidentMB();
}

// From the open of the file to the project standing with its indexes built; the document
// that held it goes away outside the measurement.
void BM_OpenLargeProject(benchmark::State& state, const char* locale)
{
    Setup();
    if (!UseLocale(state, locale))
        return;
    const std::string stem = SavedProject();
    if (stem.empty())
    {
        state.SkipWithError("the project could not be saved");
        return;
    }
    int variables = 0;
    for (auto _ : state)
    {
        auto doc = std::make_unique<CKorvolibDoc>();
        if (!doc->OnOpenDocument(SystemPath(stem + ".KPR")))
        {
            state.SkipWithError("the project could not be opened");
            return;
        }
        variables = doc->Content().m_variablesByName.GetSize();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["variables"] = variables;
    state.counters["MB"] =
        benchmark::Counter(ProjectBytes(stem) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["peakRSS_MB"] = PeakResidentMB();
}

// The document's indexes of the variables by name and by comment, rebuilt as after an open.
void BM_BuildVariableIndexes(benchmark::State& state, const char* locale)
{
    Setup();
    if (!UseLocale(state, locale))
        return;
    // The document's indexes take the collation of the locale when they are made.
    CKorvolibDoc doc;
    FillLargeProject(doc);
    for (auto _ : state)
    {
        CSeam<ProjectFrameLink>::Get()->VariableListChanged() = TRUE;
        doc.UpdatePMakerIndexes();
        benchmark::DoNotOptimize(doc.Content().m_variablesByName.GetData());
    }
    state.counters["variables"] = doc.Content().m_variablesByName.GetSize();
}
} // namespace

BENCHMARK(BM_SaveLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_OpenLargeProject, C, "C")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_OpenLargeProject, cs_CZ, "cs_CZ.UTF-8")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BuildVariableIndexes, C, "C")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BuildVariableIndexes, cs_CZ, "cs_CZ.UTF-8")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
