// The report print sheet's settings record and its stored form.
#include "korvo/tools/ProtokolSheetSettings.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

// The schema number stays 0; Serialize tells older files apart by the layout file version.
IMPLEMENT_SERIAL(CProtokolSheetSettings, CObject, 0)

CProtokolSheetSettings g_protokolSettings;

namespace
{
constexpr int kLastVersionWithout = 315;

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
} // namespace

void CProtokolSheetSettings::SetDefaults()
{
    m_arrSources.RemoveAll();
    // The positions are fixed: other code finds the database at 0 and the dearchive folder at 1.
    m_arrSources.Add(LoadText(kDatabaseSourceText));
    m_arrSources.Add(LoadText(kDearchiveSourceText));
    m_strSource = m_arrSources.GetAt(0);
    m_strReport.Empty();
    m_bDatabase = 1;
    m_nTriggerNumber = 1;
    m_nCatchCount = 1;
    m_nOffsetMinutes = 0;
    m_nType = 0;
    m_timeFrom = CTime::GetCurrentTime();
    m_timeTo = m_timeFrom;
    m_nShift = kNoShift;
}

void CProtokolSheetSettings::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The order and widths must match the reads below. m_bDatabase and m_nReport are not
        // stored: the flag is worked out from the source after reading, the index when a report is
        // selected.
        ar << m_strSource << m_strReport << m_nType << m_nTriggerNumber << m_nCatchCount << m_nOffsetMinutes
           << m_timeFrom << m_timeTo << m_nShift;
        m_arrSources.Serialize(ar);
        return;
    }
    if (GetLayoutFileVersion() <= kLastVersionWithout)
    {
        SetDefaults();
        return;
    }
    ar >> m_strSource;
    RequireStoredText(ar, m_strSource);
    ar >> m_strReport;
    RequireStoredText(ar, m_strReport);
    ar >> m_nType >> m_nTriggerNumber >> m_nCatchCount >> m_nOffsetMinutes >> m_timeFrom >> m_timeTo >>
        m_nShift;
    m_arrSources.Serialize(ar);
    RequireStoredTexts(ar, m_arrSources);
    ApplyLanguageTexts();
}

void CProtokolSheetSettings::ApplyLanguageTexts()
{
    // A list without its two built-in entries (damaged) gets them back.
    if (m_arrSources.GetSize() < 2)
        m_arrSources.SetSize(2);
    const CString database = LoadText(kDatabaseSourceText);
    const CString dearchive = LoadText(kDearchiveSourceText);
    // The file may carry another language's texts, so the source is compared with the stored
    // entries before these are replaced. With stored entries A and B, source A and new texts X and
    // Y, the source becomes X; replacing the entries first would lose the match. A picked folder
    // stays unchanged.
    if (m_strSource == m_arrSources.GetAt(0))
    {
        m_strSource = database;
        m_bDatabase = 1;
    }
    else
    {
        m_bDatabase = 0;
        if (m_strSource == m_arrSources.GetAt(1))
            m_strSource = dearchive;
    }
    m_arrSources.SetAt(0, database);
    m_arrSources.SetAt(1, dearchive);
}
