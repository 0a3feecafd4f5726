// Paging an evaluated report onto the output pages of the active view: the body items as
// output items (row items once per result row), the groups growing page by page with the
// content below them pushed down and carried to the following pages, then the header and
// footer items on every page.
#include "korvorep/engine/ReportEngine.h"

#include "korvorep/core/ItemGroup.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportOutput.h"
#include "korvorep/items/TextCell.h"

#include "lang/KorvoRepResource.h"

#include <algorithm>
#include <climits>

namespace
{
// Space left between content carried onto a page and that page's own content, which moves down
// below it.
constexpr LONG kCarryGap = 20;

LONG Top(const CKisRect* item)
{
    return item->GetRect()->top;
}

LONG Bottom(const CKisRect* item)
{
    return item->GetRect()->bottom;
}

// Stretches an item's bottom (both rectangles).
void Stretch(CKisRect* item, LONG dy)
{
    RECT rect = *item->GetRect();
    rect.bottom += dy;
    item->SetRect(&rect);
}
} // namespace

// Shifts the group's bounds, its row extent and its output items together. GrowPage measures from
// the bounds and moves the items, so the two must not drift apart.
void CGrowthRecord::MoveBy(LONG dy)
{
    m_top += dy;
    m_bottom += dy;
    m_mode1Top += dy;
    m_mode1Bottom += dy;
    for (CKisRect* item : m_members)
        item->MoveBy(0, static_cast<int>(dy));
}

// Appends empty pages until the index exists, so growth can run past the last page. The list holds
// pointers, so a page reference taken earlier stays valid when pages are added.
COutputPage& CReportEngine::PageAt(int index)
{
    while (static_cast<int>(m_pOutput->m_pages.size()) <= index)
        m_pOutput->m_pages.push_back(new COutputPage);
    return *m_pOutput->m_pages[static_cast<std::size_t>(index)];
}

// Turns one report item into an output item on the target page. FALSE means the page is full and
// the run has been stopped, so callers return at once; an item that yields no output is left out
// and still counts as success.
BOOL CReportEngine::MakeOutputItem(CKisRect& item, int row, int page, COutputPage& target, BOOL body)
{
    if (static_cast<int>(target.m_items.size()) >= kMaxPageItems)
    {
        m_runActive = FALSE;
        m_host.StopEvaluationRun(IDP_REP_PAGE_TOO_FULL);
        return FALSE;
    }
    CKisRect* output = nullptr;
    // Items with no value to fetch, and trend graphs, are copied whole. The others become text
    // cells that hold the text of this one row, so a group yields a separate cell per row.
    if ((!item.IsDynamic() && !item.IsText()) || item.IsTrendGraph())
        output = item.Clone();
    else
    {
        CString text;
        item.GetValueText(text, row);
        // Row -1 stands for an item outside any result row, and the transparency query then gets
        // row 0.
        const int transparentRow = row >= 0 ? row : 0;
        output = new CTextCell(*item.GetRect(), text, item.GetTextColor(), item.GetBkColor(),
                               item.IsTransparent(transparentRow), item.GetTextFont(), item.GetHorzAlign(),
                               item.GetVertAlign(), item.m_wGroup, item.GetGroupMode(), item.IsSingleLine());
    }
    if (!output)
        return TRUE;
    if (body)
    {
        // Body items are laid out on one continuous strip, while output items count from the top
        // of their own page. With a page height of 1000, a top of 2300 on page 2 becomes 300.
        output->MoveBy(0, -page * static_cast<int>(m_pageHeight));
        // On output items this flag marks those about to leave their page, so it must start
        // cleared whatever the source item held; RemoveCarriedItems would otherwise drop the item.
        output->m_bLeader = 0;
        output->m_nRow = row;
    }
    target.m_items.push_back(output);
    return TRUE;
}

