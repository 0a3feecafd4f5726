// Steps that a test runs inside a modal dialog's loop: each time the loop is about to wait for
// input, the next step runs. A step that returns false is not done yet (it waits for a worker's
// message, say) and runs again at the next wait. After a step is done the loop is woken once,
// so the next step runs even when the last one made nothing happen. When the steps run out,
// the active window is cancelled (a nested dialog first), so a failing test never hangs.
#pragma once

#include "platform/base/MessageQueue.h"
#include "platform/base/Sync.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <deque>
#include <functional>

namespace korvo::test
{
class DialogSteps
{
public:
    DialogSteps()
    {
        SetMessageLoopBlockHook([this] { RunNext(); });
    }
    ~DialogSteps() { SetMessageLoopBlockHook({}); }
    DialogSteps(const DialogSteps&) = delete;
    DialogSteps& operator=(const DialogSteps&) = delete;

    // A step that is done when it has run.
    void Add(std::function<void()> step)
    {
        m_steps.push_back([step = std::move(step)] {
            step();
            return true;
        });
    }
    // A step that runs again at every wait until it returns true.
    void AddUntil(std::function<bool()> step) { m_steps.push_back(std::move(step)); }
    bool Done() const { return m_steps.empty(); }

private:
    void RunNext()
    {
        if (m_running)
            return;
        m_running = true;
        if (!m_steps.empty())
        {
            if (m_steps.front()())
            {
                m_steps.pop_front();
                ::PostThreadMessage(::GetCurrentThreadId(), WM_NULL, 0, 0);
            }
        }
        else if (++m_overruns > 20)
        {
            ::PostQuitMessage(99);
        }
        else if (HWND active = ::GetActiveWindow())
        {
            ::PostMessage(active, WM_COMMAND, MAKEWPARAM(2 /* IDCANCEL */, 0), 0);
        }
        m_running = false;
    }

    std::deque<std::function<bool()>> m_steps;
    int m_overruns = 0;
    bool m_running = false;
};
} // namespace korvo::test
