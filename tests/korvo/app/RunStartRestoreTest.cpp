// The run start's restore from the day files that an earlier run wrote: a trend graph with
// history is reset one span back and samples the archived values as the replay passes them;
// a graph without history and every other object are only reset; the axes follow.
#include "tests/support/RunModeFixture.h"

#include "korvo/archive/DayFile.h"
#include "korvo/model/MathPM.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/objects/ArchiveRetrieval.h"
#include "korvo/objects/KisRect.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include "engine/evalcore/MathDLLs.h"
#include "engine/evalcore/OperSetBase.h"

#include "platform/base/Path.h"
#include "platform/base/Time.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <utime.h>

namespace
{
using korvo::test::kNoon;

// A trend graph as the restore sees it: a history option, a span, and its samples of one
// variable ("-" for an invalid value).
class HistoryGraph : public CKisRect, public ArchiveHistoryGraph
{
public:
    HistoryGraph(CPMaker*& watched, LONG span) : m_watched(watched), m_span(span) {}
    BOOL IsTrendGraph() override { return TRUE; }
    void ResetRuntimeState(COnePage*) override
    {
        m_resetAt = GetCurrentCycleTime();
        m_last = m_resetAt;
    }
    void UpdateAxisRange() override { ++m_axisUpdates; }
    BOOL HasHistoryOption() override { return m_span > 0; }
    LONG GetHistorySpan() override { return m_span; }
    LONG GetLastSampleTime() override { return m_last; }
    LONG GetSampleLag() override { return 0; }
    LONG GetSampleInterval() override { return 600; }
    void TakeSample() override
    {
        const bool valid = m_watched->GetQuality() == CPMaker::kQualityGood;
        m_samples.push_back(std::to_string(m_last - kNoon) + "=" +
                            (valid ? std::to_string(m_watched->GetLong()) : "-"));
        m_last += 600;
    }

    CPMaker*& m_watched;
    LONG m_span;
    LONG m_resetAt = 0;
    LONG m_last = 0;
    int m_axisUpdates = 0;
    std::vector<std::string> m_samples;
};

class NoDocument : public DayFileDocument
{
public:
    CString GetProjectPath() const override { return ""; }
    BOOL GetPageListOption() const override { return FALSE; }
    void WritePageList(CArchive&) const override {}
    CString GetDataFilePath() const override { return ""; }
    BOOL GetCurrentRecipe(CString&, CString&) const override { return FALSE; }
};

// Writes the day file an earlier run left in the part from 06:00: the run started at `from`
// (by default ten seconds into the part), "Level" (a whole number) took each value at its time,
// and the run stopped at `to`.
void WriteEarlierRun(const std::string& folder, const std::vector<std::pair<LONGLONG, LONG>>& values,
                     LONGLONG from = 0, LONGLONG to = kNoon - 200)
{
    auto written = std::make_unique<CPMaker>();
    written->SetText(kPMakerName, "Level");
    written->PMakerType = 0x81;
    written->Flags.Store = 1;
    written->SetArchive(new CPMArchSimple);
    written->PrepareForRun(FALSE, {});
    written->SetStoredQuality(CPMaker::kQualityGood);
    NoDocument none;
    CDayFile file;
    DayFileRunOptions options;
    options.dayFile = TRUE;
    const LONGLONG partStart = kNoon - 6 * 3600;
    SetCurrentCycleTime(static_cast<LONG>(from ? from : partStart + 10));
    file.StartRun(options, ArchiveRecordOptions{}, &none, nullptr);
    file.BuildArchiveLists({written.get()}, {}, 0);
    const CTime day(partStart);
    file.SetShift(
        CDayFile::ComposeDayFilePath(SystemPath(folder), day.GetYear(), day.GetMonth() - 1, day.GetDay(), 2),
        partStart, partStart + 6 * 3600, partStart + 6 * 3600);
    ASSERT_TRUE(file.StartDayFile(TRUE));
    for (const auto& [t, value] : values)
    {
        SetCurrentCycleTime(static_cast<LONG>(t));
        file.UpdateDayFileTimeBase();
        written->SetLong(value);
        file.BeginChangeBlock();
        file.RecordValue(*written, FALSE, FALSE, 0, FALSE, TRUE);
        file.EndChangeBlock();
    }
    SetCurrentCycleTime(static_cast<LONG>(to));
    file.UpdateDayFileTimeBase();
    file.StopRun();
}

class RunStartRestoreTest : public korvo::test::RunModeFixture
{};

// With the program's script packages, as the scripts of a project use them.
class ScriptedRestoreTest : public RunStartRestoreTest
{
protected:
    void SetUp() override
    {
        RunStartRestoreTest::SetUp();
        for (const char* name : {"/libnumset.so", "/libtransp.so"})
            m_packages.ReadMathDLL(SystemPath(std::string(KORVO_BIN_DIR) + name));
        for (int i = 0; i < m_packages.m_aOperSets.GetSize(); ++i)
        {
            CMathObject* set = m_packages.m_aOperSets.GetAt(i);
            if (std::string(set->GetRuntimeClass()->m_lpszClassName) == "COperSetLF")
                GetMathPM().SetOperatorSet(static_cast<COperSetBase*>(set));
        }
        ASSERT_NE(GetMathPM().GetOperatorSet(), nullptr);
    }
    void TearDown() override
    {
        GetMathPM().Reset();
        RunStartRestoreTest::TearDown();
        m_packages.ExitMathInstance();
    }

