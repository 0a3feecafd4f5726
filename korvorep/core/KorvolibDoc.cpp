// The report document: construction and a new document, opening and the save question, the
// in-place rewrite of the window layout, the open-report list and the archive password.
#include "korvorep/core/KorvolibDoc.h"

#include "korvorep/core/CoreState.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/PrinterServices.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/core/ReportViewLink.h"

#include "korvo/util/ArchiveSheetLogin.h"
#include "korvo/util/MirrorFile.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/ProjectPath.h"

#include "platform/base/Archive.h"
#include "platform/base/GlobalMemory.h"
#include "platform/base/MemFile.h"
#include "platform/base/Path.h"
#include "platform/base/ReplacingFile.h"
#include "platform/db/Credentials.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

// Holds a report document's contents and ties them to the printer, the views, the report file and
// the archive credentials. InitNew sets up one blank report whose page comes from the application
// printer, or is a 100 mm square when none can be read; opening a file then goes through Serialize
// on the same object. Window placements and open reports are recorded in the document while it is
// in use, and SaveWindowLayout can put the layout block alone into the saved file. The destructor
// frees the reports, prototypes, fonts and bitmaps.
IMPLEMENT_DYNCREATE(CKorvolibDoc, CDocument)

const char* const CKorvolibDoc::kPrototypeClasses[23] = {
    "CCara",      "CRamec",          "CObdel",       "CText",         "CNoPage",      "CStaBit",
    "CValue",     "CFirstLastValue", "CMinMaxValue", "CCounter",      "CErrorValue",  "CErrorCounter",
    "CDatumek",   "CTimeValue",      "CScanValue",   "CValueForScan", "CSystemValue", "CCatchTime",
    "CFullGraph", "CCtrlGraph",      "CValueState",  "CCatchMult",    "CCalcValue"};

