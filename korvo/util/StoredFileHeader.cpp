// The companion files' header in both directions.
#include "korvo/util/StoredFileHeader.h"

#include "korvo/util/FileVersions.h"

#include "platform/base/Archive.h"

#include <algorithm>
#include <cstdio>

// Packs a magic and a version into seven fixed bytes and unpacks them again.
void WriteFileHeader(CArchive& ar, const char* magic, int version)
{
    char header[8] = {};
    // Three characters and three digits fill six bytes; the terminator is the seventh.
    std::snprintf(header, sizeof header, "%.3s%03d", magic, version % 1000);
    ar.Write(header, 7);
}

StoredFileHeader ReadFileHeader(CArchive& ar)
{
    char header[7] = {};
    ar.ReadExact(header, 7);
    StoredFileHeader result;
    result.magic = CString(std::string_view(header, 3));
    // Stored digits 042 give version 100.
    result.version = std::max(100, ParseFileVersionDigits(header + 3));
    return result;
}
