// The station sheet's settings record and its stored form.
#include "korvo/engineering/SystemSettingsSettings.h"

#include "korvo/util/FileVersions.h"
#include "korvo/objects/KisRect.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

IMPLEMENT_DYNAMIC(CSystemSettingsSettings, CObject)

namespace
{
constexpr int kFirstVersion = 314;         // the first work-list file that holds the record
constexpr int kFirstSwitchesVersion = 315; // with the switch byte
constexpr int kWideRectVersion = 250;      // any version that reads 32-bit rectangles
} // namespace

void CSystemSettingsSettings::SetDefaults()
{
    m_rcSheet = RECT{0, 0, 0, 0};
    m_rcBrowse = RECT{0, 0, 0, 0};
    m_strPath.Empty();
    m_nSwitches = 0;
}

void CSystemSettingsSettings::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        WriteScreenRect(ar, m_rcSheet);
        WriteScreenRect(ar, m_rcBrowse);
        ar << m_strPath << m_nSwitches;
        return;
    }
    const int version = GetLayoutFileVersion();
    SetDefaults();
    if (version < kFirstVersion)
        return;
    ReadScreenRect(ar, kWideRectVersion, m_rcSheet);
    ReadScreenRect(ar, kWideRectVersion, m_rcBrowse);
    ar >> m_strPath;
    RequireStoredText(ar, m_strPath);
    if (version >= kFirstSwitchesVersion)
        ar >> m_nSwitches;
}

CSystemSettingsSettings& GetSystemSettingsSettings()
{
    static CSystemSettingsSettings settings;
    return settings;
}
