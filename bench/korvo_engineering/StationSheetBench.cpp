// The station sheet on the large project (bench/korvo_project/LargeProject.h, 100,000
// variables): opening the sheet (the deep copies of the stations and the tree filled and
// sorted) beside the open of the same project, one variable inserted into a data block of
// 1,000 variables (its name checked among all variables and the block sorted again), the next
// variable selected with each variable page showing it (beside pages that show only the name),
// a physical range changed with every value kept in percent, and the type page of a status
// value that lists the project's 1,000 data blocks.
#include "bench/support/BenchMain.h"

#include "bench/korvo_project/LargeProject.h"

#include "korvo/engineering/KorvoMultiTab.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/StationSheetLink.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/ScreenClasses.h"
#include "korvo/util/Collation.h"
#include "korvo/util/LanguageLibrary.h"
#include "platform/base/Path.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/Wnd.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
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
    CSeam<ProjectCompanionFiles>::Install(&files);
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

// The sheet over the large project, made modeless with its panel, showing a variable's pages.
struct OpenSheet
{
    OpenSheet()
    {
        Setup();
        FillLargeProject(doc);
        installed.emplace(&link);
        sheet = std::make_unique<BenchSheet>();
        sheet->Create(nullptr);
    }
    ~OpenSheet()
    {
        if (sheet->GetSafeHwnd())
            sheet->DestroyWindow();
        sheet.reset();
        installed.reset();
    }
    CKorvolibDoc doc;
    DocumentLink link{doc};
    std::optional<CSeam<StationSheetLink>::CScoped> installed;
    std::unique_ptr<BenchSheet> sheet;
};

// The next variable of a block selected while the variable page at that position is active:
// every page of the set takes the variable, the active one shows all its controls.
void BM_SelectNextVariable(benchmark::State& state)
{
    OpenSheet open;
    CStationSheet& sheet = *open.sheet;
    CDbs* block = sheet.GetStation(1)->GetDbs(0);
    sheet.OnSelectObject(block->GetVariable(0));
    sheet.SetActivePage(static_cast<int>(state.range(0)));
    int next = 0;
    for (auto _ : state)
    {
        next = (next + 1) % block->GetVariableCount();
        sheet.OnSelectObject(block->GetVariable(next));
    }
    state.counters["pages"] = sheet.GetPageCount();
}

// The same selection with pages that show only the variable's name.
void BM_SelectNextVariableNameOnly(benchmark::State& state)
{
    OpenSheet open;
    CStationSheet& sheet = *open.sheet;
    CDbs* block = sheet.GetStation(1)->GetDbs(0);
    sheet.OnSelectObject(block->GetVariable(0));
    sheet.SetActivePage(static_cast<int>(state.range(0)));
    int next = 0;
    for (auto _ : state)
    {
        next = (next + 1) % block->GetVariableCount();
        sheet.m_pSelected = block->GetVariable(next);
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            static_cast<CStationSheetPage*>(sheet.GetPage(i))->CStationSheetPage::Refresh();
    }
}

// A physical range doubled and halved again with every range-dependent value in percent.
void BM_RangeChangeInPercent(benchmark::State& state)
{
    CPMakerConf variable;
    variable.Flags.ConstType = kValueFloat;
    variable.MaxEngineer = LongOrFloat::FromFloat(100.0f);
    variable.Flags.ValuesInPercent = 1;
    variable.Flags.BoundsInPercent = 1;
    variable.Flags.Store = 1;
    variable.MakeConsistent();
    for (LongOrFloat* value : {&variable.HiHi, &variable.Hi, &variable.Lo, &variable.LoLo, &variable.MinInput,
                               &variable.MaxInput, &variable.MaxShow, &variable.ValidMax, &variable.DeadBand})
        *value = LongOrFloat::FromFloat(40.0f);
    bool wide = false;
    for (auto _ : state)
    {
        wide = !wide;
        CPmFysLimPage::ChangeRange(variable, LongOrFloat::FromFloat(0.0f),
                                   LongOrFloat::FromFloat(wide ? 200.0f : 100.0f));
        benchmark::DoNotOptimize(variable.HiHi);
    }
}

// The type page of a status value of a data block: its target list holds every block of the
// stations that are devices (the project's 1,000).
void BM_StatusValueTypePage(benchmark::State& state)
{
    OpenSheet open;
    CStationSheet& sheet = *open.sheet;
    for (int s = 1; s <= sheet.GetStationCount(); ++s)
    {
        auto* device = new SysDescription(SysDescription::kBlockServer);
        device->SetKind(SysDescription::kBlockServer);
        sheet.GetStation(s)->SetDescription(device);
    }
    auto* system = new CStation;
    system->StationName = "System";
    auto* values = new SysDescription(SysDescription::kSystemValues);
    values->SetKind(SysDescription::kSystemValues);
    system->SetDescription(values);
    auto* block = new CDbs(system);
    block->BufferName = "S1";
    system->AddDbs(block);
    auto* status = new CPMaker(block);
    status->SetText(kPMakerName, "BlockRate");
    status->PMakerType = 214;
    status->Flags.PropBit = 2;
    status->Offset = 3;
    status->SetText(kDDEItemName, "Stanice09.BLOK09_099");
    block->AddVariable(status);
    sheet.m_stations.Add(system);
    sheet.OnSelectObject(status);
    sheet.SetActivePage(0);
    for (auto _ : state)
        sheet.m_pmTypePage.Refresh();
    state.counters["targets"] =
        static_cast<double>(static_cast<CComboBox*>(sheet.m_pmTypePage.GetDlgItem(4065))->GetCount());
}

BENCHMARK(BM_OpenLargeProject)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_OpenStationSheet, sorted, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_OpenStationSheet, unsorted, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyStations)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertVariable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectNextVariable)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectNextVariableNameOnly)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangeChangeInPercent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusValueTypePage)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    CLanguageLibrary language;
    BenchProgram program;
    program.beforeWindows = [](const std::string&) {
        std::setlocale(LC_NUMERIC, "C");
        SetProcessCollation("C");
    };
    // The sheet's pages come from the language library.
    program.start = [&] {
        int index = 0;
        return language.LoadLanguageLibrary("ENGLISH", &index) == 1;
    };
    return RunBenchProgram(argc, argv, program);
}
