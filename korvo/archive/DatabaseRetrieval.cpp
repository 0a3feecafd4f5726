/*
 * Replays archived rows from a database into the requested variables, so that graphs and scripts
 * can run over a past period. Run indexes the variables as records, StartState finds each one's
 * state at the start time, DetachStaleRecords drops outdated ties to computers, and Replay merges
 * value rows and time-mark rows in time order. Stream hides the column layouts and the parameter
 * binding, while Merge holds the position reached. The order is fixed, because Replay relies on
 * the computers and mark times that the earlier steps leave in the records. Failures are reported
 * through one shared error flag.
 */
#include "korvo/archive/detail/DatabaseRetrieval.h"

#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/RunCycleState.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Time.h"
#include "platform/db/Database.h"
#include "platform/db/Diagnostics.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/Statement.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// The braces make this a definition; an explicit specialization of a static member without an
// initializer would only declare it. The program may hold just one.
template <> CSeam<RetrievalQueryRefusals>::Slot CSeam<RetrievalQueryRefusals>::s_slot{};

namespace
{
void Log(const CString& line)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(line);
}

// Fixed-width text columns come back padded with blanks. Without the trim a padded name would miss
// its entry in m_byName, and a blank one would not be seen as a heartbeat.
CString TrimmedName(const CString& name)
{
    CString trimmed = name;
    trimmed.TrimRight();
    return trimmed;
}

// Holds the restore phase on for its lifetime and then puts back the earlier value rather than
// FALSE, so nesting works. The destructor also covers Run's early return and exceptions.
class RestorePhaseScope
{
public:
    RestorePhaseScope() : m_was(IsRestorePhase()) { SetRestorePhase(TRUE); }
    ~RestorePhaseScope() { SetRestorePhase(m_was); }
    RestorePhaseScope(const RestorePhaseScope&) = delete;
    RestorePhaseScope& operator=(const RestorePhaseScope&) = delete;

private:
    BOOL m_was;
};
} // namespace

// One query's statement and its current row.
class CDatabaseRetrieval::Stream
{
public:
    // The statement notes its concurrency (read-only when the driver does not say) and asks
    // for locking; a driver that refuses keeps the noted one.
    Stream(CDatabaseRetrieval& owner, BOOL marks)
        : m_owner(owner), m_marks(marks), m_statement(owner.m_database)
    {
        SQLULEN noted = SQL_CONCUR_READ_ONLY;
        if (SQL_SUCCEEDED(SQLGetStmtAttr(m_statement.GetHandle(), SQL_ATTR_CONCURRENCY, &noted, 0, nullptr)))
            m_notedConcurrency = noted;
        if (!SQL_SUCCEEDED(SetConcurrency(SQL_CONCUR_LOCK)))
            SetConcurrency(m_notedConcurrency);
    }

    CStatement& Statement() { return m_statement; }

    // Binds a time as the settings keep it.
    void BindTime(SQLUSMALLINT number, LONGLONG t)
    {
        // Whatever form is chosen here has to match the time column, since the database compares
        // the two. TimestampTime wins over BinaryRecords, as it does when rows are read.
        const ArchiveSettings& s = m_owner.m_settings;
        if (s.BinaryRecords && !s.TimestampTime)
        {
            // Seconds, most significant byte first, and with milliseconds two more bytes.
            BYTE bytes[6] = {};
            // Only the low 32 bits of the seconds are written. With milliseconds the last two
            // bytes stay 0, so 0x01020304 is bound as 01 02 03 04 00 00, the first instant of that
            // second.
            WriteBigEndian(bytes, static_cast<DWORD>(t));
            BindBinary(number, bytes, s.MillisecondTime ? 6 : 4);
        }
        else if (s.TimestampTime)
        {
            // The C fields count years from 1900 and months from 0: March 2024 arrives as 124 and
            // 2 and leaves as 2024 and 3. Local time is used here because the reading side builds
            // its CTime from local fields too.
            const struct tm local = CTime(t).GetLocalTm();
            SQL_TIMESTAMP_STRUCT stamp{};
            stamp.year = static_cast<SQLSMALLINT>(local.tm_year + 1900);
            stamp.month = static_cast<SQLUSMALLINT>(local.tm_mon + 1);
            stamp.day = static_cast<SQLUSMALLINT>(local.tm_mday);
            stamp.hour = static_cast<SQLUSMALLINT>(local.tm_hour);
            stamp.minute = static_cast<SQLUSMALLINT>(local.tm_min);
            stamp.second = static_cast<SQLUSMALLINT>(local.tm_sec);
            m_statement.SetTimestampParam(number, stamp);
        }
        else if (s.MillisecondTime)
        {
            // Milliseconds since 1970 do not fit a 32-bit LONG (1700000000 s becomes
            // 1700000000000), hence the double.
            m_statement.SetDoubleParam(number, static_cast<double>(t) * 1000.0);
        }
        else
        {
            m_statement.SetLongParam(number, static_cast<LONG>(t));
        }
    }
    void BindKey(SQLUSMALLINT number, const CPMaker& variable);

