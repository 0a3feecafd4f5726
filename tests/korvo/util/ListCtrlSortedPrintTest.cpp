// Printing the sortable list: the rows of each scope, the page range from the rows a page holds,
// the rows of each page, a page too small for two rows, and a real job on the "PDF" printer with
// the caption row, the title and "Page n" on every page.
#include "korvo/util/ListCtrlSorted.h"

#include "korvo/util/LocaleFormats.h"
#include "platform/base/GlobalMemory.h"
#include "platform/ui/DC.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrintInfo.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/Printing.h"
#include "tests/korvo/util/ListFixture.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/PdfPages.h"
#include "tests/support/PngPicture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace list_fixture;

namespace list_ctrl_sorted_print_test
{
// The print dialog's margins and orientation.
class CMarginsDialog : public CPrintDialog, public CListPrintSource
{
public:
    CMarginsDialog() : CPrintDialog(FALSE) {}
    // The list reads the margins, in millimetres, through this interface; a test sets the fields
    // before it calls PrintList.
    void GetMargins(int& l, int& r, int& t, int& b) const override
    {
        l = left;
        r = right;
        t = top;
        b = bottom;
    }
    BOOL IsLandscape() const override { return landscape; }
    // With no bytes stored the size is 0 and the pointer null. Otherwise the pointer leads into
    // the vector, which keeps ownership, so it holds only until the vector changes.
    BYTE* GetDevModeBytes(int& size) override
    {
        size = static_cast<int>(mode.size());
        return mode.empty() ? nullptr : mode.data();
    }
    int left = 10;
    int right = 10;
    int top = 15;
    int bottom = 15;
    BOOL landscape = FALSE;
    std::vector<BYTE> mode;
};

// Opens a device context on the PDF printer. The settings are copied out of the global block into
// a vector, so that the block can be freed before CreateDC reads them. Returns false if the block
// or the context cannot be made.
bool MakePdfPrinter(CDC& dc)
{
    PrinterSetup setup = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
    setup.printQuality = 300;
    HGLOBAL block = korvo::ui::CreateDevModeBlock(setup);
    if (!block)
        return false;
    std::vector<BYTE> mode(sizeof(DEVMODE));
    std::memcpy(mode.data(), ::GlobalLock(block), mode.size());
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    return dc.CreateDC(kDevNamesDriver, kPdfPrinterName, nullptr, mode.data()) != FALSE;
}

// Adds to the list what printing needs: a printer context, the print information and the dialog
// that supplies the margins. A test sets scope, selection and margins, calls PrintList to settle
// rows and page range, then prints page by page.
struct PrintFixture : ListFixture
{
    CDC printer;
    CPrintInfo info;
    // The print information owns its dialog.
    CMarginsDialog& dialog;

