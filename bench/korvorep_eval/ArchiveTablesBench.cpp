// The report generator reading a day of archive tables: 100 variables every 5 s (1,728,000
// rows in each table), made once into an SQLite file of the temporary folder and kept there
// for the next runs, read by both readers for a type-3 report of 50 value fields in 10 catch
// groups (a row every 60 s). The peer is a plain SELECT of the same rows with the same bound
// values and columns. Goals: each reader at most 1.3 times the SELECT; the process's memory
// grows by at most 32 MB. The same on PostgreSQL (KORVO_PG_CONN, as scripts/bench.sh starts it),
// in a schema of its own that later runs reuse, through a data source of the bench's own.
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/PMakerConf.h"
#include "korvorep/core/ReportOutput.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/engine/ReportEngine.h"
#include "korvorep/items/CatchTime.h"
#include "korvorep/items/Value.h"

#include "platform/base/Registry.h"
#include "platform/base/TimeZone.h"
#include "platform/db/Credentials.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{
// Times the report engine reading one day of archive rows and, beside it, a bare SELECT of the
// same rows. PrepareTables and PreparePostgresTables make the tables or find them from an earlier
// run, and tell the generator where they are. ReadDay then builds a document, fills its report
// with fields, configures the variables and runs the engine through TablesHost; SelectDay binds
// and fetches without the engine. Both call the preparation before their loops and skip the
// benchmark if it fails. The variable names V0, V1 and so on tie the table rows, the configured
// variables and the report fields together and have to agree.
constexpr int kTableVariables = 100;
constexpr DWORD kDayStart = 1704067200; // 1 January 2024, universal time
constexpr DWORD kRowStep = 5;
// 86400 / 5 = 17,280 rows for each variable, which times 100 variables gives the 1,728,000 rows
// the preparation checks for.
constexpr DWORD kRowsPerVariable = 86400 / kRowStep;

// The name is fixed, with no process id in it, so that a later run finds the tables again.
std::string TablesFolder()
{
    return (std::filesystem::temp_directory_path() / "korvorep-archive-bench-1").string();
}

