// Reading the records of the main program's system description file, by its format version.
#include "korvorep/core/SystemDescriptionRecords.h"

#include "korvorep/core/PMaker.h"
#include "korvorep/core/ReportState.h"

#include "korvo/util/StoredObjects.h"
#include "korvo/util/StoredStationHead.h"
#include "korvo/util/SystemDescriptionVersions.h"

#include "platform/base/Archive.h"

// Loads the nested records of a system description file: a station reads its blocks, and a block
// its variables. Each Serialize asks GetReportFileVersion which fields the file holds, then keeps
// the child objects or passes over the rest with the Skip helpers. Because the archive has no
// field markers, a skipped field must still be read with its exact width and in its exact place.
// RegisterSystemDescriptionClasses has to run before such a file is read, so that the stored class
// names can be resolved.
IMPLEMENT_SERIAL(CStation, CObject, 0)
IMPLEMENT_SERIAL(CDbs, CObject, 0)
IMPLEMENT_SERIAL(SysDescription, CObject, 0)
IMPLEMENT_SERIAL(CPMArchSimple, CObject, 0)
IMPLEMENT_SERIAL(CPMArchComplex, CPMArchSimple, 0)
IMPLEMENT_SERIAL(CPMSmooth, CObject, 0)

namespace
{
// A dropped text is still checked, so a damaged one stops the loading here too.
void SkipText(CArchive& ar)
{
    CString text;
    ar >> text;
    RequireStoredText(ar, text);
}

// The type sets how many bytes are passed over and must match the stored field: Skip<WORD>(ar, 3)
// passes 6 bytes.
template <class T> void Skip(CArchive& ar, int count = 1)
{
    for (int i = 0; i < count; ++i)
    {
        T value{};
        ar >> value;
    }
}

void SkipStrings(CArchive& ar)
{
    CStringArray texts;
    texts.Serialize(ar);
    RequireStoredTexts(ar, texts);
}

void SkipBytes(CArchive& ar)
{
    CByteArray bytes;
    bytes.Serialize(ar);
}
} // namespace

CStation::~CStation()
{
    for (int i = 0; i < m_blocks.GetSize(); ++i)
        delete m_blocks.GetAt(i);
}

void CStation::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const int v = GetReportFileVersion();
    StoredStationHead head;
    ReadStoredStationHead(ar, v, head);
    LoadOwnedArray(ar, m_blocks, RUNTIME_CLASS(CDbs));
    // Files older than the server description end the station here, after a single number in those
    // that already have the server kind. Reading on would take bytes of the next record.
    if (v < SystemDescriptionVersion::kServerDescription)
    {
        if (v >= SystemDescriptionVersion::kStationServerKind)
            Skip<DWORD>(ar);
        return;
    }
    delete ReadOwnedObject(ar, RUNTIME_CLASS(SysDescription), TRUE);
    if (v >= SystemDescriptionVersion::kStationHome)
    {
        // The first home field is one text in older files and a string array from automatic
        // switching on; the second is a text in both.
        if (v < SystemDescriptionVersion::kAutomaticSwitching)
            SkipText(ar);
        else
            SkipStrings(ar);
        SkipText(ar);
    }
    if (v >= SystemDescriptionVersion::kStationCommunication)
        Skip<BYTE>(ar);
    if (v >= SystemDescriptionVersion::kAutomaticSwitching)
        Skip<BYTE>(ar);
}

void CDbs::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const int v = GetReportFileVersion();
    SkipText(ar);
    Skip<WORD>(ar, 3);
    // Older files hold one 2-byte field here, newer ones two 4-byte fields, so the wrong branch
    // would misplace the variables that follow.
    if (v < SystemDescriptionVersion::kBlockPeriodHysteresis)
        Skip<WORD>(ar);
    else
        Skip<DWORD>(ar, 2);
    try
    {
        LoadOwnedArray(ar, m_variables, RUNTIME_CLASS(CPMakerConf));
        if (v >= SystemDescriptionVersion::kBlockExpiry)
            Skip<DWORD>(ar);
        if (v >= SystemDescriptionVersion::kBlockFlags)
            Skip<BYTE>(ar);
    }
    catch (...)
    {
        // Frees the variables loaded before the failure. The array is left empty, so the
        // destructor's own call finds nothing to delete twice.
        DeleteVariables();
        throw;
    }
}

void CDbs::DeleteVariables()
{
    for (int i = 0; i < m_variables.GetSize(); ++i)
        delete m_variables.GetAt(i);
    m_variables.RemoveAll();
}

void SysDescription::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    const int v = GetReportFileVersion();
    SkipText(ar);
    Skip<DWORD>(ar, 2);
    for (int i = 0; i < 6; ++i)
        SkipText(ar);
    if (v >= SystemDescriptionVersion::kAutomaticSwitching)
        Skip<BYTE>(ar);
    for (int i = 0; i < 5; ++i)
        SkipStrings(ar);
    SkipBytes(ar);
    SkipBytes(ar);
    SkipStrings(ar);
    if (v >= SystemDescriptionVersion::kDescriptionClassIds)
        SkipStrings(ar);
}

void CPMArchSimple::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    Skip<DWORD>(ar);
    Skip<BYTE>(ar);
    Skip<DWORD>(ar);
}

void CPMArchComplex::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    // The simple archive's fields stand first in the complex record, so the base part is read
    // before the fields added here.
    CPMArchSimple::Serialize(ar);
    Skip<DWORD>(ar);
    SkipText(ar);
    Skip<DWORD>(ar, 2);
    Skip<WORD>(ar, 2);
    Skip<DWORD>(ar);
    Skip<WORD>(ar);
    Skip<BYTE>(ar);
}

void CPMSmooth::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        return;
    Skip<DWORD>(ar);
}

void RegisterSystemDescriptionClasses()
{
    // A static local is set up at the first call, so later calls register nothing again. The two
    // variable classes belong to the list because the blocks store such objects.
    static const AFX_CLASSINIT classes[] = {
        AFX_CLASSINIT(RUNTIME_CLASS(CStation)),       AFX_CLASSINIT(RUNTIME_CLASS(CDbs)),
        AFX_CLASSINIT(RUNTIME_CLASS(SysDescription)), AFX_CLASSINIT(RUNTIME_CLASS(CPMArchSimple)),
        AFX_CLASSINIT(RUNTIME_CLASS(CPMArchComplex)), AFX_CLASSINIT(RUNTIME_CLASS(CPMSmooth)),
        AFX_CLASSINIT(RUNTIME_CLASS(CPMakerConf)),    AFX_CLASSINIT(RUNTIME_CLASS(CPMaker)),
    };
    (void)classes;
}
