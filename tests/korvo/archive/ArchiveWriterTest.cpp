// The archive writer over a store that fails on demand: what each kind does when the store
// refuses it, forced transactions and pending replays, reconnection on the main frame's
// clock, what one round takes, the thread's start and stop, and the queue's bound. Most tests
// step through the rounds themselves; the thread's own tests wait on what the store sees.
#include "korvo/archive/ArchiveWriter.h"

#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/model/ArchiveEventEntry.h"
#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/model/RunCycleState.h"

#include "platform/base/Clock.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"
#include "platform/base/Registry.h"

#include "tests/support/ArchiveBackupBytes.h"
#include "tests/support/ArchiveTestStore.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace
{
using korvo::test::ArchiveStoreScript;
using korvo::test::LogCapture;
using korvo::test::ScopedArchiveTestStores;
using Rounds = CArchiveWriter::Rounds;

constexpr LONGLONG kStart = 1710074096;
// The order matters to the tests that deal keys out by key % 3: key 3 is a value, key 1 an
// asynchronous value and key 2 an event.
constexpr ArchiveKind kKinds[] = {kArchiveValues, kArchiveAsyncValues, kArchiveEvents};

// Lays the records end to end, 104 bytes each, so record i starts at 104 * i. Numbers count up
// from firstNumber, and the names follow them: Records(5, 2) holds V5 and V6. The number is what
// the tests later read back as the key.
std::vector<BYTE> Records(LONG firstNumber, int count, WORD type = ArchiveRecord::kValueBlock)
{
    std::vector<BYTE> records(104 * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ArchiveValueFields fields;
        fields.type = type;
        fields.seconds = kStart;
        fields.name = "V" + std::to_string(firstNumber + i);
        fields.number = firstNumber + i;
        fields.value = 1.0;
        fields.valid = TRUE;
        EXPECT_TRUE(BuildArchiveValueRecord(records.data() + 104 * i, fields, {}));
    }
    return records;
}

// A buffer with a single entry, whose identifier serves as the key. Equal arguments give equal
// bytes, so a test can call this again to learn the expected content or size.
std::vector<BYTE> Events(LONG identifier)
{
    std::vector<BYTE> buffer;
    ArchiveEventFields fields;
    fields.loggedSeconds = fields.raisedSeconds = kStart;
    fields.identifier = identifier;
    fields.name = "E";
    fields.text = "text";
    AppendArchiveEventEntry(buffer, fields);
    return buffer;
}

// One transaction of the kind, told apart by its key.
void QueueOne(ArchiveQueue& writer, ArchiveKind kind, LONG key, BOOL forced = FALSE)
{
    // The key becomes the record number for both sorts of values and the identifier for events.
    // Each buffer is local to its branch and gone on return, so these calls rely on the queue
    // taking its own copy.
    if (kind == kArchiveValues)
    {
        const std::vector<BYTE> records = Records(key, 1);
        writer.QueueValueBlock(records.data(), 1, ArchiveRecord::kValueTables, nullptr, 0, forced);
    }
    else if (kind == kArchiveAsyncValues)
    {
        const std::vector<BYTE> records = Records(key, 1, ArchiveRecord::kAsyncValues);
        writer.QueueAsyncValues(records.data(), 1, ArchiveRecord::kAsyncValueTable, forced);
    }
    else
    {
        const std::vector<BYTE> buffer = Events(key);
        writer.QueueEvents(buffer.data(), static_cast<DWORD>(buffer.size()), forced);
    }
}

// The type numbers the store sees for what QueueOne makes. Values are 3, not 1 or 2, because
// QueueOne sends them as a value block; 1 and 2 belong to QueueValues and QueueTimeMark.
WORD TypeOf(ArchiveKind kind)
{
    return kind == kArchiveValues ? 3 : kind == kArchiveAsyncValues ? 4 : 5;
}

// Drives a writer against a scripted store. Tests set failures in the script, queue transactions,
// move the clock and run rounds, then read what reached the store, the backup folder, the log and
// the main frame's indicators. Settings, script and backup files have to be in place before Start,
// which connects the store and looks for files left behind.
class ArchiveWriterTest : public ::testing::Test
{
protected:
    ArchiveWriterTest()
    {
        SetClock(&clock);
        frame.m_archiveFolder = SystemPath(folder);
        frame.m_archiveRunOptions =
            kArchiveValuesToDatabase | kArchiveAsyncToDatabase | kArchiveEventsToDatabase;
        frame.m_archivedValueCount = 10;
        frame.m_archivedAsyncCount = 10;
        settings.ArchiveAsyncValues = TRUE;
        settings.ArchiveEvents = TRUE;
        settings.DataSourceName = "ARCHDB";
        SetNow(kStart);
    }
    // The clock is a member of the fixture, so the program must let go of it before it is
    // destroyed.
    ~ArchiveWriterTest() override { SetClock(nullptr); }

    // The run cycle takes its time from the program's clock; the writer reads the cycle's.
    void SetNow(LONGLONG seconds)
    {
        // Both readings move together. The tick count keeps the low 32 bits, so at kStart it is
        // 677112192 rather than 1710074096000.
        clock.Set(seconds * 1000, static_cast<DWORD>(seconds * 1000));
        SetCycleTimeMilliseconds(GetClock().CalendarMilliseconds());
    }

    // A writer whose rounds the test runs, connected as its thread would at start.
    std::unique_ptr<CArchiveWriter> Start(HRESULT* result = nullptr)
    {
        // It begins as a failure, so a constructor that leaves the result unset cannot pass for
        // one that succeeded.
        HRESULT created = E_FAIL;
        auto writer = std::make_unique<CArchiveWriter>(settings, &created, Rounds::caller);
        if (result)
            *result = created;
        // This is the first of the connections the script counts: tests that count them start from
        // 1, not 0.
        writer->ConnectStore();
        return writer;
    }

    // A data file holding one record of each number.
    void CreateBackupFile(CArchiveWriter::BackupFile file, LONG first, LONG last = 0)
    {
        // Whatever is not the asynchronous file gets value block records and the AAB mark, so this
        // helper does not suit the event file. With last left at 0 the larger bound is first
        // itself, which gives one record: 7 alone yields 7 to 7.
        const bool async = file == CArchiveWriter::kAsyncFile;
        std::vector<korvo::test::BackupBytes> records;
        for (LONG number = first; number <= std::max(first, last); ++number)
            records.push_back(korvo::test::Stamped(korvo::test::ValueRecord(
                number, async ? ArchiveRecord::kAsyncValues : ArchiveRecord::kValueBlock)));
        korvo::test::WriteBytes(folder + "/" + (CArchiveWriter::kBackupFileNames[file] + 1),
                                korvo::test::BackupFileBytes(async ? "ASB" : "AAB", 100, records));
    }

    LogCapture log;
    ManualClock clock;
    std::string folder = korvo::test::NewTestFolder();
    CMainFrameState& frame = GetMainFrameState();
    ArchiveSettings settings;
    std::shared_ptr<ArchiveStoreScript> script = std::make_shared<ArchiveStoreScript>();
    // It is initialized from the script and so must be declared after it; members are built in the
    // order they are declared.
    ScopedArchiveTestStores stores{script};
};

TEST_F(ArchiveWriterTest, EachQueueOperationMakesItsTransaction)
{
    auto writer = Start();
    std::vector<BYTE> records = Records(1, 3);
    const BYTE blockList[] = {2, 0};
    std::vector<BYTE> events = Events(7);
    writer->QueueValues(records.data(), 3, 2, FALSE);
    writer->QueueTimeMark(records.data(), 1, 2, FALSE);
    writer->QueueValueBlock(records.data(), 3, 1, blockList, 2, FALSE);
    writer->QueueAsyncValues(records.data(), 2, 3, FALSE);
    writer->QueueEvents(events.data(), static_cast<DWORD>(events.size()), FALSE);
    // The length is published to the main frame as transactions are queued, before a round has
    // run.
    EXPECT_EQ(frame.m_archiveQueueLength, 5);
    // The writer works on copies: the producer reuses its buffers at once.
    const std::vector<BYTE> original = records;
    std::fill(records.begin(), records.end(), 0xCC);
    std::fill(events.begin(), events.end(), 0xCC);

    writer->ProcessQueue();
    EXPECT_EQ(frame.m_archiveQueueLength, 0);
    std::lock_guard guard(script->lock);
    ASSERT_EQ(script->written.size(), 5u);
    // The sizes follow from 104 bytes a record: three make 312, the single time mark 104, two
    // asynchronous values 208. Rows stand in the order of the calls, so the index also checks that
    // arrival order is kept.
    const struct
    {
        WORD type;
        WORD subCode;
        std::size_t bytes;
        std::vector<BYTE> blockList;
        bool eventClass;
    } expected[] = {{1, 2, 312, {}, false},
                    {2, 2, 104, {}, false},
                    {3, 1, 312, {2, 0}, false},
                    {4, 3, 208, {}, false},
                    {5, 0, Events(7).size(), {}, true}};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const korvo::test::StoredTransaction& t = script->written[i];
        EXPECT_EQ(t.type, expected[i].type);
        EXPECT_EQ(t.subCode, expected[i].subCode);
        EXPECT_FALSE(t.forced);
        EXPECT_EQ(t.data.size(), expected[i].bytes);
        EXPECT_EQ(t.blockList, expected[i].blockList);
        EXPECT_EQ(t.eventClass, expected[i].eventClass);
        // Each value transaction was queued from the start of the same buffer, so its bytes are
        // compared with the beginning of the saved original, however many records it holds. Events
        // have a buffer of their own and are compared after the loop.
        if (t.type != 5)
        {
            EXPECT_TRUE(std::equal(t.data.begin(), t.data.end(), original.begin()));
        }
    }
    EXPECT_EQ(script->written[4].data, Events(7));
}

