// The page view: creation and destruction with the page binding, coordinates, zoom and its
// commands, scrolling and sizing, the tool-mode commands, stopping blinking objects, context
// help and the two timers.
#include "korvo/screens/KorvolibView.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/screens/KorvoMDIChildWnd.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/screens/SetZoomDialog.h"
#include "korvo/util/ComplexWindowPos.h"
#include "korvo/util/PenBrushCache.h"
#include "lang/Resource.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/Document.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cmath>
#include <memory>

IMPLEMENT_DYNCREATE_EXPLICIT(CKorvolibView, CScrollView)

BEGIN_MESSAGE_MAP(CKorvolibView, CScrollView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_MBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_COMMAND(kInPlaceApply, OnInPlaceApply)
ON_COMMAND(kInPlaceNext, OnInPlaceNext)
ON_COMMAND(kInPlacePrevious, OnInPlacePrevious)
ON_COMMAND(kInPlaceCancel, OnInPlaceCancel)
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
ON_COMMAND(ID_TOOL_STACKING_ORDER, OnToolSwap)
ON_UPDATE_COMMAND_UI(ID_TOOL_STACKING_ORDER, OnUpdateToolSwap)
ON_COMMAND(ID_TOOL_LINE, OnToolLine)
ON_UPDATE_COMMAND_UI(ID_TOOL_LINE, OnUpdateToolLine)
ON_COMMAND(ID_TOOL_ELBOW_LINE, OnToolElbow)
ON_UPDATE_COMMAND_UI(ID_TOOL_ELBOW_LINE, OnUpdateToolElbow)
ON_COMMAND(ID_TOOL_SELECT, OnToolSelect)
ON_UPDATE_COMMAND_UI(ID_TOOL_SELECT, OnUpdateToolSelect)
ON_COMMAND(ID_STOP_BLINKING, OnStopBlinking)
ON_UPDATE_COMMAND_UI(ID_STOP_BLINKING, OnUpdateStopBlinking)
ON_COMMAND(ID_ZOOM_DIALOG, OnZoomDialog)
ON_UPDATE_COMMAND_UI(ID_ZOOM_DIALOG, OnUpdateZoomDialog)
ON_COMMAND(ID_ZOOM_IN, OnZoomIn)
ON_UPDATE_COMMAND_UI(ID_ZOOM_IN, OnUpdateZoomIn)
ON_COMMAND(ID_ZOOM_OUT, OnZoomOut)
ON_UPDATE_COMMAND_UI(ID_ZOOM_OUT, OnUpdateZoomOut)
ON_COMMAND(ID_ZOOM_TOOL, OnZoomTool)
ON_UPDATE_COMMAND_UI(ID_ZOOM_TOOL, OnUpdateZoomTool)
ON_COMMAND(ID_ZOOM_FIT, OnZoomFit)
ON_UPDATE_COMMAND_UI(ID_ZOOM_FIT, OnUpdateZoomFit)
ON_COMMAND(ID_RECALC_VISIBLE_PARTS, OnRecalcVisibleParts)
ON_WM_ERASEBKGND()
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateEditUndo)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCopyCut)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCopyCut)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
ON_COMMAND(ID_SELECT_ALL_ITEMS, OnSelectAll)
ON_UPDATE_COMMAND_UI(ID_SELECT_ALL_ITEMS, OnUpdateSelectAll)
ON_COMMAND(ID_END_SELECTION, OnEndSelection)
ON_UPDATE_COMMAND_UI(ID_END_SELECTION, OnUpdateEndSelection)
ON_COMMAND(ID_ITEMS_FIX, OnFixItems)
ON_UPDATE_COMMAND_UI(ID_ITEMS_FIX, OnUpdateFixItems)
ON_COMMAND(ID_ITEMS_UNFIX, OnUnfixItems)
ON_UPDATE_COMMAND_UI(ID_ITEMS_UNFIX, OnUpdateUnfixItems)
ON_COMMAND_RANGE(ID_ALIGN_LEFT, ID_ALIGN_CENTRES_VERT_LINE, OnAlignCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_ALIGN_LEFT, ID_ALIGN_CENTRES_VERT_LINE, OnUpdateAlign)
ON_COMMAND_RANGE(ID_SPACE_ACROSS, ID_SPACE_DOWN, OnDistributeCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_SPACE_ACROSS, ID_SPACE_DOWN, OnUpdateDistribute)
ON_COMMAND_RANGE(ID_CENTRE_VERT, ID_CENTRE_HORZ, OnCentreCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_CENTRE_VERT, ID_CENTRE_HORZ, OnUpdateCentreInPage)
ON_COMMAND_RANGE(ID_SAME_WIDTH, ID_SAME_SIZE, OnSameSizeCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_SAME_WIDTH, ID_SAME_SIZE, OnUpdateSameSize)
END_MESSAGE_MAP()

