// The settings of the archive tables a report reads: table names, column names and the
// switches of the queries. A report document holds one set; a report may hold its own.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

struct ArchiveSettings
{
    LONG tableSetting1 = 0;
    LONG tableSetting2 = 0;
    LONG tableSetting3 = 0;
    CString valueTable;
    CString secondValueTable;
    CString singleQueryTable;
    LONG singleQueryMode = 0;
    LONG stationTableUsed = 0;
    LONG readToEnd = 0;
    LONG identifiersAreNames = 0;
    LONG timeIsTimestamp = 0;
    CString stationTable;
    LONG timeInMilliseconds = 0;
    // Time, identifier, value, validity and station.
    CString columns[5];
    LONG binaryColumns = 0;

    // What a new document starts with.
    static ArchiveSettings DocumentDefaults();
};
