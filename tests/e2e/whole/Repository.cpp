// The repository step: the engineer exports the plant's stations to a table of the project
// database's server, saves the project there as a new project through the program's own dialog,
// and a second program on another computer opens that version and finds the same configuration;
// then the stations are imported into a new project, which holds them as the plant does, and
// exported once more into a second table with the same rows.
//
// The server is the throwaway PostgreSQL server of scripts/pg.sh (KORVO_PG_CONN), in a schema of
// the step's own. What the database administrator and the installer do is done here before the
// engineer starts: the tables made (the repository peer's "schema"), a data source named in the
// installation's ODBC file, the password in a password file of the database client (so that no
// password is stored in the program's settings or shown on a command line), and the data source
// entered as the installation's project database (the exchange's data source the engineer
// chooses in the exchange dialog). Without KORVO_PG_CONN
// the step is left out, unless KORVO_REQUIRE_PG=1 makes that a failure.
#include "tests/e2e/whole/Driving.h"
#include "tests/e2e/whole/WholeSystem.h"

#include "korvo/app/MainFrame.h"
#include "korvo/engineering/StationSheet.h"
#include "korvo/engineering/SystemSettings.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/Root.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/repository/ConfAssignDlg.h"
#include "korvo/repository/ExpImpDlg.h"

#include "lang/Resource.h"
#include "lang/ids/ConfVersions.h"
#include "lang/ids/Engineering.h"
#include "lang/ids/Repository.h"

#include "platform/base/Registry.h"
#include "platform/db/Database.h"
#include "platform/ui/DataSourceDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/Window.h"