long MaxResidentKilobytes()
{
    // This is the peak of the whole process and never falls. A difference between two readings
    // therefore shows only growth beyond the highest use so far, including that of benchmarks that
    // ran earlier.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The tables in the main program's default form (names, timestamps), made once.
bool PrepareTables()
{
    // The static runs the preparation once in the process and keeps its result. A failure is kept
    // as well: later benchmarks are skipped without another attempt.
    static const bool ready = [] {
        const std::string folder = TablesFolder();
        std::filesystem::create_directories(folder);
        const std::string file = folder + "/archive.db";
        try
        {
            CDatabase admin;
            if (!admin.OpenEx(("Driver=SQLite3;Database=" + file + ";").c_str(), CDatabase::noOdbcDialog))
                return false;
            // Stays false if the table is missing, the query fails or the count differs, so a
            // half-filled file is made again. The inner block ends the counting statement before
            // the tables are dropped.
            bool made = false;
            {
                CStatement count(admin);
                LONG rows = 0;
                // The conditions run from left to right and stop at the first failure, so rows is
                // compared only after it has been read. ARCHASYN is filled after ARCHIVE, so its
                // full count means that the pass for ARCHIVE came first.
                made = SQL_SUCCEEDED(count.ExecDirect("select count(*) from ARCHASYN")) &&
                       SQL_SUCCEEDED(count.Fetch()) && SQL_SUCCEEDED(count.GetLong(1, rows)) &&
                       rows == static_cast<LONG>(kTableVariables * kRowsPerVariable);
            }
            if (!made)
            {
                // Clears what an interrupted run may have left; otherwise CREATE TABLE would fail
                // on the existing name.
                admin.ExecuteSQL("DROP TABLE IF EXISTS ARCHIVE");
                admin.ExecuteSQL("DROP TABLE IF EXISTS ARCHASYN");
                // Both tables get the same rows, the product of 17,280 time steps i and 100
                // variables j. Step 123 of variable 7 is 615 seconds into the day: time
                // 00:10:15.000, name V7, value 70 + 0.23 = 70.23, validity 1.
                for (const char* table : {"ARCHIVE", "ARCHASYN"})
                {
                    const std::string name = table;
                    admin.ExecuteSQL(("CREATE TABLE " + name +
                                      " (TIME timestamp, ID_PARAM char(38), VALUE float, VALIDITY smallint)")
                                         .c_str());
                    // The rows as the writer stores them: local time with milliseconds as text.
                    admin.ExecuteSQL(
                        ("INSERT INTO " + name +
                         " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         std::to_string(kRowsPerVariable - 1) +
                         "), v(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM v WHERE j < " +
                         std::to_string(kTableVariables - 1) + ") SELECT strftime('%Y-%m-%d %H:%M:%f', " +
                         std::to_string(kDayStart) + " + i * " + std::to_string(kRowStep) +
                         ", 'unixepoch'), 'V' || j, j * 10 + (i % 100) / 100.0, 1 "
                         "FROM n, v ORDER BY i, j")
                            .c_str());
                    // The rows are stored in order of time; this index lets one variable's range
                    // of times be found without reading the whole table. It is made after the
                    // insert, so it is built once instead of being updated for each row.
                    admin.ExecuteSQL(
                        ("CREATE INDEX XAK1" + name + " ON " + name + " (ID_PARAM asc, TIME asc)").c_str());
                }
            }
            admin.Close();
        }
        catch (const CDBException&)
        {
            return false;
        }
        // The report generator finds the embedded database in the registry's archive folder.
        HKEY key = nullptr;
        // Done whether the tables were just made or found from an earlier run, since the generator
        // needs the entry in both cases.
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        // The entry names the folder, not the file. The size counts the terminating zero, as a
        // REG_SZ value requires.
        RegSetValueEx(key, "ArchiveFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                      static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(key);
        return true;
    }();
    return ready;
}

// The PostgreSQL connection of the environment, split into its entries.
std::string PgEntry(const std::string& connect, const std::string& key)
{
    // Walks the entries between semicolons and returns the value of the first whose name matches.
    // Names are lowered before the comparison, so key has to be given in lower case; a name that
    // is not found gives an empty string. The split comes before the braces are looked at, so a
    // value must not contain a semicolon.
    std::size_t start = 0;
    while (start < connect.size())
    {
        std::size_t end = connect.find(';', start);
        if (end == std::string::npos)
            end = connect.size();
        const std::string entry = connect.substr(start, end - start);
        // Only the first equals sign divides the entry, so a value may contain more of them. An
        // entry without one is passed over.
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos)
        {
            std::string name = entry.substr(0, equals);
            // The cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF.
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = entry.substr(equals + 1);
            // Takes off the braces that ODBC allows around a value; the length check keeps a
            // single brace from counting as both ends.
            if (value.size() >= 2 && value.front() == '{' && value.back() == '}')
                value = value.substr(1, value.size() - 2);
            if (name == key)
                return value;
        }
        start = end + 1;
    }
    return {};
}

// The fixed name lets a later run find the rows. The tables are addressed with it here, while the
// readers reach them by their plain names through the search path.
constexpr const char* kPgSchema = "korvorep_bench_1";
// The same name is the section in odbc.ini, the key of the stored credentials and the data source
// of the document, so the three have to stay alike.
constexpr const char* kPgSource = "KorvoRepBench";

// The same rows on PostgreSQL, and the data source the report generator reads them through
// (its password in the installation's credentials file). False without a server.
bool PreparePostgresTables()
{
    // As with the SQLite tables, the result is worked out once and kept, even if it is false.
    static const bool ready = [] {
        const char* pg = std::getenv("KORVO_PG_CONN");
        // An empty variable counts as no server, the same as one that is not set.
        if (!pg || !*pg)
            return false;
        const std::string connect = pg;
        try
        {
            CDatabase admin;
            if (!admin.OpenEx(connect.c_str(), CDatabase::noOdbcDialog))
                return false;
            bool made = false;
            {
                CStatement count(admin);
                LONG rows = 0;
                // On a new server the schema does not exist, the query fails and made stays false,
                // which leads to the tables being created.
                made = SQL_SUCCEEDED(count.ExecDirect(
                           (std::string("select count(*) from ") + kPgSchema + ".ARCHASYN").c_str())) &&
                       SQL_SUCCEEDED(count.Fetch()) && SQL_SUCCEEDED(count.GetLong(1, rows)) &&
                       rows == static_cast<LONG>(kTableVariables * kRowsPerVariable);
            }
            if (!made)
            {
                const std::string schema = kPgSchema;
                // CASCADE takes the tables with the schema, so an unfinished earlier attempt
                // leaves nothing in the way.
                admin.ExecuteSQL(("DROP SCHEMA IF EXISTS " + schema + " CASCADE").c_str());
                admin.ExecuteSQL(("CREATE SCHEMA " + schema).c_str());
                for (const char* table : {"ARCHIVE", "ARCHASYN"})
                {
                    const std::string name = schema + "." + table;
                    admin.ExecuteSQL(("CREATE TABLE " + name +
                                      " (TIME timestamp, ID_PARAM varchar(38), VALUE double precision, "
                                      "VALIDITY smallint)")
                                         .c_str());
                    // AT TIME ZONE 'UTC' turns the moment into a time stamp without zone, so the
                    // stored text does not depend on the session's time zone. The divisor 100.0
                    // keeps the fraction, which whole-number division would lose.
                    admin.ExecuteSQL(("INSERT INTO " + name + " SELECT to_timestamp(" +
                                      std::to_string(kDayStart) + " + i * " + std::to_string(kRowStep) +
                                      ") AT TIME ZONE 'UTC', 'V' || j, j * 10 + (i % 100) "
                                      "/ 100.0, 1 FROM generate_series(0, " +
                                      std::to_string(kRowsPerVariable - 1) + ") i, generate_series(0, " +
                                      std::to_string(kTableVariables - 1) + ") j ORDER BY i, j")
                                         .c_str());
                    admin.ExecuteSQL(("CREATE INDEX ON " + name + " (ID_PARAM asc, TIME asc)").c_str());
                }
                // Gives the planner statistics of the freshly filled tables at once, so that the
                // choice of plan does not depend on when the server gathers them itself.
                admin.ExecuteSQL(("ANALYZE " + schema + ".ARCHIVE").c_str());
                admin.ExecuteSQL(("ANALYZE " + schema + ".ARCHASYN").c_str());
            }
            admin.Close();
        }
        catch (const CDBException&)
        {
            return false;
        }
        // The data source goes into an odbc.ini of the bench's own, in the registry folder or else
        // in /tmp, and ODBCINI is then set to that file. Its ConnSettings line sets the search
        // path, so that table names without a schema lead to the bench's tables.
        const char* registry = std::getenv("KORVO_REGISTRY");
        const std::string ini = std::string(registry ? registry : "/tmp") + "/odbc.ini";
        if (FILE* file = std::fopen(ini.c_str(), "w"))
        {
            std::fprintf(
                file,
                "[%s]\nDriver=%s\nServername=%s\nPort=%s\nDatabase=%s\nConnSettings=SET search_path TO %s\n",
                kPgSource, PgEntry(connect, "driver").c_str(), PgEntry(connect, "server").c_str(),
                PgEntry(connect, "port").c_str(), PgEntry(connect, "database").c_str(), kPgSchema);
            std::fclose(file);
        }
        ::setenv("ODBCINI", ini.c_str(), 1);
        CCredentialsFile credentials;
        // The credentials are the last step, and storing them decides whether the benchmarks may
        // run.
        return credentials.Set(kPgSource, PgEntry(connect, "uid").c_str(), PgEntry(connect, "pwd").c_str()) ==
               CredentialsStatus::ok;
    }();
    return ready;
}

// The system description's variables, as a document that has read it holds them.
void ConfigureVariables()
{
    // Makes V0 to V99, the names stored in ID_PARAM, with archive ids from 1 to 100, and hands the
    // whole list over in place of the configured one. It can therefore be called before each run
    // without adding variables twice.
    std::vector<std::unique_ptr<CPMakerConf>> configured;
    for (int i = 0; i < kTableVariables; ++i)
    {
        auto variable = std::make_unique<CPMakerConf>();
        variable->m_strName.Format("V%d", i);
        variable->m_archiveId = i + 1;
        variable->m_valueKind = 2;
        variable->m_validityPeriod = 0;
        configured.push_back(std::move(variable));
    }
    GetReportVariables().ReplaceConfigured(std::move(configured));
}

// The least host the engine can be run with: it hands out the document and the command, records
// how a run ended and otherwise does nothing. There is no progress display, message pumping or
// output behind it.
class TablesHost : public EvaluationHost
{
public:
    CKorvolibDoc* GetEvaluationDocument() override { return document; }
    const ReportCommand& GetEvaluationCommand() const override { return command; }
    void EndEvaluationRun(UINT messageId) override { ended = TRUE, message = messageId; }
    // The text is dropped; message 1 only marks that the run ended with a text.
    void EndEvaluationRunWithText(const char*) override { ended = TRUE, message = 1; }
    void StopEvaluationRun(UINT messageId) override { ended = TRUE, message = messageId; }
    void SetEvaluationRunActive(BOOL) override {}
    BOOL StartEvaluationProgress() override { return TRUE; }
    void StopEvaluationProgress() override {}
    BOOL PumpEvaluation(DWORD&, const char*, BOOL, DWORD) override { return TRUE; }
    DWORD GetEvaluationTimeSlice() const override { return 100; }
    CReportOutput* GetActiveOutput(int& report) override
    {
        report = 0;
        return nullptr;
    }
    void HandOverOutput(BOOL) override {}

    // Not owned. ReadDay keeps the document alive for as long as the host and the engine use it.
    CKorvolibDoc* document = nullptr;
    ReportCommand command;
    BOOL ended = FALSE;
    UINT message = 0;
};

// 10 groups of a catch time field (every 60 s) and 5 value fields: 50 of the 100 variables.
void FillDayReport(COneReport& report)
{
    // Empties the report first so that only the fields made here are in it. The time field goes in
    // ahead of the value fields, so item 1 is a value field, which ReadDay looks at after the run.
    report.DeleteItems();
    // Ten pages of 1,123 make the height of 11,230, and each group sits 100 below the top of its
    // own page: group 0 at 100, group 9 at 10,207.
    report.m_rectPage = RECT{0, 0, 794, 11230};
    report.m_nPageCount = 10;
    report.m_nHeaderHeight = 40;
    report.m_nFooterHeight = 40;
    for (int group = 0; group < 10; ++group)
    {
        const LONG top = group * 1123 + 100;
        auto* time = new CCatchTime;
        const RECT timeRect{10, top, 120, top + 21};
        time->SetRect(&timeRect);
        // Groups are numbered from 1. The time field and its five value fields carry the same
        // number, which is what joins them into one group.
        time->m_wGroup = static_cast<WORD>(group + 1);
        time->m_timeMode = 0;
        time->m_period = 60;
        report.m_items.push_back(time);
        for (int i = 0; i < 5; ++i)
        {
            auto* value = new CValue;
            const RECT rect{130 + i * 130, top, 250 + i * 130, top + 21};
            value->SetRect(&rect);
            value->m_wGroup = static_cast<WORD>(group + 1);
            // Group 3, field 2 reads V32. The names run from V0 to V49, so half of the stored
            // variables have no field, and the readers have to pick theirs out.
            value->m_strVarName.Format("V%d", group * 10 + i);
            value->SetValueType(CValue::kFloat);
            value->m_decimals = 2;
            report.m_items.push_back(value);
        }
    }
}

// Runs the engine over the whole day and checks the result. The reader is chosen by singleQuery
// and the database by postgres; building the document and checking it are kept out of the timing
// by pausing the clock.
void ReadDay(benchmark::State& state, BOOL singleQuery, bool postgres = false)
{
    if (postgres ? !PreparePostgresTables() : !PrepareTables())
    {
        state.SkipWithError(postgres ? "no PostgreSQL server (KORVO_PG_CONN)"
                                     : "the archive tables could not be made");
        return;
    }
    // Read after the preparation, so the memory used to make the tables is already in the peak and
    // does not count as growth.
    const long before = MaxResidentKilobytes();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto document = std::make_unique<CKorvolibDoc>();
        FillDayReport(*document->GetReport(0));
        document->m_archive.singleQueryMode = singleQuery;
        if (postgres)
        {
            document->m_strDataSource = kPgSource;
            // The variable is certainly set here, since PreparePostgresTables has returned true.
            document->m_strUser = PgEntry(std::getenv("KORVO_PG_CONN"), "uid").c_str();
        }
        // The two settings are set opposite to each other, so exactly one of them is on in a run.
        document->m_archive.tableSetting2 = !singleQuery;
        // These steps work on the fields, so they come after FillDayReport and before the engine
        // is given the document.
        document->AssignBands();
        document->SortItems();
        document->BuildGroups();
        ConfigureVariables();
        TablesHost host;
        host.document = document.get();
        host.command.database = TRUE;
        host.command.type = 3;
        host.command.start = static_cast<LONG>(kDayStart);
        // The length is the day in minutes, 1,440, while the start is in seconds.
        host.command.length = 24 * 60;
        host.command.action = ReportAction::Print;
        CReportEngine engine(host);
        state.ResumeTiming();
        // Preparing is timed together with the run. If it fails, the host holds the number of the
        // message the engine ended with.
        if (!engine.PrepareEvaluation())
        {
            state.SkipWithError(("not prepared: message " + std::to_string(host.message)).c_str());
            return;
        }
        engine.RunEvaluation();
        state.PauseTiming();
        // Item 1 is expected to be a value field; the cast gives null if it is not, which the
        // check below treats as a failed run.
        const auto* value = dynamic_cast<const CValue*>(document->GetReport(0)->m_items[1]);
        CString last;
        // With a row every 60 seconds the day has 1,440 rows, numbered from 0, so 1,439 is the
        // last.
        if (value)
            const_cast<CValue*>(value)->GetValueText(last, 24 * 60 - 1);
        // A run that stopped early would look fast, so it is reported as an error instead of a
        // time.
        if (!value || value->RowsTaken() < 24 * 60 || last.IsEmpty())
        {
            state.SkipWithError(("the day was not read whole: rows " +
                                 std::to_string(value ? value->RowsTaken() : -1) + ", last " + last.Str())
                                    .c_str());
            return;
        }
        state.counters["rows"] = value->RowsTaken();
        state.counters["last_value"] = std::atof(last);
        // The clock runs again before the engine, the host and the document are destroyed at the
        // end of the pass, so that work is part of the time.
        state.ResumeTiming();
    }
    // The peak is in kilobytes, so dividing by 1024 gives megabytes.
    state.counters["memory_growth_MB"] = static_cast<double>(MaxResidentKilobytes() - before) / 1024.0;
}

