// DEVMODE and DEVNAMES blocks in our own layout, written and read field by field.
#include "platform/ui/PrinterSettings.h"

#include "platform/base/GlobalMemory.h"

#include <cstring>
#include <vector>

namespace korvo::ui
{
namespace
{
// Turns a PrinterSetup into the bytes of a DEVMODE or DEVNAMES block in global memory and back.
// The create and write functions first encode into a byte vector and touch global memory only when
// that succeeded. The read functions lock the block, check that it has this layout, and change the
// caller's setup only when the whole block is good. Encoder and reader use the same fixed offsets,
// so a change to one has to be made in the other.
struct Paper
{
    short id;
    short width;
    short length;
};

// Portrait sizes in tenths of a millimetre, the unit DEVMODE uses: A4 is 2100 by 2970, that is 210
// by 297 mm.
const Paper kPapers[] = {
    {DMPAPER_LETTER, 2159, 2794},    {DMPAPER_TABLOID, 2794, 4318}, {DMPAPER_LEGAL, 2159, 3556},
    {DMPAPER_EXECUTIVE, 1841, 2667}, {DMPAPER_A3, 2970, 4200},      {DMPAPER_A4, 2100, 2970},
    {DMPAPER_A5, 1480, 2100},        {DMPAPER_B4, 2500, 3530},      {DMPAPER_B5, 1820, 2570},
};

// Low byte first, whatever the machine's own order: 0x1234 is stored as 34 12. The vector must
// already reach past at + 1.
void Put16(std::vector<BYTE>& bytes, std::size_t at, unsigned value)
{
    bytes[at] = static_cast<BYTE>(value);
    bytes[at + 1] = static_cast<BYTE>(value >> 8);
}

void Put32(std::vector<BYTE>& bytes, std::size_t at, DWORD value)
{
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

unsigned Get16(const BYTE* bytes, std::size_t at)
{
    return static_cast<unsigned>(bytes[at]) | static_cast<unsigned>(bytes[at + 1]) << 8;
}

DWORD Get32(const BYTE* bytes, std::size_t at)
{
    return static_cast<DWORD>(Get16(bytes, at)) | static_cast<DWORD>(Get16(bytes, at + 2)) << 16;
}

// Brings back the sign that was lost in the 16 bits: 65532 is read as -4.
short GetShort(const BYTE* bytes, std::size_t at)
{
    return static_cast<short>(static_cast<std::uint16_t>(Get16(bytes, at)));
}

// A text into a fixed field, zero-terminated within it; false when it does not fit.
bool PutText(std::vector<BYTE>& bytes, std::size_t at, std::size_t field, const CString& text)
{
    const auto length = static_cast<std::size_t>(text.GetLength());
    // One byte stays free for the terminator, so a field of 32 takes at most 31 bytes. The
    // terminator itself is not written; it comes from the zeroed buffer.
    if (length >= field)
        return false;
    std::memcpy(bytes.data() + at, text.GetString(), length);
    return true;
}

// A zero-terminated UTF-8 text inside a field; false when it has no end or is not UTF-8.
bool GetText(const BYTE* bytes, std::size_t at, std::size_t field, CString& text)
{
    const auto* start = reinterpret_cast<const char*>(bytes + at);
    // The search stops at the end of the field, so a text without a terminator is refused instead
    // of being read into the bytes behind it.
    const void* end = std::memchr(start, 0, field);
    if (!end)
        return false;
    const std::string_view value(start, static_cast<std::size_t>(static_cast<const char*>(end) - start));
    if (!IsValidUtf8(value))
        return false;
    text = CString(value.data(), static_cast<int>(value.size()));
    return true;
}

bool EncodeDevMode(const PrinterSetup& setup, std::vector<BYTE>& bytes)
{
    // Zeroed first, which gives the text fields their terminators and the unused fields a fixed
    // value.
    bytes.assign(sizeof(DEVMODE), 0);
    Put32(bytes, 0, kDevModeSignature);
    Put16(bytes, 4, kDevModeVersion);
    Put16(bytes, 6, sizeof(DEVMODE));
    // Counts the bytes that follow the structure; IsOwnDevMode adds them to the expected size.
    Put16(bytes, 8, 0);
    Put16(bytes, 10, 0);
    DWORD fields = DM_ORIENTATION | DM_PAPERSIZE | DM_SCALE | DM_COPIES | DM_PRINTQUALITY | DM_COLOR |
                   DM_DUPLEX | DM_COLLATE;
    // Width and length are marked as valid only for a custom size. For named paper they are
    // written too, but the reader takes them from the table.
    if (setup.paperSize == DMPAPER_USER)
        fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    if (!setup.formName.IsEmpty())
        fields |= DM_FORMNAME;
    Put32(bytes, 12, fields);
    // The order is the layout: entry i lies at 16 + 2 * i. Orientation is at 16, copies, entry 5,
    // at 26 and collate, entry 11, at 38. ReadDevModeBlock relies on these places.
    const short values[] = {setup.orientation,
                            setup.paperSize,
                            setup.paperLength,
                            setup.paperWidth,
                            setup.scale,
                            setup.copies,
                            0,
                            setup.printQuality,
                            setup.color,
                            setup.duplex,
                            setup.printQuality,
                            setup.collate};
    for (std::size_t i = 0; i < std::size(values); ++i)
        Put16(bytes, 16 + 2 * i, static_cast<std::uint16_t>(values[i]));
    return PutText(bytes, offsetof(DEVMODE, dmDeviceName), CCHDEVICENAME, setup.printer) &&
           PutText(bytes, offsetof(DEVMODE, dmFormName), CCHFORMNAME, setup.formName);
}

bool EncodeDevNames(const PrinterSetup& setup, std::vector<BYTE>& bytes)
{
    const CString driver(kDevNamesDriver);
    // The three texts follow the header, each with its terminator. With a header of 8 bytes, a
    // driver name of 4 and a printer name of 3, the printer starts at 13 and the output at 17.
    const std::size_t driverAt = sizeof(DEVNAMES);
    const std::size_t deviceAt = driverAt + driver.GetLength() + 1;
    const std::size_t outputAt = deviceAt + setup.printer.GetLength() + 1;
    const std::size_t size = outputAt + setup.output.GetLength() + 1;
    // Offsets are 16 bits.
    if (size > 0xFFFF)
        return false;
    // The zero fill supplies the terminators, as the copies below leave them out.
    bytes.assign(size, 0);
    Put16(bytes, 0, static_cast<unsigned>(driverAt));
    Put16(bytes, 2, static_cast<unsigned>(deviceAt));
    Put16(bytes, 4, static_cast<unsigned>(outputAt));
    Put16(bytes, 6, setup.isDefault ? DN_DEFAULTPRN : 0);
    std::memcpy(bytes.data() + driverAt, driver.GetString(), driver.GetLength());
    std::memcpy(bytes.data() + deviceAt, setup.printer.GetString(), setup.printer.GetLength());
    std::memcpy(bytes.data() + outputAt, setup.output.GetString(), setup.output.GetLength());
    return true;
}

// The new handle belongs to the caller. A block that cannot be locked is freed again, so a null
// result leaves nothing behind.
HGLOBAL NewBlock(const std::vector<BYTE>& bytes)
{
    HGLOBAL handle = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!handle)
        return nullptr;
    void* data = ::GlobalLock(handle);
    if (!data)
    {
        ::GlobalFree(handle);
        return nullptr;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    ::GlobalUnlock(handle);
    return handle;
}

bool Rewrite(HGLOBAL& handle, const std::vector<BYTE>& bytes)
{
    if (!handle)
        return false;
    // A block of the right size keeps its handle and is overwritten in place.
    if (::GlobalSize(handle) != bytes.size())
    {
        // Goes into a separate variable because a failed GlobalReAlloc leaves the old block valid,
        // and its handle must not be lost.
        HGLOBAL resized = ::GlobalReAlloc(handle, bytes.size(), GMEM_MOVEABLE);
        if (!resized)
            return false;
        handle = resized;
    }
    void* data = ::GlobalLock(handle);
    if (!data)
        return false;
    std::memcpy(data, bytes.data(), bytes.size());
    ::GlobalUnlock(handle);
    return true;
}
} // namespace

bool IsOwnDevMode(const void* data, std::size_t size)
{
    if (!data || size < sizeof(DEVMODE))
        return false;
    const auto* bytes = static_cast<const BYTE*>(data);
    // Signature, version and size must all match, and the bytes announced behind the structure
    // must lie within the block.
    return Get32(bytes, 0) == kDevModeSignature && Get16(bytes, 4) == kDevModeVersion &&
           Get16(bytes, 6) == sizeof(DEVMODE) && sizeof(DEVMODE) + Get16(bytes, 8) <= size;
}

bool IsOwnDevNames(const void* data, std::size_t size)
{
    // The 3 stands for the terminators of driver, printer and output, the least a block with empty
    // texts would need.
    if (!data || size < sizeof(DEVNAMES) + 3)
        return false;
    const auto* bytes = static_cast<const BYTE*>(data);
    const std::size_t driverAt = Get16(bytes, 0);
    const CString driver(kDevNamesDriver);
    if (driverAt != sizeof(DEVNAMES) || driverAt + driver.GetLength() + 1 > size)
        return false;
    // The terminator is compared as well, so a longer name that merely begins the same does not
    // pass.
    return std::memcmp(bytes + driverAt, driver.GetString(),
                       static_cast<std::size_t>(driver.GetLength()) + 1) == 0;
}

HGLOBAL CreateDevModeBlock(const PrinterSetup& setup)
{
    std::vector<BYTE> bytes;
    // Null can also mean that a text did not fit its field, not only that memory ran out.
    return EncodeDevMode(setup, bytes) ? NewBlock(bytes) : nullptr;
}

HGLOBAL CreateDevNamesBlock(const PrinterSetup& setup)
{
    std::vector<BYTE> bytes;
    return EncodeDevNames(setup, bytes) ? NewBlock(bytes) : nullptr;
}

bool WriteDevModeBlock(HGLOBAL& handle, const PrinterSetup& setup)
{
    std::vector<BYTE> bytes;
    // A setup that cannot be encoded leaves the existing block as it was.
    return EncodeDevMode(setup, bytes) && Rewrite(handle, bytes);
}

bool WriteDevNamesBlock(HGLOBAL& handle, const PrinterSetup& setup)
{
    std::vector<BYTE> bytes;
    return EncodeDevNames(setup, bytes) && Rewrite(handle, bytes);
}

bool ReadDevModeBlock(HGLOBAL handle, PrinterSetup& setup)
{
    const std::size_t size = handle ? ::GlobalSize(handle) : 0;
    const auto* bytes = handle ? static_cast<const BYTE*>(::GlobalLock(handle)) : nullptr;
    if (!bytes)
        return false;
    bool ok = IsOwnDevMode(bytes, size);
    // Works on a copy, so a block that turns out bad halfway leaves the caller's setup unchanged.
    PrinterSetup read = setup;
    if (ok)
    {
        read.orientation = GetShort(bytes, 16);
        read.paperSize = GetShort(bytes, 18);
        read.paperLength = GetShort(bytes, 20);
        read.paperWidth = GetShort(bytes, 22);
        read.scale = GetShort(bytes, 24);
        read.copies = GetShort(bytes, 26);
        read.printQuality = GetShort(bytes, 30);
        read.color = GetShort(bytes, 32);
        read.duplex = GetShort(bytes, 34);
        read.collate = GetShort(bytes, 38);
        // Texts need an end and valid UTF-8, the orientation must be one of the two known values,
        // and the copies at least 1.
        ok = GetText(bytes, offsetof(DEVMODE, dmDeviceName), CCHDEVICENAME, read.printer) &&
             GetText(bytes, offsetof(DEVMODE, dmFormName), CCHFORMNAME, read.formName) &&
             (read.orientation == DMORIENT_PORTRAIT || read.orientation == DMORIENT_LANDSCAPE) &&
             read.copies > 0;
        // The table wins over the stored measurements for paper it knows. A custom size keeps its
        // own from the block.
        if (ok && read.paperSize != DMPAPER_USER)
            PaperDimensions(read.paperSize, read.paperWidth, read.paperLength);
    }
    ::GlobalUnlock(handle);
    if (ok)
    {
        // The DEVNAMES parts stay as they were.
        read.output = setup.output;
        read.isDefault = setup.isDefault;
        setup = read;
    }
    return ok;
}

bool ReadDevNamesBlock(HGLOBAL handle, PrinterSetup& setup)
{
    const std::size_t size = handle ? ::GlobalSize(handle) : 0;
    const auto* bytes = handle ? static_cast<const BYTE*>(::GlobalLock(handle)) : nullptr;
    if (!bytes)
        return false;
    bool ok = IsOwnDevNames(bytes, size);
    CString device;
    CString output;
    if (ok)
    {
        const std::size_t deviceAt = Get16(bytes, 2);
        const std::size_t outputAt = Get16(bytes, 4);
        // Both offsets come from the block, so they are checked against its size first, and each
        // search covers only what is left. In a block of 18 bytes with the output at 17, one byte
        // remains, enough for an empty text.
        ok = deviceAt < size && outputAt < size && GetText(bytes, deviceAt, size - deviceAt, device) &&
             GetText(bytes, outputAt, size - outputAt, output);
    }
    // Has to be read before the unlock, while the bytes may still be used.
    const bool isDefault = ok && (Get16(bytes, 6) & DN_DEFAULTPRN) != 0;
    ::GlobalUnlock(handle);
    if (ok)
    {
        setup.printer = device;
        setup.output = output;
        setup.isDefault = isDefault;
    }
    return ok;
}

// Unknown paper gives false and leaves width and length untouched. Callers that ignore the result
// depend on that to keep custom measurements.
bool PaperDimensions(short paperSize, short& width, short& length)
{
    for (const Paper& paper : kPapers)
    {
        if (paper.id == paperSize)
        {
            width = paper.width;
            length = paper.length;
            return true;
        }
    }
    return false;
}
} // namespace korvo::ui