    CMathDLLs m_packages;
};
} // namespace

TEST_F(RunStartRestoreTest, GraphsWithHistoryFillFromTheDayFilesOfAnEarlierRun)
{
    const std::string folder = korvo::test::NewTestFolder();
    // The earlier run's file of the part from 06:00, values at 11:10, 11:43:20 and 11:55.
    WriteEarlierRun(folder, {{kNoon - 3000, 5}, {kNoon - 1000, 7}, {kNoon - 300, 9}});

    auto* station = new CStation;
    station->StationName = "PLANT";
    station->GetDescription()->SetKind(SysDescription::kProcessMemory);
    station->GetDescription()->SetName("_Memory");
    document.Content().m_stations.Add(station);
    auto* block = new CDbs;
    block->BufferName = "VALUES";
    station->AddDbs(block);
    auto* level = new CPMaker;
    level->PMakerType = 0x81;
    level->Flags.ConstType = kValueLong;
    level->Flags.Dearch = 1;
    level->SetText(kPMakerName, "Level");
    block->AddVariable(level);
    document.RebuildPMakerList();
    document.UpdatePMakerIndexes();
    document.Content().m_scriptOptions[0] = 0; // no replay through the scripts

    CPMaker* watched = level;
    auto* page = new COnePage;
    auto* item = new COneItem;
    auto* history = new HistoryGraph(watched, 3600);
    auto* live = new HistoryGraph(watched, 0);
    item->AddObject(history);
    item->AddObject(live);
    page->AddItem(item);
    document.Content().m_pages.Add(page);
    // The run-start bit of the items goes, apart from a template page's.
    item->m_nRunFlags = COneItem::kRunStartCleared | COneItem::kDynamic;
    auto* templatePage = new COnePage;
    templatePage->m_nFlags |= COnePage::kTemplate;
    auto* templateItem = new COneItem;
    templateItem->m_nRunFlags = COneItem::kRunStartCleared;
    templatePage->AddItem(templateItem);
    document.Content().m_pages.Add(templatePage);

    frame->m_archiveFile = SystemPath(folder);
    frame->m_archivePageOption = 1;
    frame->m_mainOptions[CMainFrameRetrievalLink::kDatabaseHistoryOption] = 0;
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 1);

    EXPECT_EQ(history->m_resetAt, kNoon - 3600);
    EXPECT_EQ(live->m_resetAt, kNoon);
    EXPECT_EQ(history->m_samples,
              (std::vector<std::string>{"-3600=-", "-3000=5", "-2400=5", "-1800=5", "-1200=5", "-600=7"}));
    EXPECT_TRUE(live->m_samples.empty());
    EXPECT_EQ(history->m_axisUpdates, 1);
    EXPECT_EQ(live->m_axisUpdates, 1);
    EXPECT_EQ(page->m_runObjects.GetSize(), 1);
    EXPECT_EQ(item->m_nRunFlags, COneItem::kDynamic);
    EXPECT_EQ(templateItem->m_nRunFlags, COneItem::kRunStartCleared);
    frame->OnStartStopRun();
}

