// Decoding bitmap, icon and cursor resources into pixels. Every size and offset is checked
// against the data before a pixel is read: the bytes come from files.
#include "platform/ui/res/ResourceImage.h"

#include "platform/base/LastError.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/res/ResourceFormat.h"

#include <cstdlib>

namespace
{
constexpr std::size_t kInfoHeader = 40;
// Larger images are refused: no resource of the system comes near them, and the limit keeps
// a damaged header from asking for gigabytes.
constexpr LONG kLargestSide = 16384;
// The limit on each side alone would still allow 16384 * 16384 pixels. This one allows 4096 *
// 4096, or 64 MB at four bytes a pixel.
constexpr std::size_t kMostPixels = 16u * 1024 * 1024;
constexpr std::size_t kIconDirectory = 6;
constexpr std::size_t kIconDirectoryEntry = 16;

struct DibHeader
{
    std::size_t headerSize = 0;
    LONG width = 0;
    LONG height = 0; // as stored: negative for top-down rows
    WORD bitCount = 0;
    DWORD compression = 0;
    DWORD coloursUsed = 0;
};

DWORD ReadU32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

WORD ReadU16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

// Returns false in every case, so that a caller can set the reason and leave in one statement.
// Callers that want no reason pass null.
bool Fail(CString* error, const char* why)
{
    if (error)
        *error = why;
    return false;
}

// Accepts only headers that the row reader can handle, and leaves checking the colour table and
// pixels to it. The fields read here end at byte 36, inside the 40 bytes tested first.
bool ReadHeader(const BYTE* data, std::size_t size, DibHeader& header, CString* error)
{
    if (!data || size < kInfoHeader)
        return Fail(error, "the bitmap header is cut off");
    header.headerSize = ReadU32(data);
    // A longer header is accepted and its further fields are ignored. The colour table is looked
    // for after headerSize bytes, not after 40.
    if (header.headerSize < kInfoHeader || header.headerSize > size)
        return Fail(error, "the bitmap header has a size this layer does not read");
    header.width = static_cast<LONG>(ReadU32(data + 4));
    header.height = static_cast<LONG>(ReadU32(data + 8));
    const WORD planes = ReadU16(data + 12);
    header.bitCount = ReadU16(data + 14);
    header.compression = ReadU32(data + 16);
    header.coloursUsed = ReadU32(data + 32);
    if (planes != 1)
        return Fail(error, "the bitmap has more than one plane");
    if (header.bitCount != 1 && header.bitCount != 4 && header.bitCount != 8 && header.bitCount != 24 &&
        header.bitCount != 32)
        return Fail(error, "the bitmap's bits per pixel are not 1, 4, 8, 24 or 32");
    if (header.compression != 0)
        return Fail(error, "the bitmap is compressed");
    // The upper height limit is doubled because an icon image counts its mask rows in the height;
    // DecodePackedDib applies the single limit itself. The lower limit also makes it possible to
    // negate the height without overflow.
    if (header.width <= 0 || header.width > kLargestSide || header.height == 0 ||
        header.height < -kLargestSide || header.height > 2 * kLargestSide)
        return Fail(error, "the bitmap's size is out of range");
    return true;
}

// Rows are padded to whole groups of 32 bits. Three pixels of 24 bits take 72 bits, (72 + 31) / 32
// = 3 groups, so 12 bytes.
std::size_t RowBytes(LONG width, WORD bitCount)
{
    return ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
}

// Reads `rows` rows of colour pixels (bottom-up unless topDown) starting at `bits`.
bool ReadColourRows(const BYTE* data, std::size_t size, const DibHeader& header, LONG rows, bool topDown,
                    ResourceImage& image, std::size_t& bitsEnd, CString* error)
{
    // Expects a header that ReadHeader accepted and a positive row count. The count is passed
    // separately because icon images use only half of the stored height. After a failure the image
    // may be partly filled, so callers must not use it.
    const std::size_t width = static_cast<std::size_t>(header.width);
    if (width * static_cast<std::size_t>(rows) > kMostPixels)
        return Fail(error, "the bitmap has too many pixels");
    std::size_t colours = 0;
    if (header.bitCount <= 8)
    {
        // A count of 0 stands for the full table: 16 colours at 4 bits. A table may be shorter
        // than that but not longer.
        colours = header.coloursUsed != 0 ? header.coloursUsed : (std::size_t{1} << header.bitCount);
        if (colours > (std::size_t{1} << header.bitCount))
            return Fail(error, "the bitmap's colour table is too long");
    }
    const std::size_t paletteOffset = header.headerSize;
    // ReadHeader has made sure that headerSize is at most size, so the subtraction cannot wrap.
    // This test in turn does the same for the pixel test below.
    if (colours * 4 > size - paletteOffset)
        return Fail(error, "the bitmap's colour table is cut off");
    const std::size_t bitsOffset = paletteOffset + colours * 4;
    const std::size_t stride = RowBytes(header.width, header.bitCount);
    if (stride * static_cast<std::size_t>(rows) > size - bitsOffset)
        return Fail(error, "the bitmap's pixels are cut off");
    const BYTE* palette = data + paletteOffset;
    const BYTE* bits = data + bitsOffset;
    image.width = header.width;
    image.height = rows;
    image.pixels.assign(width * static_cast<std::size_t>(rows), 0);
    for (LONG row = 0; row < rows; ++row)
    {
        const BYTE* line = bits + stride * static_cast<std::size_t>(row);
        // Bottom-up data starts with the lowest row: of 32 rows, stored row 0 goes to y = 31.
        const LONG y = topDown ? row : rows - 1 - row;
        for (std::size_t x = 0; x < width; ++x)
        {
            DWORD pixel = 0;
            if (header.bitCount <= 8)
            {
                // Pixels are packed from the high bits down. At 4 bits, x = 2 starts at bit 8, so
                // it is in byte 1 with shift 4; x = 3 starts at bit 12, in the same byte with
                // shift 0. At 8 bits the shift is always 0.
                const std::size_t bit = x * header.bitCount;
                const unsigned shift = 8 - header.bitCount - static_cast<unsigned>(bit % 8);
                const unsigned index = (line[bit / 8] >> shift) & ((1u << header.bitCount) - 1);
                // With a short table the bits can hold an index that has no entry: 5 colours at 4
                // bits still allow index 7.
                if (index >= colours)
                    return Fail(error, "a pixel refers past the colour table");
                // Entries are stored blue, green, red and a fourth byte, which is not used. The
                // pixel is made opaque instead.
                const BYTE* entry = palette + index * 4;
                pixel = 0xFF000000u | (static_cast<DWORD>(entry[2]) << 16) |
                        (static_cast<DWORD>(entry[1]) << 8) | entry[0];
            }
            else if (header.bitCount == 24)
            {
                const BYTE* p = line + x * 3;
                pixel =
                    0xFF000000u | (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[1]) << 8) | p[0];
            }
            else
            {
                // The fourth byte is kept as alpha here, and the callers decide on it:
                // DecodePackedDib overwrites it, DecodeIconImage looks at whether it is used.
                const BYTE* p = line + x * 4;
                pixel = (static_cast<DWORD>(p[3]) << 24) | (static_cast<DWORD>(p[2]) << 16) |
                        (static_cast<DWORD>(p[1]) << 8) | p[0];
            }
            image.pixels[static_cast<std::size_t>(y) * width + x] = pixel;
        }
    }
    // For an icon image this is where the mask begins.
    bitsEnd = bitsOffset + stride * static_cast<std::size_t>(rows);
    return true;
}