#include "tests/e2e/ChildProgram.h"
#include "tests/support/ConnectString.h"
#include "tests/support/ProjectDigest.h"
#include "tests/support/QueryRows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace korvo::e2e
{
namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kDataSource = "KorvoRepository";
constexpr const char* kRepositoryProject = "PLANT";
constexpr const char* kStationsTable = "PLANT_STATIONS";
constexpr const char* kCopyTable = "COPY_STATIONS";
constexpr const char* kSecondComputer = "KORVOB";
constexpr const char* kCopyName = "PlantCopy.KPR";
constexpr const char* kApplication = "OPERATOR";
constexpr const char* kAssignedPages[] = {"TANK", "FLOWS"};
constexpr auto kPeerTime = 180s;

// The database side the administrator prepares, and the installation's entries that name it.
class Repository
{
public:
    // False (with the reason in `why`) when no server is given.
    bool Prepare(const fs::path& folder, std::string& why)
    {
        const char* pg = std::getenv("KORVO_PG_CONN");
        if (!pg || !*pg)
        {
            why = "KORVO_PG_CONN is not set: no PostgreSQL server";
            return false;
        }
        m_folder = folder;
        fs::create_directories(m_folder);
        m_schema = "whole" + std::to_string(::getpid());
        auto entries = test::ParseConnectString(pg);
        m_user = entries["uid"];
        {
            std::ofstream ini(m_folder / "odbc.ini");
            ini << "[" << kDataSource << "]\nDriver=" << entries["driver"]
                << "\nServername=" << entries["server"] << "\nPort=" << entries["port"]
                << "\nDatabase=" << entries["database"] << "\nUsername=" << m_user
                << "\nConnSettings=SET search_path TO " << m_schema << "\n";
        }
        {
            // The database client's password file: read only by its owner, or the client ignores it.
            const fs::path file = m_folder / "pgpass";
            std::ofstream pass(file);
            pass << entries["server"] << ":" << entries["port"] << ":" << entries["database"] << ":" << m_user
                 << ":" << entries["pwd"] << "\n";
            pass.close();
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        }
        m_admin.OpenEx(pg, CDatabase::noOdbcDialog);
        m_admin.ExecuteSQL(("CREATE SCHEMA " + m_schema).c_str());
        m_admin.ExecuteSQL(("SET search_path TO " + m_schema).c_str());
        m_schemaMade = true;
        for (const auto& [name, value] : Variables())
        {
            const char* old = std::getenv(name.c_str());
            m_previous.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        // The installation's project database: the data source with the user and no password,
        // as the program stores a connection (the program offers no choice of it).
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::string stored = "ODBC;" + Connect() + "PWD=;";
        RegSetValueEx(key, "ConfDBConStr", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                      static_cast<DWORD>(stored.size() + 1));
        RegCloseKey(key);
        return true;
    }

    ~Repository()
    {
        for (const auto& [name, value] : m_previous)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        try
        {
            if (m_schemaMade && !std::getenv("KORVO_KEEP_E2E"))
                m_admin.ExecuteSQL(("DROP SCHEMA " + m_schema + " CASCADE").c_str());
        }
        catch (const CDBException& e)
        {
            std::printf("[repository] the schema stays: %s\n", e.m_strError.GetString());
        }
        m_admin.Close();
    }

    std::string Connect() const { return std::string("DSN=") + kDataSource + ";UID=" + m_user + ";"; }

    // What every program of the plant's computers has in its environment.
    std::vector<std::pair<std::string, std::string>> Variables() const
    {
        return {{"ODBCINI", (m_folder / "odbc.ini").string()},
                {"PGPASSFILE", (m_folder / "pgpass").string()}};
    }

    std::vector<std::string> Rows(const std::string& sql) { return test::QueryRows(m_admin, sql); }

    // The second computer: an installation of its own beside the plant's folder.
    std::vector<std::string> SecondComputer()
    {
        const fs::path folder = m_folder / kSecondComputer;
        for (const char* sub : {"registry", "data/korvo", "runtime"})
            fs::create_directories(folder / sub);
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        std::ofstream registry(folder / "registry" / "HKEY_LOCAL_MACHINE.reg");
        registry << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALM\\Korvo]\n"
                 << "\"ExeFile\"=\"" << (folder / "data" / "korvo").string() << "\"\n"
                 << "\"DataFile\"=\"" << (folder / "data" / "korvo").string() << "\"\n"
                 << "\"Language\"=\"ENGLISH\"\n\n"
                 << "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName]\n"
                 << "\"ComputerName\"=\"" << kSecondComputer << "\"\n";
        std::vector<std::string> extra = {"KORVO_REPOSITORY_CONNECT=" + Connect(),
                                          "ASAN_OPTIONS=detect_leaks=0"};
        for (const auto& [name, value] : Variables())
            extra.push_back(name + "=" + value);
        return test::InstallationEnvironment(folder, extra);
    }

    // Runs the repository peer on the second computer to its end; its output.
    std::string RunPeer(const std::vector<std::string>& arguments, bool& zero)
    {
        const fs::path output = m_folder / kSecondComputer / ("peer" + std::to_string(++m_runs) + ".out");
        test::Program peer(std::string(KORVO_BIN_DIR) + "/korvo_repository_peer", arguments, SecondComputer(),
                           output);
        const bool ended = peer.Wait(kPeerTime);
        zero = ended && peer.EndedWithZero();
        const std::string text = test::ReadText(output);
        if (!zero)
            std::printf("[repository] peer %s: %s\n%s\n", arguments.front().c_str(), peer.How().c_str(),
                        text.c_str());
        return text;
    }

private:
    fs::path m_folder;
    std::string m_schema;
    std::string m_user;
    CDatabase m_admin;
    bool m_schemaMade = false;
    int m_runs = 0;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_previous;
};

CExpImpDlg* ExchangeDialog()
{
    return dynamic_cast<CExpImpDlg*>(ActiveWindow());
}

// The station sheet's export or import through its button and the exchange dialog: the table
// typed, OK, and the sheet closed by `close` (OK keeps what an import brought).
void Exchange(WholeSystem& system, int button, const char* table, int close, const std::string& picture,
              const std::string& shows)
{
    DialogSteps steps;
    AddUntil(
        steps, [] { return Sheet() != nullptr; }, "the station sheet");
    Add(steps, [&] {
        CStationSheet* sheet = Sheet();
        ASSERT_NO_FATAL_FAILURE(ClickInTree(*sheet, sheet->GetRoot()));
        ClickLater(sheet->m_pPanel, button);
    });
    AddUntil(
        steps, [] { return ExchangeDialog() != nullptr; }, "the exchange dialog");
    // The first exchange has no data source yet: the engineer chooses the server's among the
    // data sources of the computer; later ones open the one the first stored.
    bool choose = false;
    Add(steps, [&] {
        CString source;
        ExchangeDialog()->GetDlgItemText(IDC_EXPIMP_SOURCE, source);
        choose = source.IsEmpty();
        if (choose)
            ClickLater(ExchangeDialog(), IDC_EXPIMP_CHOOSE);
    });
    AddUntil(
        steps, [&] { return !choose || dynamic_cast<CDataSourceDialog*>(ActiveWindow()) != nullptr; },
        "the data source choice");
    Add(steps, [&] {
        if (!choose)
            return;
        CWnd* dialog = ActiveWindow();
        auto* list = static_cast<CListBox*>(dialog->GetDlgItem(CDataSourceDialog::kNameList));
        ASSERT_NE(list, nullptr);
        const int entry = list->FindStringExact(-1, kDataSource);
        ASSERT_GE(entry, 0) << "the data source is not offered";
        ClickListEntry(dialog, CDataSourceDialog::kNameList, entry);
        system.Picture(dialog->m_hWnd, "choose-data-source",
                       "the data sources of the computer, the project database's chosen for the exchange");
        Click(dialog, IDOK);
    });
    AddUntil(
        steps, [] { return ExchangeDialog() != nullptr; }, "the exchange dialog again");
    Add(steps, [&] {
        CExpImpDlg* dialog = ExchangeDialog();
        // The exchange database is open and named.
        CString source;
        dialog->GetDlgItemText(IDC_EXPIMP_SOURCE, source);
        EXPECT_EQ(source, kDataSource);
        HWND combo = ::GetDlgItem(dialog->m_hWnd, IDC_EXPIMP_TABLE);
        ::SetWindowText(combo, table);
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_EXPIMP_TABLE, CBN_EDITCHANGE),
                            reinterpret_cast<LPARAM>(combo));
        if (!picture.empty())
            system.Picture(dialog->m_hWnd, picture, shows);
        Click(dialog, IDOK);
    });
    AddUntil(
        steps, [] { return Sheet() != nullptr && ExchangeDialog() == nullptr; }, "the sheet again");
    Add(steps, [&] { Click(Sheet()->m_pPanel, close); });
    system.Command(ID_CONFIG_STATIONS);
    ASSERT_TRUE(steps.Done()) << "the exchange through the station sheet did not take its steps";
    ASSERT_EQ(Sheet(), nullptr) << "the station sheet is still open";
}

