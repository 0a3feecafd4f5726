// CFrameWnd: creation from resources, command routing, the title, the menus' command state and
// prompts, the layout of bars and view, docking and floating bars and their saved state.
#include "platform/ui/FrameWnd.h"

#include "platform/base/Exception.h"
#include "platform/ui/Accelerators.h"
#include "platform/ui/ControlBar.h"
#include "platform/ui/DockState.h"
#include "platform/ui/Document.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MiniFrameWnd.h"
#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/FrameSupport.h"
#include "platform/ui/res/Resource.h"

#include <algorithm>
#include <cstdio>

// Keeps a frame window in step with its view, document, menus and control bars. Creation runs from
// LoadFrame through Create to OnCreate, where the view is made and laid out; InitialUpdateFrame
// then activates it and shows the frame. Later, m_pViewActive leads to the document, and with it
// to the title, menu, accelerators and command route. m_listControlBars holds the bars without
// owning them, and docking, floating and saved layouts work from that list. Requests that can wait
// set bits in m_nIdleFlags, which OnIdleUpdateCmdUI carries out.
IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_ACTIVATE()
ON_WM_INITMENUPOPUP()
ON_WM_MENUSELECT()
ON_WM_ENTERIDLE()
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
ON_MESSAGE(WM_ENDSESSION, OnEndSession)
ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
ON_COMMAND_EX(ID_VIEW_STATUS_BAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
ON_COMMAND_EX(ID_VIEW_TOOLBAR, OnBarCheck)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_NUM, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_KANA, OnUpdateKeyIndicator)
END_MESSAGE_MAP()

using namespace korvo::ui;

namespace
{
// The dock bars in the order a bar without a place looks for one.
const UINT kDockBarIds[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT,
                            AFX_IDW_DOCKBAR_RIGHT};

DWORD AlignOfDockBar(UINT id)
{
    switch (id)
    {
    case AFX_IDW_DOCKBAR_TOP:
        return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return CBRS_ALIGN_BOTTOM;
    case AFX_IDW_DOCKBAR_LEFT:
        return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT:
        return CBRS_ALIGN_RIGHT;
    default:
        return 0;
    }
}

// The small frame a floating bar sits in: the top of its chain of parents (its owner is the
// docking frame).
CWnd* FloatingFrameOf(const CControlBar* bar)
{
    // GA_ROOT follows parents but not owners, so the walk ends at the floating frame. From a
    // docked bar it would run on to the top of the docking frame's own chain.
    return CWnd::FromHandle(::GetAncestor(bar->m_hWnd, GA_ROOT));
}

// A dock bar made by EnableDocking; the frame deletes it with its window.
class CFrameDockBar final : public CDockBar
{
public:
    CFrameDockBar() { m_bAutoDelete = TRUE; }
};
} // namespace

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd()
{
    // The bars let go of the frame when its window went (OnDestroy); members of a derived frame
    // are gone by now.
    if (m_hAccelTable && m_bOwnsAccelTable)
        ::DestroyAcceleratorTable(m_hAccelTable);
}

// ---- Creation ----

BOOL CFrameWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       LPCSTR menuName, DWORD exStyle, CCreateContext* context)
{
    m_strTitle = windowName ? windowName : "";
    HMENU menu = nullptr;
    if (menuName)
    {
        menu = ::LoadMenu(nullptr, menuName);
        if (!menu)
            return FALSE;
    }
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int width = CW_USEDEFAULT;
    int height = CW_USEDEFAULT;
    // The default rectangle's sides are no sizes: the system places the frame.
    if (CRect(rect) != rectDefault)
    {
        x = rect.left;
        y = rect.top;
        // Subtracted in 64 bits, because a side of CW_USEDEFAULT, the lowest int, could overflow a
        // 32-bit difference.
        width = static_cast<int>(static_cast<long long>(rect.right) - rect.left);
        height = static_cast<int>(static_cast<long long>(rect.bottom) - rect.top);
    }
    if (!CreateEx(exStyle, className, windowName, style, x, y, width, height, AfxGetSafeHwnd(parent), menu,
                  context))
    {
        // A window that was made and then failed in OnCreate takes its menu with it; IsMenu tells
        // whether the handle is still there to destroy.
        if (menu && ::IsMenu(menu))
            ::DestroyMenu(menu);
        return FALSE;
    }
    return TRUE;
}