namespace
{
void LogLine(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

// Pixels of a length in millimetres at a resolution, rounded as the page sizes are.
LONG MillimetresToPixels(LONG millimetres, int pixelsPerInch)
{
    // At 96 pixels per inch a width of 210 mm gives 793.7, and adding 0.5 before the cut yields
    // 794.
    return static_cast<LONG>(std::trunc(millimetres * static_cast<double>(pixelsPerInch) / 25.4 + 0.5));
}
} // namespace

CKorvolibDoc::CKorvolibDoc()
{
    // This must be set before InitNew, which clears the report variables only for a registered
    // document.
    m_registered = true;
    SetCurrentReportDocument(this);
    InitNew();
}

// A document made this way skips InitNew and is not made the current one, so it has no report or
// prototypes until something fills it.
CKorvolibDoc::CKorvolibDoc(ReadTarget) {}

CKorvolibDoc::~CKorvolibDoc()
{
    DeleteReports();
    DeletePrototypes();
    DeleteTables();
    if (m_readDevMode)
        ::GlobalFree(m_readDevMode);
    if (m_readDevNames)
        ::GlobalFree(m_readDevNames);
    // Another document may have become current since, so only this document's own registration is
    // withdrawn.
    if (m_registered && GetCurrentReportDocument() == this)
        SetCurrentReportDocument(nullptr);
}

void CKorvolibDoc::DeleteTables()
{
    for (CFont* font : m_fonts)
        delete font;
    m_fonts.clear();
    m_logFonts.clear();
    for (HBITMAP bitmap : m_bitmaps)
    {
        if (bitmap)
            ::DeleteObject(bitmap);
    }
    m_bitmaps.clear();
    m_bitmapFiles.clear();
}

void CKorvolibDoc::DeleteReports()
{
    for (COneReport* report : m_reports)
        delete report;
    m_reports.clear();
    m_secondReports.clear();
}

void CKorvolibDoc::DeletePrototypes()
{
    for (CKisRect* prototype : m_prototypes)
        delete prototype;
    m_prototypes.clear();
}

void CKorvolibDoc::DeleteContents()
{
    // The document lives until the main window closes; its contents go with it.
}

void CKorvolibDoc::InitNew()
{
    DeleteReports();
    auto* report = new COneReport;
    report->m_strName = "REPORT";
    m_reports.push_back(report);

    HGLOBAL devMode = nullptr;
    HGLOBAL devNames = nullptr;
    GetApplicationPrinter(devMode, devNames);
    // One refresh is tried when either handle is missing, and the handles are then fetched again
    // because the first answer no longer counts.
    if (!devMode || !devNames)
    {
        RefreshApplicationPrinter(FALSE);
        GetApplicationPrinter(devMode, devNames);
    }
    const int screenX = GetReportScreenPixelsPerInch(FALSE);
    const int screenY = GetReportScreenPixelsPerInch(TRUE);
    PrinterPage page;
    if (ReadPrinterPage(devMode, devNames, page))
    {
        // The report gets copies of the blocks, so the application's printer can change or be
        // freed without touching the report.
        report->m_hDevMode = CopyGlobalBlock(devMode);
        report->m_hDevNames = CopyGlobalBlock(devNames);
        report->m_paperSize = SIZE{page.paperWidthMm, page.paperHeightMm};
        report->m_printerResolution = SIZE{page.pixelsPerInchX, page.pixelsPerInchY};
        report->m_rectPage = RECT{0, 0, MillimetresToPixels(page.paperWidthMm, screenX),
                                  MillimetresToPixels(page.paperHeightMm, screenY)};
    }
    else
    {
        report->m_paperSize = SIZE{100, 100};
        report->m_printerResolution = SIZE{300, 300};
        // 100 mm is about 3.937 inches; at 96 pixels per inch that is 377.95, rounded to 378. Both
        // sides use the horizontal resolution.
        const LONG side = static_cast<LONG>(std::trunc(screenX * 3.937007874015748 + 0.5));
        report->m_rectPage = RECT{0, 0, side, side};
    }
    report->m_rectPage2 = report->m_rectPage;

    CreateItemPrototypes();
    m_openReports.clear();
    m_nLayoutModified = 0;
    m_wCurrentReport = 0;
    m_layout = ReportWindowLayout{};
    m_nUnit = 0;
    m_nNewDocument = 1;
    m_screenResolution = SIZE{screenX, screenY};
    ApplyReportSelection();
    RebuildFontsAndBitmaps(TRUE, TRUE, TRUE, TRUE);
    m_nStructureChanged = 0;
    m_strSystemDescription.Empty();
    m_strDataSource.Empty();
    m_strUser.Empty();
    m_archive = ArchiveSettings::DocumentDefaults();
    m_layoutWarnings.clear();
    m_nFileVersion = kReportFileVersion;
    if (m_registered)
        GetReportVariables().Clear();
}

BOOL CKorvolibDoc::OnNewDocument()
{
    // The constructor made the new document.
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CKorvolibDoc::OnOpenDocument(LPCSTR path)
{
    // What a killed save of this report left beside it goes.
    RemoveStaleReplacingFiles(path);
    CFileException fileError;
    CFile* file = GetFile(path, CFile::modeRead | CFile::shareDenyWrite, &fileError);
    if (!file)
    {
        ReportSaveLoadException(path, &fileError, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    try
    {
        // bNoFlushOnDelete keeps the archive's destructor from flushing to the file when an
        // exception unwinds. On success Close does that work, and it must come before the file is
        // released.
        CArchive archive(file, CArchive::load | CArchive::bNoFlushOnDelete);
        archive.m_pDocument = this;
        archive.m_strFileName = path;
        Serialize(archive);
        archive.Close();
        ReleaseFile(file, FALSE);
    }
    catch (const CException& exception)
    {
        // TRUE has the file aborted rather than closed normally, which suits a file whose reading
        // has already failed.
        ReleaseFile(file, TRUE);
        ReportSaveLoadException(path, &exception, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

CString CKorvolibDoc::GetSystemDescriptionFile() const
{
    // A relative name is resolved against the folder of the report file, so the two can be moved
    // together.
    return MakeAbsolutePath(GetFolderOfPath(m_strPathName), m_strSystemDescription);
}

BOOL CKorvolibDoc::OnSaveDocument(LPCSTR path)
{
    if (!CDocument::OnSaveDocument(path))
        return FALSE;
    // Reached only after the base class has saved; a failed save leaves the mark as it was.
    m_nLayoutModified = 0;
    return TRUE;
}

BOOL CKorvolibDoc::SaveModified()
{
    if (!IsModified())
        return TRUE;
    // The user reads the path in the host's form.
    CString name = DisplayPath(m_strPathName.View());
    // A document without a path is asked about by its title, or by the untitled text if that is
    // empty too.
    if (name.IsEmpty())
    {
        name = m_strTitle;
        if (name.IsEmpty())
            name.LoadString(AFX_IDS_UNTITLED);
    }
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    const BOOL byProgram = IsClosingReportRunByProgram();
    // A closing run by a program cannot be held back: there is no Cancel button, and Yes lets the
    // closing go on even when DoFileSave fails. For a user, a failed save returns FALSE and stops
    // the closing.
    const int answer = AfxMessageBox(prompt, (byProgram ? MB_YESNO : MB_YESNOCANCEL) | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return FALSE;
    if (answer == IDYES)
        return DoFileSave() || byProgram;
    return TRUE;
}

void CKorvolibDoc::SetFramePlacement(const WINDOWPLACEMENT& placement)
{
    m_layout.mainPlacement = placement;
}

void CKorvolibDoc::SetViewPlacement(int slot, const WINDOWPLACEMENT& placement, DWORD report)
{
    // Slots outside the fixed window table are ignored and the layout stays unchanged.
    if (slot < 0 || slot >= ReportWindowLayout::kWindows)
        return;
    m_layout.placements[slot] = placement;
    m_layout.reports[slot] = report;
}

void CKorvolibDoc::SetViewScroll(int slot, POINT position)
{
    if (slot < 0 || slot >= ReportWindowLayout::kWindows)
        return;
    m_layout.scroll[slot] = position;
}

void CKorvolibDoc::AddOpenReport()
{
    m_openReports.push_back(m_wCurrentReport);
}

void CKorvolibDoc::RemoveOpenReport(WORD report)
{
    // One entry goes per call: with report 2 added twice, as in 2, 5, 2, removing it once leaves
    // 5, 2.
    const auto found = std::find(m_openReports.begin(), m_openReports.end(), report);
    if (found != m_openReports.end())
        m_openReports.erase(found);
}

std::vector<ReportViewLink*> CKorvolibDoc::GetReportViews() const
{
    std::vector<ReportViewLink*> views;
    for (CView* view : m_viewList)
    {
        if (auto* link = dynamic_cast<ReportViewLink*>(view))
            views.push_back(link);
    }
    return views;
}

COneReport* CKorvolibDoc::GetReport(int index) const
{
    return index >= 0 && index < GetReportCount() ? m_reports[index] : nullptr;
}

BOOL CKorvolibDoc::SaveWindowLayout()
{
    ReportShellLink* link = CSeam<ReportShellLink>::Get();
    // A missing link does not block the writing; only a link that declines to keep the layout
    // does. These refusals are silent, while the exceptions caught below are logged.
    if ((link && !link->GetKeepLayout()) || IsCommandLineReportRun() || m_nStructureChanged != 0 ||
        m_strPathName.IsEmpty())
        return FALSE;
    // The current contents of the file, which must be of the current format; only the layout
    // block is replaced, and the file is replaced whole, so that a failure leaves it as it was.
    std::vector<BYTE> contents;
    try
    {
        CFile file(m_strPathName, CFile::modeRead | CFile::shareDenyWrite);
        const ULONGLONG length = file.GetLength();
        // The file must hold the 7-byte tag and a whole layout block, or the overlay below would
        // write past the end of contents. The upper bound keeps the length within the UINT counts
        // used for reading and writing.
        if (length < 7 + static_cast<ULONGLONG>(kLayoutBlockSize) || length > 0x7FFFFFFF)
            return FALSE;
        contents.resize(static_cast<std::size_t>(length));
        if (file.Read(contents.data(), static_cast<UINT>(contents.size())) != contents.size())
            return FALSE;
        file.Close();
    }
    catch (const CException& exception)
    {
        LogLine("The window layout could not be written into " + DisplayPath(m_strPathName.View()) + ": " +
                exception.GetErrorText());
        return FALSE;
    }
    // Seven bytes take in the closing zero of the six-character tag; the layout block begins right
    // behind it, at offset 7.
    if (std::memcmp(contents.data(), "KRP323", 7) != 0)
        return FALSE;

    CMemFile block;
    {
        CArchive ar(&block, CArchive::store);
        WriteLayoutBlock(ar);
        ar.Close();
    }
    const ULONGLONG blockLength = block.GetLength();
    // The new block is laid over the old one in place, so a shorter one would leave old bytes
    // behind and a longer one would run into what follows.
    if (blockLength != static_cast<ULONGLONG>(kLayoutBlockSize))
        return FALSE;
    // Storing left the position at the end of the block, so it is set back before the bytes are
    // read out.
    block.SeekToBegin();
    block.Read(contents.data() + 7, kLayoutBlockSize);

    CMyMirrorFile out;
    CFileException error;
    if (!out.Open(m_strPathName, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error))
    {
        LogLine("The window layout could not be written into " + DisplayPath(m_strPathName.View()) + ": " +
                error.GetErrorText());
        return FALSE;
    }
    try
    {
        out.Write(contents.data(), static_cast<UINT>(contents.size()));
        out.Close();
    }
    catch (const CException& exception)
    {
        out.Abort();
        LogLine("The window layout could not be written into " + DisplayPath(m_strPathName.View()) + ": " +
                exception.GetErrorText());
        return FALSE;
    }
    return TRUE;
}

CString CKorvolibDoc::GetArchivePassword() const
{
    CString password;
    // Passwords are looked up by data source and user, so without a source there is nothing to ask
    // for and the answer is empty.
    if (m_strDataSource.IsEmpty())
        return password;
    CCredentialsFile credentials;
    const CredentialsStatus status = credentials.Get(m_strDataSource, m_strUser, password);
    // Having no stored password is an ordinary outcome and is not logged. Whatever the status, the
    // caller gets the text as Get left it.
    if (status != CredentialsStatus::ok && status != CredentialsStatus::notFound)
        LogLine(credentials.DescribeStatus(status));
    return password;
}

BOOL CKorvolibDoc::SetArchivePassword(const char* password)
{
    CCredentialsFile credentials;
    const std::optional<CredentialsStatus> status =
        KeepTypedArchivePassword(credentials, m_strDataSource, m_strUser, password);
    // An absent status means that no store was made for lack of a data source, as distinct from a
    // store that failed, which is reported below.
    if (!status)
    {
        LogLine("A password of the archive database without a data source was not kept.");
        return FALSE;
    }
    if (*status != CredentialsStatus::ok)
    {
        LogLine(credentials.DescribeStatus(*status));
        return FALSE;
    }
    return TRUE;
}
