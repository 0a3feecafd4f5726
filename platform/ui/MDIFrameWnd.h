// CMDIFrameWnd: a frame whose client area is an MDI client window holding child frames
// (CMDIChildWnd), one of them active. Commands go to the active child first; the menu bar
// shows the active child's shared menu (the frame's own menu without one) with the Window
// menu's list of children; the Window commands tile, cascade, arrange and make a new window.
//
// The MDI client (window class "MDICLIENT", id AFX_IDW_PANE_FIRST) answers the WM_MDI*
// messages: WM_MDIACTIVATE, WM_MDIGETACTIVE, WM_MDINEXT, WM_MDIMAXIMIZE, WM_MDIRESTORE,
// WM_MDIDESTROY, WM_MDITILE (MDITILE_VERTICAL side by side, MDITILE_HORIZONTAL one above
// the other), WM_MDICASCADE, WM_MDIICONARRANGE, WM_MDISETMENU and WM_MDIREFRESHMENU.
#pragma once

#include "platform/ui/FrameWnd.h"

class CMDIChildWnd;

// What the MDI client is made with: the Window menu and the command id of the first child in
// its list.
struct CLIENTCREATESTRUCT
{
    HANDLE hWindowMenu;
    UINT idFirstChild;
};

// The default procedures of an MDI frame (the Window menu's list of children) and of an MDI
// child (maximise, minimise, restore and the next window through the client; the caption
// follows the text).
LRESULT DefFrameProc(HWND hwnd, HWND client, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

constexpr UINT MDITILE_VERTICAL = 0x0000;
constexpr UINT MDITILE_HORIZONTAL = 0x0001;
constexpr UINT MDITILE_SKIPDISABLED = 0x0002;

class CMDIFrameWnd : public CFrameWnd
{
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd() = default;
    ~CMDIFrameWnd() override = default;

    // Makes the MDI client; windowMenu is the Window menu that lists the children.
    virtual BOOL CreateClient(LPCREATESTRUCT createStruct, CMenu* windowMenu);
    BOOL OnCreateClient(LPCREATESTRUCT createStruct, CCreateContext* context) override;
    BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;

    void MDIActivate(CWnd* child);
    // The active child (with maximized, whether it is maximized), or null.
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIIconArrange();
    void MDIMaximize(CWnd* child);
    void MDINext();
    void MDIPrev();
    void MDIRestore(CWnd* child);
    // Shows the menu and makes windowMenu its Window menu; returns the old menu.
    CMenu* MDISetMenu(CMenu* frameMenu, CMenu* windowMenu);
    void MDITile();
    void MDITile(int type);
    void MDICascade();
    void MDICascade(int type);
    // The Window pop-up of a menu: the one holding the Window commands, else null.
    virtual HMENU GetWindowMenuPopup(HMENU menuBar);

    CFrameWnd* GetActiveFrame() override;
    void OnUpdateFrameMenu(HMENU menuAlt) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void RecalcLayout(BOOL notify = TRUE) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnWindowNew();
    BOOL OnMDIWindowCmd(UINT id);
    void OnUpdateMDIWindowCmd(CCmdUI* cmdUI);
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    void OnDestroy();
    void OnSize(UINT type, int cx, int cy);

    HWND m_hWndMDIClient = nullptr;

protected:
    DECLARE_MESSAGE_MAP()
};
