#include "korvo/tools/DialogPrn.h"

#include "korvo/tools/detail/PrintDialogEx.h"
#include "korvo/tools/detail/PrintingDialogDlg.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/Printing.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <chrono>

namespace
{
constexpr UINT kUnknownLastPage = 0xFFFF;
// How often the status dialog's page number changes while pages go out: the abort procedure's
// pump repaints the changed text at once, which costs about as much as a page of text itself,
// and a number changing faster than this cannot be read anyway.
constexpr std::chrono::milliseconds kPageNumberInterval{100};

// The file a job goes into when the user prints to a file, or when the printer has no output of
// its own (the PDF printer); FALSE when the user cancels.
BOOL AskOutputFile(CWnd* parent, CString& path)
{
    CString extension;
    CString name;
    CString filter;
    CString title;
    extension.LoadString(AFX_IDS_PRINTDEFAULTEXT);
    name.LoadString(AFX_IDS_PRINTDEFAULT);
    filter.LoadString(AFX_IDS_PRINTFILTER);
    title.LoadString(AFX_IDS_PRINTCAPTION);
    CFileDialog dialog(FALSE, extension, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, parent);
    dialog.m_ofn.lpstrTitle = title;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    path = dialog.GetPathName();
    return TRUE;
}
} // namespace

CDialogPrn::CDialogPrn(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

BOOL CDialogPrn::OnPreparePrinting(CPrintInfo*)
{
    return TRUE;
}

void CDialogPrn::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CDialogPrn::OnEndPrinting(CDC*, CPrintInfo*) {}

void CDialogPrn::OnPrepareDC(CDC*, CPrintInfo* info)
{
    if (info)
        info->m_bContinuePrinting =
            info->GetMaxPage() != kUnknownLastPage || info->m_nCurPage == info->GetMinPage();
}

BOOL CDialogPrn::DoPreparePrinting(CPrintInfo* info)
{
    CWinApp* app = AfxGetApp();
    CPrintDialog* dialog = info ? info->m_pPD : nullptr;
    if (!app || !dialog)
        return FALSE;
    if (!info->m_bDirect && !info->m_bPreview)
    {
        dialog->m_pd.nFromPage = static_cast<WORD>(info->GetMinPage());
        dialog->m_pd.nToPage = static_cast<WORD>(info->GetMaxPage());
        if (app->DoPrintDialog(dialog) != IDOK)
            return FALSE;
    }
    else
    {
        if (!dialog->m_pd.hDevNames && !dialog->GetDefaults() && app->DoPrintDialog(dialog) != IDOK)
            return FALSE;
        if (!dialog->m_pd.hDC && !dialog->CreatePrinterDC())
            return FALSE;
    }
    if (!dialog->m_pd.hDC)
        return FALSE;
    info->m_strPageDesc.LoadString(AFX_IDS_PREVIEWPAGEDESC);
    return TRUE;
}

void CDialogPrn::OnFilePrint()
{
    // 1: the job's print information with the extended print dialog, the last page unknown.
    CPrintInfo info;
    delete info.m_pPD;
    info.m_pPD = nullptr;
    info.m_pPD = new CPrintDialogEx(FALSE, PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION, this);
    info.SetMinPage(1);
    info.SetMaxPage(kUnknownLastPage);
    info.m_nCurPage = 1;
    info.m_bContinuePrinting = TRUE;

    // 2, 3: the dialog; the output file when the user prints to one or the printer has none.
    if (!OnPreparePrinting(&info))
        return;
    CPrintDialog& dialog = *info.m_pPD;
    CString output;
    const BOOL toFile = (dialog.m_pd.Flags & PD_PRINTTOFILE) != 0 ||
                        (dialog.GetDeviceName() == kPdfPrinterName && dialog.GetPortName().IsEmpty());
    if (toFile && !AskOutputFile(this, output))
        return;

    // 4: the printer, the abort procedure, the main window off, the status dialog.
    CDC dc;
    if (!dialog.m_pd.hDC || !dc.Attach(dialog.m_pd.hDC))
        return;
    OnBeginPrinting(&dc, &info);
    CPrintingDialogDlg::SetUserAbort(FALSE);
    dc.SetAbortProc(&CPrintingDialogDlg::AbortProc);
    CWnd* mainWindow = AfxGetMainWnd();
    const BOOL disabled = mainWindow && mainWindow->m_hWnd && mainWindow->IsWindowEnabled();
    if (disabled)
        mainWindow->EnableWindow(FALSE);
    CString title;
    GetWindowText(title);
    CPrintingDialogDlg status(this);
    if (status.Create(this))
    {
        status.SetDlgItemText(AFX_IDC_PRINT_DOCNAME, title);
        status.SetDlgItemText(AFX_IDC_PRINT_PRINTERNAME, dialog.GetDeviceName());
        CString port;
        // A file is named in the user's own form.
        const CString portName =
            output.IsEmpty() ? dialog.GetPortName() : CString(HostPath(output.GetString()).c_str());
        if (!portName.IsEmpty())
            AfxFormatString1(port, AFX_IDS_PRINTONPORT, portName);
        status.SetDlgItemText(AFX_IDC_PRINT_PORTNAME, port);
        status.ShowWindow(SW_SHOW);
        status.UpdateWindow();
    }

    // 5: the document and its pages, until the last, a failure or the user's cancel.
    DOCINFO document{};
    document.cbSize = kDocInfoSize;
    document.lpszDocName = title;
    document.lpszOutput = output.IsEmpty() ? nullptr : output.GetString();
    bool failed = dc.StartDoc(&document) <= 0;
    const UINT first = std::max(info.GetFromPage(), info.GetMinPage());
    const UINT last = std::min(info.GetToPage(), info.GetMaxPage());
    std::chrono::steady_clock::time_point numberShown;
    for (UINT page = first; !failed && page <= last; ++page)
    {
        info.m_nCurPage = page;
        OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting)
            break;
        // The first page's number at once, later ones when the last shown has stood a while; the
        // abort procedure still looks for the user's cancel after every page.
        const auto now = std::chrono::steady_clock::now();
        if (status.m_hWnd && (page == first || now - numberShown >= kPageNumberInterval))
        {
            numberShown = now;
            CString text;
            text.Format(AFX_IDS_PRINTPAGENUM, page);
            status.SetDlgItemText(AFX_IDC_PRINT_PAGENUM, text);
        }
        info.m_rectDraw.SetRect(0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
        dc.DPtoLP(&info.m_rectDraw);
        if (dc.StartPage() <= 0)
        {
            failed = true;
            break;
        }
        OnPrepareDC(&dc, &info);
        OnPrint(&dc, &info);
        if (dc.EndPage() <= 0 || CPrintingDialogDlg::IsUserAbort())
            failed = true;
    }

    // 6: the document ended or thrown away; the main window on again in every case.
    if (failed)
        dc.AbortDoc();
    else
        dc.EndDoc();
    if (disabled && ::IsWindow(mainWindow->m_hWnd))
        mainWindow->EnableWindow(TRUE);
    OnEndPrinting(&dc, &info);
    if (status.m_hWnd)
        status.DestroyWindow();
    dc.Detach();
}
