// The run cycle's recorder over the day archive file: a run start finds the shift in the
// program folder's calendar, writes the file in the archive folder, records a pass and an
// event, a restarted run continues the file, run stop closes it; old files go and the
// automatic print keeps its pending flag when it cannot print.
#include "korvo/archive/ArchiveDayFileRecorder.h"

#include "korvo/archive/ArchiveQueue.h"
#include "korvo/archive/DayFileRecorder.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMArchSimple.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// Two tests drive the recorder from both ends. One goes through the installed DayFileRecorder
// interface and checks real files in a new test folder; the other calls the concrete recorder and
// uses this queue to see what reaches the database writer. Both set the global cycle time
// themselves, so no result depends on the clock. In both, the archive lists are built from the run
// context before anything is recorded, and buffered records are flushed before the results are
// checked.
class RecordingQueue : public ArchiveQueue
{
public:
    void QueueValues(const BYTE*, int, WORD, BOOL) override {}
    void QueueTimeMark(const BYTE*, int, WORD, BOOL) override {}
    void QueueValueBlock(const BYTE*, int, WORD, const BYTE*, int, BOOL) override {}
    // Keeps one entry per call, so a test can tell one batch of four values from four batches of
    // one.
    void QueueAsyncValues(const BYTE*, int count, WORD, BOOL) override { asyncCounts.push_back(count); }
    void QueueEvents(const BYTE* buffer, DWORD length, BOOL) override
    {
        // Copies the bytes, so the record stays readable whatever the caller does with its buffer
        // afterwards.
        events.emplace_back(buffer, buffer + length);
    }
    LONG GetQueueLength() const override { return 0; }
    void SetDiscard(BOOL) override {}
    std::vector<int> asyncCounts;
    std::vector<Bytes> events;
};

// The smallest document a recorder can be given: it has a project path, but no page list, data
// file path or current recipe.
class NoDocument : public DayFileDocument
{
public:
    CString GetProjectPath() const override { return "\\p\\P.KPR"; }
    BOOL GetPageListOption() const override { return FALSE; }
    void WritePageList(CArchive&) const override {}
    CString GetDataFilePath() const override { return ""; }
    BOOL GetCurrentRecipe(CString&, CString&) const override { return FALSE; }
};

// Takes the month as 1 to 12 and converts to the tm conventions: for 6 March 2024, tm_year is 124
// and tm_mon is 2. The result is dereferenced unchecked, so pass only times that exist.
LONGLONG At(int year, int month, int day, int hour, int minute)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    // A negative value leaves it to the conversion to decide whether daylight saving time applies;
    // 0 would claim standard time even in summer.
    fields.tm_isdst = -1;
    return *ConfiguredMakeTime(fields);
}

