// The print preview: starting it (CView::DoPrintPreview), the frame's preview mode, the preview
// view with its pages and tool bar commands, and its end (CView::OnEndPrintPreview). A page is
// drawn by the print view's OnPrint into a page context whose device is the printer's page
// (the printer's resolution and GetDeviceCaps answers) painted, as vector output, into an image
// of the page's size on the screen.
#include "platform/ui/PreviewView.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/DC.h"
#include "platform/ui/DialogBar.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/qt/DeviceContext.h"

#include <QImage>

#include <algorithm>
#include <cstdio>

// Replaces a frame's main pane with a view that shows another view's printed pages as images.
// DoPrintPreview puts the frame into preview mode, creates the tool bar and the preview view, and
// SetPrintView then runs the print view's prepare and begin steps. Each OnDraw has the print view
// print the shown pages again into images sized by GetPageRect, so page, zoom and size changes
// just alter a few members and invalidate. Closing runs the other way: the bar goes, the print
// view ends printing, the frame gets its parts back, and the preview's window is destroyed last.
IMPLEMENT_DYNCREATE(CPreviewView, CScrollView)

BEGIN_MESSAGE_MAP(CPreviewView, CScrollView)
ON_WM_SIZE()
ON_COMMAND(AFX_ID_PREVIEW_CLOSE, OnPreviewClose)
ON_COMMAND(AFX_ID_PREVIEW_PRINT, OnPreviewPrint)
ON_COMMAND(AFX_ID_PREVIEW_NEXT, OnNextPage)
ON_COMMAND(AFX_ID_PREVIEW_PREV, OnPrevPage)
ON_COMMAND(AFX_ID_PREVIEW_NUMPAGE, OnNumPageChange)
ON_COMMAND(AFX_ID_PREVIEW_ZOOMIN, OnZoomIn)
ON_COMMAND(AFX_ID_PREVIEW_ZOOMOUT, OnZoomOut)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NEXT, OnUpdateNextPage)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_PREV, OnUpdatePrevPage)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_NUMPAGE, OnUpdateNumPageChange)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMIN, OnUpdateZoomIn)
ON_UPDATE_COMMAND_UI(AFX_ID_PREVIEW_ZOOMOUT, OnUpdateZoomOut)
END_MESSAGE_MAP()

using namespace korvo::ui;

namespace
{
// Space around the pages and between two of them, pixels.
constexpr int kMargin = 8;
constexpr int kShadow = 3;
constexpr COLORREF kShadowColour = RGB(0, 0, 0);

// A printer's page drawn into an image of its size on the screen.
class PreviewPageContext final : public DeviceContext
{
public:
    // The image is at least 1 by 1, because a painter cannot begin on an empty one. The scale lets
    // the print view draw in printer units: a page 4000 units wide on an image 400 pixels wide
    // gives 0.1, so unit 2000 lands on pixel 200.
    PreviewPageContext(std::shared_ptr<DeviceContext> printer, QSize printerSize, QSize screenSize)
        : m_printer(std::move(printer)), m_printerSize(printerSize),
          m_image(screenSize.expandedTo(QSize(1, 1)), QImage::Format_ARGB32)
    {
        m_image.fill(Qt::white);
        if (m_painter.begin(&m_image) && printerSize.width() > 0 && printerSize.height() > 0)
            m_painter.scale(static_cast<double>(m_image.width()) / printerSize.width(),
                            static_cast<double>(m_image.height()) / printerSize.height());
    }
    ~PreviewPageContext() override { Finish(); }

    // The image is not handed out here: its pixels are screen pixels, while Area() and the painter
    // work in printer units.
    QImage* Image() override { return nullptr; }
    QPaintDevice* PaintDevice() override { return &m_image; }
    QRect Area() override { return QRect(QPoint(0, 0), m_printerSize); }
    bool IsMemory() const override { return false; }
    bool IsPrinting() const override { return true; }
    // Answers come from the real printer, so printing code that asks for resolution or page size
    // lays the page out as it would on paper.
    bool DeviceCaps(int index, int& value) const override
    {
        return m_printer && m_printer->DeviceCaps(index, value);
    }