// The rows of one table that the other lacks, both ways.
std::vector<std::string> TablesDiffer(Repository& repository, const char* a, const char* b)
{
    std::vector<std::string> rows;
    for (const auto& [first, second] : {std::pair{a, b}, std::pair{b, a}})
        for (const std::string& row :
             repository.Rows(std::string("SELECT * FROM ") + first + " EXCEPT ALL SELECT * FROM " + second))
            rows.push_back(std::string(first) + " only: " + row);
    return rows;
}

void SaveIntoTheRepository(WholeSystem& system, Repository& repository)
{
    DialogSteps steps;
    AddUntil(
        steps, [] { return ActiveWindow() && ActiveWindow()->GetDlgItem(IDC_CONFDB_PROJECT_NAME); },
        "the new project dialog");
    Add(steps, [&] {
        CWnd* dialog = ActiveWindow();
        Type(dialog, IDC_CONFDB_PROJECT_NAME, kRepositoryProject, IDC_CONFDB_PROJECT_COMMENT);
        Type(dialog, IDC_CONFDB_PROJECT_COMMENT, "the tank plant", IDC_CONFDB_VERSION_COMMENT);
        Type(dialog, IDC_CONFDB_VERSION_COMMENT, "built from an empty project", IDOK);
        system.Picture(dialog->m_hWnd, "repository-new-project",
                       "the new project dialog of the project database: name, project and version comments");
        Click(dialog, IDOK);
    });
    system.Command(ID_DATABASE_NEW_PROJECT);
    ASSERT_TRUE(steps.Done()) << "the new project dialog did not take its steps";
    const std::vector<std::string> boxes = system.TakeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(repository.Rows("SELECT project_name, project_comment FROM PROJECT_LIST"),
              (std::vector<std::string>{std::string(kRepositoryProject) + "|the tank plant"}));
    EXPECT_EQ(repository.Rows("SELECT version_comment FROM PROJECT_VERSION WHERE id_version>0"),
              (std::vector<std::string>{"built from an empty project"}));
    ASSERT_TRUE(system.Project()->m_loadedFromDatabase);
    system.Picture(system.Frame()->m_hWnd, "repository-saved",
                   "the main window with the project saved into the project database (\"" +
                       system.MainWindowTitle() + "\")");
}

