// The seven-byte header that starts the project's companion files: a three-letter magic,
// the file version as three decimal digits, and a zero byte.
#pragma once

#include "platform/base/String.h"

class CArchive;

struct StoredFileHeader
{
    CString magic;   // the three characters as stored
    int version = 0; // the digits as read; below 100 counts as 100
};

// Writes "<magic><version as %03d>" and a zero byte (magic of three characters).
void WriteFileHeader(CArchive& ar, const char* magic, int version);
// Reads seven bytes; a short file ends in the archive's end-of-file exception.
StoredFileHeader ReadFileHeader(CArchive& ar);
