// The rows of the archive tables as the report generator reads them: the column forms of the
// settings (binary, names or numbers as identifiers; timestamp, milliseconds or plain seconds
// as time), the statements of both readers with every value bound (identifiers, times and the
// identifier lists are parameters, never text in the statement; table and column names must
// pass the identifier rule), the bound row buffers and their conversion into time, identifier,
// value and validity.
//
// A range select runs as a series of selects over consecutive time windows, so that a driver
// that holds a whole result in memory (both drivers do unless told otherwise) never holds more
// than one window of a long period.
#pragma once

#include "korvorep/core/ArchiveSettings.h"

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/db/Odbc.h"

#include <memory>
#include <string>
#include <vector>

class CReportDatabase;
class CStatement;

struct ArchiveForms
{
    bool binary = false;
    bool names = false;
    bool timestamp = false;
    bool milliseconds = false;
    static ArchiveForms From(const ArchiveSettings& settings);
};

// An identifier as the statements bind it: a name or an archive identifier.
struct ArchiveKey
{
    DWORD id = 0;
    CString name;
};

// One row converted. `seconds` is the row's time in calendar seconds; `milliseconds` its
// millisecond time where the form has one.
struct ArchiveRow
{
    DWORD seconds = 0;
    double milliseconds = 0;
    DWORD id = 0;
    std::string name;
    double value = 0;
    int validity = 0;
    LONG station = 0;
};

// The names a settings record gives the statements; FALSE (and the reason) when one of them
// does not pass the identifier rule.
BOOL CheckArchiveNames(const ArchiveSettings& settings, BOOL stationTable, CString& reason);

// Raw-byte forms: numbers most significant byte first.
DWORD ReadBigEndian32(const BYTE* bytes);
float ReadBigEndianFloat(const BYTE* bytes);

// A statement over the archive tables with its bound row buffers.
class CArchiveQuery
{
public:
    enum class Shape
    {
        Values,  // time, identifier, value, validity
        Stations // time, identifier, station
    };
    CArchiveQuery(CReportDatabase& database, const ArchiveForms& forms, const ArchiveSettings& settings,
                  Shape shape);
    ~CArchiveQuery();
    CArchiveQuery(const CArchiveQuery&) = delete;
    CArchiveQuery& operator=(const CArchiveQuery&) = delete;

    HSTMT GetHandle() const;
    // Lock concurrency, read-only where the driver refuses it.
    void AskForLockConcurrency();

    // The row of the key at the latest time not after `start` (the start value statement).
    SQLRETURN ExecuteStart(const char* table, const ArchiveKey& key, DWORD start);
    // Rows from `from` on (to `to` inclusive unless open), in time order, of the keys (empty:
    // of every key; rows of unknown keys are the caller's to skip). Station rows are ordered
    // by time, station and identifier descending.
    void BeginRange(const char* table, const std::vector<ArchiveKey>& keys, DWORD from, DWORD to, BOOL open);
    // The next row of the range: SQL_SUCCESS with a row, SQL_NO_DATA at the end, else the failed
    // call's result (the statement's diagnostics tell more).
    SQLRETURN NextRangeRow(ArchiveRow& row);
    // The next row of the start statement: SQL_SUCCESS, SQL_NO_DATA or an error.
    SQLRETURN FetchRow(ArchiveRow& row, BOOL& converted);
    void Close();

    // Executes with one retry in read-only concurrency when the driver answers that the
    // concurrency is not supported ("S1C00", or "HYC00" of ODBC 3).
    SQLRETURN ExecuteWithRetry(const char* sql);

    static constexpr DWORD kWindowSeconds = 3600;
    // Longer identifier lists are not bound: the rows of every identifier are read and the
    // caller skips the unknown ones.
    static constexpr std::size_t kMaxBoundKeys = 400;

private:
    struct Buffers;
    void BindColumns();
    void BindKey(SQLUSMALLINT number, const ArchiveKey& key);
    void BindTime(SQLUSMALLINT number, DWORD seconds);
    BOOL Convert(ArchiveRow& row);
    SQLRETURN ExecuteWindow();

    CReportDatabase& m_database;
    ArchiveForms m_forms;
    ArchiveSettings m_settings;
    Shape m_shape;
    std::unique_ptr<CStatement> m_statement;
    std::unique_ptr<Buffers> m_buffers;
    // The range being read.
    CString m_table;
    std::vector<ArchiveKey> m_keys;
    LONGLONG m_windowStart = 0; // in the time form's own scale (local wall-clock for timestamps)
    LONGLONG m_rangeEnd = 0;
    BOOL m_open = FALSE;
    BOOL m_inWindow = FALSE;
    BOOL m_probed = FALSE;
    BOOL m_finished = FALSE;
};
