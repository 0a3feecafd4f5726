// Windows by handle over widgets: creation and the creation messages, destruction, showing,
// geometry with WM_WINDOWPOSCHANGING/CHANGED, enabling, text, relations and z-order,
// focus, capture and activation.
#include "platform/ui/Window.h"

#include "platform/base/Clock.h"
#include "platform/base/LastError.h"
#include "platform/base/String.h"
#include "platform/ui/FullScreen.h"
#include "platform/ui/Paint.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/ControlHost.h"
#include "platform/ui/qt/MdiClient.h"
#include "platform/ui/qt/MenuBar.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowSurface.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace korvo::ui
{
namespace
{
// The focus as this layer reports it. ChangeFocus is the one place that sets it to a window;
// FinishWindow clears it for a dead one. It can differ from the toolkit's focus widget, since
// SetFocus moves it in an inactive window too.
HWND g_focus = nullptr;
// The window that holds the mouse. SetCapture and ReleaseCapture change it before they send
// WM_CAPTURECHANGED, and FinishWindow clears it so that no dead handle stays behind.
HWND g_capture = nullptr;
// The window an activation was asked for that the toolkit has not reported yet: the toolkit
// activates later, while the caller (as on the system this layer stands in for) reads the
// active window back at once, for example to own the next window it opens by it.
HWND g_activationAsked = nullptr;
// Top-level windows, topmost first.
std::vector<HWND> g_zOrder;

// The entry check of calls that must run on the UI thread: a null result comes with the last error
// already set, so callers just return. The pointer holds only until the next message is sent,
// because a handler may destroy the window; look the record up again after each SendMessage.
WindowRecord* UiRecord(HWND hwnd)
{
    if (!IsUiThread())
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return record;
}

// Decides how a record is read: with WS_CHILD the parent field counts and positions are in the
// parent's client area, without it the owner field counts and positions are on the screen.
bool IsChildStyle(const WindowRecord& record)
{
    return (record.style & WS_CHILD) != 0;
}

QRect ScreenGeometry()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen->geometry();
    // Without a primary screen the callers still get a rectangle that is not empty, so default
    // sizes and size limits do not collapse to zero.
    return QRect(0, 0, 1024, 768);
}

// The width of the desktop's frame on each side, 0 while there is none. A frame at (100,100) of
// 300x200 around a client at (104,130) of 292x166 gives left 4, top 30, right 399-395=4 and bottom
// 299-295=4; the one by which QRect::right() falls short of the edge cancels out.
QMargins FrameMargins(const QWidget& widget)
{
    const QRect frame = widget.frameGeometry();
    const QRect client = widget.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// The window rectangle in the parent's client coordinates (the screen's for a top-level
// window).
QRect WindowRectInParent(const WindowRecord& record)
{
    const QWidget* widget = record.widget;
    if (!widget)
        return QRect();
    // The toolkit counts a child's place from the corner of the parent widget, which need not be
    // the corner of the parent's client area. The offset taken off here is the one
    // SetWindowRectInParent adds, so the two functions must change together.
    if (IsChildStyle(record))
        return widget->geometry().translated(-ParentClientOffset(record));
    return widget->frameGeometry();
}

// The inverse of WindowRectInParent: takes the outer rectangle and, for a top-level window, takes
// the frame off, because setGeometry places the area inside it. With margins 4, 30, 4, 4 a 300x200
// rectangle at (100,100) becomes a 292x166 client at (104,130). Negative sizes become 0.
void SetWindowRectInParent(WindowRecord& record, const QRect& rect)
{
    QWidget* widget = record.widget;
    if (!widget)
        return;
    const QSize size(std::max(0, rect.width()), std::max(0, rect.height()));
    if (IsChildStyle(record))
    {
        widget->setGeometry(QRect(rect.topLeft() + ParentClientOffset(record), size));
        return;
    }
    const QMargins m = FrameMargins(*widget);
    const QRect client(rect.left() + m.left(), rect.top() + m.top(),
                       std::max(0, size.width() - m.left() - m.right()),
                       std::max(0, size.height() - m.top() - m.bottom()));
    // ApplyTrackingLimits pins a window without a sizing border to one fixed size. The new size
    // must be pinned before setGeometry, which would otherwise be held to the old one.
    if (!(record.style & WS_THICKFRAME))
        widget->setFixedSize(client.size());
    widget->setGeometry(client);
}

// Where the client area is, in the parent's client coordinates (the screen's for a top-level
// window): what WM_MOVE tells.
QPoint ClientOrigin(const WindowRecord& record)
{
    return ClientOriginInParent(record);
}

UINT SizeTypeOf(const WindowRecord& record)
{
    if (!record.widget)
        return SIZE_RESTORED;
    // A child is minimised or maximised by its parent (an MDI client), as its style says.
    if (IsChildStyle(record))
        return (record.style & WS_MINIMIZE)   ? SIZE_MINIMIZED
               : (record.style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                              : SIZE_RESTORED;
    // A top-level window can be minimised or maximised by the desktop without a call through this
    // layer, so the toolkit is asked and not the style bits.
    if (record.widget->isMinimized())
        return SIZE_MINIMIZED;
    if (record.widget->isMaximized())
        return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, hence the comparison with the whole
// mask. A WS_POPUP window with WS_BORDER has one of the two: it gets no title but keeps a frame.
// WS_POPUP with none of the border styles becomes frameless.
Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle)
{
    Qt::WindowFlags flags = (exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
    const bool popup = (style & WS_POPUP) != 0;
    // An overlapped window always has a caption.
    const bool caption = !popup || (style & WS_CAPTION) == WS_CAPTION;
    if (!caption && !(style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)))
    {
        flags |= Qt::FramelessWindowHint;
    }
    else
    {
        // This hint switches off the toolkit's default title-bar set, so that a title, a close
        // button or a size button appears only where a style bit below asks for it.
        flags |= Qt::CustomizeWindowHint;
        if (caption)
            flags |= Qt::WindowTitleHint;
        if (style & WS_SYSMENU)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (style & WS_MINIMIZEBOX)
            flags |= Qt::WindowMinimizeButtonHint;
        if (style & WS_MAXIMIZEBOX)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    if (exStyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// Climbs the parent links to the first window without WS_CHILD, which may be the window itself.
// The result is null for a dead handle or when a parent in the chain is gone, so callers must be
// ready for null.
HWND TopLevelOf(HWND hwnd)
{
    for (WindowRecord* record = FindWindowRecord(hwnd); record; record = FindWindowRecord(record->parent))
    {
        if (!IsChildStyle(*record))
            return record->hwnd;
    }
    return nullptr;
}

// The handle is erased first so that it stands in the list once. A handle that was not in the list
// is added to it.
void RaiseInZOrder(HWND hwnd)
{
    std::erase(g_zOrder, hwnd);
    g_zOrder.insert(g_zOrder.begin(), hwnd);
}

// The child windows of a window, topmost first.
std::vector<HWND> ChildrenOf(HWND parent)
{
    std::vector<HWND> result;
    const WindowRecord* record = FindWindowRecord(parent);
    if (!record || !record->widget)
        return result;
    const QObjectList& children = record->widget->children();
    // The toolkit keeps child widgets in stacking order with the topmost last, so the walk runs
    // backwards. The result is a copy of handles: callers may send messages while they go through
    // it, but must check that each window still lives.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        const auto* widget = dynamic_cast<const WindowWidget*>(*it);
        if (!widget || !widget->Hwnd())
            continue;
        const WindowRecord* child = FindWindowRecord(widget->Hwnd());
        // The child widgets also include windows this one owns, because CreateWindowEx gives an
        // owned top-level window its owner's widget as parent. The style and parent tests keep
        // those out.
        if (child && IsChildStyle(*child) && child->parent == parent)
            result.push_back(child->hwnd);
    }
    return result;
}

// The list includes the window itself and is topmost first. For a top-level window it is a copy of
// the whole top-level order, whoever owns the windows.
std::vector<HWND> SiblingsOf(HWND hwnd)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return {};
    if (IsChildStyle(*record))
        return ChildrenOf(record->parent);
    return g_zOrder;
}

// The climb ends at the first top-level window and does not go on to its owner, so a dialog is not
// a descendant of the window that owns it.
bool IsDescendantOrSelf(HWND ancestor, HWND hwnd)
{
    for (const WindowRecord* record = FindWindowRecord(hwnd); record;
         record = IsChildStyle(*record) ? FindWindowRecord(record->parent) : nullptr)
    {
        if (record->hwnd == ancestor)
            return true;
    }
    return false;
}

void ApplyTrackingLimits(WindowRecord& record)
{
    if (IsChildStyle(record) || !record.widget)
        return;
    // Without a sizing border only the program sizes the window (SetWindowRectInParent).
    if (!(record.style & WS_THICKFRAME))
    {
        record.widget->setFixedSize(record.widget->size());
        return;
    }
    // The limits in the record are outer sizes, while the toolkit limits the area inside the
    // frame. A minimum track width of 120 with 4 pixels of frame on each side becomes a minimum
    // widget width of 112.
    const QMargins m = FrameMargins(*record.widget);
    const int frameWidth = m.left() + m.right();
    const int frameHeight = m.top() + m.bottom();
    record.widget->setMinimumSize(std::max(0, static_cast<int>(record.minTrack.x) - frameWidth),
                                  std::max(0, static_cast<int>(record.minTrack.y) - frameHeight));
    // The program may answer with a maximum beyond what the toolkit accepts, or one smaller than
    // the frame itself, so the result is held between 0 and QWIDGETSIZE_MAX.
    record.widget->setMaximumSize(
        std::clamp(static_cast<int>(record.maxTrack.x) - frameWidth, 0, QWIDGETSIZE_MAX),
        std::clamp(static_cast<int>(record.maxTrack.y) - frameHeight, 0, QWIDGETSIZE_MAX));
}

// Asks a top-level window (or an MDI child) for its size limits.
void QueryMinMaxInfo(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || (IsChildStyle(*record) && !(record->exStyle & WS_EX_MDICHILD)))
        return;
    const QRect screen = ScreenGeometry();
    // The record is filled with the system's values before it is sent, so a handler that does
    // nothing leaves usable limits. Of the answers, the two track sizes are kept.
    MINMAXINFO info{};
    info.ptMaxSize = POINT{screen.width(), screen.height()};
    info.ptMaxPosition = POINT{0, 0};
    info.ptMinTrackSize = POINT{::GetSystemMetrics(SM_CXMINTRACK), ::GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = POINT{::GetSystemMetrics(SM_CXMAXTRACK), ::GetSystemMetrics(SM_CYMAXTRACK)};
    ::SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The handler may have destroyed the window, which makes the old pointer invalid.
    record = FindWindowRecord(hwnd);
    if (!record)
        return;
    record->minTrack = info.ptMinTrackSize;
    record->maxTrack = info.ptMaxTrackSize;
    ApplyTrackingLimits(*record);
}

void ChangeFocus(HWND to)
{
    const HWND from = g_focus;
    if (from == to)
        return;
    // Set before either message goes out, so that a handler that asks GetFocus sees the new window
    // and a nested call starts from the right state.
    g_focus = to;
    if (from && ::IsWindow(from))
        ::SendMessage(from, WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
    // The WM_KILLFOCUS handler may have moved the focus itself. When focus goes from A to B and
    // A's handler sets it to C, the nested call has already told B and C, and g_focus is C;
    // telling B now that it has the focus would be wrong.
    if (to && g_focus == to && ::IsWindow(to))
        ::SendMessage(to, WM_SETFOCUS, reinterpret_cast<WPARAM>(from), 0);
}

void InvalidateAll(HWND hwnd)
{
    ::InvalidateRect(hwnd, nullptr, TRUE);
}

// Tells the window where it is now when that differs from what it was last told, or when
// its place among its siblings was set (restacked).
void ReportGeometry(HWND hwnd, UINT extraFlags, bool restacked = false)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->widget || record->destroying)
        return;
    const QRect rect = WindowRectInParent(*record);
    const QSize clientNow = ClientSize(*record);
    const UINT sizeType = SizeTypeOf(*record);
    // Read before the surface is resized below, as it is the size for which painted pixels exist.
    const QSize oldClient =
        record->surface && record->surface->Image() ? record->surface->Image()->size() : QSize();
    UINT flags = extraFlags;
    // Compares the window with what it was last told and turns each thing that is unchanged into a
    // flag. A pure move ends up with SWP_NOSIZE and leaves the surface alone. A window never
    // reported before gets neither flag, so it hears of both place and size.
    if (record->reported)
    {
        if (rect.topLeft() == record->reportedRect.topLeft() &&
            ClientOrigin(*record) == record->reportedOrigin)
            flags |= SWP_NOMOVE;
        if (rect.size() == record->reportedRect.size() && clientNow == record->reportedClient &&
            sizeType == record->reportedSizeType)
            flags |= SWP_NOSIZE;
        // Toolkit events and explicit calls such as ShowWindow often report the same change; the
        // second report ends here and the window hears of it once.
        if ((flags & SWP_NOMOVE) && (flags & SWP_NOSIZE) && !(extraFlags & SWP_FRAMECHANGED) && !restacked)
            return;
    }
    const QSize previous = record->reported ? record->reportedClient : QSize();
    // The new values are stored before the message is sent. A handler that moves the window again
    // comes back through here and must be compared with this state and not the previous one.
    record->reported = true;
    record->reportedRect = rect;
    record->reportedClient = clientNow;
    record->reportedOrigin = ClientOrigin(*record);
    record->reportedSizeType = sizeType;
    // Kept so that WidgetGeometryChanged can tell a new frame from an ordinary move or resize.
    if (!IsChildStyle(*record))
        record->frame = FrameMargins(*record->widget);

    if (!(flags & SWP_NOSIZE))
    {
        const QSize client = ClientSize(*record);
        QColor fill(Qt::white);
        WindowBackgroundColour(*record, fill);
        if (record->surface)
            record->surface->Resize(client, fill);
        // What a resize uncovers must be painted; the class may ask for all of it.
        const UINT classStyle = record->windowClass ? record->windowClass->wc.style : 0;
        // With neither class style set, only the uncovered area is invalidated. Growing from
        // 100x50 to 120x60 marks (100,0)-(120,60) and (0,50)-(120,60); shrinking marks nothing.
        const QSize before = oldClient.isValid() ? oldClient : previous;
        if (((classStyle & CS_HREDRAW) && client.width() != before.width()) ||
            ((classStyle & CS_VREDRAW) && client.height() != before.height()))
        {
            InvalidateAll(hwnd);
        }
        else
        {
            if (client.width() > before.width())
            {
                RECT strip{before.width(), 0, client.width(), client.height()};
                ::InvalidateRect(hwnd, &strip, TRUE);
            }
            if (client.height() > before.height())
            {
                RECT strip{0, before.height(), client.width(), client.height()};
                ::InvalidateRect(hwnd, &strip, TRUE);
            }
        }
    }
    // The flags in this record are the ones worked out above. A handler can rely on SWP_NOMOVE and
    // SWP_NOSIZE to skip work, while the position and size are filled in either way.
    WINDOWPOS position{hwnd, nullptr, rect.x(), rect.y(), rect.width(), rect.height(), flags};
    ::SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
}

// Sends WM_DESTROY to a window and then to its children.
void SendDestroy(HWND hwnd)
{
    ::SendMessage(hwnd, WM_DESTROY, 0, 0);
    // The children are told after their parent, so a WM_DESTROY handler can still read its
    // controls.
    for (HWND child : ChildrenOf(hwnd))
    {
        if (WindowRecord* record = FindWindowRecord(child))
        {
            // Marked before its message, so that a DestroyWindow call on this child from a handler
            // returns at once and no more geometry is reported to it.
            record->destroying = true;
            SendDestroy(child);
        }
    }
}

// The last step, after WM_NCDESTROY: drops timers, pending messages, menus and each global that
// names the window, then the record. The widget is only detached here; the callers that began the
// destruction pass the topmost widget to RetireWidget afterwards.
void FinishWindow(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return;
    KillWindowTimers(hwnd);
    AbandonSentMessagesFor(hwnd);
    if (g_focus == hwnd)
        g_focus = nullptr;
    if (g_capture == hwnd)
        g_capture = nullptr;
    std::erase(g_zOrder, hwnd);
    // A window's menus go with it.
    DetachWindowMenu(hwnd, true);
    DestroySystemMenu(hwnd);
    // The menu calls above work by handle, so the record is fetched again before its object and
    // surface are let go.
    record = FindWindowRecord(hwnd);
    if (!record)
        return;
    ReleaseWindowObject(*record);
    record->surface.reset();
    if (record->widget)
        record->widget->Detach();
    RemoveWindowRecord(hwnd);
}

// Sends WM_NCDESTROY to the children of a window, then to it, and forgets them.
void SendNcDestroy(HWND hwnd)
{
    // Children go first, the reverse of SendDestroy. They are found through this window's record
    // and widget, so they must be gone before FinishWindow removes that record.
    for (HWND child : ChildrenOf(hwnd))
        SendNcDestroy(child);
    ::SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    FinishWindow(hwnd);
}

// The whole title must match; only the case of letters is ignored.
bool NamesMatch(const CString& a, LPCSTR b)
{
    return ::strcasecmp(a.GetString(), b) == 0;
}

// A null name accepts any class, while a name that is not registered matches no window. The
// registered classes are compared and not the strings.
bool ClassMatches(const WindowRecord& record, LPCSTR className)
{
    if (!className)
        return true;
    auto wanted = FindWindowClass(className);
    return wanted && wanted == record.windowClass;
}
} // namespace

// ---- What the widget tells the window layer ----

void WidgetFocusIn(HWND hwnd)
{
    // When SetFocus has already moved the focus, ChangeFocus finds it unchanged and the window is
    // not told twice.
    ChangeFocus(hwnd);
}

void WidgetFocusOut(HWND hwnd)
{
    // A late event for a window that has already lost the focus is ignored; acting on it would
    // take the focus from its new holder.
    if (g_focus != hwnd)
        return;
    // A window of ours that takes the focus says so itself.
    if (WindowOfWidget(QApplication::focusWidget()))
        return;
    // Reached when the focus went to no window of this layer, so nobody will report a gain and the
    // loss must be told from here.
    ChangeFocus(nullptr);
}

void WidgetGeometryChanged(HWND hwnd)
{
    WindowRecord* record = FindWindowRecord(hwnd);
    // The widget is sized while CreateWindowEx is still at work. Until creation is complete these
    // events are dropped, so no WM_WINDOWPOSCHANGED arrives ahead of WM_CREATE.
    if (!record || !record->created)
        return;
    // The desktop gave a top-level window a frame (or another one): the window rectangle
    // stays as the program set it, and the client area gives way.
    if (!IsChildStyle(*record) && record->widget && record->reported &&
        SizeTypeOf(*record) == SIZE_RESTORED && FrameMargins(*record->widget) != record->frame)
    {
        // Stored before the resize, which can bring the toolkit back into this function; with the
        // old margins it would correct again. If a 400x300 window gains margins of 4, 30, 4 and 4,
        // its outer size stays 400x300 and the client area shrinks to 392x266.
        record->frame = FrameMargins(*record->widget);
        SetWindowRectInParent(*record, record->reportedRect);
        record = FindWindowRecord(hwnd);
        if (!record)
            return;
    }
    // The size limits are asked for again only if the report changed the outer size; a plain move
    // does not trigger WM_GETMINMAXINFO.
    const QSize before = record->reportedRect.size();
    ReportGeometry(hwnd, 0);
    record = FindWindowRecord(hwnd);
    if (record && record->reportedRect.size() != before)
        QueryMinMaxInfo(hwnd);
}

void WidgetActivated(HWND hwnd, bool active, bool byMouse)
{
    if (active)
    {
        // The toolkit has now reported an activation, so its own answer replaces the remembered
        // request in GetActiveWindow.
        g_activationAsked = nullptr;
        RaiseInZOrder(hwnd);
    }
    const bool minimized = ::IsIconic(hwnd) != FALSE;
    // The low word of wParam carries this state and the high word whether the window is minimised.
    // A click on a window that is not minimised gives 2, activation by other means gives 1; on
    // deactivation the mouse does not matter and the state is 0.
    const WORD state =
        active ? static_cast<WORD>(byMouse ? WA_CLICKACTIVE : WA_ACTIVE) : static_cast<WORD>(WA_INACTIVE);
    ::SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(state, minimized ? 1 : 0), 0);
}

bool IsFocusWithin(HWND hwnd)
{
    return g_focus && IsDescendantOrSelf(hwnd, g_focus);
}
} // namespace korvo::ui

