// The layout view's printing: a design print of chosen sheets, forwards and backwards, into a
// PDF read back page by page; the printer's scaling; the page range of a command-line run's
// output asked once, then the end of the run (close, or the next interval for a report of type 4);
// a job that cannot start, a page that fails and a cancel; the PDF printer without an output
// file; the print preview with its tool bar, its print button and the end of a run after it.
#include "tests/korvorep/view/ViewFixture.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/ReportOutput.h"
#include "korvorep/items/TextCell.h"
#include "korvorep/view/MyPreviewView.h"

#include "lang/KorvoRepResource.h"

#include "tests/support/LogCapture.h"
#include "tests/support/PngPicture.h"

#include "platform/base/Clock.h"
#include "platform/base/MessageQueue.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DialogBar.h"
#include "platform/ui/PreviewView.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/Printing.h"
#include "platform/ui/StandardIds.h"

#include <filesystem>

using namespace korvo::test;

namespace
{
// A view whose printing takes a page range as the print dialog would give it.
class RangeView : public CKorvolibView
{
    DECLARE_DYNCREATE(RangeView)
public:
    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        if (!CKorvolibView::OnPreparePrinting(info))
            return FALSE;
        if (s_from)
            info->m_pPD->m_pd.nFromPage = s_from;
        if (s_to)
            info->m_pPD->m_pd.nToPage = s_to;
        return TRUE;
    }
    static WORD s_from;
    static WORD s_to;
};
IMPLEMENT_DYNCREATE(RangeView, CKorvolibView)
WORD RangeView::s_from = 0;
WORD RangeView::s_to = 0;

std::uint32_t Rgb(COLORREF colour)
{
    return (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
}

// The colour at the middle of a sheet's item on a page rendered at 50 dpi (printer 300 dpi:
// a screen pixel is 300/96 printer pixels).
std::uint32_t ItemColourOnPage(const std::string& pdf, int page, const std::string& png)
{
    if (!RenderPdfPage(pdf, page, 50, png))
        return 0xDEADu;
    KeepForLooking(png, std::filesystem::path(png).filename().string());
    const PngPicture canvas(png);
    return canvas.Pixel(static_cast<int>(200 * 300 / 96 * 50 / 300),
                        static_cast<int>(150 * 300 / 96 * 50 / 300));
}

struct FaultHook
{
    explicit FaultHook(korvo::ui::PrintFaultHook hook) { korvo::ui::SetPrintFaultHook(std::move(hook)); }
    ~FaultHook() { korvo::ui::SetPrintFaultHook({}); }
};

// Whether a message waits for the window (left in the queue).
bool Waiting(HWND hwnd, UINT message, WPARAM wParam = 0)
{
    MSG msg;
    while (::PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE))
    {
        if (msg.message == message && (message != WM_COMMAND || msg.wParam == wParam))
            return true;
    }
    return false;
}

class PrintTest : public LayoutViewTest
{
protected:
    void TearDown() override
    {
        RangeView::s_from = RangeView::s_to = 0;
        LayoutViewTest::TearDown();
    }

    // Text cells on each output page of the run, filled with the page's colour.
    void FillOutput()
    {
        LOGFONT lf{};
        SetDefaultLogFont(&lf);
        const int font = document->AddFontForPrinter(&lf, 300, 300);
        for (std::size_t page = 0; page < view->m_pRunOutput->m_pages.size(); ++page)
        {
            CString text;
            text.Format("Output page %d", static_cast<int>(page + 1));
            view->m_pRunOutput->m_pages[page]->m_items.push_back(
                new CTextCell(RECT{100, 100, 300, 200}, text, RGB(0, 0, 0), kSheetColours[page], FALSE, font,
                              2, 2, 0, 0, TRUE));
        }
    }
};
} // namespace

