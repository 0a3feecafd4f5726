// The application's document parts: templates through the document manager, the file
// commands, the recent-file list in the profile, and the printer set-up with the
// application's DEVMODE and DEVNAMES.
#include "platform/ui/WinApp.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/DC.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/RecentFileList.h"

#include <algorithm>

namespace
{
const char kRecentFileSection[] = "Recent File List";
const char kRecentFileEntry[] = "File%d";
} // namespace

// The destructor calls this. The recent-file list is deleted without being written; ExitInstance
// has to save it before. Pointers and handles are cleared as they go, so a second call finds
// nothing to free.
void CWinApp::ReleaseDocumentParts()
{
    delete m_pDocManager;
    m_pDocManager = nullptr;
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (m_hDevMode)
        ::GlobalFree(m_hDevMode);
    if (m_hDevNames)
        ::GlobalFree(m_hDevNames);
    m_hDevMode = m_hDevNames = nullptr;
}

// ---- Templates and documents ----

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    // The manager comes into being with the first template. Until then the methods below answer
    // for an application without documents: null, 0, or nothing done.
    if (!m_pDocManager)
        m_pDocManager = new CDocManager;
    m_pDocManager->AddDocTemplate(docTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return m_pDocManager ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& position) const
{
    return m_pDocManager ? m_pDocManager->GetNextDocTemplate(position) : nullptr;
}

CDocument* CWinApp::OpenDocumentFile(LPCSTR fileName)
{
    return m_pDocManager ? m_pDocManager->OpenDocumentFile(fileName) : nullptr;
}

BOOL CWinApp::SaveAllModified()
{
    // Without a manager there is nothing to save, and TRUE lets the caller go on.
    return m_pDocManager ? m_pDocManager->SaveAllModified() : TRUE;
}

void CWinApp::CloseAllDocuments(BOOL endSession)
{
    if (m_pDocManager)
        m_pDocManager->CloseAllDocuments(endSession);
}

int CWinApp::GetOpenDocumentCount() const
{
    return m_pDocManager ? m_pDocManager->GetOpenDocumentCount() : 0;
}

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT titleId, DWORD flags, BOOL openFileDialog,
                               CDocTemplate* docTemplate)
{
    if (m_pDocManager)
        return m_pDocManager->DoPromptFileName(fileName, titleId, flags, openFileDialog, docTemplate);
    // The prompt needs no manager, so it also works in a program that has no templates.
    return korvo::ui::PromptForFileName(fileName, titleId, flags, openFileDialog, docTemplate);
}

void CWinApp::OnFileNew()
{
    if (m_pDocManager)
        m_pDocManager->OnFileNew();
}

void CWinApp::OnFileOpen()
{
    if (m_pDocManager)
        m_pDocManager->OnFileOpen();
}

// ---- Recent files ----

void CWinApp::AddToRecentFileList(LPCSTR path)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(path);
}

// TRUE means the command was handled, even when the file did not open; FALSE leaves it to other
// handlers.
BOOL CWinApp::OnOpenRecentFile(UINT id)
{
    if (!m_pRecentFileList)
        return FALSE;
    // The command ids are consecutive: ID_FILE_MRU_FILE1 gives index 0 and ID_FILE_MRU_FILE1 + 2
    // gives index 2. An id beyond the list's current size is refused.
    const int index = static_cast<int>(id) - ID_FILE_MRU_FILE1;
    if (index < 0 || index >= m_pRecentFileList->GetSize())
        return FALSE;
    // A copy is kept because the list can change while the file is being opened.
    const CString path = (*m_pRecentFileList)[index];
    // A file that no longer opens leaves the list.
    if (!OpenDocumentFile(path))
    {
        // The entry is searched for by its path, as its index may no longer be the one computed
        // above. The loop stops after the removal, which changes the list it runs over.
        for (int i = 0; i < m_pRecentFileList->GetSize(); ++i)
        {
            if ((*m_pRecentFileList)[i] == path)
            {
                m_pRecentFileList->Remove(i);
                break;
            }
        }
    }
    return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* cmdUI)
{
    if (!m_pRecentFileList)
    {
        cmdUI->Enable(FALSE);
        return;
    }
    m_pRecentFileList->UpdateMenu(cmdUI);
}

void CWinApp::LoadStdProfileSettings(UINT maxMRU)
{
    // A second call replaces the list, and entries not yet written are lost. With maxMRU 0 the
    // pointer stays null, which turns the other recent-file methods off.
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    if (maxMRU == 0)
        return;
    // There are 16 menu commands, so a request for 20 gives 16 entries. The limit is applied while
    // the number is still unsigned, so a huge value cannot turn negative in the cast.
    m_pRecentFileList = new CRecentFileList(0, kRecentFileSection, kRecentFileEntry,
                                            static_cast<int>(std::min<UINT>(maxMRU, 16)));
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
}

// ---- Printer set-up ----

