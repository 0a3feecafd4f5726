// CWnd: window objects over window handles, their message maps and command routing, and
// the forms of the window functions that work on the object's window.
#include "platform/ui/Wnd.h"

#include "platform/base/Clock.h"
#include "platform/base/Exception.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Joins CWnd objects to windows and carries messages to them. CreateEx or SubclassWindow links an
// object to the window's record and puts AfxWndProc in front of the former procedure, kept as
// superProc. AfxWndProc finds the object, notes the message in g_handled and calls WindowProc,
// which tries commands, notifications or the message maps; what stays unhandled goes to superProc
// through DefWindowProc. Handlers reach the same fallback through Default, which reads the
// innermost noted message. At the end OnNcDestroy cuts the link and calls PostNcDestroy last,
// because the object may delete itself there.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

namespace korvo::ui
{
namespace
{
// The object whose Create is under way: it takes the new window before its first message.
CWnd* g_creating = nullptr;

// A copy of the message as it arrived. Default passes these values on, whatever a handler did with
// its own arguments.
struct HandledMessage
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// The messages being handled by window objects, innermost last (Default needs them).
std::vector<HandledMessage> g_handled;

// Handlers send further messages, so the entries form a stack. Popping in the destructor keeps it
// balanced when a handler throws; copying is forbidden because it would pop twice.
class HandledScope
{
public:
    explicit HandledScope(const HandledMessage& message) { g_handled.push_back(message); }
    ~HandledScope() { g_handled.pop_back(); }
    HandledScope(const HandledScope&) = delete;
    HandledScope& operator=(const HandledScope&) = delete;
};

// Records whether an update handler left a command enabled.
class CTestCmdUI final : public CCmdUI
{
public:
    void Enable(BOOL on) override
    {
        m_enabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
    // Stays TRUE when no update handler answers, so a command without one counts as enabled.
    BOOL m_enabled = TRUE;
};

// Made on first use, like the map below, so a registration during static initialisation finds it
// ready.
std::mutex& TemporaryClassMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, CWnd* (*)()>& TemporaryClasses()
{
    static std::map<std::string, CWnd* (*)()> classes;
    return classes;
}

// Window class names are compared without regard to case: "EDIT" and "Edit" both become "edit".
// The cast to unsigned char is needed because tolower is undefined for negative values; a null
// name gives an empty string.
std::string LowerClassName(const char* name)
{
    std::string lower = name ? name : "";
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return lower;
}

// One object for the desktop, made on first use and not deleted, so pointers to it stay valid
// while the process runs. FromHandle answers with it before looking for a window record.
CWnd& DesktopObject()
{
    static CWnd* desktop = [] {
        auto* wnd = new CWnd;
        wnd->m_hWnd = DesktopWindowHandle();
        return wnd;
    }();
    return *desktop;
}
} // namespace

// Called with the record of a window being made; it gives the window to the waiting object, if
// there is one. The former procedure is saved before AfxWndProc replaces it, and PreSubclassWindow
// runs last, when handle and both links are in place.
void AttachCreatingWindowObject(WindowRecord& record)
{
    CWnd* wnd = g_creating;
    if (!wnd)
        return;
    // Cleared at once, so that windows created from within this creation, such as children made in
    // WM_CREATE, are not taken by the same object.
    g_creating = nullptr;
    wnd->m_hWnd = record.hwnd;
    record.permanent = wnd;
    record.superProc = record.proc;
    record.proc = AfxWndProc;
    wnd->PreSubclassWindow();
}

// Clears the handle in both kinds of object so that neither keeps one to a dead window. The
// permanent object is not deleted here; the temporary one belongs to the record.
void ReleaseWindowObject(WindowRecord& record)
{
    if (record.permanent)
    {
        record.permanent->m_hWnd = nullptr;
        record.permanent = nullptr;
    }
    if (record.temporary)
        record.temporary->m_hWnd = nullptr;
}
} // namespace korvo::ui

using namespace korvo::ui;

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Only a permanent object receives messages. A temporary one made by FromHandle is just a
    // wrapper for calls.
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd)
    {
        // The object went before its window: the window's own procedure answers.
        const WindowRecord* record = FindWindowRecord(hwnd);
        // The comparison with AfxWndProc prevents a window whose saved procedure is this very
        // function from calling itself without end.
        if (record && record->superProc && record->superProc != AfxWndProc)
            return record->superProc(hwnd, message, wParam, lParam);
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    HandledScope scope(HandledMessage{hwnd, message, wParam, lParam});
    try
    {
        return wnd->WindowProc(message, wParam, lParam);
    }
    catch (const CException& exception)
    {
        MSG msg{hwnd, message, wParam, lParam, ::GetTickCount(), {0, 0}};
        // A CException must not leave the window procedure: the application object turns it into a
        // result, or without one it is reported here.
        if (CWinApp* app = AfxGetApp())
            return app->ProcessWndProcException(exception, &msg);
        exception.ReportError();
        // -1 from WM_CREATE makes the creation fail; for other messages 0 is the neutral answer.
        return message == WM_CREATE ? -1 : 0;
    }
}

