// The layout view: creation in design and run mode, drawing the sheets and the items, the zoom,
// the status bar panes, the item hit test and the selection's feedback.
#include "korvorep/view/KorvolibView.h"

#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportOutput.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/items/Cara.h"
#include "korvorep/items/CtrlGraph.h"
#include "korvorep/items/FullGraph.h"
#include "korvorep/view/LayoutFrameLink.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Shows one report as a column of sheets and handles its zoom, its status panes and the search for
// the item under a point. TakeReport copies the page measures out of the document's report and
// keeps a pointer to its item array; drawing, hit testing and the panes work from these, so they
// must be taken again when the report changes. Page units divided by m_nZoom give client pixels,
// and ClientToPage goes the other way. m_nMode chooses which selection feedback is inverted over
// the finished drawing. The frame is reached through a link that may be absent.
IMPLEMENT_DYNCREATE(CKorvolibView, CScrollView)

BEGIN_MESSAGE_MAP(CKorvolibView, CScrollView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CAPTURECHANGED()
ON_WM_TIMER()
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
ON_COMMAND(ID_REP_ZOOM_IN, OnZoomIn)
ON_COMMAND(ID_REP_ZOOM_OUT, OnZoomOut)
ON_UPDATE_COMMAND_UI(ID_REP_ZOOM_IN, OnUpdateZoomIn)
ON_UPDATE_COMMAND_UI(ID_REP_ZOOM_OUT, OnUpdateZoomOut)
ON_COMMAND(ID_REP_TOOL_NONE, OnNoEffect)
ON_UPDATE_COMMAND_UI(ID_REP_TOOL_NONE, OnUpdateAlways)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, OnFilePrintPreview)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
ON_COMMAND(ID_REP_SELECT_ALL, OnSelectAll)
ON_COMMAND(ID_REP_DESELECT_ALL, OnDeselectAll)
ON_COMMAND(ID_REP_FIX, OnFixItems)
ON_COMMAND(ID_REP_UNFIX, OnUnfixItems)
ON_COMMAND_RANGE(ID_REP_ALIGN_LEFT, ID_REP_ALIGN_HORZ_CENTRE, AlignItems)
ON_COMMAND_RANGE(ID_REP_SPACE_ACROSS, ID_REP_SPACE_DOWN, SpaceEvenly)
ON_COMMAND_RANGE(ID_REP_CENTRE_HORZ, ID_REP_CENTRE_VERT, CenterOnPage)
ON_COMMAND_RANGE(ID_REP_SAME_SIZE, ID_REP_SAME_WIDTH, MakeSameSize)
ON_UPDATE_COMMAND_UI(ID_REP_SELECT_ALL, OnUpdateSelectAll)
ON_UPDATE_COMMAND_UI(ID_REP_DESELECT_ALL, OnUpdateDeselectAll)
ON_UPDATE_COMMAND_UI(ID_REP_FIX, OnUpdateFixItems)
ON_UPDATE_COMMAND_UI(ID_REP_UNFIX, OnUpdateUnfixItems)
ON_UPDATE_COMMAND_UI_RANGE(ID_REP_ALIGN_LEFT, ID_REP_ALIGN_HORZ_CENTRE, OnUpdateAlign)
ON_UPDATE_COMMAND_UI_RANGE(ID_REP_SPACE_ACROSS, ID_REP_SPACE_DOWN, OnUpdateSpace)
ON_UPDATE_COMMAND_UI_RANGE(ID_REP_CENTRE_HORZ, ID_REP_CENTRE_VERT, OnUpdateCenter)
ON_UPDATE_COMMAND_UI_RANGE(ID_REP_SAME_SIZE, ID_REP_SAME_WIDTH, OnUpdateSameSize)
ON_COMMAND(ID_REP_TOOL_ORDER, OnToolOrder)
ON_COMMAND(ID_REP_TOOL_LINE, OnToolLine)
ON_COMMAND(ID_REP_TOOL_ELBOW, OnToolElbow)
ON_UPDATE_COMMAND_UI(ID_REP_TOOL_ORDER, OnUpdateToolOrder)
ON_UPDATE_COMMAND_UI(ID_REP_TOOL_LINE, OnUpdateToolLine)
ON_UPDATE_COMMAND_UI(ID_REP_TOOL_ELBOW, OnUpdateToolElbow)
END_MESSAGE_MAP()

