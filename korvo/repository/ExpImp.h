// CExpImp: one export or import of the station tree or of the event definitions through a
// table of any data source. It opens the data source (the dialog may have opened it already),
// checks every result with its step's label into the program log, lists the data source's
// tables, and writes or reads the table. Every value goes as a bound parameter; the table name
// must be a plain identifier. An export runs in one transaction where the data source has
// them, so that a failure leaves the data source as it was; an import builds its objects apart
// and hands them over only when the whole table has been read.
#pragma once

#include "korvo/repository/detail/ExpImpTables.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/db/Database.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CDbs;
class CErrorMessage;
class CPMakerConf;
class CServerList;
class CStation;
class SysDescription;
class CStatement;
class ExpImpRow;

// What an export shows while it writes rows: started with the number of source items,
// advanced once per item written, ended on every way out.
class ExpImpProgress
{
public:
    virtual ~ExpImpProgress() = default;
    virtual void Begin(int count) = 0;
    virtual void Step() = 0;
    virtual void End() = 0;
};

class CExpImp : public CDatabase
{
public:
    // kind 'T' or 'E'; direction 0 export, other values import; the source option tells a
    // station tree export from a tree (0) or a list (other values).
    CExpImp(char kind, int direction, int sourceOption);
    ~CExpImp() override;

    // Opens the data source named by the connect text (emptied first when prompting); the
    // failure is shown only when prompting.
    BOOL OpenDataSource(BOOL prompt);
    // OpenDataSource, then the connection's connect string (less "ODBC;") is the connect text.
    BOOL Connect(BOOL prompt);
    // The connect text after an open: the connection's completed string, unless that names
    // neither a data source nor a driver (a file opened through its driver comes back as
    // "DSN=;Database=..."), which would not open again: then the text that opened it.
    static CString ReopenableConnect(const CString& completed, const CString& opened);
    void RefreshConnect();
    void Close() override;

    // The result of one call: success and no data TRUE silently; with information logged and
    // TRUE; an error logged and FALSE; an invalid handle logged and FALSE; others FALSE.
    BOOL CheckResult(SQLRETURN result, HSTMT statement, const char* label, const char* extra = nullptr);
    // Appends the names of the data source's tables.
    BOOL GetTable(CStringArray& tables);

    // Writes the source into a new table: the event definitions in order (kind 'E'), or the
    // stations, data blocks and variables in order (kind 'T'), each writing its rows; objects of
    // other kinds are skipped.
    BOOL Export(const CObArray& source);
    // Reads the table and appends what it holds to the list: event definitions (kind 'E'), or
    // stations after the list's first element (kind 'T'). Nothing is appended when it fails.
    BOOL Import(CObArray& list);

    char m_kind;
    int m_direction;
    int m_sourceOption;
    BOOL m_dropFirst = FALSE;
    BOOL m_strictPlacement = FALSE;
    CString m_connect;
    CString m_table;
    CString m_error;
    WORD m_version = 0;
    // The program's configured communication servers: where a station's description comes
    // from when the table holds none of that name (not owned; none: only the table's).
    const CServerList* m_configuredServers = nullptr;
    // Where an export shows its progress (not owned; none: the program's progress dialog).
    ExpImpProgress* m_progress = nullptr;

private:
    BOOL Prologue();
    BOOL CheckTableName();
    BOOL ExportRows(CStatement& statement, const CObArray& source, ExpImpProgress& progress);
    // The rows of one station (one per connection variant, level 0), data block (1) or
    // variable (2).
    BOOL SaveIt(CObject& object, int level, std::vector<ExpImpRow>& rows);
    static void VariableColumns(const CPMakerConf& variable, ExpImpRow& row);
    BOOL ImportEvents(CStatement& statement, CObArray& events);
    BOOL ImportStations(CObArray& list);
    // The steps of a station import: the table's server descriptions, their connection
    // variants, the stations, the data blocks.
    using ImportedDescriptions = std::map<std::string, std::unique_ptr<SysDescription>>;
    BOOL ImportDescriptions(ImportedDescriptions& descriptions);
    BOOL ImportVariants(ImportedDescriptions& descriptions);
    BOOL ImportStationRows(const ImportedDescriptions& descriptions, std::vector<CStation*>& stations,
                           std::vector<std::unique_ptr<CStation>>& built, CStation*& currentStation);
    BOOL ImportBlocks(const std::vector<CStation*>& stations, CStation*& currentStation, CDbs*& currentBlock);
    // The last step: the variables, each placed into a data block of the imported stations.
    BOOL ImportVariables(std::vector<CStation*>& stations, CDbs*& currentBlock);
    // A row's failure with its message: the reason and where.
    BOOL Refuse(const CString& message, int row);
    // The refusal's text for a number that does not fit its field: the column and the table.
    CString BadNumber(const char* column) const;
    BOOL ReadColumns(CStringArray& columns);
};
