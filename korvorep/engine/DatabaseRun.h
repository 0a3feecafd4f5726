// What the evaluation engine holds while it reads the archive tables: the settings in use, the
// run-time variables and their maps, the connection and the single-query reader's range.
#pragma once

#include "korvorep/core/ArchiveSettings.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/engine/ArchiveRows.h"
#include "korvorep/engine/ReportDatabase.h"
#include "korvorep/engine/ReportEngine.h"

#include <memory>
#include <unordered_map>

struct CReportEngine::DatabaseRun
{
    ArchiveSettings settings;
    ArchiveForms forms;
    BOOL perVariable = TRUE;
    DWORD start = 0;
    DWORD end = 0;
    CPMakerNameMap names;
    CPMakerIdMap ids;
    CPMakerReadList readList;
    std::unique_ptr<CReportDatabase> database;
    std::unique_ptr<CArchiveQuery> range;
    // The single-query reader: each variable's last row time, the previous row's time.
    std::unordered_map<CPMaker*, DWORD> lastTimes;
    DWORD previousRowTime = 0;
    BOOL anyRow = FALSE;
    CString dataSourceName;
    // The host's answer for the document's statements in this run: -1 not asked yet.
    int statementsAllowed = -1;
};
