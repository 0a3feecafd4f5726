// A part of an item page as the item editor hands it on: the application's font and bitmap
// table entries its objects name (each entry flagged, empty where no object uses the slot) and
// the objects themselves. The deletion undo keeps one in memory; the clipboard format
// "KORVOLIB - Part Page" carries one after its version and reserved word.
#pragma once

#include "platform/base/Archive.h"
#include "platform/base/Array.h"

#include <vector>

class CKorvolibDoc;

constexpr const char* kPartPageFormat = "KORVOLIB - Part Page";
constexpr int kPartPageVersion = 338;

// The table entries alone (the whole pages of the clipboard carry them too): 16-bit counts, a
// flag byte per slot, then the LOGFONT or the bitmap's name where bit 0 of the slot's used byte
// is set; read into the document's load-time lists with their table slots (the lists are
// emptied first).
void WriteTableEntries(CArchive& ar);
void ReadTableEntries(CArchive& ar, int version, CKorvolibDoc& doc);

// Writes the table entries (16-bit counts; a flag byte per slot, then the 60-byte LOGFONT or the
// bitmap's name where bit 0 of the slot's used byte is set) and the selected objects in
// selection order as an archived object array.
void WritePartEntriesAndObjects(CArchive& ar, const CObArray& objects, const std::vector<int>& selection);
// Reads what WritePartEntriesAndObjects wrote, in the layout of `version` (50-byte fonts below
// 250): the entries go into the document's load-time lists with their table slots, the objects
// into `read` (owned by the caller), their font and bitmap numbers turned into table slots. On an
// exception `read` is empty again and the lists are emptied.
void ReadPartEntriesAndObjects(CArchive& ar, int version, CKorvolibDoc& doc, CObArray& read);

// The clipboard data of the selected objects: version 338, a reserved word 0, then the entries
// and the objects.
std::vector<BYTE> WritePartPage(const CObArray& objects, const std::vector<int>& selection);
// Reads clipboard data into `pasted` (owned by the caller): FALSE, with nothing read, for data of
// a newer version or data that does not read whole.
BOOL ReadPartPage(const std::vector<BYTE>& data, CKorvolibDoc& doc, CObArray& pasted);