namespace
{
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// The zoom is a divisor, so the largest value gives the smallest picture, 1:5.
constexpr LONG kMaxZoom = 5;
constexpr float kMillimetresPerInch = 25.4f;
constexpr float kPointsPerInch = 72.0f;

// The client area an item may paint at the zoom (page units divided by it); FALSE for an item
// that may paint anywhere. A text is clipped to its rectangle and a frame's pen kept inside it;
// a line's pen is not divided by the zoom, so half of it may stand out of the divided rectangle.
// Graphs write their axes' labels beside the plot, and a picture at 1:1 takes its image's own
// size (and a monochrome one the colours the items before it left in the context): these are
// always drawn.
BOOL PaintedReach(const CKisRect& item, LONG zoom, RECT& reach)
{
    // reach stays unset on this path; the caller then draws the item without testing it against
    // the clip.
    if (item.GetBitmapCount() > 0 || dynamic_cast<const CFullGraph*>(&item) ||
        dynamic_cast<const CCtrlGraph*>(&item))
        return FALSE;
    const RECT* r = item.GetRect();
    // Client pixels, added after the division by the zoom, so it also covers what the integer
    // division cuts off.
    LONG margin = 2;
    // A pen 4 wide gives 2 + 4 / 2 + 1 = 5 pixels at every zoom.
    if (const auto* line = dynamic_cast<const CCara*>(&item))
        margin += line->m_width / 2 + 1;
    // A line's ends may lie in either order, hence min and max. With left 300, right 100, zoom 2
    // and margin 5 the reach runs from 45 to 155.
    reach = RECT{std::min(r->left, r->right) / zoom - margin, std::min(r->top, r->bottom) / zoom - margin,
                 std::max(r->left, r->right) / zoom + margin, std::max(r->top, r->bottom) / zoom + margin};
    return TRUE;
}
} // namespace

CKorvolibView::CKorvolibView() = default;

CKorvolibView::~CKorvolibView()
{
    // Both are null when OnDestroy has run, which deletes them and clears the pointers; this frees
    // what is left when it has not.
    delete m_pRunOutput;
    delete m_pFeedbackPen;
}

CKorvolibDoc* CKorvolibView::GetReportDocument() const
{
    // Null without a document or with one of another class; callers test for it.
    return dynamic_cast<CKorvolibDoc*>(m_pDocument);
}

BOOL CKorvolibView::IsRunMode() const
{
    // Without a link the view counts as being in design mode. A TRUE answer therefore also means
    // that the link exists, which OnCreate relies on.
    const LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    return link && link->IsRunMode();
}

BOOL CKorvolibView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CScrollView::PreCreateWindow(cs))
        return FALSE;
    // The application registers the layout views' own window class.
    WNDCLASS registered{};
    // When the class is not registered, the class name the base has chosen stays, so the window
    // can still be created.
    if (::GetClassInfo(AfxGetInstanceHandle(), "MyView", &registered))
        cs.lpszClass = "MyView";
    return TRUE;
}

// ---- creation and destruction

