// The clipboard: formats by number (the standard ones, and registered names from 0xC000 on),
// opening it for a window, emptying it and setting data as global memory blocks, reading
// them back, and asking what is there.
//
// The data goes through the toolkit's clipboard, so other programs see it: CF_TEXT as UTF-8
// text (CF_UNICODETEXT and CF_OEMTEXT are offered from the same text), a registered format
// under the MIME type application/x-qt-windows-mime;value="<name>". Registered numbers are
// the same for the same name in every program of the installation (platform/base).
#pragma once

#include "platform/base/ClipboardFormats.h"
#include "platform/ui/WinUser.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_SYLK = 4;
constexpr UINT CF_DIF = 5;
constexpr UINT CF_TIFF = 6;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;

// One window (or none) of the process holds the clipboard open at a time.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// The opener becomes the owner; what is set afterwards replaces the clipboard at closing.
BOOL EmptyClipboard();
// The block belongs to the clipboard from now on (it frees it); the result is the block, or
// null when the clipboard is not open and emptied by this opener.
HANDLE SetClipboardData(UINT format, HANDLE data);
// A block the clipboard keeps until it changes: do not free it. Null when the format is not
// there or the clipboard is not open.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
// The formats there, one after the other (0 starts; 0 ends). The clipboard must be open.
UINT EnumClipboardFormats(UINT format);
int CountClipboardFormats();
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
