// The demo's report as the build writes it (Demo.KRP beside Demo.KPR), printed by the report
// generator's own command line over a day file of the demo plant's LEVEL and FLOW: a block for
// every full hour with both values, the trend graph on the same page, and the
// PDF goes to "Demo.pdf" in the folder the program runs in.
#include "tests/korvorep/shell/ShellTestSupport.h"

#include "tests/support/DayFileBytes.h"
#include "tests/support/PdfPages.h"
#include "tests/support/Screenshot.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <tuple>

using namespace korvo::test;

namespace
{
// 14 December 2026, 06:00 universal time.
constexpr uint32_t kShift = 1797206400u + 6 * 3600;

// Two and a half hours of the plant, a value a minute: the level a slow wave, the outflow
// following it.
std::string WriteDayFile(const std::string& folder)
{
    DayFileBytes file(107, kShift, kShift + 8 * 3600, {"Operator"});
    file.DayMarker(0).FileOpened(0, 107);
    file.ShiftStart(0, "Demo.KPR", {{"LEVEL", "Tank T1 level"}, {"FLOW", "Outflow through V1"}});
    file.Plain(DayFileBytes::kRunStart, 0);
    for (uint32_t minute = 0; minute <= 150; ++minute)
    {
        const double level = 5.0 + 3.0 * std::sin(minute / 20.0);
        file.ChangeBlock(minute * 60, {{0, level}, {1, 12.0 * std::sqrt(level)}});
    }
    file.Plain(DayFileBytes::kRunStop, 151 * 60);
    const std::string path = folder + "/20261214.1";
    file.Write(path);
    return path;
}

class DemoReportTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        InstallReportEngine(nullptr);
        m_previousFolder = std::filesystem::current_path();
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_previousFolder);
        ShellTest::TearDown();
    }
    bool RunToTheEnd()
    {
        for (int i = 0; i < 200; ++i)
        {
            Run(5);
            if (!app || !app->m_pMainWnd || !::IsWindow(app->m_pMainWnd->m_hWnd))
                return true;
        }
        return false;
    }

    std::filesystem::path m_previousFolder;
};
} // namespace

TEST_F(DemoReportTest, TheDemoReportPrintsTheHourlyValuesAndTheTrendToPdf)
{
    const std::string folder = NewTestFolder();
    for (const char* name : {"Demo.KRP", "Demo.KSF"})
        std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
    const std::string dayFile = WriteDayFile(folder);
    // The PDF's path is relative: the report generator runs in the demo's folder.
    std::filesystem::current_path(folder);
    const std::string report = folder + "/Demo.KRP";
    // From 06:00 (minute 360) for 150 minutes, report 0.
    ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PRINT", "3", "1", "360", "150", "0"}));
    EXPECT_TRUE(RunToTheEnd()) << "the run ends by itself";
    for (const std::string& box : boxes)
        ADD_FAILURE() << box;
    const std::string pdf = folder + "/Demo.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    KeepForLooking(pdf, "DemoReport.pdf");
    const std::string png = folder + "/demo-report-page1.png";
    ASSERT_TRUE(RenderPdfPage(pdf, 1, 60, png));
    KeepForLooking(png, "DemoReport-page1.png");

    std::string text;
    {
        const std::string out = folder + "/demo-report.txt";
        const std::string command = "pdftotext -layout '" + pdf + "' '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(out);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A block for every full hour with the level and the outflow of each (minutes 0, 60 and
    // 120), and nothing pushed onto a second page.
    for (const auto& [hour, level, outflow] :
         {std::tuple{"06:00", "5.00", "26.83"}, std::tuple{"07:00", "5.42", "27.95"},
          std::tuple{"08:00", "4.16", "24.48"}})
    {
        const std::string pattern = std::string("Tank plant T1, the hour from ") + hour +
                                    "[^\\n]*\\n[^\\n]*Level T1 " + level + " m[^\\n]* V1 " + outflow +
                                    " m3/h";
        EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << hour << "\n" << text;
    }
    EXPECT_EQ(ReadPdfInfo(pdf).pages, 1);
}