    // Lends the one painter that lives as long as the page. The clip is in printer units, since
    // the painter's scale applies to it as well, and it narrows the clip already set. Once Finish
    // has run the painter is inactive and nothing more can be drawn.
    PaintLease BeginPaint(const QRegion& clip) override
    {
        if (!m_painter.isActive() || clip.isEmpty())
            return PaintLease();
        PaintLease lease(&m_painter);
        lease->setRenderHint(QPainter::Antialiasing, false);
        lease->setClipRegion(clip, Qt::IntersectClip);
        return lease;
    }

    // Ends painting before the image is read. Calling it again is harmless, as the destructor
    // does; the returned reference lives no longer than this context.
    const QImage& Finish()
    {
        if (m_painter.isActive())
            m_painter.end();
        return m_image;
    }

private:
    std::shared_ptr<DeviceContext> m_printer;
    QSize m_printerSize;
    QImage m_image;
    // Declared after the image it paints on, so it is also destroyed before it.
    QPainter m_painter;
};

// Draws an image at a rectangle of a device context (its logical units).
void DrawImage(CDC* dc, const CRect& rect, const QImage& image)
{
    // With four bytes a pixel every row already ends on the four-byte boundary a DIB requires, so
    // the bits can be passed on as they are.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = pixels.width();
    info.bmiHeader.biHeight = -pixels.height(); // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::StretchDIBits(dc->GetSafeHdc(), rect.left, rect.top, rect.Width(), rect.Height(), 0, 0, pixels.width(),
                    pixels.height(), pixels.constBits(), &info, DIB_RGB_COLORS, SRCCOPY);
}
} // namespace

// ---- The frame's preview mode ----

void CFrameWnd::OnSetPreviewMode(BOOL preview, CPrintPreviewState* state)
{
    // A null state makes this call do nothing, so callers may pass on a preview state that was
    // never set.
    if (!state || !m_hWnd)
        return;
    if (preview)
    {
        state->hMenu = ::GetMenu(m_hWnd);
        if (state->hMenu)
            ::SetMenu(m_hWnd, nullptr);
        // Without the table the frame's shortcut keys are off while the preview is open.
        state->hAccelTable = m_hAccelTable;
        m_hAccelTable = nullptr;
        // The user cannot use the bars meanwhile; the status bar stays for the page description.
        state->hiddenBars.clear();
        // Walks a copy, so that a change to the frame's list while a bar is being hidden cannot
        // upset the loop.
        for (CControlBar* bar : std::vector<CControlBar*>(m_listControlBars))
        {
            // Bars that are already hidden are skipped and not recorded, so leaving the preview
            // does not show a bar the user had switched off.
            if (dynamic_cast<CDockBar*>(bar) || !bar->m_hWnd ||
                static_cast<UINT>(bar->GetDlgCtrlID()) == AFX_IDW_STATUS_BAR || !bar->IsWindowVisible())
                continue;
            state->hiddenBars.push_back(bar);
            ShowControlBar(bar, FALSE, FALSE);
        }
        // The preview takes the main pane's place.
        if (HWND pane = ::GetDlgItem(m_hWnd, static_cast<int>(state->nIDMainPane)))
        {
            ::ShowWindow(pane, SW_HIDE);
            ::SetWindowLong(pane, GWL_ID, AFX_IDW_PANE_SAVE);
        }
    }
    else
    {
        // The main pane is found by the id it was parked under, and gets its own id back before it
        // is shown.
        if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_SAVE))
        {
            ::SetWindowLong(pane, GWL_ID, static_cast<LONG>(state->nIDMainPane));
            ::ShowWindow(pane, SW_SHOW);
        }
        if (state->hMenu)
            ::SetMenu(m_hWnd, state->hMenu);
        if (state->hAccelTable)
            m_hAccelTable = state->hAccelTable;
        for (CControlBar* bar : state->hiddenBars)
        {
            // A bar may have gone while the preview was open. The saved pointer is just compared
            // with the frame's list and is not followed unless it is found there.
            if (std::find(m_listControlBars.begin(), m_listControlBars.end(), bar) != m_listControlBars.end())
                ShowControlBar(bar, TRUE, FALSE);
        }
        state->hiddenBars.clear();
    }
    RecalcLayout();
}

