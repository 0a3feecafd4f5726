// CDocument: loading and saving through archives, the ask-to-save question, views and frames.
#include "platform/ui/Document.h"

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Path.h"
#include "platform/base/ReplacingFile.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
END_MESSAGE_MAP()

namespace korvo::ui
{
namespace
{
// A template's filter ("Name", "*.ext") appended to the dialog's filter text; the first
// extension met becomes the default one.
void AppendFilter(CString& filter, CDocTemplate* docTemplate, CString* defaultExtension)
{
    CString name;
    CString extension;
    if (!docTemplate->GetDocString(name, CDocTemplate::filterName) || name.IsEmpty() ||
        !docTemplate->GetDocString(extension, CDocTemplate::filterExt) || extension.IsEmpty())
        return;
    if (defaultExtension && defaultExtension->IsEmpty())
        *defaultExtension = extension[0] == '.' ? extension.Mid(1) : extension;
    filter += name;
    filter += '|';
    filter += '*';
    filter += extension;
    filter += '|';
}
} // namespace

BOOL PromptForFileName(CString& path, UINT titleId, DWORD flags, BOOL openFileDialog,
                       CDocTemplate* docTemplate, const std::vector<CDocTemplate*>& templates)
{
    CString title;
    if (!title.LoadString(titleId))
        title = openFileDialog ? "Open" : "Save As";
    CString filter;
    CString defaultExtension;
    if (docTemplate)
    {
        AppendFilter(filter, docTemplate, &defaultExtension);
    }
    else
    {
        for (CDocTemplate* each : templates)
            AppendFilter(filter, each, &defaultExtension);
    }
    CString allFiles;
    if (!allFiles.LoadString(AFX_IDS_ALLFILTER))
        allFiles = "All Files (*.*)";
    filter += allFiles;
    filter += "|*.*||";
    CFileDialog dialog(openFileDialog, defaultExtension.IsEmpty() ? nullptr : defaultExtension.GetString(),
                       path.IsEmpty() ? nullptr : path.GetString(),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | flags, filter, AfxGetMainWnd());
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    path = dialog.GetPathName();
    return TRUE;
}

namespace
{
// A file written whole beside its target, which it replaces only once it is closed; aborted,
// it goes and the target stays as it was.
class CReplacingFile final : public CFile
{
public:
    ~CReplacingFile() override
    {
        if (m_hFile != CFile::hFileNull)
            Abort();
    }

    BOOL Open(const char* path, UINT flags, CFileException* error) override
    {
        m_target = path;
        CString temporary;
        if (!::CreateReplacingFile(m_target, "kdc", temporary))
        {
            if (error)
            {
                error->m_cause = CFileException::accessDenied;
                error->m_strFileName = path;
            }
            return FALSE;
        }
        m_temporary = temporary;
        if (!CFile::Open(m_temporary, (flags & ~CFile::modeNoTruncate) | CFile::modeCreate, error))
        {
            ::DeleteFile(m_temporary);
            if (error)
                error->m_strFileName = path;
            return FALSE;
        }
        TakeTargetMode();
        SetFilePath(path);
        return TRUE;
    }

    // No name points at the file until Close puts it in the target's place, so a writer's flush
    // (often made only to learn where its bytes end) need not wait for the disk: the writes are
    // in the file already, and Close syncs them all once.
    void Flush() override {}