// One id names the title string, menu, icon and accelerators. Without a context WM_INITIALUPDATE
// is sent here; with one, it is left to InitialUpdateFrame, which sends it when it makes the frame
// visible.
BOOL CFrameWnd::LoadFrame(UINT id, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = id;
    CString full;
    full.LoadString(id);
    m_strTitle = SubString(full, 0);
    if (!Create(nullptr, m_strTitle, style, rectDefault, parent, MAKEINTRESOURCE(id), 0, context))
        return FALSE;
    SetWindowIconFromResource(m_hWnd, id);
    m_hMenuDefault = ::GetMenu(m_hWnd);
    // A table set earlier stays; one loaded here is marked as owned, for the destructor to
    // destroy.
    if (!m_hAccelTable)
    {
        m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(id));
        m_bOwnsAccelTable = m_hAccelTable != nullptr;
    }
    if (!context)
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = FrameWindowClass();
    // The document goes first in the title, as the desktop shows it.
    if (cs.style & FWS_ADDTOTITLE)
        cs.style |= FWS_PREFIXTITLE;
    cs.dwExStyle |= 0;
    return TRUE;
}

// Answering -1 makes the creation fail. The idle prompt is posted, not sent, so it arrives once
// creation is over and a status bar made by a derived frame can show it. RecalcLayout gives the
// view, created with an empty rectangle, its size.
int CFrameWnd::OnCreate(LPCREATESTRUCT createStruct)
{
    InstallMouseActivation();
    auto* context = static_cast<CCreateContext*>(createStruct->lpCreateParams);
    if (!OnCreateClient(createStruct, context))
        return -1;
    PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (context && context->m_pNewViewClass)
        return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
    return TRUE;
}

// Makes the view from its runtime class and returns null on failure. The id matters:
// InitialUpdateFrame looks for the view under AFX_IDW_PANE_FIRST, and RepositionBars passes the
// same id to the layout.
CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    if (!context || !context->m_pNewViewClass)
        return nullptr;
    CObject* object = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(object);
    if (!view)
    {
        delete object;
        return nullptr;
    }
    // Cleared right before Create, so that the flag read after a failure speaks of this view and
    // not of an earlier one.
    AfxResetCreateGaveUpObject();
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, id,
                      context))
    {
        // A view that had a window deleted itself when it went; one that never had one is ours.
        if (!AfxCreateGaveUpObject())
            delete view;
        return nullptr;
    }
    return view;
}

// Takes the frame from created to usable: finds the first pane when no view is active yet, sends
// the initial update, shows the frame and writes the title. The title comes last, because it takes
// the document's name through the view activated here.
void CFrameWnd::InitialUpdateFrame(CDocument* document, BOOL makeVisible)
{
    CView* view = nullptr;
    if (!GetActiveView())
    {
        CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST);
        if (pane && pane->IsKindOf(RUNTIME_CLASS(CView)))
        {
            view = static_cast<CView*>(pane);
            // Without notice, since the view has not had this method's WM_INITIALUPDATE yet;
            // OnActivateView is called by hand after that.
            SetActiveView(view, FALSE);
        }
    }
    if (makeVisible)
    {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        if (view)
            view->OnActivateView(TRUE, view, view);
        // -1 leaves the choice to ActivateFrame. The application's start-up show state is used for
        // a frame without a parent made while there is no main window.
        int cmdShow = -1;
        if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == nullptr && GetParent() == nullptr)
            cmdShow = app->m_nCmdShow;
        ActivateFrame(cmdShow);
        if (view)
            view->OnActivateView(TRUE, view, view);
    }
    if (document)
        document->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    if (cmdShow == -1)
        cmdShow = IsWindowVisible() ? (IsIconic() ? SW_RESTORE : SW_SHOW) : SW_SHOW;
    ShowWindow(cmdShow);
    // Showing runs message handlers, which may have destroyed the window.
    if (::IsWindow(m_hWnd))
        BringWindowToTop();
}

void CFrameWnd::PostNcDestroy()
{
    // The frame owns itself, so it must come from new, and nothing may touch it once its window is
    // gone.
    delete this;
}

void CFrameWnd::OnDestroy()
{
    // The bars go with their windows; a bar that outlives the frame must not point at it.
    for (CControlBar* bar : m_listControlBars)
    {
        if (bar->m_pDockSite == this)
            bar->m_pDockSite = nullptr;
    }
    m_listControlBars.clear();
    // The frame's own menu goes with the window; shared menus belong to their templates.
    if (m_hMenuDefault && ::GetMenu(m_hWnd) != m_hMenuDefault && ::IsMenu(m_hMenuDefault))
        ::SetMenu(m_hWnd, m_hMenuDefault);
    Default();
}

