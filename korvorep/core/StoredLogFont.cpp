// Font descriptions in report files.
#include "korvorep/core/StoredLogFont.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <cstring>

namespace
{
// A face name must end within its field and be text.
void RequireFaceName(CArchive& ar, const char* face, std::size_t size)
{
    // memchr looks for the closing zero inside the field only. CString(face) below reads up to
    // that zero, so a field filled with 32 letters and no zero must throw here, or the read would
    // run past the field.
    const void* end = std::memchr(face, 0, size);
    if (!end)
        throw CArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredText(ar, CString(face));
}
} // namespace

void WriteStoredLogFont(CArchive& ar, const LOGFONT& lf)
{
    // The order of the fields is the file's format: ReadStoredLogFont reads them in the same
    // order, and a change on one side alone shifts whatever follows.
    ar << lf.lfHeight << lf.lfWidth << lf.lfEscapement << lf.lfOrientation << lf.lfWeight;
    ar << lf.lfItalic << lf.lfUnderline << lf.lfStrikeOut << lf.lfCharSet << lf.lfOutPrecision
       << lf.lfClipPrecision << lf.lfQuality << lf.lfPitchAndFamily;
    ar.Write(lf.lfFaceName, LF_FACESIZE);
}

LOGFONT ReadStoredLogFont(CArchive& ar, bool wide)
{
    LOGFONT lf{};
    if (wide)
    {
        ar >> lf.lfHeight >> lf.lfWidth >> lf.lfEscapement >> lf.lfOrientation >> lf.lfWeight;
        ar >> lf.lfItalic >> lf.lfUnderline >> lf.lfStrikeOut >> lf.lfCharSet >> lf.lfOutPrecision >>
            lf.lfClipPrecision >> lf.lfQuality >> lf.lfPitchAndFamily;
        ar.ReadExact(lf.lfFaceName, LF_FACESIZE);
        RequireFaceName(ar, lf.lfFaceName, LF_FACESIZE);
        return lf;
    }
    // The older form is read through the narrower structure because five numbers take 2 bytes less
    // each, 10 bytes in total. A wrong choice of form would leave the archive at the wrong place
    // for the next object.
    LOGFONT16 old{};
    ar >> old.lfHeight >> old.lfWidth >> old.lfEscapement >> old.lfOrientation >> old.lfWeight;
    ar >> old.lfItalic >> old.lfUnderline >> old.lfStrikeOut >> old.lfCharSet >> old.lfOutPrecision >>
        old.lfClipPrecision >> old.lfQuality >> old.lfPitchAndFamily;
    ar.ReadExact(old.lfFaceName, sizeof old.lfFaceName);
    RequireFaceName(ar, old.lfFaceName, sizeof old.lfFaceName);
    if (!LogFont16ToLogFont(&old, &lf))
        throw CArchiveException(CArchiveException::generic, ar.m_strFileName);
    return lf;
}
