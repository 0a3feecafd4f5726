// ODBC diagnostics: the records a failed call leaves on its handle, the one checker that
// every ODBC result of the system passes through (it logs through a sink the program
// installs), and the classification of integrity violations across drivers.
#pragma once

#include "platform/base/String.h"
#include "platform/db/Odbc.h"

#include <functional>
#include <vector>

// One diagnostic record as the driver (or the driver manager) gave it.
struct OdbcDiagRecord
{
    CString state;   // five-character SQLSTATE
    LONG native = 0; // the data source's own error number
    CString message; // full text, with any "[vendor][component]" origin prefix
};

// Every record on the handle, in order. Reading them does not clear them; the next ODBC
// call on the handle does.
std::vector<OdbcDiagRecord> GetOdbcDiagRecords(SQLSMALLINT handleType, SQLHANDLE handle);

// Splits a record's message into its origin (the leading bracketed parts, as
// "[unixODBC][Driver Manager]") and the text after it.
void SplitOdbcMessage(const CString& message, CString& origin, CString& text);

// The class library's two texts of a set of records: the error text holds each record's
// text followed by a line feed; the state text holds "State:%s,Native:%ld,Origin:%s\n" per
// record.
CString OdbcErrorText(const std::vector<OdbcDiagRecord>& records);
CString OdbcStateText(const std::vector<OdbcDiagRecord>& records);

// Where the checker's lines go. The program installs its log; until then (and after
// SetOdbcLogSink with an empty sink) each line is written to standard error. The sink is
// called from whichever thread made the ODBC call, so it must be thread-safe.
using OdbcLogSink = std::function<void(const CString& line)>;
// Installs a sink and returns the one it replaces (empty for the standard error default).
OdbcLogSink SetOdbcLogSink(OdbcLogSink sink);
// Passes one line to the current sink.
void OdbcLog(const CString& line);

// The checker. The label names the operation and its step ("SaveGroup - Alloc1").
// - SQL_SUCCESS, SQL_NO_DATA: TRUE, nothing logged.
// - SQL_SUCCESS_WITH_INFO: logged as "<label>\n<error text><state text>" without the last
//   line feed; TRUE.
// - SQL_ERROR: logged the same way; FALSE.
// - SQL_INVALID_HANDLE: "<label>\nODBC Error, Invalid handle"; FALSE.
// - anything else (still executing, need data): "<label>\nODBC unexpected result <n>"; FALSE.
// The records are read from the given handle: the one the failed call was made on.
BOOL CheckOdbcReturn(SQLRETURN result, SQLSMALLINT handleType, SQLHANDLE handle, const char* label);

// The log line the checker writes for the given records.
CString FormatOdbcLogLine(const char* label, const std::vector<OdbcDiagRecord>& records);

// Integrity constraint violations (duplicate key, foreign key, NOT NULL, CHECK): SQLSTATE
// class 23, and the SQLite driver's constraint error, which it reports as HY000 with the
// native code 19 (SQLITE_CONSTRAINT) and its "[SQLite]" origin.
bool IsIntegrityViolation(const OdbcDiagRecord& record);
bool IsIntegrityViolation(const std::vector<OdbcDiagRecord>& records);
bool IsIntegrityViolation(SQLSMALLINT handleType, SQLHANDLE handle);

// A row refused because its key is already there, the one integrity violation that code
// writing the same rows again may count as written: PostgreSQL's 23505, and the SQLite
// driver's constraint error 19 when SQLite's text says a unique key failed. NOT NULL, CHECK
// and foreign-key failures are not.
bool IsDuplicateKey(const OdbcDiagRecord& record);
bool IsDuplicateKey(const std::vector<OdbcDiagRecord>& records);
bool IsDuplicateKey(SQLSMALLINT handleType, SQLHANDLE handle);