// Six cases: each kind fails once without and once with backup. The first round shows the failed
// write itself, the second what happens to a transaction that arrives while its kind is already
// offline. In both, the other two kinds must go on as if nothing had happened.
TEST_F(ArchiveWriterTest, AFailingKindGoesOfflineAloneIntoBackupOrIsDropped)
{
    for (ArchiveKind failing : kKinds)
    {
        for (BOOL backup : {FALSE, TRUE})
        {
            SCOPED_TRACE(std::to_string(failing) + (backup ? " with backup" : " without backup"));
            script->Reset();
            script->writeFails[failing] = true;
            settings.BackupValues = settings.BackupAsyncValues = settings.BackupEvents = backup;
            // Every case needs a folder of its own: a backup file left by the case before would be
            // found at connection and make a replay pending.
            const std::string caseFolder = korvo::test::NewTestFolder();
            frame.m_archiveFolder = SystemPath(caseFolder);
            auto writer = Start();
            for (ArchiveKind kind : kKinds)
                QueueOne(*writer, kind, 1);
            writer->ProcessQueue();

            for (ArchiveKind kind : kKinds)
            {
                EXPECT_EQ(writer->IsOffline(kind), kind == failing);
                EXPECT_EQ(frame.m_archiveErrorIndicator[kind], kind == failing ? 1 : 0);
                EXPECT_EQ(writer->GetOutputQueueLength(kind), 0);
            }
            // The write was attempted and failed; the tables are still there.
            EXPECT_EQ(script->hasAnyTable, 1);
            EXPECT_EQ(script->disconnects, 0);
            EXPECT_EQ(writer->GetUnkeptCount(failing), backup ? 0 : 1);
            EXPECT_EQ(script->WrittenCount(), 2);

            // While the kind is offline its transactions wait only for a backup.
            for (ArchiveKind kind : kKinds)
                QueueOne(*writer, kind, 2);
            // Without backup the offline kind's transaction is refused at the call and does not
            // enter the queue, leaving 2; with backup it waits with the others, making 3.
            EXPECT_EQ(writer->GetQueueLength(), backup ? 3 : 2);
            writer->ProcessQueue();
            // The attempt count stays at 1: an offline kind's transaction goes to its backup
            // without trying the store first.
            EXPECT_EQ(script->writeAttempts[failing], 1);
            // Still 1 without backup, although a second transaction was turned away: the count
            // covers what the writer had taken and could not keep, not what was refused at the
            // queue.
            EXPECT_EQ(writer->GetUnkeptCount(failing), backup ? 0 : 1);
            EXPECT_EQ(script->WrittenCount(), 4);
            // The backup holds both, and only the failing kind has one.
            const char* const dataFiles[] = {"archback.aab", "archback.asb", "archback.aeb"};
            for (ArchiveKind kind : kKinds)
                EXPECT_EQ(PathFileExists(SystemPath(caseFolder + "/" + dataFiles[kind])),
                          backup && kind == failing);
            if (backup)
            {
                const std::size_t size = korvo::test::ReadBytes(caseFolder + "/" + dataFiles[failing]).size();
                // The file has a header of 10 bytes followed by the entries, so two value records
                // make 10 + 208 = 218 bytes.
                EXPECT_EQ(size, failing == kArchiveEvents ? 10 + 2 * Events(1).size() : 10 + 2 * 104u);
            }
            for (ArchiveKind kind : kKinds)
            {
                if (kind != failing)
                {
                    EXPECT_EQ(script->Keys(TypeOf(kind)), (std::vector<LONG>{1, 2}));
                }
            }
        }
    }
}

