// The archive writer: queue operations, the thread and its rounds, store creation and
// connection, and the handling of each transaction.
#include "korvo/archive/ArchiveWriter.h"

#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/KorDatabase.h"
#include "korvo/model/ArchiveEventEntry.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/Utilities.h"

#include "lang/ids/Archive.h"

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/LastError.h"
#include "platform/base/Registry.h"
#include "platform/base/Sync.h"
#include "platform/base/Thread.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <thread>

// Indexed by BackupFile, so the order must match that enumeration. Each name brings its own
// backslash because the constructor appends it straight to the folder: C:\Arc gives
// C:\Arc\archback.aab.
const char* const CArchiveWriter::kBackupFileNames[kBackupFileCount] = {
    "\\archback.aab", "\\archback.agb", "\\archback.acb", "\\archback.asb",
    "\\archback.arb", "\\archback.aeb", "\\archback.afb"};

namespace
{
constexpr ArchiveKind kKinds[] = {kArchiveValues, kArchiveAsyncValues, kArchiveEvents};

// The data file of each kind whose presence starts a replay.
constexpr CArchiveWriter::BackupFile kReplayFiles[] = {
    CArchiveWriter::kValueBlockFile, CArchiveWriter::kAsyncFile, CArchiveWriter::kEventFile};

// Gives the limit in bytes. A missing key, an unreadable value or a 0 keeps the default, so a zero
// entry cannot shut the queue.
ULONGLONG ReadQueueLimit()
{
    DWORD megabytes = CArchiveWriter::kDefaultQueueLimitMB;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, KEY_READ, &key) == ERROR_SUCCESS)
    {
        DWORD value = 0;
        if (RegQueryDword(key, CArchiveWriter::kQueueLimitValue, value) == ERROR_SUCCESS && value > 0)
            megabytes = value;
        RegCloseKey(key);
    }
    // Widened before the shift: 4096 MB gives 4294967296 bytes, which 32 bits would turn into 0.
    return static_cast<ULONGLONG>(megabytes) << 20;
}

// What a waiting transaction costs besides its data.
constexpr ULONGLONG kTransactionOverhead = sizeof(CArchiveTransaction);

// Counts the object as well as its data, so that many small or empty transactions also reach the
// limit.
ULONGLONG QueuedSize(const CArchiveTransaction& transaction)
{
    return transaction.m_byteLength + kTransactionOverhead;
}
} // namespace

// ---- The kinds

const ArchiveKindRow& CArchiveWriter::KindRowOf(ArchiveKind archive)
{
    // Code that handles a kind reads its switches, files and messages from its row instead of
    // branching. Rows are found by their first field, so their order matters only for the fallback
    // to the first one.
    static const ArchiveKindRow kinds[] = {
        {kArchiveValues, &ArchiveSettings::ArchiveValues, &ArchiveSettings::BackupValues,
         kArchiveValuesToDatabase, kValueBlockFile, kValueControlFile, kValueControl, kBlockBackup,
         IDS_BACKUP_VALUE_CONTROL_REWRITTEN, IDS_BACKUP_VALUE_CONTROL_NOT_REWRITTEN,
         IDS_BACKUP_VALUES_REPLAYED, IDS_BACKUP_BLOCK_NOT_OPENED, IDS_BACKUP_NOT_STARTED,
         IDS_BACKUP_VALUE_APPEND_FAILED},
        {kArchiveAsyncValues, &ArchiveSettings::ArchiveAsyncValues, &ArchiveSettings::BackupAsyncValues,
         kArchiveAsyncToDatabase, kAsyncFile, kAsyncControlFile, kAsyncControl, kAsyncBackup,
         IDS_BACKUP_ASYNC_CONTROL_REWRITTEN, IDS_BACKUP_ASYNC_CONTROL_NOT_REWRITTEN,
         IDS_BACKUP_ASYNC_REPLAYED, IDS_BACKUP_ASYNC_NOT_OPENED, IDS_BACKUP_ASYNC_NOT_STARTED,
         IDS_BACKUP_ASYNC_APPEND_FAILED},
        {kArchiveEvents, &ArchiveSettings::ArchiveEvents, &ArchiveSettings::BackupEvents,
         kArchiveEventsToDatabase, kEventFile, kEventControlFile, kEventControl, kEventBackup,
         IDS_BACKUP_EVENT_CONTROL_REWRITTEN, IDS_BACKUP_EVENT_CONTROL_NOT_REWRITTEN,
         IDS_BACKUP_EVENTS_REPLAYED, IDS_BACKUP_EVENT_NOT_OPENED, IDS_BACKUP_NOT_STARTED,
         IDS_BACKUP_EVENT_APPEND_FAILED},
    };
    for (const ArchiveKindRow& kind : kinds)
    {
        if (kind.archive == archive)
            return kind;
    }
    return kinds[0];
}

