// CFrameWnd: a top-level window that holds a view (or an MDI client) and control bars, with a
// menu, accelerators, an icon and a title from one resource id. It routes commands (the
// active view first, which asks its document, then the frame itself, then the application),
// lays out its bars around the view, docks and floats them, keeps the status bar's message
// (command prompts while a menu item or tool bar button is under the mouse) and updates the
// command state of its bars while the program is idle.
//
// Also the message-map entries for the menu, palette and MDI messages frames handle.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/ControlBarIds.h"
#include "platform/ui/CreateContext.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CControlBar;
class CDockBar;
class CDockState;
class CDocument;
class CMenu;
class CView;
struct CPrintPreviewState;

// Frame styles (the low word of the style is free for these on frames).
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD FWS_PREFIXTITLE = 0x00004000;
constexpr DWORD FWS_SNAPTOBARS = 0x00002000;

// Control bar styles and docking sides.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
constexpr DWORD CBRS_BORDER_3D = 0x0080;
constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
constexpr DWORD CBRS_FLOATING = 0x0001;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_ORIENT_ANY = CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT;
constexpr DWORD CBRS_ALL = 0x0040FFFF;
constexpr DWORD CBRS_NOALIGN = 0x00000000;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

class CFrameWnd : public CWnd
{
    DECLARE_DYNCREATE(CFrameWnd)
public:
    // Where the system places a frame.
    static const CRect rectDefault;

    CFrameWnd();
    ~CFrameWnd() override;

    // ---- Creation ----
    // A frame with a menu by resource name (null: none).
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                        DWORD exStyle = 0, CCreateContext* context = nullptr);
    // A frame from resource `id`: its title is the string's first "\n"-separated part, its menu,
    // accelerators and icon those of the same id; FALSE when the window cannot be made.
    virtual BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    // Makes the view of the context (id AFX_IDW_PANE_FIRST) or the MDI client.
    virtual BOOL OnCreateClient(LPCREATESTRUCT createStruct, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    // Sends the views WM_INITIALUPDATE, makes the first view active and shows the frame.
    virtual void InitialUpdateFrame(CDocument* document, BOOL makeVisible);
    // Shows the frame (cmdShow -1: as it is, or SW_SHOW when hidden) and brings it to the top.
    virtual void ActivateFrame(int cmdShow = -1);

    // ---- Views and documents ----
    CView* GetActiveView() const { return m_pViewActive; }
    // With notify, the views hear of it (OnActivateView) and the new one takes the focus.
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    // The frame whose view is active: this one, or an MDI frame's active child.
    virtual CFrameWnd* GetActiveFrame();

    // ---- Title ----
    void SetTitle(LPCSTR title);
    CString GetTitle() const;
    // With FWS_ADDTOTITLE, "title - document" (FWS_PREFIXTITLE: "document - title").
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    void UpdateFrameTitleForDocument(LPCSTR documentName);
    // Asks for the title and the menu to be brought up to date at the next idle time.
    void DelayUpdateFrameTitle();

    // ---- Menus ----
    virtual void OnUpdateFrameMenu(HMENU menuAlt);
    virtual HACCEL GetDefaultAccelerator();
    BOOL m_bAutoMenuEnable = TRUE;
    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;

    // ---- Bars and layout ----
    // Places the bars along the edges (in the order they were made) and the view in what is
    // left.
    virtual void RecalcLayout(BOOL notify = TRUE);
    // Where bars may dock on this frame (CBRS_ALIGN_*): makes the dock bars of those sides.
    void EnableDocking(DWORD dockStyle);
    // Docks the bar: on the dock bar given (0: the first side the bar allows, top, bottom,
    // left, right), in a row of its own, or where `rect` (screen) falls.
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT rect = nullptr);
    void DockControlBar(CControlBar* bar, CDockBar* dockBar, LPCRECT rect = nullptr);
    // Takes the bar into a small frame of its own at a screen point.
    void FloatControlBar(CControlBar* bar, CPoint point, DWORD style = CBRS_ALIGN_TOP);
    CControlBar* GetControlBar(UINT id);
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    void GetDockState(CDockState& state) const;
    void SetDockState(const CDockState& state);
    void SaveBarState(LPCSTR profileName) const;
    void LoadBarState(LPCSTR profileName);
    // The frame's bars, in the order they were made.
    const std::vector<CControlBar*>& ControlBars() const { return m_listControlBars; }

    // ---- Print preview ----
    // Entering: the menu, the accelerators, the bars (but the status bar) and the main pane
    // go out of the way for a preview, remembered in the state; leaving: they come back.
    virtual void OnSetPreviewMode(BOOL preview, CPrintPreviewState* state);

    // ---- Status bar messages ----
    // The status text of a command: its string up to the "\n" before the tool tip.
    virtual void GetMessageString(UINT id, CString& message) const;
    void SetMessageText(LPCSTR text);
    void SetMessageText(UINT id);
    // The status bar (id AFX_IDW_STATUS_BAR), or null.
    virtual CWnd* GetMessageBar();

    // ---- Overrides ----
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Frames delete themselves when their window is gone.
    void PostNcDestroy() override;

    // ---- Message handlers ----
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnDestroy();
    void OnClose();
    void OnSize(UINT type, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSetFocus(CWnd* oldWnd);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    void OnMenuSelect(UINT itemId, UINT flags, HMENU menu);
    void OnEnterIdle(UINT why, CWnd* who);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    // WM_ENDSESSION with wParam TRUE to the main window: every document closes without a
    // question and the window goes, which ends the program's loop. A derived frame that saves
    // its own state first maps the message itself and calls this at its end.
    LRESULT OnEndSession(WPARAM ending, LPARAM lParam);
    // ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR and every bar id: shows or hides that bar.
    BOOL OnBarCheck(UINT id);
    void OnUpdateControlBarMenu(CCmdUI* cmdUI);
    void OnUpdateKeyIndicator(CCmdUI* cmdUI);

    // Set while the frame's message bar shows a prompt for this command (0: none).
    UINT m_nIDTracking = 0;
    UINT m_nIDLastMessage = 0;
    // The string resource the frame was loaded from (the document templates' too).
    UINT m_nIDHelp = 0;
    CString m_strTitle;
    // The frame's number among several frames on one document (0: the only one).
    int m_nWindow = 0;

protected:
    friend class CControlBar;
    friend class CDockBar;
    friend class CView;

    // What the title shows for a document; MDI frames add the active child's.
    virtual void OnFrameTitleChanged() {}
    void AddControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    // The dock bar for a side, or null when docking is not enabled there.
    CDockBar* DockBarOf(UINT dockBarId);
    // Places the bars inside a rectangle of the client area; the rest goes to the pane.
    void RepositionBars(const CRect& client);
    // Floating bars' frames follow the frame's command state too.
    void UpdateFloatingBars(BOOL disableIfNoHandler);

    CView* m_pViewActive = nullptr;
    std::vector<CControlBar*> m_listControlBars;
    DWORD m_dwDockStyle = 0;
    UINT m_nIdleFlags = 0;
    BOOL m_bInRecalcLayout = FALSE;
    // The accelerator table was loaded by this frame (not shared with a template).
    BOOL m_bOwnsAccelTable = FALSE;
    CRect m_rectBorder;

    static constexpr UINT kIdleTitle = 0x0001;
    static constexpr UINT kIdleMenu = 0x0002;
    static constexpr UINT kIdleLayout = 0x0004;
    static constexpr UINT kIdleNotify = 0x0008;

    DECLARE_MESSAGE_MAP()
};

