// The ODBC archive store's writing: value records into the value, time-mark and asynchronous
// tables, groups of records into wide value tables, asynchronous values through an upsert
// procedure or an update followed by an insert, and event entries into the event table.
//
// Each transaction is one database transaction; its rows go through the kind's INSERT, which
// is prepared once per connection and bound to column-wise parameter arrays, so a batch of
// rows costs one execution. Values are copied out of the records into aligned arrays (the
// record's fields are not aligned). A batch that meets a row already in the table is rolled
// back and written again row by row, where such rows count as written (a transaction written
// again after a failure or from a backup file finds its earlier rows there).
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/KorvoDatabase.h"
#include "korvo/archive/detail/KorvoDatabaseColumns.h"
#include "korvo/model/ArchiveEventEntry.h"
#include "korvo/model/ArchiveValueRecord.h"

#include "platform/db/SqlIdentifier.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

using namespace ArchiveColumns;

namespace
{
constexpr std::size_t kRecord = ArchiveRecord::kSize;
// A name field's 32 bytes and a NUL, for a field that lacks its own.
constexpr SQLLEN kNameElement = ArchiveRecord::kNameField + 1;
// Where an event text array starts; it grows to the longest text of a batch.
constexpr SQLLEN kInitialTextElement = 256;
// The most rows one INSERT of many rows takes: 2 to the power of this (with the value tables'
// few columns far below the server's limit of parameters a statement).
constexpr std::size_t kMultiRowPowers = 8;

// The number is put together byte by byte, so neither the host's byte order nor the alignment of
// the source matters. With bigEndian set, byte 7 supplies the lowest eight bits and byte 0 the
// highest.
double ReadDouble(const BYTE* at, bool bigEndian)
{
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(at[bigEndian ? 7 - i : i]) << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The value as an IEEE single-precision float, most significant byte first: the binary
// layout's VALUE column.
void WriteBigFloat(BYTE* at, double value)
{
    // Single precision keeps about seven decimal digits, so 16777217.0 is stored as 16777216. The
    // value 1.0 becomes the bytes 3F 80 00 00.
    const float single = static_cast<float>(value);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &single, sizeof bits);
    WriteBigDword(at, bits);
}

// Reads 16 little-endian bytes: six words from year to second, then the fraction as a double word
// at offset 12, which ODBC counts in billionths of a second. The fields are taken singly because
// the source need not be aligned, and their ranges are not checked.
SQL_TIMESTAMP_STRUCT ReadTimestamp(const BYTE* at)
{
    SQL_TIMESTAMP_STRUCT stamp{};
    stamp.year = static_cast<SQLSMALLINT>(ReadLittleWord(at));
    stamp.month = ReadLittleWord(at + 2);
    stamp.day = ReadLittleWord(at + 4);
    stamp.hour = ReadLittleWord(at + 6);
    stamp.minute = ReadLittleWord(at + 8);
    stamp.second = ReadLittleWord(at + 10);
    stamp.fraction = ReadLittleDword(at + 12);
    return stamp;
}

// Records of types 1 to 3 keep their numbers most significant byte first in the binary
// layout; asynchronous records keep them little-endian in both layouts.
bool IsBigEndian(WORD type, const ArchiveSettings& settings)
{
    return settings.BinaryRecords && type != ArchiveRecord::kAsyncValues;
}

DWORD ReadNumber(const BYTE* at, bool bigEndian)
{
    return bigEndian ? ReadBigDword(at) : ReadLittleDword(at);
}

// The record's time in seconds and milliseconds, whatever its layout.
void ReadRecordTime(const BYTE* record, WORD type, const ArchiveSettings& settings, DWORD& seconds,
                    double& milliseconds)
{
    const bool big = IsBigEndian(type, settings);
    if (big)
    {
        seconds = ReadBigDword(record + ArchiveRecord::kSeconds);
        // The milliseconds within the second are a word, high byte first. With 100 seconds and the
        // bytes 01 F4 the part is 500 and the result 100500.
        const WORD part = static_cast<WORD>((record[88] << 8) | record[89]);
        milliseconds = static_cast<double>(seconds) * 1000.0 + part;
        return;
    }
    seconds = ReadLittleDword(record + ArchiveRecord::kSeconds);
    // Binary settings with a little-endian record mean an asynchronous one. Its milliseconds are
    // derived from the whole seconds, so they carry no fraction of a second, which matches the two
    // zero bytes FillValueRow writes for it.
    if (settings.BinaryRecords)
        milliseconds = static_cast<double>(seconds) * 1000.0;
    else
        milliseconds = ReadDouble(record + ArchiveRecord::kMilliseconds, false);
}

// The column arrays are plain bytes, so the value is copied in rather than assigned through a
// typed pointer that would need alignment.
template <typename T> void Put(BYTE* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

// A NUL-terminated text of at most `limit` bytes at `text`.
std::size_t TextLength(const BYTE* text, std::size_t limit)
{
    // A text that fills its field without a NUL gives the limit itself, so callers must not count
    // on a NUL at the end of the source.
    return strnlen(reinterpret_cast<const char*>(text), limit);
}

// The pointers lead into the entry's own buffer, which must outlive this struct. Neither length
// counts a NUL, and the lengths, not a NUL, say where a text ends.
struct EventTexts
{
    const BYTE* first;
    std::size_t firstLength;
    const BYTE* second;
    std::size_t secondLength;
};

// The stored length of the first text includes its NUL, and 0 stands for no text at all. A stored
// 6 gives a first text of 5 bytes and a second one that starts 6 bytes after the first. The
// entry's length must cover the fixed part and the first text, as the subtraction is unsigned;
// WriteEventBatch calls this after CheckArchiveEventEntry has accepted the entry.
EventTexts ReadEventTexts(const BYTE* entry)
{
    const DWORD length = ReadLittleDword(entry + ArchiveEvent::kLength);
    const WORD firstWithNul = ReadLittleWord(entry + ArchiveEvent::kFirstTextLength);
    EventTexts texts{};
    texts.first = entry + ArchiveEvent::kFirstText;
    texts.firstLength = firstWithNul > 0 ? firstWithNul - 1u : 0u;
    texts.second = texts.first + firstWithNul;
    texts.secondLength = TextLength(texts.second, length - ArchiveEvent::kFirstText - firstWithNul);
    return texts;
}
} // namespace

// ---- Binding

BOOL CKorvoDatabase::BindAndPrepare(HSTMT statement,
                                    const std::vector<std::unique_ptr<CKorvoFieldInfo>>& columns,
                                    const char* text)
{
    if (statement == SQL_NULL_HSTMT)
        return FALSE;
    // This closes an open cursor but keeps the statement and its bindings, which the loop below
    // then replaces one by one.
    SQLFreeStmt(statement, SQL_CLOSE);
    for (std::size_t i = 0; i < columns.size(); ++i)
    {
        const CKorvoFieldInfo& column = *columns[i];
        // ODBC numbers parameters from 1 and keeps the data and indicator addresses, reading them
        // at each execution. The arrays behind a column must therefore stay where they are until
        // the column is bound again.
        const SQLRETURN rc = SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT,
                                              column.m_nBindingType, column.m_nDataType, column.m_nColumnSize,
                                              column.m_nDecimalDigits, column.m_pData, column.m_nBufferLength,
                                              column.m_pIndicator);
        if (!CheckOdbcResult(rc, statement))
            return FALSE;
    }
    // SQLPrepare takes a pointer to writable characters, hence the copy. A null text becomes an
    // empty one.
    std::string sql = text ? text : "";
    return CheckOdbcResult(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), statement);
}

