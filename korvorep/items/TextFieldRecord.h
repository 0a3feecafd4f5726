// The part of the stored records of the report's value-like text fields (the catch time and
// the value field) that both keep alike: after the font slot, the field's own font when the slot
// is -1 (it has none of the report's), then the display mask switch (a byte, 0 or 1) and the
// mask, which files before version 314 do not hold.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

class CArchive;

void WriteFontAndMask(CArchive& ar, LONG fontIndex, const LOGFONT& logFont, LONG useMask,
                      const CString& mask);
// From a file of `version`: without a mask there, the mask is off and empty. A mask that is no
// valid text is CArchiveException(generic).
void ReadFontAndMask(CArchive& ar, int version, LONG fontIndex, LOGFONT& logFont, LONG& useMask,
                     CString& mask);
