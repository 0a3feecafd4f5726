// CKorvoDatabase: the archive store that writes into the tables of an ODBC data source, or of
// the embedded SQLite database beside the day files when the settings name none. Connecting
// probes the driver, looks for the archive tables, describes their columns (any order, any
// letter case) and derives the statement texts; writing turns transactions into rows.
//
// Archive tables by kind: 0 events (EventTable), 1 values (the first name of ValueTables, or
// every name under WideValueTables), 2 time marks (TimeMarkTable), 3 asynchronous values
// (AsyncValueTable). Each column has a fixed role position whatever its place in the table:
// values and asynchronous values TIME, ID_PARAM, VALUE, VALIDITY; time marks TIME, ID_PARAM,
// ID_STATION; events TIME, ID_TAG_ID_EVENT, TEXT, TYPE, STATUS, ID_COMPUTER, TIME_RISE.
//
// Table and column names from the settings, and variable names of wide tables, are put into
// SQL unquoted and must pass the SQL identifier rule; values are always bound parameters.
// Each transaction is one database transaction written with parameter arrays through
// statements prepared once per connection; one that meets a row already there is rolled back
// and written again row by row, counting such rows as written.
#pragma once

#include "korvo/archive/KorDatabase.h"
#include "korvo/archive/KorvoFieldInfo.h"
#include "korvo/archive/detail/ArchiveConnection.h"
#include "korvo/model/ArchiveSettings.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CKorvoDatabase : public CKorDatabase
{
    DECLARE_DYNAMIC(CKorvoDatabase)
public:
    enum TableKind
    {
        kEventKind = 0,
        kValueKind = 1,
        kTimeMarkKind = 2,
        kAsyncKind = 3,
        kTableKindCount = 4
    };

    // The upsert procedures of asynchronous values, in the order the settings select them.
    enum Upsert
    {
        kUpsertH,   // BinaryRecords
        kUpsertDN,  // TimestampTime, KeyByName
        kUpsertDI,  // TimestampTime
        kUpsertXSN, // MillisecondTime, KeyByName
        kUpsertXSI, // MillisecondTime
        kUpsertSN,  // KeyByName
        kUpsertSI,  // otherwise
        kUpsertCount
    };
    static const char* const kUpsertNames[kUpsertCount];

    // The time type probe: what the data source offers for times.
    enum TimeType
    {
        kTimeIsDate = 0,
        kTimeIsTime = 1,
        kTimeIsNone = 3,
        kTimeIsTimestamp = 4
    };

    // Program log messages (language library).
    static constexpr UINT kConnectFailedId = 30401;
    static constexpr UINT kConnectedId = 30402;
    static constexpr UINT kTableMissingId = 30405;
    static constexpr UINT kValueSetUpFailedId = 30406;
    static constexpr UINT kTimeMarkSetUpFailedId = 30407;
    static constexpr UINT kAsyncSetUpFailedId = 30408;
    static constexpr UINT kUpsertMissingFirstId = 30409; // + Upsert
    static constexpr UINT kUpsertHNotWrittenId = 30416;
    static constexpr UINT kNothingEnabledId = 30485;
    static constexpr UINT kConnectingId = 30486;
    static constexpr UINT kEventSetUpFailedId = 30600;

    // Without main frame, log or writer: for trying a connection and for learning a data
    // source's type names (open it with Open, then GetTypeInfo).
    CKorvoDatabase();
    // The writer's store.
    explicit CKorvoDatabase(const ArchiveStoreLinks& links);
    ~CKorvoDatabase() override;

    // TRUE for success, success with information and no data.
    BOOL Check(RETCODE retCode) const override;
    // S_OK when connected and at least one enabled kind is set up. Logs why not otherwise.
    HRESULT Connect() override;
    // The data source's name, or the embedded database's file.
    CString GetStoreName() const override;
    // Drops the statements, closes the connection, deletes the column descriptors and clears
    // the set-up flags, so that the next connection probes and describes everything again.
    void Disconnect() override;
    BOOL WriteValues(CArchiveTransaction* transaction) override;
    BOOL WriteAsyncValues(CArchiveTransaction* transaction) override;
    BOOL WriteEvents(CArchiveTransaction* transaction) override;
    // Probes the driver and sets up every enabled kind not set up yet; FALSE only when at
    // least one kind is enabled and none is usable.
    BOOL CheckTables() override;
    // FALSE when at least one enabled table was looked for and none exists.
    BOOL HasAnyTable() override;
    // Takes the settings (the writer's copy) and sets up the tables.
    virtual BOOL PrepareStatements(CMainFrameState* frame);
    // Creates the kind's table (and for kinds 1 to 3 its index) from the set-up descriptors
    // unless it exists. The store calls it only for the embedded database.
    virtual BOOL CreateTable(int kind);

    // Fills the descriptor's database type and type information from the data source's type
    // information for `type`, following SMALLINT → INTEGER → NUMERIC → DECIMAL and
    // FLOAT → DOUBLE → REAL where the data source lacks a type; FALSE when none is found.
    BOOL GetTypeInfo(HSTMT statement, CKorvoFieldInfo* descriptor, SWORD type);
    // Whether the table or procedure exists where an unqualified name finds it; compared
    // exactly on a driver with case-sensitive identifiers, else without regard to case.
    BOOL TableExists(const char* name);
    BOOL ProcedureExists(const char* name);
    // Binds the column list's arrays as the statement's parameters, in position order, and
    // prepares the text on it.
    BOOL BindAndPrepare(HSTMT statement, const std::vector<std::unique_ptr<CKorvoFieldInfo>>& columns,
                        const char* text);

    // ---- Texts: "%s" stands for the table name.
    // The type text of a column for CREATE TABLE.
    static CString BuildTypeText(const CKorvoFieldInfo& column);
    static CString BuildCreateTableText(const std::vector<std::unique_ptr<CKorvoFieldInfo>>& columns);
    static CString BuildInsertText(const std::vector<std::unique_ptr<CKorvoFieldInfo>>& columns);
    static CString BuildIndexText(const std::vector<std::unique_ptr<CKorvoFieldInfo>>& columns);

    // ---- State, for the settings sheet, the configuration export and tests.
    const ArchiveSettings& GetArchiveSettings() const { return m_settings; }
    BOOL IsTablePresent(int kind) const { return m_kinds[kind].present; }
    BOOL IsSetUp(int kind) const { return m_kinds[kind].setUp; }
    const std::vector<std::unique_ptr<CKorvoFieldInfo>>& GetColumns(int kind) const
    {
        return m_kinds[kind].columns;
    }
    const CString& GetCreateText(int kind) const { return m_kinds[kind].createText; }
    const CString& GetInsertText(int kind) const { return m_kinds[kind].insertText; }
    const CString& GetIndexText() const { return m_indexText; }
    Upsert GetSelectedUpsert() const { return m_upsert; }
    BOOL IsUpsertPresent(Upsert upsert) const { return m_upsertPresent[upsert]; }
    int GetTimeType() const { return m_timeType; }
    SWORD GetCharacterType() const { return m_charType; }
    SQLUSMALLINT GetIdentifierCase() const { return m_identifierCase; }
    int GetOdbcMajorVersion() const { return m_odbcMajor; }
    // The statement of a wide value table as last prepared (empty before), and the update of
    // asynchronous values; "?" stands for each bound value.
    CString GetWideInsertText(int table) const;
    CString GetAsyncUpdateText() const;
    // The name the program log gives the database: the data source, or the embedded file.
    const CString& GetDatabaseDisplayName() const { return m_displayName; }

    // The data source's type information for one SQL type, as SQLGetTypeInfo gives it.
    struct TypeInfoRow
    {
        CString typeName;
        SWORD dataType = 0;
        CString precision;
        CString literalPrefix;
        CString literalSuffix;
        CString createParams;
        SWORD nullable = 0;
        SWORD searchable = 0;
    };

protected:
    // What Connect opens: the connect string of the settings' data source (or of the
    // embedded database) and the name the program log gives it.
    virtual ArchiveConnection BuildConnection(const ArchiveTimeouts& timeouts) const;
    // One row of the type information of `type` on the statement (closed before): the result
    // of the fetch (SQL_SUCCESS with a row, SQL_NO_DATA without one) or of the failing call.
    // A test stands in a data source with other types here.
    virtual SQLRETURN FetchTypeInfo(HSTMT statement, SWORD type, TypeInfoRow& row);

private:
    // One parameter array: the values of one column for up to `capacity` rows, and their
    // lengths or indicators.
    struct ColumnArray
    {
        SQLLEN elementSize = 0;
        std::vector<BYTE> values;
        std::vector<SQLLEN> lengths;
    };
    // What the store knows of one kind's table.
    struct KindTables
    {
        BOOL present = FALSE;
        BOOL setUp = FALSE;
        std::vector<std::unique_ptr<CKorvoFieldInfo>> columns; // by role position
        std::vector<int> roles;                                // the role of each position
        CString createText;
        CString insertText;
        // The prepared INSERT with its arrays, kept for the connection.
        HSTMT statement = SQL_NULL_HSTMT;
        BOOL prepared = FALSE;
        SQLULEN capacity = 0;
        std::vector<ColumnArray> arrays;
        std::vector<SQLUSMALLINT> rowStatus;
        SQLULEN processed = 0;
        // INSERTs of 2, 4, 8 ... rows in one statement, by the power of two, bound to the
        // first rows of the arrays; each made when first needed, freed with the arrays.
        std::vector<HSTMT> multiRow;
    };
    // A wide value table's prepared INSERT for one list of columns.
    struct WideStatement
    {
        std::vector<CString> columns; // the variables, in the order of their records
        std::vector<int> positions;   // the position in the group of each column's record
        CString text;
        HSTMT statement = SQL_NULL_HSTMT;
        SQL_TIMESTAMP_STRUCT timestamp{};
        double milliseconds = 0.0;
        LONG seconds = 0;
        std::vector<double> values;
        std::vector<SQLLEN> lengths;
    };
    // How a batch of rows ended.
    enum class Outcome
    {
        written,
        duplicate, // a row was already there: rolled back, to be written row by row
        failed
    };

    void LogLine(const char* text);
    void LogMessage(UINT id);
    void LogMessage(UINT id, const char* argument);
    HSTMT AllocateStatement();
    void FreeStatement(HSTMT& statement);
    // The rows of a catalog search (names in the third column) walked for the name; the
    // statement freed.
    BOOL CatalogHolds(HSTMT& statement, SQLRETURN rc, const char* name);
    void DropWriteStatements();
    void ReadDriverFacts();
    int ProbeTimeType();
    SWORD ProbeCharacterType();
    BOOL SetUpKind(int kind);
    // The table check's steps. A kind whose table was looked for is set up; the embedded
    // database makes a missing table itself, since nobody else would.
    BOOL SetUpLookedForKind(int kind);
    // Looks for a table; a missing one is said, unless the embedded database will make it.
    BOOL LookForTable(const CString& table, BOOL made);
    // A kind of one table (events, time marks, asynchronous values) looked for and set up.
    BOOL LookForKindTable(int kind);
    // Every value table looked for; the first set up unless the tables are wide.
    BOOL LookForValueTables();
    // The asynchronous values' upsert procedure chosen and looked for.
    void LookForUpsert();
    BOOL BuildMissingTableColumns(int kind);
    BOOL ReadExistingTableColumns(int kind, const CString& table);
    BOOL AcceptName(const char* name, BOOL table);
    CString TableName(int kind) const;
    CString FoldedName(const char* name) const;
    std::vector<CString> KindColumnNames(int kind) const;
    Upsert SelectUpsert() const;

    // Writing.
    BOOL PrepareInsert(int kind);
    void SizeArrays(int kind, SQLULEN capacity);
    BOOL WidenTextArray(int kind, std::size_t column, SQLLEN width);
    void FillValueRow(int kind, SQLULEN row, const BYTE* record, WORD type);
    void FillEventRow(SQLULEN row, const BYTE* entry);
    // Row by row (the second try of a batch), an error that is a row already there counts as
    // written and is logged; in a batch it ends the batch quietly as `duplicate`.
    Outcome Executed(SQLRETURN rc, HSTMT statement, BOOL rowByRow, const std::vector<SQLUSMALLINT>* rowStatus,
                     SQLULEN rows);
    Outcome ExecuteRows(int kind, SQLULEN rows, BOOL rowByRow);
    // The first `rows` rows of the arrays (a power of two, 2 or more) as one INSERT of many rows.
    Outcome ExecuteMultiRow(int kind, SQLULEN rows);
    HSTMT PrepareMultiRow(int kind, std::size_t power);
    void FreeMultiRow(KindTables& tables);
    BOOL BeginBatch();
    Outcome EndBatch(Outcome outcome);
    BOOL InsertRecords(const BYTE* records, DWORD count, int kind, WORD type);
    Outcome InsertRecordBatch(const BYTE* records, DWORD count, int kind, WORD type, BOOL rowByRow);
    BOOL InsertWideRows(const BYTE* records, DWORD count, WORD type, CByteArray& blockList);
    Outcome InsertWideBatch(const BYTE* records, DWORD count, WORD type, const CByteArray& blockList,
                            BOOL rowByRow);
    WideStatement* PrepareWide(int table, const BYTE* group, int members);
    Outcome WriteAsyncBatch(const BYTE* records, DWORD count, WORD type, BOOL rowByRow);
    Outcome WriteEventBatch(const BYTE* buffer, DWORD length, BOOL rowByRow);
    void Complete(CArchiveTransaction* transaction, ArchiveKind kind, BOOL written, BOOL setIndicator);

    ArchiveSettings m_settings;
    CMainFrameState* m_pFrame = nullptr;
    CString m_displayName;
    BOOL m_embedded = FALSE;
    BOOL m_initialised = FALSE;

    KindTables m_kinds[kTableKindCount];
    CString m_indexText;
    BOOL m_allValueTablesPresent = FALSE;
    Upsert m_upsert = kUpsertSI;
    BOOL m_upsertPresent[kUpsertCount] = {};

    // Driver facts.
    BOOL m_hasBindParameter = FALSE;
    BOOL m_hasParamArrays = FALSE;
    BOOL m_multiRowInsert = FALSE;
    SQLUSMALLINT m_sqlConformance = 0;
    SQLUSMALLINT m_apiConformance = 0;
    int m_odbcMajor = 0;
    SQLUSMALLINT m_identifierCase = 0;
    SQLUSMALLINT m_maxTableNameLength = 0;
    SQLUSMALLINT m_maxColumnNameLength = 0;
    int m_timeType = kTimeIsNone;
    SWORD m_charType = 0;
    CString m_searchEscape;

    BOOL m_inTransaction = FALSE;
    std::map<int, WideStatement> m_wide;
    // Table numbers of wide groups that the settings have no table for: said once each.
    std::set<int> m_unknownWideTables;
    // Wide-table variables whose names the identifier rule refused: said once each per run.
    std::set<std::string> m_refusedNames;
};
