// Sending and posting to windows, messages sent across threads, dispatching, the default
// window procedure and registered message numbers.
#include "platform/ui/WindowMessage.h"

#include "platform/base/Clock.h"
#include "platform/base/LastError.h"
#include "platform/base/Rect.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/Icon.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/qt/FrameSupport.h"
#include "platform/ui/qt/NonClient.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowSurface.h"
#include "platform/ui/qt/WindowWidget.h"

#include <QWindow>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <strings.h>

namespace korvo::ui
{
namespace
{
// Routes messages to window procedures. On the user-interface thread a send is a direct call; from
// another thread it becomes a queued record, and the sender sleeps until ProcessSentMessages has
// run it or AbandonSentMessagesFor has given it up. Posted messages go to a thread's queue and
// reach the procedure through DispatchMessage. DefWindowProc supplies the default answers and
// often sends further messages, so a window may be destroyed in the middle of handling one.
struct SentMessage
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Written by Finish under g_sentMutex. It stays 0 when the sender stops waiting without an
    // answer.
    LRESULT result = 0;
    bool done = false;
};

// Guards the queue as well as the result and done fields of every queued message.
std::mutex g_sentMutex;
std::condition_variable g_sentDone;
std::deque<std::shared_ptr<SentMessage>> g_sent;
// A depth rather than a flag, so that a nested ProcessSentMessages does not clear the state of the
// outer one.
int g_inSentMessage = 0;

LRESULT CallProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The record is not touched after the call, because the procedure may destroy its window.
    const WindowRecord* record = FindWindowRecord(hwnd);
    if (!record || !record->proc)
        return 0;
    return record->proc(hwnd, message, wParam, lParam);
}

void Finish(const std::shared_ptr<SentMessage>& sent, LRESULT result)
{
    {
        std::lock_guard lock(g_sentMutex);
        sent->result = result;
        sent->done = true;
    }
    // All waiting senders share one condition variable, so all are woken and each checks its own
    // message.
    g_sentDone.notify_all();
}

// Orders the map's keys so that names differing only in case are the same key.
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return ::strcasecmp(a.c_str(), b.c_str()) < 0;
    }
};

