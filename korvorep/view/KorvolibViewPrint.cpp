// The layout view's printing: its own print loop with the status dialog and the abort
// procedure, the preparation (a copy of the report scaled to the printer in design mode, the
// output pages of the evaluation with the page range asked once in run mode), the pages, the end
// of a command-line run, and the print preview.
#include "korvorep/view/KorvolibView.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/KisRect.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/OneReport.h"
#include "korvorep/core/ReportOutput.h"
#include "korvorep/core/ReportState.h"
#include "korvorep/view/LayoutFrameLink.h"
#include "korvorep/view/MyPreviewView.h"
#include "korvorep/view/PageRangeDlg.h"
#include "korvorep/view/PrintingStatusDlg.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/LocaleTime.h"
#include "korvo/util/ProgramLog.h"

#include "platform/base/Clock.h"
#include "platform/base/MessageQueue.h"
#include "platform/base/Path.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/ui/PreviewView.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/Printing.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kTitleLength = 31;
// A range ending here counts as open: the print loop then runs until OnPrepareDC clears
// m_bContinuePrinting, and the page with this number is not printed itself.
constexpr UINT kLastPage = 0xFFFF;
// Posted by EndRun instead of closing the program when the report type is kNextIntervalType.
constexpr UINT kRepeatEvaluation = 220;
constexpr LONG kNextIntervalType = 4;
// The slice in milliseconds, compared with GetTickCount in OnPrint, for when no LayoutFrameLink is
// registered.
constexpr DWORD kDefaultTimeSlice = 100;

// The integer part of v + 0.5.
LONG RoundHalf(float value)
{
    // A page edge of 794 scaled by 6.25 gives 4962.5, which becomes 4963.
    return static_cast<LONG>(std::trunc(value + 0.5f));
}

// At most `length` bytes of the text, never ending inside a character.
CString CutText(const CString& text, int length)
{
    if (text.GetLength() <= length)
        return text;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. With a limit of 31 and a two-byte
    // character at bytes 30 and 31, text[31] is a continuation byte, so the cut moves back to 30
    // and the whole character is dropped. Reading text[length] is valid because the text is longer
    // than length here.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return text.Left(length);
}

// The file a PDF printer without an output of its own writes: "<title>-<date>-<time>.pdf" in the
// program folder, the title's characters that a file name cannot hold replaced.
CString DefaultPdfOutput(const CString& title)
{
    const LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    CString folder = link ? link->GetProgramFolder() : GetDefaultProgramFolder();
    CString name;
    for (int i = 0; i < title.GetLength(); ++i)
    {
        // The bytes of non-ASCII characters may be negative as char; without the cast to unsigned
        // in the last test they would count as control characters and be replaced. A title "a/b:c"
        // becomes "a_b_c".
        const char c = title[i];
        name += (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                 c == '>' || c == '|' || static_cast<unsigned char>(c) < 0x20)
                    ? '_'
                    : c;
    }
    if (name.IsEmpty())
        name = "report";
    const CLocaleTime now = CLocaleTime::GetCurrentTime();
    name += now.Format("-%Y%m%d-%H%M%S.pdf");
    return JoinPath(folder, name);
}

// What the print's blocks say of its printer.
bool PrinterOf(HGLOBAL devNames, PrinterSetup& setup)
{
    // With a null handle the setup stays as the caller made it.
    return devNames && korvo::ui::ReadDevNamesBlock(devNames, setup);
}
} // namespace

// ---- the print loop

