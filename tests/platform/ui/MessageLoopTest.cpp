// The nested modal loop: the owner hears WM_ENTERIDLE when the queue runs empty (again after
// each message that counts, as a run cycle that posts itself a command needs), the
// application's idle handler is not called meanwhile, WM_KICKIDLE, showing on idle, and a
// quit that ends the modal loop and the loop outside it; calls that other threads ask the
// thread to run; and the plain PeekMessage loops that long operations run, which see toolkit
// input, paint and timers too.
#include "platform/ui/MessageLoop.h"

#include "platform/base/Clock.h"
#include "platform/base/MessageQueue.h"
#include "platform/ui/Timer.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"

#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"
#include "tests/platform/ui/MessageLog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace message_loop_test
{
constexpr UINT kRunSlice = 2220;
constexpr UINT kStartModal = WM_APP + 1;

class CModalWnd;

class COwnerWnd : public CWnd
{
public:
    std::vector<std::string> log;
    CModalWnd* modal = nullptr;
    int enterIdle = 0;
    int endAfter = 2;
    bool postSlices = true;

protected:
    void OnEnterIdle(UINT why, CWnd* who);
    void OnRunSlice() { log.push_back("slice"); }
    DECLARE_MESSAGE_MAP()
};

class CModalWnd : public CWnd
{
public:
    int kicks = 0;
    int kickLimit = 0;
    std::vector<LPARAM> kickCounts;

protected:
    LRESULT OnKickIdle(WPARAM why, LPARAM count)
    {
        EXPECT_EQ(why, MSGF_DIALOGBOX);
        kickCounts.push_back(count);
        ++kicks;
        return kicks < kickLimit ? TRUE : FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnerWnd, CWnd)
ON_WM_ENTERIDLE()
ON_COMMAND(kRunSlice, OnRunSlice)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CModalWnd, CWnd)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

void COwnerWnd::OnEnterIdle(UINT why, CWnd* who)
{
    ++enterIdle;
    log.push_back("enter-idle " + std::to_string(why) + (who == modal ? " modal" : " other"));
    // As the main frame does: when nothing waits, post one run-cycle slice.
    MSG msg;
    if (postSlices && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        PostMessage(WM_COMMAND, kRunSlice);
    if (enterIdle == endAfter)
        modal->EndModalLoop(5);
}

class CModalApp : public CWinApp
{
public:
    CModalApp() : CWinApp("ModalApp") {}
    COwnerWnd* owner = nullptr;
    bool inModal = false;
    int idleInModal = 0;
    int idleCalls = 0;
    int modalResult = 0;

    BOOL OnIdle(LONG count) override
    {
        ++idleCalls;
        if (inModal)
            ++idleInModal;
        if (idleCalls == 1)
            owner->PostMessage(kStartModal);
        return count < 1;
    }
};

class CStarterWnd : public COwnerWnd
{
public:
    CModalApp* app = nullptr;

protected:
    LRESULT OnStartModal(WPARAM, LPARAM)
    {
        app->inModal = true;
        app->modalResult = modal->RunModalLoop();
        app->inModal = false;
        ::PostQuitMessage(1);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CStarterWnd, COwnerWnd)
ON_MESSAGE(kStartModal, OnStartModal)
END_MESSAGE_MAP()

class MessageLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                   nullptr));
        ASSERT_TRUE(modal.CreateEx(0, nullptr, "modal", WS_POPUP, 10, 10, 50, 50, owner.m_hWnd, nullptr));
        owner.modal = &modal;
        AfxPumpWaitingMessages();
    }

    CStarterWnd owner;
    CModalWnd modal;
};

TEST_F(MessageLoopTest, ModalLoopTellsItsOwnerWhenIdleInsteadOfCallingOnIdle)
{
    CModalApp app;
    app.owner = &owner;
    owner.app = &app;
    EXPECT_EQ(app.Run(), 1);
    EXPECT_EQ(app.modalResult, 5);
    EXPECT_EQ(app.idleInModal, 0);
    // The first enter-idle posts a slice; the handled command restarts idle processing, so
    // the owner hears it again. The slice posted the second time is handled by the loop
    // outside, after the modal loop ended.
    const std::vector<std::string> expected{"enter-idle 0 modal", "slice", "enter-idle 0 modal", "slice"};
    EXPECT_EQ(owner.log, expected);
}

