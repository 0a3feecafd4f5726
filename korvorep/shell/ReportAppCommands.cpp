// The application's commands: exit, about, new and open (one document at a time), the two
// printer set-ups, help, and the print dialog that asks again after a stale printer.
#include "korvorep/shell/ReportApp.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/PrinterServices.h"
#include "korvorep/core/ReportViewLink.h"
#include "korvorep/shell/MainFrame.h"

#include "lang/KorvoRepResource.h"

#include "platform/base/GlobalMemory.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

namespace
{
// The about box: the program's text, and the two version texts each in its item's own text
// as the format.
class CAboutDlg : public CDialog
{
public:
    CAboutDlg(const CString& programVersion, const CString& libraryVersion, CWnd* parent)
        : CDialog(IDD_REP_ABOUT, parent), m_program(programVersion), m_library(libraryVersion)
    {}

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CString text;
        text.LoadString(IDS_REP_ABOUT_TEXT);
        SetDlgItemText(IDC_REP_ABOUT_TEXT, text);
        FillVersion(IDC_REP_ABOUT_PROGRAM, m_program);
        FillVersion(IDC_REP_ABOUT_LIBRARY, m_library);
        return TRUE;
    }

private:
    // The item's text holds one "%s" where the version goes; any other text is shown as it is
    // with the version after it, so that a text of the language library cannot misuse it.
    void FillVersion(int id, const CString& version)
    {
        CString format;
        GetDlgItemText(id, format);
        const int at = format.Find("%s");
        CString shown = at >= 0 ? format.Left(at) + version + format.Mid(at + 2) : format + version;
        SetDlgItemText(id, shown);
    }

    CString m_program;
    CString m_library;
};

// The report of the active window (the document's current one without a window).
COneReport* ActiveReport(CKorvolibDoc& document, CMainFrame* frame)
{
    if (frame)
    {
        CMDIChildWnd* child = frame->MDIGetActive();
        if (auto* view = child ? dynamic_cast<ReportViewLink*>(child->GetActiveView()) : nullptr)
            return document.GetReport(view->GetReportNumber());
    }
    return document.GetReport(document.m_wCurrentReport);
}

void ReplaceBlocks(COneReport& report, HGLOBAL devMode, HGLOBAL devNames)
{
    if (report.m_hDevMode)
        ::GlobalFree(report.m_hDevMode);
    if (report.m_hDevNames)
        ::GlobalFree(report.m_hDevNames);
    report.m_hDevMode = CopyGlobalBlock(devMode);
    report.m_hDevNames = CopyGlobalBlock(devNames);
}
} // namespace

void CReportApp::OnAppExit()
{
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd))
        m_pMainWnd->PostMessage(WM_CLOSE, 0, 0);
}

void CReportApp::OnAppAbout()
{
    CAboutDlg dialog(m_languageLibrary.GetProgramVersion(), m_languageLibrary.GetLibraryVersion(),
                     m_pMainWnd);
    dialog.DoModal();
}

void CReportApp::OnHelp()
{
    AfxMessageBox(IDP_REP_NO_HELP_VIEWER, MB_OK | MB_ICONINFORMATION);
}

// ---- documents

BOOL CReportApp::CloseDocument()
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document)
        return TRUE;
    document->m_bAutoDelete = TRUE;
    document->SetModifiedFlag(document->m_nLayoutModified != 0);
    if (!document->SaveModified())
    {
        document->m_bAutoDelete = FALSE;
        return FALSE;
    }
    document->OnCloseDocument();
    return TRUE;
}

void CReportApp::NewDocument()
{
    if (!m_pDocTemplate)
        return;
    if (CDocument* document = m_pDocTemplate->OpenDocumentFile(nullptr))
    {
        document->m_bAutoDelete = FALSE;
        document->SetModifiedFlag(FALSE);
    }
}

void CReportApp::OnFileNew()
{
    if (!CloseDocument())
        return;
    // The class library's new command where no document is left; one that stayed is kept.
    if (!GetReportDocument())
        NewDocument();
    if (CKorvolibDoc* document = GetReportDocument())
        document->SetModifiedFlag(FALSE);
}

