// The archive settings of a project: which store takes the archived data, which data are
// archived into which tables, the layout of those tables and how the archive writer batches,
// retries and keeps backups. The project document holds them and saves them with the project;
// the archive writer copies them at run start, so a change takes effect at the next run.
// The database password is not among them: it lives in the credentials file.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

// A list of table names that is copied with the settings.
class CArchiveTableNames : public CStringArray
{
public:
    CArchiveTableNames() = default;
    CArchiveTableNames(const CArchiveTableNames& other) : CStringArray() { Copy(other); }
    CArchiveTableNames& operator=(const CArchiveTableNames& other)
    {
        if (this != &other)
            Copy(other);
        return *this;
    }
};

struct ArchiveSettings
{
    // The stores.
    static constexpr DWORD kFileStore = 0;
    static constexpr DWORD kOdbcStore = 1;
    static constexpr DWORD kServerStore = 2;

    // Ranges that a stored value is brought into.
    static constexpr WORD kMinPerTransaction = 1;
    static constexpr WORD kMaxPerTransaction = 500;
    static constexpr WORD kMinRetryInterval = 30;
    static constexpr WORD kMaxRetryInterval = 3600;
    // A block list byte tells at most this many value tables apart.
    static constexpr int kMaxValueTables = 255;

    ArchiveSettings();

    // ---- connection
    DWORD ArchiveStore = kOdbcStore;
    CString DataSourceName;
    CString UserName;
    CString ArchiveFolder; // folder of the file store

    // ---- tables
    BOOL ArchiveValues = TRUE;
    BOOL ArchiveAsyncValues = FALSE;
    BOOL ArchiveEvents = FALSE;
    BOOL WideValueTables = FALSE;
    // Kept with the project and handed to the value table set-up, which does not act on it.
    BOOL ValueTableOption = FALSE;
    BOOL ArchiveTimeMarks = FALSE;
    BOOL TimeMarkOption = FALSE;
    BOOL SaveLastBlockTime = FALSE;
    LONG ComputerId = 0; // at least 0
    // The first entry is the value table; further entries count only with WideValueTables.
    CArchiveTableNames ValueTables;
    CString TimeMarkTable = "ARCHSYN";
    CString EventTable = "ARCHIV_S";
    CString AsyncValueTable = "ARCHASYN";

    // ---- table format
    DWORD KeyByName = 1;     // rows keyed by the variable's name (1) or number (0)
    DWORD TimestampTime = 1; // time columns as timestamps (1) or numbers (0)
    BOOL MillisecondTime = FALSE;
    BOOL BinaryRecords = FALSE;
    // Columns of the value, time-mark and asynchronous tables.
    CString ValueColumns[5] = {"TIME", "ID_PARAM", "VALUE", "VALIDITY", "ID_STATION"};
    // Columns of the event table.
    CString EventColumns[7] = {"TIME",   "ID_TAG_ID_EVENT", "TEXT",     "TYPE",
                               "STATUS", "ID_COMPUTER",     "TIME_RISE"};
    // Stored behind the event columns; nothing reads it.
    DWORD EventColumnWord = 0;

    // ---- writer set-up
    WORD ValuesPerTransaction = 60;
    WORD AsyncValuesPerTransaction = 60;
    WORD RetryInterval = 60; // seconds
    BOOL BackupValues = FALSE;
    BOOL BackupAsyncValues = FALSE;
    BOOL BackupEvents = FALSE;

    // Brings every value into its range: a number outside it takes the nearest end, an empty
    // value table list gets "ARCHIVE", a list longer than 255 keeps its first 255 names.
    // Returns TRUE when something was changed.
    BOOL Clamp();

    // The number of value tables in use: 1 unless WideValueTables, then the list's size.
    int GetValueTableCount() const;
};