TEST_F(MessageLoopTest, KickIdleRunsWhileTheModalWindowAsksForMore)
{
    modal.kickLimit = 3;
    owner.endAfter = 0;
    owner.postSlices = false;
    // Without a message that counts, the owner hears of idle once; the modal window is
    // kicked with a rising count until it has had enough, then the loop waits.
    int blocks = 0;
    SetMessageLoopBlockHook([&] {
        if (++blocks == 1)
            modal.EndModalLoop(9);
    });
    EXPECT_EQ(modal.RunModalLoop(), 9);
    SetMessageLoopBlockHook(nullptr);
    EXPECT_EQ(modal.kickCounts, (std::vector<LPARAM>{0, 1, 2}));
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(owner.enterIdle, 1);
}

TEST_F(MessageLoopTest, ShowOnIdleAndNoIdleMessages)
{
    EXPECT_FALSE(modal.IsWindowVisible());
    int blocks = 0;
    SetMessageLoopBlockHook([&] {
        ++blocks;
        modal.EndModalLoop(2);
    });
    EXPECT_EQ(modal.RunModalLoop(MLF_SHOWONIDLE | MLF_NOIDLEMSG | MLF_NOKICKIDLE), 2);
    SetMessageLoopBlockHook(nullptr);
    EXPECT_TRUE(modal.IsWindowVisible());
    EXPECT_EQ(owner.enterIdle, 0);
    EXPECT_EQ(modal.kicks, 0);
}

TEST_F(MessageLoopTest, AThreadCallFromAnotherThreadRunsInsideTheModalLoop)
{
    // As a call for a single-threaded apartment's object reaches a thread in a modal loop.
    const DWORD uiThread = ::GetCurrentThreadId();
    std::atomic<DWORD> ranOn{0};
    std::thread poster;
    SetMessageLoopBlockHook([&] {
        if (poster.joinable())
            return;
        poster = std::thread([&] {
            ::PostThreadCall(uiThread, [&] {
                ranOn = ::GetCurrentThreadId();
                modal.EndModalLoop(7);
            });
        });
    });
    EXPECT_EQ(modal.RunModalLoop(MLF_NOIDLEMSG | MLF_NOKICKIDLE), 7);
    SetMessageLoopBlockHook(nullptr);
    poster.join();
    EXPECT_EQ(ranOn, uiThread);
}

TEST_F(MessageLoopTest, QuitEndsTheModalLoopAndIsPostedAgainForTheLoopOutside)
{
    modal.PostMessage(WM_NULL);
    ::PostQuitMessage(4);
    EXPECT_EQ(modal.RunModalLoop(MLF_NOIDLEMSG), -1);
    MSG msg;
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 4u);
}

