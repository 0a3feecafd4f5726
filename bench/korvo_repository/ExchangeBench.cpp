// The station tree of the 100,000-variable project of bench/korvo_project exported into an
// exchange table and imported from it, on SQLite (a file in /dev/shm, or in KORVO_BENCH_DIR) and
// on PostgreSQL (KORVO_PG_CONN, a schema of its own; skipped without it):
//   BM_Export            the stations, blocks and variables in tree order written as a new table
//                        (drop, create and rows in one transaction);
//   BM_Import            the table read into a fresh station list (five queries, every row checked).
// The peers, measured in the same run over the same rows:
//   BM_PeerInsertRows    the table's rows, as texts, through one bare prepared INSERT with
//                        parameter arrays into a copy of the table, in one transaction (naming
//                        no columns, in the text SQLite's driver compiles once, as the export's);
//   BM_PeerSelectRows    one SELECT of every column of the table, each fetched as text, over a
//                        connection opened as the import opens its own (the rows handed
//                        over as they are fetched: PostgreSQL's through a cursor, SQLite's
//                        stepped);
//   BM_PeerWriteBytes    the same texts written to a file as plain bytes;
//   BM_PeerReadBytes     and read back.
// Every iteration is one whole export or import; items_per_second counts variables; the import
// reports its peak resident memory above the process's before it (import_MB; the heap's free
// memory given back first) beside the project's own (project_MB).
#include "bench/korvo_project/LargeProject.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/Root.h"
#include "korvo/model/ServerList.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/repository/ExpImp.h"
#include "korvo/screens/ScreenClasses.h"

#include "platform/db/CompiledOnce.h"
#include "platform/db/Database.h"
#include "platform/db/Odbc.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/ConnectString.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace korvo::bench;

constexpr SQLULEN kRowsPerExecution = 1000;
const char* const kTable = "KSFBENCH";

// A line of the process's status in MB ("VmRSS:", "VmHWM:").
double StatusMB(const char* key)
{
    double kilobytes = 0;
    if (std::FILE* file = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, file))
            if (std::strncmp(line, key, std::strlen(key)) == 0)
                kilobytes = std::atof(line + std::strlen(key));
        std::fclose(file);
    }
    return kilobytes / 1024.0;
}

// The peak resident memory starts again from the present. The heap's free memory goes back to
// the system first: what earlier work freed would otherwise hide what the import takes.
void ResetPeak()
{
    malloc_trim(0);
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", file);
        std::fclose(file);
    }
}

// An export shows nothing here.
struct NoProgress : ExpImpProgress
{
    void Begin(int) override {}
    void Step() override {}
    void End() override {}
};

struct Database
{
    std::string error;
    std::string schema;
    std::string adminConnect;
    std::string connect;
    CDatabase admin;
    CDatabase reader; // the peer's SELECT: opened as the import opens its connection
    std::unique_ptr<CKorvolibDoc> doc;
    CObArray objects; // the tree's objects in order
    CServerList servers;
    // The table's rows: per column its texts and lengths (SQL_NULL_DATA for NULL).
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> texts;
    std::vector<std::vector<SQLLEN>> lengths;
    SQLULEN rows = 0;
    std::string bytes;
    std::string bytesFile;
    double projectMB = 0;
};

void DropSchema(Database& db)
{
    if (db.schema.empty())
        return;
    try
    {
        CDatabase drop;
        drop.OpenEx(db.adminConnect.c_str(), CDatabase::noOdbcDialog);
        drop.ExecuteSQL(("DROP SCHEMA " + db.schema + " CASCADE").c_str());
    }
    catch (const CDBException&)
    {}
}

void WriteDsn(const std::string& dsn, const std::vector<std::pair<std::string, std::string>>& entries)
{
    const std::string ini = BenchFolder() + "/odbc.ini";
    ::setenv("ODBCINI", ini.c_str(), 1);
    std::string section = "[" + dsn + "]\n";
    for (const auto& [key, value] : entries)
        section += key + "=" + value + "\n";
    if (std::FILE* file = std::fopen(ini.c_str(), "a"))
    {
        std::fputs(section.c_str(), file);
        std::fclose(file);
    }
}

BOOL ExportOnce(Database& db, BOOL dropFirst, std::string& error)
{
    NoProgress quiet;
    CExpImp out(kExpImpStations, 0, 0);
    out.m_connect = db.connect.c_str();
    out.m_table = kTable;
    out.m_dropFirst = dropFirst;
    out.m_progress = &quiet;
    const BOOL ok = out.Export(db.objects);
    if (!ok)
        error = "the export failed: " + std::string(out.m_error.GetString());
    out.Close();
    return ok;
}

