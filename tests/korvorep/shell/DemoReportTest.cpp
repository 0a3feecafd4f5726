// The demo's report as the build writes it (Demo.KRP beside Demo.KPR), printed by the report
// generator's own command line over a day file of the demo plant's LEVEL and FLOW: the title
// with the interval, a line for every full hour with both values and the level's state, the
// level at a moment, the trend graph on the same page, the date and page number in the footer,
// and the PDF goes to "Demo.pdf" in the folder the program runs in.
#include "tests/korvorep/shell/ShellTestSupport.h"

#include "korvorep/core/PMakerConf.h"
#include "korvorep/shell/RepCofFile.h"

#include "tests/support/DayFileBytes.h"
#include "tests/support/PdfPages.h"
#include "tests/support/Screenshot.h"

#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/Menu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <tuple>
#include <utility>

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

// pdftotext gives the font's ligatures as their own characters ("ﬁ", "ﬀ", "ﬂ"): back to the
// letters, so that the words are found as they were written.
std::string WithoutLigatures(std::string text)
{
    for (const auto& [ligature, letters] :
         {std::pair{"\xEF\xAC\x80", "ff"}, std::pair{"\xEF\xAC\x81", "fi"}, std::pair{"\xEF\xAC\x82", "fl"}})
    {
        for (std::size_t at = text.find(ligature); at != std::string::npos; at = text.find(ligature, at))
            text.replace(at, std::strlen(ligature), letters);
    }
    return text;
}

class DemoReportTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        installedEngine.reset(); // the program's own engine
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
        text = WithoutLigatures(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // A line for every full hour with the level, the outflow and the level's state (minutes 0,
    // 60 and 120) under the column headings, printed once; the plant's name on every line.
    for (const auto& [hour, level, outflow, state] :
         {std::tuple{"06:00", "5.00", "26.83", "normal"}, std::tuple{"07:00", "5.42", "27.95", "high"},
          std::tuple{"08:00", "4.16", "24.48", "low"}})
    {
        const std::string pattern =
            std::string("Tank T1 +") + hour + " +" + level + " +" + outflow + " +" + state;
        EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << hour << "\n" << text;
    }
    const auto count = [&](const std::string& pattern) {
        const std::regex re(pattern);
        return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
    };
    // (pdftotext may join "fl" into one glyph.)
    for (const char* heading : {"Plant", "Hour ", "Level \\[m\\]", "\\[m3/h\\]", "Level state"})
        EXPECT_EQ(count(heading), 1) << heading << "\n" << text;
    EXPECT_EQ(count("Tank T1"), 3);
    // The header: the title and the evaluated interval; the level an hour after the start
    // (07:00, minute 60); the footer: the date of the print and the page number.
    EXPECT_TRUE(std::regex_search(
        text, std::regex("Tank plant T1: hourly values\\s+from +06:00:00 +to +08:3\\d:\\d\\d")))
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Level T1 an hour after the start: +5\\.42 m"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("\\d+/\\d+/\\d+ +Page +1"))) << text;
    EXPECT_EQ(ReadPdfInfo(pdf).pages, 1);
    // The level above 7 m from minute 15 to 49 and from minute 141 on: the moments with the
    // outflow then, two times, 34 minutes and the open one up to the end, the outflow at both
    // starts (31.85 and 31.93); the first level 5.00, the last (minute 150) 7.81.
    for (const char* line : {"06:15:00 +Start +31\\.85", "06:49:00 +End +31\\.55", "08:21:00 +Start +31\\.93",
                             "Times: +2 +in all: +00:4\\d:\\d\\d +share %: +\\d\\d(\\.\\d)?\\b",
                             "average and largest: +31\\.89 +31\\.93",
                             // (the value may print right after its label)
                             "Level first, last: +5\\.00 +7\\.81 +difference: *2\\.81"})
        EXPECT_TRUE(std::regex_search(text, std::regex(line))) << line << "\n" << text;
}

