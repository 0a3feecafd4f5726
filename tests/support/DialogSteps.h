// Driving a modal dialog in a test: steps run one at a time whenever the dialog's loop waits
// for input. A step added with AddUntil that returns false is not done yet (it waits for a
// worker's message, say) and runs again at the next wait; after a step is done the loop is
// woken once, so the next step runs even when the last one made nothing happen. When the steps
// run out the dialog is cancelled (IDCANCEL; without a dialog given, the active window, a
// nested dialog first), and a loop that keeps going after that is ended, so that a failing
// test never hangs. A loop that never waits, because its idle work keeps posting more (run
// mode turns its cycle inside every modal loop), is driven at a short timer's ticks instead:
// from the first tick for a test that says so (RunWhileBusy), otherwise only after the loop
// has gone a few seconds without waiting, so that such a test fails instead of hanging. Also
// the dialogs' language library as the current resource module, and a dialog written to PNG
// (Screenshot.h).
#pragma once

#include "platform/base/Clock.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/base/Sync.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/res/Resource.h"

#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>

namespace korvo::test
{
class DialogSteps
{
public:
    // `dialog` is the window the steps drive (set before DoModal, or by the first step).
    explicit DialogSteps(CWnd* dialog = nullptr) : m_dialog(dialog), m_outer(s_current)
    {
        SetMessageLoopBlockHook([this] {
            m_lastWait = ::GetTickCount();
            RunNext();
        });
        s_current = this;
        m_lastWait = ::GetTickCount();
        m_timer = ::SetTimer(nullptr, 0, kTickMilliseconds, &DialogSteps::OnTick);
    }
    ~DialogSteps()
    {
        if (m_timer)
            ::KillTimer(nullptr, m_timer);
        s_current = m_outer;
        SetMessageLoopBlockHook({});
    }
    DialogSteps(const DialogSteps&) = delete;
    DialogSteps& operator=(const DialogSteps&) = delete;

    // A step that is done when it has run.
    void Add(std::function<void()> step) { m_steps.push_back(Step{std::move(step), {}}); }
    // A step that runs again at every wait until it returns true.
    void AddUntil(std::function<bool()> step) { m_steps.push_back(Step{{}, std::move(step)}); }
    bool Done() const { return m_steps.empty(); }
    void SetDialog(CWnd* dialog) { m_dialog = dialog; }
    // The dialog's loop is known never to wait (run mode is on): the steps run at the ticks.
    void RunWhileBusy() { m_whileBusy = true; }

private:
    static constexpr UINT kTickMilliseconds = 20;
    static constexpr DWORD kBusyMilliseconds = 5000;

    // A tick drives the steps only while a dialog is inside its modal loop: outside one (the
    // test pumping messages after the dialog ended) nothing is cancelled or quit.
    static void OnTick(HWND, UINT, UINT_PTR, DWORD)
    {
        DialogSteps* steps = s_current;
        if (!steps)
            return;
        HWND window = steps->m_dialog ? steps->m_dialog->m_hWnd : ::GetActiveWindow();
        CWnd* dialog = window && ::IsWindow(window) ? CWnd::FromHandlePermanent(window) : nullptr;
        if (!dialog || !(dialog->m_nFlags & WF_MODALLOOP))
        {
            // The time without a wait counts from the loop's start.
            steps->m_lastWait = ::GetTickCount();
            return;
        }
        if (steps->m_whileBusy || ::GetTickCount() - steps->m_lastWait >= kBusyMilliseconds)
            steps->RunNext();
    }

    void RunNext()
    {
        if (m_running)
            return;
        m_running = true;
        if (!m_steps.empty())
        {
            bool done = true;
            if (m_steps.front().until)
            {
                done = m_steps.front().until();
                if (done)
                    m_steps.pop_front();
            }
            else
            {
                auto step = std::move(m_steps.front().once);
                m_steps.pop_front();
                step();
            }
            if (done)
                ::PostThreadMessage(::GetCurrentThreadId(), WM_NULL, 0, 0);
        }
        else if (++m_overruns > (m_dialog ? 3 : 20))
        {
            ::PostQuitMessage(99);
        }
        else if (m_dialog)
        {
            if (::IsWindow(m_dialog->m_hWnd))
                ::SendMessage(m_dialog->m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
        else if (HWND active = ::GetActiveWindow())
        {
            // A dialog that waits for a worker before it ends needs more than one wake.
            ::PostMessage(active, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        }
        m_running = false;
    }

    struct Step
    {
        std::function<void()> once;
        std::function<bool()> until;
    };

    CWnd* m_dialog;
    DialogSteps* m_outer;
    UINT_PTR m_timer = 0;
    DWORD m_lastWait = 0;
    bool m_whileBusy = false;
    std::deque<Step> m_steps;
    int m_overruns = 0;
    bool m_running = false;
    static inline DialogSteps* s_current = nullptr;
};

// The English language library as the current resource module for the scope.
class EnglishResources
{
public:
    EnglishResources()
    {
        m_module = LoadLibrary("KorvoENG.DLL");
        EXPECT_NE(m_module, nullptr);
        m_previous = AfxGetResourceHandle();
        AfxSetResourceHandle(m_module);
    }
    ~EnglishResources()
    {
        AfxSetResourceHandle(m_previous);
        if (m_module)
            FreeLibrary(m_module);
    }
    EnglishResources(const EnglishResources&) = delete;
    EnglishResources& operator=(const EnglishResources&) = delete;

private:
    HMODULE m_module = nullptr;
    HINSTANCE m_previous = nullptr;
};

// A command of a control as its window sends it to the dialog.
inline void SendControlCommand(CWnd& dialog, int id, WORD code)
{
    ::SendMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(id, code),
                  reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
}

inline void Click(CWnd& dialog, int id)
{
    SendControlCommand(dialog, id, BN_CLICKED);
}

// Typing text into an edit field and leaving it.
inline void TypeAndLeave(CWnd& dialog, int id, const char* text)
{
    ::SetWindowText(::GetDlgItem(dialog.m_hWnd, id), text);
    SendControlCommand(dialog, id, EN_KILLFOCUS);
}

inline CString ItemText(CWnd& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
}

inline bool IsItemEnabled(CWnd& dialog, int id)
{
    return ::IsWindowEnabled(::GetDlgItem(dialog.m_hWnd, id)) != FALSE;
}

inline bool IsItemVisible(CWnd& dialog, int id)
{
    return ::IsWindowVisible(::GetDlgItem(dialog.m_hWnd, id)) != FALSE;
}

inline bool IsItemChecked(CWnd& dialog, int id)
{
    return dialog.IsDlgButtonChecked(id) == BST_CHECKED;
}
} // namespace korvo::test
