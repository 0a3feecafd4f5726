// Printer information contexts: what a program asks of a printer before it prints (the paper
// in millimetres, the printable area and the resolution), answered from the printer's
// settings block, without a print job and without drawing.
#include "platform/ui/DC.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/qt/DeviceContext.h"

#include <algorithm>
#include <cstring>

using namespace korvo::ui;

namespace
{
// What every printer of ours reports when its settings name no resolution.
constexpr int kDefaultResolution = 300;

class PrinterInfoContext final : public DeviceContext
{
public:
    PrinterInfoContext(int paperWidthMm10, int paperLengthMm10, int dpiX, int dpiY)
        : m_widthMm10(paperWidthMm10), m_lengthMm10(paperLengthMm10), m_dpiX(dpiX), m_dpiY(dpiY)
    {}

    QImage* Image() override { return nullptr; }
    QPaintDevice* PaintDevice() override { return nullptr; }
    QRect Area() override { return QRect(0, 0, PixelsX(), PixelsY()); }
    bool IsMemory() const override { return false; }

    bool DeviceCaps(int index, int& value) const override
    {
        switch (index)
        {
        case TECHNOLOGY:
            value = DT_RASPRINTER;
            return true;
        case HORZSIZE:
            value = (m_widthMm10 + 5) / 10;
            return true;
        case VERTSIZE:
            value = (m_lengthMm10 + 5) / 10;
            return true;
        case HORZRES:
        case PHYSICALWIDTH:
            value = PixelsX();
            return true;
        case VERTRES:
        case PHYSICALHEIGHT:
            value = PixelsY();
            return true;
        case LOGPIXELSX:
            value = m_dpiX;
            return true;
        case LOGPIXELSY:
            value = m_dpiY;
            return true;
        case PHYSICALOFFSETX:
        case PHYSICALOFFSETY:
            value = 0;
            return true;
        case RASTERCAPS:
            value = RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
            return true;
        default:
            return false;
        }
    }

private:
    // Pixels of a length in tenths of millimetres, rounded.
    int PixelsX() const
    {
        return static_cast<int>((static_cast<long long>(m_widthMm10) * m_dpiX + 127) / 254);
    }
    int PixelsY() const
    {
        return static_cast<int>((static_cast<long long>(m_lengthMm10) * m_dpiY + 127) / 254);
    }

    int m_widthMm10;
    int m_lengthMm10;
    int m_dpiX;
    int m_dpiY;
};
} // namespace

BOOL CDC::CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData)
{
    (void)output;
    if (m_hDC || !device)
        return FALSE;
    if (driver && *driver && std::strcmp(driver, kDevNamesDriver) != 0)
        return FALSE;
    const CString printer(device);
    const std::vector<CString> printers = AvailablePrinterNames();
    if (std::find(printers.begin(), printers.end(), printer) == printers.end())
        return FALSE;

    PrinterSetup setup = DefaultPrinterSetup(printer);
    int dpiY = 0;
    if (initData)
    {
        if (!IsOwnDevMode(initData, sizeof(DEVMODE)))
            return FALSE;
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, sizeof(DEVMODE));
        if (!block)
            return FALSE;
        std::memcpy(::GlobalLock(block), initData, sizeof(DEVMODE));
        ::GlobalUnlock(block);
        const bool read = ReadDevModeBlock(block, setup);
        ::GlobalFree(block);
        if (!read || setup.printer != printer)
            return FALSE;
        DEVMODE mode;
        std::memcpy(&mode, initData, sizeof mode);
        dpiY = mode.dmYResolution;
    }
    const int dpiX = setup.printQuality > 0 ? setup.printQuality : kDefaultResolution;
    if (dpiY <= 0)
        dpiY = dpiX;
    int width = setup.paperWidth > 0 ? setup.paperWidth : 2100;
    int length = setup.paperLength > 0 ? setup.paperLength : 2970;
    if (setup.orientation == DMORIENT_LANDSCAPE)
        std::swap(width, length);

    auto context = std::make_shared<PrinterInfoContext>(width, length, dpiX, dpiY);
    RegisterDeviceContext(context);
    if (!AttachContext(context))
        return FALSE;
    m_bPrinting = FALSE;
    return TRUE;
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData)
{
    CDC info;
    if (!info.CreateIC(driver, device, output, initData))
        return nullptr;
    return info.Detach(); // the context lives on in the table until DeleteDC
}
