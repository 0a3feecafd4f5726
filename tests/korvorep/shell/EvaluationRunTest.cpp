// A command-line run end to end with the program's own evaluation engine: a day file with an
// hour of values, a report with a catch time table (catch time field and two value fields) and
// a trend graph, printed by "PRINT 3 1 <start> 60 0" onto the PDF printer and shown by PREVIEW;
// each run ends by itself.
#include "tests/korvorep/shell/ShellTestSupport.h"

#include "korvorep/items/CatchTime.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/items/Value.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DayFileBytes.h"
#include "tests/support/PdfPages.h"
#include "tests/support/Screenshot.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>

using namespace korvo::test;

namespace
{
// 31 January 2024, 06:00.
constexpr uint32_t kMidnight = 1706659200;
constexpr uint32_t kShift = kMidnight + 6 * 3600;

LOGFONT Font(int height)
{
    LOGFONT font{};
    font.lfHeight = -height;
    font.lfWeight = 400;
    std::strcpy(font.lfFaceName, "Arial");
    return font;
}

template <class Item>
Item* Place(COneReport& report, LONG left, LONG top, LONG right, LONG bottom, WORD group)
{
    auto* item = new Item;
    const RECT rect{left, top, right, bottom};
    item->SetRect(&rect);
    item->m_wGroup = group;
    report.m_items.push_back(item);
    return item;
}

void FillReport(CKorvolibDoc& document, const std::string& pdf)
{
    COneReport& report = *document.GetReport(0);
    report.m_strName = "Hourly values";
    report.m_rectPage = RECT{0, 0, 794, 1123};
    report.m_nHeaderHeight = 60;
    report.m_nFooterHeight = 60;
    PrinterSetup setup = korvo::ui::DefaultPrinterSetup("PDF");
    setup.output = SystemPath(pdf);
    if (report.m_hDevNames)
        ::GlobalFree(report.m_hDevNames);
    if (report.m_hDevMode)
        ::GlobalFree(report.m_hDevMode);
    report.m_hDevNames = korvo::ui::CreateDevNamesBlock(setup);
    report.m_hDevMode = korvo::ui::CreateDevModeBlock(setup);
    report.m_printerResolution = SIZE{300, 300};

    // The table: a catch time every 10 minutes from the start, with the two values beside it.
    auto* time = Place<CCatchTime>(report, 60, 100, 220, 121, 1);
    time->m_timeMode = 0;
    time->m_timeSetting = 0;
    time->m_period = 600;
    time->m_logFont = Font(14);
    const char* names[] = {"Flow", "Level"};
    for (int i = 0; i < 2; ++i)
    {
        auto* value = Place<CValue>(report, 240 + 150 * i, 100, 380 + 150 * i, 121, 1);
        value->m_strVarName = names[i];
        value->SetValueType(CValue::kFloat);
        value->m_decimals = 2;
        value->m_digits = 8;
        value->m_logFont = Font(14);
    }
    // The trend of the flow over the hour.
    auto* graph = Place<CFullGraph>(report, 60, 420, 734, 820, 0);
    graph->m_strVarName = "Flow";
    graph->m_curveNames = {"Flow"};
    graph->m_curveColours = {RGB(200, 0, 0)};
    graph->m_penWidths = {2};
    graph->m_period = 60;
    graph->ResetCurveBuffers();
}

// An hour and a half of values every minute: Flow a sine, Level a ramp.
std::string WriteDayFile(const std::string& folder)
{
    DayFileBytes file(107, kShift, kShift + 8 * 3600, {"Operator"});
    file.DayMarker(0).FileOpened(0, 107);
    file.ShiftStart(0, "C:\\plant\\Demo.KPR",
                    {{"Flow", "Inflow", 0x81, 0, 1.0f, 0.0f, 2}, {"Level", "", 2, 1, 0.1f, 0.0f, 3}});
    file.Plain(DayFileBytes::kRunStart, 0);
    for (uint32_t minute = 0; minute <= 90; ++minute)
    {
        const double flow = 50.0 + 40.0 * std::sin(minute / 9.0);
        file.ChangeBlock(minute * 60, {{0, flow}, {1, 100.0 + 10.0 * minute}});
    }
    file.Plain(DayFileBytes::kRunStop, 91 * 60);
    const std::string path = folder + "/20240131.1";
    file.Write(path);
    return path;
}

class EvaluationRunTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The program's own engine.
        installedEngine.reset(); // the program's own engine
    }

    // Runs the program until it ended by itself.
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
};
} // namespace

