// The numbered properties of variables and events in the database: reading an object's rows
// and writing them again into the working version. A write first removes the object's older
// working-version rows, so that a property that went back to its default loses its row.
#include "korvo/repository/ConfDatabase.h"

#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/repository/detail/ConfStep.h"

#include "platform/db/Diagnostics.h"

#include <string>

namespace
{
// Success with info still delivers a row, so it counts like plain success. Both the normal end of
// data and an error make this false, so a fetch loop has to look at the last code afterwards to
// tell them apart.
bool IsRow(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}
} // namespace

// Fills rows from the version being read, given by projectId and versionId, not from the working
// version that the save methods write. Without the table path, text rows come first and real rows
// follow in ascending number. When it returns FALSE, rows may hold part of the list and must not
// be used.
BOOL CConfDatabase::LoadProp(DWORD objectId, std::vector<ConfPropRow>& rows)
{
    rows.clear();
    if (!EnsureConnected())
        return FALSE;
    if (m_propertiesByTable)
    {
        // Read runs only when Holds answers no for this project and version. The object's rows
        // then come from Rows instead of two queries for each object.
        if (!m_versionProperties.Holds(projectId, versionId) &&
            !m_versionProperties.Read(*this, projectId, versionId))
            return FALSE;
        return m_versionProperties.Rows(objectId, rows);
    }
    ConfStep step(*this);
    if (!step.Alloc("LoadProp - Alloc1"))
        return FALSE;
    const std::vector<ConfArgument> key = {ConfArgument::Of(projectId), ConfArgument::Of(versionId),
                                           ConfArgument::Of(objectId)};
    // One step serves both tables in turn. The flag picks the query and also how column 2 is
    // fetched, so the two must stay matched.
    for (const bool texts : {true, false})
    {
        const char* sql = texts ? "SELECT prop_num,item FROM OBJ_STRING_PROP      WHERE id_project=? AND "
                                  "id_version=? AND id_object=?"
                                : "SELECT prop_num,item FROM OBJ_REAL_PROP      WHERE id_project=? AND "
                                  "id_version=? AND id_object=? ORDER BY prop_num ASC";
        if (!step.Execute(sql, key, "LoadProp - Exec1"))
            return FALSE;
        SQLRETURN rc;
        // The code is kept in rc outside the loop because the value that ended the loop is what
        // CheckResult needs below.
        while (IsRow(rc = step.Fetch()))
        {
            long long number = 0;
            ConfPropRow row;
            // The bounds are those of a WORD, so the cast below loses nothing. Unchecked, 65536
            // would become property 0.
            if (!step.Whole(1, 0, 0xFFFF, number, "LoadProp - Fetch1"))
                return FALSE;
            row.number = static_cast<WORD>(number);
            row.isText = texts;
            if (texts ? !step.Text(2, row.text) : !step.Real(2, row.real, "LoadProp - Fetch1"))
                return FALSE;
            rows.push_back(row);
        }
        if (!CheckResult(rc, step.Handle(), "LoadProp - Fetch1"))
            return FALSE;
        // The step is made ready for the second query only after CheckResult, because the
        // diagnostics of the last fetch belong to the same handle.
        step.Reuse();
    }
    return TRUE;
}

// Loads the rows and applies them to the variable. An object without rows is no error in itself,
// as default values are not stored; only with fromBin is it reported as missing data, and even
// then the method goes on to ApplyTagProperties, which is told of it.
BOOL CConfDatabase::ReadTagProperties(CPMakerConf& variable, DWORD objectId, BOOL fromBin, int formatVersion,
                                      BOOL* dataMissing)
{
    std::vector<ConfPropRow> rows;
    const BOOL read = LoadProp(objectId, rows);
    // A failed read is not reported as missing data: the flag needs fromBin, a successful read and
    // no rows. It is handed out before the failure return, so a caller that passes the pointer
    // gets a value either way.
    const BOOL missing = fromBin && read && rows.empty();
    if (dataMissing)
        *dataMissing = missing;
    if (!read)
        return FALSE;
    if (!ApplyTagProperties(variable, rows, formatVersion, missing))
    {
        OdbcLog(CString("ReadTagProperties\nthe properties of object ") +
                CString(std::to_string(objectId).c_str()) + " hold a number no variable has");
        return FALSE;
    }
    return TRUE;
}

