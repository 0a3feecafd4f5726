// The run cycle on the injectable clock: the order of its states, the slice's deadline, the
// catch-up by the scripts' time step, the blink and disk timers, cycles within one second,
// the flush and day-change timers, and the redraw region's simplification.
#include "korvo/app/MainFrame.h"

#include "korvo/app/detail/MainFrameProjectLink.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/project/ProjectContent.h"
#include "tests/support/RunModeFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using korvo::test::kNoon;

class RunCycleTest : public korvo::test::RunModeFixture
{};
} // namespace

TEST_F(RunCycleTest, TheStatesRunInTheirOrderOnePerSliceAndOnlyTheScanSleeps)
{
    const struct
    {
        int graphWindows;
        BOOL valueArchiving;
        BOOL fileArchiving;
        std::vector<LONG> states;
    } cases[] = {
        {0, FALSE, FALSE, {0, 1, 2}},   {1, FALSE, FALSE, {0, 1, 4, 2}},     {0, TRUE, FALSE, {0, 1, 2, 3}},
        {0, FALSE, TRUE, {0, 1, 2, 6}}, {1, TRUE, TRUE, {0, 1, 4, 2, 3, 6}},
    };
    Arm();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.graphWindows << c.valueArchiving << c.fileArchiving);
        services.graphWindows = c.graphWindows;
        frame->m_valueArchiving = c.valueArchiving;
        frame->m_fileArchiving = c.fileArchiving;
        clock.Advance(1000);
        services.sleeps.clear();
        EXPECT_EQ(Cycle(), c.states);
        // The pause follows the slices that end in the scan state: the last one.
        EXPECT_EQ(services.sleeps, std::vector<DWORD>{20});
    }
}

TEST_F(RunCycleTest, NothingRunsOutsideRunModeOrWhileStoppingAndTheFirstSliceConnects)
{
    Arm();
    frame->m_stopping = TRUE;
    Slice();
    EXPECT_EQ(frame->m_runCycleState, CMainFrame::kCycleScan);
    EXPECT_EQ(frame->m_cycleCounter, -1);
    EXPECT_EQ(services.sleeps.size(), 1u);
    frame->m_stopping = FALSE;
    frame->m_serverConnectPending = 1;
    Slice();
    EXPECT_EQ(frame->m_serverConnectPending, 0);
    EXPECT_EQ(frame->m_cycleCounter, -1); // the connecting slice does nothing else
    EXPECT_EQ(services.calls.front(), "DDE server Korvo/Parameter");
    Slice();
    EXPECT_EQ(frame->m_cycleCounter, 0);
    EXPECT_EQ(GetCycleCounter(), 0);
}