// One directory entry. The width, height and bit count are what the directory claims and serve
// only to choose an image; the decoded image has the sizes of its own header.
struct IconEntry
{
    int width = 0;
    int height = 0;
    WORD bitCount = 0;
    WORD hotX = 0;
    WORD hotY = 0;
    DWORD size = 0;
    DWORD offset = 0;
};

// Appends to entries, so callers pass an empty list. After success there is at least one entry,
// and each one's data lies inside the file.
bool ReadIconDirectory(const BYTE* data, std::size_t size, WORD& kind, std::vector<IconEntry>& entries,
                       CString* error)
{
    if (!data || size < kIconDirectory || ReadU16(data) != 0)
        return Fail(error, "not an icon or cursor file");
    kind = ReadU16(data + 2);
    const WORD count = ReadU16(data + 4);
    if (kind != ICON_FILE_ICON && kind != ICON_FILE_CURSOR)
        return Fail(error, "not an icon or cursor file");
    if (count == 0)
        return Fail(error, "the icon or cursor file holds no image");
    // Two images need 6 + 2 * 16 = 38 bytes. This has to hold before the loop reads any entry.
    if (kIconDirectory + count * kIconDirectoryEntry > size)
        return Fail(error, "the icon or cursor directory is cut off");
    for (WORD i = 0; i < count; ++i)
    {
        const BYTE* p = data + kIconDirectory + i * kIconDirectoryEntry;
        IconEntry entry;
        // One byte cannot hold 256, so 0 stands for it.
        entry.width = p[0] == 0 ? 256 : p[0];
        entry.height = p[1] == 0 ? 256 : p[1];
        entry.hotX = ReadU16(p + 4);
        entry.hotY = ReadU16(p + 6);
        // The same two bytes hold the hot spot's y in a cursor and the bits per pixel in an icon.
        // Cursors get 0, so colour depth never decides between their images.
        entry.bitCount = kind == ICON_FILE_ICON ? ReadU16(p + 6) : 0;
        entry.size = ReadU32(p + 8);
        entry.offset = ReadU32(p + 12);
        if (entry.offset > size || entry.size > size - entry.offset)
            return Fail(error, "an icon or cursor image lies outside the file");
        entries.push_back(entry);
    }
    return true;
}

