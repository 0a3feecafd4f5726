// Reading and checking device-independent bitmaps from file images and packed bitmaps.
#include "platform/ui/Dib.h"

#include "platform/base/File.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// Turns a bitmap file image, a packed bitmap or a plain size into one normal form: a 40-byte
// header with its masks or colour table in one buffer, and the pixel rows in another. ReadFile
// loads the bytes and passes them to ReadFileImage, which takes off the file header; ReadPacked
// skips that step, and both end in ReadInfoAndBits, where the checks and the copying happen.
// Create builds the same form directly. A failure goes through Fail, which leaves the object empty
// except for its error text, so the getters test for an empty header buffer.
constexpr ULONGLONG kMaxFileSize = 512ull << 20;

// Zero is refused as well, so later code can shift by the bit count and size rows from it.
bool ValidBitCount(WORD bpp)
{
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

DWORD Le32(const BYTE* p)
{
    // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would
    // overflow a signed int. The bytes 00 F8 00 00 give 0x0000F800 on any host byte order and at
    // any alignment.
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}
} // namespace

BOOL CDib::Fail(const char* why)
{
    // Clear also empties the error text, so the reason must be stored after it.
    Clear();
    m_error = why;
    return FALSE;
}

void CDib::Clear()
{
    m_info.clear();
    m_bits.clear();
    m_colourCount = 0;
    m_error.Empty();
}

BOOL CDib::ReadFileImage(const BYTE* data, std::size_t size)
{
    BITMAPFILEHEADER file{};
    if (!ReadBitmapFileHeader(data, size, &file))
        return Fail("the file is shorter than a bitmap file header");
    if (file.bfType != kBitmapFileType)
        return Fail("the file is not a bitmap file (no \"BM\" signature)");
    // The largest size_t stands for "no offset given"; the rows are then taken from right after
    // the colour table.
    std::size_t bitsOffset = std::numeric_limits<std::size_t>::max();
    if (file.bfOffBits != 0)
    {
        // An offset below the file header's size would wrap around in the unsigned subtraction
        // that follows.
        if (file.bfOffBits < kBitmapFileHeaderSize || file.bfOffBits > size)
            return Fail("the pixel offset lies outside the file");
        // The file counts the offset from its first byte, but ReadInfoAndBits sees the data
        // without the file header. With a 14-byte file header, 1078 becomes 1064, which is 40
        // bytes of header plus 256 entries of 4.
        bitsOffset = file.bfOffBits - kBitmapFileHeaderSize;
    }
    return ReadInfoAndBits(data + kBitmapFileHeaderSize, size - kBitmapFileHeaderSize, bitsOffset, true);
}

BOOL CDib::ReadPacked(const BYTE* data, std::size_t size)
{
    return ReadInfoAndBits(data, size, std::numeric_limits<std::size_t>::max(), false);
}

