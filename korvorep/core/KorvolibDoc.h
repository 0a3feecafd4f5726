// CKorvolibDoc: the report document of the report generator: the reports of one .KRP file,
// the font and bitmap tables the items draw with, the archive database settings, the window
// layout at the last close, and the layout bookkeeping (page and band of every item, item
// order, groups, the layout checks) that the layout editor, printing and the evaluation rely
// on. It reads and writes the .KRP format; a file it refuses leaves it as it was.
#pragma once

#include "korvorep/core/ArchiveSettings.h"

#include "platform/base/Rect.h"
#include "platform/base/String.h"
#include "platform/ui/Document.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WinUser.h"

#include <memory>
#include <vector>

class CArchive;
class CFont;
class CKisRect;
class COneReport;
class CPMaker;
class ReportViewLink;

// The window layout a document keeps: the main window, up to eight report windows, the bars.
struct ReportWindowLayout
{
    static constexpr int kWindows = 8;
    WINDOWPLACEMENT mainPlacement{};
    DWORD windowCount = 0;
    WINDOWPLACEMENT placements[kWindows]{};
    DWORD reports[kWindows]{};
    POINT scroll[kWindows]{};
    DWORD barSwitches[3] = {1, 1, 1};
    DWORD zooms[kWindows]{};
};

class CKorvolibDoc : public CDocument
{
    DECLARE_DYNCREATE(CKorvolibDoc)
public:
    // Empty tables, then InitNew. The newest living document is the current one.
    CKorvolibDoc();
    ~CKorvolibDoc() override;
    CKorvolibDoc(const CKorvolibDoc&) = delete;
    CKorvolibDoc& operator=(const CKorvolibDoc&) = delete;

    // ---- construction and persistence (KorvolibDoc.cpp, KorvolibDocFile.cpp)

    // The document of a new file: one report "REPORT" on the application's printer.
    void InitNew();
    // The whole file; after reading, the load steps. A file that is refused or damaged
    // leaves the document as it was (and throws).
    void Serialize(CArchive& ar) override;
    // Reads without emptying the document first, so that a file that cannot be read leaves
    // it as it was.
    BOOL OnOpenDocument(LPCSTR path) override;
    BOOL OnNewDocument() override;
    // Asks to save a modified document: Yes, No and Cancel, only Yes and No while the
    // program closes itself (a failed save then does not stop the closing).
    BOOL SaveModified() override;
    // A save that wrote the file leaves the layout unchanged since: closing asks no more.
    BOOL OnSaveDocument(LPCSTR path) override;
    void DeleteContents() override;
    // The layout block of the file written back in place (through a copy renamed over the
    // file) when the main window keeps the layout, the run is interactive, the reports were
    // not restructured and the file is of the current format. TRUE when written.
    BOOL SaveWindowLayout();
    void SetFramePlacement(const WINDOWPLACEMENT& placement);
    void SetViewPlacement(int slot, const WINDOWPLACEMENT& placement, DWORD report);
    void SetViewScroll(int slot, POINT position);

    // ---- open reports

    void AddOpenReport();
    void RemoveOpenReport(WORD report);

    // ---- fonts and bitmaps (KorvolibDocFonts.cpp)

    void RebuildFontsAndBitmaps(BOOL bitmaps, BOOL fonts, BOOL recalc, BOOL purgeAll);
    void RebuildFontsAtDesignSize();
    void SetPrinterFonts(COneReport* report, int ppx, int ppy);
    int AddFont(const LOGFONT* logFont, int zoom);
    int AddFontAtDesignSize(const LOGFONT* logFont);
    int AddFontForPrinter(const LOGFONT* logFont, int ppx, int ppy);
    int AddBitmap(const char* file);
    int FindBitmap(const char* file) const;
    // A bitmap file's name as it is opened: a relative name is the document's folder's (the
    // table and the items keep the name as written).
    CString ResolveBitmapFile(const char* file) const;
    void PurgeBitmaps(BOOL all);
    void DistributeFontsAndBitmaps();
    int GetFontCount() const { return static_cast<int>(m_logFonts.size()); }
    int GetBitmapCount() const { return static_cast<int>(m_bitmapFiles.size()); }
    CFont* GetFont(int index) const;
    HBITMAP GetBitmap(int index) const;
    const LOGFONT* GetLogFont(int index) const;
    const CString& GetBitmapFile(int index) const;