// The demo report as a user handles it: named on the command line from another current folder,
// its first report shown in its window with the print commands in the File menu, the system
// description read from beside the report, a print preview, a print to PDF through the print
// dialog, and a No to the save question at closing that leaves the file byte for byte.
TEST_F(DemoReportTest, TheDemoReportIsOpenedLookedAtPreviewedAndPrintedByHand)
{
    UseKorvoCof("level0");
    const std::string folder = NewTestFolder();
    std::filesystem::create_directories(folder + "/demo");
    std::filesystem::create_directories(folder + "/elsewhere");
    for (const char* name : {"Demo.KRP", "Demo.KSF"})
        std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/demo/" + name);
    const std::string report = folder + "/demo/Demo.KRP";
    const std::vector<unsigned char> before = ReadBytes(report);
    std::filesystem::current_path(folder + "/elsewhere");

    ASSERT_TRUE(WriteRepCof(GetDefaultProgramFolder(), RepCofSettings()));
    ASSERT_TRUE(Start({report.c_str()}));
    Run(5);
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->GetPathName(), SystemPath(report));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    // The system description "Demo.KSF" lies beside the report, not in the current folder.
    bool level = false;
    for (const auto& variable : Frame()->m_variables.GetConfigured())
        level = level || (variable && variable->m_strName == "LEVEL");
    EXPECT_TRUE(level) << "the demo's system description was not read";

    const std::vector<CMDIChildWnd*> windows = Frame()->ReportWindowsTopmostFirst();
    ASSERT_EQ(windows.size(), 1u) << "the opened report is shown";
    CString caption;
    windows[0]->GetWindowText(caption);
    EXPECT_EQ(caption, "Hourly values");
    Frame()->SetWindowPos(nullptr, 0, 0, 1000, 760, SWP_NOZORDER);
    Frame()->MDIMaximize(windows[0]);
    Run(3);
    const HMENU menu = ::GetMenu(Frame()->m_hWnd);
    ASSERT_NE(menu, nullptr);
    for (UINT id : {static_cast<UINT>(ID_FILE_PRINT), static_cast<UINT>(ID_FILE_PRINT_PREVIEW)})
        EXPECT_NE(::GetMenuState(menu, id, MF_BYCOMMAND), 0xFFFFFFFFu) << id << " in the File menu";
    const std::string shown = SaveScreenshot(Frame()->m_hWnd, "DemoReport-window.png");
    KeepForLooking(shown, "DemoReport-window.png");

    // The print preview of the layout, then back.
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    Run(3);
    EXPECT_NE(Frame()->GetControlBar(AFX_IDW_PREVIEW_BAR), nullptr) << "the preview is shown";
    const std::string preview = SaveScreenshot(Frame()->m_hWnd, "DemoReport-preview.png");
    KeepForLooking(preview, "DemoReport-preview.png");
    Frame()->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
    Run(3);
    EXPECT_EQ(Frame()->GetControlBar(AFX_IDW_PREVIEW_BAR), nullptr);

    // Printed on the report's own printer, the PDF printer into "Demo.pdf" of the current folder.
    const std::string pdf = folder + "/elsewhere/Demo.pdf";
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
    Run(3);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GE(ReadPdfInfo(pdf).pages, 1);
    KeepForLooking(pdf, "DemoReport-by-hand.pdf");
    const std::string page = folder + "/by-hand-page1.png";
    ASSERT_TRUE(RenderPdfPage(pdf, 1, 60, page));
    KeepForLooking(page, "DemoReport-by-hand-page1.png");

    // A change, then No at closing: the file stays as it was, and the question names the
    // report in the user's own form.
    Document()->m_nLayoutModified = 1;
    boxAnswer = IDNO;
    Close();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(report), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[0].find('\\'), std::string::npos) << boxes[0];
    EXPECT_EQ(ReadBytes(report), before);
}

