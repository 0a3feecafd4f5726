// The main frame's run-mode members beside those the page views' redraw hand-shake already
// uses: what the run cycle keeps from one slice to the next (the state's progress, the cycle's
// time, the blink, flush, disk, data-file, archive and day-change timers) and what run start
// builds and run stop dismantles. Everything here is read and written on the user-interface
// thread only; the two values other threads read are atomics elsewhere (the last-cycle tick in
// the run cycle's state, the pending database writes in the main frame's state).
#pragma once

#include "korvo/archive/ArchiveQueue.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/util/Yield.h"

#include "platform/base/Array.h"
#include "platform/base/Types.h"

#include <ctime>
#include <memory>
#include <vector>

class SysDescription;

// A day archive file's date and number within the day (month 0-11).
struct DayFileDate
{
    int year = 0;
    int month = 0;
    int day = 0;
    int number = 0;
};

// What one run counts and steps through, each field at the value a run starts from: run start
// puts the whole value back at once (once nothing can refuse or cancel the start any more).
struct RunProgress
{
    // The cycle: its number (-1 before the first), its place among the stations and blocks.
    int m_cycleCounter = -1;
    int m_cyclesInSecond = 0;
    int m_stationIndex = 0;
    int m_blockIndex = 0;
    // Blink and output flush timers.
    DWORD m_lastBlinkTick = 0;
    BOOL m_blinkPhase = FALSE;
    DWORD m_lastPrintFlushTick = 0;
    // The disk check: the second of the next one and which thresholds the free space is under.
    DWORD m_nextDiskCheck = 0;
    WORD m_diskLow[5] = {};
    WORD m_disconnectedServers = 0;
    // The run statistics (the disconnected count among them).
    WORD m_runStatistics[9] = {};
    // The day file being written.
    WORD m_dayFileFailed = 0;
    BOOL m_dayFileActive = FALSE;
    DayFileDate m_currentDayFile;
    // The data-file events the document requests (written, read).
    BOOL m_dataFileWrittenRequest = FALSE;
    BOOL m_dataFileReadRequest = FALSE;
};

class CRunCycleMembers : public RunProgress
{
public:
    void ResetRunProgress() { static_cast<RunProgress&>(*this) = RunProgress{}; }

    // ---- The slice
    BOOL m_stopping = FALSE;        // run stop in progress: a slice does nothing
    int m_serverConnectPending = 0; // 1 until the first slice connected the servers
    DWORD m_sliceMs = 50;           // the registry's "IdleTime"
    DWORD m_sleepMs = 20;           // the registry's "Sleep"
    BOOL m_inSlice = FALSE;         // a slice is running (a slice entered meanwhile returns)

    // ---- The cycle's time
    BOOL m_catchingUp = FALSE;
    DWORD m_runSecond = 0;
    LONGLONG m_runMilliseconds = 0;
    int m_runMsPart = 0;
    struct tm m_runTm = {};
    double m_cycleStamp = 0.0;
    DWORD m_cycleStartTick = 0;
    // Seconds of the scripts' time step (0: no catch-up).
    DWORD m_scriptTimeStep = 0;

    // ---- Blink, output flush, disk and data-file timers
    BOOL m_blinkTick = FALSE;
    // Megabytes; the option sheet's defaults until it edits them, so that a filling disk is
    // noticed (the third stops the day file, the fourth and fifth the archive writer's values).
    DWORD m_diskThreshold[5] = {5, 1, 1, 1, 1};
    DWORD m_nextDataFileUpdate = 0;
    DWORD m_dataFilePeriod = 0;

    // ---- Progress of the states
    int m_archiveIndex = 0;
    // Per archived variable: it was recorded as invalid.
    std::vector<BYTE> m_archiveInvalid;

    // ---- Events, archiving and the day change
    BOOL m_reRecordEvents = FALSE;
    DWORD m_nextEventFlush = 0;
    DWORD m_nextEndFlush = 0;
    DWORD m_lastArchiveSecond = 0;
    DWORD m_lastTimeMark = 0;
    DWORD m_nextMinuteMark = 0;
    BOOL m_fullRecord = FALSE;
    BOOL m_groupRecord = FALSE;
    DWORD m_dayEnd = 0xFFFFFFFF;
    DWORD m_dayFileRetry = 0;
    BOOL m_autoPrintEnabled = FALSE;
    DWORD m_shiftEnd = 0xFFFFFFFF;
    BOOL m_autoPrintPending = FALSE;
    BOOL m_autoPrintDone = FALSE;
    DayFileDate m_printDayFile;

    // ---- Archive options of the program options and of the run
    BOOL m_dayFileOption = FALSE;
    BOOL m_databaseOption = FALSE;
    BOOL m_fileArchiveOption = FALSE;
    BOOL m_eventArchiveOptions[2] = {};
    // Why run start could not make the archive folder (said to the operator); empty when made.
    CString m_archiveFolderProblem;
    // Every active event recorded again at the start of a day file, so that a reader of the
    // file alone knows which events were active.
    BOOL m_reRecordEventsOption = TRUE;
    BOOL m_databaseMillisecondTimes = FALSE;
    WORD m_archiveRunBits = 0; // bit 0 day file, 1 database, 2 file archive, 3 events
    BOOL m_valueArchiving = FALSE;
    BOOL m_fileArchiving = FALSE;
    BOOL m_groupArchiving = FALSE;
    CByteArray m_groupMarks;
    std::unique_ptr<ArchiveQueue> m_archiveWriter;
    std::vector<BYTE> m_valueRecordBuffer;
    std::vector<BYTE> m_fileArchiveBuffer;
    std::vector<BYTE> m_eventBuffer;
    LONG m_asyncArchiveTime = -1;

    // ---- Run start and stop
    std::unique_ptr<CYield> m_pProgress;
    int m_pagesAtStart = 0;
    int m_messagesAtStart = 0;
    // The limit messages run start added (owned by the project's list until run stop takes
    // them out): only these go at run stop.
    std::vector<CObject*> m_runMessages;
    CObArray m_smoothedVariables; // not owned
    std::vector<SysDescription*> m_ownDescriptions;
    std::vector<SysDescription*> m_sharedDescriptions; // owned while the run lasts
    int m_opcClientCount = 0;
    BOOL m_dataFileMissing = FALSE;
    // The document's option: the optional initial values too at run start.
    BOOL m_initialValuesAtStart = FALSE;
    // Scripts: compiled, and the position and text of the last compile error.
    LONG m_scriptsCompiled = 0;
    int m_scriptErrorPos = -1;
    CString m_scriptErrorText;
    // The largest number of dynamic items of one page, as the object check counted them.
    int m_maxDynamicItems = 0;
    // The tick count the stop began at (the OPC clients' grace period counts from it).
    DWORD m_stopTick = 0;

    // Longest time one run start may wait for Cancel, and the pause between its pumps.
    static constexpr DWORD kCancelWindowMs = 3000;
    static constexpr DWORD kWaitStepMs = 200;
    static constexpr DWORD kOpcStopGraceMs = 5000;
    static constexpr int kListedErrors = 49;
};