namespace
{
// Bit 3 of a page's mode byte: objects of the page blink.
constexpr BYTE kPageBlinks = 0x08;

bool IsUsableZoom(float factor)
{
    return std::isfinite(factor) && factor > 0.0f;
}

// The factor that fits a page into a client area, or `current` when there is none to fit.
float FitFactor(SIZE client, SIZE page, float current)
{
    if (page.cx <= 0 || page.cy <= 0)
        return current;
    const double factor =
        std::min(static_cast<double>(client.cx) / page.cx, static_cast<double>(client.cy) / page.cy);
    const auto result = static_cast<float>(factor);
    return IsUsableZoom(result) ? result : current;
}

int Truncate(double value)
{
    // Beyond the 32-bit range a coordinate means nothing; keep the conversion defined.
    return static_cast<int>(std::clamp(value, -2147483648.0, 2147483647.0));
}
} // namespace

CKorvolibView::CKorvolibView()
{
    m_pDoc = GetCurrentPageViewDocument();
    if (m_pDoc)
        m_bMdiWindow = m_pDoc->m_bNextWindowMdi;
    m_selItems.SetSize(0, 10);
    m_selObjects.SetSize(0, 10);
}

CKorvolibView::~CKorvolibView()
{
    delete m_pPen;
}

BOOL CKorvolibView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CScrollView::PreCreateWindow(cs))
        return FALSE;
    cs.lpszClass = "MyView";
    return TRUE;
}

int CKorvolibView::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CScrollView::OnCreate(createStruct) == -1)
        return -1;
    if (!m_pDoc)
        m_pDoc = dynamic_cast<CPageViewDocument*>(GetDocument());
    CObArray* pages = m_pDoc ? m_pDoc->GetOpenPages() : nullptr;
    if (!pages)
        return -1;
    m_nPage = m_pDoc->m_nPageToOpen;
    // Whoever opens a window names an open page; anything else leaves the view without one.
    if (m_nPage >= pages->GetSize())
        return -1;
    m_pPage = static_cast<COnePage*>(pages->GetAt(m_nPage));
    if (!m_pPage)
        return -1;
    m_strPageName = m_pPage->m_strName;
    m_pItems = m_pPage->m_pItems;
    m_rcPage = m_pPage->m_rcPage;
    m_szPage = CSize(m_rcPage.right - m_rcPage.left, m_rcPage.bottom - m_rcPage.top);

    m_bZoom = FALSE;
    m_bZoomFit = FALSE;
    m_bZoomOption = TRUE;
    m_fZoom = 1.0f;
    UpdateZoom(nullptr, 0.0f);

    m_nOperState = 0;
    m_pPen = new CSharePen(PS_SOLID, 1, RGB(0, 0, 0));
    m_bInPlaceEdit = FALSE;
    m_nMode = GetMainFrameState().IsRunning() ? kModeRun : kModeIdle;
    m_bButtonDown = FALSE;
    m_bKeyMoving = FALSE;

    if (m_bMdiWindow)
    {
        m_pDoc->AttachPageView(m_pPage, this);
        if (auto* frame = dynamic_cast<CKorvoMDIChildWnd*>(GetParentFrame()))
            frame->m_pView = this;
    }
    else
    {
        m_pPage->m_pView = this;
    }
    m_selItems.SetSize(0, 10);
    m_selObjects.SetSize(0, 10);
    return 0;
}

