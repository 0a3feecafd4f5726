// Files dropped on a window: a window that accepts them (DragAcceptFiles, WS_EX_ACCEPTFILES)
// gets WM_DROPFILES with a drop handle, asks it for the files' paths (Windows form) and frees
// it. The handle is a block of the layer's own: the paths one after the other, each ended by a
// zero byte, and a zero byte after the last.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/WinUser.h"

#include <vector>

using HDROP = HANDLE;

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files. Otherwise the path's length in bytes (without the
// zero); with a buffer, as much of it as fits, always ended by a zero.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
void DragFinish(HDROP drop);
// A drop handle for the paths (the one the window layer makes for a drop, and tests).
HDROP MakeDropHandle(const std::vector<CString>& paths);
