// The project document: construction, the defaults and clear steps, paths, variables, the
// print setup, the archive password's place and the companion files' entry points.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/Station.h"
#include "korvo/objects/FontBitmapTables.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/tools/Progres2Dlg.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/ProjectPath.h"

#include "platform/base/File.h"
#include "platform/base/GlobalMemory.h"
#include "platform/db/Credentials.h"
#include "platform/ui/MessageBox.h"

#include <cstring>

// Keeps the one open project: its content, its published place as current document, station list
// and variable index, its paths, print setup and archive password. SetDefaults builds a new
// content aside and swaps it in under the main frame's value mutex; the destructor withdraws the
// published pointers under the same mutex, so a thread that holds it sees either the whole project
// or none. Views are rebound outside that lock. The companion files and the main window are
// reached through CSeam links, so those methods only pass the document on.
IMPLEMENT_DYNCREATE(CKorvolibDoc, CDocument)

CKorvolibDoc* CKorvolibDoc::m_current = nullptr;

CKorvolibDoc::CKorvolibDoc() : m_content(std::make_unique<CProjectContent>())
{
    // SetDefaults also publishes the document, so a project is the current one as soon as it is
    // constructed. The empty content made by the initializer is swapped out here for one with a
    // first page.
    SetDefaults();
    m_layoutFileBlocked = FALSE;
    // Every tenth font added drops the fonts nothing uses any more.
    if (CFontBitmapTables* tables = CSeam<CFontBitmapTables>::Get())
        tables->m_purgeUnusedFonts = [this] { PurgeFontsAndBitmaps(false, true, false, false); };
}

CKorvolibDoc::~CKorvolibDoc()
{
    // The windows that show the project (the scheduling dialog points into its variables) go
    // first, and the program's schedules with them.
    if (m_current == this)
        CSeam<ProjectFrameLink>::Get()->CloseProjectWindows(TRUE);
    // The callback captured this document and would run on a dead object if a font were added
    // later.
    if (CFontBitmapTables* tables = CSeam<CFontBitmapTables>::Get())
        tables->m_purgeUnusedFonts = nullptr;
    // Held to the end of the destructor, so the content is freed while no other holder of the
    // mutex can be reading stations or variables.
    CSingleLock lock(&GetMainFrameState().m_valueMutex, TRUE);
    // Each published pointer is cleared only while it still names this document; one that another
    // document has since taken over stays.
    if (GetProjectDocumentState().m_pStations == this)
        GetProjectDocumentState().m_pStations = nullptr;
    if (GetProjectDocumentState().m_pVariables == this)
        GetProjectDocumentState().m_pVariables = nullptr;
    if (m_current == this)
        m_current = nullptr;
    CSeam<CObjectDocumentLink>::Remove(this);
    m_content.reset();
}

CKorvolibDoc* CKorvolibDoc::GetCurrent()
{
    return m_current;
}

void CKorvolibDoc::Serialize(CArchive& ar)
{
    // Project files are read and written by SerializeProject and SerializeProjectTail. An archive
    // that comes this way ends in the exception before a byte is read or written.
    AfxThrowArchiveException(CArchiveException::none, ar.m_strFileName);
}

void CKorvolibDoc::SetDefaults()
{
    // Built before the lock is taken, so the mutex is held only for the pointer changes and the
    // swap.
    auto fresh = std::make_unique<CProjectContent>();
    auto* page = new COnePage;
    page->m_strName = "PAGE";
    page->m_nNumber = 1;
    fresh->m_pages.Add(page);
    fresh->m_pDefaultLines = new CCaraGl;
    {
        CSingleLock lock(&GetMainFrameState().m_valueMutex, TRUE);
        m_current = this;
        CSeam<CObjectDocumentLink>::Install(this);
        GetProjectDocumentState().m_pStations = this;
        GetProjectDocumentState().m_pVariables = this;
        CSeam<ProjectFrameLink>::Get()->SetChangeFlags();
        // After the swap `fresh` holds the old content, which must outlive the lock because the
        // page views still point into it.
        m_content.swap(fresh);
        m_settingsChanged = FALSE;
        m_saveInProgress = FALSE;
        m_savedState = FALSE;
    }
    // Order matters: the views leave the old pages first, then the old content is deleted, and
    // only then are the fonts and bitmaps purged, when the old objects are gone.
    RebindPageViews();
    fresh.reset();
    PurgeFontsAndBitmaps(true, true, true, false);
    CSeam<ProjectCompanionFiles>::Get()->SetWorkstationDefaults();
}

