// The variable record of the main program's system description, read by its format version.
#include "korvorep/core/PMakerConf.h"

#include "korvorep/core/ReportState.h"
#include "korvorep/core/SystemDescriptionRecords.h"

#include "korvo/util/PigStringArray.h"
#include "korvo/util/StoredObjects.h"
#include "korvo/util/SystemDescriptionVersions.h"

#include "platform/base/Archive.h"

// Loads one variable record whose layout changes with the process-wide file version, so that
// version has to be set before a record is read. Fields are taken strictly in stream order: what
// the report generator needs goes into members, and the rest is read only to bring the archive to
// the next field. Flag bytes met early decide which later parts are present, and they are turned
// into the extra flag and value kind at the end. One field read too many or too few would shift
// everything after it.
IMPLEMENT_SERIAL(CPMakerConf, CObject, 0)

namespace
{
// Also used for texts that are dropped: their length varies, so they cannot be passed over by a
// fixed width.
CString ReadText(CArchive& ar)
{
    CString text;
    ar >> text;
    RequireStoredText(ar, text);
    return text;
}

// The type argument sets the width passed over: Skip<DWORD>(ar, 2) consumes 8 bytes,
// Skip<WORD>(ar) 2.
template <class T> void Skip(CArchive& ar, int count = 1)
{
    for (int i = 0; i < count; ++i)
    {
        T value{};
        ar >> value;
    }
}
} // namespace

