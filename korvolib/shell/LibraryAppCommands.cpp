// The application's commands: exit, about, new and open (one library at a time), help.
#include "korvolib/shell/LibraryApp.h"

#include "korvolib/core/KorvolibDoc.h"
#include "korvolib/shell/MainFrame.h"

#include "lang/KorvoLibResource.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// The commands keep one library document open by closing the current one before another takes its
// place. Closing depends on m_bAutoDelete: it is set just before OnCloseDocument so that the
// document is destroyed and leaves the template, and cleared on the document that stays. The
// framework's modified flag is filled from m_bContentChanged for the save question and cleared
// again on the library that ends up open.
class CAboutDlg : public CDialog
{
public:
    explicit CAboutDlg(CWnd* parent) : CDialog(IDD_LIB_ABOUT, parent) {}

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CString text;
        text.LoadString(IDS_LIB_ABOUT_TEXT);
        SetDlgItemText(IDC_LIB_ABOUT_TEXT, text);
        return TRUE;
    }
};
} // namespace

void CLibraryApp::OnAppExit()
{
    // Posting lets this command finish before the window handles the close message.
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd))
        m_pMainWnd->PostMessage(WM_CLOSE, 0, 0);
}

void CLibraryApp::OnAppAbout()
{
    CAboutDlg dialog(m_pMainWnd);
    dialog.DoModal();
}

void CLibraryApp::OnHelp()
{
    // The library manager ships no help viewer; the commands stay quiet.
}

void CLibraryApp::NewLibrary()
{
    if (!m_pDocTemplate)
        return;
    // A null path makes the template create an empty, untitled document.
    if (CDocument* document = m_pDocTemplate->OpenDocumentFile(nullptr))
        document->m_bAutoDelete = FALSE;
}

void CLibraryApp::OnFileNew()
{
    if (CKorvolibDoc* document = GetLibraryDocument())
    {
        document->m_bAutoDelete = TRUE;
        // SaveModified asks only when the framework's flag is set, so the document's own change
        // mark is copied into it first.
        document->SetModifiedFlag(document->m_bContentChanged != 0);
        document->m_bContentChanged = document->IsModified() ? 1 : 0;
        if (document->SaveModified())
            document->OnCloseDocument();
    }
    // A library that is still there means the save question was cancelled; it is kept and
    // auto-delete is switched off again.
    if (CKorvolibDoc* kept = GetLibraryDocument())
        kept->m_bAutoDelete = FALSE;
    else
        NewLibrary();
    if (CKorvolibDoc* current = GetLibraryDocument())
        current->SetModifiedFlag(FALSE);
}

void CLibraryApp::OnFileOpen()
{
    CString chosen;
    if (CKorvolibDoc* document = GetLibraryDocument())
    {
        document->m_bAutoDelete = FALSE;
        document->SetModifiedFlag(document->m_bContentChanged != 0);
        // Cancelling the save question ends the command before a file is asked for.
        if (!document->SaveModified())
        {
            document->SetModifiedFlag(FALSE);
            return;
        }
        // Saving clears the modified flag while declining leaves it set. Copying it back keeps
        // unsaved changes marked if the file dialog is then cancelled.
        document->m_bContentChanged = document->IsModified() ? 1 : 0;
        chosen = document->GetPathName();
    }
    if (!DoPromptFileName(chosen, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE,
                          m_pDocTemplate))
        return;
    if (CKorvolibDoc* document = GetLibraryDocument())
    {
        // The old library is closed only after a file has been chosen, and before the new one
        // opens, so GetLibraryDocument cannot find the old one.
        document->m_bAutoDelete = TRUE;
        document->OnCloseDocument();
    }
    OpenDocumentFile(chosen);
    // A file that did not open leaves no library: a new one takes its place.
    if (!GetLibraryDocument())
        NewLibrary();
    if (CKorvolibDoc* document = GetLibraryDocument())
    {
        document->SetModifiedFlag(FALSE);
        document->m_bAutoDelete = FALSE;
    }
}
