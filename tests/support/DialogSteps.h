// Driving a modal dialog in a test: steps run one at a time whenever the dialog's loop waits
// for input. A step added with AddUntil that returns false is not done yet (it waits for a
// worker's message, say) and runs again at the next wait; after a step is done the loop is
// woken once, so the next step runs even when the last one made nothing happen. When the steps
// run out the dialog is cancelled (IDCANCEL; without a dialog given, the active window, a
// nested dialog first), and a loop that keeps waiting after that is ended, so that a failing
// test never hangs. Also the dialogs' language library as the current resource module, and a
// dialog written to PNG (kept in KORVO_SCREENSHOT_DIR when that names a folder).
#pragma once

#include "platform/base/DynamicLibrary.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/base/Sync.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Paint.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/res/Resource.h"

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
    explicit DialogSteps(CWnd* dialog = nullptr) : m_dialog(dialog)
    {
        SetMessageLoopBlockHook([this] { RunNext(); });
    }
    ~DialogSteps() { SetMessageLoopBlockHook({}); }
    DialogSteps(const DialogSteps&) = delete;
    DialogSteps& operator=(const DialogSteps&) = delete;

    // A step that is done when it has run.
    void Add(std::function<void()> step) { m_steps.push_back(Step{std::move(step), {}}); }
    // A step that runs again at every wait until it returns true.
    void AddUntil(std::function<bool()> step) { m_steps.push_back(Step{{}, std::move(step)}); }
    bool Done() const { return m_steps.empty(); }
    void SetDialog(CWnd* dialog) { m_dialog = dialog; }

private:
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
    std::deque<Step> m_steps;
    int m_overruns = 0;
    bool m_running = false;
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

// Writes the window to a PNG in the test's folder (and to KORVO_SCREENSHOT_DIR); the path.
inline std::string SaveScreenshot(HWND window, const std::string& name)
{
    const std::string path = NewTestFolder() + "/" + name;
    EXPECT_TRUE(SaveWindowToPng(window, SystemPath(path)));
    if (const char* keep = std::getenv("KORVO_SCREENSHOT_DIR"))
        SaveWindowToPng(window, SystemPath(std::string(keep) + "/" + name));
    return path;
}
} // namespace korvo::test
