/*
 * Reads the parts of a graphic library file, and writes its header and font records in the newest
 * form. ReadHeader comes first: the version it returns is handed to the other readers, where it
 * decides the width of fields, which parts are skipped and whether table entries carry presence
 * flags. The table readers pass the entries one by one, in stored order, to the caller's callback.
 * Nothing is kept between calls except the position of the archive, so each part has to be
 * consumed in full before the next is read.
 */
#include "korvo/util/GraphicLibraryFormat.h"

#include "korvo/util/MyDocException.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Exception.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace GraphicLibraryFormat
{
namespace
{
void Skip(CArchive& ar, UINT bytes)
{
    // The length is checked before the buffer is allocated and read.
    ar.RequireAvailable(bytes);
    std::vector<BYTE> discarded(bytes);
    ar.ReadExact(discarded.data(), bytes);
}

DWORD ReadCount(CArchive& ar, int version, Counts counts)
{
    const DWORD count = ReadField(ar, version);
    // Only a four-byte count can have the top bit set: a two-byte one is zero-extended and ends at
    // 65535. Without withSign the bit stays in the count for the caller to deal with.
    if (counts == Counts::withSign && version >= kLongFieldsVersion && (count & 0x80000000u) != 0)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    return count;
}
} // namespace

int ReadHeader(CArchive& ar, NewerFileName name)
{
    // The extra zero byte keeps the header a terminated string for sscanf and for the loop over
    // its text.
    char header[kHeaderBytes + 1] = {};
    ar.ReadExact(header, kHeaderBytes);
    if (std::memcmp(header, kMark, sizeof kMark - 1) != 0)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    int version = 0;
    if (std::sscanf(header + sizeof kMark - 1, "%d", &version) != 1)
        version = 0;
    // A newer layout is unknown here, so reading stops before any field is taken with the wrong
    // width.
    if (version > kWrittenVersion)
    {
        if (name == NewerFileName::file)
            throw CMyDocException(CMyDocException::newerVersion, ar.m_strFileName);
        // The header text, made printable: it names what wrote the file.
        CString text;
        for (UINT i = 0; i < kHeaderBytes && header[i]; ++i)
            text += (header[i] >= 0x20 && header[i] < 0x7F) ? header[i] : '?';
        throw CMyDocException(CMyDocException::newerVersion, text);
    }
    // A header without a readable number arrives here as 0 and is treated as the oldest version,
    // as is any lower number.
    return std::max(version, kOldestVersion);
}

void WriteHeader(CArchive& ar)
{
    char header[kHeaderBytes + 1] = {};
    // The version takes at least three digits, so 42 would be written as "042". The terminating
    // zero has its own place in the buffer beyond the kHeaderBytes that are written.
    std::snprintf(header, sizeof header, "%s%03d", kMark, kWrittenVersion);
    ar.Write(header, kHeaderBytes);
}

namespace
{
// A field of two bytes before the long fields' version, of four from it on.
template <typename Short, typename Long> Long ReadSized(CArchive& ar, int version)
{
    if (version < kLongFieldsVersion)
    {
        // The short value widens by its own type: the bytes FF FF give 65535 through ReadField and
        // -1 through ReadSignedField.
        Short value = 0;
        ar >> value;
        return value;
    }
    Long value = 0;
    ar >> value;
    return value;
}
} // namespace

DWORD ReadField(CArchive& ar, int version)
{
    return ReadSized<WORD, DWORD>(ar, version);
}

LONG ReadSignedField(CArchive& ar, int version)
{
    return ReadSized<SHORT, LONG>(ar, version);
}

void SkipLayout(CArchive& ar, int version)
{
    Skip(ar, version < kLongFieldsVersion ? kLayoutBytesShort : kLayoutBytesLong);
}

void SkipBeforeTables(CArchive& ar, int version)
{
    // Versions up to kLastDiscardedObjectVersion hold two such objects in a row, later ones a
    // single one. Missing one would leave the archive in the wrong place for the tables.
    if (version <= kLastDiscardedObjectVersion)
        SkipDiscardedObject(ar);
    SkipDiscardedObject(ar);
    if (version >= kFirstReservedWordVersion)
        Skip(ar, version < kLongFieldsVersion ? 2 : 4);
}

namespace
{
// A table's entries, each behind its presence flag where the version has them (every entry is
// present before): `read` is told whether the entry is there and reads what it holds.
template <typename Read> void ReadEntries(CArchive& ar, DWORD count, bool flags, const Read& read)
{
    for (DWORD i = 0; i < count; ++i)
    {
        // Without flags in the file the entry counts as present and no byte is consumed for it.
        BYTE present = 1;
        if (flags)
            ar >> present;
        read(present != 0);
    }
}
} // namespace

void ReadFontTable(CArchive& ar, int version, Counts counts,
                   const std::function<LOGFONT(CArchive& ar, bool wide)>& readFont,
                   const std::function<void(const LOGFONT* font)>& entry)
{
    DWORD count = ReadCount(ar, version, counts);
    // The mark for wide records shares the stored number with the count, so it is read first and
    // then cleared; left in, it would inflate the number of entries. Short counts carry no such
    // mark and are left whole.
    const bool wide = version >= kLongFieldsVersion && (count & kWideFontsBit) != 0;
    if (version >= kLongFieldsVersion)
        count &= ~kWideFontsBit;
    const bool flags = version >= kFirstFlagVersion;
    // The record size serves the length check only: three entries without flags need three whole
    // records, three with flags at least three bytes. The product is formed in 64 bits so that a
    // huge count cannot wrap to a small one.
    const UINT record = version < kLongFieldsVersion ? kOldFontRecordBytes
                        : wide                       ? kWideFontRecordBytes
                                                     : kFontRecordBytes;
    // The least an entry takes: its flag, or a whole record where there is none.
    ar.RequireAvailable(static_cast<ULONGLONG>(count) * (flags ? 1 : record));
    ReadEntries(ar, count, flags, [&](bool present) {
        // An absent entry is still reported, as null, so the caller can keep its positions in step
        // with the stored ones.
        if (!present)
            return entry(nullptr);
        // readFont has to consume exactly one record, as the next entry follows directly. The font
        // lives only until the callback returns, so a caller that needs it longer must copy it.
        const LOGFONT font = readFont(ar, wide);
        entry(&font);
    });
}

void ReadBitmapTable(CArchive& ar, int version, Counts counts,
                     const std::function<void(const CString* name)>& entry)
{
    const DWORD count = ReadCount(ar, version, counts);
    // The least an entry takes: its flag, or the length byte of its name.
    ar.RequireAvailable(count);
    ReadEntries(ar, count, version >= kFirstFlagVersion, [&](bool present) {
        if (!present)
            return entry(nullptr);
        CString name;
        ar >> name;
        // The name is checked before the callback sees it; the pointer passed on is valid only
        // during that call.
        RequireStoredText(ar, name);
        entry(&name);
    });
}

void WriteFontRecord(CArchive& ar, const LOGFONT& font)
{
    ar << font.lfHeight << font.lfWidth << font.lfEscapement << font.lfOrientation << font.lfWeight;
    ar << font.lfItalic << font.lfUnderline << font.lfStrikeOut << font.lfCharSet << font.lfOutPrecision
       << font.lfClipPrecision << font.lfQuality << font.lfPitchAndFamily;
    // The name field is written at its full size, including what follows the terminating zero, so
    // that records have one fixed length.
    ar.Write(font.lfFaceName, LF_FACESIZE);
}
} // namespace GraphicLibraryFormat
