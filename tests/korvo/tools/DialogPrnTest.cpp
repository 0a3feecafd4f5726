// Printing a dialog: the print command asks for the printer and, for the PDF printer, the file;
// a dialog that never sets its last page prints one page; the pages go into the PDF; a cancel in
// the status dialog ends the job after the page and a failing page ends it too, each throwing
// the document away; the main window is off while the pages are sent and on again afterwards.
#include "korvo/tools/DialogPrn.h"

#include "korvo/tools/detail/PrintDialogEx.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DC.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/Printing.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include "tests/korvo/util/ListFixture.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/PdfPages.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace dialog_prn_test
{
// Stands for a last page that was never set: OnPreparePrinting then skips SetMaxPage, which is the
// case that must print one page.
constexpr UINT kUnknown = 0xFFFF;
// The application's name is also the title by which the status dialog is found. The other windows
// are titled "main" and "Lines", so FindWindow cannot take one of them for it.
constexpr const char* kAppName = "PrintTest";

// A dialog that prints 60 numbered lines a page.
class CLinesDialog : public CDialogPrn
{
public:
    CLinesDialog() : CDialogPrn(IDD_TIME_SHARE) {}

    BOOL OnPreparePrinting(CPrintInfo* info) override
    {
        // The last page has to be in the print info before DoPreparePrinting runs the print
        // dialog. Its result is passed on unchanged, so a cancelled dialog ends the job before
        // OnPrint is reached.
        if (lastPage != kUnknown)
            info->SetMaxPage(lastPage);
        return DoPreparePrinting(info);
    }
    // Records what can be seen only while a page is being sent, since the status dialog is gone
    // and the main window enabled again once OnFilePrint returns. The page number is noted first,
    // so a page counts as printed even when the job ends right after it.
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        printed.push_back(info->m_nCurPage);
        if (CWnd* main = AfxGetMainWnd())
            mainEnabled.push_back(main->IsWindowEnabled());
        // The margin is read from the print dialog the job carries; with a dialog of another type
        // the cast gives null and the page adds no entry.
        if (auto* source = dynamic_cast<CPrintDialogEx*>(info->m_pPD))
            margins.push_back(source->m_nMarginLeft);
        LOGFONT logFont{};
        logFont.lfHeight = -40;
        std::strcpy(logFont.lfFaceName, "Arial");
        CFont font;
        font.CreateFontIndirect(&logFont);
        CFont* old = dc->SelectObject(&font);
        // A 64th of the page height leaves room for 60 lines below the offset of 100. With a
        // height of 6400 the step is 100 and the last line starts at 100 + 59 * 100 = 6000.
        const int step = info->m_rectDraw.Height() / 64;
        for (int line = 0; line < 60; ++line)
        {
            CString text;
            text.Format("Page %u, line %d", info->m_nCurPage, line + 1);
            dc->TextOut(info->m_rectDraw.left + 150, info->m_rectDraw.top + 100 + line * step, text);
        }
        // The old font goes back before the local CFont is destroyed, because a font must not be
        // deleted while a device context has it selected.
        dc->SelectObject(old);
        // A page without a status dialog adds no text, so comparing the sizes of pageNumbers and
        // printed also proves that the dialog was up on every page.
        if (HWND status = ::FindWindow(nullptr, kAppName))
        {
            char number[64] = {};
            ::GetDlgItemText(status, AFX_IDC_PRINT_PAGENUM, number, sizeof number);
            pageNumbers.emplace_back(number);
            if (info->m_nCurPage == 1)
                korvo::test::SaveScreenshot(status, "print-status.png");
            // Posted, not sent: the cancel waits in the queue until the job handles messages, so
            // the current page is finished first. Pages count from 1, so a cancelOnPage of 0
            // matches none.
            if (info->m_nCurPage == cancelOnPage)
                ::PostMessage(status, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    }

    UINT lastPage = kUnknown;
    UINT cancelOnPage = 0;
    std::vector<UINT> printed;
    std::vector<std::string> pageNumbers; // the status dialog's page text as each page printed
    std::vector<BOOL> mainEnabled;
    // Grows by one entry a page and is not cleared between jobs; the test of the default margin
    // compares two jobs in it.
    std::vector<LONG> margins;
};

class DialogPrnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The main window comes first because the dialog is created as its child, and
        // AfxGetMainWnd finds it only through m_pMainWnd.
        ASSERT_TRUE(
            m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 50, 50, 600, 400, nullptr, nullptr));
        app.m_pMainWnd = &m_main;
        ASSERT_TRUE(dialog.Create(IDD_TIME_SHARE, &m_main));
        dialog.SetWindowText("Lines");
    }
    void TearDown() override
    {
        // The hooks hold references to the fixture and to locals of the test body, so they are
        // removed before anything else is taken down.
        SetFileDialogHook({});
        korvo::ui::SetPrintFaultHook({});
        dialog.DestroyWindow();
        app.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
    }

    // Prints with the print dialog answered by `answer` and the PDF file named `pdf`.
    void Print(int answer, const std::string& pdf)
    {
        SetFileDialogHook([this, pdf](FileDialogRequest& request) {
            asked = request;
            request.chosen = {pdf};
            return TRUE;
        });
        // The answer is queued before OnFilePrint, which does not return while the print dialog is
        // open. The active window is looked up only when the step runs, and by then it is that
        // dialog.
        korvo::test::DialogSteps steps;
        steps.Add(
            [answer] { ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0); });
        dialog.OnFilePrint();
        EXPECT_TRUE(steps.Done());
    }

    // Members are built in this order and destroyed in reverse, so the language resources are
    // there before the application and the dialogs and outlast them.
    korvo::test::EnglishResources resources;
    CWinApp app{kAppName};
    CWnd m_main;
    CLinesDialog dialog;
    FileDialogRequest asked;
};