// ---- Starting and ending a preview ----

BOOL CView::DoPrintPreview(UINT toolBarId, CView* printView, CRuntimeClass* previewClass,
                           CPrintPreviewState* state)
{
    // On FALSE the state still belongs to the caller. On TRUE the preview view has taken it over
    // and deletes it in its destructor, even when the print view refused.
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!frame || !printView || !state || !previewClass ||
        !previewClass->IsDerivedFrom(RUNTIME_CLASS(CPreviewView)))
        return FALSE;
    auto* view = static_cast<CPreviewView*>(previewClass->CreateObject());
    if (!view)
        return FALSE;
    // Comes before the view is created, because it hides the old main pane and moves it to another
    // id, which leaves the pane's place to the preview.
    frame->OnSetPreviewMode(TRUE, state);
    auto* bar = new CDialogBar;
    if (!bar->Create(frame, toolBarId, CBRS_TOP, AFX_IDW_PREVIEW_BAR))
    {
        delete bar;
        frame->OnSetPreviewMode(FALSE, state);
        delete view;
        return FALSE;
    }
    // Set after Create has succeeded: until then a failed bar is deleted by hand, from here on
    // destroying its window deletes it.
    bar->m_bAutoDelete = TRUE;
    // Not a view of the document: the document's own views stay what they were.
    CCreateContext context;
    context.m_pLastView = printView;
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), frame,
                      AFX_IDW_PANE_FIRST, &context))
    {
        bar->DestroyWindow();
        frame->OnSetPreviewMode(FALSE, state);
        // A view whose window was never made is not deleted by its window.
        if (!view->m_hWnd)
            delete view;
        return FALSE;
    }
    view->m_pToolBar = bar;
    view->m_pPreviewState = state;
    frame->RecalcLayout();
    // Must be read before the preview becomes active, and before SetPrintView, because closing
    // after a refusal already needs it.
    state->pViewActiveOld = frame->GetActiveView();
    // By now the window exists and owns the state, so a refusal is undone through the normal
    // close, which destroys the view. It must not be touched afterwards.
    if (!view->SetPrintView(printView))
    {
        view->OnPreviewClose();
        return TRUE;
    }
    frame->SetActiveView(view);
    view->OnInitialUpdate();
    return TRUE;
}

// The frame is restored while the view still exists, since the state read here is deleted with it.
// Destroying the window therefore comes last.
void CView::OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT, CPreviewView* view)
{
    OnEndPrinting(dc, info);
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (view && frame)
    {
        frame->OnSetPreviewMode(FALSE, view->m_pPreviewState);
        CView* old = view->m_pPreviewState ? view->m_pPreviewState->pViewActiveOld : nullptr;
        frame->SetActiveView(old, FALSE);
        frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
    }
    if (view && view->m_hWnd)
        view->DestroyWindow();
}

// ---- The preview view ----

CPreviewView::CPreviewView() = default;

CPreviewView::~CPreviewView()
{
    if (m_pPrinterDC)
    {
        // Detaching keeps the CDC's destructor from deleting the printer handle, which came from
        // the print information.
        m_pPrinterDC->Detach();
        delete m_pPrinterDC;
    }
    delete m_pPreviewInfo;
    delete m_pPreviewState;
}

