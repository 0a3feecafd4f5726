// The clipboard block "KORVOREP - Full Page" through which whole reports move between report
// documents: version (323) and kind (1) as 16-bit numbers, the font table as 60-byte LOGFONT
// records after a 16-bit count, the bitmap file names after a 16-bit count, then the reports as
// an object array in the report file's form. The items of the reports refer to fonts and
// bitmaps by their index in these two tables.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

#include <vector>

class COneReport;

constexpr WORD kFullPageVersion = 323;
constexpr WORD kFullPageKind = 1;
constexpr const char* kFullPageFormat = "KORVOREP - Full Page";

// The block of the reports with the tables their items' indexes refer to.
std::vector<BYTE> WriteFullPageBlock(const std::vector<LOGFONT>& fonts, const std::vector<CString>& bitmaps,
                                     const std::vector<COneReport*>& reports);

enum class FullPageRead
{
    ok,
    refused, // a newer version or another kind: nothing read
    damaged  // the block does not keep the form: nothing read
};

// The reports of a block (owned by the caller), each item's font and bitmap slots filled from the
// block's tables, so that a document can give them indexes of its own.
FullPageRead ReadFullPageBlock(const BYTE* data, std::size_t size, std::vector<COneReport*>& reports);