using namespace korvo::ui;

// ---- Creation and destruction ----

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // Creation checks its arguments, makes the record and the widget, then sends WM_GETMINMAXINFO
    // (top-level windows), WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE and WM_PARENTNOTIFY, and shows
    // the window last. Any of these handlers may destroy the window, so the handle is tested again
    // along the way and null is returned if it has died.
    if (!IsUiThread())
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    auto windowClass = FindWindowClass(className);
    if (!windowClass)
    {
        ::SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // Both special parents count as no parent. A WS_CHILD window asked for under either of them
    // therefore fails below with ERROR_TLW_WITH_WSCHILD.
    if (parent == HWND_MESSAGE || parent == DesktopWindowHandle())
        parent = nullptr;
    const bool child = (style & WS_CHILD) != 0;
    WindowRecord* parentRecord = nullptr;
    if (parent)
    {
        parentRecord = FindWindowRecord(parent);
        if (!parentRecord)
        {
            ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    }
    if (child && !parentRecord)
    {
        ::SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }

    WindowRecord& record = AddWindowRecord();
    const HWND hwnd = record.hwnd;
    record.windowClass = windowClass;
    record.proc = windowClass->wc.lpfnWndProc;
    // The record starts hidden even if the caller asked for WS_VISIBLE. ShowWindow at the end must
    // find the window hidden, or it would skip WM_SHOWWINDOW and the first full repaint.
    record.style = style & ~WS_VISIBLE;
    record.exStyle = exStyle;
    record.instance = instance;
    // One parameter has two uses: for a child it is the control's number, which GetDlgItem looks
    // for, and for a top-level window it is the menu attached further down.
    record.id = reinterpret_cast<UINT_PTR>(menu);
    // A child keeps exactly the parent it was given. A top-level window is owned by a top-level
    // window: a popup opened with a button as its parent is owned by the dialog the button sits
    // in.
    if (child)
        record.parent = parent;
    else
        record.owner = parent ? TopLevelOf(parent) : nullptr;
    AttachCreatingWindowObject(record);

    // Default places: the system's choice for a top-level window, the corner for a child.
    const QRect screen = ScreenGeometry();
    // New windows are staggered by 24 pixels, starting over after eight: with 3 top-level windows
    // open the offset is 72, with 8 it is 0. A default x replaces y as well, whatever the caller
    // passed for it.
    if (x == CW_USEDEFAULT)
    {
        x = child ? 0 : screen.left() + 24 * static_cast<int>(g_zOrder.size() % 8);
        y = child ? 0 : screen.top() + 24 * static_cast<int>(g_zOrder.size() % 8);
    }
    // A default width also replaces the height. On a 1024x768 screen a top-level window gets
    // 768x576; a child gets an empty size and must be sized by its creator.
    if (width == CW_USEDEFAULT)
    {
        width = child ? 0 : screen.width() * 3 / 4;
        height = child ? 0 : screen.height() * 3 / 4;
    }

    // An owned top-level window takes its owner's widget as toolkit parent although it is no
    // child. That ties the two together on the desktop, and is why ChildrenOf tests the style.
    QWidget* parentWidget = nullptr;
    if (child)
        parentWidget = parentRecord->widget;
    else if (WindowRecord* owner = FindWindowRecord(record.owner))
        parentWidget = owner->widget;
    // The styles as the window's object left them (PreSubclassWindow may change the frame).
    auto* widget = new WindowWidget(hwnd, parentWidget,
                                    child ? Qt::Widget : TopLevelFlags(record.style, record.exStyle));
    record.widget = widget;
    widget->hide();
    // A new child goes below its siblings, so the first child made is the first one in
    // z-order (and in a dialog's tab order).
    if (child)
    {
        widget->lower();
        // The toolkit widget that shows a control is its own client area: the control's child
        // windows (a button inside an edit) lie above it, as children lie over their parent.
        if (ControlState* control = FindControl(parent); control && control->Inner())
            control->Inner()->lower();
    }
    widget->setEnabled(!(style & WS_DISABLED));
    if (!child)
    {
        widget->setWindowTitle(QString::fromUtf8(windowName ? windowName : ""));
        g_zOrder.insert(g_zOrder.begin(), hwnd);
        // The desktop's window exists from now on, so its frame is known where the desktop
        // tells it before the window is shown.
        widget->winId();
    }
    // The record is not marked as created yet, so this sizing sends the window no geometry
    // message; WM_SIZE and WM_MOVE follow after WM_CREATE.
    SetWindowRectInParent(record, QRect(x, y, width, height));
    // A top-level window's menu is there before it hears of its creation, as its client area
    // lies below it.
    if (!child && menu)
        AttachWindowMenu(hwnd, menu);
    else if (child && (exStyle & WS_EX_MDICHILD))
        AttachMdiChildDecoration(hwnd);

    // The fields run height, width, y, x, the reverse of the parameters. Default places are
    // already resolved here, while the style is the caller's own and still carries WS_VISIBLE.
    CREATESTRUCT cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                    windowName, className, exStyle};
    if (!child)
        QueryMinMaxInfo(hwnd);
    // A zero answer to WM_NCCREATE refuses the window. It then gets WM_NCDESTROY without
    // WM_DESTROY, since it never heard WM_CREATE.
    if (::IsWindow(hwnd) && !::SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)))
    {
        if (WindowRecord* r = FindWindowRecord(hwnd))
        {
            // The record is gone after SendNcDestroy, so the widget is held apart. The guarded
            // pointer turns null if the widget is deleted on the way.
            QPointer<WindowWidget> dead = r->widget;
            r->destroying = true;
            SendNcDestroy(hwnd);
            RetireWidget(dead);
        }
        return nullptr;
    }
    if (!::IsWindow(hwnd))
        return nullptr;
    // By now the window counts as created, so a refusal here takes the full DestroyWindow route,
    // WM_DESTROY included.
    if (::SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)
    {
        ::DestroyWindow(hwnd);
        return nullptr;
    }
    WindowRecord* created = FindWindowRecord(hwnd);
    if (!created)
        return nullptr;
    created->created = true;
    // WM_SIZE and WM_MOVE are sent by hand below, so the matching state is written down as already
    // told. Later reports then carry only differences. The size type is set to restored, so
    // showing a top-level window maximised further down counts as a change.
    created->reported = true;
    created->reportedRect = WindowRectInParent(*created);
    created->reportedClient = ClientSize(*created);
    created->reportedOrigin = ClientOrigin(*created);
    created->reportedSizeType = SIZE_RESTORED;
    if (!child && created->widget)
        created->frame = FrameMargins(*created->widget);
    // Copied out of the record because the WM_SIZE handler may destroy the window before WM_MOVE
    // is put together.
    const QSize client = created->reportedClient;
    const QPoint origin = created->reportedOrigin;
    ::SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
    ::SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x(), origin.y()));
    if (child && !(exStyle & WS_EX_NOPARENTNOTIFY) && ::IsWindow(parent))
    {
        ::SendMessage(parent, WM_PARENTNOTIFY,
                      MAKEWPARAM(WM_CREATE, static_cast<WORD>(reinterpret_cast<UINT_PTR>(menu))),
                      reinterpret_cast<LPARAM>(hwnd));
    }
    if ((style & WS_VISIBLE) && ::IsWindow(hwnd))
    {
        // If both state styles are given, maximised wins over minimised.
        int show = SW_SHOW;
        if (style & WS_MAXIMIZE)
            show = SW_SHOWMAXIMIZED;
        else if (style & WS_MINIMIZE)
            show = SW_SHOWMINIMIZED;
        ::ShowWindow(hwnd, show);
    }
    return ::IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance,
                          param);
}

