// The archive tables' statements, bound buffers and row conversion.
#include "korvorep/engine/ArchiveRows.h"

#include "korvorep/core/DbTimestamp.h"
#include "korvorep/engine/ReportDatabase.h"

#include "platform/base/TimeZone.h"
#include "platform/db/SqlIdentifier.h"
#include "platform/db/Statement.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <optional>

namespace
{
// The longest raw field read: four big-endian bytes, and for a time two more bytes of
// milliseconds. The raw buffers hold 16 bytes, so this bind length fits in each.
constexpr SQLLEN kRawSize = 6;
// Room for 128 characters and the terminating null that ODBC writes for character data.
constexpr int kNameSize = 129;

// The statements put table and column names into their text: each must be a plain
// identifier, so that no setting can change what a statement does.
BOOL CheckName(const CString& name, CString& reason)
{
    const SqlIdentifierFault fault = CheckSqlIdentifier(name.View(), 0);
    if (fault == SqlIdentifierFault::None)
        return TRUE;
    reason.Format("The archive table or column name \"%s\" is not used: %s.", name.GetString(),
                  DescribeSqlIdentifierFault(fault));
    return FALSE;
}

// Local wall-clock seconds: the local date and time of a calendar time counted as if it were
// universal time, so that windows over timestamp columns follow the stored local times.
LONGLONG WallClock(DWORD seconds)
{
    struct tm fields
    {};
    // A time that cannot be converted comes back unshifted, with no sign to the caller. Otherwise,
    // one hour east of universal time, 3600 has the local time 02:00 and becomes 7200.
    if (!ConfiguredLocalTime(seconds, fields))
        return seconds;
    return MakeUniversalTime64(fields).value_or(seconds);
}

// The reverse of WallClock's counting: the zone offset is already in the number, so it is split as
// universal time, and a local conversion here would shift it twice. A number that cannot be split
// gives an all-zero stamp.
SQL_TIMESTAMP_STRUCT StampOfWallClock(LONGLONG wall)
{
    SQL_TIMESTAMP_STRUCT stamp{};
    struct tm fields
    {};
    if (!UniversalTime64(wall, fields))
        return stamp;
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    stamp.year = static_cast<SQLSMALLINT>(fields.tm_year + 1900);
    stamp.month = static_cast<SQLUSMALLINT>(fields.tm_mon + 1);
    stamp.day = static_cast<SQLUSMALLINT>(fields.tm_mday);
    stamp.hour = static_cast<SQLUSMALLINT>(fields.tm_hour);
    stamp.minute = static_cast<SQLUSMALLINT>(fields.tm_min);
    stamp.second = static_cast<SQLUSMALLINT>(fields.tm_sec);
    return stamp;
}

// The highest byte goes first, so that a bytewise comparison in the database orders the values as
// unsigned numbers. The caller supplies at least four bytes.
void WriteBigEndian32(BYTE* bytes, DWORD value)
{
    bytes[0] = static_cast<BYTE>(value >> 24);
    bytes[1] = static_cast<BYTE>(value >> 16);
    bytes[2] = static_cast<BYTE>(value >> 8);
    bytes[3] = static_cast<BYTE>(value);
}

// Fixed-width character columns pad names with spaces; without the trim such a name would not
// equal the same name held unpadded.
CString TrimRight(const char* text)
{
    CString name = text;
    name.TrimRight(" ");
    return name;
}
} // namespace

// Binary columns rule out names and timestamps. The milliseconds flag is kept beside any form:
// with binary it means two extra time bytes, and where timestamp is also set the timestamp branch
// is tested first.
ArchiveForms ArchiveForms::From(const ArchiveSettings& settings)
{
    ArchiveForms forms;
    forms.binary = settings.binaryColumns != 0;
    forms.names = !forms.binary && settings.identifiersAreNames != 0;
    forms.timestamp = !forms.binary && settings.timeIsTimestamp != 0;
    forms.milliseconds = settings.timeInMilliseconds != 0;
    return forms;
}

