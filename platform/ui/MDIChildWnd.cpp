// CMDIChildWnd: creation inside the MDI client, activation with the shared menu, the title,
// and the system commands the client carries out.
#include "platform/ui/MDIChildWnd.h"

#include "platform/ui/Accelerators.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/FrameSupport.h"
#include "platform/ui/qt/MdiClient.h"

#include <cstdio>

// Runs a frame window inside the client of an MDI frame. Activating, maximising and destroying the
// child are requests sent as messages to the client, not done on the window directly. When the
// active child changes, OnMDIActivate brings the view, the titles and the menu up to date in a set
// order. The MDI frame is looked up through the window's parents on each use, so methods that need
// it must cope with finding none.
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_MDIACTIVATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

using namespace korvo::ui;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.style |= WS_CHILD | WS_CLIPSIBLINGS;
    // WS_CHILD and WS_POPUP exclude each other, so a popup bit that is already set has to go.
    cs.style &= ~WS_POPUP;
    cs.dwExStyle |= WS_EX_MDICHILD;
    return TRUE;
}

// Makes the window hidden and not maximised; if WS_VISIBLE was asked for, it then shows, activates
// and maximises it in that order. Without an MDI frame that has a client it fails before a window
// is made.
BOOL CMDIChildWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                          CMDIFrameWnd* parent, CCreateContext* context)
{
    if (!parent)
    {
        CWnd* main = AfxGetMainWnd();
        parent =
            main && main->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(main) : nullptr;
    }
    if (!parent || !parent->m_hWndMDIClient)
        return FALSE;
    // The client has its final size before the child takes its place in it.
    parent->RecalcLayout();
    // OnUpdateFrameTitle falls back to this title when the child has no document.
    m_strTitle = windowName ? windowName : "";
    RECT place = rect;
    if (CRect(rect) == rectDefault)
        place = MdiDefaultChildRect(parent->m_hWndMDIClient);
    const DWORD visible = style & WS_VISIBLE;
    // The child is made hidden; showing it makes it the active one.
    if (!CreateEx(WS_EX_MDICHILD, className, windowName, style & ~(WS_MAXIMIZE | WS_VISIBLE), place.left,
                  place.top, place.right - place.left, place.bottom - place.top, parent->m_hWndMDIClient,
                  nullptr, context))
        return FALSE;
    if (visible)
    {
        ::BringWindowToTop(m_hWnd);
        if (style & WS_MINIMIZE)
            ShowWindow(SW_SHOWMINIMIZED);
        else
            ShowWindow(SW_SHOWNORMAL);
        parent->MDIActivate(this);
        if (style & WS_MAXIMIZE)
            parent->MDIMaximize(this);
        ::SendMessage(parent->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    }
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = id;
    style |= WS_CHILD;
    // The shared menu and accelerators of the document's template.
    if (context && context->m_pNewDocTemplate)
    {
        if (auto* docTemplate = dynamic_cast<CMultiDocTemplate*>(context->m_pNewDocTemplate))
        {
            // Set before Create, because a visible child is activated there and its menu may come
            // from m_hMenuShared.
            m_hMenuShared = docTemplate->m_hMenuShared;
            m_hAccelTable = docTemplate->m_hAccelTable;
        }
    }
    CString full;
    full.LoadString(id);
    const CString title = SubString(full, 0);
    // A parent of another class is passed on as null, which makes Create try the main window.
    auto* frame = parent && parent->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(parent)
                                                                          : nullptr;
    return Create(nullptr, title, style, rectDefault, frame, context);
}

BOOL CMDIChildWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // The client lets the next child take over first.
    if (CMDIFrameWnd* frame = GetMDIFrame(); frame && frame->m_hWndMDIClient)
    {
        MDIDestroy();
        return TRUE;
    }
    return CFrameWnd::DestroyWindow();
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    // The window's parent is the client and the client's parent is the frame, hence two steps. The
    // permanent lookup finds only windows that already have an object.
    const HWND client = ::GetParent(m_hWnd);
    CWnd* frame = CWnd::FromHandlePermanent(::GetParent(client));
    return frame && frame->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(frame)
                                                                 : nullptr;
}

