// Paging an evaluated report: a group of 10 rows of which 6 fit (6 + 4 on the next page), the
// content below a growing group pushed down and carried (+20 on the next page), a leader of no
// rows, header and footer items with page numbers on every page, and the limit of output items
// on a page.
#include "tests/korvorep/engine/EngineTestSupport.h"

#include "korvorep/items/TextCell.h"
#include "tests/support/EnglishLanguage.h"

#include "lang/KorvoRepResource.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace
{
class PagingTest : public ::testing::Test
{
protected:
    void SetUp() override { LoadReportEnglishLanguageLibrary(); }

    // The texts and tops of a page's text cells of a group (0: outside the groups).
    static std::vector<std::pair<std::string, LONG>> Cells(const COutputPage& page, WORD group)
    {
        std::vector<std::pair<std::string, LONG>> cells;
        for (CKisRect* item : page.m_items)
        {
            if (auto* cell = dynamic_cast<CTextCell*>(item); cell && cell->m_wGroup == group)
                cells.emplace_back(cell->m_strText.Str(), cell->GetRect()->top);
        }
        return cells;
    }

    EngineFixture f;
};

CRecordingItem* RowItem(EngineFixture& f, const char* name, LONG top, LONG height, int rows, WORD group)
{
    CRecordingItem* item = f.Add(2001, name, top, group);
    RECT rect{10, top, 100, top + height};
    item->SetRect(&rect);
    item->m_rows = rows;
    item->m_mode = 1;
    return item;
}
} // namespace

TEST_F(PagingTest, TenRowsOfWhichSixFitContinueOnTheNextPage)
{
    // Row height 20 (the mode-1 extent less one), the group's bottom 100 above the page bottom.
    RowItem(f, "Row", 779, 21, 10, 1);
    CRecordingItem* below = f.Add(2001, "Below", 850);
    below->m_text = TRUE;
    f.Layout();
    ASSERT_TRUE(f.engine.PageReport(f.report(), f.host.output));
    ASSERT_EQ(f.host.output.m_pages.size(), 2u);
    const auto first = Cells(*f.host.output.m_pages[0], 1);
    const auto second = Cells(*f.host.output.m_pages[1], 1);
    ASSERT_EQ(first.size(), 6u);
    ASSERT_EQ(second.size(), 4u);
    for (int row = 0; row < 6; ++row)
    {
        EXPECT_EQ(first[row].first, "Row/" + std::to_string(row));
        EXPECT_EQ(first[row].second, 779 + 20 * row);
    }
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(second[row].first, "Row/" + std::to_string(6 + row));
        EXPECT_EQ(second[row].second, 100 + 20 * row) << "from the top of the body";
    }
    // What lay below the group follows the rows on the next page, 20 below them.
    const auto others = Cells(*f.host.output.m_pages[1], 0);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].first, "Below");
    EXPECT_EQ(others[0].second, 100 + 21 + 3 * 20 + 20);
    EXPECT_TRUE(Cells(*f.host.output.m_pages[0], 0).empty());
}

TEST_F(PagingTest, ContentBelowAGrowingGroupIsPushedDownAndCarried)
{
    f.report().m_rectPage = RECT{0, 0, 700, 2000};
    f.report().m_nPageCount = 2;
    RowItem(f, "Row", 200, 21, 3, 1);
    CRecordingItem* near = f.Add(2001, "Near", 300);
    near->m_text = TRUE;
    CRecordingItem* low = f.Add(2001, "Low", 870);
    low->m_text = TRUE;
    CRecordingItem* next = f.Add(2001, "Next", 1100); // on the second sheet at 100
    next->m_text = TRUE;
    f.Layout();
    ASSERT_TRUE(f.engine.PageReport(f.report(), f.host.output));
    ASSERT_EQ(f.host.output.m_pages.size(), 2u);
    const auto first = Cells(*f.host.output.m_pages[0], 0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], std::make_pair(std::string("Near"), LONG(340)))
        << "moved down by the growth (2 x 20)";
    const auto second = Cells(*f.host.output.m_pages[1], 0);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], std::make_pair(std::string("Next"), LONG(140)))
        << "pushed by the carried height + 20";
    EXPECT_EQ(second[1], std::make_pair(std::string("Low"), LONG(100))) << "carried to the top of the body";
    EXPECT_EQ(Cells(*f.host.output.m_pages[0], 1).size(), 3u);
}

