// The project database with the 100,000-variable project of bench/korvo_project, on SQLite (a
// file in /dev/shm, or in KORVO_BENCH_DIR) and on PostgreSQL (KORVO_PG_CONN, a schema of its own;
// skipped without it):
//   BM_SaveNewVersion    the whole project saved and stored as a new version (one transaction);
//   BM_OpenAllLocks      a stored version opened with every lock and read into a fresh document.
// The peers, measured in the same run over the same rows of the same tables (copies of them):
//   BM_PeerInsertRows    one prepared INSERT per table, the rows of the working version bound
//                        as parameter arrays, in one transaction;
//   BM_PeerReadVersion   per table an INSERT ... SELECT of a version's rows (what the database
//                        does to open a version) and a SELECT that fetches them all.
// Every iteration is one whole save or open; items_per_second counts variables.
#include "bench/korvo_project/LargeProject.h"

#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/repository/ConfSchema.h"
#include "korvo/screens/ScreenClasses.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/ConnectString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace korvo::bench;

// Handed to LoadProject when a stored version is read back; the saves in this benchmark pass no
// such number.
constexpr int kFormatVersion = 337;
// The upper limit of rows bound to one SQLExecute. A table of 2,500 rows goes out as three
// executions of 1000, 1000 and 500 rows.
constexpr SQLULEN kRowsPerExecution = 1000;

// Builds the table of pointers that both SaveProject and LoadProject work through, so saving and
// loading use the same mapping of lists. Nothing is copied: the result points into c, which has to
// outlive it.
ConfProjectData DatabaseLists(CProjectContent& c)
{
    ConfProjectData data;
    data.stations = &c.m_stations;
    data.deletedTags = &c.m_removedVariables;
    data.events = &c.m_events;
    // The lists of deleted objects have names that don't tell their role, and their numbering
    // crosses over: m_dbObjects1 goes with events and m_dbObjects2 with pages, while m_namedList2
    // goes with scripts and m_namedList1 with groups.
    data.deletedEvents = &c.m_dbObjects1;
    data.pages = &c.m_pages;
    data.deletedPages = &c.m_dbObjects2;
    data.scripts = &c.m_registryM;
    data.deletedScripts = &c.m_namedList2;
    data.groups = &c.m_registryG;
    data.deletedGroups = &c.m_namedList1;
    data.applications = &c.m_appAssignments;
    data.entries = &c.m_objectAssignments;
    data.sounds = &c.m_alarmTexts;
    data.archive = &c.m_archive;
    data.scriptOptions = &c.m_scriptOptions;
    // The script and group registries are the very lists already given as data.scripts and
    // data.groups, so the gateway reaches the same object by two paths.
    data.registries.tags = &c.m_registryT;
    data.registries.events = &c.m_registryE;
    data.registries.scripts = &c.m_registryM;
    data.registries.screens = &c.m_registryS;
    data.registries.groups = &c.m_registryG;
    return data;
}

// One column of a table's rows, kept as the peer binds it.
struct Column
{
    std::string name;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLULEN size = 0;
    // The four vectors run in parallel, with one element per row in each. Only the one that fits
    // cType carries the value; the others hold 0 or an empty string, so that row r is index r
    // everywhere.
    std::vector<long long> numbers;
    std::vector<double> reals;
    std::vector<std::string> texts;
    // The ODBC length or indicator of each row: SQL_NULL_DATA for a null, the byte count for text
    // and binary, and 0 for numbers, whose size follows from the C type. The array is bound to the
    // INSERT as it stands.
    std::vector<SQLLEN> lengths;
};

// The rows of one table, filled once by ReadRows and only read by the benchmarks afterwards. The
// order of columns is that of SELECT *, so index c is ODBC column c + 1.
struct TableRows
{
    std::string name;
    std::vector<Column> columns;
    SQLULEN rows = 0;
};