BOOL CPreviewView::SetPrintView(CView* printView)
{
    m_pPrintView = printView;
    delete m_pPreviewInfo;
    m_pPreviewInfo = new CPrintInfo;
    m_pPreviewInfo->m_bPreview = TRUE;
    if (!printView || !printView->OnPreparePrinting(m_pPreviewInfo))
        return FALSE;
    // OnPreparePrinting may have left a printer context in the dialog data; one is created if it
    // has not.
    HDC printer = m_pPreviewInfo->m_pPD->m_pd.hDC;
    if (!printer)
        printer = m_pPreviewInfo->m_pPD->CreatePrinterDC();
    if (!printer)
        return FALSE;
    m_pPrinterDC = new CDC;
    if (!m_pPrinterDC->Attach(printer))
        return FALSE;
    // A request for 0 pages gives 1 and a request for 5 gives 2, the most the layout can place.
    m_nPages = std::clamp<UINT>(m_pPreviewInfo->m_nNumPreviewPages, 1, 2);
    m_nCurrentPage = std::max<UINT>(m_pPreviewInfo->GetMinPage(), 1);
    printView->OnBeginPrinting(m_pPrinterDC, m_pPreviewInfo);
    UpdateScrollSizes();
    ShowPageDescription();
    return TRUE;
}

void CPreviewView::OnInitialUpdate()
{
    UpdateScrollSizes();
    Invalidate(TRUE);
}

BOOL CPreviewView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    return CScrollView::OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

// Gives 0 by 0 until a printer is attached; GetPageRect and OnDraw take that as nothing to show.
CSize CPreviewView::PrinterPageSize() const
{
    if (!m_pPrinterDC || !m_pPrinterDC->m_hDC)
        return CSize(0, 0);
    return CSize(m_pPrinterDC->GetDeviceCaps(HORZRES), m_pPrinterDC->GetDeviceCaps(VERTRES));
}

// Fits pages into the client area by the tighter of width and height. With a client of 1016 by
// 616, a printer page of 4000 by 6000 and two pages, each may be 496 by 600, so the scale is
// min(0.124, 0.1) = 0.1 and a page is 400 by 600. Both with the gap take 808, so slot 0 starts at
// 104 and slot 1 at 512.
CRect CPreviewView::GetPageRect(int slot) const
{
    const CSize printer = PrinterPageSize();
    if (slot < 0 || static_cast<UINT>(slot) >= (m_nZoomState ? 1u : m_nPages) || printer.cx <= 0 ||
        printer.cy <= 0 || !m_hWnd)
        return CRect(0, 0, 0, 0);
    CRect client;
    GetClientRect(&client);
    const int pages = static_cast<int>(m_nPages);
    const double availableWidth = std::max(1, (client.Width() - 2 * kMargin - (pages - 1) * kMargin) / pages);
    const double availableHeight = std::max(1, client.Height() - 2 * kMargin);
    double scale = std::min(availableWidth / printer.cx, availableHeight / printer.cy);
    if (m_nZoomState > 0)
    {
        // Zooming starts from the size one page alone would have, since m_nPages may still be 2.
        // In the example above, zoom 1 gives 0.1 * 2, a page of 800 by 1200.
        const double oneWidth = std::max(1, client.Width() - 2 * kMargin);
        scale =
            std::min(oneWidth / printer.cx, availableHeight / printer.cy) * (m_nZoomState == 1 ? 2.0 : 4.0);
    }
    const int width = std::max(1, static_cast<int>(printer.cx * scale));
    const int height = std::max(1, static_cast<int>(printer.cy * scale));
    const int shown = m_nZoomState ? 1 : pages;
    const int allWidth = shown * width + (shown - 1) * kMargin;
    // A page larger than the window starts at the margin; centring it would give a negative
    // position that scrolling cannot reach.
    const int left = std::max(kMargin, (client.Width() - allWidth) / 2);
    const int top = std::max(kMargin, (client.Height() - height) / 2);
    return CRect(left + slot * (width + kMargin), top, left + slot * (width + kMargin) + width, top + height);
}

void CPreviewView::UpdateScrollSizes()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    CSize total(std::max(1, client.Width()), std::max(1, client.Height()));
    if (m_nZoomState > 0)
    {
        // The zoomed page of 800 by 1200 lies at 108, 8, so the scroll area becomes 916 by 1216,
        // with a margin after the page.
        const CRect page = GetPageRect(0);
        total = CSize(page.right + kMargin, page.bottom + kMargin);
    }
    SetScrollSizes(MM_TEXT, total);
}