// Every row of the table, each column fetched as text; the texts kept for the peers.
bool ReadTable(Database& db)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, db.admin.m_hdbc, &statement);
    const std::string sql = std::string("SELECT * FROM ") + kTable;
    if (!SQL_SUCCEEDED(
            SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)))
    {
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        db.error = "cannot read the exported table";
        return false;
    }
    SQLSMALLINT count = 0;
    SQLNumResultCols(statement, &count);
    db.columns.resize(static_cast<std::size_t>(count));
    db.texts.assign(static_cast<std::size_t>(count), {});
    db.lengths.assign(static_cast<std::size_t>(count), {});
    for (SQLSMALLINT c = 1; c <= count; ++c)
    {
        SQLCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(statement, static_cast<SQLUSMALLINT>(c), name, sizeof name, &nameLength, &type, &size,
                       &digits, &nullable);
        db.columns[static_cast<std::size_t>(c - 1)] = reinterpret_cast<const char*>(name);
    }
    std::vector<char> buffer(4096);
    while (SQL_SUCCEEDED(SQLFetch(statement)))
    {
        for (SQLSMALLINT c = 1; c <= count; ++c)
        {
            SQLLEN indicator = 0;
            buffer[0] = '\0';
            SQLGetData(statement, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer.data(),
                       static_cast<SQLLEN>(buffer.size()), &indicator);
            const auto index = static_cast<std::size_t>(c - 1);
            if (indicator == SQL_NULL_DATA)
            {
                db.texts[index].emplace_back();
                db.lengths[index].push_back(SQL_NULL_DATA);
            }
            else
            {
                const std::string text(buffer.data(), std::strlen(buffer.data()));
                db.texts[index].push_back(text);
                db.lengths[index].push_back(static_cast<SQLLEN>(text.size()));
                db.bytes += text;
            }
            db.bytes += c == count ? '\n' : '\t';
        }
        ++db.rows;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    return true;
}

// The database of the dialect, with the table exported once and the peers' copy, on first use.
std::map<bool, std::unique_ptr<Database>>& Databases()
{
    static std::map<bool, std::unique_ptr<Database>> databases;
    return databases;
}

// At exit the schemas go. Registered after the server's first connection, so that it runs
// before the connection's libraries clean up at exit.
void DropSchemas()
{
    for (auto& [kind, database] : Databases())
        if (database)
            DropSchema(*database);
}

// At exit the projects are left to the process's end, since their objects need statics that
// are gone by the time the map would be destroyed. Registered after the first project was made.
void LeaveProjects()
{
    for (auto& [kind, database] : Databases())
        if (database)
            (void)database->doc.release();
}

Database& Prepare(bool sqlite)
{
    auto& slot = Databases()[sqlite];
    if (slot)
        return *slot;
    slot = std::make_unique<Database>();
    Database& db = *slot;
    RegisterScreenClasses();
    static CProjectFiles files;
    CSeam<ProjectCompanionFiles>::Install(&files);
    SetMessageBoxHook([](const MessageBoxRequest&) { return IDOK; });

    const std::string dsn = std::string("KorvoExchangeBench") + (sqlite ? "Lite" : "Pg");
    if (sqlite)
    {
        const char* dir = std::getenv("KORVO_BENCH_DIR");
        const std::string folder =
            std::string(dir && *dir ? dir : "/dev/shm") + "/korvo-exchange-" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        static struct Remover
        {
            std::string folder;
            ~Remover()
            {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        } remover{folder};
        const std::string file = folder + "/exchange.db";
        db.adminConnect = "Driver=SQLite3;Database=" + file + ";Timeout=30000;";
        WriteDsn(dsn, {{"Driver", "SQLite3"}, {"Database", file}, {"Timeout", "30000"}});
        db.connect = "DSN=" + dsn + ";UID=;PWD=;";
        db.bytesFile = folder + "/dump.txt";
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
        db.schema = "korvo_exchange_bench_" + std::to_string(::getpid());
        db.adminConnect = pg;
        WriteDsn(dsn, {{"Driver", entries["driver"]},
                       {"Servername", entries["server"]},
                       {"Port", entries["port"]},
                       {"Database", entries["database"]},
                       {"ConnSettings", "SET search_path TO " + db.schema}});
        db.connect = "DSN=" + dsn + ";UID=" + entries["uid"] + ";PWD=" + entries["pwd"] + ";";
        db.bytesFile = BenchFolder() + "/dump-pg.txt";
    }
    try
    {
        db.admin.OpenEx(db.adminConnect.c_str(), CDatabase::noOdbcDialog);
        if (!db.schema.empty())
        {
            db.admin.ExecuteSQL(("CREATE SCHEMA " + db.schema).c_str());
            static const bool drop = (std::atexit(DropSchemas), true);
            (void)drop;
            db.admin.ExecuteSQL(("SET search_path TO " + db.schema).c_str());
        }
        db.reader.OpenEx(WithCursorFetch(db.adminConnect.c_str(), true).GetString(), CDatabase::noOdbcDialog);
        if (!db.schema.empty())
            db.reader.ExecuteSQL(("SET search_path TO " + db.schema).c_str());
    }
    catch (const CDBException& e)
    {
        db.error = "cannot open the database: " + std::string(e.m_strError.Str());
        return db;
    }

    malloc_trim(0); // the project's own memory, not what earlier work freed
    const double before = StatusMB("VmRSS:");
    db.doc = std::make_unique<CKorvolibDoc>();
    FillLargeProject(*db.doc);
    static const bool leave = (std::atexit(LeaveProjects), true);
    (void)leave;
    db.projectMB = StatusMB("VmRSS:") - before;
    const CObArray& stations = db.doc->Content().m_stations;
    for (INT_PTR s = 0; s < stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(stations[s]);
        db.objects.Add(station);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* block = station->GetDbs(b);
            db.objects.Add(block);
            for (int v = 0; v < block->GetVariableCount(); ++v)
                db.objects.Add(block->GetVariable(v));
        }
    }
    db.servers.AddInternalDescriptions();
    try
    {
        CDatabase probe;
        probe.OpenEx(db.connect.c_str(), CDatabase::noOdbcDialog);
    }
    catch (const CDBException& e)
    {
        db.error = "cannot open the data source: " + std::string(e.m_strError.Str());
        return db;
    }
    if (!ExportOnce(db, FALSE, db.error) || !ReadTable(db))
        return db;
    try
    {
        db.admin.ExecuteSQL(
            (std::string("CREATE TABLE PEERT AS SELECT * FROM ") + kTable + " WHERE 1=0").c_str());
    }
    catch (const CDBException& e)
    {
        db.error = "cannot make the peer's table: " + std::string(e.m_strError.Str());
    }
    return db;
}