void CKorvolibView::OnDestroy()
{
    AbandonOperatorInput();
    AbandonEditDrag();
    CFrameWnd* frame = GetParentFrame();
    if (m_bMdiWindow)
    {
        CSeam<PageViewFrameLink>::Get()->SetPageWindowMaximised(frame && frame->IsZoomed());
        if (m_bOwnsPage && m_pDoc && m_pPage)
            m_pDoc->DetachPageView(this, m_pPage);
        // The frame outlives its view by a little and must not reach it meanwhile.
        if (auto* mdiFrame = dynamic_cast<CKorvoMDIChildWnd*>(frame); mdiFrame && mdiFrame->m_pView == this)
            mdiFrame->m_pView = nullptr;
    }
    else if (m_bOwnsPage && m_pDoc && m_pPage)
    {
        m_pDoc->RemovePage(m_pPage);
    }
    else if (m_pPage && m_pPage->m_pView == this)
    {
        m_pPage->m_pView = nullptr;
    }
    m_pPage = nullptr;
    m_pItems = nullptr;
    delete m_pPen;
    m_pPen = nullptr;
    m_undo.Clear();
    KillTimer(kAutoRepeatTimer);
    KillTimer(kSearchMarkTimer);
    CScrollView::OnDestroy();
}

void CKorvolibView::RebindPage(BOOL refetch)
{
    if (refetch && m_pDoc)
    {
        CObArray* pages = m_pDoc->GetOpenPages();
        if (!pages || m_nPage >= pages->GetSize())
            return;
        auto* page = static_cast<COnePage*>(pages->GetAt(m_nPage));
        // Another page object (an edited copy of the page list) has items of its own.
        if (page != m_pPage)
            EmptyUndoList();
        m_pPage = page;
    }
    if (!m_pPage)
        return;
    m_strPageName = m_pPage->m_strName;
    m_pItems = m_pPage->m_pItems;
    m_rcPage = m_pPage->m_rcPage;
    m_szPage = CSize(m_rcPage.right - m_rcPage.left, m_rcPage.bottom - m_rcPage.top);
    UpdateZoom(nullptr, 0.0f);
    if (m_bZoom && m_bZoomFit)
        Invalidate(TRUE);
}

void CKorvolibView::RebindToNewPages()
{
    // The records name items of the pages that went.
    EmptyUndoList();
    m_selItems.RemoveAll();
    m_selObjects.RemoveAll();
    m_redrawItems.RemoveAll();
    m_nHoverItem = -1;
    if (m_nMode != kModeRun)
        m_nMode = kModeIdle;
    CObArray* pages = m_pDoc ? m_pDoc->GetOpenPages() : nullptr;
    if (!pages || m_nPage >= pages->GetSize())
    {
        m_pPage = nullptr;
        m_pItems = nullptr;
        m_strPageName.Empty();
        if (m_hWnd)
            Invalidate(TRUE);
        return;
    }
    m_pPage = static_cast<COnePage*>(pages->GetAt(m_nPage));
    if (m_bMdiWindow)
        m_pDoc->AttachPageView(m_pPage, this);
    else
        m_pPage->m_pView = this;
    RebindPage(FALSE);
    if (m_hWnd)
        Invalidate(TRUE);
}

void CKorvolibView::RestoreWindowState(const CComplexWindowPos& record, BOOL maximised)
{
    if (record.m_flags & kStateZoom)
    {
        // A damaged or foreign record must not give the view a factor nothing can draw with.
        if (std::isfinite(record.m_zoom) && record.m_zoom >= kMinZoom && record.m_zoom <= kMaxZoom)
        {
            m_bZoom = TRUE;
            m_bZoomFit = (record.m_flags & kStateFit) != 0;
            m_bZoomOption = (record.m_flags & kStateZoomOption) != 0;
            m_fZoom = record.m_zoom;
        }
        UpdateZoom(nullptr, 0.0f);
    }
    POINT scroll = record.m_scroll;
    if (maximised)
    {
        CRect client;
        GetClientRect(&client);
        if (m_szScroll.cx <= client.Width())
            scroll.x = 0;
        if (m_szScroll.cy <= client.Height())
            scroll.y = 0;
    }
    ScrollToPosition(scroll);
    m_bKeepState = TRUE;
}

// ---- Coordinates ----