// One database: the project in it, the peers' copies of its tables and the rows they insert.
struct Database
{
    ConfDialect dialect = ConfDialect::SQLite;
    // Empty while the database is usable. Prepare leaves its failure here for good, so that later
    // benchmarks of the dialect are skipped too; the peers clear what they put here once they have
    // reported it.
    std::string error;
    // Set for PostgreSQL only. An empty name means that there is no schema to create, select or
    // drop.
    std::string schema;
    std::string adminConnect;
    // The connection for the schema, the peers' tables and the peers' own statements. The gateway
    // does its work through a separate DSN connection string.
    CDatabase admin;
    std::unique_ptr<CKorvolibDoc> doc;
    std::unique_ptr<CConfDatabase> gateway;
    std::vector<TableRows> tables;
    // The id the gateway holds after the first save. The peers' WHERE clauses and the opening of a
    // version both depend on it.
    WORD projectId = 0;
};

void Execute(CDatabase& db, const std::string& sql)
{
    db.ExecuteSQL(sql.c_str());
}

// Turns an ODBC result into true or false and, on failure, writes the first diagnostic record to
// error. A success leaves error untouched, so an earlier failure survives later calls that
// succeed.
bool Check(SQLRETURN result, SQLHSTMT statement, std::string& error, const std::string& what)
{
    // SQL_NO_DATA counts as success because ODBC 3 returns it for a searched INSERT, UPDATE or
    // DELETE that touches no rows, as when a table has nothing in the version being copied.
    if (SQL_SUCCEEDED(result) || result == SQL_NO_DATA)
        return true;
    SQLCHAR state[6] = {}, text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(SQL_HANDLE_STMT, statement, 1, state, &native, text, sizeof text, &length);
    error = what + ": " + reinterpret_cast<const char*>(text);
    return false;
}

// The rows of the working version of a table, read column by column as the peer binds them.
bool ReadRows(Database& db, TableRows& table)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, db.admin.m_hdbc, &statement);
    // Version 0 holds the working rows. Stored versions have other numbers, and BM_PeerReadVersion
    // reads number 1.
    const std::string sql = "SELECT * FROM " + table.name + " WHERE id_project=" + std::to_string(db.projectId) +
                            " AND id_version=0";
    bool ok = Check(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
                    statement, db.error, sql);
    SQLSMALLINT count = 0;
    SQLNumResultCols(statement, &count);
    for (SQLSMALLINT c = 1; ok && c <= count; ++c)
    {
        Column column;
        SQLCHAR name[128] = {};
        SQLSMALLINT nameLength = 0, digits = 0, nullable = 0;
        SQLDescribeCol(statement, static_cast<SQLUSMALLINT>(c), name, sizeof name, &nameLength, &column.sqlType,
                       &column.size, &digits, &nullable);
        column.name = reinterpret_cast<const char*>(name);
        // Reduces the column types to four C types, which later decide the vector, the buffer and
        // the parameter type used in binding. Types not listed, such as dates, travel as text.
        switch (column.sqlType)
        {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIGINT:
            column.cType = SQL_C_SBIGINT;
            break;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            column.cType = SQL_C_DOUBLE;
            break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            column.cType = SQL_C_BINARY;
            break;
        default:
            column.cType = SQL_C_CHAR;
        }
        table.columns.push_back(std::move(column));
    }
    while (ok && SQL_SUCCEEDED(SQLFetch(statement)))
    {
        for (std::size_t c = 0; c < table.columns.size(); ++c)
        {
            Column& column = table.columns[c];
            // ODBC numbers columns from 1. Reading them in ascending order matters, since many
            // drivers let SQLGetData move only forward within a row.
            const auto number = static_cast<SQLUSMALLINT>(c + 1);
            SQLLEN indicator = 0;
            long long whole = 0;
            double real = 0;
            std::string text;
            if (column.cType == SQL_C_SBIGINT)
                SQLGetData(statement, number, SQL_C_SBIGINT, &whole, 0, &indicator);
            else if (column.cType == SQL_C_DOUBLE)
                SQLGetData(statement, number, SQL_C_DOUBLE, &real, 0, &indicator);
            else
            {
                std::vector<char> buffer(65536);
                SQLGetData(statement, number, column.cType, buffer.data(), static_cast<SQLLEN>(buffer.size()),
                           &indicator);
                // The indicator is the full length of the value and may exceed the buffer, so the
                // minimum keeps assign inside it. A null has a negative indicator and an empty
                // value has 0; both leave text empty and are told apart by lengths.
                if (indicator > 0)
                    text.assign(buffer.data(), static_cast<std::size_t>(
                                                   std::min<SQLLEN>(indicator, static_cast<SQLLEN>(buffer.size()))));
            }
            // All four vectors grow on each row, whatever the type of the column. Skipping one
            // would shift its later rows against the others and break the offsets used for
            // batches.
            column.numbers.push_back(whole);
            column.reals.push_back(real);
            column.texts.push_back(text);
            column.lengths.push_back(indicator == SQL_NULL_DATA ? SQL_NULL_DATA
                                     : column.cType == SQL_C_CHAR || column.cType == SQL_C_BINARY
                                         ? static_cast<SQLLEN>(text.size())
                                         : 0);
        }
        ++table.rows;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return ok;
}

