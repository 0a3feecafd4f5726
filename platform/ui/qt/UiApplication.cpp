// The heart of the message loop: the toolkit's application (which counts and nests every
// event delivery, and keeps exceptions from unwinding through the toolkit), the service
// event through which other threads, the clock and the timers reach the user-interface
// thread, one pass over everything waiting, and blocking.
//
// Our own loops call the dispatcher themselves and then service the queue directly; a
// service event that one of them delivers is left to it. When a loop of the toolkit's own
// runs instead (a native dialog, a drag), the service event does the work itself, so posted
// messages, paint and timers keep going there too.
#include "platform/ui/qt/UiApplication.h"

#include "platform/base/Clock.h"
#include "platform/base/Locale.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Sync.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/UiLoop.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowSurface.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <unistd.h>
#include <vector>

namespace korvo::ui
{
namespace
{
// ---- State of the user-interface thread (touched on that thread only, unless atomic) ----
std::atomic<bool> g_ready{false};
DWORD g_uiThread = 0;
// The same thread as the toolkit sees it: asked on every message, and free of the thread-local
// look-up a shared library's own thread data costs.
pthread_t g_uiPthread{};
int g_argc = 0;
int g_depth = 0;
std::uint64_t g_deliveries = 0;
std::exception_ptr g_pendingException;
// The delivery depths at which our own loops call the dispatcher.
std::vector<int> g_ownPumps;
std::vector<LoopFrame*> g_frames;
MSG g_lastMessage{};
std::vector<QPointer<QWidget>> g_retired;
std::function<void()> g_blockHook;
bool g_internalPeek = false;
// Modal loops running now, and the end of the session once it was asked for: while modal loops
// run, the main window hears of it only when the outermost has returned.
int g_modalLoops = 0;
bool g_sessionEnding = false;
bool g_sessionEndPosted = false;
int g_clockListener = 0;
QTimer* g_timerWake = nullptr;

// The service object and its event, reachable from any thread under the mutex.
std::mutex g_serviceMutex;
QObject* g_service = nullptr;
QEvent::Type g_serviceEventType = QEvent::None;
std::atomic<bool> g_servicePosted{false};

class UiApplication final : public QApplication
{
public:
    UiApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        ++g_deliveries;
        ++g_depth;
        bool result = false;
        try
        {
            result = QApplication::notify(receiver, event);
        }
        catch (...)
        {
            // Thrown on by the loop of ours that called the dispatcher.
            if (!g_pendingException)
                g_pendingException = std::current_exception();
        }
        --g_depth;
        return result;
    }
};

void RethrowPending()
{
    if (g_pendingException)
    {
        std::exception_ptr pending = g_pendingException;
        g_pendingException = nullptr;
        std::rethrow_exception(pending);
    }
}

void OwnProcessEvents(QEventLoop::ProcessEventsFlags flags)
{
    FlushWindowSurfaces();
    g_ownPumps.push_back(g_depth);
    QCoreApplication::processEvents(flags);
    g_ownPumps.pop_back();
    RethrowPending();
}

class InternalPeek
{
public:
    InternalPeek() : m_previous(g_internalPeek) { g_internalPeek = true; }
    ~InternalPeek() { g_internalPeek = m_previous; }
    InternalPeek(const InternalPeek&) = delete;
    InternalPeek& operator=(const InternalPeek&) = delete;

private:
    bool m_previous;
};

bool PeekOwn(MSG* msg, UINT filterMin, UINT filterMax, UINT remove)
{
    InternalPeek guard;
    return ::PeekMessage(msg, nullptr, filterMin, filterMax, remove) != FALSE;
}

void EmptyGraveyard()
{
    if (g_depth != 0 || g_retired.empty())
        return;
    std::vector<QPointer<QWidget>> retired;
    retired.swap(g_retired);
    for (auto& widget : retired)
        delete widget.data();
}

bool DefaultIsIdleMessage(const MSG& msg)
{
    return msg.message != WM_PAINT && msg.message != WM_SYSTIMER;
}

bool PreTranslate(MSG& msg)
{
    if (CWinApp* app = AfxGetApp())
        return app->PreTranslateMessage(&msg) != FALSE;
    return CWnd::WalkPreTranslateTree(nullptr, &msg) != FALSE;
}

void RescheduleTimerWake()
{
    if (!g_timerWake)
        return;
    DWORD wait = 0;
    // A manual clock wakes the loop through the clock listener at every move instead.
    if (!dynamic_cast<RealClock*>(&GetClock()) || !NextTimerDue(wait))
    {
        g_timerWake->stop();
        return;
    }
    const int ms = static_cast<int>(std::min<DWORD>(wait, 0x7FFFFFFF));
    if (!g_timerWake->isActive() || g_timerWake->remainingTime() > ms)
        g_timerWake->start(ms);
}

// How many posted messages one round takes before it lets the toolkit in again.
constexpr int kPostedPerRound = 100;

// One round of our own work; see Pass.
PassResult ServiceOnce(bool takeQuit)
{
    PassResult result;
    EmptyGraveyard();
    if (ProcessSentMessages())
        result.handled = true;
    MSG msg;
    for (int taken = 0; taken < kPostedPerRound && PeekOwn(&msg, 0, 0, PM_NOREMOVE); ++taken)
    {
        // A quit waits behind everything else; it ends the loop that takes it.
        if (msg.message == WM_QUIT && !msg.hwnd)
            break;
        PeekOwn(&msg, 0, 0, PM_REMOVE);
        HandleQueuedMessage(msg);
        result.handled = true;
        ProcessSentMessages();
    }
    if (!result.handled)
        result.handled = SendOnePaint() || FireOneDueTimer();
    if (!result.handled && takeQuit && PeekOwn(&msg, WM_QUIT, WM_QUIT, PM_NOREMOVE) && !msg.hwnd &&
        PeekOwn(&msg, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
        result.quit = true;
        result.quitCode = static_cast<int>(static_cast<INT_PTR>(msg.wParam));
        g_lastMessage = msg;
        if (CWinApp* app = AfxGetApp())
            app->m_msgCur = msg;
    }
    RescheduleTimerWake();
    return result;
}

class ServiceObject final : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() != g_serviceEventType)
            return QObject::event(event);
        g_servicePosted = false;
        // Delivered straight by a loop of ours, which services the queue next anyway.
        if (!g_ownPumps.empty() && g_ownPumps.back() == g_depth - 1)
            return true;
        // A loop of the toolkit's own: do a round here and come back for more.
        if (ServiceOnce(false).handled)
            RequestService();
        return true;
    }
};

