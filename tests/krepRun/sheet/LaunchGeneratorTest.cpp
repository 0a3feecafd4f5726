// The launcher and the real report generator end to end: the demo's report document and the
// scripted day the main program's own recorder wrote, the whole file of shift 1 chosen in the
// sheet, View pressed; the report generator, started on exactly the tokens the launcher passed
// (printing instead of previewing), prints the demo report to PDF.
#include "krepRun/sheet/LaunchResource.h"

#include "tests/krepRun/sheet/LaunchFixture.h"
#include "tests/support/ArgvRecord.h"
#include "tests/support/ExecutableFolder.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/PdfPages.h"

#include "platform/base/Process.h"
#include "platform/base/Sync.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

using korvo::test::LaunchTest;
using korvo::test::ModalSteps;
using korvo::test::NewTestFolder;

namespace
{
using Tokens = std::vector<std::string>;

// The arguments the stand-in recorded, once it has written them.
Tokens WaitForRecord(const std::string& path)
{
    return korvo::test::WaitForArgvRecord(path);
}

// Runs the report generator of the build in `folder` and waits for its end; false when it
// did not start or end.
bool RunReportGenerator(const Tokens& arguments, const std::string& folder)
{
    std::vector<CString> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) != 0)
            environment.emplace_back(*entry);
    environment.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<CString> argv;
    for (const std::string& argument : arguments)
        argv.emplace_back(argument.c_str());
    PROCESS_INFORMATION info{};
    if (!CreateProcessWithArgs(SystemPath(std::string(KORVO_BIN_DIR) + "/korvorep"), argv, SystemPath(folder),
                               &environment, &info))
        return false;
    const bool ended = WaitForSingleObject(info.hProcess, 120000) == WAIT_OBJECT_0;
    if (!ended)
        TerminateProcess(info.hProcess, 9);
    CloseHandle(info.hProcess);
    return ended;
}

TEST_F(LaunchTest, TheReportGeneratorPrintsTheReportTheLauncherChose)
{
    const std::string folder = NewTestFolder() + "/plant reports";
    const std::string archive = folder + "/day files";
    std::filesystem::create_directories(archive);
    for (const char* name : {"Demo.KRP", "Demo.KSF"})
        std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
    for (const char* name : {"20240131.1", "20240131.2"})
        std::filesystem::copy_file(std::string(KORVO_MAIN_FILES_DIR) + "/day/archive/" + name,
                                   archive + "/" + name);
    const std::string document = folder + "/Demo.KRP";
    // The document was last open with the day files' folder as its source and the scripted day.
    {
        CLaunchSheet seed;
        seed.OpenDocument(SystemPath(document));
        seed.m_sources.push_back(SystemPath(archive));
        seed.m_sourceText = SystemPath(archive);
        seed.m_rememberDate = 1;
        seed.m_fromTime = seed.m_toTime = CTime(2024, 1, 31, 12, 0, 0);
        seed.SaveSettings(seed.m_documentPath);
    }
    const std::string programs = NewTestFolder() + "/program folder";
    std::filesystem::create_directories(programs);
    std::filesystem::copy_file(std::string(KORVO_BIN_DIR) + "/korvo_argv_recorder", programs + "/korvorep");
    const std::string record = NewTestFolder() + "/argv";
    ASSERT_EQ(::setenv("KORVO_ARGV_RECORD", record.c_str(), 1), 0);
    const korvo::test::CScopedExecutableFolder programFolder(SystemPath(programs));

    CLaunchSheet sheet;
    ModalSteps steps;
    steps.Add([&] {
        ASSERT_EQ(sheet.GetPageCount(), 3);
        // The demo's four reports: the hourly values, the level's excursions, its control chart
        // and the hourly values from the archive database.
        ASSERT_EQ(sheet.m_reportPage.Entries().size(), 4u);
        EXPECT_EQ(sheet.m_reportName, "Hourly values");
        EXPECT_EQ(sheet.GetArchiveFolder(), SystemPath(archive));
        EXPECT_EQ(sheet.m_selectedShift, 0) << "the scripted day's first shift file";
        sheet.SetActivePage(1);
    });
    steps.Add([&] {
        // Whole File, then View.
        CPropertyPage* type = sheet.GetPage(1);
        type->CheckRadioButton(IDC_LAUNCH_WHOLE_SHIFT, IDC_LAUNCH_TRIGGER_NUMBER, IDC_LAUNCH_WHOLE_FILE);
        ::SendMessage(type->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_LAUNCH_WHOLE_FILE, BN_CLICKED), 0);
        EXPECT_EQ(sheet.m_action, 1);
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW)));
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), 0);
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
    ::unsetenv("KORVO_ARGV_RECORD");

    Tokens tokens = WaitForRecord(record);
    ASSERT_EQ(tokens,
              (Tokens{programs + "/korvorep", archive + "/20240131.1", document, "PREVIEW", "1", "1", "0"}));
    // The same tokens, printed instead of previewed: the report lands in "Demo.pdf" of the
    // folder the report generator runs in.
    tokens.erase(tokens.begin());
    tokens[2] = "PRINT_AUTO";
    ASSERT_TRUE(RunReportGenerator(tokens, folder));
    const std::string pdf = folder + "/Demo.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    korvo::test::KeepForLooking(pdf, "LaunchedReport.pdf");
    const std::string png = folder + "/launched-page1.png";
    ASSERT_TRUE(korvo::test::RenderPdfPage(pdf, 1, 60, png));
    korvo::test::KeepForLooking(png, "LaunchedReport-page1.png");
    const std::string text = folder + "/launched.txt";
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + text + "'").c_str()), 0);
    std::ifstream in(text);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(printed.find("Tank plant T1: hourly values"), std::string::npos) << printed;
}
} // namespace