TEST_F(PrintTest, ADesignPrintPrintsTheChosenSheetsScaledToThePrinter)
{
    ASSERT_NE(OpenView(RUNTIME_CLASS(RangeView)), nullptr);
    const struct
    {
        WORD from;
        WORD to;
        std::vector<int> sheets;
    } cases[] = {{2, 3, {1, 2}}, {3, 1, {2, 1, 0}}, {0, 0, {0, 1, 2}}, {0, 9, {0, 1, 2}}};
    int run = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(run);
        const std::string pdf = folder + "/design" + std::to_string(run) + ".pdf";
        PrintInto(*document, pdf);
        view->SyncWithReport();
        RangeView::s_from = c.from;
        RangeView::s_to = c.to;
        link.secondBar.clear();
        view->OnFilePrint();
        ASSERT_TRUE(std::filesystem::exists(pdf));
        KeepForLooking(pdf, "LayoutPrint-design" + std::to_string(run) + ".pdf");
        const PdfInfo info = ReadPdfInfo(pdf);
        EXPECT_EQ(info.pages, static_cast<int>(c.sheets.size()));
        EXPECT_EQ(info.pageWidth, 595);
        for (std::size_t page = 0; page < c.sheets.size(); ++page)
        {
            const std::string png = folder + "/LayoutPrint-design" + std::to_string(run) + "-page" +
                                    std::to_string(page + 1) + ".png";
            EXPECT_EQ(ItemColourOnPage(pdf, static_cast<int>(page + 1), png),
                      Rgb(kSheetColours[c.sheets[page]]))
                << "page " << page + 1;
        }
        EXPECT_EQ(link.panes[ID_SEPARATOR], "Printed into the PDF file " + pdf);
        // The second tool bar goes while printing; the print copy and the printer fonts go after.
        EXPECT_EQ(link.secondBar, (std::vector<BOOL>{FALSE, TRUE}));
        EXPECT_EQ(view->m_pPrintCopy, nullptr);
        ++run;
    }
    EXPECT_TRUE(boxes.empty());
    // The screen's fonts again: the sample's font is the design font at zoom 1.
    const LOGFONT* font = document->GetLogFont(document->GetReport(0)->m_items[3]->GetFont(0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->lfHeight, -17);
}

TEST_F(PrintTest, ThePrintCopyIsScaledByThePrintersResolution)
{
    // 600 dpi against the screen's 96: 6.25.
    ASSERT_NE(OpenView(), nullptr);
    COneReport& report = *document->GetReport(0);
    PrinterSetup setup = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
    setup.printQuality = 600;
    setup.output = SystemPath(folder + "/fine.pdf");
    ::GlobalFree(report.m_hDevMode);
    ::GlobalFree(report.m_hDevNames);
    report.m_hDevMode = korvo::ui::CreateDevModeBlock(setup);
    report.m_hDevNames = korvo::ui::CreateDevNamesBlock(setup);
    report.m_rectPage2 = RECT{0, 0, 794, 3 * kSheetHeight};
    view->SyncWithReport();
    CPrintInfo info;
    ASSERT_TRUE(view->OnPreparePrinting(&info));
    ASSERT_NE(view->m_pPrintCopy, nullptr);
    EXPECT_EQ(view->m_pPrintCopy->m_rectPage.right, 4963);
    EXPECT_EQ(view->m_pPrintCopy->m_rectPage.bottom, 21056);
    EXPECT_EQ(CRect(*view->m_pPrintCopy->m_items[0]->GetRect()), CRect(625, 625, 1870, 1245));
    EXPECT_EQ(info.GetMinPage(), 1u);
    EXPECT_EQ(info.GetMaxPage(), 3u);
    EXPECT_EQ(info.m_strPageDesc.Find("%u"), 5);
    // The layout's own items keep their size.
    EXPECT_EQ(CRect(*report.m_items[0]->GetRect()), CRect(100, 100, 300, 200));
    view->OnEndPrinting(nullptr, &info);
    EXPECT_EQ(view->m_pPrintCopy, nullptr);
}