// ---- The assignment of the plant's objects to the second computer ----

HTREEITEM ChildNamed(CTreeCtrl& tree, HTREEITEM parent, const char* text)
{
    for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
        if (tree.GetItemText(item) == text)
            return item;
    return nullptr;
}

std::string TreeText(CTreeCtrl& tree, HTREEITEM parent = TVI_ROOT)
{
    std::string text;
    for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
    {
        text += (text.empty() ? "" : ",") + std::string(tree.GetItemText(item).GetString());
        if (tree.GetChildItem(item))
            text += "{" + TreeText(tree, item) + "}";
    }
    return text;
}

// A click (or a double click) on a tree's item, as the user gives it.
void ClickItem(CTreeCtrl& tree, HTREEITEM item, bool twice = false)
{
    ASSERT_NE(item, nullptr);
    tree.EnsureVisible(item);
    RECT rect{};
    tree.GetItemRect(item, &rect, TRUE);
    if (twice)
        SimulateDoubleClick(tree.m_hWnd, Middle(rect));
    else
        SimulateClick(tree.m_hWnd, Middle(rect));
    AfxPumpWaitingMessages();
}

CConfAssignDlg* AssignmentDialog()
{
    return dynamic_cast<CConfAssignDlg*>(ActiveWindow());
}

// The engineer makes the second computer with an operator application that shows the plant's
// pages, saves the assignment and the project's working version.
void AssignToTheSecondComputer(WholeSystem& system)
{
    DialogSteps steps;
    AddUntil(
        steps, [] { return AssignmentDialog() != nullptr; }, "the assignment dialog");
    Add(steps, [&] {
        CConfAssignDlg* dialog = AssignmentDialog();
        ASSERT_NO_FATAL_FAILURE(ClickItem(dialog->m_left, dialog->m_left.GetRootItem()));
        ClickLater(dialog, CConfAssignDlg::kNewId);
    });
    AnswerName(steps, system, kSecondComputer);
    Add(steps, [&] {
        CConfAssignDlg* dialog = AssignmentDialog();
        HTREEITEM computer = ChildNamed(dialog->m_left, dialog->m_left.GetRootItem(), kSecondComputer);
        ASSERT_NE(computer, nullptr) << TreeText(dialog->m_left);
        ASSERT_NO_FATAL_FAILURE(ClickItem(dialog->m_left, computer));
        ClickLater(dialog, CConfAssignDlg::kNewId);
    });
    AnswerName(steps, system, kApplication);
    Add(steps, [&] {
        CConfAssignDlg* dialog = AssignmentDialog();
        HTREEITEM computer = ChildNamed(dialog->m_left, dialog->m_left.GetRootItem(), kSecondComputer);
        HTREEITEM application = computer ? ChildNamed(dialog->m_left, computer, kApplication) : nullptr;
        ASSERT_NE(application, nullptr) << TreeText(dialog->m_left);
        ASSERT_NO_FATAL_FAILURE(ClickItem(dialog->m_left, application));
        std::printf("[assignment] offered: %s\n", TreeText(dialog->m_right).c_str());
        // The plant's two pages, each by a double click in the offered objects.
        for (const char* page : kAssignedPages)
        {
            HTREEITEM offered = nullptr;
            for (HTREEITEM root = dialog->m_right.GetRootItem(); root && !offered;
                 root = dialog->m_right.GetNextSiblingItem(root))
                offered = dialog->m_right.GetItemText(root) == page ? root
                                                                    : ChildNamed(dialog->m_right, root, page);
            ASSERT_NE(offered, nullptr) << page << " is not offered: " << TreeText(dialog->m_right);
            ASSERT_NO_FATAL_FAILURE(ClickItem(dialog->m_right, offered, true));
        }
        dialog->m_left.Expand(application, TVE_EXPAND);
        std::printf("[assignment] assigned: %s\n", TreeText(dialog->m_left).c_str());
        system.Picture(dialog->m_hWnd, "assignment",
                       std::string("the assignment dialog: computer ") + kSecondComputer +
                           " with the application " + kApplication + " that shows the plant's pages");
        Click(dialog, CConfAssignDlg::kSaveId);
    });
    system.Command(CMainFrame::kCmdAssignObjects);
    ASSERT_TRUE(steps.Done()) << "the assignment dialog did not take its steps";
    ASSERT_EQ(AssignmentDialog(), nullptr);
    const CObArray& entries = system.Project()->Content().m_objectAssignments;
    bool found = false;
    for (int e = 0; e < entries.GetSize(); ++e)
    {
        const auto* entry = static_cast<const CDbsConfObject*>(entries.GetAt(e));
        found =
            found || (entry->m_strComputer == kSecondComputer && entry->m_strApplication == kApplication &&
                      entry->m_objects.GetSize() == static_cast<INT_PTR>(std::size(kAssignedPages)));
    }
    EXPECT_TRUE(found) << "the project has no entry of the application with its pages";
    // The working version takes the assignment.
    system.Command(ID_DATABASE_SAVE);
    const std::vector<std::string> boxes = system.TakeBoxes();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(system.Project()->IsModified());
}

