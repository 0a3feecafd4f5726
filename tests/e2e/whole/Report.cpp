// The reports: after the run the engineer builds a report document in the report generator, a
// program of its own (a field of every kind the layout editor offers, a trend graph and a control
// chart, joined to the plant's archived variables through the system description the main
// program saved, the scan fields on a second report, a scan report), then launches its report
// from the report launcher, another program of its own, over the run's day files and over the
// archive database the run filled, and the scan report over the day files. The report
// generator prints each launch on the PDF printer; the PDFs hold the fields' values, and their
// pages join the pictures.
#include "tests/e2e/whole/Driving.h"
#include "tests/e2e/whole/RunArchive.h"
#include "tests/e2e/whole/WholeSystem.h"

#include "korvo/app/MainFrame.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"

#include "lang/Resource.h"
#include "lang/ids/Tools.h"

#include "platform/base/Path.h"

#include "tests/e2e/ChildProgram.h"
#include "tests/e2e/NetworkSetUp.h"
#include "tests/support/ArgvRecord.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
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

constexpr const char* kReportFile = "Plant.KRP";
// What the report prints into, relative to the folder the report generator runs in.
constexpr const char* kPdfName = "WholeReport.pdf";
// The document's second report, the scan report.
constexpr const char* kScanReport = "SCAN";

// This process's environment (the installation the main program runs in) for a program of the
// build: offscreen, without the leak report of a program that is not under test here.
std::vector<std::string> OwnInstallation()
{
    return test::EnvironmentWith({"QT_QPA_PLATFORM=offscreen", "ASAN_OPTIONS=detect_leaks=0"});
}

// A fresh installation of its own for a second program, its pictures folder inside.
fs::path NewInstallation(const char* name)
{
    const fs::path installation = test::NewTestFolder() + "/" + name;
    for (const char* folder : {"registry", "data", "runtime", "pictures"})
        fs::create_directories(installation / folder);
    fs::permissions(installation / "runtime", fs::perms::owner_all);
    return installation;
}

// The plant's system description: the open project's, else the one saved beside the project.
fs::path SystemDescription(WholeSystem& system)
{
    if (CKorvolibDoc* project = system.Project(); project && !project->Content().m_systemPath.IsEmpty())
    {
        const fs::path own = HostPath(project->Content().m_systemPath.GetString());
        if (fs::exists(own))
            return own;
        std::printf("[files] the project's system description %s is not there\n", own.c_str());
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(system.Scratch(), error))
    {
        std::string extension = entry.path().extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (extension == ".KSF")
            return entry.path();
    }
    return {};
}

// The report generator builds and saves the document; its pictures join the sequence.
void BuildTheReport(WholeSystem& system, const fs::path& document)
{
    const fs::path description = SystemDescription(system);
    if (description.empty())
    {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(system.Scratch(), error))
            std::printf("[files] beside the project: %s\n", entry.path().c_str());
    }
    ASSERT_FALSE(description.empty()) << "no system description beside the project in " << system.Scratch();
    const fs::path installation = NewInstallation("report-generator");
    const fs::path output = installation / "output.txt";
    // The plant's logo beside the report, as the bitmap field names it.
    fs::copy_file(std::string(KORVO_BUILD_DIR) + "/demo/Logo.bmp", document.parent_path() / "Logo.bmp",
                  fs::copy_options::overwrite_existing);
    test::Program builder(KORVOREP_REPORT_BUILDER, {},
                          test::InstallationEnvironment(
                              installation, {"KORVOREP_BUILD_OUTPUT=" + document.string(),
                                             "KORVOREP_BUILD_DESCRIPTION=" + description.string(),
                                             "KORVO_SCREENSHOT_DIR=" + (installation / "pictures").string(),
                                             "ASAN_OPTIONS=detect_leaks=0", "GTEST_TOTAL_SHARDS=1",
                                             "GTEST_SHARD_INDEX=0"}),
                          output);
    EXPECT_TRUE(builder.Started());
    // A bound for a hung program, not a measure of its speed.
    EXPECT_TRUE(builder.Wait(300s)) << test::ReadText(output);
    EXPECT_TRUE(builder.EndedWithZero()) << builder.How() << "\n" << test::ReadText(output);
    std::ifstream list(installation / "pictures" / "pictures.txt");
    std::string line;
    int adopted = 0;
    while (std::getline(list, line))
    {
        const auto first = line.find('\t');
        const auto second = line.find('\t', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const fs::path taken = installation / "pictures" / line.substr(0, first);
        system.AdoptPicture(taken.string(), "report-generator-" + line.substr(first + 1, second - first - 1),
                            "the report generator: " + line.substr(second + 1));
        ++adopted;
    }
    EXPECT_GT(adopted, 0) << "the report generator pictured nothing";
    ASSERT_TRUE(fs::exists(document)) << test::ReadText(output);
    std::printf("[files] the report generator saved %s\n", document.c_str());
}


