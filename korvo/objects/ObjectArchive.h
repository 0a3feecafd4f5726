// Reading the parts of stored objects that older files keep in forms of their own: arrays
// stored as archived objects of their own, whose contents the reader takes over, and fonts
// stored inline in an object's data.
#pragma once

#include "platform/base/Archive.h"
#include "platform/ui/Gdi.h"

#include <memory>

// Takes an archived object out of the archive's index when it is deleted, so that a later
// reference to it in the same archive fails instead of reaching freed memory.
struct ArchiveForgetDeleter
{
    CArchive* archive = nullptr;
    void operator()(CObject* object) const
    {
        if (archive && object)
            archive->ForgetObject(object);
        delete object;
    }
};
using ArchivedTemporary = std::unique_ptr<CObject, ArchiveForgetDeleter>;

// Reads a new archived object of `objectClass` (or a class derived from it) whose contents the
// caller copies; a null, a back-reference or another class is an archive error.
ArchivedTemporary ReadArchivedTemporary(CArchive& ar, const CRuntimeClass* objectClass);

// A font stored inline: the 60-byte LOGFONT from file version 250 on, else the 50-byte record
// of 16-bit height, width, escapement, orientation and weight. A face name that does not end
// within its field or is not UTF-8 is an archive error.
LOGFONT ReadInlineFontRecord(CArchive& ar, int version);

// The font or bitmap number an object writes. A stored 0xFFFF announces an inline font record
// or bitmap name, so an object left without a slot (its file named a font or bitmap it did not
// hold) writes the default slot 0 rather than a number its reader would misread.
inline WORD StoredSlotNumber(WORD slot)
{
    return slot == 0xFFFF ? WORD{0} : slot;
}