BOOL DestroyWindow(HWND hwnd)
{
    WindowRecord* record = UiRecord(hwnd);
    if (!record)
        return FALSE;
    // A handler that calls DestroyWindow again during the destruction gets success here; going on
    // would send the final messages twice.
    if (record->destroying)
        return TRUE;
    // Set before anything else runs, because the steps below send messages whose handlers can come
    // back to this window.
    record->destroying = true;
    // Owned windows go first.
    for (HWND other : LiveWindowsInCreationOrder())
    {
        const WindowRecord* owned = FindWindowRecord(other);
        if (owned && owned->owner == hwnd)
            ::DestroyWindow(other);
    }
    // Destroying the owned windows ran their handlers, and one of them may have brought down this
    // window too.
    record = FindWindowRecord(hwnd);
    if (!record)
        return TRUE;
    // What is needed after the messages is copied now, as the record does not survive them.
    const bool child = IsChildStyle(*record);
    const HWND parent = record->parent;
    const UINT_PTR id = record->id;
    const DWORD exStyle = record->exStyle;
    QPointer<WindowWidget> widget = record->widget;

    if (g_capture && IsDescendantOrSelf(hwnd, g_capture))
        ::ReleaseCapture();
    // A child hands the focus to its parent, so the keyboard stays in the same dialog or frame.
    // For a top-level window the focus simply ends.
    if (g_focus && IsDescendantOrSelf(hwnd, g_focus))
    {
        if (child && ::IsWindow(parent))
            ::SetFocus(parent);
        else
            ChangeFocus(nullptr);
    }
    if (widget)
        widget->hide();
    // The style must follow the hidden widget, so that IsWindowVisible already answers FALSE while
    // WM_DESTROY is handled.
    if (WindowRecord* r = FindWindowRecord(hwnd))
        r->style &= ~WS_VISIBLE;
    if (child && !(exStyle & WS_EX_NOPARENTNOTIFY) && ::IsWindow(parent))
    {
        ::SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(id)),
                      reinterpret_cast<LPARAM>(hwnd));
    }
    if (::IsWindow(hwnd))
        SendDestroy(hwnd);
    if (::IsWindow(hwnd))
        SendNcDestroy(hwnd);
    // The widget goes last: SendDestroy and SendNcDestroy find the children by walking the
    // widgets, which must still stand while they run.
    RetireWidget(widget);
    return TRUE;
}

