// CDib: a device-independent bitmap held in memory (header, colour table and pixel rows),
// read from the bytes of a bitmap file or of a packed bitmap (a bitmap resource), checked
// before anything trusts it, and handed to CreateDIBitmap, StretchDIBits or CBitmap.
#pragma once

#include "platform/base/String.h"
#include "platform/ui/Gdi.h"

#include <cstddef>
#include <vector>

class CDib
{
public:
    CDib() = default;

    // The whole file image: the 14-byte file header, the information header, the colour
    // table and the rows at the file header's pixel offset.
    BOOL ReadFileImage(const BYTE* data, std::size_t size);
    // A packed bitmap: the information header, the colour table and the rows right after it.
    BOOL ReadPacked(const BYTE* data, std::size_t size);
    // Reads a bitmap file (the system's path form).
    BOOL ReadFile(const char* path);
    // A bitmap made in memory: header fields from width, height (negative: top-down) and
    // bit count; the colour table and rows are the caller's to fill.
    BOOL Create(LONG width, LONG height, WORD bitCount, const std::vector<RGBQUAD>& colours = {});

    void Clear();
    BOOL IsEmpty() const { return m_info.empty(); }
    // Why the last read failed, for the log.
    const CString& GetError() const { return m_error; }

    // The header with its colour table (or bit-field masks) right after it.
    const BITMAPINFO* GetInfo() const;
    const BITMAPINFOHEADER* GetHeader() const;
    LONG GetWidth() const;
    // Always positive; IsTopDown says the row order.
    LONG GetHeight() const;
    BOOL IsTopDown() const;
    WORD GetBitCount() const;
    // Entries of the colour table (0 for 16, 24 and 32 bits).
    int GetColourCount() const { return m_colourCount; }
    RGBQUAD GetColour(int index) const;
    void SetColour(int index, RGBQUAD colour);

    const BYTE* GetBits() const { return m_bits.data(); }
    BYTE* GetBits() { return m_bits.data(); }
    std::size_t GetBitsSize() const { return m_bits.size(); }
    std::size_t GetRowBytes() const;

private:
    BOOL Fail(const char* why);
    BOOL ReadInfoAndBits(const BYTE* data, std::size_t size, std::size_t bitsOffset, bool fromFile);

    std::vector<DWORD> m_info; // BITMAPINFO storage, DWORD-aligned
    std::vector<BYTE> m_bits;
    int m_colourCount = 0;
    CString m_error;
};
