// Images of resources as pixels: bitmap resources (packed device-independent bitmaps, as the
// bitmap file without its 14-byte file header) and icon and cursor resources (the whole icon
// or cursor file, one or more images with a transparency mask; cursors with a hot spot).
// The window and drawing layers turn them into their bitmaps, icons and cursors.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

struct ResourceImage
{
    int width = 0;
    int height = 0;
    // For cursors the point that is the cursor's position; icons have their centre.
    POINT hotSpot{0, 0};
    // 0xAARRGGBB, not premultiplied, top row first.
    std::vector<DWORD> pixels;

    DWORD Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Icon and cursor files say which they are in their header.
constexpr WORD ICON_FILE_ICON = 1;
constexpr WORD ICON_FILE_CURSOR = 2;

// The width, height and bits per pixel of a packed bitmap; false when its header is not one
// this layer reads (a 40-byte or longer header, 1, 4, 8, 24 or 32 bits, uncompressed).
bool ReadPackedDibHeader(const BYTE* data, std::size_t size, LONG& width, LONG& height, WORD& bitCount);
// All pixels of a packed bitmap, opaque.
bool DecodePackedDib(const BYTE* data, std::size_t size, ResourceImage& image, CString* error = nullptr);

// The kind of an icon or cursor file (ICON_FILE_ICON or ICON_FILE_CURSOR), after checking that
// every image in it can be decoded; 0 with the reason otherwise.
WORD CheckIconFile(const BYTE* data, std::size_t size, CString& error);
// One image of an icon or cursor file: the one whose size is nearest to `preferredSize`
// (the larger of two equally near), then the one with more colours.
bool DecodeIconFile(const BYTE* data, std::size_t size, int preferredSize, ResourceImage& image,
                    CString* error = nullptr);

// Resources of a module as images; FALSE with the last error set when missing or damaged.
BOOL LoadBitmapImage(HINSTANCE module, const char* name, ResourceImage& image);
BOOL LoadIconImage(HINSTANCE module, const char* name, ResourceImage& image, int preferredSize = 32);
BOOL LoadCursorImage(HINSTANCE module, const char* name, ResourceImage& image, int preferredSize = 32);
