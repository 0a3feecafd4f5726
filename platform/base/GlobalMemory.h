// Movable global memory blocks: the handles that the clipboard, printer settings and
// device-independent bitmaps travel in.
#pragma once

#include "platform/base/Types.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
HGLOBAL GlobalReAlloc(HGLOBAL handle, std::size_t bytes, UINT flags);
HGLOBAL GlobalFree(HGLOBAL handle); // returns null on success
void* GlobalLock(HGLOBAL handle);
BOOL GlobalUnlock(HGLOBAL handle);
std::size_t GlobalSize(HGLOBAL handle);
UINT GlobalFlags(HGLOBAL handle);