void CKorvolibView::OnFilePrint()
{
    CPrintInfo printInfo;
    if (!OnPreparePrinting(&printInfo))
        return;
    CDC dcPrint;
    if (!dcPrint.Attach(printInfo.m_pPD->m_pd.hDC))
        return;
    // Set before the first use of the DC, so that drawing code can tell the printer from the
    // screen.
    dcPrint.m_bPrinting = TRUE;
    OnBeginPrinting(&dcPrint, &printInfo);

    CWnd* mainWindow = AfxGetMainWnd();
    // Disabled for the length of the job, so that the report is not edited while its pages are
    // drawn. Each exit below has to enable it again.
    if (mainWindow && mainWindow->m_hWnd)
        mainWindow->EnableWindow(FALSE);
    CPrintingStatusDlg status;
    CKorvolibDoc* document = GetReportDocument();
    // The shortened title serves three times: in the status dialog, as the job's name and in the
    // default PDF file name.
    const CString title = CutText(document ? document->GetTitle() : CString(), kTitleLength);
    // The job also runs without the status dialog if it cannot be created; hence the tests of
    // status.m_hWnd further down.
    if (status.Create(this))
    {
        status.SetDlgItemText(AFX_IDC_PRINT_DOCNAME, title);
        status.SetDlgItemText(AFX_IDC_PRINT_PRINTERNAME, printInfo.m_pPD->GetDeviceName());
        CString port;
        port.LoadString(AFX_IDS_PRINTONPORT);
        port.Replace("%1", printInfo.m_pPD->GetPortName());
        status.SetDlgItemText(AFX_IDC_PRINT_PORTNAME, port);
        status.ShowWindow(SW_SHOW);
        status.UpdateWindow();
    }
    // GDI wants the abort procedure in place before StartDoc.
    dcPrint.SetAbortProc(ReportPrintAbortProc);

    DOCINFO docInfo{};
    docInfo.cbSize = kDocInfoSize;
    docInfo.lpszDocName = title;
    // The PDF printer writes where its settings say; without an output of its own the file goes
    // into the program folder, and the log says where.
    CString output;
    PrinterSetup printer;
    const bool pdf =
        PrinterOf(printInfo.m_pPD->m_pd.hDevNames, printer) && printer.printer == kPdfPrinterName;
    if (pdf && printer.output.IsEmpty())
    {
        output = DefaultPdfOutput(title);
        docInfo.lpszOutput = output;
        if (CLogErrorArray* log = GetProgramLog())
            log->AddError("The report is printed into the PDF file " + DisplayPath(output.View()));
    }
    // No document is open on this path, so neither EndDoc nor AbortDoc is called, but
    // OnEndPrinting still has to run: it frees the print copy or ends the run.
    if (dcPrint.StartDoc(&docInfo) <= 0)
    {
        if (mainWindow && mainWindow->m_hWnd)
            mainWindow->EnableWindow(TRUE);
        OnEndPrinting(&dcPrint, &printInfo);
        if (status.m_hWnd)
            status.DestroyWindow();
        dcPrint.Detach();
        AfxMessageBox(AFX_IDP_FAILED_TO_START_PRINT);
        return;
    }

    // The range within the pages there are; printed backwards when it runs down.
    UINT to = std::clamp<UINT>(printInfo.GetToPage(), printInfo.GetMinPage(), printInfo.GetMaxPage());
    UINT from = std::clamp<UINT>(printInfo.GetFromPage(), printInfo.GetMinPage(), printInfo.GetMaxPage());
    // From 5 to 3 the step is -1 and the end is 2, so pages 5, 4 and 3 are printed; from 3 to 5
    // the end is 6.
    const int step = to < from ? -1 : 1;
    const UINT end = to == kLastPage ? kLastPage : static_cast<UINT>(static_cast<int>(to) + step);
    bool failed = false;
    // The loop compares with != because it runs in both directions. The sum is made in int so that
    // a step of -1 is an ordinary subtraction.
    for (UINT page = from; page != end; page = static_cast<UINT>(static_cast<int>(page) + step))
    {
        printInfo.m_nCurPage = page;
        OnPrepareDC(&dcPrint, &printInfo);
        // Running out of pages is no failure: failed stays false and the job is closed with
        // EndDoc.
        if (!printInfo.m_bContinuePrinting)
            break;
        // The printable area in device pixels is converted to logical units, so this must follow
        // OnPrepareDC, which may change the mapping for the page.
        printInfo.m_rectDraw.SetRect(0, 0, dcPrint.GetDeviceCaps(HORZRES), dcPrint.GetDeviceCaps(VERTRES));
        dcPrint.DPtoLP(&printInfo.m_rectDraw);
        if (status.m_hWnd)
        {
            CString number;
            number.Format(AFX_IDS_PRINTPAGENUM, page);
            status.SetDlgItemText(AFX_IDC_PRINT_PAGENUM, number);
        }
        // A page that cannot start or end (or that the user cancelled) ends the job.
        if (dcPrint.StartPage() <= 0)
        {
            failed = true;
            break;
        }
        OnPrint(&dcPrint, &printInfo);
        if (dcPrint.EndPage() < 0)
        {
            failed = true;
            break;
        }
    }
    // AbortDoc gives up the job, while EndDoc hands the finished one to the printer.
    if (failed)
        dcPrint.AbortDoc();
    else
        dcPrint.EndDoc();
    // A file the user did not name is looked for: the status bar says where it went.
    if (pdf && !failed)
    {
        CString text;
        text.LoadString(IDS_REP_PRINTED_INTO_PDF);
        text.Replace("%1", DisplayPath((output.IsEmpty() ? printer.output : output).View()));
        if (LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get())
            link->SetPaneText(ID_SEPARATOR, text);
    }
    // Enabled before the status dialog is destroyed: a disabled window cannot take the activation
    // back, and another program's window could come to the front.
    if (mainWindow && mainWindow->m_hWnd)
        mainWindow->EnableWindow(TRUE);
    OnEndPrinting(&dcPrint, &printInfo);
    if (status.m_hWnd)
        status.DestroyWindow();
    // The handle came from the print dialog's data and was only attached; detaching keeps
    // dcPrint's destructor from deleting it.
    dcPrint.Detach();
}

