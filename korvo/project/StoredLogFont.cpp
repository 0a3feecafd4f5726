// The font records of the program's stored files.
#include "korvo/project/StoredLogFont.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/StoredObjects.h"

#include <cstring>
#include <type_traits>

namespace
{
// A face name must end within its field and be UTF-8; anything else is damaged data.
void CheckFaceName(CArchive& ar, const char* face)
{
    // The search for a terminating zero comes first: making a CString of a field without one would
    // read on past its 32 bytes.
    if (!std::memchr(face, 0, LF_FACESIZE))
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredText(ar, CString(face));
}
} // namespace

// Fields are read one by one in file order, so padding in the structures does not matter. All
// three forms end in the program's own LOGFONT, and its face name gets the same check.
LOGFONT LoadStoredLogFont(CArchive& ar, int version, bool wide)
{
    LOGFONT font{};
    if (version < kFirstWideFontRecordVersion)
    {
        // Five 16-bit fields, eight single bytes and a 32-byte name make the 50 bytes: 10 + 8 +
        // 32. `wide` has no effect below version 250.
        LOGFONT16 old{};
        ar >> old.lfHeight >> old.lfWidth >> old.lfEscapement >> old.lfOrientation >> old.lfWeight;
        ar >> old.lfItalic >> old.lfUnderline >> old.lfStrikeOut >> old.lfCharSet >> old.lfOutPrecision >>
            old.lfClipPrecision >> old.lfQuality >> old.lfPitchAndFamily;
        ar.ReadExact(old.lfFaceName, sizeof old.lfFaceName);
        if (!LogFont16ToLogFont(&old, &font))
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
    else if (wide)
    {
        LOGFONTW w{};
        ar >> w.lfHeight >> w.lfWidth >> w.lfEscapement >> w.lfOrientation >> w.lfWeight;
        ar >> w.lfItalic >> w.lfUnderline >> w.lfStrikeOut >> w.lfCharSet >> w.lfOutPrecision >>
            w.lfClipPrecision >> w.lfQuality >> w.lfPitchAndFamily;
        // Each character is read as a 16-bit unit, because wchar_t is wider than that on some
        // platforms; 32 units make 64 bytes, and 20 + 8 + 64 gives the 92-byte record.
        for (auto& c : w.lfFaceName)
        {
            WORD unit = 0;
            ar >> unit;
            c = static_cast<std::remove_reference_t<decltype(c)>>(unit);
        }
        if (!LogFontWToLogFont(&w, &font))
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
    else
    {
        ar >> font.lfHeight >> font.lfWidth >> font.lfEscapement >> font.lfOrientation >> font.lfWeight;
        ar >> font.lfItalic >> font.lfUnderline >> font.lfStrikeOut >> font.lfCharSet >>
            font.lfOutPrecision >> font.lfClipPrecision >> font.lfQuality >> font.lfPitchAndFamily;
        ar.ReadExact(font.lfFaceName, LF_FACESIZE);
    }
    CheckFaceName(ar, font.lfFaceName);
    return font;
}
