// The ODBC archive store's writing, each transaction one iteration, against the peers it is
// measured by in the same run and over the same rows and batches:
//   SQLite (the embedded database): the store's WriteValues against a plain loop through one
//   prepared INSERT, a row at a time, in transactions of the same size;
//   PostgreSQL (KORVO_PG_CONN, skipped without it): the store against plain parameter arrays,
//   one execution per transaction. Beside them, as limits rather than goals, the server's own
//   bulk paths over the same rows: one INSERT of all the rows' VALUES lists, and COPY (through
//   the server's client library, where the build found it).
// Also the store alone: wide value tables of 100 variables (five rows a transaction), and
// asynchronous values (each record an update that finds its row).
// The SQLite files lie in /dev/shm unless KORVO_BENCH_DIR names another folder.
//
// Counters: items_per_second is rows (records) per second; for asynchronous values upserts
// per second.
#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/KorvoDatabase.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/model/MainFrameState.h"

#include "platform/base/Path.h"
#include "platform/db/Database.h"

#include "tests/support/ConnectString.h"

#include <benchmark/benchmark.h>

#if KORVO_BENCH_LIBPQ
#include <libpq-fe.h>
#endif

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
// In UTC this is 12:34:56 on 10 March 2024, the same moment the peers bind as their time stamp.
constexpr LONGLONG kTime = 1710074096;
constexpr int kWideVariables = 100;
// Five groups of 100 variables make 500 records a transaction, as many as the larger batch of the
// other benchmarks.
constexpr int kWideGroups = 5;

std::string g_folder;
std::string g_pgConnect;
// Every connection to PostgreSQL has to select this schema for itself, because the search path
// belongs to the session.
std::string g_schema;
// Set only once SetUpRun has made the schema and its tables. The PostgreSQL benchmarks skip
// themselves without it, and TearDownRun drops the schema only when it is set.
bool g_pg = false;

void Execute(CDatabase& db, const std::string& sql)
{
    db.ExecuteSQL(sql.c_str());
}

// Records of variables "V0" to "V<variables - 1>", repeated as often as the count asks.
std::vector<BYTE> Records(int count, WORD type, int variables = 1000)
{
    // One block of fixed-size records laid end to end; record i starts at kSize * i, which is how
    // the peers read them back.
    std::vector<BYTE> records(ArchiveRecord::kSize * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        ArchiveValueFields fields;
        fields.type = type;
        fields.seconds = kTime;
        fields.ordinal = 1;
        // With the default of 1,000 variables a batch of 500 has no name twice. With 100 variables
        // record 137 is V37 again, in the second group.
        fields.name = FormatString("V%d", i % variables);
        fields.number = i;
        fields.value = 21.5 + i;
        fields.valid = TRUE;
        BuildArchiveValueRecord(records.data() + ArchiveRecord::kSize * i, fields, {});
    }
    return records;
}

// The store as the writer makes it, over the settings given; the main frame archives every
// kind into the database.
struct Store
{
    // The links given to the database point at this member, so it is declared first and destroyed
    // last. The benchmarks fill it in before they call Connect.
    ArchiveSettings settings;
    std::unique_ptr<CKorvoDatabase> database;

    bool Connect(const std::string& archiveFolder)
    {
        // The main frame is one object for the whole program, so each Connect overwrites the
        // options and the folder an earlier benchmark left there.
        CMainFrameState& frame = GetMainFrameState();
        frame.m_archiveRunOptions =
            kArchiveValuesToDatabase | kArchiveAsyncToDatabase | kArchiveEventsToDatabase;
        frame.m_archiveFolder = SystemPath(archiveFolder);
        ArchiveStoreLinks links;
        links.settings = &settings;
        links.frame = &frame;
        database = std::make_unique<CKorvoDatabase>(links);
        // Any result other than S_OK counts as a failure, including other success codes.
        return database->Connect() == S_OK;
    }
};

std::string MakeFolder(const std::string& name)
{
    const std::string folder = g_folder + "/" + name;
    // A folder that is already there is kept with its files. The library may call a benchmark
    // function several times while it settles the iteration count, so later calls find the
    // database of the earlier ones.
    std::filesystem::create_directories(folder);
    return folder;
}