// With no connection each kind goes offline when its first transaction comes up, and the store's
// write is not called. That sets it apart from a failed write, which is attempted once and then
// followed by a look at the tables.
TEST_F(ArchiveWriterTest, NoWriteIsAttemptedWithoutAConnection)
{
    script->connectFails = true;
    auto writer = Start();
    for (ArchiveKind kind : kKinds)
        QueueOne(*writer, kind, 1);
    writer->ProcessQueue();
    for (ArchiveKind kind : kKinds)
    {
        EXPECT_TRUE(writer->IsOffline(kind));
        EXPECT_EQ(frame.m_archiveErrorIndicator[kind], 1);
        EXPECT_EQ(script->writeAttempts[kind], 0);
    }
    EXPECT_EQ(script->hasAnyTable, 0); // asked only after a write that failed
}

TEST_F(ArchiveWriterTest, ForcedTransactionsAndAPendingReplay)
{
    // Offline without backup: an ordinary transaction is not even queued, a forced one is.
    script->writeFails[kArchiveValues] = true;
    auto writer = Start();
    QueueOne(*writer, kArchiveValues, 1);
    writer->ProcessQueue();
    ASSERT_TRUE(writer->IsOffline(kArchiveValues));
    QueueOne(*writer, kArchiveValues, 2);
    EXPECT_EQ(writer->GetQueueLength(), 0);
    QueueOne(*writer, kArchiveValues, 3, TRUE);
    EXPECT_EQ(writer->GetQueueLength(), 1);
    writer->ProcessQueue();
    // The first writer has to be gone before the script is reset and the files are laid out, so
    // that the next one finds them at its own connection.
    writer.reset();

    // A backup file found at connection: the kind's replay is pending and its backup shows
    // as active. An ordinary transaction then joins the backup behind the older data, which
    // is replayed first; a forced one goes to the store at once.
    script->Reset();
    settings.ValuesPerTransaction = 1; // one record per replayed batch
    CreateBackupFile(CArchiveWriter::kValueBlockFile, 5, 6);
    CreateBackupFile(CArchiveWriter::kAsyncFile, 7);
    frame.m_archiveRunOptions &= ~kArchiveAsyncToDatabase; // asynchronous values not archived
    writer = Start();
    EXPECT_TRUE(writer->IsReplayPending(kArchiveValues));
    EXPECT_FALSE(writer->IsReplayPending(kArchiveAsyncValues));
    EXPECT_EQ(frame.m_archiveBackupActive[kArchiveValues], 1);
    EXPECT_EQ(frame.m_archiveBackupActive[kArchiveAsyncValues], 0);
    // Key 12 is forced and passes the backup. Key 11 is ordinary and is appended to the file
    // behind 5 and 6, so batches of one record yield 5, 6 and then 11.
    QueueOne(*writer, kArchiveValues, 12, TRUE);
    QueueOne(*writer, kArchiveValues, 11);
    writer->ProcessQueue();
    writer->ProcessQueue();
    // One replay batch follows each transaction and one ends the round: the backup's records,
    // then the one that went behind them.
    EXPECT_EQ(script->Keys(), (std::vector<LONG>{12, 5, 6, 11}));
    {
        // Records read back from a backup go to the store as forced ones. This holds for key 11
        // too: it was queued as ordinary but reached the store by way of the file.
        std::lock_guard guard(script->lock);
        for (const korvo::test::StoredTransaction& t : script->written)
            EXPECT_TRUE(t.forced);
    }
    EXPECT_FALSE(writer->IsReplayPending(kArchiveValues));
    // Once the last record is replayed, the indicator goes out and the file is deleted; a file
    // left in place would make the next connection replay the same records again.
    EXPECT_EQ(frame.m_archiveBackupActive[kArchiveValues], 0);
    EXPECT_FALSE(PathFileExists(writer->GetBackupPath(CArchiveWriter::kValueBlockFile)));
    // The asynchronous values' file waits for a run that archives them.
    EXPECT_TRUE(PathFileExists(writer->GetBackupPath(CArchiveWriter::kAsyncFile)));
    EXPECT_EQ(writer->GetUnkeptCount(kArchiveValues), 0);
}

