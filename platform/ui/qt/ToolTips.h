// Inside the window layer: the tool tips of windows that switched them on (CWnd::EnableToolTips).
// Only the user-interface layer includes this header.
#pragma once

#include "platform/ui/WinUser.h"

class QHelpEvent;
class QWidget;

namespace korvo::ui
{
// A tool tip event on a widget of the window: the window's tool under the pointer shows its
// text, or no tip shows where there is none. False when the window has no tool tips of its
// own (the widget may show its own then).
bool ShowWindowToolTip(HWND hwnd, QWidget* widget, const QHelpEvent& event);
} // namespace korvo::ui