// The replay with scripts: the project's script runs on the archived values second by second
// from the hour's start, at the first second of every stretch between two records and at every
// tenth second; it reads the replayed time from the system values, and only its first run sees
// the run start.
TEST_F(ScriptedRestoreTest, TheScriptsRunOnTheReplayedValuesFromTheStartOfTheHour)
{
    const std::string folder = korvo::test::NewTestFolder();
    // The earlier run from 11:09:00 to 11:12:00: 11:10:00 5, 11:10:35 6, 11:11:00 8.
    WriteEarlierRun(folder, {{kNoon - 3000, 5}, {kNoon - 2965, 6}, {kNoon - 2940, 8}}, kNoon - 3060,
                    kNoon - 2880);

    auto* system = new CStation;
    system->StationName = "SYSTEM";
    system->SetDescription(new SysDescription(SysDescription::kSystemValues));
    document.Content().m_stations.Add(system);
    auto* clockBlock = new CDbs;
    clockBlock->BufferName = "CLOCK";
    system->AddDbs(clockBlock);
    const auto systemValue = [&](const char* name, BYTE code) {
        auto* variable = new CPMaker;
        variable->PMakerType = code;
        variable->Flags.ConstType = kValueLong;
        variable->SetText(kPMakerName, name);
        clockBlock->AddVariable(variable);
    };
    systemValue("Now", 254);
    systemValue("Starting", 224);

    auto* station = new CStation;
    station->StationName = "PLANT";
    station->GetDescription()->SetKind(SysDescription::kProcessMemory);
    station->GetDescription()->SetName("_Memory");
    document.Content().m_stations.Add(station);
    auto* block = new CDbs;
    block->BufferName = "VALUES";
    station->AddDbs(block);
    const auto variable = [&](const char* name) {
        auto* made = new CPMaker;
        made->PMakerType = 0x81;
        made->Flags.ConstType = kValueLong;
        made->SetText(kPMakerName, name);
        block->AddVariable(made);
        return made;
    };
    CPMaker* level = variable("Level");
    level->Flags.Dearch = 1;
    level->SetLong(1);
    level->SendValue(CPMaker::kQualityGood);
    CPMaker* runs = variable("Runs");
    CPMaker* sum = variable("Sum");
    CPMaker* blind = variable("Blind");
    CPMaker* starts = variable("Starts");
    CPMaker* first = variable("First");
    CPMaker* last = variable("Last");
    for (CPMaker* counter : {runs, sum, blind, starts, first, last})
    {
        counter->SetLong(0);
        counter->SendValue(CPMaker::kQualityGood);
    }
    document.RebuildPMakerList();
    document.UpdatePMakerIndexes();
    for (BOOL& changed : frame->m_configChanged)
        changed = TRUE;
    document.Content().m_scriptText = "Runs = Runs + 1;\n"
                                      "if (isvalid(Level)) Sum = Sum + Level;\n"
                                      "if (!isvalid(Level)) Blind = Blind + 1;\n"
                                      "Starts = Starts + Starting;\n"
                                      "First = First + (Starting * Now);\n"
                                      "Last = Now;\n";
    document.Content().m_scriptOptions[0] = 1;    // replay through the scripts
    document.Content().m_scriptOptions[2] = 3600; // the last hour
    document.Content().m_scriptOptions[3] = 10;   // every tenth second
    document.Content().m_scriptOptions[4] = 2;    // from a full hour

    frame->m_archiveFile = SystemPath(folder);
    frame->m_archivePageOption = 1;
    frame->CMainFrameState::m_longOptions[CMainFrameRetrievalLink::kDatabaseHistoryOption] = 0;
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 1) << frame->m_scriptErrorText.GetString();

    // 11:00:00 to 11:08:50 on the live value 1 (54 runs); from the earlier run's start at
    // 11:09:00 to 11:09:50 without a value (6 runs); 11:10:00 to 11:10:30 on 5 (4 runs); 11:10:35
    // (the stretch's first second), 11:10:40 and 11:10:50 on 6 (3 runs); 11:11:00 to 11:11:50 on
    // 8 (6 runs), up to the earlier run's stop. Nothing stretches beyond the last record.
    EXPECT_EQ(runs->GetLong(), 54 + 6 + 4 + 3 + 6);
    EXPECT_EQ(sum->GetLong(), 54 * 1 + 4 * 5 + 3 * 6 + 6 * 8);
    EXPECT_EQ(blind->GetLong(), 6);
    EXPECT_EQ(first->GetLong(), kNoon - 3600);
    EXPECT_EQ(last->GetLong(), kNoon - 2890);
    EXPECT_EQ(starts->GetLong(), 1);
    // The replay left the last value.
    EXPECT_EQ(level->GetLong(), 8);
    frame->OnStartStopRun();
}