    // ---- layout (KorvolibDocLayout.cpp)

    void UpdateLayout();
    void AssignBands();
    void SortItems();
    void BuildGroups();
    void ApplyReportSelection();
    void ApplyPrinterPageSizes();
    void RescaleItems(int ppx, int ppy);
    // 1 when the layout passes. collect 0: stop at the first fault; 1: a line per fault in
    // the layout warnings.
    int CheckBands(BOOL collect);
    int CheckGroups(BOOL collect);
    void CreateItemPrototypes();
    // Copies every report of source into target; 0 (target emptied) when one cannot be copied.
    static int CloneReports(std::vector<COneReport*>& target, const std::vector<COneReport*>& source);
    void PropagateUnit();

    // ---- the archive database's password, kept in the installation's credentials file

    CString GetArchivePassword() const;
    BOOL SetArchivePassword(const char* password);

    // The report views of the document.
    std::vector<ReportViewLink*> GetReportViews() const;
    COneReport* GetReport(int index) const;
    int GetReportCount() const { return static_cast<int>(m_reports.size()); }

    // ---- fields

    std::vector<COneReport*> m_reports; // owned; a report's number is its index
    WORD m_wCurrentReport = 0;
    std::vector<WORD> m_openReports;
    // Filled and exchanged by the report properties; the elements are not the document's.
    std::vector<COneReport*> m_secondReports;
    // One default item per item class in the fixed order; null where a class is not built.
    std::vector<CKisRect*> m_prototypes;
    CString m_strSystemDescription;
    // The system description file to read: a relative path lies in the report file's folder,
    // whatever the current folder is.
    CString GetSystemDescriptionFile() const;
    ReportWindowLayout m_layout;
    LONG m_nUnit = 0; // 0 millimetres, 1 inches, 2 points
    LONG m_nNewDocument = 1;
    SIZE m_screenResolution{96, 96};
    LONG m_nStructureChanged = 0;
    std::vector<CString> m_layoutWarnings;
    LONG m_nSavedFontCount = 0;
    LONG m_nSavedBitmapCount = 0;
    LONG m_nLayoutModified = 0;
    CString m_strDataSource;
    CString m_strUser;
    ArchiveSettings m_archive;
    // The format version of the file last read (the current one for a new document).
    int m_nFileVersion = 323;

    // The class names of the item prototypes, in their order.
    static const char* const kPrototypeClasses[23];
    static constexpr int kLayoutBlockSize = 548;

protected:
    // A document to read into: no tables of its own, not the current one.
    struct ReadTarget
    {};
    explicit CKorvolibDoc(ReadTarget);

private:
    void DeleteTables();
    void DeleteReports();
    void DeletePrototypes();
    void ReadFile(CArchive& ar);
    void WriteFile(CArchive& ar);
    void RunLoadSteps();
    void SwapContents(CKorvolibDoc& other);
    // Item lines of the layout checks.
    CString FaultLine(UINT message, const COneReport& report, const CKisRect& item, int page,
                      LONG group) const;
    CString GroupFaultLine(UINT message, const COneReport& report, LONG top, LONG left, LONG group) const;
    void WriteLayoutBlock(CArchive& ar) const;
    // The bitmap table of a save: the files the items name, found by name alone (a file that
    // cannot be loaded now keeps its place), every item's numbers pointing into it.
    void RebuildBitmapNamesForSave();

    std::vector<CFont*> m_fonts; // owned, parallel to m_logFonts
    std::vector<LOGFONT> m_logFonts;
    std::vector<HBITMAP> m_bitmaps; // owned, parallel to m_bitmapFiles
    std::vector<CString> m_bitmapFiles;
    bool m_registered = false;

    // What a read hands over once the whole file was read.
    std::vector<std::unique_ptr<CPMaker>> m_readVariables;
    HGLOBAL m_readDevMode = nullptr;
    HGLOBAL m_readDevNames = nullptr;
    CString m_readPassword;
};