// Input that the toolkit holds is delivered inside PeekMessage, as the queue gives input;
// with PM_REMOVE an empty queue also gives paint and due timers, dispatched right here (the
// queue has nothing of them to return).
void PeekHook(UINT removeFlags)
{
    if (g_internalPeek || !g_ready || !IsUiThread())
        return;
    OwnProcessEvents(QEventLoop::AllEvents);
    ProcessSentMessages();
    // Each window paints once and each timer fires once, so this ends; a handler that posts
    // leaves its message for the caller.
    MSG msg;
    while ((removeFlags & PM_REMOVE) && !PeekOwn(&msg, 0, 0, PM_NOREMOVE))
    {
        if (!SendOnePaint() && !FireOneDueTimer())
            break;
    }
    RescheduleTimerWake();
}
} // namespace

// ---- The user-interface thread ----

bool IsUiThread()
{
    return g_ready.load(std::memory_order_acquire) && ::pthread_equal(::pthread_self(), g_uiPthread);
}

DWORD UiThreadId()
{
    return g_uiThread;
}

bool UiIsReady()
{
    return g_ready;
}

int DeliveryDepth()
{
    return g_depth;
}

// ---- Frames ----

LoopFrame::LoopFrame()
{
    g_frames.push_back(this);
}

LoopFrame::~LoopFrame()
{
    std::erase(g_frames, this);
}

bool LoopFrame::TakeRestartIdle()
{
    const bool restart = restartIdle;
    restartIdle = false;
    return restart;
}

void SetCurrentMessage(const MSG& msg)
{
    g_lastMessage = msg;
    if (CWinApp* app = AfxGetApp())
        app->m_msgCur = msg;
}

void NoteHandledMessage(const MSG& msg)
{
    if (g_frames.empty())
        return;
    MSG copy = msg;
    CWinApp* app = AfxGetApp();
    const bool counts = app ? app->IsIdleMessage(&copy) != FALSE : DefaultIsIdleMessage(msg);
    if (counts)
    {
        for (LoopFrame* frame : g_frames)
            frame->restartIdle = true;
    }
}

