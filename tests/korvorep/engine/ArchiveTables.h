// Archive tables for the report generator's tests: a data source of the test's own (SQLite on a
// file of the test's folder, or PostgreSQL in a schema of its own from KORVO_PG_CONN, skipped
// without one unless KORVO_REQUIRE_PG=1), tables in the layout the main program's writer gives
// them, and rows inserted with bound values.
#pragma once

#include "platform/base/Path.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include "tests/support/ConnectString.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvo::test
{
enum class TableDriver
{
    SQLite,
    PostgreSQL,
};

inline std::string TableDriverName(const ::testing::TestParamInfo<TableDriver>& info)
{
    return info.param == TableDriver::SQLite ? "SQLite" : "PostgreSQL";
}

class ArchiveTables
{
public:
    // Without a PostgreSQL server `skipped` is set (a failure when KORVO_REQUIRE_PG=1 asks for one).
    explicit ArchiveTables(TableDriver driver) : m_driver(driver)
    {
        // The drivers stay loaded until the process ends, so the leak report can name them.
        static const bool pinned = [] {
            for (const char* library :
                 {"libodbcinst.so.2", "libodbcinst.so", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                  "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so"})
                ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
            return true;
        }();
        (void)pinned;
        static int counter = 0;
        const std::string unique = std::to_string(::getpid()) + "_" + std::to_string(++counter);
        m_dsn = "KorvoRepArchive" + unique;
        if (driver == TableDriver::SQLite)
        {
            m_file = m_folder + "/tables.db";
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
                    ADD_FAILURE() << "KORVO_PG_CONN is not set, and KORVO_REQUIRE_PG=1 asks for PostgreSQL";
                skipped = true;
                return;
            }
            std::map<std::string, std::string> entries = ParseConnectString(pg);
            m_schema = "rep" + unique;
            m_adminConnect = pg;
            m_user = entries["uid"];
            m_password = entries["pwd"];
            WriteDsn({{"Driver", entries["driver"]},
                      {"Servername", entries["server"]},
                      {"Port", entries["port"]},
                      {"Database", entries["database"]},
                      {"ConnSettings", "SET search_path TO " + m_schema}});
        }
        try
        {
            m_admin.OpenEx(m_adminConnect.c_str(), CDatabase::noOdbcDialog);
            if (!m_schema.empty())
            {
                m_admin.ExecuteSQL(("CREATE SCHEMA " + m_schema).c_str());
                m_admin.ExecuteSQL(("SET search_path TO " + m_schema).c_str());
            }
        }
        catch (const CDBException& e)
        {
            ADD_FAILURE() << "cannot open the test database: " << e.m_strError.Str();
            skipped = true;
        }
    }

    ~ArchiveTables()
    {
        if (!m_schema.empty() && m_admin.IsOpen())
        {
            try
            {
                m_admin.ExecuteSQL(("DROP SCHEMA " + m_schema + " CASCADE").c_str());
            }
            catch (const CDBException&)
            {}
        }
        m_admin.Close();
    }

    void WriteDsn(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const std::string ini = ProcessFolder() + "/odbc.ini";
        ::setenv("ODBCINI", ini.c_str(), 1);
        std::string section = "[" + m_dsn + "]\n";
        for (const auto& [key, value] : entries)
            section += key + "=" + value + "\n";
        std::FILE* file = std::fopen(ini.c_str(), "a");
        if (!file)
        {
            ADD_FAILURE() << "cannot write " << ini;
            return;
        }
        std::fputs(section.c_str(), file);
        std::fclose(file);
    }

    void Exec(const std::string& sql)
    {
        try
        {
            m_admin.ExecuteSQL(sql.c_str());
        }
        catch (const CDBException& e)
        {
            ADD_FAILURE() << sql << ": " << e.m_strError.Str();
        }
    }

    bool IsPostgreSQL() const { return m_driver == TableDriver::PostgreSQL; }
    std::string FloatType() const { return IsPostgreSQL() ? "DOUBLE PRECISION" : "DOUBLE"; }
    std::string BinaryType() const { return IsPostgreSQL() ? "BYTEA" : "BLOB"; }

    bool skipped = false;
    TableDriver m_driver;
    std::string m_folder = NewTestFolder();
    std::string m_file;
    std::string m_dsn;
    std::string m_schema;
    std::string m_adminConnect;
    // The PostgreSQL role's login; the data source itself holds none, so the password has to
    // come from the credentials file or be typed.
    std::string m_user;
    std::string m_password;
    CDatabase m_admin;
};
} // namespace korvo::test