CDC* AfxDCFromHandle(HDC dc)
{
    return CDC::FromHandle(dc);
}

// ---- Objects and handles ----

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // A temporary object fails this test, so deleting it leaves the window alone. Here the derived
    // part of the object is already destroyed, so messages sent during DestroyWindow reach CWnd's
    // handlers; a derived class that wants its own WM_DESTROY has to destroy the window earlier.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
    {
        ::DestroyWindow(m_hWnd);
        // An object deleted while its window is being destroyed (from its WM_DESTROY) lets go
        // of it: the rest of the destruction goes to the window's class procedure.
        if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
            Detach();
    }
}

// Looks for the desktop, then the permanent object, then a temporary one, which is made once and
// kept in the record. The temporary object lasts no longer than the record, so the pointer is for
// immediate use and not for keeping.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    if (hwnd == DesktopWindowHandle())
        return &DesktopObject();
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return nullptr;
    if (record->permanent)
        return record->permanent;
    if (!record->temporary)
    {
        // A control's temporary object is of its class, so that code that takes a dialog
        // item for a CEdit or a CComboBox holds what it names.
        using Factory = CWnd* (*)();
        Factory factory = nullptr;
        if (record->windowClass)
        {
            // The lock covers the lookup; the factory itself is called after it is released.
            std::lock_guard lock(TemporaryClassMutex());
            const auto it = TemporaryClasses().find(LowerClassName(record->windowClass->name.GetString()));
            if (it != TemporaryClasses().end())
                factory = it->second;
        }
        record->temporary.reset(factory ? factory() : new CWnd);
        record->temporary->m_hWnd = hwnd;
    }
    return record->temporary.get();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    return record ? record->permanent : nullptr;
}

// Links object and window one to one: it fails if either already has a partner. The window
// procedure is not changed, so messages do not reach the object until SubclassWindow is used.
BOOL CWnd::Attach(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (m_hWnd || !record || record->permanent)
        return FALSE;
    record->permanent = this;
    m_hWnd = hwnd;
    return TRUE;
}

// Cuts the link but leaves AfxWndProc in place if it was installed. The window then lives on
// through AfxWndProc's path for windows without an object.
HWND CWnd::Detach()
{
    const HWND hwnd = m_hWnd;
    if (WindowRecord* record = FindWindowRecord(hwnd); record && record->permanent == this)
        record->permanent = nullptr;
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    // A window that already runs through AfxWndProc is refused; saving that as superProc would
    // lose the real procedure.
    if (!record || record->proc == AfxWndProc || !Attach(hwnd))
        return FALSE;
    PreSubclassWindow();
    // PreSubclassWindow can be overridden and might destroy the window, so the record is looked up
    // again before it is written to.
    record = FindWindowRecord(hwnd);
    if (!record)
        return FALSE;
    record->superProc = record->proc;
    record->proc = AfxWndProc;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    const HWND item = ::GetDlgItem(AfxGetSafeHwnd(parent), static_cast<int>(id));
    return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    // The saved procedure is put back before the link is cut, so the window answers messages
    // directly again.
    if (WindowRecord* record = FindWindowRecord(m_hWnd); record && record->superProc)
    {
        record->proc = record->superProc;
        record->superProc = nullptr;
    }
    return Detach();
}