TEST_F(EvaluationRunTest, APrintRunPrintsTheTableAndTheGraphToPdfAndEnds)
{
    const std::string folder = NewTestFolder();
    const std::string pdf = folder + "/hourly.pdf";
    const std::string report = WriteReport([&](CKorvolibDoc& document) { FillReport(document, pdf); });
    const std::string dayFile = WriteDayFile(folder);
    // From 06:00 (minute 360 of the day) for 60 minutes, report 0.
    ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PRINT", "3", "1", "360", "60", "0"}));
    EXPECT_TRUE(RunToTheEnd()) << "the run ends by itself";
    for (const std::string& box : boxes)
        ADD_FAILURE() << box;
    ASSERT_TRUE(std::filesystem::exists(pdf));
    KeepForLooking(pdf, "EvaluationRun-print.pdf");
    EXPECT_EQ(ReadPdfInfo(pdf).pages, 1);
    const std::string png = folder + "/hourly-page1.png";
    ASSERT_TRUE(RenderPdfPage(pdf, 1, 60, png));
    KeepForLooking(png, "EvaluationRun-print-page1.png");
    // The text of the table: a moment every ten minutes from 06:00, the flow and the level (a raw
    // count of 100 + 10 a minute, times 0.1) of each.
    std::string text;
    {
        const std::string out = folder + "/hourly.txt";
        const std::string command = "pdftotext -layout '" + pdf + "' '" + out + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(out);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (const char* row : {"06:00:00 50.00 10.00", "06:10:00 85.85 20.00", "06:50:00 23.40 60.00"})
    {
        // The row's cells, however far apart.
        std::string pattern;
        for (char c : std::string(row))
            pattern += c == ' ' ? std::string(" +") : std::string(1, c);
        EXPECT_TRUE(std::regex_search(text, std::regex(pattern))) << row << "\n" << text;
    }
}

TEST_F(EvaluationRunTest, APreviewRunShowsThePreview)
{
    const std::string folder = NewTestFolder();
    const std::string report =
        WriteReport([&](CKorvolibDoc& document) { FillReport(document, folder + "/unused.pdf"); });
    const std::string dayFile = WriteDayFile(folder);
    ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PREVIEW", "3", "1", "360", "60", "0"}));
    Run(40);
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->m_bRunActive) << "handed over";
    SaveScreenshot(frame->m_hWnd, "EvaluationRun-preview.png");
    for (const std::string& box : boxes)
        ADD_FAILURE() << box;
}

TEST_F(EvaluationRunTest, TheProgramItselfPrintsFromItsCommandLineAndEnds)
{
    const std::string folder = NewTestFolder();
    const std::string pdf = folder + "/program.pdf";
    const std::string report =
        WriteReport([&](CKorvolibDoc& document) { FillReport(document, pdf); }, "program.krp");
    const std::string dayFile = WriteDayFile(folder);
    ChildProcess program("korvorep", {dayFile.c_str(), report.c_str(), "PRINT", "3", "1", "360", "60", "0"});
    ASSERT_TRUE(program.Started());
    EXPECT_TRUE(program.Ended(120000)) << "the run ends by itself";
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(ReadPdfInfo(pdf).pages, 1);
    KeepForLooking(pdf, "EvaluationRun-program.pdf");
}

// A day file whose last record is cut short prints what it holds and says that its data ends
// early in the program log (the status line says it too until the preview takes it).
TEST_F(EvaluationRunTest, ADayFileCutShortPrintsItsDataAndSaysItEndsEarly)
{
    const std::string folder = NewTestFolder();
    const std::string pdf = folder + "/hourly.pdf";
    const std::string report = WriteReport([&](CKorvolibDoc& document) { FillReport(document, pdf); });
    const std::string dayFile = WriteDayFile(folder);
    // The run-stop record loses its last byte: a file still being written or cut by a fault.
    std::filesystem::resize_file(dayFile, std::filesystem::file_size(dayFile) - 1);
    // From 06:00 for two hours: the data ends at 07:30.
    ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PREVIEW", "3", "1", "360", "120", "0"}));
    Run(40);
    for (const std::string& box : boxes)
        ADD_FAILURE() << box;
    ASSERT_NE(Frame(), nullptr);
    EXPECT_FALSE(Frame()->m_bRunActive) << "handed over";
    std::string text;
    const CLogErrorArray& lines = Frame()->m_programLog.m_logError;
    for (int i = 0; i < lines.GetSize(); ++i)
        text += std::string(lines.GetAt(i).Str()) + "\n";
    EXPECT_NE(text.find("ends early"), std::string::npos) << text;
    EXPECT_NE(text.find("07:30:00"), std::string::npos) << text;
    EXPECT_NE(text.find(dayFile), std::string::npos) << "the user's own path\n" << text;
}
