// Inside the user-interface layer: what frames, views and bars share: their window classes,
// the icon of a resource id, drawing straight onto a window's backing image, the parts of
// resource strings, and the mouse activation of MDI children and views. Only the
// user-interface layer includes this header.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/WinUser.h"

#include <QImage>

class QWidget;

namespace korvo::ui
{
// Part `index` of a text whose parts are separated by `separator` (empty past the end).
CString SubString(const CString& text, int index, char separator = '\n');

// Window classes: frames (button-face background, arrow cursor, double clicks), views and MDI
// clients (window background / application workspace colour). Registered on first use.
LPCSTR FrameWindowClass();
LPCSTR ViewWindowClass();

// The icon resource `id` of the module that holds it (16 x 16 when small), or a null image.
QImage ResourceIconImage(UINT id, bool small);
// The frame's icon on the desktop.
void SetWindowIconFromResource(HWND hwnd, UINT id);
// A top-level window's icons (from LoadIcon; a handle that is no loaded icon shows nothing) on
// the desktop.
void ShowWindowIcons(QWidget* widget, HICON big, HICON small);

// The backing image of a window's client area (made when missing; null for an empty window).
QImage* ClientImage(HWND hwnd);
// The image changed inside rect (client coordinates): the window shows it.
void ClientImageChanged(HWND hwnd, const QRect& rect);

// A mouse button pressed anywhere in an MDI child activates it, and a view pressed in a
// frame becomes the frame's active view, before the window hears the press. Installed once.
void InstallMouseActivation();
} // namespace korvo::ui
