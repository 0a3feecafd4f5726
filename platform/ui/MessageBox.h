// Message boxes: MessageBox and AfxMessageBox with the button sets, icons and default
// buttons of the original platform and its IDOK/IDCANCEL/IDYES/... results, shown over the
// toolkit's message box in a modal loop of ours (the owner is disabled meanwhile and hears
// WM_ENTERIDLE, so idle work keeps turning), MessageBeep, and a hook that answers boxes
// instead of showing them (tests; no test ever waits on a box). The layer installs its
// message box as the reporter of CException::ReportError when it loads.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/WinUser.h"

#include <functional>

// Buttons.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
// Icons.
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;
// The default button.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_DEFMASK = 0x00000F00;
// Modality and placement (the box is always modal to its owner here).
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_HELP = 0x00004000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// What a box would show, for the hook.
struct MessageBoxRequest
{
    HWND owner = nullptr;
    CString text;
    CString caption;
    UINT type = MB_OK;
    UINT helpId = 0;
};
// Answers a box with the id of the button the user would press. An empty function removes it.
using MessageBoxHook = std::function<int(const MessageBoxRequest& request)>;
void SetMessageBoxHook(MessageBoxHook hook);

// Shows a box owned by `owner` (null: the active window, else none); caption null is "Error".
// Returns the id of the button pressed; Escape and the close box give IDCANCEL where the box
// has Cancel (IDOK for a box with OK alone). Without a hook on the offscreen platform the box
// is not shown: its text goes to standard error and the default button is the answer.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// A box owned by the main window with the application's name as caption.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
// The same with string promptId of the current resource module.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
// The system's sound for a kind of message (MB_OK, MB_ICONEXCLAMATION, 0xFFFFFFFF for the
// simple beep): the desktop's sound event of that kind (Sound.h); harmless where there is no
// sound. With a hook the hook hears it instead.
BOOL MessageBeep(UINT type);
// Hears every MessageBeep (tests record the sounds); returns the hook it replaces, so that an
// installer can put that back. An empty function removes it.
using MessageBeepHook = std::function<void(UINT type)>;
MessageBeepHook SetMessageBeepHook(MessageBeepHook hook);

// The button ids of a box's button set, in order, and the default one: for tests and hooks.
int MessageBoxDefaultResult(UINT type);