// Has to succeed before a query is built from these settings, because the names are joined into
// the SQL text and cannot be bound as parameters. The first name refused ends the check and fills
// the reason.
BOOL CheckArchiveNames(const ArchiveSettings& settings, BOOL stationTable, CString& reason)
{
    for (int i = 0; i < 4; ++i)
    {
        if (!CheckName(settings.columns[i], reason))
            return FALSE;
    }
    if (stationTable &&
        (!CheckName(settings.columns[4], reason) || !CheckName(settings.stationTable, reason)))
        return FALSE;
    // Only the table that the current mode selects is checked, so a change of mode needs a new
    // check.
    return CheckName(settings.singleQueryMode ? settings.singleQueryTable : settings.valueTable, reason);
}

DWORD ReadBigEndian32(const BYTE* bytes)
{
    // Each byte is widened before its shift; a plain BYTE would be promoted to signed int, and
    // 0x80 shifted by 24 would reach the sign bit.
    return (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
           (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
}

float ReadBigEndianFloat(const BYTE* bytes)
{
    // The four bytes are taken as the bit pattern of a 32-bit float, not as a number to convert:
    // 3F 80 00 00 gives 1.0.
    const DWORD bits = ReadBigEndian32(bytes);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Memory whose addresses are handed to the ODBC driver, which writes columns here at each fetch
// and reads binary parameters from here at execution. It must not move or be freed while bound.
// The forms decide which of the alternative fields are filled; the others keep their initial
// values.
struct CArchiveQuery::Buffers
{
    SQL_TIMESTAMP_STRUCT stamp{};
    double milliseconds = 0;
    LONG plainTime = 0;
    BYTE timeBytes[16] = {};
    SQLLEN timeIndicator = 0;
    char name[kNameSize] = {};
    LONG idNumber = 0;
    BYTE idBytes[16] = {};
    SQLLEN idIndicator = 0;
    double value = 0;
    BYTE valueBytes[16] = {};
    SQLLEN valueIndicator = 0;
    SHORT validity = 0;
    BYTE validityBytes[16] = {};
    SQLLEN validityIndicator = 0;
    LONG station = 0;
    BYTE stationBytes[16] = {};
    SQLLEN stationIndicator = 0;
    // A repeated timestamp is converted once.
    SQL_TIMESTAMP_STRUCT previousStamp{};
    DWORD previousSeconds = 0;
    // Needed because previousStamp starts as all zeros, and a first stamp of zeros would otherwise
    // match it and skip its conversion.
    bool havePrevious = false;
    // Binary parameters, kept until the statement's next execution.
    std::deque<std::vector<BYTE>> parameterBytes;
    // A deque keeps the addresses of its elements when more are appended, so lengths already bound
    // stay valid; a vector could move them.
    std::deque<SQLLEN> parameterLengths;
};

CArchiveQuery::CArchiveQuery(CReportDatabase& database, const ArchiveForms& forms,
                             const ArchiveSettings& settings, Shape shape)
    : m_database(database), m_forms(forms), m_settings(settings), m_shape(shape),
      m_statement(std::make_unique<CStatement>(database)), m_buffers(std::make_unique<Buffers>())
{
    BindColumns();
}

// The database's current handle is cleared only if it still names this statement, so another
// query's handle is left alone. Columns are unbound while the buffers still exist.
CArchiveQuery::~CArchiveQuery()
{
    if (m_database.m_hstmt == GetHandle())
        m_database.m_hstmt = SQL_NULL_HSTMT;
    m_statement->CloseCursor();
    m_statement->Unbind();
}

HSTMT CArchiveQuery::GetHandle() const
{
    return m_statement->GetHandle();
}

// Must run before execution, since ODBC does not allow the concurrency of an open cursor to
// change. A driver may also accept the setting here and refuse it later, which ExecuteWithRetry
// handles.
void CArchiveQuery::AskForLockConcurrency()
{
    const SQLRETURN result =
        SQLSetStmtAttr(GetHandle(), SQL_ATTR_CONCURRENCY,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_CONCUR_LOCK)), 0);
    if (!SQL_SUCCEEDED(result))
        SQLSetStmtAttr(GetHandle(), SQL_ATTR_CONCURRENCY,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_CONCUR_READ_ONLY)), 0);
}