// One image: a colour bitmap of twice the height, its lower half (as stored) the mask.
bool DecodeIconImage(const BYTE* data, std::size_t size, ResourceImage& image, CString* error)
{
    // Without this test the signature would be taken for a huge header size and refused with a
    // misleading reason.
    if (size >= 8 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
        return Fail(error, "PNG images in icon files are not read");
    DibHeader header;
    if (!ReadHeader(data, size, header, error))
        return false;
    // The stored height covers the colour rows and as many mask rows, so it must be even. A 32 by
    // 32 icon stores 64, which gives 32 rows below.
    if (header.height <= 0 || header.height % 2 != 0 || header.height / 2 > 256 || header.width > 256)
        return Fail(error, "the icon image's size is out of range");
    const LONG rows = header.height / 2;
    std::size_t bitsEnd = 0;
    if (!ReadColourRows(data, size, header, rows, false, image, bitsEnd, error))
        return false;
    const std::size_t maskStride = RowBytes(header.width, 1);
    // The mask has one bit per pixel, with padded rows of its own: 48 pixels take 8 bytes a row.
    // It must be present even when the alpha values make it unneeded.
    if (maskStride * static_cast<std::size_t>(rows) > size - bitsEnd)
        return Fail(error, "the icon image's mask is cut off");
    const BYTE* mask = data + bitsEnd;
    bool hasAlpha = false;
    if (header.bitCount == 32)
    {
        // One pixel with non-zero alpha is enough for the stored alpha to count. If every alpha is
        // 0 the field was left unused, and taking it at its word would make the whole icon
        // invisible.
        for (DWORD pixel : image.pixels)
            hasAlpha = hasAlpha || (pixel >> 24) != 0;
    }
    for (LONG row = 0; row < rows; ++row)
    {
        const BYTE* line = mask + maskStride * static_cast<std::size_t>(row);
        const LONG y = rows - 1 - row;
        for (LONG x = 0; x < header.width; ++x)
        {
            DWORD& pixel = image.pixels[static_cast<std::size_t>(y) * header.width + x];
            if (hasAlpha)
                continue;
            // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1. A set bit means
            // transparent.
            const bool transparent = (line[x / 8] >> (7 - x % 8)) & 1;
            // Setting the alpha matters for 32-bit images whose alpha was all 0. Pixels of the
            // other depths are opaque already.
            pixel = transparent ? 0 : (pixel | 0xFF000000u);
        }
    }
    return true;
}

// RT_BITMAP data goes to DecodePackedDib and other types to DecodeIconFile. The decoders' reasons
// are not collected, so any decoding failure becomes ERROR_INVALID_DATA; after a failed lookup the
// last error is left as it stands.
BOOL LoadImageResource(HINSTANCE module, const char* name, const char* type, int preferredSize,
                       ResourceImage& image)
{
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!FindResourceData(module, name, type, data, size))
        return FALSE;
    const bool ok = type == RT_BITMAP ? DecodePackedDib(data, size, image)
                                      : DecodeIconFile(data, size, preferredSize, image);
    if (!ok)
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    return TRUE;
}
} // namespace

// True means only that the header is acceptable; the colour table and pixels may still be cut off.
// On failure the outputs are left unchanged.
bool ReadPackedDibHeader(const BYTE* data, std::size_t size, LONG& width, LONG& height, WORD& bitCount)
{
    DibHeader header;
    if (!ReadHeader(data, size, header, nullptr))
        return false;
    width = header.width;
    // The sign tells only the row order, so callers get the plain number of rows.
    height = std::abs(header.height);
    bitCount = header.bitCount;
    return true;
}