int CKorvolibView::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CScrollView::OnCreate(createStruct) == -1)
        return -1;
    {
        // The block gives the screen context back before the rest of the creation runs.
        CClientDC screen(this);
        m_screenPpi.cx = screen.GetDeviceCaps(LOGPIXELSX);
        m_screenPpi.cy = screen.GetDeviceCaps(LOGPIXELSY);
    }
    // FormatPosition divides by these values, so a device that reports zero is taken as 96 pixels
    // per inch.
    if (m_screenPpi.cx == 0)
        m_screenPpi.cx = 96;
    if (m_screenPpi.cy == 0)
        m_screenPpi.cy = 96;
    m_nZoom = 1;
    CKorvolibDoc* document = GetReportDocument();
    LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    if (IsRunMode())
    {
        // The number must be known before TakeReport, which looks the report up by it. The link
        // needs no test here because IsRunMode was TRUE.
        m_nReport = link->GetRunReport();
        TakeReport();
        // A fixed size is enough, as OnDraw shows only the report's name in run mode.
        SetScrollSizes(MM_TEXT, CSize(300, 200));
        m_pRunOutput = new CReportOutput;
        if (m_pReport)
            m_pRunOutput->TakeReport(*m_pReport);
    }
    else
    {
        if (document)
        {
            // The current report becomes this view's report. The opening noted with the document
            // here is taken back by RemoveOpenReport in OnDestroy.
            m_nReport = document->m_wCurrentReport;
            document->AddOpenReport();
        }
        TakeReport();
        // The report carries the zoom too, so every change of the view's zoom is written to it as
        // well.
        if (m_pReport)
            m_pReport->m_nZoom = m_nZoom;
        UpdateScrollSizes();
    }
    if (document)
        m_nUnit = document->m_nUnit;
    // Mode 1 is the state with nothing selected, matching the selection emptied below.
    m_nMode = 1;
    m_bAskPageRange = TRUE;
    // The pen lives from here to OnDestroy; DrawFeedback draws nothing while it is missing.
    m_pFeedbackPen = new CPen(PS_SOLID, 1, kBlack);
    if (link)
        link->RegisterView(GetParentFrame(), this);
    m_bButtonDown = FALSE;
    m_bKeyMoving = FALSE;
    m_selection.clear();
    m_selection.reserve(10);
    return 0;
}

void CKorvolibView::OnDestroy()
{
    // The output pages mark a view created in run mode, even if the link answers otherwise by now.
    // Such a view did not add itself to the document's open reports, so it must not remove itself
    // either.
    if (IsRunMode() || m_pRunOutput)
    {
        delete m_pRunOutput;
        m_pRunOutput = nullptr;
    }
    else if (CKorvolibDoc* document = GetReportDocument())
        document->RemoveOpenReport(static_cast<WORD>(m_nReport));
    // The capture is released only if this view holds it, so that another window's drag is not
    // broken off.
    if (GetCapture() == this)
        ::ReleaseCapture();
    m_bButtonDown = FALSE;
    m_bKeyMoving = FALSE;
    delete m_pFeedbackPen;
    m_pFeedbackPen = nullptr;
    ClearUndo();
    CScrollView::OnDestroy();
}

void CKorvolibView::OnInitialUpdate()
{
    // The report may have changed since OnCreate, so it is taken again before the base class goes
    // on. In run mode the fixed scroll size must stay.
    if (!IsRunMode())
        SyncWithReport();
    CScrollView::OnInitialUpdate();
}

// m_pItems points at the report's own array, so items added or removed there are seen at once,
// while the measures are copies that go stale until the next call. Without a report both pointers
// become null and the copies keep their former values; users of the items must test m_pItems.
void CKorvolibView::TakeReport()
{
    CKorvolibDoc* document = GetReportDocument();
    m_pReport = document ? document->GetReport(m_nReport) : nullptr;
    if (!m_pReport)
    {
        m_pItems = nullptr;
        return;
    }
    m_strReportName = m_pReport->m_strName;
    m_pItems = &m_pReport->m_items;
    m_nHeaderHeight = m_pReport->m_nHeaderHeight;
    m_nFooterHeight = m_pReport->m_nFooterHeight;
    m_rectPage = m_pReport->m_rectPage;
    // At least one sheet, as the next line divides by the count. A page 3300 high with 3 sheets
    // gives sheets of 1100.
    m_nSheets = std::max<LONG>(m_pReport->m_nPageCount, 1);
    m_nSheetHeight = m_rectPage.bottom / m_nSheets;
    m_nPageWidth = m_rectPage.right;
    m_nFrame = m_pReport->m_nOption2;
    m_hDevMode = m_pReport->m_hDevMode;
    m_hDevNames = m_pReport->m_hDevNames;
}

