// The printer settings blocks that travel in global memory and are stored in project and report
// files: DEVMODE (the printer's settings) and DEVNAMES (which printer). Both have a byte layout
// of our own, little-endian, with the fields the programs read at fixed offsets:
//
// DEVMODE, 136 bytes:
//   0 u32 dmSignature 0x4D44504B (the bytes "KPDM")   4 u16 dmSpecVersion 1
//   6 u16 dmSize 136              8 u16 dmDriverExtra 0     10 u16 dmDriverVersion 0
//  12 u32 dmFields (DM_* of the fields that are set)
//  16 i16 dmOrientation  18 dmPaperSize  20 dmPaperLength  22 dmPaperWidth (0.1 mm)
//  24 dmScale  26 dmCopies  28 dmDefaultSource  30 dmPrintQuality  32 dmColor  34 dmDuplex
//  36 dmYResolution  38 dmCollate
//  40 char dmDeviceName[64]  104 char dmFormName[32]: UTF-8, zero-terminated in the field
// DEVNAMES: u16 wDriverOffset, u16 wDeviceOffset, u16 wOutputOffset, u16 wDefault
//   (DN_DEFAULTPRN), then at the byte offsets given the zero-terminated UTF-8 texts: the
//   driver "KorvoQt" (which marks the layout as ours), the printer, the output ("" or a file).
//
// A block of another layout (written by another program) is kept as it is, within its stored
// size: it is never read as ours, and the print set-up treats it as no settings.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <bit>
#include <cstddef>

static_assert(std::endian::native == std::endian::little,
              "the blocks are read in place on little-endian hosts");

constexpr int CCHDEVICENAME = 64;
constexpr int CCHFORMNAME = 32;

struct DEVMODE
{
    DWORD dmSignature;
    WORD dmSpecVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    WORD dmDriverVersion;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmCollate;
    char dmDeviceName[CCHDEVICENAME];
    char dmFormName[CCHFORMNAME];
};
using DEVMODEA = DEVMODE;
using LPDEVMODE = DEVMODE*;
static_assert(sizeof(DEVMODE) == 136);
static_assert(offsetof(DEVMODE, dmFields) == 12);
static_assert(offsetof(DEVMODE, dmOrientation) == 16);
static_assert(offsetof(DEVMODE, dmCollate) == 38);
static_assert(offsetof(DEVMODE, dmDeviceName) == 40);
static_assert(offsetof(DEVMODE, dmFormName) == 104);

struct DEVNAMES
{
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};
using LPDEVNAMES = DEVNAMES*;
static_assert(sizeof(DEVNAMES) == 8);

constexpr DWORD kDevModeSignature = 0x4D44504B;
constexpr WORD kDevModeVersion = 1;
constexpr WORD DN_DEFAULTPRN = 0x0001;
// The driver name our DEVNAMES blocks carry.
constexpr const char* kDevNamesDriver = "KorvoQt";
// The printer that is always there: output into a PDF file.
constexpr const char* kPdfPrinterName = "PDF";

// dmFields.
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_SCALE = 0x00000010;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_COLLATE = 0x00008000;
constexpr DWORD DM_FORMNAME = 0x00010000;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_TABLOID = 3;
constexpr short DMPAPER_LEGAL = 5;
constexpr short DMPAPER_EXECUTIVE = 7;
constexpr short DMPAPER_A3 = 8;
constexpr short DMPAPER_A4 = 9;
constexpr short DMPAPER_A5 = 11;
constexpr short DMPAPER_B4 = 12;
constexpr short DMPAPER_B5 = 13;
constexpr short DMPAPER_USER = 256;
constexpr short DMCOLOR_MONOCHROME = 1;
constexpr short DMCOLOR_COLOR = 2;
constexpr short DMDUP_SIMPLEX = 1;
constexpr short DMDUP_VERTICAL = 2;
constexpr short DMDUP_HORIZONTAL = 3;
constexpr short DMCOLLATE_FALSE = 0;
constexpr short DMCOLLATE_TRUE = 1;
constexpr short DMRES_DRAFT = -1;
constexpr short DMRES_LOW = -2;
constexpr short DMRES_MEDIUM = -3;
constexpr short DMRES_HIGH = -4;

// The settings a DEVMODE holds, as the layer works with them.
struct PrinterSetup
{
    CString printer;
    CString formName;
    short orientation = DMORIENT_PORTRAIT;
    short paperSize = DMPAPER_A4;
    short paperLength = 2970; // 0.1 mm
    short paperWidth = 2100;
    short scale = 100;
    short copies = 1;
    short printQuality = 300;
    short color = DMCOLOR_COLOR;
    short duplex = DMDUP_SIMPLEX;
    short collate = DMCOLLATE_FALSE;
    // DEVNAMES: the output (empty: the printer itself) and whether it is the default printer.
    CString output;
    bool isDefault = false;
};

namespace korvo::ui
{
// Whether the bytes are a DEVMODE of our layout (signature, version and size all agree).
bool IsOwnDevMode(const void* data, std::size_t size);
bool IsOwnDevNames(const void* data, std::size_t size);
// A new movable block of our layout; null when a name does not fit its field (never cut).
HGLOBAL CreateDevModeBlock(const PrinterSetup& setup);
HGLOBAL CreateDevNamesBlock(const PrinterSetup& setup);
// Writes the block into an existing handle, resized as needed (a resize may give the block a
// new handle, which replaces the old one); false when it cannot.
bool WriteDevModeBlock(HGLOBAL& handle, const PrinterSetup& setup);
bool WriteDevNamesBlock(HGLOBAL& handle, const PrinterSetup& setup);
// Reads a block of our layout; false for another layout or a damaged one.
bool ReadDevModeBlock(HGLOBAL handle, PrinterSetup& setup);
bool ReadDevNamesBlock(HGLOBAL handle, PrinterSetup& setup);
// The paper size of a DMPAPER_* number in 0.1 mm (width, length); false for an unknown one.
bool PaperDimensions(short paperSize, short& width, short& length);
} // namespace korvo::ui
