// Stations: copies, and the stored record with the server settings of older files.
#include "korvo/model/Station.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/SysDescription.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"
#include "korvo/util/StoredStationHead.h"
#include "korvo/util/SystemDescriptionVersions.h"

#include "platform/base/Archive.h"

// Keeps a station's settings, its server description and its data blocks together through copying,
// storing and loading. The station owns the description and the blocks, so replacing them deletes
// the old objects. Loading first drops what the station held, then reads the record head and the
// blocks. The description follows as a stored object or, for older files, is built by
// LoadLegacyServer from the server name in the head.
IMPLEMENT_SERIAL(CStation, CComStaDbsPmk, 0)

CStation::CStation() : m_pDescription(new SysDescription(SysDescription::kProcessMemory)) {}

// CopySettings leaves data blocks alone, so they are copied here one by one. m_pDescription is
// still null when CopySettings runs; SetDescription then deletes nothing and puts the copy in
// place.
CStation::CStation(const CStation& other) : CComStaDbsPmk(other)
{
    CopySettings(other);
    for (int i = 0; i < other.m_buffers.GetSize(); ++i)
        AddDbs(new CDbs(*other.m_buffers.GetAt(i), this, TRUE));
}

CStation::~CStation()
{
    DeleteBuffers();
    delete m_pDescription;
}

int CStation::GetObjectKind() const
{
    return kKindStation;
}

const CString& CStation::GetNameString() const
{
    return StationName;
}

const char* CStation::GetNameText() const
{
    return StationName.GetString();
}

void CStation::CopySettings(const CStation& other)
{
    if (&other == this)
        return;
    StationName = other.StationName;
    StAttr1 = other.StAttr1;
    StAttr2 = other.StAttr2;
    StAttr3 = other.StAttr3;
    StAttr4 = other.StAttr4;
    SwitchAuto = other.SwitchAuto;
    TypeComm = other.TypeComm;
    CompBridge = other.CompBridge;
    m_unstoredFlag = other.m_unstoredFlag;
    m_unstoredValue = other.m_unstoredValue;
    SetDescription(new SysDescription(*other.m_pDescription));
    CompHome.Copy(other.CompHome);
    m_converted = 0;
}

// Setting the description already held must do nothing, or it would be deleted and then kept. Null
// is replaced by a new process memory description, so the pointer is not null afterwards.
void CStation::SetDescription(SysDescription* description)
{
    if (description == m_pDescription)
        return;
    delete m_pDescription;
    m_pDescription = description ? description : new SysDescription(SysDescription::kProcessMemory);
}

void CStation::ResetBlockChangeTimes()
{
    for (int i = 0; i < m_buffers.GetSize(); ++i)
        m_buffers.GetAt(i)->SetNewestChangeTime(-1);
}

CDbs* CStation::GetDbs(int index) const
{
    return m_buffers.GetAt(index);
}

void CStation::AddDbs(CDbs* dbs)
{
    dbs->SetOwner(this);
    m_buffers.Add(dbs);
}

// The array is emptied after the deletes so that no pointer to a deleted block remains; Serialize
// relies on this when it loads into a station already in use.
void CStation::DeleteBuffers()
{
    for (int i = 0; i < m_buffers.GetSize(); ++i)
        delete m_buffers.GetAt(i);
    m_buffers.RemoveAll();
}

void CStation::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The order written here is the one the loading branch expects; a new field needs a
        // version check there so that older files still load.
        ar << StationName << StAttr1 << StAttr2 << StAttr3 << StAttr4;
        ar.WriteObject(&m_buffers);
        ar.WriteObject(m_pDescription);
        CompHome.Serialize(ar);
        ar << CompBridge << TypeComm << SwitchAuto;
        return;
    }

    const int v = GetSystemFileVersion();
    DeleteBuffers();
    SetDescription(nullptr);
    m_converted = 0;
    // Files older than these fields do not reach the reads below, so their defaults are set first:
    // no bridging computer, TypeComm 0 and automatic switching on.
    CompBridge.Empty();
    TypeComm = 0;
    SwitchAuto = 1;

    StoredStationHead head;
    ReadStoredStationHead(ar, v, head);
    StationName = head.name;
    const CString serverName = head.serverName;
    StAttr1 = head.attributes[0];
    StAttr2 = head.attributes[1];
    StAttr3 = head.attributes[2];
    StAttr4 = head.attributes[3];
    LoadOwnedArray(ar, m_buffers, RUNTIME_CLASS(CDbs));
    for (int i = 0; i < m_buffers.GetSize(); ++i)
        m_buffers.GetAt(i)->SetOwner(this);
    if (v >= SystemDescriptionVersion::kServerDescription)
    {
        SetDescription(
            static_cast<SysDescription*>(ReadOwnedObject(ar, RUNTIME_CLASS(SysDescription), FALSE)));
    }
    else
    {
        LONG legacyKind = 0;
        if (v >= SystemDescriptionVersion::kStationServerKind)
            ar >> legacyKind;
        LoadLegacyServer(serverName, legacyKind);
    }

    CompHome.RemoveAll();
    if (v >= SystemDescriptionVersion::kStationHome)
    {
        // Before kAutomaticSwitching a station had one home computer, stored as a single text. It
        // becomes a list of one entry, and an empty text becomes an empty list.
        if (v < SystemDescriptionVersion::kAutomaticSwitching)
        {
            CString home;
            ar >> home;
            RequireStoredText(ar, home);
            if (!home.IsEmpty())
                CompHome.Add(home);
        }
        else
        {
            CompHome.Serialize(ar);
            RequireStoredTexts(ar, CompHome);
        }
        ar >> CompBridge;
        RequireStoredText(ar, CompBridge);
    }
    if (v >= SystemDescriptionVersion::kStationCommunication)
        ar >> TypeComm;
    if (v >= SystemDescriptionVersion::kAutomaticSwitching)
        ar >> SwitchAuto;
}

// The two internal names need no profile. For any other name the description gets its name first,
// because LoadFromProfile uses it as the section to read.
void CStation::LoadLegacyServer(const CString& serverName, LONG legacyKind)
{
    if (serverName == SysDescription::kMemoryName)
    {
        SetDescription(new SysDescription(SysDescription::kProcessMemory));
        return;
    }
    if (serverName == SysDescription::kSystemName)
    {
        SetDescription(new SysDescription(SysDescription::kSystemValues));
        return;
    }
    // Older files named the server only; its settings were in the program profile.
    auto* description = new SysDescription;
    description->SetName(serverName);
    SetDescription(description);
    if (!description->LoadFromProfile() || description->GetKind() != legacyKind)
    {
        // The kind from the station file wins over a missing or different profile entry, and the
        // station is marked as converted.
        description->SetKind(legacyKind);
        m_converted = 1;
    }
}