// Gives each column an array of `capacity` elements and points its descriptor there. Any statement
// bound to the old arrays is left with stale addresses, so a caller must bind again afterwards and
// drop the statements of many rows, as PrepareInsert does.
void CKorvoDatabase::SizeArrays(int kind, SQLULEN capacity)
{
    KindTables& tables = m_kinds[kind];
    const std::vector<Role> roles = RolesOf(kind);
    tables.arrays.assign(tables.columns.size(), ColumnArray());
    for (std::size_t i = 0; i < tables.columns.size(); ++i)
    {
        CKorvoFieldInfo& column = *tables.columns[i];
        ColumnArray& array = tables.arrays[i];
        switch (column.m_nBindingType)
        {
        case SQL_C_TYPE_TIMESTAMP:
            array.elementSize = sizeof(SQL_TIMESTAMP_STRUCT);
            break;
        case SQL_C_DOUBLE:
            array.elementSize = sizeof(double);
            break;
        case SQL_C_SSHORT:
            array.elementSize = sizeof(SQLSMALLINT);
            break;
        case SQL_C_BINARY:
            array.elementSize = BinaryLength(roles[i], m_settings);
            break;
        case SQL_C_CHAR:
            // A parameter name has a fixed largest length, so its array never has to grow. Other
            // text columns start small and are widened by WidenTextArray before a batch is filled
            // in.
            array.elementSize = roles[i] == kRoleIdParam ? kNameElement : kInitialTextElement;
            break;
        default:
            array.elementSize = sizeof(SQLINTEGER);
            break;
        }
        // Rows lie one after the other at the element size: with 6-byte times and a capacity of
        // 100 the array has 600 bytes, and row 3 starts at byte 18.
        array.values.assign(static_cast<std::size_t>(array.elementSize) * capacity, 0);
        array.lengths.assign(capacity, 0);
        column.m_pData = array.values.data();
        column.m_pIndicator = array.lengths.data();
        column.m_nBufferLength = array.elementSize;
    }
    tables.capacity = capacity;
    tables.rowStatus.assign(capacity, SQL_PARAM_UNUSED);
}

// Makes the kind's INSERT ready, or returns at once when it already is. After a failure the
// prepared flag stays unset, so the next batch tries again from the start.
BOOL CKorvoDatabase::PrepareInsert(int kind)
{
    KindTables& tables = m_kinds[kind];
    if (tables.prepared)
        return TRUE;
    if (!tables.setUp || tables.columns.empty() || !IsOpen())
        return FALSE;
    FreeStatement(tables.statement);
    tables.statement = AllocateStatement();
    if (tables.statement == SQL_NULL_HSTMT)
        return FALSE;
    // Room for the largest batch the writer hands over at once; larger transactions (time
    // marks of many variables, grown value blocks) go in several executions.
    SQLULEN capacity = 1;
    if (m_hasParamArrays)
        capacity =
            std::max<SQLULEN>({1, m_settings.ValuesPerTransaction, m_settings.AsyncValuesPerTransaction});
    SizeArrays(kind, capacity);
    // The statements of many rows hold addresses inside the arrays that have just been replaced.
    // They are built again when next needed.
    FreeMultiRow(tables);
    if (m_hasParamArrays)
    {
        // Column-wise binding makes the driver step through each column's array by its own element
        // width. The status array and the processed count are written by the driver on execution,
        // so both must stay in place as long as the statement lives.
        SQLSetStmtAttr(tables.statement, SQL_ATTR_PARAM_BIND_TYPE,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_PARAM_BIND_BY_COLUMN)), 0);
        SQLSetStmtAttr(tables.statement, SQL_ATTR_PARAM_STATUS_PTR, tables.rowStatus.data(), 0);
        SQLSetStmtAttr(tables.statement, SQL_ATTR_PARAMS_PROCESSED_PTR, &tables.processed, 0);
    }
    CString text = tables.insertText;
    // The insert text carries a %s where the table name belongs, which is filled in before the
    // length is tested. A text of 2048 characters or more is refused and the statement given up.
    text.Replace("%s", TableName(kind));
    if (text.GetLength() >= 2048 || !BindAndPrepare(tables.statement, tables.columns, text))
    {
        FreeStatement(tables.statement);
        return FALSE;
    }
    tables.prepared = TRUE;
    return TRUE;
}

// Grows a text column's array and never shrinks it. The new array is cleared for all rows, so this
// must run before any row of the batch is filled. It binds the single INSERT again but no
// statement of many rows; the event rows that need it go through ExecuteRows alone.
BOOL CKorvoDatabase::WidenTextArray(int kind, std::size_t column, SQLLEN width)
{
    KindTables& tables = m_kinds[kind];
    ColumnArray& array = tables.arrays[column];
    if (width <= array.elementSize)
        return TRUE;
    array.elementSize = width;
    array.values.assign(static_cast<std::size_t>(width) * tables.capacity, 0);
    CKorvoFieldInfo& descriptor = *tables.columns[column];
    descriptor.m_pData = array.values.data();
    descriptor.m_nBufferLength = width;
    // The array has moved and its element width has changed, so the driver needs both anew. The
    // statement stays prepared, and the indicator array keeps its address.
    const SQLRETURN rc = SQLBindParameter(
        tables.statement, static_cast<SQLUSMALLINT>(column + 1), SQL_PARAM_INPUT, descriptor.m_nBindingType,
        descriptor.m_nDataType, descriptor.m_nColumnSize, descriptor.m_nDecimalDigits, descriptor.m_pData,
        descriptor.m_nBufferLength, descriptor.m_pIndicator);
    return CheckOdbcResult(rc, tables.statement);
}

// ---- Rows