void CKorvolibView::UpdateScrollSizes()
{
    // Both the divisor and the resulting sizes are kept at 1 or more, so an empty page still gives
    // a valid scroll area. A page of 800 by 3300 at 1:3 scrolls over 266 by 1100.
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    SetScrollSizes(MM_TEXT, CSize(std::max<LONG>(m_rectPage.right / zoom, 1),
                                  std::max<LONG>(m_rectPage.bottom / zoom, 1)));
}

// Works before the window exists as well: the fields are always brought up to date, and only the
// repainting and the title need m_hWnd.
void CKorvolibView::SyncWithReport()
{
    TakeReport();
    if (m_pReport)
        m_pReport->m_nZoom = m_nZoom;
    UpdateScrollSizes();
    if (CKorvolibDoc* document = GetReportDocument())
        m_nUnit = document->m_nUnit;
    // The zoom pane is shared by the views of the frame, so only the view with the focus writes to
    // it.
    if (m_hWnd && ::GetFocus() == m_hWnd)
        ShowZoom();
    if (m_hWnd)
    {
        Invalidate(TRUE);
        if (CFrameWnd* frame = GetParentFrame())
            frame->OnUpdateFrameTitle(TRUE);
    }
}

void CKorvolibView::SetReportNumber(int report)
{
    // The same number still goes through SyncWithReport, which picks up changes to the report, but
    // then undo steps and selection survive.
    if (report != m_nReport)
    {
        // The steps and the selection name items of the report shown before.
        ClearUndo();
        m_selection.clear();
        m_nMode = 1;
    }
    m_nReport = report;
    SyncWithReport();
}

POINT CKorvolibView::GetScrollPosition() const
{
    // The base class must be named: an unqualified call would find this method again and never
    // end.
    return CScrollView::GetScrollPosition();
}

void CKorvolibView::SetScrollPosition(POINT position)
{
    ScrollToPosition(position);
}

void CKorvolibView::InsertNewItem(int prototype)
{
    // At the visible top-left corner.
    const POINT at = GetScrollPosition();
    // The scroll position is in client pixels and the item's place in page units: scrolled by 120
    // at 1:3, the item goes to 360.
    InsertItemAt(prototype, at.x * m_nZoom, at.y * m_nZoom);
}

void CKorvolibView::ReplaceOutputPages()
{
    // A view in design mode has no output pages, and the call then does nothing.
    if (m_pRunOutput)
        m_pRunOutput->ReplacePages(static_cast<int>(m_pRunOutput->m_nSheetsAtStart));
}

// ---- zoom

void CKorvolibView::ShowZoom()
{
    CString text;
    text.Format("1:%d", static_cast<int>(m_nZoom));
    if (LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get())
        link->SetPaneText(ID_REP_INDICATOR_ZOOM, text);
}

// The view's and the report's divisor are both set before the fonts are rebuilt and the window
// repainted, so these steps meet the new value. The divisor is taken as given; its range is the
// callers' concern.
void CKorvolibView::ApplyZoom(LONG divisor, BOOL rebuildFonts)
{
    m_nZoom = divisor;
    if (m_pReport)
        m_pReport->m_nZoom = m_nZoom;
    ShowZoom();
    UpdateScrollSizes();
    if (rebuildFonts)
    {
        if (CKorvolibDoc* document = GetReportDocument())
            document->RebuildFontsAndBitmaps(FALSE, TRUE, FALSE, FALSE);
    }
    if (m_hWnd)
        Invalidate(TRUE);
}