    // Executes the text with the bound parameters; a refusal of state S1C00 (or HYC00) is
    // tried once more, once per statement in the retrieval. FALSE, with the error flag set,
    // when it fails.
    BOOL Execute(const CString& sql)
    {
        // The same statement is executed again for one variable after another, and ODBC refuses a
        // new execution while a cursor is open.
        m_statement.CloseCursor();
        // Value and mark statements have separate flags in the owner, so a retry by one does not
        // use up the other's.
        bool& retried = m_owner.m_retried[m_marks ? 1 : 0];
        for (;;)
        {
            // A refusal supplied through the seam takes the place of the driver's answer: the text
            // is not executed, but the retry rule below is the same.
            RetrievalQueryRefusals* refusals = CSeam<RetrievalQueryRefusals>::Get();
            const CString refusal = refusals ? refusals->Refusal(sql) : CString();
            bool optional = false;
            if (refusal.IsEmpty())
            {
                const SQLRETURN result = m_statement.ExecDirect(sql);
                if (result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO || result == SQL_NO_DATA)
                    return TRUE;
                // Both states mean that an optional feature is not implemented; S1C00 is the ODBC
                // 2 spelling and HYC00 the ODBC 3 one. Other errors are not tried again.
                for (const OdbcDiagRecord& record : m_statement.GetDiagRecords())
                    if (record.state == "S1C00" || record.state == "HYC00")
                        optional = true;
                m_statement.Check(result, "Archive retrieval");
            }
            else
            {
                optional = refusal == "S1C00" || refusal == "HYC00";
                Log("Archive retrieval: the query was refused (" + refusal + ").");
            }
            if (optional && !retried)
            {
                retried = true;
                // The lock concurrency requested by the constructor is the optional feature given
                // up here; repeating the query with it still set would change nothing.
                SetConcurrency(m_notedConcurrency);
                Log("Try again");
                continue;
            }
            m_owner.Fail("a query was refused");
            return FALSE;
        }
    }

    // The next row into `row`; FALSE at the end of the rows or on an error (which sets the
    // error flag).
    BOOL Fetch(Row& row)
    {
        const SQLRETURN result = m_statement.Fetch();
        if (result == SQL_NO_DATA)
            return FALSE;
        if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO)
        {
            m_statement.Check(result, "Archive retrieval");
            m_owner.Fail("a row could not be fetched");
            return FALSE;
        }
        const ArchiveSettings& s = m_owner.m_settings;
        if (s.BinaryRecords)
            return FetchBinary(row);
        bool isNull = false;
        if (s.TimestampTime)
        {
            SQL_TIMESTAMP_STRUCT stamp{};
            m_statement.GetTimestamp(1, stamp, &isNull);
            // Neighbouring rows often share a time, so the CTime conversion is repeated only when
            // the stamp changes. m_haveStamp covers the first row, whose stamp could equal the
            // zeroed m_lastStamp. Fractions are not compared: rows within one second get the same
            // time.
            if (!(stamp.year == m_lastStamp.year && stamp.month == m_lastStamp.month &&
                  stamp.day == m_lastStamp.day && stamp.hour == m_lastStamp.hour &&
                  stamp.minute == m_lastStamp.minute && stamp.second == m_lastStamp.second) ||
                !m_haveStamp)
            {
                m_lastTime = CTime(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second)
                                 .GetTime();
                m_lastStamp = stamp;
                m_haveStamp = true;
            }
            row.time = m_lastTime;
        }
        else if (s.MillisecondTime)
        {
            double ms = 0.0;
            m_statement.GetDouble(1, ms, &isNull);
            // The product can land just under a whole second, and the cast cuts off the fraction,
            // so a microsecond is added first. 2000 ms gives 2.000001 and thus 2, while 1999 ms
            // gives 1.999001 and stays 1. Infinity and NaN become 0, as they cannot be cast.
            row.time = std::isfinite(ms) ? static_cast<LONGLONG>(ms * 0.001 + 0.000001) : 0;
        }
        else
        {
            LONG seconds = 0;
            m_statement.GetLong(1, seconds, &isNull);
            row.time = seconds;
        }
        // Callers pass the same row again and again, and only one of the two keys is read below;
        // clearing both keeps the previous row's key from lingering.
        row.name.Empty();
        row.number = 0;
        if (s.KeyByName)
        {
            m_statement.GetText(2, row.name, &isNull);
            row.name = TrimmedName(row.name);
        }
        else
        {
            m_statement.GetLong(2, row.number, &isNull);
        }
        // Mark queries select three columns and value queries four, and column 3 means something
        // different in each. In a mark row the value and validity are not set.
        if (m_marks)
        {
            m_statement.GetLong(3, row.computer, &isNull);
        }
        else
        {
            m_statement.GetDouble(3, row.value, &isNull);
            // A flag of its own, so that reading the validity does not overwrite what is known
            // about the value.
            bool validityNull = false;
            m_statement.GetLong(4, row.validity, &validityNull);
            // A value that is no number is no valid value.
            if (isNull || validityNull || !std::isfinite(row.value))
                row.validity = 0;
        }
        return TRUE;
    }

    // The driver reads the buffer and its length at execution, not at binding, so both are kept in
    // m_binary; map entries do not move when others are added. The length may be at most 6, the
    // size of the buffer.
    void BindBinary(SQLUSMALLINT number, const BYTE* bytes, SQLLEN length)
    {
        BinaryParam& param = m_binary[number];
        std::memcpy(param.bytes, bytes, static_cast<std::size_t>(length));
        param.length = length;
        m_statement.BindParameter(number, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                                  static_cast<SQLULEN>(length), 0, param.bytes, length, &param.length);
    }

