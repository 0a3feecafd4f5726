// CWnd: a window object over a window handle. A CWnd made by Create/CreateEx takes the
// window's messages from its first one (its procedure becomes the object's WindowProc, which
// looks them up in the message maps and otherwise calls the class's procedure); FromHandle
// gives a temporary object for a window that has none, which lives as long as the window.
// Also the window-message entries of the maps (ON_WM_*), with the handler signatures of
// the class library.
#pragma once

#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/CmdTarget.h"
#include "platform/ui/WinUser.h"

class CDC;
class CRgn;
class CScrollBar;
class CMenu;
class CFrameWnd;
struct SCROLLINFO;
struct TOOLINFO;
class CFont;
class CDataExchange;

// RunModalLoop flags.
constexpr DWORD MLF_NOIDLEMSG = 0x0001;  // no WM_ENTERIDLE to the parent
constexpr DWORD MLF_NOKICKIDLE = 0x0002; // no WM_KICKIDLE to the modal window
constexpr DWORD MLF_SHOWONIDLE = 0x0004; // show the window when the loop first runs out of work

// m_nFlags bits.
constexpr UINT WF_TOOLTIPS = 0x0001; // EnableToolTips is on
constexpr UINT WF_MODALLOOP = 0x0008;
constexpr UINT WF_CONTINUEMODAL = 0x0010;

class CWnd : public CCmdTarget
{
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd();
    // Destroys a window that the object still has.
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL operator==(const CWnd& other) const { return m_hWnd == other.m_hWnd; }
    BOOL operator!=(const CWnd& other) const { return m_hWnd != other.m_hWnd; }

    // The object of a window: its own one, else a temporary that lives as long as the
    // window. Null for null or a dead handle.
    static CWnd* FromHandle(HWND hwnd);
    // Only a window's own object (made by Create, Attach or SubclassWindow).
    static CWnd* FromHandlePermanent(HWND hwnd);
    // Makes this object the window's own; the window's procedure is left alone.
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Makes this object the window's own and sends its messages through WindowProc; the
    // window's former procedure becomes what DefWindowProc calls.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // A child window (WS_CHILD is added); a class name of null takes the default class.
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, void* context = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    // ---- Overridables ----
    // May change the CREATESTRUCT; FALSE stops the creation.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Called after the window's last message (WM_NCDESTROY); windows that delete themselves
    // do it here.
    virtual void PostNcDestroy();
    virtual void PreSubclassWindow();
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Looks for the message in the maps; FALSE when no entry handled it.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // WM_COMMAND: routes the command id with its notification code through OnCmdMsg.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Asked before a message from the queue or from input is dispatched, for this window and
    // its ancestors (innermost first); TRUE takes the message.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Calls PreTranslateMessage from the message's window up to (not including) stop.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);
    // The message being handled, given to DefWindowProc.
    LRESULT Default();