// A run of the plant from 23:00 to 01:30, written by the main program's own day-file recorder:
// its shift began at 22:00, so the run names the file by the day before midnight. The demo
// report printed over that name for the day, as the print sheet asks for a day, holds the run's
// hours on both sides of midnight and the curves of its chart.
TEST_F(DemoReportTest, TheDemoReportPrintsOverTheDayFileTheRunWroteByItsName)
{
    const std::string folder = NewTestFolder();
    std::filesystem::create_directories(folder + "/archive");
    for (const char* name : {"Demo.KRP", "Demo.KSF"})
        std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
    // 14 December 2026, 23:00 universal time, for 150 minutes.
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 '") + KORVO_DAY_FILE_WRITER + "' '" +
                                folder + "' '" + folder + "/archive' " +
                                std::to_string(1797206400 + 23 * 3600) + " 150";
    std::string dayFile;
    {
        FILE* out = ::popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        char line[1024] = {};
        if (std::fgets(line, sizeof line, out))
            dayFile = line;
        ASSERT_EQ(::pclose(out), 0) << command;
    }
    while (!dayFile.empty() && (dayFile.back() == '\n' || dayFile.back() == '\r'))
        dayFile.pop_back();
    ASSERT_EQ(std::filesystem::path(dayFile).filename(), "20261214.3") << "the run's own name";

    std::filesystem::current_path(folder);
    const std::string report = folder + "/Demo.KRP";
    // The whole day of the file's name, report 0.
    ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PRINT", "3", "1", "0", "1440", "0"}));
    EXPECT_TRUE(RunToTheEnd()) << "the run ends by itself";
    for (const std::string& box : boxes)
        ADD_FAILURE() << box;
    const std::string pdf = folder + "/Demo.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    KeepForLooking(pdf, "DemoReport-run-file.pdf");
    const std::string png = folder + "/demo-run-page1.png";
    ASSERT_TRUE(RenderPdfPage(pdf, 1, 60, png));
    KeepForLooking(png, "DemoReport-run-file-page1.png");

    std::string text;
    {
        const std::string out = folder + "/demo-run.txt";
        const std::string pdftotext = "pdftotext -layout '" + pdf + "' '" + out + "'";
        ASSERT_EQ(std::system(pdftotext.c_str()), 0);
        std::ifstream in(out);
        text = WithoutLigatures(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // The run's values after midnight, at 00:00 (minute 60) and 01:00 (minute 120), which lie
    // beyond the day of the file's name.
    for (const auto& [hour, level, outflow] :
         {std::tuple{"00:00", "5.42", "27.95"}, std::tuple{"01:00", "4.16", "24.48"}})
    {
        const std::string pattern = std::string("Tank T1 +") + hour + " +" + level + " +" + outflow;
        EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << hour << "\n" << text;
    }
    // The interval starts with the file's shift, at 22:00, an hour before the run: the level an
    // hour later is the run's first value (minute 0).
    EXPECT_TRUE(std::regex_search(text, std::regex("Level T1 an hour after the start: +5\\.00 m"))) << text;
    // The chart's curves: coloured pixels (neither grey nor black and white) on the page.
    const PngPicture page(png);
    ASSERT_GT(page.Width(), 0);
    int coloured = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
        {
            const std::uint32_t pixel = page.Pixel(x, y);
            const int r = static_cast<int>(pixel >> 16 & 0xFF);
            const int g = static_cast<int>(pixel >> 8 & 0xFF);
            const int b = static_cast<int>(pixel & 0xFF);
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60 ? 1 : 0;
        }
    EXPECT_GT(coloured, 100) << "no curve in the chart";
}

// The demo report printed by the report generator's command line over the scripted day that the
// main program's own recorder wrote (the fixture generator's "day"): LEVEL m / 10 and FLOW
// 100 + m at minute m after 12:00, LEVEL invalid 13:20 to 13:30, the second shift file from
// 14:01, the run stopped 14:30 to 14:40, no record from 15:00 to 15:06.
TEST_F(DemoReportTest, TheDemoReportPrintsOverTheScriptedDay)
{
    const std::string folder = NewTestFolder();
    for (const char* name : {"Demo.KRP", "Demo.KSF"})
        std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
    for (const char* name : {"20240131.1", "20240131.2"})
        std::filesystem::copy_file(std::string(KORVO_MAIN_FILES_DIR) + "/day/archive/" + name,
                                   folder + "/" + name);
    std::filesystem::current_path(folder);
    const std::string dayFile = folder + "/20240131.1";
    const std::string report = folder + "/Demo.KRP";
    // From 12:00 (minute 720) for four hours, report 0. The events run onto a second page: an
    // unattended print, as the scripted and automatic prints are, asks no page range.
    ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PRINT_AUTO", "3", "1", "720", "240", "0"}));
    EXPECT_TRUE(RunToTheEnd()) << "the run ends by itself";
    for (const std::string& box : boxes)
        ADD_FAILURE() << box;
    const std::string pdf = folder + "/Demo.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    KeepForLooking(pdf, "DemoReport-scripted-day.pdf");
    const std::string png = folder + "/scripted-day-page1.png";
    ASSERT_TRUE(RenderPdfPage(pdf, 1, 60, png));
    KeepForLooking(png, "DemoReport-scripted-day-page1.png");
    std::string text;
    {
        const std::string out = folder + "/scripted-day.txt";
        const std::string pdftotext = "pdftotext -layout '" + pdf + "' '" + out + "'";
        ASSERT_EQ(std::system(pdftotext.c_str()), 0);
        std::ifstream in(out);
        text = WithoutLigatures(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    EXPECT_TRUE(
        std::regex_search(text, std::regex("Tank plant T1: hourly values\\s+from +12:00:00 +to +16:00:00")))
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Level T1 an hour after the start: +6\\.00 m"))) << text;
    // The first state archived in each hour: 14:00's values are no longer current once the
    // second file opens (its first record 14:01), 15:00's not after the gap (15:06).
    for (const auto& [hour, level, outflow, state] :
         {std::tuple{"12:00", "0.00", "100.00", "low"}, std::tuple{"13:00", "6.00", "160.00", "high"},
          std::tuple{"14:00", "12.10", "221.00", "high"}, std::tuple{"15:00", "18.60", "286.00", "high"},
          std::tuple{"16:00", "24.00", "340.00", "high"}})
    {
        const std::string pattern =
            std::string("Tank T1 +") + hour + " +" + level + " +" + outflow + " +" + state;
        EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << hour << "\n" << text;
    }
    // Above 7 m from 13:11: ended without an end row by the invalid run, the second file's
    // start, the stop and the gap; 9 + 30 + 29 + 20 + 54 = 142 minutes of 240.
    for (const char* line :
         {"13:11:00 +Start +171\\.00", "13:30:00 +Start +190\\.00", "14:01:00 +Start +221\\.00",
          "14:40:00 +Start +260\\.00", "15:06:00 +Start +286\\.00",
          "Times: +5 +in all: +02:22:00 +share %: +59\\.2", "average and largest: +225\\.60 +286\\.00",
          "Level first, last: +0\\.00 +24\\.00 +difference: *24\\.00"})
        EXPECT_TRUE(std::regex_search(text, std::regex(line))) << line << "\n" << text;
    // (An event row prints "End" with the message's text; a minimum/maximum row with the outflow.)
    EXPECT_FALSE(std::regex_search(text, std::regex("\\d\\d:\\d\\d:\\d\\d +End +\\d")))
        << "no episode ended by falling below 7 m\n"
        << text;
    // The messages raised, acknowledged and cleared (the second across the shift's end and the
    // run's stop), the operator's texts; the messages' table.
    for (const char* line : {"12:30:00 +Start +High level", "12:40:00 +Message +High level",
                             "12:45:00 +Configuration +Pump checked", "12:50:00 +End +High level",
                             "13:55:00 +Start +Level very high", "14:25:00 +Message +Level very high",
                             "14:45:00 +End +Level very high", "15:10:00 +Configuration +Sample taken",
                             "15:10:03 +Configuration +Sample sent to the lab",
                             "High level +1 +00:20:00 +8\\.33", "Level very high +1 +00:50:00 +20\\.8"})
        EXPECT_TRUE(std::regex_search(text, std::regex(line))) << line << "\n" << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("\\d+/\\d+/\\d+ +Page +1"))) << text;
    EXPECT_EQ(ReadPdfInfo(pdf).pages, 2) << "the messages' table and the changes on a second page";
}

// The shapes of the demo report on its printed page: the green frame around the trend, the
// yellow band over every line's hour, which tints the paper without hiding the hour, and the
// logo from the file beside the report.
TEST_F(DemoReportTest, TheDemoReportFramesTheTrendAndBandsTheHours)
{
    const std::string folder = NewTestFolder();
    for (const char* name : {"Demo.KRP", "Demo.KSF", "Logo.bmp"})
        std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
    const std::string dayFile = WriteDayFile(folder);
    std::filesystem::current_path(folder);
    const std::string report = folder + "/Demo.KRP";
    ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PRINT", "3", "1", "360", "150", "0"}));
    EXPECT_TRUE(RunToTheEnd());
    const std::string pdf = folder + "/Demo.pdf";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // 96 layout units an inch; at 96 dots an inch the page's pixels are its units.
    const std::string png = folder + "/shapes.png";
    ASSERT_TRUE(RenderPdfPage(pdf, 1, 96, png));
    KeepForLooking(png, "DemoReport-shapes.png");
    const PngPicture page(png);
    ASSERT_FALSE(page.IsEmpty());
    const auto isGreen = [](std::uint32_t p) {
        return ((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) > 90 && (p & 0xFF) < 80;
    };
    const auto isTint = [](std::uint32_t p) {
        return ((p >> 16) & 0xFF) > 230 && ((p >> 8) & 0xFF) > 230 && (p & 0xFF) > 90 && (p & 0xFF) < 180;
    };
    // The frame's left and right edges run down beside the graph (x 56..58, 736..738).
    int left = 0;
    int right = 0;
    for (int y = 120; y < 460; ++y)
    {
        bool found = false;
        for (int x = 54; x <= 60 && !found; ++x)
            found = isGreen(page.Pixel(x, y));
        left += found ? 1 : 0;
        found = false;
        for (int x = 734; x <= 740 && !found; ++x)
            found = isGreen(page.Pixel(x, y));
        right += found ? 1 : 0;
    }
    EXPECT_GT(left, 300);
    EXPECT_GT(right, 300);
    // The band over the hours: tinted paper in the hour column of the three lines.
    int tinted = 0;
    int rowsTinted = 0;
    for (int y = 520; y < 640; ++y)
    {
        int inRow = 0;
        for (int x = 140; x < 220; ++x)
            inRow += isTint(page.Pixel(x, y)) ? 1 : 0;
        tinted += inRow;
        rowsTinted += inRow > 20 ? 1 : 0;
    }
    EXPECT_GT(rowsTinted, 40) << "three lines of about 20 units";
    EXPECT_GT(tinted, 2000);
    // The logo left of the title, read from beside the report: its dark blue field.
    int logo = 0;
    for (int y = 10; y < 34; ++y)
        for (int x = 4; x < 52; ++x)
        {
            const std::uint32_t p = page.Pixel(x, y);
            logo += ((p >> 16) & 0xFF) < 40 && ((p >> 8) & 0xFF) < 70 && (p & 0xFF) > 90 ? 1 : 0;
        }
    EXPECT_GT(logo, 400);
}

// The demo's second report, "Level excursions", printed as the demo's run prints it: a scan
// report of type 6 that prints only the scan asked for into "DemoScan.pdf". In the plant's
// wave the level is above 7 m from minute 15 and again from minute 141; scan 1 is the first, 2
// the second, each with the outflow at the moment and 5 s later: the first record from then
// on, the next minute's (a value a minute).
TEST_F(DemoReportTest, TheLevelExcursionsReportPrintsTheScanAskedFor)
{
    const std::string folder = NewTestFolder();
    for (const char* name : {"Demo.KRP", "Demo.KSF"})
        std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
    const std::string dayFile = WriteDayFile(folder);
    std::filesystem::current_path(folder);
    const std::string report = folder + "/Demo.KRP";
    for (const auto& [scan, row] : {std::pair{"1", "06:15:00 +7\\.04 +31\\.85 +32\\.09"},
                                    std::pair{"2", "08:21:00 +7\\.08 +31\\.93 +32\\.17"}})
    {
        SCOPED_TRACE(scan);
        std::filesystem::remove(folder + "/DemoScan.pdf");
        ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PRINT_AUTO", "6", scan, "1"}));
        EXPECT_TRUE(RunToTheEnd()) << "the run ends by itself";
        for (const std::string& box : boxes)
            ADD_FAILURE() << box;
        boxes.clear();
        const std::string pdf = folder + "/DemoScan.pdf";
        ASSERT_TRUE(std::filesystem::exists(pdf));
        EXPECT_FALSE(std::filesystem::exists(folder + "/Demo.pdf")) << "report 0 is not printed";
        EXPECT_EQ(ReadPdfInfo(pdf).pages, 1);
        const std::string png = folder + "/scan-" + scan + ".png";
        ASSERT_TRUE(RenderPdfPage(pdf, 1, 60, png));
        KeepForLooking(png, std::string("DemoReport-scan-") + scan + ".png");
        const std::string out = folder + "/scan.txt";
        ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + out + "'").c_str()), 0);
        std::ifstream in(out);
        const std::string text = WithoutLigatures(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        EXPECT_TRUE(std::regex_search(text, std::regex("Tank plant T1: level above 7 m"))) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex("Since +Level \\[m\\] +Out"))) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex(row))) << row << "\n" << text;
        Close();
    }
}

