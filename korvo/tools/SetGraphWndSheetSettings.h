// The persistent trend graph settings: the two fixed-layout blocks that carry every setting
// of a trend graph window (TrendGraphSettings, 356 bytes, and TrendLimitSettings, 22 bytes,
// both stored field by field, little-endian) and CSetGraphWndSheetSettings, the process's
// record of the archive folders and of both blocks, which the work-list file keeps.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"
#include "platform/ui/Gdi.h"

struct TrendGraphSettings
{
    static constexpr UINT kStoredSize = 356;

    // Every value a trend graph window starts with.
    TrendGraphSettings();

    // The 356 bytes; a font whose face name lacks its terminator or is not UTF-8 is
    // CArchiveException(generic).
    void Write(CArchive& ar) const;
    void Read(CArchive& ar);

    BYTE m_reserved[4][7]; // four empty text slots, never read
    DWORD m_curveVars[4];  // curve variables in memory only; values read back are not used
    COLORREF m_curveColours[4];
    COLORREF m_crBackground;
    COLORREF m_crTimeAxis;
    COLORREF m_crGrid;
    COLORREF m_crPlot;
    LOGFONT m_fonts[4];  // value axis, time axis (escapement 900: vertical labels), two more
    WORD m_nHistory;     // bit 0 load the period's history, bit 1 from the archive database
    WORD m_nSheetOption; // bit 0 switched by the settings sheet
    DWORD m_nShiftStep;  // seconds
    DWORD m_nStart;      // 0: follow the current time, else calendar seconds
    DWORD m_nSpan;       // seconds
    DWORD m_nInterval;   // seconds
    LONG m_nCurves;
    SHORT m_nCommonAxis;
    SHORT m_nSumCurve;
    float m_fAxisLow;
    float m_fAxisHigh;
    DWORD m_nArchiveDelay; // seconds, 0 to 5
};

struct TrendLimitSettings
{
    static constexpr UINT kStoredSize = 22;

    TrendLimitSettings();

    void Write(CArchive& ar) const;
    void Read(CArchive& ar);

    DWORD m_reserved;
    COLORREF m_crInner; // limit lines 2 and 3
    COLORREF m_crOuter; // limit lines 1 and 4
    COLORREF m_crThird; // edited, not drawn
    BYTE m_show[4];     // bit 0 of byte k: show limit line k + 1
    BYTE m_reserved2[2];
};

// The main window's current graph settings, which new windows and new projects start from
// (standby blocks while there is no main window).
TrendGraphSettings& GetCurrentTrendGraphSettings();
TrendLimitSettings& GetCurrentTrendLimitSettings();

class CSetGraphWndSheetSettings : public CObject
{
    DECLARE_SERIAL(CSetGraphWndSheetSettings)
public:
    // The text that stands for the main window's own archive folder (entry 0 of the list).
    static constexpr UINT kOwnArchiveText = 10295;
    static constexpr int kMaxFolders = 11;

    // Empty folders and default blocks; the document's SetDefaults completes them with the
    // language's text for every new project (a global made at start cannot ask for it yet).
    CSetGraphWndSheetSettings() = default;

    // The list becomes the one entry of the own archive folder's text, the current folder the
    // same, both blocks copies of the main window's current graph settings.
    void SetDefaults();

    // Current folder (string), recent folders (count, then strings), the two blocks. Reading a
    // work-list file below version 316 applies SetDefaults and reads nothing; otherwise the
    // blocks also become the main window's current graph settings and entry 0 (and the current
    // folder, when it was entry 0) takes the own archive folder's text of the language in use.
    void Serialize(CArchive& ar) override;

    CString m_strFolder;
    CStringArray m_arrFolders;
    TrendGraphSettings m_graph;
    TrendLimitSettings m_limits;
};

// The process-wide record.
CSetGraphWndSheetSettings& GetSetGraphWndSheetSettings();