TEST_F(MessageLoopTest, DestroyingTheModalWindowEndsItsLoop)
{
    // Closed by a message it handles, without EndModalLoop.
    const HWND hwnd = modal.m_hWnd;
    modal.PostMessage(WM_CLOSE);
    modal.RunModalLoop(MLF_NOIDLEMSG);
    EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(MessageLoopTest, AMenuStyleLoopNamesItsOwnReason)
{
    // A menu's loop has no modal window of its own: the owner hears MSGF_MENU.
    owner.endAfter = 0;
    const BOOL ended = RunModalMessageLoop(nullptr, owner.m_hWnd, MSGF_MENU, MLF_NOKICKIDLE,
                                           [&] { return owner.log.size() < 3 ? TRUE : FALSE; });
    EXPECT_TRUE(ended);
    const std::vector<std::string> expected{"enter-idle 2 other", "slice", "enter-idle 2 other"};
    EXPECT_EQ(owner.log, expected);
}
// The program-wide notice of modal loops: observers hear each loop begin and return, nested
// ones inside, with the loop's window and reason, also a loop that ends by a quit; an observer
// removed (by another, during a notice) is not called again, and an empty one is not taken.
TEST_F(MessageLoopTest, ObserversHearEveryModalLoopBeginAndReturn)
{
    std::vector<std::string> heard;
    const auto name = [&](HWND window) {
        return window == modal.m_hWnd ? std::string("modal")
               : window               ? std::string("other")
                                      : std::string("none");
    };
    std::uintptr_t second = 0;
    const std::uintptr_t first = AddModalLoopObserver([&](HWND window, UINT reason, BOOL entering) {
        heard.push_back(std::string(entering ? "enter " : "leave ") + name(window) + " " +
                        std::to_string(reason));
        if (heard.size() == 3)
            RemoveModalLoopObserver(second); // heard by the first only from now on
    });
    second = AddModalLoopObserver([&](HWND, UINT, BOOL) { heard.push_back("second"); });
    EXPECT_NE(first, 0U);
    EXPECT_NE(second, 0U);
    EXPECT_NE(first, second);
    EXPECT_EQ(AddModalLoopObserver({}), 0U);

    int passes = 0;
    RunModalMessageLoop(modal.m_hWnd, owner.m_hWnd, MSGF_DIALOGBOX, MLF_NOKICKIDLE, [&] {
        if (++passes == 1)
            RunModalMessageLoop(nullptr, modal.m_hWnd, MSGF_MESSAGEBOX, MLF_NOKICKIDLE, [] { return FALSE; });
        return FALSE;
    });
    // A loop ended by a quit returns too.
    ::PostQuitMessage(3);
    EXPECT_FALSE(RunModalMessageLoop(nullptr, owner.m_hWnd, MSGF_MENU, MLF_NOKICKIDLE, [] { return TRUE; }));
    MSG msg;
    ASSERT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    RemoveModalLoopObserver(first);
    RemoveModalLoopObserver(first); // twice does nothing
    RunModalMessageLoop(nullptr, owner.m_hWnd, MSGF_MENU, MLF_NOKICKIDLE, [] { return FALSE; });

    const std::vector<std::string> expected{"enter modal 0", "second",       "enter none 1", "leave none 1",
                                            "leave modal 0", "enter none 2", "leave none 2"};
    EXPECT_EQ(heard, expected);
}

// The end of the session while modal loops run (a dialog, a box over it): each ends, the
// innermost first, as if cancelled; one started afterwards does not wait; the main window hears
// of the end only once the outermost has returned, so nothing it owns goes under a loop.
class CSessionMainWnd : public CWnd
{
public:
    std::vector<std::string>* log = nullptr;

protected:
    LRESULT OnEndSession(WPARAM ending, LPARAM)
    {
        log->push_back("end session " + std::to_string(ending));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSessionMainWnd, CWnd)
ON_MESSAGE(WM_ENDSESSION, OnEndSession)
END_MESSAGE_MAP()

TEST_F(MessageLoopTest, TheEndOfTheSessionEndsTheModalLoopsInOrderBeforeTheMainWindowHearsOfIt)
{
    CModalApp app;
    std::vector<std::string> log;
    CSessionMainWnd main;
    main.log = &log;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr));
    app.m_pMainWnd = &main;
    CModalWnd inner;
    ASSERT_TRUE(inner.CreateEx(0, nullptr, "box", WS_POPUP, 20, 20, 50, 50, modal.m_hWnd, nullptr));
    owner.postSlices = false;
    owner.endAfter = 0;

    int innerResult = 0;
    int laterPasses = 0;
    bool sessionEndDelivered = false;
    int ticks = 0;
    // The outer loop opens the box; while the box waits the session ends. (Each loop also ends
    // once the main window has heard of the end, so that a wrong order shows and never waits.)
    const BOOL outerEnded =
        RunModalMessageLoop(modal.m_hWnd, owner.m_hWnd, MSGF_DIALOGBOX, MLF_NOKICKIDLE, [&] {
            if (++ticks == 1)
            {
                const BOOL innerEnded =
                    RunModalMessageLoop(inner.m_hWnd, modal.m_hWnd, MSGF_MESSAGEBOX, MLF_NOKICKIDLE, [&] {
                        if (!sessionEndDelivered)
                        {
                            sessionEndDelivered = true;
                            EXPECT_TRUE(korvo::ui::DeliverSessionEnd());
                        }
                        return log.empty() ? TRUE : FALSE;
                    });
                log.push_back("box ended " + std::to_string(innerEnded));
                // What the code under the box does next may open another: it does not wait.
                for (int i = 0; i < 3; ++i)
                    inner.PostMessage(WM_NULL);
                RunModalMessageLoop(inner.m_hWnd, modal.m_hWnd, MSGF_MESSAGEBOX, MLF_NOKICKIDLE,
                                    [&] { return ++laterPasses < 3 ? TRUE : FALSE; });
                log.push_back("later box waited " + std::to_string(laterPasses));
                innerResult = innerEnded;
            }
            return log.size() < 2 ? TRUE : FALSE;
        });
    log.push_back("dialog ended " + std::to_string(outerEnded));
    EXPECT_TRUE(korvo::ui::IsSessionEnding());
    AfxPumpWaitingMessages();
    const std::vector<std::string> expected{"box ended 1", "later box waited 0", "dialog ended 1",
                                            "end session 1"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(innerResult, TRUE);
    // A dialog's own loop started now answers at once as if cancelled (its owner would end it
    // with 5 once it waited).
    owner.endAfter = owner.enterIdle + 1;
    EXPECT_EQ(modal.RunModalLoop(), IDCANCEL);

    // A second signal posts nothing more; without a main window there is nothing to tell.
    EXPECT_TRUE(korvo::ui::DeliverSessionEnd());
    AfxPumpWaitingMessages();
    EXPECT_EQ(log.size(), expected.size());
    korvo::ui::ForgetSessionEnd();
    app.m_pMainWnd = nullptr;
    EXPECT_FALSE(korvo::ui::DeliverSessionEnd());
    EXPECT_FALSE(korvo::ui::IsSessionEnding());
    inner.DestroyWindow();
    main.DestroyWindow();
}

TEST(MessageLoopPeekTest, APeekMessageLoopDeliversToolkitInputPaintAndTimers)
{
    // What a long operation runs between its steps.
    auto yield = [] {
        MSG msg;
        int taken = 0;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
            ++taken;
        }
        return taken;
    };
    ManualClock clock(0, 5000);
    SetClock(&clock);
    std::vector<korvo::test::LoggedMessage> log;
    korvo::test::CLoggingWnd wnd(&log, "wnd");
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "busy", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    yield();
    log.clear();

    // A click that waits in the toolkit's queue (the Cancel button of a progress dialog).
    QWidget* widget = korvo::ui::FindWindowRecord(wnd.m_hWnd)->widget;
    QCoreApplication::postEvent(widget,
                                new QMouseEvent(QEvent::MouseButtonPress, QPointF(7, 8), QPointF(7, 8),
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    wnd.SetTimer(1, 100, nullptr);
    clock.Advance(100);
    wnd.Invalidate();
    wnd.PostMessage(WM_APP + 5);
    EXPECT_EQ(yield(), 1); // the posted message was returned; the rest was delivered on the way
    EXPECT_EQ(
        korvo::test::CLoggingWnd::Messages(log, "wnd", {WM_LBUTTONDOWN, WM_APP + 5, WM_PAINT, WM_TIMER}),
        (std::vector<UINT>{WM_LBUTTONDOWN, WM_APP + 5, WM_PAINT, WM_TIMER}));
    // A look without taking delivers input but neither paints nor fires timers.
    log.clear();
    wnd.Invalidate();
    clock.Advance(100);
    MSG msg;
    EXPECT_FALSE(::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(log.empty());
    yield();
    EXPECT_EQ(korvo::test::CLoggingWnd::Messages(log, "wnd", {WM_PAINT, WM_TIMER}),
              (std::vector<UINT>{WM_PAINT, WM_TIMER}));
    wnd.DestroyWindow();
    SetClock(nullptr);
}
TEST(MessageLoopPumpTest, ALoopsPumpDeliversWhatWaitsAndLooksAtTheSystemAtLeastOnceAMillisecond)
{
    std::vector<korvo::test::LoggedMessage> log;
    korvo::test::CLoggingWnd wnd(&log, "wnd");
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "rows", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    AfxPumpWaitingMessages();
    // A socket stands for the system's sources (another process, the display's input).
    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    int readable = 0;
    {
        QSocketNotifier notifier(ends[0], QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
            char byte = 0;
            if (::read(ends[0], &byte, 1) == 1)
                ++readable;
        });
        for (int pass = 0; pass < 3; ++pass)
        {
            // Right after a look: what the process holds comes at every pass.
            log.clear();
            AfxPumpWaitingMessages();
            wnd.PostMessage(WM_APP + pass);
            wnd.Invalidate();
            EXPECT_TRUE(AfxPumpWaitingMessagesInLoop());
            EXPECT_EQ(korvo::test::CLoggingWnd::Messages(log, "wnd", {WM_APP + pass, WM_PAINT}),
                      (std::vector<UINT>{static_cast<UINT>(WM_APP + pass), WM_PAINT}))
                << pass;
            // The socket's byte comes at the first pass a millisecond after the last look.
            ASSERT_EQ(::write(ends[1], "x", 1), 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            AfxPumpWaitingMessagesInLoop();
            EXPECT_EQ(readable, pass + 1);
        }
        // Nothing waits: it returns at once and says so.
        AfxPumpWaitingMessages();
        EXPECT_FALSE(AfxPumpWaitingMessagesInLoop());
    }
    ::close(ends[0]);
    ::close(ends[1]);
    wnd.DestroyWindow();
}
} // namespace message_loop_test
