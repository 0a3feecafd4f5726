// Inside the dialogs: the toolkit's own dialogs (message box, file, colour, font and folder
// dialogs) shown modal to a window of ours in a loop of ours, so that the owner is disabled
// and hears WM_ENTERIDLE as with any modal dialog. Only the user-interface layer includes
// this header.
#pragma once

#include "platform/ui/WinUser.h"

#include <functional>

class QFileDialog;
class QWidget;
struct FileDialogRequest;

namespace korvo::ui
{
// The owner of a box or common dialog: the window given, else the active one, else the main
// window; always a top-level window (null when there is none).
HWND ModalOwner(HWND owner);
// The widget that shows a window, or null.
QWidget* WidgetOfWindow(HWND hwnd);
// Shows the dialog and runs the loop until `finished` says so; the owner is disabled
// meanwhile and enabled and activated again after.
void RunToolkitDialog(QWidget* dialog, HWND owner, UINT idleReason, const std::function<bool()>& finished);
// The toolkit's file dialog set up for a request (title, mode, filters, folder and name, and
// columns that show their whole texts).
void PrepareToolkitFileDialog(QFileDialog& dialog, const FileDialogRequest& request);
// Whether windows are drawn off the screen (the tests' platform): a toolkit dialog that no
// hook answers is then not shown, it is cancelled.
bool OffscreenPlatform();
} // namespace korvo::ui