void CKorvoDatabase::FillValueRow(int kind, SQLULEN row, const BYTE* record, WORD type)
{
    // Writes one record into position `row` of the column arrays, without touching the database.
    // PrepareInsert must have sized the arrays, and `row` must be below the capacity. Both
    // ExecuteRows and ExecuteMultiRow send what is put here.
    KindTables& tables = m_kinds[kind];
    const std::vector<int>& roles = tables.roles;
    const bool big = IsBigEndian(type, m_settings);
    const BOOL binary = m_settings.BinaryRecords;
    for (std::size_t i = 0; i < tables.columns.size(); ++i)
    {
        ColumnArray& array = tables.arrays[i];
        BYTE* value = array.values.data() + row * static_cast<SQLULEN>(array.elementSize);
        SQLLEN& length = array.lengths[row];
        // For the fixed-size C types ODBC takes the size from the type, so 0 just says that the
        // value is not NULL. The binary and text branches must replace it, because there it would
        // mean an empty value.
        length = 0;
        switch (roles[i])
        {
        case kRoleTime:
            if (m_settings.TimestampTime)
                Put(value, ReadTimestamp(record + ArchiveRecord::kTimestamp));
            else if (m_settings.MillisecondTime && binary)
            {
                // A big-endian record already holds these six bytes in the column's form, so they
                // are copied unchanged. An asynchronous record is little-endian and has its
                // seconds turned round, with zero milliseconds.
                if (big)
                    std::memcpy(value, record + ArchiveRecord::kMilliseconds, 6);
                else
                {
                    WriteBigDword(value, ReadLittleDword(record + ArchiveRecord::kSeconds));
                    value[4] = value[5] = 0;
                }
                length = 6;
            }
            else if (m_settings.MillisecondTime)
                Put(value, ReadDouble(record + ArchiveRecord::kMilliseconds, false));
            else if (binary)
            {
                WriteBigDword(value, ReadNumber(record + ArchiveRecord::kSeconds, big));
                length = 4;
            }
            else
                Put(value, static_cast<SQLINTEGER>(ReadLittleDword(record + ArchiveRecord::kSeconds)));
            break;
        case kRoleIdParam:
            if (m_settings.KeyByName)
            {
                // A name may fill its whole field without a NUL. The array element is one byte
                // longer than the field, so even a 32-byte name leaves room for the NUL at index
                // 32 that SQL_NTS calls for.
                const std::size_t name = TextLength(record + ArchiveRecord::kName, ArchiveRecord::kNameField);
                std::memcpy(value, record + ArchiveRecord::kName, name);
                value[name] = 0;
                length = SQL_NTS;
            }
            else if (binary)
            {
                WriteBigDword(value, ReadNumber(record + ArchiveRecord::kNumber, big));
                length = 4;
            }
            else
                Put(value, static_cast<SQLINTEGER>(ReadLittleDword(record + ArchiveRecord::kNumber)));
            break;
        case kRoleValue:
            if (binary)
            {
                // The binary column takes four bytes, so the record's double is narrowed here; the
                // other layout keeps it in full.
                WriteBigFloat(value, ReadDouble(record + ArchiveRecord::kValue, big));
                length = 4;
            }
            else
                Put(value, ReadDouble(record + ArchiveRecord::kValue, false));
            break;
        case kRoleValidity:
            if (binary)
            {
                // The binary column is one byte wide and takes the first byte of the field, while
                // the numeric column takes the whole little-endian word.
                value[0] = record[ArchiveRecord::kValidity];
                length = 1;
            }
            else
                Put(value, static_cast<SQLSMALLINT>(ReadLittleWord(record + ArchiveRecord::kValidity)));
            break;
        case kRoleIdStation:
            if (binary)
            {
                WriteBigDword(value, ReadNumber(record + ArchiveRecord::kComputerId, big));
                length = 4;
            }
            else
                Put(value, static_cast<SQLINTEGER>(ReadLittleDword(record + ArchiveRecord::kComputerId)));
            break;
        default:
            break;
        }
    }
}

// Does for an event entry what FillValueRow does for a record. The text arrays must already be
// wide enough for both texts and their NULs, which WriteEventBatch sees to by calling
// WidenTextArray first.
void CKorvoDatabase::FillEventRow(SQLULEN row, const BYTE* entry)
{
    KindTables& tables = m_kinds[kEventKind];
    const std::vector<int>& roles = tables.roles;
    const BOOL binary = m_settings.BinaryRecords;
    const EventTexts texts = ReadEventTexts(entry);
    // Event entries have no binary layout: the binary columns get their numbers most
    // significant byte first, as the value tables do.
    const auto putTime = [&](BYTE* value, SQLLEN& length, std::size_t stamp, std::size_t seconds,
                             std::size_t milliseconds) {
        const DWORD wholeSeconds = ReadLittleDword(entry + seconds);
        if (m_settings.TimestampTime)
            Put(value, ReadTimestamp(entry + stamp));
        else if (m_settings.MillisecondTime && binary)
        {
            const double ms = ReadDouble(entry + milliseconds, false);
            // What remains after the whole seconds is the part within the second. With 1000
            // seconds and 1000250.0 milliseconds it is 250, stored as the bytes 00 FA. The clamp
            // keeps the part within a word even when the entry's two time fields disagree.
            const double part = std::clamp(ms - static_cast<double>(wholeSeconds) * 1000.0, 0.0, 65535.0);
            const WORD partWord = static_cast<WORD>(std::llround(part));
            WriteBigDword(value, wholeSeconds);
            value[4] = static_cast<BYTE>(partWord >> 8);
            value[5] = static_cast<BYTE>(partWord);
            length = 6;
        }
        else if (m_settings.MillisecondTime)
            Put(value, ReadDouble(entry + milliseconds, false));
        else if (binary)
        {
            WriteBigDword(value, wholeSeconds);
            length = 4;
        }
        else
            Put(value, static_cast<SQLINTEGER>(wholeSeconds));
    };
    for (std::size_t i = 0; i < tables.columns.size(); ++i)
    {
        ColumnArray& array = tables.arrays[i];
        BYTE* value = array.values.data() + row * static_cast<SQLULEN>(array.elementSize);
        SQLLEN& length = array.lengths[row];
        length = 0;
        switch (roles[i])
        {
        case kRoleEventTime:
            putTime(value, length, ArchiveEvent::kLoggedTimestamp, ArchiveEvent::kLoggedSeconds,
                    ArchiveEvent::kLoggedMilliseconds);
            break;
        case kRoleEventTimeRise:
            putTime(value, length, ArchiveEvent::kRaisedTimestamp, ArchiveEvent::kRaisedSeconds,
                    ArchiveEvent::kRaisedMilliseconds);
            break;
        case kRoleEventTag:
            if (m_settings.KeyByName)
            {
                // The text is copied by its length, since the stored length and not a NUL marks
                // its end; the NUL that SQL_NTS relies on is added afterwards.
                std::memcpy(value, texts.first, texts.firstLength);
                value[texts.firstLength] = 0;
                length = SQL_NTS;
            }
            else if (binary)
            {
                WriteBigDword(value, ReadLittleDword(entry + ArchiveEvent::kIdentifier));
                length = 4;
            }
            else
                Put(value, static_cast<SQLINTEGER>(ReadLittleDword(entry + ArchiveEvent::kIdentifier)));
            break;
        case kRoleEventText:
            std::memcpy(value, texts.second, texts.secondLength);
            value[texts.secondLength] = 0;
            length = SQL_NTS;
            break;
        case kRoleEventType:
            // Kind and state are single bytes in the entry and are widened to the smallint these
            // columns use in both layouts.
            Put(value, static_cast<SQLSMALLINT>(entry[ArchiveEvent::kKind]));
            break;
        case kRoleEventStatus:
            Put(value, static_cast<SQLSMALLINT>(entry[ArchiveEvent::kState]));
            break;
        case kRoleEventComputer:
            Put(value, static_cast<SQLINTEGER>(ReadLittleDword(entry + ArchiveEvent::kComputerId)));
            break;
        default:
            break;
        }
    }
}

