// Small helpers that dialogs and lists all over the program share: the text of a
// floating-point value shown to the user, a plain-text clipboard copy, and a pump that keeps
// windows alive during long loops on the user-interface thread.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/WinUser.h"

// The value as "%lg" gives it (six significant digits, no trailing zeros), formatted in the
// "C" locale and then given the user's decimal separator when numbers follow the regional
// settings. For display only: files keep the decimal point. A float is widened first, so the
// float nearest to 0.1 still reads 0.1.
void FloatToString(float value, CString& text);
void DoubleToString(double value, CString& text);

// Puts the zero-terminated text on the clipboard as CF_TEXT, owned by `owner`. A null text
// does nothing; an empty one leaves a block of one zero byte. A clipboard that cannot be
// opened keeps what it had.
void CopyTextToClipboard(HWND owner, const char* text);

// Handles every message waiting for the calling thread (input, posted messages, painting,
// due timers) and returns as soon as nothing is left; it never waits. Any handler of the
// thread's windows may run inside it.
void PumpWaitingMessages();
