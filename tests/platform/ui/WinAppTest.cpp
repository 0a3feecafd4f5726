// The application's message loop: idle processing while the queue is empty, yielding to
// posted messages and blocking (not spinning) when idle work asks for nothing more, the
// idle filter, messages from other threads (posted in order, sent and answered), the quit
// code, and the program entry's set-up of the toolkit.
#include "platform/ui/WinApp.h"

#include "platform/base/Locale.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/Sync.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace winapp_test
{
constexpr UINT kPing = WM_APP + 1;
constexpr UINT kSentQuestion = WM_APP + 2;

// A window that logs the private messages it gets into the test's log.
class CLogWnd : public CWnd
{
public:
    std::vector<std::string>* log = nullptr;
    std::vector<WPARAM> pings;
    std::function<void()> onPing;

protected:
    LRESULT OnPing(WPARAM wParam, LPARAM)
    {
        pings.push_back(wParam);
        if (log)
            log->push_back("ping");
        if (onPing)
            onPing();
        return 0;
    }
    LRESULT OnQuestion(WPARAM wParam, LPARAM lParam)
    {
        return static_cast<LRESULT>(wParam) * 10 + lParam + (::InSendMessage() ? 1000 : 0);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLogWnd, CWnd)
ON_MESSAGE(kPing, OnPing)
ON_MESSAGE(kSentQuestion, OnQuestion)
END_MESSAGE_MAP()

// An application whose idle handler is a script: it logs every call and asks the test what
// to answer.
class CScriptApp : public CWinApp
{
public:
    CScriptApp() : CWinApp("ScriptApp") {}
    std::vector<std::string> log;
    std::function<BOOL(LONG)> idle;
    std::vector<MSG> threadMessages;

    BOOL OnIdle(LONG count) override
    {
        log.push_back("idle " + std::to_string(count));
        return idle ? idle(count) : FALSE;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Thread messages have no window; the application takes them here.
        if (!msg->hwnd)
        {
            threadMessages.push_back(*msg);
            return TRUE;
        }
        return CWinApp::PreTranslateMessage(msg);
    }
};

class WinAppTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window.CreateEx(0, nullptr, "log", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        window.log = &app.log;
        AfxPumpWaitingMessages();
        app.log.clear();
    }
    void TearDown() override
    {
        SetMessageLoopBlockHook(nullptr);
        window.DestroyWindow();
    }

    CScriptApp app;
    CLogWnd window;
};

TEST_F(WinAppTest, ProgramEntryMadeTheToolkitAsEveryProgramDoes)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    const char* noGlib = std::getenv("QT_NO_GLIB");
    ASSERT_NE(noGlib, nullptr);
    EXPECT_STREQ(noGlib, "1");
    EXPECT_TRUE(IsNumericLocaleC());
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_STREQ(AfxGetAppName(), "ScriptApp");
    EXPECT_EQ(app.m_nThreadID, ::GetCurrentThreadId());
    EXPECT_NE(AfxGetInstanceHandle(), nullptr);
    // A second toolkit application is refused.
    int argc = 1;
    char name[] = "again";
    char* argv[] = {name, nullptr};
    EXPECT_FALSE(AfxWinInit(argc, argv));
}

TEST_F(WinAppTest, IdleRunsWhileTheQueueIsEmptyAndYieldsToAPostedMessage)
{
    // Idle work that always asks for more, as the run cycle does: a message posted from
    // inside it is handled before the next idle call, and restarts the count.
    int phase = 0;
    window.onPing = [&] { phase = 1; };
    app.idle = [&](LONG count) {
        if (phase == 0 && count == 3)
            window.PostMessage(kPing);
        if (phase == 1 && count == 2)
            ::PostQuitMessage(3);
        return TRUE;
    };
    EXPECT_EQ(app.Run(), 3);
    const std::vector<std::string> expected{"idle 0", "idle 1", "idle 2", "idle 3",
                                            "ping",   "idle 0", "idle 1", "idle 2"};
    EXPECT_EQ(app.log, expected);
}

TEST_F(WinAppTest, IdleThatAsksForNothingMoreLetsTheLoopBlockUntilAnotherThreadPosts)
{
    app.idle = [](LONG count) { return count < 2 ? TRUE : FALSE; };
    int blocks = 0;
    std::thread poster;
    SetMessageLoopBlockHook([&] {
        // The loop is about to wait: only now does the other thread post.
        if (++blocks == 1)
            poster = std::thread([&] { EXPECT_TRUE(::PostMessage(window.m_hWnd, kPing, 1, 0)); });
    });
    window.onPing = [] { ::PostQuitMessage(7); };
    EXPECT_EQ(app.Run(), 7);
    poster.join();
    // Three idle calls, then one wait that only the posted message ended: no spinning.
    const std::vector<std::string> expected{"idle 0", "idle 1", "idle 2", "ping"};
    EXPECT_EQ(app.log, expected);
    EXPECT_EQ(blocks, 1);
}

