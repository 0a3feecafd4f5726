// The main window's graphic library: loading the library file and inserting its items into
// page windows.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/project/GraphicLibraryFile.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/ItemList.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/MessageDialog.h"
#include "korvo/util/ProgramLog.h"

#include "lang/Resource.h"

#include "platform/base/File.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"

#include <string>

namespace
{
constexpr BYTE kScreensLock = 0x08;
constexpr UINT kMessageChars = 256;
constexpr int kArchiveBuffer = 4096;

// A project bound to the configuration database changes its pages only under the screens lock.
bool PagesLocked()
{
    const CKorvolibDoc* document = CKorvolibDoc::GetCurrent();
    if (!document || !document->m_loadedFromDatabase)
        return false;
    const CConfDatabase* gateway = document->GetGateway();
    // A bound project without a gateway counts as locked, since nothing shows that the lock is
    // held.
    return !gateway || (gateway->rights & kScreensLock) == 0;
}

CString MessageText(const CException& error)
{
    // The extra character leaves room for the terminating null; the c_str() below cuts the text at
    // its end instead of taking the whole buffer.
    std::string text(kMessageChars + 1, '\0');
    error.GetErrorMessage(text.data(), kMessageChars + 1);
    return CString(text.c_str());
}

// The array holds plain pointers and RemoveAll does not delete what they point to, so the
// libraries are deleted first.
void DeleteLibraries(CObArray& libraries)
{
    for (int i = 0; i < libraries.GetSize(); ++i)
        delete libraries[i];
    libraries.RemoveAll();
}
} // namespace

// With ask set the user chooses the file, sees a failure in a message and goes on to the insert
// dialog. Without it the remembered path is loaded, and a failure goes to the program log at most.
void CMainFrame::LoadLibraryFile(BOOL ask)
{
    if (PagesLocked())
        return;
    if (ask)
    {
        CString filter;
        filter.LoadString(IDS_LIBRARY_FILE_FILTER);
        filter += "|*.klb||";
        CString title;
        title.LoadString(IDS_LIBRARY_FILE_TITLE);
        CFileDialog dialog(TRUE, "klb", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, this);
        // The dialog structure keeps only the pointer, so title has to live until DoModal has
        // returned.
        dialog.m_ofn.lpstrTitle = title;
        if (dialog.DoModal() != IDOK)
            return;
        m_graphicLibraryPath = dialog.GetPathName();
    }
    // The remembered library and item are indexes into the list deleted here, so they are reset
    // with it. The old list goes before the new file is opened: after a failed open it is empty.
    m_lastLibrary = -1;
    m_lastLibraryItem = -1;
    DeleteLibraries(m_libraryList);
    if (m_graphicLibraryPath.IsEmpty() && !ask)
        return;

    CString failure;
    bool loaded = false;
    CFile file;
    CFileException openError;
    if (!file.Open(m_graphicLibraryPath, CFile::modeRead | CFile::shareDenyNone, &openError))
    {
        failure = MessageText(openError);
    }
    else
    {
        CKorvolibApp* app = CKorvolibApp::GetApp();
        try
        {
            CArchive ar(&file, CArchive::load, kArchiveBuffer);
            ReadGraphicLibrary(ar, m_libraryList, app);
            // The archive works through the file and is therefore closed first.
            ar.Close();
            file.Close();
            loaded = true;
        }
        catch (const CException& error)
        {
            // Unlike Close, Abort throws nothing, which matters inside a handler.
            file.Abort();
            // A file that went away or could not be read is passed over without a word.
            if (!dynamic_cast<const CFileException*>(&error))
                failure = MessageText(error);
        }
        if (CKorvolibDoc* document = CKorvolibDoc::GetCurrent())
            document->PurgeFontsAndBitmaps(true, true, false, false);
    }
    if (!failure.IsEmpty())
    {
        if (CLogErrorArray* programLog = GetProgramLog())
            programLog->AddError(failure);
        if (ask)
            ShowMessageDialog(this, failure, MB_OK);
        return;
    }
    // Reached with loaded still false when a file error was passed over; such a file is not saved
    // as the chosen one.
    if (!ask || !loaded)
        return;
    if (m_libraryList.GetSize() > 0)
        InsertLibraryItem();
    // Also a file without groups is the one chosen: the next start must load it, not the old one.
    SaveCofFile(FALSE);
}

void CMainFrame::InsertLibraryItem()
{
    if (PagesLocked())
        return;
    CItemList dialog(this, &m_libraryList, m_lastLibrary, m_lastLibraryItem);
    if (dialog.DoModal() != IDOK)
        return;
    // Kept even if no page window is active, so the dialog next opens with the same choice.
    m_lastLibrary = dialog.m_nLibrary;
    m_lastLibraryItem = dialog.m_nItem;
    CMDIChildWnd* child = MDIGetActive();
    if (auto* view = child ? dynamic_cast<CKorvolibView*>(child->GetActiveView()) : nullptr)
        view->InsertLibraryItem(m_lastLibrary, m_lastLibraryItem);
}