BOOL CDib::ReadInfoAndBits(const BYTE* data, std::size_t size, std::size_t bitsOffset, bool fromFile)
{
    (void)fromFile;
    // The old bitmap goes before the new data is read, so `data` must not point into this object's
    // own rows.
    Clear();
    BITMAPINFOHEADER header{};
    if (!data || !ReadBitmapInfoHeader(data, size, &header))
        return Fail("the bitmap header is missing, too short or of an unknown size");
    const bool core = header.biSize == kBitmapCoreHeaderSize;
    // The smallest LONG has no positive counterpart; refusing it here lets GetHeight negate the
    // height without overflow.
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == std::numeric_limits<LONG>::min())
        return Fail("the bitmap has no width or height");
    if (header.biPlanes != 1)
        return Fail("the bitmap does not have one plane");
    if (!ValidBitCount(header.biBitCount))
        return Fail("the bit count is not 1, 4, 8, 16, 24 or 32");
    if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4)
        return Fail("run-length compressed bitmaps are not supported");
    const bool bitfields = header.biCompression == BI_BITFIELDS;
    if (header.biCompression != BI_RGB &&
        !(bitfields && (header.biBitCount == 16 || header.biBitCount == 32)))
        return Fail("the compression is not one this reader knows");
    const long long absHeight =
        header.biHeight < 0 ? -static_cast<long long>(header.biHeight) : header.biHeight;
    // The product is computed in 64 bits. 8192 x 8192 is exactly the limit and passes; at 32 bits
    // a pixel that makes 256 MB of rows, which still fits the DWORD in biSizeImage.
    if (header.biWidth > 65535 || absHeight > 65535 || header.biWidth * absHeight > (64LL << 20))
        return Fail("the bitmap is too large");

    // Colour table: for 1, 4 and 8 bits the used count (0: all); higher bit counts may
    // carry an optional table that is skipped.
    std::size_t tableEntries = header.biClrUsed;
    if (header.biBitCount <= 8)
    {
        const DWORD full = 1u << header.biBitCount;
        // A 4-bit image may hold up to 16 entries: a used count of 20 fails, and 0 means all 16.
        if (header.biClrUsed > full)
            return Fail("the colour table is larger than the bit count allows");
        if (tableEntries == 0)
            tableEntries = full;
    }
    else if (tableEntries > 256)
        return Fail("the colour table is too large");
    // The old core header is followed by 3-byte entries, the others by 4-byte ones.
    const std::size_t entrySize = core ? 3 : 4;
    std::size_t position = header.biSize;
    DWORD masks[3] = {0, 0, 0};
    if (bitfields)
    {
        // The masks follow a 40-byte header; longer headers hold them at the same place.
        if (size < kBitmapInfoHeaderSize + 12)
            return Fail("the bit-field masks are missing");
        for (int i = 0; i < 3; ++i)
            masks[i] = Le32(data + kBitmapInfoHeaderSize + 4 * i);
        // Only the 40-byte header has the masks outside itself, so only there do they push the
        // colour table back by 12 bytes. In longer headers biSize already covers them.
        if (header.biSize == kBitmapInfoHeaderSize)
            position += 12;
    }
    const std::size_t tableBytes = tableEntries * entrySize;
    // Comparing with what is left of the data, after position is known to be within it, keeps the
    // unsigned arithmetic from wrapping.
    if (position > size || tableBytes > size - position)
        return Fail("the colour table runs past the end of the data");
    const BYTE* table = data + position;
    if (bitsOffset == std::numeric_limits<std::size_t>::max())
        bitsOffset = position + tableBytes;
    const std::size_t stride = DibRowBytes(header.biWidth, header.biBitCount);
    const std::size_t bitsSize = stride * static_cast<std::size_t>(absHeight);
    if (bitsOffset > size || bitsSize > size - bitsOffset)
        return Fail("the pixel rows are shorter than the bitmap's size");

    // The normal form: a 40-byte header, masks or colour table, then the rows.
    const int colourCount = header.biBitCount <= 8 ? static_cast<int>(tableEntries) : 0;
    // At least one slot is reserved even without a table, because BITMAPINFO itself declares one
    // colour entry.
    const std::size_t slots = bitfields ? 3 : static_cast<std::size_t>(std::max(colourCount, 1));
    m_info.assign((kBitmapInfoHeaderSize + slots * sizeof(RGBQUAD)) / sizeof(DWORD), 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(m_info.data());
    info->bmiHeader = header;
    // The copied header may have come from a longer or shorter form; the size must say 40 so that
    // the masks or colours are looked for where they are stored here.
    info->bmiHeader.biSize = static_cast<DWORD>(kBitmapInfoHeaderSize);
    info->bmiHeader.biClrUsed = static_cast<DWORD>(colourCount);
    info->bmiHeader.biSizeImage = static_cast<DWORD>(bitsSize);
    RGBQUAD* colours = &info->bmiColors[0];
    if (bitfields)
        std::memcpy(colours, masks, sizeof(masks));
    for (int i = 0; i < colourCount; ++i)
    {
        const BYTE* e = table + static_cast<std::size_t>(i) * entrySize;
        // Entries are stored blue, green, red; a fourth byte in the source is dropped and the
        // reserved field is set to 0.
        colours[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
    m_colourCount = colourCount;
    m_bits.assign(data + bitsOffset, data + bitsOffset + bitsSize);
    return TRUE;
}

BOOL CDib::ReadFile(const char* path)
{
    Clear();
    CFile file;
    CFileException error;
    if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &error))
        return Fail("the bitmap file cannot be opened");
    const ULONGLONG length = file.GetLength();
    // This check comes before the buffer is allocated, and it keeps the length within the UINT
    // that Read takes.
    if (length > kMaxFileSize)
        return Fail("the bitmap file is too large");
    std::vector<BYTE> bytes(static_cast<std::size_t>(length));
    // A short read counts as a failure. An empty file skips the read and goes on with size 0.
    if (length > 0 && file.Read(bytes.data(), static_cast<UINT>(length)) != length)
        return Fail("the bitmap file cannot be read");
    return ReadFileImage(bytes.data(), bytes.size());
}

