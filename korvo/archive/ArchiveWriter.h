// CArchiveWriter: the archive writer between the run cycle and the archive store. The run
// cycle queues transactions and goes on at once; the writer's thread writes them one at a
// time, in arrival order, into the store the settings choose. While the store cannot take a
// kind of data (values, asynchronous values, events), that kind goes offline on its own, is
// kept in local backup files when the settings ask for it, and is replayed into the store
// when the store is back. Run start makes the writer and run stop destroys it; there is at
// most one.
//
// Pacing: the thread works back to back while transactions wait or a replay is pending, and
// otherwise sleeps until a transaction arrives, the writer stops, or a second has passed (so
// a due reconnection or health check is noticed; "now" is the main frame's time, which the
// run cycle refreshes from the program's clock).
//
// Locks: the queue mutex guards the input queue and the offline flags, which the run cycle's
// queue operations read; the output queues have a lock of their own, taken by the writer's
// thread and by stores completing transactions, never while a store writes or a file is
// written. Both are locks of this process.
#pragma once

#include "korvo/archive/ArchiveQueue.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/MainFrameState.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/com/ComTypes.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CArchiveTransaction;
class CException;
class CFile;
class CKorDatabase;

// One row per archive kind (values, asynchronous values, events): its settings switches, its
// backup and control files and the messages of its backup and its replay. The file and control
// numbers are the writer's own enums, kept as int since those are private to it.
struct ArchiveKindRow
{
    ArchiveKind archive;
    BOOL ArchiveSettings::*archived; // the kind is archived
    BOOL ArchiveSettings::*backedUp; // its backup is on
    DWORD toDatabase;                // the run option that sends it to the store
    int file;                        // CArchiveWriter::BackupFile
    int controlFile;                 // CArchiveWriter::BackupFile
    int control;                     // CArchiveWriter::ControlFile
    int backup;                      // CArchiveWriter::BackupKind (values: of the block file)
    UINT controlRewritten;
    UINT controlNotRewritten;
    UINT replayed;
    UINT notOpened;
    UINT notStarted;
    UINT appendFailed;
};

// The lock between the run cycle and the writer's thread. Both hold it for a few
// instructions only (an append, a swap of the queue, a flag), so a waiter spins instead of
// going to sleep, which would cost the run cycle microseconds; it yields only if the holder
// was descheduled.
class CQueueLock
{
public:
    void lock()
    {
        for (int spins = 0; m_locked.exchange(true, std::memory_order_acquire); ++spins)
        {
            while (m_locked.load(std::memory_order_relaxed))
            {
                if (++spins > kSpinsBeforeYield)
                    std::this_thread::yield();
            }
        }
    }
    void unlock() { m_locked.store(false, std::memory_order_release); }

private:
    static constexpr int kSpinsBeforeYield = 1000;
    std::atomic<bool> m_locked{false};
};

class CArchiveWriter final : public ArchiveQueue
{
public:
    // Who runs the rounds: the writer's own thread, or the caller (ProcessQueue), which then
    // stands in for the thread (tests that step through rounds).
    enum class Rounds
    {
        ownThread,
        caller
    };

    // The backup files in the archive folder.
    enum BackupFile
    {
        kValueBlockFile,   // "archback.aab"
        kTimeMarkFile,     // "archback.agb"
        kValueControlFile, // "archback.acb"
        kAsyncFile,        // "archback.asb"
        kAsyncControlFile, // "archback.arb"
        kEventFile,        // "archback.aeb"
        kEventControlFile, // "archback.afb"
        kBackupFileCount
    };
    static const char* const kBackupFileNames[kBackupFileCount];

    // The installation's bound on the bytes waiting in the input queue: the value
    // "ArchiveQueueLimit" (megabytes, REG_DWORD) of HKEY_LOCAL_MACHINE "SOFTWARE\HALM\Korvo".
    static constexpr DWORD kDefaultQueueLimitMB = 512;
    static constexpr const char* kQueueLimitValue = "ArchiveQueueLimit";
    // Transactions dropped at the bound are counted into one program-log line a minute.
    static constexpr LONG kDropReportInterval = 60;
    // The longest sleep of an idle writer thread, in milliseconds.
    static constexpr DWORD kIdleWait = 1000;
    // How long an idle thread keeps looking for work before it waits, in microseconds.
    static constexpr int kLookBeforeWaiting = 200;