// ---- Construction and destruction

CArchiveWriter::CArchiveWriter(const ArchiveSettings& settings, HRESULT* result, Rounds rounds)
    : m_rounds(rounds), m_frame(GetMainFrameState()), m_settings(settings)
{
    if (result)
        *result = S_OK;
    const CString folder = m_frame.m_archiveFolder;
    for (int file = 0; file < kBackupFileCount; ++file)
        m_backupPaths[file] = folder + kBackupFileNames[file];

    m_settings.Clamp();
    m_retryInterval = m_settings.RetryInterval;
    const DWORD options = m_frame.m_archiveRunOptions;
    for (const ArchiveKind kind : {kArchiveValues, kArchiveAsyncValues, kArchiveEvents})
    {
        const ArchiveKindRow& row = KindRowOf(kind);
        m_backupSetting[kind] = m_settings.*row.backedUp;
        // A kind is written only when the settings archive it and the run's options also send it
        // to the database; the functions that queue data refuse it otherwise.
        m_enabled[kind] = m_settings.*row.archived && (options & row.toDatabase);
    }
    // Archive files are collected by another program, which knows value files only: events
    // would fail every write there and take the values offline with them.
    if (m_enabled[kArchiveEvents] && m_settings.ArchiveStore == ArchiveSettings::kFileStore)
    {
        m_enabled[kArchiveEvents] = FALSE;
        LogLine("Archive writer: events are not archived into archive files; event archiving is off for "
                "this run.");
    }
    m_backupCapable[kArchiveValues] = m_enabled[kArchiveValues] && m_frame.m_archivedValueCount > 0;
    m_backupCapable[kArchiveAsyncValues] = m_enabled[kArchiveAsyncValues] && m_frame.m_archivedAsyncCount > 0;
    m_backupCapable[kArchiveEvents] = m_enabled[kArchiveEvents];
    m_queueLimit = ReadQueueLimit();

    // The run's status words start afresh.
    m_frame.m_archiveQueueLength = 0;
    for (ArchiveKind kind : kKinds)
    {
        m_frame.m_archiveBackupActive[kind] = 0;
        m_frame.m_archiveErrorIndicator[kind] = 0;
    }

    // Only the stop event is manual-reset: it must stay signalled for the thread's loop test after
    // WaitForWork has already returned on it. The other three clear themselves when they release a
    // wait.
    m_startEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_stopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_stoppedEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_wakeEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);

    // With nothing to archive there is neither store nor thread; the destructor tests for both
    // before it uses them.
    if (!m_enabled[kArchiveValues] && !m_enabled[kArchiveAsyncValues] && !m_enabled[kArchiveEvents])
        return;

    const HRESULT created = CreateStore();
    if (result)
        *result = created;
    m_lastError = 0;
    m_retryTime = Now() + m_retryInterval;
    if (m_store)
    {
        // No thread is made in this mode: the rounds are run by the caller, and m_running lets
        // Queue accept transactions for them.
        if (m_rounds == Rounds::caller)
            m_running = TRUE;
        else
        {
            // The thread first waits on m_startEvent, so it does not touch the writer until the
            // constructor signals at its end.
            m_thread = CreateThread(nullptr, 0, &CArchiveWriter::ArchiveWriterThread, this, 0, &m_threadId);
            if (m_thread)
                m_running = TRUE;
            else
            {
                m_lastError = GetLastError();
                if (result)
                    *result = E_FAIL;
            }
        }
    }
    ResetEvent(m_stopEvent);
    ResetEvent(m_stoppedEvent);
    SetEvent(m_startEvent);
}