// Copies text into a buffer of maxCount bytes, cut so that no character is split.
int CopyText(const CString& text, LPSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    // One byte is kept for the terminator. For "aé" (bytes 61 C3 A9) and maxCount 3 the length
    // starts at 2; byte 2 is a continuation byte, so it drops to 1 and only "a" is copied.
    int length = std::min(text.GetLength(), maxCount - 1);
    const char* source = text.GetString();
    // Back off continuation bytes so that the cut falls before a character's first byte.
    while (length > 0 && length < text.GetLength() &&
           (static_cast<unsigned char>(source[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(buffer, source, static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

bool IsChildWindow(const WindowRecord& record)
{
    return (record.style & WS_CHILD) != 0;
}

// The cursor of a sizing hit-test code; null for other codes.
LPCSTR SizingCursorOf(int hit)
{
    switch (hit)
    {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
    case HTSIZE:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    default:
        return nullptr;
    }
}

// A corner gives two edges. Codes that size nothing give an empty set, which WM_NCLBUTTONDOWN
// takes as nothing to do.
Qt::Edges SizingEdgesOf(int hit)
{
    switch (hit)
    {
    case HTLEFT:
        return Qt::LeftEdge;
    case HTRIGHT:
        return Qt::RightEdge;
    case HTTOP:
        return Qt::TopEdge;
    case HTBOTTOM:
        return Qt::BottomEdge;
    case HTTOPLEFT:
        return Qt::TopEdge | Qt::LeftEdge;
    case HTTOPRIGHT:
        return Qt::TopEdge | Qt::RightEdge;
    case HTBOTTOMLEFT:
        return Qt::BottomEdge | Qt::LeftEdge;
    case HTBOTTOMRIGHT:
    case HTSIZE:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

// Climbs until a window without WS_CHILD. A dead handle ends the loop and is returned as it is, so
// the caller must still look up its record.
HWND TopLevelWindowOf(HWND hwnd)
{
    while (::IsWindow(hwnd) && (::GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
        hwnd = ::GetParent(hwnd);
    return hwnd;
}
} // namespace

// Runs queued messages in order of arrival until the queue is empty, including those that arrive
// meanwhile. Returns whether there were any.
bool ProcessSentMessages()
{
    bool any = false;
    for (;;)
    {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(g_sentMutex);
            if (g_sent.empty())
                break;
            sent = g_sent.front();
            // Taken off the queue before it runs, so a nested call cannot run it again. The lock
            // is released before the procedure is called, so the procedure may send and other
            // threads may queue.
            g_sent.pop_front();
        }
        any = true;
        LRESULT result = 0;
        try
        {
            ++g_inSentMessage;
            // The window may have died since the message was queued; the sender then gets 0.
            if (::IsWindow(sent->hwnd))
                result = CallProcedure(sent->hwnd, sent->message, sent->wParam, sent->lParam);
            --g_inSentMessage;
        }
        catch (...)
        {
            --g_inSentMessage;
            // The sender is answered before the exception goes on; otherwise it would keep waiting
            // for a message no longer in the queue.
            Finish(sent, 0);
            throw;
        }
        Finish(sent, result);
    }
    return any;
}

// Gives up the queued messages of one window, or all of them for a null handle, answering each
// with 0. A message already taken off the queue is not affected.
void AbandonSentMessagesFor(HWND hwnd)
{
    // Collected first and finished after the lock is released, because Finish locks the same
    // mutex, which is not recursive.
    std::vector<std::shared_ptr<SentMessage>> abandoned;
    {
        std::lock_guard lock(g_sentMutex);
        for (auto it = g_sent.begin(); it != g_sent.end();)
        {
            if (!hwnd || (*it)->hwnd == hwnd)
            {
                abandoned.push_back(*it);
                it = g_sent.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    for (const auto& sent : abandoned)
        Finish(sent, 0);
}
} // namespace korvo::ui

using namespace korvo::ui;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST)
    {
        // A broadcast from another thread reaches no window and returns 0.
        if (IsUiThread())
        {
            for (HWND window : LiveWindowsInCreationOrder())
            {
                // Looked up for each window in turn, since an earlier procedure may have destroyed
                // this one.
                const WindowRecord* record = FindWindowRecord(window);
                if (record && !IsChildWindow(*record))
                    CallProcedure(window, message, wParam, lParam);
            }
        }
        return 0;
    }
    if (hwnd == DesktopWindowHandle())
        return 0;
    if (!WindowHandleIsLive(hwnd))
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (IsUiThread())
        return CallProcedure(hwnd, message, wParam, lParam);
    // With no user interface running nobody would answer, so the sender does not start to wait.
    if (!UiIsReady())
        return 0;
    // The window's thread handles it; this one waits for the answer.
    auto sent = std::make_shared<SentMessage>(SentMessage{hwnd, message, wParam, lParam});
    {
        std::lock_guard lock(g_sentMutex);
        g_sent.push_back(sent);
    }
    // Asked for only after the message is in the queue, so that the service finds it there.
    RequestService();
    std::unique_lock lock(g_sentMutex);
    // The condition is tested before sleeping, so an answer that came before this line is not
    // missed. It also lets the sender go when the user interface has ended.
    g_sentDone.wait(lock, [&] { return sent->done || !UiIsReady(); });
    return sent->result;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a window the message goes to the calling thread's own queue, not to the
    // user-interface thread's.
    if (!hwnd)
        return ::PostThreadMessage(::GetCurrentThreadId(), message, wParam, lParam);
    if (hwnd == HWND_BROADCAST)
    {
        if (!IsUiThread())
            return FALSE;
        for (HWND window : LiveWindowsInCreationOrder())
        {
            const WindowRecord* record = FindWindowRecord(window);
            if (record && !IsChildWindow(*record))
                ::PostQueueMessage(UiThreadId(), window, message, wParam, lParam);
        }
        return TRUE;
    }
    if (!WindowHandleIsLive(hwnd))
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return ::PostQueueMessage(UiThreadId(), hwnd, message, wParam, lParam);
}

BOOL InSendMessage()
{
    // Direct sends on the user-interface thread do not raise the depth, so this tells of a message
    // from another thread. It stays TRUE for whatever runs beneath that message.
    return IsUiThread() && g_inSentMessage > 0 ? TRUE : FALSE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam)
    {
        // Only a procedure that a timer was set with is called: a posted WM_TIMER must not
        // make an arbitrary number into a call.
        auto procedure = reinterpret_cast<TIMERPROC>(msg->lParam);
        // Comes before the window checks, so a timer without a window works too. An unknown
        // procedure is not called, and the message goes on to the window like any other.
        if (IsTimerProcedure(procedure))
        {
            procedure(msg->hwnd, WM_TIMER, msg->wParam, ::GetTickCount());
            return 0;
        }
    }
    if (!msg->hwnd || !IsUiThread())
        return 0;
    if (!WindowHandleIsLive(msg->hwnd))
    {
        ::SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CallProcedure(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*)
{
    return FALSE;
}

LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return procedure ? procedure(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Cases below that send messages must not use this pointer afterwards without a new lookup,
    // because a handler may destroy the window and its record.
    WindowRecord* record = IsUiThread() ? FindWindowRecord(hwnd) : nullptr;
    if (!record)
        return 0;
    switch (message)
    {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // The name may be a resource number, which is not text. The text goes through SendMessage
        // so that the window can handle WM_SETTEXT itself.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            ::SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(cs->lpszName));
        return TRUE;
    }
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<LPCSTR>(lParam);
        record->text = text ? text : "";
        // Only a top-level window shows its text as a title; a child just stores it.
        if (!IsChildWindow(*record) && record->widget)
            record->widget->setWindowTitle(QString::fromUtf8(record->text.GetString()));
        return TRUE;
    }
    case WM_SETICON: {
        // Slot 1 holds the big icon; any other wParam means slot 0.
        HICON& icon = record->icons[wParam == ICON_BIG ? 1 : 0];
        const HICON previous = icon;
        icon = reinterpret_cast<HICON>(lParam);
        if (!IsChildWindow(*record))
            korvo::ui::ShowWindowIcons(record->widget, record->icons[1], record->icons[0]);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(record->icons[wParam == ICON_BIG ? 1 : 0]);
    case WM_GETTEXT:
        return CopyText(record->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return record->text.GetLength();
    case WM_CLOSE:
        ::DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        ::BeginPaint(hwnd, &paint);
        ::EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        const HBRUSH brush = WindowBackgroundBrush(*record);
        CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
        CBrush* wrapper = brush ? CBrush::FromHandle(brush) : nullptr;
        // Without a brush nothing is painted, and 0 tells the sender that the background was not
        // erased.
        if (!dc || !wrapper)
            return 0;
        RECT client;
        ::GetClientRect(hwnd, &client);
        dc->FillRect(&client, wrapper);
        return 1;
    }
    case WM_SETCURSOR: {
        // The parents are asked first, and one that returns TRUE keeps the cursor it set. A
        // parent's default processing may set its own class cursor and return FALSE; the child's
        // class cursor then replaces it, or the parent's stays if the child has none.
        if (IsChildWindow(*record) && ::SendMessage(record->parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        // The parent's handler may have destroyed this window, so its record is looked up again.
        record = FindWindowRecord(hwnd);
        if (record && LOWORD(lParam) == HTCLIENT && record->windowClass && record->windowClass->wc.hCursor)
            ::SetCursor(record->windowClass->wc.hCursor);
        if (LPCSTR sizing = SizingCursorOf(static_cast<short>(LOWORD(lParam))))
        {
            ::SetCursor(::LoadCursor(nullptr, sizing));
            return TRUE;
        }
        return FALSE;
    }
    case WM_NCLBUTTONDOWN: {
        // A press on a sizing edge (or on what the window calls one, a size grip) lets the
        // desktop size the window's top-level window from that edge.
        const Qt::Edges edges = SizingEdgesOf(static_cast<int>(wParam));
        const HWND top = TopLevelWindowOf(hwnd);
        const WindowRecord* topRecord = FindWindowRecord(top);
        // A widget has no window handle until its native window exists.
        if (edges && topRecord && topRecord->widget && topRecord->widget->windowHandle())
            topRecord->widget->windowHandle()->startSystemResize(edges);
        return 0;
    }
    case WM_NCHITTEST: {
        RECT window;
        ::GetWindowRect(hwnd, &window);
        // The coordinates are read as signed, since a screen left of or above the main one has
        // negative ones. The right and bottom edges lie outside: in a rectangle from 0 to 100, x
        // 99 is a hit and 100 is not.
        return ::PtInRect(&window, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) ? HTCLIENT : HTNOWHERE;
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!position || !record->widget)
            return 0;
        // Size, origin and size type are all read before anything is sent, because the WM_SIZE
        // handler may destroy the window and with it the record. The IsWindow test before WM_MOVE
        // is there for the same reason.
        const QSize client = ClientSize(*record);
        const QPoint origin = ClientOriginInParent(*record);
        const UINT sizeType = record->reportedSizeType;
        if (!(position->flags & SWP_NOSIZE))
            ::SendMessage(hwnd, WM_SIZE, sizeType, MAKELPARAM(client.width(), client.height()));
        if (!(position->flags & SWP_NOMOVE) && ::IsWindow(hwnd))
            ::SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x(), origin.y()));
        return 0;
    }
    case WM_SYSCOMMAND:
        // The low four bits are not part of the command and are masked off: 0xF012 is compared as
        // 0xF010.
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE:
            ::SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ::ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ::ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ::ShowWindow(hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window.
        if (wParam == VK_F4 && (lParam & KF_ALTDOWN_BIT))
        {
            HWND top = hwnd;
            // Climbs from the focused child to its top-level window. That window gets SC_CLOSE,
            // which by default becomes WM_CLOSE and then DestroyWindow, so it can step in at each
            // stage.
            for (const WindowRecord* r = record; r && IsChildWindow(*r); r = FindWindowRecord(r->parent))
                top = r->parent;
            ::SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_MOUSEWHEEL:
        // Passed up parent by parent until one handles it; the top-level window's default answer
        // is 0.
        return IsChildWindow(*record) ? ::SendMessage(record->parent, message, wParam, lParam) : 0;
    case WM_CONTEXTMENU:
        if (IsChildWindow(*record))
            ::SendMessage(record->parent, message, wParam, lParam);
        return 0;
    case WM_RBUTTONUP: {
        // The click comes in client coordinates, but WM_CONTEXTMENU carries screen coordinates.
        // Its wParam keeps naming the clicked window while the message climbs through the parents.
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ClientToScreen(hwnd, &point);
        ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(point.x, point.y));
        return 0;
    }
    // A nonzero high word means that the window is minimized, and it then takes no focus.
    case WM_ACTIVATE:
        // An activated window takes the focus unless something inside it has it.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam) && !IsFocusWithin(hwnd))
            ::SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
        return TRUE;
    default:
        return 0;
    }
}

UINT RegisterWindowMessage(LPCSTR name)
{
    if (!name || !*name)
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    static std::mutex mutex;
    static std::map<std::string, UINT, CaseInsensitiveLess> numbers;
    std::lock_guard lock(mutex);
    // A known name, in any case, finds its old entry and returns the number given the first time.
    auto [it, inserted] = numbers.emplace(name, 0);
    if (inserted)
    {
        // Numbers run from 0xC000 to 0xFFFF, so 0x4000 names fit. The entry one too many is
        // removed again, or a later call would find it with the number 0.
        if (numbers.size() > 0xFFFF - MAXINTATOM + 1)
        {
            numbers.erase(it);
            ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // Entries stay once numbered, so the size gives each new name its own number: the first
        // gets 0xC000, the second 0xC001.
        it->second = MAXINTATOM + static_cast<UINT>(numbers.size() - 1);
    }
    return it->second;
}

DWORD GetMessagePos()
{
    const MSG& msg = LastNotedMessage();
    // Each coordinate is cut to 16 bits, x in the low half. An x of -5 is stored as 0xFFFB, so
    // callers must read the halves as signed.
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(msg.pt.x), static_cast<WORD>(msg.pt.y)));
}

LONG GetMessageTime()
{
    return static_cast<LONG>(LastNotedMessage().time);
}