std::vector<std::string> DigestLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::string mark = "digest: ";
    while ((start = output.find(mark, start)) != std::string::npos)
    {
        start += mark.size();
        const std::size_t end = output.find('\n', start);
        lines.push_back(output.substr(start, end - start));
        start = end;
    }
    return lines;
}

// The lines of one configuration that the other lacks, each marked with the side that has it.
std::vector<std::string> Differences(const std::vector<std::string>& here,
                                     const std::vector<std::string>& there)
{
    std::vector<std::string> lines;
    for (const auto& [side, from, other] :
         {std::tuple{"saved: ", &here, &there}, std::tuple{"opened: ", &there, &here}})
        for (const std::string& line : *from)
            if (std::find(other->begin(), other->end(), line) == other->end())
                lines.push_back(side + line);
    if (lines.empty() && here != there)
        lines.push_back("the same lines in another order");
    return lines;
}

// A new project, saved as the copy, with the stations of the table imported through the sheet.
void ImportIntoACopy(WholeSystem& system, const std::vector<std::string>& stations)
{
    // The plant, no longer bound to the database, is a project file again with changes to keep:
    // the engineer saves it before the new project replaces it.
    system.Command(ID_FILE_NEW);
    EXPECT_EQ(system.TakeBoxes(), std::vector<std::string>{"Save the changes to Plant.KPR?"});
    ASSERT_NE(system.Project(), nullptr);
    ASSERT_EQ(system.Project()->Content().m_stations.GetSize(), 0);
    ASSERT_NO_FATAL_FAILURE(Exchange(system, IDC_CONFIG_IMPORT, kStationsTable, IDOK, "import-stations",
                                     "the import dialog of the new project's station sheet: the plant's "
                                     "table typed, strict placement on"));
    EXPECT_EQ(system.TakeBoxes(), std::vector<std::string>{"Ok"});
    EXPECT_EQ(Differences(stations, test::StationDigest(system.Project()->Content())),
              std::vector<std::string>{});

    // The project's name first; its system description and data files beside it as proposed.
    int asked = 0;
    SetFileDialogHook([&](FileDialogRequest& request) {
        std::printf("[dialog] Save As proposed %s\n", request.initialName.c_str());
        request.chosen = {system.Scratch() + "/" +
                          (asked++ == 0 ? std::string(kCopyName) : request.initialName)};
        return TRUE;
    });
    system.Command(ID_FILE_SAVE_AS);
    SetFileDialogHook({});
    EXPECT_FALSE(system.Project()->IsModified());
    EXPECT_TRUE(fs::exists(system.Scratch() + "/" + kCopyName));
}
} // namespace