const MSG& LastNotedMessage()
{
    return g_lastMessage;
}

void HandleQueuedMessage(MSG& msg)
{
    SetCurrentMessage(msg);
    if (!PreTranslate(msg))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    NoteHandledMessage(msg);
}

bool DeliverInputMessage(MSG& msg)
{
    SetCurrentMessage(msg);
    const bool taken = PreTranslate(msg);
    if (!taken)
        ::SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    NoteHandledMessage(msg);
    return taken;
}

// ---- Passes ----

PassResult Pass(bool takeQuit, bool spaced)
{
    const std::uint64_t before = g_deliveries;
    static std::chrono::steady_clock::time_point lastLook{};
    const auto now = std::chrono::steady_clock::now();
    if (spaced && now - lastLook < kSpacedLookInterval)
    {
        // Posted events (repaints, other threads' wake-ups) need no look at the system.
        FlushWindowSurfaces();
        g_ownPumps.push_back(g_depth);
        QCoreApplication::sendPostedEvents();
        g_ownPumps.pop_back();
        RethrowPending();
    }
    else
    {
        OwnProcessEvents(QEventLoop::AllEvents);
        lastLook = now;
    }
    // Objects a loop at the top asked to delete later go now: the toolkit deletes them only
    // inside its own loops otherwise.
    if (g_depth == 0)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PassResult result = ServiceOnce(takeQuit);
    if (g_deliveries != before)
        result.handled = true;
    return result;
}

void Block()
{
    if (g_blockHook)
        g_blockHook();
    RescheduleTimerWake();
    OwnProcessEvents(QEventLoop::WaitForMoreEvents);
}

void RequestService()
{
    if (!g_ready)
        return;
    if (g_servicePosted.exchange(true))
        return;
    std::lock_guard lock(g_serviceMutex);
    if (g_service)
        QCoreApplication::postEvent(g_service, new QEvent(g_serviceEventType));
}

void RetireWidget(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    if (g_depth == 0)
        delete widget;
    else
        g_retired.emplace_back(widget);
}

void SetBlockHook(std::function<void()> hook)
{
    g_blockHook = std::move(hook);
}

bool PostedMessageWaiting()
{
    MSG msg;
    return PeekOwn(&msg, 0, 0, PM_NOREMOVE);
}

// ---- The end of the session ----

namespace
{
// SIGTERM reaches the user-interface thread through a pipe: the handler only writes a byte.
int g_termPipe[2] = {-1, -1};
QSocketNotifier* g_termNotifier = nullptr;

extern "C" void OnTerminateSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_termPipe[1], &byte, 1);
    errno = saved;
}

