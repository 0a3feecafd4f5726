// The public loop functions: pumping what waits, the pending test, the nested modal loop
// with its enter-idle notification, and the tests' block hook.
#include "platform/ui/MessageLoop.h"

#include "platform/ui/Paint.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/UiLoop.h"

using namespace korvo::ui;

BOOL AfxPumpWaitingMessages()
{
    if (!IsUiThread())
        return FALSE;
    bool any = false;
    while (Pass(false).handled)
        any = true;
    return any;
}

BOOL AfxIsMessagePending()
{
    if (!IsUiThread())
        return FALSE;
    if (PostedMessageWaiting())
        return TRUE;
    DWORD wait = 0;
    return NextTimerDue(wait) && wait == 0;
}

BOOL RunModalMessageLoop(HWND modalWindow, HWND owner, UINT idleReason, DWORD flags,
                         const std::function<BOOL()>& continueModal)
{
    if (!IsUiThread())
        return TRUE;
    constexpr DWORD kNoIdleMessage = 0x0001;
    constexpr DWORD kNoKickIdle = 0x0002;
    constexpr DWORD kShowOnIdle = 0x0004;
    // An ending session ends every modal loop, and one started afterwards waits for nothing.
    struct Counted
    {
        Counted() { EnterModalLoop(); }
        ~Counted() { LeaveModalLoop(); }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
    } counted;
    auto keepOn = [&continueModal] { return !IsSessionEnding() && continueModal(); };
    if (IsSessionEnding())
        return TRUE;
    LoopFrame frame;
    bool idle = true;
    bool showOnIdle = (flags & kShowOnIdle) != 0;
    LONG count = 0;
    auto endQuit = [](int code) {
        // The loop outside must see the quit too.
        ::PostQuitMessage(code);
        return FALSE;
    };
    for (;;)
    {
        while (idle)
        {
            const PassResult pass = Pass(true);
            if (pass.quit)
                return endQuit(pass.quitCode);
            if (frame.TakeRestartIdle())
                count = 0;
            if (!keepOn())
                return TRUE;
            if (pass.handled)
                continue;
            if (showOnIdle && modalWindow && ::IsWindow(modalWindow))
            {
                ::ShowWindow(modalWindow, SW_SHOWNORMAL);
                ::UpdateWindow(modalWindow);
                showOnIdle = false;
            }
            if (!(flags & kNoIdleMessage) && owner && count == 0)
                ::SendMessage(owner, WM_ENTERIDLE, idleReason, reinterpret_cast<LPARAM>(modalWindow));
            if ((flags & kNoKickIdle) || !modalWindow ||
                !::SendMessage(modalWindow, WM_KICKIDLE, idleReason, count))
                idle = false;
            ++count;
            if (!keepOn())
                return TRUE;
        }
        const PassResult pass = Pass(true);
        if (pass.quit)
            return endQuit(pass.quitCode);
        if (!pass.handled)
            Block();
        if (frame.TakeRestartIdle())
        {
            idle = true;
            count = 0;
        }
        if (!keepOn())
            return TRUE;
    }
}

void SetMessageLoopBlockHook(std::function<void()> hook)
{
    SetBlockHook(std::move(hook));
}