    // ---- Styles ----
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);

    // ---- Messages ----
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // To every child (with deep, every descendant); with onlyPermanent only those that have
    // their own object, which are called directly.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE,
                                  BOOL onlyPermanent = FALSE);

    // ---- Text ----
    void SetWindowText(LPCSTR text);
    int GetWindowText(LPSTR buffer, int maxCount) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;

    // ---- Showing and geometry ----
    BOOL ShowWindow(int showCommand);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags);
    void BringWindowToTop();
    BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement);
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    void MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const;
    void MapWindowPoints(CWnd* to, LPRECT rect) const;
    // Centres on the owner (or alternateOwner, or the screen).
    void CenterWindow(CWnd* alternateOwner = nullptr);
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;

    // ---- Relations ----
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* newParent);
    // The owner set with SetOwner, else the window's owner or parent.
    CWnd* GetOwner() const;
    void SetOwner(CWnd* owner);
    // The top-level window above this one (itself when it is top-level).
    CWnd* GetTopLevelParent() const;
    CWnd* GetWindow(UINT command) const;
    CWnd* GetTopWindow() const;
    CWnd* GetNextWindow(UINT command = GW_HWNDNEXT) const;
    BOOL IsChild(const CWnd* window) const;
    CWnd* GetDlgItem(int id) const;
    void GetDlgItem(int id, HWND* hwnd) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    void SetDlgItemText(int id, LPCSTR text);
    int GetDlgItemText(int id, LPSTR buffer, int maxCount) const;
    int GetDlgItemText(int id, CString& text) const;
    CWnd* ChildWindowFromPoint(POINT point) const;
    static CWnd* WindowFromPoint(POINT point);
    static CWnd* FindWindow(LPCSTR className, LPCSTR windowName);
    static CWnd* GetDesktopWindow();

    // ---- Focus, capture, activation ----
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    CWnd* SetActiveWindow();
    static CWnd* GetActiveWindow();
    BOOL SetForegroundWindow();
    static CWnd* GetForegroundWindow();
    BOOL FlashWindow(BOOL invert);

    // ---- Painting ----
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
    void InvalidateRgn(CRgn* region, BOOL erase = TRUE);
    void ValidateRect(LPCRECT rect);
    void ValidateRgn(CRgn* region);
    void UpdateWindow();
    BOOL RedrawWindow(LPCRECT rect = nullptr, CRgn* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    BOOL GetUpdateRect(LPRECT rect, BOOL erase = FALSE);
    int GetUpdateRgn(CRgn* region, BOOL erase = FALSE);
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);
    CDC* BeginPaint(LPPAINTSTRUCT paint);
    void EndPaint(const PAINTSTRUCT* paint);

    // ---- Timers ----
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC timerProc);
    BOOL KillTimer(UINT_PTR id);

    // ---- Tool tips ----
    // With tool tips on, the window is asked for the tool under the resting pointer
    // (OnToolHitTest) and the tool's text is shown beside the pointer while it stays on the
    // tool's rectangle.
    BOOL EnableToolTips(BOOL enable = TRUE);
    // The tool at a point (client coordinates): its id, or -1 for none (the default). info gets
    // the tool's rectangle (client coordinates) and its text; a text must come from malloc
    // (the layer frees it once shown); LPSTR_TEXTCALLBACK shows nothing here.
    virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFO* info) const;

    // ---- Modal loops ----
    // Runs a nested message loop until EndModalLoop; sends the parent WM_ENTERIDLE when the
    // queue runs empty. Returns EndModalLoop's result, -1 when WM_QUIT ended it (the quit is
    // posted again for the loop outside).
    int RunModalLoop(DWORD flags = 0);
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int result);

    // ---- Frames, menus, scroll bars and the clipboard (FrameWnd.cpp, Menu.cpp,
    // WindowScrollBars.cpp, Clipboard.cpp) ----
    // The frame window above this one (an MDI child before its MDI frame), or null.
    CFrameWnd* GetParentFrame() const;
    // The top-level frame above or of this window, or null.
    CFrameWnd* GetTopLevelFrame() const;
    // The window's menu bar (a temporary object), or null.
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* menu);
    // The window's copy of the system menu (a temporary object), or null; revert drops it.
    CMenu* GetSystemMenu(BOOL revert) const;
    void DrawMenuBar();
    int SetScrollPos(int bar, int position, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minimum, int maximum, BOOL redraw = TRUE);
    void GetScrollRange(int bar, LPINT minimum, LPINT maximum) const;
    BOOL SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = 0x17);
    // The largest position of the bar (the range's end less the page).
    int GetScrollLimit(int bar);
    void ShowScrollBar(UINT bar, BOOL show = TRUE);
    void EnableScrollBarCtrl(int bar, BOOL enable = TRUE);
    void ScrollWindow(int dx, int dy, LPCRECT scroll = nullptr, LPCRECT clip = nullptr);
    // A scroll bar control that stands in for the window's own bar: none here.
    virtual CScrollBar* GetScrollBarCtrl(int bar) const;
    BOOL OpenClipboard();

    // ---- Command state of child controls ----
    // Runs the update handlers of target for every child that has an id (CCmdUI with
    // m_pOther set to the child).
    void UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler);

    // ---- Dialog data and dialog items (WndDialog.cpp) ----
    // Moves data between the controls and the members through DoDataExchange: to the members
    // (and validated) with save, else to the controls. FALSE when a validation failed: its
    // message has been shown and the focus is on the control at fault. The window's control
    // notifications are ignored meanwhile (they would only echo the exchange).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);
    // The keyboard interface of a dialog for a message (DialogBox.h).
    BOOL IsDialogMessage(LPMSG msg);
    void CheckDlgButton(int id, UINT check);
    void CheckRadioButton(int firstId, int lastId, int checkId);
    // The id of the checked button from firstId to lastId, 0 when none is.
    int GetCheckedRadioButton(int firstId, int lastId);
    UINT IsDlgButtonChecked(int id) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
    CWnd* GetNextDlgGroupItem(CWnd* control, BOOL previous = FALSE) const;
    // WM_SETFONT and WM_GETFONT.
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    // A message box owned by this window; the caption is the application's name by default.
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = 0);
    // A control's own notification (WM_COMMAND, WM_NOTIFY) comes back to its window object
    // before its parent's map sees it; TRUE takes it. The default looks for the reflected
    // entries (ON_CONTROL_REFLECT, ON_NOTIFY_REFLECT) of this object's maps.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Offers an owner-drawn item to its control's own object; TRUE when it drew it.
    BOOL ReflectDrawItem(LPDRAWITEMSTRUCT drawItem);

    // ---- Message handlers: the default forms pass the message to DefWindowProc ----
    int OnCreate(LPCREATESTRUCT createStruct);
    void OnDestroy();
    void OnNcDestroy();
    void OnClose();
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    void OnSize(UINT type, int cx, int cy);
    void OnMove(int x, int y);
    void OnTimer(UINT_PTR id);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnRButtonDown(UINT flags, CPoint point);
    void OnRButtonUp(UINT flags, CPoint point);
    void OnRButtonDblClk(UINT flags, CPoint point);
    void OnMButtonDown(UINT flags, CPoint point);
    void OnMButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    void OnKeyDown(UINT nChar, UINT repeatCount, UINT flags);
    void OnKeyUp(UINT nChar, UINT repeatCount, UINT flags);
    void OnChar(UINT nChar, UINT repeatCount, UINT flags);
    void OnSysKeyDown(UINT nChar, UINT repeatCount, UINT flags);
    void OnSysKeyUp(UINT nChar, UINT repeatCount, UINT flags);
    void OnSysChar(UINT nChar, UINT repeatCount, UINT flags);
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    void OnVScroll(UINT sbCode, UINT position, CScrollBar* scrollBar);
    void OnHScroll(UINT sbCode, UINT position, CScrollBar* scrollBar);
    void OnGetMinMaxInfo(MINMAXINFO* minMaxInfo);
    void OnWindowPosChanging(WINDOWPOS* windowPos);
    void OnWindowPosChanged(WINDOWPOS* windowPos);
    void OnSysCommand(UINT id, LPARAM lParam);
    void OnEnterIdle(UINT why, CWnd* who);
    void OnShowWindow(BOOL show, UINT status);
    void OnActivate(UINT state, CWnd* other, BOOL minimized);
    UINT OnNcHitTest(CPoint point);
    void OnContextMenu(CWnd* wnd, CPoint point);
    void OnEnable(BOOL enable);
    void OnCaptureChanged(CWnd* wnd);
    void OnParentNotify(UINT message, LPARAM lParam);
    // An owner-drawn control asks for one item: the default hands the request back to the
    // control's own object (CListBox::DrawItem), as the control's notifications are.
    void OnDrawItem(int controlId, LPDRAWITEMSTRUCT drawItem);

    UINT m_nFlags = 0;