// Runs the paging in a fixed order: place the body items, sort the groups, grow page after page,
// then add header and footer. It returns FALSE when a page is full or PagingSlice asks to stop.
BOOL CReportEngine::PageReport(COneReport& report, CReportOutput& output)
{
    m_pOutput = &output;
    m_pageHeight = std::max<LONG>(report.GetPageHeight(), 1);
    // The page's bottom is the sheet less its footer; its body begins below the header.
    m_pageBottom = m_pageHeight - report.m_nFooterHeight;
    m_bodyTop = report.m_nHeaderHeight;
    m_carriedItems.clear();
    m_carriedRecords.clear();
    if (CKorvolibDoc* document = m_host.GetEvaluationDocument())
    {
        // The fonts are set before any output item is made, because the text cells take over the
        // font their item has at that moment. A report without a valid resolution uses the host's.
        SIZE resolution = report.m_printerResolution;
        if (resolution.cx <= 0 || resolution.cy <= 0)
            resolution = m_host.GetPrinterResolution();
        document->SetPrinterFonts(&report, resolution.cx, resolution.cy);
    }
    if (output.m_pages.empty())
        output.ReplacePages(std::max<int>(1, static_cast<int>(report.m_nPageCount)));
    m_itemIndex = 0;
    if (!PlaceBodyItems(report))
        return FALSE;
    SortGrowthRecords();
    // The page count is read anew on each pass, because GrowPage may append pages whose carried
    // groups still have to grow. Going forward is enough, since growth pushes content only to the
    // same or later pages.
    for (int page = 0; page < static_cast<int>(output.m_pages.size()); ++page)
    {
        if (!PagingSlice())
            return FALSE;
        GrowPage(page);
    }
    for (COutputPage* page : output.m_pages)
    {
        for (CObject* record : page->m_growth)
            delete record;
        page->m_growth.clear();
    }
    // Header and footer come last, so growth cannot push them and pages added by growth receive
    // them too.
    return PlaceHeaderAndFooter(report);
}

// Places ungrouped items directly and each group once, when its leader is reached. The rows of a
// group are all created at the position of the first row; GrowPage spreads them later with the
// help of the growth record made here.
BOOL CReportEngine::PlaceBodyItems(COneReport& report)
{
    const int count =
        std::min<int>(static_cast<int>(report.m_nBodyItems), static_cast<int>(report.m_items.size()));
    for (m_itemIndex = 0; m_itemIndex < count; ++m_itemIndex)
    {
        if (!PagingSlice())
            return FALSE;
        CKisRect& item = *report.m_items[static_cast<std::size_t>(m_itemIndex)];
        const int pageIndex = std::max(item.m_nPage, 0);
        if (item.m_wGroup == 0)
        {
            if (!MakeOutputItem(item, -1, pageIndex, PageAt(pageIndex), TRUE))
                return FALSE;
            continue;
        }
        // The leader brings in all members of its group, so the other members are passed over
        // here.
        if (!item.m_bLeader)
            continue;
        const CItemGroup* group = nullptr;
        for (const CItemGroup* candidate : report.m_groups)
        {
            if (candidate->m_nGroup == item.m_wGroup)
            {
                group = candidate;
                break;
            }
        }
        if (!group)
            continue;
        COutputPage& page = PageAt(pageIndex);
        // Brings the group's strip coordinates to the page, by the same amount MakeOutputItem
        // moves its items.
        const LONG shift = -static_cast<LONG>(pageIndex) * m_pageHeight;
        auto* record = new CGrowthRecord;
        record->m_top = group->m_top + shift;
        record->m_bottom = group->m_bottom + shift;
        // INT_MAX here and INT_MIN below mean that the group has no extent of mode 1 items; the
        // bounds of the whole group then give the row height.
        record->m_mode1Top = (group->m_mode1Top == INT_MAX ? group->m_top : group->m_mode1Top) + shift;
        record->m_mode1Bottom =
            (group->m_mode1Bottom == INT_MIN ? group->m_bottom : group->m_mode1Bottom) + shift;
        record->m_firstItem = static_cast<int>(page.m_items.size());
        page.m_growth.push_back(record);
        const int rows = item.GetRowCount();
        if (rows != 0)
        {
            for (int row = 0; row < rows; ++row)
            {
                for (WORD member : group->m_items)
                {
                    CKisRect& m = *report.m_items[member];
                    // Mode 1 members are made once per row, the others only with row 0. Three rows
                    // of a group with two mode 1 members and one other give 3 * 2 + 1 = 7 output
                    // items.
                    if ((m.GetGroupMode() == 1 || row == 0) && !MakeOutputItem(m, row, pageIndex, page, TRUE))
                        return FALSE;
                }
            }
            record->m_rows = rows;
        }
        else
        {
            for (WORD member : group->m_items)
            {
                if (!MakeOutputItem(*report.m_items[member], -1, pageIndex, page, TRUE))
                    return FALSE;
            }
            // Without result rows the members appear once, with row -1, and a row count of 1 keeps
            // GrowPage from growing the group.
            record->m_rows = 1;
        }
        record->m_itemCount = static_cast<int>(page.m_items.size()) - record->m_firstItem;
        // The record points to the same items the page holds, so moving the record moves them on
        // the page.
        record->m_members.assign(page.m_items.begin() + record->m_firstItem, page.m_items.end());
    }
    return TRUE;
}

