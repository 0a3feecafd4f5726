// The repository's database tests run on each database it supports, through a data source of
// the test's own (a section of the process's private odbc.ini): SQLite on a file of the test's
// folder, and PostgreSQL (the server of scripts/pg.sh, KORVO_PG_CONN) in a schema of the
// test's own that the data source puts on the search path. The gateway connects as the
// program does, by "DSN=...;UID=...;PWD=...". Without KORVO_PG_CONN the PostgreSQL cases are
// skipped, unless KORVO_REQUIRE_PG=1 makes that a failure.
#pragma once

#include "korvo/repository/ConfDatabase.h"
#include "korvo/repository/ConfSchema.h"

#include "platform/base/Registry.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include "tests/support/ConnectString.h"
#include "tests/support/QueryRows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvo::test
{
// Gives each repository test a database of its own and two ways into it. SetUp writes a data
// source, opens the admin connection, creates the schema through it and only then caches the
// connection text that gateways use. Tests get their gateways from MakeGateway and check the
// stored rows with Rows and One, which read through the admin connection and so do not depend on
// the gateway under test. The cached text, the password part and the computer name are shared by
// the process, so TearDown clears them before it drops what was created.
enum class ConfDriver
{
    SQLite,
    PostgreSQL,
};

// The result becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
inline std::string ConfDriverName(const ::testing::TestParamInfo<ConfDriver>& info)
{
    return info.param == ConfDriver::SQLite ? "SQLite" : "PostgreSQL";
}

// Collects the repository's log lines while it lives.
class ConfLogCapture
{
public:
    // The sink holds a pointer to this object, and the destructor puts the previous sink back.
    // Nested captures must therefore end in the reverse order of their start.
    ConfLogCapture()
    {
        m_previous = SetOdbcLogSink([this](const CString& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line.Str());
        });
    }
    ~ConfLogCapture() { SetOdbcLogSink(std::move(m_previous)); }
    std::vector<std::string> Lines()
    {
        // Returns a copy made under the lock, so a caller can walk the lines while others still
        // arrive.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    OdbcLogSink m_previous;
};

// Names this process's computer for the open works (the installation's own name).
inline void SetWorkComputer(const std::string& name)
{
    const char* path = "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, path, &key), ERROR_SUCCESS);
    // An empty name removes the value, which is how TearDown undoes the setting. Otherwise the
    // size counts the closing null, as REG_SZ data requires: STATION-A is stored as 10 bytes.
    if (name.empty())
        RegDeleteValue(key, "ComputerName");
    else
        RegSetValueEx(key, "ComputerName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                      static_cast<DWORD>(name.size() + 1));
    RegCloseKey(key);
}

class ConfDatabaseTest : public ::testing::TestWithParam<ConfDriver>
{
protected:
    // TearDown runs even when this ends early with a skip or a failure, so whatever needs undoing
    // is recorded as soon as it exists.
    void SetUp() override
    {
        PinOdbcLibraries();
        m_folder = NewTestFolder();
        static int counter = 0;
        // The process number separates test processes running side by side on one server, and the
        // counter separates the tests of one process: the second test of process 4711 gets 4711_2.
        const std::string unique = std::to_string(::getpid()) + "_" + std::to_string(++counter);
        m_dsn = "KorvoConf" + unique;
        if (GetParam() == ConfDriver::SQLite)
        {
            m_file = m_folder + "/conf.db";
            // The admin connection and the gateway's data source open the same file at the same
            // time, so both carry the timeout and wait for a lock instead of failing at once.
            m_adminConnect = "Driver=SQLite3;Database=" + m_file + ";Timeout=30000;";
            WriteDsn({{"Driver", "SQLite3"}, {"Database", m_file}, {"Timeout", "30000"}});
            m_connect = "DSN=" + m_dsn + ";UID=;PWD=;";
        }
        else
        {
            const char* pg = std::getenv("KORVO_PG_CONN");
            // A variable that is set but empty counts as not set.
            if (!pg || !*pg)
            {
                const char* require = std::getenv("KORVO_REQUIRE_PG");
                if (require && std::string(require) == "1")
                    FAIL() << "KORVO_PG_CONN is not set, and KORVO_REQUIRE_PG=1 asks for PostgreSQL";
                GTEST_SKIP() << "KORVO_PG_CONN is not set: no PostgreSQL server for this test";
            }
            auto entries = korvo::test::ParseConnectString(pg);
            m_schema = "conf" + unique;
            m_adminConnect = pg;
            // The driver runs ConnSettings at each connection, which takes every gateway to the
            // test's schema. User and password stay out of the section and travel in the
            // connection text. The schema need not exist yet when this is written.
            WriteDsn({{"Driver", entries["driver"]},
                      {"Servername", entries["server"]},
                      {"Port", entries["port"]},
                      {"Database", entries["database"]},
                      {"ConnSettings", "SET search_path TO " + m_schema}});
            m_user = entries["uid"];
            m_password = entries["pwd"];
            m_connect = "DSN=" + m_dsn + ";UID=" + m_user + ";PWD=" + m_password + ";";
        }
        try
        {
            // Without the dialog flag a failed connection could ask for input; with it the failure
            // arrives as an exception.
            m_admin.OpenEx(m_adminConnect.c_str(), CDatabase::noOdbcDialog);
            // The schema name is empty on SQLite, where the file alone keeps the tests apart.
            if (!m_schema.empty())
            {
                m_admin.ExecuteSQL(("CREATE SCHEMA " + m_schema).c_str());
                // Set directly after the creation, so that TearDown drops the schema even if a
                // later step throws.
                m_schemaCreated = true;
                // The admin connection does not use the data source and its ConnSettings, so it
                // needs the path set here, before the tables are made.
                m_admin.ExecuteSQL(("SET search_path TO " + m_schema).c_str());
            }
            CreateConfSchema(m_admin, Dialect());
        }
        catch (const CDBException& e)
        {
            FAIL() << "cannot make the test database: " << e.m_strError.Str()
                   << e.m_strStateNativeOrigin.Str();
        }
        SetWorkComputer("STATION-A");
        ConfCachedConnect() = m_connect.c_str();
    }

    void TearDown() override
    {
        ConfCachedConnect().Empty();
        ConfPasswordPart().Empty();
        SetWorkComputer("");
        // Closed before the drop, so that no lock of this session can keep the second connection
        // waiting.
        m_admin.Close();
        if (m_schemaCreated)
        {
            CDatabase db;
            db.OpenEx(m_adminConnect.c_str(), CDatabase::noOdbcDialog);
            // CASCADE takes the tables along; PostgreSQL refuses to drop a schema that still holds
            // objects.
            db.ExecuteSQL(("DROP SCHEMA " + m_schema + " CASCADE").c_str());
        }
    }

    // A gateway reaching the test's database (a gateway's construction forgets the cached
    // connection, as the program's first one does).
    std::unique_ptr<CConfDatabase> MakeGateway()
    {
        auto gateway = std::make_unique<CConfDatabase>();
        ConfCachedConnect() = m_connect.c_str();
        return gateway;
    }

    ConfDialect Dialect() const
    {
        return GetParam() == ConfDriver::SQLite ? ConfDialect::SQLite : ConfDialect::PostgreSQL;
    }

    // The rows of a query, each as its columns' texts joined by "|".
    std::vector<std::string> Rows(const std::string& sql) { return korvo::test::QueryRows(m_admin, sql, true); }

    // The marker tells a query without rows from a row whose text is empty.
    std::string One(const std::string& sql)
    {
        const auto rows = Rows(sql);
        return rows.empty() ? std::string("<none>") : rows.front();
    }

    std::string m_folder;
    std::string m_file;
    std::string m_dsn;
    std::string m_schema;
    std::string m_user;
    std::string m_password;
    // Leads straight to the database, while m_connect goes through the data source as the program
    // does.
    std::string m_adminConnect;
    std::string m_connect;
    bool m_schemaCreated = false;
    CDatabase m_admin;

private:
    static void PinOdbcLibraries()
    {
        // A static local runs the loading once per process. RTLD_NODELETE keeps the libraries in
        // memory when the driver manager closes them between connections. The results are ignored,
        // so a library absent from its path is simply not pinned.
        static const bool pinned = [] {
            for (const char* library :
                 {"libodbcinst.so.2", "libodbcinst.so", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                  "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so"})
                ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
            return true;
        }();
        (void)pinned;
    }

    void WriteDsn(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // One file serves all tests of the process, and the variable points the driver manager to
        // it, so this must run before a connection names the data source.
        const std::string ini = ProcessFolder() + "/odbc.ini";
        ::setenv("ODBCINI", ini.c_str(), 1);
        std::string section = "[" + m_dsn + "]\n";
        for (const auto& [key, value] : entries)
            section += key + "=" + value + "\n";
        // Opened for appending: sections of earlier tests stay, and the unique name keeps them
        // from clashing.
        std::FILE* file = std::fopen(ini.c_str(), "a");
        ASSERT_NE(file, nullptr);
        std::fputs(section.c_str(), file);
        std::fclose(file);
    }
};
} // namespace korvo::test
