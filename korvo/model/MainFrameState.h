// The main window's state that the layers below the application read and write: the access
// level with its level records and the rights predicates every layer asks, the value mutex, the
// run-state flags that system variables mirror, the event counters and the event and option
// values of the settings file, the page to open and the pages of the project as the screens see
// them. The main frame holds this block as a base and publishes it while it lives; without a
// main frame (before it is made, after it is gone, and in tests of the process model) a
// process-wide standby block answers, which tests reset.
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

// The recipe list as the objects that show recipe names reach it: the current variant's running
// index over the variants of all recipes, the recipes' names and the split of a running index.
// The main window installs it beside its recipe lists.
class RecipeNames
{
public:
    virtual ~RecipeNames() = default;
    // The running index of the current variant; -1 when none.
    virtual int GetVariantIndex() const = 0;
    virtual int GetRecipeCount() const = 0;
    // The name of a recipe of the list; empty outside it.
    virtual CString GetRecipeName(int recipe) const = 0;
    // The name of the variant at a running index; empty when there is none.
    virtual CString GetVariantName(int index) const = 0;
    // The recipe and the variant within it of a running index; FALSE for -1 and past the end.
    virtual BOOL FindVariant(int index, int& recipe, int& variant) const = 0;
};

class CMainFrameState
{
public:
    static constexpr int kLevelRecordCount = 18;
    static constexpr WORD kLevelAfterStart = 19;
    // The display names of levels 0 and 1, which have no record.
    static constexpr UINT kLevelZeroNameId = 30628;
    static constexpr UINT kLevelOneNameId = 30629;

    // The right flags of a level record. Flags 35 to 39 are kept in the records and the
    // settings file but grant nothing.
    static constexpr int kRightOpenProject = 0;
    static constexpr int kRightSaveProject = 1;
    static constexpr int kRightSaveProjectAs = 2; // also the recipe project lists
    static constexpr int kRightLoadRecipe = 3;
    static constexpr int kRightSaveRecipeAsked = 4;
    static constexpr int kRightSaveRecipe = 5;
    static constexpr int kRightChooseRecipeFile = 6;
    static constexpr int kRightSetValuesInPages = 7;
    static constexpr int kRightSetValuesInLists = 8;
    static constexpr int kRightShiftCalendar = 9;
    static constexpr int kRightPrintReports = 10;
    static constexpr int kRightCloseProgram = 11;
    static constexpr int kRightStartStopRun = 12;
    static constexpr int kRightAutoOptions = 13;
    static constexpr int kRightDiskOptions = 14;
    static constexpr int kRightArchiveOptions = 15;
    static constexpr int kRightWarningOptions = 16;
    static constexpr int kRightWindowOptions = 17;
    static constexpr int kRightArrangePageWindows = 18;
    static constexpr int kRightNavigatePages = 19;
    static constexpr int kRightWorkWithAlarms = 20;
    static constexpr int kRightUseTrendGraphs = 21;
    static constexpr int kRightOperateGraphObjects = 22;
    static constexpr int kRightShowBars = 23;
    static constexpr int kRightAccessRightsDialog = 24;
    static constexpr int kRightArrangeMainWindow = 25;
    static constexpr int kRightSwitchGroups = 26;
    static constexpr int kRightOperatorText = 27;
    static constexpr int kRightOnlinePrintOptions = 28;
    static constexpr int kRightEventOptions = 29;
    static constexpr int kRightPreviewReports = 30;
    static constexpr int kRightChangeOwnPassword = 31;
    static constexpr int kRightScheduleVariables = 32;
    static constexpr int kRightLanguageOptions = 33;
    static constexpr int kRightLogOptions = 34;
    // The flags something asks; the rest up to AccessLevelRecord::kRightCount are reserved.
    static constexpr int kGrantingRightCount = 35;

    CMainFrameState();
    CMainFrameState(const CMainFrameState&) = delete;
    CMainFrameState& operator=(const CMainFrameState&) = delete;