// The launcher, over the day files and then the database; the report generator's arguments of
// each launch.
void LaunchTheReport(WholeSystem& system, const fs::path& document, const fs::path& archive,
                     std::vector<std::string>& dayLaunch, std::vector<std::string>& databaseLaunch,
                     std::vector<std::string>& scanLaunch)
{
    const fs::path installation = NewInstallation("report-launcher");
    const fs::path records = installation / "records";
    fs::create_directories(records);
    const fs::path output = installation / "output.txt";
    // Over the database the engineer asks for the minutes of the run: the report's table has a
    // row a second, and a whole day of them is more than its pages take.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const int minute = local.tm_hour * 60 + local.tm_min;
    const auto clock = [](int minutes) {
        char text[16];
        std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
        return std::string(text);
    };
    // The day files are named by the day their shift began: before the day's first shift the
    // run's file is the day before's, and the engineer picks that day.
    const std::vector<fs::path> dayFiles = test::DayFilesIn(archive);
    const std::string shiftDay = dayFiles.empty() ? "" : dayFiles.back().filename().string().substr(0, 8);
    const std::string from = clock(std::max(0, minute - 10));
    const std::string to = clock(std::min(23 * 60 + 59, minute + 1));
    test::Program launcher(KREPRUN_LAUNCH_PEER, {},
                           test::InstallationEnvironment(
                               installation, {"KREPRUN_LAUNCH_DOCUMENT=" + document.string(),
                                              "KREPRUN_LAUNCH_FOLDER=" + archive.string(),
                                              "KREPRUN_LAUNCH_RECORDS=" + records.string(),
                                              "KREPRUN_LAUNCH_DAY=" + shiftDay,
                                              "KREPRUN_LAUNCH_FROM=" + from, "KREPRUN_LAUNCH_TO=" + to,
                                              std::string("KREPRUN_LAUNCH_SCAN_REPORT=") + kScanReport,
                                              "KORVO_SCREENSHOT_DIR=" + (installation / "pictures").string(),
                                              "ASAN_OPTIONS=detect_leaks=0", "GTEST_TOTAL_SHARDS=1",
                                              "GTEST_SHARD_INDEX=0"}),
                           output);
    EXPECT_TRUE(launcher.Started());
    EXPECT_TRUE(launcher.Wait(120s)) << test::ReadText(output);
    EXPECT_TRUE(launcher.EndedWithZero()) << launcher.How() << "\n" << test::ReadText(output);
    const struct
    {
        const char* file;
        const char* name;
        const char* shows;
    } pictures[] = {
        {"launch-e2e-report.png", "report-launcher-report",
         "the report launcher's Report page: the new document opened, its report chosen, the run's day-file "
         "folder as the source"},
        {"launch-e2e-type.png", "report-launcher-type", "the report launcher's Type page: the whole file"},
        {"launch-e2e-range.png", "report-launcher-range",
         "the report launcher's Range/Shifts page: today's shift of the run chosen, before View"},
        {"launch-e2e-database.png", "report-launcher-database",
         "the report launcher's Report page with the archive database as the source"},
        {"launch-e2e-database-range.png", "report-launcher-database-range",
         "the report launcher's Range page over the database: the minutes of the run, before View"},
        {"launch-e2e-scan.png", "report-launcher-scan",
         "the report launcher's Report page with the scan report chosen over the run's day files"},
        {"launch-e2e-scan-type.png", "report-launcher-scan-type",
         "the report launcher's Type page for the scan report: every scan of the file, before View"},
    };
    for (const auto& picture : pictures)
    {
        const fs::path taken = installation / "pictures" / picture.file;
        if (fs::exists(taken))
            system.AdoptPicture(taken.string(), picture.name, picture.shows);
        else
            ADD_FAILURE() << "the report launcher did not picture " << picture.file;
    }
    dayLaunch = test::ReadArgvRecord(records / "day.argv");
    databaseLaunch = test::ReadArgvRecord(records / "database.argv");
    scanLaunch = test::ReadArgvRecord(records / "scan.argv");
}