// A zero wParam says that the session goes on after all, so nothing is closed.
LRESULT CFrameWnd::OnEndSession(WPARAM ending, LPARAM)
{
    CWinApp* app = AfxGetApp();
    if (!ending || !app || app->m_pMainWnd != this)
        return 0;
    app->CloseAllDocuments(TRUE);
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    return 0;
}

// A refusal by the document ends it with nothing closed. The main window goes on to close the
// application's documents. Another frame closes an m_bAutoDelete document when it is the last
// frame on it, and otherwise destroys just its own window.
void CFrameWnd::OnClose()
{
    // Only the active document is asked.
    CDocument* document = GetActiveDocument();
    if (document && !document->CanCloseFrame(this))
        return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this)
    {
        // Closing the main window closes every document once they all agree.
        if (!document && !app->SaveAllModified())
            return;
        app->CloseAllDocuments(FALSE);
        // Closing the documents may have taken the main window with it.
        if (app->m_pMainWnd == nullptr)
        {
            ::PostQuitMessage(0);
            return;
        }
        if (!::IsWindow(m_hWnd))
            return;
        // Fetched again, as the pointer read above may belong to a document that has just been
        // closed.
        document = GetActiveDocument();
    }
    // The last frame on a document closes the document, which takes its frames with it.
    if (document && document->m_bAutoDelete)
    {
        bool otherFrame = false;
        POSITION position = document->GetFirstViewPosition();
        while (position)
        {
            CView* view = document->GetNextView(position);
            if (view->GetParentFrame() != this)
            {
                otherFrame = true;
                break;
            }
        }
        if (!otherFrame)
        {
            document->OnCloseDocument();
            // This frame may have deleted itself in PostNcDestroy by now, so no member is touched
            // after the call.
            return;
        }
        document->PreCloseFrame(this);
    }
    DestroyWindow();
}

// ---- Views and documents ----

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    if (view == old)
        return;
    // Stored before the notices, so handlers that ask for the active view see the new one. The old
    // view hears first, then the new; a view whose window is gone hears nothing. A null view
    // clears the choice.
    m_pViewActive = view;
    if (notify && old && ::IsWindow(old->m_hWnd))
        old->OnActivateView(FALSE, view, old);
    if (notify && view && ::IsWindow(view->m_hWnd))
        view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetActiveFrame()
{
    return this;
}

// ---- Title ----

void CFrameWnd::SetTitle(LPCSTR title)
{
    m_strTitle = title ? title : "";
}

CString CFrameWnd::GetTitle() const
{
    return m_strTitle;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (!(GetStyle() & FWS_ADDTOTITLE))
        return;
    CDocument* document = GetActiveDocument();
    if (addToTitle && document)
        UpdateFrameTitleForDocument(document->GetTitle());
    else
        UpdateFrameTitleForDocument(nullptr);
}

// A document "Plan" with m_nWindow 2 in a frame titled "Main" gives "Plan:2 - Main" with
// FWS_PREFIXTITLE and "Main - Plan:2" without. An m_nWindow of 0 adds no number, and without a
// document the frame's title stands alone.
void CFrameWnd::UpdateFrameTitleForDocument(LPCSTR documentName)
{
    CString document = documentName ? documentName : "";
    // Several frames on one document are numbered.
    if (!document.IsEmpty() && m_nWindow > 0)
    {
        char number[16];
        std::snprintf(number, sizeof number, ":%d", m_nWindow);
        document += number;
    }
    CString text;
    if (GetStyle() & FWS_PREFIXTITLE)
    {
        if (!document.IsEmpty())
            text = document + " - " + m_strTitle;
        else
            text = m_strTitle;
    }
    else
    {
        text = m_strTitle;
        if (!document.IsEmpty())
            text += CString(" - ") + document;
    }
    CString current;
    GetWindowText(current);
    if (current != text)
        SetWindowText(text);
}

void CFrameWnd::DelayUpdateFrameTitle()
{
    // Several requests before the next idle pass end in one title update by OnIdleUpdateCmdUI.
    m_nIdleFlags |= kIdleTitle;
}

// ---- Menus ----

void CFrameWnd::OnUpdateFrameMenu(HMENU menuAlt)
{
    // The menu given wins, then the document's, then the frame's own. The window's menu is set
    // only on a change, which spares a redraw; when all three are null it stays as it is.
    if (!menuAlt)
    {
        if (CDocument* document = GetActiveDocument())
            menuAlt = document->GetDefaultMenu();
        if (!menuAlt)
            menuAlt = m_hMenuDefault;
    }
    if (menuAlt && ::GetMenu(m_hWnd) != menuAlt)
        ::SetMenu(m_hWnd, menuAlt);
}