// Two groups side by side on one page: the first (rows of 100) grows by one row or not at all,
// the second (rows of 20, beside it and ending higher) grows further. The second pushes the
// content below the first group's bottom by what it adds beyond the growth so far (which a group
// that does not grow ends at its bottom); what lies beside the first group, below the second's
// bottom, stays.
TEST_F(PagingTest, ALaterGroupGrowingFurtherSplitsBelowTheEarlierOnesBottom)
{
    const struct
    {
        const char* name;
        int secondRows;
        LONG beside; // top of the text beside the first group after paging
        LONG below;  // top of the text below both groups
    } cases[] = {
        {"the second reaches no further", 5, 250, 420},
        {"the second reaches further", 15, 250, 530},
        {"the first does not grow", 15, 250, 530},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineFixture g;
        auto place = [](CKisRect* item, LONG left, LONG top, LONG height) {
            RECT rect{left, top, left + 90, top + height};
            item->SetRect(&rect);
        };
        CRecordingItem* first = g.Add(2001, "First", 200, 1);
        place(first, 10, 200, 101); // rows of 100, bottom 301
        first->m_rows = std::string(c.name) == "the first does not grow" ? 1 : 2;
        first->m_mode = 1;
        CRecordingItem* second = g.Add(2001, "Second", 210, 2);
        place(second, 200, 210, 21); // rows of 20, bottom 231
        second->m_rows = c.secondRows;
        second->m_mode = 1;
        CRecordingItem* beside = g.Add(2001, "Beside", 250);
        place(beside, 400, 250, 20);
        beside->m_text = TRUE;
        CRecordingItem* below = g.Add(2001, "Below", 320);
        place(below, 10, 320, 20);
        below->m_text = TRUE;
        g.Layout();
        ASSERT_TRUE(g.engine.PageReport(g.report(), g.host.output));
        ASSERT_EQ(g.host.output.m_pages.size(), 1u);
        const auto cells = Cells(*g.host.output.m_pages[0], 0);
        ASSERT_EQ(cells.size(), 2u);
        for (const auto& [text, top] : cells)
            EXPECT_EQ(top, text == "Beside" ? c.beside : c.below) << text;
    }
}

TEST_F(PagingTest, ALeaderOfNoRowsShowsItsMembersOnce)
{
    CRecordingItem* leader = RowItem(f, "Lead", 300, 21, 0, 2);
    leader->m_rowItem = TRUE;
    CRecordingItem* member = f.Add(2002, "Member", 300, 2);
    member->m_mode = 0;
    RECT rect{200, 300, 300, 321};
    member->SetRect(&rect);
    f.Layout();
    ASSERT_TRUE(f.engine.PageReport(f.report(), f.host.output));
    const auto cells = Cells(*f.host.output.m_pages[0], 2);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].first, "Lead/-1");
    EXPECT_EQ(cells[1].first, "Member/-1");
}

TEST_F(PagingTest, HeaderAndFooterOnEveryPageWithPageNumbers)
{
    RowItem(f, "Row", 779, 21, 10, 1);
    CRecordingItem* title = f.Add(2001, "Title", 20);
    title->m_text = TRUE;
    title->m_dynamic = FALSE;
    CRecordingItem* number = f.Add(2001, "", 950);
    number->m_pageNumber = TRUE;
    number->m_dynamic = FALSE;
    CRecordingItem* line = f.Add(2003, "", 960);
    line->m_dynamic = FALSE;
    f.Layout();
    ASSERT_TRUE(f.engine.PageReport(f.report(), f.host.output));
    ASSERT_EQ(f.host.output.m_pages.size(), 2u);
    for (int page = 0; page < 2; ++page)
    {
        SCOPED_TRACE(page);
        const auto cells = Cells(*f.host.output.m_pages[page], 0);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0], std::make_pair(std::string("Title"), LONG(20)));
        EXPECT_EQ(cells[1], std::make_pair(std::to_string(page + 1), LONG(950)));
        const auto& items = f.host.output.m_pages[page]->m_items;
        EXPECT_NE(dynamic_cast<CRecordingItem*>(items.back()), nullptr) << "a static item is cloned";
    }
}