private:
    struct BinaryParam
    {
        BYTE bytes[6];
        SQLLEN length;
    };

    static void WriteBigEndian(BYTE* at, DWORD value)
    {
        at[0] = static_cast<BYTE>(value >> 24);
        at[1] = static_cast<BYTE>(value >> 16);
        at[2] = static_cast<BYTE>(value >> 8);
        at[3] = static_cast<BYTE>(value);
    }
    static DWORD ReadBigEndian(const BYTE* at)
    {
        // Each byte is widened to DWORD before the shift; a plain BYTE would become an int, and
        // 0x80 shifted by 24 would reach its sign bit.
        return (static_cast<DWORD>(at[0]) << 24) | (static_cast<DWORD>(at[1]) << 16) |
               (static_cast<DWORD>(at[2]) << 8) | at[3];
    }
    // Up to six bytes of a binary column; FALSE for a NULL or a shorter value than `needed`.
    bool GetBytes(SQLUSMALLINT column, BYTE (&bytes)[6], SQLLEN needed)
    {
        // Bytes that the column does not deliver read as 0. A longer value is cut to six bytes
        // with a success-with-info result, which still counts; an unknown total length is accepted
        // as well.
        std::memset(bytes, 0, sizeof bytes);
        SQLLEN indicator = 0;
        const SQLRETURN result =
            SQLGetData(m_statement.GetHandle(), column, SQL_C_BINARY, bytes, sizeof bytes, &indicator);
        if (!SQL_SUCCEEDED(result) || indicator == SQL_NULL_DATA)
            return false;
        return indicator == SQL_NO_TOTAL || indicator >= needed;
    }
    // A row of a table of binary records: numbers most significant byte first, the value a
    // single-precision float, the validity one byte; names stay text under KeyByName.
    BOOL FetchBinary(Row& row)
    {
        const ArchiveSettings& s = m_owner.m_settings;
        BYTE bytes[6];
        bool complete = true;
        bool isNull = false;
        if (s.TimestampTime)
        {
            // The writer keeps timestamps as timestamps in either layout.
            SQL_TIMESTAMP_STRUCT stamp{};
            m_statement.GetTimestamp(1, stamp, &isNull);
            row.time =
                CTime(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second).GetTime();
        }
        else
        {
            complete = GetBytes(1, bytes, 4);
            // A six-byte time loses its millisecond part here, since just the first four bytes are
            // used. The unsigned result keeps times from 2147483648 on positive.
            row.time = ReadBigEndian(bytes);
        }
        row.name.Empty();
        row.number = 0;
        if (s.KeyByName)
        {
            m_statement.GetText(2, row.name, &isNull);
            row.name = TrimmedName(row.name);
        }
        else
        {
            // GetBytes stands before the && so that it runs even when an earlier column was short;
            // otherwise bytes would still hold the previous column and give a wrong key.
            complete = GetBytes(2, bytes, 4) && complete;
            row.number = static_cast<LONG>(ReadBigEndian(bytes));
        }
        if (m_marks)
        {
            complete = GetBytes(3, bytes, 4) && complete;
            row.computer = static_cast<LONG>(ReadBigEndian(bytes));
            return TRUE;
        }
        const bool valueComplete = GetBytes(3, bytes, 4);
        // The four bytes are reinterpreted, not converted: 3F 80 00 00 becomes 0x3F800000, which
        // is 1.0 as a float.
        const float value = std::bit_cast<float>(ReadBigEndian(bytes));
        row.value = value;
        const bool validityComplete = GetBytes(4, bytes, 1);
        row.validity = bytes[0];
        // A row cut short, or a value that is no number, is no valid value.
        if (!complete || !valueComplete || !validityComplete || !std::isfinite(value))
            row.validity = 0;
        return TRUE;
    }

    SQLRETURN SetConcurrency(SQLULEN concurrency)
    {
        // ODBC takes integer attributes by value in the pointer argument, so the cast number is
        // never dereferenced.
        return SQLSetStmtAttr(m_statement.GetHandle(), SQL_ATTR_CONCURRENCY,
                              reinterpret_cast<SQLPOINTER>(concurrency), 0);
    }

    CDatabaseRetrieval& m_owner;
    BOOL m_marks;
    CStatement m_statement;
    SQLULEN m_notedConcurrency = SQL_CONCUR_READ_ONLY;
    std::map<SQLUSMALLINT, BinaryParam> m_binary;
    SQL_TIMESTAMP_STRUCT m_lastStamp{};
    bool m_haveStamp = false;
    LONGLONG m_lastTime = 0;
};