// The desktop handle counts as a window although calls that need a record treat it separately. A
// TRUE answer is therefore no promise that FindWindowRecord finds something.
BOOL IsWindow(HWND hwnd)
{
    return hwnd && (hwnd == DesktopWindowHandle() || WindowHandleIsLive(hwnd));
}

// ---- Showing ----

BOOL ShowWindow(HWND hwnd, int showCommand)
{
    WindowRecord* record = UiRecord(hwnd);
    if (!record || !record->widget)
        return FALSE;
    // The return value is this earlier state and not success. It is read from the style and not
    // from the widget, because a child may be marked visible while its parent is hidden.
    const bool wasVisible = (record->style & WS_VISIBLE) != 0;
    const bool topLevel = !IsChildStyle(*record);
    if (showCommand == SW_HIDE)
    {
        if (!wasVisible)
            return FALSE;
        ::SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        record = FindWindowRecord(hwnd);
        if (!record)
            return TRUE;
        record->style &= ~WS_VISIBLE;
        if (record->widget)
            record->widget->hide();
        return TRUE;
    }
    if (!wasVisible)
    {
        ::SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        record = FindWindowRecord(hwnd);
        if (!record || !record->widget)
            return FALSE;
        // The window showed itself while it was told (in a state of its own choosing, as a
        // dialog that restores its last placement does): that showing stands.
        if (record->style & WS_VISIBLE)
            return FALSE;
    }
    record->style |= WS_VISIBLE;
    QWidget* widget = record->widget;
    const bool noActivate = showCommand == SW_SHOWNA || showCommand == SW_SHOWNOACTIVATE ||
                            showCommand == SW_SHOWMINNOACTIVE || showCommand == SW_MINIMIZE ||
                            showCommand == SW_FORCEMINIMIZE;
    // Set on each call and not only when wanted, so that an earlier SW_SHOWNA does not keep a
    // later SW_SHOW from activating the window.
    if (topLevel)
        widget->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
    switch (showCommand)
    {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        if (topLevel)
            widget->showMinimized();
        else
            widget->show();
        break;
    case SW_SHOWMAXIMIZED:
        if (topLevel)
            widget->showMaximized();
        else
            widget->show();
        break;
    // These codes bring a minimised or maximised window back to its normal size. SW_SHOW takes the
    // default branch below and leaves the state as it is.
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        if (topLevel)
            widget->showNormal();
        else
            widget->show();
        break;
    default:
        widget->show();
        break;
    }
    if (!wasVisible)
        InvalidateAll(hwnd);
    if (topLevel && !noActivate && ::IsWindow(hwnd))
    {
        widget->raise();
        widget->activateWindow();
        RaiseInZOrder(hwnd);
    }
    // An MDI child is minimised, maximised and restored by its client.
    if (!topLevel && ::IsWindow(hwnd) && (record->exStyle & WS_EX_MDICHILD))
        MdiShowChild(hwnd, showCommand);
    // Reports at once, so the caller sees the new state when ShowWindow returns. If the toolkit's
    // own event tells the same later, ReportGeometry finds nothing new.
    if (::IsWindow(hwnd))
        WidgetGeometryChanged(hwnd);
    return wasVisible ? TRUE : FALSE;
}