CArchiveWriter::~CArchiveWriter()
{
    if (m_thread)
    {
        // Stop is set before the wake, so that a thread leaving its wait finds it. The second
        // wait, on the thread itself, covers the lines it still runs after signalling
        // m_stoppedEvent.
        SetEvent(m_stopEvent);
        SetEvent(m_wakeEvent);
        WaitForSingleObject(m_stoppedEvent, INFINITE);
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }

    // What is left was never written: the caller's rounds did not take it, or a store did
    // not hand it back.
    std::vector<CArchiveTransaction*> left;
    {
        std::lock_guard lock(m_queueMutex);
        left.swap(m_input);
        m_queuedBytes = 0;
    }
    for (ArchiveKind kind : kKinds)
    {
        left.insert(left.end(), m_held[kind].begin(), m_held[kind].end());
        m_held[kind].clear();
        std::deque<CArchiveTransaction*> output = TakeOutputQueue(kind);
        left.insert(left.end(), output.begin(), output.end());
    }
    for (CArchiveTransaction* transaction : left)
        Discard(transaction);
    m_frame.m_archiveQueueLength = 0;

    if (m_store)
    {
        // The caller's rounds ran on this thread: what the store holds of it goes here.
        if (m_rounds == Rounds::caller)
            ReleaseStoreFromThread();
        // A store that fails to disconnect must not break off the teardown: the exception ends
        // here and the store is destroyed all the same.
        try
        {
            m_store->DisconnectOnError();
        }
        catch (const CException&)
        {}
        m_store.reset();
    }

    CString line;
    if (m_lostAtStop > 0)
    {
        line.Format("Archive writer: %d transactions were not written at run stop.",
                    static_cast<int>(m_lostAtStop));
        LogLine(line);
    }
    if (m_droppedAtBound > 0)
    {
        line.Format("Archive writer: %d transactions were dropped: the writer's queue was full.",
                    static_cast<int>(m_droppedAtBound));
        LogLine(line);
    }
    for (HANDLE handle : {m_startEvent, m_stopEvent, m_stoppedEvent, m_wakeEvent})
    {
        if (handle)
            CloseHandle(handle);
    }
}

// ---- Queue operations

BOOL CArchiveWriter::CanQueue(ArchiveKind kind, const BYTE* data, LONGLONG count)
{
    if (!m_enabled[kind])
        return FALSE;
    // The byte length must fit the transaction's DWORD: at 104 bytes a record, 41297762 records
    // (4294967248 bytes) still pass and one more is refused. The product is taken in 64 bits so
    // that it cannot wrap first. A count of 0 passes, even without data.
    if (count < 0 || (count > 0 && !data) ||
        count * static_cast<LONGLONG>(ArchiveRecord::kSize) > 0xFFFFFFFFLL)
    {
        LogLine("Archive writer: a transaction without whole records was refused.");
        return FALSE;
    }
    return TRUE;
}

void CArchiveWriter::QueueValues(const BYTE* records, int count, WORD subCode, BOOL forced)
{
    // Tested before the records are copied, so a disabled kind costs no allocation. Values, time
    // marks and value blocks differ in record type but share this kind, and with it the offline
    // flag, the backup and the order of writing.
    if (!CanQueue(kArchiveValues, records, count))
        return;
    Queue(kArchiveValues,
          std::make_unique<CArchiveTransaction>(records, static_cast<DWORD>(count),
                                                ArchiveRecord::kTimeMarkSet, subCode, nullptr, 0, forced),
          forced);
}

void CArchiveWriter::QueueTimeMark(const BYTE* records, int count, WORD subCode, BOOL forced)
{
    if (!CanQueue(kArchiveValues, records, count))
        return;
    Queue(kArchiveValues,
          std::make_unique<CArchiveTransaction>(records, static_cast<DWORD>(count), ArchiveRecord::kTimeMark,
                                                subCode, nullptr, 0, forced),
          forced);
}

void CArchiveWriter::QueueValueBlock(const BYTE* records, int count, WORD subCode, const BYTE* blockList,
                                     int blockCount, BOOL forced)
{
    if (!CanQueue(kArchiveValues, records, count))
        return;
    Queue(kArchiveValues,
          std::make_unique<CArchiveTransaction>(records, static_cast<DWORD>(count),
                                                ArchiveRecord::kValueBlock, subCode, blockList, blockCount,
                                                forced),
          forced);
}

