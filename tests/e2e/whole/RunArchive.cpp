// The run step's archive: the day files and the embedded archive database fill while the plant
// runs; another program holds the database locked for half a minute, the writer keeps what it
// cannot write in its backup and replays it at its next retry; after the run the day files,
// read with the report generator's own reader in a program of its own, and the database hold
// the same values, each once.
#include "tests/e2e/whole/RunArchive.h"

#include "tests/e2e/whole/Driving.h"

#include "korvo/app/ArchDbsOptionSheet.h"
#include "korvo/app/MainFrame.h"
#include "korvo/model/ArchiveSettings.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/model/Dbs.h"
#include "korvo/util/ArchiveConnectString.h"

#include "lang/ids/Archive.h"

#include "platform/base/Path.h"
#include "platform/base/Registry.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/TabCtrl.h"

#include "tests/e2e/ArchiveRows.h"
#include "tests/e2e/ChildProgram.h"
#include "tests/e2e/NetworkSetUp.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvo::e2e
{
namespace
{
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr DWORD kArchiveWaitSeconds = 5;
// Each value written as it comes: the writer meets the locked database with the first value
// archived while the lock lasts.
constexpr const char* kValuesPerTransaction = "1";
constexpr const char* kRetrySeconds = "30";
// The sheet's pages: connection, tables, table format, writer set-up.
constexpr int kSetupPage = 3;

CArchDbsOptionSheet* ArchiveSheet()
{
    return dynamic_cast<CArchDbsOptionSheet*>(ActiveWindow());
}

// The archived variables of the plant (a day file and the database take them).
std::vector<std::string> ArchivedVariables(WholeSystem& system)
{
    std::vector<std::string> names;
    const CObArray& stations = system.Project()->Content().m_stations;
    for (int s = 0; s < stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(stations.GetAt(s));
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* block = station->GetDbs(b);
            for (int v = 0; v < block->GetVariableCount(); ++v)
            {
                const CPMakerConf* variable = block->GetVariable(v);
                if (variable->Flags.Store)
                    names.emplace_back(variable->GetNameText());
            }
        }
    }
    return names;
}

std::string ProgramLogText()
{
    return test::ReadText(ProgramFolder() / "korvo.log");
}
} // namespace

fs::path ProgramFolder()
{
    return HostPath(GetDefaultProgramFolder().GetString());
}

fs::path ArchiveFolder()
{
    return ProgramFolder() / "archive";
}

void ShortenTheArchiveWait()
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo", 0, nullptr, REG_OPTION_NON_VOLATILE,
                             KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD seconds = kArchiveWaitSeconds;
    RegSetValueEx(key, ArchiveTimeouts::kQueryValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seconds),
                  sizeof seconds);
    RegCloseKey(key);
}

void SetTheArchiveUp(WholeSystem& system)
{
    DialogSteps steps;
    AddUntil(
        steps, [] { return ArchiveSheet() != nullptr; }, "the archive database sheet");
    Add(steps, [&system] {
        CArchDbsOptionSheet* sheet = ArchiveSheet();
        system.Picture(sheet->m_hWnd, "archive-database-connection",
                       "the archive database sheet: the values go into the embedded database (no data source)");
        CPropertyPage* page = ClickSheetTab(*sheet, kSetupPage);
        ASSERT_NE(page, nullptr);
        Type(page, IDC_ADB_PER_TRANSACTION, kValuesPerTransaction, IDC_ADB_RETRY);
        Type(page, IDC_ADB_RETRY, kRetrySeconds, IDC_ADB_PER_TRANSACTION);
        if (page->IsDlgButtonChecked(IDC_ADB_BACKUP_VALUES) != BST_CHECKED)
        {
            ASSERT_NO_FATAL_FAILURE(Click(page, IDC_ADB_BACKUP_VALUES));
        }
        system.Picture(sheet->m_hWnd, "archive-database-setup",
                       std::string("the archive writer's set-up: ") + kValuesPerTransaction +
                           " value a transaction, a retry every " + kRetrySeconds +
                           " s, a backup of the values");
        Click(sheet, IDOK);
    });
    system.Command(CMainFrame::kCmdArchiveDatabase);
    ASSERT_TRUE(steps.Done()) << "the archive database sheet did not take all its steps";
    const ArchiveSettings& settings = system.Project()->Content().m_archive;
    EXPECT_TRUE(settings.DataSourceName.IsEmpty());
    EXPECT_EQ(settings.ValuesPerTransaction, std::stoi(kValuesPerTransaction));
    EXPECT_EQ(settings.RetryInterval, std::stoi(kRetrySeconds));
    EXPECT_TRUE(settings.BackupValues);
    system.Command(ID_FILE_SAVE);
    EXPECT_FALSE(system.Project()->IsModified());
}

