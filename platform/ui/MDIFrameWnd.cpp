// CMDIFrameWnd: the MDI client, routing to the active child, the shared menus with the Window
// menu's list, and the Window commands.
#include "platform/ui/MDIFrameWnd.h"

#include "platform/ui/Accelerators.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/FrameSupport.h"
#include "platform/ui/qt/MdiClient.h"

// Runs the outer window of an MDI program. It creates the client window and then manages the
// children by sending messages to it. MDIGetActive ties the rest together: menus, titles and
// commands depend on the child it returns, and the frame uses its own when there is none. Commands
// go to the active child first and reach the frame's handlers only if the child declines them.
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_INITMENUPOPUP()
ON_COMMAND(ID_WINDOW_NEW, OnWindowNew)
ON_COMMAND_EX(ID_WINDOW_ARRANGE, OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_CASCADE, OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, OnMDIWindowCmd)
ON_COMMAND_EX(ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

using namespace korvo::ui;

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // The client covers everything the bars leave.
    cs.style |= WS_CLIPCHILDREN;
    return TRUE;
}

// The default menu is read after the base call, because the window that carries it exists only
// then.
BOOL CMDIFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context)
{
    if (!CFrameWnd::LoadFrame(id, style, parent, context))
        return FALSE;
    // The frame's own menu shows while no child is active.
    m_hMenuDefault = ::GetMenu(m_hWnd);
    return TRUE;
}

// Looks for the Window pop-up in the menu of the creation data, else in the one already on the
// window. Without such a pop-up the client is still made, but with no menu for its list of
// children.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT createStruct, CCreateContext*)
{
    CMenu* menu = nullptr;
    if (HMENU bar = createStruct->hMenu ? createStruct->hMenu : ::GetMenu(m_hWnd))
    {
        if (HMENU window = GetWindowMenuPopup(bar))
            menu = CMenu::FromHandle(window);
    }
    return CreateClient(createStruct, menu);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* windowMenu)
{
    // The second value is the first command id the client gives to children in the Window menu;
    // OnCommand tests against the same constant to send those picks back.
    CLIENTCREATESTRUCT ccs{windowMenu ? static_cast<HANDLE>(windowMenu->m_hMenu) : nullptr,
                           AFX_IDM_FIRST_MDICHILD};
    // Made with no size, as the frame's layout places it later. For a child window the menu
    // argument carries the control id, here that of the pane that fills the space left by the
    // bars.
    m_hWndMDIClient = ::CreateWindowEx(
        0, MdiClientClassName(), nullptr,
        WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_BORDER, 0, 0, 0, 0, m_hWnd,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(AFX_IDW_PANE_FIRST)), AfxGetInstanceHandle(), &ccs);
    return m_hWndMDIClient ? TRUE : FALSE;
}

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU menuBar)
{
    if (!menuBar)
        return nullptr;
    // The pop-up that holds one of the Window commands, searched from the right.
    for (int i = ::GetMenuItemCount(menuBar) - 1; i >= 0; --i)
    {
        const HMENU popup = ::GetSubMenu(menuBar, i);
        if (!popup)
            continue;
        const int count = ::GetMenuItemCount(popup);
        for (int k = 0; k < count; ++k)
        {
            const UINT id = ::GetMenuItemID(popup, k);
            // Relies on the Window command ids lying in one run. A nested pop-up reports the id
            // -1, which as an unsigned value is above the range.
            if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_SPLIT)
                return popup;
        }
    }
    return nullptr;
}

void CMDIFrameWnd::OnDestroy()
{
    if (m_hWndMDIClient)
    {
        // The children go before the frame's own parts.
        for (HWND child = ::GetWindow(m_hWndMDIClient, GW_CHILD); child;
             child = ::GetWindow(m_hWndMDIClient, GW_CHILD))
        {
            // The loop fetches the first child afresh each time, since destroying one changes the
            // list. If a child cannot be destroyed the loop must stop, or it would fetch the same
            // one for ever.
            if (!::DestroyWindow(child))
                break;
        }
    }
    CFrameWnd::OnDestroy();
}

void CMDIFrameWnd::OnSize(UINT type, int cx, int cy)
{
    CFrameWnd::OnSize(type, cx, cy);
}

// ---- The children ----

void CMDIFrameWnd::MDIActivate(CWnd* child)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(AfxGetSafeHwnd(child)), 0);
}

// maximized is optional; without a client it is still set to FALSE, so callers can read it. An
// active window whose object is not a CMDIChildWnd gives null.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    if (!m_hWndMDIClient)
    {
        if (maximized)
            *maximized = FALSE;
        return nullptr;
    }
    const auto active = reinterpret_cast<HWND>(
        ::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
    CWnd* wnd = CWnd::FromHandlePermanent(active);
    return wnd && wnd->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? static_cast<CMDIChildWnd*>(wnd) : nullptr;
}

void CMDIFrameWnd::MDIIconArrange()
{
    ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0);
}

void CMDIFrameWnd::MDIMaximize(CWnd* child)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(AfxGetSafeHwnd(child)), 0);
}

void CMDIFrameWnd::MDINext()
{
    ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}

// The same message as in MDINext, where the last argument 0 means the next child and 1 the
// previous one.
void CMDIFrameWnd::MDIPrev()
{
    ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 1);
}

void CMDIFrameWnd::MDIRestore(CWnd* child)
{
    ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(AfxGetSafeHwnd(child)), 0);
}