// ---- Creation ----

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* context)
{
    // A child window cannot be a pop-up as well, so one style bit is removed and the other forced.
    return CreateEx(0, className, windowName, (style & ~WS_POPUP) | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    // The rectangle becomes position and size: (10, 20, 110, 70) gives x 10, y 20, width 100,
    // height 50. The id travels in the menu parameter, where a child window's id is passed.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, AfxGetSafeHwnd(parent),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

void AfxRegisterTemporaryClass(const char* className, CWnd* (*make)())
{
    std::lock_guard lock(TemporaryClassMutex());
    // A second registration under the same name replaces the first.
    TemporaryClasses()[LowerClassName(className)] = make;
}

// For windows made without CWnd::CreateEx: name the object, create the window, then call
// AfxUnhookWindowCreate. The next window created takes the object.
void AfxHookWindowCreate(CWnd* wnd)
{
    g_creating = wnd;
}

// FALSE means the object was still waiting, so no window took it. The hook is cleared in both
// cases.
BOOL AfxUnhookWindowCreate()
{
    const bool waiting = g_creating != nullptr;
    g_creating = nullptr;
    return waiting ? FALSE : TRUE;
}

namespace
{
// Tells whether a failed CreateEx has already run PostNcDestroy, so that the caller does not
// delete the object a second time. It cannot be a member because the object may be gone by then.
// Success leaves it unchanged, so it is reset before the creation whose outcome matters.
thread_local bool t_createGaveUpObject = false;
} // namespace

BOOL AfxCreateGaveUpObject()
{
    return t_createGaveUpObject ? TRUE : FALSE;
}

void AfxResetCreateGaveUpObject()
{
    t_createGaveUpObject = false;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    if (m_hWnd)
        return FALSE;
    // The order follows CREATESTRUCT, which puts height before width and y before x.
    // PreCreateWindow may change these fields, and the creation below uses the changed values.
    CREATESTRUCT cs{param, AfxGetInstanceHandle(),   idOrMenu,   parent,    height, width, y,
                    x,     static_cast<LONG>(style), windowName, className, exStyle};
    if (!PreCreateWindow(cs))
    {
        t_createGaveUpObject = true;
        // An override may delete the object here, so no member is touched afterwards.
        PostNcDestroy();
        return FALSE;
    }
    // Kept so that an object waiting from outside gets its place back when this creation takes no
    // object.
    CWnd* const previous = g_creating;
    g_creating = this;
    const HWND hwnd =
        ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                         cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Still waiting when the window was never made (no such class): nothing took it.
    const bool neverMade = g_creating == this;
    if (neverMade)
        g_creating = previous;
    // A window that failed in WM_CREATE is gone, and its object may be too.
    if (!hwnd)
        t_createGaveUpObject = !neverMade;
    return hwnd ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = kDefaultWindowClassName;
    return TRUE;
}

// The last call an object gets for its window, or the call after PreCreateWindow refused. An
// object made with new can delete itself in an override.
void CWnd::PostNcDestroy() {}

// Runs when a window is taken, with m_hWnd already set. In SubclassWindow this is before
// AfxWndProc is installed, so messages sent from an override still go to the old procedure.
void CWnd::PreSubclassWindow() {}

// ---- Messages ----

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

// FALSE means unhandled, and WindowProc then asks DefWindowProc. Commands and notifications are
// routed through their own virtual functions, other messages through the maps.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT value = 0;
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        value = 1;
    }
    else if (message == WM_NOTIFY)
    {
        if (!OnNotify(wParam, lParam, &value))
            return FALSE;
    }
    else
    {
        bool handled = false;
        const AFX_MSGMAP* first = GetMessageMap();
        // When no map in the chain has the message, the walk is skipped.
        if (!AfxMessageMapsHaveEntry(first, message))
            first = nullptr;
        // Goes from the most derived class to its bases. A handler that returns false lets the
        // search continue in the next base map.
        for (const AFX_MSGMAP* map = first; map && !handled;
             map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        {
            const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(map->lpEntries, message);
            if (!entry)
                continue;
            AFX_MSGCALL call{message, wParam, lParam, 0, 0, nullptr, 0};
            if (entry->pfn(this, call))
            {
                value = call.result;
                // From here to the return in AfxWndProc only local values are used, so a handler
                // may have deleted the object, as happens in PostNcDestroy.
                handled = true;
            }
        }
        // An owner-drawn control whose parent has no handler gets the chance to draw itself.
        if (!handled && message == WM_DRAWITEM && ReflectDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)))
        {
            value = TRUE;
            handled = true;
        }
        if (!handled)
            return FALSE;
    }
    if (result)
        *result = value;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const WindowRecord* record = FindWindowRecord(m_hWnd);
    // Subclassed and created windows fall back to their class's procedure, which does a control's
    // real work; a window without one uses the general default.
    if (record && record->superProc && record->superProc != AfxWndProc)
        return ::CallWindowProc(record->superProc, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const HWND control = reinterpret_cast<HWND>(lParam);
    int code = HIWORD(wParam);
    if (!control)
    {
        // A menu item or an accelerator: not when its update handler has disabled it since.
        if (id == 0)
            return FALSE;
        CTestCmdUI state;
        state.m_nID = id;
        // Asks the update handlers now, because the state shown in a menu may be out of date and
        // an accelerator does not show one.
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // A disabled command counts as handled, so it is not passed on.
        if (!state.m_enabled)
            return TRUE;
        // Menus send 0 and accelerators 1 in the high word; both are routed as CN_COMMAND.
        code = CN_COMMAND;
    }
    else
    {
        // A control's notification: not while UpdateData runs; the control's own object
        // may take it first.
        if (NotifyLockoutWindow() == m_hWnd)
            return TRUE;
        if (CWnd* child = FromHandlePermanent(control);
            child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
        // Tested after the control's own object was asked, so a control without an id can still
        // handle its own notifications.
        if (id == 0)
            return FALSE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return FALSE;
    if (NotifyLockoutWindow() == m_hWnd)
        return TRUE;
    if (CWnd* child = FromHandlePermanent(header->hwndFrom);
        child && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
        return TRUE;
    // The id is read from the control's window when there is one; idFrom serves senders without a
    // window.
    const UINT id = header->hwndFrom ? static_cast<UINT>(::GetDlgCtrlID(header->hwndFrom))
                                     : static_cast<UINT>(header->idFrom);
    AFX_NOTIFY notify{result, header};
    // The notification code goes in the low word and WM_NOTIFY in the high word, which keeps it
    // apart from WM_COMMAND codes. NM_CLICK, -2, becomes 0xFFFE and gives 0x004EFFFE.
    return OnCmdMsg(id, static_cast<int>(MAKELONG(static_cast<WORD>(header->code), WM_NOTIFY)), &notify,
                    nullptr);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Offers a message to the target window's object first and then to its parents, until one takes
// it. The walk ends after a window that is not a child, or before stop, which is not asked itself.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg)
{
    if (!msg)
        return FALSE;
    for (HWND hwnd = msg->hwnd; hwnd && hwnd != stop;)
    {
        // The parent is read before the handler runs, because afterwards this window may no longer
        // exist.
        const HWND parent = (::GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(hwnd) : nullptr;
        if (CWnd* wnd = FromHandlePermanent(hwnd); wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        hwnd = ::IsWindow(parent) ? parent : nullptr;
    }
    return FALSE;
}

LRESULT CWnd::Default()
{
    if (g_handled.empty())
        return 0;
    // The values are passed by copy, so nested messages may grow the vector without harm. Outside
    // a message there is nothing to repeat and Default gives 0.
    const HandledMessage& current = g_handled.back();
    return DefWindowProc(current.message, current.wParam, current.lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep, BOOL onlyPermanent)
{
    // The handles are collected first because handlers may destroy or reorder children, which
    // would break a walk along the siblings. Each one is checked again before use.
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children)
    {
        if (!::IsWindow(child))
            continue;
        if (onlyPermanent)
        {
            if (CWnd* wnd = FromHandlePermanent(child))
            {
                // This calls WindowProc directly, past AfxWndProc, so the message has to be noted
                // here for Default to work. An exception from the handler goes on to the caller.
                HandledScope scope(HandledMessage{child, message, wParam, lParam});
                wnd->WindowProc(message, wParam, lParam);
            }
        }
        else
        {
            ::SendMessage(child, message, wParam, lParam);
        }
        if (deep && ::IsWindow(child))
        {
            // Going deeper needs an object, so a temporary one is used where there is no permanent
            // one, even with onlyPermanent.
            if (CWnd* wnd = FromHandle(child))
                wnd->SendMessageToDescendants(message, wParam, lParam, deep, onlyPermanent);
        }
    }
}

// ---- Styles ----

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = GetStyle();
    // Removal comes first, so a bit named in both arguments ends up set. Nothing is written when
    // the result equals the old style.
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(changed));
    // A style change alone does not lay the frame out again; callers pass flags such as
    // SWP_FRAMECHANGED for that. The existing size, position and order are kept.
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = GetExStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(changed));
    if (flags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}

// ---- Text ----

void CWnd::SetWindowText(LPCSTR text)
{
    ::SetWindowText(m_hWnd, text);
}

int CWnd::GetWindowText(LPSTR buffer, int maxCount) const
{
    return ::GetWindowText(m_hWnd, buffer, maxCount);
}

void CWnd::GetWindowText(CString& text) const
{
    const int length = ::GetWindowTextLength(m_hWnd);
    // One more than the length for the terminating zero, which the count passed below includes.
    // The string takes the number of characters really copied.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = ::GetWindowText(m_hWnd, buffer.data(), length + 1);
    text = CString(buffer.data(), copied);
}

int CWnd::GetWindowTextLength() const
{
    return ::GetWindowTextLength(m_hWnd);
}

// ---- Showing and geometry ----

BOOL CWnd::ShowWindow(int showCommand)
{
    return ::ShowWindow(m_hWnd, showCommand);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsIconic() const
{
    return ::IsIconic(m_hWnd);
}

BOOL CWnd::IsZoomed() const
{
    return ::IsZoomed(m_hWnd);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint)
{
    if (rect)
        ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                     repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int width, int height, UINT flags)
{
    return ::SetWindowPos(m_hWnd, AfxGetSafeHwnd(insertAfter), x, y, width, height, flags);
}

void CWnd::BringWindowToTop()
{
    ::BringWindowToTop(m_hWnd);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const
{
    return ::GetWindowPlacement(m_hWnd, placement);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* placement)
{
    return ::SetWindowPlacement(m_hWnd, placement);
}

void CWnd::GetWindowRect(LPRECT rect) const
{
    ::GetWindowRect(m_hWnd, rect);
}

void CWnd::GetClientRect(LPRECT rect) const
{
    ::GetClientRect(m_hWnd, rect);
}

void CWnd::ClientToScreen(LPPOINT point) const
{
    ::ClientToScreen(m_hWnd, point);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    // A RECT is laid out as two points, left-top and right-bottom, so both corners are mapped in
    // one call.
    if (rect)
        ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::ScreenToClient(LPPOINT point) const
{
    ::ScreenToClient(m_hWnd, point);
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    if (rect)
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const
{
    ::MapWindowPoints(m_hWnd, AfxGetSafeHwnd(to), points, count);
}

void CWnd::MapWindowPoints(CWnd* to, LPRECT rect) const
{
    if (rect)
        ::MapWindowPoints(m_hWnd, AfxGetSafeHwnd(to), reinterpret_cast<LPPOINT>(rect), 2);
}

// Centres over the given window, else over the parent of a child or the owner of a top-level
// window. If that is missing, hidden or minimised, the desktop is used.
void CWnd::CenterWindow(CWnd* alternateOwner)
{
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    const bool child = (GetStyle() & WS_CHILD) != 0;
    HWND center = AfxGetSafeHwnd(alternateOwner);
    if (!center)
        center = child ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
    RECT area;
    RECT screen;
    ::GetWindowRect(::GetDesktopWindow(), &screen);
    if (center && ::IsWindowVisible(center) && !::IsIconic(center))
        ::GetWindowRect(center, &area);
    else
        area = screen;
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // With an area from 0 to 800 and a window 300 wide, x is 400 - 150 = 250.
    int x = (area.left + area.right) / 2 - width / 2;
    int y = (area.top + area.bottom) / 2 - height / 2;
    if (!child)
    {
        // A top-level window stays on the screen.
        x = std::max<int>(screen.left, std::min<int>(x, screen.right - width));
        y = std::max<int>(screen.top, std::min<int>(y, screen.bottom - height));
    }
    else
    {
        // The sums are in screen coordinates, but a child is placed in its parent's client
        // coordinates, also when it is centred over another window.
        POINT origin{x, y};
        ::ScreenToClient(::GetParent(m_hWnd), &origin);
        x = origin.x;
        y = origin.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::IsWindowEnabled(m_hWnd);
}

// ---- Relations ----

CWnd* CWnd::GetParent() const
{
    // Like the other functions here that return a CWnd, this may give a temporary object, so the
    // pointer is not for keeping.
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* newParent)
{
    return FromHandle(::SetParent(m_hWnd, AfxGetSafeHwnd(newParent)));
}

CWnd* CWnd::GetOwner() const
{
    // An owner set by SetOwner comes first. It is kept as a handle rather than a pointer, so one
    // whose window has gone is noticed and skipped.
    if (m_hWndOwner && ::IsWindow(m_hWndOwner))
        return FromHandle(m_hWndOwner);
    if (GetStyle() & WS_CHILD)
        return GetParent();
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}

void CWnd::SetOwner(CWnd* owner)
{
    m_hWndOwner = AfxGetSafeHwnd(owner);
}

// Past a pop-up to its owner: a dialog's top-level parent is the frame that owns it.
CWnd* CWnd::GetTopLevelParent() const
{
    return FromHandle(::GetAncestor(m_hWnd, GA_ROOTOWNER));
}

CWnd* CWnd::GetWindow(UINT command) const
{
    return FromHandle(::GetWindow(m_hWnd, command));
}

CWnd* CWnd::GetTopWindow() const
{
    return FromHandle(::GetTopWindow(m_hWnd));
}

CWnd* CWnd::GetNextWindow(UINT command) const
{
    return FromHandle(::GetWindow(m_hWnd, command));
}

BOOL CWnd::IsChild(const CWnd* window) const
{
    return ::IsChild(m_hWnd, AfxGetSafeHwnd(window));
}

CWnd* CWnd::GetDlgItem(int id) const
{
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

void CWnd::GetDlgItem(int id, HWND* hwnd) const
{
    if (hwnd)
        *hwnd = ::GetDlgItem(m_hWnd, id);
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

int CWnd::SetDlgCtrlID(int id)
{
    // Gives back the previous id.
    return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, id));
}

void CWnd::SetDlgItemText(int id, LPCSTR text)
{
    ::SetWindowText(::GetDlgItem(m_hWnd, id), text);
}

int CWnd::GetDlgItemText(int id, LPSTR buffer, int maxCount) const
{
    return ::GetWindowText(::GetDlgItem(m_hWnd, id), buffer, maxCount);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    // Emptied first, so a missing item gives an empty text and length 0.
    text.Empty();
    if (CWnd* item = GetDlgItem(id))
        item->GetWindowText(text);
    return text.GetLength();
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const
{
    return FromHandle(::ChildWindowFromPoint(m_hWnd, point));
}

CWnd* CWnd::WindowFromPoint(POINT point)
{
    return FromHandle(::WindowFromPoint(point));
}

CWnd* CWnd::FindWindow(LPCSTR className, LPCSTR windowName)
{
    return FromHandle(::FindWindow(className, windowName));
}

CWnd* CWnd::GetDesktopWindow()
{
    return FromHandle(::GetDesktopWindow());
}

// ---- Focus, capture, activation ----

CWnd* CWnd::SetFocus()
{
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::GetFocus());
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(::GetCapture());
}

CWnd* CWnd::SetActiveWindow()
{
    return FromHandle(::SetActiveWindow(m_hWnd));
}

CWnd* CWnd::GetActiveWindow()
{
    return FromHandle(::GetActiveWindow());
}

BOOL CWnd::SetForegroundWindow()
{
    return ::SetForegroundWindow(m_hWnd);
}

CWnd* CWnd::GetForegroundWindow()
{
    return FromHandle(::GetForegroundWindow());
}

BOOL CWnd::FlashWindow(BOOL invert)
{
    return ::FlashWindow(m_hWnd, invert);
}

// ---- Tool tips ----

BOOL CWnd::EnableToolTips(BOOL enable)
{
    const BOOL was = (m_nFlags & WF_TOOLTIPS) != 0;
    if (enable)
        m_nFlags |= WF_TOOLTIPS;
    else
        m_nFlags &= ~WF_TOOLTIPS;
    return was;
}

// -1 means no tool at this point; a class with its own tool areas overrides this.
INT_PTR CWnd::OnToolHitTest(CPoint, TOOLINFO*) const
{
    return -1;
}

// ---- Painting ----

void CWnd::Invalidate(BOOL erase)
{
    ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase)
{
    ::InvalidateRect(m_hWnd, rect, erase);
}

// Without a region the whole client area is invalidated.
void CWnd::InvalidateRgn(CRgn* region, BOOL erase)
{
    if (region)
        ::InvalidateRgn(m_hWnd, static_cast<HRGN>(region->m_hObject), erase);
    else
        ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::ValidateRect(LPCRECT rect)
{
    ::ValidateRect(m_hWnd, rect);
}

void CWnd::ValidateRgn(CRgn* region)
{
    ::ValidateRgn(m_hWnd, region ? static_cast<HRGN>(region->m_hObject) : nullptr);
}

void CWnd::UpdateWindow()
{
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT rect, CRgn* region, UINT flags)
{
    return ::RedrawWindow(m_hWnd, rect, region ? static_cast<HRGN>(region->m_hObject) : nullptr, flags);
}

BOOL CWnd::GetUpdateRect(LPRECT rect, BOOL erase)
{
    return ::GetUpdateRect(m_hWnd, rect, erase);
}

int CWnd::GetUpdateRgn(CRgn* region, BOOL erase)
{
    return region ? ::GetUpdateRgn(m_hWnd, static_cast<HRGN>(region->m_hObject), erase) : ERROR;
}

CDC* CWnd::GetDC()
{
    // The context has to be given back through ReleaseDC on the same window.
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC()
{
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* dc)
{
    return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0;
}

CDC* CWnd::BeginPaint(LPPAINTSTRUCT paint)
{
    return CDC::FromHandle(::BeginPaint(m_hWnd, paint));
}

void CWnd::EndPaint(const PAINTSTRUCT* paint)
{
    ::EndPaint(m_hWnd, paint);
}

// ---- Timers ----

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC timerProc)
{
    return ::SetTimer(m_hWnd, id, elapse, timerProc);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::KillTimer(m_hWnd, id);
}

// ---- Modal loops ----

int CWnd::RunModalLoop(DWORD flags)
{
    const HWND self = m_hWnd;
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    // Runs messages until the condition fails. The window and its link to this object are checked
    // before ContinueModal, which is not called for a window that has gone.
    const BOOL ended = RunModalMessageLoop(self, ::GetParent(self), MSGF_DIALOGBOX, flags, [this, self] {
        return ::IsWindow(self) && FromHandlePermanent(self) == this && ContinueModal();
    });
    if (!ended)
        m_nModalResult = -1;
    else if ((m_nFlags & WF_CONTINUEMODAL) && korvo::ui::IsSessionEnding())
        m_nModalResult = IDCANCEL; // the session ends: as if the user cancelled
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

BOOL CWnd::ContinueModal()
{
    return (m_nFlags & WF_CONTINUEMODAL) ? TRUE : FALSE;
}

// Does not leave the loop itself: it stores the result and clears the flag that the loop's
// condition reads. A second call replaces the result but posts no further message.
void CWnd::EndModalLoop(int result)
{
    m_nModalResult = result;
    if (m_nFlags & WF_CONTINUEMODAL)
    {
        m_nFlags &= ~WF_CONTINUEMODAL;
        // Wakes the loop if it is waiting for input.
        PostMessage(WM_NULL);
    }
}

// ---- Command state of child controls ----

void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler)
{
    // Collected first, because an update handler may destroy controls.
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    for (HWND child : children)
    {
        const int id = ::GetDlgCtrlID(child);
        // Controls with id 0 cannot be addressed by a command handler and keep their state.
        if (id == 0 || !::IsWindow(child))
            continue;
        CCmdUI state;
        state.m_nID = static_cast<UINT>(id);
        state.m_pOther = FromHandle(child);
        state.DoUpdate(target, disableIfNoHandler);
    }
}

// ---- Default handlers ----

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // Like most handlers below, this hands the recorded message to Default. An override that calls
    // it therefore passes on the original parameters, not changed arguments.
    return static_cast<int>(Default());
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnNcDestroy()
{
    // The main window's end ends the program's loop.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
    {
        // Cleared before quitting, so the application does not keep a pointer to an object that
        // may delete itself below.
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    // The order matters: Default still needs m_hWnd to find the window's procedure, Detach clears
    // it, and PostNcDestroy comes last since the object may not survive it.
    Default();
    Detach();
    PostNcDestroy();
}

void CWnd::OnClose()
{
    Default();
}

void CWnd::OnPaint()
{
    Default();
}

BOOL CWnd::OnEraseBkgnd(CDC*)
{
    // Nonzero tells the sender that the background has been erased.
    return static_cast<BOOL>(Default());
}

void CWnd::OnSize(UINT, int, int)
{
    Default();
}

void CWnd::OnMove(int, int)
{
    Default();
}

void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}

void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}

void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}

void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}

void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}

void CWnd::OnRButtonDblClk(UINT, CPoint)
{
    Default();
}

void CWnd::OnMButtonDown(UINT, CPoint)
{
    Default();
}

void CWnd::OnMButtonUp(UINT, CPoint)
{
    Default();
}

void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}

BOOL CWnd::OnMouseWheel(UINT, short, CPoint)
{
    return static_cast<BOOL>(Default());
}

void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnSysKeyDown(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnSysKeyUp(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnSysChar(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnSetFocus(CWnd*)
{
    Default();
}

void CWnd::OnKillFocus(CWnd*)
{
    Default();
}

BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    // The result is passed on because a nonzero answer to WM_SETCURSOR ends the search for a
    // cursor.
    return static_cast<BOOL>(Default());
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar*)
{
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*)
{
    Default();
}

void CWnd::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}

void CWnd::OnWindowPosChanging(WINDOWPOS*)
{
    Default();
}

void CWnd::OnWindowPosChanged(WINDOWPOS*)
{
    Default();
}

void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}

void CWnd::OnEnterIdle(UINT, CWnd*)
{
    Default();
}

void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}

void CWnd::OnActivate(UINT, CWnd*, BOOL)
{
    Default();
}

UINT CWnd::OnNcHitTest(CPoint)
{
    return static_cast<UINT>(Default());
}

void CWnd::OnContextMenu(CWnd*, CPoint)
{
    Default();
}

void CWnd::OnEnable(BOOL)
{
    Default();
}

void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}

void CWnd::OnParentNotify(UINT, LPARAM)
{
    Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT drawItem)
{
    // Default follows only when the control's object did not draw the item.
    if (!ReflectDrawItem(drawItem))
        Default();
}

// Sends WM_DRAWITEM back to the control's own object, reached from OnWndMsg when the maps do not
// handle it and from OnDrawItem when they do. It needs a permanent object other than this one;
// otherwise the result is FALSE.
BOOL CWnd::ReflectDrawItem(LPDRAWITEMSTRUCT drawItem)
{
    if (!drawItem)
        return FALSE;
    CWnd* control = FromHandlePermanent(drawItem->hwndItem);
    return control && control != this &&
           control->OnChildNotify(WM_DRAWITEM, static_cast<WPARAM>(drawItem->CtlID),
                                  reinterpret_cast<LPARAM>(drawItem), nullptr);
}
