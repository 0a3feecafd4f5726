// Readers of archived temporaries and inline fonts of graphic objects.
#include "korvo/objects/ObjectArchive.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/StoredObjects.h"

#include <cstring>

namespace
{
// Reads two kinds of stored parts and turns bad data into archive exceptions. Inline fonts take
// one of two layouts by file version, and both check the face name before the font is returned.
// Archived temporaries come back in an owner that also removes them from the archive's index.
constexpr int kFirstWideFontVersion = 250;

void RequireFaceName(CArchive& ar, const char* face)
{
    // The search stops at the field's end, so a name without a terminator is refused before
    // CString could read past the array.
    if (!std::memchr(face, 0, LF_FACESIZE))
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredText(ar, CString(face));
}
} // namespace

ArchivedTemporary ReadArchivedTemporary(CArchive& ar, const CRuntimeClass* objectClass)
{
    // The deleter keeps the archive's address, so the temporary must be destroyed before the
    // archive.
    return ArchivedTemporary(ReadOwnedObject(ar, objectClass, FALSE), ArchiveForgetDeleter{&ar});
}

LOGFONT ReadInlineFontRecord(CArchive& ar, int version)
{
    LOGFONT font{};
    if (version < kFirstWideFontVersion)
    {
        LOGFONT16 old{};
        // Reading field by field fixes the order and sizes, independent of structure padding.
        ar >> old.lfHeight >> old.lfWidth >> old.lfEscapement >> old.lfOrientation >> old.lfWeight;
        ar >> old.lfItalic >> old.lfUnderline >> old.lfStrikeOut >> old.lfCharSet >> old.lfOutPrecision >>
            old.lfClipPrecision >> old.lfQuality >> old.lfPitchAndFamily;
        ar.ReadExact(old.lfFaceName, sizeof old.lfFaceName);
        RequireFaceName(ar, old.lfFaceName);
        if (!LogFont16ToLogFont(&old, &font))
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        return font;
    }
    ar >> font.lfHeight >> font.lfWidth >> font.lfEscapement >> font.lfOrientation >> font.lfWeight;
    ar >> font.lfItalic >> font.lfUnderline >> font.lfStrikeOut >> font.lfCharSet >> font.lfOutPrecision >>
        font.lfClipPrecision >> font.lfQuality >> font.lfPitchAndFamily;
    ar.ReadExact(font.lfFaceName, sizeof font.lfFaceName);
    RequireFaceName(ar, font.lfFaceName);
    return font;
}
