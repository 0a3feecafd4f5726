// Mini frames: tool-window frames owned by another window, and the frame a floating bar is in.
#include "platform/ui/MiniFrameWnd.h"

#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/FrameSupport.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CMiniFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CMiniFrameWnd)

BEGIN_MESSAGE_MAP(CMiniDockFrameWnd, CMiniFrameWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

using namespace korvo::ui;

BOOL CMiniFrameWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                           UINT id)
{
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CMiniFrameWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                             const RECT& rect, CWnd* parent, UINT id)
{
    m_strTitle = windowName ? windowName : "";
    // The MFS_* bits have no meaning for the window; a thick frame asks for a sizing border.
    DWORD windowStyle =
        style & ~(MFS_MOVEFRAME | MFS_4THICKFRAME | MFS_SYNCACTIVE | MFS_THICKFRAME | MFS_BLOCKSYSMENU);
    if (style & MFS_THICKFRAME)
        windowStyle |= WS_THICKFRAME;
    if (!(windowStyle & WS_CHILD))
        windowStyle |= WS_POPUP;
    const BOOL made =
        CWnd::CreateEx(exStyle | WS_EX_TOOLWINDOW, className ? className : FrameWindowClass(), windowName,
                       windowStyle, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                       AfxGetSafeHwnd(parent), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
    return made;
}

// ---- The frame of a floating bar ----

BOOL CMiniDockFrameWnd::Create(CFrameWnd* site, CPoint point)
{
    m_pDockSite = site;
    if (!CMiniFrameWnd::CreateEx(0, nullptr, "", WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                 CRect(point, CSize(64, 32)), site))
        return FALSE;
    m_wndDockBar.m_bFloating = TRUE;
    if (!m_wndDockBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_FLOAT))
    {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CMiniDockFrameWnd::RecalcLayout(BOOL)
{
    if (!m_hWnd || !m_wndDockBar.m_hWnd)
        return;
    // The frame is as large as its bar, with the bar's text as its caption.
    const CSize size = m_wndDockBar.CalcFixedLayout(FALSE, TRUE);
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    const int extraX = window.Width() - client.Width();
    const int extraY = window.Height() - client.Height();
    const int width = std::max(1, static_cast<int>(size.cx)) + extraX;
    const int height = std::max(1, static_cast<int>(size.cy)) + extraY;
    if (window.Width() != width || window.Height() != height)
        SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_wndDockBar.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    m_wndDockBar.LayoutBars();
    for (const auto& row : m_wndDockBar.Rows())
    {
        if (!row.empty())
        {
            CString text;
            row.front()->GetWindowText(text);
            CString current;
            GetWindowText(current);
            if (current != text)
                SetWindowText(text);
            break;
        }
    }
}

BOOL CMiniDockFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // A floating bar's commands are the frame's it docks into.
    if (m_pDockSite && ::IsWindow(m_pDockSite->m_hWnd))
        return m_pDockSite->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
    return CMiniFrameWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

BOOL CMiniDockFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (m_pDockSite && ::IsWindow(m_pDockSite->m_hWnd))
        return m_pDockSite->SendMessage(WM_COMMAND, wParam, lParam) != 0;
    return CMiniFrameWnd::OnCommand(wParam, lParam);
}

void CMiniDockFrameWnd::OnClose()
{
    // Closing a floating bar hides it: the frame shows it again with its bar.
    for (const auto& row : m_wndDockBar.Rows())
    {
        for (CControlBar* bar : row)
        {
            if (m_pDockSite)
                m_pDockSite->ShowControlBar(bar, FALSE, FALSE);
        }
    }
    ShowWindow(SW_HIDE);
}