TEST_F(ArchiveWriterTest, AFailedForcedWriteIsHandedBackAndNotSpilled)
{
    // A forced transaction comes from a backup file, which keeps it: the store releases it
    // after a failure, so the spill finds nothing.
    script->writeFails[kArchiveAsyncValues] = true;
    auto writer = Start();
    QueueOne(*writer, kArchiveAsyncValues, 1, TRUE);
    writer->ProcessQueue();
    EXPECT_EQ(script->writeAttempts[kArchiveAsyncValues], 1);
    // The failure still takes the kind offline, as an ordinary one would; the difference lies in
    // who keeps the data.
    EXPECT_TRUE(writer->IsOffline(kArchiveAsyncValues));
    EXPECT_EQ(writer->GetOutputQueueLength(kArchiveAsyncValues), 0);
    // An ordinary transaction lost without backup counts 1 here. A forced one still lies in its
    // file, so counting it would report a loss that did not happen.
    EXPECT_EQ(writer->GetUnkeptCount(kArchiveAsyncValues), 0);
}

TEST_F(ArchiveWriterTest, TheServerStoreIsMadeWithTheInstallationsServer)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\ArchiveServer", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const char* value : {"ServerProgId", "ServerComputer"})
    {
        const std::string text = std::string(value) == "ServerProgId" ? "Plant.Archive.1" : "ARCHIVER";
        // The size counts the closing null as well, which REG_SZ data is expected to include.
        RegSetValueEx(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                      static_cast<DWORD>(text.size() + 1));
    }
    RegCloseKey(key);
    CString progId;
    CString computer;
    // The factory stands in for the server store and notes the links it is handed. It writes to
    // the two strings by reference, so they are declared before it and outlive it.
    korvo::test::ScopedArchiveStoreFactory server(
        ArchiveSettings::kServerStore, [&](const ArchiveStoreLinks& links) -> std::unique_ptr<CKorDatabase> {
            progId = links.serverProgId;
            computer = links.serverComputer;
            return std::make_unique<korvo::test::CArchiveTestStore>(links, script);
        });
    settings.ArchiveStore = ArchiveSettings::kServerStore;
    auto writer = Start();
    EXPECT_EQ(progId, "Plant.Archive.1");
    EXPECT_EQ(computer, "ARCHIVER");
}