// Every parent up to the top-level window must carry WS_VISIBLE too; a visible button in a hidden
// dialog gives FALSE. The owner of a top-level window plays no part.
BOOL IsWindowVisible(HWND hwnd)
{
    for (const WindowRecord* record = FindWindowRecord(hwnd); record;
         record = IsChildStyle(*record) ? FindWindowRecord(record->parent) : nullptr)
    {
        if (!(record->style & WS_VISIBLE))
            return FALSE;
    }
    // For a dead handle the loop body never runs, so the handle needs its own check.
    return FindWindowRecord(hwnd) ? TRUE : FALSE;
}

// The same split as in SizeTypeOf: for a child the style bit decides, for a top-level window the
// toolkit's state.
BOOL IsIconic(HWND hwnd)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    if (record && IsChildStyle(*record))
        return (record->style & WS_MINIMIZE) ? TRUE : FALSE;
    return record && record->widget && record->widget->isMinimized() ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    if (record && IsChildStyle(*record))
        return (record->style & WS_MAXIMIZE) ? TRUE : FALSE;
    return record && record->widget && record->widget->isMaximized() ? TRUE : FALSE;
}

// For top-level windows only. Leaving full screen always ends in the maximised state, whatever the
// window was before, and either direction marks the window visible.
BOOL SetWindowFullScreen(HWND hwnd, BOOL fullScreen)
{
    WindowRecord* record = UiRecord(hwnd);
    if (!record || !record->widget || IsChildStyle(*record))
        return FALSE;
    record->style |= WS_VISIBLE;
    if (fullScreen)
        record->widget->showFullScreen();
    else
        record->widget->showMaximized();
    WidgetGeometryChanged(hwnd);
    return TRUE;
}

BOOL IsWindowFullScreen(HWND hwnd)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    return record && record->widget && !IsChildStyle(*record) && record->widget->isFullScreen() ? TRUE : FALSE;
}