int CKorvolibView::PageToView(int value) const
{
    return m_bZoom ? Truncate(static_cast<double>(value) * m_fZoom) : value;
}

int CKorvolibView::ViewToPage(int value) const
{
    return m_bZoom && m_fZoom != 0.0f ? Truncate(static_cast<double>(value) / m_fZoom) : value;
}

CPoint CKorvolibView::PageToView(POINT point) const
{
    return CPoint(PageToView(point.x), PageToView(point.y));
}

CPoint CKorvolibView::ViewToPage(POINT point) const
{
    return CPoint(ViewToPage(point.x), ViewToPage(point.y));
}

CRect CKorvolibView::PageToView(const RECT& rect) const
{
    return CRect(PageToView(rect.left), PageToView(rect.top), PageToView(rect.right),
                 PageToView(rect.bottom));
}

CPoint CKorvolibView::ClientToPage(POINT point) const
{
    const CPoint scroll = GetDeviceScrollPosition();
    return ViewToPage(CPoint(point.x + scroll.x, point.y + scroll.y));
}

CPoint CKorvolibView::PageToClient(POINT point) const
{
    const CPoint scroll = GetDeviceScrollPosition();
    const CPoint view = PageToView(point);
    return CPoint(view.x - scroll.x, view.y - scroll.y);
}

// ---- Zoom ----

void CKorvolibView::UpdateWindowState(POINT scroll)
{
    if (!m_bKeepState || !m_pDoc)
        return;
    CComplexWindowPos* record = m_pDoc->GetPageWindowState(m_nPage);
    if (!record)
        return;
    record->m_scroll = scroll;
    record->m_zoom = m_fZoom;
    BYTE flags = record->m_flags & static_cast<BYTE>(~(kStateZoom | kStateFit | kStateZoomOption));
    if (m_bZoom)
        flags |= kStateZoom;
    if (m_bZoomFit)
        flags |= kStateFit;
    if (m_bZoomOption)
        flags |= kStateZoomOption;
    record->m_flags = flags;
    CSeam<PageViewFrameLink>::Get()->SetWindowLayoutChanged();
}

void CKorvolibView::UpdateZoom(POINT* anchor, float oldZoom)
{
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    const CSize clientSize = client.Size();
    if (!m_bZoom)
    {
        m_szScroll = clientSize;
        SetScrollSizes(MM_TEXT, m_szPage);
    }
    else if (m_bZoomFit)
    {
        // Taking the bars away resizes the window and comes back here with the new size: the
        // factor is set first, so that the last size sets it last.
        m_szScroll = clientSize;
        m_fZoom = FitFactor(clientSize, m_szPage, m_fZoom);
        SetScrollSizes(MM_TEXT, clientSize);
    }
    else
    {
        const CSize old = m_szScroll;
        const CPoint pos = m_hWnd ? GetDeviceScrollPosition() : CPoint(0, 0);
        CPoint at;
        if (anchor)
            at = *anchor;
        else
            GetCursorClientPos(&at);
        if (at.x < 0 || at.x > clientSize.cx)
            at.x = clientSize.cx / 2;
        if (at.y < 0 || at.y > clientSize.cy)
            at.y = clientSize.cy / 2;
        const CPoint p(pos.x + at.x, pos.y + at.y);
        m_szScroll = CSize(Truncate(static_cast<double>(m_szPage.cx) * m_fZoom),
                           Truncate(static_cast<double>(m_szPage.cy) * m_fZoom));
        SetScrollSizes(MM_TEXT, m_szScroll);
        // Without an old size there is no ratio: the position stays where it was.
        auto place = [&](LONG point, LONG oldSize, LONG newSize, LONG clientExtent, LONG keep) {
            LONG value = keep;
            if (oldSize != 0)
                value = Truncate(point * (static_cast<double>(newSize) / oldSize)) - clientExtent / 2;
            return std::clamp<LONG>(value, 0, std::max<LONG>(0, newSize - clientExtent));
        };
        const CPoint scroll(place(p.x, old.cx, m_szScroll.cx, clientSize.cx, pos.x),
                            place(p.y, old.cy, m_szScroll.cy, clientSize.cy, pos.y));
        if (m_hWnd)
            ScrollToPosition(scroll);
        if (oldZoom != 0.0f && m_hWnd)
        {
            const CPoint now = GetDeviceScrollPosition();
            CPoint pointer(Truncate((at.x + pos.x) * static_cast<double>(m_fZoom) / oldZoom) - now.x,
                           Truncate((at.y + pos.y) * static_cast<double>(m_fZoom) / oldZoom) - now.y);
            if (now.x + pointer.x > m_szScroll.cx)
                pointer.x = m_szScroll.cx;
            if (now.y + pointer.y > m_szScroll.cy)
                pointer.y = m_szScroll.cy;
            SetCursorClientPos(pointer);
        }
    }
    if (m_hWnd)
        UpdateWindowState(GetDeviceScrollPosition());
}

