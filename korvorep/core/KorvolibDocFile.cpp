// The report document's file: the header, the window layout block, the report names, the
// font and bitmap tables, the archive connection and settings, the variable snapshot, the
// reports and the printer setup, in every format version from 100 to 323; and the load steps
// that follow a read. A read goes into a document of its own and replaces this one's contents
// only when the whole file was read.
#include "korvorep/core/KorvolibDoc.h"

#include "korvorep/core/ConnectionScrambler.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/MyDocException.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/PrinterServices.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/ReportViewLink.h"
#include "korvorep/core/StoredLogFont.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/GlobalMemory.h"

#include <cstring>

namespace
{
// Lower limit of the accepted range: ReadFile raises a smaller or unreadable version to 100
// instead of refusing the file.
constexpr int kMinimumVersion = 100;
// From this version on, counts and coordinates are stored in 32 bits; before it they are 16-bit
// values. ReadFile turns this into the flag "wide" that the read helpers take.
constexpr int kWideLayoutVersion = 250;
constexpr int kSystemPathVersion = 232;
constexpr int kCompletionMarkVersion = 207;
constexpr int kConnectionVersion = 266;
constexpr int kReadToEndVersion = 322;
constexpr int kPrinterPerReportVersion = 221;
constexpr DWORD kCompletionMark = 1024;
// Stored size of one font: five 32-bit numbers (20), eight single bytes (8) and the face name (32)
// make 60. With 16-bit numbers the first part shrinks to 10, which gives 50.
constexpr std::size_t kLogFontBytes = 60;
constexpr std::size_t kLogFont16Bytes = 50;

// The digits after the magic as a decimal number (blanks and a sign first, digits up to the
// first other character); nothing readable gives 0.
int ParseVersion(const char header[7])
{
    // Parsing starts behind the three letters of the magic. "KRP323" with its closing zero gives
    // 3, 32, 323 and stops at the zero.
    int i = 3;
    while (i < 7 && (header[i] == ' ' || (header[i] >= '\t' && header[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < 7 && (header[i] == '+' || header[i] == '-'))
        negative = header[i++] == '-';
    // At most four characters are left after the magic, so the value stays below 10000 and cannot
    // overflow.
    long value = 0;
    for (; i < 7 && header[i] >= '0' && header[i] <= '9'; ++i)
        value = value * 10 + (header[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

void LoadText(CArchive& ar, CString& text)
{
    ar >> text;
    RequireStoredText(ar, text);
}

// Writes 44 bytes: three numbers, two points and a rectangle, 4 bytes per value. The order must
// stay that of the wide branch of ReadPlacement.
void WritePlacement(CArchive& ar, const WINDOWPLACEMENT& p)
{
    ar << static_cast<DWORD>(p.length) << static_cast<DWORD>(p.flags) << static_cast<DWORD>(p.showCmd);
    ar << p.ptMinPosition.x << p.ptMinPosition.y << p.ptMaxPosition.x << p.ptMaxPosition.y;
    ar << p.rcNormalPosition.left << p.rcNormalPosition.top << p.rcNormalPosition.right
       << p.rcNormalPosition.bottom;
}

void ReadPlacement(CArchive& ar, WINDOWPLACEMENT& p, bool wide)
{
    if (wide)
    {
        DWORD length = 0, flags = 0, show = 0;
        ar >> length >> flags >> show;
        p.length = length;
        p.flags = flags;
        p.showCmd = show;
        ar >> p.ptMinPosition.x >> p.ptMinPosition.y >> p.ptMaxPosition.x >> p.ptMaxPosition.y;
        ar >> p.rcNormalPosition.left >> p.rcNormalPosition.top >> p.rcNormalPosition.right >>
            p.rcNormalPosition.bottom;
        return;
    }
    // Three words, then the two positions and the rectangle as 16-bit values (22 bytes).
    WORD length = 0, flags = 0, show = 0;
    ar >> length >> flags >> show;
    p.length = length;
    p.flags = flags;
    p.showCmd = show;
    // Signed 16-bit values, so that a window placed left of or above the origin keeps its negative
    // coordinates when they are widened.
    SHORT v[8] = {};
    for (SHORT& value : v)
        ar >> value;
    p.ptMinPosition = POINT{v[0], v[1]};
    p.ptMaxPosition = POINT{v[2], v[3]};
    p.rcNormalPosition = RECT{v[4], v[5], v[6], v[7]};
}

DWORD ReadNumber(CArchive& ar, bool wide)
{
    if (wide)
    {
        DWORD value = 0;
        ar >> value;
        return value;
    }
    // An unsigned word is widened with zeros: a stored 0xFFFF comes back as 65535, not as -1.
    WORD value = 0;
    ar >> value;
    return value;
}

// Expects s to hold the defaults already, because for an older file one setting may not be
// assigned here at all.
void ReadArchiveSettings(CArchive& ar, ArchiveSettings& s, int version)
{
    ar >> s.tableSetting1 >> s.tableSetting2 >> s.tableSetting3;
    LoadText(ar, s.valueTable);
    LoadText(ar, s.secondValueTable);
    LoadText(ar, s.singleQueryTable);
    ar >> s.singleQueryMode >> s.stationTableUsed;
    if (version >= kReadToEndVersion)
        ar >> s.readToEnd;
    else
    {
        // Before version 322 the number in this place is not taken as readToEnd, but it must be
        // consumed to keep the following fields aligned. readToEnd then becomes 1 when the station
        // table is used and otherwise keeps the caller's default.
        DWORD skipped = 0;
        ar >> skipped;
        if (s.stationTableUsed != 0)
            s.readToEnd = 1;
    }
    ar >> s.identifiersAreNames >> s.timeIsTimestamp;
    LoadText(ar, s.stationTable);
    ar >> s.timeInMilliseconds;
    for (CString& column : s.columns)
        LoadText(ar, column);
    ar >> s.binaryColumns;
}

// Writes the current format only, so the sequence must match what ReadArchiveSettings reads for
// version 322 and later. A field added to one side alone shifts what follows it in the file.
void WriteArchiveSettings(CArchive& ar, const ArchiveSettings& s)
{
    ar << s.tableSetting1 << s.tableSetting2 << s.tableSetting3;
    ar << s.valueTable << s.secondValueTable << s.singleQueryTable;
    ar << s.singleQueryMode << s.stationTableUsed << s.readToEnd << s.identifiersAreNames
       << s.timeIsTimestamp;
    ar << s.stationTable;
    ar << s.timeInMilliseconds;
    for (const CString& column : s.columns)
        ar << column;
    ar << s.binaryColumns;
}

void WriteLogFont(CArchive& ar, const LOGFONT& lf)
{
    // A height of 0 is stored as 1; the font in the table itself is not changed.
    LONG height = lf.lfHeight == 0 ? 1 : lf.lfHeight;
    ar << height << lf.lfWidth << lf.lfEscapement << lf.lfOrientation << lf.lfWeight;
    ar << lf.lfItalic << lf.lfUnderline << lf.lfStrikeOut << lf.lfCharSet << lf.lfOutPrecision
       << lf.lfClipPrecision << lf.lfQuality << lf.lfPitchAndFamily;
    // The whole name field is written, including what follows the terminator, so that each font
    // record has the same length.
    ar.Write(lf.lfFaceName, LF_FACESIZE);
}

LOGFONT ReadLogFont(CArchive& ar, bool wide)
{
    return ReadStoredLogFont(ar, wide);
}

// The cast is unchecked, so Array and rc must name the same class. The caller owns the returned
// object and has to delete it.
template <class Array> Array* ReadOwned(CArchive& ar, const CRuntimeClass* rc)
{
    return static_cast<Array*>(ReadOwnedObject(ar, rc, FALSE));
}
} // namespace

// ---- the layout block

void CKorvolibDoc::WriteLayoutBlock(CArchive& ar) const
{
    // The zero fills the place that ReadFile loads into m_nNewDocument. The block has a fixed
    // size: 8 for these two, 44 for the main window, 4 for the count, 352 for eight placements, 32
    // for the report numbers, 64 for the scroll positions, 12 for the bars and 32 for the zooms
    // make 548, which is kLayoutBlockSize.
    ar << static_cast<DWORD>(m_nUnit) << DWORD{0};
    WritePlacement(ar, m_layout.mainPlacement);
    ar << m_layout.windowCount;
    for (const WINDOWPLACEMENT& placement : m_layout.placements)
        WritePlacement(ar, placement);
    for (DWORD report : m_layout.reports)
        ar << report;
    for (const POINT& scroll : m_layout.scroll)
        ar << scroll.x << scroll.y;
    for (DWORD bar : m_layout.barSwitches)
        ar << bar;
    for (DWORD zoom : m_layout.zooms)
        ar << zoom;
}

// ---- Serialize

void CKorvolibDoc::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Bands and item order are brought up to date before anything is written, because the
        // reports are stored as they stand at that moment.
        AssignBands();
        SortItems();
        // The layout must be captured before WriteFile, whose layout block comes right after the
        // header. Without a link the layout already in m_layout is written.
        if (ReportShellLink* link = CSeam<ReportShellLink>::Get())
            link->CaptureWindowLayout(*this);
        WriteFile(ar);
        return;
    }
    CKorvolibDoc read{ReadTarget{}};
    CDocument* previousDocument = ar.m_pDocument;
    // While the file loads, the archive names the temporary document as its own, so that objects
    // asking the archive for their document do not reach this one. The old pointer is put back on
    // success and on failure, since read ends with this call.
    ar.m_pDocument = &read;
    std::vector<std::unique_ptr<CPMaker>> variables;
    HGLOBAL devMode = nullptr;
    HGLOBAL devNames = nullptr;
    CString password;
    try
    {
        read.m_strPathName = ar.m_strFileName;
        read.ReadFile(ar);
        // The records go to the main window, the printer setup to the application.
        variables = std::move(read.m_readVariables);
        devMode = read.m_readDevMode;
        devNames = read.m_readDevNames;
        // The handles now belong to the local variables; clearing the members keeps read from
        // holding them as well.
        read.m_readDevMode = read.m_readDevNames = nullptr;
        password = read.m_readPassword;
    }
    catch (...)
    {
        ar.m_pDocument = previousDocument;
        throw;
    }
    ar.m_pDocument = previousDocument;
    // Nothing in this document has been touched up to here, so an exception from ReadFile leaves
    // it unchanged. After the exchange, read holds the old contents until it goes out of scope.
    SwapContents(read);
    GetReportVariables().TakeStored(std::move(variables));
    if (devMode && devNames)
        SetApplicationPrinter(devMode, devNames, TRUE);
    // A file without a password leaves the one in the credentials file as it is.
    if (!password.IsEmpty())
        SetArchivePassword(password);
    // Comes last because the load steps work on the exchanged contents and ask for the
    // application's printer, which may just have been set from the file.
    RunLoadSteps();
}

// A field that ReadFile fills must also be exchanged here, or its value is lost with the temporary
// document. The prototypes, the current report number and m_nLayoutModified are left out;
// RunLoadSteps sets them anew. The font and bitmap tables must move together with their parallel
// handle vectors.
void CKorvolibDoc::SwapContents(CKorvolibDoc& other)
{
    std::swap(m_reports, other.m_reports);
    std::swap(m_secondReports, other.m_secondReports);
    std::swap(m_openReports, other.m_openReports);
    std::swap(m_strSystemDescription, other.m_strSystemDescription);
    std::swap(m_layout, other.m_layout);
    std::swap(m_nUnit, other.m_nUnit);
    std::swap(m_nNewDocument, other.m_nNewDocument);
    std::swap(m_screenResolution, other.m_screenResolution);
    std::swap(m_fonts, other.m_fonts);
    std::swap(m_logFonts, other.m_logFonts);
    std::swap(m_bitmaps, other.m_bitmaps);
    std::swap(m_bitmapFiles, other.m_bitmapFiles);
    std::swap(m_strDataSource, other.m_strDataSource);
    std::swap(m_strUser, other.m_strUser);
    std::swap(m_archive, other.m_archive);
    std::swap(m_nFileVersion, other.m_nFileVersion);
    std::swap(m_nStructureChanged, other.m_nStructureChanged);
    std::swap(m_layoutWarnings, other.m_layoutWarnings);
}

// Appends to the tables without clearing them, so it has to run on a document whose tables are
// empty, as Serialize provides. The fields have no tags: each version test below decides whether
// bytes are consumed, and a wrong one misplaces the rest of the file.
void CKorvolibDoc::ReadFile(CArchive& ar)
{
    char header[7] = {};
    ar.ReadExact(header, sizeof header);
    if (std::memcmp(header, "KRP", 3) != 0)
        throw CArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    int version = ParseVersion(header);
    if (version < kMinimumVersion)
        version = kMinimumVersion;
    if (version > 999)
        version = 999;
    // A file newer than this program gets an exception of its own kind, distinct from the bad
    // index thrown for a wrong magic.
    if (version > kReportFileVersion)
        throw korvorep::CMyDocException(ar.m_strFileName);
    // Lives until ReadFile returns, so that it also covers the loading of the variables, the
    // reports and the printer blocks.
    CReportFileVersionScope scope(version);
    m_nFileVersion = version;
    const bool wide = version >= kWideLayoutVersion;

    m_nUnit = static_cast<LONG>(ReadNumber(ar, wide));
    m_nNewDocument = static_cast<LONG>(ReadNumber(ar, wide));
    ReadPlacement(ar, m_layout.mainPlacement, wide);
    m_layout.windowCount = ReadNumber(ar, wide);
    for (WINDOWPLACEMENT& placement : m_layout.placements)
        ReadPlacement(ar, placement, wide);
    for (DWORD& report : m_layout.reports)
        report = ReadNumber(ar, wide);
    for (POINT& scroll : m_layout.scroll)
    {
        if (wide)
            ar >> scroll.x >> scroll.y;
        else
        {
            SHORT x = 0, y = 0;
            ar >> x >> y;
            scroll = POINT{x, y};
        }
    }
    for (DWORD& bar : m_layout.barSwitches)
        bar = ReadNumber(ar, wide);
    for (DWORD& zoom : m_layout.zooms)
        zoom = ReadNumber(ar, wide);
    // Eight windows at most: a larger count is not a layout this program wrote.
    if (m_layout.windowCount > static_cast<DWORD>(ReportWindowLayout::kWindows))
        m_layout.windowCount = 0;

    m_strSystemDescription.Empty();
    if (version >= kSystemPathVersion)
        LoadText(ar, m_strSystemDescription);

    // The report names and options are read only to get past them; the reports themselves follow
    // further down.
    delete ReadOwned<CStringArray>(ar, RUNTIME_CLASS(CStringArray));
    delete ReadOwned<CWordArray>(ar, RUNTIME_CLASS(CWordArray));
    if (version >= kCompletionMarkVersion)
        ReadNumber(ar, wide);

    if (wide)
        ar >> m_screenResolution.cx >> m_screenResolution.cy;
    else
    {
        WORD x = 0, y = 0;
        ar >> x >> y;
        m_screenResolution = SIZE{x, y};
    }
    {
        std::unique_ptr<CWordArray> open(ReadOwned<CWordArray>(ar, RUNTIME_CLASS(CWordArray)));
        m_openReports.clear();
        for (int i = 0; i < open->GetSize(); ++i)
            m_openReports.push_back(open->GetAt(i));
    }

    const DWORD fontCount = ReadNumber(ar, wide);
    // The count is checked against the remaining data before the tables grow, so a damaged count
    // fails early. The product is formed in 64 bits: 4294967295 fonts of 60 bytes would wrap
    // around in 32.
    ar.RequireAvailable(static_cast<ULONGLONG>(fontCount) * (wide ? kLogFontBytes : kLogFont16Bytes));
    for (DWORD i = 0; i < fontCount; ++i)
    {
        m_logFonts.push_back(ReadLogFont(ar, wide));
        // An empty handle per entry keeps m_fonts parallel to m_logFonts until the load steps
        // build the fonts. The bitmap table below does the same.
        m_fonts.push_back(nullptr);
    }
    const DWORD bitmapCount = ReadNumber(ar, wide);
    ar.RequireAvailable(bitmapCount);
    for (DWORD i = 0; i < bitmapCount; ++i)
    {
        CString file;
        LoadText(ar, file);
        m_bitmapFiles.push_back(file);
        m_bitmaps.push_back(nullptr);
    }

    // The defaults stand for files before version 266, which have no settings, and for readToEnd
    // in files before 322.
    m_archive = ArchiveSettings::DocumentDefaults();
    if (version >= kConnectionVersion)
    {
        WORD seed = 0;
        ar >> seed;
        CString password;
        // These three texts are still scrambled here, so they are not read through LoadText; the
        // check follows once they are readable. WriteFile makes the same ScrambleConnectionTexts
        // call with the same seed, so one function serves both directions.
        ar >> m_strDataSource >> m_strUser >> password;
        ReadArchiveSettings(ar, m_archive, version);
        ScrambleConnectionTexts(seed, m_strDataSource, m_strUser, password);
        RequireStoredText(ar, m_strDataSource);
        RequireStoredText(ar, m_strUser);
        RequireStoredText(ar, password);
        m_readPassword = password;

        WORD count = 0;
        ar >> count;
        ar.RequireAvailable(static_cast<ULONGLONG>(count) * 9);
        for (WORD i = 0; i < count; ++i)
        {
            auto variable = std::make_unique<CPMaker>();
            variable->SerializeRecord(ar);
            m_readVariables.push_back(std::move(variable));
        }
    }

    {
        CObArray reports;
        try
        {
            LoadOwnedArray(ar, reports, RUNTIME_CLASS(COneReport));
        }
        catch (...)
        {
            // The array does not own its elements, so reports loaded before the failure would be
            // lost without this loop. On success the pointers pass to m_reports, which owns them.
            for (int i = 0; i < reports.GetSize(); ++i)
                delete reports.GetAt(i);
            throw;
        }
        for (int i = 0; i < reports.GetSize(); ++i)
            m_reports.push_back(static_cast<COneReport*>(reports.GetAt(i)));
    }

    LoadPrinterBlocks(ar, m_readDevMode, m_readDevNames);
    if (version < kPrinterPerReportVersion && m_readDevMode && m_readDevNames)
    {
        // Before version 221 the file has one printer setup for all reports. Each report gets its
        // own copy, because RunLoadSteps later frees and replaces the handles report by report.
        for (COneReport* report : m_reports)
        {
            report->m_hDevMode = CopyGlobalBlock(m_readDevMode);
            report->m_hDevNames = CopyGlobalBlock(m_readDevNames);
        }
    }
}

void CKorvolibDoc::WriteFile(CArchive& ar)
{
    // Seven bytes: the six characters and the terminating zero, matching the header array in
    // ReadFile. The digits must change together with kReportFileVersion.
    ar.Write("KRP323", 7);
    WriteLayoutBlock(ar);
    ar << m_strSystemDescription;

    // The temporary arrays live until the end, so that no later object takes their places
    // in the archive's index.
    CStringArray names;
    CWordArray options;
    for (const COneReport* report : m_reports)
    {
        names.Add(report->m_strName);
        options.Add(static_cast<WORD>(report->m_nOption));
    }
    ar << static_cast<const CObject*>(&names) << static_cast<const CObject*>(&options);

    // Flushing first makes the file position agree with what was written to the archive, so that
    // markAt is exactly where the next number lands.
    ar.Flush();
    CFile* file = ar.GetFile();
    const ULONGLONG markAt = file->GetPosition();
    // The report count holds the place of the completion mark and is overwritten at the very end.
    // A write that breaks off in between leaves the count there.
    ar << static_cast<DWORD>(m_reports.size());

    ar << static_cast<LONG>(m_screenResolution.cx > 0 ? m_screenResolution.cx : 96)
       << static_cast<LONG>(m_screenResolution.cy > 0 ? m_screenResolution.cy : 96);
    CWordArray open;
    for (WORD report : m_openReports)
        open.Add(report);
    ar << static_cast<const CObject*>(&open);

    // Both tables must be rebuilt before they are written, and the reports must follow later,
    // since the items store numbers that point into these tables.
    RebuildFontsAtDesignSize();
    RebuildBitmapNamesForSave();
    ar << static_cast<DWORD>(m_logFonts.size());
    for (const LOGFONT& lf : m_logFonts)
        WriteLogFont(ar, lf);
    ar << static_cast<DWORD>(m_bitmapFiles.size());
    for (const CString& name : m_bitmapFiles)
        ar << name;

    // The password is never written into the file: it belongs to the credentials file.
    const WORD seed = MakeScrambleSeed();
    // Scrambling changes the texts in place, so it works on copies and the document's own settings
    // stay readable.
    CString dataSource = m_strDataSource;
    CString user = m_strUser;
    CString password;
    ScrambleConnectionTexts(seed, dataSource, user, password);
    ar << seed << dataSource << user << password;
    WriteArchiveSettings(ar, m_archive);

    const std::vector<const CPMakerConf*> snapshot = GetReportVariables().GetSnapshot();
    // The count is stored as a 16-bit word: 65536 variables would be written as 0 and their
    // records taken for the data that follows.
    if (snapshot.size() > 0xFFFF)
    {
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError("The report document cannot hold more than 65535 process variables.");
        throw CArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
    ar << static_cast<WORD>(snapshot.size());
    for (const CPMakerConf* variable : snapshot)
    {
        CPMaker record(*variable);
        record.SerializeRecord(ar);
    }

    CObArray reports;
    for (COneReport* report : m_reports)
        reports.Add(report);
    ar << static_cast<const CObject*>(&reports);
    // Brings the tables back from their saved state for further work. It must not move above the
    // writing of the reports, whose items would then store numbers of other tables.
    RebuildFontsAndBitmaps(TRUE, TRUE, FALSE, FALSE);

    HGLOBAL devMode = nullptr;
    HGLOBAL devNames = nullptr;
    GetApplicationPrinter(devMode, devNames);
    StorePrinterBlocks(ar, devMode, devNames);

    // The mark says the file was written to its end.
    ar.Flush();
    // The archive was flushed just before, so this is the true end, and no buffered data can land
    // at the mark's position after the seek.
    const ULONGLONG end = file->GetPosition();
    file->Seek(static_cast<LONGLONG>(markAt), CFile::begin);
    // Low byte first, as the archive stores a DWORD: 1024 is 0x0400 and becomes 0, 4, 0, 0.
    const BYTE mark[4] = {static_cast<BYTE>(kCompletionMark & 0xFF), static_cast<BYTE>(kCompletionMark >> 8),
                          0, 0};
    file->Write(mark, sizeof mark);
    // Returns to the end, so that whatever is still written or closed afterwards does not continue
    // behind the mark.
    file->Seek(static_cast<LONGLONG>(end), CFile::begin);
}

// ---- after a read

void CKorvolibDoc::RunLoadSteps()
{
    DistributeFontsAndBitmaps();

    ApplyReportSelection();
    HGLOBAL ownMode = nullptr;
    HGLOBAL ownNames = nullptr;
    // The application's own setup is kept aside, because the loop puts each report's printer in
    // its place for a moment.
    GetApplicationPrinter(ownMode, ownNames);
    for (COneReport* report : m_reports)
    {
        if (!report->m_bEnabled || !report->HasPrinterSetup())
            continue;
        // The application gets copies, since the report's own handles are freed a few lines
        // further on.
        SetApplicationPrinter(CopyGlobalBlock(report->m_hDevMode), CopyGlobalBlock(report->m_hDevNames),
                              FALSE);
        RefreshApplicationPrinter(FALSE);
        HGLOBAL refreshedMode = nullptr;
        HGLOBAL refreshedNames = nullptr;
        GetApplicationPrinter(refreshedMode, refreshedNames);
        ::GlobalFree(report->m_hDevMode);
        ::GlobalFree(report->m_hDevNames);
        // The report takes over the refreshed handles, and the next call sets the application back
        // to its own setup, so the two do not go on sharing them.
        report->m_hDevMode = refreshedMode;
        report->m_hDevNames = refreshedNames;
        SetApplicationPrinter(ownMode, ownNames, FALSE);
    }

    AssignBands();
    ApplyPrinterPageSizes();

    // FALSE asks for the horizontal and TRUE for the vertical resolution, in the order of cx and
    // cy.
    const SIZE screen{GetReportScreenPixelsPerInch(FALSE), GetReportScreenPixelsPerInch(TRUE)};
    CreateItemPrototypes();
    RescaleItems(screen.cx, screen.cy);
    RebuildFontsAndBitmaps(TRUE, TRUE, TRUE, TRUE);
    // Set only after rescaling and rebuilding; until then the member still holds the resolution
    // stored in the file.
    m_screenResolution = screen;

    m_wCurrentReport = 0;
    // The open reports listed in the file are dropped here; the list starts again with the first
    // report, and stays empty when the document has no view.
    m_openReports.clear();
    const std::vector<ReportViewLink*> views = GetReportViews();
    if (!views.empty())
    {
        views.front()->SetReportNumber(m_wCurrentReport);
        AddOpenReport();
    }

    // A run from the command line always goes on to its reports, so that a list of none
    // reaches the message that says so.
    if (IsCommandLineReportRun())
        PostReportFrameCommand(ID_REP_OPEN_LISTED_REPORTS);
    else
    {
        // The system description is requested before the layout, and the offer to save comes last.
        // Newer files were refused in ReadFile, so a differing version here means an older one.
        PostReportFrameCommand(ID_REP_READ_SYSTEM_DESCRIPTION);
        PostReportFrameCommand(ID_REP_APPLY_LAYOUT);
        if (m_nFileVersion != kReportFileVersion)
            PostReportFrameCommand(ID_REP_OFFER_SAVE_CONVERTED);
    }
    // The document is not to be destroyed when its last view closes.
    m_bAutoDelete = FALSE;
    m_nLayoutModified = 0;
    // A document read from a file is not new, whatever number the file held in that place.
    m_nNewDocument = 0;
}