// The data file is read after the read-back: a value the archive holds from a record later than
// the file was written stays; the file's value wins when it was written with or after that record.
TEST_F(RunStartRestoreTest, TheNewerOfTheArchivedValueAndTheDataFileWins)
{
    const std::string folder = korvo::test::NewTestFolder();
    WriteEarlierRun(folder, {{kNoon - 3000, 5}, {kNoon - 1000, 7}, {kNoon - 300, 9}});

    auto* station = new CStation;
    station->StationName = "PLANT";
    station->GetDescription()->SetKind(SysDescription::kProcessMemory);
    station->GetDescription()->SetName("_Memory");
    document.Content().m_stations.Add(station);
    auto* block = new CDbs;
    block->BufferName = "VALUES";
    station->AddDbs(block);
    auto* level = new CPMaker;
    level->PMakerType = 0x81;
    level->Flags.ConstType = kValueLong;
    level->Flags.Dearch = 1;
    level->Flags.SendToSys = 1;
    level->SetText(kPMakerName, "Level");
    block->AddVariable(level);
    document.RebuildPMakerList();
    document.UpdatePMakerIndexes();
    document.Content().m_scriptOptions[0] = 0;
    // A graph with history makes the run start read the archive back.
    CPMaker* watched = level;
    auto* page = new COnePage;
    auto* item = new COneItem;
    item->AddObject(new HistoryGraph(watched, 3600));
    page->AddItem(item);
    document.Content().m_pages.Add(page);

    const std::string dataFile = folder + "/Values.KDF";
    document.Content().m_dataFilePath = SystemPath(dataFile);
    level->SetLong(42);
    ASSERT_TRUE(GetProjectFiles().WriteDataFile(document));
    services.readRealDataFile = true;
    frame->m_archiveFile = SystemPath(folder);
    frame->m_archivePageOption = 1;
    frame->m_mainOptions[CMainFrameRetrievalLink::kDatabaseHistoryOption] = 0;

    struct Case
    {
        const char* name;
        LONGLONG written; // 0: no data file
        LONG value;
    };
    const Case cases[] = {
        {"written before the last record", kNoon - 2000, 9},
        {"written with the last record", kNoon - 300, 42},
        {"written after the earlier run", kNoon - 100, 42},
        {"no data file", 0, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.written)
        {
            const utimbuf times{static_cast<time_t>(c.written), static_cast<time_t>(c.written)};
            ASSERT_EQ(utime(dataFile.c_str(), &times), 0);
        }
        else
        {
            std::filesystem::remove(dataFile);
        }
        level->SetLong(0);
        frame->OnStartStopRun();
        ASSERT_EQ(frame->m_runFlag, 1);
        EXPECT_EQ(level->GetLong(), c.value);
        EXPECT_EQ(frame->m_dataFileMissing != FALSE, c.written == 0);
        frame->OnStartStopRun();
        ASSERT_EQ(frame->m_runFlag, 0);
    }
}