void CPreviewView::OnSize(UINT type, int cx, int cy)
{
    CScrollView::OnSize(type, cx, cy);
    if (m_nZoomState > 0)
        UpdateScrollSizes();
    // Page sizes follow from the client area, so a resize makes the whole view stale, not just the
    // strip uncovered.
    Invalidate(TRUE);
}

void CPreviewView::OnDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    // The background is filled in scrolled coordinates: a window 616 high scrolled down by 300
    // covers 300 to 916, and is then stretched to the total height if that is larger.
    client.OffsetRect(scroll.x, scroll.y);
    CSize total = GetTotalSize();
    client.right = std::max<LONG>(client.right, total.cx);
    client.bottom = std::max<LONG>(client.bottom, total.cy);
    dc->FillSolidRect(&client, ::GetSysColor(COLOR_APPWORKSPACE));
    const CSize printer = PrinterPageSize();
    if (!m_pPrintView || !m_pPreviewInfo || printer.cx <= 0 || printer.cy <= 0)
        return;
    auto printerContext = FindDeviceContext(m_pPrinterDC->m_hDC);
    const UINT shown = m_nZoomState ? 1 : m_nPages;
    for (UINT slot = 0; slot < shown; ++slot)
    {
        const UINT page = m_nCurrentPage + slot;
        // With two pages shown and the last page in slot 0, slot 1 stays empty.
        if (page > m_pPreviewInfo->GetMaxPage())
            break;
        const CRect rect = GetPageRect(static_cast<int>(slot));
        CRect shadow = rect;
        shadow.OffsetRect(kShadow, kShadow);
        // Drawn before the page, which covers all of it but a strip at the right and bottom.
        dc->FillSolidRect(&shadow, kShadowColour);
        auto context = std::make_shared<PreviewPageContext>(printerContext, QSize(printer.cx, printer.cy),
                                                            QSize(rect.Width(), rect.Height()));
        CDC pageDC;
        if (!pageDC.Attach(RegisterDeviceContext(context)))
            continue;
        m_pPrintView->OnPrepareDC(&pageDC, m_pPreviewInfo);
        m_pPreviewInfo->m_nCurPage = page;
        // The whole page in device units, turned into the logical units of the mapping mode.
        // OnPrepareDC must have run by then, as it may set that mode.
        m_pPreviewInfo->m_rectDraw.SetRect(0, 0, printer.cx, printer.cy);
        pageDC.DPtoLP(&m_pPreviewInfo->m_rectDraw);
        m_pPrintView->OnPrint(&pageDC, m_pPreviewInfo);
        // Finish ends the painter, so this has to follow OnPrint.
        DrawImage(dc, rect, context->Finish());
        pageDC.DeleteDC();
        CBrush frame(RGB(0, 0, 0));
        dc->FrameRect(&rect, &frame);
    }
}

void CPreviewView::ShowPageDescription()
{
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!frame || !m_pPreviewInfo)
        return;
    // "one page\ntwo pages\n": the part for the pages shown.
    CString description = m_pPreviewInfo->m_strPageDesc;
    const int newline = description.Find('\n');
    const UINT shown = m_nZoomState ? 1 : m_nPages;
    // Stops at the last page: at page 3 of 3 with two shown, last is 3 and the one-page text is
    // used.
    const UINT last = std::min(m_nCurrentPage + shown - 1, m_pPreviewInfo->GetMaxPage());
    CString part = newline < 0 ? description : description.Left(newline);
    if (shown > 1 && newline >= 0 && last > m_nCurrentPage)
    {
        part = description.Mid(newline + 1);
        const int end = part.Find('\n');
        if (end >= 0)
            part = part.Left(end);
    }
    CString text;
    // The description itself is the format string and gets two unsigned numbers, first and last
    // page. "Page %u" uses just the first, "Pages %u-%u" both.
    if (!part.IsEmpty())
        text.Format(part, m_nCurrentPage, last);
    frame->SetMessageText(text);
}

// ---- Commands ----

