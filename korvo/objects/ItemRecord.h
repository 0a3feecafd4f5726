// The stored form that a library item shares between the main program and the library manager:
// its record fields (name, design rectangle, screen rectangle, flag byte), which both programs'
// item classes read and write through one function so that their files stay byte-identical,
// and the owned arrays of items and objects that groups and items keep.
#pragma once

#include "korvo/objects/KisRect.h"

#include "platform/base/Archive.h"
#include "platform/base/Array.h"
#include "platform/base/String.h"

// Writes or reads an item's record fields: the name (an archived string, UTF-8 on reading),
// the design rectangle, the screen rectangle and the flag byte, in the layout of the project
// file version being read (GetProjectFileVersion) and always in the newest layout written.
void SerializeItemRecord(CArchive& ar, CString& name, DESIGNRECT& design, RECT& rect, BYTE& flags);

// Reads an array of owned items or objects stored as an archived object: null (when the
// container may have none; the result is then null) or a new object array whose elements are
// new objects of `elementClass`. The caller owns the result; on an exception nothing is left.
CObArray* LoadOwnedArrayOrNull(CArchive& ar, const CRuntimeClass* elementClass, BOOL allowNull);
// Deletes every element of an owned array and the array itself.
void DeleteOwnedArray(CObArray* array);