void CPMakerConf::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const int v = GetReportFileVersion();
    // Cleared first because versions below kVariableRanges carry no second text. The archive
    // identifier is not reset: where the version has none, the object keeps the value it had.
    m_strName.Empty();
    m_strDescription.Empty();
    if (v >= SystemDescriptionVersion::kVariableObjects)
    {
        CPigStringArray texts;
        texts.Serialize(ar);
        m_strName = texts.GetString(0);
        m_strDescription = texts.GetString(1);
        RequireStoredText(ar, m_strName);
        RequireStoredText(ar, m_strDescription);
    }
    else
        m_strName = ReadText(ar);
    ar >> m_dataType >> m_multiplier >> m_offset;
    // Tested from the newest version down, since a new version satisfies the older limits too; the
    // field takes 8, 4 or 2 bytes.
    if (v >= SystemDescriptionVersion::kVariableObjects)
        Skip<DWORD>(ar, 2);
    else if (v >= SystemDescriptionVersion::kVariableLongInterval)
        Skip<DWORD>(ar);
    else
        Skip<WORD>(ar);
    if (v < SystemDescriptionVersion::kVariableConstantFlag)
    {
        Skip<WORD>(ar);
        Skip<DWORD>(ar);
    }
    if (v < SystemDescriptionVersion::kVariableObjects)
    {
        ReadText(ar);
        Skip<DWORD>(ar, 2);
        Skip<WORD>(ar, 2);
    }
    // The flag bytes stay in locals because the conditions further down need their bits after
    // other fields have been read.
    BYTE first = 0;
    BYTE second = 0;
    ar >> first >> second;
    if (v < SystemDescriptionVersion::kVariableWideOffset)
        Skip<BYTE>(ar);
    else
        Skip<WORD>(ar);
    BYTE third = 0;
    ar >> third;
    // Stays 0 in versions without this byte.
    BYTE fourth = 0;
    if (v >= SystemDescriptionVersion::kVariableFourthFlag)
        ar >> fourth;
    BYTE fifth = 0;
    if (v >= SystemDescriptionVersion::kVariableObjects)
    {
        ar >> fifth;
        Skip<BYTE>(ar, 2);
    }
    if (v >= SystemDescriptionVersion::kVariableEighthFlag)
        Skip<BYTE>(ar);
    if (v >= SystemDescriptionVersion::kVariableAccessLevel)
        Skip<WORD>(ar);
    // An older record ends here; the parts below are nested by version in the same way.
    if (v >= SystemDescriptionVersion::kVariableRanges)
    {
        if (v < SystemDescriptionVersion::kVariableObjects)
        {
            // Each of the low seven bits gives the form of one entry: set for a 4-byte number,
            // clear for a text. With mask 0x05, entries 0 and 2 are numbers and the other five are
            // texts.
            BYTE mask = 0;
            ar >> mask;
            for (int i = 0; i < 7; ++i)
            {
                if (mask & (1 << i))
                    Skip<DWORD>(ar);
                else
                    ReadText(ar);
            }
        }
        else
            Skip<DWORD>(ar, 9);
        Skip<DWORD>(ar, 2);
        // Older formats store the second text here, while newer ones delivered it with the name in
        // the string array.
        if (v < SystemDescriptionVersion::kVariableObjects)
            m_strDescription = ReadText(ar);
        Skip<DWORD>(ar);
        if (v >= SystemDescriptionVersion::kVariableValidity)
        {
            if (v < SystemDescriptionVersion::kVariableObjects)
            {
                ReadText(ar);
                if (v >= SystemDescriptionVersion::kVariableFourthFlag)
                    ReadText(ar);
                if (v >= SystemDescriptionVersion::kVariableDdeItem)
                    ReadText(ar);
            }
            if (v >= SystemDescriptionVersion::kVariableArchiveId)
                ar >> m_archiveId;
            if (v >= SystemDescriptionVersion::kVariableOpcMask)
                Skip<BYTE>(ar);
            // The validity limits, when the variable checks its validity.
            if (third & 0x10)
                Skip<DWORD>(ar, 2);
            if (v < SystemDescriptionVersion::kVariableObjects)
            {
                if (v >= SystemDescriptionVersion::kVariableSmoothing)
                    Skip<DWORD>(ar);
                if (v >= SystemDescriptionVersion::kVariableArchiveCheck)
                {
                    // A nonzero time announces three more bytes; after a zero nothing follows.
                    DWORD checkTime = 0;
                    ar >> checkTime;
                    if (checkTime != 0)
                    {
                        Skip<WORD>(ar);
                        Skip<BYTE>(ar);
                    }
                }
                if (v >= SystemDescriptionVersion::kVariableArchiveTable)
                    Skip<BYTE>(ar);
            }
            else
            {
                // The object is built only to move the archive past its data, so it is deleted at
                // once.
                if (fifth & 0x04)
                    delete ReadOwnedObject(ar, RUNTIME_CLASS(CPMArchSimple), TRUE);
                // Bits 5 and 6 of the byte: 0x40 gives 2 and an object follows, 0x20 gives 1 and
                // none does.
                const int smoothing = (fourth >> 5) & 3;
                if (smoothing == 2 || smoothing == 3)
                    delete ReadOwnedObject(ar, RUNTIME_CLASS(CPMSmooth), TRUE);
                if (v >= SystemDescriptionVersion::kVariableTextConstant)
                    ReadText(ar);
            }
        }
    }
    m_extraFlag = static_cast<BYTE>((first >> 5) & 1);
    // The top two bits hold the kind: 0x40 gives 1, 0xC0 gives 3.
    m_valueKind = static_cast<BYTE>((second >> 6) & 3);
    if (v < SystemDescriptionVersion::kVariableRanges)
    {
        // The value kind of the old flag bits.
        const int t = (second / 4) & 3;
        // k is 0 to 3: bit 4 of the first byte adds 1, and bit 7 adds 2 if bits 4 and 5 of the
        // second are clear. With first 0x80 and second 0x08, k is 2 and t is 2, so the kind
        // becomes 2. With k at 3, t can only raise the kind; with 0 or 1 it stays.
        const int k = ((first & 0x10) ? 1 : 0) + ((first & 0x80) && (second & 0x30) == 0 ? 2 : 0);
        if (k == 2)
            m_valueKind = static_cast<BYTE>(t);
        else if (k == 3 && t > m_valueKind)
            m_valueKind = static_cast<BYTE>(t);
    }
    // Zero is no kind of its own and counts as integer, so a loaded record holds 1 to 3.
    if (m_valueKind == 0)
        m_valueKind = 1;
}