// The peers' connection to the same database as the store's, and their table: the store's
// own table layout, with its index.
void OpenPeer(CDatabase& db, bool pg, const std::string& sqliteFile)
{
    if (pg)
    {
        // The schema is selected before the table is made; otherwise PEER would land in the
        // server's default schema, where TearDownRun does not remove it.
        db.OpenEx(g_pgConnect.c_str(), CDatabase::noOdbcDialog);
        Execute(db, "SET search_path TO " + g_schema);
        // The table survives from one call of a benchmark to the next and goes on growing, hence
        // the IF NOT EXISTS here and on the index.
        Execute(db, "CREATE TABLE IF NOT EXISTS PEER (TIME timestamp, ID_PARAM varchar(38), VALUE float8, "
                    "VALIDITY smallint)");
        Execute(db, "CREATE INDEX IF NOT EXISTS XAK1PEER ON PEER (ID_PARAM asc, TIME asc)");
    }
    else
    {
        db.OpenEx(("Driver=SQLite3;Database=" + sqliteFile + ";").c_str(), CDatabase::noOdbcDialog);
        Execute(db,
                "CREATE TABLE IF NOT EXISTS PEER ( TIME timestamp, ID_PARAM char(38), VALUE float, VALIDITY "
                "smallint )");
        Execute(db, "CREATE INDEX IF NOT EXISTS XAK1PEER ON PEER (ID_PARAM asc, TIME asc)");
    }
}

// ---- The store

void BM_StoreValues(benchmark::State& state, bool pg)
{
    if (pg && !g_pg)
    {
        state.SkipWithError("no PostgreSQL server (KORVO_PG_CONN unset or unreachable)");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Store store;
    // The PostgreSQL name must match the section that SetUpRun writes into odbc.ini.
    store.settings.DataSourceName = pg ? "KorvoStoreBench" : "";
    if (!store.Connect(MakeFolder(pg ? "pg" : "sqlite-store")))
    {
        state.SkipWithError("the store did not connect");
        return;
    }
    const std::vector<BYTE> records = Records(count, ArchiveRecord::kValueBlock);
    // Built once, outside the timing, and written again in every iteration: the table gains the
    // same rows each time, and only the store's writing is measured.
    CArchiveTransaction transaction(records.data(), static_cast<DWORD>(count), ArchiveRecord::kValueBlock,
                                    ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    for (auto _ : state)
    {
        if (!store.database->WriteValues(&transaction))
        {
            state.SkipWithError("a write failed");
            break;
        }
    }
    // An iteration is a whole transaction, so the rate is scaled to records: 10 iterations of 500
    // count as 5,000 items.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK_CAPTURE(BM_StoreValues, SQLite, false)->ArgName("records")->Arg(60)->Arg(500)->UseRealTime();
BENCHMARK_CAPTURE(BM_StoreValues, PostgreSQL, true)->ArgName("records")->Arg(60)->Arg(500)->UseRealTime();

// ---- The peers

// One prepared INSERT, a row at a time, committed per transaction.
void BM_PeerSqlitePreparedLoop(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CDatabase db;
    OpenPeer(db, false, MakeFolder("sqlite-peer") + "/archive.db");
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, db.m_hdbc, &statement);
    // ODBC keeps the addresses of the bound variables and reads them at each SQLExecute. They are
    // therefore bound once, changed in place by the loop, and must live as long as the statement
    // is executed.
    SQL_TIMESTAMP_STRUCT stamp{2024, 3, 10, 12, 34, 56, 0};
    char name[33] = {};
    double value = 0;
    SQLSMALLINT validity = 1;
    // Tells the driver to take the name up to its terminator, so names of different lengths need
    // no new binding.
    SQLLEN nts = SQL_NTS;
    SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &stamp,
                     0, nullptr);
    SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 38, 0, name, sizeof name, &nts);
    SQLBindParameter(statement, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &value, 0, nullptr);
    SQLBindParameter(statement, 4, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 5, 0, &validity, 0, nullptr);
    char sql[] = "INSERT INTO PEER ( TIME, ID_PARAM, VALUE, VALIDITY) VALUES(?,?,?,?)";
    SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(sql), SQL_NTS);
    // Without this each row would be a transaction of its own, and the loop would no longer match
    // the store's batches.
    SQLSetConnectAttr(db.m_hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    const std::vector<BYTE> records = Records(count, ArchiveRecord::kValueBlock);
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            const BYTE* record = records.data() + ArchiveRecord::kSize * i;
            // At most 32 characters and a terminator fit the bound buffer; snprintf cuts a longer
            // name and still terminates it.
            std::snprintf(name, sizeof name, "%s",
                          reinterpret_cast<const char*>(record + ArchiveRecord::kName));
            // Copied bytewise because the value's place in the record need not be aligned for a
            // double.
            std::memcpy(&value, record + ArchiveRecord::kValue, sizeof value);
            if (!SQL_SUCCEEDED(SQLExecute(statement)))
            {
                state.SkipWithError("an insert failed");
                break;
            }
        }
        // The commit is inside the timed loop, since making the rows durable is part of what a
        // transaction costs.
        SQLEndTran(SQL_HANDLE_DBC, db.m_hdbc, SQL_COMMIT);
    }
    // The raw statement handle is not owned by CDatabase, so it is freed here, while the
    // connection it belongs to is still open.
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    SQLSetConnectAttr(db.m_hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PeerSqlitePreparedLoop)->ArgName("records")->Arg(60)->Arg(500)->UseRealTime();