void CKorvolibDoc::ClearProject(bool /*afterFailure*/)
{
    {
        CSingleLock lock(&GetMainFrameState().m_valueMutex, TRUE);
        // The content object itself stays and is only emptied, so a reference obtained from
        // Content() remains valid, while pointers to its pages or stations do not.
        m_content->DeleteAll();
        m_content->m_relativePaths = FALSE;
    }
    RebindPageViews();
    // Without a gateway the project no longer counts as bound to the configuration database, and
    // IsProjectChangeAllowed answers TRUE again.
    m_pGateway.reset();
    CSeam<ProjectFrameLink>::Get()->CloseProjectWindows(FALSE);
}

BOOL CKorvolibDoc::OnNewDocument()
{
    // The windows close before SetDefaults replaces the content they show. If the class library
    // then refuses the new document, the old content is still in place.
    CSeam<ProjectFrameLink>::Get()->CloseProjectWindows(TRUE);
    if (!CDocument::OnNewDocument())
        return FALSE;
    SetDefaults();
    ClearProjectPaths();
    // ClearProjectPaths leaves the folder alone, so it is emptied here; with no folder,
    // IsInProjectFolder answers FALSE for every path.
    m_folder.Empty();
    return TRUE;
}

// ---- Paths ----

CString CKorvolibDoc::GetFolderOfPathText(const char* path)
{
    return ::GetFolderOfPath(path);
}

CString CKorvolibDoc::MakeAbsolutePath(const char* text) const
{
    return ::MakeAbsolutePath(m_folder, text);
}

CString CKorvolibDoc::MakeRelativePath(const char* text) const
{
    return ::MakeRelativePath(m_folder, text);
}

BOOL CKorvolibDoc::IsInProjectFolder(const char* text) const
{
    // A path lies in the project folder when making it relative changes its text. A text that is
    // already relative and comes back unchanged therefore counts as outside.
    return !m_folder.IsEmpty() && ::MakeRelativePath(m_folder, text) != CString(text);
}

CString CKorvolibDoc::GetPathFolder(BOOL withBackslash) const
{
    // The folder is kept with its trailing backslash, so dropping one character is enough; the
    // empty folder is returned early because it has no character to drop.
    if (withBackslash || m_folder.IsEmpty())
        return m_folder;
    return m_folder.Left(m_folder.GetLength() - 1);
}

void CKorvolibDoc::SetProjectPaths(const char* path)
{
    m_projectPath = path;
    m_folder = ::GetFolderOfPath(path);
    // The layout file: the last two characters of the extension become "WL"; the schedule
    // file: the extension becomes "KTD".
    CString base = m_projectPath;
    // For "D:\P\A.KXX" the layout file is "D:\P\A.KWL" and the schedule file "D:\P\A.KTD".
    if (base.GetLength() >= 2)
        m_layoutPath = base.Left(base.GetLength() - 2) + "WL";
    else
        m_layoutPath.Empty();
    const int dot = base.ReverseFind('.');
    const int slash = base.ReverseFind('\\');
    // A dot counts as the start of an extension only after the last backslash: "D:\P.1\AB" has its
    // dot in the folder name, so it becomes "D:\P.1\AB.KTD" and not "D:\P.KTD".
    m_schedulePath = (dot > slash ? base.Left(dot + 1) : base + ".") + "KTD";
}

void CKorvolibDoc::ClearProjectPaths()
{
    m_projectPath.Empty();
    m_layoutPath.Empty();
    m_schedulePath.Empty();
}

// ---- Variables ----

CStation* CKorvolibDoc::GetStation(int index) const
{
    if (index < 0 || index >= m_content->m_stations.GetSize())
        return nullptr;
    return static_cast<CStation*>(m_content->m_stations[index]);
}

// ---- Print setup ----

namespace
{
// Replaces a global memory block with a copy of `bytes`. The old block is freed before the copy is
// made, so `bytes` must not point into it. Null bytes, a zero size or a failed allocation leave
// the handle null, which means no stored setup.
void ReplaceGlobal(HGLOBAL& handle, const void* bytes, std::size_t size)
{
    if (handle)
        GlobalFree(handle);
    handle = nullptr;
    if (!bytes || size == 0)
        return;
    handle = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!handle)
        return;
    std::memcpy(GlobalLock(handle), bytes, size);
    GlobalUnlock(handle);
}
} // namespace

void CKorvolibDoc::SetDevMode(const void* bytes, std::size_t size)
{
    ReplaceGlobal(m_content->m_hDevMode, bytes, size);
}

void CKorvolibDoc::SetDevNames(const void* bytes, std::size_t size)
{
    ReplaceGlobal(m_content->m_hDevNames, bytes, size);
}

// ---- Archive password ----

CString CKorvolibDoc::GetArchivePassword() const
{
    CString password;
    const ArchiveSettings& archive = m_content->m_archive;
    if (archive.DataSourceName.IsEmpty())
        return password;
    CCredentialsFile credentials;
    const CredentialsStatus status = credentials.Get(archive.DataSourceName, archive.UserName, password);
    // A password that was never stored is an ordinary case and is not logged; other failures are.
    // The cast is needed only because LogLine is not const.
    if (status != CredentialsStatus::ok && status != CredentialsStatus::notFound)
        const_cast<CKorvolibDoc*>(this)->LogLine(credentials.DescribeStatus(status));
    return password;
}

