// The clipboard block "KORVOREP - Part Page" through which items move between report windows
// and programs: version (323) and kind (1) as 16-bit numbers, the font table as LOGFONT records
// after a 16-bit count (60 bytes; 50 in blocks older than 250), the bitmap file names after a
// 16-bit count, then the items as an object array in the report file's form. The items refer
// to fonts and bitmaps by their index in these two tables.
#pragma once

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

#include <vector>

class CKisRect;

constexpr WORD kItemBlockVersion = 323;
constexpr WORD kItemBlockKind = 1;
// Blocks older than this were never written by a program that knew items of this form.
constexpr WORD kItemBlockOldestVersion = 99;
constexpr const char* kItemBlockFormat = "KORVOREP - Part Page";

UINT ItemClipboardFormat();

// The block of the items (in the given order) with the tables their indexes refer to.
std::vector<BYTE> WriteItemBlock(const std::vector<LOGFONT>& fonts, const std::vector<CString>& bitmaps,
                                 const std::vector<CKisRect*>& items);

enum class ItemBlockRead
{
    ok,
    refused,   // a newer or much older version: nothing read
    otherKind, // not items of a page: nothing read
    damaged    // the block does not keep the form: nothing read
};

// The items of a block (owned by the caller), each item's font and bitmap slots filled from the
// block's tables. Only item classes are made; on any fault nothing is left to the caller.
ItemBlockRead ReadItemBlock(const BYTE* data, std::size_t size, std::vector<CKisRect*>& items);
