// Window classes: registered names (without regard to case, within the process) with the
// procedure, styles, cursor, background brush and icon that windows of the class start with.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/WinUser.h"

// The atom of the new class; 0 with ERROR_CLASS_ALREADY_EXISTS when the name is taken, or
// ERROR_INVALID_PARAMETER without a name or procedure.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS windowClass);
// The class name of a window; the length copied.
int GetClassName(HWND hwnd, LPSTR buffer, int maxCount);

// A class with these attributes and the default window procedure, named after them; the
// same attributes give the same name.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                           HICON icon = nullptr);
// The class that CWnd uses when none is named: double clicks, the arrow cursor, no brush.
constexpr const char* kDefaultWindowClassName = "KorvoWnd";