// ---- preparation

BOOL CKorvolibView::OnPreparePrinting(CPrintInfo* info)
{
    // A preview closed in run mode leaves this timer running. If it fired during the print now
    // starting, it would call EndRun in the middle of it.
    KillTimer(kEndTimer);
    info->SetMinPage(1);
    info->SetMaxPage(static_cast<UINT>(m_nSheets));
    CKorvolibDoc* document = GetReportDocument();
    LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    const BOOL runMode = IsRunMode() && m_pRunOutput;
    if (runMode)
    {
        const auto pages = static_cast<LONG>(m_pRunOutput->m_pages.size());
        m_nSheets = pages;
        info->SetMinPage(1);
        info->SetMaxPage(static_cast<UINT>(pages));
        // The page range is asked once per view, never for a start nobody may answer.
        if (!info->m_bPreview && m_bAskPageRange && pages > 1 && !(link && link->IsUnattendedRun()))
        {
            CPageRangeDlg range(this, 1, pages, pages);
            // Cancelling gives up the run as a whole: the main window is asked to close and
            // nothing is printed.
            if (range.DoModal() != IDOK)
            {
                if (CWnd* mainWindow = AfxGetMainWnd())
                    mainWindow->PostMessage(WM_CLOSE, 0, 0);
                return FALSE;
            }
            info->SetMinPage(static_cast<UINT>(range.m_nFromPage));
            info->SetMaxPage(static_cast<UINT>(range.m_nToPage));
            // Cleared only after OK. The chosen range is not kept, so a later print of this view
            // covers all pages.
            m_bAskPageRange = FALSE;
        }
    }
    else
    {
        if (!m_pReport)
            return FALSE;
        // A copy may be left from an earlier preparation. The new one is scaled to the printer
        // below, which must not touch the report being edited.
        delete m_pPrintCopy;
        m_pPrintCopy = m_pReport->Clone();
        if (!m_pPrintCopy)
            return FALSE;
    }
    // For the failures from here on. In run mode no copy is made here, and deleting a null pointer
    // does nothing.
    auto giveUp = [this]() {
        delete m_pPrintCopy;
        m_pPrintCopy = nullptr;
        return FALSE;
    };
    // A printer there must be; without a default one the print dialog chooses it.
    PRINTDLG& pd = info->m_pPD->m_pd;
    CWinApp* app = AfxGetApp();
    if (app && !app->GetPrinterDeviceDefaults(&pd) && app->DoPrintDialog(info->m_pPD) != IDOK)
        return giveUp();
    // The report's own printer settings.
    if (!m_hDevMode || !m_hDevNames)
        return giveUp();
    // Both blocks must be in place before CreatePrinterDC, so that a DC created there belongs to
    // the report's printer. A DC that pd already holds is kept.
    pd.hDevMode = m_hDevMode;
    pd.hDevNames = m_hDevNames;
    if (!pd.hDC && !info->m_pPD->CreatePrinterDC())
        return giveUp();
    info->m_pPD->m_pd.nFromPage = static_cast<WORD>(info->GetMinPage());
    info->m_pPD->m_pd.nToPage = static_cast<WORD>(info->GetMaxPage());

    CDC* printer = CDC::FromHandle(pd.hDC);
    const int ppx = printer->GetDeviceCaps(LOGPIXELSX);
    const int ppy = printer->GetDeviceCaps(LOGPIXELSY);
    int screenX = 96;
    int screenY = 96;
    {
        CClientDC screen(this);
        screenX = screen.GetDeviceCaps(LOGPIXELSX);
        screenY = screen.GetDeviceCaps(LOGPIXELSY);
    }
    // A 600 dpi printer and a 96 dpi screen give a factor of 6.25. The fallback of 96 avoids a
    // division by zero.
    const float sx = static_cast<float>(ppx) / static_cast<float>(screenX > 0 ? screenX : 96);
    const float sy = static_cast<float>(ppy) / static_cast<float>(screenY > 0 ? screenY : 96);
    if (runMode)
    {
        for (COutputPage* page : m_pRunOutput->m_pages)
        {
            for (CKisRect* item : page->m_items)
            {
                item->SetPrinterDC(pd.hDC);
                item->ScaleRect(sx, sy);
            }
        }
        // Taken from m_rectPage, which stays unscaled, so preparing again gives the same printed
        // rectangle. Only the right and bottom edges are scaled.
        const RECT& rect = m_pRunOutput->m_rectPage;
        m_pRunOutput->m_rectPrinted =
            RECT{rect.left, rect.top, RoundHalf(static_cast<float>(rect.right) * sx),
                 RoundHalf(static_cast<float>(rect.bottom) * sy)};
    }
    else
    {
        if (document)
            document->SetPrinterFonts(m_pPrintCopy, ppx, ppy);
        for (CKisRect* item : m_pPrintCopy->m_items)
        {
            item->SetPrinterDC(pd.hDC);
            item->ScaleRect(sx, sy);
        }
        // The copy's m_rectPage2 is the source and its m_rectPage the result; OnPrint reads only
        // the latter.
        const RECT& design = m_pPrintCopy->m_rectPage2;
        m_pPrintCopy->m_rectPage =
            RECT{design.left, design.top, RoundHalf(static_cast<float>(design.right) * sx),
                 RoundHalf(static_cast<float>(design.bottom) * sy)};
    }
    info->m_nNumPreviewPages = link ? link->GetPreviewPages() : 1;
    info->m_strPageDesc.LoadString(AFX_IDS_PREVIEWPAGEDESC);
    // Hidden only once nothing can fail any more, because OnEndPrinting, which shows it again,
    // does not follow a failed preparation.
    if (link)
        link->ShowSecondToolBar(FALSE);
    return TRUE;
}

