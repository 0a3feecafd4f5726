// The report document's layout bookkeeping: bands and pages of the items, their order, the
// groups, the two layout checks with their fault lines, the page sizes of the reports'
// printers, rescaling to another screen resolution, the item prototypes and the report copies.
#include "korvorep/core/KorvolibDoc.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/PrinterServices.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/ReportViewLink.h"

#include "lang/KorvoRepResource.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace
{
constexpr int kPageNumberType = 2006;
constexpr int kDateType = 2014;
constexpr int kScanValueType = 2017;
constexpr int kValueForScanType = 2018;
constexpr int kControlledGraphType = 2021;

// The band of a top position within a page of the report.
int BandOf(const COneReport& report, LONG top, LONG pageHeight)
{
    // The page height must be positive; AssignBands skips reports where it is not. With height
    // 1000, header 100 and footer 50, a top of 1960 lies 960 into its page and is in the footer,
    // while 1950 is still body, because the footer test is strict.
    const LONG within = top % pageHeight;
    if (within < report.m_nHeaderHeight)
        return bandHeader;
    if (within > pageHeight - report.m_nFooterHeight)
        return bandFooter;
    return bandBody;
}

// The types for which CheckGroups reports a fault when the item belongs to no group.
bool NeedsGroup(int type)
{
    switch (type)
    {
    case 2007:
    case 2009:
    case 2010:
    case 2011:
    case 2012:
    case 2015:
    case kScanValueType:
    case kValueForScanType:
        return true;
    default:
        return false;
    }
}

bool IsValueType(int type)
{
    // The types from 2007 to 2018 without 2014, and also 2021. CheckGroups reports them when they
    // stand in a header or footer.
    return (type >= 2007 && type <= kValueForScanType && type != kDateType) || type == kControlledGraphType;
}

// A number of the fault lines: blanks before it so that columns line up in a proportional
// font where a digit is about two blanks wide.
CString PositionText(double value, LONG unit)
{
    CString number;
    number.Format(unit == 1 ? "%.1f" : "%.2f", value);
    // A digit counts as two blanks, and so does the decimal point, making a field 18 blanks wide.
    // "12.50" has five characters and gets 8 blanks; from nine characters on there is no padding.
    const int blanks = 18 - 2 * number.GetLength();
    CString text;
    for (int i = 0; i < blanks; ++i)
        text += ' ';
    return text + number + "   ";
}

double FromPixels(LONG pixels, LONG ppi, LONG unit)
{
    // Inches are the common step: 96 pixels at 96 per inch give 1 inch, 72 points or 25.4
    // millimetres. A resolution that is not positive gives 0 instead of a division by zero.
    const double inches = ppi > 0 ? static_cast<double>(pixels) / ppi : 0.0;
    switch (unit)
    {
    case 1:
        return inches;
    case 2:
        return inches * 72.0;
    default:
        return inches * 25.4;
    }
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
} // namespace

// ---- bands, order, groups

void CKorvolibDoc::AssignBands()
{
    for (COneReport* report : m_reports)
    {
        // The height divides the item's top below, so a report without a positive one is left as
        // it is.
        const LONG pageHeight = report->GetPageHeight();
        if (!report->m_bEnabled || pageHeight <= 0)
            continue;
        for (CKisRect* item : report->m_items)
        {
            const LONG top = item->GetRect()->top;
            // Pages count from zero, in one coordinate system that runs down through all pages:
            // with height 1000 a top of 2300 is on page 2.
            item->m_nPage = top / pageHeight;
            item->SetBand(BandOf(*report, top, pageHeight));
        }
    }
}

// Works on the bands and pages already stored in the items, so these must be current. It changes
// item positions in the list, and the groups store such positions, so BuildGroups has to run after
// it.
void CKorvolibDoc::SortItems()
{
    for (COneReport* report : m_reports)
    {
        if (!report->m_bEnabled)
            continue;
        std::vector<CKisRect*>& items = report->m_items;
        // A stable selection: the first item of the smallest (band, page) of the rest comes
        // next, the others keep their order.
        for (std::size_t position = 0; position < items.size(); ++position)
        {
            std::size_t best = position;
            for (std::size_t i = position + 1; i < items.size(); ++i)
            {
                const CKisRect& a = *items[i];
                const CKisRect& b = *items[best];
                if (a.GetBand() < b.GetBand() || (a.GetBand() == b.GetBand() && a.m_nPage < b.m_nPage))
                    best = i;
            }
            if (best != position)
            {
                CKisRect* chosen = items[best];
                // The chosen item always lies behind position, so erasing it first does not shift
                // the place where it is inserted.
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(best));
                items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), chosen);
            }
        }
    }
}