// Walks the clock through the retry rule with an interval of 60 s. An attempt is due when the time
// is past the retry time, not when it equals it, and each attempt sets the next retry one interval
// after itself.
TEST_F(ArchiveWriterTest, OneReconnectionPerIntervalOnTheMainFramesClock)
{
    script->connectFails = true;
    auto writer = Start();
    ASSERT_EQ(script->connects, 1);
    // Attempts at 61 and 122 set the retry times 121 and 182. Setting the clock back to 61 leaves
    // 182 lying 121 s ahead, more than an interval, so the writer tries at once instead of
    // waiting; the next retry is 121, and 91 is too early.
    const struct
    {
        LONGLONG seconds; // since the start
        int connects;
        const char* why;
    } steps[] = {
        {1, 1, "one round after the start"},
        {59, 1, "within the interval"},
        {60, 1, "the retry time itself has not passed"},
        {61, 2, "past the retry time"},
        {90, 2, "the next attempt is one interval later"},
        {121, 2, "its retry time itself"},
        {122, 3, "past it"},
        {122 - 61, 4, "the clock set back by more than an interval: due at once"},
        {122 - 61 + 30, 4, "within the new interval"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.why);
        SetNow(kStart + step.seconds);
        // Two rounds at the same time: the second must not connect again, because the first has
        // already moved the retry time on.
        writer->ProcessQueue();
        writer->ProcessQueue();
        EXPECT_EQ(script->connects, step.connects);
    }
    EXPECT_EQ(script->stores, 1); // the store is made once and connected again

    // A kind going into backup puts the next attempt one interval off.
    script->connectFails = false;
    // At 91 s the store would accept a connection, but the retry time has not come. The event
    // finds no store and its kind goes offline, which moves the retry from 121 to 151; at 152 the
    // fifth attempt succeeds.
    QueueOne(*writer, kArchiveEvents, 1);
    writer->ProcessQueue(); // the store is still away
    EXPECT_EQ(writer->GetRetryTime(), static_cast<DWORD>(kStart + 122 - 61 + 30 + 60));
    SetNow(kStart + 122 - 61 + 30 + 61);
    writer->ProcessQueue();
    QueueOne(*writer, kArchiveEvents, 2);
    writer->ProcessQueue();
    EXPECT_EQ(script->connects, 5);
    for (ArchiveKind kind : kKinds)
        EXPECT_FALSE(writer->IsOffline(kind));
    // Event 1 was queued while the store was away and never reached it; event 2 came after the
    // reconnection.
    EXPECT_EQ(script->Keys(), std::vector<LONG>{2});
}

