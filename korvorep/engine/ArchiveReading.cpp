// Database mode of the evaluation: the report's variables read from the archive tables that the
// main program writes, by one of two readers. The per-variable reader (the default) reads each
// variable's value at the start, then every value row from the start on in time order, merged
// with the station table's synchronous records when that is used. The single-query reader reads
// the start values and one range of all variables, row by row within the evaluation step. Both
// run the report's head statements before and its foot statements after the reading, once the
// document's statements are confirmed for the run.
#include "korvorep/core/EvalState.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/SQLHeadFoot.h"
#include "korvorep/engine/DatabaseRun.h"
#include "korvorep/items/SystemValue.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/ArchiveConnectString.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Clock.h"
#include "platform/base/Path.h"
#include "platform/base/TimeZone.h"
#include "platform/db/Statement.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Without a program log the line is dropped, so callers need not test for one.
void Log(const CString& line)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}

CString Text(UINT id, const char* fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

// A row's value into its variable: validity 0 makes it invalid; value kind 2 keeps the float,
// the others take the value truncated.
void ApplyValue(CPMaker& variable, const ArchiveRow& row)
{
    // An invalid row leaves the raw value alone and only sets the mark.
    if (row.validity == 0)
    {
        variable.m_noValue = 1;
        return;
    }
    if (variable.m_valueKind == 2)
    {
        variable.SetRawFromFloat(static_cast<float>(row.value));
        return;
    }
    // The limits are tested before the cast, since converting a double outside the integer's range
    // is undefined. So 2.9 becomes 2, -2.9 becomes -2, and 3000000000 becomes INT_MAX.
    const double whole = std::trunc(row.value);
    const LONG value = whole <= static_cast<double>(INT_MIN)   ? INT_MIN
                       : whole >= static_cast<double>(INT_MAX) ? INT_MAX
                                                               : static_cast<LONG>(whole);
    variable.SetRawFromLong(value);
}

ArchiveKey KeyOf(const CPMaker& variable)
{
    // Both the identifier and the name are filled in, whichever of the two the run's form
    // compares.
    ArchiveKey key;
    key.id = static_cast<DWORD>(variable.m_archiveId);
    key.name = variable.m_strName;
    return key;
}

// Head and foot statements change the database with the report generator's login: they run
// only from a report file that no one but its owner can change.
BOOL MayRunStatements(const CString& documentPath, CString& reason)
{
    if (documentPath.IsEmpty())
    {
        reason = "The report document has not been saved, so its statements are not run.";
        return FALSE;
    }
    const std::optional<std::string> host = WinToPosix(documentPath.View());
    struct stat status
    {};
    if (!host || ::stat(host->c_str(), &status) != 0)
    {
        reason.Format("The report document %s cannot be checked, so its statements are not run.",
                      documentPath.GetString());
        return FALSE;
    }
    // The file must belong to the effective user and carry no write permission for group or
    // others: mode 0644 passes, 0664 does not.
    if (status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    {
        reason.Format("The report document %s may be changed by others than its owner, so its statements "
                      "are not run.",
                      documentPath.GetString());
        return FALSE;
    }
    return TRUE;
}
} // namespace

// ---- the report's statements

BOOL CReportEngine::RunReportStatements(COneReport& report, BOOL head)
{
    // Runs the head or the foot statements in the order of their places and stops at the first
    // that fails. TRUE also covers a report that has none for this side and a run whose statements
    // were not confirmed; FALSE means a failure, or no database to run them on.
    if (!m_db || !m_db->database)
        return FALSE;
    CReportDatabase& database = *m_db->database;
    const auto placeOf = [head](const CSQLHeadFoot* entry) {
        return head ? entry->m_nHeadOrder : entry->m_nFootOrder;
    };
    const auto failed = [](const CSQLHeadFoot& entry) {
        CString text;
        text.Format(Text(IDP_REP_STATEMENT_FAILED, "The report's statement %s failed."),
                    entry.m_strName.GetString());
        ShowDatabaseMessage(text);
        return FALSE;
    };
    const std::size_t count = report.m_sqlHeadFoot.size();
    // A place below 0 means that the entry does not belong to this side. With no entry placed
    // here, neither the document's file is checked nor the user asked.
    bool any = false;
    for (const CSQLHeadFoot* entry : report.m_sqlHeadFoot)
        any = any || placeOf(entry) >= 0;
    if (!any)
        return TRUE;
    CString reason;
    const CKorvolibDoc* document = m_host.GetEvaluationDocument();
    // A document that does not pass counts as a failed statement: the reason goes to the log, and
    // the message names the first entry placed on this side.
    if (!MayRunStatements(document ? document->GetPathName() : CString(), reason))
    {
        Log(reason);
        for (const CSQLHeadFoot* entry : report.m_sqlHeadFoot)
        {
            if (placeOf(entry) >= 0)
                return failed(*entry);
        }
    }
    // Statements that a document brings change the database with the report generator's login:
    // whoever runs it confirms them once (the host asks, or the command line decides where
    // nobody can be asked). Unconfirmed, the report is made without them.
    if (m_db->statementsAllowed < 0)
        m_db->statementsAllowed = document && m_host.ConfirmReportStatements(*document) ? 1 : 0;
    // A negative value means not asked yet. The answer is kept in the run, so the foot statements
    // follow what was decided for the head statements without a second question.
    if (!m_db->statementsAllowed)
        return TRUE;
    // The places are tried in ascending order, and a gap is passed over. With three entries at
    // places 2, 0 and -1 the second runs first, then the first, and the third not at all. Of two
    // entries with the same place the first in the list runs.
    for (std::size_t place = 0; place < count; ++place)
    {
        const CSQLHeadFoot* found = nullptr;
        for (const CSQLHeadFoot* entry : report.m_sqlHeadFoot)
        {
            if (placeOf(entry) == static_cast<LONG>(place))
            {
                found = entry;
                break;
            }
        }
        if (!found)
            continue;
        Log(CString(head ? "Report head statement " : "Report foot statement ") + found->m_strName +
            " runs.");
        // The database object holds this statement's handle while it runs and is checked. The
        // handle is cleared again before any return, so that none is left there after the
        // statement is gone.
        CStatement statement(database);
        database.m_hstmt = statement.GetHandle();
        const SQLRETURN result = statement.ExecDirect(found->m_strStatement);
        // The check comes before the results are discarded, because a further ODBC call on a
        // handle replaces its diagnostics.
        const BOOL checked = CheckOdbcResult(result, database);
        statement.DiscardResults();
        database.m_hstmt = SQL_NULL_HSTMT;
        // An UPDATE or DELETE that finds no row answers "no data": the statement still ran.
        if (!checked || (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO && result != SQL_NO_DATA))
            return failed(*found);
    }
    return TRUE;
}

// ---- preparation

BOOL CReportEngine::OpenArchiveDatabase(const CKorvolibDoc& document)
{
    CString name, problem;
    const CString connect =
        BuildReportConnect(document.m_strDataSource, document.m_strUser, nullptr, name, problem);
    // Stored before the first return, because the caller's failure message names the data source.
    m_db->dataSourceName = name;
    if (!problem.IsEmpty())
    {
        Log(problem);
        return FALSE;
    }
    auto database = std::make_unique<CReportDatabase>();
    database->SetQueryTimeout(ReadArchiveTimeouts().query);
    try
    {
        // Opening can fail in two ways, by returning false or by throwing CDBException; both are
        // logged and end in FALSE.
        if (!database->Open(nullptr, FALSE, TRUE, connect, TRUE))
        {
            Log("The archive database " + name + " could not be opened without a dialog.");
            return FALSE;
        }
    }
    catch (const CDBException& e)
    {
        Log("The archive database " + name + " could not be opened: " + e.m_strError);
        return FALSE;
    }
    // The run takes the database over only once it is open, so a failed attempt leaves its pointer
    // empty.
    m_db->database = std::move(database);
    return TRUE;
}

// Sets up a new run from the report's settings, attaches the items to the run's variables and
// opens the database. The single-query form also runs the head statements and reads the start
// values here; the per-variable form leaves both to ReadArchivePerVariable. FALSE means that the
// run has already been ended and the host told, so the caller has nothing left to clean up.
BOOL CReportEngine::PrepareDatabaseEvaluation(CKorvolibDoc& document)
{
    const ReportCommand& command = m_host.GetEvaluationCommand();
    ReportEvalState& state = GetEvalState();
    m_db = std::make_unique<DatabaseRun>();
    DatabaseRun& db = *m_db;
    db.settings = m_pReport->m_useDocumentSettings ? document.m_archive : m_pReport->m_settings;
    db.forms = ArchiveForms::From(db.settings);
    db.perVariable = db.settings.singleQueryMode == 0;
    db.start = static_cast<DWORD>(command.start);
    // The length counts minutes: a start of 3600 and a length of 60 give 7200. The report's
    // extension is then added in seconds, so 30 makes it 7230, but an open end is left as it is.
    db.end = db.start + static_cast<DWORD>(command.length) * 60u;
    if (db.end != kOpenEnd)
        db.end += m_pReport->m_wEndExtension;
    state.evalStart = db.start;
    state.evalEnd = db.end;
    state.plannedEnd = db.end;
    state.intervalOpen = TRUE;
    m_scanMode = FALSE;
    m_lastTime = db.start;

    // EndDatabaseRun destroys the run that db refers to, so nothing may use db once this was
    // called.
    const auto endWith = [&](const CString& text) {
        m_runActive = FALSE;
        EndDatabaseRun();
        m_host.EndEvaluationRunWithText(text);
        return FALSE;
    };
    // The text is formatted first because it takes the data source's name from the run, which
    // endWith then destroys.
    const auto openFailed = [&] {
        CString text;
        text.Format(static_cast<UINT>(IDP_REP_DATABASE_OPEN_FAILED), db.dataSourceName.GetString());
        return endWith(text);
    };

    CString reason;
    // The station table's name matters only to the per-variable reader, and only when that table
    // is used; the flag leaves it out otherwise.
    if (!CheckArchiveNames(db.settings, db.perVariable && db.settings.stationTableUsed, reason))
    {
        Log(reason);
        // OpenArchiveDatabase, which normally sets the name, has not run yet, so the message takes
        // it from the document.
        db.dataSourceName = document.m_strDataSource;
        return openFailed();
    }
    // The timestamp form needs both limits as local time. A limit that cannot be converted ends
    // the run before the database is opened; the converted fields themselves are not used.
    if (db.forms.timestamp)
    {
        struct tm fields
        {};
        if (!ConfiguredLocalTime(db.start, fields))
            return endWith("Internal BeginTime Error 001.");
        if (!ConfiguredLocalTime(db.end, fields))
            return endWith("Internal EndTime Error 001.");
    }

    CPMakerConfMap configured;
    for (const auto& variable : GetReportVariables().GetConfigured())
        configured.emplace(variable->m_strName.Str(), variable.get());

    if (db.perVariable)
    {
        for (CKisRect* item : m_pReport->m_items)
        {
            if (!item->IsDynamic())
                continue;
            item->AttachVariablesQueued(db.names, configured, db.readList);
            item->BeginInterval(db.start);
        }
        // The items are attached to their variables and begun before they are prepared, in both
        // forms of reading.
        PrepareItems(*m_pReport);
        state.noCurrentValues = FALSE;
        if (!OpenArchiveDatabase(document))
            return openFailed();
        m_runActive = TRUE;
        return TRUE;
    }

    const BOOL byName = db.forms.names;
    for (CKisRect* item : m_pReport->m_items)
    {
        if (!item->IsDynamic())
            continue;
        if (byName)
            item->AttachVariables(db.names, configured);
        else
            item->AttachVariablesById(db.ids, configured);
        item->BeginInterval(db.start);
        item->SetCatchWindow(0);
    }
    // The single query selects by a list of keys, so with no variable attached the run ends with a
    // message instead of an empty list.
    if (byName ? db.names.empty() : db.ids.empty())
    {
        m_runActive = FALSE;
        EndDatabaseRun();
        m_host.EndEvaluationRun(IDP_REP_DATABASE_NO_VARIABLES);
        return FALSE;
    }
    PrepareItems(*m_pReport);
    state.noCurrentValues = FALSE;
    if (!OpenArchiveDatabase(document))
        return openFailed();
    // The failure has already been shown by RunReportStatements, so the run ends without a second
    // message.
    if (!RunReportStatements(*m_pReport, TRUE))
    {
        m_runActive = FALSE;
        EndDatabaseRun();
        m_host.EndEvaluationRun(0);
        return FALSE;
    }
    // On failure ReadSingleQueryStart has ended the run itself, so db is no longer valid here.
    if (!ReadSingleQueryStart())
        return FALSE;
    m_runActive = TRUE;
    return TRUE;
}

// Gives each variable its value at the start and then opens the range query that the evaluation
// step reads row by row. On failure it ends the run, tells the host and returns FALSE.
BOOL CReportEngine::ReadSingleQueryStart()
{
    DatabaseRun& db = *m_db;
    CReportDatabase& database = *db.database;
    const ArchiveSettings& settings = db.settings;
    // A run fills either the names or the identifiers, so joining both maps gives its variables in
    // either form.
    std::vector<CPMaker*> variables;
    for (auto& [name, variable] : db.names)
        variables.push_back(variable.get());
    for (auto& [id, variable] : db.ids)
        variables.push_back(variable.get());
    // Both kinds of failure leave by an exception, so the query declared inside is destroyed
    // before a handler closes the database through EndDatabaseRun.
    try
    {
        CArchiveQuery query(database, db.forms, settings, CArchiveQuery::Shape::Values);
        m_deadline = ::GetTickCount() + m_host.GetEvaluationTimeSlice();
        for (std::size_t i = 0; i < variables.size(); ++i)
        {
            CPMaker& variable = *variables[i];
            CString progress;
            progress.Format("Select: %d", static_cast<int>(i));
            DatabasePump(progress, FALSE, 0);
            const SQLRETURN executed =
                query.ExecuteStart(settings.singleQueryTable, KeyOf(variable), db.start);
            if (!CheckOdbcResult(executed, database))
                throw FALSE;
            ArchiveRow row;
            BOOL converted = FALSE;
            const SQLRETURN fetched = query.FetchRow(row, converted);
            if (fetched != SQL_NO_DATA && !CheckOdbcResult(fetched, database))
                throw FALSE;
            // A validity period of 0 never expires; the age is counted in seconds.
            const DWORD period = static_cast<DWORD>(variable.m_validityPeriod);
            // The comparison with the start comes before the subtraction, which is unsigned and
            // would wrap for a later row. With a start of 1000 and a period of 60, a row of 940 is
            // taken and one of 930 is too old.
            if (SQL_SUCCEEDED(fetched) && converted && row.validity != 0 && row.seconds <= db.start &&
                (period == 0 || db.start - row.seconds <= period))
            {
                ApplyValue(variable, row);
                // Only variables that have had a value get an entry, so the later check for expiry
                // passes over the others.
                db.lastTimes[&variable] = row.seconds;
            }
            query.Close();
        }
        std::vector<ArchiveKey> keys;
        for (CPMaker* variable : variables)
            keys.push_back(KeyOf(*variable));
        // The query is kept in the run because RunDatabaseEvaluation reads from it after this
        // method has returned.
        db.range =
            std::make_unique<CArchiveQuery>(database, db.forms, settings, CArchiveQuery::Shape::Values);
        db.range->BeginRange(settings.singleQueryTable, keys, db.start, db.end, FALSE);
    }
    catch (BOOL)
    {
        m_runActive = FALSE;
        EndDatabaseRun();
        m_host.EndEvaluationRun(IDP_REP_DATABASE_SELECT_FAILED);
        return FALSE;
    }
    catch (const CDBException& e)
    {
        Log(e.m_strError);
        m_runActive = FALSE;
        EndDatabaseRun();
        m_host.EndEvaluationRun(IDP_REP_DATABASE_SELECT_FAILED);
        return FALSE;
    }
    db.previousRowTime = db.start;
    m_lastTime = db.start;
    return TRUE;
}

// ---- the evaluation step

BOOL CReportEngine::DatabasePump(const char* text, BOOL withTime, DWORD time)
{
    // Gives the host a turn once per time slice; between turns the answer is TRUE, to go on. The
    // difference is taken as a signed number so that the wrap of the tick counter does no harm: a
    // tick of 0xFFFFFFF0 against a deadline of 10 gives -26, still before it.
    DWORD tick = ::GetTickCount();
    if (static_cast<LONG>(tick - m_deadline) < 0)
        return TRUE;
    const BOOL goOn = m_host.PumpEvaluation(tick, text, withTime, time);
    m_deadline = tick + m_host.GetEvaluationTimeSlice();
    return goOn;
}

// Needs a run prepared by PrepareDatabaseEvaluation. The per-variable reader closes the interval
// itself, while the single-query reader leaves that to the call after it. The pages are made last,
// from the values that the items have gathered.
void CReportEngine::RunDatabaseEvaluation()
{
    DatabaseRun& db = *m_db;
    m_host.StartEvaluationProgress();
    m_deadline = ::GetTickCount() + m_host.GetEvaluationTimeSlice();
    if (db.perVariable)
        ReadArchivePerVariable(db.readList, db.start, db.end);
    else
    {
        ReadSingleQueryRange();
        FinishDatabaseInterval(db.start, m_lastTime);
    }
    // The run-time variables stay until the next run: the items still name them while the
    // pages are made and printed.
    CloseDatabaseConnection();
    PageAndHandOver();
}

void CReportEngine::ReadSingleQueryRange()
{
    DatabaseRun& db = *m_db;
    CReportDatabase& database = *db.database;
    const CString caption = LoadText(IDS_REP_PROGRESS_CAPTION);
    // Sets or clears the mark for each variable that has had a value. An age equal to the period
    // still counts as current, as with the start values, and the test that time is later than the
    // last row keeps the unsigned difference from wrapping.
    auto markExpired = [&](DWORD time) {
        for (auto& [variable, last] : db.lastTimes)
        {
            const DWORD period = static_cast<DWORD>(variable->m_validityPeriod);
            variable->m_outOfDate = period != 0 && time > last && time - last > period;
        }
    };
    for (;;)
    {
        ArchiveRow row;
        SQLRETURN result = SQL_NO_DATA;
        try
        {
            result = db.range->NextRangeRow(row);
        }
        catch (const CDBException& e)
        {
            // An exception is turned into an error result, so it leaves the loop by the same path
            // as a failed fetch and the statements after the loop still run.
            Log(e.m_strError);
            result = SQL_ERROR;
        }
        if (result == SQL_NO_DATA)
        {
            // At the end of the data the items get one slice of no length at the last time, which
            // lets them see the values of the last row.
            markExpired(m_lastTime);
            for (CKisRect* item : m_valueItems)
                item->ProcessRecord(m_lastTime, m_lastTime, 64, 64);
            break;
        }
        if (!SQL_SUCCEEDED(result))
        {
            CheckOdbcResult(result, database, db.range->GetHandle());
            break;
        }
        CPMaker* variable = nullptr;
        if (db.forms.names)
        {
            const auto found = db.names.find(row.name);
            variable = found == db.names.end() ? nullptr : found->second.get();
        }
        else
        {
            const auto found = db.ids.find(row.id);
            variable = found == db.ids.end() ? nullptr : found->second.get();
        }
        // A row whose key is not among the run's variables is passed over and moves no time.
        if (!variable)
            continue;
        // The slice up to the row is handed over before its value is applied, because the old
        // values held until then. After 1000, rows at 1010, 1010 and 1020 give the slices 1000 to
        // 1010 and 1010 to 1020; both rows of 1010 are applied between them.
        if (row.seconds > db.previousRowTime)
        {
            markExpired(row.seconds);
            for (CKisRect* item : m_valueItems)
                item->ProcessRecord(db.previousRowTime, row.seconds, 64, 64);
        }
        ApplyValue(*variable, row);
        // A local time that reads earlier than the row before it (the hour that the clock set
        // forward skips) moves no time back: the slices never overlap.
        db.previousRowTime = std::max(db.previousRowTime, row.seconds);
        // The age of a value counts from its own row's time, not from the time held back above.
        db.lastTimes[variable] = row.seconds;
        m_lastTime = db.previousRowTime;
        // A close request stops the reading; what was read is still paged.
        if (!DatabasePump(caption, TRUE, m_lastTime))
            break;
    }
    // The range query goes before the foot statements, and the connection is closed after them,
    // since they need it. They run however the loop ended.
    db.range.reset();
    RunReportStatements(*m_pReport, FALSE);
    database.Close();
}

// Ends the interval for the value items and puts its limits into the report's system item, if it
// has one of that type. The single-query reader passes the last row's time, the per-variable
// reader the end of its last slice.
void CReportEngine::FinishDatabaseInterval(DWORD start, DWORD last)
{
    for (CKisRect* item : m_valueItems)
        item->EndInterval(last);
    if (auto* facts = dynamic_cast<CSystemValue*>(m_systemItem))
    {
        facts->m_intervalStart = start;
        facts->m_intervalEnd = last;
        facts->m_archiveBegin = start;
        facts->m_archiveEnd = last;
    }
    m_lastTime = last;
}

// Closes the query and the connection but keeps the run and its variables, unlike EndDatabaseRun.
// The query is released first because it works on the connection.
void CReportEngine::CloseDatabaseConnection()
{
    if (!m_db)
        return;
    m_db->range.reset();
    if (m_db->database)
        m_db->database->Close();
}

void CReportEngine::EndDatabaseRun()
{
    if (!m_db)
        return;
    // The variables in the read list are marked before the run is destroyed, while the pointers in
    // the list can still be used.
    for (CPMaker* variable : m_db->readList)
        variable->m_noValue = 1;
    m_db->range.reset();
    if (m_db->database)
        m_db->database->Close();
    m_db.reset();
}

// ---- the per-variable reader

// One reading's state: a cursor per variable (its station and that station's record time),
// each station's current synchronous record, and the slices handed so far.
struct CReportEngine::PerVariableReading
{
    struct Cursor
    {
        CPMaker* variable = nullptr;
        DWORD stationTime = 0;
        LONG station = 0;
    };

    explicit PerVariableReading(DatabaseRun& run)
        : db(run), settings(run.settings), stations(run.settings.stationTableUsed != 0)
    {}
    // A cursor for each variable, found by the archive's key of the run's form.
    void AddCursors(const CPMakerReadList& readList)
    {
        // The maps below hold pointers into this vector. It is therefore filled completely before
        // the first pointer is taken and must not grow afterwards.
        cursors.reserve(readList.size());
        for (CPMaker* variable : readList)
            cursors.push_back(Cursor{variable, 0, 0});
        for (Cursor& cursor : cursors)
        {
            if (db.forms.names)
                byName.emplace(cursor.variable->m_strName.Str(), &cursor);
            else
                byId.emplace(static_cast<DWORD>(cursor.variable->m_archiveId), &cursor);
        }
    }
    // Null means that the row belongs to no variable of this reading.
    Cursor* Find(const ArchiveRow& row)
    {
        if (db.forms.names)
        {
            const auto found = byName.find(row.name);
            return found == byName.end() ? nullptr : found->second;
        }
        const auto found = byId.find(row.id);
        return found == byId.end() ? nullptr : found->second;
    }
    // A variable whose station row is older than its station's latest one does not belong to
    // the station's current record.
    void KeepCurrentStationRecords()
    {
        // Two passes are needed, since a station's latest time is known only after all cursors
        // were seen. With times 900, 900 and 780 for one station the third variable is dropped
        // from it, and the station's record gets the time 900.
        std::map<LONG, DWORD> latest;
        for (const Cursor& cursor : cursors)
        {
            if (cursor.station != 0)
                latest[cursor.station] = std::max(latest[cursor.station], cursor.stationTime);
        }
        for (Cursor& cursor : cursors)
        {
            if (cursor.station != 0 && cursor.stationTime < latest[cursor.station])
            {
                cursor.station = 0;
                cursor.stationTime = 0;
            }
        }
        for (const Cursor& cursor : cursors)
        {
            if (cursor.station != 0)
                stationTimes[cursor.station] = cursor.stationTime;
        }
    }
    // The earliest time at which a station's record runs out.
    DWORD StationBound() const
    {
        // A station's record holds for 120 seconds, so times of 900 and 960 give 1020. Without any
        // station the bound is open.
        DWORD smallest = kOpenEnd;
        for (const auto& [station, time] : stationTimes)
            smallest = std::min<DWORD>(smallest, time + 120);
        return smallest;
    }
    // Marks the variables of the station as having no value and detaches them. Their later value
    // rows are ignored until a new station row attaches them again.
    void InvalidateStation(LONG station)
    {
        for (Cursor& cursor : cursors)
        {
            if (cursor.station == station)
            {
                cursor.variable->m_noValue = 1;
                cursor.station = 0;
            }
        }
    }
    // The step stopped at the bound: values that outlived it are gone.
    void ExpireAt(DWORD step)
    {
        if (!stations)
        {
            // Without the station table the values are cleared only when the settings ask for it.
            // The bound is then open until the next value row sets a new one.
            if (settings.readToEnd)
            {
                for (Cursor& cursor : cursors)
                    cursor.variable->m_noValue = 1;
            }
            bound = kOpenEnd;
            return;
        }
        for (auto it = stationTimes.begin(); it != stationTimes.end();)
        {
            // The bound was the smallest of these times, so equality finds the stations that ran
            // out at this step. The erase gives the next position, because the erased one can no
            // longer be advanced.
            if (it->second + 120 == step)
            {
                InvalidateStation(it->first);
                it = stationTimes.erase(it);
            }
            else
                ++it;
        }
        bound = StationBound();
    }
    void TakeValueRow(const ArchiveRow& row)
    {
        if (Cursor* cursor = Find(row))
        {
            // With the station table a value counts only while its variable belongs to a station
            // that has a current record.
            if (!stations || (cursor->station != 0 && stationTimes.count(cursor->station) != 0))
                ApplyValue(*cursor->variable, row);
        }
        // Each value row, also one of an unknown variable, keeps the values alive for another 120
        // seconds: a row at 1010 moves the bound to 1130.
        if (!stations)
            bound = row.seconds + 120;
    }
    void TakeStationRow(const ArchiveRow& row)
    {
        Cursor* cursor = Find(row);
        if (!cursor)
        {
            // Another program's variable: it only renews its station's record.
            if (auto known = stationTimes.find(row.station); known != stationTimes.end())
                known->second = std::max(known->second, row.seconds);
        }
        else if (row.seconds >= cursor->stationTime)
        {
            // The first row of a new time or station opens a synchronous record and clears the
            // station's earlier values. The following rows of the same time and station only
            // attach their variables, so a variable missing from the new record stays without a
            // value.
            const BOOL newGroup = !inGroup || groupTime != row.seconds || groupStation != row.station;
            if (newGroup)
            {
                InvalidateStation(row.station);
                groupTime = row.seconds;
                groupStation = row.station;
                inGroup = TRUE;
            }
            cursor->station = row.station;
            cursor->stationTime = row.seconds;
            stationTimes[row.station] = row.seconds;
        }
        bound = StationBound();
    }

    // The run is held by reference and has to outlive the reading.
    DatabaseRun& db;
    const ArchiveSettings& settings;
    const BOOL stations;
    std::vector<Cursor> cursors;
    std::unordered_map<std::string, Cursor*> byName;
    std::unordered_map<DWORD, Cursor*> byId;
    // Each station's current synchronous record (its time); absent: none.
    std::map<LONG, DWORD> stationTimes;
    // Where the next step stops at the latest: where values (or a station's record) run out.
    DWORD bound = 0;
    // The station rows of one synchronous record: one station's rows of one time.
    LONG groupStation = 0;
    DWORD groupTime = 0;
    BOOL inGroup = FALSE;
    // The end of the last slice handed to the items; it tells something about the data only when
    // sliced is set.
    DWORD lastStep = 0;
    BOOL sliced = FALSE;
};

// Reads for each variable its latest station row, if that table is used, and its value at the
// start. FALSE means that a query failed; a variable without a row is no failure.
BOOL CReportEngine::ReadStartValues(PerVariableReading& reading, CArchiveQuery& values,
                                    CArchiveQuery* stationQuery, DWORD start)
{
    CReportDatabase& database = *reading.db.database;
    const ArchiveSettings& settings = reading.settings;
    for (std::size_t i = 0; i < reading.cursors.size(); ++i)
    {
        PerVariableReading::Cursor& cursor = reading.cursors[i];
        CString progress;
        progress.Format("Select: %d", static_cast<int>(i));
        DatabasePump(progress, FALSE, 0);
        const ArchiveKey key = KeyOf(*cursor.variable);
        ArchiveRow row;
        BOOL converted = FALSE;
        if (stationQuery)
        {
            const SQLRETURN executed = stationQuery->ExecuteStart(settings.stationTable, key, start);
            // When the execution fails nothing is fetched and its result stands for both, so the
            // check below reports the right one.
            const SQLRETURN fetched =
                SQL_SUCCEEDED(executed) ? stationQuery->FetchRow(row, converted) : executed;
            if (!SQL_SUCCEEDED(executed) || (fetched != SQL_NO_DATA && !SQL_SUCCEEDED(fetched)))
            {
                CheckOdbcResult(fetched, database, stationQuery->GetHandle());
                return FALSE;
            }
            if (SQL_SUCCEEDED(fetched) && converted)
            {
                cursor.station = row.station;
                cursor.stationTime = row.seconds;
            }
            stationQuery->Close();
        }
        const SQLRETURN executed = values.ExecuteStart(settings.valueTable, key, start);
        const SQLRETURN fetched = SQL_SUCCEEDED(executed) ? values.FetchRow(row, converted) : executed;
        if (!SQL_SUCCEEDED(executed) || (fetched != SQL_NO_DATA && !SQL_SUCCEEDED(fetched)))
        {
            CheckOdbcResult(fetched, database, values.GetHandle());
            return FALSE;
        }
        // A value older than the variable's station row is not taken: with a station row of 900 a
        // value of 880 is left out. Without a station row the time is 0, and any valid row passes.
        if (SQL_SUCCEEDED(fetched) && converted && row.validity != 0 &&
            (!stationQuery || cursor.stationTime <= row.seconds))
            ApplyValue(*cursor.variable, row);
        values.Close();
    }
    return TRUE;
}

// Walks through both row streams in time order and hands the items a slice before each change of
// values. Each round moves to the nearest of the next row, the bound and the end; it then expires
// values or takes one row.
void CReportEngine::MergeArchiveRows(PerVariableReading& reading, CArchiveQuery& values,
                                     CArchiveQuery* stationQuery, DWORD start, DWORD end)
{
    CReportDatabase& database = *reading.db.database;
    const ArchiveSettings& settings = reading.settings;
    const CString caption = Text(IDS_REP_PROGRESS_CAPTION, "Evaluation");
    // Every form reads from five minutes before the start: the rows there renew the start
    // values that the first bound (two minutes later) may clear.
    const DWORD valueLower = start > 299 ? start - 300 : start;
    std::vector<ArchiveKey> keys;
    for (const PerVariableReading::Cursor& cursor : reading.cursors)
        keys.push_back(KeyOf(*cursor.variable));
    values.BeginRange(settings.valueTable, keys, valueLower, end, TRUE);
    // The station query gets no keys, because rows of variables outside this report also renew
    // their station's record.
    if (stationQuery)
        stationQuery->BeginRange(settings.stationTable, {}, valueLower, end, TRUE);
    BOOL failed = FALSE;
    ArchiveRow valueRow, stationRow;
    // Reads one row ahead. An error ends the stream like the end of the data, but also sets the
    // flag that stops the merging.
    const auto next = [&](CArchiveQuery& query, ArchiveRow& row, BOOL& ended) {
        const SQLRETURN result = query.NextRangeRow(row);
        if (result == SQL_NO_DATA)
            ended = TRUE;
        else if (!SQL_SUCCEEDED(result))
        {
            CheckOdbcResult(result, database, query.GetHandle());
            ended = TRUE;
            failed = TRUE;
        }
    };
    BOOL valuesEnded = FALSE, stationsEnded = !stationQuery;
    next(values, valueRow, valuesEnded);
    if (stationQuery)
        next(*stationQuery, stationRow, stationsEnded);
    // Without a first row (of both streams with the station table) the items get no slices.
    const BOOL merge = !failed && !valuesEnded && (!stationQuery || !stationsEnded);
    DWORD previousStep = start - std::min<DWORD>(start, 300);
    // With a start of 1000 the rows are read from 700 and the first bound is 820. The minimum in
    // the initial values keeps a start near 0 from wrapping below it.
    reading.bound = start - std::min<DWORD>(start, 180);
    if (reading.stations)
        reading.bound = std::min(reading.bound, reading.StationBound());
    while (merge && !failed && !(valuesEnded && stationsEnded))
    {
        // At equal times the station row goes first. A station row may clear its station's values,
        // and taken second it would wipe out the value just read.
        const BOOL valueNext = !valuesEnded && (stationsEnded || valueRow.seconds < stationRow.seconds);
        const DWORD eventTime = valueNext ? valueRow.seconds : stationRow.seconds;
        const DWORD step = std::min({eventTime, reading.bound, end});
        // Nothing is handed over before the start, nor a slice without length. The first slice may
        // still begin earlier: with a start of 1000, a step at 820 and a first row at 1010, it
        // runs from 820 to 1010.
        if (step >= start && step > previousStep)
        {
            for (CKisRect* item : m_valueItems)
                item->ProcessRecord(previousStep, step, 64, 64);
            reading.sliced = TRUE;
            reading.lastStep = step;
        }
        if (step >= end)
            break;
        previousStep = std::max(previousStep, step);
        // The bound came before the row, so values expire first and the row waits for the next
        // round. After a row at 1010 and before one at 1300 the step stops at 1130, and the rest
        // up to 1300 is a slice of its own.
        if (step < eventTime)
        {
            reading.ExpireAt(step);
            continue;
        }
        if (valueNext)
        {
            reading.TakeValueRow(valueRow);
            next(values, valueRow, valuesEnded);
        }
        else
        {
            reading.TakeStationRow(stationRow);
            next(*stationQuery, stationRow, stationsEnded);
        }
        // The mend of the reading: a close request stops it between rows.
        if (!DatabasePump(caption, TRUE, previousStep))
            break;
    }
    // The data ended before the end: one closing call at the last event, as the day file's
    // reading ends, so that the items take the last row's value.
    if (merge && valuesEnded && stationsEnded && previousStep >= start)
    {
        for (CKisRect* item : m_valueItems)
            item->ProcessRecord(previousStep, previousStep, 64, 64);
        reading.sliced = TRUE;
        reading.lastStep = previousStep;
    }
}

// Runs the whole per-variable reading: head statements, start values, merging, foot statements and
// the closing of the interval. The interval is closed for the items even when the database could
// not be opened or read.
void CReportEngine::ReadArchivePerVariable(const CPMakerReadList& readList, DWORD start, DWORD end)
{
    PerVariableReading reading(*m_db);
    reading.lastStep = start;
    CKorvolibDoc* document = m_host.GetEvaluationDocument();
    if (reading.db.database || (document && OpenArchiveDatabase(*document)))
    {
        CReportDatabase& database = *reading.db.database;
        reading.AddCursors(readList);
        try
        {
            CArchiveQuery values(database, reading.db.forms, reading.settings, CArchiveQuery::Shape::Values);
            std::unique_ptr<CArchiveQuery> stationQuery;
            // A failed head statement skips the reading, while the foot statements below are still
            // tried.
            if (RunReportStatements(*m_pReport, TRUE))
            {
                values.AskForLockConcurrency();
                if (reading.stations)
                {
                    stationQuery = std::make_unique<CArchiveQuery>(
                        database, reading.db.forms, reading.settings, CArchiveQuery::Shape::Stations);
                    stationQuery->AskForLockConcurrency();
                }
                if (ReadStartValues(reading, values, stationQuery.get(), start))
                {
                    if (reading.stations)
                        reading.KeepCurrentStationRecords();
                    MergeArchiveRows(reading, values, stationQuery.get(), start, end);
                }
            }
            // The value query is closed before the foot statements use the same connection.
            values.Close();
            RunReportStatements(*m_pReport, FALSE);
        }
        catch (const CDBException& e)
        {
            Log(e.m_strError);
        }
        database.Close();
    }
    // One closing: the interval ends at the last step (at the start when no slice was handed).
    FinishDatabaseInterval(start, reading.sliced ? reading.lastStep : start);
    // The values are marked as gone only after the interval was closed, because the items may
    // still need them in EndInterval.
    for (PerVariableReading::Cursor& cursor : reading.cursors)
        cursor.variable->m_noValue = 1;
}