// Makes the groups anew from the items' group numbers, with a bounding box, member list and leader
// for each. Members are stored as indexes into m_items, so a change in the order or number of
// items makes the groups stale.
void CKorvolibDoc::BuildGroups()
{
    for (COneReport* report : m_reports)
    {
        if (!report->m_bEnabled)
            continue;
        report->DeleteGroups();
        report->m_nBodyItems = 0;
        for (std::size_t index = 0; index < report->m_items.size(); ++index)
        {
            CKisRect* item = report->m_items[index];
            item->m_bLeader = 0;
            // Counted before the group test, so body items without a group are included.
            if (item->GetBand() == bandBody)
                ++report->m_nBodyItems;
            // Group number 0 means that the item belongs to no group.
            if (item->m_wGroup == 0)
                continue;
            const RECT& r = *item->GetRect();
            const bool modeOne = item->GetGroupMode() == 1;
            auto found = std::find_if(report->m_groups.begin(), report->m_groups.end(),
                                      [&](const CItemGroup* g) { return g->m_nGroup == item->m_wGroup; });
            CItemGroup* group = nullptr;
            if (found == report->m_groups.end())
            {
                group = new CItemGroup;
                group->m_nGroup = item->m_wGroup;
                // The box starts as the first member's rectangle, so the minimum and maximum below
                // work from real coordinates.
                group->m_top = r.top;
                group->m_bottom = r.bottom;
                group->m_left = r.left;
                group->m_right = r.right;
                report->m_groups.push_back(group);
            }
            else
            {
                group = *found;
            }
            group->m_items.push_back(static_cast<WORD>(index));
            group->m_top = std::min(group->m_top, r.top);
            group->m_bottom = std::max(group->m_bottom, r.bottom);
            group->m_left = std::min(group->m_left, r.left);
            group->m_right = std::max(group->m_right, r.right);
            if (modeOne)
            {
                // Members of mode 1 have their own vertical extent beside the full box, which
                // covers members of every mode.
                group->m_mode1Top = std::min(group->m_mode1Top, r.top);
                group->m_mode1Bottom = std::max(group->m_mode1Bottom, r.bottom);
            }
        }
        for (CItemGroup* group : report->m_groups)
        {
            // The leader is the first row item, failing that the first dynamic item, failing that
            // the first member. With members plain, dynamic, row in that order, the third one
            // leads. CheckGroups relies on the leader to visit a group once.
            CKisRect* leader = nullptr;
            for (WORD index : group->m_items)
            {
                if (report->m_items[index]->IsRowItem())
                {
                    leader = report->m_items[index];
                    break;
                }
            }
            for (std::size_t i = 0; !leader && i < group->m_items.size(); ++i)
            {
                if (report->m_items[group->m_items[i]]->IsDynamic())
                    leader = report->m_items[group->m_items[i]];
            }
            if (!leader && !group->m_items.empty())
                leader = report->m_items[group->m_items.front()];
            if (leader)
                leader->m_bLeader = 1;
        }
    }
}