Database* Ready(benchmark::State& state, bool sqlite)
{
    Database& db = Prepare(sqlite);
    if (!db.error.empty())
    {
        state.SkipWithError(db.error.c_str());
        return nullptr;
    }
    return &db;
}

void Count(benchmark::State& state, const Database& db)
{
    state.SetItemsProcessed(state.iterations() * kVariables);
    state.counters["rows"] = static_cast<double>(db.rows);
}

void BM_Export(benchmark::State& state, bool sqlite)
{
    Database* db = Ready(state, sqlite);
    if (!db)
        return;
    for (auto _ : state)
    {
        std::string error;
        if (!ExportOnce(*db, TRUE, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    Count(state, *db);
}

void BM_Import(benchmark::State& state, bool sqlite)
{
    Database* db = Ready(state, sqlite);
    if (!db)
        return;
    CRoot root("root");
    ResetPeak();
    const double base = StatusMB("VmRSS:");
    for (auto _ : state)
    {
        CObArray list;
        list.Add(&root);
        CExpImp in(kExpImpStations, 1, 0);
        in.m_connect = db->connect.c_str();
        in.m_table = kTable;
        in.m_configuredServers = &db->servers;
        const BOOL ok = in.Import(list);
        in.Close();
        state.PauseTiming();
        for (INT_PTR i = 1; i < list.GetSize(); ++i)
            delete list[i];
        state.ResumeTiming();
        if (!ok)
        {
            state.SkipWithError(("the import failed: " + std::string(in.m_error.GetString())).c_str());
            return;
        }
    }
    Count(state, *db);
    // What the import held at its most beside what the process held before it.
    state.counters["import_MB"] = StatusMB("VmHWM:") - base;
    state.counters["project_MB"] = db->projectMB;
}

void BM_PeerInsertRows(benchmark::State& state, bool sqlite)
{
    Database* db = Ready(state, sqlite);
    if (!db)
        return;
    const SQLHDBC connection = db->admin.m_hdbc;
    // Fixed-width cells of each column's widest text.
    std::vector<std::vector<char>> buffers(db->columns.size());
    std::vector<SQLLEN> widths(db->columns.size(), 1);
    std::string marks;
    for (std::size_t c = 0; c < db->columns.size(); ++c)
    {
        marks += c ? ",?" : "?";
        std::size_t width = 1;
        for (const std::string& text : db->texts[c])
            width = std::max(width, text.size() + 1);
        widths[c] = static_cast<SQLLEN>(width);
        buffers[c].assign(width * db->rows, '\0');
        for (SQLULEN r = 0; r < db->rows; ++r)
            std::memcpy(buffers[c].data() + r * width, db->texts[c][r].data(), db->texts[c][r].size());
    }
    // The export's own form: the values in the table's column order, no column named (a named
    // column costs SQLite a look-up among the table's columns at each of the driver's compilations),
    // in the text that SQLite's driver compiles once.
    const std::string sql =
        CompiledOnceText(connection, CString(("INSERT INTO PEERT VALUES (" + marks + ")").c_str()))
            .GetString();
    for (auto _ : state)
    {
        state.PauseTiming();
        db->admin.ExecuteSQL("DELETE FROM PEERT");
        state.ResumeTiming();
        SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                          0);
        SQLHSTMT statement = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, connection, &statement);
        SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        SQLULEN processed = 0;
        bool ok = true;
        for (SQLULEN first = 0; ok && first < db->rows; first += kRowsPerExecution)
        {
            const SQLULEN count = std::min(kRowsPerExecution, db->rows - first);
            SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(count), 0);
            SQLSetStmtAttr(statement, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
            for (std::size_t c = 0; c < db->columns.size(); ++c)
                SQLBindParameter(statement, static_cast<SQLUSMALLINT>(c + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                 SQL_VARCHAR, static_cast<SQLULEN>(widths[c]), 0,
                                 buffers[c].data() + first * static_cast<SQLULEN>(widths[c]), widths[c],
                                 db->lengths[c].data() + first);
            ok = SQL_SUCCEEDED(SQLExecute(statement));
        }
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        SQLEndTran(SQL_HANDLE_DBC, connection, ok ? SQL_COMMIT : SQL_ROLLBACK);
        SQLSetConnectAttr(connection, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                          0);
        if (!ok)
        {
            state.SkipWithError("the peer's insert failed");
            return;
        }
    }
    Count(state, *db);
}

void BM_PeerSelectRows(benchmark::State& state, bool sqlite)
{
    Database* db = Ready(state, sqlite);
    if (!db)
        return;
    const std::string sql = std::string("SELECT * FROM ") + kTable;
    std::vector<char> buffer(4096);
    for (auto _ : state)
    {
        SQLHSTMT statement = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, db->reader.m_hdbc, &statement);
        SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
        SQLSMALLINT count = 0;
        SQLNumResultCols(statement, &count);
        SQLULEN rows = 0;
        while (SQL_SUCCEEDED(SQLFetch(statement)))
        {
            for (SQLSMALLINT c = 1; c <= count; ++c)
            {
                SQLLEN indicator = 0;
                SQLGetData(statement, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer.data(),
                           static_cast<SQLLEN>(buffer.size()), &indicator);
                benchmark::DoNotOptimize(indicator);
            }
            ++rows;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        if (rows != db->rows)
        {
            state.SkipWithError("the peer's select read another number of rows");
            return;
        }
    }
    Count(state, *db);
}

void BM_PeerWriteBytes(benchmark::State& state, bool sqlite)
{
    Database* db = Ready(state, sqlite);
    if (!db)
        return;
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(db->bytesFile.c_str(), "wb");
        if (!file || std::fwrite(db->bytes.data(), 1, db->bytes.size(), file) != db->bytes.size())
        {
            if (file)
                std::fclose(file);
            state.SkipWithError("cannot write the bytes");
            return;
        }
        std::fclose(file);
    }
    Count(state, *db);
    state.counters["bytes"] = static_cast<double>(db->bytes.size());
}

void BM_PeerReadBytes(benchmark::State& state, bool sqlite)
{
    Database* db = Ready(state, sqlite);
    if (!db)
        return;
    std::string read(db->bytes.size(), '\0');
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(db->bytesFile.c_str(), "rb");
        if (!file || std::fread(read.data(), 1, read.size(), file) != read.size())
        {
            if (file)
                std::fclose(file);
            state.SkipWithError("cannot read the bytes");
            return;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(read.data());
    }
    Count(state, *db);
}

void Register(const char* name, void (*function)(benchmark::State&, bool))
{
    for (const auto& [sqlite, label] : {std::pair{true, "SQLite"}, std::pair{false, "PostgreSQL"}})
        benchmark::RegisterBenchmark((std::string(name) + "/" + label).c_str(), function, sqlite)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
}

const bool registered = [] {
    Register("BM_Export", BM_Export);
    Register("BM_PeerInsertRows", BM_PeerInsertRows);
    Register("BM_Import", BM_Import);
    Register("BM_PeerSelectRows", BM_PeerSelectRows);
    Register("BM_PeerWriteBytes", BM_PeerWriteBytes);
    Register("BM_PeerReadBytes", BM_PeerReadBytes);
    return true;
}();
} // namespace

BENCHMARK_MAIN();
