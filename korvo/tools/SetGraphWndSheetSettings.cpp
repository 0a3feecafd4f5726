// The trend graph settings blocks and record: defaults and stored forms.
#include "korvo/tools/SetGraphWndSheetSettings.h"

#include "korvo/tools/TrendGraphDefinition.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <cstring>

// Holds the trend graph settings and moves them between three places: the stored work-list file,
// the process-wide record and the blocks that new graph windows start from. Each block writes
// itself field by field and reads into a fresh object that replaces the old one only when the
// whole read has succeeded. The record stores its folders first and then both blocks; loading also
// copies the blocks into the current settings, while its defaults are taken from there. Write and
// read must therefore keep the same field order, since the stored form has no tags or lengths to
// resynchronise on.
IMPLEMENT_SERIAL(CSetGraphWndSheetSettings, CObject, 0)

namespace
{
constexpr int kFirstVersion = 316;

void DefaultFont(LOGFONT& font)
{
    SetDefaultLogFont(&font);
    std::strcpy(font.lfFaceName, "Arial");
}

// A font takes 60 bytes: five 4-byte values (20), eight single bytes and the 32-byte face name.
// Any change here shifts everything stored after it and must be mirrored in ReadFont.
void WriteFont(CArchive& ar, const LOGFONT& font)
{
    ar << font.lfHeight << font.lfWidth << font.lfEscapement << font.lfOrientation << font.lfWeight;
    ar << font.lfItalic << font.lfUnderline << font.lfStrikeOut << font.lfCharSet << font.lfOutPrecision
       << font.lfClipPrecision << font.lfQuality << font.lfPitchAndFamily;
    ar.Write(font.lfFaceName, LF_FACESIZE);
}

void ReadFont(CArchive& ar, LOGFONT& font)
{
    LOGFONT read{};
    ar >> read.lfHeight >> read.lfWidth >> read.lfEscapement >> read.lfOrientation >> read.lfWeight;
    ar >> read.lfItalic >> read.lfUnderline >> read.lfStrikeOut >> read.lfCharSet >> read.lfOutPrecision >>
        read.lfClipPrecision >> read.lfQuality >> read.lfPitchAndFamily;
    ar.ReadExact(read.lfFaceName, LF_FACESIZE);
    // The face name is raw file data, so its terminator has to be found before CString scans it;
    // without one the scan would run past the array.
    const void* end = std::memchr(read.lfFaceName, 0, LF_FACESIZE);
    if (!end)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    RequireStoredText(ar, CString(read.lfFaceName));
    font = read;
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
} // namespace

// Colours are 0x00BBGGRR, so the curves start as red, green, blue and magenta. A span of 300 s at
// an interval of 3 s gives 100 intervals.
TrendGraphSettings::TrendGraphSettings()
    : m_reserved{}, m_curveVars{}, m_curveColours{0x0000FF, 0x00FF00, 0xFF0000, 0xFF00FF},
      m_crBackground(0xFFFFFF), m_crTimeAxis(0xC0C0C0), m_crGrid(0x808000), m_crPlot(0x808080), m_fonts{},
      m_nHistory(0), m_nSheetOption(1), m_nShiftStep(60), m_nStart(0), m_nSpan(300), m_nInterval(3),
      m_nCurves(0), m_nCommonAxis(1), m_nSumCurve(0), m_fAxisLow(0.0f), m_fAxisHigh(0.0f), m_nArchiveDelay(1)
{
    for (LOGFONT& font : m_fonts)
        DefaultFont(font);
}

void TrendGraphSettings::Write(CArchive& ar) const
{
    // The parts add up to kStoredSize: 28 reserved bytes, 16 for variables, 32 for the eight
    // colours, 240 for the fonts and 40 for the remaining numbers make 356.
    ar.Write(m_reserved, sizeof(m_reserved));
    for (DWORD var : m_curveVars)
        ar << var;
    for (COLORREF colour : m_curveColours)
        ar << static_cast<DWORD>(colour);
    ar << static_cast<DWORD>(m_crBackground) << static_cast<DWORD>(m_crTimeAxis)
       << static_cast<DWORD>(m_crGrid) << static_cast<DWORD>(m_crPlot);
    for (const LOGFONT& font : m_fonts)
        WriteFont(ar, font);
    ar << m_nHistory << m_nSheetOption << m_nShiftStep << m_nStart << m_nSpan << m_nInterval << m_nCurves
       << m_nCommonAxis << m_nSumCurve << m_fAxisLow << m_fAxisHigh << m_nArchiveDelay;
}

void TrendGraphSettings::Read(CArchive& ar)
{
    // Reading into a local means that an exception from a short archive or a bad font leaves this
    // block as it was.
    TrendGraphSettings read;
    ar.ReadExact(read.m_reserved, sizeof(read.m_reserved));
    for (DWORD& var : read.m_curveVars)
        ar >> var;
    for (COLORREF& colour : read.m_curveColours)
        ar >> colour;
    ar >> read.m_crBackground >> read.m_crTimeAxis >> read.m_crGrid >> read.m_crPlot;
    for (LOGFONT& font : read.m_fonts)
        ReadFont(ar, font);
    ar >> read.m_nHistory >> read.m_nSheetOption >> read.m_nShiftStep >> read.m_nStart >> read.m_nSpan >>
        read.m_nInterval >> read.m_nCurves >> read.m_nCommonAxis >> read.m_nSumCurve >> read.m_fAxisLow >>
        read.m_fAxisHigh >> read.m_nArchiveDelay;
    *this = read;
}

TrendLimitSettings::TrendLimitSettings()
    : m_reserved(0), m_crInner(0x000080), m_crOuter(0x000080), m_crThird(0x000080), m_show{}, m_reserved2{}
{}

void TrendLimitSettings::Write(CArchive& ar) const
{
    // Four 4-byte values, four show flags and two reserved bytes make the 22 bytes of kStoredSize.
    ar << m_reserved << static_cast<DWORD>(m_crInner) << static_cast<DWORD>(m_crOuter)
       << static_cast<DWORD>(m_crThird);
    ar.Write(m_show, sizeof(m_show));
    ar.Write(m_reserved2, sizeof(m_reserved2));
}

void TrendLimitSettings::Read(CArchive& ar)
{
    TrendLimitSettings read;
    ar >> read.m_reserved >> read.m_crInner >> read.m_crOuter >> read.m_crThird;
    ar.ReadExact(read.m_show, sizeof(read.m_show));
    ar.ReadExact(read.m_reserved2, sizeof(read.m_reserved2));
    *this = read;
}

// The main window's blocks while it is there; before it is made and after it is gone the
// standby blocks answer.
TrendGraphSettings& GetCurrentTrendGraphSettings()
{
    // Callers get a reference and may assign through it, as Serialize does; without a host such
    // changes stay in this static block for later calls.
    static TrendGraphSettings standby;
    TrendGraphHost* host = CSeam<TrendGraphHost>::Get();
    TrendGraphSettings* current = host ? host->GetCurrentGraphSettings() : nullptr;
    return current ? *current : standby;
}

TrendLimitSettings& GetCurrentTrendLimitSettings()
{
    static TrendLimitSettings standby;
    TrendGraphHost* host = CSeam<TrendGraphHost>::Get();
    TrendLimitSettings* current = host ? host->GetCurrentLimitSettings() : nullptr;
    return current ? *current : standby;
}

void CSetGraphWndSheetSettings::SetDefaults()
{
    m_arrFolders.RemoveAll();
    m_arrFolders.Add(LoadText(kOwnArchiveText));
    m_strFolder = m_arrFolders.GetAt(0);
    m_graph = GetCurrentTrendGraphSettings();
    m_limits = GetCurrentTrendLimitSettings();
}

void CSetGraphWndSheetSettings::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strFolder;
        m_arrFolders.Serialize(ar);
        m_graph.Write(ar);
        m_limits.Write(ar);
        return;
    }
    // The version decides before anything is extracted, so the archive position stays put for
    // whatever follows in an older file.
    if (GetLayoutFileVersion() < kFirstVersion)
    {
        SetDefaults();
        return;
    }
    ar >> m_strFolder;
    RequireStoredText(ar, m_strFolder);
    m_arrFolders.Serialize(ar);
    RequireStoredTexts(ar, m_arrFolders);
    m_graph.Read(ar);
    m_limits.Read(ar);
    // Published only after both blocks were read, so a failed read leaves the current settings
    // untouched.
    GetCurrentTrendGraphSettings() = m_graph;
    GetCurrentTrendLimitSettings() = m_limits;

    const CString own = LoadText(kOwnArchiveText);
    // Ensures that entry 0 exists for the GetAt and SetAt below.
    if (m_arrFolders.GetSize() == 0)
        m_arrFolders.Add(own);
    // Compares with the stored entry 0, perhaps in another language, so it must come before that
    // entry is overwritten. A current folder equal to it takes the new text; one chosen from a
    // later entry stays.
    if (m_strFolder == m_arrFolders.GetAt(0))
        m_strFolder = own;
    m_arrFolders.SetAt(0, own);
}

CSetGraphWndSheetSettings& GetSetGraphWndSheetSettings()
{
    static CSetGraphWndSheetSettings settings;
    return settings;
}