void CKorvolibDoc::ApplyReportSelection()
{
    // A null list enables all reports. It stays null unless this is a command line run that names
    // reports; an empty list therefore counts as no selection.
    const std::vector<WORD>* listed = nullptr;
    if (ReportShellLink* link = CSeam<ReportShellLink>::Get();
        link && link->IsCommandLineRun() && !link->GetCommandLineReports().empty())
        listed = &link->GetCommandLineReports();
    for (std::size_t number = 0; number < m_reports.size(); ++number)
    {
        // Reports are named by their position from zero. Most layout methods here pass over
        // disabled reports, so the selection should be made before they run.
        m_reports[number]->m_bEnabled =
            !listed || std::find(listed->begin(), listed->end(), static_cast<WORD>(number)) != listed->end();
    }
}

// ---- the layout checks

CString CKorvolibDoc::FaultLine(UINT message, const COneReport& report, const CKisRect& item, int page,
                                LONG group) const
{
    const LONG pageHeight = report.GetPageHeight();
    const RECT& r = *item.GetRect();
    CString line = LoadText(message);
    CString pageText;
    // Pages are stored from zero but shown from one, with at least two digits.
    pageText.Format("%02d   ", page + 1);
    line += pageText;
    line += PositionText(FromPixels(r.left, m_screenResolution.cx, m_nUnit), m_nUnit);
    // The distance is measured from the top of the item's own page: with height 1000, a top of
    // 2300 on page 2 is shown as 300 pixels converted to the unit, beside page number 03.
    line += PositionText(FromPixels(r.top - page * pageHeight, m_screenResolution.cy, m_nUnit), m_nUnit);
    // Only this message carries a group number; callers with other messages pass 0, which is not
    // printed.
    if (message == IDS_REP_FAULT_GROUP_SETTINGS)
    {
        CString groupText;
        groupText.Format("%ld  ", static_cast<long>(group));
        line += groupText;
    }
    return line + report.m_strName + ", " + item.GetTypeName();
}

CString CKorvolibDoc::GroupFaultLine(UINT message, const COneReport& report, LONG top, LONG left,
                                     LONG group) const
{
    const LONG pageHeight = report.GetPageHeight();
    // The page is that on which the group's box begins, even if the box runs on to later pages.
    const LONG page = pageHeight > 0 ? top / pageHeight : 0;
    CString line = LoadText(message);
    CString pageText;
    pageText.Format("%02ld   ", static_cast<long>(page + 1));
    line += pageText;
    line += PositionText(FromPixels(left, m_screenResolution.cx, m_nUnit), m_nUnit);
    line += PositionText(FromPixels(top - page * pageHeight, m_screenResolution.cy, m_nUnit), m_nUnit);
    CString groupText;
    groupText.Format("%ld  ", static_cast<long>(group));
    return line + groupText + report.m_strName;
}

