// Registered clipboard formats: one number per name (compared without regard to case) from
// 0xC000 on, the same in every program of the installation, because the data-transfer
// formats of the component layer and of the clipboard travel between programs by number.
// The numbers are kept in the file "ClipboardFormats" of the installation folder and handed
// out under its lock in the order names are first registered anywhere.
#pragma once

#include "platform/base/Types.h"

#include <string>

// The number of a registered format (0 for an empty name, or when every number is taken).
UINT RegisterClipboardFormat(LPCSTR name);
// The name of a registered format; 0 for a standard or unknown number.
int GetClipboardFormatName(UINT format, LPSTR name, int maxCount);

inline UINT RegisterClipboardFormatA(LPCSTR name)
{
    return RegisterClipboardFormat(name);
}
inline int GetClipboardFormatNameA(UINT format, LPSTR name, int maxCount)
{
    return GetClipboardFormatName(format, name, maxCount);
}

// The whole name of a registered format number of this program, or empty.
std::string RegisteredClipboardFormatName(UINT format);