    explicit PrintFixture(int count, UINT options = LCS_OWNERDRAW)
        : ListFixture(count, options), dialog(*new CMarginsDialog)
    {
        EXPECT_TRUE(MakePdfPrinter(printer));
        // The print information comes with a dialog of its own, which is deleted before ours takes
        // its place. Ours is made with new because the print information deletes it at the end;
        // the reference is valid as long as info is.
        delete info.m_pPD;
        info.m_pPD = &dialog;
        // The drawing area is the printer's whole printable area in device pixels.
        info.m_rectDraw = CRect(0, 0, printer.GetDeviceCaps(HORZRES), printer.GetDeviceCaps(VERTRES));
    }
    // Top and bottom margins (mm, equal) that give the list `rows` rows a page.
    bool MarginsFor(int rows)
    {
        // Tries the margins from 1 mm upward and stops at the first that gives the wanted rows.
        // Because PrintList runs on each try, the list and the page range already fit the found
        // margin on return. If none fits, the last try, 147 mm, stays in force.
        for (int margin = 1; margin < 148; ++margin)
        {
            dialog.top = dialog.bottom = margin;
            list.PrintList(&printer, &info);
            if (list.m_nPrintRowsPerPage == rows)
                return true;
        }
        return false;
    }
    // The items each page prints.
    std::vector<std::vector<int>> Pages()
    {
        // Needs PrintList to have run, since the loop goes up to the page range it set.
        std::vector<std::vector<int>> pages;
        for (UINT page = 1; page <= info.GetMaxPage(); ++page)
        {
            info.m_nCurPage = page;
            list.asked.clear();
            // Recording is on just while the page prints, so the collected items are the ones this
            // page asked for.
            list.recording = true;
            list.PrintListPage(&printer, &info);
            list.recording = false;
            pages.push_back(list.asked);
        }
        return pages;
    }
};

TEST(ListCtrlSortedPrintTest, PagesOfTheScopes)
{
    struct Case
    {
        const char* what;
        int rows;
        int scope;
        std::vector<int> selected;
        std::vector<std::vector<int>> pages;
    };
    // Ten rows at four a page need three pages, the last with two rows; eight need exactly two,
    // with no empty third. The selection is made as 7, 2, 5 and printed as 2, 5, 7. For scope 2
    // all ten rows are on view, so it prints the same as scope 0.
    const Case cases[] = {
        {"10 rows at 4 a page", 10, 0, {}, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9}}},
        {"8 rows at 4 a page", 8, 0, {}, {{0, 1, 2, 3}, {4, 5, 6, 7}}},
        {"the selected rows in ascending order", 10, 1, {7, 2, 5}, {{2, 5, 7}}},
        {"the visible rows", 10, 2, {}, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PrintFixture f(c.rows);
        f.list.m_nPrintScope = c.scope;
        for (int item : c.selected)
            f.list.SetItemSelected(item, TRUE);
        // Scope and selection have to be set before this line, because the search calls PrintList,
        // which settles the rows to print.
        ASSERT_TRUE(f.MarginsFor(4));
        EXPECT_EQ(f.info.GetMinPage(), 1u);
        EXPECT_EQ(f.info.GetMaxPage(), c.pages.size());
        EXPECT_EQ(f.info.m_nCurPage, 1u);
        std::vector<int> chosen;
        for (int i = 0; i < f.list.m_arrPrintRows.GetSize(); ++i)
            chosen.push_back(static_cast<int>(f.list.m_arrPrintRows[i]));
        EXPECT_EQ(f.Pages(), c.pages);
    }
}

TEST(ListCtrlSortedPrintTest, NoRowsOrNoPaperSetsNoPages)
{
    PrintFixture f(5);
    // A value PrintList would not set for five rows, so an untouched page range can be told from a
    // new one.
    f.info.SetMaxPage(0xFFFF);
    f.list.m_nPrintScope = 3;
    f.list.PrintList(&f.printer, &f.info);
    EXPECT_EQ(f.info.GetMaxPage(), 0xFFFFu) << "no rows: no page range";
    f.list.m_nPrintScope = 0;
    // 150 mm on both sides takes 300 mm of the width.
    f.dialog.left = f.dialog.right = 150; // wider than the paper
    f.list.PrintList(&f.printer, &f.info);
    EXPECT_EQ(f.info.GetMaxPage(), 0xFFFFu) << "no printable width: no page range";
    // Margins below 1 mm count as 1.
    f.dialog.left = f.dialog.right = f.dialog.top = f.dialog.bottom = 0;
    f.list.PrintList(&f.printer, &f.info);
    EXPECT_EQ(f.list.m_nMarginLeft, 1);
    EXPECT_EQ(f.list.m_nMarginBottom, 1);
    EXPECT_EQ(f.info.GetMaxPage(), 1u);
}

TEST(ListCtrlSortedPrintTest, APageTooSmallForTwoRowsStillPrintsOneRowEach)
{
    PrintFixture f(3);
    // Together 294 mm of the height, which leaves no room for two rows. The count of rows a page
    // does not fall below 1, so three rows give three pages.
    f.dialog.top = f.dialog.bottom = 147;
    f.list.PrintList(&f.printer, &f.info);
    EXPECT_EQ(f.list.m_nPrintRowsPerPage, 1);
    EXPECT_EQ(f.info.GetMaxPage(), 3u);
    EXPECT_EQ(f.Pages(), (std::vector<std::vector<int>>{{0}, {1}, {2}}));
}