    // The record of a level 2 to 19 (index level - 2); null for levels without one.
    const AccessLevelRecord* GetLevelRecord(int level) const;
    AccessLevelRecord* GetLevelRecord(int level);
    // The name the log-in shows for a level: the language library's texts for levels 0 and 1,
    // the record's name for 2 to 19 (records 16 and 17 name levels 18 and 19), else empty.
    CString GetLevelName(int level) const;

    // ---- rights of the current level

    // Levels 0 and 1, or the current level's record grants the flag (any non-zero value).
    // Flags 35 to 39 and flags out of range grant nothing, at any level.
    BOOL HasRight(int flag) const;
    BOOL HasFullRights() const { return m_accessLevel <= 1; }
    // Run mode on (the run flag).
    BOOL IsRunning() const { return m_runFlag != 0; }
    // Run mode off and no start of it in progress: what the predicates that need a stopped
    // program ask.
    BOOL IsStopped() const { return m_runFlag == 0 && m_runStarting == 0; }

    BOOL CanEditPages() const { return HasFullRights() && IsStopped(); }
    BOOL CanEditAsTopLevel() const { return m_accessLevel == 0 && IsStopped(); }
    BOOL CanSetValuesInPages() const { return IsRunning() && HasRight(kRightSetValuesInPages); }
    BOOL CanSetValuesInLists() const { return IsRunning() && HasRight(kRightSetValuesInLists); }
    BOOL CanScheduleVariables() const { return HasRight(kRightScheduleVariables); }
    BOOL CanCloseProgram() const { return HasRight(kRightCloseProgram); }
    BOOL CanStartStopRun() const { return HasRight(kRightStartStopRun); }
    BOOL CanSetAutoOptions() const { return HasRight(kRightAutoOptions); }
    BOOL CanSetDiskOptions() const { return IsStopped() && HasRight(kRightDiskOptions); }
    BOOL CanSetArchiveOptions() const { return IsStopped() && HasRight(kRightArchiveOptions); }
    BOOL CanSetWarningOptions() const { return HasRight(kRightWarningOptions); }
    BOOL CanSetWindowOptions() const { return HasRight(kRightWindowOptions); }
    BOOL CanArrangePageWindows() const { return HasRight(kRightArrangePageWindows); }
    BOOL CanNavigatePages() const { return HasRight(kRightNavigatePages); }
    BOOL CanWorkWithAlarms() const { return IsRunning() && HasRight(kRightWorkWithAlarms); }
    BOOL CanUseTrendGraphs() const { return IsRunning() && HasRight(kRightUseTrendGraphs); }
    BOOL CanOperateGraphObjects() const { return IsRunning() && HasRight(kRightOperateGraphObjects); }
    BOOL CanArrangeMainWindow() const { return HasRight(kRightArrangeMainWindow); }
    BOOL CanSetOnlinePrintOptions() const { return HasRight(kRightOnlinePrintOptions); }
    BOOL CanSetEventOptions() const { return HasRight(kRightEventOptions); }
    BOOL CanSetLanguageOptions() const { return HasRight(kRightLanguageOptions); }
    BOOL CanSetLogOptions() const { return HasRight(kRightLogOptions); }

    // Whether the current level may write a value guarded by a 16-bit group mask: a mask of 0
    // lets every level write; otherwise levels 0 and 1 always may, group level L (2 to 17) by
    // bit L - 2, levels 18 and 19 never.
    BOOL MayWriteWithGroupMask(WORD mask) const;

    // Every change a user makes (writing a value, acknowledging, changing the level or the
    // rights, editing schedules at run time, ...) passes here where it happens, with the
    // predicate's answer, not only through the enabling of commands. A refused change must do
    // nothing: the answer is FALSE and one program-log line names the action and the current
    // level (never a value or a text the user gave).
    BOOL PermitChange(BOOL allowed, const char* action) const;

    // ---- event and alarm options of the settings file
    //
    // The named options over the settings file's slots: the thirteen event words (offset 4805)
    // and, of the thirteen long options (4831), the ninth and tenth.
    //   words 0-3: event lines, value change lines, their comment lines, operator text lines
    //   word 4: acknowledgement; 5, 6: normal and hard record limits; 7: sounds; 8: reminder
    //   word 9: group filter mask; 11: highest class shown; words 10 and 12 are kept as read
    //   longs 8, 9: online printing and the events.log file
    static constexpr int kEventValueCount = 13;
    static constexpr int kLongOptionCount = 13;