// Checks each item's place and its variable, storing page and band on the way. With collect set,
// all faults are added to m_layoutWarnings; without it the check ends at the first one, so later
// items keep their earlier page and band. Returns 1 only if no fault was found.
int CKorvolibDoc::CheckBands(BOOL collect)
{
    int passes = 1;
    auto fault = [&](const CString& line) {
        passes = 0;
        if (collect)
            m_layoutWarnings.push_back(line);
        // True tells the caller to stop at once, which is the case when faults are not being
        // collected.
        return !collect;
    };
    for (COneReport* report : m_reports)
    {
        if (!report->m_bEnabled)
            continue;
        const LONG pageHeight = report->GetPageHeight();
        if (pageHeight <= 0)
            continue;
        for (CKisRect* item : report->m_items)
        {
            const RECT& r = *item->GetRect();
            const int page = r.top / pageHeight;
            const LONG within = r.top % pageHeight;
            // Measured from the top of the page where the item starts, so an item running over the
            // page's end has a bottom greater than pageHeight. With height 1000 and footer 50, an
            // item from 1900 to 1960 starts in the body at 900 and ends at 960, past 950: a body
            // fault.
            const LONG bottom = r.bottom - page * pageHeight;
            UINT message = 0;
            int band = bandBody;
            // The test against the whole sheet area comes first, so an item outside it gets this
            // one message and no band message as well.
            if (r.top < 0 || r.left < 0 || r.right > report->m_rectPage.right ||
                r.bottom > report->m_rectPage.bottom)
                message = IDS_REP_FAULT_OUTSIDE_PAGE;
            else if (within < report->m_nHeaderHeight)
            {
                band = bandHeader;
                if (bottom > report->m_nHeaderHeight)
                    message = IDS_REP_FAULT_HEADER;
            }
            else if (within > pageHeight - report->m_nFooterHeight)
            {
                band = bandFooter;
                if (bottom > pageHeight)
                    message = IDS_REP_FAULT_FOOTER;
            }
            else if (bottom > pageHeight - report->m_nFooterHeight)
                message = IDS_REP_FAULT_BODY;
            item->m_nPage = page;
            if (message)
            {
                if (fault(FaultLine(message, *report, *item, page, 0)))
                    return 0;
            }
            else
            {
                // An item with a position fault keeps the band it had before.
                item->SetBand(band);
            }
            // Independent of the position, so one item can produce two lines.
            if (item->IsDynamic() && !item->IsVariableOptional() && item->m_strVarName.IsEmpty())
            {
                if (fault(FaultLine(IDS_REP_FAULT_NO_VARIABLE, *report, *item, page, 0)))
                    return 0;
            }
        }
    }
    return passes;
}

// Uses the bands and pages stored in the items and the groups and leaders made by BuildGroups, so
// these must be up to date. Collecting and stopping work as in CheckBands.
int CKorvolibDoc::CheckGroups(BOOL collect)
{
    int passes = 1;
    auto fault = [&](const CString& line) {
        passes = 0;
        if (collect)
            m_layoutWarnings.push_back(line);
        return !collect;
    };
    for (COneReport* report : m_reports)
    {
        if (!report->m_bEnabled)
            continue;
        for (CKisRect* item : report->m_items)
        {
            const int type = item->GetTypeId();
            const int band = item->GetBand();
            const bool inBand = band == bandHeader || band == bandFooter;
            auto itemFault = [&](UINT message) {
                return fault(FaultLine(message, *report, *item, item->m_nPage, 0));
            };
            // The fault call stands last in the condition: it runs, and records its line, only
            // when the tests before it hold. The return is then taken only if faults are not
            // collected.
            if (type == kPageNumberType && band == bandBody && itemFault(IDS_REP_FAULT_PAGE_NUMBER_IN_BODY))
                return 0;
            if (NeedsGroup(type) && item->m_wGroup == 0 && itemFault(IDS_REP_FAULT_NO_GROUP))
                return 0;
            if (IsValueType(type) && inBand && itemFault(IDS_REP_FAULT_VALUE_IN_BAND))
                return 0;
            if ((type == kScanValueType || type == kValueForScanType) && report->m_nOption != 0 &&
                itemFault(IDS_REP_FAULT_SCAN_OPTION))
                return 0;
            if (inBand && item->m_wGroup != 0 && itemFault(IDS_REP_FAULT_GROUP_IN_BAND))
                return 0;
            // Only the leader goes on, so a group is examined once and not again for each member.
            if (band != bandBody || !item->m_bLeader || item->m_wGroup == 0)
                continue;
            const auto found =
                std::find_if(report->m_groups.begin(), report->m_groups.end(),
                             [&](const CItemGroup* g) { return g->m_nGroup == item->m_wGroup; });
            if (found == report->m_groups.end())
                continue;
            const CItemGroup& group = **found;
            bool leaderReported = false;
            bool onePage = true;
            for (WORD index : group.m_items)
            {
                CKisRect* member = report->m_items[index];
                // Updated before the continue below, so that members exempt from the settings
                // comparison still count for the page test.
                onePage = onePage && member->m_nPage == item->m_nPage;
                // The leader is not compared with itself.
                if (member == item || !member->IsRowItem() || item->HasSameSettings(member))
                    continue;
                // The leader gets its line once, ahead of the first member that differs from it;
                // each differing member then gets its own.
                if (!leaderReported)
                {
                    leaderReported = true;
                    if (fault(FaultLine(IDS_REP_FAULT_GROUP_SETTINGS, *report, *item, item->m_nPage,
                                        group.m_nGroup)))
                        return 0;
                }
                if (fault(FaultLine(IDS_REP_FAULT_GROUP_SETTINGS, *report, *member, member->m_nPage,
                                    group.m_nGroup)))
                    return 0;
            }
            if (!onePage && fault(GroupFaultLine(IDS_REP_FAULT_GROUP_PAGES, *report, group.m_top,
                                                 group.m_left, group.m_nGroup)))
                return 0;
        }
        // Groups whose boxes touch or overlap, reported for both.
        const std::vector<CItemGroup*>& groups = report->m_groups;
        for (std::size_t i = 0; i < groups.size(); ++i)
        {
            for (std::size_t j = i + 1; j < groups.size(); ++j)
            {
                const CItemGroup& a = *groups[i];
                const CItemGroup& b = *groups[j];
                // The comparisons include equality, so boxes that merely share an edge count: one
                // from 10 to 50 and one from 50 to 90 touch horizontally, and are reported if they
                // also meet vertically.
                const bool touch = a.m_left <= b.m_right && b.m_left <= a.m_right && a.m_top <= b.m_bottom &&
                                   b.m_top <= a.m_bottom;
                if (!touch)
                    continue;
                if (fault(
                        GroupFaultLine(IDS_REP_FAULT_GROUPS_OVERLAP, *report, a.m_top, a.m_left, a.m_nGroup)))
                    return 0;
                if (fault(
                        GroupFaultLine(IDS_REP_FAULT_GROUPS_OVERLAP, *report, b.m_top, b.m_left, b.m_nGroup)))
                    return 0;
            }
        }
    }
    return passes;
}

