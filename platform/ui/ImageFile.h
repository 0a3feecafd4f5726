// Writing drawn images to PNG files, for tests and screenshots: a bitmap, or whatever a
// device context draws on (the bitmap of a memory context, the whole image of a surface).
#pragma once

#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"

// Paths are in the system's form. FALSE when there is no image or the file cannot be written.
BOOL SaveBitmapToPng(const CBitmap& bitmap, LPCTSTR path);
BOOL SaveDCToPng(const CDC& dc, LPCTSTR path);