void CKorvolibView::AfterZoomChange(BOOL recreateFonts)
{
    if (recreateFonts)
    {
        if (CObjectApplicationLink* application = CSeam<CObjectApplicationLink>::Get())
        {
            if (CFontBitmapTables* tables = application->GetFontBitmapTables())
                tables->RecreateFonts();
        }
    }
    Invalidate(TRUE);
}

void CKorvolibView::OnZoomDialog()
{
    if (m_nMode == kModeZoomTool)
        m_nMode = m_nSavedMode;
    CSetZoomDialog dialog(this);
    dialog.m_bZoom = m_bZoom;
    dialog.m_bFit = m_bZoomFit;
    dialog.m_bOption = m_bZoomOption;
    dialog.m_fFactor = m_fZoom;
    if (dialog.DoModal() != IDOK)
        return;
    m_bZoom = dialog.m_bZoom;
    m_bZoomFit = dialog.m_bFit;
    m_bZoomOption = dialog.m_bOption;
    if (IsUsableZoom(dialog.m_fFactor))
        m_fZoom = dialog.m_fFactor;
    UpdateZoom(nullptr, 0.0f);
    AfterZoomChange(TRUE);
}

void CKorvolibView::OnUpdateZoomDialog(CCmdUI* cmdUI)
{
    const CMainFrameState& frame = GetMainFrameState();
    cmdUI->Enable(frame.CanNavigatePages() || frame.CanArrangePageWindows());
}

void CKorvolibView::OnZoomIn()
{
    const float old = m_fZoom;
    float f = 0.125f;
    if (m_fZoom >= 0.125f)
    {
        while (f <= m_fZoom && f < kMaxZoom)
            f *= 2.0f;
    }
    m_fZoom = std::min(f, kMaxZoom);
    UpdateZoom(nullptr, old);
    AfterZoomChange(TRUE);
}

void CKorvolibView::OnUpdateZoomIn(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_bZoom && !m_bZoomFit && m_fZoom < kMaxZoom);
}

void CKorvolibView::OnZoomOut()
{
    const float old = m_fZoom;
    float f = 4.0f;
    if (m_fZoom <= 4.0f)
    {
        while (m_fZoom <= f && f >= kMinZoom)
            f /= 2.0f;
    }
    m_fZoom = std::max(f, kMinZoom);
    UpdateZoom(nullptr, old);
    AfterZoomChange(TRUE);
}

void CKorvolibView::OnUpdateZoomOut(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_bZoom && !m_bZoomFit && m_fZoom > kMinZoom);
}

void CKorvolibView::OnZoomTool()
{
    if (m_nMode == kModeZoomTool)
    {
        m_nMode = m_nSavedMode;
    }
    else
    {
        m_nSavedMode = m_nMode;
        m_nMode = kModeZoomTool;
    }
    // The tool changes no factor: nothing to draw again.
    if (CObjectApplicationLink* application = CSeam<CObjectApplicationLink>::Get())
    {
        if (CFontBitmapTables* tables = application->GetFontBitmapTables())
            tables->RecreateFonts();
    }
}

void CKorvolibView::OnUpdateZoomTool(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_bZoom && !m_bZoomFit);
    cmdUI->SetCheck(m_nMode == kModeZoomTool ? 1 : 0);
}