// ---- page sizes and resolutions

void CKorvolibDoc::ApplyPrinterPageSizes()
{
    // The argument selects the axis: TRUE asks for the vertical resolution, FALSE for the
    // horizontal.
    const int screenX = GetReportScreenPixelsPerInch(FALSE);
    const int screenY = GetReportScreenPixelsPerInch(TRUE);
    for (COneReport* report : m_reports)
    {
        if (!report->m_bEnabled || !report->HasPrinterSetup())
            continue;
        PrinterPage page;
        if (!ReadPrinterPage(report->m_hDevMode, report->m_hDevNames, page))
            continue;
        // Millimetres become screen pixels, rounded to the nearest: at 96 pixels per inch a sheet
        // of 210 x 297 mm becomes 794 x 1123.
        const LONG width =
            static_cast<LONG>(std::trunc(page.paperWidthMm * static_cast<double>(screenX) / 25.4 + 0.5));
        const LONG height =
            static_cast<LONG>(std::trunc(page.paperHeightMm * static_cast<double>(screenY) / 25.4 + 0.5));
        if (width < 1 || height < 1)
            continue;
        // Taken while the report still has its old page height; it is the growth of one page.
        const LONG delta = height - report->GetPageHeight();
        for (CKisRect* item : report->m_items)
        {
            // An item moves by the growth of the pages above it, and a footer item by one page
            // more because it hangs on the lower edge of its own. If pages grow by 123, a body
            // item on page 2 moves 246 and a footer item there 369. This needs pages and bands
            // that are current.
            const LONG pages = item->m_nPage + (item->GetBand() == bandFooter ? 1 : 0);
            if (pages != 0 && delta != 0)
                item->MoveBy(0, static_cast<int>(pages * delta));
        }
        report->m_paperSize = SIZE{page.paperWidthMm, page.paperHeightMm};
        report->m_printerResolution = SIZE{page.pixelsPerInchX, page.pixelsPerInchY};
        // Limits the page count so that count times height, the bottom of the page rectangle
        // below, still fits an int.
        report->m_nPageCount = std::min<LONG>(report->m_nPageCount, INT_MAX / height);
        if (report->m_nPageCount < 1)
            report->m_nPageCount = 1;
        report->m_rectPage =
            RECT{report->m_rectPage.left, report->m_rectPage.top, width, report->m_nPageCount * height};
        report->m_rectPage2 = report->m_rectPage;
        // Comes after the new rectangle because the header and footer heights were set for the old
        // page.
        report->ClampBands();
    }
}

