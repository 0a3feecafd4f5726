// The main window's side of the page views: the hand-shake between a view's paint and the run
// cycle's redraw of the open pages, the off-screen buffer of the views' partial redraws, and
// the status bar, flags and options the views ask for.
#include "korvo/app/MainFrame.h"

#include "korvo/app/KorvolibApp.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

COnePage* CMainFrame::RedrawPage() const
{
    CObArray* pages = GetDocPages();
    if (!pages || m_redrawPageIndex < 0 || m_redrawPageIndex >= pages->GetSize())
        return nullptr;
    return static_cast<COnePage*>(pages->GetAt(m_redrawPageIndex));
}

void CMainFrame::ResetRedrawRegion(int left, int top, int right, int bottom)
{
    if (m_redrawRegion.GetSafeHandle())
        m_redrawRegion.SetRectRgn(left, top, right, bottom);
    else
        m_redrawRegion.CreateRectRgn(left, top, right, bottom);
}

CKorvolibView* CMainFrame::GetRedrawView()
{
    if (m_runCycleState != kCycleRedraw || !m_pageDirty)
        return nullptr;
    const COnePage* page = RedrawPage();
    return page ? dynamic_cast<CKorvolibView*>(page->m_pView) : nullptr;
}

void CMainFrame::RestartPageRedraw(CKorvolibView* view, BOOL testPass)
{
    if (m_runCycleState != kCycleRedraw)
        return;
    const COnePage* page = RedrawPage();
    if (!page || !view || page->m_pView != view)
        return;
    m_testPass = testPass;
    m_regionFresh = TRUE;
    m_redrawItemIndex = 0;
    if (m_offscreenDC.GetSafeHdc())
        m_offscreenDC.SelectClipRgn(&m_redrawRegion);
}

void CMainFrame::EndPageRedraw()
{
    // Empty means a region that lies outside every view.
    ResetRedrawRegion(-2, -2, -1, -1);
    if (m_testPass)
    {
        m_pageDirty = FALSE;
        m_regionFresh = TRUE;
        return;
    }
    // The paint drew what the draw pass would have drawn: the page is finished.
    COnePage* page = RedrawPage();
    m_regionFresh = TRUE;
    m_redrawItemIndex = 0;
    ++m_redrawPageIndex;
    m_testPass = TRUE;
    // What was drawn is what the next test pass compares with: each item's mark is kept as the
    // mark it was drawn with.
    constexpr BYTE kMarkedWhenDrawn = 0x02;
    if (page && m_pageDirty)
    {
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            COneItem* item = page->GetItem(i);
            const bool marked = (item->m_nRunFlags & COneItem::kMarked) != 0;
            item->m_nRunFlags =
                static_cast<BYTE>((item->m_nRunFlags & ~kMarkedWhenDrawn) | (marked ? kMarkedWhenDrawn : 0));
        }
    }
    CObArray* pages = GetDocPages();
    if (!pages || m_redrawPageIndex >= pages->GetSize())
    {
        if (HasOpenGraphWindows())
        {
            m_graphStep = 0;
            m_graphIndex = 0;
            m_graphStart = TRUE;
            m_runCycleState = kCycleGraphs;
        }
        else
        {
            m_eventIndex = 0;
            m_runCycleState = kCycleEvents;
        }
    }
}

void CMainFrame::ResetPageRedraw()
{
    ResetRedrawRegion(-3, -3, -1, -1);
    m_testPass = TRUE;
    m_redrawItemIndex = 0;
}

BOOL CMainFrame::CreateOffscreenBuffer(CDC* dc, int cx, int cy)
{
    DeleteOffscreenBuffer();
    const int width = std::min(cx, ::GetSystemMetrics(SM_CXSCREEN));
    const int height = std::min(cy, ::GetSystemMetrics(SM_CYSCREEN));
    CClientDC screen(nullptr);
    if (width <= 0 || height <= 0 || !m_pageBufferDC.CreateCompatibleDC(&screen))
    {
        DeleteOffscreenBuffer();
        return FALSE;
    }
    // Without a context to match, the main window's own gives the screen's colours (a memory
    // context would give its monochrome start bitmap's).
    CClientDC window(this);
    if (!m_pageBufferBitmap.CreateCompatibleBitmap(dc ? dc : &window, width, height))
    {
        DeleteOffscreenBuffer();
        return FALSE;
    }
    m_pPageBufferPrevious = m_pageBufferDC.SelectObject(&m_pageBufferBitmap);
    if (!m_pPageBufferPrevious)
    {
        DeleteOffscreenBuffer();
        return FALSE;
    }
    m_pageBufferComplete = TRUE;
    return TRUE;
}

void CMainFrame::DeleteOffscreenBuffer()
{
    if (m_pageBufferComplete && m_pPageBufferPrevious)
        m_pageBufferDC.SelectObject(m_pPageBufferPrevious);
    if (m_pageBufferDC.GetSafeHdc())
        m_pageBufferDC.DeleteDC();
    if (m_pageBufferBitmap.GetSafeHandle())
        m_pageBufferBitmap.DeleteObject();
    m_pPageBufferPrevious = nullptr;
    m_pageBufferComplete = FALSE;
}

void CMainFrame::SetStatusPaneText(UINT paneId, const char* text)
{
    if (!::IsWindow(m_wndStatusBar.m_hWnd))
        return;
    const int index = m_wndStatusBar.CommandToIndex(paneId);
    if (index >= 0)
        m_wndStatusBar.SetPaneText(index, text);
}

BOOL CMainFrame::GetPageWindowMaxSize(SIZE& size)
{
    if (!m_limitPageWindowSize || !m_hWndMDIClient)
        return FALSE;
    RECT area{};
    ::GetClientRect(m_hWndMDIClient, &area);
    size = SIZE{area.right - area.left, area.bottom - area.top};
    return TRUE;
}

COneLib* CMainFrame::GetLibrary(int index)
{
    if (index < 0 || index >= m_libraryList.GetSize())
        return nullptr;
    return static_cast<COneLib*>(m_libraryList.GetAt(index));
}

void CMainFrame::PostRunCycleSlice()
{
    if (::IsWindow(m_hWnd))
        PostMessage(WM_COMMAND, ID_RUN_CYCLE, 0);
}

UINT CMainFrame::GetPartPageFormat()
{
    const CKorvolibApp* app = CKorvolibApp::GetApp();
    return app ? app->m_cfPartPage : 0;
}