// Binds a variable's key in the form the key column has. KeyByName is tested first because names
// stay text in tables of binary records too.
void CDatabaseRetrieval::Stream::BindKey(SQLUSMALLINT number, const CPMaker& variable)
{
    if (m_owner.m_settings.KeyByName)
    {
        m_statement.SetTextParam(number, variable.GetNameText());
    }
    else if (m_owner.m_settings.BinaryRecords)
    {
        BYTE bytes[4];
        WriteBigEndian(bytes, static_cast<DWORD>(variable.PMakerID));
        BindBinary(number, bytes, 4);
    }
    else
        m_statement.SetLongParam(number, static_cast<LONG>(variable.PMakerID));
}

CDatabaseRetrieval::CDatabaseRetrieval(CDatabase& database, const ArchiveSettings& settings,
                                       const DatabaseRetrievalRequest& request, ArchiveReplayHost& host,
                                       WORD& errorFlag)
    : m_database(database), m_settings(settings), m_request(request), m_host(host), m_errorFlag(errorFlag)
{}

CDatabaseRetrieval::~CDatabaseRetrieval() = default;

// Sets the shared error flag, which nothing here clears again. Only the first failure is logged;
// later ones, or those after a flag that was already set, are silent.
void CDatabaseRetrieval::Fail(const char* what)
{
    if (!m_errorFlag)
        Log(FormatString("Archive retrieval from the database stopped: %s.", what));
    m_errorFlag = 1;
}

// Table and column names are joined into the SQL text, where parameters cannot stand, so each has
// to be accepted before a query is built. Every check is written before its && good, so one
// refusal does not skip the names after it.
BOOL CDatabaseRetrieval::CheckNames()
{
    // Only the first configured value table is read; ARCHIVE stands in when none is configured.
    m_valueTable =
        m_settings.ValueTables.GetSize() > 0 ? m_settings.ValueTables.GetAt(0) : CString("ARCHIVE");
    BOOL good = AcceptSqlIdentifier(m_database.m_hdbc, m_valueTable, SqlIdentifierKind::Table);
    if (m_settings.ArchiveTimeMarks)
        good = AcceptSqlIdentifier(m_database.m_hdbc, m_settings.TimeMarkTable, SqlIdentifierKind::Table) &&
               good;
    // The five columns are, in order, time, variable key, value, validity and computer. The last
    // is checked even when time marks are off.
    for (int i = 0; i < 5; ++i)
        good =
            AcceptSqlIdentifier(m_database.m_hdbc, m_settings.ValueColumns[i], SqlIdentifierKind::Column) &&
            good;
    if (!good)
        Fail("a table or column name is not a plain name");
    return good;
}

void InvalidateRequestedVariables(CPSortObArray* requested)
{
    for (int i = 0; requested && i < requested->GetSize(); ++i)
    {
        if (CPMaker* variable = requested->GetVariable(i))
            variable->SetQuality(CPMaker::kQualityBad);
    }
}

// Runs the whole retrieval once. Errors and cancels do not escape as results: the error flag tells
// of a failure, and a cancel only ends the work early.
void CDatabaseRetrieval::Run()
{
    RestorePhaseScope restoring;
    if (m_errorFlag || !m_request.requested || !CheckNames())
    {
        InvalidateRequestedVariables(m_request.requested);
        return;
    }
    CPSortObArray& requested = *m_request.requested;
    for (int i = 0; i < requested.GetSize(); ++i)
    {
        CPMaker* variable = requested.GetVariable(i);
        if (!variable)
            continue;
        // The maps store positions, not pointers, because m_records may move its elements while it
        // grows. emplace keeps the first entry, so if two variables share a key, Find returns the
        // earlier record.
        m_records.push_back({variable, 0, 0});
        m_byName.emplace(std::string(variable->GetNameText()), m_records.size() - 1);
        m_byNumber.emplace(static_cast<LONG>(variable->PMakerID), m_records.size() - 1);
    }
    try
    {
        // The mark rows are evaluated only after StartState has visited the variables, as a
        // computer's latest mark is known only then. A cancel sets no error flag, so Replay has to
        // test both.
        StartState();
        if (m_settings.ArchiveTimeMarks && !m_errorFlag)
            DetachStaleRecords();
        if (!m_errorFlag && !m_cancelled)
            Replay();
    }
    catch (const CDBException& e)
    {
        // The last character of the joined text is cut off; the test for an empty text keeps the
        // length from becoming -1.
        CString text = e.m_strError + e.m_strStateNativeOrigin;
        if (!text.IsEmpty())
            text = text.Left(text.GetLength() - 1);
        Log(text);
        m_errorFlag = 1;
    }
    // What the variables hold now is archived data from the replay, so none may stay marked good,
    // whether the replay finished, failed or was cancelled.
    for (Record& record : m_records)
        record.variable->SetQuality(CPMaker::kQualityBad);
}