void CKorvolibView::SetZoom(LONG divisor)
{
    // Unlike the zoom commands, this way in leaves the fonts as they are.
    ApplyZoom(divisor, FALSE);
    if (m_hWnd && ::GetFocus() == m_hWnd)
        ShowZoom();
}

void CKorvolibView::OnZoomIn()
{
    // Zooming in lowers the divisor. It stops at 1, as a zero would reach the divisions by the
    // zoom.
    ApplyZoom(std::max<LONG>(m_nZoom - 1, 1), TRUE);
}

void CKorvolibView::OnZoomOut()
{
    ApplyZoom(m_nZoom + 1, TRUE);
}

void CKorvolibView::OnUpdateZoomIn(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_nZoom != 1);
}

void CKorvolibView::OnUpdateZoomOut(CCmdUI* cmdUI)
{
    // The only limit of the zoom.
    cmdUI->Enable(m_nZoom != kMaxZoom);
}

// The command changes nothing, but having a handler and OnUpdateAlways keeps its button enabled.
void CKorvolibView::OnNoEffect() {}

void CKorvolibView::OnUpdateAlways(CCmdUI* cmdUI)
{
    cmdUI->Enable(TRUE);
}

// ---- focus and the status bar

void CKorvolibView::OnSetFocus(CWnd* oldWnd)
{
    CScrollView::OnSetFocus(oldWnd);
    ShowZoom();
}

void CKorvolibView::OnKillFocus(CWnd* newWnd)
{
    // An operation under way has to end before the focus is gone, since its remaining mouse and
    // key messages may go elsewhere. Modes 4, 7 and 25 belong to the feedback of a single item, a
    // line and a group.
    if (m_bButtonDown || m_nMode == 4 || m_nMode == 7 || m_nMode == 25)
        AbandonDrag();
    m_bKeyMoving = FALSE;
    CScrollView::OnKillFocus(newWnd);
    // The window losing the focus is told first, so a view that gains it writes its own zoom into
    // the emptied pane afterwards.
    if (LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get())
        link->SetPaneText(ID_REP_INDICATOR_ZOOM, "");
}

// Page units are screen pixels at 1:1, so dividing by the pixels per inch gives inches. Unit 1
// shows these, unit 2 points and any other value millimetres: 192 at 96 pixels per inch reads
// 2.00, 144.0 or 50.8.
CString CKorvolibView::FormatPosition(LONG x, LONG y) const
{
    const float ppiX = static_cast<float>(m_screenPpi.cx > 0 ? m_screenPpi.cx : 96);
    const float ppiY = static_cast<float>(m_screenPpi.cy > 0 ? m_screenPpi.cy : 96);
    float fx = static_cast<float>(x) / ppiX;
    float fy = static_cast<float>(y) / ppiY;
    CString text;
    if (m_nUnit == 1)
    {
        text.Format("%6.2f, %6.2f", static_cast<double>(fx), static_cast<double>(fy));
        return text;
    }
    const float factor = m_nUnit == 2 ? kPointsPerInch : kMillimetresPerInch;
    fx *= factor;
    fy *= factor;
    text.Format("%6.1f, %6.1f", static_cast<double>(fx), static_cast<double>(fy));
    return text;
}

void CKorvolibView::ShowCursorPosition(POINT point)
{
    LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    if (!link)
        return;
    // The height is zero until a report has been taken, and it is used as a divisor below.
    const LONG sheetHeight = m_nSheetHeight > 0 ? m_nSheetHeight : 1;
    if (point.x < 0 || point.x > m_rectPage.right || point.y < 0 || point.y > m_rectPage.bottom)
    {
        link->SetPaneText(ID_REP_INDICATOR_POSITION, "Out");
        link->SetPaneText(ID_REP_INDICATOR_SHEET, "Out");
    }
    else
    {
        // The vertical position counts from the top of its own sheet: with sheets of 1100, y =
        // 2500 is shown as 300 on sheet 3.
        link->SetPaneText(ID_REP_INDICATOR_POSITION, FormatPosition(point.x, point.y % sheetHeight));
        CString sheet;
        sheet.Format("%3d", static_cast<int>(point.y / sheetHeight + 1));
        link->SetPaneText(ID_REP_INDICATOR_SHEET, sheet);
    }
    // Without select the search leaves the selection alone and puts its result in m_nHitItem,
    // which is valid here only because the call returned TRUE.
    if (HitTestItem(point.x, point.y, -1, FALSE) && m_pItems)
        link->SetPaneText(ID_REP_INDICATOR_SIZE,
                          (*m_pItems)[static_cast<std::size_t>(m_nHitItem)]->GetTypeName());
    else
        link->SetPaneText(ID_REP_INDICATOR_SIZE, "");
}

