// The face of the push buttons that write values or open pages: a filled or transparent
// rectangle with an optional bitmap, a caption and an optional raised or sunken frame, all
// steered by one face colour word. Every button object draws its face through DrawButtonFace.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CDC;

// Bits of the face colour word.
constexpr DWORD kFaceColorMask = 0x00FFFFFF; // fill colour, transparent colour of the bitmap
constexpr int kFaceHAlignShift = 24;         // 0 left, 1 right, 2 centred
constexpr int kFaceVAlignShift = 26;         // 0 top, 1 bottom, 2 middle (single line only)
constexpr DWORD kFaceSingleLine = 0x10000000;
constexpr DWORD kFaceNoFill = 0x20000000;
constexpr DWORD kFaceTransparentBitmap = 0x40000000;
constexpr DWORD kFaceAlignBitmap = 0x80000000;
// Light grey, right and bottom aligned, single line.
constexpr DWORD kDefaultFaceWord = 0x15C0C0C0;

struct ButtonFace
{
    DWORD word = kDefaultFaceWord;
    COLORREF textColor = 0;
    WORD bitmap = 0; // application table slot; 0 or an empty slot draws none
    WORD font = 0;   // application table slot; no font, no caption
    const char* caption = "";
    BOOL pressed = FALSE;
    BOOL framed = FALSE;
    // While pressed and framed the bitmap rectangle shrinks by a pixel; the value buttons
    // also move it by one pixel down and right, the page switches keep it in place.
    BOOL bitmapFollowsPress = TRUE;
    // Objects bound to variables cover the face while their value is not valid.
    BOOL invalid = FALSE;
};

// Draws the face into `rect` (the screen rectangle already moved by the origin).
void DrawButtonFace(CDC* dc, const RECT& rect, const ButtonFace& face);
