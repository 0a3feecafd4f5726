/*
 * Turns a set of archive settings into a consistent one, and into the on/off states of the
 * controls that show it. The Apply functions change the settings in place and the Get functions
 * only read them, so the rules must run first: the enable states take contradictions as already
 * resolved. Nothing is kept between calls. The clamps stand apart, each bringing one entered
 * number into range.
 */
#include "korvo/archive/ArchiveSettingsRules.h"

#include <algorithm>

namespace
{
bool DatabaseOrServer(const ArchiveSettings& s)
{
    return s.ArchiveStore == ArchiveSettings::kOdbcStore || s.ArchiveStore == ArchiveSettings::kServerStore;
}
} // namespace

ArchiveConnectPageStates GetConnectPageStates(const ArchiveSettings& s)
{
    ArchiveConnectPageStates states;
    const bool server = s.ArchiveStore == ArchiveSettings::kServerStore;
    states.odbcEnabled = s.ArchiveStore == ArchiveSettings::kOdbcStore;
    states.folderEnabled = s.ArchiveStore == ArchiveSettings::kFileStore;
    states.serverEnabled = server;
    states.odbcShown = !server;
    states.serverShown = server;
    states.serverLabels = server;
    return states;
}

// The order of the steps carries the result. With values off, wide tables on and three table
// names, wide tables are cleared first, so the last step sees them off and cuts the list to its
// first name.
void ApplyTablePageRules(ArchiveSettings& s)
{
    if (!s.ArchiveValues)
    {
        s.ArchiveTimeMarks = FALSE;
        s.TimeMarkOption = FALSE;
        s.WideValueTables = FALSE;
        s.SaveLastBlockTime = FALSE;
    }
    if (s.WideValueTables)
    {
        s.ArchiveTimeMarks = FALSE;
        s.TimeMarkOption = FALSE;
        s.SaveLastBlockTime = FALSE;
    }
    if (s.ArchiveTimeMarks)
        s.TimeMarkOption = TRUE;
    if (!s.WideValueTables && s.ValueTables.GetSize() > 1)
        s.ValueTables.SetSize(1);
}

ArchiveTablePageEnables GetTablePageEnables(const ArchiveSettings& s)
{
    ArchiveTablePageEnables e;
    const bool values = s.ArchiveValues != FALSE;
    const bool wide = s.WideValueTables != FALSE;
    const bool stored = DatabaseOrServer(s);
    e.wideTables = values;
    e.valueTableOption = values;
    e.timeMarks = values && !wide;
    e.saveLastBlockTime = values && !wide;
    // Time marks force this option on, so its control is locked while they are set.
    e.timeMarkOption = values && !wide && !s.ArchiveTimeMarks;
    e.computerId = s.ArchiveTimeMarks || s.ArchiveEvents;
    e.timeMarkTable = s.ArchiveTimeMarks && stored;
    e.asyncTable = s.ArchiveAsyncValues && stored;
    e.eventTable = s.ArchiveEvents && stored;
    e.tableList = values && stored;
    e.addTable = wide && s.ValueTables.GetSize() < kMaxValueTableNames;
    e.removeTable = values && s.ValueTables.GetSize() > 1;
    return e;
}

void ApplyFormatPageRules(ArchiveSettings& s)
{
    if (s.WideValueTables)
    {
        // Must come before the binary step below, which would otherwise set KeyByName back to 0.
        s.BinaryRecords = FALSE;
        s.KeyByName = 1;
    }
    if (s.TimestampTime)
        s.MillisecondTime = FALSE;
    if (s.BinaryRecords)
    {
        s.KeyByName = 0;
        s.TimestampTime = 0;
    }
}

ArchiveFormatPageEnables GetFormatPageEnables(const ArchiveSettings& s)
{
    ArchiveFormatPageEnables e;
    // For archive files every control keeps its FALSE default.
    if (s.ArchiveStore == ArchiveSettings::kFileStore)
        return e;
    const bool wide = s.WideValueTables != FALSE;
    const bool binary = s.BinaryRecords != FALSE;
    e.keyByName = !binary && !wide;
    e.keyByNumber = !wide;
    e.timestampTime = !binary;
    e.numberTime = TRUE;
    e.millisecondTime = !s.TimestampTime;
    e.binaryRecords = !wide;
    e.timeColumn = s.ArchiveValues || s.ArchiveAsyncValues;
    e.valueColumns = (s.ArchiveValues && !wide) || s.ArchiveAsyncValues;
    e.stationColumn = s.ArchiveTimeMarks != FALSE;
    e.eventColumns = s.ArchiveEvents != FALSE;
    return e;
}

WORD ClampValuesPerTransaction(DWORD entered)
{
    // Clamped at full width before the cast: 65546 becomes 500, while casting first would leave
    // 10, which passes as valid.
    return static_cast<WORD>(
        std::clamp<DWORD>(entered, ArchiveSettings::kMinPerTransaction, ArchiveSettings::kMaxPerTransaction));
}

WORD ClampRetryInterval(DWORD entered)
{
    // Same order as above: 65636 gives 3600, not the 100 that an early cast would leave.
    return static_cast<WORD>(
        std::clamp<DWORD>(entered, ArchiveSettings::kMinRetryInterval, ArchiveSettings::kMaxRetryInterval));
}

LONG ClampComputerId(LONG entered)
{
    return std::max<LONG>(0, entered);
}