bool DecodePackedDib(const BYTE* data, std::size_t size, ResourceImage& image, CString* error)
{
    DibHeader header;
    if (!ReadHeader(data, size, header, error))
        return false;
    if (header.height > kLargestSide)
        return Fail(error, "the bitmap's size is out of range");
    const bool topDown = header.height < 0;
    std::size_t bitsEnd = 0;
    // Decoding into a local image keeps the caller's image unchanged on failure.
    ResourceImage result;
    if (!ReadColourRows(data, size, header, topDown ? -header.height : header.height, topDown, result,
                        bitsEnd, error))
        return false;
    // Matters for 32-bit bitmaps, whose fourth byte may be anything. The other depths have full
    // alpha from the row reader.
    for (DWORD& pixel : result.pixels)
        pixel |= 0xFF000000u;
    image = std::move(result);
    return true;
}

// Decodes each image completely and throws the pixels away, so one bad image refuses the whole
// file, even if DecodeIconFile would never choose it.
WORD CheckIconFile(const BYTE* data, std::size_t size, CString& error)
{
    WORD kind = 0;
    std::vector<IconEntry> entries;
    if (!ReadIconDirectory(data, size, kind, entries, &error))
        return 0;
    for (const IconEntry& entry : entries)
    {
        ResourceImage image;
        // The decoder gets only the bytes of this entry, so it cannot run on into a neighbouring
        // image.
        if (!DecodeIconImage(data + entry.offset, entry.size, image, &error))
            return 0;
        // Compared with the decoded size rather than the directory's. Positions count from 0, so
        // an image 32 wide allows 0 to 31.
        if (kind == ICON_FILE_CURSOR && (entry.hotX >= image.width || entry.hotY >= image.height))
        {
            error = "the cursor's hot spot lies outside its image";
            return 0;
        }
    }
    return kind;
}

bool DecodeIconFile(const BYTE* data, std::size_t size, int preferredSize, ResourceImage& image,
                    CString* error)
{
    WORD kind = 0;
    std::vector<IconEntry> entries;
    if (!ReadIconDirectory(data, size, kind, entries, error))
        return false;
    const IconEntry* best = nullptr;
    // An image's size is its longer side as given by the directory.
    auto distance = [&](const IconEntry& e) { return std::abs(std::max(e.width, e.height) - preferredSize); };
    for (const IconEntry& entry : entries)
    {
        // For a preferred 32, images of 16 and 48 are both 16 away, and 48 wins as the larger.
        // Bits per pixel count only between images of the same width and height. In any other tie
        // the earlier entry stays.
        if (!best || distance(entry) < distance(*best) ||
            (distance(entry) == distance(*best) &&
             (std::max(entry.width, entry.height) > std::max(best->width, best->height) ||
              (entry.width == best->width && entry.height == best->height &&
               entry.bitCount > best->bitCount))))
            best = &entry;
    }
    ResourceImage result;
    // The list is never empty after ReadIconDirectory succeeds, so best is set here. If the chosen
    // image is damaged the call fails; no other image is tried.
    if (!DecodeIconImage(data + best->offset, best->size, result, error))
        return false;
    if (kind == ICON_FILE_CURSOR)
    {
        if (best->hotX >= result.width || best->hotY >= result.height)
            return Fail(error, "the cursor's hot spot lies outside its image");
        result.hotSpot = POINT{best->hotX, best->hotY};
    }
    else
    {
        result.hotSpot = POINT{result.width / 2, result.height / 2};
    }
    image = std::move(result);
    return true;
}

BOOL LoadBitmapImage(HINSTANCE module, const char* name, ResourceImage& image)
{
    // The size of 0 is only a filler, since the bitmap path does not use it.
    return LoadImageResource(module, name, RT_BITMAP, 0, image);
}

BOOL LoadIconImage(HINSTANCE module, const char* name, ResourceImage& image, int preferredSize)
{
    return LoadImageResource(module, name, RT_ICON, preferredSize, image);
}

BOOL LoadCursorImage(HINSTANCE module, const char* name, ResourceImage& image, int preferredSize)
{
    return LoadImageResource(module, name, RT_CURSOR, preferredSize, image);
}