// Looks up the record of a row by the key form in use, or returns null for a variable that was not
// requested. The pointer stays good because m_records no longer grows once Run has filled it.
CDatabaseRetrieval::Record* CDatabaseRetrieval::Find(const Row& row)
{
    if (m_settings.KeyByName)
    {
        const auto at = m_byName.find(std::string(row.name.GetString()));
        return at == m_byName.end() ? nullptr : &m_records[at->second];
    }
    const auto at = m_byNumber.find(row.number);
    return at == m_byNumber.end() ? nullptr : &m_records[at->second];
}

// A mark row with an empty name or key 0 belongs to no variable; it only says that its computer
// was still archiving.
BOOL CDatabaseRetrieval::IsHeartbeat(const Row& row) const
{
    return m_settings.KeyByName ? row.name.IsEmpty() : row.number == 0;
}

// Puts one row into its variable. An invalid row leaves the old value in place but makes the
// quality bad and forgets the restored time, so restoredTimes lists only variables whose last
// applied row was valid.
void CDatabaseRetrieval::Apply(Record& record, const Row& row)
{
    CPMaker& variable = *record.variable;
    if (row.validity == 0)
    {
        variable.SetQuality(CPMaker::kQualityBad);
        if (m_request.restoredTimes)
            m_request.restoredTimes->erase(&variable);
        return;
    }
    if (variable.IsFloatType())
        variable.SetFloat(static_cast<float>(row.value));
    else
        variable.SetLong(static_cast<LONG>(std::clamp(std::trunc(row.value), -2147483648.0, 2147483647.0)));
    variable.SetQuality(CPMaker::kQualityGood);
    if (m_request.restoredTimes)
        (*m_request.restoredTimes)[&variable] = row.time;
}

// Gives each record its computer, its mark time and, where valid, its value as of the start. One
// value statement and at most one mark statement serve all variables; only the parameters are
// bound anew.
void CDatabaseRetrieval::StartState()
{
    const CString& t = m_settings.ValueColumns[0];
    const CString& p = m_settings.ValueColumns[1];
    const CString& v = m_settings.ValueColumns[2];
    const CString& va = m_settings.ValueColumns[3];
    const CString& s = m_settings.ValueColumns[4];
    // The latest row at or before the start. Binary columns have no max() everywhere
    // (PostgreSQL's bytea): there the latest is the row that no later row at or before the
    // start follows.
    const bool binary = m_settings.BinaryRecords && !m_settings.TimestampTime;
    const auto latest = [&](const CString& columns, const CString& table) -> CString {
        if (binary)
            return "select " + columns + " from " + table + " a where a." + p + "=? and a." + t +
                   " <= ? and not exists (select 1 from " + table + " b where b." + p + "=? and b." + t +
                   " > a." + t + " and b." + t + " <= ?)";
        return "select " + columns + " from " + table + " where " + p + "=? and " + t + " = (select max(" +
               t + ") from " + table + " where " + p + "=? and " + t + " <= ?)";
    };
    // The parameters follow the question marks in the texts above: key, key, time for the max()
    // form, and key, time, key, time for the binary form. A change to either text has to be
    // repeated here.
    const auto bind = [&](Stream& stream, const CPMaker& variable) {
        stream.BindKey(1, variable);
        if (binary)
        {
            stream.BindTime(2, m_request.start);
            stream.BindKey(3, variable);
            stream.BindTime(4, m_request.start);
        }
        else
        {
            stream.BindKey(2, variable);
            stream.BindTime(3, m_request.start);
        }
    };
    const CString valueSql =
        latest(binary ? "a." + t + ",a." + p + ",a." + v + ",a." + va : t + "," + p + "," + v + "," + va,
               m_valueTable);
    const CString markSql =
        latest(binary ? "a." + t + ",a." + p + ",a." + s : t + "," + p + "," + s, m_settings.TimeMarkTable);
    Stream values(*this, FALSE);
    std::unique_ptr<Stream> marks;
    if (m_settings.ArchiveTimeMarks)
        marks = std::make_unique<Stream>(*this, TRUE);
    for (std::size_t i = 0; i < m_records.size() && !m_errorFlag; ++i)
    {
        // The user's cancel ends the database path as it ends the day files'.
        if (!m_host.YieldText(FormatString("Select: %d", static_cast<int>(i))))
        {
            m_cancelled = true;
            break;
        }
        Record& record = m_records[i];
        if (marks)
        {
            bind(*marks, *record.variable);
            if (!marks->Execute(markSql))
                break;
            Row row;
            // No mark up to the start means that no computer is known for the variable. It gets no
            // start value, and its value rows are ignored until a mark in the replay ties it to a
            // computer.
            if (!marks->Fetch(row))
            {
                marks->Statement().CloseCursor();
                continue;
            }
            marks->Statement().CloseCursor();
            record.computer = row.computer;
            record.markTime = row.time;
        }
        bind(values, *record.variable);
        if (!values.Execute(valueSql))
            break;
        Row row;
        // A value older than the variable's mark comes from before that mark and is not taken:
        // with a mark at 120, a value at 100 is dropped and one at 120 is applied.
        if (values.Fetch(row) && row.validity != 0 && (!marks || row.time >= record.markTime))
            Apply(record, row);
        values.Statement().CloseCursor();
    }
}

