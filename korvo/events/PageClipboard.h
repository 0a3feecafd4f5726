// Whole pages on the clipboard ("KORVO - Full Page"): a version word, a marker word, the font
// and bitmap slot header the pages' objects refer to, then the pages as one archived object
// array. Any program may put data of that name on the clipboard, so a reader takes it like a
// file: only pages (with their items and graphic objects) are made, counts and texts are
// checked, and what fails leaves nothing behind.
#pragma once

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/Types.h"

// The version written, and the newest one read.
constexpr WORD kPageClipboardVersion = 338;
constexpr WORD kPageClipboardMarker = 1;

// Writes the pages (COnePage, in order) behind the application's font and bitmap tables.
void StorePageClipboard(CArchive& ar, const CObArray& pages);

enum class PageClipboardRead
{
    kRead,         // the pages were read
    kNewerVersion, // written by a newer version: nothing read
    kOtherMarker,  // not page data of ours: nothing read
    kDamaged,      // a read error: nothing kept
};

// Reads the data into `pages` (new COnePage objects the caller owns). The fonts and bitmaps
// of the slot header go into the application's tables and the open document's load-time
// lists, ready for the renumbering of the pages' objects. The process-wide project file
// version is the data's while the pages are read and is put back afterwards.
PageClipboardRead LoadPageClipboard(CArchive& ar, CObArray& pages);