void ArmTerminateSignal()
{
    struct sigaction action
    {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

void EndSessionOnTheUiThread()
{
    char bytes[16];
    while (::read(g_termPipe[0], bytes, sizeof bytes) > 0)
    {}
    // A second signal while the program ends ends it at once.
    std::signal(SIGTERM, SIG_DFL);
    if (!DeliverSessionEnd())
        std::raise(SIGTERM);
}

void InstallTerminateHandler()
{
    if (::pipe2(g_termPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        g_termPipe[0] = g_termPipe[1] = -1;
        return;
    }
    g_termNotifier = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read);
    QObject::connect(g_termNotifier, &QSocketNotifier::activated, [] { EndSessionOnTheUiThread(); });
    ArmTerminateSignal();
}

void RemoveTerminateHandler()
{
    if (g_termPipe[0] < 0)
        return;
    std::signal(SIGTERM, SIG_DFL);
    delete g_termNotifier;
    g_termNotifier = nullptr;
    ::close(g_termPipe[0]);
    ::close(g_termPipe[1]);
    g_termPipe[0] = g_termPipe[1] = -1;
}
} // namespace

namespace
{
CWnd* LiveMainWindow()
{
    CWinApp* app = AfxGetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    return main && ::IsWindow(main->m_hWnd) ? main : nullptr;
}

bool PostSessionEnd()
{
    CWnd* main = LiveMainWindow();
    if (!main)
        return false;
    g_sessionEndPosted = true;
    return ::PostMessage(main->m_hWnd, WM_ENDSESSION, TRUE, 0) != FALSE;
}
} // namespace

bool DeliverSessionEnd()
{
    if (!LiveMainWindow())
        return false;
    g_sessionEnding = true;
    if (g_sessionEndPosted)
        return true;
    // A modal loop that runs now ends first (each one innermost first, see RunModalMessageLoop):
    // the main window must not go while code under a loop still uses what it owns.
    if (g_modalLoops > 0)
        return true;
    return PostSessionEnd();
}

bool IsSessionEnding()
{
    return g_sessionEnding;
}

void ForgetSessionEnd()
{
    // The next signal is a first one again.
    if (g_sessionEnding && g_termPipe[0] >= 0)
        ArmTerminateSignal();
    g_sessionEnding = false;
    g_sessionEndPosted = false;
}

void EnterModalLoop()
{
    ++g_modalLoops;
}

void LeaveModalLoop()
{
    if (g_modalLoops > 0)
        --g_modalLoops;
    if (g_modalLoops == 0 && g_sessionEnding && !g_sessionEndPosted)
        PostSessionEnd();
}

// ---- Set-up and tear-down ----

bool CreateUiApplication(int& argc, char** argv)
{
    if (QCoreApplication::instance())
    {
        std::fputs("AfxWinInit: a toolkit application exists already\n", stderr);
        return false;
    }
    // Debian's default dispatcher (glib) reports "about to block" while posted events still
    // wait; the plain one is exact. Qt reads the variable when the application is made.
    ::setenv("QT_NO_GLIB", "1", 1);
    // A window that another one owns gets a window of the display server when it is made (see
    // CreateWindowEx). By default the toolkit then gives every child of the owner one as well,
    // and the server finds the window under the mouse by its own stacking: the frame of a
    // group box or a label lies over the buttons it frames and takes their clicks, as the
    // toolkit's letting clicks through holds only among its own widgets. Children stay the
    // toolkit's.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    g_argc = argc;
    new UiApplication(g_argc, argv);
    argc = g_argc;
    // The toolkit takes the user's locale; numbers in files must keep their decimal point.
    ResetNumericLocale();
    QApplication::setQuitOnLastWindowClosed(false);

    g_uiThread = ::GetCurrentThreadId();
    g_uiPthread = ::pthread_self();
    g_serviceEventType = static_cast<QEvent::Type>(QEvent::registerEventType());
    {
        std::lock_guard lock(g_serviceMutex);
        g_service = new ServiceObject;
    }
    g_timerWake = new QTimer;
    g_timerWake->setSingleShot(true);
    g_timerWake->setTimerType(Qt::PreciseTimer);
    QObject::connect(g_timerWake, &QTimer::timeout, [] { RequestService(); });
    // The toolkit's own loops (its dialogs, menus) show what was drawn before they wait.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { FlushWindowSurfaces(); });
    g_ready = true;

    ::GetQueueStatus(0); // the thread's queue exists from now on
    ::SetMessageQueueWakeHook([] { RequestService(); });
    ::SetMessageQueuePeekHook(PeekHook);
    g_clockListener = AddClockListener([] { RequestService(); });
    InstallTerminateHandler();
    return true;
}

void DestroyUiApplication()
{
    if (!g_ready)
        return;
    RemoveTerminateHandler();
    for (HWND hwnd : LiveWindowsInCreationOrder())
    {
        if (::IsWindow(hwnd) && !::GetParent(hwnd))
            ::DestroyWindow(hwnd);
    }
    for (HWND hwnd : LiveWindowsInCreationOrder())
        ::DestroyWindow(hwnd);
    AbandonSentMessagesFor(nullptr);
    RemoveClockListener(g_clockListener);
    ::SetMessageQueuePeekHook(nullptr);
    ::SetMessageQueueWakeHook(nullptr);
    g_ready = false;
    {
        std::lock_guard lock(g_serviceMutex);
        delete g_service;
        g_service = nullptr;
    }
    delete g_timerWake;
    g_timerWake = nullptr;
    EmptyGraveyard();
    delete QCoreApplication::instance();
    g_frames.clear();
    g_modalLoops = 0;
    ForgetSessionEnd();
    g_uiThread = 0;
}
} // namespace korvo::ui