TEST_F(ArchiveWriterTest, ARoundTakesWhatWasPresentWhenItBegan)
{
    auto writer = Start();
    CArchiveWriter* w = writer.get();
    // The flag lives in the lambda, hence mutable, and limits this to the first write. Without it
    // each write would queue a further transaction, and the queue would not run empty.
    script->onWrite = [w, queued = false](const CArchiveTransaction&) mutable {
        if (!queued)
            QueueOne(*w, kArchiveAsyncValues, 2); // arrives while the round runs
        queued = true;
    };
    QueueOne(*writer, kArchiveValues, 1);
    writer->ProcessQueue();
    EXPECT_EQ(script->Keys(), std::vector<LONG>{1});
    // The late arrival stays for the next round. A round that ran until the queue was empty might
    // not end while producers keep adding.
    EXPECT_EQ(writer->GetQueueLength(), 1);
    writer->ProcessQueue();
    EXPECT_EQ(script->Keys(), (std::vector<LONG>{1, 2}));
}

TEST_F(ArchiveWriterTest, AFailedWriteKeepsTheLinkWhileTablesAreFound)
{
    korvo::test::LoadEnglishLanguageLibrary();
    for (bool tablesFound : {true, false})
    {
        SCOPED_TRACE(tablesFound ? "tables found" : "tables gone");
        script->Reset();
        script->writeFails[kArchiveValues] = true;
        script->tablesFound = tablesFound;
        SetNow(kStart);
        auto writer = Start();
        // The log runs on through both cases, so the search for the closing line starts at this
        // mark and sees this writer's lines alone.
        const std::size_t logMark = log.Text().size();
        QueueOne(*writer, kArchiveValues, 1);
        QueueOne(*writer, kArchiveEvents, 1);
        writer->ProcessQueue();
        EXPECT_TRUE(writer->IsOffline(kArchiveValues));
        EXPECT_EQ(script->hasAnyTable, 1);
        EXPECT_EQ(script->disconnects, tablesFound ? 0 : 1);
        // Without tables the store is closed, and events behind the failure find no store.
        EXPECT_EQ(writer->IsOffline(kArchiveEvents), !tablesFound);
        EXPECT_EQ(script->Keys(5), tablesFound ? std::vector<LONG>{1} : std::vector<LONG>{});
        const bool closedLine =
            log.Text().find("archive database ARCHDB has been closed", logMark) != std::string::npos;
        EXPECT_EQ(closedLine, !tablesFound);

        // Writes would succeed from here on, yet at 30 s the kind stays offline: recovery waits
        // for the check that is due after the interval, not for the store to get better.
        script->writeFails[kArchiveValues] = false;
        SetNow(kStart + 30);
        writer->ProcessQueue();
        EXPECT_TRUE(writer->IsOffline(kArchiveValues));
        // At the next due check the kind comes back: a health check of the open link, or a
        // reconnection.
        SetNow(kStart + 61);
        writer->ProcessQueue();
        EXPECT_FALSE(writer->IsOffline(kArchiveValues));
        QueueOne(*writer, kArchiveValues, 2);
        writer->ProcessQueue();
        EXPECT_EQ(script->Keys(3), std::vector<LONG>{2});
        // A reconnection leaves the retry time as it was: the round after it checks the tables.
        EXPECT_EQ(script->checkTables, 1);
        EXPECT_EQ(script->connects, tablesFound ? 1 : 2);
        EXPECT_EQ(frame.m_archiveErrorIndicator[kArchiveValues], 0);
    }
}

TEST_F(ArchiveWriterTest, AFailedHealthCheckClosesTheLink)
{
    auto writer = Start();
    script->checkTablesOk = false;
    // One second past the interval, since a check exactly at the retry time is not yet due.
    SetNow(kStart + 61);
    writer->ProcessQueue();
    EXPECT_EQ(script->checkTables, 1);
    EXPECT_EQ(script->disconnects, 1);
    // The next attempt counts from the failed check at 61 s, giving 121, not from the former retry
    // time of 60.
    EXPECT_EQ(writer->GetRetryTime(), static_cast<DWORD>(kStart + 61 + 60));
}