// Column numbers follow the select lists of ExecuteStart and ExecuteWindow: time, identifier, then
// either station or value and validity. The form tests must stay in step with Convert, which reads
// the buffer chosen here.
void CArchiveQuery::BindColumns()
{
    Buffers& b = *m_buffers;
    CStatement& s = *m_statement;
    if (m_forms.binary)
        s.BindCol(1, SQL_C_BINARY, b.timeBytes, kRawSize, &b.timeIndicator);
    else if (m_forms.timestamp)
        s.BindCol(1, SQL_C_TYPE_TIMESTAMP, &b.stamp, sizeof b.stamp, &b.timeIndicator);
    else if (m_forms.milliseconds)
        s.BindCol(1, SQL_C_DOUBLE, &b.milliseconds, sizeof b.milliseconds, &b.timeIndicator);
    else
        s.BindCol(1, SQL_C_SLONG, &b.plainTime, sizeof b.plainTime, &b.timeIndicator);
    if (m_forms.binary)
        s.BindCol(2, SQL_C_BINARY, b.idBytes, kRawSize, &b.idIndicator);
    else if (m_forms.names)
        s.BindCol(2, SQL_C_CHAR, b.name, kNameSize, &b.idIndicator);
    else
        s.BindCol(2, SQL_C_SLONG, &b.idNumber, sizeof b.idNumber, &b.idIndicator);
    if (m_shape == Shape::Stations)
    {
        if (m_forms.binary)
            s.BindCol(3, SQL_C_BINARY, b.stationBytes, kRawSize, &b.stationIndicator);
        else
            s.BindCol(3, SQL_C_SLONG, &b.station, sizeof b.station, &b.stationIndicator);
        // A station select list has three columns, so column 4 stays unbound.
        return;
    }
    if (m_forms.binary)
    {
        s.BindCol(3, SQL_C_BINARY, b.valueBytes, kRawSize, &b.valueIndicator);
        s.BindCol(4, SQL_C_BINARY, b.validityBytes, kRawSize, &b.validityIndicator);
    }
    else
    {
        s.BindCol(3, SQL_C_DOUBLE, &b.value, sizeof b.value, &b.valueIndicator);
        s.BindCol(4, SQL_C_SSHORT, &b.validity, sizeof b.validity, &b.validityIndicator);
    }
}

// Numeric identifiers travel as signed LONG and Convert casts them back, so 4294967295 is sent as
// -1 and returns unchanged.
void CArchiveQuery::BindKey(SQLUSMALLINT number, const ArchiveKey& key)
{
    if (m_forms.names)
        m_statement->SetTextParam(number, key.name.View());
    else if (!m_forms.binary)
        m_statement->SetLongParam(number, static_cast<LONG>(key.id));
    else
    {
        // The driver reads the bytes and the length only when the statement executes, so both live
        // in the buffers and not on the stack.
        Buffers& b = *m_buffers;
        std::vector<BYTE>& bytes = b.parameterBytes.emplace_back(4);
        WriteBigEndian32(bytes.data(), key.id);
        SQLLEN& length = b.parameterLengths.emplace_back(4);
        m_statement->BindParameter(number, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 4, 0, bytes.data(),
                                   4, &length);
    }
}

