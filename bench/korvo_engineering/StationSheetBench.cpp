// The station sheet on the large project (bench/korvo_project/LargeProject.h, 100,000
// variables): opening the sheet (the deep copies of the stations and the tree filled and
// sorted) beside the open of the same project, and one variable inserted into a data block of
// 1,000 variables (its name checked among all variables and the block sorted again).
#include "bench/support/BenchMain.h"

#include "bench/korvo_project/LargeProject.h"

#include "korvo/engineering/KorvoMultiTab.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetLink.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/Collation.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/Wnd.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
using namespace korvo::bench;

class DocumentLink : public StationSheetLink
{
public:
    explicit DocumentLink(CKorvolibDoc& document) : m_document(document) {}
    const CObArray* GetDocumentStations() override { return &m_document.Content().m_stations; }
    const CObArray* GetDocumentRemovedVariables() override
    {
        return &m_document.Content().m_removedVariables;
    }

private:
    CKorvolibDoc& m_document;
};

// A sheet whose user types the next of a row of fresh names and says OK to every message.
class BenchSheet : public CStationSheet
{
public:
    BenchSheet() : CStationSheet(nullptr, nullptr) {}
    ~BenchSheet() override { DeleteLists(); }
    int next = 0;

protected:
    BOOL AskName(CString& name) override
    {
        name.Format("Inserted_%d", next++);
        return TRUE;
    }
    int ShowMessage(UINT, UINT, const char*) override { return IDOK; }
};

void Setup()
{
    RegisterScreenClasses();
    static CProjectFiles files;
    GetProjectDocumentLinks().files = &files;
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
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

// The peer: the project's own open, as the project benchmark measures it.
void BM_OpenLargeProject(benchmark::State& state)
{
    Setup();
    const std::string stem = SavedProject();
    for (auto _ : state)
    {
        auto doc = std::make_unique<CKorvolibDoc>();
        if (!doc->OnOpenDocument(SystemPath(stem + ".KPR")))
        {
            state.SkipWithError("the project could not be opened");
            return;
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}

// The copies and the tree: what the sheet does before the engineer sees it ("unsorted": the
// same without the pages' sorting, to show what the sorting costs).
void BM_OpenStationSheet(benchmark::State& state, bool sort)
{
    Setup();
    CKorvolibDoc doc;
    FillLargeProject(doc);
    DocumentLink link(doc);
    CSeam<StationSheetLink>::CScoped installed(&link);
    CWnd host;
    host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 400, 600, nullptr, nullptr);
    int nodes = 0;
    for (auto _ : state)
    {
        auto sheet = std::make_unique<BenchSheet>();
        auto tree = std::make_unique<CKorvoMultiTab>(&host, sheet.get());
        tree->CreatePages(&host, 10, 12, 211, 330, &host, 2404, 1);
        tree->FillFromStations(sheet->m_stations);
        tree->SelectByPath("\\");
        if (sort)
            tree->SortPages();
        state.PauseTiming();
        nodes = static_cast<int>(tree->GetTreePage()->GetCount());
        tree.reset();
        sheet.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = nodes;
    host.DestroyWindow();
}

// The copies alone.
void BM_CopyStations(benchmark::State& state)
{
    Setup();
    CKorvolibDoc doc;
    FillLargeProject(doc);
    DocumentLink link(doc);
    CSeam<StationSheetLink>::CScoped installed(&link);
    for (auto _ : state)
    {
        auto sheet = std::make_unique<BenchSheet>();
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
}

// One insert into a block of 1,000 variables, in a project of 101,000.
void BM_InsertVariable(benchmark::State& state)
{
    Setup();
    CKorvolibDoc doc;
    FillLargeProject(doc);
    auto* station = static_cast<CStation*>(doc.Content().m_stations.GetAt(0));
    auto* big = new CDbs(station);
    big->BufferName = "BIG";
    big->BufferSize = 4000;
    station->AddDbs(big);
    for (int i = 0; i < 1000; ++i)
    {
        auto* variable = new CPMaker(big);
        variable->SetText(kPMakerName, ("Big_" + std::to_string((i * 7919) % 1000)).c_str());
        variable->PMakerType = 4;
        variable->Offset = static_cast<WORD>(4 * i);
        big->AddVariable(variable);
    }
    DocumentLink link(doc);
    CSeam<StationSheetLink>::CScoped installed(&link);
    BenchSheet sheet;
    CDbs* block = sheet.GetStation(1)->GetDbs(sheet.GetStation(1)->GetDbsCount() - 1);
    for (auto _ : state)
    {
        CPMakerConf* inserted = sheet.InsertPMaker(nullptr, block, FALSE);
        benchmark::DoNotOptimize(inserted);
        state.PauseTiming();
        sheet.RemovePMaker(inserted);
        state.ResumeTiming();
    }
    state.counters["blockVariables"] = block->GetVariableCount();
}

BENCHMARK(BM_OpenLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_OpenStationSheet, sorted, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_OpenStationSheet, unsorted, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyStations)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertVariable)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program;
    program.beforeWindows = [](const std::string&) {
        std::setlocale(LC_NUMERIC, "C");
        SetProcessCollation("C");
    };
    return RunBenchProgram(argc, argv, program);
}