void CKorvolibView::OnZoomFit()
{
    CRect client;
    GetClientRect(&client);
    m_szScroll = client.Size();
    m_fZoom = FitFactor(client.Size(), m_szPage, m_fZoom);
    SetScrollSizes(MM_TEXT, m_szScroll);
    UpdateZoom(nullptr, 0.0f);
    AfterZoomChange(FALSE);
}

void CKorvolibView::OnUpdateZoomFit(CCmdUI* cmdUI)
{
    cmdUI->Enable(m_bZoom && !m_bZoomFit);
}

// ---- Scrolling and sizing ----

void CKorvolibView::EnsureRectVisible(const RECT* pageRect, const POINT* scroll)
{
    CRect client;
    GetClientRect(&client);
    CRect r = PageToView(*pageRect);
    const CRect before = r;
    if (r.right > scroll->x + client.Width())
        r.OffsetRect(scroll->x + client.Width() - r.right, 0);
    if (r.left < scroll->x)
        r.OffsetRect(scroll->x - r.left, 0);
    if (r.bottom > scroll->y + client.Height())
        r.OffsetRect(0, scroll->y + client.Height() - r.bottom);
    if (r.top < scroll->y)
        r.OffsetRect(0, scroll->y - r.top);
    if (r.left != before.left || r.top != before.top)
        ScrollToPosition(CPoint(scroll->x - (r.left - before.left), scroll->y - (r.top - before.top)));
}

void CKorvolibView::InvalidateObjectRect(const RECT* pageRect, const POINT* scroll)
{
    constexpr int kMargin = 6;
    CRect r;
    if (!m_bZoom)
    {
        r = CRect(pageRect->left - scroll->x - kMargin, pageRect->top - scroll->y - kMargin,
                  pageRect->right - scroll->x + kMargin, pageRect->bottom - scroll->y + kMargin);
    }
    else
    {
        const double z = m_fZoom;
        r = CRect(Truncate((pageRect->left - kMargin) * z - scroll->x),
                  Truncate((pageRect->top - kMargin) * z - scroll->y),
                  Truncate((pageRect->right + kMargin) * z - scroll->x + 1.0),
                  Truncate((pageRect->bottom + kMargin) * z - scroll->y + 1.0));
    }
    InvalidateRect(&r, TRUE);
}

void CKorvolibView::GetCursorClientPos(POINT* point) const
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    if (m_hWnd)
        ScreenToClient(&cursor);
    *point = cursor;
}

void CKorvolibView::SetCursorClientPos(POINT point)
{
    ClientToScreen(&point);
    ::SetCursorPos(point.x, point.y);
}

BOOL CKorvolibView::OnScrollBy(CSize size, BOOL doScroll)
{
    const BOOL scrolled = CScrollView::OnScrollBy(size, doScroll);
    // Where the view really is after the bars kept the position within their range.
    if (doScroll)
        UpdateWindowState(GetDeviceScrollPosition());
    return scrolled;
}

void CKorvolibView::OnHScroll(UINT sbCode, UINT position, CScrollBar* scrollBar)
{
    CScrollView::OnHScroll(sbCode, position, scrollBar);
    CSeam<PageViewFrameLink>::Get()->ResetPageRedraw();
}

void CKorvolibView::OnVScroll(UINT sbCode, UINT position, CScrollBar* scrollBar)
{
    CScrollView::OnVScroll(sbCode, position, scrollBar);
    CSeam<PageViewFrameLink>::Get()->ResetPageRedraw();
}

void CKorvolibView::OnSize(UINT type, int cx, int cy)
{
    CScrollView::OnSize(type, cx, cy);
    CSeam<PageViewFrameLink>::Get()->ResetPageRedraw();
    if (m_bZoom && m_bZoomFit)
    {
        UpdateZoom(nullptr, 0.0f);
        AfterZoomChange(TRUE);
    }
}

void CKorvolibView::OnSetFocus(CWnd* oldWnd)
{
    if (oldWnd)
        CScrollView::OnSetFocus(oldWnd);
}

void CKorvolibView::OnKillFocus(CWnd* newWnd)
{
    CScrollView::OnKillFocus(newWnd);
}

// ---- Mode changes ----