void CKorvolibDoc::RescaleItems(int ppx, int ppy)
{
    // Nothing to do at the resolution the layout already has.
    if (ppx == m_screenResolution.cx && ppy == m_screenResolution.cy)
        return;
    if (m_screenResolution.cx <= 0 || m_screenResolution.cy <= 0)
        return;
    // From 96 to 120 pixels per inch the factor is 1.25, and a header of 101 pixels becomes 126.
    // The method does not store the new resolution in m_screenResolution; until the caller does, a
    // second call would scale again.
    const float fx = static_cast<float>(ppx) / static_cast<float>(m_screenResolution.cx);
    const float fy = static_cast<float>(ppy) / static_cast<float>(m_screenResolution.cy);
    for (COneReport* report : m_reports)
    {
        if (!report->m_bEnabled)
            continue;
        report->m_nHeaderHeight = static_cast<LONG>(std::trunc(report->m_nHeaderHeight * fy + 0.5f));
        report->m_nFooterHeight = static_cast<LONG>(std::trunc(report->m_nFooterHeight * fy + 0.5f));
        report->ClampBands();
        for (CKisRect* item : report->m_items)
            item->RescaleDesignRect(fx, fy);
    }
}

// The order matters: AssignBands supplies the pages and bands by which ApplyPrinterPageSizes moves
// the items, and the views take over the finished layout before they are told to update.
void CKorvolibDoc::UpdateLayout()
{
    AssignBands();
    ApplyPrinterPageSizes();
    for (ReportViewLink* view : GetReportViews())
        view->SyncWithReport();
    UpdateAllViews(nullptr);
}

void CKorvolibDoc::PropagateUnit()
{
    for (ReportViewLink* view : GetReportViews())
        view->SetUnit(m_nUnit);
}

// ---- prototypes and copies

void CKorvolibDoc::CreateItemPrototypes()
{
    DeletePrototypes();
    for (const char* name : kPrototypeClasses)
    {
        CKisRect* prototype = nullptr;
        if (CRuntimeClass* rc = CRuntimeClass::FromName(name);
            rc && rc->IsDerivedFrom(RUNTIME_CLASS(CKisRect)))
            prototype = static_cast<CKisRect*>(rc->CreateObject());
        // A null is stored too when the class is unknown, is not a CKisRect or cannot be created.
        // This keeps the positions in step with kPrototypeClasses, and is why users of
        // m_prototypes test each entry.
        m_prototypes.push_back(prototype);
    }
}

// All or nothing: the copies are appended to target only when each report has been cloned. A null
// source entry counts as a failure; the copies made so far are then deleted, target is emptied and
// 0 is returned.
int CKorvolibDoc::CloneReports(std::vector<COneReport*>& target, const std::vector<COneReport*>& source)
{
    std::vector<COneReport*> copies;
    for (const COneReport* report : source)
    {
        COneReport* copy = report ? report->Clone() : nullptr;
        if (!copy)
        {
            for (COneReport* made : copies)
                delete made;
            target.clear();
            return 0;
        }
        copies.push_back(copy);
    }
    target.insert(target.end(), copies.begin(), copies.end());
    return 1;
}