    BOOL GetEventLinesSwitch() const { return m_eventValues[0] != 0; }
    void SetEventLinesSwitch(BOOL on) { m_eventValues[0] = on ? 1 : 0; }
    BOOL GetValueChangeLinesSwitch() const { return m_eventValues[1] != 0; }
    void SetValueChangeLinesSwitch(BOOL on) { m_eventValues[1] = on ? 1 : 0; }
    BOOL GetValueChangeCommentSwitch() const { return m_eventValues[2] != 0; }
    void SetValueChangeCommentSwitch(BOOL on) { m_eventValues[2] = on ? 1 : 0; }
    BOOL GetOperatorTextLinesSwitch() const { return m_eventValues[3] != 0; }
    void SetOperatorTextLinesSwitch(BOOL on) { m_eventValues[3] = on ? 1 : 0; }
    BOOL GetAcknowledgementSwitch() const { return m_eventValues[4] != 0; }
    void SetAcknowledgementSwitch(BOOL on) { m_eventValues[4] = on ? 1 : 0; }
    // The record limits of the alarm window as the rules keep them: the normal one 1 to the
    // hard one, the hard one at most 10000 (a settings file may hold anything).
    WORD GetNormalRecordLimit() const;
    WORD GetHardRecordLimit() const;
    void SetRecordLimits(WORD normal, WORD hard);
    // Zero: no event sounds; bits 1 to 4 repeat the general reminder and those of classes 1-3.
    WORD GetEventSoundsWord() const { return m_eventValues[7]; }
    void SetEventSoundsWord(WORD sounds) { m_eventValues[7] = sounds; }
    // Seconds, 1 to 3600.
    WORD GetReminderPeriod() const;
    void SetReminderPeriod(WORD seconds);
    WORD GetGroupFilterMask() const { return m_eventValues[9]; }
    void SetGroupFilterMask(WORD mask) { m_eventValues[9] = mask; }
    // 1 to 3.
    int GetHighestClassShown() const;
    void SetHighestClassShown(int eventClass);
    BOOL GetEventPrintSwitch() const { return m_longOptions[8] != 0; }
    void SetEventPrintSwitch(BOOL on) { m_longOptions[8] = on ? 1 : 0; }
    BOOL GetEventFileSwitch() const { return m_longOptions[9] != 0; }
    void SetEventFileSwitch(BOOL on) { m_longOptions[9] = on ? 1 : 0; }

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
    LONG m_runStarting = 0;          // while the start of run mode is in progress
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

    // The event and option slots of the settings file (offsets 4805 and 4831), with their
    // defaults; the settings file reads and writes them in place.
    WORD m_eventValues[kEventValueCount] = {0, 0, 0, 0, 1, 10, 100, 0x0003, 5, 0xFFFF, 0xFFFF, 3, 0};
    LONG m_longOptions[kLongOptionCount] = {0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    // The alarm window's explanation pane: a program-wide switch, off at start, not stored.
    BOOL m_explanationPane = FALSE;

    // Two texts of the main window that system variables show; empty in this system.
    CString m_windowTexts[2];

    // The page that the open-page command opens; -1 when none.
    int m_pageIndex = -1;
    // The project's pages (not owned); none until the screens install it.
    PageNavigator* m_pPages = nullptr;

    // Grows whenever the current recipe variant is set or cleared and when a data file is
    // loaded, so that what shows recipe names can tell that they may have changed.
    DWORD m_recipeChangeCounter = 0;
    // While set, no recipe name is shown.
    BOOL m_recipeLocked = FALSE;
    // The recipe list (not owned); none until the main window installs it.
    RecipeNames* m_pRecipes = nullptr;
};

// The state of the running program's main window: the published block, else the standby one.
CMainFrameState& GetMainFrameState();
// A fresh standby block (tests).
void ResetMainFrameState();
// The main frame publishes its block (null when it goes).
void PublishMainFrameState(CMainFrameState* state);