TEST_F(ArchiveWriterTest, WithNoKindEnabledThereIsNoStoreAndNoQueue)
{
    // Day files alone need no database, so the writer makes neither store nor thread, although
    // this constructor call would otherwise start one. That counts as success, and transactions
    // are ignored without a line in the log.
    frame.m_archiveRunOptions = kArchiveToDayFile;
    HRESULT result = E_FAIL;
    CArchiveWriter writer(settings, &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_FALSE(writer.HasThread());
    EXPECT_EQ(writer.GetStore(), nullptr);
    EXPECT_EQ(script->stores, 0);
    for (ArchiveKind kind : kKinds)
        QueueOne(writer, kind, 1);
    EXPECT_EQ(writer.GetQueueLength(), 0);
    EXPECT_EQ(log.Count(), 0);
}

TEST_F(ArchiveWriterTest, WithoutAStoreNothingIsQueuedAndThatIsSaidOnce)
{
    settings.ArchiveStore = ArchiveSettings::kServerStore; // no store of that kind is installed
    // It begins as S_OK, so the constructor itself has to report the failure.
    HRESULT result = S_OK;
    {
        CArchiveWriter writer(settings, &result);
        EXPECT_EQ(result, E_OUTOFMEMORY);
        EXPECT_FALSE(writer.HasThread());
        for (int i = 0; i < 3; ++i)
            QueueOne(writer, kArchiveValues, i);
        EXPECT_EQ(writer.GetQueueLength(), 0);
        EXPECT_EQ(log.Count(), 1);
        EXPECT_NE(log.Text().find("no store or no writer thread"), std::string::npos);
    }
    // Read again after the writer is destroyed: its end adds no second line.
    EXPECT_EQ(log.Count(), 1);
}

// A store of the base class: it stores nothing and takes everything.
class CBaseStore : public CKorDatabase
{
public:
    explicit CBaseStore(const ArchiveStoreLinks& links) { Attach(links); }
};

TEST_F(ArchiveWriterTest, TheBaseStoreTakesEverythingAndNoKindGoesOffline)
{
    korvo::test::ScopedArchiveStoreFactory base(
        ArchiveSettings::kServerStore, [](const ArchiveStoreLinks& links) -> std::unique_ptr<CKorDatabase> {
            return std::make_unique<CBaseStore>(links);
        });
    settings.ArchiveStore = ArchiveSettings::kServerStore;
    auto writer = Start();
    for (int round = 0; round < 3; ++round)
    {
        for (ArchiveKind kind : kKinds)
        {
            // The indicator is raised before every round, so the check below proves that a
            // successful write clears it; left at 0, a writer that never touched it would pass
            // too.
            frame.m_archiveErrorIndicator[kind] = 1;
            QueueOne(*writer, kind, round);
        }
        writer->ProcessQueue();
    }
    for (ArchiveKind kind : kKinds)
    {
        EXPECT_FALSE(writer->IsOffline(kind));
        EXPECT_EQ(writer->GetOutputQueueLength(kind), 0);
        EXPECT_EQ(frame.m_archiveErrorIndicator[kind], 0);
    }
    EXPECT_EQ(writer->GetQueueLength(), 0);
}

TEST_F(ArchiveWriterTest, TheQueueHasABoundAndDropsAreSaidOnceAMinute)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD megabytes = 1;
    RegSetValueEx(key, CArchiveWriter::kQueueLimitValue, 0, REG_DWORD,
                  reinterpret_cast<const BYTE*>(&megabytes), sizeof megabytes);
    RegCloseKey(key);

    auto writer = Start();
    // One megabyte is 1048576 bytes, which holds 100 such blocks by their data alone. The accepted
    // range of 91 to 100 leaves room for what the queue may add per transaction, and 110 calls
    // make sure that some are dropped.
    const std::vector<BYTE> block = Records(1, 100); // 10400 bytes
    auto dropLines = [this] {
        int lines = 0;
        const std::string text = log.Text();
        for (std::size_t at = text.find("were dropped"); at != std::string::npos;
             at = text.find("were dropped", at + 1))
            ++lines;
        return lines;
    };
    for (int i = 0; i < 110; ++i)
        writer->QueueValueBlock(block.data(), 100, 1, nullptr, 0, FALSE);
    const LONG queued = writer->GetQueueLength();
    EXPECT_GT(queued, 90);
    EXPECT_LT(queued, 101);
    EXPECT_EQ(dropLines(), 1);
    // Drops are silent at 59 s and said again at 60: here the full minute is enough, unlike the
    // retry time, which must have passed.
    SetNow(kStart + 59);
    writer->QueueValueBlock(block.data(), 100, 1, nullptr, 0, FALSE);
    EXPECT_EQ(dropLines(), 1);
    SetNow(kStart + 60);
    writer->QueueValueBlock(block.data(), 100, 1, nullptr, 0, FALSE);
    EXPECT_EQ(dropLines(), 2);
    EXPECT_NE(log.Text().find("more than 1 MB"), std::string::npos);

    // Once the writer has taken them, there is room again.
    writer->ProcessQueue();
    writer->QueueValueBlock(block.data(), 100, 1, nullptr, 0, FALSE);
    EXPECT_EQ(writer->GetQueueLength(), 1);
    // Exactly the blocks that were queued have been written. The dropped ones do not turn up
    // later, and the block just added still waits.
    EXPECT_EQ(script->WrittenCount(), queued);
}