void CWinApp::SelectPrinter(HGLOBAL devNames, HGLOBAL devMode, BOOL freeOld)
{
    // A block that is passed in again is kept, since freeing it would leave the new member naming
    // freed memory. With freeOld FALSE the old handles are merely forgotten, so the caller must
    // still hold them.
    if (freeOld)
    {
        if (m_hDevNames && m_hDevNames != devNames)
            ::GlobalFree(m_hDevNames);
        if (m_hDevMode && m_hDevMode != devMode)
            ::GlobalFree(m_hDevMode);
    }
    m_hDevNames = devNames;
    m_hDevMode = devMode;
}

BOOL CWinApp::GetPrinterDeviceDefaults(PRINTDLG* printDialog)
{
    UpdatePrinterSelection(m_hDevNames == nullptr);
    if (!m_hDevNames || !printDialog)
        return FALSE;
    // The dialog structure receives the application's own handles, not copies, so the caller must
    // not free them while the application keeps them.
    printDialog->hDevNames = m_hDevNames;
    printDialog->hDevMode = m_hDevMode;
    return TRUE;
}

BOOL CWinApp::CreatePrinterDC(CDC& dc)
{
    // Without a chosen printer this fetches the default one; otherwise the selection is only
    // brought up to date.
    UpdatePrinterSelection(m_hDevNames == nullptr);
    const HDC printer = ::CreatePrinterContext(m_hDevNames, m_hDevMode);
    return printer && dc.Attach(printer) ? TRUE : FALSE;
}

void CWinApp::UpdatePrinterSelection(BOOL forceDefaults)
{
    if (!forceDefaults && m_hDevNames)
    {
        // Settings of the default printer follow the default printer; others stay as chosen
        // (also settings of another layout, which the dialog then refuses).
        PrinterSetup named;
        // A block that cannot be read, or one that names a printer not marked as the default, ends
        // the update with the selection untouched.
        if (!korvo::ui::ReadDevNamesBlock(m_hDevNames, named) || !named.isDefault)
            return;
        PRINTDLG pd{};
        pd.lStructSize = sizeof pd;
        // PD_RETURNDEFAULT makes PrintDlg fill in the default printer's blocks without showing a
        // dialog. It requires both handles to be null on entry, which the zeroed structure
        // provides.
        pd.Flags = PD_RETURNDEFAULT;
        if (!::PrintDlg(&pd))
            return;
        PrinterSetup now;
        // Only the printer's name decides. If the settings were for default printer A and the
        // default is now B, B's blocks replace them. If it is still A, the new blocks are freed
        // below and the application's DEVMODE keeps its changes.
        if (korvo::ui::ReadDevNamesBlock(pd.hDevNames, now) && now.printer != named.printer)
        {
            SelectPrinter(pd.hDevNames, pd.hDevMode, TRUE);
            return;
        }
        ::GlobalFree(pd.hDevNames);
        if (pd.hDevMode)
            ::GlobalFree(pd.hDevMode);
        return;
    }
    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = PD_RETURNDEFAULT;
    // When no default can be had, the members stay as they were.
    if (::PrintDlg(&pd))
        SelectPrinter(pd.hDevNames, pd.hDevMode, TRUE);
}

int CWinApp::DoPrintDialog(CPrintDialog* dialog)
{
    if (!dialog)
        return IDCANCEL;
    // This comes before the handles are lent to the dialog, as it may free and replace them.
    UpdatePrinterSelection(FALSE);
    dialog->m_pd.hDevMode = m_hDevMode;
    dialog->m_pd.hDevNames = m_hDevNames;
    int result = static_cast<int>(dialog->DoModal());
    // Settings the dialog cannot use (another printer's, or another layout's) go, and it runs
    // again with the default printer.
    while (result != IDOK)
    {
        // A plain cancel leaves no error code, so it returns here; only the two errors about
        // unusable settings lead to another run.
        const DWORD error = ::CommDlgExtendedError();
        if (error != PDERR_PRINTERNOTFOUND && error != PDERR_DNDMMISMATCH)
            return result;
        if (dialog->m_pd.hDevNames)
            ::GlobalFree(dialog->m_pd.hDevNames);
        if (dialog->m_pd.hDevMode)
            ::GlobalFree(dialog->m_pd.hDevMode);
        dialog->m_pd.hDevNames = dialog->m_pd.hDevMode = nullptr;
        // The application's handles are cleared too, or they would name freed blocks. If the user
        // then cancels the second run, the application has no settings, and the next
        // UpdatePrinterSelection fetches the defaults.
        m_hDevNames = m_hDevMode = nullptr;
        result = static_cast<int>(dialog->DoModal());
    }
    // The handles are read back because the dialog may have put other blocks in place of those it
    // was given.
    m_hDevMode = dialog->m_pd.hDevMode;
    m_hDevNames = dialog->m_pd.hDevNames;
    return result;
}

void CWinApp::OnFilePrintSetup()
{
    CPrintDialog dialog(TRUE);
    // The result can be ignored: on OK the choice is already stored in the application.
    DoPrintDialog(&dialog);
}
