// The MDI page window.
#include "korvo/screens/KorvoMDIChildWnd.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/PageViewLinks.h"
#include "korvo/util/ComplexWindowPos.h"
#include "lang/Resource.h"

#include "platform/base/MessageQueue.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE_EXPLICIT(CKorvoMDIChildWnd, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CKorvoMDIChildWnd, CMDIChildWnd)
ON_WM_GETMINMAXINFO()
ON_WM_WINDOWPOSCHANGED()
ON_WM_ENTERIDLE()
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

void CKorvoMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    // The window's own text first: the main window's title shows it.
    if ((GetStyle() & FWS_ADDTOTITLE) && GetActiveDocument() && addToTitle && m_pView)
    {
        char current[256] = {};
        ::GetWindowText(m_hWnd, current, sizeof current);
        if (std::strcmp(current, m_pView->m_strPageName.GetString()) != 0)
            SetWindowText(m_pView->m_strPageName);
    }
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->OnUpdateFrameTitle(addToTitle);
}

void CKorvoMDIChildWnd::FitToPage()
{
    if (!m_pView || !m_pView->m_pDoc || IsIconic())
        return;
    if (const CComplexWindowPos* record = m_pView->m_pDoc->GetPageWindowState(m_pView->m_nPage);
        record && (record->m_flags & CComplexWindowPos::kRectValid))
        return;
    const CSize page = m_pView->GetTotalSize();
    if (page.cx <= 0 || page.cy <= 0)
        return;
    // What lies around the page: the frame's own parts (its window less its client area, which
    // the view fills, though it may not be laid out in it yet) and the view's (its border and
    // the scroll bars it shows now, which go once the page fits).
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    CRect viewWindow;
    m_pView->GetWindowRect(&viewWindow);
    CRect viewClient;
    m_pView->GetClientRect(&viewClient);
    window.right += viewWindow.Width() - viewClient.Width();
    window.bottom += viewWindow.Height() - viewClient.Height();
    // No larger than the screen: the main window may still be growing to its size.
    const CRect room(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(&placement);
    RECT& normal = placement.rcNormalPosition;
    const LONG width = page.cx + window.Width() - client.Width();
    const LONG height = page.cy + window.Height() - client.Height();
    normal.right = normal.left + std::min<LONG>(width, std::max<LONG>(room.right - normal.left, 0));
    normal.bottom = normal.top + std::min<LONG>(height, std::max<LONG>(room.bottom - normal.top, 0));
    placement.flags = 0;
    placement.showCmd = IsZoomed() ? SW_SHOWMAXIMIZED : (IsWindowVisible() ? SW_SHOWNA : SW_HIDE);
    SetWindowPlacement(&placement);
}

void CKorvoMDIChildWnd::OnGetMinMaxInfo(MINMAXINFO* info)
{
    Default();
    SIZE limit{};
    if (CSeam<PageViewFrameLink>::Get()->GetPageWindowMaxSize(limit))
        info->ptMaxSize = POINT{limit.cx, limit.cy};
}

void CKorvoMDIChildWnd::OnWindowPosChanged(WINDOWPOS* position)
{
    CMDIChildWnd::OnWindowPosChanged(position);
    if (!m_pView)
        return;
    if (m_pView->m_bKeepState && m_pView->m_pDoc)
    {
        if (CComplexWindowPos* record = m_pView->m_pDoc->GetPageWindowState(m_pView->m_nPage))
        {
            if (IsIconic())
            {
                record->m_showState = CComplexWindowPos::showMinimized;
            }
            else if (IsZoomed())
            {
                record->m_showState = CComplexWindowPos::showMaximized;
            }
            else
            {
                WINDOWPLACEMENT placement{};
                placement.length = sizeof placement;
                GetWindowPlacement(&placement);
                record->m_showState = CComplexWindowPos::showNormal;
                record->m_rect = placement.rcNormalPosition;
                record->m_flags |= CComplexWindowPos::kRectValid;
            }
            record->m_scroll = m_pView->GetDeviceScrollPosition();
            CSeam<PageViewFrameLink>::Get()->SetWindowLayoutChanged();
        }
    }
    m_pView->SendMessage(WM_COMMAND, ID_RECALC_VISIBLE_PARTS, 0);
}

void CKorvoMDIChildWnd::OnEnterIdle(UINT reason, CWnd* who)
{
    CMDIChildWnd::OnEnterIdle(reason, who);
    if (!GetMainFrameState().IsRunning())
        return;
    // Looking at the queue lets the modal loop see that it is not idle for good.
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    CSeam<PageViewFrameLink>::Get()->PostRunCycleSlice();
}

void CKorvoMDIChildWnd::OnSysCommand(UINT id, LPARAM lParam)
{
    const CMainFrameState& frame = GetMainFrameState();
    if (!frame.CanArrangePageWindows())
    {
        const UINT command = id & 0xFFF0;
        const bool menu = command == SC_MOUSEMENU || command == SC_KEYMENU;
        const bool moveOrSize = (command == SC_MOVE || command == SC_SIZE) && frame.CanNavigatePages();
        if (!menu && !moveOrSize)
            return;
    }
    CMDIChildWnd::OnSysCommand(id, lParam);
}
