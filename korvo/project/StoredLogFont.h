// The font records of the program's stored files: the 50-byte record with 16-bit fields of
// old files, the 60-byte LOGFONT, and the 92-byte record with a face name of 16-bit
// characters.
#pragma once

#include "platform/base/Archive.h"
#include "platform/ui/Gdi.h"

// The first version whose fonts are stored as 60-byte (or, marked, 92-byte) records.
constexpr int kFirstWideFontRecordVersion = 250;

// Reads one font record of the given file version (`wide`: the 92-byte form, from 250 on).
// A face name that does not end within its field or is not UTF-8, and a record that cannot be
// widened, are damaged data (CArchiveException generic).
LOGFONT LoadStoredLogFont(CArchive& ar, int version, bool wide);