// The report generator on the launcher's arguments, printing instead of previewing (the
// unattended print of the same line); the PDF it wrote, moved to `pdf`.
void PrintTheLaunch(std::vector<std::string> launch, const fs::path& folder, const fs::path& pdf)
{
    ASSERT_GE(launch.size(), 4u);
    EXPECT_EQ(fs::path(launch[0]).filename(), "korvorep");
    EXPECT_EQ(launch[3], "PREVIEW");
    launch[3] = "PRINT_AUTO";
    launch.erase(launch.begin());
    fs::create_directories(folder);
    const fs::path output = folder / "korvorep.out";
    test::Program generator(std::string(KORVO_BIN_DIR) + "/korvorep", launch, OwnInstallation(), output, folder);
    EXPECT_TRUE(generator.Started());
    EXPECT_TRUE(generator.Wait(120s)) << test::ReadText(output);
    EXPECT_TRUE(generator.EndedWithZero()) << generator.How() << "\n" << test::ReadText(output);
    std::string line;
    for (const std::string& token : launch)
        line += " '" + token + "'";
    std::printf("[report] korvorep%s\n%s", line.c_str(), test::ReadText(output).c_str());
    ASSERT_TRUE(fs::exists(folder / kPdfName)) << "no PDF printed\n" << test::ReadText(output);
    fs::rename(folder / kPdfName, pdf);
}

// The PDF's text, and its pages as pictures.
std::string ReadAndPicture(WholeSystem& system, const fs::path& pdf, const std::string& name,
                           const std::string& shows)
{
    const std::string text = test::Shell("pdftotext -layout '" + pdf.string() + "' -");
    const fs::path pages = pdf.parent_path() / (name + "-page");
    test::Shell("pdftoppm -png -r 70 '" + pdf.string() + "' '" + pages.string() + "'");
    std::vector<fs::path> taken;
    for (const auto& entry : fs::directory_iterator(pdf.parent_path()))
    {
        if (entry.path().extension() == ".png" && entry.path().filename().string().rfind(name + "-page", 0) == 0)
            taken.push_back(entry.path());
    }
    std::sort(taken.begin(), taken.end());
    EXPECT_FALSE(taken.empty()) << pdf;
    for (std::size_t i = 0; i < taken.size(); ++i)
        system.AdoptPicture(taken[i].string(), name + "-page" + std::to_string(i + 1),
                            shows + ", page " + std::to_string(i + 1) + " of " + std::to_string(taken.size()));
    return text;
}

