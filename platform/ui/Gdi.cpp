// System colours, stock objects, the handle-level object functions and the little-endian
// bitmap file records.
#include "platform/ui/Gdi.h"

#include "platform/ui/qt/DeviceContext.h"
#include "platform/ui/qt/GdiData.h"

#include <algorithm>
#include <cstring>

using namespace korvo::ui;

// Answers queries about colours, object handles and bitmap headers. Handle queries look up a
// registered record, and its type tag decides which structure is copied out or reported. The
// bitmap functions move each field by explicit byte offset, so the file layout depends on neither
// struct padding nor the host's byte order. Reading folds the short core header into the long
// form, and writing produces the 40-byte form alone.
DWORD GetSysColor(int index)
{
    // The classic grey scheme.
    static const COLORREF kColours[] = {
        RGB(192, 192, 192), // COLOR_SCROLLBAR
        RGB(0, 128, 128),   // COLOR_BACKGROUND
        RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
        RGB(128, 128, 128), // COLOR_INACTIVECAPTION
        RGB(192, 192, 192), // COLOR_MENU
        RGB(255, 255, 255), // COLOR_WINDOW
        RGB(0, 0, 0),       // COLOR_WINDOWFRAME
        RGB(0, 0, 0),       // COLOR_MENUTEXT
        RGB(0, 0, 0),       // COLOR_WINDOWTEXT
        RGB(255, 255, 255), // COLOR_CAPTIONTEXT
        RGB(192, 192, 192), // COLOR_ACTIVEBORDER
        RGB(192, 192, 192), // COLOR_INACTIVEBORDER
        RGB(128, 128, 128), // COLOR_APPWORKSPACE
        RGB(0, 0, 128),     // COLOR_HIGHLIGHT
        RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
        RGB(192, 192, 192), // COLOR_BTNFACE
        RGB(128, 128, 128), // COLOR_BTNSHADOW
        RGB(128, 128, 128), // COLOR_GRAYTEXT
        RGB(0, 0, 0),       // COLOR_BTNTEXT
        RGB(192, 192, 192), // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
        RGB(0, 0, 0),       // COLOR_3DDKSHADOW
        RGB(192, 192, 192), // COLOR_3DLIGHT
        RGB(0, 0, 0),       // COLOR_INFOTEXT
        RGB(255, 255, 225), // COLOR_INFOBK
        0,                  // 25: none
        RGB(0, 0, 255),     // COLOR_HOTLIGHT
        RGB(16, 132, 208),  // COLOR_GRADIENTACTIVECAPTION
        RGB(181, 181, 181), // COLOR_GRADIENTINACTIVECAPTION
        RGB(0, 0, 128),     // COLOR_MENUHILIGHT
        RGB(192, 192, 192), // COLOR_MENUBAR
    };
    // The index is the row's position, so rows must stay in the numeric order of the COLOR_
    // constants; the empty row 25 keeps COLOR_HOTLIGHT at 26. An index out of range yields 0,
    // which a caller cannot tell from black.
    if (index < 0 || index >= static_cast<int>(std::size(kColours)))
        return 0;
    return kColours[index];
}

HBRUSH GetSysColorBrush(int index)
{
    return SysColorBrushHandle(index);
}

HGDIOBJ GetStockObject(int index)
{
    auto data = FindStockObject(index);
    return data ? data->handle : nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    return object && UnregisterGdiObject(object) ? TRUE : FALSE;
}

namespace
{
// Copies raw bytes, so T must be trivially copyable. A null buffer is a size query, answered
// before size is looked at. A short buffer receives a truncated record: a WORD with size 1 copies
// and returns 1.
template <class T> int CopyRecord(const T& record, int size, LPVOID buffer)
{
    if (!buffer)
        return static_cast<int>(sizeof(T));
    if (size <= 0)
        return 0;
    const int n = std::min(size, static_cast<int>(sizeof(T)));
    std::memcpy(buffer, &record, static_cast<std::size_t>(n));
    return n;
}

WORD Le16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}
DWORD Le32(const BYTE* p)
{
    // Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would
    // be shifted into the sign bit.
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
void Put16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, DWORD v)
{
    // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}
} // namespace

