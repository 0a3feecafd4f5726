// The paging of two groups side by side on one page, one of whose rows continue onto the next
// page, which already took the content carried from below the group: the pages as the engine
// lays them out, printed to PDF by the layout view and looked at.
#include "tests/korvorep/engine/EngineTestSupport.h"
#include "tests/korvorep/view/ViewFixture.h"

#include "korvorep/core/ReportOutput.h"
#include "korvorep/items/Datumek.h"
#include "korvorep/items/NoPage.h"
#include "korvorep/items/Text.h"
#include "korvorep/items/TextCell.h"

#include "korvo/util/LocaleTime.h"

#include "platform/base/Clock.h"

#include <algorithm>
#include <map>

using namespace korvo::test;

namespace
{
class PagingPrintTest : public LayoutViewTest
{};

// A recording item whose cells are filled with a colour of its own, so that the pages show
// where each lies.
class CColouredItem : public CRecordingItem
{
public:
    CColouredItem(const char* name, COLORREF colour) : CRecordingItem(2001, name), m_colour(colour) {}
    COLORREF GetBkColor() const override { return m_colour; }
    COLORREF m_colour;
};

// The top and bottom of each text cell of a page by its text.
std::map<std::string, std::pair<LONG, LONG>> CellsOf(const COutputPage& page)
{
    std::map<std::string, std::pair<LONG, LONG>> cells;
    for (CKisRect* item : page.m_items)
    {
        if (auto* cell = dynamic_cast<CTextCell*>(item))
            cells[cell->m_strText.Str()] = {cell->GetRect()->top, cell->GetRect()->bottom};
    }
    return cells;
}
} // namespace

TEST_F(PagingPrintTest, TwoGroupsOnAPageAndAContinuationOntoAPageThatTookCarriedContent)
{
    // Two sheets of 1000 (body 100 to 900). "Short" (rows of 100) grows by one row; "Long"
    // (rows of 20, beside it) has 40 rows: 34 fit, 6 continue on the next page. "Beside" lies
    // beside "Short" below "Long"'s bottom; "Below" lies below both and is carried on; "Next" is
    // the second sheet's own content.
    EngineFixture g;
    g.report().m_rectPage = RECT{0, 0, 700, 2000};
    g.report().m_nPageCount = 2;
    auto place = [&](const char* name, WORD group, LONG left, LONG top, LONG height, int rows) {
        static const COLORREF colours[] = {RGB(255, 230, 150), RGB(170, 210, 255), RGB(190, 240, 190)};
        auto* item = new CColouredItem(name, colours[group % 3]);
        RECT rect{left, top, left + 150, top + height};
        item->SetRect(&rect);
        item->m_wGroup = group;
        g.report().m_items.push_back(item);
        item->m_rows = rows;
        item->m_mode = rows ? 1 : 0;
        item->m_text = rows ? FALSE : TRUE;
        return item;
    };
    place("Short", 1, 10, 200, 101, 2);
    place("Long", 2, 200, 210, 21, 40);
    place("Beside", 0, 400, 250, 20, 0);
    place("Below", 0, 10, 320, 20, 0);
    place("Next", 0, 10, 1150, 20, 0);
    g.Layout();
    ASSERT_TRUE(g.engine.PageReport(g.report(), g.host.output));
    ASSERT_EQ(g.host.output.m_pages.size(), 2u);
    auto first = CellsOf(*g.host.output.m_pages[0]);
    auto second = CellsOf(*g.host.output.m_pages[1]);

    // The first page: both groups' rows, what lies beside the short group where it was.
    EXPECT_EQ(first["Short/1"].first, 300);
    EXPECT_EQ(first["Long/33"].first, 210 + 33 * 20);
    EXPECT_EQ(first.count("Long/34"), 0u);
    EXPECT_EQ(first["Beside"].first, 250) << "beside the group that grew first";
    EXPECT_EQ(first.count("Below"), 0u) << "carried on";
    // The next page: the continued rows from the top of the body, then what was carried, then
    // the page's own content, each below the one before and none over another.
    for (int row = 34; row < 40; ++row)
        EXPECT_EQ(second["Long/" + std::to_string(row)].first, 100 + (row - 34) * 20) << row;
    const LONG rowsEnd = second["Long/39"].second;
    EXPECT_GE(second["Below"].first, rowsEnd + 20);
    EXPECT_GE(second["Next"].first, second["Below"].second + 20);
    EXPECT_EQ(second.count("Short/0"), 0u);

    // Printed by the layout view of a run over those pages.
    link.runMode = TRUE;
    link.unattended = TRUE;
    ASSERT_NE(OpenView(), nullptr);
    std::swap(view->m_pRunOutput->m_pages, g.host.output.m_pages);
    view->OnFilePrint();
    const std::string pdf = folder + "/report.pdf";
    ASSERT_EQ(ReadPdfInfo(pdf).pages, 2);
    KeepForLooking(pdf, "Paging-two-groups.pdf");
    for (int page = 1; page <= 2; ++page)
    {
        const std::string png = folder + "/Paging-two-groups-page" + std::to_string(page) + ".png";
        ASSERT_TRUE(RenderPdfPage(pdf, page, 60, png));
        KeepForLooking(png, "Paging-two-groups-page" + std::to_string(page) + ".png");
    }
}

