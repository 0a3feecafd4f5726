// The stored form of the graphic library file (.klb), shared by the main program that reads its
// groups into a project and the library manager that reads and writes whole libraries: the
// header, the version cut-offs, the fields whose width follows the version, the font and bitmap
// tables. Both programs read through here, so that a change to the form is made once.
//
// The file: "KLBnnn" (the version, three digits; 7 bytes with the zero), the library manager's
// window layout block, a discarded object (two up to kLastDiscardedObjectVersion), the reserved
// word (from kFirstReservedWordVersion), the font table, the bitmap table, then the groups. Below
// kLongFieldsVersion the layout's fields, the reserved word and the tables' counts are 16 bits,
// from it 32 bits. Numbers are little-endian.
#pragma once

#include "platform/base/Archive.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/Gdi.h"

#include <functional>

namespace GraphicLibraryFormat
{
// ---- versions

// The version both programs write, and the newest they read.
inline constexpr int kWrittenVersion = 338;
// A header naming an older version (or none) is read as this one.
inline constexpr int kOldestVersion = 100;
// From this version: the reserved word after the discarded objects.
inline constexpr int kFirstReservedWordVersion = 207;
// From this version: every font and bitmap entry opens with a flag byte (0: an empty slot).
inline constexpr int kFirstFlagVersion = 248;
// From this version: fields and counts of 32 bits (16 before).
inline constexpr int kLongFieldsVersion = 250;
// Up to this version: two discarded objects after the layout block (one after it).
inline constexpr int kLastDiscardedObjectVersion = 315;

// ---- the header and the blocks before the tables

inline constexpr char kMark[] = "KLB";
inline constexpr UINT kHeaderBytes = 7;
// The reserved word the library manager writes.
inline constexpr DWORD kReservedWord = 1024;
// The library manager's window layout block: fields of 16 bits below kLongFieldsVersion, of 32
// bits from it.
inline constexpr UINT kLayoutBytesShort = 2 + 22 + 2 + 8 * 22 + 8 * 2 + 8 * 2 + 8 * 4 + 3 * 2;
inline constexpr UINT kLayoutBytesLong = 4 + 44 + 4 + 8 * 44 + 8 * 4 + 8 * 4 + 8 * 8 + 3 * 4;

// ---- the tables

// The font count's top bit (from kLongFieldsVersion): the font records are wide (UTF-16 faces).
inline constexpr DWORD kWideFontsBit = 0x80000000u;
// A font record: before kLongFieldsVersion the 16-bit form, then the plain one, or the wide one.
inline constexpr UINT kOldFontRecordBytes = 50;
inline constexpr UINT kFontRecordBytes = 60;
inline constexpr UINT kWideFontRecordBytes = 92;

// Who shows a file of a newer version: by the header's text (what wrote it), or by the file's name.
enum class NewerFileName
{
    header,
    file,
};

// Reads the header: not "KLB" is CArchiveException(badIndex); a version above kWrittenVersion is
// CMyDocException(newerVersion) with the header's printable text or the file's name. Returns the
// version, kOldestVersion for an older one or a header without digits.
int ReadHeader(CArchive& ar, NewerFileName name);
// Writes the header of kWrittenVersion.
void WriteHeader(CArchive& ar);

// A field of the layout block or a count: 16 bits below kLongFieldsVersion, 32 from it; as a
// number without sign, or with the sign of its width.
DWORD ReadField(CArchive& ar, int version);
LONG ReadSignedField(CArchive& ar, int version);

// Steps over the layout block.
void SkipLayout(CArchive& ar, int version);
// Steps over what lies between the layout block and the tables: the discarded objects and the
// reserved word.
void SkipBeforeTables(CArchive& ar, int version);

// How a reader takes the tables' counts: the main program as numbers without sign (the font
// count's top bit marks wide records), the library manager with their sign (a count with the top
// bit is CArchiveException(badIndex): it reads no wide records).
enum class Counts
{
    withoutSign,
    withSign,
};

// Reads the font table: every count is checked against the bytes left before an entry is read;
// `readFont` reads the record of an entry (whether it is wide), `entry` takes it (null for an
// empty slot).
void ReadFontTable(CArchive& ar, int version, Counts counts,
                   const std::function<LOGFONT(CArchive& ar, bool wide)>& readFont,
                   const std::function<void(const LOGFONT* font)>& entry);
// Reads the bitmap table: `entry` takes each entry's file name (checked as stored text; null for
// an empty slot).
void ReadBitmapTable(CArchive& ar, int version, Counts counts,
                     const std::function<void(const CString* name)>& entry);

// Writes one font record in the plain form of kWrittenVersion.
void WriteFontRecord(CArchive& ar, const LOGFONT& font);
} // namespace GraphicLibraryFormat
