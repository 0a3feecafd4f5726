// The rules of the archive database settings sheet, apart from its windows: how one switch
// resolves the switches it contradicts, which controls a set of settings leaves enabled (and,
// on the connection page, shown), and how the writer's numbers are brought into range. The
// sheet applies them to its copies after every change, before it refreshes its controls.
#pragma once

#include "korvo/model/ArchiveSettings.h"

// Connection page.
struct ArchiveConnectPageStates
{
    BOOL odbcEnabled = FALSE;   // data source list, user, password, the test button
    BOOL folderEnabled = FALSE; // the archive files' folder
    BOOL serverEnabled = FALSE; // server list, its description, computer, browse button
    BOOL odbcShown = TRUE;      // data source list, user, password
    BOOL serverShown = FALSE;   // server list, its description, computer, browse button
    BOOL serverLabels = FALSE;  // the labels' texts for the external server
};
ArchiveConnectPageStates GetConnectPageStates(const ArchiveSettings& settings);

// Tables page: the switches resolved (without values no time marks, wide tables or last block
// time; wide tables exclude time marks and the last block time; time marks imply the
// time-mark option; without wide tables one table name).
void ApplyTablePageRules(ArchiveSettings& settings);
struct ArchiveTablePageEnables
{
    BOOL wideTables = FALSE;
    BOOL valueTableOption = FALSE;
    BOOL timeMarks = FALSE;
    BOOL saveLastBlockTime = FALSE;
    BOOL timeMarkOption = FALSE;
    BOOL computerId = FALSE;
    BOOL timeMarkTable = FALSE;
    BOOL asyncTable = FALSE;
    BOOL eventTable = FALSE;
    BOOL tableList = FALSE;
    BOOL addTable = FALSE;
    BOOL removeTable = FALSE;
};
ArchiveTablePageEnables GetTablePageEnables(const ArchiveSettings& settings);
// The most value table names the list takes.
constexpr int kMaxValueTableNames = 256;

// Table format page: wide tables force names as keys and no binary records; timestamps
// exclude milliseconds; binary records exclude names and timestamps.
void ApplyFormatPageRules(ArchiveSettings& settings);
struct ArchiveFormatPageEnables
{
    BOOL keyByNumber = FALSE;
    BOOL keyByName = FALSE;
    BOOL numberTime = FALSE;
    BOOL timestampTime = FALSE;
    BOOL millisecondTime = FALSE;
    BOOL binaryRecords = FALSE;
    BOOL timeColumn = FALSE;    // TIME of the value tables
    BOOL valueColumns = FALSE;  // ID_PARAM, VALUE, VALIDITY
    BOOL stationColumn = FALSE; // ID_STATION
    BOOL eventColumns = FALSE;
};
ArchiveFormatPageEnables GetFormatPageEnables(const ArchiveSettings& settings);

// Writer set-up page: values per transaction 1 to 500, the retry interval 30 to 3600 seconds.
WORD ClampValuesPerTransaction(DWORD entered);
WORD ClampRetryInterval(DWORD entered);
// The computer number: a negative entry becomes 0.
LONG ClampComputerId(LONG entered);
