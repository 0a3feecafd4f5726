// The report document's layout bookkeeping: the band and page of every item, the stable order
// of the items, the groups with their leaders, the two checks with their exact fault lines,
// the bands held within a page, the page sizes of a printer, rescaling to another screen, the
// report copies, the reports a command line selects, and the open-report list.
#include "korvorep/core/KorvolibDoc.h"

#include "korvorep/core/OneReport.h"
#include "korvorep/core/PrinterServices.h"
#include "korvorep/core/ReportState.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ReportItems.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace korvo::test;

namespace
{
// A report of pages of 1000 pixels (three of them) with a header and a footer of 100.
COneReport& ThreePageReport(CKorvolibDoc& document)
{
    // The report taken here is the one a new document already has. Its items and printer blocks go
    // first, so that the sizes below are the only page settings the tests count on.
    COneReport& report = *document.GetReport(0);
    report.DeleteItems();
    if (report.m_hDevMode)
        ::GlobalFree(report.m_hDevMode);
    if (report.m_hDevNames)
        ::GlobalFree(report.m_hDevNames);
    // Both handles are cleared after the frees, so that nothing reads or frees a released block
    // again.
    report.m_hDevMode = report.m_hDevNames = nullptr;
    report.m_strName = "Shift";
    // The rectangle covers all pages stacked in one column: 3000 pixels by three pages makes 1000
    // a page. Page n runs from n x 1000, with its header in the first 100 pixels and its footer in
    // the last 100.
    report.m_rectPage = RECT{0, 0, 700, 3000};
    report.m_nPageCount = 3;
    report.m_nHeaderHeight = 100;
    report.m_nFooterHeight = 100;
    return report;
}

// A number of a fault line after its blanks: 18 less twice its length.
CString At(const char* number)
{
    // Two blanks stand for each character that is not there: "25.40" gets 8, "101.60" gets 6,
    // "1.0" gets 12. From nine characters on the result is zero or less, and the guard below keeps
    // a negative count from becoming a huge string length.
    const int blanks = 18 - 2 * static_cast<int>(std::strlen(number));
    return CString(std::string(blanks > 0 ? blanks : 0, ' ')) + number + "   ";
}

// Puts a made item into the report and returns it for the test to adjust. The pointer goes into
// the list before the smart pointer lets go, so a push that throws does not leak the item.
// Afterwards the report's list holds it, and the test must not delete it.
CTestReportItem* Add(COneReport& report, int type, LONG left, LONG top, LONG right, LONG bottom,
                     WORD group = 0)
{
    auto item = MakeItem(type, left, top, right, bottom, group);
    report.m_items.push_back(item.get());
    return item.release();
}

// Stands in for the program's shell in a command-line run. The selection is a public vector handed
// out by reference, so a test can change it between two calls and the document sees the new
// content at once.
class CommandLineLink : public ReportShellLink
{
public:
    BOOL IsCommandLineRun() const override { return TRUE; }
    const std::vector<WORD>& GetCommandLineReports() const override { return reports; }
    BOOL GetKeepLayout() const override { return TRUE; }
    BOOL IsClosingByProgram() const override { return FALSE; }
    void PostFrameCommand(UINT id) override { posted.push_back(id); }
    int GetScreenPixelsPerInch(BOOL) const override { return 96; }
    CDC* GetBitmapMemoryDC() override { return nullptr; }
    CDC* GetSecondMemoryDC() override { return nullptr; }
    void CaptureWindowLayout(CKorvolibDoc&) override {}
    CReportVariables& GetVariables() override { return variables; }

    std::vector<WORD> reports;
    std::vector<UINT> posted;
    CReportVariables variables;
};
} // namespace