TEST_F(PrintTest, ARunPrintsItsOutputPagesAsksTheRangeOnceAndEndsTheRun)
{
    link.runMode = TRUE;
    ASSERT_NE(OpenView(), nullptr);
    FillOutput();
    const std::string pdf = folder + "/report.pdf";
    int asked = 0;
    std::vector<std::string> shown;
    SetMessageLoopBlockHook([&] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        if (!dialog || !dialog->GetDlgItem(IDC_REP_FROM_PAGE))
            return;
        ++asked;
        auto edit = [&](int id, const char* text) {
            dialog->SetDlgItemText(id, text);
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                                reinterpret_cast<LPARAM>(dialog->GetDlgItem(id)->m_hWnd));
            CString now;
            dialog->GetDlgItemText(id, now);
            shown.push_back(now.Str());
        };
        // A from page of 0, or one above the to page, reverts; then pages 2 to 3.
        edit(IDC_REP_FROM_PAGE, "0");
        edit(IDC_REP_FROM_PAGE, "4");
        edit(IDC_REP_TO_PAGE, "5");
        edit(IDC_REP_FROM_PAGE, "2");
        dialog->SendMessage(WM_COMMAND, IDOK, 0);
    });
    view->OnFilePrint();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"1", "1", "3", "2"}));
    KeepForLooking(pdf, "LayoutPrint-run.pdf");
    const PdfInfo info = ReadPdfInfo(pdf);
    EXPECT_EQ(info.pages, 2);
    EXPECT_EQ(ItemColourOnPage(pdf, 1, folder + "/LayoutPrint-run-page1.png"), Rgb(kSheetColours[1]));
    EXPECT_EQ(ItemColourOnPage(pdf, 2, folder + "/LayoutPrint-run-page2.png"), Rgb(kSheetColours[2]));
    // A report of a type other than 4 closes the program.
    EXPECT_TRUE(link.closingByProgram);
    EXPECT_TRUE(Waiting(frame->m_hWnd, WM_CLOSE));

    // Printed again, the range is not asked; a report of type 4 goes on with the next interval.
    link.closingByProgram = FALSE;
    GetEvalState().reportType = 4;
    std::filesystem::remove(pdf);
    view->OnFilePrint();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ReadPdfInfo(pdf).pages, 3);
    EXPECT_FALSE(link.closingByProgram);
    EXPECT_EQ(shell.posted, std::vector<UINT>{220});
    EXPECT_FALSE(Waiting(frame->m_hWnd, WM_CLOSE));
}

TEST_F(PrintTest, ACancelledRangeClosesTheRunAndAnUnattendedOneIsNotAsked)
{
    link.runMode = TRUE;
    ASSERT_NE(OpenView(), nullptr);
    FillOutput();
    SetMessageLoopBlockHook([&] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        if (dialog && dialog->GetDlgItem(IDC_REP_FROM_PAGE))
            dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    view->OnFilePrint();
    EXPECT_FALSE(std::filesystem::exists(folder + "/report.pdf"));
    EXPECT_TRUE(Waiting(frame->m_hWnd, WM_CLOSE));
    EXPECT_TRUE(view->m_bAskPageRange);

    // A PRINT_AUTO start prints every page without a question.
    link.unattended = TRUE;
    int asked = 0;
    SetMessageLoopBlockHook([&] {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        if (dialog && dialog->GetDlgItem(IDC_REP_FROM_PAGE))
        {
            ++asked;
            dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
        }
    });
    view->OnFilePrint();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ReadPdfInfo(folder + "/report.pdf").pages, 3);
}