// ---- Geometry ----

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    WindowRecord* record = UiRecord(hwnd);
    if (!record || !record->widget)
        return FALSE;
    const QRect current = WindowRectInParent(*record);
    WINDOWPOS position{hwnd, insertAfter, x, y, width, height, flags};
    // Parts the caller does not want changed are filled with the present values, so a
    // WM_WINDOWPOSCHANGING handler sees real numbers in place of ignored arguments.
    if (flags & SWP_NOMOVE)
    {
        position.x = current.x();
        position.y = current.y();
    }
    if (flags & SWP_NOSIZE)
    {
        position.cx = current.width();
        position.cy = current.height();
    }
    else if (record->style & WS_THICKFRAME)
    {
        // The program is asked afresh, as its limits may depend on its state at this moment.
        QueryMinMaxInfo(hwnd);
        record = FindWindowRecord(hwnd);
        if (!record)
            return FALSE;
        if (!IsChildStyle(*record))
        {
            // std::clamp requires an upper bound not below the lower one. If the program answers
            // with minimum 200 and maximum 150, the bound is raised and the width becomes 200.
            position.cx = std::clamp(
                position.cx, static_cast<int>(record->minTrack.x),
                std::max(static_cast<int>(record->minTrack.x), static_cast<int>(record->maxTrack.x)));
            position.cy = std::clamp(
                position.cy, static_cast<int>(record->minTrack.y),
                std::max(static_cast<int>(record->minTrack.y), static_cast<int>(record->maxTrack.y)));
        }
    }
    if (!(flags & SWP_NOSENDCHANGING))
    {
        ::SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
        record = FindWindowRecord(hwnd);
        if (!record || !record->widget)
            return FALSE;
    }
    // Taken from the record that was sent, so a handler of WM_WINDOWPOSCHANGING can alter or veto
    // the move or resize by editing it.
    const QRect wanted(position.x, position.y, std::max(0, position.cx), std::max(0, position.cy));
    if (wanted != current)
        SetWindowRectInParent(*record, wanted);

    if (!(position.flags & SWP_NOZORDER))
    {
        QWidget* widget = record->widget;
        if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST)
        {
            widget->raise();
            if (!IsChildStyle(*record))
                RaiseInZOrder(hwnd);
        }
        else if (insertAfter == HWND_BOTTOM)
        {
            widget->lower();
            if (!IsChildStyle(*record))
            {
                std::erase(g_zOrder, hwnd);
                // The list is topmost first, so the bottom place is its end.
                g_zOrder.push_back(hwnd);
            }
        }
        else if (const WindowRecord* above = FindWindowRecord(insertAfter); above && above->widget)
        {
            widget->stackUnder(above->widget);
            if (!IsChildStyle(*record))
            {
                std::erase(g_zOrder, hwnd);
                auto it = std::find(g_zOrder.begin(), g_zOrder.end(), insertAfter);
                // The window goes directly below insertAfter. With the order A, B, C, placing C
                // after A gives A, C, B. If insertAfter is not a top-level window in the list, the
                // window goes to the end.
                g_zOrder.insert(it == g_zOrder.end() ? it : it + 1, hwnd);
            }
        }
    }
    // If both flags are given, showing wins. The final report below passes on only
    // SWP_FRAMECHANGED of the caller's flags; whether place and size changed is worked out anew.
    if (flags & SWP_SHOWWINDOW)
        ::ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ::ShowWindow(hwnd, SW_HIDE);
    // As on the original platform, a window whose place in the stacking order was set hears of
    // it (windows that track what covers them rely on it).
    if (::IsWindow(hwnd))
        ReportGeometry(hwnd, flags & SWP_FRAMECHANGED, !(position.flags & SWP_NOZORDER));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // A null insertAfter has the same value as HWND_TOP, so SWP_NOZORDER is what keeps a move from
    // raising the window.
    return ::SetWindowPos(hwnd, nullptr, x, y, width, height,
                          SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd)
{
    // Only the stacking changes: SetWindowPos asks for activation just where SWP_SHOWWINDOW is
    // given.
    return ::SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement)
{
    WindowRecord* record = UiRecord(hwnd);
    if (!record || !record->widget || !placement)
        return FALSE;
    QWidget* widget = record->widget;
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    // The state the window is in or comes back in, visible or not (a window being destroyed
    // is already hidden when it saves its placement).
    if (::IsIconic(hwnd))
        placement->showCmd = SW_SHOWMINIMIZED;
    else if (::IsZoomed(hwnd))
        placement->showCmd = SW_SHOWMAXIMIZED;
    else
        placement->showCmd = SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // For a top-level window the toolkit gives the normal place without its frame, so the margins
    // are added below. The fallback from WindowRectInParent already includes the frame and must
    // not get them a second time.
    QRect normal = IsChildStyle(*record) ? WindowRectInParent(*record) : widget->normalGeometry();
    // A minimised or maximised child keeps the place it goes back to.
    if (IsChildStyle(*record) && (::IsIconic(hwnd) || ::IsZoomed(hwnd)) && record->restoreRect.isValid())
        normal = record->restoreRect;
    if (!normal.isValid())
        normal = WindowRectInParent(*record);
    else if (!IsChildStyle(*record))
        normal = normal.marginsAdded(FrameMargins(*widget));
    // The right and bottom of a RECT lie one past the last pixel, while QRect::right() is the last
    // pixel itself. A left of 10 and a width of 100 must give 110 and not 109, hence the sums.
    placement->rcNormalPosition =
        RECT{normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height()};
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement)
{
    WindowRecord* record = UiRecord(hwnd);
    if (!record || !placement)
        return FALSE;
    const RECT& r = placement->rcNormalPosition;
    const bool visible = (record->style & WS_VISIBLE) != 0;
    // A maximised or minimised window is restored first, so that the rectangle applies to its
    // normal state and is the place it returns to later.
    if (visible && (::IsZoomed(hwnd) || ::IsIconic(hwnd)))
        ::ShowWindow(hwnd, SW_RESTORE);
    ::SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    // A hidden window with SW_HIDE needs no call. In the other cases the stored code decides the
    // final state, after the normal place has been set.
    if (::IsWindow(hwnd) && (placement->showCmd != SW_HIDE || visible))
        ::ShowWindow(hwnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect)
{
    if (!rect)
        return FALSE;
    if (hwnd == DesktopWindowHandle())
    {
        const QRect screen = ScreenGeometry();
        *rect =
            RECT{screen.left(), screen.top(), screen.left() + screen.width(), screen.top() + screen.height()};
        return TRUE;
    }
    WindowRecord* record = UiRecord(hwnd);
    if (!record || !record->widget)
        return FALSE;
    QRect r;
    // A child has no frame of the desktop's, so its widget's own area, moved to screen
    // coordinates, is the whole window. A top-level window is measured with its frame.
    if (IsChildStyle(*record))
        r = QRect(record->widget->mapToGlobal(QPoint(0, 0)), record->widget->size());
    else
        r = record->widget->frameGeometry();
    *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect)
{
    if (!rect)
        return FALSE;
    if (hwnd == DesktopWindowHandle())
    {
        const QRect screen = ScreenGeometry();
        *rect = RECT{0, 0, screen.width(), screen.height()};
        return TRUE;
    }
    WindowRecord* record = UiRecord(hwnd);
    if (!record || !record->widget)
        return FALSE;
    const QSize client = ClientSize(*record);
    *rect = RECT{0, 0, client.width(), client.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point)
{
    if (!point)
        return FALSE;
    if (hwnd == DesktopWindowHandle())
        return TRUE;
    WindowRecord* record = UiRecord(hwnd);
    if (!record || !record->widget)
        return FALSE;
    // A client point counts from the client area, which may begin inside the widget, for example
    // below a menu. The offset is added before mapping to the screen; ScreenToClient takes it off
    // after mapping back.
    const QPoint p = record->widget->mapToGlobal(QPoint(point->x, point->y) + ClientOffset(*record));
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point)
{
    if (!point)
        return FALSE;
    if (hwnd == DesktopWindowHandle())
        return TRUE;
    WindowRecord* record = UiRecord(hwnd);
    if (!record || !record->widget)
        return FALSE;
    const QPoint p = record->widget->mapFromGlobal(QPoint(point->x, point->y)) - ClientOffset(*record);
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT origin{0, 0};
    if (from && !::ClientToScreen(from, &origin))
        return 0;
    POINT target{0, 0};
    if (to && !::ClientToScreen(to, &target))
        return 0;
    // Null for either window means the screen, whose origin is (0,0). With client origins at
    // (100,50) and (30,20) the shift is (70,30), and the point (5,5) becomes (75,35).
    const int dx = origin.x - target.x;
    const int dy = origin.y - target.y;
    for (UINT i = 0; points && i < count; ++i)
    {
        points[i].x += dx;
        points[i].y += dy;
    }
    ::SetLastError(ERROR_SUCCESS);
    // The shift is packed into the result, and two windows with the same origin give 0, the same
    // as failure. The last error is cleared just above so that a caller can tell the two apart.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// ---- Enabling ----

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    WindowRecord* record = UiRecord(hwnd);
    if (!record)
        return FALSE;
    const bool wasDisabled = (record->style & WS_DISABLED) != 0;
    // Nothing changes, so no WM_ENABLE is sent. The result tells whether the window was disabled
    // before the call, here as at the end, and not whether the call worked.
    if (wasDisabled == !enable)
        return wasDisabled ? TRUE : FALSE;
    if (enable)
        record->style &= ~WS_DISABLED;
    else
        record->style |= WS_DISABLED;
    if (record->widget)
    {
        record->widget->setEnabled(enable != FALSE);
        // The toolkit disables the windows a widget owns with it; an owned window keeps its
        // own state here (a modal dialog stays usable while its owner is disabled).
        if (!enable)
        {
            for (HWND owned : LiveWindowsInCreationOrder())
            {
                const WindowRecord* other = FindWindowRecord(owned);
                if (other && other->owner == hwnd && !IsChildStyle(*other) && other->widget &&
                    !(other->style & WS_DISABLED))
                    other->widget->setEnabled(true);
            }
        }
    }
    if (!enable)
    {
        // A disabled window, or a control inside it, must not go on receiving mouse and keyboard
        // input, so both are taken away before WM_ENABLE is sent.
        if (g_capture && IsDescendantOrSelf(hwnd, g_capture))
            ::ReleaseCapture();
        if (g_focus && IsDescendantOrSelf(hwnd, g_focus))
            ChangeFocus(nullptr);
    }
    ::SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

// Looks at the window's own style only: a control in a disabled dialog still counts as enabled.
BOOL IsWindowEnabled(HWND hwnd)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    return record && !(record->style & WS_DISABLED) ? TRUE : FALSE;
}

// ---- Text ----

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    if (!UiRecord(hwnd))
        return FALSE;
    // The text travels as a message, so a control or a window procedure can handle it in its own
    // way. A null text is sent as an empty one.
    return ::SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    // Ended before any check can fail, so that a caller who ignores the result still reads a
    // valid, empty string.
    buffer[0] = '\0';
    if (!UiRecord(hwnd))
        return 0;
    return static_cast<int>(
        ::SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    if (!UiRecord(hwnd))
        return 0;
    return static_cast<int>(::SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- Relations ----

HWND GetParent(HWND hwnd)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
        return nullptr;
    if (IsChildStyle(*record))
        return record->parent;
    // The owner is given for popups only. An overlapped window with an owner answers null here,
    // while GetWindow with GW_OWNER does return it.
    return (record->style & WS_POPUP) ? record->owner : nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent)
{
    WindowRecord* record = UiRecord(hwnd);
    if (!record || !record->widget)
        return nullptr;
    if (newParent == DesktopWindowHandle())
        newParent = nullptr;
    WindowRecord* parentRecord = newParent ? FindWindowRecord(newParent) : nullptr;
    // A window cannot go into itself or one of its own descendants: the parent links would form a
    // circle and the climbs along them would not end.
    if (newParent && (!parentRecord || IsDescendantOrSelf(hwnd, newParent)))
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The result is the former parent, so a window that was top-level gives null, as a failure
    // does.
    const HWND old = IsChildStyle(*record) ? record->parent : nullptr;
    const bool visible = (record->style & WS_VISIBLE) != 0;
    // The position in the old parent's client coordinates stays the position in the new one's.
    const QPoint pos = record->widget->pos() - ParentClientOffset(*record);
    if (parentRecord)
    {
        record->widget->setParent(parentRecord->widget, Qt::Widget);
        record->parent = newParent;
        // The list holds top-level windows only, so a window that gains a parent leaves it; the
        // other branch puts it back on top if it is missing.
        std::erase(g_zOrder, hwnd);
    }
    else
    {
        record->widget->setParent(nullptr, TopLevelFlags(record->style & ~WS_CHILD, record->exStyle));
        record->parent = nullptr;
        if (std::find(g_zOrder.begin(), g_zOrder.end(), hwnd) == g_zOrder.end())
            g_zOrder.insert(g_zOrder.begin(), hwnd);
    }
    // The offset is computed again here because the record now names the new parent, whose client
    // area may start elsewhere.
    record->widget->move(pos + ParentClientOffset(*record));
    // The toolkit hides a widget that changes parents.
    if (visible)
        record->widget->show();
    else
        record->widget->hide();
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || flags < GA_PARENT || flags > GA_ROOTOWNER)
        return nullptr;
    if (flags == GA_PARENT)
        return IsChildStyle(*record) ? record->parent : nullptr;
    // The window list refuses a circle of parents, but owners are only handles: a bound keeps
    // a damaged chain from looping.
    for (int step = 0; step < 10000; ++step)
    {
        // For a button in a dialog owned by a main window, GA_ROOT stops at the dialog, while
        // GA_ROOTOWNER goes on over the owner to the main window. A window with nothing above it
        // is its own answer.
        HWND next = nullptr;
        if (IsChildStyle(*record))
            next = record->parent;
        else if (flags == GA_ROOTOWNER)
            next = record->owner;
        const WindowRecord* nextRecord = next ? FindWindowRecord(next) : nullptr;
        if (!nextRecord)
            return hwnd;
        hwnd = next;
        record = nextRecord;
    }
    return hwnd;
}

HWND GetWindow(HWND hwnd, UINT command)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    switch (command)
    {
    case GW_CHILD: {
        const auto children = ChildrenOf(hwnd);
        return children.empty() ? nullptr : children.front();
    }
    case GW_OWNER:
        return IsChildStyle(*record) ? nullptr : record->owner;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        const auto siblings = SiblingsOf(hwnd);
        if (siblings.empty())
            return nullptr;
        if (command == GW_HWNDFIRST)
            return siblings.front();
        if (command == GW_HWNDLAST)
            return siblings.back();
        auto it = std::find(siblings.begin(), siblings.end(), hwnd);
        if (it == siblings.end())
            return nullptr;
        // The list runs from topmost down, so the next window is the one below and the previous
        // the one above. At either end the answer is null, without wrapping around.
        if (command == GW_HWNDNEXT)
            return it + 1 == siblings.end() ? nullptr : *(it + 1);
        return it == siblings.begin() ? nullptr : *(it - 1);
    }
    default:
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    if (!hwnd || hwnd == DesktopWindowHandle())
        return g_zOrder.empty() ? nullptr : g_zOrder.front();
    return ::GetWindow(hwnd, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    return parent && hwnd && parent != hwnd && IsDescendantOrSelf(parent, hwnd) ? TRUE : FALSE;
}

HWND GetDlgItem(HWND parent, int id)
{
    for (HWND child : ChildrenOf(parent))
    {
        const WindowRecord* record = FindWindowRecord(child);
        // The number is compared as a 32-bit value, so a control made with -1 is found under -1
        // even though its stored id is pointer-sized. Only direct children are searched, and with
        // equal numbers the topmost wins, which is the first one made unless the order was
        // changed.
        if (record && static_cast<int>(static_cast<UINT>(record->id)) == id)
            return child;
    }
    ::SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !IsChildStyle(*record))
        return 0;
    return static_cast<int>(static_cast<UINT>(record->id));
}

namespace
{
// Visits each child before its own children. A false from the callback ends the walk on all
// levels. The callback may destroy windows, so each handle is tested before it is used.
bool EnumDescendants(HWND parent, WNDENUMPROC function, LPARAM lParam)
{
    for (HWND child : ChildrenOf(parent))
    {
        if (!::IsWindow(child))
            continue;
        if (!function(child, lParam))
            return false;
        if (!EnumDescendants(child, function, lParam))
            return false;
    }
    return true;
}
} // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC function, LPARAM lParam)
{
    if (!function)
        return FALSE;
    if (!parent || parent == DesktopWindowHandle())
        return ::EnumWindows(function, lParam);
    // A callback that stops the walk early still gives TRUE here, unlike in EnumWindows, which
    // returns FALSE in that case.
    EnumDescendants(parent, function, lParam);
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC function, LPARAM lParam)
{
    if (!function)
        return FALSE;
    // A copy, because the callback may create, destroy or raise windows, which changes g_zOrder
    // and would invalidate a walk over it.
    const std::vector<HWND> windows = g_zOrder;
    for (HWND hwnd : windows)
    {
        if (::IsWindow(hwnd) && !function(hwnd, lParam))
            return FALSE;
    }
    return TRUE;
}

HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName)
{
    std::vector<HWND> candidates;
    if (!parent || parent == DesktopWindowHandle())
    {
        // Top-level windows are searched in the order they were made, children from the topmost
        // down. With several matches this decides which comes first.
        for (HWND hwnd : LiveWindowsInCreationOrder())
        {
            const WindowRecord* record = FindWindowRecord(hwnd);
            if (record && !IsChildStyle(*record))
                candidates.push_back(hwnd);
        }
    }
    else
    {
        candidates = ChildrenOf(parent);
    }
    auto it = candidates.begin();
    if (childAfter)
    {
        // The search goes on behind childAfter, so repeated calls can step through all matches. A
        // childAfter that is not among the candidates leaves nothing to search and gives null.
        it = std::find(candidates.begin(), candidates.end(), childAfter);
        if (it != candidates.end())
            ++it;
    }
    for (; it != candidates.end(); ++it)
    {
        const WindowRecord* record = FindWindowRecord(*it);
        if (!record || record->destroying || !ClassMatches(*record, className))
            continue;
        // Compared with the text kept in the record; no message is sent, so a window procedure has
        // no say in the search.
        if (windowName && !NamesMatch(record->text, windowName))
            continue;
        return *it;
    }
    return nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName)
{
    return ::FindWindowEx(nullptr, nullptr, className, windowName);
}