TEST(KorvolibDocLayoutTest, BandsAndPagesOfTheItems)
{
    CKorvolibDoc document;
    COneReport& report = ThreePageReport(document);
    // The page is the top divided by 1000, and the band follows from the rest. The edges are the
    // point of the table: 99 is still header and 100 already body, 900 is still body and 901
    // already footer. 1950 is 950 within page 1, so it is footer.
    const struct
    {
        LONG top;
        int page;
        int band;
    } cases[] = {{0, 0, bandHeader},    {99, 0, bandHeader},   {100, 0, bandBody},  {900, 0, bandBody},
                 {901, 0, bandFooter},  {1050, 1, bandHeader}, {1500, 1, bandBody}, {1950, 1, bandFooter},
                 {2999, 2, bandFooter}, {2100, 2, bandBody}};
    // The items are one pixel high, so the top alone places them and none reaches noticeably into
    // a neighbouring band.
    for (const auto& c : cases)
        Add(report, 2003, 0, c.top, 10, c.top + 1);
    document.AssignBands();
    // Case i is compared with item i, which holds only while the items stand in the order they
    // were added. SortItems would break that pairing, so it is not called here.
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].top);
        EXPECT_EQ(report.m_items[i]->m_nPage, cases[i].page);
        EXPECT_EQ(report.m_items[i]->GetBand(), cases[i].band);
    }
}

TEST(KorvolibDocLayoutTest, SortingKeepsTheOrderOfItemsOfOneBandAndPage)
{
    CKorvolibDoc document;
    COneReport& report = ThreePageReport(document);
    // The tops are mixed on purpose: the footer item of page 1 is added first and must come out
    // last, and 400 is added after 500 and 600 and must stay behind them.
    const LONG tops[] = {1950, 500, 50, 1500, 600, 1050, 400, 950};
    for (LONG top : tops)
        Add(report, 2003, 0, top, 10, top + 1);
    // The bands and pages have to be assigned first, as the expected order goes by them: body,
    // header, footer, and by page within each band. The top itself is no sort key.
    document.AssignBands();
    document.SortItems();
    std::vector<LONG> order;
    for (const CKisRect* item : report.m_items)
        order.push_back(item->GetRect()->top);
    // Body (page 0: 500, 600, 400; page 1: 1500), header (50, 1050), footer (950, 1950).
    EXPECT_EQ(order, (std::vector<LONG>{500, 600, 400, 1500, 50, 1050, 950, 1950}));
}

TEST(KorvolibDocLayoutTest, GroupsTheirBoxesAndLeaders)
{
    CKorvolibDoc document;
    COneReport& report = ThreePageReport(document);
    // Three overlapping items make group 1. Its box is their union: left 10 from the text, top 190
    // from the value, right 150 and bottom 240 from the rows.
    CTestReportItem* text = Add(report, 2003, 10, 200, 50, 220, 1);
    text->m_dynamic = FALSE;
    CTestReportItem* value = Add(report, 2007, 60, 190, 90, 230, 1);
    // Group mode 1 is set on the value and on the rows, so the mode-1 range runs from the value's
    // top 190 to the rows' bottom 240.
    value->m_groupMode = 1;
    CTestReportItem* rows = Add(report, 2011, 100, 210, 150, 240, 1);
    rows->m_rowItem = TRUE;
    rows->m_groupMode = 1;
    CTestReportItem* lone = Add(report, 2003, 10, 400, 50, 420, 2);
    lone->m_dynamic = FALSE;
    CTestReportItem* dynamicOnly = Add(report, 2007, 10, 600, 50, 620, 3);
    Add(report, 2003, 10, 50, 50, 60); // header, no group
    // BuildGroups comes after AssignBands, because only body items count: the header item added
    // last is in neither a group nor the body count.
    document.AssignBands();
    document.BuildGroups();
    ASSERT_EQ(report.m_groups.size(), 3u);
    const CItemGroup& first = *report.m_groups[0];
    EXPECT_EQ(first.m_nGroup, 1);
    // A group holds positions in the report's item list, not pointers. Reordering the items after
    // this would make the numbers point at others.
    EXPECT_EQ(first.m_items, (std::vector<WORD>{0, 1, 2}));
    EXPECT_EQ(first.m_top, 190);
    EXPECT_EQ(first.m_bottom, 240);
    EXPECT_EQ(first.m_left, 10);
    EXPECT_EQ(first.m_right, 150);
    EXPECT_EQ(first.m_mode1Top, 190);
    EXPECT_EQ(first.m_mode1Bottom, 240);
    // Group 2 has no item set to mode 1, so its range keeps the start value, against which any
    // real top would be smaller.
    EXPECT_EQ(report.m_groups[1]->m_mode1Top, INT_MAX);
    // The row item leads, else the first dynamic item, else the first member.
    EXPECT_EQ(rows->m_bLeader, 1);
    // The value is added before the rows and still does not lead, so the row item wins over the
    // order of adding.
    EXPECT_EQ(value->m_bLeader, 0);
    EXPECT_EQ(lone->m_bLeader, 1);
    EXPECT_EQ(dynamicOnly->m_bLeader, 1);
    // Six items were added; the one at top 50 lies in the header, which leaves five in the body.
    EXPECT_EQ(report.m_nBodyItems, 5);
}

