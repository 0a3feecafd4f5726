// The paging of two groups side by side on one page, one of whose rows continue onto the next
// page, which already took the content carried from below the group: the pages as the engine
// lays them out, printed to PDF by the layout view and looked at.
#include "tests/korvorep/engine/EngineTestSupport.h"
#include "tests/korvorep/view/ViewFixture.h"

#include "korvorep/core/ReportOutput.h"
#include "korvorep/items/TextCell.h"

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