HWND WindowFromPoint(POINT point)
{
    if (!IsUiThread())
        return nullptr;
    return WindowOfWidget(QApplication::widgetAt(QPoint(point.x, point.y)));
}

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    const WindowRecord* record = FindWindowRecord(parent);
    if (!record || !record->widget)
        return nullptr;
    for (HWND child : ChildrenOf(parent))
    {
        const WindowRecord* c = FindWindowRecord(child);
        // The point is in the parent's client coordinates, and the topmost child that contains it
        // wins. Hidden and disabled children count as well. A point in no child gives the parent,
        // and one outside its client area gives null.
        if (c && c->widget && WindowRectInParent(*c).contains(QPoint(point.x, point.y)))
            return child;
    }
    return QRect(QPoint(0, 0), ClientSize(*record)).contains(QPoint(point.x, point.y)) ? parent : nullptr;
}

HWND GetDesktopWindow()
{
    return DesktopWindowHandle();
}

// ---- Window data ----

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    const WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index)
    {
    case GWL_STYLE:
        // Goes through LONG so that the value is sign-extended as in the 32-bit form: a style with
        // the top bit set, such as WS_POPUP, comes back negative. SetWindowLongPtr cuts it back to
        // 32 bits.
        return static_cast<LONG_PTR>(static_cast<LONG>(record->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(record->exStyle));
    case GWL_ID:
        return static_cast<LONG_PTR>(record->id);
    case GWL_USERDATA:
        return record->userData;
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(record->proc);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(record->instance);
    case GWL_HWNDPARENT:
        // The same index means the parent for a child and the owner for a top-level window.
        return reinterpret_cast<LONG_PTR>(IsChildStyle(*record) ? record->parent : record->owner);
    default:
        ::SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    WindowRecord* record = UiRecord(hwnd);
    if (!record)
        return 0;
    // Read before the change, as the previous value is the result. A previous value of 0 looks
    // like failure; the last error tells them apart only if the caller cleared it first.
    const LONG_PTR old = ::GetWindowLongPtr(hwnd, index);
    switch (index)
    {
    case GWL_STYLE: {
        // Visibility and the enabled state keep following ShowWindow and EnableWindow.
        const DWORD keep = WS_VISIBLE | WS_DISABLED | WS_CHILD;
        // Takes the caller's bits except the three protected ones, which stay as the record has
        // them. Passing a style without WS_VISIBLE for a visible window therefore does not hide
        // it.
        const DWORD style = (static_cast<DWORD>(value) & ~keep) | (record->style & keep);
        const DWORD frame =
            WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_POPUP;
        const bool frameChanged = ((style ^ record->style) & frame) != 0;
        record->style = style;
        if (frameChanged && !IsChildStyle(*record) && record->widget)
        {
            // setWindowFlags hides the widget, so its visibility is noted first and given back
            // afterwards.
            const bool visible = record->widget->isVisible();
            record->widget->setWindowFlags(TopLevelFlags(style, record->exStyle));
            if (visible)
                record->widget->show();
            // A sizing border gained or lost changes who may size the window.
            record->widget->setMinimumSize(0, 0);
            record->widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            // With a sizing border the program is asked for its limits; without one the window is
            // pinned to its present size. Both need the old limits lifted first, since a pinned
            // window has equal minimum and maximum.
            if (style & WS_THICKFRAME)
                QueryMinMaxInfo(hwnd);
            else
                ApplyTrackingLimits(*record);
        }
        break;
    }
    case GWL_EXSTYLE:
        record->exStyle = static_cast<DWORD>(value);
        break;
    case GWL_ID:
        record->id = static_cast<UINT_PTR>(value);
        break;
    case GWL_USERDATA:
        record->userData = value;
        break;
    case GWL_WNDPROC:
        record->proc = reinterpret_cast<WNDPROC>(value);
        break;
    default:
        ::SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

LONG GetWindowLong(HWND hwnd, int index)
{
    // Only the low 32 bits come back. A pointer kept under GWL_USERDATA must be read with
    // GetWindowLongPtr.
    return static_cast<LONG>(::GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    // A procedure does not fit in 32 bits: only the pointer-sized form sets it.
    if (index == GWL_WNDPROC)
    {
        ::SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return static_cast<LONG>(::SetWindowLongPtr(hwnd, index, value));
}

// ---- Focus, capture, activation ----

HWND SetFocus(HWND hwnd)
{
    if (!IsUiThread())
    {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const HWND old = g_focus;
    if (!hwnd)
    {
        // Our own state goes first: when the toolkit then reports the loss through WidgetFocusOut,
        // the window no longer holds g_focus and the event is ignored.
        ChangeFocus(nullptr);
        if (QWidget* focused = QApplication::focusWidget(); focused && WindowOfWidget(focused))
            focused->clearFocus();
        return old;
    }
    WindowRecord* record = FindWindowRecord(hwnd);
    if (!record)
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (hwnd == old)
        return old;
    // In an active window this can come back through WidgetFocusIn before it returns, and the
    // focus messages are then already sent. The test below keeps them from being sent again.
    if (record->widget)
        record->widget->setFocus(Qt::OtherFocusReason);
    // In a window that is not active the toolkit sends no focus events; the focus still moves.
    if (g_focus != hwnd && ::IsWindow(hwnd))
        ChangeFocus(hwnd);
    return old;
}

HWND GetFocus()
{
    return IsUiThread() ? g_focus : nullptr;
}

HWND SetCapture(HWND hwnd)
{
    WindowRecord* record = UiRecord(hwnd);
    if (!record)
        return nullptr;
    const HWND old = g_capture;
    if (old == hwnd)
        return old;
    // The old widget lets go of the mouse before the new one grabs it, so that the release cannot
    // undo the new grab.
    if (const WindowRecord* previous = FindWindowRecord(old); previous && previous->widget)
        previous->widget->releaseMouse();
    g_capture = hwnd;
    // The toolkit can grab the mouse only for a visible widget. For a hidden one the capture is
    // still recorded, and GetCapture returns it.
    if (record->widget && record->widget->isVisible())
        record->widget->grabMouse();
    if (old && ::IsWindow(old))
        ::SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    if (!IsUiThread())
        return FALSE;
    const HWND old = g_capture;
    if (!old)
        return TRUE;
    // Cleared before the message, because handlers of WM_CAPTURECHANGED often call ReleaseCapture
    // themselves; that call then finds no capture and returns, and does not recurse.
    g_capture = nullptr;
    if (const WindowRecord* record = FindWindowRecord(old); record && record->widget)
        record->widget->releaseMouse();
    if (::IsWindow(old))
        ::SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return IsUiThread() ? g_capture : nullptr;
}

HWND GetActiveWindow()
{
    if (!IsUiThread())
        return nullptr;
    // The toolkit's own answer comes first. The remembered request counts only while the toolkit
    // names no window of ours, and only if that window still lives and is visible.
    if (HWND active = WindowOfWidget(QApplication::activeWindow()))
        return TopLevelOf(active);
    if (g_activationAsked && ::IsWindow(g_activationAsked) && ::IsWindowVisible(g_activationAsked))
        return g_activationAsked;
    return nullptr;
}

HWND SetActiveWindow(HWND hwnd)
{
    // Read before anything changes, since it is the result. If no window was active the result is
    // null, as on failure.
    const HWND old = ::GetActiveWindow();
    const HWND top = TopLevelOf(hwnd);
    WindowRecord* record = UiRecord(top);
    if (!record || !record->widget)
        return nullptr;
    record->widget->activateWindow();
    RaiseInZOrder(top);
    // Remembered only if the toolkit has not switched yet. WidgetActivated drops the request once
    // an activation is reported.
    if (!QApplication::activeWindow() || WindowOfWidget(QApplication::activeWindow()) != top)
        g_activationAsked = top;
    return old;
}

HWND GetForegroundWindow()
{
    return ::GetActiveWindow();
}

BOOL SetForegroundWindow(HWND hwnd)
{
    const HWND top = TopLevelOf(hwnd);
    WindowRecord* record = UiRecord(top);
    if (!record || !record->widget)
        return FALSE;
    // Unlike SetActiveWindow, this also raises the widget. A child handle stands for the top-level
    // window that holds it.
    record->widget->raise();
    record->widget->activateWindow();
    RaiseInZOrder(top);
    return TRUE;
}

BOOL FlashWindow(HWND hwnd, BOOL invert)
{
    WindowRecord* record = UiRecord(TopLevelOf(hwnd));
    // Only a call with invert set asks the desktop for attention; one without it does nothing. The
    // result is FALSE either way and tells nothing about the window's state.
    if (record && record->widget && invert)
        QApplication::alert(record->widget);
    return FALSE;
}
