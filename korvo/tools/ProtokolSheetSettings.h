// CProtokolSheetSettings: the report print sheet's choices (data source and recent folders,
// report, report type, period, shift) that survive between openings and runs in the project's
// work-list file. One global instance, g_protokolSettings.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/base/Time.h"

class CProtokolSheetSettings : public CObject
{
    DECLARE_SERIAL(CProtokolSheetSettings)
public:
    // The texts of the two built-in data sources: the archive database and the dearchive
    // folder (the same text stands for the main window's archive folder elsewhere).
    static constexpr UINT kDatabaseSourceText = 10296;
    static constexpr UINT kDearchiveSourceText = 10295;
    static constexpr int kMaxSources = 12;
    static constexpr BYTE kNoShift = 0xFF;

    // The fields' defaults without the language texts and the clock, which a global
    // constructed at program start cannot ask for yet: an empty source list and the period 0.
    // The document's SetDefaults completes them for every new project.
    CProtokolSheetSettings() = default;

    // The two built-in sources, the database chosen, no report, type 0, trigger 1, catch
    // count 1, offset 0, the period now to now, no shift. The report index is kept.
    void SetDefaults();

    // Source, report (strings), type (1 byte), trigger number, catch count, offset minutes
    // (4 bytes each), period start and end (4 bytes each, calendar seconds), shift (1 byte),
    // the source list (count, then strings). Work-list files up to version 315 hold none:
    // reading them gives the defaults. After a read the built-in entries take the texts of the
    // language in use, and the source is matched against them.
    void Serialize(CArchive& ar) override;

    CStringArray m_arrSources; // [0] database, [1] dearchive folder, then picked folders
    CString m_strSource;
    CString m_strReport;
    LONG m_nReport = 0;
    BYTE m_bDatabase = 1;
    LONG m_nTriggerNumber = 1;
    LONG m_nCatchCount = 1;
    LONG m_nOffsetMinutes = 0;
    BYTE m_nType = 0; // report types 0 to 6
    CTime m_timeFrom;
    CTime m_timeTo;
    BYTE m_nShift = kNoShift;

private:
    void ApplyLanguageTexts();
};

extern CProtokolSheetSettings g_protokolSettings;
