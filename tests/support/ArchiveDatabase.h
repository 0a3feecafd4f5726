// The archive database store's tests run against each driver the store supports, through a
// data source of the test's own: SQLite on a file of the test's folder, and PostgreSQL (the
// server of scripts/pg.sh, connection in KORVO_PG_CONN) in a schema of the test's own that
// the data source's ConnSettings put on the search path. The data sources are sections of a
// private odbc.ini (ODBCINI) of the test process, one per test (the driver manager keeps what
// it read of the file, so a name is never given a second meaning). Without KORVO_PG_CONN
// the PostgreSQL cases are skipped, unless KORVO_REQUIRE_PG=1 makes that a failure.
#pragma once

#include "korvo/archive/ArchiveTransaction.h"
#include "korvo/archive/KorvoDatabase.h"
#include "korvo/model/ArchiveEventEntry.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/ArchiveValueRecord.h"
#include "korvo/model/MainFrameState.h"

#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/db/Credentials.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include "tests/support/ConnectString.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvo::test
{
enum class ArchiveDriver
{
    SQLite,
    PostgreSQL,
};

inline void PrintTo(ArchiveDriver driver, std::ostream* os)
{
    *os << (driver == ArchiveDriver::SQLite ? "SQLite" : "PostgreSQL");
}

inline std::string ArchiveDriverName(const ::testing::TestParamInfo<ArchiveDriver>& info)
{
    return info.param == ArchiveDriver::SQLite ? "SQLite" : "PostgreSQL";
}

// How a cell is read back and written as text: exactly, so that a test compares what the
// database holds.
enum class Cell
{
    Text,   // as it is
    Name,   // without the blanks a CHAR column pads it with
    Long,   // "%d"
    Double, // "%.17g"
    Stamp,  // "YYYY-MM-DD hh:mm:ss"
    Bytes,  // upper-case hexadecimal, two digits a byte
};

class ArchiveDatabaseTest : public ::testing::TestWithParam<ArchiveDriver>
{
protected:
    void SetUp() override
    {
        PinOdbcLibraries();
        LoadEnglishLanguageLibrary();
        m_archiveFolder = SystemPath(m_folder);
        m_frame.m_archiveFolder = m_archiveFolder;
        m_frame.m_archiveRunOptions =
            kArchiveValuesToDatabase | kArchiveAsyncToDatabase | kArchiveEventsToDatabase;
        static int counter = 0;
        const std::string unique = std::to_string(::getpid()) + "_" + std::to_string(++counter);
        m_dsn = "KorvoArchive" + unique;
        if (GetParam() == ArchiveDriver::SQLite)
        {
            m_file = m_folder + "/dsn.db";
            m_adminConnect = "Driver=SQLite3;Database=" + m_file + ";";
            WriteDsn({{"Driver", "SQLite3"}, {"Database", m_file}});
        }
        else
        {
            const char* pg = std::getenv("KORVO_PG_CONN");
            if (!pg || !*pg)
            {
                const char* require = std::getenv("KORVO_REQUIRE_PG");
                if (require && std::string(require) == "1")
                    FAIL() << "KORVO_PG_CONN is not set, and KORVO_REQUIRE_PG=1 asks for PostgreSQL";
                GTEST_SKIP() << "KORVO_PG_CONN is not set: no PostgreSQL server for this test";
            }
            m_pg = ParseConnectString(pg);
            m_schema = "arch" + unique;
            m_adminConnect = pg;
            WriteDsn({{"Driver", m_pg["driver"]},
                      {"Servername", m_pg["server"]},
                      {"Port", m_pg["port"]},
                      {"Database", m_pg["database"]},
                      {"Username", m_pg["uid"]},
                      {"Password", m_pg["pwd"]},
                      {"ConnSettings", "SET search_path TO " + m_schema}});
        }
        m_settings.DataSourceName = m_dsn.c_str();
        try
        {
            m_admin.OpenEx(m_adminConnect.c_str(), CDatabase::noOdbcDialog);
            if (!m_schema.empty())
            {
                m_admin.ExecuteSQL(("CREATE SCHEMA " + m_schema).c_str());
                m_schemaCreated = true;
                m_admin.ExecuteSQL(("SET search_path TO " + m_schema).c_str());
            }
        }
        catch (const CDBException& e)
        {
            FAIL() << "cannot open the test database: " << e.m_strError.Str()
                   << e.m_strStateNativeOrigin.Str();
        }
    }

    void TearDown() override
    {
        m_admin.Close();
        if (m_schemaCreated)
        {
            CDatabase db;
            db.OpenEx(m_adminConnect.c_str(), CDatabase::noOdbcDialog);
            db.ExecuteSQL(("DROP SCHEMA " + m_schema + " CASCADE").c_str());
        }
    }

    bool IsPostgreSql() const { return GetParam() == ArchiveDriver::PostgreSQL; }

    // The drivers and the driver manager's profile library stay loaded until the process ends,
    // so that a leak report at its end can still name the library a leak comes from (the
    // suppressions of tests/lsan.supp name them); the driver manager unloads a driver when
    // its last connection closes. The drivers are looked for in Debian's driver folder; where
    // they lie elsewhere nothing is pinned.
    static void PinOdbcLibraries()
    {
        static const bool pinned = [] {
            for (const char* library :
                 {"libodbcinst.so.2", "libodbcinst.so", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                  "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so"})
                ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
            return true;
        }();
        (void)pinned;
    }

    // Appends a data source to the process's odbc.ini.
    void WriteDsn(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const std::string ini = ProcessFolder() + "/odbc.ini";
        ::setenv("ODBCINI", ini.c_str(), 1);
        std::string section = "[" + m_dsn + "]\n";
        for (const auto& [key, value] : entries)
            section += key + "=" + value + "\n";
        std::FILE* file = std::fopen(ini.c_str(), "a");
        ASSERT_NE(file, nullptr);
        std::fputs(section.c_str(), file);
        std::fclose(file);
    }

    // The settings a store is made with: the data source of the test, every kind enabled
    // unless the test says otherwise.
    std::unique_ptr<CKorvoDatabase> MakeStore()
    {
        ArchiveStoreLinks links;
        links.settings = &m_settings;
        links.frame = &m_frame;
        links.log = GetProgramLog();
        return std::make_unique<CKorvoDatabase>(links);
    }

    void Exec(const std::string& sql)
    {
        try
        {
            m_admin.ExecuteSQL(sql.c_str());
        }
        catch (const CDBException& e)
        {
            ADD_FAILURE() << sql << ": " << e.m_strError.Str() << e.m_strStateNativeOrigin.Str();
        }
    }

    // Every row of a query, each cell read as its kind says.
    std::vector<std::vector<std::string>> Rows(const std::string& sql, const std::vector<Cell>& cells)
    {
        std::vector<std::vector<std::string>> rows;
        CStatement stmt(m_admin);
        if (!stmt.Check(stmt.ExecDirect(sql.c_str()), "Rows"))
        {
            ADD_FAILURE() << "query failed: " << sql;
            return rows;
        }
        while (stmt.Fetch() == SQL_SUCCESS)
        {
            std::vector<std::string> row;
            for (std::size_t i = 0; i < cells.size(); ++i)
                row.push_back(ReadCell(stmt, static_cast<SQLUSMALLINT>(i + 1), cells[i]));
            rows.push_back(row);
        }
        return rows;
    }

    LONG Count(const std::string& table)
    {
        const auto rows = Rows("SELECT COUNT(*) FROM " + table, {Cell::Long});
        return rows.empty() ? -1 : std::atol(rows[0][0].c_str());
    }

    // Installs the default archive tables and the upsert functions into the test's schema
    // with the one command that ships them.
    void InstallPostgreSqlArchive()
    {
        ASSERT_TRUE(IsPostgreSql());
        std::vector<CString> arguments = {CString(KORVO_SCRIPTS_DIR) + "/archive-pg.sh",
                                          m_schema.c_str(),
                                          "-h",
                                          m_pg["server"].c_str(),
                                          "-p",
                                          m_pg["port"].c_str(),
                                          "-U",
                                          m_pg["uid"].c_str(),
                                          "-d",
                                          m_pg["database"].c_str()};
        std::vector<CString> environment;
        for (char** variable = environ; *variable; ++variable)
            environment.emplace_back(*variable);
        environment.emplace_back(("PGPASSWORD=" + m_pg["pwd"]).c_str());
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(CreateProcessWithArgs(SystemPath("/bin/sh"), arguments, nullptr, &environment, &info));
        WaitForSingleObject(info.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hProcess);
        ASSERT_EQ(code, 0u) << "scripts/archive-pg.sh failed";
    }

    static std::string ReadCell(CStatement& stmt, SQLUSMALLINT column, Cell cell)
    {
        bool null = false;
        switch (cell)
        {
        case Cell::Text: {
            CString text;
            stmt.GetText(column, text, &null);
            return null ? "NULL" : text.Str();
        }
        case Cell::Name: {
            CString text;
            stmt.GetText(column, text, &null);
            text.TrimRight(' ');
            return null ? "NULL" : text.Str();
        }
        case Cell::Long: {
            LONG value = 0;
            stmt.GetLong(column, value, &null);
            return null ? "NULL" : std::to_string(value);
        }
        case Cell::Double: {
            double value = 0;
            stmt.GetDouble(column, value, &null);
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", value);
            return null ? "NULL" : text;
        }
        case Cell::Stamp: {
            SQL_TIMESTAMP_STRUCT stamp{};
            stmt.GetTimestamp(column, stamp, &null);
            char text[64];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", stamp.year, stamp.month,
                          stamp.day, stamp.hour, stamp.minute, stamp.second);
            return null ? "NULL" : text;
        }
        case Cell::Bytes: {
            unsigned char bytes[64] = {};
            SQLLEN length = 0;
            const SQLRETURN rc =
                SQLGetData(stmt.GetHandle(), column, SQL_C_BINARY, bytes, sizeof bytes, &length);
            if (!SQL_SUCCEEDED(rc))
                return "ERROR";
            if (length == SQL_NULL_DATA)
                return "NULL";
            std::string hex;
            for (SQLLEN i = 0; i < length && i < static_cast<SQLLEN>(sizeof bytes); ++i)
            {
                char pair[3];
                std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
                hex += pair;
            }
            return hex;
        }
        }
        return "";
    }

    LogCapture m_log;
    std::string m_folder = NewTestFolder();
    CString m_archiveFolder;
    CMainFrameState& m_frame = GetMainFrameState();
    ArchiveSettings m_settings;
    std::string m_dsn;
    std::string m_file;
    std::string m_schema;
    std::string m_adminConnect;
    std::map<std::string, std::string> m_pg;
    CDatabase m_admin;
    bool m_schemaCreated = false;
};

// Value records of a transaction.
inline std::vector<BYTE> BuildRecords(const std::vector<ArchiveValueFields>& fields,
                                      const ArchiveRecordLayout& layout = {})
{
    std::vector<BYTE> records(ArchiveRecord::kSize * fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_TRUE(BuildArchiveValueRecord(records.data() + ArchiveRecord::kSize * i, fields[i], layout));
    return records;
}

inline ArchiveValueFields ValueFields(WORD type, LONGLONG seconds, WORD ordinal, const char* name,
                                      LONG number, double value, BOOL valid, LONG computerId = 0)
{
    ArchiveValueFields fields;
    fields.type = type;
    fields.seconds = seconds;
    fields.ordinal = ordinal;
    fields.name = name;
    fields.number = number;
    fields.value = value;
    fields.valid = valid;
    fields.computerId = computerId;
    return fields;
}
} // namespace korvo::test