void CPreviewView::OnPreviewClose()
{
    if (m_pToolBar)
    {
        CDialogBar* bar = m_pToolBar;
        // Cleared first, because the bar deletes itself with its window and a second close must
        // not reach it.
        m_pToolBar = nullptr;
        if (bar->m_hWnd)
            bar->DestroyWindow();
    }
    if (m_pPrintView)
    {
        // The print view ends printing and the preview; this object goes with its window.
        m_pPrintView->OnEndPrintPreview(m_pPrinterDC, m_pPreviewInfo, CPoint(0, 0), this);
        // The view may already be deleted here, so no member may be used after the call.
        return;
    }
    // Reached when there is no print view to end the preview; the frame is restored here in the
    // same order.
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
    {
        frame->OnSetPreviewMode(FALSE, m_pPreviewState);
        frame->SetActiveView(m_pPreviewState ? m_pPreviewState->pViewActiveOld : nullptr, FALSE);
    }
    DestroyWindow();
}

void CPreviewView::OnPreviewPrint()
{
    // Copied to a local because closing can delete this object. The print command is sent once the
    // frame has its own view back.
    CView* view = m_pPrintView;
    OnPreviewClose();
    if (view && view->m_hWnd)
        view->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
}

// Moves by one page even when two are shown, so pages 1 and 2 are followed by 2 and 3.
void CPreviewView::OnNextPage()
{
    if (m_pPreviewInfo && m_nCurrentPage < m_pPreviewInfo->GetMaxPage())
    {
        ++m_nCurrentPage;
        ShowPageDescription();
        Invalidate(TRUE);
    }
}

void CPreviewView::OnPrevPage()
{
    if (m_pPreviewInfo && m_nCurrentPage > m_pPreviewInfo->GetMinPage())
    {
        --m_nCurrentPage;
        ShowPageDescription();
        Invalidate(TRUE);
    }
}

void CPreviewView::OnNumPageChange()
{
    m_nPages = m_nPages == 1 ? 2 : 1;
    // Zoomed display has room for one page, so changing the count goes back to fitting the window.
    m_nZoomState = 0;
    UpdateScrollSizes();
    ShowPageDescription();
    Invalidate(TRUE);
}

void CPreviewView::OnZoomIn()
{
    // Stops at 2, as GetPageRect has enlargements for zoom 1 and 2. m_nPages is left alone, so
    // zooming back to 0 shows two pages again if two were shown before.
    if (m_nZoomState < 2)
    {
        ++m_nZoomState;
        UpdateScrollSizes();
        ShowPageDescription();
        Invalidate(TRUE);
    }
}

void CPreviewView::OnZoomOut()
{
    if (m_nZoomState > 0)
    {
        --m_nZoomState;
        UpdateScrollSizes();
        ShowPageDescription();
        Invalidate(TRUE);
    }
}

void CPreviewView::OnUpdateNextPage(CCmdUI* cmdUI)
{
    const UINT shown = m_nZoomState ? 1 : m_nPages;
    // Compares the last page shown, not the first: with 5 pages and two shown from page 4, 4 + 2 -
    // 1 is 5 and the button is disabled.
    cmdUI->Enable(m_pPreviewInfo && m_nCurrentPage + shown - 1 < m_pPreviewInfo->GetMaxPage());
}

void CPreviewView::OnUpdatePrevPage(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_pPreviewInfo && m_nCurrentPage > m_pPreviewInfo->GetMinPage());
}

void CPreviewView::OnUpdateNumPageChange(CCmdUI* cmdUI)
{
    CString text;
    // The button names what a click would switch to, not the present state. If the string cannot
    // be loaded the old text stays.
    text.LoadString(m_nPages == 1 ? AFX_IDS_TWOPAGE : AFX_IDS_ONEPAGE);
    if (!text.IsEmpty())
        cmdUI->SetText(text);
    cmdUI->Enable(m_pPreviewInfo && m_pPreviewInfo->GetMaxPage() > m_pPreviewInfo->GetMinPage() &&
                  m_nZoomState == 0);
}

void CPreviewView::OnUpdateZoomIn(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_nZoomState < 2);
}

void CPreviewView::OnUpdateZoomOut(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_nZoomState > 0);
}