// Removes the schema with everything in it over a connection of its own. Exceptions end here
// because this runs from an exit handler, where one that escaped would terminate the process.
void DropSchema(Database& db)
{
    if (db.schema.empty())
        return;
    try
    {
        CDatabase drop;
        drop.OpenEx(db.adminConnect.c_str(), CDatabase::noOdbcDialog);
        Execute(drop, "DROP SCHEMA " + db.schema + " CASCADE");
    }
    catch (const CDBException&)
    {
    }
}

// Appends a data source to the ini file and points ODBCINI at it, so that the driver manager can
// resolve the DSN. This has to happen before anything connects by that name.
void WriteDsn(const std::string& dsn, const std::vector<std::pair<std::string, std::string>>& entries)
{
    const std::string ini = BenchFolder() + "/odbc.ini";
    ::setenv("ODBCINI", ini.c_str(), 1);
    std::string section = "[" + dsn + "]\n";
    for (const auto& [key, value] : entries)
        section += key + "=" + value + "\n";
    // Append mode keeps the section of the other dialect when both are prepared in one process.
    if (std::FILE* file = std::fopen(ini.c_str(), "a"))
    {
        std::fputs(section.c_str(), file);
        std::fclose(file);
    }
}

// The database of the dialect, made with the project saved as a new project on first use.
Database& Prepare(ConfDialect dialect)
{
    static std::map<ConfDialect, std::unique_ptr<Database>> databases;
    auto& slot = databases[dialect];
    // A slot that exists is returned even if its preparation failed, so a missing server or a
    // failed save is not tried again for each benchmark.
    if (slot)
        return *slot;
    slot = std::make_unique<Database>();
    Database& db = *slot;
    db.dialect = dialect;
    RegisterScreenClasses();
    // The seam receives a pointer to this object. Being static, it stays valid for the saves and
    // loads that run long after Prepare has returned.
    static CProjectFiles files;
    CSeam<ProjectCompanionFiles>::Install(&files);
    // Answers each message box with IDOK at once, so that a benchmark can't stand waiting for a
    // user.
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });

    const std::string dsn = std::string("KorvoRepositoryBench") + (dialect == ConfDialect::SQLite ? "Lite" : "Pg");
    std::string connect;
    if (dialect == ConfDialect::SQLite)
    {
        const char* dir = std::getenv("KORVO_BENCH_DIR");
        // An empty variable counts as unset. The process id in the name keeps runs at the same
        // time out of each other's folder.
        const std::string folder = std::string(dir && *dir ? dir : "/dev/shm") + "/korvo-repository-" +
                                   std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        static struct Remover
        {
            std::string folder;
            ~Remover()
            {
                // The overload with an error code reports a failure without throwing, which
                // matters in a destructor that runs at exit.
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        } remover{folder};
        const std::string file = folder + "/conf.db";
        db.adminConnect = "Driver=SQLite3;Database=" + file + ";Timeout=30000;";
        WriteDsn(dsn, {{"Driver", "SQLite3"}, {"Database", file}, {"Timeout", "30000"}, {"JournalMode", "WAL"}});
        connect = "DSN=" + dsn + ";UID=;PWD=;";
    }
    else
    {
        const char* pg = std::getenv("KORVO_PG_CONN");
        if (!pg || !*pg)
        {
            db.error = "KORVO_PG_CONN is not set: no PostgreSQL server";
            return db;
        }
        auto entries = korvo::test::ParseConnectString(pg);
        db.schema = "korvo_repository_bench_" + std::to_string(::getpid());
        db.adminConnect = pg;
        // ConnSettings is sent by the driver on connecting, so sessions opened through the DSN
        // land in the benchmark's schema. The admin connection does not use the DSN and sets its
        // search_path itself further down.
        WriteDsn(dsn, {{"Driver", entries["driver"]},
                       {"Servername", entries["server"]},
                       {"Port", entries["port"]},
                       {"Database", entries["database"]},
                       {"ConnSettings", "SET search_path TO " + db.schema}});
        connect = "DSN=" + dsn + ";UID=" + entries["uid"] + ";PWD=" + entries["pwd"] + ";";
    }
    try
    {
        db.admin.OpenEx(db.adminConnect.c_str(), CDatabase::noOdbcDialog);
        if (!db.schema.empty())
        {
            Execute(db.admin, "CREATE SCHEMA " + db.schema);
            // Registered only once CREATE SCHEMA has succeeded. The map was constructed before
            // this call, and exit work runs in reverse order, so the databases still exist when
            // the handler walks them.
            std::atexit([] {
                for (auto& [dialect, database] : databases)
                    if (database)
                        DropSchema(*database);
            });
            Execute(db.admin, "SET search_path TO " + db.schema);
        }
        // The tables are created after search_path is set; on PostgreSQL unqualified names would
        // otherwise go to the default schema.
        CreateConfSchema(db.admin, dialect);
    }
    catch (const CDBException& e)
    {
        db.error = "cannot make the database: " + std::string(e.m_strError.Str());
        return db;
    }

    db.doc = std::make_unique<CKorvolibDoc>();
    FillLargeProject(*db.doc);
    db.doc->SyncTypeObjects();
    ConfCachedConnect() = connect.c_str();
    db.gateway = std::make_unique<CConfDatabase>();
    // With an assignment on each side of the construction, the cached string is this dialect's DSN
    // afterwards, whatever the constructor did with it.
    ConfCachedConnect() = connect.c_str();
    db.gateway->createProject = TRUE;
    db.gateway->newProjectName = "Large";
    ConfProjectData data = DatabaseLists(db.doc->Content());
    // SaveProject returns 0 on success and otherwise a message number, which becomes part of the
    // error text. This first save is not timed.
    if (const UINT failed = db.gateway->SaveProject(data))
    {
        db.error = "the project was not saved: message " + std::to_string(failed);
        return db;
    }
    db.projectId = db.gateway->projectId;

    // The peers' copies of the tables, and the rows of the working version they insert.
    try
    {
        for (const std::string& name : ConfVersionedTables())
        {
            // The condition 1=0 matches no row, so only the columns are taken over. CREATE TABLE
            // AS carries no keys or indexes across either, so the peers' inserts have none to
            // maintain.
            Execute(db.admin, "CREATE TABLE PEER_" + name + " AS SELECT * FROM " + name + " WHERE 1=0");
            TableRows table;
            table.name = name;
            // ReadRows has already put the reason into db.error, which is what Ready looks at.
            if (!ReadRows(db, table))
                return db;
            db.tables.push_back(std::move(table));
        }
    }
    catch (const CDBException& e)
    {
        db.error = "cannot make the peers' tables: " + std::string(e.m_strError.Str());
    }
    return db;
}