void CKorvolibView::CancelOperation()
{
    AbandonEditDrag();
    if (m_nMode == kModeItemSelected || m_nMode == kModeLineSelected || m_nMode == kModeItemsSelected)
        EndSelection();
    else if (m_nMode == kModeSearchMark)
        UnmarkFoundObject(TRUE);
    m_nMode = kModeRun;
}

void CKorvolibView::ResetSelection()
{
    // Run mode ends: a press still held writes nothing.
    AbandonOperatorInput();
    m_nMode = kModeIdle;
    m_selItems.RemoveAll();
}

void CKorvolibView::EndSelection()
{
    DrawSelectionOverlay();
    m_selItems.RemoveAll();
    m_nMode = kModeIdle;
}

void CKorvolibView::UnmarkFoundObject(BOOL refreshCursor)
{
    if (m_nMode != kModeSearchMark)
        return;
    m_nMode = m_nMarkSavedMode;
    KillTimer(kSearchMarkTimer);
    const CPoint scroll = GetDeviceScrollPosition();
    const CRect mark(m_rcMark);
    // The blinking outline runs through the corners, right and bottom edges included.
    const CRect edges[4] = {
        CRect(mark.left, mark.top, mark.right, mark.top + 1),
        CRect(mark.left, mark.bottom, mark.right, mark.bottom + 1),
        CRect(mark.left, mark.top, mark.left + 1, mark.bottom),
        CRect(mark.right, mark.top, mark.right + 1, mark.bottom),
    };
    for (CRect edge : edges)
    {
        edge.InflateRect(1, 1);
        edge.right += 1;
        edge.bottom += 1;
        CRect r = PageToView(edge);
        r.OffsetRect(-scroll.x, -scroll.y);
        InvalidateRect(&r, TRUE);
    }
    // The cursor takes the shape of the mode that comes back.
    if (refreshCursor && m_hWnd)
    {
        POINT pointer{};
        GetCursorClientPos(&pointer);
        OnMouseMove(0, CPoint(pointer));
    }
}

void CKorvolibView::EndOperationForTool()
{
    CSeam<PageViewFrameLink>::Get()->ClearSearchContinuation();
    AbandonEditDrag();
    if (m_nMode == kModeItemSelected || m_nMode == kModeLineSelected || m_nMode == kModeItemsSelected)
        EndSelection();
    else if (m_nMode == kModeSearchMark)
        UnmarkFoundObject(TRUE);
}

// ---- Tool modes ----

void CKorvolibView::SetToolMode(int first, int last)
{
    EndOperationForTool();
    m_nMode = m_nMode >= first && m_nMode <= last ? kModeIdle : first;
}

void CKorvolibView::OnToolSwap()
{
    SetToolMode(kModeSwapTool, kModeSwapTool);
}

void CKorvolibView::OnToolLine()
{
    SetToolMode(kModeLineTool, kModeLineToolLast);
}

void CKorvolibView::OnToolElbow()
{
    SetToolMode(kModeElbowTool, kModeElbowToolLast);
}

void CKorvolibView::UpdateToolCommand(CCmdUI* cmdUI, int first, int last)
{
    if (!m_pDoc || !m_pDoc->IsProjectChangeAllowed())
    {
        cmdUI->Enable(FALSE);
        return;
    }
    const CMainFrameState& frame = GetMainFrameState();
    cmdUI->SetCheck(m_nMode >= first && m_nMode <= last ? 1 : 0);
    cmdUI->Enable(!frame.m_runStarting && m_nMode != kModeRun && frame.CanEditPages());
}

void CKorvolibView::OnUpdateToolSwap(CCmdUI* cmdUI)
{
    UpdateToolCommand(cmdUI, kModeSwapTool, kModeSwapTool);
}

void CKorvolibView::OnUpdateToolLine(CCmdUI* cmdUI)
{
    UpdateToolCommand(cmdUI, kModeLineTool, kModeLineToolLast);
}

void CKorvolibView::OnUpdateToolElbow(CCmdUI* cmdUI)
{
    UpdateToolCommand(cmdUI, kModeElbowTool, kModeElbowToolLast);
}

void CKorvolibView::OnToolSelect() {}

void CKorvolibView::OnUpdateToolSelect(CCmdUI* cmdUI)
{
    cmdUI->Enable(FALSE);
}