    void Close() override
    {
        // Everything written, a word patched in at the end included, must be on the disk before
        // the name points at it, or a crash could leave a short file.
        CFile::Flush();
        CFile::Close();
        if (!::MoveFileEx(m_temporary, m_target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        {
            const DWORD error = ::GetLastError();
            ::DeleteFile(m_temporary);
            CFileException::ThrowOsError(static_cast<LONG>(error), m_target);
        }
    }

    void Abort() override
    {
        CFile::Abort();
        if (!m_temporary.IsEmpty())
            ::DeleteFile(m_temporary);
    }

private:
    // The temporary file is made private; what replaces the target takes the target's mode and
    // owner, and a new target the mode any new file of the user gets (0666 less the umask).
    void TakeTargetMode()
    {
        const int fd = GetHandle();
        struct stat target;
        if (::stat(HostPath(m_target.View()).c_str(), &target) == 0)
        {
            // Keeping another owner needs privileges; the group at least is kept where allowed.
            if (::fchown(fd, target.st_uid, target.st_gid) != 0)
            {
                [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
            }
            [[maybe_unused]] const int changed = ::fchmod(fd, target.st_mode & 07777);
            return;
        }
        [[maybe_unused]] const int changed = ::fchmod(fd, 0666 & ~CreationMask());
    }

    // The process's file creation mask, read without changing it (changing it would race with
    // other threads creating files).
    static mode_t CreationMask()
    {
        CFile status;
        if (!status.Open("\\proc\\self\\status", CFile::modeRead | CFile::shareDenyNone))
            return 022;
        char buffer[4096];
        const UINT length = status.Read(buffer, sizeof buffer - 1);
        buffer[length] = 0;
        const char* line = std::strstr(buffer, "\nUmask:");
        return line ? static_cast<mode_t>(std::strtoul(line + 7, nullptr, 8) & 0777) : 022;
    }

    CString m_target;
    CString m_temporary;
};
} // namespace
} // namespace korvo::ui

using namespace korvo::ui;

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views that outlive their document must not point at it.
    for (CView* view : m_viewList)
    {
        if (view->m_pDocument == this)
            view->m_pDocument = nullptr;
    }
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

// ---- Title and path ----

void CDocument::SetTitle(LPCSTR title)
{
    m_strTitle = title ? title : "";
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCSTR path, BOOL addToMRU)
{
    m_strPathName = path ? path : "";
    // The title is the file's name.
    const int slash = m_strPathName.ReverseFind('\\');
    SetTitle(slash < 0 ? m_strPathName : m_strPathName.Mid(slash + 1));
    if (addToMRU && !m_strPathName.IsEmpty())
    {
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
    }
}

// ---- Modified flag ----

BOOL CDocument::IsModified()
{
    return m_bModified;
}

void CDocument::SetModifiedFlag(BOOL modified)
{
    m_bModified = modified;
}

// ---- Views ----

POSITION CDocument::GetFirstViewPosition() const
{
    return m_viewList.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

CView* CDocument::GetNextView(POSITION& position) const
{
    const auto index = reinterpret_cast<std::uintptr_t>(position);
    if (index == 0 || index > m_viewList.size())
    {
        position = nullptr;
        return nullptr;
    }
    CView* view = m_viewList[index - 1];
    position = index < m_viewList.size() ? reinterpret_cast<POSITION>(index + 1) : nullptr;
    return view;
}

void CDocument::AddView(CView* view)
{
    if (!view || std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end())
        return;
    m_viewList.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* view)
{
    const auto it = std::find(m_viewList.begin(), m_viewList.end(), view);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    view->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    for (CView* view : std::vector<CView*>(m_viewList))
    {
        if (view != sender && std::find(m_viewList.begin(), m_viewList.end(), view) != m_viewList.end())
            view->OnUpdate(sender, hint, hintObject);
    }
}

void CDocument::OnChangedViewList()
{
    // The last view gone takes the document with it.
    if (m_viewList.empty() && m_bAutoDelete)
    {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateFrameCounts()
{
    // The frames of the views, each once, in the order of the views.
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_viewList)
    {
        if (!view->m_hWnd || !view->IsWindowVisible())
            continue;
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    for (CView* view : m_viewList)
    {
        CFrameWnd* frame = view->m_hWnd ? view->GetParentFrame() : nullptr;
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    const bool numbered = frames.size() > 1;
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        CFrameWnd* frame = frames[i];
        if (!frame->m_hWnd)
            continue;
        frame->m_nWindow = numbered ? static_cast<int>(i + 1) : 0;
        frame->OnUpdateFrameTitle(TRUE);
    }
}

// ---- New, open, save, close ----

void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

CFile* CDocument::GetFile(LPCSTR path, UINT flags, CFileException* error)
{
    CFile* file = nullptr;
    if ((flags & (CFile::modeWrite | CFile::modeReadWrite)) && (flags & CFile::modeCreate) &&
        !(flags & CFile::modeNoTruncate))
        file = new CReplacingFile;
    else
        file = new CFile;
    if (!file->Open(path, flags, error))
    {
        delete file;
        return nullptr;
    }
    return file;
}

void CDocument::ReleaseFile(CFile* file, BOOL abort)
{
    if (!file)
        return;
    if (abort)
    {
        file->Abort();
    }
    else
    {
        try
        {
            file->Close();
        }
        catch (...)
        {
            delete file;
            throw;
        }
    }
    delete file;
}

BOOL CDocument::OnOpenDocument(LPCSTR path)
{
    ::RemoveStaleReplacingFiles(path);
    CFileException fileError;
    CFile* file = GetFile(path, CFile::modeRead | CFile::shareDenyWrite, &fileError);
    if (!file)
    {
        ReportSaveLoadException(path, &fileError, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    DeleteContents();
    // Marked modified while loading, so that a half-loaded document is not taken as clean.
    SetModifiedFlag(TRUE);
    try
    {
        CArchive archive(file, CArchive::load | CArchive::bNoFlushOnDelete);
        archive.m_pDocument = this;
        Serialize(archive);
        archive.Close();
        ReleaseFile(file, FALSE);
    }
    catch (const CException& exception)
    {
        ReleaseFile(file, TRUE);
        DeleteContents();
        ReportSaveLoadException(path, &exception, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR path)
{
    CFileException fileError;
    CFile* file = GetFile(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fileError);
    if (!file)
    {
        ReportSaveLoadException(path, &fileError, TRUE, AFX_IDP_INVALID_FILENAME);
        return FALSE;
    }
    try
    {
        CArchive archive(file, CArchive::store | CArchive::bNoFlushOnDelete);
        archive.m_pDocument = this;
        Serialize(archive);
        archive.Close();
    }
    catch (const CException& exception)
    {
        // The file that was there stays as it was.
        ReleaseFile(file, TRUE);
        ReportSaveLoadException(path, &exception, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    try
    {
        // Closing puts the written file in the target's place; when that fails the file is
        // released all the same (and only once).
        ReleaseFile(file, FALSE);
    }
    catch (const CException& exception)
    {
        ReportSaveLoadException(path, &exception, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::ReportSaveLoadException(LPCSTR path, const CException* exception, BOOL, UINT defaultId)
{
    CString text;
    if (exception)
    {
        text = exception->GetErrorText();
        if (auto* fileError = dynamic_cast<const CFileException*>(exception);
            fileError && fileError->m_cause == CFileException::none)
            text.Empty();
    }
    if (text.IsEmpty())
        AfxFormatString1(text, defaultId, path ? path : "");
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION, defaultId);
}

void CDocument::OnCloseDocument()
{
    // The frames of its views go; the document must not go with the last view on the way.
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    while (!m_viewList.empty())
    {
        CView* view = m_viewList.front();
        CFrameWnd* frame = view->m_hWnd ? view->GetParentFrame() : nullptr;
        if (frame && frame->m_hWnd)
        {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        }
        else if (view->m_hWnd)
        {
            view->DestroyWindow();
        }
        // A view without a window that is still listed leaves the list by hand.
        if (!m_viewList.empty() && m_viewList.front() == view)
            RemoveView(view);
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    if (m_bAutoDelete)
        delete this;
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

BOOL CDocument::CanCloseFrame(CFrameWnd* frame)
{
    // Only the last frame on the document asks.
    for (CView* view : m_viewList)
    {
        if (view->m_hWnd && view->GetParentFrame() != frame)
            return TRUE;
    }
    return SaveModified();
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    // The document's name: its title, else the file's name, else the template's new name.
    CString name = m_strPathName;
    if (name.IsEmpty())
    {
        name = m_strTitle;
        if (name.IsEmpty())
            name.LoadString(AFX_IDS_UNTITLED);
    }
    else if (const int slash = name.ReverseFind('\\'); slash >= 0)
    {
        name = name.Mid(slash + 1);
    }
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION, AFX_IDP_ASK_TO_SAVE))
    {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    case IDNO:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDocument::DoFileSave()
{
    const DWORD attributes =
        m_strPathName.IsEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributes(m_strPathName);
    // A read-only file or no file yet: ask for a name.
    if (m_strPathName.IsEmpty() ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)))
        return DoSave(nullptr);
    return DoSave(m_strPathName);
}

BOOL CDocument::DoSave(LPCSTR path, BOOL replace)
{
    CString newName = path ? path : "";
    if (newName.IsEmpty())
    {
        newName = m_strPathName;
        if (replace && newName.IsEmpty())
        {
            newName = m_strTitle;
            // A title with characters a file name cannot have is of no use as one.
            const int bad = newName.FindOneOf(":/\\");
            if (bad >= 0)
                newName = newName.Left(bad);
            CString extension;
            if (m_pDocTemplate && m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt) &&
                !extension.IsEmpty() && newName.Find('.') < 0)
                newName += extension;
        }
        CWinApp* app = AfxGetApp();
        const BOOL chosen =
            app ? app->DoPromptFileName(newName, replace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY, 0, FALSE,
                                        m_pDocTemplate)
                : PromptForFileName(newName, replace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY, 0, FALSE,
                                    m_pDocTemplate);
        if (!chosen)
            return FALSE;
    }
    BeginWaitCursor();
    const BOOL saved = OnSaveDocument(newName);
    EndWaitCursor();
    if (!saved)
        return FALSE;
    if (replace)
        SetPathName(newName);
    return TRUE;
}

HMENU CDocument::GetDefaultMenu()
{
    return nullptr;
}

HACCEL CDocument::GetDefaultAccelerator()
{
    return nullptr;
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo)
{
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, handlerInfo))
        return TRUE;
    return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

// ---- Commands ----

void CDocument::OnFileClose()
{
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    DoSave(nullptr);
}
