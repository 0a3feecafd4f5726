// Reading diagnostic records, the checker of ODBC results and its log sink, and the
// classification of integrity violations.
#include "platform/db/Diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

namespace
{
// Guards g_sink alone. It is held just long enough to swap or copy the sink, not while a line is
// being written.
std::mutex g_sinkMutex;
OdbcLogSink g_sink;

bool IsStateClass(const CString& state, const char* cls)
{
    // The length test comes first, so a short or empty state is refused before its characters are
    // read. "23505" is in class "23"; a bare "23" is not.
    return state.GetLength() == 5 && state[0] == cls[0] && state[1] == cls[1];
}
} // namespace

std::vector<OdbcDiagRecord> GetOdbcDiagRecords(SQLSMALLINT handleType, SQLHANDLE handle)
{
    std::vector<OdbcDiagRecord> records;
    if (!handle)
        return records;
    // Diagnostic records are numbered from 1. The loop has no upper bound of its own: it ends at
    // the first number for which SQLGetDiagRec gives no record.
    for (SQLSMALLINT number = 1;; ++number)
    {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        // Room for any ordinary message at once: the PostgreSQL driver splits a longer one
        // into records of the buffer's size.
        std::vector<SQLCHAR> text(4096);
        SQLSMALLINT textLength = 0;
        SQLRETURN rc = SQLGetDiagRec(handleType, handle, number, state, &native, text.data(),
                                     static_cast<SQLSMALLINT>(text.size()), &textLength);
        // textLength counts the whole message without its terminating zero, so 4095 characters
        // just fit in 4096 bytes and 4096 already count as cut. A message of 5000 is read again
        // into 5001 bytes.
        if (rc == SQL_SUCCESS_WITH_INFO && textLength >= static_cast<SQLSMALLINT>(text.size()))
        {
            // The text was cut to the buffer: read the record again with room for all of it.
            text.resize(static_cast<std::size_t>(textLength) + 1);
            rc = SQLGetDiagRec(handleType, handle, number, state, &native, text.data(),
                               static_cast<SQLSMALLINT>(text.size()), &textLength);
        }
        if (!SQL_SUCCEEDED(rc))
            break;
        OdbcDiagRecord record;
        record.state = reinterpret_cast<const char*>(state);
        record.native = static_cast<LONG>(native);
        // The reported length may exceed what the buffer holds, so it is held between 0 and the
        // buffer's size less the terminator.
        const int length = std::min<int>(textLength, static_cast<int>(text.size()) - 1);
        record.message = CString(reinterpret_cast<const char*>(text.data()), std::max(length, 0));
        records.push_back(std::move(record));
    }
    return records;
}

void SplitOdbcMessage(const CString& message, CString& origin, CString& text)
{
    int end = 0;
    // For "[unixODBC][Driver Manager]No such source" end moves from 0 to 10 to 26, where "N" stops
    // the loop. A "[" that is never closed stays in the text, and brackets further on are not
    // touched.
    while (end < message.GetLength() && message[end] == '[')
    {
        const int close = message.Find(']', end);
        if (close < 0)
            break;
        end = close + 1;
    }
    origin = message.Left(end);
    text = message.Mid(end);
}

CString OdbcErrorText(const std::vector<OdbcDiagRecord>& records)
{
    CString result;
    for (const OdbcDiagRecord& record : records)
    {
        CString origin, text;
        SplitOdbcMessage(record.message, origin, text);
        result += text;
        result += '\n';
    }
    return result;
}

CString OdbcStateText(const std::vector<OdbcDiagRecord>& records)
{
    CString result;
    for (const OdbcDiagRecord& record : records)
    {
        CString origin, text;
        SplitOdbcMessage(record.message, origin, text);
        result += FormatString("State:%s,Native:%d,Origin:%s\n", record.state.GetString(),
                               static_cast<int>(record.native), origin.GetString());
    }
    return result;
}

OdbcLogSink SetOdbcLogSink(OdbcLogSink sink)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    OdbcLogSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

