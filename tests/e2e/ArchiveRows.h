// The rows of an embedded archive database's value table as the end-to-end tests read them back:
// the valid ones, through the SQLite driver the program writes with.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korvo::test
{
struct ArchiveRow
{
    std::string name;
    std::string time;
    float value;
};

// Every valid row of the value table ARCHIVE; `error` says why none could be read.
inline std::vector<ArchiveRow> ReadEmbeddedArchiveRows(const std::filesystem::path& database, std::string& error)
{
    std::vector<ArchiveRow> rows;
    try
    {
        CDatabase db;
        if (!db.OpenEx(("Driver=SQLite3;Database=" + database.string() + ";").c_str()))
        {
            error = "the archive database " + database.string() + " does not open";
            return rows;
        }
        CStatement statement(db);
        if (!SQL_SUCCEEDED(statement.ExecDirect("SELECT ID_PARAM, TIME, VALUE FROM ARCHIVE WHERE VALIDITY = 1")))
        {
            error = "the archive database's value table could not be read";
            return rows;
        }
        while (SQL_SUCCEEDED(SQLFetch(statement)))
        {
            char name[128] = {};
            char time[64] = {};
            double value = 0;
            SQLLEN indicator = 0;
            SQLGetData(statement, 1, SQL_C_CHAR, name, sizeof name, &indicator);
            SQLGetData(statement, 2, SQL_C_CHAR, time, sizeof time, &indicator);
            if (SQL_SUCCEEDED(SQLGetData(statement, 3, SQL_C_DOUBLE, &value, 0, &indicator)) &&
                indicator != SQL_NULL_DATA)
                rows.push_back(ArchiveRow{name, time, static_cast<float>(value)});
        }
    }
    catch (const CException& exception)
    {
        error = exception.GetErrorText().GetString();
    }
    return rows;
}
} // namespace korvo::test