TEST_F(RunCycleTest, APassedDeadlineDoesNoUnitAndTheNextSliceResumesOnTheSameUnit)
{
    Arm();
    services.graphWindows = 1;
    services.graphSteps = 5;
    // Each drawing step takes 30 ms: a 50 ms slice draws two, the deadline being tested
    // before every step (so it overruns by one step at most).
    services.onDrawStep = [this] { clock.Advance(30); };
    Slice(); // scan
    Slice(); // redraw
    ASSERT_EQ(frame->m_runCycleState, CMainFrame::kCycleGraphs);
    Slice();
    EXPECT_EQ(services.drawnSteps, (std::vector<int>{0, 1}));
    EXPECT_EQ(frame->m_graphStep, 2);
    Slice();
    EXPECT_EQ(services.drawnSteps, (std::vector<int>{0, 1, 2, 3}));
    // A slice of no length does no unit at all.
    frame->m_sliceMs = 0;
    Slice();
    EXPECT_EQ(services.drawnSteps.size(), 4u);
    EXPECT_EQ(frame->m_runCycleState, CMainFrame::kCycleGraphs);
    frame->m_sliceMs = 50;
    Slice();
    EXPECT_EQ(services.drawnSteps, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(frame->m_runCycleState, CMainFrame::kCycleEvents);
}

TEST_F(RunCycleTest, ARunTimeBehindTheClockCatchesUpByTheScriptsTimeStep)
{
    Arm();
    frame->m_scriptTimeStep = 10;
    SetWallClock(kNoon);
    Cycle();
    ASSERT_EQ(frame->m_runSecond, kNoon);
    ASSERT_FALSE(frame->m_catchingUp);
    const int diskChecks = services.diskChecks;
    // The program was blocked: the clock is 35 s ahead.
    SetWallClock(kNoon + 35, 250);
    const BOOL phase = frame->m_blinkPhase;
    for (DWORD expected : {10u, 20u, 30u})
    {
        SCOPED_TRACE(expected);
        clock.Advance(1500); // blink would be due
        frame->m_nextDiskCheck = 0;
        SetWallClock(kNoon + 35, 250);
        Cycle();
        EXPECT_EQ(frame->m_runSecond, kNoon + expected);
        EXPECT_TRUE(frame->m_catchingUp);
        EXPECT_EQ(frame->m_runMilliseconds, (kNoon + expected) * 1000LL);
        EXPECT_EQ(frame->m_blinkPhase, phase);
        EXPECT_EQ(services.diskChecks, diskChecks);
    }
    Cycle();
    EXPECT_FALSE(frame->m_catchingUp);
    EXPECT_EQ(frame->m_runSecond, kNoon + 35);
    EXPECT_EQ(frame->m_runMsPart, 250);
    EXPECT_EQ(GetCurrentCycleTime(), kNoon + 35);
}

TEST_F(RunCycleTest, TwoCyclesInOneSecondCountAndTheWholeSecondDatabaseArchivesOnce)
{
    Arm();
    frame->m_valueArchiving = TRUE;
    frame->m_databaseOption = TRUE;
    SetWallClock(kNoon, 100);
    Cycle();
    EXPECT_EQ(frame->m_cyclesInSecond, 1);
    const double stamp = frame->m_cycleStamp;
    EXPECT_EQ(stamp, kNoon * 1000.0 + 1);
    EXPECT_EQ(dayFile.changeBlocks, 1);
    SetWallClock(kNoon, 600);
    Cycle();
    EXPECT_EQ(frame->m_cyclesInSecond, 2);
    EXPECT_EQ(frame->m_cycleStamp, stamp + 1);
    EXPECT_EQ(dayFile.changeBlocks, 1);
    // With millisecond time stamps (or the day file alone) every cycle archives.
    frame->m_databaseMillisecondTimes = TRUE;
    Cycle();
    EXPECT_EQ(dayFile.changeBlocks, 2);
    SetWallClock(kNoon + 1);
    Cycle();
    EXPECT_EQ(frame->m_cyclesInSecond, 1);
}

TEST_F(RunCycleTest, BlinkTogglesAtMostOnceASecondAndTheDiskIsCheckedEveryFiveMinutes)
{
    Arm();
    frame->m_diskThreshold[0] = 500;
    frame->m_diskThreshold[2] = 50;
    services.freeMegabytes = 100;
    frame->m_dayFileActive = TRUE;
    SetWallClock(kNoon);
    Cycle();
    EXPECT_EQ(services.diskChecks, 1);
    EXPECT_EQ(frame->m_diskLow[0], 1);
    EXPECT_EQ(frame->m_diskBelowFirstLimit, 1);
    EXPECT_EQ(frame->m_diskLow[2], 0);
    EXPECT_EQ(frame->m_nextDiskCheck, kNoon + 300);
    const BOOL phase = frame->m_blinkPhase;
    clock.Advance(400);
    Cycle();
    EXPECT_FALSE(frame->m_blinkTick);
    EXPECT_EQ(frame->m_blinkPhase, phase);
    clock.Advance(700);
    Cycle();
    EXPECT_TRUE(frame->m_blinkTick);
    EXPECT_NE(frame->m_blinkPhase, phase);
    // Below the third threshold the day file stops, with its log line.
    services.freeMegabytes = 10;
    SetWallClock(kNoon + 299);
    Cycle();
    EXPECT_EQ(services.diskChecks, 1);
    SetWallClock(kNoon + 301);
    Cycle();
    EXPECT_EQ(services.diskChecks, 2);
    EXPECT_EQ(frame->m_diskLow[2], 1);
    EXPECT_FALSE(frame->m_dayFileActive);
    EXPECT_EQ(frame->m_nextDiskCheck, kNoon + 600);
}

TEST_F(RunCycleTest, TheFileArchiveFlushTimeLiesThirtySecondsPastAMinute)
{
    EXPECT_EQ(CMainFrame::NextEndFlushAfter(kNoon + 10), kNoon + 30);
    EXPECT_EQ(CMainFrame::NextEndFlushAfter(kNoon + 30), kNoon + 90);
    EXPECT_EQ(CMainFrame::NextEndFlushAfter(kNoon + 89), kNoon + 90);
    Arm();
    frame->m_fileArchiving = TRUE;
    SetWallClock(kNoon + 10);
    frame->m_nextEndFlush = kNoon + 30;
    Cycle();
    EXPECT_EQ(dayFile.fileArchiveFlushes, 0);
    EXPECT_EQ(frame->m_nextEndFlush, kNoon + 30);
    SetWallClock(kNoon + 30);
    Cycle();
    EXPECT_EQ(dayFile.fileArchiveFlushes, 1);
    EXPECT_EQ(frame->m_nextEndFlush, kNoon + 90);
}

TEST_F(RunCycleTest, AFailedDayChangeIsRetriedAtTheNextMultipleOfFiveMinutes)
{
    Arm();
    frame->m_valueArchiving = TRUE;
    frame->m_dayFileOption = TRUE;
    const LONGLONG midnight = kNoon + 12 * 3600;
    frame->m_dayEnd = static_cast<DWORD>(midnight);
    SetWallClock(midnight + 10);
    Cycle();
    EXPECT_EQ(dayFile.findTimes, std::vector<LONG>{static_cast<LONG>(midnight + 10)});
    EXPECT_EQ(frame->m_dayFileFailed, 1);
    EXPECT_EQ(frame->m_dayFileRetry, midnight + 300);
    for (LONGLONG t : {midnight + 20, midnight + 200, midnight + 300})
    {
        SetWallClock(t);
        Cycle();
    }
    EXPECT_EQ(dayFile.findTimes.size(), 1u);
    dayFile.dayFileFound = TRUE;
    dayFile.foundDayEnd = static_cast<DWORD>(midnight + 86400);
    SetWallClock(midnight + 301);
    Cycle();
    ASSERT_EQ(dayFile.findTimes.size(), 2u);
    EXPECT_EQ(frame->m_dayFileFailed, 0);
    EXPECT_EQ(frame->m_dayEnd, midnight + 86400);
    ASSERT_EQ(dayFile.opened.size(), 1u);
    EXPECT_NE(dayFile.opened[0].find("20261214.1"), std::string::npos);
}

TEST_F(RunCycleTest, TheRedrawRegionBecomesItsBoundingBoxAfterFiftyJoins)
{
    CMainFrame::RedrawGeometry geometry;
    geometry.offscreen = TRUE;
    geometry.visible = RECT{0, 0, 2000, 2000};
    frame->m_regionFresh = TRUE;
    frame->m_regionBatch = 0;
    // 51 small squares far apart, then a 52nd.
    for (int i = 0; i < 51; ++i)
        frame->JoinRedrawRect(RECT{i * 20, i * 20, i * 20 + 2, i * 20 + 2}, geometry);
    EXPECT_FALSE(frame->m_redrawRegion.PtInRegion(5, 5)); // still the joined squares
    EXPECT_EQ(frame->m_regionBatch, 51);
    frame->JoinRedrawRect(RECT{1500, 10, 1510, 20}, geometry);
    // The first 51 became their bounding box, joined with the 52nd.
    EXPECT_TRUE(frame->m_redrawRegion.PtInRegion(5, 5));
    EXPECT_TRUE(frame->m_redrawRegion.PtInRegion(1001, 1001));
    EXPECT_TRUE(frame->m_redrawRegion.PtInRegion(1505, 15));
    EXPECT_FALSE(frame->m_redrawRegion.PtInRegion(1505, 500));
    EXPECT_EQ(frame->m_regionBatch, 1);
    EXPECT_EQ(frame->m_regionCount, 52);
    // A rectangle outside the visible part does not join.
    frame->JoinRedrawRect(RECT{3000, 3000, 3010, 3010}, geometry);
    EXPECT_EQ(frame->m_regionCount, 52);
}

TEST_F(RunCycleTest, ASliceEnteredWhileOneRunsReturnsAtOnce)
{
    Arm();
    services.graphWindows = 1;
    services.graphSteps = 3;
    int nested = 0;
    services.onDrawStep = [&] {
        // A pump inside a unit of work.
        ++nested;
        const LONG state = frame->m_runCycleState;
        const int step = frame->m_graphStep;
        frame->OnRunCycle();
        EXPECT_EQ(frame->m_runCycleState, state);
        EXPECT_EQ(frame->m_graphStep, step);
    };
    Slice();
    Slice();
    Slice();
    EXPECT_EQ(nested, 3);
    EXPECT_EQ(services.drawnSteps, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(frame->m_runCycleState, CMainFrame::kCycleEvents);
}

TEST_F(RunCycleTest, TheArchivePassRecordsTheDataFileReadsAndWritesOnce)
{
    Arm();
    frame->m_valueArchiving = TRUE;
    frame->m_dayFileOption = TRUE;
    CMainFrameProjectLink link(*frame);
    link.NoteDataFileTransfer(FALSE);
    link.NoteDataFileTransfer(TRUE);
    SetWallClock(kNoon);
    Cycle();
    EXPECT_EQ(dayFile.dataFileEvents, (std::vector<BOOL>{FALSE, TRUE}));
    SetWallClock(kNoon + 1);
    Cycle();
    EXPECT_EQ(dayFile.dataFileEvents.size(), 2u);
    // The first pass wrote a time mark and asked for a full record; the next mark is due at the
    // next minute.
    ASSERT_FALSE(dayFile.timeMarks.empty());
    EXPECT_EQ(dayFile.timeMarks.front(), kNoon);
    EXPECT_EQ(frame->m_nextMinuteMark, kNoon + 60);
}

namespace
{
// Archived variables held by the test; the day-file double lists them.
class ArchivedVariablesTest : public RunCycleTest
{
protected:
    CPMaker& Add(const char* name, BOOL exempt, BOOL withArchive, WORD quality)
    {
        auto variable = std::make_unique<CPMaker>();
        variable->SetText(kPMakerName, name);
        variable->Flags.Store = 1;
        variable->Flags.RegardlessOfValid = exempt ? 1 : 0;
        if (withArchive)
            variable->SetArchive(new CPMArchSimple);
        variable->TakeItemValue(5, nullptr, quality, static_cast<LONG>(kNoon));
        dayFile.archived.Add(variable.get());
        variables.push_back(std::move(variable));
        return *variables.back();
    }
    void ArmArchiving()
    {
        Arm();
        frame->m_valueArchiving = TRUE;
        frame->m_dayFileOption = TRUE;
        frame->m_archiveRunBits = 0x01;
    }
    std::vector<std::unique_ptr<CPMaker>> variables;
};
} // namespace

TEST_F(ArchivedVariablesTest, TheArchivePassFollowsEachVariablesRulesAndSparesTheExemptOnes)
{
    // Valid and invalid, archive-exempt or not; none has an archive condition of its own but
    // DUE, whose first value is due.
    Add("VALID", FALSE, FALSE, CPMaker::kQualityGood);
    Add("INVALID", FALSE, FALSE, 0x00);
    Add("EXEMPT_VALID", TRUE, FALSE, CPMaker::kQualityGood);
    Add("EXEMPT_INVALID", TRUE, FALSE, 0x00);
    Add("EXEMPT_DUE", TRUE, TRUE, CPMaker::kQualityGood);
    Add("VALID_AFTER", FALSE, FALSE, CPMaker::kQualityGood);
    ArmArchiving();
    SetWallClock(kNoon);
    // The first pass writes a time mark and a full record: every valid variable but the
    // exempt ones, which their own condition alone records; the invalid ones as invalid, but
    // an exempt one never, and it closes the run of invalid variables before it.
    Cycle();
    EXPECT_EQ(dayFile.values, (std::vector<std::string>{"VALID", "EXEMPT_DUE", "VALID_AFTER"}));
    EXPECT_EQ(dayFile.invalids, (std::vector<std::string>{"INVALID"}));
    EXPECT_EQ(dayFile.queued, (std::vector<BOOL>{TRUE, TRUE, TRUE}));
    ASSERT_EQ(dayFile.timeMarks.size(), 1u);

    // Without a full record nothing unchanged is recorded, and the invalid ones stay quiet.
    dayFile.values.clear();
    dayFile.invalids.clear();
    SetWallClock(kNoon + 1);
    Cycle();
    EXPECT_TRUE(dayFile.values.empty());
    EXPECT_TRUE(dayFile.invalids.empty());

    // A new day file asks for a full record again: the exempt ones stay out of it.
    dayFile.dayFileFound = TRUE;
    dayFile.foundDayEnd = static_cast<DWORD>(kNoon + 86400);
    frame->m_dayEnd = static_cast<DWORD>(kNoon + 1);
    SetWallClock(kNoon + 2);
    Cycle();
    ASSERT_EQ(dayFile.opened.size(), 1u);
    EXPECT_TRUE(dayFile.values.empty());
    SetWallClock(kNoon + 3);
    Cycle();
    EXPECT_EQ(dayFile.values, (std::vector<std::string>{"VALID", "VALID_AFTER"}));
}

TEST_F(ArchivedVariablesTest, TheEventPassRecordsRaisedEventsAndTheActiveOnesAgainAtAFileStart)
{
    CPMaker& level = Add("LEVEL", FALSE, FALSE, CPMaker::kQualityGood);
    const auto define = [&](const char* name, LONG high, BOOL archived) {
        auto* definition = new CErrorMessage;
        definition->SetText(CErrorMessage::kTextName, name);
        definition->SetText(CErrorMessage::kTextMessage, name);
        definition->SetVariable(&level);
        definition->m_rangeLow.SetLong(0);
        definition->m_rangeHigh.SetLong(high);
        if (!archived)
            definition->m_flags &= static_cast<BYTE>(~CErrorMessage::kFlagArchive);
        definition->MarkNotEvaluated();
        document.Content().m_events.Add(definition);
    };
    // The level (5) is outside HIGH's and QUIET's range, inside CALM's.
    define("HIGH", 2, TRUE);
    define("QUIET", 2, FALSE);
    define("CALM", 10, TRUE);
    ArmArchiving();
    SetWallClock(kNoon);
    Cycle();
    EXPECT_EQ(dayFile.events, (std::vector<std::string>{"HIGH raised"}));
    SetWallClock(kNoon + 1);
    Cycle();
    EXPECT_EQ(dayFile.events.size(), 1u);

    // The day change's new file: the next event pass records the active archived one again,
    // once.
    const struct
    {
        BOOL option;
        std::vector<std::string> events;
    } cases[] = {
        {TRUE, {"HIGH again"}},
        {FALSE, {}},
    };
    LONGLONG t = kNoon + 2;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.option);
        dayFile.events.clear();
        dayFile.reRecordEvents = c.option;
        dayFile.dayFileFound = TRUE;
        dayFile.foundDayEnd = static_cast<DWORD>(t + 86400);
        frame->m_dayEnd = static_cast<DWORD>(t - 1);
        SetWallClock(t++);
        Cycle(); // the day change ends this cycle
        SetWallClock(t++);
        Cycle();
        SetWallClock(t++);
        Cycle();
        EXPECT_EQ(dayFile.events, c.events);
    }
}