// ---- Executing

BOOL CKorvoDatabase::BeginBatch()
{
    // The flag tells EndBatch whether there is anything to commit or roll back. Where CanTransact
    // says no, the batch still goes ahead, with no transaction around its rows.
    m_inTransaction = FALSE;
    if (!CanTransact())
        return TRUE;
    m_inTransaction = BeginTrans();
    return m_inTransaction;
}

// Ends what BeginBatch began and passes the outcome on. A commit that fails turns a written batch
// into a failed one and is followed by a rollback, as failed and duplicate batches are. Without an
// open transaction the outcome comes back unchanged.
CKorvoDatabase::Outcome CKorvoDatabase::EndBatch(Outcome outcome)
{
    if (!m_inTransaction)
        return outcome;
    m_inTransaction = FALSE;
    if (outcome == Outcome::written)
    {
        if (CommitTrans())
            return Outcome::written;
        outcome = Outcome::failed;
    }
    Rollback();
    return outcome;
}

// Turns an ODBC return code into written, duplicate or failed. A duplicate is reported for whole
// batches, and the callers answer it by writing the batch again with rowByRow set.
CKorvoDatabase::Outcome CKorvoDatabase::Executed(SQLRETURN rc, HSTMT statement, BOOL rowByRow,
                                                 const std::vector<SQLUSMALLINT>* rowStatus, SQLULEN rows)
{
    // ODBC returns SQL_NO_DATA for an UPDATE that matched no row. That is no error here:
    // WriteAsyncBatch must go on to look at the row count and insert the value.
    if (rc == SQL_SUCCESS || rc == SQL_NO_DATA)
        return Outcome::written;
    // Here a row that is already in the table becomes a written one, by passing the integrity
    // state to the check. A whole batch must not take this path, or its other rows could be lost
    // unnoticed.
    if (rowByRow)
        return CheckOdbcResult(rc, statement, kIntegrityState) ? Outcome::written : Outcome::failed;
    // A parameter array can come back as a success with information although some of its rows
    // failed, so the rows' own states are looked at before the batch is called written.
    bool rowFailed = rc != SQL_SUCCESS_WITH_INFO;
    if (!rowFailed && rowStatus)
    {
        for (SQLULEN row = 0; row < rows && row < rowStatus->size(); ++row)
            rowFailed = rowFailed || (*rowStatus)[row] == SQL_PARAM_ERROR;
    }
    if (!rowFailed)
        return CheckOdbcResult(rc, statement) ? Outcome::written : Outcome::failed;
    // A row already there is said when the batch is written again row by row.
    if (IsDuplicateKey(SQL_HANDLE_STMT, statement))
        return Outcome::duplicate;
    // The code is raised to SQL_ERROR when the driver reported a success with information but a
    // row failed. Otherwise the check would be given a success code for a batch that is about to
    // be reported as failed.
    CheckOdbcResult(rc == SQL_SUCCESS_WITH_INFO ? SQL_ERROR : rc, statement);
    return Outcome::failed;
}

// Runs the single-row INSERT over the first `rows` elements of the arrays. Without parameter
// arrays PrepareInsert sets the capacity to 1, so `rows` is then 1 as well.
CKorvoDatabase::Outcome CKorvoDatabase::ExecuteRows(int kind, SQLULEN rows, BOOL rowByRow)
{
    KindTables& tables = m_kinds[kind];
    // The count is set for each execution because the last part of a batch is often shorter: 250
    // rows at a capacity of 100 go as 100, 100 and 50. A count left at 100 would send old rows
    // again.
    if (m_hasParamArrays)
        SQLSetStmtAttr(tables.statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
    const SQLRETURN rc = SQLExecute(tables.statement);
    return Executed(rc, tables.statement, rowByRow, m_hasParamArrays ? &tables.rowStatus : nullptr, rows);
}

void CKorvoDatabase::FreeMultiRow(KindTables& tables)
{
    for (HSTMT& statement : tables.multiRow)
        FreeStatement(statement);
    tables.multiRow.clear();
}

// Returns the INSERT of 2 to the power of `power` rows, built on first use and kept at that index.
// It is bound to the same arrays as the single-row INSERT, so FillValueRow serves both. The arrays
// must exist before this is called.
HSTMT CKorvoDatabase::PrepareMultiRow(int kind, std::size_t power)
{
    KindTables& tables = m_kinds[kind];
    // The vector is grown before a reference into it is taken, since growing it later would leave
    // that reference dangling.
    if (tables.multiRow.size() <= power)
        tables.multiRow.resize(power + 1, SQL_NULL_HSTMT);
    HSTMT& statement = tables.multiRow[power];
    if (statement != SQL_NULL_HSTMT)
        return statement;
    statement = AllocateStatement();
    if (statement == SQL_NULL_HSTMT)
        return SQL_NULL_HSTMT;
    const SQLULEN rows = SQLULEN{1} << power;
    const std::size_t width = tables.columns.size();
    CString text = tables.insertText;
    text.Replace("%s", TableName(kind));
    std::string sql = text.Str();
    // The single row's marks, once more for every further row.
    const std::string marks = (",(" + ParameterMarks(width) + ")").Str();
    sql.reserve(sql.size() + marks.size() * rows);
    // The count starts at 1 because the insert text already holds the marks of the first row.
    for (SQLULEN row = 1; row < rows; ++row)
        sql += marks;
    BOOL bound = TRUE;
    for (SQLULEN row = 0; bound && row < rows; ++row)
    {
        for (std::size_t i = 0; bound && i < width; ++i)
        {
            const CKorvoFieldInfo& column = *tables.columns[i];
            ColumnArray& array = tables.arrays[i];
            // Parameters run through a whole row before the next one begins. With 4 columns, row 2
            // and column 1 give 2 * 4 + 1 + 1 = 10; 8 rows need 32 parameters.
            const auto parameter = static_cast<SQLUSMALLINT>(row * width + i + 1);
            bound = CheckOdbcResult(
                SQLBindParameter(statement, parameter, SQL_PARAM_INPUT, column.m_nBindingType,
                                 column.m_nDataType, column.m_nColumnSize, column.m_nDecimalDigits,
                                 array.values.data() + row * static_cast<SQLULEN>(array.elementSize),
                                 array.elementSize, &array.lengths[row]),
                statement);
        }
    }
    // The return below hands back the handle after a failure too, so it relies on FreeStatement
    // leaving it null; the caller tests for that, and so does the next call before reusing the
    // entry.
    if (!bound ||
        !CheckOdbcResult(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), statement))
        FreeStatement(statement);
    return statement;
}

