// The floating page window of a template instance.
#include "korvo/screens/ViewMiniFrame.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/objects/TemplateSwitchLists.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PageViewLinks.h"

#include "platform/base/MessageQueue.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CViewMiniFrame, CMiniFrameWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_GETMINMAXINFO()
ON_WM_SYSCOMMAND()
ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

CViewMiniFrame::CViewMiniFrame(CWnd* parent, CWnd* mainFrame, int page, const char* title, int left, int top,
                               int right, int bottom, BOOL modal, BOOL fixedSize, COnePage* openerPage,
                               CTemplateSwitchLists* openerSwitch)
    : m_nPage(page), m_rcPage{left, top, right, bottom}, m_pMainFrame(mainFrame), m_pOpenerPage(openerPage),
      m_pOpenerSwitch(openerSwitch), m_bFixedSize(fixedSize)
{
    if (modal && parent)
    {
        CWnd* top = parent;
        while (CWnd* above = top->GetParent())
            top = above;
        m_pDisabledOwner = top;
        top->EnableWindow(FALSE);
    }
    if (m_pOpenerSwitch)
        m_pOpenerSwitch->SetInstanceWindow(this);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | MFS_SYNCACTIVE | MFS_THICKFRAME;
    // The window keeps no MFS_* bits; the system commands ask for them.
    m_miniStyle = style;
    CWnd* const disabledOwner = m_pDisabledOwner;
    AfxResetCreateGaveUpObject();
    if (!Create(nullptr, title, style, m_rcPage, parent))
    {
        // No window: the owner is enabled again and the switch forgets the frame, whether or
        // not the failed creation already deleted this object.
        if (!AfxCreateGaveUpObject())
        {
            m_pDisabledOwner = nullptr;
            m_pOpenerSwitch = nullptr;
            delete this;
        }
        if (disabledOwner && ::IsWindow(disabledOwner->m_hWnd))
        {
            disabledOwner->EnableWindow(TRUE);
            disabledOwner->SetActiveWindow();
        }
        if (openerSwitch)
            openerSwitch->SetInstanceWindow(nullptr);
        return;
    }
    ShowWindow(SW_SHOWNOACTIVATE);
    if (m_pOpenerPage)
        m_pOpenerPage->m_bOpen = 1;
    if (m_pOpenerSwitch)
        m_pOpenerSwitch->SetInstanceOpen(TRUE);
    if (m_pDisabledOwner)
        SetActiveWindow();
}

CViewMiniFrame::~CViewMiniFrame() = default;

int CViewMiniFrame::OnCreate(LPCREATESTRUCT createStruct)
{
    if (CMiniFrameWnd::OnCreate(createStruct) == -1)
        return -1;
    ModifyStyleEx(0, WS_EX_TOOLWINDOW);
    if (m_bFixedSize)
        ModifyStyle(WS_THICKFRAME, 0);
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    const int wantedWidth = m_rcPage.right - m_rcPage.left;
    const int wantedHeight = m_rcPage.bottom - m_rcPage.top;
    int width = wantedWidth + window.Width() - client.Width() + 2;
    int height = wantedHeight + window.Height() - client.Height() + 2;
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    width = std::min(width, screenWidth);
    height = std::min(height, screenHeight);
    int left = std::max(0, std::min(static_cast<int>(window.left), screenWidth - width));
    int top = std::max(0, std::min(static_cast<int>(window.top), screenHeight - height));
    MoveWindow(left, top, width, height, FALSE);
    GetClientRect(&client);
    CRect viewRect(0, 0, std::min(static_cast<int>(client.Width()), wantedWidth),
                   std::min(static_cast<int>(client.Height()), wantedHeight));
    if (CPageViewDocument* document = GetCurrentPageViewDocument())
    {
        document->m_nPageToOpen = static_cast<WORD>(m_nPage);
        document->m_bNextWindowMdi = FALSE;
    }
    auto* view = new CKorvolibView;
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, viewRect, this, kViewId, nullptr))
    {
        delete view;
        return -1;
    }
    m_pView = view;
    return 0;
}

void CViewMiniFrame::OnSize(UINT type, int cx, int cy)
{
    CMiniFrameWnd::OnSize(type, cx, cy);
    if (!m_pView || !::IsWindow(m_pView->m_hWnd))
        return;
    CRect client;
    GetClientRect(&client);
    m_pView->m_bVisible = TRUE;
    m_pView->m_rcVisible = client;
    CRect viewRect;
    m_pView->GetWindowRect(&viewRect);
    ScreenToClient(&viewRect);
    m_pView->MoveWindow(viewRect.left, viewRect.top, client.Width(), client.Height());
}

BOOL CViewMiniFrame::OnEraseBkgnd(CDC* dc)
{
    // The page view is sized to the whole client area and paints all of it: erasing under it
    // would only give the frame a backing image of the page's size that nobody sees.
    if (m_pView && ::IsWindow(m_pView->m_hWnd))
        return TRUE;
    return CMiniFrameWnd::OnEraseBkgnd(dc);
}