    // Copies the settings, takes the archive folder, the run's archive options and the counts
    // of archived variables from the main frame, and, when a kind is enabled, makes the store
    // and starts the thread. `result`: the store's result (E_OUTOFMEMORY when no store could
    // be made), or E_FAIL when the thread could not start.
    CArchiveWriter(const ArchiveSettings& settings, HRESULT* result, Rounds rounds = Rounds::ownThread);
    // Stops the thread after one more round, disconnects and deletes the store. Transactions
    // still queued then go into their kind's backup where the settings ask for one; the rest
    // are counted in one program-log line.
    ~CArchiveWriter() override;
    CArchiveWriter(const CArchiveWriter&) = delete;
    CArchiveWriter& operator=(const CArchiveWriter&) = delete;

    // ---- ArchiveQueue (the run cycle's thread)
    // Each copies the caller's data into a new transaction and appends it to the input queue.
    // Nothing happens when the kind is not enabled. A transaction is dropped when its kind is
    // offline without a backup setting (unless forced), when the writer has no thread, or
    // when the queue would pass its bound. Records or buffers that cannot be whole (a
    // negative count, a damaged event entry) are refused with a log line.
    void QueueValues(const BYTE* records, int count, WORD subCode, BOOL forced) override;
    void QueueTimeMark(const BYTE* records, int count, WORD subCode, BOOL forced) override;
    void QueueValueBlock(const BYTE* records, int count, WORD subCode, const BYTE* blockList, int blockCount,
                         BOOL forced) override;
    void QueueAsyncValues(const BYTE* records, int count, WORD subCode, BOOL forced) override;
    void QueueEvents(const BYTE* buffer, DWORD length, BOOL forced) override;
    LONG GetQueueLength() const override;
    void SetDiscard(BOOL discard) override;

    // ---- The store's hand-back (from inside a write operation)
    // With `release`, removes the transaction from its kind's output queue and deletes it;
    // otherwise it stays at the front of that queue.
    void CompleteTransaction(CArchiveTransaction* transaction, BOOL release);

    // ---- The rounds (the writer's thread)
    // A store of the settings' kind; E_OUTOFMEMORY when none results.
    HRESULT CreateStore();
    // Connects the store; on success every enabled kind whose backup file exists has its
    // replay pending.
    HRESULT ConnectStore();
    // A due reconnection, or a due health check of a connected store.
    void CheckConnection();
    // One round: the connection check, then the transactions present when it began, each
    // followed by one replay batch of every kind with a replay pending, then one more
    // replay batch of each.
    void ProcessQueue();

    // ---- Backup files (each kind's own)
    // Replays one batch: 0 when nothing could be done or the store refused it.
    BOOL ReplayValueBackup();
    BOOL ReplayAsyncBackup();
    BOOL ReplayEventBackup();
    // Keeps a transaction that run stop leaves unwritten in its kind's backup, starting the
    // backup when it is not active: 1 when kept.
    BOOL KeepAtStop(CArchiveTransaction* transaction);

    // The four data files by the numbers their operations take: value blocks ("AAB" 100),
    // time marks ("AGB" 100), asynchronous values ("ASB" 100), events ("AEB" 101).
    enum BackupKind
    {
        kBlockBackup = 1,
        kTimeMarkBackup = 2,
        kAsyncBackup = 3,
        kEventBackup = 4
    };
    // What OpenBackupFile gives.
    static constexpr int kBackupOpen = 1;
    static constexpr int kBackupNotOpen = 0;
    static constexpr int kBackupMissing = -1;
    // Where the data of a backup file starts: behind the magic, the version and the end of
    // the data.
    static constexpr DWORD kBackupHeaderSize = 10;
    // The most event bytes one replayed transaction takes.
    static constexpr DWORD kEventReplayBytes = 10000;
    // Opens a data file of the backup: for appending (`create`) at its end, creating it with
    // its header when it is missing; for reading at the start of its data. kBackupMissing
    // when the file does not exist (or cannot be created), kBackupNotOpen when it exists but
    // cannot be used. Its header is checked and repaired first (CheckBackupHeader).
    int OpenBackupFile(CFile& file, const char* path, BOOL create, int kind);
    // Checks the header of an open data file and repairs what can be repaired: FALSE when the
    // file cannot be used (it has then been closed, and removed or renamed where its header
    // was not its own, or left as it is when it is of a newer format).
    BOOL CheckBackupHeader(CFile& file, const char* path, int kind);
    // Value records of types 1 to 3 between the binary layout and the host layout (which the
    // value files keep).
    static void RecordsToHostOrder(BYTE* records, DWORD count);
    static void RecordsToBinaryOrder(BYTE* records, DWORD count);