void SaveToTheRepository(WholeSystem& system)
{
    Step step("the engineer saves the plant into the project database and exchanges its stations");
    ASSERT_TRUE(system.IsRunning());
    ASSERT_NE(system.Project(), nullptr);
    system.TakeBoxes();
    Repository repository;
    std::string why;
    if (!repository.Prepare(fs::path(system.Scratch()).parent_path() / "repository", why))
    {
        const char* require = std::getenv("KORVO_REQUIRE_PG");
        if (require && std::string(require) == "1")
            FAIL() << why << ", and KORVO_REQUIRE_PG=1 asks for PostgreSQL";
        std::printf("[step] left out: %s\n", why.c_str());
        return;
    }
    bool zero = false;
    const std::string made = repository.RunPeer({"schema"}, zero);
    ASSERT_TRUE(zero) << made;

    const std::vector<std::string> stations = test::StationDigest(system.Project()->Content());
    ASSERT_FALSE(stations.empty());

    // The stations exported into a table of the server.
    ASSERT_NO_FATAL_FAILURE(Exchange(system, IDC_CONFIG_EXPORT, kStationsTable, IDCANCEL, "export-stations",
                                     "the export dialog of the station sheet: the project database's "
                                     "data source, the table's name typed"));
    EXPECT_EQ(system.TakeBoxes(), std::vector<std::string>{"Ok"});
    int variables = 0;
    for (const std::string& line : stations)
        variables += line.rfind("variable ", 0) == 0;
    EXPECT_EQ(repository.Rows(std::string("SELECT COUNT(*) FROM ") + kStationsTable +
                              " WHERE PMakerName IS NOT NULL"),
              std::vector<std::string>{std::to_string(variables)});

    // The project saved into the project database, and opened there by the second computer.
    ASSERT_NO_FATAL_FAILURE(SaveIntoTheRepository(system, repository));
    ASSERT_NO_FATAL_FAILURE(AssignToTheSecondComputer(system));
    // A version of the project database holds scripts as modules of their own; the text the
    // project's script editor edits is a project file's, so that line is left out of both.
    std::vector<std::string> digest = test::ProjectDigest(system.Project()->Content());
    const auto withoutOwnScript = [](std::vector<std::string> lines) {
        std::erase_if(lines, [](const std::string& line) { return line.rfind("script ", 0) == 0; });
        return lines;
    };
    digest = withoutOwnScript(digest);
    const std::string opened = repository.RunPeer({"open", kRepositoryProject, "-", "digest"}, zero);
    EXPECT_TRUE(zero) << opened;
    const std::string count =
        "opened " + std::to_string(system.Project()->Content().m_stations.GetSize()) + " stations";
    EXPECT_NE(opened.find(count), std::string::npos) << opened;
    EXPECT_EQ(Differences(digest, withoutOwnScript(DigestLines(opened))), std::vector<std::string>{})
        << "the second computer's program found another configuration";
    system.Command(ID_DATABASE_RELEASE);
    EXPECT_FALSE(system.Project()->m_loadedFromDatabase);
    EXPECT_TRUE(system.TakeBoxes().empty());

    // The stations imported into a new project: the same stations, and exported again the same rows.
    ASSERT_NO_FATAL_FAILURE(ImportIntoACopy(system, stations));
    ASSERT_NO_FATAL_FAILURE(Exchange(system, IDC_CONFIG_EXPORT, kCopyTable, IDCANCEL, "", ""));
    EXPECT_EQ(system.TakeBoxes(), std::vector<std::string>{"Ok"});
    EXPECT_EQ(TablesDiffer(repository, kStationsTable, kCopyTable), std::vector<std::string>{});

    // The plant again for the steps after this one.
    ASSERT_NO_FATAL_FAILURE(OpenTheSavedProject(system));
    EXPECT_EQ(test::StationDigest(system.Project()->Content()), stations);
}
} // namespace korvo::e2e