// Four refusals: a negative count, a null buffer with a count, an entry whose two length words
// differ, and an entry cut 4 bytes short. Each leaves the queue empty and one line in the log.
TEST_F(ArchiveWriterTest, RecordsThatCannotBeWholeAreRefused)
{
    auto writer = Start();
    const std::vector<BYTE> records = Records(1, 1);
    writer->QueueValueBlock(records.data(), -1, 1, nullptr, 0, FALSE);
    writer->QueueAsyncValues(nullptr, 2, 3, FALSE);
    std::vector<BYTE> events = Events(1);
    events[0] += 4; // the first length word no longer matches the second
    writer->QueueEvents(events.data(), static_cast<DWORD>(events.size()), FALSE);
    std::vector<BYTE> cut = Events(2);
    writer->QueueEvents(cut.data(), static_cast<DWORD>(cut.size() - 4), FALSE);
    EXPECT_EQ(writer->GetQueueLength(), 0);
    EXPECT_EQ(log.Count(), 4);
}

// ---- The writer's own thread

TEST_F(ArchiveWriterTest, TheThreadWritesInArrivalOrderAndTakesWhatIsLeftAtStop)
{
    {
        HRESULT result = E_FAIL;
        CArchiveWriter writer(settings, &result);
        ASSERT_EQ(result, S_OK);
        ASSERT_TRUE(writer.HasThread());
        // The inner scope matters: leaving it destroys the writer, which stops the thread after it
        // has written what is left. The kinds take turns, so the comparison below shows that
        // arrival order holds across kinds, not just within one.
        for (LONG key = 1; key <= 300; ++key)
            QueueOne(writer, kKinds[key % 3], key);
    }
    std::vector<LONG> expected;
    for (LONG key = 1; key <= 300; ++key)
        expected.push_back(key);
    EXPECT_EQ(script->Keys(), expected);
    EXPECT_EQ(script->connects, 1);
    EXPECT_EQ(frame.m_archiveQueueLength, 0);
}

TEST_F(ArchiveWriterTest, TheThreadWritesWhatArrivesWhileItRuns)
{
    std::promise<LONG> written;
    // Set before the writer exists, so its thread does not run while the hook changes. A promise
    // takes a value once, which is why a single transaction is queued.
    script->onWrite = [&written](const CArchiveTransaction& t) {
        // The record's number lies at offset 66; the last test reads the same field from the
        // backup file.
        written.set_value(static_cast<LONG>(ReadLittleDword(t.GetData() + 66)));
    };
    CArchiveWriter writer(settings, nullptr);
    QueueOne(writer, kArchiveValues, 42);
    std::future<LONG> seen = written.get_future();
    // The limit bounds the wait if the write never comes; otherwise it ends as soon as the store
    // sees the transaction.
    ASSERT_EQ(seen.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(seen.get(), 42);
}

TEST_F(ArchiveWriterTest, WhatRunStopDiscardsIsKeptInBackupOrCounted)
{
    settings.BackupValues = TRUE; // the others without backup
    // The gate holds the writer's thread inside its connection until all five transactions are
    // queued and the discard is set. Without it the thread could write some of them first. The
    // future is shared because a std::function needs a callable that can be copied.
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    script->onConnect = [open] { open.wait(); };
    {
        CArchiveWriter writer(settings, nullptr);
        for (LONG key = 1; key <= 5; ++key)
            QueueOne(writer, kKinds[key % 3], key);
        writer.SetDiscard(TRUE);
        gate.set_value();
    }
    EXPECT_EQ(script->WrittenCount(), 0);
    const std::string text = log.Text();
    // Keys 1 and 4 are asynchronous values and 2 and 5 events, none with backup, which makes the 4
    // in the message. Key 3 is kept in its file and not counted.
    EXPECT_NE(text.find("4 transactions were not written at run stop"), std::string::npos) << text;
    // The value (key 3) went into its backup, where the next run finds it.
    const korvo::test::BackupBytes kept = korvo::test::ReadBytes(folder + "/archback.aab");
    ASSERT_EQ(kept.size(), 10 + 104u);
    // The 10 header bytes come first, so the record's number is found at 10 + 66 = 76.
    EXPECT_EQ(korvo::test::GetDword(kept, 10 + 66), 3u);
    EXPECT_FALSE(PathFileExists(SystemPath(folder + "/archback.asb")));
}
} // namespace