// A run of the plant of four minutes, a record every 10 s, from `start` seconds after the
// shift's 06:00: the level 4.8, 4.9, 5.0, 5.1, 5.2 over and over from the run's start.
std::string WriteFourMinuteRun(const std::string& folder, uint32_t start)
{
    DayFileBytes file(107, kShift, kShift + 8 * 3600, {"Operator"});
    file.DayMarker(0).FileOpened(start, 107);
    file.ShiftStart(start, "Demo.KPR", {{"LEVEL", "Tank T1 level"}, {"FLOW", "Outflow through V1"}});
    file.Plain(DayFileBytes::kRunStart, start);
    for (uint32_t k = 0; k <= 24; ++k)
    {
        const double level = 4.8 + 0.1 * (k % 5);
        file.ChangeBlock(start + 10 * k, {{0, level}, {1, 12.0 * std::sqrt(level)}});
    }
    file.Plain(DayFileBytes::kRunStop, start + 241);
    const std::string path = folder + "/20261214.1";
    file.Write(path);
    return path;
}

// The demo's third report, "Level control chart", over a four-minute run as `make run` makes
// one: subgroups of 5 values 10 s apart every 5 minutes. A run from 06:03:20 completes the
// subgroup of 06:05 (4.8 to 5.2: mean 5, range 0.4, s = sqrt(0.1 / 4) = 0.1581), so both
// charts draw their centre lines and limits and the indices against 1 m and 9 m print (Cp =
// 8 / (6 s) = 8.43, Cpk = min(9 - 5, 5 - 1) / (3 s) = 8.43). A run from 06:00:40, 40 s past
// the moment of 06:00 (beyond its 30 s), ends before the next one: no complete subgroup, which
// each chart says in its plot, and no index.
TEST_F(DemoReportTest, TheControlChartReportPrintsItsChartsAndIndices)
{
    const struct
    {
        const char* what;
        uint32_t start;
        bool subgroup;
    } runs[] = {{"across the moment of 06:05", 200, true}, {"between the moments", 40, false}};
    for (const auto& run : runs)
    {
        SCOPED_TRACE(run.what);
        const std::string folder = NewTestFolder();
        for (const char* name : {"Demo.KRP", "Demo.KSF"})
            std::filesystem::copy_file(std::string(KORVO_DEMO_DIR) + "/" + name, folder + "/" + name);
        const std::string dayFile = WriteFourMinuteRun(folder, run.start);
        std::filesystem::current_path(folder);
        const std::string report = folder + "/Demo.KRP";
        // The whole hour the run touched, from 06:00, as `make run` asks for it.
        ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PRINT_AUTO", "3", "1", "360", "60", "2"}));
        EXPECT_TRUE(RunToTheEnd()) << "the run ends by itself";
        for (const std::string& box : boxes)
            ADD_FAILURE() << box;
        const std::string pdf = folder + "/DemoChart.pdf";
        ASSERT_TRUE(std::filesystem::exists(pdf));
        EXPECT_EQ(ReadPdfInfo(pdf).pages, 1);
        const std::string name = std::string("DemoReport-chart-") + (run.subgroup ? "subgroup" : "none");
        KeepForLooking(pdf, name + ".pdf");
        const std::string png = folder + "/chart.png";
        ASSERT_TRUE(RenderPdfPage(pdf, 1, 96, png));
        KeepForLooking(png, name + ".png");
        const std::string out = folder + "/chart.txt";
        ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + out + "'").c_str()), 0);
        std::ifstream in(out);
        const std::string text = WithoutLigatures(
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        const auto count = [&](const std::string& pattern) {
            const std::regex re(pattern);
            return std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator());
        };
        for (const char* line : {"Tank plant T1: level control chart", "Subgroup means \\[m\\]",
                                 "Subgroup ranges \\[m\\]", "Subgroup size: +5"})
            EXPECT_EQ(count(line), 1) << line << "\n" << text;
        EXPECT_EQ(count("Cp: +8\\.43"), run.subgroup ? 1 : 0) << text;
        EXPECT_EQ(count("Cpk: +8\\.43"), run.subgroup ? 1 : 0) << text;
        EXPECT_EQ(count("Cpk?: +\\d"), run.subgroup ? 2 : 0) << text;
        EXPECT_EQ(count("No complete subgroup in the interval"), run.subgroup ? 0 : 2) << text;

        // With the subgroup both charts draw their lines in the curve colour: in the means chart's
        // plot and in the ranges chart's, which has no evaluation of its own; without it, nothing.
        const PngPicture page(png);
        ASSERT_FALSE(page.IsEmpty());
        const auto curveInk = [&](int top, int bottom) {
            int ink = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = 60; x < 734; ++x)
                {
                    const std::uint32_t p = page.Pixel(x, y);
                    ink += ((p >> 16) & 0xFF) < 60 && ((p >> 8) & 0xFF) < 120 && (p & 0xFF) > 150 ? 1 : 0;
                }
            return ink;
        };
        if (run.subgroup)
        {
            EXPECT_GT(curveInk(102, 392), 800) << "the means chart";
            EXPECT_GT(curveInk(432, 722), 800) << "the ranges chart";
        }
        else
        {
            EXPECT_EQ(curveInk(102, 392), 0) << "the means chart";
            EXPECT_EQ(curveInk(432, 722), 0) << "the ranges chart";
        }
        Close();
    }
}
