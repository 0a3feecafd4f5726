// Inside the message loop: the user-interface thread, one pass over everything waiting
// (toolkit events, messages sent from other threads, posted messages, paint, timers),
// blocking until input arrives, the frames of running loops that hear which handled
// messages restart idle processing, and the widgets waiting to be deleted. Only the
// user-interface layer includes this header.
#pragma once

#include "platform/ui/WinUser.h"

#include <chrono>
#include <functional>

class QObject;
class QWidget;

namespace korvo::ui
{
// Set up by AfxWinInit on the thread that created the toolkit's application.
bool IsUiThread();
DWORD UiThreadId();
bool UiIsReady();

// A running loop of ours (the application's Run, a modal loop). A handled message that the
// application counts as an idle message (IsIdleMessage) marks every running frame.
class LoopFrame
{
public:
    LoopFrame();
    ~LoopFrame();
    LoopFrame(const LoopFrame&) = delete;
    LoopFrame& operator=(const LoopFrame&) = delete;
    // True once since the last call when a message that counts was handled.
    bool TakeRestartIdle();

    bool restartIdle = false;
};

struct PassResult
{
    bool handled = false; // anything at all was delivered or dispatched
    bool quit = false;    // WM_QUIT was taken (only when the pass may take it)
    int quitCode = 0;
};

// A running modal loop (RunModalMessageLoop) counts itself while it runs: an ending session
// waits for the last one to return before the main window hears of it.
void EnterModalLoop();
void LeaveModalLoop();

// Delivers the toolkit's waiting events without blocking, then one round of our own work:
// messages sent from other threads, every posted message, then (with an empty queue) one
// WM_PAINT, else one due WM_TIMER. With takeQuit a WM_QUIT that is left alone in the queue
// is taken and reported. A spaced pass looks at the system's sources (input, sockets, the
// toolkit's timers: a system call) only when the last look of any pass is
// kSpacedLookInterval old; otherwise it delivers what the process already holds.
PassResult Pass(bool takeQuit, bool spaced = false);
inline constexpr std::chrono::microseconds kSpacedLookInterval{1000};
// Blocks until the toolkit or the queue has input (or a timer falls due). Tests may hook in.
void Block();

// Asks the user-interface thread to look at its queues soon; any thread.
void RequestService();
// Whether a posted message (or the quit) waits in the user-interface thread's queue.
bool PostedMessageWaiting();
// For tests: called each time a loop is about to block.
void SetBlockHook(std::function<void()> hook);

// A message taken from the queue: the application and the windows may take it
// (PreTranslateMessage), else it is translated and dispatched; then it is noted.
void HandleQueuedMessage(MSG& msg);
// A message made from the toolkit's input for msg.hwnd: the same, sent to the window. True
// when PreTranslateMessage took it (it was not sent).
bool DeliverInputMessage(MSG& msg);
// Makes msg the message being handled (CWinApp::m_msgCur, GetMessagePos).
void SetCurrentMessage(const MSG& msg);

// Told of each message handled on the user-interface thread that came from the queue or
// from input (posted, timer, paint, mouse, keys): idle frames restart when it counts.
void NoteHandledMessage(const MSG& msg);
// The message last noted (GetMessagePos, GetMessageTime, CWinApp::m_msgCur).
const MSG& LastNotedMessage();

// How deep the toolkit's event delivery is nested right now (0 outside every event).
int DeliveryDepth();
// A widget whose window is gone: hidden now, deleted once no event delivery is under way.
void RetireWidget(QWidget* widget);

// ---- The pieces of a pass, each in the unit that owns its state ----

// Messages that other threads sent to windows of this thread: handles all waiting ones.
bool ProcessSentMessages();
// Sent messages whose window is gone (all of them for null) end with 0; their senders go on.
void AbandonSentMessagesFor(HWND hwnd);
// One WM_PAINT for the first visible window (in creation order) with something to update.
bool SendOnePaint();
// One WM_TIMER for the timer that fell due first; false when none is due.
bool FireOneDueTimer();
// Milliseconds until the next timer falls due (0: due now); false without timers.
bool NextTimerDue(DWORD& milliseconds);
void KillWindowTimers(HWND hwnd);
// Whether a timer was set with this procedure (DispatchMessage calls only those).
bool IsTimerProcedure(TIMERPROC procedure);
// The window that has the mouse: SetCursor shows its cursor there.
void SetCursorWindow(HWND hwnd);
// Key and button state from the input the window layer translates.
void UpdateKeyStateFromInput(UINT message, WPARAM wParam, unsigned modifiers, unsigned buttons);
} // namespace korvo::ui
