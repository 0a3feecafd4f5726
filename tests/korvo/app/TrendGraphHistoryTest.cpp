// A trend graph through the main window's real archive retrieval over the day files an
// earlier run wrote: filled one span back at the run start, button 4 of its tool strip shows
// the span before from the same files and freezes the view, button 8 brings live data back,
// and the run stop gives the graph its variables back without rings.
#include "tests/support/RunModeFixture.h"

#include "korvo/archive/DayFile.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/objects/FullGraph.h"
#include "korvo/objects/XAxis.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/MyArrays.h"

#include "platform/base/Path.h"
#include "platform/base/Rect.h"
#include "platform/base/Time.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using korvo::test::kNoon;

class NoDocument : public DayFileDocument
{
public:
    CString GetProjectPath() const override { return ""; }
    BOOL GetPageListOption() const override { return FALSE; }
    void WritePageList(CArchive&) const override {}
    CString GetDataFilePath() const override { return ""; }
    BOOL GetCurrentRecipe(CString&, CString&) const override { return FALSE; }
};

// The day file of the part from 06:00 that an earlier run left: "Level" took each value at its
// time; the run stopped 200 seconds before noon.
void WriteEarlierRun(const std::string& folder, const std::vector<std::pair<LONGLONG, LONG>>& values)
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
    SetCurrentCycleTime(static_cast<LONG>(kNoon - 200));
    file.UpdateDayFileTimeBase();
    file.StopRun();
}

class TrendGraphHistoryTest : public korvo::test::RunModeFixture
{};

// The shown samples of curve 0 as "minutes before noon=value" at each change of value or
// validity ("-" not valid).
std::vector<std::string> Changes(const CFullGraph& graph)
{
    std::vector<std::string> changes;
    const CMyByteArray& validity = *graph.ValidityRing(0);
    const CMyDWordArray& values = *graph.ValueRing(0);
    std::string last;
    for (int k = 0; k < graph.m_sampleCount[0]; ++k)
    {
        const int position = (graph.m_ringStart[0] + k) % validity.GetSize();
        const std::string value =
            validity.GetAt(position)
                ? std::to_string(static_cast<int>(std::bit_cast<float>(values.GetAt(position))))
                : "-";
        if (value != last)
        {
            const LONGLONG t = graph.m_pXAxis->m_nBegin + static_cast<LONGLONG>(k) * graph.m_periods[0];
            changes.push_back(std::to_string((t - kNoon) / 60) + "=" + value);
            last = value;
        }
    }
    return changes;
}
} // namespace

TEST_F(TrendGraphHistoryTest, ButtonFourShowsTheSpanBeforeFromTheDayFilesAndButtonEightReturns)
{
    const std::string folder = korvo::test::NewTestFolder();
    // Values at 10:20, 11:10, 11:43:20 and 11:55; the run stopped at 11:56:40.
    WriteEarlierRun(folder, {{kNoon - 6000, 3}, {kNoon - 3000, 5}, {kNoon - 1000, 7}, {kNoon - 300, 9}});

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
    document.Content().m_scriptOptions[0] = 0;

    // An hour at one sample a minute, filled from the archive at the run start.
    auto* page = new COnePage;
    auto* item = new COneItem;
    item->m_rect = RECT{0, 0, 560, 360};
    auto* graph = new CFullGraph;
    graph->SetRect(RECT{0, 0, 540, 340});
    graph->m_span = 3600;
    graph->m_interval = 60;
    graph->m_shift = 600;
    graph->m_viewOptions = CFullGraph::kToolStrip;
    graph->m_options = CFullGraph::kHistoryAtStart;
    graph->SetVarName(1, "Level");
    graph->SetVar(1, level);
    item->AddObject(graph);
    page->AddItem(item);
    document.Content().m_pages.Add(page);

    frame->m_archiveFile = SystemPath(folder);
    frame->m_archivePageOption = 1;
    frame->m_mainOptions[CMainFrameRetrievalLink::kDatabaseHistoryOption] = 0;
    frame->OnStartStopRun();
    ASSERT_EQ(frame->m_runFlag, 1);

    // Filled from an hour back with the archived values; after the earlier run's stop (11:56:40)
    // the level has no valid value.
    EXPECT_EQ(graph->GetTimeSource(), static_cast<GraphTimeSource*>(page));
    EXPECT_EQ(graph->m_pXAxis->m_nBegin, static_cast<DWORD>(kNoon - 3600));
    EXPECT_EQ(Changes(*graph), (std::vector<std::string>{"-60=3", "-50=5", "-16=7", "-5=-"}));
    EXPECT_EQ(graph->GetVar(1), level);
    EXPECT_FALSE(graph->m_runFlags & CFullGraph::kHistoryCopies);

    // Button 4: the hour before, from the same day file, frozen.
    const CRect strip(graph->m_toolStrip);
    const int button4 = strip.left + graph->m_buttonWidth / 2;
    graph->OnClick(button4, strip.CenterPoint().y);
    graph->OnRelease(button4, strip.CenterPoint().y);
    EXPECT_TRUE(graph->m_runFlags & CFullGraph::kFrozen);
    EXPECT_TRUE(graph->m_runFlags & CFullGraph::kHistoryCopies);
    EXPECT_EQ(graph->m_pXAxis->m_nBegin, static_cast<DWORD>(kNoon - 7200));
    EXPECT_EQ(Changes(*graph), (std::vector<std::string>{"-120=-", "-100=3"}));
    EXPECT_NE(graph->GetVar(1), level);
    EXPECT_FALSE(graph->Refresh() && graph->m_pXAxis->m_nBegin != static_cast<DWORD>(kNoon - 7200));

    // Button 8: the next window reaches the present: live again on the real variable.
    const int button8 = strip.right - graph->m_buttonWidth / 2;
    graph->OnClick(button8, strip.CenterPoint().y);
    graph->OnRelease(button8, strip.CenterPoint().y);
    EXPECT_FALSE(graph->m_runFlags & (CFullGraph::kFrozen | CFullGraph::kHistoryCopies));
    EXPECT_EQ(graph->GetVar(1), level);
    EXPECT_EQ(graph->m_pXAxis->m_nBegin, static_cast<DWORD>(kNoon - 3600));
    EXPECT_EQ(Changes(*graph), (std::vector<std::string>{"-60=3", "-50=5", "-16=7", "-5=-"}));

    // The run stop: no rings, the variable and the time settings as they were.
    frame->OnStartStopRun();
    EXPECT_FALSE(graph->HasBuffers());
    EXPECT_EQ(graph->GetVar(1), level);
    EXPECT_EQ(graph->m_span, 3600u);
}
