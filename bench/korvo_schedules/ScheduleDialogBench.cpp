// The scheduling dialog on its hot paths, offscreen, over 10,000 items on 2,000 variables:
// refilling the item list (beside the tree's own FillList into a sink that only counts), and
// one in-place edit with automatic apply (the rights check and copy into the program's
// schedules, and the schedule file written). And the test run of one day at a 1-s step over
// the demo's schedules through the test dialog (beside the bare Describe loop of the same
// seconds). Goals: refill 300 ms, edit 100 ms, test run 1 s.
#include "korvo/events/PMakerCalendarDlg.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMCalTimeContext.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/util/LanguageLibrary.h"
#include "korvo/util/LocaleFormats.h"

#include "lang/Resource.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"

#include "bench/support/BenchMain.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kVariables = 2000;
constexpr int kItemsPerVariable = 5;
std::string g_folder;

class Variables : public CProjectDocumentState::VariableIndex
{
public:
    explicit Variables(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            auto variable = std::make_unique<CPMaker>();
            const std::string name = "VAR" + std::to_string(i);
            variable->SetText(kPMakerName, name.c_str());
            variable->SetText(kTextComment, ("Variable " + std::to_string(i)).c_str());
            variable->Flags.SoftSchedulAllowed = 1;
            m_byName.emplace(name, variable.get());
            m_index.Add(variable.get());
            m_variables.push_back(std::move(variable));
        }
        m_index.Sort();
        GetProjectDocumentState().m_pVariables = this;
    }
    ~Variables() override { GetProjectDocumentState().m_pVariables = nullptr; }

    CPMaker* FindPMakerByName(const char* name) override
    {
        auto found = m_byName.find(name);
        return found == m_byName.end() ? nullptr : found->second;
    }

    CPSortObArray m_index;

private:
    std::vector<std::unique_ptr<CPMaker>> m_variables;
    std::unordered_map<std::string, CPMaker*> m_byName;
};

void Parse(CPMCalDate& rule, const char* text)
{
    CString typed(text);
    if (!rule.Parse(typed))
        std::fprintf(stderr, "rule text refused: %s\n", text);
}

// Five items per variable, sets and lists of daily and hourly windows.
void Fill()
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    schedules.DeleteAll();
    for (int variable = 0; variable < kVariables; ++variable)
        for (int i = 0; i < kItemsPerVariable; ++i)
        {
            auto* item = new CPMCalendarItem;
            item->m_pName = schedules.Names().AddName(("VAR" + std::to_string(variable)).c_str());
            item->m_nType = i % 3 == 2 ? CPMCalendarItem::kOnce : CPMCalendarItem::kPeriodic;
            item->SetBeginFlagsFromType();
            Parse(item->m_window.m_begin, i < 2 ? "6:00:00" : "0:00:00");
            Parse(item->m_window.m_repeat, i < 4 ? "1 0:00:00" : "1:00:00");
            Parse(*item, item->m_nType == CPMCalendarItem::kOnce ? "0:30:00" : "0:05:00");
            item->SetValuesFromText(i % 2 == 0 ? "1/2/3/4" : "7.5");
            item->m_bEnable = 1;
            schedules.AddItem(item);
        }
}

// The schedule file as the project stores it, into the run's folder.
class FileOwner : public CPMakerCalendarDlg::Owner
{
public:
    BOOL SaveScheduleFile() override
    {
        CFile file;
        if (!file.Open(SystemPath(g_folder + "/bench.KTD"), CFile::modeCreate | CFile::modeWrite))
            return FALSE;
        CArchive ar(&file, CArchive::store);
        WriteScheduleFileHeader(ar);
        SerializePMCalendars(ar, CPMCalendarItemSetArray::kAllHardness);
        ar.Close();
        file.Close();
        return TRUE;
    }
    CString GetProjectFolder() override { return SystemPath(g_folder); }
};

// The dialog shown over the filled schedules.
struct DialogStage
{
    Variables variables{kVariables};
    FileOwner owner;
    std::unique_ptr<CPMakerCalendarDlg> dialog;

    DialogStage()
    {
        GetMainFrameState().m_accessLevel = 0;
        Fill();
        dialog =
            std::make_unique<CPMakerCalendarDlg>(&variables.m_index, &variables.m_index, nullptr, &owner);
        dialog->ShowDialog();
    }
    ~DialogStage()
    {
        dialog.reset();
        GetPMCalendars().DeleteAll();
    }
};

class CountingSink : public PMCalendarRowSink
{
public:
    void InsertItemRow(CPMCalendarItem* item, int) override { count += item ? 1 : 0; }
    long count = 0;
};