HACCEL CFrameWnd::GetDefaultAccelerator()
{
    // The document's table replaces the frame's as a whole; keys missing from it are not looked up
    // in m_hAccelTable.
    HACCEL table = nullptr;
    if (CDocument* document = GetActiveDocument())
        table = document->GetDefaultAccelerator();
    return table ? table : m_hAccelTable;
}

// Runs before a popup shows: its command items are offered to the command route, whose update
// handlers can enable, check or rename them. With m_bAutoMenuEnable, a command below 0xF000 for
// which no handler is found is disabled.
void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu)
{
    if (sysMenu || !popup)
        return;
    CCmdUI state;
    state.m_pMenu = popup;
    state.m_nIndexMax = popup->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0)
            continue; // a separator
        state.m_pSubMenu = nullptr;
        if (state.m_nID == static_cast<UINT>(-1))
        {
            // A pop-up: it follows the command of its first item, without being disabled
            // for want of a handler.
            state.m_pSubMenu = popup->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (!state.m_pSubMenu)
                continue;
            // GetMenuItemID gives 0 for a separator and -1 for a nested popup; neither is a
            // command to ask about.
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
                continue;
            state.DoUpdate(this, FALSE);
        }
        else
        {
            state.m_pSubMenu = nullptr;
            // The system's commands and the MDI window list have no handlers of their own.
            state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
        }
        // An update handler may have added or removed items.
        const UINT count = popup->GetMenuItemCount();
        if (count < state.m_nIndexMax)
        {
            state.m_nIndex -= state.m_nIndexMax - count;
            while (state.m_nIndex < count &&
                   popup->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = count;
    }
}

// Turns the highlighted item into the id of its prompt. 0 clears the line, as for separators and
// popups, and AFX_IDS_IDLEMESSAGE returns once the menu closes. System commands lie 16 apart, so
// 0xF010 gives (0xF010 - 0xF000) >> 4 = 1 and the prompt AFX_IDS_SCSIZE + 1.
void CFrameWnd::OnMenuSelect(UINT itemId, UINT flags, HMENU menu)
{
    if (flags == 0xFFFF && !menu)
    {
        // The menu closed.
        m_nIDTracking = AFX_IDS_IDLEMESSAGE;
    }
    else if (itemId == 0 || (flags & (MF_SEPARATOR | MF_POPUP)))
    {
        m_nIDTracking = 0;
    }
    else if (itemId >= 0xF000 && itemId < 0xF1F0)
    {
        // The system menu's commands have their prompts from AFX_IDS_SCSIZE on.
        m_nIDTracking = AFX_IDS_SCSIZE + ((itemId - 0xF000) >> 4);
    }
    else if (itemId >= AFX_IDM_FIRST_MDICHILD)
    {
        m_nIDTracking = AFX_IDS_MDICHILD;
    }
    else
    {
        m_nIDTracking = itemId;
    }
    if (m_nIDTracking != m_nIDLastMessage)
        SendMessage(WM_SETMESSAGESTRING, m_nIDTracking);
}

void CFrameWnd::OnEnterIdle(UINT why, CWnd* who)
{
    Default();
    (void)why;
    (void)who;
}

// ---- Status bar messages ----

void CFrameWnd::GetMessageString(UINT id, CString& message) const
{
    CString full;
    if (full.LoadString(id))
        message = SubString(full, 0);
    else
        message.Empty();
}

CWnd* CFrameWnd::GetMessageBar()
{
    return GetDlgItem(AFX_IDW_STATUS_BAR);
}

void CFrameWnd::SetMessageText(LPCSTR text)
{
    // Sent and not posted, so the text pointer has to stay valid only until the call returns.
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text));
}

void CFrameWnd::SetMessageText(UINT id)
{
    SendMessage(WM_SETMESSAGESTRING, id);
}

// The text in lParam wins over the id in wParam; with neither, the line is cleared. The id is kept
// even without a status bar, because OnMenuSelect compares with it, and the previous id is the
// answer.
LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    const UINT last = m_nIDLastMessage;
    m_nIDLastMessage = static_cast<UINT>(wParam);
    CWnd* bar = GetMessageBar();
    if (bar)
    {
        CString text;
        if (lParam)
            text = reinterpret_cast<LPCSTR>(lParam);
        else if (wParam)
            GetMessageString(static_cast<UINT>(wParam), text);
        bar->SetWindowText(text);
    }
    return last;
}

