// The texts by which a process variable shows itself to the operator: the display names of the
// data type codes (language strings 20000 + code) and the OPC-style phrase of a quality word.
// The quality phrases are fixed English texts of the program; the type names come from the
// language library.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"

// First language string of the type names; the name of code n is string kTypeNameStringBase + n.
constexpr UINT kTypeNameStringBase = 20000;

// Fills the type-name table from the current language library (a code without a string gets
// an empty name). The main window does this once, before other threads read the table.
void LoadTypeNames();
// Empties the table again (as at program start).
void ClearTypeNames();
// The display name of a data type code; empty until LoadTypeNames.
const CString& GetTypeNameText(BYTE code);

// The 19 quality phrases in their fixed order (0 "Unknown" to 18 "Uncertain, sub-normal"),
// and the 5 suffixes of the limit bits and the program-made bit (0 empty).
constexpr int kQualityPhraseCount = 19;
extern const char* const kQualityPhrases[kQualityPhraseCount];
extern const char* const kQualitySuffixes[5];

// The phrase of a quality word: status, sub-status and, for good and uncertain qualities, the
// limit; bad qualities that the program determined itself (0x200) end in ", by korvo".
CString FormatQuality(WORD quality);
// The two constant pieces FormatQuality joins: the phrase and its suffix (often empty).
void GetQualityTextParts(WORD quality, const char** phrase, const char** suffix);