// A computer marks its variables as a group at one time, so a record whose mark is older than its
// computer's latest was not in the latest group and loses its computer. With marks at 100, 160 and
// 160 for one computer, the first record is detached.
void CDatabaseRetrieval::DetachStaleRecords()
{
    m_computers.clear();
    for (const Record& record : m_records)
        if (record.computer != 0)
        {
            LONGLONG& latest = m_computers[record.computer];
            latest = std::max(latest, record.markTime);
        }
    for (Record& record : m_records)
        if (record.computer != 0 && record.markTime < m_computers[record.computer])
        {
            record.computer = 0;
            record.markTime = 0;
        }
    // Built again from the records still attached, so that only computers owning a requested
    // variable can set a deadline.
    m_computers.clear();
    for (const Record& record : m_records)
        if (record.computer != 0)
        {
            LONGLONG& latest = m_computers[record.computer];
            latest = std::max(latest, record.markTime);
        }
}

// Finds when the first computer will count as silent. With latest marks at 500 and 560 that is 500
// + kMarkLifetime; a latest of 0 means already expired and is passed over, and kNever is returned
// when none is left.
LONGLONG CDatabaseRetrieval::EarliestDeadline() const
{
    LONGLONG deadline = kNever;
    for (const auto& [computer, latest] : m_computers)
        if (latest != 0)
            deadline = std::min(deadline, latest + kMarkLifetime);
    return deadline;
}

// Where the replay's merge of the value rows and the time-mark rows stands.
struct CDatabaseRetrieval::Merge
{
    bool timeMarks = false;
    // TRUE when the value query names the requested keys; otherwise it returns rows of all
    // variables and NextValue does the sorting out.
    bool boundKeys = true;
    bool toNow = false;
    LONGLONG start = 0;
    LONGLONG end = 0;
    // Rows are read from here, some time before start, but graphs and scripts are moved on only
    // from start.
    LONGLONG replayStart = 0;
    std::unique_ptr<Stream> values;
    std::unique_ptr<Stream> marks;
    Row valueRow;
    Row markRow;
    // These two say that the row above holds an event read ahead and not yet applied.
    bool hasValue = false;
    bool hasMark = false;
    // The time reached so far; it never runs backwards.
    LONGLONG clock = 0;
    // The time at which silence makes variables bad, unless an event comes no later than that.
    LONGLONG deadline = kNever;
    // The time-mark group being read: the marks of one computer at one time.
    bool newGroup = true;
    LONG groupComputer = 0;
    LONGLONG groupTime = 0;
};

// Executes the queries and reads the first row of each. FALSE also means that a stream is empty,
// and Replay then ends without moving the graphs.
BOOL CDatabaseRetrieval::OpenStreams(Merge& merge)
{
    const CString& tc = m_settings.ValueColumns[0];
    const CString& p = m_settings.ValueColumns[1];
    const CString& v = m_settings.ValueColumns[2];
    const CString& va = m_settings.ValueColumns[3];
    const CString& s = m_settings.ValueColumns[4];
    merge.values = std::make_unique<Stream>(*this, FALSE);
    Stream& values = *merge.values;
    CString valueSql = "select " + tc + "," + p + "," + v + "," + va + " from " + m_valueTable + " where ";
    // The numbering follows the question marks: three keys give in(?,?,?) and take 1 to 3, leaving
    // 4 for the time. Without bound keys the time is parameter 1.
    SQLUSMALLINT parameter = 1;
    if (merge.boundKeys)
    {
        valueSql += p + " in(";
        for (std::size_t i = 0; i < m_records.size(); ++i)
        {
            valueSql += i == 0 ? "?" : ",?";
            values.BindKey(parameter++, *m_records[i].variable);
        }
        valueSql += ") and ";
    }
    valueSql += tc + " >=? ORDER BY " + tc + " ASC";
    values.BindTime(parameter, merge.replayStart);
    if (!values.Execute(valueSql))
        return FALSE;
    if (merge.timeMarks)
    {
        merge.marks = std::make_unique<Stream>(*this, TRUE);
        merge.marks->BindTime(1, merge.replayStart);
        // The order keeps the marks of one computer at one time together, as ApplyMarkGroup needs.
        // DESC applies to the key alone and puts an empty name or key 0, the heartbeat, behind
        // names and positive numbers.
        if (!merge.marks->Execute("select " + tc + "," + p + "," + s + " from " + m_settings.TimeMarkTable +
                                  " where " + tc + ">=? ORDER BY " + tc + "," + s + "," + p + " DESC"))
            return FALSE;
    }
    merge.hasValue = NextValue(merge);
    merge.hasMark = merge.timeMarks && NextMark(merge);
    return merge.hasValue && (!merge.timeMarks || merge.hasMark);
}