BOOL CDib::Create(LONG width, LONG height, WORD bitCount, const std::vector<RGBQUAD>& colours)
{
    Clear();
    if (width <= 0 || height == 0 || !ValidBitCount(bitCount))
        return Fail("the bitmap size or bit count is not valid");
    const long long absHeight = height < 0 ? -static_cast<long long>(height) : height;
    if (width > 65535 || absHeight > 65535 || width * absHeight > (64LL << 20))
        return Fail("the bitmap is too large");
    const int colourCount = bitCount <= 8 ? (1 << bitCount) : 0;
    // Fewer colours than the table holds are accepted; any colours at all are refused above 8
    // bits, where the table is empty.
    if (static_cast<int>(colours.size()) > colourCount)
        return Fail("the colour table is larger than the bit count allows");
    const std::size_t slots = static_cast<std::size_t>(std::max(colourCount, 1));
    // The buffer is counted in DWORDs: for 4 bits, 40 + 16 * 4 = 104 bytes make 26. Zero filling
    // leaves the entries that `colours` does not cover black.
    m_info.assign((kBitmapInfoHeaderSize + slots * sizeof(RGBQUAD)) / sizeof(DWORD), 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(m_info.data());
    info->bmiHeader.biSize = static_cast<DWORD>(kBitmapInfoHeaderSize);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = bitCount;
    info->bmiHeader.biCompression = BI_RGB;
    info->bmiHeader.biClrUsed = static_cast<DWORD>(colourCount);
    const std::size_t bitsSize = DibRowBytes(width, bitCount) * static_cast<std::size_t>(absHeight);
    info->bmiHeader.biSizeImage = static_cast<DWORD>(bitsSize);
    RGBQUAD* table = &info->bmiColors[0];
    for (std::size_t i = 0; i < colours.size(); ++i)
        table[i] = colours[i];
    m_colourCount = colourCount;
    m_bits.assign(bitsSize, 0);
    return TRUE;
}

const BITMAPINFO* CDib::GetInfo() const
{
    // The pointer leads into m_info, so it holds only until the next read, Create or Clear.
    return m_info.empty() ? nullptr : reinterpret_cast<const BITMAPINFO*>(m_info.data());
}

const BITMAPINFOHEADER* CDib::GetHeader() const
{
    const BITMAPINFO* info = GetInfo();
    return info ? &info->bmiHeader : nullptr;
}

LONG CDib::GetWidth() const
{
    return GetHeader() ? GetHeader()->biWidth : 0;
}

LONG CDib::GetHeight() const
{
    if (!GetHeader())
        return 0;
    const LONG h = GetHeader()->biHeight;
    return h < 0 ? -h : h;
}

BOOL CDib::IsTopDown() const
{
    return GetHeader() && GetHeader()->biHeight < 0;
}

WORD CDib::GetBitCount() const
{
    return GetHeader() ? GetHeader()->biBitCount : 0;
}

RGBQUAD CDib::GetColour(int index) const
{
    // The count is 0 for bit-field bitmaps, so their masks, stored in the same place, are never
    // handed out as colours.
    if (index < 0 || index >= m_colourCount)
        return RGBQUAD{0, 0, 0, 0};
    return (&GetInfo()->bmiColors[0])[index];
}

void CDib::SetColour(int index, RGBQUAD colour)
{
    // An index outside the table is ignored, which also protects bit-field masks from being
    // overwritten.
    if (index < 0 || index >= m_colourCount)
        return;
    auto* info = reinterpret_cast<BITMAPINFO*>(m_info.data());
    (&info->bmiColors[0])[index] = colour;
}

std::size_t CDib::GetRowBytes() const
{
    // This is the same calculation that sized m_bits, so stored row n starts at n times this
    // value.
    return GetHeader() ? DibRowBytes(GetHeader()->biWidth, GetHeader()->biBitCount) : 0;
}