TEST_F(WinAppTest, MessagesThatDoNotCountLeaveIdleStopped)
{
    // The default filter: paint, the system timer and a mouse move to the same place do
    // not restart idle processing; a move elsewhere and other messages do.
    struct Case
    {
        UINT message;
        POINT pt;
        bool counts;
    };
    const Case cases[] = {
        {WM_PAINT, {0, 0}, false},       {WM_SYSTIMER, {0, 0}, false}, {WM_MOUSEMOVE, {5, 5}, true},
        {WM_MOUSEMOVE, {5, 5}, false},   {WM_MOUSEMOVE, {6, 5}, true}, {WM_NCMOUSEMOVE, {6, 5}, true},
        {WM_NCMOUSEMOVE, {6, 5}, false}, {WM_TIMER, {0, 0}, true},     {WM_USER + 5, {0, 0}, true},
        {WM_KEYDOWN, {0, 0}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        MSG msg{window.m_hWnd, c.message, 0, 0, 0, c.pt};
        EXPECT_EQ(app.IsIdleMessage(&msg) != FALSE, c.counts);
    }

    // In the loop: after idle stopped, a message the filter rejects leaves it stopped.
    class CQuietApp : public CScriptApp
    {
    public:
        BOOL IsIdleMessage(MSG* msg) override { return msg->message != kPing; }
    };
    CQuietApp quiet;
    quiet.idle = [](LONG) { return FALSE; };
    int blocks = 0;
    SetMessageLoopBlockHook([&] {
        ++blocks;
        if (blocks == 1)
            window.PostMessage(kPing);
        else if (blocks == 2)
            window.PostMessage(WM_NULL);
        else
            ::PostQuitMessage(0);
    });
    quiet.Run();
    // Idle once at the start, not after the ping, again after WM_NULL.
    const std::vector<std::string> expected{"idle 0", "idle 0"};
    EXPECT_EQ(quiet.log, expected);
}

TEST_F(WinAppTest, MessagesFromAnotherThreadArriveInOrderAndWakeTheLoop)
{
    constexpr int kCount = 2000;
    std::thread poster;
    SetMessageLoopBlockHook([&] {
        if (!poster.joinable())
        {
            poster = std::thread([&] {
                for (int i = 0; i < kCount; ++i)
                    EXPECT_TRUE(::PostMessage(window.m_hWnd, kPing, static_cast<WPARAM>(i), 0));
                EXPECT_TRUE(::PostThreadMessage(app.m_nThreadID, WM_APP + 9, 1, 2));
            });
        }
    });
    window.onPing = [&] {
        if (window.pings.size() == kCount)
            ::PostQuitMessage(0);
    };
    app.Run();
    poster.join();
    ASSERT_EQ(window.pings.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
    {
        if (window.pings[static_cast<std::size_t>(i)] != static_cast<WPARAM>(i))
        {
            ADD_FAILURE() << "out of order at " << i;
            break;
        }
    }
    // The thread message came after all of them, to the application.
    ASSERT_EQ(app.threadMessages.size(), 1u);
    EXPECT_EQ(app.threadMessages[0].message, WM_APP + 9u);
}

TEST_F(WinAppTest, SendMessageFromAnotherThreadWaitsForTheAnswer)
{
    std::atomic<LRESULT> answer{0};
    std::thread sender;
    SetMessageLoopBlockHook([&] {
        if (!sender.joinable())
        {
            sender = std::thread([&] {
                answer = ::SendMessage(window.m_hWnd, kSentQuestion, 4, 2);
                ::PostMessage(window.m_hWnd, kPing, 0, 0);
            });
        }
    });
    window.onPing = [] { ::PostQuitMessage(0); };
    app.Run();
    sender.join();
    // Handled on this thread, inside a sent message.
    EXPECT_EQ(answer.load(), 1042);
    // On the window's own thread it is a plain call.
    EXPECT_EQ(window.SendMessage(kSentQuestion, 4, 2), 42);
    // A dead window answers 0 at once.
    EXPECT_EQ(::SendMessage(reinterpret_cast<HWND>(0x1234), kSentQuestion, 1, 1), 0);
}

TEST_F(WinAppTest, PumpMessageHandlesOneBatchAndReportsTheQuit)
{
    window.PostMessage(kPing, 1);
    EXPECT_TRUE(app.PumpMessage());
    EXPECT_EQ(window.pings, (std::vector<WPARAM>{1}));
    EXPECT_EQ(app.m_msgCur.message, kPing);
    ::PostQuitMessage(12);
    EXPECT_FALSE(app.PumpMessage());
    EXPECT_EQ(app.m_msgCur.message, WM_QUIT);
    EXPECT_EQ(app.ExitInstance(), 12);
}

TEST_F(WinAppTest, PendingMessagesAreSeenFromTheQueue)
{
    EXPECT_FALSE(AfxIsMessagePending());
    EXPECT_EQ(HIWORD(::GetQueueStatus(QS_POSTMESSAGE)), 0);
    window.PostMessage(kPing);
    EXPECT_TRUE(AfxIsMessagePending());
    EXPECT_NE(HIWORD(::GetQueueStatus(QS_POSTMESSAGE)), 0);
    MSG msg;
    EXPECT_TRUE(::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, kPing);
    EXPECT_TRUE(AfxPumpWaitingMessages());
    EXPECT_FALSE(AfxIsMessagePending());
    EXPECT_FALSE(AfxPumpWaitingMessages());
}

TEST_F(WinAppTest, ThePlatformsOwnPumpLoopsDispatchWindowMessages)
{
    // The loop of PeekMessage, TranslateMessage and DispatchMessage that long operations
    // run between their steps.
    for (WPARAM i = 0; i < 3; ++i)
        window.PostMessage(kPing, i);
    MSG msg;
    int taken = 0;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
        ++taken;
    }
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(window.pings, (std::vector<WPARAM>{0, 1, 2}));
}

// Counts the command-state refreshes that idle time sends.
class CCountingWnd : public CWnd
{
public:
    int updates = 0;

protected:
    LRESULT OnIdleUpdate(WPARAM, LPARAM)
    {
        ++updates;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingWnd, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

// A frame of its own beside the main window, counting its refreshes.
class CCountingFrame : public CFrameWnd
{
public:
    int updates = 0;

protected:
    LRESULT OnIdleUpdate(WPARAM, LPARAM)
    {
        ++updates;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingFrame, CFrameWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
END_MESSAGE_MAP()

TEST_F(WinAppTest, DefaultIdleUpdatesTheMainWindowAndItsEndQuits)
{
    CCountingWnd main;
    ASSERT_TRUE(
        main.CreateEx(0, nullptr, "main", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    CCountingWnd child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_VISIBLE, CRect(0, 0, 5, 5), &main, 1));
    CWinApp plain("Plain");
    plain.m_pMainWnd = &main;
    EXPECT_TRUE(plain.OnIdle(0));
    EXPECT_FALSE(plain.OnIdle(1));
    EXPECT_EQ(main.updates, 1);
    EXPECT_EQ(child.updates, 1);

    // A shown frame that is no descendant of the main window is refreshed with its children
    // (its bars and key indicators); a hidden one is not.
    auto* shown = new CCountingFrame;
    ASSERT_TRUE(shown->Create(nullptr, "shown", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 60, 60)));
    CCountingWnd bar;
    ASSERT_TRUE(bar.Create(nullptr, "bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), shown, 2));
    auto* hidden = new CCountingFrame;
    ASSERT_TRUE(hidden->Create(nullptr, "hidden", WS_OVERLAPPEDWINDOW, CRect(0, 0, 60, 60)));
    EXPECT_TRUE(plain.OnIdle(0));
    EXPECT_EQ(main.updates, 2);
    EXPECT_EQ(shown->updates, 1);
    EXPECT_EQ(bar.updates, 1);
    EXPECT_EQ(hidden->updates, 0);
    // Frames delete themselves when they go.
    shown->DestroyWindow();
    hidden->DestroyWindow();

    // The main window's end asks the loop to quit.
    AfxPumpWaitingMessages();
    main.DestroyWindow();
    EXPECT_EQ(plain.m_pMainWnd, nullptr);
    EXPECT_FALSE(plain.PumpMessage());
    EXPECT_EQ(plain.m_msgCur.message, WM_QUIT);
}
// Runs the entry probe with a clean environment under a comma locale; its lines and exit code.
std::pair<std::vector<std::string>, DWORD> RunEntryProbe(bool failInit)
{
    const std::string folder = korvo::test::NewTestFolder();
    const std::string output = folder + "/steps.txt";
    std::vector<CString> arguments{CString(output)};
    if (failInit)
        arguments.emplace_back("fail");
    // No QT_NO_GLIB here: the program must set it itself. The font library's own allocations
    // at exit are no business of this test.
    const std::vector<CString> environment{
        CString("QT_QPA_PLATFORM=offscreen"), CString("LC_ALL=cs_CZ.UTF-8"),
        CString("ASAN_OPTIONS=detect_leaks=0"),
        CString(("XDG_RUNTIME_DIR=" + korvo::test::ProcessFolder() + "/runtime").c_str()),
        CString(("HOME=" + folder).c_str())};
    PROCESS_INFORMATION info{};
    const CString program = SystemPath(std::string(KORVO_BIN_DIR) + "/korvo_ui_entry_probe");
    if (!::CreateProcessWithArgs(program, arguments, nullptr, &environment, &info))
        return {{"cannot start"}, 0};
    ::WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hProcess);
    std::vector<std::string> lines;
    std::string text = korvo::test::ReadText(output);
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return {lines, code};
}

TEST(WinAppMainTest, TheEntrySetsUpTheToolkitThenRunsTheApplication)
{
    const auto [lines, code] = RunEntryProbe(false);
    const std::vector<std::string> expected{"init",      "QT_NO_GLIB=1", "dispatcher plain",
                                            "numeric C", "run",          "exit, main window gone"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(code, 21u);
}

TEST(WinAppMainTest, AFailedInitInstanceEndsTheProgramThroughExitInstance)
{
    const auto [lines, code] = RunEntryProbe(true);
    const std::vector<std::string> expected{"init", "QT_NO_GLIB=1", "dispatcher plain", "numeric C",
                                            "exit, main window gone"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(code, 3u);
}
} // namespace winapp_test