// Gives a benchmark its prepared database, or marks the run as skipped and returns null, in which
// case the caller must return without entering its loop. The first call for a dialect bears the
// whole cost of Prepare, outside the timed loop.
Database* Ready(benchmark::State& state, ConfDialect dialect)
{
    Database& db = Prepare(dialect);
    if (!db.error.empty())
    {
        state.SkipWithError(db.error.c_str());
        return nullptr;
    }
    return &db;
}

// Items are variables times iterations, while the rows counter is the size of one working version
// and does not grow with the iterations.
void Count(benchmark::State& state, const Database& db)
{
    state.SetItemsProcessed(state.iterations() * kVariables);
    SQLULEN rows = 0;
    for (const TableRows& table : db.tables)
        rows += table.rows;
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_SaveNewVersion(benchmark::State& state, ConfDialect dialect)
{
    Database* db = Ready(state, dialect);
    if (!db)
        return;
    for (auto _ : state)
    {
        // Requested anew before each save, as the gateway is shared between the benchmarks of the
        // dialect and keeps its state from one call to the next.
        db->gateway->newVersion = TRUE;
        ConfProjectData data = DatabaseLists(db->doc->Content());
        if (const UINT failed = db->gateway->SaveProject(data))
        {
            state.SkipWithError(("the save failed: message " + std::to_string(failed)).c_str());
            return;
        }
    }
    Count(state, *db);
}

// Times SetVersion(TRUE) and LoadProject together. Closing the previous version, preparing an
// empty content and destroying the loaded one happen while the clock is stopped.
void BM_OpenAllLocks(benchmark::State& state, ConfDialect dialect)
{
    Database* db = Ready(state, dialect);
    if (!db)
        return;
    CConfDatabase& gateway = *db->gateway;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The close comes before the ids and rights are overwritten, so it still works with those
        // of the previous opening. closeWork is raised for this one call only.
        gateway.closeWork = TRUE;
        gateway.SetVersion(FALSE);
        gateway.closeWork = FALSE;
        auto content = std::make_unique<CProjectContent>();
        CProjectContent::DeleteObjects(content->m_pagePositions);
        gateway.projectId = gateway.writeProjectId = db->projectId;
        // Version 1 must already be stored. BM_SaveNewVersion is registered ahead of this
        // benchmark and so runs before it.
        gateway.versionId = 1;
        gateway.rights = CConfDatabase::kRightAll;
        gateway.lockedByOthers = FALSE;
        state.ResumeTiming();

        if (!gateway.SetVersion(TRUE))
        {
            state.SkipWithError("the version was not opened");
            return;
        }
        ConfProjectData data = DatabaseLists(*content);
        // The load takes one list more than the save. It is local to the iteration and outlives
        // the LoadProject call that receives its address.
        CStringArray bitmaps;
        data.bitmaps = &bitmaps;
        if (const UINT failed = gateway.LoadProject(data, kFormatVersion))
        {
            state.SkipWithError(("the load failed: message " + std::to_string(failed)).c_str());
            return;
        }

        state.PauseTiming();
        // Freeing a project of this size takes time of its own, so it is kept out of the
        // measurement.
        content.reset();
        state.ResumeTiming();
    }
    Count(state, *db);
}

