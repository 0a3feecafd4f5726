// The stand-in window of a report: the report's sheets with their header and footer lines and
// the outlines of its items, at the window's zoom.
#include "korvorep/shell/LayoutViewSeam.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/shell/KorvolibMDIChildWnd.h"
#include "korvorep/shell/MainFrame.h"

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

// Draws one report as outlines and keeps the number, zoom and scroll range that belong to it.
// OnCreate picks the report and joins the document's open-report list, and OnDestroy leaves it.
// Changes of number or zoom go through SyncWithReport, which takes the zoom from the report, sets
// the scroll range and refreshes picture and caption. The zoom is a divisor: page coordinates are
// divided by it for the screen, and screen positions multiplied by it for the page.
IMPLEMENT_DYNCREATE(CLayoutViewSeam, CScrollView)

BEGIN_MESSAGE_MAP(CLayoutViewSeam, CScrollView)
ON_WM_CREATE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{
constexpr COLORREF kBackground = RGB(192, 192, 192);
constexpr COLORREF kSheet = RGB(255, 255, 255);
constexpr COLORREF kSheetOutline = RGB(0, 0, 255);
constexpr COLORREF kBandLine = RGB(255, 0, 255);
constexpr COLORREF kItemOutline = RGB(0, 0, 0);
} // namespace

CKorvolibDoc* CLayoutViewSeam::GetReportDocument() const
{
    return dynamic_cast<CKorvolibDoc*>(m_pDocument);
}

int CLayoutViewSeam::OnCreate(LPCREATESTRUCT createStruct)
{
    // The base call attaches the view to its document, so the document can be asked for only after
    // it.
    if (CScrollView::OnCreate(createStruct) == -1)
        return -1;
    CKorvolibDoc* document = GetReportDocument();
    // The class library creates the view without arguments, so the main window leaves the report
    // number in a member for it to pick up.
    if (CMainFrame* frame = GetReportMainFrame())
        m_nReport = frame->m_nNextViewReport;
    else if (document)
        m_nReport = document->m_wCurrentReport;
    if (document)
    {
        document->m_wCurrentReport = static_cast<WORD>(m_nReport);
        document->AddOpenReport();
        // Remembers that AddOpenReport ran, so that OnDestroy does not take out a report that was
        // not entered.
        m_joined = true;
    }
    if (auto* child = dynamic_cast<CKorvolibMDIChildWnd*>(GetParentFrame()))
        child->m_pView = this;
    return 0;
}

void CLayoutViewSeam::OnInitialUpdate()
{
    // The scroll sizes must be set before the base class first updates and draws the view.
    SyncWithReport();
    CScrollView::OnInitialUpdate();
}

void CLayoutViewSeam::OnDestroy()
{
    if (CKorvolibDoc* document = GetReportDocument(); document && m_joined)
        document->RemoveOpenReport(static_cast<WORD>(m_nReport));
    m_joined = false;
    CScrollView::OnDestroy();
}

void CLayoutViewSeam::SetReportNumber(int report)
{
    m_nReport = report;
    SyncWithReport();
}

void CLayoutViewSeam::SetZoom(LONG divisor)
{
    m_nZoom = std::clamp<LONG>(divisor, 1, 5);
    if (CKorvolibDoc* document = GetReportDocument())
    {
        // The report has to receive the zoom first, because SyncWithReport reads it back from
        // there and would undo the change.
        if (COneReport* report = document->GetReport(m_nReport))
            report->m_nZoom = m_nZoom;
    }
    SyncWithReport();
}

POINT CLayoutViewSeam::GetScrollPosition() const
{
    return CScrollView::GetScrollPosition();
}

void CLayoutViewSeam::SetScrollPosition(POINT position)
{
    ScrollToPosition(position);
}