// ---- Message-map entries of frames ----

// void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu)
#define ON_WM_INITMENUPOPUP()                                                                                \
    {                                                                                                        \
        WM_INITMENUPOPUP, 0, 0, 0, nullptr,                                                                  \
            KORVO_MSG_HANDLER(self->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(call.wParam)), \
                                                    LOWORD(call.lParam), HIWORD(call.lParam) != 0);          \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
// void OnInitMenu(CMenu* menu)
#define ON_WM_INITMENU()                                                                                     \
    {                                                                                                        \
        WM_INITMENU, 0, 0, 0, nullptr,                                                                       \
            KORVO_MSG_HANDLER(self->OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(call.wParam)));     \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
// void OnMenuSelect(UINT itemId, UINT flags, HMENU menu)
#define ON_WM_MENUSELECT()                                                                                   \
    {                                                                                                        \
        WM_MENUSELECT, 0, 0, 0, nullptr,                                                                     \
            KORVO_MSG_HANDLER(self->OnMenuSelect(LOWORD(call.wParam), HIWORD(call.wParam),                   \
                                                 reinterpret_cast<HMENU>(call.lParam));                      \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
// BOOL OnQueryNewPalette()
#define ON_WM_QUERYNEWPALETTE()                                                                              \
    {                                                                                                        \
        WM_QUERYNEWPALETTE, 0, 0, 0, nullptr,                                                                \
            KORVO_MSG_HANDLER(call.result = self->OnQueryNewPalette(); return TRUE;)                         \
    }                                                                                                        \
    ,
// void OnPaletteChanged(CWnd* focusWnd)
#define ON_WM_PALETTECHANGED()                                                                               \
    {                                                                                                        \
        WM_PALETTECHANGED, 0, 0, 0, nullptr,                                                                 \
            KORVO_MSG_HANDLER(self->OnPaletteChanged(KORVO_WND_FROM(call.wParam)); return TRUE;)             \
    }                                                                                                        \
    ,
// void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd)
#define ON_WM_MDIACTIVATE()                                                                                  \
    {                                                                                                        \
        WM_MDIACTIVATE, 0, 0, 0, nullptr,                                                                    \
            KORVO_MSG_HANDLER(self->OnMDIActivate(reinterpret_cast<HWND>(call.lParam) == self->m_hWnd,       \
                                                  KORVO_WND_FROM(call.lParam), KORVO_WND_FROM(call.wParam)); \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
// void OnChildActivate()
#define ON_WM_CHILDACTIVATE()                                                                                \
    {                                                                                                        \
        WM_CHILDACTIVATE, 0, 0, 0, nullptr, KORVO_MSG_HANDLER(self->OnChildActivate(); return TRUE;)         \
    }                                                                                                        \
    ,
// BOOL OnQueryEndSession()
#define ON_WM_QUERYENDSESSION()                                                                              \
    {                                                                                                        \
        WM_QUERYENDSESSION, 0, 0, 0, nullptr,                                                                \
            KORVO_MSG_HANDLER(call.result = self->OnQueryEndSession(); return TRUE;)                         \
    }                                                                                                        \
    ,
// void OnEnterMenuLoop(BOOL trackPopup), void OnExitMenuLoop(BOOL trackPopup)
#define ON_WM_ENTERMENULOOP()                                                                                \
    {                                                                                                        \
        WM_ENTERMENULOOP, 0, 0, 0, nullptr,                                                                  \
            KORVO_MSG_HANDLER(self->OnEnterMenuLoop(static_cast<BOOL>(call.wParam)); return TRUE;)           \
    }                                                                                                        \
    ,
#define ON_WM_EXITMENULOOP()                                                                                 \
    {                                                                                                        \
        WM_EXITMENULOOP, 0, 0, 0, nullptr,                                                                   \
            KORVO_MSG_HANDLER(self->OnExitMenuLoop(static_cast<BOOL>(call.wParam)); return TRUE;)            \
    }                                                                                                        \
    ,
