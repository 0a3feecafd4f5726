// The font descriptions of report files: the 60-byte LOGFONT (height, width, escapement,
// orientation and weight as 32-bit values, eight byte fields, the 32-byte face name), and the
// 50-byte form of files older than version 250 (the five numbers as 16-bit values), widened on
// reading. A face name must end within its field and be UTF-8.
#pragma once

#include "platform/ui/Gdi.h"

class CArchive;

// The report files' version from which fonts are stored in the 60-byte form.
constexpr int kWideLogFontVersion = 250;

void WriteStoredLogFont(CArchive& ar, const LOGFONT& logFont);
// wide: the 60-byte form. A damaged face name is CArchiveException(generic).
LOGFONT ReadStoredLogFont(CArchive& ar, bool wide);