TEST_F(PrintTest, AJobThatCannotStartOrAPageThatFailsLeavesNoPrint)
{
    ASSERT_NE(OpenView(), nullptr);
    // No folder for the file: the job does not start.
    PrintInto(*document, folder + "/missing/report.pdf");
    view->SyncWithReport();
    view->OnFilePrint();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Printing could not be started.");
    EXPECT_EQ(view->m_pPrintCopy, nullptr);
    EXPECT_TRUE(frame->IsWindowEnabled());

    // A page that cannot start, or cannot end: the job is aborted and its file goes.
    const std::string pdf = folder + "/failed.pdf";
    PrintInto(*document, pdf);
    view->SyncWithReport();
    for (auto step : {korvo::ui::PrintStep::startPage, korvo::ui::PrintStep::endPage})
    {
        FaultHook fault([step](korvo::ui::PrintStep at, int page) { return !(at == step && page == 2); });
        view->OnFilePrint();
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
    // The user cancels in the status dialog: the abort procedure ends the job after the page.
    link.failAbortAt = 2;
    link.abortCalls = 0;
    view->OnFilePrint();
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(frame->IsWindowEnabled());
}

TEST_F(PrintTest, TheStatusDialogShowsTheJob)
{
    ASSERT_NE(OpenView(), nullptr);
    document->SetTitle("A document title that is longer than thirty-one characters");
    std::vector<std::string> texts;
    FaultHook look([&](korvo::ui::PrintStep step, int page) {
        if (step == korvo::ui::PrintStep::startPage && page == 2)
        {
            const HWND status = ::FindWindow(nullptr, AfxGetAppName());
            CWnd* dialog = status ? CWnd::FromHandle(status) : nullptr;
            if (dialog)
            {
                for (int id : {AFX_IDC_PRINT_DOCNAME, AFX_IDC_PRINT_PRINTERNAME, AFX_IDC_PRINT_PORTNAME,
                               AFX_IDC_PRINT_PAGENUM})
                {
                    CString text;
                    dialog->GetDlgItemText(id, text);
                    texts.push_back(text.Str());
                }
                texts.push_back(frame->IsWindowEnabled() ? "enabled" : "disabled");
            }
        }
        return true;
    });
    view->OnFilePrint();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "A document title that is longer");
    EXPECT_EQ(texts[1], "PDF");
    EXPECT_EQ(texts[2], "on " + SystemPath(folder + "/report.pdf").Str());
    EXPECT_EQ(texts[3], "Page 2");
    EXPECT_EQ(texts[4], "disabled");
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_EQ(link.printJobs, 1);
}

TEST_F(PrintTest, APdfPrinterWithoutAnOutputWritesIntoTheProgramFolder)
{
    ASSERT_NE(OpenView(), nullptr);
    document->SetTitle("Shift report");
    PrintInto(*document, "");
    view->SyncWithReport();
    LogCapture log;
    view->OnFilePrint();
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Shift report-", 0) == 0 && entry.path().extension() == ".pdf")
            written.push_back(entry.path().string());
    }
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(ReadPdfInfo(written[0]).pages, 3);
    // The log names the file as the user's own path, and so does the status bar.
    EXPECT_NE(log.Text().find("PDF file " + written[0] + "\n"), std::string::npos) << log.Text();
    EXPECT_EQ(link.panes[ID_SEPARATOR], "Printed into the PDF file " + written[0]);
}