void CKorvolibView::ShowSelectionRect()
{
    LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    if (!link)
        return;
    const RECT& r = m_rectSelection;
    const LONG sheetHeight = m_nSheetHeight > 0 ? m_nSheetHeight : 1;
    // Only the top-left corner decides between figures and "Out"; the rest of the rectangle may
    // reach beyond the page.
    if (r.left >= 0 && r.left <= m_rectPage.right && r.top >= 0 && r.top <= m_rectPage.bottom)
    {
        link->SetPaneText(ID_REP_INDICATOR_POSITION, FormatPosition(r.left, r.top % sheetHeight));
        // Both edges belong to the rectangle, hence the 1: from 10 to 105 is 96 units, one inch at
        // 96 pixels per inch.
        link->SetPaneText(ID_REP_INDICATOR_SIZE, FormatPosition(r.right - r.left + 1, r.bottom - r.top + 1));
        CString sheet;
        sheet.Format("%3d", static_cast<int>(r.top / sheetHeight + 1));
        link->SetPaneText(ID_REP_INDICATOR_SHEET, sheet);
        return;
    }
    link->SetPaneText(ID_REP_INDICATOR_POSITION, "Out");
    link->SetPaneText(ID_REP_INDICATOR_SIZE, "Out");
    link->SetPaneText(ID_REP_INDICATOR_SHEET, "Out");
}

void CKorvolibView::ShowLineEnds()
{
    LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    if (!link)
        return;
    const LONG sheetHeight = m_nSheetHeight > 0 ? m_nSheetHeight : 1;
    auto inside = [&](LONG x, LONG y) {
        return x >= 0 && x <= m_rectPage.right && y >= 0 && y <= m_rectPage.bottom;
    };
    // Both ends must lie on the page, edges included, or all three panes read "Out".
    if (inside(m_lineEnds[0], m_lineEnds[1]) && inside(m_lineEnds[2], m_lineEnds[3]))
    {
        link->SetPaneText(ID_REP_INDICATOR_POSITION,
                          FormatPosition(m_lineEnds[0], m_lineEnds[1] % sheetHeight));
        // For a line the size pane holds the second end, measured within that end's own sheet. The
        // sheet pane follows the first end only.
        link->SetPaneText(ID_REP_INDICATOR_SIZE, FormatPosition(m_lineEnds[2], m_lineEnds[3] % sheetHeight));
        CString sheet;
        sheet.Format("%3d", static_cast<int>(m_lineEnds[1] / sheetHeight + 1));
        link->SetPaneText(ID_REP_INDICATOR_SHEET, sheet);
        return;
    }
    link->SetPaneText(ID_REP_INDICATOR_POSITION, "Out");
    link->SetPaneText(ID_REP_INDICATOR_SIZE, "Out");
    link->SetPaneText(ID_REP_INDICATOR_SHEET, "Out");
}

POINT CKorvolibView::ClientToPage(POINT client) const
{
    const CPoint scroll = CScrollView::GetScrollPosition();
    // The reverse of the drawing's division: client 40, scrolled by 120, at 1:2 is page 320.
    // Results are multiples of the zoom, so at 1:5 the pointer moves in steps of 5 units.
    return POINT{(client.x + scroll.x) * m_nZoom, (client.y + scroll.y) * m_nZoom};
}