// Moves to the next value row of a requested variable. A fetch error also returns false, like the
// end of the rows; only the error flag tells them apart.
bool CDatabaseRetrieval::NextValue(Merge& merge)
{
    for (;;)
    {
        if (!merge.values->Fetch(merge.valueRow))
            return false;
        if (merge.boundKeys || Find(merge.valueRow))
            return true;
    }
}

// Heartbeats are let through as well, although Find knows no variable for them.
bool CDatabaseRetrieval::NextMark(Merge& merge)
{
    for (;;)
    {
        if (!merge.marks->Fetch(merge.markRow))
            return false;
        if (IsHeartbeat(merge.markRow) || Find(merge.markRow))
            return true;
    }
}

void CDatabaseRetrieval::Replay()
{
    Merge merge;
    merge.timeMarks = m_settings.ArchiveTimeMarks != FALSE;
    // Beyond this many variables the keys are left out of the query, and foreign rows are skipped
    // after fetching.
    merge.boundKeys = m_records.size() <= kMaxBoundKeys;
    merge.start = m_request.start;
    merge.end = m_request.end;
    // A start smaller than the lead time is used as it is, so the time cannot become negative.
    merge.replayStart = merge.start < kLeadSeconds ? merge.start : merge.start - kLeadSeconds;
    if (!OpenStreams(merge))
        return;

    // A future end is never replayed past the current time.
    merge.toNow = m_request.extendToNow && (m_request.mode == 0 || m_request.mode == 2);
    if (merge.toNow)
        merge.end = std::min(merge.end, m_host.GetNow());
    merge.clock = merge.replayStart;
    merge.deadline = merge.timeMarks || m_settings.TimeMarkOption ? merge.clock + kMarkLifetime : kNever;
    // Lets the loop make one more turn after the last value row. Without it the loop would stop at
    // that row, and the stretch from there to the end would not be played.
    bool valueEndedBefore = false;
    for (;;)
    {
        // 1. Both streams over.
        if (valueEndedBefore && !merge.hasMark)
            break;
        valueEndedBefore = !merge.hasValue;
        // 2. The next event: marks first on equal times.
        Event event = Event::none;
        LONGLONG next = merge.clock + 1;
        // On equal times the mark has to come first: it makes its computer's variables bad and
        // ties them to the computer, and the value of the same second can then make them good
        // again.
        if (merge.hasValue && (!merge.hasMark || merge.valueRow.time < merge.markRow.time))
        {
            event = Event::value;
            next = merge.valueRow.time;
        }
        else if (merge.hasMark)
        {
            event = Event::mark;
            next = merge.markRow.time;
        }
        else if (!m_settings.TimeMarkOption)
        {
            next = std::max(merge.end, merge.clock + 1);
        }
        // 3. to 5.
        const LONGLONG t = std::min(next, merge.deadline);
        if (!AdvanceTo(merge, t, event))
            break;
        // 6. The deadline passed first.
        merge.clock = std::max(merge.clock, t);
        if (t != next)
        {
            Expire(merge, t);
            continue;
        }
        // 7. The event.
        if (event == Event::value)
            ApplyValue(merge);
        else if (event == Event::mark)
            ApplyMarkGroup(merge);
    }
}

// Plays the time up to t with the values as they were before the event at t, which the caller
// applies afterwards. Returns false when the replay is over or was cancelled.
bool CDatabaseRetrieval::AdvanceTo(Merge& merge, LONGLONG t, Event event)
{
    if (t > merge.end)
    {
        // Time has passed during the replay, so the end is taken afresh. With an end of 1000 and t
        // at 1030, a current time of 1040 lets the replay go on, while 1010 cuts t to 1010 and
        // ends it.
        if (merge.toNow)
            merge.end = m_host.GetNow();
        t = std::min(t, merge.end);
    }
    if (t >= merge.start)
    {
        if (m_request.mode == 0 && m_request.runScripts)
        {
            // The lead time before start is left out, so scripts see nothing earlier than the
            // requested period.
            const LONGLONG from = std::max(merge.clock, merge.start);
            if (t > from)
                m_host.ReplayWithScripts(from, t);
        }
        else
        {
            m_host.AdvanceGraphsBefore(t);
        }
        if (!m_host.Yield(merge.clock))
            return false;
    }
    if (t >= merge.end)
    {
        // A row at or past the end (a value, or a time mark that comes first on equal times),
        // or a clock that ran out of rows to the end, takes the end's samples too: whether a
        // mark or a value row follows the end does not change what the graphs show at the end.
        if (event != Event::none || !m_settings.TimeMarkOption)
            m_host.AdvanceGraphsToEnd(t);
        return false;
    }
    return true;
}