TEST_F(PagingPrintTest, ThreePagesOfRowsWithStaticTextsAndAFooterOfDateAndPageNumber)
{
    // 2026-12-14 09:30:00 universal time.
    ManualClock clock(1797240600000LL, 0);
    SetClock(&clock);
    EngineFixture g;
    LOGFONT lf{};
    SetDefaultLogFont(&lf);
    lf.lfHeight = -12;
    const int font = AddReportFont(&lf);
    auto text = [&](const char* words, LONG left, LONG top, LONG right, WORD group, WORD mode) {
        auto* item = new CText;
        const RECT rect{left, top, right, top + 18};
        item->SetRect(&rect);
        item->m_strText = words;
        item->m_wGroup = group;
        item->m_groupMode = mode;
        item->m_fontIndex = font;
        item->m_hAlign = 0;
        g.report().m_items.push_back(item);
        return item;
    };
    // 90 rows of 20 from 200 over a body of 800: three pages.
    auto* rows = new CColouredItem("Row", RGB(225, 225, 225));
    const RECT rowRect{10, 200, 150, 220};
    rows->SetRect(&rowRect);
    rows->m_wGroup = 1;
    rows->m_rows = 90;
    rows->m_mode = 1;
    g.report().m_items.push_back(rows);
    text("Heading once", 10, 178, 300, 1, 0);
    text("every row", 160, 200, 300, 1, 1);
    auto* date = new CDatumek;
    const RECT dateRect{10, 920, 300, 940};
    date->SetRect(&dateRect);
    date->m_fontIndex = font;
    date->m_kind = CDatumek::kTimeOfDay;
    g.report().m_items.push_back(date);
    auto* page = new CNoPage;
    const RECT pageRect{500, 920, 600, 940};
    page->SetRect(&pageRect);
    page->m_fontIndex = font;
    g.report().m_items.push_back(page);
    g.Layout();
    ASSERT_TRUE(g.engine.PageReport(g.report(), g.host.output));
    ASSERT_EQ(g.host.output.m_pages.size(), 3u);

    int allRows = 0;
    for (std::size_t p = 0; p < 3; ++p)
    {
        SCOPED_TRACE(p);
        int headings = 0;
        int everyRow = 0;
        int rowCells = 0;
        std::vector<std::string> footer;
        for (CKisRect* item : g.host.output.m_pages[p]->m_items)
        {
            auto* cell = dynamic_cast<CTextCell*>(item);
            if (!cell)
                continue;
            const std::string words = cell->m_strText.Str();
            headings += words == "Heading once" ? 1 : 0;
            everyRow += words == "every row" ? 1 : 0;
            rowCells += words.rfind("Row/", 0) == 0 ? 1 : 0;
            if (cell->GetRect()->top >= 900)
                footer.push_back(words);
        }
        // Group mode 0: with the group's first row (on each page the group goes on to); group
        // mode 1: beside every row.
        EXPECT_EQ(headings, 1);
        EXPECT_GT(rowCells, 0);
        EXPECT_EQ(everyRow, rowCells);
        allRows += rowCells;
        EXPECT_EQ(footer, (std::vector<std::string>{"09:30:00", std::to_string(p + 1)}));
    }
    EXPECT_EQ(allRows, 90);
    // The run keeps the moment of its first footer, whenever the pages are laid out again.
    clock.Set(1797240600000LL + 3600000, 0);
    CString later;
    date->GetValueText(later, -1);
    EXPECT_EQ(later, "09:30:00");

    link.runMode = TRUE;
    link.unattended = TRUE;
    ASSERT_NE(OpenView(), nullptr);
    std::swap(view->m_pRunOutput->m_pages, g.host.output.m_pages);
    view->OnFilePrint();
    const std::string pdf = folder + "/report.pdf";
    ASSERT_EQ(ReadPdfInfo(pdf).pages, 3);
    KeepForLooking(pdf, "Paging-three-pages.pdf");
    for (int p = 1; p <= 3; ++p)
    {
        const std::string png = folder + "/Paging-three-pages-" + std::to_string(p) + ".png";
        ASSERT_TRUE(RenderPdfPage(pdf, p, 60, png));
        KeepForLooking(png, "Paging-three-pages-" + std::to_string(p) + ".png");
    }
    SetClock(nullptr);
}
