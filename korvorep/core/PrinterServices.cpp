// The application's printer setup and the page of a printer setup.
#include "korvorep/core/PrinterServices.h"

#include "korvorep/core/CoreState.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/DC.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/WinApp.h"

#include <cstring>

namespace
{
// The orientation of a DEVMODE of our layout, 0 for none.
short OrientationOf(HGLOBAL devMode)
{
    // A smaller block could not fill the structure copied below.
    if (!devMode || ::GlobalSize(devMode) < sizeof(DEVMODE))
        return 0;
    DEVMODE mode{};
    std::memcpy(&mode, ::GlobalLock(devMode), sizeof mode);
    ::GlobalUnlock(devMode);
    return korvo::ui::IsOwnDevMode(&mode, sizeof mode) ? mode.dmOrientation : 0;
}

// Changes the block in place. Orientation 0 means that none was known, and the block is then left
// alone.
void SetOrientation(HGLOBAL devMode, short orientation)
{
    if (orientation == 0 || !devMode || ::GlobalSize(devMode) < sizeof(DEVMODE))
        return;
    auto* mode = static_cast<DEVMODE*>(::GlobalLock(devMode));
    if (korvo::ui::IsOwnDevMode(mode, sizeof(DEVMODE)))
    {
        mode->dmOrientation = orientation;
        // A driver heeds dmOrientation only when its bit in dmFields is set.
        mode->dmFields |= DM_ORIENTATION;
    }
    ::GlobalUnlock(devMode);
}

// The name of the printer a DEVNAMES of our layout names.
bool PrinterNames(HGLOBAL devNames, CString& driver, CString& device)
{
    PrinterSetup setup;
    if (!korvo::ui::ReadDevNamesBlock(devNames, setup))
        return false;
    // The driver name is a constant; only the printer name comes from the block.
    driver = kDevNamesDriver;
    device = setup.printer;
    return true;
}
} // namespace

// The caller gets the live handles, which a later SetApplicationPrinter with freeOld can free.
void GetApplicationPrinter(HGLOBAL& devMode, HGLOBAL& devNames)
{
    if (CWinApp* app = AfxGetApp())
    {
        devMode = app->m_hDevMode;
        devNames = app->m_hDevNames;
        return;
    }
    devMode = OwnPrinterDevMode();
    devNames = OwnPrinterDevNames();
}

void SetApplicationPrinter(HGLOBAL devMode, HGLOBAL devNames, BOOL freeOld)
{
    // References, so that the assignments at the end reach the application object or the process's
    // own store, whichever is in use.
    HGLOBAL& mode = AfxGetApp() ? AfxGetApp()->m_hDevMode : OwnPrinterDevMode();
    HGLOBAL& names = AfxGetApp() ? AfxGetApp()->m_hDevNames : OwnPrinterDevNames();
    if (freeOld)
    {
        // Each old handle is compared with both new ones, so a block handed back in is kept:
        // passing the current devMode with new devNames frees only the old names.
        if (mode && mode != devMode && mode != devNames)
            ::GlobalFree(mode);
        if (names && names != devMode && names != devNames)
            ::GlobalFree(names);
    }
    mode = devMode;
    names = devNames;
}

void RefreshApplicationPrinter(BOOL force)
{
    HGLOBAL devMode = nullptr;
    HGLOBAL devNames = nullptr;
    GetApplicationPrinter(devMode, devNames);
    // Read before the update, which may replace the block that holds it.
    const short orientation = OrientationOf(devMode);
    if (CWinApp* app = AfxGetApp())
        app->UpdatePrinterSelection(force);
    else if (force || !devMode || !devNames)
    {
        PRINTDLG pd{};
        pd.lStructSize = sizeof pd;
        // Returns the default printer's blocks without showing a dialog; this requires both
        // handles in the structure to be null, as the zero initialization leaves them. If the call
        // fails, the previous blocks stay.
        pd.Flags = PD_RETURNDEFAULT;
        if (PrintDlg(&pd))
            SetApplicationPrinter(pd.hDevMode, pd.hDevNames, TRUE);
    }
    // Fetched again because the handles from above may have been freed by the update.
    GetApplicationPrinter(devMode, devNames);
    SetOrientation(devMode, orientation);
}

bool ReadPrinterPage(HGLOBAL devMode, HGLOBAL devNames, PrinterPage& page)
{
    CString driver;
    CString device;
    if (!devNames || !PrinterNames(devNames, driver, device))
        return false;
    std::vector<BYTE> mode;
    if (devMode)
    {
        // The whole block is copied, not just sizeof(DEVMODE), because a driver's private data
        // follows the public structure.
        mode.resize(::GlobalSize(devMode));
        if (!mode.empty())
        {
            std::memcpy(mode.data(), ::GlobalLock(devMode), mode.size());
            ::GlobalUnlock(devMode);
        }
        if (!korvo::ui::IsOwnDevMode(mode.data(), mode.size()))
            return false;
    }
    CDC info;
    // An information context answers queries about the device without being able to draw. Without
    // a DEVMODE the driver's defaults apply.
    if (!info.CreateIC(driver, device, "LPT1:", mode.empty() ? nullptr : mode.data()))
        return false;
    page.paperWidthMm = info.GetDeviceCaps(HORZSIZE);
    page.paperHeightMm = info.GetDeviceCaps(VERTSIZE);
    page.pixelsPerInchX = info.GetDeviceCaps(LOGPIXELSX);
    page.pixelsPerInchY = info.GetDeviceCaps(LOGPIXELSY);
    // One measure that is zero or negative makes the result false, although the page has been
    // filled in by then.
    return page.paperWidthMm > 0 && page.paperHeightMm > 0 && page.pixelsPerInchX > 0 &&
           page.pixelsPerInchY > 0;
}