TEST_F(PrintTest, ThePreviewShowsThePagesAndPrintsThroughTheView)
{
    ASSERT_NE(OpenView(), nullptr);
    link.previewPages = 2;
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    auto* preview = dynamic_cast<CMyPreviewView*>(frame->GetActiveView());
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(view->IsWindowVisible()) << "the preview takes the view's place";
    EXPECT_EQ(preview->GetPagesShown(), 2u);
    auto* bar = dynamic_cast<CDialogBar*>(frame->GetControlBar(AFX_IDW_PREVIEW_BAR));
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->GetDlgItem(AFX_ID_PREVIEW_PRINT), nullptr);
    EXPECT_NE(bar->GetDlgItem(ID_REP_ACTIVATE_KORVO), nullptr);
    // The bar's buttons follow the preview's update handlers.
    bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_TRUE(bar->GetDlgItem(AFX_ID_PREVIEW_NEXT)->IsWindowEnabled());
    EXPECT_FALSE(bar->GetDlgItem(AFX_ID_PREVIEW_PREV)->IsWindowEnabled());
    EXPECT_FALSE(bar->GetDlgItem(ID_REP_ACTIVATE_KORVO)->IsWindowEnabled()) << "no main program runs";
    link.mainProgramRunning = TRUE;
    bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_TRUE(bar->GetDlgItem(ID_REP_ACTIVATE_KORVO)->IsWindowEnabled());
    frame->SendMessage(WM_COMMAND, ID_REP_ACTIVATE_KORVO, 0);
    EXPECT_EQ(link.activations, 1);

    Picture(frame->m_hWnd, "LayoutPreview-frame.png");
    const PngPicture pages(Picture(preview->m_hWnd, "LayoutPreview.png"));
    const CRect first = preview->GetPageRect(0);
    const CRect second = preview->GetPageRect(1);
    ASSERT_FALSE(first.IsRectEmpty());
    ASSERT_FALSE(second.IsRectEmpty());
    EXPECT_GT(second.left, first.right);
    // The first sheet's red item on the first page, the second's green on the second.
    CRect window;
    preview->GetWindowRect(&window);
    CPoint origin(0, 0);
    preview->ClientToScreen(&origin);
    origin -= window.TopLeft();
    auto at = [&](const CRect& page, double fx, double fy) {
        return pages.Pixel(origin.x + page.left + static_cast<int>(page.Width() * fx),
                           origin.y + page.top + static_cast<int>(page.Height() * fy));
    };
    EXPECT_EQ(at(first, 200.0 / 794, 150.0 / 1123), Rgb(kSheetColours[0]));
    EXPECT_EQ(at(second, 200.0 / 794, 150.0 / 1123), Rgb(kSheetColours[1]));
    EXPECT_EQ(at(first, 0.5, 0.5), 0xFFFFFFu);

    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT, 0);
    EXPECT_EQ(preview->GetCurrentPage(), 2u);
    bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_FALSE(bar->GetDlgItem(AFX_ID_PREVIEW_NEXT)->IsWindowEnabled());

    // The print button closes the preview and prints with the view's own loop.
    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PRINT, 0);
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_PREVIEW_BAR), nullptr);
    EXPECT_TRUE(view->IsWindowVisible());
    EXPECT_EQ(ReadPdfInfo(folder + "/report.pdf").pages, 3);
}

TEST_F(PrintTest, AfterARunsPreviewTheRunEndsASecondLater)
{
    ManualClock clock(1000000, 5000);
    SetClock(&clock);
    link.runMode = TRUE;
    ASSERT_NE(OpenView(), nullptr);
    FillOutput();
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    auto* preview = dynamic_cast<CMyPreviewView*>(frame->GetActiveView());
    ASSERT_NE(preview, nullptr);
    Picture(frame->m_hWnd, "LayoutPreview-run.png");
    frame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
    EXPECT_TRUE(view->IsWindowVisible());
    AfxPumpWaitingMessages();
    EXPECT_FALSE(link.closingByProgram) << "not yet";
    clock.Advance(999);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(link.closingByProgram);
    clock.Advance(1);
    const HWND main = frame->m_hWnd;
    for (int i = 0; i < 5 && ::IsWindow(main); ++i)
        AfxPumpWaitingMessages();
    EXPECT_TRUE(link.closingByProgram);
    EXPECT_FALSE(::IsWindow(main)) << "the main window closed";
    frame = nullptr;
    SetClock(nullptr);
}

TEST_F(PrintTest, APreviewThatCannotStartSaysSo)
{
    ASSERT_NE(OpenView(), nullptr);
    // Without a main window there is no frame for the preview.
    app->m_pMainWnd = nullptr;
    view->OnFilePrintPreview();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The command failed.");
    app->m_pMainWnd = frame;
}