// ---- hit testing

BOOL CKorvolibView::HitTestItem(int x, int y, int excluded, BOOL select)
{
    // Cleared before the search, so a miss leaves the selection empty. Without select a miss
    // leaves m_nHitItem at its former value.
    if (select)
        m_selection.clear();
    if (!m_pItems)
        return FALSE;
    int found = -1;
    unsigned best = 0;
    for (std::size_t i = 0; i < m_pItems->size(); ++i)
    {
        // An excluded index of -1 matches no item, so all are tested.
        if (static_cast<int>(i) == excluded)
            continue;
        const CKisRect* item = (*m_pItems)[i];
        if (!item->HitTest(x, y))
            continue;
        // The smallest area wins whatever the stacking order, so a small item lying under or over
        // a large one can still be reached.
        const RECT* r = item->GetRect();
        unsigned area = 0;
        if (const auto* line = dynamic_cast<const CCara*>(item))
            // A line's area is its length by its width, so a thin line over a wide one wins.
            area = static_cast<unsigned>(std::abs(r->right - r->left) + std::abs(r->bottom - r->top)) *
                   std::max<unsigned>(line->m_width, 1u);
        else if (item->IsLine())
            area = static_cast<unsigned>(std::abs(r->right - r->left) + std::abs(r->bottom - r->top));
        else
            area = static_cast<unsigned>(r->right - r->left) * static_cast<unsigned>(r->bottom - r->top);
        // Of equal areas the item earlier in the array stays.
        if (found < 0 || area < best)
        {
            found = static_cast<int>(i);
            best = area;
        }
    }
    if (found < 0)
        return FALSE;
    if (select)
        m_selection.push_back(found);
    else
        m_nHitItem = found;
    return TRUE;
}