void CDatabaseRetrieval::Expire(Merge& merge, LONGLONG t)
{
    if (merge.timeMarks)
    {
        // t is the earliest deadline, so comparing for equality finds every computer that expires
        // now. The first deadline set by Replay may match none; then only the next one is worked
        // out.
        for (auto& [computer, latest] : m_computers)
            if (latest != 0 && latest + kMarkLifetime == t)
            {
                for (Record& record : m_records)
                    if (record.computer == computer)
                        record.variable->SetQuality(CPMaker::kQualityBad);
                // From now on ApplyValue ignores this computer's values, until a heartbeat or a
                // new mark gives it a time again.
                latest = 0;
            }
        merge.deadline = EarliestDeadline();
    }
    else
    {
        if (m_settings.TimeMarkOption)
            for (Record& record : m_records)
                record.variable->SetQuality(CPMaker::kQualityBad);
        // Nothing further can expire until the next value row sets a new deadline.
        merge.deadline = kNever;
    }
}

void CDatabaseRetrieval::ApplyValue(Merge& merge)
{
    if (Record* record = Find(merge.valueRow))
    {
        if (!merge.timeMarks)
        {
            Apply(*record, merge.valueRow);
        }
        else if (record->computer != 0)
        {
            const auto computer = m_computers.find(record->computer);
            if (computer != m_computers.end() && computer->second != 0)
                Apply(*record, merge.valueRow);
        }
    }
    // The deadline of a silent archive matters only where it invalidates: without the option
    // the clock runs on to the end instead of stopping two minutes after the last row.
    if (!merge.timeMarks && m_settings.TimeMarkOption)
        merge.deadline = merge.valueRow.time + kMarkLifetime;
    // Has to come last, as it overwrites the row just applied.
    merge.hasValue = NextValue(merge);
}

// One time mark: a computer's heartbeat, or a variable's mark that opens or joins the group of
// its computer's marks at one time. FALSE when the mark is older than the variable's own.
bool CDatabaseRetrieval::ApplyMark(Merge& merge, const Row& row)
{
    // A heartbeat renews only computers already in the map; one that owns no requested variable is
    // not added.
    if (IsHeartbeat(row))
    {
        const auto computer = m_computers.find(row.computer);
        if (computer != m_computers.end())
            computer->second = row.time;
        return true;
    }
    Record* record = Find(row);
    if (!record)
        return true;
    // The replay begins before start, so it can meet marks older than the one StartState found.
    // With a mark time of 980, a mark at 940 is refused and one at 980 is taken.
    if (row.time < record->markTime)
        return false;
    if (merge.newGroup)
    {
        merge.groupTime = row.time;
        merge.groupComputer = row.computer;
        // A group lists anew what its computer archives, so the computer's variables are all
        // released first. If it owned 11, 12 and 13 and the group names 13 and 11, then 12 stays
        // detached, and 11 and 13 stay bad until their next value row.
        for (Record& other : m_records)
            if (other.computer == row.computer)
            {
                other.computer = 0;
                other.variable->SetQuality(CPMaker::kQualityBad);
            }
        merge.newGroup = false;
    }
    m_computers[row.computer] = row.time;
    record->computer = row.computer;
    // Once a mark has been taken, the check against StartState's mark time is no longer needed; 0
    // lets later marks pass.
    record->markTime = 0;
    return true;
}

// Applies the current mark and those that follow it for the same computer and time, so that
// ApplyMark releases the computer's variables just once per group. The first row that does not fit
// stays in markRow for the next turn.
void CDatabaseRetrieval::ApplyMarkGroup(Merge& merge)
{
    bool taken = ApplyMark(merge, merge.markRow);
    for (;;)
    {
        merge.hasMark = NextMark(merge);
        // A heartbeat opens no group, so newGroup is still true after one and the loop stops
        // there.
        if (merge.hasMark && !merge.newGroup && merge.markRow.time == merge.groupTime &&
            merge.markRow.computer == merge.groupComputer)
        {
            taken = ApplyMark(merge, merge.markRow);
            continue;
        }
        merge.newGroup = true;
        break;
    }
    // Holds the answer for the last mark applied; if that one was refused as too old, the deadline
    // stays as it was.
    if (taken)
        merge.deadline = EarliestDeadline();
}