void OdbcLog(const CString& line)
{
    // The sink is copied under the lock and called outside it, so a sink may itself call OdbcLog
    // or SetOdbcLogSink without a deadlock. It also means that a replaced sink can still receive a
    // line whose thread copied it earlier.
    OdbcLogSink sink;
    {
        std::lock_guard<std::mutex> lock(g_sinkMutex);
        sink = g_sink;
    }
    if (sink)
        sink(line);
    else
        std::fprintf(stderr, "%s\n", line.GetString());
}

CString FormatOdbcLogLine(const char* label, const std::vector<OdbcDiagRecord>& records)
{
    CString line = label ? label : "";
    line += '\n';
    if (records.empty())
        return line + "ODBC Error, no diagnostic record";
    line += OdbcErrorText(records);
    line += OdbcStateText(records);
    // There is at least one record here, so the state text ended in a line feed, and that is the
    // character removed.
    line.Delete(line.GetLength() - 1);
    return line;
}

BOOL CheckOdbcReturn(SQLRETURN result, SQLSMALLINT handleType, SQLHANDLE handle, const char* label)
{
    switch (result)
    {
    case SQL_SUCCESS:
    // SQL_NO_DATA counts as success, so a caller that must tell "no rows" from "done" has to look
    // at the return code itself, as CStatement::Call does.
    case SQL_NO_DATA:
        return TRUE;
    case SQL_SUCCESS_WITH_INFO:
        OdbcLog(FormatOdbcLogLine(label, GetOdbcDiagRecords(handleType, handle)));
        return TRUE;
    case SQL_ERROR:
        OdbcLog(FormatOdbcLogLine(label, GetOdbcDiagRecords(handleType, handle)));
        return FALSE;
    case SQL_INVALID_HANDLE:
        // An invalid handle has no records to read, so the line is built without asking for them.
        OdbcLog(CString(label ? label : "") + "\nODBC Error, Invalid handle");
        return FALSE;
    default:
        OdbcLog(FormatString("%s\nODBC unexpected result %d", label ? label : "", static_cast<int>(result)));
        return FALSE;
    }
}

bool IsIntegrityViolation(const OdbcDiagRecord& record)
{
    if (IsStateClass(record.state, "23"))
        return true;
    // SQLite's ODBC driver reports every engine error as a general error and keeps the
    // engine's primary result code as the native code.
    const bool general = record.state == "HY000" || record.state == "S1000";
    // All three tests are needed: native code 19 means a constraint only in SQLite's numbering,
    // and another driver may use it for something else. S1000 is the ODBC 2 spelling of HY000.
    return general && record.native == 19 && record.message.Find("[SQLite]") >= 0;
}

bool IsIntegrityViolation(const std::vector<OdbcDiagRecord>& records)
{
    for (const OdbcDiagRecord& record : records)
    {
        if (IsIntegrityViolation(record))
            return true;
    }
    return false;
}

bool IsIntegrityViolation(SQLSMALLINT handleType, SQLHANDLE handle)
{
    return IsIntegrityViolation(GetOdbcDiagRecords(handleType, handle));
}

bool IsDuplicateKey(const OdbcDiagRecord& record)
{
    // SQLSTATE 23505 is the standard's unique violation; other drivers name the class only.
    if (record.state == "23505")
        return true;
    // State "23000" gets this far and returns false, although IsIntegrityViolation accepts it: the
    // class alone does not say which constraint failed.
    const bool general = record.state == "HY000" || record.state == "S1000";
    if (!general || record.native != 19 || record.message.Find("[SQLite]") < 0)
        return false;
    // SQLite's texts for a unique key, from its current one back to those of older releases.
    for (const char* text :
         {"UNIQUE constraint failed", "PRIMARY KEY must be unique", " is not unique", " are not unique"})
    {
        if (record.message.Find(text) >= 0)
            return true;
    }
    return false;
}

bool IsDuplicateKey(const std::vector<OdbcDiagRecord>& records)
{
    // One matching record is enough, wherever it stands in the list; an empty list gives false.
    for (const OdbcDiagRecord& record : records)
    {
        if (IsDuplicateKey(record))
            return true;
    }
    return false;
}

bool IsDuplicateKey(SQLSMALLINT handleType, SQLHANDLE handle)
{
    return IsDuplicateKey(GetOdbcDiagRecords(handleType, handle));
}
