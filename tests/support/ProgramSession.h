// A whole program driven by a test: what waits delivered with idle time in between, and the
// main window closed as the user closes it. The program's application is held by the test, which
// may end it at any time; these helpers look at it afresh each round.
#pragma once

#include "platform/base/MessageQueue.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <memory>

namespace korvo::test
{
// Delivers what waits, `rounds` times, each followed by idle time of at most `idleLimit` idle
// calls; stops once the program or its main window is gone.
template <class App> void RunWaiting(const std::unique_ptr<App>& app, int rounds, LONG idleLimit)
{
    for (int i = 0; i < rounds; ++i)
    {
        AfxPumpWaitingMessages();
        if (!app || !app->m_pMainWnd || !::IsWindow(app->m_pMainWnd->m_hWnd))
            return;
        LONG count = 0;
        while (app->OnIdle(count++) && count < idleLimit)
            AfxPumpWaitingMessages();
    }
}

// Closes the main window `frame` as the user does, drops the quit message it leaves, then ends
// the application.
template <class App, class Frame> void CloseProgram(std::unique_ptr<App>& app, Frame* frame)
{
    if (!app)
        return;
    if (frame && ::IsWindow(frame->m_hWnd))
        frame->SendMessage(WM_CLOSE, 0, 0);
    AfxPumpWaitingMessages();
    MSG msg;
    while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {}
    app->ExitInstance();
    app.reset();
}
} // namespace korvo::test