LRESULT CKorvolibView::OnHelpHitTest(WPARAM, LPARAM lParam)
{
    // The halves are signed: a coordinate of -5 arrives as 65531 and must go through short to
    // become negative again.
    const POINT client{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const POINT page = ClientToPage(client);
    return HitTestItem(page.x, page.y, -1, FALSE) ? kHelpItem : kHelpNoItem;
}

// ---- drawing

void CKorvolibView::OnDraw(CDC* dc)
{
    // Printing goes through OnPrint.
    if (dc->IsPrinting())
        return;
    CPen blue(PS_SOLID, 1, kBlue);
    CPen magenta(PS_SOLID, 1, kMagenta);
    CBrush white(kWhite);
    // The pens are local objects, so the old pen has to be back in the context on each way out
    // before they are destroyed.
    CPen* oldPen = dc->SelectObject(&blue);
    dc->SetROP2(R2_COPYPEN);
    if (IsRunMode())
    {
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(10, 10, m_strReportName);
        dc->SelectObject(oldPen);
        return;
    }
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    const LONG sheets = std::max<LONG>(m_nSheets, 1);
    // One sheet in client pixels: a page 3300 high with 3 sheets at 1:2 gives 1650 / 3 = 550. The
    // rectangle then moves down by its own height for each sheet.
    CRect sheet(0, 0, m_rectPage.right / zoom, (m_rectPage.bottom / zoom) / sheets);
    const LONG height = sheet.Height();
    for (LONG i = 0; i < sheets; ++i)
    {
        dc->FillRect(&sheet, &white);
        // Selected anew for each sheet, because the header and footer lines leave the magenta pen
        // in the context.
        dc->SelectObject(&blue);
        DrawRectFrame(dc, &sheet);
        dc->SelectObject(&magenta);
        const LONG header = sheet.top + m_nHeaderHeight / zoom;
        dc->MoveTo(1, header);
        dc->LineTo(sheet.right, header);
        // The footer is measured up from the sheet's lower edge, the header down from its upper
        // one.
        const LONG footer = sheet.top + height - m_nFooterHeight / zoom;
        dc->MoveTo(1, footer);
        dc->LineTo(sheet.right, footer);
        sheet.OffsetRect(0, height);
    }
    if (m_pItems)
    {
        // Only what meets the area painted now is drawn: a change repaints the rectangles it
        // touched, and laying out a field's text costs far more than the test.
        RECT clip{};
        // If the clip box cannot be had, the result is ERROR and every item is drawn.
        const int clipKind = dc->GetClipBox(&clip);
        for (CKisRect* item : *m_pItems)
        {
            RECT reach{};
            if (clipKind != ERROR && PaintedReach(*item, zoom, reach))
            {
                // Right and bottom edges are exclusive in a clip box, so an item that merely
                // touches it is skipped.
                if (reach.right <= clip.left || reach.left >= clip.right || reach.bottom <= clip.top ||
                    reach.top >= clip.bottom)
                    continue;
                // The box of a region in several pieces also spans the gaps between them; this
                // asks whether the item meets one of the pieces.
                if (clipKind == COMPLEXREGION && !dc->RectVisible(&reach))
                    continue;
            }
            // Array order is stacking order: later items paint over earlier ones.
            item->Draw(dc, this, static_cast<int>(zoom));
        }
    }
    // The feedback inverts the pixels it finds, so it must come after all the items, or they would
    // paint over it.
    DrawFeedback(dc);
    dc->SelectObject(oldPen);
}

void CKorvolibView::DrawFeedback(CDC* dc)
{
    if (!m_pFeedbackPen)
        return;
    const LONG zoom = std::max<LONG>(m_nZoom, 1);
    switch (m_nMode)
    {
    case 2:
    case 3:
    case 4:
        DrawSelectionFrame(dc);
        break;
    case 5:
    case 6:
    case 7:
        DrawLineSelection(dc);
        break;
    case 11: {
        // The two segments of the horizontal/vertical tool.
        CPen* oldPen = dc->SelectObject(m_pFeedbackPen);
        // R2_NOT inverts the pixels and ignores the pen's colour, so drawing the same lines again
        // removes them.
        const int oldRop = dc->SetROP2(R2_NOT);
        // From (10, 10) to (50, 80) the corner is (50, 10) when the horizontal segment comes
        // first, otherwise (10, 80).
        const POINT corner =
            m_bToolHorz ? POINT{m_toolEnd.x, m_toolStart.y} : POINT{m_toolStart.x, m_toolEnd.y};
        dc->MoveTo(m_toolStart.x / zoom, m_toolStart.y / zoom);
        // LineTo leaves out its end point, so the corner is inverted once, by the second segment.
        // Inverted twice it would vanish.
        dc->LineTo(corner.x / zoom, corner.y / zoom);
        dc->LineTo(m_toolEnd.x / zoom, m_toolEnd.y / zoom);
        dc->SetROP2(oldRop);
        dc->SelectObject(oldPen);
        break;
    }
    case 16: {
        CPen* oldPen = dc->SelectObject(m_pFeedbackPen);
        const int oldRop = dc->SetROP2(R2_NOT);
        dc->MoveTo(m_toolStart.x / zoom, m_toolStart.y / zoom);
        dc->LineTo(m_toolEnd.x / zoom, m_toolEnd.y / zoom);
        dc->SetROP2(oldRop);
        dc->SelectObject(oldPen);
        break;
    }
    case 22:
        // A band started on a fixed item keeps that item's feedback beside the band.
        if (m_selection.size() == 1)
        {
            // Mode 22 does not tell what was selected before the band, so the flag chooses between
            // the line's feedback and the frame.
            if (m_bLineSelected)
                DrawLineSelection(dc);
            else
                DrawSelectionFrame(dc);
        }
        DrawRubberBand(dc);
        break;
    case 23:
    case 24:
    case 25:
        // Each call inverts, so erasing a group's feedback takes the same frames and the same
        // selection rectangle as drawing it did.
        DrawGroupFrames(dc);
        DrawSelectionFrame(dc);
        break;
    default:
        break;
    }
}
