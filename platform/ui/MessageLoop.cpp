// The public loop functions: pumping what waits, the pending test, the nested modal loop
// with its enter-idle notification, and the tests' block hook.
#include "platform/ui/MessageLoop.h"

#include "platform/ui/Paint.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/qt/UiLoop.h"

#include <map>
#include <vector>

using namespace korvo::ui;

namespace
{
// Runs messages on the user-interface thread, either until nothing waits or in a nested loop that
// lasts while the caller's condition holds. Both repeat Pass. The nested loop has an idle phase,
// which notifies the owner and the modal window, and a waiting phase, which blocks when a pass
// finds nothing. Observers, kept in a map under rising cookies, hear the nested loop begin and
// end. The map is built on first use and has no lock, so it must stay on the one thread.
std::map<std::uintptr_t, ModalLoopObserver>& ModalLoopObservers()
{
    static std::map<std::uintptr_t, ModalLoopObserver> observers;
    return observers;
}

void NotifyModalLoop(HWND modalWindow, UINT idleReason, BOOL entering)
{
    // An observer may add or remove observers (its own window closing): only those present
    // when the notice began and still present are called, each from a copy of itself.
    std::vector<std::uintptr_t> cookies;
    for (const auto& [cookie, observer] : ModalLoopObservers())
        cookies.push_back(cookie);
    for (std::uintptr_t cookie : cookies)
    {
        const auto found = ModalLoopObservers().find(cookie);
        if (found == ModalLoopObservers().end())
            continue;
        // Without the copy, an observer that removes itself would destroy the function it is
        // running in.
        const ModalLoopObserver observer = found->second;
        observer(modalWindow, idleReason, entering);
    }
}
} // namespace

std::uintptr_t AddModalLoopObserver(ModalLoopObserver observer)
{
    static std::uintptr_t last = 0;
    if (!observer)
        return 0;
    // Incremented first, so the first cookie is 1 and 0 stays free to mean that nothing was added.
    ModalLoopObservers().emplace(++last, std::move(observer));
    return last;
}

void RemoveModalLoopObserver(std::uintptr_t cookie)
{
    ModalLoopObservers().erase(cookie);
}

namespace
{
BOOL PumpWaiting(bool spaced)
{
    if (!IsUiThread())
        return FALSE;
    bool any = false;
    // Ends at the first pass that handles nothing, so messages posted by the handlers meanwhile
    // are delivered as well.
    while (Pass(false, spaced).handled)
        any = true;
    return any;
}
} // namespace

BOOL AfxPumpWaitingMessages()
{
    return PumpWaiting(false);
}

BOOL AfxPumpWaitingMessagesInLoop()
{
    return PumpWaiting(true);
}

BOOL AfxIsMessagePending()
{
    if (!IsUiThread())
        return FALSE;
    if (PostedMessageWaiting())
        return TRUE;
    DWORD wait = 0;
    // A timer that still has time to run does not count as pending.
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
    // Tested before `noticed` exists, so observers hear nothing of a loop that does not run.
    if (IsSessionEnding())
        return TRUE;
    struct Noticed
    {
        Noticed(HWND window, UINT reason) : window(window), reason(reason)
        {
            NotifyModalLoop(window, reason, TRUE);
        }
        ~Noticed() { NotifyModalLoop(window, reason, FALSE); }
        Noticed(const Noticed&) = delete;
        Noticed& operator=(const Noticed&) = delete;
        HWND window;
        UINT reason;
    } noticed(modalWindow, idleReason);
    // Destruction runs in reverse: the frame goes first, then observers hear the end, and the loop
    // stops being counted last.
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
            // If the modal window answers WM_KICKIDLE with 1, 1, 0 and nothing else arrives, it is
            // asked with counts 0, 1 and 2, while the owner hears WM_ENTERIDLE at count 0 alone.
            // Without a modal window the idle phase ends after one step.
            if (!(flags & kNoIdleMessage) && owner && count == 0)
                ::SendMessage(owner, WM_ENTERIDLE, idleReason, reinterpret_cast<LPARAM>(modalWindow));
            if ((flags & kNoKickIdle) || !modalWindow ||
                !::SendMessage(modalWindow, WM_KICKIDLE, idleReason, count))
                idle = false;
            ++count;
            if (!keepOn())
                return TRUE;
        }
        // Another pass comes before blocking, because the idle handlers may have posted messages.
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
