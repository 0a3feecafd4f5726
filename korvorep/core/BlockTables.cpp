// The tables of the clipboard blocks.
#include "korvorep/core/BlockTables.h"

#include "korvorep/core/StoredLogFont.h"

#include "korvo/util/StoredObjects.h"

// Stores and reloads the two tables in the same order, fonts then bitmap names, each behind a WORD
// count. The reader replaces the contents of both vectors and keeps the stored order, since later
// items refer to entries by index.
void WriteBlockTables(CArchive& ar, const std::vector<LOGFONT>& fonts, const std::vector<CString>& bitmaps)
{
    ar << static_cast<WORD>(fonts.size());
    for (const LOGFONT& font : fonts)
        WriteStoredLogFont(ar, font);
    ar << static_cast<WORD>(bitmaps.size());
    for (const CString& name : bitmaps)
        ar << name;
}

void ReadBlockTables(CArchive& ar, int version, std::vector<LOGFONT>& fonts, std::vector<CString>& bitmaps)
{
    const bool wide = version >= kWideLogFontVersion;
    WORD fontCount = 0;
    ar >> fontCount;
    // A stored font takes 60 bytes in the wide form and 50 in the older one, so 3 wide fonts need
    // 180 bytes.
    ar.RequireAvailable(static_cast<ULONGLONG>(fontCount) * (wide ? 60u : 50u));
    fonts.clear();
    for (WORD i = 0; i < fontCount; ++i)
        fonts.push_back(ReadStoredLogFont(ar, wide));
    WORD bitmapCount = 0;
    ar >> bitmapCount;
    // Each name takes at least its length byte.
    ar.RequireAvailable(bitmapCount);
    bitmaps.clear();
    for (WORD i = 0; i < bitmapCount; ++i)
    {
        CString name;
        ar >> name;
        RequireStoredText(ar, name);
        bitmaps.push_back(name);
    }
}