CMenu* CMDIFrameWnd::MDISetMenu(CMenu* frameMenu, CMenu* windowMenu)
{
    const auto old = reinterpret_cast<HMENU>(::SendMessage(
        m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(frameMenu ? frameMenu->m_hMenu : nullptr),
        reinterpret_cast<LPARAM>(windowMenu ? windowMenu->m_hMenu : nullptr)));
    return old ? CMenu::FromHandle(old) : nullptr;
}

void CMDIFrameWnd::MDITile()
{
    ::SendMessage(m_hWndMDIClient, WM_MDITILE, MDITILE_VERTICAL, 0);
}

void CMDIFrameWnd::MDITile(int type)
{
    ::SendMessage(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(type), 0);
}

void CMDIFrameWnd::MDICascade()
{
    ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}

void CMDIFrameWnd::MDICascade(int type)
{
    ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, static_cast<WPARAM>(type), 0);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

// ---- Menus and title ----

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU menuAlt)
{
    // The active child chooses the menu and sends it to the client. Called with TRUE it does not
    // call back here, so the two methods do not run in a circle.
    if (CMDIChildWnd* child = MDIGetActive())
    {
        child->OnUpdateFrameMenu(TRUE, child, menuAlt);
        return;
    }
    if (!menuAlt)
        menuAlt = m_hMenuDefault;
    ::SendMessage(m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(menuAlt),
                  reinterpret_cast<LPARAM>(GetWindowMenuPopup(menuAlt)));
    ::DrawMenuBar(m_hWnd);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    BOOL maximized = FALSE;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    if (child && maximized)
    {
        // The MDI client adds a maximised child's title in brackets to any text the frame sets.
        CString title;
        child->GetWindowText(title);
        CString current;
        GetWindowText(current);
        // With frame title "Editor" and child "Report" the finished caption is "Editor -
        // [Report]". If it already reads so, nothing is set; otherwise only "Editor" is set,
        // because setting the full text would add the brackets twice.
        if (current != m_strTitle + " - [" + title + "]")
            SetWindowText(m_strTitle);
        return;
    }
    // If addToTitle is FALSE or the child has no document, the child's own title is used; with no
    // child null is passed.
    CDocument* document = child ? child->GetActiveDocument() : nullptr;
    if (addToTitle && document)
        UpdateFrameTitleForDocument(document->GetTitle());
    else
        UpdateFrameTitleForDocument(child ? child->GetTitle().GetString() : nullptr);
}

void CMDIFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu)
{
    // The Window menu lists the children as they are now.
    if (popup && m_hWndMDIClient && popup->m_hMenu == GetWindowMenuPopup(::GetMenu(m_hWnd)))
        ::SendMessage(m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    // Comes after the refresh, so the base class works on the finished list.
    CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
}

void CMDIFrameWnd::RecalcLayout(BOOL notify)
{
    CFrameWnd::RecalcLayout(notify);
}

// ---- Routing ----

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The active child (its view, its document, itself) goes first.
    if (CMDIChildWnd* child = MDIGetActive(); child && child->OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

// Tries the list of children, then the active child, then the frame. lParam is zero for a menu or
// accelerator and holds the window for a control, so a control with a high id is not taken for a
// list entry.
BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The Window menu's list is the client's.
    if (!lParam && id >= AFX_IDM_FIRST_MDICHILD)
    {
        DefFrameProc(m_hWnd, m_hWndMDIClient, WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    // A non-zero result means the child handled the command, and the frame must not carry it out a
    // second time.
    if (CMDIChildWnd* child = MDIGetActive(); child && child->SendMessage(WM_COMMAND, wParam, lParam) != 0)
        return TRUE;
    return CFrameWnd::OnCommand(wParam, lParam);
}

// DefFrameProc takes the client's handle as well, because part of the default handling of an MDI
// frame is done through the client.
LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefFrameProc(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg)
{
    // The frame's own accelerators; the active child has asked its own on the way up.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_hAccelTable &&
        ::TranslateAccelerator(m_hWnd, m_hAccelTable, msg))
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

// ---- Window commands ----

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT id)
{
    switch (id)
    {
    case ID_WINDOW_ARRANGE:
        MDIIconArrange();
        return TRUE;
    case ID_WINDOW_CASCADE:
        MDICascade();
        return TRUE;
    case ID_WINDOW_TILE_HORZ:
        MDITile(MDITILE_HORIZONTAL);
        return TRUE;
    case ID_WINDOW_TILE_VERT:
        MDITile(MDITILE_VERTICAL);
        return TRUE;
    // FALSE tells the ON_COMMAND_EX routing that the command is still unhandled, so the search for
    // a handler goes on.
    default:
        return FALSE;
    }
}

// Serves all five Window commands of the message map, ID_WINDOW_NEW included: each is enabled only
// while a child is active.
void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* cmdUI)
{
    cmdUI->Enable(MDIGetActive() != nullptr);
}

void CMDIFrameWnd::OnWindowNew()
{
    // A second frame on the active document.
    CMDIChildWnd* active = MDIGetActive();
    CDocument* document = active ? active->GetActiveDocument() : nullptr;
    CDocTemplate* docTemplate = document ? document->GetDocTemplate() : nullptr;
    // One test covers each gap in the chain: no active child, no document, or a document without a
    // template.
    if (!docTemplate)
        return;
    CFrameWnd* frame = docTemplate->CreateNewFrame(document, active);
    if (!frame)
        return;
    // CreateNewFrame only builds the frame; this step gives its views their first update and shows
    // it, so it has to come second.
    docTemplate->InitialUpdateFrame(frame, document);
}