// Takes universal seconds and does any shift to local time itself; a value already passed through
// WallClock must not come here in the timestamp form.
void CArchiveQuery::BindTime(SQLUSMALLINT number, DWORD seconds)
{
    if (m_forms.binary)
    {
        Buffers& b = *m_buffers;
        // With milliseconds the last two bytes stay zero, so the bound is the first millisecond of
        // that second.
        const SQLLEN size = m_forms.milliseconds ? 6 : 4;
        std::vector<BYTE>& bytes = b.parameterBytes.emplace_back(static_cast<std::size_t>(size), BYTE{0});
        WriteBigEndian32(bytes.data(), seconds);
        SQLLEN& length = b.parameterLengths.emplace_back(size);
        m_statement->BindParameter(number, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                                   static_cast<SQLULEN>(size), 0, bytes.data(), size, &length);
    }
    else if (m_forms.timestamp)
        m_statement->SetTimestampParam(number, StampOfWallClock(WallClock(seconds)));
    else if (m_forms.milliseconds)
        m_statement->SetDoubleParam(number, static_cast<double>(seconds) * 1000.0);
    else
        m_statement->SetLongParam(number, static_cast<LONG>(seconds));
}

SQLRETURN CArchiveQuery::ExecuteWithRetry(const char* sql)
{
    m_database.m_hstmt = GetHandle();
    SQLRETURN result = m_statement->ExecDirect(sql);
    if (result != SQL_ERROR)
        return result;
    // Read before any other call on the handle, because the next ODBC call discards these records.
    const std::vector<OdbcDiagRecord> records = m_statement->GetDiagRecords();
    // Both states mean that the driver lacks an optional feature, in ODBC 2 and ODBC 3 spelling.
    // Only then is a second attempt made, with read-only concurrency; other errors go straight
    // back to the caller.
    if (records.empty() || (records[0].state != "S1C00" && records[0].state != "HYC00"))
        return result;
    SQLSetStmtAttr(GetHandle(), SQL_ATTR_CONCURRENCY,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_CONCUR_READ_ONLY)), 0);
    return m_statement->ExecDirect(sql);
}

// Finds the latest row of one key at or before the start time. The binary statement gives at most
// one row; the other gives every row of that key sharing the latest time.
SQLRETURN CArchiveQuery::ExecuteStart(const char* table, const ArchiveKey& key, DWORD start)
{
    const CString* c = m_settings.columns;
    const CString third = m_shape == Shape::Stations ? c[4] : c[2] + "," + c[3];
    // Raw-byte times have no maximum in every database (PostgreSQL has none for bytea): their
    // latest row is the first in descending order.
    const CString sql = m_forms.binary
                            ? "select " + c[0] + "," + c[1] + "," + third + " from " + table + " where " +
                                  c[1] + "=? and " + c[0] + " <= ? order by " + c[0] + " desc LIMIT 1"
                            : "select " + c[0] + "," + c[1] + "," + third + " from " + table + " where " +
                                  c[1] + "=? and " + c[0] + " = (select max(" + c[0] + ") from " + table +
                                  " where " + c[1] + "=? and " + c[0] + " <= ?)";
    // The old parameters are released before the deques they point into are cleared.
    m_statement->CloseCursor();
    m_statement->ResetParams();
    m_buffers->parameterBytes.clear();
    m_buffers->parameterLengths.clear();
    BindKey(1, key);
    if (m_forms.binary)
        BindTime(2, start);
    else
    {
        // The key fills two markers, one in the outer condition and one in the subquery.
        BindKey(2, key);
        BindTime(3, start);
    }
    return ExecuteWithRetry(sql);
}

// Only records the range; the first statement runs in NextRangeRow.
void CArchiveQuery::BeginRange(const char* table, const std::vector<ArchiveKey>& keys, DWORD from, DWORD to,
                               BOOL open)
{
    m_table = table;
    // An empty list means no key condition at all, so with more than kMaxBoundKeys keys the
    // windows return rows of other identifiers too.
    m_keys = keys.size() <= kMaxBoundKeys ? keys : std::vector<ArchiveKey>();
    const bool wall = m_forms.timestamp;
    // In the timestamp form all window arithmetic runs on wall-clock seconds, otherwise on
    // universal seconds.
    m_windowStart = wall ? WallClock(from) : from;
    m_rangeEnd = wall ? WallClock(to) : to;
    m_open = open;
    m_inWindow = FALSE;
    m_probed = FALSE;
    m_finished = FALSE;
}