void MakeTheArchiveUnavailable(WholeSystem& system, int seconds, const std::function<void()>& whileLocked)
{
    const fs::path database = ArchiveFolder() / kArchiveDatabaseFile;
    // The writer has made its database by now.
    const auto made = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(database) && std::chrono::steady_clock::now() < made)
    {
        system.Settle();
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(fs::exists(database)) << "the archive writer made no database\n" << ProgramLogText();
    const std::size_t logged = ProgramLogText().size();
    // The other program: the database shell holding a write lock until it is told to end.
    const fs::path said = fs::path(system.Scratch()) / "sqlite3.out";
    FILE* other = ::popen(("sqlite3 '" + database.string() + "' >'" + said.string() + "' 2>&1").c_str(), "w");
    ASSERT_NE(other, nullptr);
    // The shell waits for the lock while the writer is inside a transaction of its own.
    std::fputs(".timeout 30000\nBEGIN EXCLUSIVE;\nSELECT 'locked';\n", other);
    std::fflush(other);
    std::printf("[run] the archive database is locked by another program for %d s at least\n", seconds);
    // A steady plant archives seldom: the lock lasts until the writer has met it with a value,
    // two minutes at most.
    // The shell has the lock once it has answered.
    const auto asked = std::chrono::steady_clock::now() + 30s;
    while (test::ReadText(said).find("locked") == std::string::npos && std::chrono::steady_clock::now() < asked)
    {
        system.Settle();
        std::this_thread::sleep_for(50ms);
    }
    whileLocked();
    const auto start = std::chrono::steady_clock::now();
    const auto least = start + std::chrono::seconds(seconds);
    const auto most = start + 120s;
    bool met = false;
    while (std::chrono::steady_clock::now() < least || (!met && std::chrono::steady_clock::now() < most))
    {
        system.Settle();
        const std::string text = ProgramLogText();
        met = text.size() > logged && text.find("has been created", logged) != std::string::npos;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(met) << "no value met the locked database";
    std::printf("[run] the archive database was locked for %d s\n",
                static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count()));
    std::fputs("COMMIT;\n.quit\n", other);
    const int ended = ::pclose(other);
    EXPECT_EQ(ended, 0) << "the database shell failed; is sqlite3 installed?";
    EXPECT_EQ(test::ReadText(said), "locked\n") << "the database shell did not hold the lock";
    std::printf("[run] the archive database is free again\n");
    // The writer met the lock with values in hand, kept them in its backup and replays them at
    // its next retry.
    std::string text;
    const auto replayed = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < replayed)
    {
        system.Settle();
        text = ProgramLogText();
        if (text.size() > logged && text.find("The backup of values has been replayed", logged) != std::string::npos)
            break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_NE(text.find("The backup of values has been replayed", logged), std::string::npos)
        << "the writer did not replay its backup after the database came back\n"
        << text.substr(std::min(logged, text.size()));
    std::printf("[run] the program log while the database was away:\n%s\n",
                text.substr(std::min(logged, text.size())).c_str());
}

void ExpectTheDayFilesValuesOnceInTheArchive(WholeSystem& system)
{
    const std::vector<std::string> names = ArchivedVariables(system);
    ASSERT_FALSE(names.empty()) << "the plant archives no variable";
    ASSERT_FALSE(test::DayFilesIn(ArchiveFolder()).empty()) << "no day file in " << ArchiveFolder();
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ",") + name;
    const fs::path values = fs::path(system.Scratch()) / "day-file-values.txt";
    const std::string output = test::Shell(
        "env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 KORVO_DAY_FILE_FOLDER='" +
        ArchiveFolder().string() + "' KORVO_DAY_FILE_NAMES='" + list + "' KORVO_DAY_FILE_VALUES='" +
        values.string() + "' '" + KORVO_BIN_DIR + "/korvo_day_file_values' --gtest_brief=1; echo \"ended $?\"");
    ASSERT_NE(output.find("ended 0"), std::string::npos) << output;
    std::map<std::string, std::set<float>> day;
    std::ifstream lines(values);
    std::string name;
    float value = 0;
    while (lines >> name >> value)
        day[name].insert(value);

    std::string error;
    const std::vector<test::ArchiveRow> rows =
        test::ReadEmbeddedArchiveRows(ArchiveFolder() / kArchiveDatabaseFile, error);
    ASSERT_TRUE(error.empty()) << error;
    std::map<std::string, std::set<float>> database;
    std::map<std::pair<std::string, std::string>, int> times;
    for (const test::ArchiveRow& row : rows)
    {
        database[row.name].insert(row.value);
        ++times[{row.name, row.time}];
    }
    // No value twice: one row a variable and time, the backup's rows included.
    for (const auto& [key, count] : times)
        EXPECT_EQ(count, 1) << key.first << " at " << key.second << " is in the archive " << count << " times";
    // No gap either way.
    int compared = 0;
    for (const std::string& variable : names)
    {
        for (const float good : day[variable])
        {
            EXPECT_TRUE(database[variable].count(good))
                << variable << " " << good << " of the day file is not in the archive database";
            ++compared;
        }
        for (const float stored : database[variable])
            EXPECT_TRUE(day[variable].count(stored))
                << variable << " " << stored << " of the archive database is not in the day file";
    }
    EXPECT_GT(compared, static_cast<int>(names.size())) << "the day files hold almost nothing";
    std::printf("[run] %d values of %zu archived variables in the day files, %zu rows in the archive database\n",
                compared, names.size(), rows.size());
    EXPECT_EQ(ProgramLogText().find("not written at run stop"), std::string::npos) << ProgramLogText();
}
} // namespace korvo::e2e
