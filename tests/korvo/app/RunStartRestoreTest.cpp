// The run start's restore from the day files that an earlier run wrote: a trend graph with
// history is reset one span back and samples the archived values as the replay passes them;
// a graph without history and every other object are only reset; the axes follow.
#include "tests/support/RunModeFixture.h"

#include "korvo/archive/DayFile.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/objects/ArchiveRetrieval.h"
#include "korvo/objects/KisRect.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include "platform/base/Path.h"
#include "platform/base/Time.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

class RunStartRestoreTest : public korvo::test::RunModeFixture
{};
} // namespace

TEST_F(RunStartRestoreTest, GraphsWithHistoryFillFromTheDayFilesOfAnEarlierRun)
{
    const std::string folder = korvo::test::NewTestFolder();
    // The earlier run's file of the part from 06:00, values at 11:10, 11:43:20 and 11:55.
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
        SetCurrentCycleTime(static_cast<LONG>(partStart + 10));
        file.StartRun(options, ArchiveRecordOptions{}, &none, nullptr);
        file.BuildArchiveLists({written.get()}, {}, 0);
        const CTime day(partStart);
        file.SetShift(CDayFile::ComposeDayFilePath(SystemPath(folder), day.GetYear(), day.GetMonth() - 1,
                                                   day.GetDay(), 2),
                      partStart, partStart + 6 * 3600, partStart + 6 * 3600);
        ASSERT_TRUE(file.StartDayFile(TRUE));
        for (const auto& [t, value] : {std::pair{kNoon - 3000, 5}, {kNoon - 1000, 7}, {kNoon - 300, 9}})
        {
            SetCurrentCycleTime(static_cast<LONG>(t));
            file.UpdateDayFileTimeBase();
            written->SetLong(value);
            file.BeginChangeBlock();
            file.RecordValue(*written, FALSE, FALSE, 0, FALSE, TRUE);
            file.EndChangeBlock();
        }
        SetCurrentCycleTime(static_cast<LONG>(kNoon - 200));
        file.UpdateDayFileTimeBase();
        file.StopRun();
    }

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
    frame->OnStartStopRun();
}