TEST_F(ArchivedVariablesTest, TheEndStateRecordsTheDueFileArchivedVariables)
{
    CPMaker& pressure = Add("PRESSURE", FALSE, FALSE, CPMaker::kQualityGood);
    CPMaker& flow = Add("FLOW", FALSE, FALSE, CPMaker::kQualityGood);
    dayFile.archived.RemoveAll();
    dayFile.fileArchivedList.Add(&pressure);
    dayFile.fileArchivedList.Add(&flow);
    dayFile.fileArchiveDue = {"FLOW"};
    Arm();
    frame->m_fileArchiving = TRUE;
    SetWallClock(kNoon);
    EXPECT_EQ(Cycle(), (std::vector<LONG>{0, 1, 2, 6}));
    EXPECT_EQ(dayFile.fileArchived, (std::vector<std::string>{"FLOW"}));
}

TEST_F(ArchivedVariablesTest, AutomaticPrintingWaitsForSecondZeroOrOneOfAMinute)
{
    // A shift ended: the print is armed and happens only in a cycle at second 0 or 1, once,
    // from the archive state or, with the file archive, from the end state.
    for (const BOOL fileArchiving : {FALSE, TRUE})
    {
        SCOPED_TRACE(fileArchiving);
        const LONGLONG base = kNoon + (fileArchiving ? 3600 : 0);
        ArmArchiving();
        frame->m_fileArchiving = fileArchiving;
        frame->m_autoPrintEnabled = TRUE;
        frame->m_autoPrintDone = FALSE;
        frame->m_autoPrintPending = FALSE;
        frame->m_shiftEnd = static_cast<DWORD>(base);
        frame->m_dayEnd = 0xFFFFFFFF;
        dayFile.printTimes.clear();
        for (LONGLONG t : {base + 10, base + 59, base + 62, base + 121, base + 121, base + 180})
        {
            SetWallClock(t);
            Cycle();
        }
        EXPECT_EQ(dayFile.printTimes, std::vector<LONG>{static_cast<LONG>(base + 121)});
        EXPECT_FALSE(frame->m_autoPrintPending);
    }
}