// Does the work put off since the last idle pass. The menu, title and layout bits are cleared
// before their calls, so that a request made during one waits for the next pass instead of being
// lost. wParam says whether items without a handler are to be disabled.
LRESULT CFrameWnd::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (m_nIdleFlags & kIdleMenu)
    {
        m_nIdleFlags &= ~kIdleMenu;
        OnUpdateFrameMenu(nullptr);
    }
    if (m_nIdleFlags & kIdleTitle)
    {
        m_nIdleFlags &= ~kIdleTitle;
        OnUpdateFrameTitle(TRUE);
    }
    if (m_nIdleFlags & kIdleLayout)
    {
        m_nIdleFlags &= ~kIdleLayout;
        RecalcLayout(m_nIdleFlags & kIdleNotify);
        m_nIdleFlags &= ~kIdleNotify;
    }
    UpdateFloatingBars(static_cast<BOOL>(wParam));
    return 0;
}

// The loop runs over a copy of the list, because an update handler may add or remove a bar and so
// change m_listControlBars.
void CFrameWnd::UpdateFloatingBars(BOOL disableIfNoHandler)
{
    // Floating bars live in frames of their own, outside the main window's children.
    for (CControlBar* bar : std::vector<CControlBar*>(m_listControlBars))
    {
        if (bar->IsFloating() && bar->m_hWnd && bar->IsWindowVisible())
            bar->OnUpdateCmdUI(this, disableIfNoHandler);
    }
}

void CFrameWnd::OnUpdateKeyIndicator(CCmdUI* cmdUI)
{
    int key = 0;
    switch (cmdUI->m_nID)
    {
    case ID_INDICATOR_CAPS:
        key = VK_CAPITAL;
        break;
    case ID_INDICATOR_NUM:
        key = VK_NUMLOCK;
        break;
    case ID_INDICATOR_SCRL:
        key = VK_SCROLL;
        break;
    default:
        // Indicators without a key here, ID_INDICATOR_KANA among them, are left to later handlers.
        cmdUI->ContinueRouting();
        return;
    }
    // Bit 0 of the key state is the toggle; the high bit only says that the key is held down.
    cmdUI->Enable((::GetKeyState(key) & 1) != 0);
}

// ---- Routing ----

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    // The active view first (it asks its document), then the frame, then the application.
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    return FALSE;
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
    {
        // The accelerators of the active document, else the frame's.
        const HACCEL table = GetDefaultAccelerator();
        // TRUE tells the message loop that the key became a command and must not be dispatched.
        if (table && ::TranslateAccelerator(m_hWnd, table, msg))
            return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

// ---- Layout ----

void CFrameWnd::OnSize(UINT type, int, int)
{
    // A minimised frame has no client area to share out; a size message follows when it is
    // restored.
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* dc)
{
    // The view covers the client area; without one the frame's own background shows.
    if (GetActiveView())
        return TRUE;
    return static_cast<BOOL>(Default());
}

void CFrameWnd::OnSetFocus(CWnd*)
{
    if (CView* view = GetActiveView(); view && ::IsWindow(view->m_hWnd))
        view->SetFocus();
}

void CFrameWnd::OnActivate(UINT state, CWnd*, BOOL minimized)
{
    if (state != WA_INACTIVE && !minimized)
    {
        if (CView* view = GetActiveView(); view && ::IsWindow(view->m_hWnd))
        {
            view->OnActivateFrame(state, this);
            // A child that already has the focus, such as a box in a toolbar, keeps it.
            if (!::IsChild(m_hWnd, ::GetFocus()))
                view->SetFocus();
            return;
        }
    }
    Default();
}

LRESULT CFrameWnd::OnSizeParent(WPARAM, LPARAM)
{
    return 0;
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // Moving bars can send messages that ask for a layout again; the flag cuts that recursion
    // short. Calls before the window exists are ignored.
    if (m_bInRecalcLayout || !m_hWnd)
        return;
    m_bInRecalcLayout = TRUE;
    CRect client;
    GetClientRect(&client);
    RepositionBars(client);
    m_bInRecalcLayout = FALSE;
}

void CFrameWnd::RepositionBars(const CRect& client)
{
    RepositionControlBars(this, client, AFX_IDW_PANE_FIRST);
}

void CFrameWnd::AddControlBar(CControlBar* bar)
{
    // A bar is listed once however often it is added; the list does not own it.
    if (std::find(m_listControlBars.begin(), m_listControlBars.end(), bar) == m_listControlBars.end())
        m_listControlBars.push_back(bar);
}

void CFrameWnd::RemoveControlBar(CControlBar* bar)
{
    std::erase(m_listControlBars, bar);
}

CControlBar* CFrameWnd::GetControlBar(UINT id)
{
    for (CControlBar* bar : m_listControlBars)
    {
        // A bar without a window has no id to compare. The first match wins, so ids have to be
        // unique among the bars, and the saved layout relies on that too.
        if (bar->m_hWnd && static_cast<UINT>(bar->GetDlgCtrlID()) == id)
            return bar;
    }
    return nullptr;
}

// The bar's own container is put in order first, then the whole frame: at once or, with delay, in
// the next idle pass, which saves repeated layouts when several bars change.
void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay)
{
    if (!bar || !bar->m_hWnd)
        return;
    bar->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (bar->IsFloating())
    {
        // The floating frame shows and hides with its only bar.
        if (CWnd* floatFrame = FloatingFrameOf(bar); floatFrame && floatFrame != this)
        {
            floatFrame->ShowWindow(show ? SW_SHOWNOACTIVATE : SW_HIDE);
            if (auto* mini = dynamic_cast<CMiniDockFrameWnd*>(floatFrame))
                mini->RecalcLayout();
        }
    }
    else if (bar->m_pDockBar)
    {
        bar->m_pDockBar->LayoutBars();
    }
    if (delay)
        m_nIdleFlags |= kIdleLayout;
    else
        RecalcLayout();
}

