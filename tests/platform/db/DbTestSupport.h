// Runs a database test against each driver the system supports: SQLite in a file of the
// test's own folder, and PostgreSQL (connection string in KORVO_PG_CONN) in a schema of
// the test's own. Without KORVO_PG_CONN the PostgreSQL cases are skipped, unless
// KORVO_REQUIRE_PG=1 makes that a failure. The ODBC log lines are collected for checks.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvo::test
{
enum class DbDriver
{
    SQLite,
    PostgreSQL,
};

inline void PrintTo(DbDriver driver, std::ostream* os)
{
    *os << (driver == DbDriver::SQLite ? "SQLite" : "PostgreSQL");
}

inline std::string DbDriverName(const ::testing::TestParamInfo<DbDriver>& info)
{
    return info.param == DbDriver::SQLite ? "SQLite" : "PostgreSQL";
}

// Collects the lines of the ODBC log sink while it lives.
class OdbcLogCapture
{
public:
    OdbcLogCapture()
    {
        m_previous = SetOdbcLogSink([this](const CString& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line.Str());
        });
    }
    ~OdbcLogCapture() { SetOdbcLogSink(std::move(m_previous)); }
    std::vector<std::string> Lines()
    {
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

class DbTest : public ::testing::TestWithParam<DbDriver>
{
protected:
    void SetUp() override
    {
        if (GetParam() == DbDriver::SQLite)
        {
            m_folder = NewTestFolder();
            m_connect = "Driver=SQLite3;Database=" + m_folder + "/test.db;";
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
            m_connect = pg;
            static int counter = 0;
            m_schema = "t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        }
        try
        {
            m_db.OpenEx(m_connect.c_str(), CDatabase::noOdbcDialog);
            if (!m_schema.empty())
            {
                m_db.ExecuteSQL(("CREATE SCHEMA " + m_schema).c_str());
                m_schemaCreated = true;
                m_db.ExecuteSQL(("SET search_path TO " + m_schema).c_str());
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
        m_db.Close();
        if (m_schemaCreated)
        {
            CDatabase db;
            db.OpenEx(m_connect.c_str(), CDatabase::noOdbcDialog);
            db.ExecuteSQL(("DROP SCHEMA " + m_schema + " CASCADE").c_str());
        }
    }

    bool IsPostgreSql() const { return GetParam() == DbDriver::PostgreSQL; }

    // Opens another connection to the test's database (and schema).
    void Connect(CDatabase& db) const
    {
        db.OpenEx(m_connect.c_str(), CDatabase::noOdbcDialog);
        if (!m_schema.empty())
            db.ExecuteSQL(("SET search_path TO " + m_schema).c_str());
    }

    // The schema to name in catalog calls: the test's own on PostgreSQL, none on SQLite.
    const char* CatalogSchema() const { return m_schema.empty() ? nullptr : m_schema.c_str(); }

    // The first column of the first row of a query, as a number.
    LONG QueryLong(const char* sql, CDatabase* db = nullptr)
    {
        CStatement stmt(db ? *db : m_db);
        LONG value = -1;
        EXPECT_TRUE(stmt.Check(stmt.ExecDirect(sql), "QueryLong - Exec"));
        EXPECT_TRUE(stmt.Check(stmt.Fetch(), "QueryLong - Fetch"));
        EXPECT_TRUE(stmt.Check(stmt.GetLong(1, value), "QueryLong - Get"));
        return value;
    }

    OdbcLogCapture m_log;
    CDatabase m_db;
    std::string m_connect;
    std::string m_folder;
    std::string m_schema;
    bool m_schemaCreated = false;
};
} // namespace korvo::test