// Sends the rows held in memory with column-wise parameter arrays. Building the cells, preparing
// the statements and committing are all inside the timed part; emptying the tables is not.
void BM_PeerInsertRows(benchmark::State& state, ConfDialect dialect)
{
    Database* db = Ready(state, dialect);
    if (!db)
        return;
    const SQLHDBC connection = db->admin.m_hdbc;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Both peers fill the same PEER_ tables, so each iteration starts by emptying them. This
        // runs in autocommit mode, before the measured transaction begins.
        for (const TableRows& table : db->tables)
            Execute(db->admin, "DELETE FROM PEER_" + table.name);
        state.ResumeTiming();

        SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        for (const TableRows& table : db->tables)
        {
            if (table.rows == 0)
                continue;
            SQLHSTMT statement = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
            std::string names, marks;
            for (const Column& column : table.columns)
            {
                names += (names.empty() ? "" : ",") + column.name;
                marks += marks.empty() ? "?" : ",?";
            }
            const std::string sql = "INSERT INTO PEER_" + table.name + "(" + names + ") VALUES (" + marks + ")";
            SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
            // Text and binary columns as fixed-width cells of the widest value.
            std::vector<std::vector<char>> buffers(table.columns.size());
            std::vector<SQLLEN> widths(table.columns.size(), 0);
            for (std::size_t c = 0; c < table.columns.size(); ++c)
            {
                const Column& column = table.columns[c];
                if (column.cType != SQL_C_CHAR && column.cType != SQL_C_BINARY)
                    continue;
                // The width is the longest value plus one byte, and at least 1 even if all values
                // are empty. With a longest text of 11 bytes each cell has 12, and row r starts at
                // byte 12 * r.
                std::size_t width = 1;
                for (const std::string& text : column.texts)
                    width = std::max(width, text.size() + 1);
                widths[c] = static_cast<SQLLEN>(width);
                buffers[c].assign(width * table.rows, '\0');
                for (SQLULEN r = 0; r < table.rows; ++r)
                    std::memcpy(buffers[c].data() + r * width, column.texts[r].data(), column.texts[r].size());
            }
            // Declared outside the loop because the driver writes to this address during
            // SQLExecute.
            SQLULEN processed = 0;
            for (SQLULEN first = 0; first < table.rows; first += kRowsPerExecution)
            {
                // The last batch may be shorter. PARAMSET_SIZE must follow it, or the driver would
                // read past the end of the arrays.
                const SQLULEN count = std::min(kRowsPerExecution, table.rows - first);
                SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(count), 0);
                SQLSetStmtAttr(statement, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
                for (std::size_t c = 0; c < table.columns.size(); ++c)
                {
                    const Column& column = table.columns[c];
                    // Binding is repeated for each batch since the addresses move by first rows.
                    // With cells of 12 bytes, the second batch starts 12,000 bytes into the
                    // buffer. The const_casts serve the ODBC signature; input parameters are only
                    // read.
                    auto* lengths = const_cast<SQLLEN*>(column.lengths.data() + first);
                    const auto number = static_cast<SQLUSMALLINT>(c + 1);
                    if (column.cType == SQL_C_SBIGINT)
                        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                         const_cast<long long*>(column.numbers.data() + first), 0, lengths);
                    else if (column.cType == SQL_C_DOUBLE)
                        SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                         const_cast<double*>(column.reals.data() + first), 0, lengths);
                    else
                        SQLBindParameter(statement, number, SQL_PARAM_INPUT, column.cType,
                                         column.cType == SQL_C_BINARY ? SQL_VARBINARY : SQL_VARCHAR,
                                         static_cast<SQLULEN>(widths[c]), 0,
                                         buffers[c].data() + first * static_cast<SQLULEN>(widths[c]), widths[c],
                                         lengths);
                }
                if (!Check(SQLExecute(statement), statement, db->error, sql))
                {
                    // The rollback has to precede the switch back to autocommit, because ODBC
                    // commits an open transaction when autocommit is turned on. The mode is
                    // restored because later benchmarks use the same connection.
                    SQLEndTran(SQL_HANDLE_DBC, connection, SQL_ROLLBACK);
                    SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                                      0);
                    SQLFreeHandle(SQL_HANDLE_STMT, statement);
                    state.SkipWithError(db->error.c_str());
                    // SkipWithError has taken the message by now. Clearing it keeps the prepared
                    // database usable for the benchmarks that follow.
                    db->error.clear();
                    return;
                }
            }
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
        }
        SQLEndTran(SQL_HANDLE_DBC, connection, SQL_COMMIT);
        SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    Count(state, *db);
}

