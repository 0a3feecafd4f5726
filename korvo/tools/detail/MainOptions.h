// CMainOptions: the program options the option sheet edits, as one copy that the main window
// fills before the sheet opens and takes back after OK, with the rules that keep each value
// within its range and the values that depend on each other consistent. The rules are applied
// where a value is typed or clicked, so that the sheet shows the corrected value at once.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <array>

struct CMainOptions
{
    static constexpr int kGroupCount = 16;
    static constexpr int kDiskThresholdCount = 5;
    static constexpr int kReportNameLength = 63;
    static constexpr int kGroupNameLength = 20;
    static constexpr int kLanguageCount = 10;

    // Language page (registry).
    int language = 0;
    // Automatic actions page.
    BOOL writeWorkList = TRUE;
    BOOL ddeClientsAtStart = FALSE;
    BOOL autoReportPrint = FALSE;
    CString autoReportName;
    LONG dataFilePeriod = 0; // seconds; the page shows minutes
    // Disk page.
    LONG freeFileChoice = 1; // 0: through the recipe catalogue, 1: ordinary file dialogs
    BOOL autoDataFileNames = FALSE;
    BOOL keepForeignEntries = FALSE;
    // Archive page.
    BOOL dayFile = FALSE;
    BOOL fullImageAfterHeader = TRUE;
    BOOL tableInHeader = FALSE;
    BOOL firstArchiving = FALSE;
    BOOL secondArchiving = FALSE;
    BOOL archiveEvents = FALSE;
    BOOL archiveEventComments = FALSE;
    BOOL readBackAtStart = TRUE;
    BOOL readFromDatabase = FALSE;
    BOOL deleteOldDayFiles = FALSE;
    LONG keptDays = 2;
    // Warnings page (megabytes).
    std::array<LONG, kDiskThresholdCount> diskThresholds{5, 1, 1, 1, 1};
    BOOL ddeFailureBeep = TRUE;
    // Window page.
    LONG maxPageWindows = 8;
    BOOL flashInRun = FALSE;
    LONG describeSelected = 0; // 0: the object under the pointer, 1: the first selected one
    // Online print page.
    BOOL eventPrint = FALSE;
    BOOL eventFile = FALSE;
    BOOL eventLines = FALSE;
    BOOL valueChangeLines = FALSE;
    BOOL valueChangeComment = FALSE;
    BOOL operatorTextLines = FALSE;
    // Event groups page.
    WORD groupMask = 0xFFFF;
    std::array<CString, kGroupCount> groupNames;
    BOOL groupNamesChanged = FALSE;
    // Events page.
    BOOL acknowledge = TRUE;
    BOOL explanationPane = FALSE;
    WORD sounds = 0x0003; // bit 0 sounds on, bits 1 to 4 the reminders
    LONG reminderPeriod = 5;
    LONG normalLimit = 10;
    LONG hardLimit = 100;
    // Log page (registry).
    BOOL ddeTracePokeTimeOut = FALSE;
    BOOL ddeTraceAtoms = FALSE;
    BOOL ddeAllErrors = FALSE;
    BOOL opcAllErrors = FALSE;
    LONG opcSinkErrors = 0;
    BOOL opcExtendClient = FALSE;
    BOOL opcTraceServer = FALSE;
    BOOL opcExtendServer = FALSE;
    LONG maxLogFile = 150000;
    LONG normLogFile = 100000;

    CMainOptions();

    // ---- the rules of the typed values (out of range: clamped)

    // Thresholds 0 and 1 follow each other: the first never below the second.
    void SetDiskThreshold(int index, LONG megabytes);
    void SetDataFileMinutes(LONG minutes);
    LONG GetDataFileMinutes() const { return dataFilePeriod / 60; }
    // 0 becomes 1.
    void SetKeptDays(LONG days);
    void SetMaxPageWindows(LONG count);
    void SetReminderPeriod(LONG seconds);
    // The normal limit stays within 1 and the hard limit, the hard one within the normal limit
    // and 10000.
    void SetNormalLimit(LONG count);
    void SetHardLimit(LONG count);
    // Sounds off clears every reminder; on again leaves them off.
    void SetSoundsOn(BOOL on);
    void ToggleReminder(int bit);
    BOOL IsReminderPeriodEnabled() const { return acknowledge && sounds != 0; }
    void SetOpcSinkErrors(LONG count);
    // The cut-back size stays at most the largest size.
    void SetMaxLogFile(LONG bytes);
    void SetNormLogFile(LONG bytes);
    void SetAutoReportName(const CString& name);
    // Value 1 (ordinary file dialogs) clears the automatic data file names.
    void SetFreeFileChoice(LONG value);

    // The whole text as a decimal integer (leading and trailing blanks allowed, a sign
    // allowed); FALSE for anything else and for a value outside LONG, so that the caller keeps
    // the stored value.
    static BOOL ParseInteger(const CString& text, LONG& value);
};