// The peers' rows in bound columns: the records' names and values, one time stamp, valid.
struct PeerColumns
{
    // Names lie in one flat buffer with a fixed stride of 33 bytes, so row 2 starts at byte 66. An
    // array binding needs that even spacing; a vector of strings could not be bound this way.
    explicit PeerColumns(int count)
        : stamps(count, SQL_TIMESTAMP_STRUCT{2024, 3, 10, 12, 34, 56, 0}),
          names(static_cast<std::size_t>(count) * 33, 0), values(count), validity(count, 1), nts(count, SQL_NTS)
    {
        const std::vector<BYTE> records = Records(count, ArchiveRecord::kValueBlock);
        for (int i = 0; i < count; ++i)
        {
            const BYTE* record = records.data() + ArchiveRecord::kSize * i;
            std::snprintf(&names[static_cast<std::size_t>(i) * 33], 33, "%s",
                          reinterpret_cast<const char*>(record + ArchiveRecord::kName));
            std::memcpy(&values[i], record + ArchiveRecord::kValue, sizeof(double));
        }
    }
    // The order of these members matters: the benchmarks unpack them by position with a structured
    // binding, so a member moved here changes what each name there refers to.
    std::vector<SQL_TIMESTAMP_STRUCT> stamps;
    std::vector<char> names;
    std::vector<double> values;
    std::vector<SQLSMALLINT> validity;
    std::vector<SQLLEN> nts;
};

// One execution of the prepared statement and one commit per transaction of `count` rows.
void ExecutePerTransaction(benchmark::State& state, CDatabase& db, SQLHSTMT statement, int count)
{
    // Turned off only after the caller has made its table and index, which are thus committed on
    // their own and stay out of the measured transactions.
    SQLSetConnectAttr(db.m_hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    for (auto _ : state)
    {
        // How many rows this inserts was settled by the caller, through a parameter set size or a
        // VALUES list per row; the loop is the same for both.
        if (!SQL_SUCCEEDED(SQLExecute(statement)))
        {
            state.SkipWithError("an insert failed");
            break;
        }
        SQLEndTran(SQL_HANDLE_DBC, db.m_hdbc, SQL_COMMIT);
    }
    // The statement passed in is used up here, so a caller must not touch its handle afterwards.
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    SQLSetConnectAttr(db.m_hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    state.SetItemsProcessed(state.iterations() * count);
}

// Column-wise parameter arrays, one execution and one commit per transaction.
void BM_PeerPostgreSqlArrays(benchmark::State& state)
{
    if (!g_pg)
    {
        state.SkipWithError("no PostgreSQL server (KORVO_PG_CONN unset or unreachable)");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    CDatabase db;
    OpenPeer(db, true, "");
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, db.m_hdbc, &statement);
    // Must outlive ExecutePerTransaction, because the driver reads the rows from these vectors at
    // every execution.
    PeerColumns columns(count);
    // Names for the members themselves, not copies, so the addresses bound below are those inside
    // columns.
    auto& [stamps, names, values, validity, nts] = columns;
    SQLSetStmtAttr(statement, SQL_ATTR_PARAM_BIND_TYPE,
                   reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0);
    // One SQLExecute now runs the INSERT for all rows of the batch. The attribute takes an
    // integer, which ODBC passes in the pointer argument.
    SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(count)), 0);
    SQLBindParameter(statement, 1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                     stamps.data(), sizeof(SQL_TIMESTAMP_STRUCT), nullptr);
    // The buffer length of 33 is also the step from one name to the next and must agree with the
    // stride in PeerColumns. The lengths are an array too, with one entry per row.
    SQLBindParameter(statement, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 38, 0, names.data(), 33,
                     nts.data());
    SQLBindParameter(statement, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, values.data(), 8,
                     nullptr);
    SQLBindParameter(statement, 4, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 5, 0, validity.data(), 2,
                     nullptr);
    char sql[] = "INSERT INTO PEER ( TIME, ID_PARAM, VALUE, VALIDITY) VALUES(?,?,?,?)";
    SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(sql), SQL_NTS);
    ExecutePerTransaction(state, db, statement, count);
}
BENCHMARK(BM_PeerPostgreSqlArrays)->ArgName("records")->Arg(60)->Arg(500)->UseRealTime();