TEST(KorvolibDocLayoutTest, TheBandCheckGivesItsFaultLines)
{
    // The expected lines are put together from the language library's texts, so it must be loaded
    // before the check and before each LoadString.
    LoadReportEnglishLanguageLibrary();
    CKorvolibDoc document;
    COneReport& report = ThreePageReport(document);
    // The header of page 2 runs from 1000 to 1100. This item ends at 1060 and the next at 1150, so
    // only the next is a fault.
    Add(report, 2003, 96, 1048, 200, 1060); // in the header of page 2: fine
    Add(report, 2003, 96, 1048, 200, 1150); // reaches out of the header
    Add(report, 2003, -1, 500, 50, 520);    // outside the page
    Add(report, 2003, 0, 1950, 40, 2001);   // reaches out of the footer
    Add(report, 2003, 0, 800, 40, 950);     // reaches into the footer
    // This item is placed well within the body; its one fault is that it has no variable although
    // it is not optional.
    CTestReportItem* noVariable = Add(report, 2007, 0, 384, 40, 404);
    noVariable->m_variableOptional = FALSE;
    // The return value is 0 for a faulty layout whether or not lines are wanted. The argument
    // decides only if the faults are also written to the warnings.
    EXPECT_EQ(document.CheckBands(FALSE), 0);
    EXPECT_TRUE(document.m_layoutWarnings.empty());

    EXPECT_EQ(document.CheckBands(TRUE), 0);
    CString header;
    header.LoadString(10150);
    CString value;
    value.LoadString(2007);
    // Six items give five lines, as the first one is in order. The size is asserted because the
    // checks below index into the list.
    ASSERT_EQ(document.m_layoutWarnings.size(), 5u);
    // Page 2, the left edge 96 px = 25.40 mm and the top within the page 48 px = 12.70 mm, each
    // after 18 - 2 x 5 blanks.
    EXPECT_EQ(document.m_layoutWarnings[0], header + "02   " + At("25.40") + At("12.70") + "Shift, Text");
    CString none;
    none.LoadString(10153);
    // The top 384 px at 96 per inch is 4 inches, or 101.60 mm. That number has six characters, so
    // it gets six blanks before it where "0.00" gets ten.
    EXPECT_EQ(document.m_layoutWarnings[4], none + "01   " + At("0.00") + At("101.60") + "Shift, " + value);
    // For the other three faults it is enough that some line begins with the text; their positions
    // and numbers are not fixed here.
    for (UINT id : {10149u, 10151u, 10152u})
    {
        CString text;
        text.LoadString(id);
        bool found = false;
        for (const CString& line : document.m_layoutWarnings)
            found = found || line.Find(text) == 0;
        EXPECT_TRUE(found) << id;
    }

    // In inches and points, with one and two decimals.
    document.m_layoutWarnings.clear();
    // One faulty item is left, so each unit gives one line, always at index 0.
    report.DeleteItems();
    Add(report, 2003, 96, 1048, 200, 1150);
    // Unit 1 gives inches: 96 px is 1.0, and 1048 less the 1000 of the first page is 48 px, or
    // 0.5.
    document.m_nUnit = 1;
    document.CheckBands(TRUE);
    ASSERT_EQ(document.m_layoutWarnings.size(), 1u);
    EXPECT_EQ(document.m_layoutWarnings[0], header + "02   " + At("1.0") + At("0.5") + "Shift, Text");
    document.m_layoutWarnings.clear();
    // Unit 2 gives points, 72 to the inch: 96 px is 72.00 and 48 px is 36.00. The list was emptied
    // just before, so index 0 is the line of this call.
    document.m_nUnit = 2;
    document.CheckBands(TRUE);
    EXPECT_EQ(document.m_layoutWarnings[0], header + "02   " + At("72.00") + At("36.00") + "Shift, Text");
}