void RefillList(benchmark::State& state)
{
    DialogStage stage;
    for (auto _ : state)
        stage.dialog->RefreshItemList();
    state.counters["rows"] = stage.dialog->m_items.CListCtrl::GetItemCount();
}
BENCHMARK(RefillList)->Unit(benchmark::kMillisecond);

void FillListCountingSink(benchmark::State& state)
{
    Variables variables(kVariables);
    Fill();
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    CountingSink sink;
    for (auto _ : state)
    {
        for (int i = 0; i < schedules.GetNodeCount(); ++i)
            schedules.GetNode(i)->FillList(sink);
        benchmark::DoNotOptimize(sink.count);
    }
    GetPMCalendars().DeleteAll();
}
BENCHMARK(FillListCountingSink)->Unit(benchmark::kMillisecond);

// One cell typed and taken: the working copy changes, automatic apply copies it into the
// program's schedules through the rights check and writes the schedule file.
void EditWithAutomaticApply(benchmark::State& state)
{
    DialogStage stage;
    const char* const values[] = {"1/2/3/4", "5/6/7/8"};
    int turn = 0;
    for (auto _ : state)
    {
        if (!stage.dialog->m_items.SetCellText(0, 11, values[turn ^= 1], 0))
            state.SkipWithError("the edit was refused");
    }
}
BENCHMARK(EditWithAutomaticApply)->Unit(benchmark::kMillisecond);

// The demo's schedules: the set point every quarter of an hour (two values), a disabled once
// item of the set point, a disabled hourly item of the valve.
void DemoSchedules()
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    schedules.DeleteAll();
    auto* item = new CPMCalendarItem;
    item->m_pName = schedules.Names().AddName("SP_INFLOW");
    item->m_nHardness = CPMCalendarItem::kHardnessValues;
    item->SetBeginFlagsFromType();
    Parse(*item, "0:15:00");
    item->SetValuesFromText("36/20");
    item->m_bEnable = 1;
    schedules.AddItem(item);
    auto* once = new CPMCalendarItem;
    once->m_pName = item->m_pName;
    once->m_nType = CPMCalendarItem::kOnce;
    once->SetBeginFlagsFromType();
    Parse(*once, "0:07:00");
    once->SetValuesFromText("25");
    schedules.AddItem(once);
    auto* valve = new CPMCalendarItem;
    valve->m_pName = schedules.Names().AddName("VALVE");
    valve->SetBeginFlagsFromType();
    Parse(*valve, "1:00:00");
    valve->SetValuesFromText("1");
    schedules.AddItem(valve);
}

void TestRunOfADay(benchmark::State& state)
{
    DemoSchedules();
    CWnd owner;
    owner.CreateEx(0, nullptr, "bench", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr);
    // The span the dialog offers first: a day from the current hour.
    CPMakerCalendarTestDlg dialog(&owner);
    dialog.m_nStep = 1;
    dialog.Create(IDD_SCHEDULE_TEST, &owner);
    for (auto _ : state)
    {
        if (!dialog.RunTest(CPMakerCalendarTestDlg::kToBox))
            state.SkipWithError("the test run did not run");
    }
    dialog.DestroyWindow();
    owner.DestroyWindow();
    GetPMCalendars().DeleteAll();
}
BENCHMARK(TestRunOfADay)->Unit(benchmark::kMillisecond);

void DescribeLoopOfADay(benchmark::State& state)
{
    DemoSchedules();
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    const LONGLONG from = CTime(2024, 3, 1, 0, 0, 0).GetTime();
    for (auto _ : state)
    {
        CString text;
        for (LONGLONG t = from; t < from + 86400; ++t)
        {
            const CPMCalTimeContext context(t);
            for (int i = 0; i < schedules.GetNodeCount(); ++i)
                schedules.GetNode(i)->Describe(context, text);
        }
        benchmark::DoNotOptimize(text);
    }
    GetPMCalendars().DeleteAll();
}
BENCHMARK(DescribeLoopOfADay)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    CLanguageLibrary language;
    BenchProgram program;
    program.beforeWindows = [&](const std::string& folder) {
        g_folder = folder;
        BuildLocaleFormats();
    };
    program.start = [&] {
        int index = 0;
        if (language.LoadLanguageLibrary("ENGLISH", &index) != 1)
            return false;
        // No question may wait for an answer.
        SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });
        return true;
    };
    program.end = [] { SetMessageBoxHook({}); };
    return RunBenchProgram(argc, argv, program);
}
