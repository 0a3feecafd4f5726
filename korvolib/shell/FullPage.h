// Whole library items on the clipboard ("KORVOLIB - Full Page"): version 338, a reserved word 0,
// the application's table entries the items' objects name, and the items as an archived array.
// The data is outside input: only items are read, every count is checked against the bytes
// left, and a block that does not read whole leaves nothing behind.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

class CKorvolibDoc;

constexpr const char* kFullPageFormat = "KORVOLIB - Full Page";
constexpr int kFullPageVersion = 338;

enum class FullPageRead
{
    ok,
    newer,  // written by a newer version: nothing read
    damaged // does not read whole: nothing read
};

// The items (COneItem) in their order.
std::vector<BYTE> WriteFullPage(const CObArray& items);
// Reads the items into `items` (owned by the caller, appended to an empty array), their font
// and bitmap numbers turned into the application's table slots through the document's
// load-time lists.
FullPageRead ReadFullPage(const BYTE* data, std::size_t size, CKorvolibDoc& document, CObArray& items);