// `rows` must be a power of two, because the power is taken from its highest bit: 64 has a bit
// width of 7, which selects power 6. Any other count would run a statement of fewer rows than were
// filled in.
CKorvoDatabase::Outcome CKorvoDatabase::ExecuteMultiRow(int kind, SQLULEN rows)
{
    const HSTMT statement = PrepareMultiRow(kind, static_cast<std::size_t>(std::bit_width(rows)) - 1);
    if (statement == SQL_NULL_HSTMT)
        return Outcome::failed;
    // All the rows belong to a single statement, so there is no state for each row to look at and
    // the return code speaks for them together.
    return Executed(SQLExecute(statement), statement, FALSE, nullptr, rows);
}

// ---- Value tables

CKorvoDatabase::Outcome CKorvoDatabase::InsertRecordBatch(const BYTE* records, DWORD count, int kind,
                                                          WORD type, BOOL rowByRow)
{
    if (count == 0)
        return Outcome::written;
    // The INSERT is prepared before the transaction begins, so that a failure here can return
    // without a rollback.
    if (!PrepareInsert(kind))
        return Outcome::failed;
    if (!rowByRow && !BeginBatch())
        return Outcome::failed;
    // Row by row, one record goes into element 0 at a time, so that the outcome of each execution
    // belongs to a single record. No transaction is opened here in that case.
    const SQLULEN capacity = rowByRow ? 1 : m_kinds[kind].capacity;
    // Where the driver runs an array row by row, the batch goes as INSERTs of many rows: the
    // largest power of two of rows left (up to a limit) at a time, the last single row alone.
    const BOOL multiRow = m_multiRowInsert && !rowByRow;
    const SQLULEN limit = SQLULEN{1} << kMultiRowPowers;
    Outcome outcome = Outcome::written;
    for (DWORD start = 0; start < count && outcome == Outcome::written;)
    {
        SQLULEN rows = std::min<SQLULEN>(capacity, count - start);
        // With 300 rows and enough capacity the steps are 256, 32, 8 and 4. Powers of two keep the
        // number of different prepared statements small. The limit caps a step at 256 rows even
        // where the arrays hold more.
        if (multiRow)
            rows = std::bit_floor(std::min(rows, limit));
        // Each step fills the arrays again from element 0, whatever the position in the batch,
        // because the statements are bound to the start of the arrays.
        for (SQLULEN row = 0; row < rows; ++row)
            FillValueRow(kind, row, records + (start + row) * kRecord, type);
        outcome = multiRow && rows > 1 ? ExecuteMultiRow(kind, rows) : ExecuteRows(kind, rows, rowByRow);
        start += static_cast<DWORD>(rows);
    }
    return rowByRow ? outcome : EndBatch(outcome);
}

// The second attempt starts again at the first record, since the rollback has removed the rows of
// the first. Where no transaction was possible, rows that stayed behind are met as duplicates and
// count as written.
BOOL CKorvoDatabase::InsertRecords(const BYTE* records, DWORD count, int kind, WORD type)
{
    Outcome outcome = InsertRecordBatch(records, count, kind, type, FALSE);
    if (outcome == Outcome::duplicate)
        outcome = InsertRecordBatch(records, count, kind, type, TRUE);
    return outcome == Outcome::written;
}

CString CKorvoDatabase::GetWideInsertText(int table) const
{
    // A table that has had no group yet gives an empty text. The lookup uses find so that asking
    // does not create an entry.
    const auto it = m_wide.find(table);
    return it == m_wide.end() ? CString() : it->second.text;
}

// Gives the table's statement for the columns this group needs and builds it anew when they have
// changed. The result belongs to m_wide. Null means that the statement could not be allocated,
// bound or prepared.
CKorvoDatabase::WideStatement* CKorvoDatabase::PrepareWide(int table, const BYTE* group, int members)
{
    // The columns are the variables of the group's records, named as the records name them;
    // a name that is no plain SQL identifier is left out of its table.
    std::vector<CString> columns;
    // Ties each column to its record in the group. If the second of three records is left out, the
    // positions are 0 and 2, and the caller finds the value of column 1 in record 2.
    std::vector<int> positions;
    for (int i = 0; i < members; ++i)
    {
        const BYTE* record = group + static_cast<std::size_t>(i) * kRecord;
        const CString name(
            reinterpret_cast<const char*>(record + ArchiveRecord::kName),
            static_cast<int>(TextLength(record + ArchiveRecord::kName, ArchiveRecord::kNameField)));
        // A column name becomes part of the SQL text and cannot be passed as a parameter, so it
        // has to pass this check before it is joined in.
        const SqlIdentifierFault fault = CheckSqlIdentifier(name.View(), m_maxColumnNameLength);
        if (fault != SqlIdentifierFault::None)
        {
            // The set's insert succeeds once for a name, which keeps the log to one line however
            // many groups bring that name again.
            if (m_refusedNames.insert(name.Str()).second)
                LogLine(FormatString("Archive database: the variable \"%s\" is left out of the wide value "
                                     "table %s: %s.",
                                     ArchiveColumns::PrintableName(name).GetString(),
                                     m_settings.ValueTables[table].GetString(),
                                     DescribeSqlIdentifierFault(fault)));
            continue;
        }
        columns.push_back(name);
        positions.push_back(i);
    }

    WideStatement& wide = m_wide[table];
    if (wide.statement != SQL_NULL_HSTMT && wide.columns == columns)
        return &wide;
    FreeStatement(wide.statement);
    wide.columns = columns;
    wide.positions = positions;
    // The vectors get their final size before binding, because the driver keeps the addresses of
    // their elements. The lengths have one element more than the values: index 0 belongs to the
    // time column.
    wide.values.assign(columns.size(), 0.0);
    wide.lengths.assign(columns.size() + 1, 0);

    CString names = m_settings.ValueColumns[0];
    for (const CString& column : columns)
        names += "," + column;
    // A time column T with variables A and B gives the column list (T,A,B) and three marks. The
    // names and marks must stay in the order of the bindings below.
    const CString text = "INSERT INTO " + m_settings.ValueTables[table] + " (" + names + ") VALUES(" +
                         ParameterMarks(columns.size() + 1) + ")";
    wide.text = text;
    wide.statement = AllocateStatement();
    if (wide.statement == SQL_NULL_HSTMT)
        return nullptr;

    SQLRETURN rc = SQL_SUCCESS;
    // The time is bound to one of three members according to the settings. InsertWideBatch fills
    // in all three for each row, so it need not repeat this choice.
    if (m_settings.TimestampTime)
        rc = SQLBindParameter(wide.statement, 1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                              19, 0, &wide.timestamp, 0, &wide.lengths[0]);
    else if (m_settings.MillisecondTime)
        rc = SQLBindParameter(wide.statement, 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                              &wide.milliseconds, 0, &wide.lengths[0]);
    else
        rc = SQLBindParameter(wide.statement, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0,
                              &wide.seconds, 0, &wide.lengths[0]);
    BOOL bound = CheckOdbcResult(rc, wide.statement);
    for (std::size_t i = 0; bound && i < columns.size(); ++i)
    {
        // The time is parameter 1, so column i is parameter i + 2 and its indicator is at i + 1.
        rc = SQLBindParameter(wide.statement, static_cast<SQLUSMALLINT>(i + 2), SQL_PARAM_INPUT, SQL_C_DOUBLE,
                              SQL_DOUBLE, 15, 0, &wide.values[i], 0, &wide.lengths[i + 1]);
        bound = CheckOdbcResult(rc, wide.statement);
    }
    std::string sql = text.Str();
    if (!bound || sql.size() >= 2048 ||
        !CheckOdbcResult(SQLPrepare(wide.statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS),
                         wide.statement))
    {
        FreeStatement(wide.statement);
        // Clearing the columns along with the statement leaves no half-built entry behind, and the
        // next group for this table starts over.
        wide.columns.clear();
        return nullptr;
    }
    return &wide;
}