// Works like ReadTagProperties, except that ApplyEventProperties is not told whether the data were
// missing; only the caller learns it through dataMissing.
BOOL CConfDatabase::ReadEventProperties(CErrorMessage& event, DWORD objectId, BOOL fromBin, BOOL* dataMissing)
{
    std::vector<ConfPropRow> rows;
    const BOOL read = LoadProp(objectId, rows);
    if (dataMissing)
        *dataMissing = fromBin && read && rows.empty();
    if (!read)
        return FALSE;
    if (!ApplyEventProperties(event, rows))
    {
        OdbcLog(CString("ReadEventProperties\nthe properties of object ") +
                CString(std::to_string(objectId).c_str()) + " hold a number no event definition has");
        return FALSE;
    }
    return TRUE;
}

// Removes the object's rows of the working version from both property tables.
static BOOL DeleteObjectProperties(ConfStep& step, WORD project, DWORD objectId, const char* label)
{
    // Both statements take the same two arguments, as the working version stands in the SQL as a
    // literal 0. If the first delete fails, the second is not tried.
    const std::vector<ConfArgument> key = {ConfArgument::Of(project), ConfArgument::Of(objectId)};
    return step.Execute("DELETE FROM OBJ_REAL_PROP WHERE id_project=? AND id_version=0 AND id_object=?", key,
                        label) &&
           step.Execute("DELETE FROM OBJ_STRING_PROP WHERE id_project=? AND id_version=0 AND id_object=?",
                        key, label);
}

// Replaces the stored properties of one variable: the old rows go first, then the rows to store
// are gathered into routine calls and written. The order matters, since a delete after the write
// would remove the new rows as well.
BOOL CConfDatabase::SavePMakerProp(const CPMakerConf& variable, DWORD objectId)
{
    if (!EnsureConnected())
        return FALSE;
    const char* label = "Save TagProperties - Exec";
    {
        // The block ends the life of this step before WritePropertyCalls starts its own work on
        // the connection.
        ConfStep step(*this);
        if (!step.Alloc(label) || !DeleteObjectProperties(step, writeProjectId, objectId, label))
            return FALSE;
    }
    PropertyCalls calls;
    AddPMakerPropCalls(variable, objectId, calls);
    return WritePropertyCalls(calls);
}

// Does the delete half of SavePMakerProp for many objects at once; new rows are left to
// AddPMakerPropCalls and WritePropertyCalls. It doesn't call EnsureConnected itself, so the
// connection is expected to be up.
BOOL CConfDatabase::DeletePMakerProps(const std::vector<DWORD>& objectIds)
{
    const char* label = "Save TagProperties - Exec";
    ConfStep step(*this);
    if (m_dialect == ConfDialect::PostgreSQL)
    {
        ConfStep::ArrayColumn ids;
        ids.numbers.assign(objectIds.begin(), objectIds.end());
        const std::vector<ConfArgument> project = {ConfArgument::Of(writeProjectId)};
        // The array of ids is unnested into rows, and the lateral subquery looks up the rows of
        // each id. OFFSET 0 keeps the planner from merging that subquery into the join. The row
        // addresses found are collected first and then deleted by ctid, so an id given twice does
        // no harm. The array is the first placeholder and the project the second, matching the
        // order of the arguments.
        return step.Alloc(label) &&
               step.ExecuteArrays(
                   "DELETE FROM OBJ_REAL_PROP WHERE ctid=ANY(ARRAY(SELECT r.ctid FROM unnest(CAST(? AS "
                   "BIGINT[])) AS u(id_object) CROSS JOIN LATERAL (SELECT ctid FROM OBJ_REAL_PROP WHERE "
                   "id_project=? AND id_version=0 AND id_object=u.id_object OFFSET 0) AS r))",
                   {ids}, project, label) &&
               step.ExecuteArrays(
                   "DELETE FROM OBJ_STRING_PROP WHERE ctid=ANY(ARRAY(SELECT r.ctid FROM unnest(CAST(? AS "
                   "BIGINT[])) AS u(id_object) CROSS JOIN LATERAL (SELECT ctid FROM OBJ_STRING_PROP WHERE "
                   "id_project=? AND id_version=0 AND id_object=u.id_object OFFSET 0) AS r))",
                   {ids}, project, label);
    }
    // Other dialects get one pair of project and id per object, and the same pairs serve both
    // tables.
    std::vector<std::vector<long long>> rows;
    rows.reserve(objectIds.size());
    for (const DWORD id : objectIds)
        rows.push_back({writeProjectId, id});
    return step.Alloc(label) &&
           step.ExecuteRows("DELETE FROM OBJ_REAL_PROP WHERE id_project=? AND id_version=0 AND id_object=?",
                            rows, label) &&
           step.ExecuteRows("DELETE FROM OBJ_STRING_PROP WHERE id_project=? AND id_version=0 AND id_object=?",
                            rows, label);
}