// Puts each page's growth records in order from top to bottom, because GrowPage takes them from
// the front and expects the groups above to have pushed already.
void CReportEngine::SortGrowthRecords()
{
    // A selection sort by top: groups of equal tops take the order it gives, which decides
    // which of them grows first.
    auto top = [](const CObject* record) { return static_cast<const CGrowthRecord*>(record)->m_top; };
    for (COutputPage* page : m_pOutput->m_pages)
    {
        std::vector<CObject*>& growth = page->m_growth;
        for (std::size_t i = 0; i + 1 < growth.size(); ++i)
        {
            std::size_t smallest = i;
            for (std::size_t j = i + 1; j < growth.size(); ++j)
            {
                if (top(growth[j]) < top(growth[smallest]))
                    smallest = j;
            }
            // The swap can reorder equal tops: A at 200, B at 200 and C at 100 become C, B, A. A
            // stable sort would let A grow before B and could change the layout.
            std::swap(growth[i], growth[smallest]);
        }
        for (CObject* record : page->m_growth)
            static_cast<CGrowthRecord*>(record)->m_carried = FALSE;
    }
}

// Takes a record and its items off the page without deleting either; the caller keeps the record
// and puts it on another page.
void CReportEngine::DetachRecord(COutputPage& page, CGrowthRecord* record)
{
    auto& items = page.m_items;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](CKisRect* item) {
                                   return std::find(record->m_members.begin(), record->m_members.end(),
                                                    item) != record->m_members.end();
                               }),
                items.end());
    auto& growth = page.m_growth;
    growth.erase(std::remove(growth.begin(), growth.end(), record), growth.end());
}

// Moves everything at or below the split line down by the shift and passes what no longer fits
// from page to page. It ends at the latest on a freshly added page, which has no content of its
// own to carry on.
void CReportEngine::PushFrom(int pageIndex, LONG splitLine, LONG shift)
{
    m_pushPage = pageIndex;
    m_splitLine = splitLine;
    m_push = shift;
    // The first page moves by the growth alone; the gap applies only on pages that receive carried
    // content.
    m_gap = 0;
    while (PushPageContentDown())
    {
        ++m_pushPage;
        PageAt(m_pushPage);
    }
    // The carried content found its page: nothing is left over.
}