void CLayoutViewSeam::SyncWithReport()
{
    CKorvolibDoc* document = GetReportDocument();
    const COneReport* report = document ? document->GetReport(m_nReport) : nullptr;
    CSize total(100, 100);
    if (report)
    {
        m_nZoom = std::clamp<LONG>(report->m_nZoom, 1, 5);
        // A page 2100 wide at zoom 3 gives a range of 700; the lower limit of 1 keeps a tiny or
        // empty page from giving a zero size.
        total = CSize(std::max<LONG>(report->m_rectPage.right / m_nZoom, 1),
                      std::max<LONG>(report->m_rectPage.bottom / m_nZoom, 1));
    }
    SetScrollSizes(MM_TEXT, total);
    // Without a window there is nothing to repaint, and the sizes above are kept for later.
    if (::IsWindow(m_hWnd))
    {
        Invalidate();
        if (CFrameWnd* frame = GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
    }
}

void CLayoutViewSeam::InsertNewItem(int prototype)
{
    CKorvolibDoc* document = GetReportDocument();
    COneReport* report = document ? document->GetReport(m_nReport) : nullptr;
    if (!report || prototype < 0 || prototype >= static_cast<int>(document->m_prototypes.size()) ||
        !document->m_prototypes[prototype])
        return;
    CKisRect* item = document->m_prototypes[prototype]->Clone();
    if (!item)
        return;
    const POINT at = GetScrollPosition();
    const RECT* size = item->GetRect();
    const LONG width = size->right - size->left;
    const LONG height = size->bottom - size->top;
    // The scroll position is in screen pixels and is scaled up to page units, while the item's
    // size already is in them. At zoom 2, position (50, 20) and size 300 by 100 give the rectangle
    // 100, 40, 400, 140.
    const RECT placed{at.x * m_nZoom, at.y * m_nZoom, at.x * m_nZoom + width, at.y * m_nZoom + height};
    item->SetRect(&placed);
    report->m_items.push_back(item);
    document->m_nLayoutModified = 1;
    // The bands are assigned after the item has its place and is in the list, and before the views
    // redraw.
    document->AssignBands();
    document->UpdateAllViews(nullptr);
}

void CLayoutViewSeam::OnDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = CScrollView::GetScrollPosition();
    // The scroll view shifts the drawing origin, so the visible part starts at the scroll position
    // and not at 0, 0.
    client.OffsetRect(scroll.x, scroll.y);
    dc->FillSolidRect(&client, kBackground);
    CKorvolibDoc* document = GetReportDocument();
    const COneReport* report = document ? document->GetReport(m_nReport) : nullptr;
    if (!report)
        return;
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    const LONG pageHeight = report->GetPageHeight();
    CPen outline(PS_SOLID, 1, kSheetOutline);
    CPen band(PS_SOLID, 1, kBandLine);
    CPen item(PS_SOLID, 1, kItemOutline);
    CBrush sheet(kSheet);
    CPen* oldPen = dc->SelectObject(&outline);
    CBrush* oldBrush = dc->SelectObject(&sheet);
    // A page height of 0 draws no sheets. With height 2970, header 200 and footer 150, the second
    // sheet runs from 2970 to 5940 and its band lines lie at 3170 and 5790.
    for (LONG page = 0; pageHeight > 0 && page < report->m_nPageCount; ++page)
    {
        const LONG top = page * pageHeight;
        dc->SelectObject(&outline);
        dc->Rectangle(report->m_rectPage.left / zoom, top / zoom, report->m_rectPage.right / zoom,
                      (top + pageHeight) / zoom);
        dc->SelectObject(&band);
        for (LONG y : {top + report->m_nHeaderHeight, top + pageHeight - report->m_nFooterHeight})
        {
            dc->MoveTo(report->m_rectPage.left / zoom, y / zoom);
            dc->LineTo(report->m_rectPage.right / zoom, y / zoom);
        }
    }
    dc->SelectObject(&item);
    // A hollow brush keeps the sheet, the band lines and overlapping items visible. Item
    // rectangles count from the top of the first sheet, so no page offset is added.
    dc->SelectStockObject(NULL_BRUSH);
    for (const CKisRect* each : report->m_items)
    {
        const RECT& r = *each->GetRect();
        dc->Rectangle(r.left / zoom, r.top / zoom, r.right / zoom, r.bottom / zoom);
    }
    // The pens and the brush are locals, and GDI does not delete an object that is still selected.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}
