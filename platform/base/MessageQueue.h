// Per-thread message queues: a thread gets one with its first PeekMessage, GetMessage,
// GetQueueStatus or MsgWaitForMultipleObjects call; from then on other threads can post to
// it, and the thread can wait on its queue and on handles together. The user-interface
// layer makes the main thread's queue part of its event loop through the wake hook below.
#pragma once

#include "platform/base/Messages.h"
#include "platform/base/Sync.h"
#include "platform/base/Types.h"

#include <functional>

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Milliseconds of the system's steady clock when the message was posted.
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

constexpr DWORD QS_KEY = 0x0001;
constexpr DWORD QS_MOUSEMOVE = 0x0002;
constexpr DWORD QS_MOUSEBUTTON = 0x0004;
constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_TIMER = 0x0010;
constexpr DWORD QS_PAINT = 0x0020;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_HOTKEY = 0x0080;
constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY;
constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
constexpr DWORD QS_ALLINPUT = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE;

// PeekMessage with this flag alone runs the calls waiting for the thread and takes no posted
// message (it returns FALSE).
constexpr UINT PM_QS_SENDMESSAGE = QS_SENDMESSAGE << 16;

constexpr DWORD MWMO_WAITALL = 0x0001;
constexpr DWORD MWMO_ALERTABLE = 0x0002;
constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;

// How many posted messages a queue holds before posts fail with ERROR_NOT_ENOUGH_QUOTA.
constexpr DWORD MESSAGE_QUEUE_LIMIT = 10000;

// Posts a thread message (hwnd NULL). Fails with ERROR_INVALID_THREAD_ID when the thread
// does not exist or has no queue yet, and with ERROR_NOT_ENOUGH_QUOTA when its queue is full.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

// Runs `call` on the thread's own stack the next time that thread peeks at or waits for its
// queue (PeekMessage, GetMessage, and so every message loop, modal ones included), before any
// posted message, whatever the filters; calls run in the order they were posted. Waiting calls
// count as QS_SENDMESSAGE input. Fails as PostThreadMessage does (ERROR_INVALID_PARAMETER for
// an empty call); the queue's limit does not apply.
BOOL PostThreadCall(DWORD threadId, std::function<void()> call);

// Runs the calls waiting for the thread (PostThreadCall), then takes the oldest posted
// message of the calling thread that passes the filters: hwnd NULL
// takes every message, (HWND)-1 only thread messages, another window only its own; a range
// of 0, 0 takes every number. WM_QUIT of PostQuitMessage comes once no other posted message
// passes the filters. Removes it with PM_REMOVE.
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for such a message and removes it, running thread calls as they come: 0 for WM_QUIT, -1
// (ERROR_INVALID_PARAMETER) without a message buffer, else nonzero.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Asks the calling thread's message loop to end: GetMessage returns 0 with the code in
// wParam once the messages posted before are taken.
void PostQuitMessage(int exitCode);

// The high word: kinds of message in the queue now; the low word: kinds that arrived since
// the thread last looked (GetQueueStatus, PeekMessage, GetMessage), which this call resets.
DWORD GetQueueStatus(UINT flags);

// Waits on the handles (any or all) and on the calling thread's queue: WAIT_OBJECT_0 + count
// when input of the wake mask arrived since the thread last looked at its queue (with
// MWMO_INPUTAVAILABLE: when such input is in the queue at all). With all handles asked for,
// the wait ends when they are signalled and input is there together. At most
// MAXIMUM_WAIT_OBJECTS - 1 handles; none is fine.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags);

// For the user-interface layer. The hook is called each time a message or a quit request
// enters the calling thread's queue (created if needed): on the posting thread, after the
// message is in the queue, outside every lock of this layer. The layer installs one on the
// main thread that wakes Qt's event loop, which then takes the messages with PeekMessage;
// so PostThreadMessage to the main thread and PostQueueMessage for a main-thread window
// reach the UI loop. An empty function removes the hook.
void SetMessageQueueWakeHook(std::function<void()> hook);
// For the user-interface layer. The hook is called at the start of every PeekMessage of
// the thread that installed it (its queue is created if needed), with PeekMessage's remove
// flags, outside every lock of this layer, before the queue is looked at: the layer installs
// one on the main thread that lets the toolkit deliver the input it holds, so that a loop of
// PeekMessage, TranslateMessage and DispatchMessage keeps the windows responsive as it does
// where input arrives through the queue. An empty function removes the hook.
void SetMessageQueuePeekHook(std::function<void(UINT removeFlags)> hook);
// Posts a message for a window to the queue of the thread that owns it (what PostMessage
// uses once it has found the window's thread); hwnd NULL makes it a thread message. Fails as
// PostThreadMessage does.
BOOL PostQueueMessage(DWORD threadId, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