CKorvoDatabase::Outcome CKorvoDatabase::InsertWideBatch(const BYTE* records, DWORD count, WORD type,
                                                        const CByteArray& blockList, BOOL rowByRow)
{
    // The block list names one table for each group of records. Without it there is nothing to
    // write, and the batch counts as written.
    if (blockList.GetSize() == 0)
        return Outcome::written;
    if (!rowByRow && !BeginBatch())
        return Outcome::failed;
    Outcome outcome = Outcome::written;
    DWORD position = 0;
    for (int group = 0; group < blockList.GetSize() && position < count && outcome == Outcome::written;
         ++group)
    {
        const int table = blockList[group];
        // A group has as many records as its table has variables in the frame. Without a frame, or
        // with a number it does not know, the group counts as empty and the position does not
        // move.
        const std::size_t listed = m_pFrame && static_cast<std::size_t>(table) < m_pFrame->m_wideTables.size()
                                       ? m_pFrame->m_wideTables[table].size()
                                       : 0;
        // The last group is cut to the records that are left. With tables of 3 and 2 variables and
        // a block list of 0, 1, the groups start at records 0 and 3.
        const DWORD members = static_cast<DWORD>(std::min<std::size_t>(listed, count - position));
        const BYTE* first = records + static_cast<std::size_t>(position) * kRecord;
        // The position moves on before the group can be skipped below, so that the groups after it
        // still begin at their own records.
        position += members;
        if (members == 0)
            continue;
        if (table >= m_settings.ValueTables.GetSize())
        {
            // The warning comes once for a table number. Its rows are passed over without making
            // the batch fail, so the remaining groups are still written.
            if (m_unknownWideTables.insert(table).second)
                LogLine(
                    FormatString("Archive database: value table number %d is not in the settings; its rows "
                                 "are not written.",
                                 table));
            continue;
        }
        WideStatement* wide = PrepareWide(table, first, static_cast<int>(members));
        if (!wide)
        {
            // Leaving the loop rather than returning lets EndBatch roll back the groups already
            // written in this transaction.
            outcome = Outcome::failed;
            break;
        }
        // The row's time is its group's first record's.
        DWORD seconds = 0;
        double milliseconds = 0.0;
        ReadRecordTime(first, type, m_settings, seconds, milliseconds);
        // The driver reads the member bound by PrepareWide on execution, so the time must be in
        // place before SQLExecute; the other two members are set but not read.
        wide->timestamp = ReadTimestamp(first + ArchiveRecord::kTimestamp);
        wide->milliseconds = milliseconds;
        wide->seconds = static_cast<LONG>(seconds);
        wide->lengths[0] = 0;
        const bool big = IsBigEndian(type, m_settings);
        for (std::size_t i = 0; i < wide->columns.size(); ++i)
        {
            const BYTE* record = first + static_cast<std::size_t>(wide->positions[i]) * kRecord;
            // An invalid value leaves its variable's column NULL.
            if (ReadLittleWord(record + ArchiveRecord::kValidity) != 0)
            {
                // The validity word is read little-endian here for both layouts, and only its
                // being zero or not counts. The value itself follows the record's byte order.
                wide->values[i] = ReadDouble(record + ArchiveRecord::kValue, big);
                wide->lengths[i + 1] = 0;
            }
            else
                wide->lengths[i + 1] = SQL_NULL_DATA;
        }
        outcome = Executed(SQLExecute(wide->statement), wide->statement, rowByRow, nullptr, 1);
    }
    return rowByRow ? outcome : EndBatch(outcome);
}

// The block list is emptied only when all groups are written. After a failure it stays, because
// without it the records could not be divided among their tables again.
BOOL CKorvoDatabase::InsertWideRows(const BYTE* records, DWORD count, WORD type, CByteArray& blockList)
{
    Outcome outcome = InsertWideBatch(records, count, type, blockList, FALSE);
    if (outcome == Outcome::duplicate)
        outcome = InsertWideBatch(records, count, type, blockList, TRUE);
    if (outcome != Outcome::written)
        return FALSE;
    blockList.RemoveAll();
    return TRUE;
}

// The last step of each write. The callers take the kind beforehand and do not use the transaction
// after this call, since its completion is handed on to CompleteWrite.
void CKorvoDatabase::Complete(CArchiveTransaction* transaction, ArchiveKind kind, BOOL written,
                              BOOL setIndicator)
{
    if (!written && setIndicator && m_pMainFrame)
        m_pMainFrame->m_archiveErrorIndicator[kind] = 1;
    CompleteWrite(transaction, written);
}

// Writes a transaction of value or time-mark records and completes it in either case. The result
// says whether the rows are in the database.
BOOL CKorvoDatabase::WriteValues(CArchiveTransaction* transaction)
{
    const ArchiveKind kind = transaction->GetKind();
    // A missing table matters only if the settings ask for that kind of archive. Both kinds are
    // tested whatever the transaction holds, so a missing time-mark table holds back value records
    // as well.
    const BOOL valuesMissing =
        m_settings.ArchiveValues && (!m_allValueTablesPresent || !m_kinds[kValueKind].setUp);
    const BOOL timeMarksMissing =
        m_settings.ArchiveTimeMarks && (!m_kinds[kTimeMarkKind].present || !m_kinds[kTimeMarkKind].setUp);
    if (valuesMissing || timeMarksMissing || !IsOpen())
    {
        Complete(transaction, kind, FALSE, TRUE);
        return FALSE;
    }
    BOOL written = FALSE;
    if (m_settings.WideValueTables)
        written = InsertWideRows(transaction->GetData(), transaction->m_recordCount, transaction->m_type,
                                 transaction->m_blockList);
    else
    {
        const WORD subCode = transaction->m_subCode;
        // The sub-code picks the table, and any code other than the two named goes to the value
        // table. Wide tables do not use it: there the block list decides.
        const int table = subCode == ArchiveRecord::kTimeMarkTable     ? kTimeMarkKind
                          : subCode == ArchiveRecord::kAsyncValueTable ? kAsyncKind
                                                                       : kValueKind;
        written =
            InsertRecords(transaction->GetData(), transaction->m_recordCount, table, transaction->m_type);
    }
    // A failed insert leaves the indicator as it was: the writer's backup sets it.
    Complete(transaction, kind, written, FALSE);
    return written;
}