// The limits: one INSERT with a VALUES list per row (the rows' parameters bound one by one),
// one execution and one commit per transaction.
void BM_LimitPostgreSqlMultiRowInsert(benchmark::State& state)
{
    if (!g_pg)
    {
        state.SkipWithError("no PostgreSQL server (KORVO_PG_CONN unset or unreachable)");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    CDatabase db;
    OpenPeer(db, true, "");
    SQLHSTMT statement = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, db.m_hdbc, &statement);
    PeerColumns columns(count);
    auto& [stamps, names, values, validity, nts] = columns;
    // The statement text depends on the batch size, so it is built and prepared once before the
    // timing starts.
    std::string sql = "INSERT INTO PEER ( TIME, ID_PARAM, VALUE, VALIDITY) VALUES";
    for (int i = 0; i < count; ++i)
    {
        sql += i == 0 ? "(?,?,?,?)" : ",(?,?,?,?)";
        // Parameters are numbered from 1 through the whole statement, four to a row: row 0 takes 1
        // to 4, and the last of 500 rows takes 1997 to 2000. The number is 16 bits wide, which
        // bounds the batch at 16,383 rows.
        const auto column = static_cast<SQLUSMALLINT>(4 * i + 1);
        SQLBindParameter(statement, column, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                         &stamps[i], 0, nullptr);
        SQLBindParameter(statement, column + 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 38, 0,
                         &names[static_cast<std::size_t>(i) * 33], 33, &nts[i]);
        SQLBindParameter(statement, column + 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &values[i], 0,
                         nullptr);
        SQLBindParameter(statement, column + 3, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 5, 0, &validity[i],
                         0, nullptr);
    }
    // Prepared only when every row's list has been appended; the string's own terminator serves
    // SQL_NTS.
    SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    ExecutePerTransaction(state, db, statement, count);
}
BENCHMARK(BM_LimitPostgreSqlMultiRowInsert)->ArgName("records")->Arg(60)->Arg(500)->UseRealTime();