void CViewMiniFrame::OnGetMinMaxInfo(MINMAXINFO* minMaxInfo)
{
    CMiniFrameWnd::OnGetMinMaxInfo(minMaxInfo);
    const POINT size{m_rcPage.right - m_rcPage.left, m_rcPage.bottom - m_rcPage.top};
    minMaxInfo->ptMaxTrackSize = size;
    if (m_bFixedSize)
        minMaxInfo->ptMinTrackSize = size;
}

CWnd* CViewMiniFrame::GetFloatOwner() const
{
    CWnd* top = GetParent();
    while (top)
    {
        CWnd* above = top->GetParent();
        if (!above)
            break;
        top = above;
    }
    return top;
}

BOOL CViewMiniFrame::HandleFloatingSysCommand(UINT id, LPARAM lParam)
{
    CWnd* owner = GetFloatOwner();
    switch (id & 0xFFF0)
    {
    case SC_PREVWINDOW:
    case SC_NEXTWINDOW:
        if (LOWORD(lParam) == VK_F6 && owner)
        {
            owner->SetFocus();
            return TRUE;
        }
        break;
    case SC_CLOSE:
    case SC_KEYMENU:
        // A menu key without a key (lParam 0) comes from Alt+Tab: it is swallowed.
        if (((id & 0xFFF0) == SC_CLOSE || lParam != 0) && owner && ::IsWindow(owner->m_hWnd))
        {
            // The owner's command may end this window: activation and focus come back only
            // to windows that are still there.
            const HWND self = m_hWnd;
            const HWND focus = ::GetFocus();
            owner->SetActiveWindow();
            owner->SendMessage(WM_SYSCOMMAND, id, lParam);
            if (::IsWindow(self))
                ::SetActiveWindow(self);
            if (::IsWindow(focus))
                ::SetFocus(focus);
        }
        return TRUE;
    default:
        break;
    }
    return FALSE;
}

void CViewMiniFrame::OnSysCommand(UINT id, LPARAM lParam)
{
    // First what every floating window does with its system commands: F6 and the menu key
    // belong to the window it floats over, and so does Alt+F4 (the system menu's Close is this
    // window's own and goes through the rights below).
    const DWORD style = GetStyle() | (m_miniStyle & MFS_SYNCACTIVE);
    const UINT command = id & 0xFFF0;
    const bool altF4 = ::GetKeyState(VK_F4) < 0 && ::GetKeyState(VK_MENU) < 0;
    if ((style & WS_POPUP) && (command != SC_CLOSE || (altF4 && (style & MFS_SYNCACTIVE))) &&
        HandleFloatingSysCommand(id, lParam))
        return;
    const CMainFrameState& frame = GetMainFrameState();
    if (!frame.CanArrangePageWindows())
    {
        const bool menu = command == SC_MOUSEMENU || command == SC_KEYMENU;
        const bool navigation =
            (command == SC_MOVE || command == SC_SIZE || command == SC_CLOSE) && frame.CanNavigatePages();
        if (!menu && !navigation)
            return;
    }
    CMiniFrameWnd::OnSysCommand(id, lParam);
}

void CViewMiniFrame::OnEnterIdle(UINT reason, CWnd* who)
{
    CMiniFrameWnd::OnEnterIdle(reason, who);
    if (!GetMainFrameState().IsRunning())
        return;
    // Looking at the queue lets the modal loop see that it is not idle for good.
    MSG msg;
    ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
    CSeam<PageViewFrameLink>::Get()->PostRunCycleSlice();
}

void CViewMiniFrame::ReleaseOpener()
{
    if (m_pDisabledOwner)
    {
        CWnd* owner = m_pDisabledOwner;
        m_pDisabledOwner = nullptr;
        if (::IsWindow(owner->m_hWnd))
        {
            owner->EnableWindow(TRUE);
            owner->SetActiveWindow();
        }
    }
    if (m_pOpenerPage)
        m_pOpenerPage->m_bOpen = 0;
    if (m_pOpenerSwitch)
        m_pOpenerSwitch->SetInstanceOpen(FALSE);
}

void CViewMiniFrame::OnClose()
{
    if (!m_pDisabledOwner && m_pMainFrame && ::IsWindow(m_pMainFrame->m_hWnd))
        m_pMainFrame->SetFocus();
    ReleaseOpener();
    CMiniFrameWnd::OnClose();
}

void CViewMiniFrame::OnDestroy()
{
    // Run stop and the program's end destroy the window without closing it.
    ReleaseOpener();
    if (m_pOpenerSwitch)
        m_pOpenerSwitch->SetInstanceWindow(nullptr);
    CMiniFrameWnd::OnDestroy();
}