// ---- Asynchronous values

CString CKorvoDatabase::GetAsyncUpdateText() const
{
    // The marks stand in the order value, validity, time and parameter, which differs from the
    // order of the table's columns. WriteAsyncBatch binds parameters 1 to 4 in this order, so the
    // two must be changed together.
    return "update " + m_settings.AsyncValueTable + " set " + m_settings.ValueColumns[2] + "= ? , " +
           m_settings.ValueColumns[3] + "=? where " + m_settings.ValueColumns[0] + "=? " + " and " +
           m_settings.ValueColumns[1] + "= ?";
}

// Writes asynchronous values one at a time, through a procedure or through an update with an
// insert for values that have no row yet. The setup is done once, and the loop then changes the
// bound buffers between executions.
CKorvoDatabase::Outcome CKorvoDatabase::WriteAsyncBatch(const BYTE* records, DWORD count, WORD type,
                                                        BOOL rowByRow)
{
    if (count == 0)
        return Outcome::written;
    // For this choice a missing procedure is a failure, with no way round it. A missing kUpsertDI
    // procedure, by contrast, leads to the update and insert below.
    if (m_upsert == kUpsertH && !m_upsertPresent[kUpsertH])
    {
        LogMessage(kUpsertHNotWrittenId);
        return Outcome::failed;
    }
    const BOOL byProcedure = m_upsert == kUpsertH || (m_upsert == kUpsertDI && m_upsertPresent[kUpsertDI]);
    // The insert is needed beside the update, so it is prepared before the transaction begins and
    // before the loop can call for it.
    if (!byProcedure && !PrepareInsert(kAsyncKind))
        return Outcome::failed;

    // The transaction's own statement, with its values bound from these buffers.
    HSTMT statement = AllocateStatement();
    if (statement == SQL_NULL_HSTMT)
        return Outcome::failed;
    // These buffers are bound by address and read at each execution, so they must stay in scope
    // until the statement is freed at the end.
    SQL_TIMESTAMP_STRUCT timestamp{};
    double value = 0.0;
    double milliseconds = 0.0;
    SQLINTEGER number = 0;
    SQLINTEGER seconds = 0;
    SQLSMALLINT validity = 0;
    BYTE binary[4][4] = {};
    char name[kNameElement] = {};
    // A zero length suits the numbers and the timestamp. The binary and name parameters have
    // theirs set before they are bound, and these stay the same for all records.
    SQLLEN lengths[4] = {};
    const auto bind = [&](SQLUSMALLINT parameter, SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size,
                          SQLPOINTER buffer, SQLLEN bufferLength) {
        return CheckOdbcResult(SQLBindParameter(statement, parameter, SQL_PARAM_INPUT, cType, sqlType, size,
                                                0, buffer, bufferLength, &lengths[parameter - 1]),
                               statement);
    };

    const auto& columns = m_kinds[kAsyncKind].columns;
    CString text;
    BOOL bound = TRUE;
    if (m_upsert == kUpsertH)
    {
        text = "{call ASYN_UPSERT_H(?,?,?,?)}";
        // Time, parameter and value take four bytes each and the validity one, in the order in
        // which the loop fills the binary buffers.
        const SQLLEN sizes[4] = {4, 4, 4, 1};
        for (SQLUSMALLINT i = 0; bound && i < 4; ++i)
        {
            lengths[i] = sizes[i];
            bound =
                bind(i + 1, SQL_C_BINARY, SQL_VARBINARY, static_cast<SQLULEN>(sizes[i]), binary[i], sizes[i]);
        }
    }
    else if (byProcedure)
    {
        text = "{call ASYN_UPSERT_DI(?,?,?,?)}";
        bound = bind(1, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, &timestamp, 0) &&
                bind(2, SQL_C_SLONG, SQL_INTEGER, 10, &number, 0) &&
                bind(3, SQL_C_DOUBLE, SQL_DOUBLE, 15, &value, 0) &&
                bind(4, SQL_C_SSHORT, SQL_SMALLINT, 5, &validity, 0);
    }
    else
    {
        text = GetAsyncUpdateText();
        // The column indices follow the marks of GetAsyncUpdateText and not the table: 2 and 3 are
        // set, while 0 and 1 select the row. Types and sizes come from the descriptors, so they
        // match those of the insert.
        bound = bind(1, SQL_C_DOUBLE, columns[2]->m_nDataType, columns[2]->m_nColumnSize, &value, 0) &&
                bind(2, SQL_C_SSHORT, columns[3]->m_nDataType, columns[3]->m_nColumnSize, &validity, 0);
        if (bound && m_settings.TimestampTime)
            bound = bind(3, SQL_C_TYPE_TIMESTAMP, columns[0]->m_nDataType, columns[0]->m_nColumnSize,
                         &timestamp, 0);
        else if (bound && m_settings.MillisecondTime)
            bound =
                bind(3, SQL_C_DOUBLE, columns[0]->m_nDataType, columns[0]->m_nColumnSize, &milliseconds, 0);
        else if (bound)
            bound = bind(3, SQL_C_SLONG, columns[0]->m_nDataType, columns[0]->m_nColumnSize, &seconds, 0);
        if (bound && m_settings.KeyByName)
        {
            lengths[3] = SQL_NTS;
            bound =
                bind(4, SQL_C_CHAR, columns[1]->m_nDataType, columns[1]->m_nColumnSize, name, sizeof name);
        }
        else if (bound)
            bound = bind(4, SQL_C_SLONG, columns[1]->m_nDataType, columns[1]->m_nColumnSize, &number, 0);
    }
    std::string sql = text.Str();
    // The transaction is begun last in this chain. If binding or preparing fails it was never
    // opened, and freeing the statement is all the tidying needed.
    if (!bound ||
        !CheckOdbcResult(SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), statement) ||
        (!rowByRow && !BeginBatch()))
    {
        FreeStatement(statement);
        return Outcome::failed;
    }

    Outcome outcome = Outcome::written;
    for (DWORD i = 0; i < count && outcome == Outcome::written; ++i)
    {
        const BYTE* record = records + static_cast<std::size_t>(i) * kRecord;
        const bool big = IsBigEndian(type, m_settings);
        DWORD wholeSeconds = 0;
        // The seconds, milliseconds and timestamp are all filled in, whichever of them is bound.
        // They are overwritten in place, so the statement sees the new record without being bound
        // again.
        ReadRecordTime(record, type, m_settings, wholeSeconds, milliseconds);
        seconds = static_cast<SQLINTEGER>(wholeSeconds);
        timestamp = ReadTimestamp(record + ArchiveRecord::kTimestamp);
        number = static_cast<SQLINTEGER>(ReadNumber(record + ArchiveRecord::kNumber, big));
        value = ReadDouble(record + ArchiveRecord::kValue, big);
        validity = static_cast<SQLSMALLINT>(ReadLittleWord(record + ArchiveRecord::kValidity));
        // The name buffer has 33 bytes, so a name that fills its 32-byte field still gets its NUL.
        const std::size_t nameLength = TextLength(record + ArchiveRecord::kName, ArchiveRecord::kNameField);
        std::memcpy(name, record + ArchiveRecord::kName, nameLength);
        name[nameLength] = 0;
        if (m_upsert == kUpsertH)
        {
            // The binary buffers are most significant byte first although the record is
            // little-endian, which is why the numbers are read first and then written out again.
            WriteBigDword(binary[0], wholeSeconds);
            WriteBigDword(binary[1], static_cast<DWORD>(number));
            WriteBigFloat(binary[2], value);
            binary[3][0] = record[ArchiveRecord::kValidity];
        }

        outcome = Executed(SQLExecute(statement), statement, rowByRow, nullptr, 1);
        if (byProcedure)
        {
            // A call leaves a result of one row open.
            SQLFreeStmt(statement, SQL_CLOSE);
            continue;
        }
        // The loop's condition ends the batch here, so the row count is never asked for after an
        // update that failed.
        if (outcome != Outcome::written)
            continue;
        // The count of changed rows tells the two cases apart: 1 means that the value replaced an
        // existing row, 0 that the time and parameter have no row yet and an insert must follow.
        SQLLEN changed = 0;
        if (!CheckOdbcResult(SQLRowCount(statement, &changed), statement))
            outcome = Outcome::failed;
        else if (changed == 0)
        {
            // The insert reads the arrays of the asynchronous table and not the buffers above, so
            // the record is put into element 0 first.
            FillValueRow(kAsyncKind, 0, record, type);
            outcome = ExecuteRows(kAsyncKind, 1, rowByRow);
        }
    }
    // The statement is freed before the transaction ends, on all paths out of the loop, while the
    // local buffers bound to it still exist.
    FreeStatement(statement);
    return rowByRow ? outcome : EndBatch(outcome);
}