TEST(ArchiveDayFileRecorderTest, ARunStartsContinuesAndClosesItsShiftsFile)
{
    const std::string host = korvo::test::NewTestFolder();
    std::filesystem::create_directories(host + "/archive");
    const CString program = SystemPath(host);
    const CString archive = SystemPath(host + "/archive");
    // The calendar goes into the program folder, not the archive folder, and must exist before
    // FindDayFile looks up the shift.
    ASSERT_TRUE(WriteShiftCalendarFile(GetShiftCalendarPath(program),
                                       MakeShiftCalendar(2024, GetDefaultShiftWeek())));
    // Dated five days before the cycle time set below, so it lies outside the two days that
    // keepDays allows.
    korvo::test::WriteText(host + "/archive/20240301.1", "old");

    auto variable = std::make_unique<CPMaker>();
    variable->SetText(kPMakerName, "A");
    variable->PMakerType = 0x81;
    variable->Flags.Store = 1;
    variable->SetArchive(new CPMArchSimple);
    variable->SetLong(5);
    CErrorMessage definition;
    // With this flag cleared the message uses its own text, "Alarm". The cast is needed because ~
    // yields an int.
    definition.m_flags &= static_cast<BYTE>(~CErrorMessage::kFlagTextFromVariable);
    definition.SetText(CErrorMessage::kTextMessage, "Alarm");
    NoDocument document;
    BOOL pending = TRUE;

    // The callbacks capture the test's locals by reference. Those locals are declared before the
    // recorder and so outlive it; keep that order when adding more.
    DayFileEnvironment environment;
    environment.variables = [&] { return std::vector<CPMaker*>{variable.get()}; };
    environment.definitions = [&] { return std::vector<CErrorMessage*>{&definition}; };
    environment.groupCount = [] { return 0; };
    environment.programFolder = [&] { return program; };
    environment.archiveFolder = [&] { return archive; };
    environment.deleteOldFiles = [] { return TRUE; };
    environment.keepDays = [] { return 2; };
    environment.printRequest = [&] {
        AutoPrintRequest request;
        request.archiveFolder = archive;
        // The test never creates this document, so the automatic print has nothing to print and
        // the pending flag must survive.
        request.reportDocument = "missing.KRP";
        return request;
    };
    // The explicit BOOL& return type matters: without it the lambda would return a copy, and the
    // recorder could not change the test's flag.
    environment.printPending = [&]() -> BOOL& { return pending; };
    environment.document = &document;
    CArchiveDayFileRecorder recorder(environment);
    // Installs the recorder for the length of this scope; the calls below then go through the
    // interface, as the run cycle's do.
    CSeam<DayFileRecorder>::CScoped installedRecorder(&recorder);
    DayFileRecorder& installed = *CSeam<DayFileRecorder>::Get();

    // Sets the time first, because both the age of old files and the current shift are judged
    // against it.
    SetCurrentCycleTime(static_cast<LONG>(At(2024, 3, 6, 15, 30)));
    DayFileRunContext context;
    context.dayFile = TRUE;
    installed.BuildArchiveLists(context);
    ASSERT_EQ(installed.GetArchivedVariables().GetSize(), 1);
    installed.DeleteOldDayFiles();
    EXPECT_FALSE(std::filesystem::exists(host + "/archive/20240301.1"));
    int year = 0, month = 0, day = 0, number = 0;
    DWORD dayEnd = 0, shiftEnd = 0;
    ASSERT_TRUE(installed.FindDayFile(GetCurrentCycleTime(), year, month, day, number, dayEnd, shiftEnd));
    // 15:30 lies in the second shift of the default week, which starts at 14:00; this number
    // becomes the extension of the file name.
    EXPECT_EQ(number, 2);
    const CString path = archive + "\\20240306.2";
    ASSERT_TRUE(installed.OpenDayFile(path, TRUE));
    EXPECT_TRUE(installed.IsActive());
    // The new file asks the run cycle once for a full record; re-recording the active events
    // is the run's option (off here).
    BOOL fullRecord = FALSE;
    BOOL reRecord = FALSE;
    installed.TakeFileStartRequests(fullRecord, reRecord);
    EXPECT_TRUE(fullRecord);
    EXPECT_FALSE(reRecord);
    // Reset by hand, so that a TRUE left from the first call cannot pass for a second request.
    fullRecord = FALSE;
    installed.TakeFileStartRequests(fullRecord, reRecord);
    EXPECT_FALSE(fullRecord);

    SetCurrentCycleTime(static_cast<LONG>(At(2024, 3, 6, 15, 31)));
    installed.UpdateTimeBase(0);
    installed.BeginChangeBlock();
    installed.RecordValue(*variable, 0, FALSE, -1, FALSE, FALSE);
    installed.EndChangeBlock(0, 0);
    installed.RecordEvent(definition, TRUE);
    // Flushes before closing, so the value and the event are in the file when its size is taken.
    installed.FlushArchiveBuffers();
    installed.CloseDayFile(0);
    const std::uintmax_t first = std::filesystem::file_size(host + "/archive/20240306.2");
    EXPECT_GT(first, CDayFile::kHeaderSize + 40);

    // A restarted run continues the same file; this run re-records the active events.
    context.reRecordEvents = TRUE;
    // The lists are built again because the context has changed; the re-record option reaches the
    // recorder through this call.
    installed.BuildArchiveLists(context);
    ASSERT_TRUE(installed.ContinueDayFile(path));
    // Both flags are FALSE at this point, so a TRUE below can only come from this call.
    installed.TakeFileStartRequests(fullRecord, reRecord);
    EXPECT_TRUE(fullRecord);
    EXPECT_TRUE(reRecord);
    installed.CloseDayFile(0);
    // Nothing is recorded between continuing and closing, so the growth comes from those two
    // calls, and it shows that the earlier content was not replaced.
    EXPECT_GT(std::filesystem::file_size(host + "/archive/20240306.2"), first);
    // The base is the start of the shift, 14:00, not the 15:30 at which the run began.
    EXPECT_EQ(recorder.GetDayFile().GetDayBase(), At(2024, 3, 6, 14, 0));

    installed.PrintReportsAuto(2024, 2, 6, 2);
    EXPECT_TRUE(pending);
    installed.ClearArchiveLists();
    EXPECT_EQ(installed.GetArchivedVariables().GetSize(), 0);
}