// Copies and then fetches version 1 table by table in a single transaction. Fetched values are
// overwritten in one shared buffer, so the cost is that of the database and the driver, without
// building any objects.
void BM_PeerReadVersion(benchmark::State& state, ConfDialect dialect)
{
    Database* db = Ready(state, dialect);
    if (!db)
        return;
    const SQLHDBC connection = db->admin.m_hdbc;
    const std::string where = " WHERE id_project=" + std::to_string(db->projectId) + " AND id_version=1";
    std::vector<char> buffer(65536);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (const TableRows& table : db->tables)
            Execute(db->admin, "DELETE FROM PEER_" + table.name);
        state.ResumeTiming();

        SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        for (const TableRows& table : db->tables)
        {
            SQLHSTMT statement = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
            const std::string copy = "INSERT INTO PEER_" + table.name + " SELECT * FROM " + table.name + where;
            Check(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(copy.c_str())), SQL_NTS),
                  statement, db->error, copy);
            // Closes the cursor state but keeps the handle, which the SELECT then reuses.
            SQLFreeStmt(statement, SQL_CLOSE);
            const std::string select = "SELECT * FROM " + table.name + where;
            Check(SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(select.c_str())), SQL_NTS),
                  statement, db->error, select);
            while (SQL_SUCCEEDED(SQLFetch(statement)))
            {
                for (std::size_t c = 0; c < table.columns.size(); ++c)
                {
                    SQLLEN indicator = 0;
                    const auto number = static_cast<SQLUSMALLINT>(c + 1);
                    const SQLSMALLINT cType = table.columns[c].cType;
                    // The C type is the one ReadRows chose, so both peers treat a column alike.
                    // For fixed-size types the driver ignores the buffer length, hence the 0.
                    if (cType == SQL_C_SBIGINT || cType == SQL_C_DOUBLE)
                        SQLGetData(statement, number, cType, buffer.data(), 0, &indicator);
                    else
                        SQLGetData(statement, number, cType, buffer.data(), static_cast<SQLLEN>(buffer.size()),
                                   &indicator);
                    benchmark::DoNotOptimize(indicator);
                }
            }
            SQLFreeHandle(SQL_HANDLE_STMT, statement);
        }
        SQLEndTran(SQL_HANDLE_DBC, connection, SQL_COMMIT);
        SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        // Errors are looked at once per iteration, after the commit. If several statements failed,
        // the message is that of the last one.
        if (!db->error.empty())
        {
            state.SkipWithError(db->error.c_str());
            db->error.clear();
            return;
        }
    }
    Count(state, *db);
}

// Registers a function once for each dialect, with names such as BM_SaveNewVersion/SQLite. One
// iteration is one complete run over the project, and real time is used because a PostgreSQL
// server works in another process, whose CPU time would not be counted.
void Register(const char* name, void (*function)(benchmark::State&, ConfDialect))
{
    for (const auto& [dialect, label] :
         {std::pair{ConfDialect::SQLite, "SQLite"}, std::pair{ConfDialect::PostgreSQL, "PostgreSQL"}})
        benchmark::RegisterBenchmark((std::string(name) + "/" + label).c_str(), function, dialect)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
}

// The initialiser runs before main, so the benchmarks are known when the library starts. They run
// in this order by default, which puts the save that stores a new version ahead of the two that
// read version 1.
const bool registered = [] {
    Register("BM_SaveNewVersion", BM_SaveNewVersion);
    Register("BM_PeerInsertRows", BM_PeerInsertRows);
    Register("BM_OpenAllLocks", BM_OpenAllLocks);
    Register("BM_PeerReadVersion", BM_PeerReadVersion);
    return true;
}();
} // namespace

BENCHMARK_MAIN();
