// What the tests of the report items' stored forms share: the item base's record as each format
// version writes it, a font description in its 60-byte and 50-byte forms, the golden archive of
// an item read back at a version, and a document whose font table the items draw with.
#pragma once

#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/ReportState.h"
#include "tests/support/ArchiveBytes.h"

#include "korvo/util/DrawPrimitives.h"

#include <cstring>
#include <string>

namespace korvo::test
{
struct BaseRecord
{
    std::string name;
    unsigned group = 0;
    int left = 0;
    int top = 0;
    int right = 20;
    int bottom = 20;
    unsigned fixed = 0;
};

// The item base's record at a version: name, group, a dropped word (265-315), the rectangle
// (16-bit left, top, right, bottom below 250; 32-bit from 250; 16-bit top, left, bottom, right
// from 306), the fixed byte from 222.
inline ArchiveBytes& AppendBase(ArchiveBytes& bytes, const BaseRecord& base, int version)
{
    bytes.Str(base.name).U16(base.group);
    if (version >= 265 && version <= 315)
        bytes.U32(0xDEADBEEF);
    if (version < 250)
        bytes.U16(base.left & 0xFFFF)
            .U16(base.top & 0xFFFF)
            .U16(base.right & 0xFFFF)
            .U16(base.bottom & 0xFFFF);
    else if (version < 306)
        bytes.I32(base.left).I32(base.top).I32(base.right).I32(base.bottom);
    else
        bytes.U16(base.top & 0xFFFF)
            .U16(base.left & 0xFFFF)
            .U16(base.bottom & 0xFFFF)
            .U16(base.right & 0xFFFF);
    if (version >= 222)
        bytes.U8(base.fixed);
    return bytes;
}

// A font description: 60 bytes, or the 50 of versions below 250.
inline ArchiveBytes& AppendLogFont(ArchiveBytes& bytes, const LOGFONT& lf, bool wide)
{
    if (wide)
        bytes.I32(lf.lfHeight).I32(lf.lfWidth).I32(lf.lfEscapement).I32(lf.lfOrientation).I32(lf.lfWeight);
    else
        bytes.U16(lf.lfHeight & 0xFFFF)
            .U16(lf.lfWidth & 0xFFFF)
            .U16(lf.lfEscapement & 0xFFFF)
            .U16(lf.lfOrientation & 0xFFFF)
            .U16(lf.lfWeight & 0xFFFF);
    bytes.U8(lf.lfItalic).U8(lf.lfUnderline).U8(lf.lfStrikeOut).U8(lf.lfCharSet).U8(lf.lfOutPrecision);
    bytes.U8(lf.lfClipPrecision).U8(lf.lfQuality).U8(lf.lfPitchAndFamily);
    Bytes face(LF_FACESIZE, 0);
    std::memcpy(face.data(), lf.lfFaceName, std::strlen(lf.lfFaceName));
    return bytes.Raw(face);
}

inline LOGFONT TestFont(const char* face, LONG height)
{
    LOGFONT lf{};
    SetDefaultLogFont(&lf);
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfHeight = height;
    lf.lfWeight = 700;
    return lf;
}

// Reads the item from bytes written at a version.
template <class T> void LoadAtVersion(T& item, const Bytes& bytes, int version)
{
    CReportFileVersionScope scope(version);
    LoadBytes(item, bytes);
}
} // namespace korvo::test