TEST(ArchiveDayFileRecorderTest, AFileArchiveRunRecordsEachNewValueForTheWriterAndFollowsTheTwoEventOptions)
{
    // One variable in the file archive alone, one archived by value too.
    const auto make = [](const char* name, BOOL byValue) {
        auto variable = std::make_unique<CPMaker>();
        variable->SetText(kPMakerName, name);
        variable->PMakerType = 0x81;
        variable->Flags.StoreWithTime = 1;
        variable->Flags.UseTimeInArchive = 1;
        // Only this flag separates the two variables; both carry the time flags, and so both
        // appear in the file archive list.
        variable->Flags.Store = byValue ? 1 : 0;
        variable->SetArchive(new CPMArchSimple);
        return variable;
    };
    auto async = make("ASYNC", FALSE);
    auto both = make("BOTH", TRUE);
    CErrorMessage definition;
    definition.SetText(CErrorMessage::kTextMessage, "Alarm");
    NoDocument document;
    // Folders, calendar and printing are left unset because this test opens no day file. A step
    // that needs one of them must set its callback here first.
    DayFileEnvironment environment;
    environment.variables = [&] { return std::vector<CPMaker*>{async.get(), both.get()}; };
    environment.definitions = [&] { return std::vector<CErrorMessage*>{&definition}; };
    environment.document = &document;
    CArchiveDayFileRecorder recorder(environment);
    RecordingQueue writer;

    const LONG start = static_cast<LONG>(At(2024, 3, 6, 15, 30));
    SetCurrentCycleTime(start);
    DayFileRunContext context;
    context.writer = &writer;
    context.fileArchive = TRUE;
    context.database = TRUE;
    // Acknowledgements and comments go to the database, raised events do not.
    context.eventsRaised = FALSE;
    context.eventsComments = TRUE;
    recorder.BuildFileArchiveList(context);
    recorder.BuildArchiveLists(context);
    ASSERT_EQ(recorder.GetFileArchivedVariables().GetSize(), 2);

    // A variable is due once for each new value time, not again while its value stays.
    const struct
    {
        LONG valueTime;
        BOOL asyncDue;
        BOOL bothDue;
    } steps[] = {
        {start, TRUE, TRUE},
        {start, FALSE, FALSE},
        {start + 5, TRUE, TRUE},
    };
    int recorded = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.valueTime - start);
        SetCurrentCycleTime(step.valueTime);
        // A value is taken only when the step's time is new. The first step stores 1, the second
        // leaves both variables untouched, and the third stores 6 with a time five seconds later.
        for (CPMaker* variable : {async.get(), both.get()})
            if (variable->GetValueTime() != step.valueTime)
                variable->TakeItemValue(static_cast<DWORD>(step.valueTime - start + 1), nullptr,
                                        CPMaker::kQualityGood, step.valueTime);
        // Both variables are asked before either is recorded, so recording one cannot affect the
        // answer for the other.
        const BOOL asyncDue = recorder.IsFileArchiveDue(*async, static_cast<DWORD>(step.valueTime));
        const BOOL bothDue = recorder.IsFileArchiveDue(*both, static_cast<DWORD>(step.valueTime));
        EXPECT_EQ(asyncDue, step.asyncDue);
        EXPECT_EQ(bothDue, step.bothDue);
        for (auto [variable, due] : {std::pair{async.get(), asyncDue}, std::pair{both.get(), bothDue}})
            if (due)
            {
                recorder.RecordFileArchive(*variable);
                ++recorded;
            }
    }
    recorder.FlushFileArchive();
    // The braces make a list with one element, not a vector of that length. Two values at the
    // first step, none at the second and two at the third give a single batch of 4.
    EXPECT_EQ(writer.asyncCounts, std::vector<int>{recorded});

    recorder.RecordEvent(definition, TRUE);
    recorder.FlushEventRecords();
    // The flush comes first, so an empty queue means the raised event was left out, not that it is
    // still waiting in a buffer.
    EXPECT_TRUE(writer.events.empty());
    // Uses the same definition as the raised event, so the difference in outcome comes from the
    // kind of record and its option alone.
    recorder.GetDayFile().RecordEventComment(definition, "checked", TRUE, start, 1);
    recorder.FlushEventRecords();
    EXPECT_EQ(writer.events.size(), 1u);
    recorder.CloseDayFile(0);
}
} // namespace
