// The font and bitmap slot header in front of stored page items outside a project file (the
// clipboard's page items, the editor's deletion records, copies of pages): the application's
// font and bitmap tables slot by slot, so that the objects behind it can keep referring to
// fonts and bitmaps by slot number, and a reader maps those numbers to its own tables.
#pragma once

#include "platform/base/Archive.h"

// The first layout with a use flag in front of each slot, and the first with the 60-byte font
// record (before it every slot is stored, fonts in the 50-byte record).
constexpr int kFirstSlotFlagVersion = 248;
constexpr int kFirstWideSlotFontVersion = 250;

// u16 font slots, then per slot a use flag and, for a used one, its 60-byte LOGFONT; u16
// bitmap slots, then per slot a use flag and, for a used one, its file name. Tables of more
// than 65535 slots cannot be stored (CArchiveException generic).
void StoreFontBitmapSlots(CArchive& ar);

// Reads a header of the given layout version: every used font and bitmap is entered into the
// application's tables, and the open document's load-time lists take the slots in order (an
// unused slot as an empty entry with the absent number 65535), ready for the renumbering of
// the items read after it. Counts are checked against the data before anything is made; a
// face name or file name that is not a proper text is an archive error. Data from outside
// (onlyLoadableBitmaps) names no file that the tables then keep in a slot: a bitmap name that is
// not a regular bitmap file that loads maps its slot to none, with a program-log line.
void LoadFontBitmapSlots(CArchive& ar, int version, BOOL onlyLoadableBitmaps = FALSE);
