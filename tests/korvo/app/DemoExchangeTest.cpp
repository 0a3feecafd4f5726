// The demo's stations through the station sheet's Export and Import in the program: exported
// into a table of a SQLite file, imported back into the sheet and exported again, the two
// tables hold the same rows (but for the switches the import makes consistent), and OK leaves
// the project with the stations, blocks and variables it had. On an installation without data
// sources the file is chosen in the data-source choice and the table imported into a new
// project.
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/project/ProjectContent.h"

#include "lang/ids/Engineering.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/ExchangeDataSource.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include "platform/ui/DataSourceDialog.h"
#include "platform/ui/FileDialog.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
// The project's variables, each with its block and station, in name order (the sheet's tree
// orders them by name, and an export writes the tree's order).
std::vector<std::string> Outline(const CObArray& stations)
{
    std::vector<std::string> lines;
    for (INT_PTR s = 0; s < stations.GetSize(); ++s)
    {
        const auto* station = static_cast<const CStation*>(stations[s]);
        lines.push_back(station->StationName.Str());
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            const CDbs* block = station->GetDbs(b);
            lines.push_back(station->StationName.Str() + "." + block->BufferName.Str());
            for (int v = 0; v < block->GetVariableCount(); ++v)
                lines.push_back(station->StationName.Str() + "." + block->BufferName.Str() + "." +
                                block->GetVariable(v)->GetText(kPMakerName));
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> Split(const std::string& row)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
        cells.push_back(row.substr(start, bar - start));
    cells.push_back(row.substr(start));
    return cells;
}

// A query's rows from a SQLite file, each as its columns' texts (NULL as "<null>") joined by "|".
std::vector<std::string> FileRows(const std::string& file, const std::string& sql)
{
    std::vector<std::string> rows;
    CDatabase db;
    db.OpenEx(("Driver=SQLite3;Database=" + file + ";").c_str(), CDatabase::noOdbcDialog);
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

// The columns in which two exports of the same rows differ.
std::set<std::string> ChangedColumns(const std::vector<std::string>& names,
                                     const std::vector<std::string>& first,
                                     const std::vector<std::string>& second)
{
    std::set<std::string> changed;
    EXPECT_EQ(second.size(), first.size());
    for (std::size_t r = 0; r < std::min(first.size(), second.size()); ++r)
    {
        const std::vector<std::string> a = Split(first[r]);
        const std::vector<std::string> b = Split(second[r]);
        EXPECT_EQ(a.size(), names.size());
        EXPECT_EQ(b.size(), names.size());
        for (std::size_t c = 0; c < std::min({names.size(), a.size(), b.size()}); ++c)
            if (a[c] != b[c])
                changed.insert(names[c]);
    }
    return changed;
}

// The switches an import makes consistent with the rest of a variable, as the sheet does with
// every variable it keeps (extended validity without a validity variable or range is off; a
// constant is read-only for everyone).
bool MadeConsistentByTheImport(const std::string& column)
{
    return column == "UseDerDdeExtValid" || column == "UseDdeExtValid" || column == "DdeReadonly" ||
           column == "NotAccesible";
}

class DemoExchangeTest : public korvo::test::DemoProjectTest
{};
} // namespace

TEST_F(DemoExchangeTest, TheDemoStationsComeBackFromTheirTableUnchanged)
{
    OpenDemo(0, 0);
    korvo::test::ExchangeDataSource source;
    const std::vector<std::string> before = Outline(m_document->Content().m_stations);
    ASSERT_FALSE(before.empty());
    CStationSheet* sheet = nullptr;
    auto press = [&](int id) { sheet->m_pPanel->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        sheet = dynamic_cast<CStationSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(sheet, nullptr);
        m_boxes.clear();
        press(IDC_CONFIG_EXPORT);
    });
    steps.Add([&] { korvo::test::ChooseExchangeTable("DEMO"); });
    steps.Add([&] { press(IDC_CONFIG_IMPORT); });
    steps.Add([&] { korvo::test::ChooseExchangeTable("DEMO"); });
    steps.Add([&] {
        korvo::test::SaveScreenshot(sheet->m_hWnd, "demo-imported.png");
        press(IDC_CONFIG_EXPORT);
    });
    steps.Add([&] {
        // The data source's tables are offered.
        korvo::test::SaveScreenshot(::GetActiveWindow(), "demo-export-tables.png");
        korvo::test::ChooseExchangeTable("DEMO2");
    });
    steps.Add([&] { sheet->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    m_frame->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Ok", "Ok", "Ok"}));
    const std::vector<std::string> first = source.Rows("SELECT * FROM DEMO");
    EXPECT_GT(first.size(), before.size() / 2);
    // The two tables hold the same rows but for the switches the import makes consistent.
    const std::vector<std::string> second = source.Rows("SELECT * FROM DEMO2");
    ASSERT_EQ(second.size(), first.size());
    std::vector<std::string> names;
    for (const std::string& column : source.Rows("PRAGMA table_info(DEMO)"))
        names.push_back(Split(column)[1]);
    for (const std::string& name : ChangedColumns(names, first, second))
        EXPECT_TRUE(MadeConsistentByTheImport(name)) << name << " changed";
    EXPECT_EQ(Outline(m_document->Content().m_stations), before);
    // The demo's files stay as they are: the main window closes without asking to save.
    m_document->SetModifiedFlag(FALSE);
}

// An installation without named data sources: the export chooses a new SQLite file in the data
// source choice, and a new project imports the table from it; the new project's stations,
// blocks and variables are the demo's, and its own export holds the demo's rows setting for
// setting.
TEST_F(DemoExchangeTest, TheDemoStationsGoThroughAFileChosenForTheExchangeIntoANewProject)
{
    OpenDemo(0, 0);
    // The driver stays loaded, so that leak reports of its allocations can be read.
    for (const char* library :
         {"libodbcinst.so.2", "libodbcinst.so", "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so"})
        ::dlopen(library, RTLD_NOW | RTLD_NODELETE);
    const std::string file = korvo::test::NewTestFolder() + "/plant stations.db";
    int fileDialogs = 0;
    SetFileDialogHook([&](FileDialogRequest& request) {
        ++fileDialogs;
        request.chosen = {file};
        return TRUE;
    });
    const std::vector<std::string> before = Outline(m_document->Content().m_stations);
    ASSERT_FALSE(before.empty());
    CStationSheet* sheet = nullptr;
    auto press = [&](int id) { sheet->m_pPanel->PostMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
    auto takeSheet = [&] {
        sheet = dynamic_cast<CStationSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(sheet, nullptr);
    };
    {
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            takeSheet();
            m_boxes.clear();
            press(IDC_CONFIG_EXPORT);
        });
        steps.Add([&] {
            // Nothing stored, nothing open: the data source is chosen.
            CExpImpDlg* dialog = korvo::test::ActiveExchangeDialog();
            ASSERT_NE(dialog, nullptr);
            CString source;
            dialog->GetDlgItemText(IDC_EXPIMP_SOURCE, source);
            EXPECT_TRUE(source.IsEmpty()) << source.GetString();
            dialog->PostMessage(WM_COMMAND, MAKEWPARAM(IDC_EXPIMP_CHOOSE, BN_CLICKED), 0);
        });
        steps.Add([&] {
            auto* choice = dynamic_cast<CDataSourceDialog*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
            ASSERT_NE(choice, nullptr);
            korvo::test::SaveScreenshot(choice->m_hWnd, "exchange-choose-file.png");
            choice->SendMessage(WM_COMMAND, MAKEWPARAM(CDataSourceDialog::kFileButton, BN_CLICKED), 0);
        });
        steps.Add([&] {
            CExpImpDlg* dialog = korvo::test::ActiveExchangeDialog();
            ASSERT_NE(dialog, nullptr);
            CString source;
            dialog->GetDlgItemText(IDC_EXPIMP_SOURCE, source);
            EXPECT_EQ(std::string(source.GetString()), file);
            korvo::test::ChooseExchangeTable("STATIONS");
        });
        steps.Add([&] { press(IDCANCEL); });
        m_frame->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
        ASSERT_TRUE(steps.Done());
    }
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Ok"}));

    // A new project, which has no stations of the demo.
    m_app->OnFileNew();
    m_document = dynamic_cast<CKorvolibDoc*>(m_app->GetProjectDocument());
    ASSERT_NE(m_document, nullptr);
    ASSERT_NE(Outline(m_document->Content().m_stations), before);
    {
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            takeSheet();
            m_boxes.clear();
            press(IDC_CONFIG_IMPORT);
        });
        // The file chosen for the export is the exchange's data source now.
        steps.Add([&] { korvo::test::ChooseExchangeTable("STATIONS"); });
        steps.Add([&] { sheet->m_pPanel->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
        m_frame->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
        ASSERT_TRUE(steps.Done());
    }
    SetFileDialogHook({});
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Ok"}));
    EXPECT_EQ(Outline(m_document->Content().m_stations), before);
    // The new project's table exported beside the demo's holds the same rows, setting for
    // setting.
    {
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            takeSheet();
            m_boxes.clear();
            press(IDC_CONFIG_EXPORT);
        });
        steps.Add([&] { korvo::test::ChooseExchangeTable("STATIONS2"); });
        steps.Add([&] { press(IDCANCEL); });
        m_frame->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
        ASSERT_TRUE(steps.Done());
    }
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Ok"}));
    std::vector<std::string> names;
    for (const std::string& column : FileRows(file, "PRAGMA table_info(STATIONS)"))
        names.push_back(Split(column)[1]);
    const std::vector<std::string> exported = FileRows(file, "SELECT * FROM STATIONS");
    EXPECT_GT(exported.size(), before.size() / 2);
    for (const std::string& name : ChangedColumns(names, exported, FileRows(file, "SELECT * FROM STATIONS2")))
        EXPECT_TRUE(MadeConsistentByTheImport(name)) << name << " changed";
    m_document->SetModifiedFlag(FALSE);
}