TEST(ListCtrlSortedPrintTest, OwnRowsPrintRowsTheControlDoesNotHold)
{
    PrintFixture f(300, LCS_OWNERDRAW | LCS_OWNROWS);
    f.list.m_nPrintScope = 1;
    // Item 250 of 300 is off the control's page, yet it is printed, and after item 3 although it
    // was selected first.
    f.list.SetItemSelected(250, TRUE);
    f.list.SetItemSelected(3, TRUE);
    f.list.PrintList(&f.printer, &f.info);
    EXPECT_EQ(f.Pages(), (std::vector<std::vector<int>>{{3, 250}}));
}

TEST(ListCtrlSortedPrintTest, PdfJobHasCaptionRowTitleAndPageNumberOnEveryPage)
{
    // The title and the date and time formats, as the program has them from its start.
    korvo::test::LoadEnglishLanguageLibrary();
    BuildLocaleFormats();
    PrintFixture f(60);
    // 60 rows at 25 a page make pages of 25, 25 and 10 rows, the three pages expected below.
    ASSERT_TRUE(f.MarginsFor(25));
    const std::string folder = korvo::test::NewTestFolder();
    // The document description holds only a pointer to this path, so the string has to live until
    // StartDoc has read it.
    const CString output = SystemPath(folder + "/list.pdf");
    DOCINFO doc{};
    doc.cbSize = kDocInfoSize;
    doc.lpszDocName = "list";
    doc.lpszOutput = output;
    ASSERT_GT(f.printer.StartDoc(&doc), 0);
    // Each page is printed between its own StartPage and EndPage, and the current page number
    // tells PrintListPage which rows to draw.
    for (UINT page = 1; page <= f.info.GetMaxPage(); ++page)
    {
        f.info.m_nCurPage = page;
        ASSERT_GT(f.printer.StartPage(), 0);
        f.list.PrintListPage(&f.printer, &f.info);
        ASSERT_GT(f.printer.EndPage(), 0);
    }
    ASSERT_GT(f.printer.EndDoc(), 0);
    // The job is ended and the context given up before the PDF is opened for reading.
    f.printer.DeleteDC();
    const std::string pdf = folder + "/list.pdf";
    EXPECT_EQ(korvo::test::ReadPdfInfo(pdf).pages, 3);
    korvo::test::KeepForLooking(pdf, "list-print.pdf");
    for (int page = 1; page <= 3; ++page)
    {
        const std::string png = folder + "/page" + std::to_string(page) + ".png";
        ASSERT_TRUE(korvo::test::RenderPdfPage(pdf, page, 60, png));
        korvo::test::KeepForLooking(png, "list-print-page" + std::to_string(page) + ".png");
        // Something dark in the caption row's band, the title's and the footer's.
        const korvo::test::PngPicture picture(png);
        // True if a pixel in the rows from top up to, but not including, bottom has a lowest
        // colour byte below 0x80. White paper has 0xFF there.
        auto darkIn = [&picture](int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < picture.Width(); ++x)
                    if ((picture.Pixel(x, y) & 0xFF) < 0x80)
                        return true;
            return false;
        };
        // The bands are parts of the picture's height. At 700 pixels the title is looked for in 0
        // to 34, the caption row in 35 to 69 and the footer from 642 down.
        const int h = picture.Height();
        EXPECT_TRUE(darkIn(0, h / 20)) << "title, page " << page;
        EXPECT_TRUE(darkIn(h - h / 12, h)) << "footer, page " << page;
        EXPECT_TRUE(darkIn(h / 20, h / 10)) << "caption row, page " << page;
    }
}
} // namespace list_ctrl_sorted_print_test