void ReadArchivePerVariableDay(benchmark::State& state)
{
    ReadDay(state, FALSE);
}
// One pass reads the whole day once, so the time reported is that of a single run, not an average.
BENCHMARK(ReadArchivePerVariableDay)->Unit(benchmark::kMillisecond)->Iterations(1);

void ReadArchiveSingleQueryDay(benchmark::State& state)
{
    ReadDay(state, TRUE);
}
BENCHMARK(ReadArchiveSingleQueryDay)->Unit(benchmark::kMillisecond)->Iterations(1);

void ReadArchivePerVariableDayPostgreSQL(benchmark::State& state)
{
    ReadDay(state, FALSE, true);
}
BENCHMARK(ReadArchivePerVariableDayPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);

void ReadArchiveSingleQueryDayPostgreSQL(benchmark::State& state)
{
    ReadDay(state, TRUE, true);
}
BENCHMARK(ReadArchiveSingleQueryDayPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: the same day's rows of the same 50 variables, bound and fetched as the readers
// bind them, without anything done with them.
void SelectDay(benchmark::State& state, bool postgres)
{
    // The same preparation as in ReadDay; if its tables are already made or checked in this
    // process, this only returns the kept result.
    if (postgres ? !PreparePostgresTables() : !PrepareTables())
    {
        state.SkipWithError(postgres ? "no PostgreSQL server (KORVO_PG_CONN)"
                                     : "the archive tables could not be made");
        return;
    }
    const long before = MaxResidentKilobytes();
    for (auto _ : state)
    {
        // The clock is not paused in this loop: connecting, binding, running the query and
        // fetching all count.
        CDatabase database;
        // The settings are appended directly to the environment's text, so KORVO_PG_CONN has to
        // end with a semicolon. The search path lets the query below use the plain table name on
        // both databases.
        const std::string connect = postgres ? std::string(std::getenv("KORVO_PG_CONN")) +
                                                   "ConnSettings=SET search_path TO " + kPgSchema + ";"
                                             : "Driver=SQLite3;Database=" + TablesFolder() + "/archive.db;";
        database.OpenEx(connect.c_str(), CDatabase::noOdbcDialog);
        CStatement statement(database);
        std::string sql = "select TIME,ID_PARAM,VALUE,VALIDITY from ARCHASYN where ID_PARAM in(";
        // Writes 50 placeholders, the first without a comma in front.
        for (int i = 0; i < 50; ++i)
            sql += i ? ",?" : "?";
        sql += ") and TIME >= ? and TIME <= ? order by TIME asc";
        // Parameters are numbered from 1 in the order of their marks: 1 to 50 are the names, 51
        // and 52 the start and end of the day.
        SQLUSMALLINT number = 1;
        // All names are in place before the first is bound and do not change until the rows are
        // read, so a parameter bound by address would still find its text.
        std::vector<std::string> names;
        for (int group = 0; group < 10; ++group)
            for (int i = 0; i < 5; ++i)
                names.push_back("V" + std::to_string(group * 10 + i));
        for (const std::string& name : names)
            statement.SetTextParam(number++, name);
        // Splits the seconds in universal time, the same time the rows were stored in; kDayStart
        // becomes 2024-01-01 00:00:00.
        const auto stamp = [](DWORD seconds) {
            struct tm fields
            {};
            UniversalTime64(seconds, fields);
            SQL_TIMESTAMP_STRUCT t{};
            t.year = static_cast<SQLSMALLINT>(fields.tm_year + 1900);
            t.month = static_cast<SQLUSMALLINT>(fields.tm_mon + 1);
            t.day = static_cast<SQLUSMALLINT>(fields.tm_mday);
            t.hour = static_cast<SQLUSMALLINT>(fields.tm_hour);
            t.minute = static_cast<SQLUSMALLINT>(fields.tm_min);
            t.second = static_cast<SQLUSMALLINT>(fields.tm_sec);
            return t;
        };
        statement.SetTimestampParam(number++, stamp(kDayStart));
        // The upper bound is inclusive, but the last row is at 23:59:55, so nothing from the next
        // day is added. The query matches 50 x 17,280 = 864,000 rows.
        statement.SetTimestampParam(number++, stamp(kDayStart + 86400));
        // Each fetch writes into these variables, so they have to stay alive until the loop has
        // ended.
        SQL_TIMESTAMP_STRUCT time{};
        char name[129] = {};
        double value = 0;
        SHORT validity = 0;
        // One indicator for each column, where the driver puts the length of the value or the mark
        // for NULL.
        SQLLEN indicators[4] = {};
        statement.BindCol(1, SQL_C_TYPE_TIMESTAMP, &time, sizeof time, &indicators[0]);
        statement.BindCol(2, SQL_C_CHAR, name, sizeof name, &indicators[1]);
        statement.BindCol(3, SQL_C_DOUBLE, &value, sizeof value, &indicators[2]);
        statement.BindCol(4, SQL_C_SSHORT, &validity, sizeof validity, &indicators[3]);
        if (!SQL_SUCCEEDED(statement.ExecDirect(sql.c_str())))
        {
            state.SkipWithError("the select failed");
            return;
        }
        long rows = 0;
        // Ends at the first fetch that does not succeed, whether at the end of the rows or on an
        // error; the rows counter shows how many came.
        while (SQL_SUCCEEDED(statement.Fetch()))
            ++rows;
        benchmark::DoNotOptimize(value);
        state.counters["rows"] = static_cast<double>(rows);
    }
    state.counters["memory_growth_MB"] = static_cast<double>(MaxResidentKilobytes() - before) / 1024.0;
}

void SelectArchiveDay(benchmark::State& state)
{
    SelectDay(state, false);
}
// One pass, like the readers it is compared with.
BENCHMARK(SelectArchiveDay)->Unit(benchmark::kMillisecond)->Iterations(1);

void SelectArchiveDayPostgreSQL(benchmark::State& state)
{
    SelectDay(state, true);
}
BENCHMARK(SelectArchiveDayPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