void CheckThePrint(const std::string& text, const char* source)
{
    SCOPED_TRACE(source);
    for (const char* words : {"Whole-system report", "First, last, minimum:", "Count, calculated, at a time:"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    // A row of the table: its moment, the level then and the level's band.
    EXPECT_TRUE(std::regex_search(text, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}\\s+-?[0-9]+\\s+(Low|High)")))
        << text;
    // The pumps' list: when a pump's state was first seen or changed, and which pump.
    EXPECT_TRUE(std::regex_search(text, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}\\s+(DDE|OPC)_PUMP"))) << text;
    // Every page ends with its number in the footer.
    std::size_t page = 0;
    std::size_t from = 0;
    while (from < text.size())
    {
        const std::size_t end = std::min(text.find('\f', from), text.size());
        const std::string pageText = text.substr(from, end - from);
        from = end + 1;
        if (pageText.find_first_not_of(" \n") == std::string::npos)
            continue;
        ++page;
        const std::size_t last = pageText.find_last_not_of(" \n");
        const std::size_t start = pageText.find_last_of(" \n", last) + 1;
        EXPECT_EQ(pageText.substr(start, last + 1 - start), std::to_string(page)) << "page " << page;
    }
    EXPECT_GT(page, 0u);
    std::printf("[report] the PDF over %s:\n%s\n", source, text.c_str());
}
} // namespace

void PrintTheReports(WholeSystem& system)
{
    Step step("the engineer builds a report of the run and launches it over the day files and the database");
    const fs::path reports = fs::path(system.Scratch()) / "reports";
    fs::create_directories(reports);
    const fs::path document = reports / kReportFile;
    ASSERT_NO_FATAL_FAILURE(BuildTheReport(system, document));

    const fs::path archive = ArchiveFolder();
    ASSERT_FALSE(test::DayFilesIn(archive).empty()) << "the run left no day file in " << archive;
    std::printf("[files] the run's day files and archive database are in %s\n", archive.c_str());
    ASSERT_TRUE(fs::exists(archive / "archive.db")) << "the run left no archive database in " << archive;
    std::vector<std::string> dayLaunch;
    std::vector<std::string> databaseLaunch;
    std::vector<std::string> scanLaunch;
    ASSERT_NO_FATAL_FAILURE(LaunchTheReport(system, document, archive, dayLaunch, databaseLaunch, scanLaunch));

    const fs::path dayPdf = reports / "day" / "WholeReport-day.pdf";
    ASSERT_NO_FATAL_FAILURE(PrintTheLaunch(dayLaunch, reports / "day", dayPdf));
    const std::string dayText = ReadAndPicture(system, dayPdf, "report-day-files",
                                               "the report printed to PDF over the run's day file");
    CheckThePrint(dayText, "the day files");
    // The day file's values: the level's first value beside its label, and the table's rows, each
    // a moment of the run with the level then.
    EXPECT_TRUE(std::regex_search(dayText, std::regex("First, last, minimum:\\s+-?[0-9]"))) << dayText;
    EXPECT_TRUE(std::regex_search(dayText, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}\\s+-?[0-9]"))) << dayText;
    const fs::path databasePdf = reports / "database" / "WholeReport-database.pdf";
    ASSERT_NO_FATAL_FAILURE(PrintTheLaunch(databaseLaunch, reports / "database", databasePdf));
    const std::string databaseText =
        ReadAndPicture(system, databasePdf, "report-database", "the report printed to PDF over the archive database");
    CheckThePrint(databaseText, "the database");
    // The archive tables hold the run's values as well: the level's first value and the table's
    // rows of the run's moments.
    EXPECT_TRUE(std::regex_search(databaseText, std::regex("First, last, minimum:\\s+-?[0-9]"))) << databaseText;
    EXPECT_TRUE(std::regex_search(databaseText, std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}\\s+-?[0-9]")))
        << databaseText;

    // The scan report over the day file: the run began with the level above 5 m, so a scan
    // began at a moment of the run, and the OPC peer's level was taken 30 s later.
    const fs::path scanPdf = reports / "scan" / "WholeReport-scan.pdf";
    ASSERT_NO_FATAL_FAILURE(PrintTheLaunch(scanLaunch, reports / "scan", scanPdf));
    const std::string scanText =
        ReadAndPicture(system, scanPdf, "report-scan", "the scan report printed to PDF over the run's day file");
    std::printf("[report] the scan report's PDF:\n%s\n", scanText.c_str());
    EXPECT_NE(scanText.find("Scan of the high level"), std::string::npos) << scanText;
    EXPECT_TRUE(std::regex_search(scanText, std::regex("Scan began at:\\s+[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << scanText;
    EXPECT_TRUE(std::regex_search(scanText, std::regex("Level 30 s later:\\s+-?[0-9]"))) << scanText;
}
} // namespace korvo::e2e