// Nothing is left to do here: OnPreparePrinting has already scaled the items and the page.
void CKorvolibView::OnBeginPrinting(CDC*, CPrintInfo*) {}

// ---- the pages

void CKorvolibView::OnPrint(CDC* dc, CPrintInfo* info)
{
    const LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    const DWORD slice = link ? link->GetTimeSlice() : kDefaultTimeSlice;
    DWORD deadline = ::GetTickCount() + slice;
    // The signed difference stays right when the tick count wraps to zero: with a deadline of 0x10
    // and a count of 0xFFFFFFF0 it is -32, so not yet due, where a plain comparison would call it
    // due.
    auto keepResponsive = [&]() {
        // Once per slice the view's queue is looked at, nothing taken from it.
        if (static_cast<LONG>(::GetTickCount() - deadline) >= 0)
        {
            // Windows takes a window whose thread does not look at its queue for several seconds
            // as not responding; a peek is enough to prevent that.
            MSG msg;
            ::PeekMessage(&msg, m_hWnd, 0, 0, PM_NOREMOVE);
            deadline = ::GetTickCount() + slice;
        }
    };
    CRgn region;
    CPen* oldPen = nullptr;
    if (IsRunMode() && m_pRunOutput)
    {
        const RECT printed = m_pRunOutput->m_rectPrinted;
        // A clip region is in device units. The rectangle is in printer pixels, which do not match
        // the screen a preview draws on, so a preview is not clipped.
        if (!info->m_bPreview && region.CreateRectRgnIndirect(&printed))
            dc->SelectClipRgn(&region);
        oldPen = dc->SelectObject(m_pFeedbackPen);
        dc->SetROP2(R2_COPYPEN);
        if (m_pRunOutput->m_nFrame)
            DrawRectFrame(dc, &printed);
        const UINT page = info->m_nCurPage;
        // Page numbers start at 1 and the array at 0. A number outside the output leaves the sheet
        // without items.
        if (page >= 1 && page <= m_pRunOutput->m_pages.size())
        {
            for (CKisRect* item : m_pRunOutput->m_pages[page - 1]->m_items)
            {
                keepResponsive();
                item->Draw(dc, this, 1);
            }
        }
    }
    else if (m_pPrintCopy)
    {
        const RECT& pageRect = m_pPrintCopy->m_rectPage;
        // At least 1, as the page height is divided by it.
        const LONG sheets = std::max<LONG>(m_nSheets, 1);
        RECT band{pageRect.left, pageRect.top, pageRect.right, pageRect.bottom / sheets};
        // Multiplied first, so that no sheet drifts by the remainder.
        const LONG offset =
            static_cast<LONG>((static_cast<long long>(info->m_nCurPage) - 1) * pageRect.bottom / sheets);
        // The region is made before the band is moved: it is in device units, where each sheet
        // starts at the top of the paper.
        if (!info->m_bPreview && region.CreateRectRgnIndirect(&band))
            dc->SelectClipRgn(&region);
        // Shifts the sheet's part of the page up to the top of the paper. With a height of 1000 on
        // 7 sheets, sheet 4 starts at 3 * 1000 / 7 = 428, where three times the rounded height of
        // 142 would give 426.
        dc->SetViewportOrg(0, -offset);
        // The frame is drawn in logical units, so its band moves down by the offset that the
        // viewport takes away again.
        band.top += offset;
        band.bottom += offset;
        oldPen = dc->SelectObject(m_pFeedbackPen);
        dc->SetROP2(R2_COPYPEN);
        if (m_nFrame)
            DrawRectFrame(dc, &band);
        // The whole copy is drawn for each sheet; in print the clip region cuts off what belongs
        // to the others, so an item across a boundary appears on both.
        for (CKisRect* item : m_pPrintCopy->m_items)
        {
            keepResponsive();
            item->Draw(dc, this, 1);
        }
    }
    if (oldPen)
        dc->SelectObject(oldPen);
    // The same DC serves the next page, which must not inherit this clipping.
    dc->SelectClipRgn(nullptr);
}

