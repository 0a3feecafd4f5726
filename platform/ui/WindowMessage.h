// Messages to windows: sending (a direct call of the window procedure on the window's own
// thread; from another thread the sender waits until the user-interface thread has handled
// it), posting to the queue of the window's thread, dispatching what a message loop took,
// the default window procedure, and registered message numbers.
#pragma once

#include "platform/ui/WinUser.h"

// 0 with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist; 0 also when the
// window is destroyed while another thread waits for the answer. HWND_BROADCAST sends to
// every top-level window and gives 0.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Posts to the window's thread; a null window posts a thread message to the calling thread.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// True while the calling thread handles a message that another thread sent.
BOOL InSendMessage();

// Calls the window procedure of msg's window; WM_TIMER with a timer procedure in lParam calls
// that procedure instead. Thread messages (no window) go nowhere and give 0.
LRESULT DispatchMessage(const MSG* msg);
// Characters come with the keys from the toolkit (WM_CHAR follows WM_KEYDOWN by itself), so
// there is nothing to translate: FALSE.
BOOL TranslateMessage(const MSG* msg);
LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// What a window does with a message it does not handle itself: text messages keep the
// window's text, WM_CLOSE destroys the window, WM_PAINT validates, WM_ERASEBKGND fills with
// the class brush, WM_SETCURSOR asks the parent and then sets the class cursor,
// WM_WINDOWPOSCHANGED sends WM_SIZE and WM_MOVE, WM_SYSCOMMAND minimises, maximises,
// restores and closes, WM_MOUSEWHEEL and WM_CONTEXTMENU go on to the parent, WM_RBUTTONUP
// sends WM_CONTEXTMENU, WM_NCHITTEST gives HTCLIENT.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The same number for the same name (without regard to case) for the life of the process,
// from 0xC000 up; 0 for an empty name.
UINT RegisterWindowMessage(LPCSTR name);

// Where the mouse was and when, for the message last taken from the queue or from input.
DWORD GetMessagePos();
LONG GetMessageTime();