    // ---- State
    const ArchiveSettings& GetSettings() const { return m_settings; }
    CKorDatabase* GetStore() const { return m_store.get(); }
    BOOL HasThread() const { return m_thread != nullptr; }
    // The system's error code when the thread could not be started, else 0.
    DWORD GetThreadError() const { return m_lastError; }
    BOOL IsEnabled(ArchiveKind kind) const { return m_enabled[kind]; }
    BOOL IsBackupCapable(ArchiveKind kind) const { return m_backupCapable[kind]; }
    BOOL IsOffline(ArchiveKind kind) const { return m_offline[kind].load(); }
    BOOL IsAllOffline() const { return m_allOffline; }
    BOOL IsReplayPending(ArchiveKind kind) const { return m_replayPending[kind]; }
    BOOL IsBackupActive(ArchiveKind kind) const { return m_frame.m_archiveBackupActive[kind].load() != 0; }
    DWORD GetRetryTime() const { return m_retryTime; }
    DWORD GetRetryInterval() const { return m_retryInterval; }
    int GetOutputQueueLength(ArchiveKind kind) const;
    const CString& GetBackupPath(BackupFile file) const { return m_backupPaths[file]; }
    // Transactions that went to a backup which could not keep them.
    LONG GetUnkeptCount(ArchiveKind kind) const { return m_unkept[kind].load(); }
    BOOL IsBackupFailed(ArchiveKind kind) const { return m_backupFailed[kind]; }
    // The read offset of a data file (BackupKind) and the value replay's phase (1 the value
    // blocks, 2 the time marks), as this writer holds them.
    DWORD GetReadOffset(int kind) const { return m_readOffsets[kind - 1]; }
    WORD GetValueReplayPhase() const { return m_valueReplayPhase; }

private:
    static DWORD ArchiveWriterThread(LPVOID parameter);