// ---- Blinking ----

void CKorvolibView::OnStopBlinking()
{
    for (int i = 0; i < ItemCount(); ++i)
    {
        COneItem* item = ItemAt(i);
        for (int j = 0; item && j < item->GetObjectCount(); ++j)
        {
            CKisRect* object = item->GetObject(j);
            object->m_bBlink = 0;
            object->m_bHidden = 0;
        }
    }
    if (m_pPage)
        m_pPage->m_nMode &= static_cast<BYTE>(~kPageBlinks);
    Invalidate(TRUE);
    UpdateWindow();
}

void CKorvolibView::OnUpdateStopBlinking(CCmdUI* cmdUI)
{
    const CMainFrameState& frame = GetMainFrameState();
    cmdUI->Enable(!frame.m_runStarting && frame.IsRunning() && m_pPage && (m_pPage->m_nMode & kPageBlinks));
}

// ---- Context help ----

LRESULT CKorvolibView::OnHelpHitTest(WPARAM, LPARAM lParam)
{
    const CPoint client(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    const CPoint page = ClientToPage(client);
    return HitTestItem(page.x, page.y, -1, FALSE) ? kHelpOnItem : kHelpOnPage;
}

// ---- Timers ----

void CKorvolibView::OnTimer(UINT_PTR id)
{
    CScrollView::OnTimer(id);
    if (id == kAutoRepeatTimer)
        OnAutoRepeatTimer();
    else if (id == kSearchMarkTimer)
        OnSearchMarkTimer();
}

void CKorvolibView::OnAutoRepeatTimer()
{
    PageViewFrameLink& frame = *CSeam<PageViewFrameLink>::Get();
    if (m_bRepeatDelayPending)
    {
        frame.ResetPageRedraw();
        KillTimer(kAutoRepeatTimer);
        SetTimer(kAutoRepeatTimer, frame.GetAutoRepeatInterval(), nullptr);
        m_bRepeatDelayPending = FALSE;
    }
    if (m_nOperState != 1)
        return;
    COneItem* item = ItemAt(m_nOperItem);
    if (!item || m_nOperObject < 0 || m_nOperObject >= item->GetObjectCount())
        return;
    CClientDC dc(this);
    const CPoint scroll = GetDeviceScrollPosition();
    dc.SetViewportOrg(-scroll.x, -scroll.y);
    CPen* oldPen = m_pPen ? dc.SelectObject(m_pPen) : nullptr;
    item->GetObject(m_nOperObject)->OnAutoRepeat();
    const CRect rect(*item->GetRect());
    for (int j = 0; j < item->GetObjectCount(); ++j)
        item->GetObject(j)->Refresh();
    RedrawItemsOffscreen(&dc, &scroll, &rect);
    if (oldPen)
        dc.SelectObject(oldPen);
}

void CKorvolibView::OnSearchMarkTimer()
{
    CClientDC dc(this);
    const CPoint scroll = GetDeviceScrollPosition();
    dc.SetViewportOrg(-scroll.x, -scroll.y);
    CRect r = m_bZoom ? PageToView(m_rcMark) : CRect(m_rcMark);
    // A mark of a point or a line still shows.
    if (r.right - r.left < 1)
        r.right = r.left + 1;
    if (r.bottom - r.top < 1)
        r.bottom = r.top + 1;
    m_nMarkPhase = m_nMarkPhase ? 0 : 1;
    CSharePen pen;
    if (!pen.CreatePen(PS_SOLID, 1, m_nMarkPhase ? RGB(255, 255, 255) : RGB(0, 0, 0)))
        return;
    CPen* oldPen = dc.SelectObject(&pen);
    const POINT outline[5] = {
        {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}, {r.left, r.top}};
    dc.Polyline(outline, 5);
    dc.SelectObject(oldPen);
}

// ---- Items ----

int CKorvolibView::ItemCount() const
{
    return m_pItems ? m_pItems->GetSize() : 0;
}

COneItem* CKorvolibView::ItemAt(int index) const
{
    if (!m_pItems || index < 0 || index >= m_pItems->GetSize())
        return nullptr;
    return static_cast<COneItem*>(m_pItems->GetAt(index));
}
