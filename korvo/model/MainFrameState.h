// The main window's state that the process model reads and writes: the access level with its
// level records, the value mutex, the run-state flags that system variables mirror, the event
// counters, the page to open and the pages of the project as the screens see them. The main
// frame holds this block as a base and publishes it while it lives; without a main frame
// (before it is made, after it is gone, and in tests of the process model) a process-wide
// standby block answers, which tests reset.
#pragma once

#include "korvo/util/TimeZoneConverter.h"

#include "platform/base/String.h"
#include "platform/base/Sync.h"
#include "platform/base/Types.h"

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

// The rights and the name of one access level. Levels 2 to 19 have one each, kept in level
// order (index = level - 2); levels 0 and 1 have none.
struct AccessLevelRecord
{
    static constexpr int kRightCount = 40;
    static constexpr int kNameSize = 32; // with the terminating zero

    LONG rights[kRightCount] = {}; // non-zero: granted
    char name[kNameSize] = {};
};

// Active and unacknowledged events by event class, as the event window keeps them: index 0
// counts every class, 1 to 3 the classes 1 to 3.
struct EventCounters
{
    WORD active[4] = {};
    WORD unacknowledged[4] = {};
};

// The three kinds of archive data, each with its own tables, queue state and backup.
enum ArchiveKind : int
{
    kArchiveValues = 0, // value blocks and time marks (transaction types 1 to 3)
    kArchiveAsyncValues = 1,
    kArchiveEvents = 2,
    kArchiveKindCount = 3
};

// The archive option bits of a run (CMainFrameState::m_archiveRunOptions).
enum ArchiveRunOption : DWORD
{
    kArchiveToDayFile = 1,
    kArchiveValuesToDatabase = 2,
    kArchiveAsyncToDatabase = 4,
    kArchiveEventsToDatabase = 8
};

// One variable of a wide value table.
struct ArchiveTableVariable
{
    CString name;
    LONG number = 0;
};

// The project's pages as the screens see them, for the system variables that show and open
// pages. The screens implement it.
class PageNavigator
{
public:
    virtual ~PageNavigator() = default;
    // The number of the page shown in the active page window; -1 when none.
    virtual int GetActivePageNumber() const = 0;
    // That page's name; empty when none.
    virtual CString GetActivePageName() const = 0;
    // The index of the first page with this number whose flag bit 0 is clear; -1 when none.
    virtual int FindPageToOpen(int number) const = 0;
    // Posts the main window its open-page command, which opens the page at CMainFrameState's
    // page index.
    virtual void PostOpenPageCommand() = 0;
};

class CMainFrameState
{
public:
    static constexpr int kLevelRecordCount = 18;
    static constexpr WORD kLevelAfterStart = 19;

    CMainFrameState();
    CMainFrameState(const CMainFrameState&) = delete;
    CMainFrameState& operator=(const CMainFrameState&) = delete;

    // The record of a level 2 to 19 (index level - 2); null for levels without one.
    const AccessLevelRecord* GetLevelRecord(int level) const;
    AccessLevelRecord* GetLevelRecord(int level);

    // Access control.
    WORD m_accessLevel = kLevelAfterStart;
    AccessLevelRecord m_levelRecords[kLevelRecordCount];

    // Guards the process-variable values shared with the OPC server's threads and the
    // document's building and clearing of the project.
    CMutex m_valueMutex;
    // Converts the program's time values to universal time (main thread only).
    CTimeZoneConverter m_timeZoneConverter;

    // Run state.
    LONG m_runFlag = 0;
    BYTE m_operatorActions = 0;      // 1: operator actions on screen objects are allowed
    BYTE m_runStartState = 0;        // set at run start
    BYTE m_runToggleState = 0;       // set by the run toggle
    BYTE m_cycleState = 0;           // cleared every cycle
    BYTE m_mainWindowState = 0;      // reset at run start
    WORD m_runCycleCounter = 0;      // counted by the run cycle
    BYTE m_restoringArchive = 0;     // 1 while archived values are restored at run start
    BYTE m_dearchiveState = 0;       // the archive retrieval at run start
    DWORD m_unusedCounter = 0;       // nothing counts it
    LONG m_dataFileLoads = 0;        // loads of the per-computer data file since run start
    LONG m_chosenDataFileLoads = 0;  // loads of a data file chosen in the file dialog
    BYTE m_archiveTrafficRaised = 0; // the archive traffic check raised a dead band
    BYTE m_diskBelowFirstLimit = 0;
    BYTE m_diskBelowSecondLimit = 0;

    // The day archive file: its state word, whether it is in use and its three state flags.
    BYTE m_dayArchiveState = 0;
    BYTE m_dayArchiveInUse = 0;
    BYTE m_dayArchiveFlags[3] = {};

    // ---- The archive writer ----
    // Set by run start before the writer is made, read by the writer and its stores.
    CString m_archiveFolder;       // the archive folder, no trailing backslash
    DWORD m_archiveRunOptions = 0; // ArchiveRunOption bits
    LONG m_archivedValueCount = 0; // variables archived by value (database or day file)
    LONG m_archivedAsyncCount = 0; // variables archived on change
    // Per value table of a wide table set-up, its variables in the order of their records in
    // a group; and each variable's name to (table number << 24) | its position in that list.
    std::vector<std::vector<ArchiveTableVariable>> m_wideTables;
    std::unordered_map<std::string, DWORD> m_wideTableIndex;
    // The run cycle sets these while the archive folder's drive is short of space; no backup
    // of that kind is started or extended meanwhile (the events' flag stays clear).
    std::atomic<LONG> m_archiveDiskLow[kArchiveKindCount]{};
    // Status words of the writer and its stores, by ArchiveKind: the writer's input queue
    // length; 1 while the kind's backup file exists or is being written; 1 after a failed
    // write or when the kind went into backup, 0 after a successful write.
    std::atomic<LONG> m_archiveQueueLength{0};
    std::atomic<LONG> m_archiveBackupActive[kArchiveKindCount]{};
    std::atomic<LONG> m_archiveErrorIndicator[kArchiveKindCount]{};

    EventCounters m_eventCounters;

    // Two texts of the main window that system variables show; empty in this system.
    CString m_windowTexts[2];

    // The page that the open-page command opens; -1 when none.
    int m_pageIndex = -1;
    // The project's pages (not owned); none until the screens install it.
    PageNavigator* m_pPages = nullptr;
};

// The state of the running program's main window: the published block, else the standby one.
CMainFrameState& GetMainFrameState();
// A fresh standby block (tests).
void ResetMainFrameState();
// The main frame publishes its block (null when it goes).
void PublishMainFrameState(CMainFrameState* state);