void CArchiveWriter::QueueAsyncValues(const BYTE* records, int count, WORD subCode, BOOL forced)
{
    if (!CanQueue(kArchiveAsyncValues, records, count))
        return;
    Queue(kArchiveAsyncValues,
          std::make_unique<CArchiveTransaction>(records, static_cast<DWORD>(count),
                                                ArchiveRecord::kAsyncValues, subCode, nullptr, 0, forced),
          forced);
}

void CArchiveWriter::QueueEvents(const BYTE* buffer, DWORD length, BOOL forced)
{
    if (!m_enabled[kArchiveEvents])
        return;
    // A store walks the buffer by the entries' length words: each must lie whole in it.
    for (DWORD offset = 0; offset < length;)
    {
        // The result is the entry's length, or 0 for a damaged entry or a null buffer; refusing 0
        // also keeps the loop advancing. A buffer of 100 bytes with entries of 40 and 60 moves to
        // offset 40, then 100, and is queued.
        const std::size_t entry = buffer ? CheckArchiveEventEntry(buffer + offset, length - offset) : 0;
        if (entry == 0)
        {
            LogLine("Archive writer: an event buffer with a damaged entry was refused.");
            return;
        }
        offset += static_cast<DWORD>(entry);
    }
    Queue(kArchiveEvents, std::make_unique<CArchiveTransactionEvent>(buffer, length, forced), forced);
}

// Takes ownership: the transaction either moves to m_input or is freed when this function returns.
// Reports are only prepared under the lock and logged after it, so that the writer thread does not
// wait for the log.
void CArchiveWriter::Queue(ArchiveKind kind, std::unique_ptr<CArchiveTransaction> transaction, BOOL forced)
{
    const char* report = nullptr;
    CString boundReport;
    {
        std::lock_guard lock(m_queueMutex);
        // An offline kind without backup has nowhere to put ordinary transactions, so they end
        // here; a forced one goes on.
        if (m_offline[kind] && !m_backupSetting[kind] && !forced)
            return;
        const ULONGLONG size = QueuedSize(*transaction);
        if (!m_running)
        {
            if (!m_noThreadReported)
                report =
                    "Archive writer: no store or no writer thread, archive data of this run are not stored.";
            m_noThreadReported = TRUE;
        }
        else if (m_queuedBytes + size > m_queueLimit)
        {
            ++m_droppedAtBound;
            const LONG now = GetCurrentCycleTime();
            // The first drop is reported at once; later ones add up and are reported together
            // after kDropReportInterval, or at once if the clock was set back. The destructor logs
            // what has not been reported by then.
            if (!m_dropReported || now - m_lastDropReport >= kDropReportInterval || now < m_lastDropReport)
            {
                boundReport.Format(
                    "Archive writer: %d transactions were dropped: the writer's queue holds more "
                    "than %u MB.",
                    static_cast<int>(m_droppedAtBound), static_cast<unsigned>(m_queueLimit >> 20));
                m_droppedAtBound = 0;
                m_lastDropReport = now;
                m_dropReported = TRUE;
            }
        }
        else
        {
            m_queuedBytes += size;
            m_input.push_back(transaction.release());
            // Raised under the lock but read without it by HasWork. It must be raised before
            // m_idle is looked at below, or a thread about to wait could miss the transaction
            // until its wait times out.
            ++m_frame.m_archiveQueueLength;
        }
    }
    if (report)
        LogLine(report);
    if (!boundReport.IsEmpty())
        LogLine(boundReport);
    // Only a thread that said it waits needs the event; a plain look costs the run cycle
    // nothing while the thread works.
    if (m_idle.load() && m_idle.exchange(false))
        SetEvent(m_wakeEvent);
}

LONG CArchiveWriter::GetQueueLength() const
{
    return m_frame.m_archiveQueueLength.load();
}

void CArchiveWriter::SetDiscard(BOOL discard)
{
    m_discard = discard;
}

// ---- Completion

void CArchiveWriter::CompleteTransaction(CArchiveTransaction* transaction, BOOL release)
{
    // Without release the transaction stays in the output queue, which goes on owning it until the
    // queue is taken as a whole.
    if (!release || !transaction)
        return;
    {
        std::lock_guard lock(m_outputLock);
        std::deque<CArchiveTransaction*>& queue = m_output[transaction->GetKind()];
        // The transaction being written is the newest of its queue: a failed ordinary one
        // never stays behind another, since each failure empties the queue into the backup.
        const auto it = std::find(queue.begin(), queue.end(), transaction);
        // A transaction no longer in the queue has been taken over by whoever emptied it, so it
        // must not be deleted here.
        if (it == queue.end())
            return;
        queue.erase(it);
    }
    delete transaction;
}