protected:
    int m_nModalResult = 0;
    HWND m_hWndOwner = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    friend LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// The handle of a window object that may be null (GetSafeHwnd needs an object).
inline HWND AfxGetSafeHwnd(const CWnd* wnd)
{
    return wnd ? wnd->m_hWnd : nullptr;
}
// The window procedure of every window that a CWnd owns.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The temporary objects that FromHandle makes for windows of a class are of the class `make`
// makes (the control classes register theirs), so that a dialog item taken for its control
// class is one.
void AfxRegisterTemporaryClass(const char* className, CWnd* (*make)());
// The next window made (by any creation function, a dialog's too) takes `wnd` as its own
// object from its first message on; AfxUnhookWindowCreate forgets it when nothing took it
// (FALSE then).
void AfxHookWindowCreate(CWnd* wnd);
BOOL AfxUnhookWindowCreate();
// Whether the last CWnd::CreateEx of this thread that failed gave its object up: its window was
// made and destroyed again (WM_CREATE failed), or PreCreateWindow refused and PostNcDestroy ran.
// A self-deleting object (a view, a frame) is gone then and must not be touched; otherwise it
// is still its creator's. Reset before a creation whose failure is to be told apart.
BOOL AfxCreateGaveUpObject();
void AfxResetCreateGaveUpObject();
// For the message-map entries, without the drawing headers.
CDC* AfxDCFromHandle(HDC dc);