BOOL CKorvoDatabase::WriteAsyncValues(CArchiveTransaction* transaction)
{
    const ArchiveKind kind = transaction->GetKind();
    const KindTables& tables = m_kinds[kAsyncKind];
    // A missing table stops the write only when the settings ask for asynchronous values. The
    // transaction is completed as failed before returning, so it is not left pending.
    if ((m_settings.ArchiveAsyncValues && (!tables.present || !tables.setUp)) || !IsOpen())
    {
        Complete(transaction, kind, FALSE, TRUE);
        return FALSE;
    }
    Outcome outcome =
        WriteAsyncBatch(transaction->GetData(), transaction->m_recordCount, transaction->m_type, FALSE);
    if (outcome == Outcome::duplicate)
        outcome =
            WriteAsyncBatch(transaction->GetData(), transaction->m_recordCount, transaction->m_type, TRUE);
    const BOOL written = outcome == Outcome::written;
    // Unlike WriteValues, this sets the error indicator itself when the write fails.
    Complete(transaction, kind, written, TRUE);
    return written;
}

// ---- Events

CKorvoDatabase::Outcome CKorvoDatabase::WriteEventBatch(const BYTE* buffer, DWORD length, BOOL rowByRow)
{
    // The entries, walked by their length words up to the buffer's length.
    std::vector<const BYTE*> entries;
    SQLLEN firstWidth = 1;
    SQLLEN secondWidth = 1;
    // The whole buffer is walked before the database is touched, because the widest texts must be
    // known before any row is filled. Just pointers are collected, so the buffer must stay
    // unchanged until the batch is done.
    for (DWORD offset = 0; offset < length;)
    {
        const std::size_t entryLength = CheckArchiveEventEntry(buffer + offset, length - offset);
        // A length of 0 marks a damaged entry. Without a length the start of the next one is
        // unknown, so the walk ends here; the entries found before it are still written.
        if (entryLength == 0)
        {
            LogLine(FormatString("Archive database: an event buffer holds a damaged entry at byte %u; the "
                                 "entries from there on are not written.",
                                 static_cast<unsigned>(offset)));
            break;
        }
        const EventTexts texts = ReadEventTexts(buffer + offset);
        // The widths include the NUL, so a longest text of 300 bytes needs 301, more than the 256
        // an array starts with.
        firstWidth = std::max<SQLLEN>(firstWidth, static_cast<SQLLEN>(texts.firstLength) + 1);
        secondWidth = std::max<SQLLEN>(secondWidth, static_cast<SQLLEN>(texts.secondLength) + 1);
        entries.push_back(buffer + offset);
        offset += static_cast<DWORD>(entryLength);
    }
    if (entries.empty())
        return Outcome::written;
    // This must come before the widening, because preparing sizes the arrays anew and would undo
    // it.
    if (!PrepareInsert(kEventKind))
        return Outcome::failed;
    const std::vector<Role> roles = RolesOf(kEventKind);
    for (std::size_t i = 0; i < roles.size(); ++i)
    {
        // The tag column is text only when events are keyed by name; otherwise it is a number and
        // keeps its array. A column already wide enough is left alone by WidenTextArray.
        if (m_kinds[kEventKind].columns[i]->m_nBindingType != SQL_C_CHAR)
            continue;
        if (!WidenTextArray(kEventKind, i, roles[i] == kRoleEventTag ? firstWidth : secondWidth))
            return Outcome::failed;
    }
    if (!rowByRow && !BeginBatch())
        return Outcome::failed;
    const SQLULEN capacity = rowByRow ? 1 : m_kinds[kEventKind].capacity;
    Outcome outcome = Outcome::written;
    for (std::size_t start = 0; start < entries.size() && outcome == Outcome::written;)
    {
        // Entries vary in length, so the rows are taken from the collected pointers and not by a
        // fixed step as records are.
        const SQLULEN rows = std::min<SQLULEN>(capacity, entries.size() - start);
        for (SQLULEN row = 0; row < rows; ++row)
            FillEventRow(row, entries[start + row]);
        outcome = ExecuteRows(kEventKind, rows, rowByRow);
        start += rows;
    }
    return rowByRow ? outcome : EndBatch(outcome);
}

// Passes on the length in bytes, not a number of records, since the entries are found by walking
// the buffer. A duplicate makes the whole buffer be walked and written again row by row.
BOOL CKorvoDatabase::WriteEvents(CArchiveTransaction* transaction)
{
    const ArchiveKind kind = transaction->GetKind();
    const KindTables& tables = m_kinds[kEventKind];
    if ((m_settings.ArchiveEvents && (!tables.present || !tables.setUp)) || !IsOpen())
    {
        Complete(transaction, kind, FALSE, TRUE);
        return FALSE;
    }
    Outcome outcome = WriteEventBatch(transaction->GetData(), transaction->m_byteLength, FALSE);
    if (outcome == Outcome::duplicate)
        outcome = WriteEventBatch(transaction->GetData(), transaction->m_byteLength, TRUE);
    const BOOL written = outcome == Outcome::written;
    Complete(transaction, kind, written, TRUE);
    return written;
}
