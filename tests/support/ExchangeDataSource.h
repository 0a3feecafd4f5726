// The export and import commands in a test: a SQLite file of the test's own stored as the data
// source of a kind of content (2 the station tree, 1 the event definitions), statements run on
// it beside the program, and the open exchange dialog given a table name and OK, as a user
// types it.
#pragma once

#include "korvo/repository/ConfDatabase.h"
#include "korvo/repository/ExpImpDlg.h"

#include "lang/ids/Repository.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace korvo::test
{
class ExchangeDataSource
{
public:
    explicit ExchangeDataSource(int kind = 2)
    {
        // The driver stays loaded, so that leak reports of its allocations can be read.
        for (const char* library :
             {"libodbcinst.so.2", "libodbcinst.so", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"})
            ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
        m_file = NewTestFolder() + "/exchange.db";
        m_connect = "Driver=SQLite3;Database=" + m_file + ";";
        EXPECT_TRUE(WriteConnectString(TRUE, kind, m_connect.c_str()));
    }

    void Execute(const std::string& sql)
    {
        CDatabase db;
        db.OpenEx(m_connect.c_str(), CDatabase::noOdbcDialog);
        db.ExecuteSQL(sql.c_str());
        db.Close();
    }

    // A query's rows, each as its columns' texts (NULL as "<null>") joined by "|".
    std::vector<std::string> Rows(const std::string& sql)
    {
        std::vector<std::string> rows;
        CDatabase db;
        db.OpenEx(m_connect.c_str(), CDatabase::noOdbcDialog);
        {
            CStatement statement(db);
            EXPECT_TRUE(SQL_SUCCEEDED(statement.ExecDirect(sql.c_str()))) << sql;
            SQLSMALLINT columns = 0;
            statement.NumResultCols(columns);
            while (SQL_SUCCEEDED(statement.Fetch()))
            {
                std::string row;
                for (SQLUSMALLINT c = 1; c <= columns; ++c)
                {
                    CString text;
                    bool isNull = false;
                    statement.GetText(c, text, &isNull);
                    row += (c > 1 ? "|" : "") + (isNull ? std::string("<null>") : text.Str());
                }
                rows.push_back(row);
            }
        }
        db.Close();
        return rows;
    }

    const std::string& File() const { return m_file; }

private:
    std::string m_file;
    std::string m_connect;
};

// The exchange dialog that is the active window, else null.
inline CExpImpDlg* ActiveExchangeDialog()
{
    return dynamic_cast<CExpImpDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
}

// Types the table name into the active exchange dialog's combo box and presses OK.
inline void ChooseExchangeTable(const char* table)
{
    CExpImpDlg* dialog = ActiveExchangeDialog();
    ASSERT_NE(dialog, nullptr) << "no exchange dialog is open";
    HWND combo = ::GetDlgItem(dialog->m_hWnd, IDC_EXPIMP_TABLE);
    const BOOL ok = ::SetWindowText(combo, table);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EXPIMP_TABLE, CBN_EDITCHANGE),
                        reinterpret_cast<LPARAM>(combo));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog->m_hWnd, IDOK)))
        << "no data source open " << ReadConnectString(2).Str();
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}
} // namespace korvo::test
