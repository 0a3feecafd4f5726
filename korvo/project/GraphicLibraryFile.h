// The graphic library file (.klb) as the main program reads it: the library manager's layout
// blocks are stepped over, its fonts and bitmaps are entered into the application's tables,
// and its groups (COneLib, each with its items) are read with their objects' font and bitmap
// numbers turned into table slots.
#pragma once

#include "korvo/util/GraphicLibraryFormat.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"

class CFontBitmapTables;

// The newest layout the program reads and the one it writes; older headers below 100 count
// as 100.
constexpr int kGraphicLibraryVersion = GraphicLibraryFormat::kWrittenVersion;
constexpr int kOldestGraphicLibraryVersion = GraphicLibraryFormat::kOldestVersion;

// Reads a whole library file into `libraries` (empty on entry; the caller owns the groups)
// and returns the version of its header. A header that does not start with "KLB" is
// CArchiveException(badIndex); a version above kGraphicLibraryVersion is CMyDocException with
// the header's text. Every count is checked against the bytes left before anything is made.
// On any exception `libraries` is empty again and every font and bitmap the read entered into
// `tables` (which may be null) is given up. The program-wide file version is the header's
// while the groups are read and is put back afterwards.
int ReadGraphicLibrary(CArchive& ar, CObArray& libraries, CFontBitmapTables* tables);

// Writes `libraries` in the library manager's layout at kGraphicLibraryVersion: the layout
// blocks zeroed, an empty word array, the reserved word 1024, every slot of `tables` (the
// numbers the objects hold), then the groups.
void WriteGraphicLibrary(CArchive& ar, const CObArray& libraries, const CFontBitmapTables& tables);