    void Queue(ArchiveKind kind, std::unique_ptr<CArchiveTransaction> transaction, BOOL forced);
    BOOL CanQueue(ArchiveKind kind, const BYTE* data, LONGLONG count);
    // The main frame's time in seconds.
    DWORD Now() const;
    void SetOffline(ArchiveKind kind, BOOL offline);
    void SetAllOnline();
    void MarkBackupsToReplay();
    void Handle(CArchiveTransaction* transaction);
    BOOL Write(ArchiveKind kind, CArchiveTransaction* transaction);
    void ReplayPendingKinds();
    // The store gives up what it holds of the thread that ran the rounds (before it ends).
    void ReleaseStoreFromThread();
    // A transaction that is not to be written (discard flag, destruction).
    void Discard(CArchiveTransaction* transaction);
    BOOL HasWork() const;
    void WaitForWork();
    void LogLine(const char* text) const;
    // The transactions of the kind's output queue, taken over (the queue left empty).
    std::deque<CArchiveTransaction*> TakeOutputQueue(ArchiveKind kind);
    // ---- Backup files (ArchiveWriterBackup.cpp, ArchiveWriterReplay.cpp)
    // The control files' contents: the value files' read offsets and phase, the
    // asynchronous file's and the event file's read offset.
    enum ControlFile
    {
        kValueControl,
        kAsyncControl,
        kEventControl
    };
    // Moves the kind's output queue into its backup after a failed write: TRUE when all of
    // it went into the backup.
    BOOL Spill(ArchiveKind kind);
    // Keeps in memory a transaction that neither the store nor the kind's backup (which is
    // on) could take, as when the archive folder cannot be written for a while; FALSE (the
    // caller keeps it) when the backup is off, the disk is low or the kind holds its limit.
    BOOL Hold(ArchiveKind kind, CArchiveTransaction* transaction);
    // What was held is offered to the store again, oldest first, for each kind it takes.
    void WriteHeld();
    // Appends a transaction while the kind's backup is active: TRUE on success; one that
    // could not be kept is counted as lost.
    BOOL AppendBackup(ArchiveKind kind, CArchiveTransaction* transaction);
    // Writes a transaction into the kind's active backup (nothing counted when it cannot).
    BOOL AppendToBackup(ArchiveKind kind, CArchiveTransaction* transaction);
    // Starts the kind's backup with the first transaction of a spill: sets the error
    // indicator and the retry time, writes the transaction when the backup can be kept;
    // `kept` tells whether it was written.
    BOOL StartBackup(ArchiveKind kind, CArchiveTransaction* transaction, BOOL& kept);
    // A data file that opened but could not be written.
    static constexpr int kBackupWriteError = -2;
    // Writes a transaction into its data file: 1 written, 0 failed, -1 the file could not be
    // made, kBackupWriteError.
    int WriteBackup(ArchiveKind kind, CArchiveTransaction* transaction);
    // Makes sure the data file of a backup kind exists: as WriteBackup.
    int MakeBackupFile(int kind);
    int AppendRecordsTo(int kind, CArchiveTransaction* transaction);
    int AppendEventsTo(CArchiveTransaction* transaction);
    // The bytes written behind the end of an opened data file and its header's end moved
    // past them; the file closed. kBackupOpen, or kBackupWriteError.
    int WriteBehindEnd(CFile& file, const BYTE* bytes, DWORD count);
    // Makes the end of the data in the header match what the file holds: records or entries
    // written behind the recorded end (a crash before the header was updated) are kept while
    // they are whole and pass their stamp check; the file is cut at the first that does not.
    BOOL RecoverBackupEnd(CFile& file, const char* path, int kind, DWORD endOffset, ULONGLONG length);
    void CutBackupFile(CFile& file, const char* path, int kind, ULONGLONG oldLength, DWORD newEnd);
    // No other kind still writes to the store.
    BOOL NoOtherKindWritesToStore(ArchiveKind kind) const;
    void RemoveBackupFiles(ArchiveKind kind);
    // The kind's read offsets set back to the start of its data files (values: the replay
    // from its first phase).
    void ResetReadOffsets(const ArchiveKindRow& kind);
    // The read offsets of a data file set back to its start (a file removed, renamed or
    // cut), the control file kept in step.
    void ResetReadOffset(int kind, BOOL earlierFormat);
    void LowerReadOffset(int kind, DWORD end);
    // The control file's contents taken into this writer when it exists and has not been read
    // yet, so that a change written back never carries the defaults of a fresh writer.
    void LoadControlFile(ControlFile control);
    BOOL WriteControlFile(ControlFile control);
    BOOL ReadControlFile(ControlFile control);
    const CString& ControlFilePath(ControlFile control) const;
    // Replays: a control file that is missing is written anew from this writer's offsets.
    BOOL EnsureControlFile(ControlFile control, UINT writtenId, UINT failedId);
    BOOL ReplayBatchToStore(ArchiveKind kind, std::unique_ptr<CArchiveTransaction> transaction);
    void FinishValueReplay();
    void FinishReplay(ArchiveKind kind);
    // The kind table's row of an archive kind (values, asynchronous values, events): what the
    // construction, the backup and the replay of the kind take from it.
    static const ArchiveKindRow& KindRowOf(ArchiveKind archive);
    // What every replay opens with, by its kind's row: a store connected, a backup file to
    // replay, its control file in order and read. TRUE to go on; FALSE when the replay ends
    // here, its result in `result`.
    BOOL BeginReplay(const ArchiveKindRow& kind, BOOL& result);
    // The backup file of a one-file replay opened: TRUE to go on; FALSE when the replay ends here
    // (no file: replayed; not opened: stopped), its result in `result`.
    BOOL OpenReplayFile(const ArchiveKindRow& kind, CFile& file, BOOL& result);
    // The replay of the kind finished.
    void EndReplay(const ArchiveKindRow& kind);
    // A read offset beyond the end of its file is put to the end and said so.
    void CorrectReadOffset(DWORD& offset, ULONGLONG end, UINT messageId, BackupFile controlFile);
    // Whether "archback.aab" holds records behind its read offset (arrived while the time
    // marks were replayed).
    BOOL BlockBackupHasMore() const;
    // The event read offset checked against the entries of the file: it must start one.
    void CheckEventReadOffset(CFile& file);
    // Transactions that a backup could not keep: counted, said once per kind and run.
    void LoseInBackup(ArchiveKind kind, LONG count);
    // A message of the language library, formatted with the arguments.
    void LogMessage(UINT id, ...);
    void LogFileError(const CException& error);

