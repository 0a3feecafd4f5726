// Scan reports run end to end by the program's own engine: a day file in which the level rises
// above 7 three times, a report with a scan field (the scan's time and the level then) and two
// value-for-scan fields (the flow at the scan and 20 s later), printed by "PRINT 4" (every
// scan, one print job each, the run repeating itself after each) and by "PRINT 6 2" (only the
// second scan); a report without a scan field ends with its message. Each run ends by itself.
#include "tests/korvorep/shell/ShellTestSupport.h"

#include "korvorep/items/ScanValue.h"
#include "korvorep/items/Text.h"
#include "korvorep/items/ValueForScan.h"
#include "tests/support/DayFileBytes.h"
#include "tests/support/PdfPages.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/Printing.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

using namespace korvo::test;

namespace
{
// 31 January 2024, 06:00.
constexpr uint32_t kShift = 1706659200 + 6 * 3600;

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
    item->m_logFont = Font(14);
    report.m_items.push_back(item);
    return item;
}

void FillReport(CKorvolibDoc& document, const std::string& pdf, bool withScan)
{
    COneReport& report = *document.GetReport(0);
    report.m_strName = "Level excursions";
    report.m_rectPage = RECT{0, 0, 794, 1123};
    report.m_nHeaderHeight = 60;
    report.m_nFooterHeight = 60;
    // Scan fields are checked against the report's option: a scan report has none.
    report.m_nOption = 0;
    PrinterSetup setup = korvo::ui::DefaultPrinterSetup("PDF");
    setup.output = SystemPath(pdf);
    if (report.m_hDevNames)
        ::GlobalFree(report.m_hDevNames);
    if (report.m_hDevMode)
        ::GlobalFree(report.m_hDevMode);
    report.m_hDevNames = korvo::ui::CreateDevNamesBlock(setup);
    report.m_hDevMode = korvo::ui::CreateDevModeBlock(setup);
    report.m_printerResolution = SIZE{300, 300};

    auto* title = Place<CText>(report, 60, 100, 400, 121, 0);
    title->m_strText = "Level excursions";
    if (withScan)
    {
        auto* time = Place<CScanValue>(report, 60, 140, 200, 161, 1);
        time->m_strVarName = "Level";
        time->m_strVarName2 = "Level";
        time->m_valueType = 2;
        time->m_lowLimit = std::bit_cast<DWORD>(0.0f);
        time->m_highLimit = std::bit_cast<DWORD>(7.0f);
        time->m_outputMode = CScanValue::kOutTime;
        auto* level = Place<CScanValue>(report, 210, 140, 330, 161, 1);
        level->m_strVarName = "Level";
        level->m_strVarName2 = "Level";
        level->m_valueType = 2;
        level->m_decimals = 1;
        level->m_lowLimit = time->m_lowLimit;
        level->m_highLimit = time->m_highLimit;
        level->m_outputMode = CScanValue::kOutValue;
    }
    const WORD offsets[] = {0, 20};
    for (int i = 0; i < 2; ++i)
    {
        auto* flow = Place<CValueForScan>(report, 340 + 150 * i, 140, 480 + 150 * i, 161, 1);
        flow->m_strVarName = "Flow";
        flow->m_offset = offsets[i];
        flow->m_valueType = 2;
        flow->m_decimals = 2;
        flow->m_outputMode = 2;
    }
}

// Half an hour of values every 10 s: the level above 7 in minutes 5-6, 15-16 and 25-26, the
// flow 100 + the minute and a tenth of the seconds.
std::string WriteDayFile(const std::string& folder)
{
    DayFileBytes file(107, kShift, kShift + 8 * 3600, {"Operator"});
    file.DayMarker(0).FileOpened(0, 107);
    file.ShiftStart(0, "C:\\plant\\Demo.KPR",
                    {{"Flow", "Inflow", 0x81, 0, 1.0f, 0.0f, 2}, {"Level", "", 0x81, 0, 1.0f, 0.0f, 2}});
    file.Plain(DayFileBytes::kRunStart, 0);
    for (uint32_t t = 0; t <= 1800; t += 10)
    {
        const uint32_t minute = t / 60;
        const bool high = minute % 10 == 5 || minute % 10 == 6;
        file.ChangeBlock(t, {{0, 100.0 + minute + (t % 60) / 100.0}, {1, high ? 7.5 + minute / 10.0 : 3.0}});
    }
    file.Plain(DayFileBytes::kRunStop, 1810);
    const std::string path = folder + "/20240131.1";
    file.Write(path);
    return path;
}