TEST_F(DialogPrnTest, PagesGoIntoThePdfUntilTheLastACancelOrAFailure)
{
    struct Case
    {
        const char* what;
        int answer;
        UINT lastPage;
        UINT cancelOnPage;
        // 0 lets every page start, as no page has that number.
        int failingPage;
        std::vector<UINT> printed;
        int pdfPages; // -1: no file
    };
    const Case cases[] = {
        {"no last page: one page", IDOK, kUnknown, 0, 0, {1}, 1},
        {"three pages", IDOK, 3, 0, 0, {1, 2, 3}, 3},
        {"cancelled in the status dialog on page 1", IDOK, 3, 1, 0, {1}, -1},
        {"page 2 cannot start", IDOK, 3, 0, 2, {1}, -1},
        {"print dialog cancelled", IDCANCEL, 3, 0, 0, {}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string pdf = korvo::test::NewTestFolder() + "/lines.pdf";
        dialog.lastPage = c.lastPage;
        dialog.cancelOnPage = c.cancelOnPage;
        // One dialog object serves all the cases, so pages left from the last one would be
        // compared with this one's.
        dialog.printed.clear();
        dialog.pageNumbers.clear();
        dialog.mainEnabled.clear();
        // False makes a step fail. With failingPage 2, page 1 starts and is printed, page 2 is
        // refused before OnPrint is called for it, and printed stays at {1}.
        korvo::ui::SetPrintFaultHook([&c](korvo::ui::PrintStep step, int page) {
            return !(step == korvo::ui::PrintStep::startPage && page == c.failingPage);
        });
        // Emptied so that the request of an earlier case cannot satisfy the checks below.
        asked = FileDialogRequest();
        Print(c.answer, pdf);
        EXPECT_EQ(dialog.printed, c.printed);
        // The number is not set at every page, but the first page's is there from the start.
        ASSERT_EQ(dialog.pageNumbers.size(), c.printed.size());
        if (!c.printed.empty())
        {
            EXPECT_EQ(dialog.pageNumbers.front(), "Page 1");
        }
        // Expects one FALSE for each printed page: three pages give {FALSE, FALSE, FALSE}, a
        // cancelled print dialog an empty list.
        EXPECT_EQ(dialog.mainEnabled, std::vector<BOOL>(c.printed.size(), FALSE)) << "off while printing";
        EXPECT_TRUE(m_main.IsWindowEnabled()) << "on again afterwards";
        EXPECT_FALSE(::FindWindow(nullptr, kAppName)) << "the status dialog is gone";
        EXPECT_EQ(korvo::test::ReadPdfInfo(pdf).pages, c.pdfPages);
        if (c.answer == IDOK)
        {
            // The PDF printer has no output of its own: the file is asked for.
            EXPECT_EQ(asked.defaultExtension, "pdf");
            EXPECT_EQ(asked.initialName, "Output.pdf");
            EXPECT_EQ(asked.title, "Print to File");
            EXPECT_FALSE(asked.open);
        }
        if (c.pdfPages == 3)
        {
            const std::string png = korvo::test::NewTestFolder() + "/lines-page1.png";
            EXPECT_TRUE(korvo::test::RenderPdfPage(pdf, 1, 60, png));
            korvo::test::KeepForLooking(png, "dialog-print-page1.png");
        }
    }
}

// Every job starts with a fresh print dialog: 15 mm, whatever the last job chose; and a job whose
// file is not given prints nothing.
TEST_F(DialogPrnTest, EveryJobStartsFromFifteenMillimetresAndNeedsItsFile)
{
    dialog.lastPage = 1;
    const std::string pdf = korvo::test::NewTestFolder() + "/first.pdf";
    korvo::test::DialogSteps steps;
    // FromHandlePermanent gives the dialog's own C++ object, not a temporary wrapper, so the cast
    // can reach its edit fields. The margin is typed into the field and taken over by OK, as a
    // user would do it.
    steps.Add([] {
        auto* print = dynamic_cast<CPrintDialogEx*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(print, nullptr);
        print->m_editLeft.SetWindowText("30");
        ::SendMessage(print->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {pdf};
        return TRUE;
    });
    dialog.OnFilePrint();
    EXPECT_EQ(dialog.margins, std::vector<LONG>{30});
    Print(IDOK, korvo::test::NewTestFolder() + "/second.pdf");
    // The second job leaves the margin field alone, so its 15 is the default and not the 30 typed
    // before.
    EXPECT_EQ(dialog.margins, std::vector<LONG>({30, 15}));

    // FALSE stands for a dismissed file dialog. This replaces the hook that Print left behind,
    // which would still name a file.
    SetFileDialogHook([](FileDialogRequest&) { return FALSE; });
    korvo::test::DialogSteps again;
    again.Add([] { ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    // Both earlier jobs left their page here.
    dialog.printed.clear();
    dialog.OnFilePrint();
    EXPECT_TRUE(dialog.printed.empty());
    EXPECT_TRUE(m_main.IsWindowEnabled());
}

// A dialog that prints a sortable list: the list takes its margins and orientation from the
// extended print dialog.
class CListDialog : public CDialogPrn
{
public:
    // The list is held by reference and must outlive the dialog; the test declares its rows first
    // for that reason.
    explicit CListDialog(CListCtrlSorted& list) : CDialogPrn(IDD_TIME_SHARE), m_list(list) {}
    // Sets no last page, so a job of several pages has to get its page range from the list's own
    // calls.
    BOOL OnPreparePrinting(CPrintInfo* info) override { return DoPreparePrinting(info); }
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override { m_list.PrintList(dc, info); }
    void OnPrint(CDC* dc, CPrintInfo* info) override
    {
        m_list.PrintListPage(dc, info);
        ++pages;
    }
    int pages = 0;

private:
    CListCtrlSorted& m_list;
};

TEST_F(DialogPrnTest, AListPrintsWithTheMarginsAndOrientationChosen)
{
    list_fixture::ListFixture rows(120);
    CListDialog printable(rows.list);
    ASSERT_TRUE(printable.Create(IDD_TIME_SHARE, &m_main));
    const std::string pdf = korvo::test::NewTestFolder() + "/list.pdf";
    SetFileDialogHook([&](FileDialogRequest& request) {
        request.chosen = {pdf};
        return TRUE;
    });
    korvo::test::DialogSteps steps;
    steps.Add([] {
        auto* print = dynamic_cast<CPrintDialogEx*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(print, nullptr);
        ::SendMessage(print->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_PRINT_LANDSCAPE, BN_CLICKED), 0);
        // Two inputs that are not plain numbers: an empty field, which must arrive as 1, and a
        // number between blanks, which must arrive as 25.
        print->m_editTop.SetWindowText("");
        print->m_editLeft.SetWindowText(" 25 ");
        ::SendMessage(print->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    printable.OnFilePrint();
    EXPECT_TRUE(steps.Done());
    EXPECT_TRUE(rows.list.m_bLandscape);
    EXPECT_EQ(rows.list.m_nMarginTop, 1) << "an empty margin reaches the list as 1";
    EXPECT_EQ(rows.list.m_nMarginLeft, 25);
    const korvo::test::PdfInfo info = korvo::test::ReadPdfInfo(pdf);
    EXPECT_GT(printable.pages, 1);
    // OnPrint calls are compared with pages in the file, so a page drawn but not written, or the
    // reverse, shows up.
    EXPECT_EQ(info.pages, printable.pages);
    EXPECT_GT(info.pageWidth, info.pageHeight) << "landscape";
    const std::string png = korvo::test::NewTestFolder() + "/list-page1.png";
    EXPECT_TRUE(korvo::test::RenderPdfPage(pdf, 1, 60, png));
    korvo::test::KeepForLooking(png, "dialog-list-page1.png");
    // This dialog is not the fixture's, so TearDown does not destroy it; it has to go while the
    // main window and the rows still exist.
    printable.DestroyWindow();
}
} // namespace dialog_prn_test