void CMDIChildWnd::MDIActivate()
{
    ::SendMessage(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIDestroy()
{
    ::SendMessage(::GetParent(m_hWnd), WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize()
{
    ::SendMessage(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIRestore()
{
    ::SendMessage(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::ActivateFrame(int cmdShow)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    if (cmdShow == -1 && frame)
    {
        // A new child takes the state of the one active before it.
        BOOL maximized = FALSE;
        frame->MDIGetActive(&maximized);
        // Maximised wins over minimised. If neither applies, cmdShow stays -1 and becomes SW_SHOW
        // below.
        if (maximized || (GetStyle() & WS_MAXIMIZE))
            cmdShow = SW_SHOWMAXIMIZED;
        else if (GetStyle() & WS_MINIMIZE)
            cmdShow = SW_SHOWMINIMIZED;
    }
    const bool maximize = cmdShow == SW_SHOWMAXIMIZED || cmdShow == SW_MAXIMIZE;
    // The base call only shows a child that is to be maximised; the client maximises it after the
    // frame has activated it.
    CFrameWnd::ActivateFrame(maximize || cmdShow == -1 ? SW_SHOW : cmdShow);
    if (!frame)
        return;
    frame->MDIActivate(this);
    if (maximize)
        frame->MDIMaximize(this);
    ::SendMessage(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    // The MDI frame shows the active child's document.
    if (CMDIFrameWnd* frame = GetMDIFrame())
        frame->OnUpdateFrameTitle(addToTitle);
    // The frame's title is done by now; the two conditions hold back only the child's own caption.
    if (!(GetStyle() & FWS_ADDTOTITLE) || !addToTitle)
        return;
    // A child's title is its document's (numbered among several frames on it).
    CDocument* document = GetActiveDocument();
    CString text = document ? document->GetTitle() : m_strTitle;
    // Window number 2 turns "Report" into "Report:2"; 0 adds nothing. The largest int needs 12
    // characters with colon and zero, so the buffer of 16 is enough.
    if (m_nWindow > 0)
    {
        char number[16];
        std::snprintf(number, sizeof number, ":%d", m_nWindow);
        text += number;
    }
    CString current;
    GetWindowText(current);
    if (current != text)
        SetWindowText(text);
}

// Takes the first menu there is of menuAlt, the document's default menu and the shared menu. When
// another child takes over (activate false, activateWnd set) nothing is sent, since that child
// brings its own menu.
void CMDIChildWnd::OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, HMENU menuAlt)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    if (!frame)
        return;
    if (!menuAlt && activate)
    {
        if (CDocument* document = GetActiveDocument())
            menuAlt = document->GetDefaultMenu();
    }
    if (!menuAlt)
        menuAlt = m_hMenuShared;
    if (menuAlt && activate)
    {
        ::SendMessage(frame->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menuAlt),
                      reinterpret_cast<LPARAM>(frame->GetWindowMenuPopup(menuAlt)));
    }
    else if (!activate && !activateWnd)
    {
        // The last child is going: the frame's own menu comes back.
        frame->OnUpdateFrameMenu(nullptr);
    }
}

// activateWnd is the child taking over, null when none is left. The old view is told before the
// titles change, and the new view before the menu is chosen. With no child left the frame's title
// is refreshed once more with FALSE.
void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd*)
{
    CView* view = GetActiveView();
    if (!activate && view)
        view->OnActivateView(FALSE, view, view);
    OnUpdateFrameTitle(activate || activateWnd != nullptr);
    if (activate && view)
        view->OnActivateView(TRUE, view, view);
    OnUpdateFrameMenu(activate, activateWnd, nullptr);
    if (CMDIFrameWnd* frame = GetMDIFrame())
    {
        ::DrawMenuBar(frame->m_hWnd);
        if (!activate && !activateWnd)
            frame->OnUpdateFrameTitle(FALSE);
    }
}

void CMDIChildWnd::OnSysCommand(UINT id, LPARAM lParam)
{
    DefMDIChildProc(m_hWnd, WM_SYSCOMMAND, id, lParam);
}

void CMDIChildWnd::OnSize(UINT type, int cx, int cy)
{
    CFrameWnd::OnSize(type, cx, cy);
}

void CMDIChildWnd::OnClose()
{
    CFrameWnd::OnClose();
}

// Messages an MDI child leaves unhandled must end in DefMDIChildProc, which does the MDI part of
// activation, sizing and system commands that the plain default procedure lacks.
LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefMDIChildProc(m_hWnd, message, wParam, lParam);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* msg)
{
    // The child has no menu of its own: its accelerators (the document's, else the template's)
    // send their commands to the MDI frame, which routes them to the active child first.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
    {
        CMDIFrameWnd* frame = GetMDIFrame();
        const HACCEL table = GetDefaultAccelerator();
        // FALSE for a key that matches nothing lets the message go on to the frame's
        // PreTranslateMessage and its own table.
        return table && frame && ::TranslateAccelerator(frame->m_hWnd, table, msg) ? TRUE : FALSE;
    }
    return FALSE;
}