SQLRETURN CArchiveQuery::ExecuteWindow()
{
    const CString* c = m_settings.columns;
    const bool stations = m_shape == Shape::Stations;
    // After the period, an open range needs only the first row that follows it.
    const bool probe = m_open && m_windowStart > m_rangeEnd;
    // Windows exclude their upper end so that no boundary row is read twice, but the last one
    // includes it. If kWindowSeconds were 100, a closed range 0 to 250 would read [0,100),
    // [100,200) and [200,250]; an open one would read [200,300) third and then probe from 300.
    const bool last = !m_open && m_windowStart + kWindowSeconds > m_rangeEnd;
    CString sql = "select " + c[0] + "," + c[1] + "," + (stations ? c[4] : c[2] + "," + c[3]) + " from " +
                  m_table + " where ";
    if (!stations && !m_keys.empty())
    {
        sql += c[1] + " in(";
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            sql += i ? ",?" : "?";
        sql += ") and ";
    }
    sql += c[0] + " >= ?";
    if (!probe)
        sql += " and " + c[0] + (last ? " <= ?" : " < ?");
    sql += stations ? " ORDER BY " + c[0] + "," + c[4] + "," + c[1] + " DESC" : " ORDER BY " + c[0] + " ASC";
    if (probe)
        sql += " LIMIT 1";
    m_statement->CloseCursor();
    m_statement->ResetParams();
    m_buffers->parameterBytes.clear();
    m_buffers->parameterLengths.clear();
    SQLUSMALLINT number = 1;
    // Must match the condition that wrote the key markers above, or the times would be bound to
    // the wrong positions.
    if (!stations)
    {
        for (const ArchiveKey& key : m_keys)
            BindKey(number++, key);
    }
    const LONGLONG upper = last ? m_rangeEnd : m_windowStart + kWindowSeconds;
    // In the timestamp form the window limits are already wall-clock seconds, so BindTime, which
    // would shift them again, is bypassed.
    auto bindScaled = [&](LONGLONG scaled) {
        if (m_forms.timestamp)
            m_statement->SetTimestampParam(number++, StampOfWallClock(scaled));
        else
            BindTime(number++, static_cast<DWORD>(scaled));
    };
    bindScaled(m_windowStart);
    if (!probe)
        bindScaled(upper);
    // Marks this statement as the final one of the range; NextRangeRow finishes once its rows run
    // out.
    if (probe || last)
        m_probed = TRUE;
    return ExecuteWithRetry(sql);
}

// Presents the windows as one sequence of rows, after BeginRange has set the range. Empty windows
// and rows that Convert refuses are passed over, and SQL_NO_DATA means that the whole range is
// done.
SQLRETURN CArchiveQuery::NextRangeRow(ArchiveRow& row)
{
    for (;;)
    {
        if (m_finished)
            return SQL_NO_DATA;
        if (!m_inWindow)
        {
            const SQLRETURN executed = ExecuteWindow();
            // On failure m_inWindow stays FALSE, so a further call would run the same window
            // again.
            if (!SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA)
                return executed;
            m_inWindow = TRUE;
        }
        BOOL converted = FALSE;
        const SQLRETURN fetched = FetchRow(row, converted);
        if (fetched == SQL_NO_DATA)
        {
            m_inWindow = FALSE;
            m_statement->CloseCursor();
            if (m_probed)
                m_finished = TRUE;
            else
                m_windowStart += kWindowSeconds;
            continue;
        }
        if (!SQL_SUCCEEDED(fetched))
            return fetched;
        if (converted)
            return SQL_SUCCESS;
    }
}

SQLRETURN CArchiveQuery::FetchRow(ArchiveRow& row, BOOL& converted)
{
    m_database.m_hstmt = GetHandle();
    Buffers& b = *m_buffers;
    // A fetch overwrites only the bytes it receives. Without clearing, a four-byte time after a
    // six-byte one would keep the earlier row's milliseconds.
    std::memset(b.timeBytes, 0, sizeof b.timeBytes);
    std::memset(b.idBytes, 0, sizeof b.idBytes);
    std::memset(b.valueBytes, 0, sizeof b.valueBytes);
    std::memset(b.validityBytes, 0, sizeof b.validityBytes);
    std::memset(b.stationBytes, 0, sizeof b.stationBytes);
    b.name[0] = '\0';
    const SQLRETURN result = m_statement->Fetch();
    converted = FALSE;
    if (SQL_SUCCEEDED(result))
        converted = Convert(row);
    return result;
}