// Only builds argument lists and touches no database. It appends to calls, so several variables
// can be gathered before one WritePropertyCalls.
void CConfDatabase::AddPMakerPropCalls(const CPMakerConf& variable, DWORD objectId,
                                       PropertyCalls& calls) const
{
    for (const std::vector<ConfPropRow>& call :
         GroupPropertyCalls(TagPropertiesToStore(variable), kConfPairsPerCall))
    {
        // The first row decides the kind for the whole group, so a group must not be empty or mix
        // texts and reals.
        const bool texts = call.front().isText;
        std::vector<ConfArgument> args = {ConfArgument::Of(writeProjectId), ConfArgument::Of(objectId)};
        args.reserve(2 + 2 * static_cast<std::size_t>(kConfPairsPerCall));
        for (const ConfPropRow& row : call)
        {
            args.push_back(ConfArgument::Of(row.number));
            args.push_back(texts ? ConfArgument::OfText(row.text.GetString())
                                 : ConfArgument::OfReal(row.real));
        }
        // Each call has the same number of arguments, so a short group is filled up with NULL
        // pairs. A group of 3 rows uses 2 + 2 * 3 = 8 places, and the rest are padding. The NULLs
        // carry the types of the pairs they stand for.
        while (args.size() < 2 + 2 * static_cast<std::size_t>(kConfPairsPerCall))
        {
            args.push_back(ConfArgument::NullOf(SQL_INTEGER));
            args.push_back(ConfArgument::NullOf(texts ? SQL_VARCHAR : SQL_DOUBLE));
        }
        (texts ? calls.texts : calls.reals).push_back(std::move(args));
    }
}

// Reals are written before texts, and a failure among the reals leaves the texts unwritten.
BOOL CConfDatabase::WritePropertyCalls(const PropertyCalls& calls)
{
    const char* label = "Save TagProperties - Exec";
    return CallRoutineForEach("insert_real", calls.reals, label) &&
           CallRoutineForEach("insert_string", calls.texts, label);
}

// Events are written row by row with plain inserts on the step that did the delete, not through
// the routines used for variables.
BOOL CConfDatabase::SaveEventProp(const CErrorMessage& event, DWORD objectId)
{
    if (!EnsureConnected())
        return FALSE;
    ConfStep step(*this);
    if (!step.Alloc("SaveEventProp - Alloc1") ||
        !DeleteObjectProperties(step, writeProjectId, objectId, "SaveEventProp- Exec1"))
        return FALSE;
    for (const ConfPropRow& row : EventPropertiesToStore(event))
    {
        const std::vector<ConfArgument> args = {
            ConfArgument::Of(writeProjectId), ConfArgument::Of(objectId), ConfArgument::Of(row.number),
            row.isText ? ConfArgument::OfText(row.text.GetString()) : ConfArgument::OfReal(row.real)};
        // Both statements take their arguments in the same order, so args fits either one; only
        // the type of the last value differs.
        const char* sql =
            row.isText ? "INSERT INTO OBJ_STRING_PROP(id_project,id_version,id_object,prop_num,item)    "
                         "VALUES(?,0,?,?,?)"
                       : "INSERT INTO OBJ_REAL_PROP(id_project,id_version,id_object,prop_num,item)    "
                         "VALUES(?,0,?,?,?)";
        if (!step.Execute(sql, args, "SaveEventProp- Exec1"))
            return FALSE;
    }
    return TRUE;
}
