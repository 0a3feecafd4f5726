// Printer information contexts: the page and resolution of a printer's settings block, asked
// without a print job, and the printers, drivers and blocks they refuse.
#include "platform/ui/DC.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Builds a settings block from the setup and returns its bytes in a vector. The copy lets the
// global memory be freed before returning, and it gives the tests bytes they can edit in place or
// pass on as a plain pointer.
std::vector<BYTE> DevModeOf(const PrinterSetup& setup)
{
    HGLOBAL block = korvo::ui::CreateDevModeBlock(setup);
    EXPECT_NE(block, nullptr);
    const auto* data = static_cast<const BYTE*>(::GlobalLock(block));
    std::vector<BYTE> bytes(data, data + ::GlobalSize(block));
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    return bytes;
}

PrinterSetup Pdf(short paperSize, short orientation, short quality)
{
    PrinterSetup setup;
    setup.printer = kPdfPrinterName;
    setup.paperSize = paperSize;
    // PaperDimensions writes width and length through its last two arguments, so the sizes always
    // belong to the paper number and no caller passes them separately.
    korvo::ui::PaperDimensions(paperSize, setup.paperWidth, setup.paperLength);
    setup.orientation = orientation;
    setup.printQuality = quality;
    return setup;
}
} // namespace

TEST(DCPrinterTest, TheContextAnswersThePageAndResolutionOfTheSettings)
{
    std::vector<BYTE> a5Landscape = DevModeOf(Pdf(DMPAPER_A5, DMORIENT_LANDSCAPE, 600));
    std::vector<BYTE> tallPixels = DevModeOf(Pdf(DMPAPER_A4, DMORIENT_PORTRAIT, 300));
    // Pdf takes a single quality for both directions, so a separate vertical resolution is patched
    // into the finished block. Only the height in pixels should follow it: 297 mm at 150 per inch
    // is 1754 rows, while the width stays 2480.
    reinterpret_cast<DEVMODE*>(tallPixels.data())->dmYResolution = 150;
    // Pixel counts are millimetres / 25.4 * dpi, rounded to the nearest whole number. A5 landscape
    // at 600 gives 210 / 25.4 * 600 = 4960.6, so 4961, and 148 / 25.4 * 600 = 3496.06, so 3496.
    const struct
    {
        const char* name;
        const void* devMode;
        int horzSize, vertSize, horzRes, vertRes, dpiX, dpiY;
    } cases[] = {
        // Without a block, the printer's defaults: its own paper (A4 here) at 300 pixels per inch.
        {"defaults", nullptr, 210, 297, 2480, 3508, 300, 300},
        {"A5 landscape", a5Landscape.data(), 210, 148, 4961, 3496, 600, 600},
        {"own vertical resolution", tallPixels.data(), 210, 297, 2480, 1754, 300, 150},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDC info;
        // A failed creation ends the test here, because the capability checks below need a context
        // to ask.
        ASSERT_TRUE(info.CreateIC(kDevNamesDriver, kPdfPrinterName, nullptr, c.devMode));
        EXPECT_EQ(info.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(info.GetDeviceCaps(HORZSIZE), c.horzSize);
        EXPECT_EQ(info.GetDeviceCaps(VERTSIZE), c.vertSize);
        EXPECT_EQ(info.GetDeviceCaps(HORZRES), c.horzRes);
        EXPECT_EQ(info.GetDeviceCaps(VERTRES), c.vertRes);
        // Physical width equal to HORZRES, together with a zero offset, means the page has no
        // unprintable margin.
        EXPECT_EQ(info.GetDeviceCaps(PHYSICALWIDTH), c.horzRes);
        EXPECT_EQ(info.GetDeviceCaps(PHYSICALOFFSETX), 0);
        EXPECT_EQ(info.GetDeviceCaps(LOGPIXELSX), c.dpiX);
        EXPECT_EQ(info.GetDeviceCaps(LOGPIXELSY), c.dpiY);
        EXPECT_FALSE(info.IsPrinting());
        // One context per object.
        EXPECT_FALSE(info.CreateIC(nullptr, kPdfPrinterName, nullptr, nullptr));
    }

    // The same through the handle functions; the context lives until it is deleted.
    HDC dc = ::CreateIC(nullptr, kPdfPrinterName, "LPT1:", a5Landscape.data());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(::GetDeviceCaps(dc, HORZRES), 4961);
    // No CDC owns this handle, so the test has to delete it itself.
    EXPECT_TRUE(::DeleteDC(dc));
}

TEST(DCPrinterTest, OtherDriversUnknownPrintersAndForeignBlocksAreRefused)
{
    std::vector<BYTE> other = DevModeOf(Pdf(DMPAPER_A4, DMORIENT_PORTRAIT, 300));
    PrinterSetup elsewhere = Pdf(DMPAPER_A4, DMORIENT_PORTRAIT, 300);
    // The name changes before the block is built, so the block is well formed and differs in the
    // printer it names.
    elsewhere.printer = "Elsewhere";
    std::vector<BYTE> foreignPrinter = DevModeOf(elsewhere);
    // Copied from a block with a matching printer name, so the overwritten signature is the one
    // thing that can cause the refusal.
    std::vector<BYTE> damaged = other;
    reinterpret_cast<DEVMODE*>(damaged.data())->dmSignature = 0x5A5A5A5A;
    const struct
    {
        const char* name;
        const char* driver;
        const char* device;
        const void* devMode;
    } cases[] = {
        {"another driver", "winspool", kPdfPrinterName, nullptr},
        {"no printer named", nullptr, nullptr, nullptr},
        {"unknown printer", nullptr, "No Such Printer", nullptr},
        {"block of another printer", nullptr, kPdfPrinterName, foreignPrinter.data()},
        {"block of another layout", nullptr, kPdfPrinterName, damaged.data()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDC info;
        // Both forms are tried with the same arguments: the method must return false and leave the
        // object without a handle, and the function must return null.
        EXPECT_FALSE(info.CreateIC(c.driver, c.device, nullptr, c.devMode));
        EXPECT_EQ(info.GetSafeHdc(), nullptr);
        EXPECT_EQ(::CreateIC(c.driver, c.device, nullptr, c.devMode), nullptr);
    }
}