// Handles one page of the push: shifts its content, collects what falls off the bottom, then
// places what the page before carried over. TRUE means something was carried off and the next page
// must follow, with the push and offset for it already set.
BOOL CReportEngine::PushPageContentDown()
{
    COutputPage& page = PageAt(m_pushPage);
    const LONG shift = m_push + m_gap;
    std::vector<CKisRect*> carriedItems;
    std::vector<CGrowthRecord*> carriedRecords;
    LONG smallestTop = INT_MAX;
    LONG largestBottom = INT_MIN;
    auto track = [&](LONG top, LONG bottom) {
        smallestTop = std::min(smallestTop, top);
        largestBottom = std::max(largestBottom, bottom);
    };
    if (shift > 0)
    {
        std::vector<CKisRect*> grouped;
        // Runs over a copy, because DetachRecord removes entries from the page's own list during
        // the loop.
        for (CObject* object : std::vector<CObject*>(page.m_growth))
        {
            auto* record = static_cast<CGrowthRecord*>(object);
            // Collected before the split test, so that the item loop below also leaves alone the
            // members of groups that stay. Grouped items move only with their record.
            grouped.insert(grouped.end(), record->m_members.begin(), record->m_members.end());
            if (record->m_top < m_splitLine)
                continue;
            // The comparison is strict: content whose bottom would land exactly on the page bottom
            // is carried to the next page.
            if (record->m_bottom + shift < m_pageBottom)
                record->MoveBy(shift);
            else
            {
                track(record->m_top, record->m_bottom);
                for (CKisRect* item : record->m_members)
                    track(Top(item), Bottom(item));
                record->m_carried = TRUE;
                DetachRecord(page, record);
                carriedRecords.push_back(record);
            }
        }
        std::vector<CKisRect*> kept;
        for (CKisRect* item : page.m_items)
        {
            const bool inGroup = std::find(grouped.begin(), grouped.end(), item) != grouped.end();
            // Items of groups already taken from the growth list have no record there but still
            // carry a group number, which keeps them where GrowPage has put them.
            if (inGroup || item->m_wGroup != 0 || Top(item) < m_splitLine)
            {
                kept.push_back(item);
                continue;
            }
            if (Bottom(item) + shift < m_pageBottom)
            {
                item->MoveBy(0, static_cast<int>(shift));
                kept.push_back(item);
            }
            else
            {
                // Measured at the unshifted position, as the item is not moved on this page; the
                // extent of all carried content follows from these values.
                track(Top(item), Bottom(item));
                item->m_bLeader = 1;
                carriedItems.push_back(item);
            }
        }
        page.m_items = std::move(kept);
    }
    // What the page before carried on takes its place at the top of this one.
    for (CKisRect* item : m_carriedItems)
    {
        item->MoveBy(0, static_cast<int>(m_carriedOffset));
        item->m_bLeader = 0;
        page.m_items.push_back(item);
    }
    // Walking backwards while inserting at the front keeps the records in their order and ahead of
    // the page's own, so carried groups grow first. They are added after the shift above, which
    // would otherwise push them as well.
    for (auto it = m_carriedRecords.rbegin(); it != m_carriedRecords.rend(); ++it)
    {
        CGrowthRecord* record = *it;
        record->MoveBy(m_carriedOffset);
        record->m_carried = FALSE;
        record->m_firstItem = static_cast<int>(page.m_items.size());
        page.m_items.insert(page.m_items.end(), record->m_members.begin(), record->m_members.end());
        page.m_growth.insert(page.m_growth.begin(), record);
    }
    m_carriedItems = std::move(carriedItems);
    m_carriedRecords = std::move(carriedRecords);
    // On the following pages the split line lies at the top, so all ungrouped items and waiting
    // groups there make room.
    m_splitLine = 0;
    m_gap = kCarryGap;
    if (m_carriedItems.empty() && m_carriedRecords.empty())
    {
        m_push = 0;
        m_carriedOffset = 0;
        return FALSE;
    }
    // The next page must make room for the height of the carried content. Content from 900 to 950
    // gives a push of 50, and with the gap of 20 the next page moves down by 70.
    m_push = largestBottom - smallestTop;
    // Puts the topmost carried content at the top of the body and keeps the distances within it.
    // With a body top of 100 and a smallest top of 900 the offset is -800.
    m_carriedOffset = m_bodyTop - smallestTop;
    return TRUE;
}

// Drops the flagged items from the page without deleting them, as they live on in the block for
// the next page, and clears the flag. The start indexes of the waiting groups are then looked up
// again, because the items behind the removed ones have moved up.
void CReportEngine::RemoveCarriedItems(COutputPage& page)
{
    auto& items = page.m_items;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](CKisRect* item) {
                                   if (!item->m_bLeader)
                                       return false;
                                   item->m_bLeader = 0;
                                   return true;
                               }),
                items.end());
    for (CObject* object : page.m_growth)
    {
        auto* record = static_cast<CGrowthRecord*>(object);
        CKisRect* front = record->m_members.empty() ? nullptr : record->m_members.front();
        const auto first = std::find(items.begin(), items.end(), front);
        record->m_firstItem = static_cast<int>(first - items.begin());
    }
}