// ---- Window-message entries ----

#define KORVO_WND_FROM(value) CWnd::FromHandle(reinterpret_cast<HWND>(value))
#define KORVO_POINT_OF(lParam) CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))

#define ON_WM_CREATE()                                                                                       \
    {                                                                                                        \
        WM_CREATE, 0, 0, 0, nullptr,                                                                         \
            KORVO_MSG_HANDLER(call.result = self->OnCreate(reinterpret_cast<LPCREATESTRUCT>(call.lParam));   \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
#define ON_WM_DESTROY()                                                                                      \
    {                                                                                                        \
        WM_DESTROY, 0, 0, 0, nullptr, KORVO_MSG_HANDLER(self->OnDestroy(); return TRUE;)                     \
    }                                                                                                        \
    ,
#define ON_WM_NCDESTROY()                                                                                    \
    {                                                                                                        \
        WM_NCDESTROY, 0, 0, 0, nullptr, KORVO_MSG_HANDLER(self->OnNcDestroy(); return TRUE;)                 \
    }                                                                                                        \
    ,
#define ON_WM_CLOSE()                                                                                        \
    {                                                                                                        \
        WM_CLOSE, 0, 0, 0, nullptr, KORVO_MSG_HANDLER(self->OnClose(); return TRUE;)                         \
    }                                                                                                        \
    ,
#define ON_WM_PAINT()                                                                                        \
    {                                                                                                        \
        WM_PAINT, 0, 0, 0, nullptr, KORVO_MSG_HANDLER(self->OnPaint(); return TRUE;)                         \
    }                                                                                                        \
    ,
#define ON_WM_ERASEBKGND()                                                                                   \
    {                                                                                                        \
        WM_ERASEBKGND, 0, 0, 0, nullptr,                                                                     \
            KORVO_MSG_HANDLER(call.result =                                                                  \
                                  self->OnEraseBkgnd(AfxDCFromHandle(reinterpret_cast<HDC>(call.wParam)));   \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
#define ON_WM_SIZE()                                                                                         \
    {                                                                                                        \
        WM_SIZE, 0, 0, 0, nullptr,                                                                           \
            KORVO_MSG_HANDLER(                                                                               \
                self->OnSize(static_cast<UINT>(call.wParam), LOWORD(call.lParam), HIWORD(call.lParam));      \
                return TRUE;)                                                                                \
    }                                                                                                        \
    ,
#define ON_WM_MOVE()                                                                                         \
    {                                                                                                        \
        WM_MOVE, 0, 0, 0, nullptr,                                                                           \
            KORVO_MSG_HANDLER(self->OnMove(GET_X_LPARAM(call.lParam), GET_Y_LPARAM(call.lParam));            \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
#define ON_WM_TIMER()                                                                                        \
    {                                                                                                        \
        WM_TIMER, 0, 0, 0, nullptr, KORVO_MSG_HANDLER(self->OnTimer(call.wParam); return TRUE;)              \
    }                                                                                                        \
    ,

#define KORVO_ON_MOUSE(message, memberFxn)                                                                   \
    {                                                                                                        \
        message, 0, 0, 0, nullptr,                                                                           \
            KORVO_MSG_HANDLER(self->memberFxn(static_cast<UINT>(call.wParam), KORVO_POINT_OF(call.lParam));  \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
#define ON_WM_LBUTTONDOWN() KORVO_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() KORVO_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() KORVO_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() KORVO_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() KORVO_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() KORVO_ON_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() KORVO_ON_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() KORVO_ON_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEMOVE() KORVO_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
// The point is in screen coordinates.
#define ON_WM_MOUSEWHEEL()                                                                                   \
    {                                                                                                        \
        WM_MOUSEWHEEL, 0, 0, 0, nullptr,                                                                     \
            KORVO_MSG_HANDLER(call.result = self->OnMouseWheel(GET_KEYSTATE_WPARAM(call.wParam),             \
                                                               GET_WHEEL_DELTA_WPARAM(call.wParam),          \
                                                               KORVO_POINT_OF(call.lParam));                 \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,

#define KORVO_ON_KEY(message, memberFxn)                                                                     \
    {                                                                                                        \
        message, 0, 0, 0, nullptr,                                                                           \
            KORVO_MSG_HANDLER(                                                                               \
                self->memberFxn(static_cast<UINT>(call.wParam), LOWORD(call.lParam), HIWORD(call.lParam));   \
                return TRUE;)                                                                                \
    }                                                                                                        \
    ,
#define ON_WM_KEYDOWN() KORVO_ON_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() KORVO_ON_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() KORVO_ON_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() KORVO_ON_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() KORVO_ON_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() KORVO_ON_KEY(WM_SYSCHAR, OnSysChar)

#define ON_WM_SETFOCUS()                                                                                     \
    {                                                                                                        \
        WM_SETFOCUS, 0, 0, 0, nullptr,                                                                       \
            KORVO_MSG_HANDLER(self->OnSetFocus(KORVO_WND_FROM(call.wParam)); return TRUE;)                   \
    }                                                                                                        \
    ,
#define ON_WM_KILLFOCUS()                                                                                    \
    {                                                                                                        \
        WM_KILLFOCUS, 0, 0, 0, nullptr,                                                                      \
            KORVO_MSG_HANDLER(self->OnKillFocus(KORVO_WND_FROM(call.wParam)); return TRUE;)                  \
    }                                                                                                        \
    ,
#define ON_WM_SETCURSOR()                                                                                    \
    {                                                                                                        \
        WM_SETCURSOR, 0, 0, 0, nullptr,                                                                      \
            KORVO_MSG_HANDLER(call.result = self->OnSetCursor(KORVO_WND_FROM(call.wParam),                   \
                                                              LOWORD(call.lParam), HIWORD(call.lParam));     \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
// The scroll bar control is the window in lParam; null for a window's own scroll bars.
#define KORVO_ON_SCROLL(message, memberFxn)                                                                  \
    {                                                                                                        \
        message, 0, 0, 0, nullptr,                                                                           \
            KORVO_MSG_HANDLER(self->memberFxn(                                                               \
                LOWORD(call.wParam), HIWORD(call.wParam),                                                    \
                reinterpret_cast<CScrollBar*>(call.lParam ? KORVO_WND_FROM(call.lParam) : nullptr));         \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
#define ON_WM_VSCROLL() KORVO_ON_SCROLL(WM_VSCROLL, OnVScroll)
#define ON_WM_HSCROLL() KORVO_ON_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_GETMINMAXINFO()                                                                                \
    {                                                                                                        \
        WM_GETMINMAXINFO, 0, 0, 0, nullptr,                                                                  \
            KORVO_MSG_HANDLER(self->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(call.lParam));             \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
#define ON_WM_WINDOWPOSCHANGING()                                                                            \
    {                                                                                                        \
        WM_WINDOWPOSCHANGING, 0, 0, 0, nullptr,                                                              \
            KORVO_MSG_HANDLER(self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(call.lParam));          \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
#define ON_WM_WINDOWPOSCHANGED()                                                                             \
    {                                                                                                        \
        WM_WINDOWPOSCHANGED, 0, 0, 0, nullptr,                                                               \
            KORVO_MSG_HANDLER(self->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(call.lParam));           \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
#define ON_WM_SYSCOMMAND()                                                                                   \
    {                                                                                                        \
        WM_SYSCOMMAND, 0, 0, 0, nullptr,                                                                     \
            KORVO_MSG_HANDLER(self->OnSysCommand(static_cast<UINT>(call.wParam), call.lParam); return TRUE;) \
    }                                                                                                        \
    ,
#define ON_WM_ENTERIDLE()                                                                                    \
    {                                                                                                        \
        WM_ENTERIDLE, 0, 0, 0, nullptr,                                                                      \
            KORVO_MSG_HANDLER(                                                                               \
                self->OnEnterIdle(static_cast<UINT>(call.wParam), KORVO_WND_FROM(call.lParam));              \
                return TRUE;)                                                                                \
    }                                                                                                        \
    ,
#define ON_WM_SHOWWINDOW()                                                                                   \
    {                                                                                                        \
        WM_SHOWWINDOW, 0, 0, 0, nullptr,                                                                     \
            KORVO_MSG_HANDLER(                                                                               \
                self->OnShowWindow(static_cast<BOOL>(call.wParam), static_cast<UINT>(call.lParam));          \
                return TRUE;)                                                                                \
    }                                                                                                        \
    ,
#define ON_WM_ACTIVATE()                                                                                     \
    {                                                                                                        \
        WM_ACTIVATE, 0, 0, 0, nullptr,                                                                       \
            KORVO_MSG_HANDLER(self->OnActivate(LOWORD(call.wParam), KORVO_WND_FROM(call.lParam),             \
                                               HIWORD(call.wParam) != 0);                                    \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
// The point is in screen coordinates.
#define ON_WM_NCHITTEST()                                                                                    \
    {                                                                                                        \
        WM_NCHITTEST, 0, 0, 0, nullptr,                                                                      \
            KORVO_MSG_HANDLER(call.result = static_cast<LRESULT>(                                            \
                                  static_cast<int>(self->OnNcHitTest(KORVO_POINT_OF(call.lParam))));         \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
// The point is in screen coordinates; (-1, -1) when the keyboard asked for the menu.
#define ON_WM_CONTEXTMENU()                                                                                  \
    {                                                                                                        \
        WM_CONTEXTMENU, 0, 0, 0, nullptr,                                                                    \
            KORVO_MSG_HANDLER(self->OnContextMenu(KORVO_WND_FROM(call.wParam), KORVO_POINT_OF(call.lParam)); \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
#define ON_WM_DRAWITEM()                                                                                     \
    {                                                                                                        \
        WM_DRAWITEM, 0, 0, 0, nullptr,                                                                       \
            KORVO_MSG_HANDLER(self->OnDrawItem(static_cast<int>(call.wParam),                                \
                                               reinterpret_cast<LPDRAWITEMSTRUCT>(call.lParam));             \
                              call.result = TRUE; return TRUE;)                                              \
    }                                                                                                        \
    ,
#define ON_WM_ENABLE()                                                                                       \
    {                                                                                                        \
        WM_ENABLE, 0, 0, 0, nullptr,                                                                         \
            KORVO_MSG_HANDLER(self->OnEnable(static_cast<BOOL>(call.wParam)); return TRUE;)                  \
    }                                                                                                        \
    ,
#define ON_WM_CAPTURECHANGED()                                                                               \
    {                                                                                                        \
        WM_CAPTURECHANGED, 0, 0, 0, nullptr,                                                                 \
            KORVO_MSG_HANDLER(self->OnCaptureChanged(KORVO_WND_FROM(call.lParam)); return TRUE;)             \
    }                                                                                                        \
    ,
#define ON_WM_PARENTNOTIFY()                                                                                 \
    {                                                                                                        \
        WM_PARENTNOTIFY, 0, 0, 0, nullptr,                                                                   \
            KORVO_MSG_HANDLER(self->OnParentNotify(static_cast<UINT>(call.wParam), call.lParam);             \
                              return TRUE;)                                                                  \
    }                                                                                                        \
    ,
