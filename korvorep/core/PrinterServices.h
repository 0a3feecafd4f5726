// The printer setup of the report generator: the application's DEVMODE and DEVNAMES blocks
// (the application object's, or the process's own where there is none), their refresh that
// keeps the page orientation, and the page a printer setup gives (paper and resolution, read
// from a printer information context).
#pragma once

#include "platform/base/Types.h"

// The application's blocks (not copies).
void GetApplicationPrinter(HGLOBAL& devMode, HGLOBAL& devNames);
// The application takes the blocks; with freeOld the blocks it had are freed (when they are
// not the new ones).
void SetApplicationPrinter(HGLOBAL devMode, HGLOBAL devNames, BOOL freeOld);
// The application's printer selection brought up to date (the default printer where it has
// none, or always with force), the current page orientation kept.
void RefreshApplicationPrinter(BOOL force);

// What a printer setup says of the page.
struct PrinterPage
{
    LONG paperWidthMm = 0;
    LONG paperHeightMm = 0;
    LONG pixelsPerInchX = 0;
    LONG pixelsPerInchY = 0;
};
// The page of the blocks' printer (driver and device from DEVNAMES, port "LPT1:", the
// DEVMODE); false when no printer context can be made of them.
bool ReadPrinterPage(HGLOBAL devMode, HGLOBAL devNames, PrinterPage& page);
