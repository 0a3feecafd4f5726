// Drives modal loops in tests: steps run one at a time whenever a loop is about to wait for
// input (the dialog is open and idle), or whenever the test pokes them (a loop that never
// waits, because its idle work posts more work, is driven from that work). When the steps run
// out, the loop's window is cancelled (WM_COMMAND IDCANCEL to the active window), and a loop
// that still does not end is quit, so that a failing test never hangs.
#pragma once

#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <deque>
#include <functional>

namespace korvo::test
{
class ModalSteps
{
public:
    ModalSteps()
    {
        SetMessageLoopBlockHook([this] { Poke(); });
    }
    ~ModalSteps() { SetMessageLoopBlockHook({}); }

    // Runs the next step (not while one runs).
    void Poke()
    {
        if (m_running)
            return;
        m_running = true;
        if (!m_steps.empty())
        {
            auto step = std::move(m_steps.front());
            m_steps.pop_front();
            step();
        }
        else if (++m_overruns > 3)
        {
            ::PostQuitMessage(99);
        }
        else if (HWND active = ::GetActiveWindow())
        {
            ::SendMessage(active, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        m_running = false;
    }
    ModalSteps(const ModalSteps&) = delete;
    ModalSteps& operator=(const ModalSteps&) = delete;

    void Add(std::function<void()> step) { m_steps.push_back(std::move(step)); }
    bool Done() const { return m_steps.empty(); }

private:
    std::deque<std::function<void()>> m_steps;
    int m_overruns = 0;
    bool m_running = false;
};
} // namespace korvo::test