TEST_F(PagingTest, APageHoldsAtMost32767OutputItems)
{
    for (int count : {32767, 32768})
    {
        SCOPED_TRACE(count);
        EngineFixture g;
        // Body items of the first page, as the layout files them.
        for (int i = 0; i < count; ++i)
        {
            CRecordingItem* item = g.Add(2003, "", 200 + i % 600);
            item->m_dynamic = FALSE;
            item->SetBand(bandBody);
        }
        g.report().m_nBodyItems = count;
        g.host.output.TakeReport(g.report());
        const BOOL paged = g.engine.PageReport(g.report(), g.host.output);
        EXPECT_EQ(paged, count == 32767);
        EXPECT_EQ(g.host.stopped,
                  count == 32767 ? std::vector<UINT>{} : std::vector<UINT>{IDP_REP_PAGE_TOO_FULL});
        EXPECT_FALSE(g.host.closingByProgram);
    }
}

TEST_F(PagingTest, ACloseRequestWhilePagingClosesTheProgram)
{
    RowItem(f, "Row", 779, 21, 10, 1);
    f.Layout();
    f.host.slice = 0;
    f.host.closeRequested = TRUE;
    EXPECT_FALSE(f.engine.PageReport(f.report(), f.host.output));
    EXPECT_EQ(f.host.ended, std::vector<UINT>{0u});
    EXPECT_TRUE(f.host.closingByProgram);
    EXPECT_TRUE(f.host.handOvers.empty());
}

// Growing groups one below the other: the first's rows push the others off the first page, and
// they go on growing on the second. Every row of every group is printed once, in its order.
TEST_F(PagingTest, SeveralGrowingGroupsPushedOntoTheNextPagePrintEveryRow)
{
    const struct
    {
        const char* name;
        std::vector<int> rows; // of the groups at 700, 750, 800 (rows of 20)
    } cases[] = {
        {"two groups, the second carried", {4, 7}},
        {"two groups, both continued", {10, 12}},
        {"three groups", {4, 5, 7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineFixture g;
        for (std::size_t i = 0; i < c.rows.size(); ++i)
        {
            const std::string name = "G" + std::to_string(i + 1);
            CRecordingItem* label =
                g.Add(2001, ("L" + std::to_string(i + 1)).c_str(), 680 + 50 * static_cast<LONG>(i));
            label->m_text = TRUE;
            for (int column = 0; column < 3; ++column)
            {
                CRecordingItem* item =
                    RowItem(g, (name + "c" + std::to_string(column)).c_str(), 700 + 50 * static_cast<LONG>(i),
                            21, c.rows[i], static_cast<WORD>(i + 1));
                RECT rect{10 + 100 * column, 700 + 50 * static_cast<LONG>(i), 100 + 100 * column,
                          721 + 50 * static_cast<LONG>(i)};
                item->SetRect(&rect);
            }
        }
        g.Layout();
        ASSERT_TRUE(g.engine.PageReport(g.report(), g.host.output));
        ASSERT_GE(g.host.output.m_pages.size(), 2u);
        for (std::size_t i = 0; i < c.rows.size(); ++i)
        {
            std::vector<std::string> texts;
            for (const COutputPage* page : g.host.output.m_pages)
            {
                for (const auto& cell : Cells(*page, static_cast<WORD>(i + 1)))
                {
                    EXPECT_GE(cell.second, 100) << cell.first;
                    EXPECT_LE(cell.second + 21, 900) << cell.first;
                    texts.push_back(cell.first);
                }
            }
            std::vector<std::string> expected;
            for (int row = 0; row < c.rows[i]; ++row)
                for (int column = 0; column < 3; ++column)
                    expected.push_back("G" + std::to_string(i + 1) + "c" + std::to_string(column) + "/" +
                                       std::to_string(row));
            EXPECT_EQ(texts, expected);
        }
    }
}
