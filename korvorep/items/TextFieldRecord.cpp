// The text fields' stored font and mask.
#include "korvorep/items/TextFieldRecord.h"

#include "korvorep/core/StoredLogFont.h"

#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

namespace
{
// Stores and loads the tail of a text field's record, where the font is optional and the mask
// depends on the file version. Both functions go by the font index, so the reader must be given
// the index already read from the same record.
constexpr int kMaskVersion = 314;
} // namespace

void WriteFontAndMask(CArchive& ar, LONG fontIndex, const LOGFONT& logFont, LONG useMask, const CString& mask)
{
    if (fontIndex == -1)
        WriteStoredLogFont(ar, logFont);
    ar << static_cast<BYTE>(useMask ? 1 : 0) << mask;
}

void ReadFontAndMask(CArchive& ar, int version, LONG fontIndex, LOGFONT& logFont, LONG& useMask,
                     CString& mask)
{
    if (fontIndex == -1)
        logFont = ReadStoredLogFont(ar, version >= kWideLogFontVersion);
    // Cleared first, so a field loaded from a version 313 file does not keep an earlier mask.
    useMask = 0;
    mask.Empty();
    if (version >= kMaskVersion)
    {
        BYTE stored = 0;
        ar >> stored >> mask;
        RequireStoredText(ar, mask);
        useMask = stored ? 1 : 0;
    }
}