// FALSE means the row is to be skipped, not that the fetch failed; the row may then be reset or
// partly filled.
BOOL CArchiveQuery::Convert(ArchiveRow& row)
{
    Buffers& b = *m_buffers;
    if (b.timeIndicator == SQL_NULL_DATA || b.idIndicator == SQL_NULL_DATA)
        return FALSE;
    row = ArchiveRow{};
    if (m_forms.binary)
    {
        row.seconds = ReadBigEndian32(b.timeBytes);
        row.milliseconds = row.seconds * 1000.0;
        // Bytes 00 00 00 0A 01 F4 give 10 seconds and 10500 milliseconds.
        if (m_forms.milliseconds)
            row.milliseconds +=
                static_cast<double>((static_cast<unsigned>(b.timeBytes[4]) << 8) | b.timeBytes[5]);
    }
    else if (m_forms.timestamp)
    {
        // A stamp that fails to convert is never stored, so the remembered seconds are always from
        // a successful conversion.
        if (!b.havePrevious || std::memcmp(&b.stamp, &b.previousStamp, sizeof b.stamp) != 0)
        {
            SQL_TIMESTAMP_STRUCT whole = b.stamp;
            whole.fraction = 0;
            const LONGLONG seconds = TimestampToTime(whole);
            if (seconds < 0)
                return FALSE;
            b.previousStamp = b.stamp;
            b.previousSeconds = static_cast<DWORD>(seconds);
            b.havePrevious = true;
        }
        row.seconds = b.previousSeconds;
        row.milliseconds = row.seconds * 1000.0;
    }
    else if (m_forms.milliseconds)
    {
        // The small addition keeps a rounding error from losing a second: 4999.9999999 gives 5,
        // while 4999 still gives 4.
        const double seconds = std::trunc(b.milliseconds / 1000.0 + 0.000001);
        // Casting a double outside the DWORD range is undefined, so such times and NaN are refused
        // first.
        if (!std::isfinite(seconds) || seconds < 0 || seconds > 4294967295.0)
            return FALSE;
        row.seconds = static_cast<DWORD>(seconds);
        row.milliseconds = b.milliseconds;
    }
    else
    {
        if (b.plainTime < 0)
            return FALSE;
        row.seconds = static_cast<DWORD>(b.plainTime);
        row.milliseconds = row.seconds * 1000.0;
    }
    if (m_forms.binary)
        row.id = ReadBigEndian32(b.idBytes);
    else if (m_forms.names)
        row.name = TrimRight(b.name).Str();
    else
        row.id = static_cast<DWORD>(b.idNumber);
    if (m_shape == Shape::Stations)
    {
        // A row without a station is dropped, whereas a row without a value is kept with validity
        // 0.
        if (b.stationIndicator == SQL_NULL_DATA)
            return FALSE;
        row.station = m_forms.binary ? static_cast<LONG>(ReadBigEndian32(b.stationBytes)) : b.station;
        return TRUE;
    }
    if (m_forms.binary)
    {
        row.value = ReadBigEndianFloat(b.valueBytes);
        row.validity = b.validityBytes[0];
    }
    else
    {
        row.value = b.value;
        row.validity = b.validity;
    }
    // A missing or non-finite value is no value.
    if (b.valueIndicator == SQL_NULL_DATA || b.validityIndicator == SQL_NULL_DATA ||
        !std::isfinite(row.value))
        row.validity = 0;
    return TRUE;
}

// Ends only the cursor; the column bindings and the range state remain, so BeginRange is needed
// before another range is read.
void CArchiveQuery::Close()
{
    m_statement->CloseCursor();
}
