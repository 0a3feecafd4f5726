// The rows of a query as tests compare them: each row its columns' texts joined by "|", the
// trailing blanks of CHAR columns cut, and where asked PostgreSQL's ".0" of whole reals too.
#pragma once

#include "platform/db/Database.h"
#include "platform/db/Statement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvo::test
{
inline std::vector<std::string> QueryRows(CDatabase& database, const std::string& sql, bool wholeReals = false)
{
    std::vector<std::string> rows;
    CStatement statement(database);
    EXPECT_TRUE(SQL_SUCCEEDED(statement.ExecDirect(sql.c_str()))) << sql;
    SQLSMALLINT columns = 0;
    statement.NumResultCols(columns);
    while (SQL_SUCCEEDED(statement.Fetch()))
    {
        std::string row;
        for (SQLUSMALLINT c = 1; c <= columns; ++c)
        {
            CString text;
            statement.GetText(c, text);
            std::string cell = text.Str();
            while (!cell.empty() && cell.back() == ' ')
                cell.pop_back();
            if (wholeReals && cell.size() > 2 && cell.compare(cell.size() - 2, 2, ".0") == 0)
                cell.resize(cell.size() - 2);
            row += (c > 1 ? "|" : "") + cell;
        }
        rows.push_back(row);
    }
    return rows;
}
} // namespace korvo::test
