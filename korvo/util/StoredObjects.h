// Reading the objects a stored record owns. A record of the process model owns the objects it
// holds (a station its data block array, a block its variables, a variable its archiving and
// smoothing settings), so each must be a new object of the expected class in the archive,
// never a back-reference: damaged data can then make no second owner and no cycle. Texts
// read must be UTF-8.
#pragma once

#include "platform/base/Archive.h"
#include "platform/base/Array.h"

// Reads one object that the caller will own: null (when allowed) or a new object of a class
// derived from `base`. A back-reference is CArchiveException(badIndex), another class
// badClass, null where none is allowed badIndex. On an exception nothing is left to the caller.
CObject* ReadOwnedObject(CArchive& ar, const CRuntimeClass* base, BOOL allowNull);

// Reads an object array (a new CObArray record: count, then the elements) into `array`,
// which the caller owns together with every element: each element must be a new object of a
// class derived from `elementClass`. The array object takes the array's place in the
// archive's index. Elements are added as they are read, so that on an exception the caller's
// array holds (and the caller deletes) exactly the elements that were read whole.
void LoadOwnedArray(CArchive& ar, CObArray& array, const CRuntimeClass* elementClass);

// CArchiveException(generic) when a text read from the archive is not UTF-8.
void RequireStoredText(CArchive& ar, const CString& text);
void RequireStoredTexts(CArchive& ar, const CStringArray& texts);

// Reads and deletes a discarded object of a stored file: only an array of plain values (byte,
// word, double word or string array) or a null object. Another class is an archive error
// (badClass): an object array or an owner of objects would leave objects nobody owns, or parts
// the file could refer to again after they were deleted.
void SkipDiscardedObject(CArchive& ar);