TEST(KorvolibDocLayoutTest, TheGroupCheckGivesItsFaultLines)
{
    LoadReportEnglishLanguageLibrary();
    CKorvolibDoc document;
    COneReport& report = ThreePageReport(document);
    report.m_nOption = 0;
    Add(report, 2006, 0, 300, 40, 320);    // page number in the body
    Add(report, 2009, 0, 350, 40, 360);    // needs a group
    Add(report, 2007, 0, 950, 40, 960, 0); // value in the footer (and without group)
    Add(report, 2003, 0, 20, 40, 40, 7);   // grouped in the header
    // Group 4: leader and a member of other settings, on two pages.
    CTestReportItem* leader = Add(report, 2011, 0, 500, 40, 520, 4);
    leader->m_rowItem = TRUE;
    // The top 1500 puts this member on the second page while the leader at 500 is on the first,
    // and its settings key differs too, so one pair of items brings up both kinds of fault.
    CTestReportItem* other = Add(report, 2011, 0, 1500, 40, 1520, 4);
    other->m_rowItem = TRUE;
    other->m_settingsKey = 1;
    // Groups 5 and 6 touch.
    Add(report, 2007, 100, 600, 200, 650, 5);
    // Group 5 ends at (200, 650), just where group 6 begins. The boxes share only that corner
    // point, and this already counts as touching.
    Add(report, 2007, 200, 650, 300, 700, 6);
    // CheckGroups works on the bands and groups as they stand, so both steps must be run again
    // whenever the items change, as further down.
    document.AssignBands();
    document.BuildGroups();
    EXPECT_EQ(document.CheckGroups(TRUE), 0);
    // Each line is reduced to the number of the text it begins with, so the comparison covers the
    // kinds of fault and their order but not their positions or names.
    std::vector<std::string> kinds;
    for (const CString& line : document.m_layoutWarnings)
    {
        for (UINT id : {10154u, 10156u, 10157u, 10158u, 10159u, 10160u, 10161u, 10162u})
        {
            CString text;
            text.LoadString(id);
            if (line.Find(text) == 0)
                kinds.push_back(std::to_string(id));
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"10157", "10156", "10156", "10158", "10161", "10154", "10154",
                                               "10160", "10159", "10159"}));
    // The leader's line names its group.
    CString settings;
    settings.LoadString(10154);
    CString error;
    error.LoadString(2011);
    // 500 px is 132.29 mm. After the two positions come the group number, the report and the kind
    // of item.
    EXPECT_EQ(document.m_layoutWarnings[5],
              settings + "01   " + At("0.00") + At("132.29") + "4  " + "Shift, " + error);
    CString touch;
    touch.LoadString(10159);
    // 100 px is 26.46 mm and 600 px is 158.75 mm. This line is about a whole group, so it ends
    // with the report's name and gives no kind of item.
    EXPECT_EQ(document.m_layoutWarnings[8], touch + "01   " + At("26.46") + At("158.75") + "5  Shift");
    // A report evaluated by scans may not hold scan items.
    document.m_layoutWarnings.clear();
    report.DeleteItems();
    // The item is in the body and has a group, so neither of those faults is added and exactly one
    // line is left.
    Add(report, 2017, 0, 300, 40, 320, 8);
    report.m_nOption = 1;
    document.AssignBands();
    document.BuildGroups();
    EXPECT_EQ(document.CheckGroups(FALSE), 0);
    EXPECT_TRUE(document.m_layoutWarnings.empty());
    EXPECT_EQ(document.CheckGroups(TRUE), 0);
    EXPECT_EQ(document.m_layoutWarnings.size(), 1u);
}

TEST(KorvolibDocLayoutTest, BandsAreHeldWithinAPage)
{
    // One page is the bottom divided by the page count. The header is cut to that height first and
    // the footer gets what is left: 300 and 300 on a page of 500 become 300 and 200. In the last
    // case the limit is the 500 of one page, not the 1000 of both.
    const struct
    {
        LONG bottom, pages, header, footer;
        LONG expectedHeader, expectedFooter;
    } cases[] = {{500, 1, 600, 50, 500, 0},
                 {500, 1, 300, 300, 300, 200},
                 {1000, 2, 200, 200, 200, 200},
                 {1000, 2, 600, 0, 500, 0}};
    for (const auto& c : cases)
    {
        COneReport report;
        report.m_rectPage.bottom = c.bottom;
        report.m_nPageCount = c.pages;
        report.m_nHeaderHeight = c.header;
        report.m_nFooterHeight = c.footer;
        report.ClampBands();
        EXPECT_EQ(report.m_nHeaderHeight, c.expectedHeader);
        EXPECT_EQ(report.m_nFooterHeight, c.expectedFooter);
    }
}