void CReportApp::OnFileOpen()
{
    CKorvolibDoc* document = GetReportDocument();
    if (document)
    {
        document->SetModifiedFlag(document->m_nLayoutModified != 0);
        if (!document->SaveModified())
            return;
        document->m_nLayoutModified = 0;
        document->SetModifiedFlag(FALSE);
    }
    CString chosen;
    if (!DoPromptFileName(chosen, AFX_IDS_OPENFILE, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, TRUE,
                          m_pDocTemplate))
        return;
    if ((document = GetReportDocument()) != nullptr)
    {
        document->m_bAutoDelete = TRUE;
        document->OnCloseDocument();
    }
    if (!OpenDocumentFile(chosen) && !GetReportDocument())
        NewDocument();
}

// ---- printers

void CReportApp::RefreshPrinterSelection(BOOL force)
{
    RefreshApplicationPrinter(force);
}

int CReportApp::DoPrintDialog(CPrintDialog* dialog)
{
    if (!dialog)
        return IDCANCEL;
    RefreshPrinterSelection(FALSE);
    dialog->m_pd.hDevMode = m_hDevMode;
    dialog->m_pd.hDevNames = m_hDevNames;
    int result = static_cast<int>(dialog->DoModal());
    while (result != IDOK)
    {
        const DWORD error = ::CommDlgExtendedError();
        if (error != PDERR_PRINTERNOTFOUND && error != PDERR_DNDMMISMATCH && error != PDERR_DEFAULTDIFFERENT)
            return result;
        // Without blocks the dialog starts from the default printer; the same failure again
        // would only repeat.
        if (!dialog->m_pd.hDevNames && !dialog->m_pd.hDevMode)
            return result;
        if (dialog->m_pd.hDevNames)
            ::GlobalFree(dialog->m_pd.hDevNames);
        if (dialog->m_pd.hDevMode)
            ::GlobalFree(dialog->m_pd.hDevMode);
        dialog->m_pd.hDevNames = dialog->m_pd.hDevMode = nullptr;
        m_hDevNames = m_hDevMode = nullptr;
        result = static_cast<int>(dialog->DoModal());
    }
    m_hDevMode = dialog->m_pd.hDevMode;
    m_hDevNames = dialog->m_pd.hDevNames;
    return result;
}

void CReportApp::OnUpdatePrinterSetup(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetReportDocument() != nullptr);
}

void CReportApp::OnPrinterSetupAll()
{
    CKorvolibDoc* document = GetReportDocument();
    if (!document)
        return;
    CPrintDialog dialog(TRUE);
    if (DoPrintDialog(&dialog) != IDOK || !m_hDevMode || !m_hDevNames)
        return;
    for (COneReport* report : document->m_reports)
        ReplaceBlocks(*report, m_hDevMode, m_hDevNames);
    document->UpdateLayout();
    document->m_nLayoutModified = 1;
}

void CReportApp::OnPrinterSetupReport()
{
    CKorvolibDoc* document = GetReportDocument();
    COneReport* report = document ? ActiveReport(*document, GetMainFrame()) : nullptr;
    if (!report)
        return;
    // The report's own printer goes into the application for the dialog.
    const HGLOBAL ownMode = m_hDevMode;
    const HGLOBAL ownNames = m_hDevNames;
    m_hDevMode = CopyGlobalBlock(report->m_hDevMode);
    m_hDevNames = CopyGlobalBlock(report->m_hDevNames);
    CPrintDialog dialog(TRUE);
    const int result = DoPrintDialog(&dialog);
    if (result == IDOK && m_hDevMode && m_hDevNames)
    {
        ReplaceBlocks(*report, m_hDevMode, m_hDevNames);
        document->UpdateLayout();
        document->m_nLayoutModified = 1;
    }
    if (m_hDevMode && m_hDevMode != ownMode)
        ::GlobalFree(m_hDevMode);
    if (m_hDevNames && m_hDevNames != ownNames)
        ::GlobalFree(m_hDevNames);
    m_hDevMode = ownMode;
    m_hDevNames = ownNames;
}