BOOL CKorvolibDoc::SetArchivePassword(const char* password)
{
    const ArchiveSettings& archive = m_content->m_archive;
    // The data source and user name are the key under which the password is kept, so without a
    // data source there is nowhere to put it; this refusal is not logged.
    if (archive.DataSourceName.IsEmpty())
        return FALSE;
    CCredentialsFile credentials;
    const CredentialsStatus status = credentials.Set(archive.DataSourceName, archive.UserName, password);
    if (status != CredentialsStatus::ok)
    {
        LogLine(credentials.DescribeStatus(status));
        return FALSE;
    }
    return TRUE;
}

// ---- Companion files ----

BOOL CKorvolibDoc::SaveWorkLayout(BOOL force)
{
    return CSeam<ProjectCompanionFiles>::Get()->SaveWorkLayout(*this, force);
}

void CKorvolibDoc::LoadWorkLayout(BOOL projectOlderThan309)
{
    CSeam<ProjectCompanionFiles>::Get()->LoadWorkLayout(*this, projectOlderThan309);
}

BOOL CKorvolibDoc::SaveScheduleFile()
{
    return CSeam<ProjectCompanionFiles>::Get()->SaveScheduleFile(*this);
}

BOOL CKorvolibDoc::LoadScheduleFile()
{
    return CSeam<ProjectCompanionFiles>::Get()->LoadScheduleFile(*this);
}

CString CKorvolibDoc::ReadOldScriptFile() const
{
    // The script file's name comes from the project's in the same way as the layout file's:
    // "A.KXX" gives "A.KMT". An empty result can mean no path, no file, a file too large or a read
    // error; the caller cannot tell which.
    if (m_projectPath.GetLength() < 2)
        return CString();
    const CString scriptPath = m_projectPath.Left(m_projectPath.GetLength() - 2) + "MT";
    CFile file;
    if (!file.Open(scriptPath, CFile::modeRead | CFile::shareDenyWrite))
        return CString();
    try
    {
        const ULONGLONG length = file.GetLength();
        // A script file is text the user typed: anything larger is not one.
        if (length > 64u * 1024 * 1024)
            return CString();
        std::string text(static_cast<std::size_t>(length), '\0');
        const UINT read = file.Read(text.data(), static_cast<UINT>(length));
        // Fewer bytes than the length may have been read, so the rest is cut off. The conversion
        // below also ends the text at the first zero byte.
        text.resize(read);
        return CString(text.c_str());
    }
    catch (const CException&)
    {
        return CString();
    }
}

// ---- Reports ----

void CKorvolibDoc::LogLine(const char* text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

void CKorvolibDoc::ReportError(const CException& error)
{
    // The class library throws this exception to stop an operation whose cause the user has
    // already been told, so a second message would be a repeat.
    if (dynamic_cast<const CUserException*>(&error))
        return;
    const CString text = error.GetErrorText();
    CSeam<ProjectFrameLink>::Get()->ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    LogLine(text);
}

void CKorvolibDoc::BuildOldLayoutPositions(CProjectContent& content)
{
    // Relies on m_loadedVersion being that of the project just read; from version 309 on the
    // positions already in the content are kept.
    if (m_loadedVersion > 308)
        return;
    CProjectContent::DeleteObjects(content.m_pagePositions);
    // One record per page, at the page's own index; a page that had no open window keeps the
    // default record.
    for (int i = 0; i < content.m_pages.GetSize(); ++i)
        content.m_pagePositions.Add(new CComplexWindowPos);
    auto apply = [](CComplexWindowPos& position, const OldWindowPlacement& placement) {
        if (placement.Flags() == 1)
            position.m_rect = placement.NormalRect();
        position.m_flags |= CComplexWindowPos::kRectValid;
        position.m_showState = placement.ShowCommand();
    };
    // The stored count comes from the file, so it is limited to the slots the arrays have.
    const int count = std::min<LONG>(content.m_openWindowCount, CProjectContent::kOpenWindowSlots);
    for (int i = 0; i < count; ++i)
    {
        const LONG page = content.m_openWindowPages[i];
        // A slot may name a page that does not exist and is then passed over. When two slots name
        // the same page the later wins: with pages 2, 0, 2, page 2 ends with the placement and
        // scroll of slot 2.
        if (page < 0 || page >= content.m_pagePositions.GetSize())
            continue;
        auto* position = static_cast<CComplexWindowPos*>(content.m_pagePositions[page]);
        apply(*position, content.m_pagePlacements[i]);
        position->m_scroll = content.m_windowScroll[i];
    }
    apply(content.m_mainWindowPos, content.m_mainPlacement);
}