int GetObject(HGDIOBJ object, int size, LPVOID buffer)
{
    auto data = FindGdiObject(object);
    if (!data)
        return 0;
    // The casts below are unchecked and rely on the type tag matching the record's real class.
    switch (data->type)
    {
    case OBJ_PEN:
        return CopyRecord(static_cast<PenData&>(*data).logPen, size, buffer);
    case OBJ_BRUSH:
        return CopyRecord(static_cast<BrushData&>(*data).logBrush, size, buffer);
    case OBJ_FONT:
        return CopyRecord(static_cast<FontData&>(*data).logFont, size, buffer);
    case OBJ_BITMAP: {
        const auto& bitmap = static_cast<BitmapData&>(*data);
        const int bpp = bitmap.mono ? 1 : 32;
        // Zeroed first, so bmBits stays null and callers get dimensions but no pixel pointer.
        BITMAP bm{};
        bm.bmWidth = bitmap.image.width();
        bm.bmHeight = bitmap.image.height();
        // Rows here round up to 16 bits, unlike the 32 bits of DibRowBytes: a mono bitmap 16 wide
        // gives (16 + 15) / 16 * 2 = 2 bytes, where DibRowBytes gives 4.
        bm.bmWidthBytes = ((bm.bmWidth * bpp + 15) / 16) * 2;
        bm.bmPlanes = 1;
        bm.bmBitsPixel = static_cast<WORD>(bpp);
        return CopyRecord(bm, size, buffer);
    }
    case OBJ_PAL:
        // A palette reports just its entry count, as a WORD, not the entries.
        return CopyRecord(static_cast<WORD>(static_cast<PaletteData&>(*data).entries.size()), size, buffer);
    default:
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ object)
{
    if (auto data = FindGdiObject(object))
        return static_cast<DWORD>(data->type);
    // Device contexts are found through a separate lookup, tried once the handle proves not to be
    // a GDI object.
    if (auto dc = FindDeviceContext(static_cast<HDC>(object)))
        return dc->IsMemory() ? OBJ_MEMDC : OBJ_DC;
    return 0;
}

BOOL ReadBitmapFileHeader(const BYTE* data, std::size_t size, BITMAPFILEHEADER* header)
{
    if (!data || !header || size < kBitmapFileHeaderSize)
        return FALSE;
    header->bfType = Le16(data);
    header->bfSize = Le32(data + 2);
    header->bfReserved1 = Le16(data + 6);
    header->bfReserved2 = Le16(data + 8);
    header->bfOffBits = Le32(data + 10);
    return TRUE;
}

// The bound on out is not enforced by the language; the caller must supply that many writable
// bytes.
void WriteBitmapFileHeader(const BITMAPFILEHEADER& header, BYTE out[kBitmapFileHeaderSize])
{
    Put16(out, header.bfType);
    Put32(out + 2, header.bfSize);
    Put16(out + 6, header.bfReserved1);
    Put16(out + 8, header.bfReserved2);
    Put32(out + 10, header.bfOffBits);
}

BOOL ReadBitmapInfoHeader(const BYTE* data, std::size_t size, BITMAPINFOHEADER* header)
{
    // Four bytes suffice to read the length field, which then decides how much more is required.
    // On failure the header is left untouched.
    if (!data || !header || size < 4)
        return FALSE;
    const DWORD headerSize = Le32(data);
    if (headerSize == kBitmapCoreHeaderSize)
    {
        if (size < kBitmapCoreHeaderSize)
            return FALSE;
        *header = {};
        header->biSize = static_cast<DWORD>(kBitmapCoreHeaderSize);
        // Core dimensions are unsigned 16-bit values, so they never come out negative.
        header->biWidth = Le16(data + 4);
        header->biHeight = Le16(data + 6);
        header->biPlanes = Le16(data + 8);
        header->biBitCount = Le16(data + 10);
        header->biCompression = BI_RGB;
        return TRUE;
    }
    // 40 bytes, or one of the longer headers (64, 108, 124) that begin with the same fields.
    if (headerSize < kBitmapInfoHeaderSize || headerSize > 1024 || size < kBitmapInfoHeaderSize)
        return FALSE;
    // Keeps the stated length, such as 124, although just the first 40 bytes are read and checked
    // against size.
    header->biSize = headerSize;
    header->biWidth = static_cast<LONG>(Le32(data + 4));
    // The signed cast preserves a negative height, which marks a top-down bitmap: F6 FF FF FF
    // becomes -10.
    header->biHeight = static_cast<LONG>(Le32(data + 8));
    header->biPlanes = Le16(data + 12);
    header->biBitCount = Le16(data + 14);
    header->biCompression = Le32(data + 16);
    header->biSizeImage = Le32(data + 20);
    header->biXPelsPerMeter = static_cast<LONG>(Le32(data + 24));
    header->biYPelsPerMeter = static_cast<LONG>(Le32(data + 28));
    header->biClrUsed = Le32(data + 32);
    header->biClrImportant = Le32(data + 36);
    return TRUE;
}

void WriteBitmapInfoHeader(const BITMAPINFOHEADER& header, BYTE out[kBitmapInfoHeaderSize])
{
    // Writes 40 whatever header.biSize holds, because no fields beyond the basic ones follow.
    Put32(out, static_cast<DWORD>(kBitmapInfoHeaderSize));
    Put32(out + 4, static_cast<DWORD>(header.biWidth));
    Put32(out + 8, static_cast<DWORD>(header.biHeight));
    Put16(out + 12, header.biPlanes);
    Put16(out + 14, header.biBitCount);
    Put32(out + 16, header.biCompression);
    Put32(out + 20, header.biSizeImage);
    Put32(out + 24, static_cast<DWORD>(header.biXPelsPerMeter));
    Put32(out + 28, static_cast<DWORD>(header.biYPelsPerMeter));
    Put32(out + 32, header.biClrUsed);
    Put32(out + 36, header.biClrImportant);
}

std::size_t DibRowBytes(LONG width, WORD bitCount)
{
    if (width <= 0)
        return 0;
    // Pads each row to 32 bits: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
    // bytes. Widening before the multiplication keeps it out of LONG arithmetic.
    return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}