int CArchiveWriter::GetOutputQueueLength(ArchiveKind kind) const
{
    std::lock_guard lock(m_outputLock);
    return static_cast<int>(m_output[kind].size());
}

std::deque<CArchiveTransaction*> CArchiveWriter::TakeOutputQueue(ArchiveKind kind)
{
    std::deque<CArchiveTransaction*> taken;
    std::lock_guard lock(m_outputLock);
    taken.swap(m_output[kind]);
    return taken;
}

// ---- Store and connection

DWORD CArchiveWriter::Now() const
{
    return static_cast<DWORD>(GetCurrentCycleTime());
}

HRESULT CArchiveWriter::CreateStore()
{
    m_store.reset();
    // The links point to this writer and its settings, so the store must not outlive them; the
    // destructor resets it in its own body.
    ArchiveStoreLinks links;
    links.writer = this;
    links.settings = &m_settings;
    links.frame = &m_frame;
    links.log = GetProgramLog();
    if (m_settings.ArchiveStore == ArchiveSettings::kServerStore)
        ReadArchiveServerSettings(links.serverProgId, links.serverComputer);
    if (ArchiveStoreFactory* factory = CSeam<ArchiveStoreFactory>::Get())
    {
        try
        {
            m_store = factory->MakeStore(m_settings.ArchiveStore, links);
        }
        catch (const std::bad_alloc&)
        {
            m_store.reset();
        }
    }
    // No factory, a kind the factory does not serve and a failed allocation all end here with the
    // same code, and the next try is put off by one interval.
    if (!m_store)
    {
        m_retryTime = Now() + m_retryInterval;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CArchiveWriter::ConnectStore()
{
    if (!m_store)
        return E_FAIL;
    HRESULT result = E_FAIL;
    try
    {
        result = m_store->Connect();
    }
    catch (const CException& e)
    {
        LogLine("Archive writer: connecting the store failed: " + e.GetErrorText());
    }
    if (FAILED(result))
    {
        m_retryTime = Now() + m_retryInterval;
        return result;
    }
    // The replay flags are rebuilt from what is on disk: cleared here for each kind, then set
    // again by MarkBackupsToReplay where a backup file exists.
    for (ArchiveKind kind : kKinds)
    {
        m_replayPending[kind] = FALSE;
        m_frame.m_archiveBackupActive[kind] = 0;
        // A backup that could not be written before (its folder was not writable) is tried
        // again at the next outage; one that the disk's space stopped stays failed.
        if (!m_backupFailedForSpace[kind])
            m_backupFailed[kind] = FALSE;
    }
    MarkBackupsToReplay();
    return result;
}

void CArchiveWriter::MarkBackupsToReplay()
{
    for (ArchiveKind kind : kKinds)
    {
        // The file's presence alone counts, so a backup left by an earlier run is replayed as
        // well. kReplayFiles is indexed by the kind, so its entries must stand in the kinds'
        // numeric order.
        if (m_enabled[kind] && PathFileExists(m_backupPaths[kReplayFiles[kind]]))
        {
            m_replayPending[kind] = TRUE;
            m_frame.m_archiveBackupActive[kind] = 1;
        }
    }
}

void CArchiveWriter::SetOffline(ArchiveKind kind, BOOL offline)
{
    // Queue reads m_offline on the producer's thread under this mutex, so a change to it takes the
    // same lock.
    std::lock_guard lock(m_queueMutex);
    m_offline[kind] = offline;
}

void CArchiveWriter::SetAllOnline()
{
    std::lock_guard lock(m_queueMutex);
    for (ArchiveKind kind : kKinds)
        m_offline[kind] = FALSE;
}

void CArchiveWriter::CheckConnection()
{
    const DWORD now = Now();
    // Unsigned: a retry time that has passed, or that lies more than one interval ahead
    // because the clock was set back, is due.
    const bool due = static_cast<DWORD>(m_retryTime - now) > m_retryInterval;
    // With an interval of 60 and a retry time of 1000: at 950 the difference is 50 and nothing is
    // done; at 1001 it wraps to 4294967295 and is due; at 900, after the clock went back, it is
    // 100 and due too. At exactly 1000 it is 0 and not yet due.
    if (!due)
        return;
    BOOL connected = FALSE;
    if (m_store)
    {
        try
        {
            connected = m_store->IsConnected();
        }
        catch (const CException&)
        {}
    }
    if (connected)
    {
        BOOL tables = FALSE;
        try
        {
            // A live connection does not prove that the tables are usable. If they are not,
            // disconnecting makes the next due check take the reconnect path below. An exception
            // leaves tables FALSE, so no kind is brought back online.
            tables = m_store->CheckTables();
            if (!tables)
                m_store->DisconnectOnError();
        }
        catch (const CException& e)
        {
            LogLine("Archive writer: checking the archive tables failed: " + e.GetErrorText());
        }
        if (tables)
        {
            // This is how a kind taken offline by a failed write returns while the connection
            // itself held; a backup file written meanwhile is marked for replay.
            SetAllOnline();
            MarkBackupsToReplay();
        }
        m_retryTime = now + m_retryInterval;
        return;
    }
    HRESULT result = S_OK;
    if (!m_store)
        result = CreateStore();
    if (SUCCEEDED(result))
        result = ConnectStore();
    if (SUCCEEDED(result))
    {
        SetAllOnline();
        m_allOffline = FALSE;
    }
}

// ---- Rounds

void CArchiveWriter::ProcessQueue()
{
    // The connection is renewed first, then the older transactions held in memory get their turn
    // before the newer ones of the input queue.
    CheckConnection();
    WriteHeld();
    // The whole input queue is this round's; the emptied list of the last round, which keeps
    // its room, takes the next arrivals, so the run cycle rarely waits for an allocation.
    {
        std::lock_guard lock(m_queueMutex);
        m_round.swap(m_input);
        m_queuedBytes = 0;
    }
    for (CArchiveTransaction* transaction : m_round)
    {
        --m_frame.m_archiveQueueLength;
        // Tested for each transaction, so that a discard set during a long round holds for the
        // rest of it.
        if (m_discard)
        {
            Discard(transaction);
            continue;
        }
        Handle(transaction);
        ReplayPendingKinds();
    }
    m_round.clear();
    ReplayPendingKinds();
}

// Takes over the transaction. It goes to the store if the kind is online and no replay is ahead of
// it; otherwise it is held in memory or appended to the backup. A forced one, read from a backup,
// does not wait behind the replay, or it would be appended to the backup again.
void CArchiveWriter::Handle(CArchiveTransaction* transaction)
{
    // Kind and forced flag are read now because the store's completion of a successful write
    // deletes the transaction.
    const ArchiveKind kind = transaction->GetKind();
    const BOOL forced = transaction->m_forced;
    // A backup that failed cannot keep the order behind its replay; the store takes the
    // transaction rather than losing it.
    const BOOL behindReplay = m_replayPending[kind] && !forced && !m_backupFailed[kind];
    if (!m_offline[kind] && !behindReplay)
    {
        {
            // Must enter the output queue before the write: CompleteTransaction looks for it there
            // and deletes only what it finds.
            std::lock_guard lock(m_outputLock);
            m_output[kind].push_back(transaction);
        }
        BOOL connected = FALSE;
        if (m_store)
        {
            try
            {
                connected = m_store->IsConnected();
            }
            catch (const CException&)
            {}
        }
        // After a successful write the store has handed the transaction back: it is not
        // touched again here.
        if (connected && Write(kind, transaction))
            return;
        // One failure takes the whole kind offline, so that later transactions skip the store
        // until CheckConnection restores it; the other kinds go on.
        SetOffline(kind, TRUE);
        if (connected)
        {
            BOOL tables = TRUE;
            try
            {
                // Separates a failed write from a database without tables. In the second case the
                // connection is dropped and a full retry interval starts. An exception leaves
                // tables TRUE, and with it the retry time unchanged.
                tables = m_store->HasAnyTable();
                if (!tables)
                    m_store->DisconnectOnError();
            }
            catch (const CException&)
            {}
            if (!tables)
                m_retryTime = Now() + m_retryInterval;
        }
        Spill(kind);
        return;
    }
    // Behind transactions held in memory, or with a backup that could not be written, it is
    // held too, in order.
    if ((m_backupFailed[kind] || !m_held[kind].empty()) && !behindReplay && Hold(kind, transaction))
        return;
    // Behind a pending replay an ordinary transaction joins the backup, so that the order of
    // arrival is kept.
    if (m_backupSetting[kind] || behindReplay)
        AppendBackup(kind, transaction);
    delete transaction;
}

void CArchiveWriter::ReleaseStoreFromThread()
{
    if (!m_store)
        return;
    try
    {
        m_store->ReleaseWriterThread();
    }
    catch (const CException&)
    {}
}

BOOL CArchiveWriter::Write(ArchiveKind kind, CArchiveTransaction* transaction)
{
    // Both families of exceptions become FALSE, which Handle answers by taking the kind offline;
    // let through, they would escape from the writer's thread function.
    try
    {
        switch (kind)
        {
        case kArchiveValues:
            return m_store->WriteValues(transaction);
        case kArchiveAsyncValues:
            return m_store->WriteAsyncValues(transaction);
        default:
            return m_store->WriteEvents(transaction);
        }
    }
    catch (const CException& e)
    {
        LogLine("Archive writer: the store failed to write: " + e.GetErrorText());
    }
    catch (const std::exception& e)
    {
        LogLine(CString("Archive writer: the store failed to write: ") + e.what());
    }
    return FALSE;
}

void CArchiveWriter::ReplayPendingKinds()
{
    if (m_replayPending[kArchiveValues])
        ReplayValueBackup();
    if (m_replayPending[kArchiveAsyncValues])
        ReplayAsyncBackup();
    if (m_replayPending[kArchiveEvents])
        ReplayEventBackup();
}

void CArchiveWriter::Discard(CArchiveTransaction* transaction)
{
    // KeepAtStop is asked only for a kind with backup. What it does not keep is counted, and the
    // destructor logs the sum; the transaction is deleted either way.
    const BOOL kept = m_backupSetting[transaction->GetKind()] && KeepAtStop(transaction);
    if (!kept)
        ++m_lostAtStop;
    delete transaction;
}

// ---- The thread

BOOL CArchiveWriter::HasWork() const
{
    // A pending replay counts as work, so the thread runs round after round without waiting until
    // the replay is finished.
    return m_frame.m_archiveQueueLength.load() > 0 || m_replayPending[kArchiveValues] ||
           m_replayPending[kArchiveAsyncValues] || m_replayPending[kArchiveEvents];
}

void CArchiveWriter::WaitForWork()
{
    // A busy run cycle queues again within microseconds: looking a while longer spares it
    // the cost of waking the thread from its wait.
    const auto lookUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(kLookBeforeWaiting);
    while (!HasWork())
    {
        if (std::chrono::steady_clock::now() >= lookUntil)
        {
            m_idle = true;
            // A transaction queued after the flag was set wakes the thread; one queued
            // before is seen here.
            if (!HasWork())
            {
                const HANDLE handles[] = {m_stopEvent, m_wakeEvent};
                // The timeout brings the thread back to ProcessQueue, and so to CheckConnection,
                // even when nothing is queued. A wake signal left over from an earlier moment
                // costs just one extra round.
                WaitForMultipleObjects(2, handles, FALSE, kIdleWait);
            }
            m_idle = false;
            return;
        }
        std::this_thread::yield();
    }
}

DWORD CArchiveWriter::ArchiveWriterThread(LPVOID parameter)
{
    auto* writer = static_cast<CArchiveWriter*>(parameter);
    WaitForSingleObject(writer->m_startEvent, INFINITE);
    writer->ConnectStore();
    while (WaitForSingleObject(writer->m_stopEvent, 0) != WAIT_OBJECT_0)
    {
        writer->ProcessQueue();
        writer->WaitForWork();
    }
    // What was queued before the stop is handled too.
    writer->ProcessQueue();
    // Done on this thread and before m_stoppedEvent is set, because the destructor then goes on to
    // disconnect and destroy the store.
    writer->ReleaseStoreFromThread();
    ResetEvent(writer->m_startEvent);
    SetEvent(writer->m_stoppedEvent);
    FreeThreadTimeCache();
    return 0;
}

void CArchiveWriter::LogLine(const char* text) const
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}