    // Events that order start and stop (the stop event stays set once set), and the wake-up
    // of an idle thread.
    HANDLE m_startEvent = nullptr;
    HANDLE m_stopEvent = nullptr;
    HANDLE m_stoppedEvent = nullptr;
    HANDLE m_wakeEvent = nullptr;
    std::atomic<BOOL> m_discard{FALSE};
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    DWORD m_lastError = 0;
    const Rounds m_rounds;
    // Something takes transactions off the input queue (a thread, or the caller's rounds).
    BOOL m_running = FALSE;

    CMainFrameState& m_frame;
    ArchiveSettings m_settings;
    std::unique_ptr<CKorDatabase> m_store;

    // What the run cycle's queue operations touch, on cache lines of their own.
    alignas(64) mutable CQueueLock m_queueMutex;
    std::vector<CArchiveTransaction*> m_input;
    ULONGLONG m_queuedBytes = 0;
    ULONGLONG m_queueLimit = 0;
    std::atomic<BOOL> m_offline[kArchiveKindCount]{};
    // The thread waits for work; a queue operation wakes it.
    alignas(64) std::atomic<bool> m_idle{false};
    alignas(64) std::vector<CArchiveTransaction*> m_round; // the thread's, between rounds empty

    mutable std::mutex m_outputLock;
    std::deque<CArchiveTransaction*> m_output[kArchiveKindCount];

    CString m_backupPaths[kBackupFileCount];
    BOOL m_replayPending[kArchiveKindCount] = {};
    WORD m_valueReplayPhase = 1;
    DWORD m_readOffsets[4] = {10, 10, 10, 10}; // aab, agb, asb, aeb
    // A control file's contents have been read (or written) by this writer.
    BOOL m_controlLoaded[3] = {};
    // The event read offset has been found to start an entry.
    BOOL m_eventOffsetChecked = FALSE;
    BOOL m_allOffline = FALSE;
    DWORD m_retryTime = 0;
    DWORD m_retryInterval = 60;
    BOOL m_backupSetting[kArchiveKindCount] = {};
    BOOL m_backupCapable[kArchiveKindCount] = {};
    BOOL m_enabled[kArchiveKindCount] = {};
    BOOL m_backupFailed[kArchiveKindCount] = {};
    // The backup failed for want of disk space: it stays failed for the run.
    BOOL m_backupFailedForSpace[kArchiveKindCount] = {};
    // Transactions held in memory (Hold), oldest first.
    std::deque<CArchiveTransaction*> m_held[kArchiveKindCount];
    static constexpr std::size_t kHeldLimit = 2000;

    // Reports: transactions lost for want of a thread (said once), at the queue's bound
    // (said once a minute), at run stop, and in a backup that could not keep them.
    BOOL m_noThreadReported = FALSE;
    LONG m_droppedAtBound = 0;
    LONG m_lastDropReport = 0;
    BOOL m_dropReported = FALSE;
    LONG m_lostAtStop = 0;
    std::atomic<LONG> m_unkept[kArchiveKindCount]{};
    BOOL m_unkeptReported[kArchiveKindCount] = {};
};
