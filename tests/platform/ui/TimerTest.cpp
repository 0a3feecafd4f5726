// Timers on the injectable clock: WM_TIMER when the clock reaches start + interval and then
// on the same cadence, one message however many intervals passed, after the messages that
// wait in the queue, none after KillTimer or the window's end, thread timers with a
// procedure, and a blocked loop woken by a clock that another thread moves.
#include "platform/ui/Timer.h"

#include "platform/base/Clock.h"
#include "platform/base/LastError.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace timer_test
{
constexpr UINT kNote = WM_APP + 1;

struct Event
{
    std::string what;
    UINT_PTR id;
    DWORD tick;
    bool operator==(const Event& other) const
    {
        return what == other.what && id == other.id && tick == other.tick;
    }
};

std::ostream& operator<<(std::ostream& out, const Event& event)
{
    return out << event.what << " " << event.id << " @" << event.tick;
}

class CTimerWnd : public CWnd
{
public:
    std::vector<Event>* events = nullptr;
    // Posted from the handler of this timer id, to show what comes first after it.
    UINT_PTR postFromTimer = 0;

protected:
    void OnTimer(UINT_PTR id)
    {
        events->push_back({"timer", id, ::GetTickCount()});
        if (id == postFromTimer)
            PostMessage(kNote, 99);
    }
    LRESULT OnNote(WPARAM wParam, LPARAM)
    {
        events->push_back({"note", wParam, ::GetTickCount()});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTimerWnd, CWnd)
ON_WM_TIMER()
ON_MESSAGE(kNote, OnNote)
END_MESSAGE_MAP()

class TimerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetClock(&clock);
        ASSERT_TRUE(window.CreateEx(0, nullptr, "timers", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        window.events = &events;
        AfxPumpWaitingMessages();
    }
    void TearDown() override
    {
        SetMessageLoopBlockHook(nullptr);
        window.DestroyWindow();
        SetClock(nullptr);
    }
    // Moves the clock and lets the loop deliver what is due.
    void Advance(ULONGLONG ms)
    {
        clock.Advance(ms);
        AfxPumpWaitingMessages();
    }

    ManualClock clock{0, 1000};
    CTimerWnd window;
    std::vector<Event> events;
};

TEST_F(TimerTest, FallsDueAtStartPlusIntervalAndKeepsItsCadence)
{
    ASSERT_EQ(window.SetTimer(1, 100, nullptr), 1u);
    Advance(99);
    EXPECT_TRUE(events.empty());
    Advance(1);
    EXPECT_EQ(events, (std::vector<Event>{{"timer", 1, 1100}}));
    // Three and a half intervals later: one message, and the cadence of the start is kept.
    Advance(350);
    EXPECT_EQ(events.size(), 2u);
    Advance(49);
    EXPECT_EQ(events.size(), 2u);
    Advance(1);
    EXPECT_EQ(events, (std::vector<Event>{{"timer", 1, 1100}, {"timer", 1, 1450}, {"timer", 1, 1500}}));

    // Setting it again starts it anew with the new interval.
    window.SetTimer(1, 30, nullptr);
    Advance(29);
    EXPECT_EQ(events.size(), 3u);
    Advance(1);
    EXPECT_EQ(events.back(), (Event{"timer", 1, 1530}));
}

TEST_F(TimerTest, KillTimerAndTheWindowsEndStopIt)
{
    window.SetTimer(1, 50, nullptr);
    window.SetTimer(2, 50, nullptr);
    // Both are due but not yet delivered when one is killed: it sends nothing.
    clock.Advance(60);
    EXPECT_TRUE(window.KillTimer(1));
    AfxPumpWaitingMessages();
    EXPECT_EQ(events, (std::vector<Event>{{"timer", 2, 1060}}));
    EXPECT_FALSE(window.KillTimer(1));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_TIMER_NOT_FOUND));
    Advance(1000);
    EXPECT_EQ(events.size(), 2u);

    const HWND gone = window.m_hWnd;
    window.DestroyWindow();
    Advance(1000);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(::SetTimer(gone, 1, 10, nullptr), 0u);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(TimerTest, TimerMessagesWaitUntilTheQueueHasNothingElse)
{
    // Two timers due at once, a message posted before they fire, and one posted by the first
    // timer's handler: posted messages always come first.
    window.SetTimer(1, 100, nullptr);
    window.SetTimer(2, 100, nullptr);
    window.postFromTimer = 1;
    clock.Advance(100);
    window.PostMessage(kNote, 7);
    AfxPumpWaitingMessages();
    const std::vector<Event> expected{
        {"note", 7, 1100}, {"timer", 1, 1100}, {"note", 99, 1100}, {"timer", 2, 1100}};
    EXPECT_EQ(events, expected);
}

TEST_F(TimerTest, IntervalsBelowTheMinimumAreRaisedAndTheTickMayWrap)
{
    clock.Set(0, 0xFFFFFFF0u);
    window.SetTimer(5, 0, nullptr);
    Advance(9);
    EXPECT_TRUE(events.empty());
    // Due across the wrap of the tick count.
    Advance(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].tick, 0xFFFFFFFAu);
    Advance(10);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].tick, 4u);
}

std::vector<UINT_PTR>* g_threadTicks = nullptr;

void ThreadTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD)
{
    EXPECT_EQ(hwnd, nullptr);
    EXPECT_EQ(message, WM_TIMER);
    g_threadTicks->push_back(id);
}

TEST_F(TimerTest, ThreadTimersCallTheirProcedure)
{
    std::vector<UINT_PTR> ticks;
    g_threadTicks = &ticks;
    const UINT_PTR id = ::SetTimer(nullptr, 0, 20, ThreadTimerProc);
    ASSERT_NE(id, 0u);
    // Setting it again by its id keeps the id; an unknown id gets a new one.
    EXPECT_EQ(::SetTimer(nullptr, id, 20, ThreadTimerProc), id);
    const UINT_PTR other = ::SetTimer(nullptr, 12345, 1000, ThreadTimerProc);
    EXPECT_NE(other, 12345u);
    Advance(20);
    EXPECT_EQ(ticks, (std::vector<UINT_PTR>{id}));
    EXPECT_TRUE(::KillTimer(nullptr, id));
    EXPECT_TRUE(::KillTimer(nullptr, other));

    // A posted WM_TIMER with a procedure no timer has is not called.
    MSG forged{nullptr, WM_TIMER, 1, reinterpret_cast<LPARAM>(&ThreadTimerProc), 0, {0, 0}};
    ::DispatchMessage(&forged);
    EXPECT_EQ(ticks.size(), 1u);
    g_threadTicks = nullptr;
}

TEST_F(TimerTest, AClockMovedByAnotherThreadWakesABlockedLoop)
{
    class CQuitOnTimer : public CWinApp
    {
    public:
        CQuitOnTimer() : CWinApp("TimerApp") {}
    } app;
    window.SetTimer(3, 500, nullptr);
    std::thread mover;
    SetMessageLoopBlockHook([&] {
        // The loop waits: nothing is due until the other thread moves the clock.
        if (!mover.joinable())
            mover = std::thread([&] { clock.Advance(500); });
        else if (!events.empty())
            ::PostQuitMessage(0);
    });
    app.Run();
    mover.join();
    EXPECT_EQ(events, (std::vector<Event>{{"timer", 3, 1500}}));
}
} // namespace timer_test