#if KORVO_BENCH_LIBPQ
// COPY of the same rows in text form, one COPY and one commit per transaction.
void BM_LimitPostgreSqlCopy(benchmark::State& state)
{
    if (!g_pg)
    {
        state.SkipWithError("no PostgreSQL server (KORVO_PG_CONN unset or unreachable)");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    {
        // This ODBC connection is needed only to create PEER and closes at the end of the block;
        // the COPY itself runs over a separate libpq connection.
        CDatabase db;
        OpenPeer(db, true, ""); // the table
    }
    std::map<std::string, std::string> entries = korvo::test::ParseConnectString(g_pgConnect);
    const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    // Pairs up with keys by position, both ending in a null pointer. The pointers stay good while
    // entries lives, since adding a key to a std::map does not move the strings already in it.
    const char* settings[] = {entries["server"].c_str(), entries["port"].c_str(), entries["database"].c_str(),
                              entries["uid"].c_str(), entries["pwd"].c_str(), nullptr};
    PGconn* connection = PQconnectdbParams(keys, settings, 0);
    if (PQstatus(connection) != CONNECTION_OK)
    {
        state.SkipWithError("COPY: no connection");
        // A failed attempt still returns a connection object, which has to be released as well.
        PQfinish(connection);
        return;
    }
    auto run = [&](const std::string& sql) {
        PGresult* result = PQexec(connection, sql.c_str());
        // True only for commands that return no rows, which is all this helper is used for; a
        // query's result would count as a failure.
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    };
    run("SET search_path TO " + g_schema);
    const std::vector<BYTE> records = Records(count, ArchiveRecord::kValueBlock);
    // The whole batch is formatted before the timing, so the measured part is the transfer and the
    // server's work, not the printing of numbers.
    std::string rows;
    for (int i = 0; i < count; ++i)
    {
        const BYTE* record = records.data() + ArchiveRecord::kSize * i;
        double value = 0;
        std::memcpy(&value, record + ArchiveRecord::kValue, sizeof value);
        char line[128];
        // One line a row with tabs between the columns: the time, V0, 21.5 and 1 for the first
        // record. Seventeen significant digits bring any finite double back unchanged.
        std::snprintf(line, sizeof line, "2024-03-10 12:34:56\t%s\t%.17g\t1\n",
                      reinterpret_cast<const char*>(record + ArchiveRecord::kName), value);
        rows += line;
    }
    for (auto _ : state)
    {
        // An explicit transaction, so that the commit is a step of its own, as it is for the ODBC
        // peers.
        PGresult* result = PQexec(connection, "BEGIN");
        PQclear(result);
        result = PQexec(connection, "COPY PEER (TIME, ID_PARAM, VALUE, VALIDITY) FROM STDIN");
        const bool copying = PQresultStatus(result) == PGRES_COPY_IN;
        PQclear(result);
        // The three conditions are tested in order, so data is sent only when the server has
        // entered copy mode, and the end is marked only when the data was accepted.
        if (!copying || PQputCopyData(connection, rows.data(), static_cast<int>(rows.size())) != 1 ||
            PQputCopyEnd(connection, nullptr) != 1)
        {
            state.SkipWithError("COPY failed");
            break;
        }
        // Ending the data says nothing about its success; the server's verdict on the COPY comes
        // with this result.
        result = PQgetResult(connection);
        const bool copied = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        // libpq marks the end of a command's results with null. Reading up to it finishes the COPY
        // before COMMIT goes out on the same connection.
        while ((result = PQgetResult(connection)) != nullptr)
            PQclear(result);
        if (!copied || !run("COMMIT"))
        {
            state.SkipWithError("COPY failed");
            break;
        }
    }
    PQfinish(connection);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LimitPostgreSqlCopy)->ArgName("records")->Arg(60)->Arg(500)->UseRealTime();
#endif

// ---- Wide value tables and asynchronous values

void BM_StoreWideValues(benchmark::State& state, bool pg)
{
    if (pg && !g_pg)
    {
        state.SkipWithError("no PostgreSQL server (KORVO_PG_CONN unset or unreachable)");
        return;
    }
    std::string table = "CREATE TABLE WIDE (TIME timestamp";
    // One inner list per wide table, here a single one that belongs to the one name added to
    // ValueTables below. Its entries follow the columns: V0 with 0, V1 with 1 and so on.
    std::vector<std::vector<ArchiveTableVariable>> wideTables(1);
    for (int i = 0; i < kWideVariables; ++i)
    {
        const CString name = FormatString("V%d", i);
        table += ", " + name.Str() + " float";
        wideTables[0].push_back({name, i});
    }
    table += ")";
    const std::string folder = MakeFolder(pg ? "pg" : "sqlite-wide");
    CDatabase db;
    if (pg)
    {
        db.OpenEx(g_pgConnect.c_str(), CDatabase::noOdbcDialog);
        Execute(db, "SET search_path TO " + g_schema);
    }
    else
        db.OpenEx(("Driver=SQLite3;Database=" + folder + "/archive.db;").c_str(), CDatabase::noOdbcDialog);
    // Each call starts from an empty table, unlike PEER, because WIDE is created without IF NOT
    // EXISTS and would fail the second time.
    Execute(db, "DROP TABLE IF EXISTS WIDE");
    Execute(db, table);
    // The preparing connection is closed before the store opens its own to the same database.
    db.Close();

    // Set before the store is made, so that the variables are in the main frame when it connects.
    GetMainFrameState().m_wideTables = wideTables;
    Store store;
    store.settings.DataSourceName = pg ? "KorvoStoreBench" : "";
    store.settings.WideValueTables = TRUE;
    store.settings.ValueTables.RemoveAll();
    store.settings.ValueTables.Add("WIDE");
    if (!store.Connect(folder))
    {
        state.SkipWithError("the store did not connect");
        return;
    }
    const int count = kWideVariables * kWideGroups;
    // The names wrap at 100, so records 0 to 99 make the first group, 100 to 199 the second, up to
    // five.
    const std::vector<BYTE> records = Records(count, ArchiveRecord::kValueBlock, kWideVariables);
    CArchiveTransaction transaction(records.data(), static_cast<DWORD>(count), ArchiveRecord::kValueBlock,
                                    ArchiveRecord::kValueTables, nullptr, 0, FALSE);
    for (auto _ : state)
    {
        // A written transaction's block list is emptied.
        state.PauseTiming();
        // Refilled with one entry per group, outside the timing, or the second iteration would
        // start with the list the first one emptied.
        transaction.m_blockList.RemoveAll();
        for (int group = 0; group < kWideGroups; ++group)
            transaction.m_blockList.Add(0);
        state.ResumeTiming();
        if (!store.database->WriteValues(&transaction))
        {
            state.SkipWithError("a write failed");
            break;
        }
    }
    // Counts records, not table rows: an iteration writes five wide rows but reports 500 items.
    state.SetItemsProcessed(state.iterations() * count);
    // The main frame outlives this benchmark, and the next store would otherwise still find these
    // variables in it.
    GetMainFrameState().m_wideTables.clear();
}
BENCHMARK_CAPTURE(BM_StoreWideValues, SQLite, false)->UseRealTime();
BENCHMARK_CAPTURE(BM_StoreWideValues, PostgreSQL, true)->UseRealTime();

void BM_StoreAsyncUpserts(benchmark::State& state, bool pg)
{
    if (pg && !g_pg)
    {
        state.SkipWithError("no PostgreSQL server (KORVO_PG_CONN unset or unreachable)");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Store store;
    store.settings.DataSourceName = pg ? "KorvoStoreBench" : "";
    // Both switches are set before Connect, like the other settings, so this store is connected
    // for asynchronous values alone.
    store.settings.ArchiveValues = FALSE;
    store.settings.ArchiveAsyncValues = TRUE;
    if (!store.Connect(MakeFolder(pg ? "pg" : "sqlite-async")))
    {
        state.SkipWithError("the store did not connect");
        return;
    }
    // The 60 records carry 60 different names, so no two of them compete for the same row within a
    // transaction.
    const std::vector<BYTE> records = Records(count, ArchiveRecord::kAsyncValues);
    CArchiveTransaction transaction(records.data(), static_cast<DWORD>(count), ArchiveRecord::kAsyncValues,
                                    ArchiveRecord::kAsyncValueTable, nullptr, 0, FALSE);
    // The first write adds the rows; the measured ones each update a row that is there.
    store.database->WriteAsyncValues(&transaction);
    for (auto _ : state)
    {
        if (!store.database->WriteAsyncValues(&transaction))
        {
            state.SkipWithError("a write failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK_CAPTURE(BM_StoreAsyncUpserts, SQLite, false)->ArgName("records")->Arg(60)->UseRealTime();
BENCHMARK_CAPTURE(BM_StoreAsyncUpserts, PostgreSQL, true)->ArgName("records")->Arg(60)->UseRealTime();

// A folder of the run's own for the installation, the databases and the data source of the
// PostgreSQL schema.
void SetUpRun()
{
    // SQLite's files go to memory unless KORVO_BENCH_DIR names a folder: on a disk shared with
    // other work the journal's writes and syncs swamp what the store itself costs.
    const char* base = std::getenv("KORVO_BENCH_DIR");
    // A variable that is set but empty counts as unset. Where the system has no /dev/shm the files
    // go to /tmp.
    std::string pattern =
        base && *base ? base : (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
    pattern += "/korvo-store-bench.XXXXXX";
    // mkdtemp replaces the six X in place, so afterwards the string holds the name of the folder
    // it made. Without a folder nothing can run.
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern;
    ::setenv("KORVO_REGISTRY", MakeFolder("registry").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", MakeFolder("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", MakeFolder("data").c_str(), 1);
    // Leaving here keeps g_pg false, and the SQLite benchmarks run without a server.
    const char* pg = std::getenv("KORVO_PG_CONN");
    if (!pg || !*pg)
        return;
    g_pgConnect = pg;
    // The process number keeps apart runs that use the same server at the same time.
    g_schema = "korvo_bench_" + std::to_string(::getpid());
    std::map<std::string, std::string> entries = korvo::test::ParseConnectString(g_pgConnect);
    // The store connects by data source name rather than by connect string, so one is described in
    // a file of the run's own. Its ConnSettings line selects the schema on each connection made
    // through it.
    const std::string ini = g_folder + "/odbc.ini";
    std::FILE* file = std::fopen(ini.c_str(), "w");
    std::fprintf(
        file,
        "[KorvoStoreBench]\nDriver=%s\nServername=%s\nPort=%s\nDatabase=%s\nUsername=%s\nPassword=%s\n"
        "ConnSettings=SET search_path TO %s\n",
        entries["driver"].c_str(), entries["server"].c_str(), entries["port"].c_str(),
        entries["database"].c_str(), entries["uid"].c_str(), entries["pwd"].c_str(), g_schema.c_str());
    std::fclose(file);
    ::setenv("ODBCINI", ini.c_str(), 1);
    CDatabase db;
    try
    {
        // An unreachable server is reported but does not end the program; the PostgreSQL
        // benchmarks are then skipped.
        db.OpenEx(g_pgConnect.c_str(), CDatabase::noOdbcDialog);
    }
    catch (const CDBException& e)
    {
        std::fprintf(stderr, "PostgreSQL is not reachable: %s", e.m_strError.GetString());
        return;
    }
    // The order counts: the schema must exist and be selected before the tables below are created
    // without a schema name.
    Execute(db, "CREATE SCHEMA " + g_schema);
    Execute(db, "SET search_path TO " + g_schema);
    // The tables of the default settings, as scripts/archive-pg.sh makes them.
    Execute(db, "CREATE TABLE ARCHIVE (TIME timestamp, ID_PARAM varchar(38), VALUE double precision, "
                "VALIDITY smallint)");
    Execute(db, "CREATE INDEX XAK1ARCHIVE ON ARCHIVE (ID_PARAM asc, TIME asc)");
    Execute(db, "CREATE TABLE ARCHASYN (TIME timestamp, ID_PARAM varchar(38), VALUE double precision, "
                "VALIDITY smallint)");
    Execute(db, "CREATE INDEX XAK1ARCHASYN ON ARCHASYN (ID_PARAM asc, TIME asc)");
    // Last on purpose, when everything the PostgreSQL benchmarks rely on is in place.
    g_pg = true;
}

void TearDownRun()
{
    if (g_pg)
    {
        CDatabase db;
        db.OpenEx(g_pgConnect.c_str(), CDatabase::noOdbcDialog);
        // CASCADE takes the tables along, including PEER and WIDE, which the benchmarks made
        // later, so none has to be named here.
        Execute(db, "DROP SCHEMA " + g_schema + " CASCADE");
    }
    // With an error code given, remove_all reports a failure there instead of throwing, and the
    // clean-up cannot end the program.
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}
} // namespace

// The environment is set up before any benchmark connects. A database exception from a benchmark
// ends the remaining ones too, but it is caught here so that TearDownRun still drops the schema
// and removes the folder.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    SetUpRun();
    try
    {
        benchmark::RunSpecifiedBenchmarks();
    }
    catch (const CDBException& e)
    {
        std::fprintf(stderr, "database error: %s%s\n", e.m_strError.GetString(),
                     e.m_strStateNativeOrigin.GetString());
    }
    benchmark::Shutdown();
    TearDownRun();
    return 0;
}