TEST(KorvolibDocLayoutTest, APrinterPageMovesTheItemsOfLaterPagesAndFooters)
{
    CKorvolibDoc document;
    COneReport& report = ThreePageReport(document);
    // One item stays, one moves with its page and one moves with the footer; the three together
    // show which items the new page height affects.
    CTestReportItem* body0 = Add(report, 2003, 0, 500, 10, 510);
    CTestReportItem* body1 = Add(report, 2003, 0, 1500, 10, 1510);
    CTestReportItem* footer0 = Add(report, 2003, 0, 950, 10, 960);
    // A printer of A5 paper (148 x 210 mm): at 96 pixels per inch a page of 559 x 794.
    PrinterSetup setup = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
    setup.paperSize = DMPAPER_A5;
    // The width and length are taken from the paper size just set; otherwise the block would pair
    // A5 with the lengths of the default paper.
    korvo::ui::PaperDimensions(setup.paperSize, setup.paperWidth, setup.paperLength);
    report.m_hDevMode = korvo::ui::CreateDevModeBlock(setup);
    report.m_hDevNames = korvo::ui::CreateDevNamesBlock(setup);
    // How far an item moves depends on its page and band, so these are assigned while the old page
    // height of 1000 still applies.
    document.AssignBands();
    document.ApplyPrinterPageSizes();
    EXPECT_EQ(report.m_paperSize.cx, 148);
    EXPECT_EQ(report.m_paperSize.cy, 210);
    EXPECT_EQ(report.m_printerResolution.cx, 300);
    EXPECT_EQ(report.m_rectPage.right, 559);
    // 210 mm at 96 pixels per inch is 793.7, rounded to 794, and the rectangle again covers all
    // three pages.
    EXPECT_EQ(report.m_rectPage.bottom, 3 * 794);
    // Each page loses 206 pixels. The body item of page 1 goes from 1500 to 1294 and so stays 500
    // below its page's top; the footer item goes from 950 to 744 and stays 50 above its page's
    // bottom.
    const LONG delta = 794 - 1000;
    EXPECT_EQ(body0->GetRect()->top, 500);
    EXPECT_EQ(body1->GetRect()->top, 1500 + delta);
    EXPECT_EQ(footer0->GetRect()->top, 950 + delta);
    EXPECT_EQ(report.m_rectPage2.bottom, report.m_rectPage.bottom);
}

TEST(KorvolibDocLayoutTest, RescalingToAnotherScreenScalesBandsAndItems)
{
    CKorvolibDoc document;
    COneReport& report = ThreePageReport(document);
    CTestReportItem* item = Add(report, 2003, 10, 200, 20, 300);
    // The resolution kept in the document is the base of the scaling, so asking for the same 96 x
    // 96 must change nothing.
    document.m_screenResolution = SIZE{96, 96};
    document.RescaleItems(96, 96);
    EXPECT_EQ(report.m_nHeaderHeight, 100);
    // Across, the factor is 144 / 96 = 1.5 and down it is 120 / 96 = 1.25. The header height
    // follows the vertical one: 100 becomes 125.
    document.RescaleItems(144, 120);
    EXPECT_EQ(report.m_nHeaderHeight, 125);
    EXPECT_EQ(CRect(*item->GetRect()), CRect(15, 250, 30, 375));
}

TEST(KorvolibDocLayoutTest, ReportCopiesAreDeepOrNone)
{
    CKorvolibDoc document;
    COneReport& report = ThreePageReport(document);
    Add(report, 2003, 0, 500, 10, 510);
    // Only the mode block is set; the names block was released by the helper. This half of a pair
    // is what the copy must leave out.
    report.SetDevMode("mode", 4);
    std::vector<COneReport*> copies;
    ASSERT_EQ(CKorvolibDoc::CloneReports(copies, document.m_reports), 1);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0]->m_items[0], report.m_items[0]);
    EXPECT_EQ(copies[0]->m_strName, "Shift");
    EXPECT_EQ(copies[0]->m_hDevMode, nullptr) << "only both blocks are copied";
    // The copies belong to the caller, and the vector holds plain pointers, so clearing it alone
    // would leak the report.
    delete copies[0];
    copies.clear();
    // An item that cannot be copied: no copy, nothing left over.
    report.m_items.push_back(new CKisRect);
    // The first item can still be copied and the second cannot, so the call fails with part of the
    // work done. It must return 0 and leave the list empty.
    EXPECT_EQ(CKorvolibDoc::CloneReports(copies, document.m_reports), 0);
    EXPECT_TRUE(copies.empty());
}