BOOL CFrameWnd::OnBarCheck(UINT id)
{
    CControlBar* bar = GetControlBar(id);
    if (!bar)
        return FALSE;
    // The command's id is the bar's own id, so one handler toggles toolbar and status bar. Had no
    // bar been found, FALSE would let the command travel on.
    ShowControlBar(bar, !bar->IsVisible(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* cmdUI)
{
    CControlBar* bar = GetControlBar(cmdUI->m_nID);
    if (!bar)
    {
        cmdUI->ContinueRouting();
        return;
    }
    cmdUI->SetCheck(bar->IsVisible() ? 1 : 0);
}

// ---- Docking ----

CDockBar* CFrameWnd::DockBarOf(UINT dockBarId)
{
    CWnd* child = GetDlgItem(static_cast<int>(dockBarId));
    return child ? dynamic_cast<CDockBar*>(child) : nullptr;
}

// May be called again: sides that already have a dock bar are skipped, and the styles add up. The
// dock bars have to exist before a bar is docked or a saved layout is loaded.
void CFrameWnd::EnableDocking(DWORD dockStyle)
{
    m_dwDockStyle |= dockStyle & CBRS_ALIGN_ANY;
    for (UINT id : kDockBarIds)
    {
        const DWORD align = AlignOfDockBar(id);
        if (!(dockStyle & align) || DockBarOf(id))
            continue;
        auto* dockBar = new CFrameDockBar;
        if (!dockBar->Create(this, WS_CHILD | WS_VISIBLE | align, id))
        {
            delete dockBar;
            AfxThrowResourceException();
        }
    }
    RecalcLayout();
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT rect)
{
    CDockBar* dockBar = dockBarId ? DockBarOf(dockBarId) : nullptr;
    if (!dockBar)
    {
        // The first side the bar allows that has a dock bar, in its own alignment first.
        const DWORD current = bar->m_dwStyle & CBRS_ALIGN_ANY;
        // Pass 0 accepts only the side of the bar's present alignment, pass 1 any side it allows.
        // A bar aligned left that may dock anywhere goes to an existing left dock bar in pass 0,
        // though the top one stands first in kDockBarIds.
        for (int pass = 0; pass < 2 && !dockBar; ++pass)
        {
            for (UINT id : kDockBarIds)
            {
                const DWORD align = AlignOfDockBar(id);
                if (!(bar->m_dwDockStyle & align) || (pass == 0 && !(current & align)))
                    continue;
                if ((dockBar = DockBarOf(id)))
                    break;
            }
        }
    }
    if (!dockBar)
        return;
    DockControlBar(bar, dockBar, rect);
}

void CFrameWnd::DockControlBar(CControlBar* bar, CDockBar* dockBar, LPCRECT rect)
{
    if (!bar || !dockBar || !bar->m_hWnd)
        return;
    // Read before the move, because afterwards the chain of parents leads through the new dock
    // bar.
    CWnd* oldFrame = bar->IsFloating() ? FloatingFrameOf(bar) : nullptr;
    if (bar->m_pDockBar && bar->m_pDockBar != dockBar)
        bar->m_pDockBar->RemoveControlBar(bar);
    bar->m_pDockSite = this;
    dockBar->DockControlBar(bar, rect);
    if (!dockBar->m_bFloating)
        bar->m_uMRUDockID = static_cast<UINT>(dockBar->GetDlgCtrlID());
    // A floating frame left without bars goes.
    if (auto* mini = dynamic_cast<CMiniDockFrameWnd*>(oldFrame);
        mini && mini->m_wndDockBar.GetDockedCount() == 0)
        mini->DestroyWindow();
    RecalcLayout();
}

// Moves a floating bar's frame, or takes a docked bar out and gives it a new small frame at point.
// style holds the alignment for the new frame and has no effect on a bar that already floats.
void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD style)
{
    if (!bar || !bar->m_hWnd)
        return;
    if (bar->IsFloating())
    {
        // Already floating: its frame moves.
        if (CWnd* floatFrame = FloatingFrameOf(bar))
            floatFrame->SetWindowPos(nullptr, point.x, point.y, 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        bar->m_ptMRUFloatPos = point;
        return;
    }
    if (bar->m_pDockBar)
    {
        bar->m_uMRUDockID = static_cast<UINT>(bar->m_pDockBar->GetDlgCtrlID());
        bar->m_pDockBar->RemoveControlBar(bar);
    }
    auto* mini = new CMiniDockFrameWnd;
    if (!mini->Create(this, point))
    {
        delete mini;
        AfxThrowResourceException();
    }
    bar->m_dwStyle = (bar->m_dwStyle & ~CBRS_ALIGN_ANY) | (style & CBRS_ALIGN_ANY) | CBRS_FLOATING;
    bar->m_pDockSite = this;
    mini->m_wndDockBar.DockControlBar(bar, nullptr);
    bar->m_ptMRUFloatPos = point;
    mini->RecalcLayout();
    // The new frame is still hidden, so IsWindowVisible is false for a bar inside it; the bar's
    // own WS_VISIBLE bit tells whether it is meant to be seen.
    if (bar->IsWindowVisible() || (bar->GetStyle() & WS_VISIBLE))
        mini->ShowWindow(SW_SHOWNOACTIVATE);
    RecalcLayout();
}

void CFrameWnd::GetDockState(CDockState& state) const
{
    state.Clear();
    RECT screen;
    ::GetWindowRect(::GetDesktopWindow(), &screen);
    state.m_sizeScreen = CSize(screen.right - screen.left, screen.bottom - screen.top);
    for (CControlBar* bar : m_listControlBars)
    {
        // Dock bars are left out: EnableDocking makes them, and the state records what sits in
        // them.
        if (!bar->m_hWnd || bar->IsKindOf(RUNTIME_CLASS(CDockBar)))
            continue;
        CControlBarInfo info;
        info.m_nBarID = static_cast<UINT>(bar->GetDlgCtrlID());
        // The style bit is read, not IsWindowVisible, so a bar counts as shown even while the
        // frame itself is hidden.
        info.m_bVisible = (bar->GetStyle() & WS_VISIBLE) != 0;
        info.m_bFloating = bar->IsFloating();
        info.m_bHorz = bar->IsHorz();
        if (info.m_bFloating)
        {
            CRect rect;
            FloatingFrameOf(bar)->GetWindowRect(&rect);
            info.m_pointPos = rect.TopLeft();
        }
        else if (bar->m_pDockBar)
        {
            info.m_uDockBarID = static_cast<UINT>(bar->m_pDockBar->GetDlgCtrlID());
            bar->m_pDockBar->FindBar(bar, info.m_nRow, info.m_nColumn);
        }
        state.m_arrBarInfo.push_back(info);
    }
}

// Places the bars of a saved layout. The bars must exist under the ids they were saved with, and
// EnableDocking must have made the dock bars. Entries without a bar are skipped, and docked or
// floating bars that the state does not mention are not moved by an entry.
void CFrameWnd::SetDockState(const CDockState& state)
{
    RECT screenRect;
    ::GetWindowRect(::GetDesktopWindow(), &screenRect);
    const CSize screen(screenRect.right - screenRect.left, screenRect.bottom - screenRect.top);
    // Docked bars go in row by row, so that each finds its neighbours placed.
    std::vector<CControlBarInfo> infos = state.m_arrBarInfo;
    // Docked entries come before floating ones, then the order is by dock bar, row and column: in
    // one dock bar, row 0 column 1 precedes row 1 column 0.
    std::stable_sort(infos.begin(), infos.end(), [](const CControlBarInfo& a, const CControlBarInfo& b) {
        if (a.m_bFloating != b.m_bFloating)
            return !a.m_bFloating;
        if (a.m_uDockBarID != b.m_uDockBarID)
            return a.m_uDockBarID < b.m_uDockBarID;
        if (a.m_nRow != b.m_nRow)
            return a.m_nRow < b.m_nRow;
        return a.m_nColumn < b.m_nColumn;
    });
    // Every bar that the state places leaves its dock bar first.
    for (const CControlBarInfo& info : infos)
    {
        CControlBar* bar = GetControlBar(info.m_nBarID);
        // Emptying first lets the saved rows and columns count without the places of the old
        // layout in between.
        if (bar && bar->m_pDockBar && !bar->IsFloating())
            bar->m_pDockBar->RemoveControlBar(bar);
    }
    for (const CControlBarInfo& info : infos)
    {
        CControlBar* bar = GetControlBar(info.m_nBarID);
        if (!bar || bar->IsKindOf(RUNTIME_CLASS(CDockBar)))
            continue;
        bar->ShowWindow(info.m_bVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
        if (info.m_bFloating)
        {
            CPoint point = info.m_pointPos;
            // A layout saved on another screen keeps its bars on this one.
            if (state.m_sizeScreen.cx > 0 && state.m_sizeScreen.cy > 0 && state.m_sizeScreen != screen)
            {
                // A bar at x 960 on a screen 1920 wide goes to 960 * 1280 / 1920 = 640 on one 1280
                // wide. The product is taken in 64 bits, so it cannot overflow, and before the
                // division, so the fraction is not lost.
                point.x =
                    static_cast<int>(static_cast<long long>(point.x) * screen.cx / state.m_sizeScreen.cx);
                point.y =
                    static_cast<int>(static_cast<long long>(point.y) * screen.cy / state.m_sizeScreen.cy);
            }
            // Keeps the corner at least 32 pixels from the right and bottom edges, so that some of
            // the frame can be reached: on a width of 1280, x ends at 1248. The inner max keeps
            // the upper bound from falling below 0, which std::clamp requires.
            point.x = std::clamp(point.x, 0, std::max(0, static_cast<int>(screen.cx) - 32));
            point.y = std::clamp(point.y, 0, std::max(0, static_cast<int>(screen.cy) - 32));
            FloatControlBar(bar, point, info.m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
            if (CWnd* floatFrame = FloatingFrameOf(bar); floatFrame && floatFrame != this)
                floatFrame->ShowWindow(info.m_bVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
            continue;
        }
        CDockBar* dockBar = DockBarOf(info.m_uDockBarID);
        if (!dockBar)
            continue;
        // As in DockControlBar, the old floating frame is found before the bar leaves it, and goes
        // when no bar is left in it.
        CWnd* oldFrame = bar->IsFloating() ? FloatingFrameOf(bar) : nullptr;
        if (bar->m_pDockBar)
            bar->m_pDockBar->RemoveControlBar(bar);
        bar->m_pDockSite = this;
        dockBar->DockControlBarAt(bar, info.m_nRow, info.m_nColumn);
        bar->m_uMRUDockID = info.m_uDockBarID;
        if (auto* mini = dynamic_cast<CMiniDockFrameWnd*>(oldFrame);
            mini && mini->m_wndDockBar.GetDockedCount() == 0)
            mini->DestroyWindow();
    }
    RecalcLayout();
}

void CFrameWnd::SaveBarState(LPCSTR profileName) const
{
    CDockState state;
    GetDockState(state);
    state.SaveState(profileName);
}

void CFrameWnd::LoadBarState(LPCSTR profileName)
{
    CDockState state;
    // When no state could be loaded, the present layout stays.
    if (state.LoadState(profileName))
        SetDockState(state);
}

// ---- CWnd's forms ----

CFrameWnd* CWnd::GetParentFrame() const
{
    // Starts at the parent, so a frame is not its own parent frame. The walk ends after the first
    // window that is no child: from there GetParent would answer the owner, which does not contain
    // this window.
    for (HWND h = m_hWnd ? ::GetParent(m_hWnd) : nullptr; h; h = ::GetParent(h))
    {
        CWnd* wnd = CWnd::FromHandlePermanent(h);
        if (wnd && wnd->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
            return static_cast<CFrameWnd*>(wnd);
        if (!(::GetWindowLong(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return nullptr;
}

// Unlike GetParentFrame, this counts the window itself when it is a frame. It then climbs while
// the frame is a child window, as MDI child frames are, and returns null when no frame is found.
CFrameWnd* CWnd::GetTopLevelFrame() const
{
    CFrameWnd* frame = nullptr;
    if (CWnd* self = CWnd::FromHandlePermanent(m_hWnd); self && self->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        frame = static_cast<CFrameWnd*>(self);
    else
        frame = GetParentFrame();
    while (frame && (frame->GetStyle() & WS_CHILD))
    {
        CFrameWnd* above = frame->GetParentFrame();
        if (!above)
            break;
        frame = above;
    }
    return frame;
}