// Without the option sheet the disk thresholds have its defaults (5, 1, 1, 1, 1 MB), so that
// a filling disk is noticed at the five-minute check: the third stops the day file with its
// message, the fourth and fifth stop the archive writer's values. With room again, a day file
// that a failed write stopped is tried again there and the next pass records every value.
TEST_F(ArchivedVariablesTest, AFullDiskStopsTheDayFileAndAFreedOneLetsAStoppedFileResume)
{
    Add("VALID", FALSE, FALSE, CPMaker::kQualityGood);
    const struct
    {
        LONGLONG free;
        std::vector<WORD> low;
        BOOL dayFileActive;
    } cases[] = {
        {100, {0, 0, 0, 0, 0}, TRUE},
        {3, {1, 0, 0, 0, 0}, TRUE},
        {0, {1, 1, 1, 1, 1}, FALSE},
    };
    ArmArchiving();
    LONGLONG t = kNoon;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.free);
        frame->m_dayFileActive = TRUE;
        services.freeMegabytes = c.free;
        t += 301;
        SetWallClock(t);
        Cycle();
        EXPECT_EQ(std::vector<WORD>(std::begin(frame->m_diskLow), std::end(frame->m_diskLow)), c.low);
        EXPECT_EQ(frame->m_dayFileActive, c.dayFileActive);
        EXPECT_EQ(frame->m_archiveDiskLow[kArchiveValues].load(), c.low[3]);
        EXPECT_EQ(frame->m_archiveDiskLow[kArchiveAsyncValues].load(), c.low[4]);
    }
    bool said = false;
    for (int i = 0; i < frame->m_programLog.m_logError.GetSize(); ++i)
        said = said ||
               std::string(frame->m_programLog.m_logError.GetAt(i).GetString()).find("disk space is low") !=
                   std::string::npos;
    EXPECT_TRUE(said);
    // The disk has room again and the stopped file can be written: it resumes at the next
    // check, and the pass after it records every value.
    services.freeMegabytes = 100;
    dayFile.resumable = TRUE;
    dayFile.resumeAttempts = 0;
    frame->m_fullRecord = FALSE;
    t += 301;
    SetWallClock(t);
    Slice(); // the scan state's cycle start checks the disk
    EXPECT_EQ(dayFile.resumeAttempts, 1);
    EXPECT_TRUE(frame->m_dayFileActive);
    EXPECT_TRUE(frame->m_fullRecord);
    dayFile.values.clear();
    Cycle();
    EXPECT_EQ(dayFile.values, std::vector<std::string>{"VALID"});
}