// Grows the groups of one page from top to bottom. For each it works out how many rows fit, pushes
// the content below, spreads the rows and continues the rest on following pages. Groups that
// PushFrom carries to a later page grow when that page has its turn.
void CReportEngine::GrowPage(int pageIndex)
{
    // How far this page's growth has pushed its content, and the largest bottom of the groups
    // that pushed it: a later group splits there, so that what lies beside an earlier group
    // stays where it is.
    LONG pushedTo = INT_MIN;
    LONG splitBottom = INT_MIN;
    for (;;)
    {
        COutputPage& page = PageAt(pageIndex);
        if (page.m_growth.empty())
            return;
        auto* record = static_cast<CGrowthRecord*>(page.m_growth.front());
        // The group leaves the list before PushFrom runs, so the push moves the groups still
        // waiting and not this one.
        page.m_growth.erase(page.m_growth.begin());
        std::unique_ptr<CGrowthRecord> owned(record);
        if (record->m_rows < 2)
        {
            // A group that does not grow still ends the growth so far at its bottom: a later
            // group pushes only what it adds below it, and what lies beside it stays.
            pushedTo = std::max(pushedTo, record->m_bottom);
            splitBottom = std::max(splitBottom, record->m_bottom);
            continue;
        }
        // Neighbouring rows overlap by one unit: a row extent from 200 to 221 gives a step of 20.
        // The minimum of 1 keeps the divisions below valid.
        const LONG h = std::max<LONG>(record->m_mode1Bottom - record->m_mode1Top - 1, 1);
        // Rows that fit below the first one, which stays on the page even if nothing else fits.
        // With a page bottom of 1000, a group bottom of 940 and a step of 20, 3 more fit, so 4 of
        // 10 rows are placed here and 6 continue.
        LONG fit = std::max<LONG>((m_pageBottom - record->m_bottom) / h, 0);
        LONG n = fit + 1;
        LONG growth = 0;
        LONG push = 0;
        const bool allFit = record->m_rows <= n;
        if (allFit)
        {
            n = record->m_rows;
            growth = (n - 1) * h;
            push = growth;
        }
        else
        {
            growth = fit * h;
            push = m_pageBottom - record->m_bottom;
        }
        // The content below the group moves down by the growth (or off the page).
        const LONG reach = record->m_bottom + push;
        // A group that reaches no further down than an earlier one needs no push, since the
        // content below has already made room.
        if (reach > pushedTo && push > 0)
        {
            // Only the part beyond the earlier push is added. Two groups side by side end at 300;
            // the first grew by 60, so pushedTo is 360. If the second grows by 100, 60 are already
            // done and 40 remain.
            const LONG already = pushedTo == INT_MIN ? 0 : std::max<LONG>(pushedTo - record->m_bottom, 0);
            splitBottom = std::max(splitBottom, record->m_bottom);
            PushFrom(pageIndex, splitBottom, push - already);
            pushedTo = reach;
        }
        // Place the rows of this page; the later ones continue on the next pages.
        LONG rowsLeft = record->m_rows;
        int current = pageIndex;
        CGrowthRecord* block = record;
        LONG placed = n;
        for (;;)
        {
            COutputPage& here = PageAt(current);
            std::vector<CKisRect*> nextItems;
            for (CKisRect* item : block->m_members)
            {
                // Mode 1 items are spread one step per row, mode 2 items stretch over all rows
                // placed on the page, and items of other modes stay in place and are repeated on
                // each page the group continues on.
                const WORD mode = item->GetGroupMode();
                if (mode == 1)
                {
                    if (item->m_nRow < placed)
                        item->MoveBy(0, static_cast<int>(h * std::max(item->m_nRow, 0)));
                    else
                    {
                        // Rows are renumbered for the next page: after 4 placed rows, row 5
                        // becomes row 1. The item itself is not moved yet and still lies at the
                        // first row's position.
                        item->m_nRow -= static_cast<int>(placed);
                        item->m_bLeader = 1;
                        nextItems.push_back(item);
                    }
                }
                else if (mode == 2)
                {
                    // Copied before the stretch, so that the next page starts again from the
                    // height of one row.
                    if (rowsLeft > placed)
                        nextItems.push_back(item->Clone());
                    Stretch(item, (placed - 1) * h);
                }
                else if (rowsLeft > placed)
                    nextItems.push_back(item->Clone());
            }
            // The rows placed here stay; what continues leaves the page.
            RemoveCarriedItems(here);
            rowsLeft -= placed;
            if (rowsLeft <= 0)
            {
                for (CKisRect* item : nextItems)
                    delete item;
                break;
            }
            // The continued block at the top of the next page's body.
            const LONG blockHeight = block->m_bottom - block->m_top;
            // Neither the block's bounds nor the continuing items have been moved by the growth,
            // so one offset brings the whole block to the top of the body.
            const LONG offset = m_bodyTop - block->m_top;
            ++current;
            COutputPage& next = PageAt(current);
            auto continued = std::make_unique<CGrowthRecord>();
            continued->m_top = block->m_top;
            continued->m_bottom = block->m_bottom;
            continued->m_mode1Top = block->m_mode1Top;
            continued->m_mode1Bottom = block->m_mode1Bottom;
            continued->m_members = nextItems;
            for (CKisRect* item : nextItems)
                item->m_bLeader = 0;
            continued->MoveBy(offset);
            // The same count as on the first page, now from the block's new position and limited
            // to the rows that are left.
            fit = std::max<LONG>((m_pageBottom - continued->m_bottom) / h, 0);
            placed = std::min<LONG>(fit + 1, rowsLeft);
            // If the rest fits, the page's content moves by the block's final height: 40 for one
            // row and 5 more steps of 20 make 140. Otherwise the block takes the whole body and
            // the content is pushed to the next page, where the same step meets it again.
            const LONG blockPush =
                rowsLeft <= fit + 1 ? blockHeight + (placed - 1) * h : m_pageBottom - m_bodyTop;
            // The page's own content moves down below the continued block.
            if (!next.m_items.empty() || !next.m_growth.empty())
            {
                // PushFrom places whatever these lists hold on its first page, so they must be
                // empty at the start.
                m_carriedItems.clear();
                m_carriedRecords.clear();
                PushFrom(current, m_bodyTop, blockPush + kCarryGap);
            }
            // Added after the push, so the block is not moved by the room made for it. It gets no
            // entry in the page's growth list, because this loop grows it itself.
            PageAt(current).m_items.insert(PageAt(current).m_items.end(), continued->m_members.begin(),
                                           continued->m_members.end());
            if (block != record)
                delete block;
            block = continued.release();
        }
        if (block != record)
            delete block;
    }
}

