// The message loops of the user-interface thread, over the toolkit's event dispatcher: the
// pump that delivers everything waiting (for the system's own pumps and for tests), the
// nested modal loop of dialogs and menus, and a hook that tests use to see the loop block.
// The application's loop with idle processing is CWinApp::Run (WinApp.h).
//
// What waits, in the order it is taken: the toolkit's events (input, which is turned into
// WM_* messages and handled at once), messages other threads sent, posted messages, then,
// when the queue has nothing else, one WM_PAINT and otherwise one WM_TIMER.
#pragma once

#include "platform/ui/WinUser.h"

#include <functional>

#include <cstdint>

// Delivers everything that is waiting without blocking and without idle processing;
// WM_QUIT stays in the queue. TRUE when anything was handled. User-interface thread only.
BOOL AfxPumpWaitingMessages();

// The same for a loop that pumps once a pass (refreshing rows, stepping through a period):
// the system's own sources (input, sockets, the toolkit's timers) are looked at once a
// millisecond at most, which costs a system call; the passes in between deliver what the
// process already holds (posted messages and events, paint, due timers).
BOOL AfxPumpWaitingMessagesInLoop();

// Whether the queue holds a posted message or a timer is due (what makes the loop go on
// instead of idling). Toolkit input is not looked at.
BOOL AfxIsMessagePending();

// Runs a nested loop until continueModal returns FALSE (asked after each message and before
// each idle step). When the queue runs empty the owner gets WM_ENTERIDLE (wParam idleReason,
// lParam the modal window) once, then, unless MLF_NOKICKIDLE, the modal window gets
// WM_KICKIDLE (wParam idleReason, lParam the idle count) while it answers nonzero; the loop
// then blocks until input arrives. A message that the application counts as an idle message
// starts this over. MLF_SHOWONIDLE shows the modal window the first time the queue runs
// empty. Returns FALSE when WM_QUIT ended the loop; the quit is posted again so the loop
// outside ends too.
BOOL RunModalMessageLoop(HWND modalWindow, HWND owner, UINT idleReason, DWORD flags,
                         const std::function<BOOL()>& continueModal);

// The program-wide notice of modal loops: every observer hears when a nested modal loop begins
// (entering TRUE) and when it returns (FALSE), with the loop's modal window (nullptr for message
// boxes and menus) and its idle reason (MSGF_DIALOGBOX, MSGF_MESSAGEBOX, MSGF_MENU). A window
// that must not be used while another one is modal (although nothing owns it) watches here. An
// observer added or removed during a notice counts from the next notice on. User-interface
// thread only; the cookie is never 0.
using ModalLoopObserver = std::function<void(HWND modalWindow, UINT idleReason, BOOL entering)>;
std::uintptr_t AddModalLoopObserver(ModalLoopObserver observer);
void RemoveModalLoopObserver(std::uintptr_t cookie);

// For tests: called on the user-interface thread each time a loop is about to block
// waiting for input. An empty function removes it.
void SetMessageLoopBlockHook(std::function<void()> hook);