std::string PdfText(const std::string& pdf, const std::string& folder)
{
    const std::string out = folder + "/scan.txt";
    const std::string command = "pdftotext -layout '" + pdf + "' '" + out + "'";
    if (std::system(command.c_str()) != 0)
        return "";
    std::ifstream in(out);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A row's cells, however far apart.
bool HasRow(const std::string& text, const std::string& row)
{
    std::string pattern;
    for (char c : row)
        pattern += c == ' ' ? std::string(" +") : (c == '.' ? std::string("\\.") : std::string(1, c));
    return std::regex_search(text, std::regex(pattern));
}

class ScanRunTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        installedEngine.reset(); // the program's own engine
    }

    void TearDown() override
    {
        korvo::ui::SetPrintFaultHook({});
        ShellTest::TearDown();
    }

    // Runs the program until it ended by itself; the text of each print job is kept (a job's
    // file is read when the next job starts and once the program ended).
    bool RunToTheEnd(const std::string& pdf, const std::string& folder)
    {
        korvo::ui::SetPrintFaultHook([&](korvo::ui::PrintStep step, int) {
            if (step == korvo::ui::PrintStep::startDoc && std::filesystem::exists(pdf))
                printed.push_back(PdfText(pdf, folder));
            return true;
        });
        bool ended = false;
        for (int i = 0; i < 400 && !ended; ++i)
        {
            Run(1);
            ended = !app || !app->m_pMainWnd || !::IsWindow(app->m_pMainWnd->m_hWnd);
        }
        korvo::ui::SetPrintFaultHook({});
        if (std::filesystem::exists(pdf))
            printed.push_back(PdfText(pdf, folder));
        return ended;
    }

    std::vector<std::string> printed;
};
} // namespace

TEST_F(ScanRunTest, TypeFourPrintsEveryScanAndEnds)
{
    const std::string folder = NewTestFolder();
    const std::string pdf = folder + "/scan.pdf";
    const std::string report = WriteReport([&](CKorvolibDoc& document) { FillReport(document, pdf, true); });
    const std::string dayFile = WriteDayFile(folder);
    ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PRINT", "4", "1", "0"}));
    EXPECT_TRUE(RunToTheEnd(pdf, folder)) << "the run ends by itself";
    for (const std::string& box : boxes)
        ADD_FAILURE() << box;
    KeepForLooking(pdf, "ScanRun-type4.pdf");
    const std::string png = folder + "/scan-page1.png";
    ASSERT_TRUE(RenderPdfPage(pdf, 1, 60, png));
    KeepForLooking(png, "ScanRun-type4-page1.png");
    ASSERT_EQ(printed.size(), 3u) << "one print job per scan\n" << (printed.empty() ? "" : printed.back());
    const char* rows[] = {"06:05:00 8.0 105.00 105.20", "06:15:00 9.0 115.00 115.20",
                          "06:25:00 10.0 125.00 125.20"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(HasRow(printed[i], rows[i])) << rows[i] << "\n" << printed[i];
        EXPECT_NE(printed[i].find("Level excursions"), std::string::npos);
    }
}

TEST_F(ScanRunTest, TypeSixPrintsOnlyItsScan)
{
    const std::string folder = NewTestFolder();
    const std::string pdf = folder + "/scan.pdf";
    const std::string report = WriteReport([&](CKorvolibDoc& document) { FillReport(document, pdf, true); });
    const std::string dayFile = WriteDayFile(folder);
    ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PRINT", "6", "2", "0"}));
    EXPECT_TRUE(RunToTheEnd(pdf, folder)) << "the run ends by itself";
    for (const std::string& box : boxes)
        ADD_FAILURE() << box;
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_TRUE(HasRow(printed[0], "06:15:00 9.0 115.00 115.20")) << printed[0];
}

TEST_F(ScanRunTest, AScanReportWithoutAScanFieldEndsWithItsMessage)
{
    const std::string folder = NewTestFolder();
    const std::string pdf = folder + "/scan.pdf";
    const std::string report = WriteReport([&](CKorvolibDoc& document) { FillReport(document, pdf, false); });
    const std::string dayFile = WriteDayFile(folder);
    ASSERT_TRUE(Start({dayFile.c_str(), report.c_str(), "PRINT", "4", "1", "0"}));
    EXPECT_TRUE(RunToTheEnd(pdf, folder)) << "the run ends by itself";
    CString expected;
    expected.LoadString(IDP_REP_NO_SCAN_ITEM);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], expected.Str());
    EXPECT_FALSE(std::filesystem::exists(pdf));
}