// Adds the items behind the body items to every page. Their position is used unchanged on each
// page, without the page shift that body items get.
BOOL CReportEngine::PlaceHeaderAndFooter(COneReport& report)
{
    const int first =
        std::min<int>(static_cast<int>(report.m_nBodyItems), static_cast<int>(report.m_items.size()));
    for (int pageIndex = 0; pageIndex < static_cast<int>(m_pOutput->m_pages.size()); ++pageIndex)
    {
        COutputPage& page = *m_pOutput->m_pages[static_cast<std::size_t>(pageIndex)];
        for (int index = first; index < static_cast<int>(report.m_items.size()); ++index)
        {
            CKisRect& item = *report.m_items[static_cast<std::size_t>(index)];
            if (static_cast<int>(page.m_items.size()) >= kMaxPageItems)
            {
                m_runActive = FALSE;
                m_host.StopEvaluationRun(IDP_REP_PAGE_TOO_FULL);
                return FALSE;
            }
            CKisRect* output = nullptr;
            if (item.IsText() || item.IsDateItem() || item.IsPageNumberItem() || item.IsSystemValueItem())
            {
                CString text;
                // The number comes from the output page and so counts pages added by growth; other
                // values are fetched without a row.
                if (item.IsPageNumberItem())
                    text.Format("%d", pageIndex + 1);
                else
                    item.GetValueText(text, -1);
                output = new CTextCell(*item.GetRect(), text, item.GetTextColor(), item.GetBkColor(),
                                       item.IsTransparent(0), item.GetTextFont(), item.GetHorzAlign(),
                                       item.GetVertAlign(), item.m_wGroup, item.GetGroupMode(),
                                       item.IsSingleLine());
            }
            else
                output = item.Clone();
            if (output)
                page.m_items.push_back(output);
        }
    }
    return TRUE;
}
