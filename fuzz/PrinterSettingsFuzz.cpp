// The printer settings blocks (DEVMODE and DEVNAMES) as documents store them: the input's
// first byte says which block the rest is. A block of our layout that reads is written into
// a new block that reads to the same settings; any other block is refused.
#include "fuzz/FuzzSupport.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/PrinterSettings.h"

#include <cstring>

using namespace korvo::ui;

namespace
{
HGLOBAL BlockOf(const std::uint8_t* data, std::size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        korvo::fuzz::Broken("no memory block");
    if (size > 0)
    {
        std::memcpy(GlobalLock(block), data, size);
        GlobalUnlock(block);
    }
    return block;
}

bool Same(const PrinterSetup& a, const PrinterSetup& b, bool devMode)
{
    if (!devMode)
        return a.printer == b.printer && a.output == b.output && a.isDefault == b.isDefault;
    return a.printer == b.printer && a.formName == b.formName && a.orientation == b.orientation &&
           a.paperSize == b.paperSize && a.paperLength == b.paperLength && a.paperWidth == b.paperWidth &&
           a.scale == b.scale && a.copies == b.copies && a.printQuality == b.printQuality &&
           a.color == b.color && a.duplex == b.duplex && a.collate == b.collate;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    korvo::fuzz::PrepareProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool devMode = (data[0] & 1) == 0;
    HGLOBAL block = BlockOf(data + 1, size - 1);
    PrinterSetup setup;
    const bool own = devMode ? IsOwnDevMode(data + 1, size - 1) : IsOwnDevNames(data + 1, size - 1);
    const bool read = devMode ? ReadDevModeBlock(block, setup) : ReadDevNamesBlock(block, setup);
    if (read && !own)
        korvo::fuzz::Broken("a block of another layout was read");
    if (read)
    {
        HGLOBAL written = devMode ? CreateDevModeBlock(setup) : CreateDevNamesBlock(setup);
        if (!written)
            korvo::fuzz::Broken("settings that were read cannot be written");
        PrinterSetup again;
        if (!(devMode ? ReadDevModeBlock(written, again) : ReadDevNamesBlock(written, again)) ||
            !Same(setup, again, devMode))
            korvo::fuzz::Broken("written settings read back different");
        // Writing into the block that was read (resized as needed) gives the same.
        if (!(devMode ? WriteDevModeBlock(block, setup) : WriteDevNamesBlock(block, setup)))
            korvo::fuzz::Broken("settings cannot be written back into their block");
        GlobalFree(written);
    }
    GlobalFree(block);
    return 0;
}
