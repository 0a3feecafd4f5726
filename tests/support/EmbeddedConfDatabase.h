// The program's embedded project database in a test's own folder: the gateway's connection
// with nothing cached or stored reaches it (made with its schema on first use), this process
// is the computer STATION-A, and the test reads the rows the program wrote. The choice of
// project and version and the two dialogs of a save answer as the test sets them (installed
// while the database exists; a test may put another answer or the program's own dialog in
// their place through dialogs).
#pragma once

#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/repository/ConfDatabase.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/ui/MessageBox.h"

#include "tests/support/DatabaseDialogAnswers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

namespace korvo::test
{
class EmbeddedConfDatabase
{
public:
    // What the project-and-version choice sets when it answers IDOK.
    struct Choice
    {
        int answer = IDOK;
        WORD projectId = 1;
        DWORD versionId = 1;
        BYTE rights = 0x1F;
        BOOL lockedByOthers = FALSE;
    } choice;
    int newVersionAnswer = IDOK;
    int newProjectAnswer = IDOK;
    CString newProjectName = "PLANT";
    DatabaseDialogAnswers dialogs;

    EmbeddedConfDatabase()
    {
        // The drivers stay loaded, so that leak reports of their allocations can be read.
        for (const char* library :
             {"libodbcinst.so.2", "libodbcinst.so", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"})
            ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
        m_folder = NewTestFolder();
        SetEmbeddedConfFolder(SystemPath(m_folder));
        ConfCachedConnect().Empty();
        ConfPasswordPart().Empty();
        SetComputer("STATION-A");
        dialogs.chooseVersion = [this](CConfDatabase& gateway) {
            if (choice.answer == IDOK)
            {
                gateway.projectId = gateway.writeProjectId = choice.projectId;
                gateway.versionId = choice.versionId;
                gateway.rights = choice.rights;
                gateway.lockedByOthers = choice.lockedByOthers;
            }
            ++choices;
            return choice.answer;
        };
        dialogs.newVersion = [this](CConfDatabase& gateway) {
            gateway.versionComment = "next";
            return newVersionAnswer;
        };
        dialogs.newProject = [this](CConfDatabase& gateway) {
            gateway.newProjectName = newProjectName;
            gateway.projectComment = "made by a test";
            return newProjectAnswer;
        };
    }
    ~EmbeddedConfDatabase()
    {
        m_reader.Close();
        ConfCachedConnect().Empty();
        ConfPasswordPart().Empty();
        SetEmbeddedConfFolder(CString());
        SetComputer("");
    }
    EmbeddedConfDatabase(const EmbeddedConfDatabase&) = delete;
    EmbeddedConfDatabase& operator=(const EmbeddedConfDatabase&) = delete;

    std::string File() const { return m_folder + "/confdb.db"; }
    const std::string& Folder() const { return m_folder; }

    // The rows of a query, each as its columns' texts joined by "|".
    std::vector<std::string> Rows(const std::string& sql)
    {
        std::vector<std::string> rows;
        if (!m_reader.IsOpen())
            m_reader.OpenEx(("Driver=SQLite3;Database=" + File() + ";Timeout=30000;").c_str(),
                            CDatabase::noOdbcDialog);
        CStatement statement(m_reader);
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
                row += (c > 1 ? "|" : "") + text.Str();
            }
            rows.push_back(row);
        }
        return rows;
    }
    std::string One(const std::string& sql)
    {
        const auto rows = Rows(sql);
        return rows.empty() ? std::string("<none>") : rows.front();
    }
    // A statement of the test's own (a failure made in the database).
    void Execute(const std::string& sql)
    {
        Rows("SELECT 1");
        m_reader.ExecuteSQL(sql.c_str());
    }

    int choices = 0;

    // Names this process's computer for the open works (the installation's own name).
    static void SetComputer(const std::string& name)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE,
                               "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", &key),
                  ERROR_SUCCESS);
        if (name.empty())
            RegDeleteValue(key, "ComputerName");
        else
            RegSetValueEx(key, "ComputerName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                          static_cast<DWORD>(name.size() + 1));
        RegCloseKey(key);
    }

private:
    std::string m_folder;
    CDatabase m_reader;
    CSeam<ProjectDatabaseDialogs>::CScoped m_dialogsInstalled{&dialogs};
};
} // namespace korvo::test