// ---- the end

void CKorvolibView::OnEndPrinting(CDC*, CPrintInfo* info)
{
    LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get();
    if (IsRunMode() && m_pRunOutput)
    {
        // After a preview the end waits a second, which leaves time for a print started from it:
        // its preparation stops the timer, and the run then ends after that print.
        if (info && info->m_bPreview)
            SetTimer(kEndTimer, 1000, nullptr);
        else
            EndRun();
    }
    else
    {
        delete m_pPrintCopy;
        m_pPrintCopy = nullptr;
        // The screen's fonts at the view's zoom again.
        if (CKorvolibDoc* document = GetReportDocument())
            document->RebuildFontsAndBitmaps(FALSE, TRUE, FALSE, FALSE);
    }
    if (link)
        link->ShowSecondToolBar(TRUE);
}

// Reached straight after a print or from the timer after a preview. Both outcomes are posted, not
// carried out here, so the print handler can finish its cleanup first.
void CKorvolibView::EndRun()
{
    if (GetReportType() == kNextIntervalType)
    {
        PostReportFrameCommand(kRepeatEvaluation);
        return;
    }
    // Set before WM_CLOSE is posted, so that the mark is there when the message is handled.
    if (LayoutFrameLink* link = CSeam<LayoutFrameLink>::Get())
        link->SetClosingByProgram();
    if (CWnd* mainWindow = AfxGetMainWnd(); mainWindow && mainWindow->m_hWnd)
        mainWindow->PostMessage(WM_CLOSE, 0, 0);
}

void CKorvolibView::OnTimer(UINT_PTR id)
{
    if (id != kEndTimer)
    {
        CScrollView::OnTimer(id);
        return;
    }
    // A window timer repeats until it is killed; left running, it would end the run again each
    // second.
    KillTimer(kEndTimer);
    EndRun();
}

// ---- the preview

void CKorvolibView::OnFilePrintPreview()
{
    // On success the state must outlive this call, as the preview goes on using it; it is deleted
    // here only when the preview could not start.
    auto* state = new CPrintPreviewState;
    if (!DoPrintPreview(IDD_REP_PREVIEW_BAR, this, RUNTIME_CLASS(CMyPreviewView), state))
    {
        AfxMessageBox(AFX_IDP_COMMAND_FAILURE);
        delete state;
    }
}