TEST(KorvolibDocLayoutTest, ACommandLineSelectsItsReports)
{
    CommandLineLink link;
    // The link is declared before its scope object and so outlives it. The optional lets the test
    // take the link out at a chosen moment rather than at the end of the block.
    std::optional<CSeam<ReportShellLink>::CScoped> installedLink(std::in_place, &link);
    CKorvolibDoc document;
    // With the report the document starts with this makes four, numbered 0 to 3. The selection
    // counts from 0 too, so 1 and 3 enable the second and the last.
    for (int i = 0; i < 3; ++i)
        document.m_reports.push_back(new COneReport);
    link.reports = {1, 3};
    document.ApplyReportSelection();
    std::vector<LONG> enabled;
    for (const COneReport* report : document.m_reports)
        enabled.push_back(report->m_bEnabled);
    EXPECT_EQ(enabled, (std::vector<LONG>{0, 1, 0, 1}));
    // An empty selection means every report, and it must also turn on again those the earlier call
    // turned off.
    link.reports.clear();
    document.ApplyReportSelection();
    for (const COneReport* report : document.m_reports)
        EXPECT_EQ(report->m_bEnabled, 1);
    installedLink.reset();
}

TEST(KorvolibDocLayoutTest, TheOpenReportList)
{
    CKorvolibDoc document;
    document.m_wCurrentReport = 2;
    // The current report is added without looking for it in the list, so 2 stands there twice.
    document.AddOpenReport();
    document.AddOpenReport();
    document.m_wCurrentReport = 1;
    document.AddOpenReport();
    // A number that is not in the list changes nothing.
    document.RemoveOpenReport(5);
    EXPECT_EQ(document.m_openReports, (std::vector<WORD>{2, 2, 1}));
    // One entry goes for each call, not all equal ones, so a report opened twice is still listed
    // once.
    document.RemoveOpenReport(2);
    EXPECT_EQ(document.m_openReports, (std::vector<WORD>{2, 1}));
}

TEST(KorvolibDocLayoutTest, SamePrinterComparesTheDeviceNamesAndTheOrientation)
{
    PrinterSetup pdf = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
    PrinterSetup other = pdf;
    other.printer = "Office";
    PrinterSetup landscape = pdf;
    landscape.orientation = DMORIENT_LANDSCAPE;
    PrinterSetup elsewhere = pdf;
    // Only the output differs here, and the names block made from it is used in all comparisons,
    // so a different output does not make another printer.
    elsewhere.output = "/tmp/out.pdf";
    COneReport report;
    report.m_hDevMode = korvo::ui::CreateDevModeBlock(pdf);
    report.m_hDevNames = korvo::ui::CreateDevNamesBlock(pdf);
    const HGLOBAL modes[] = {korvo::ui::CreateDevModeBlock(pdf), korvo::ui::CreateDevModeBlock(other),
                             korvo::ui::CreateDevModeBlock(landscape)};
    HGLOBAL names = korvo::ui::CreateDevNamesBlock(elsewhere);
    // The third argument asks for the orientation to be compared as well. The landscape block
    // therefore matches with FALSE and not with TRUE, while another device name fails even with
    // FALSE.
    EXPECT_TRUE(report.IsSamePrinter(modes[0], names, TRUE));
    EXPECT_FALSE(report.IsSamePrinter(modes[1], names, FALSE));
    EXPECT_TRUE(report.IsSamePrinter(modes[2], names, FALSE));
    EXPECT_FALSE(report.IsSamePrinter(modes[2], names, TRUE));
    EXPECT_FALSE(report.IsSamePrinter(nullptr, names, FALSE));
    // These blocks were made for the comparison only and were never handed to the report, so the
    // test releases them itself.
    for (HGLOBAL block : modes)
        ::GlobalFree(block);
    ::GlobalFree(names);
}
