// The report document itself: a new document on a printer and without one, the font table at
// a zoom, at design size and for a printer, the bitmap table and its purge, the fonts and
// bitmaps handed to the items after a read, the variable snapshot a document stores, and the
// save question while the user closes and while the program closes itself.
#include "korvorep/core/KorvolibDoc.h"

#include "korvorep/core/OneReport.h"
#include "korvorep/core/PMaker.h"
#include "korvorep/core/PrinterServices.h"
#include "korvorep/core/ReportState.h"
#include "tests/support/ReportItems.h"
#include "tests/support/TestSupport.h"

#include "platform/base/GlobalMemory.h"
#include "platform/base/Path.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/PrinterSettings.h"
#include "platform/ui/StandardIds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using namespace korvo::test;

namespace
{
// A 2 x 2 bitmap file of 24 bits per pixel.
std::string WriteBitmap(const std::string& folder, const char* name)
{
    std::vector<unsigned char> bytes = {'B', 'M'};
    // Numbers are written low byte first, as a bitmap file needs them, whatever the byte order of
    // the machine: 70 becomes 70, 0, 0, 0.
    auto u32 = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    auto u16 = [&bytes](uint16_t v) {
        bytes.push_back(static_cast<BYTE>(v));
        bytes.push_back(static_cast<BYTE>(v >> 8));
    };
    // The file size is the sum of the 14-byte file header, the 40-byte info header and 16 bytes of
    // pixels. It must be changed along with the picture's size.
    u32(14 + 40 + 16);
    u32(0);
    u32(14 + 40);
    u32(40);
    u32(2);
    u32(2);
    u16(1);
    u16(24);
    u32(0);
    u32(16);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int row = 0; row < 2; ++row)
    {
        // Two pixels of three bytes make 6 bytes, and a row must fill a multiple of four, so two
        // zero bytes follow. Two rows of 8 give the 16 bytes stated in the header.
        for (int i = 0; i < 6; ++i)
            bytes.push_back(static_cast<BYTE>(row * 100 + i));
        bytes.push_back(0);
        bytes.push_back(0);
    }
    const std::string path = folder + "/" + name;
    WriteBytes(path, bytes);
    return path;
}

// The structure starts zeroed, so fonts made with the same arguments are equal in every field. The
// face is copied without a length check and must fit the 32 characters of the field with its end
// mark.
LOGFONT Font(LONG height, const char* face = "Arial")
{
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWeight = 400;
    std::strcpy(lf.lfFaceName, face);
    return lf;
}

// Stands in for the shell while a document closes. A test switches between closing by the user and
// by the program through the public flag, which is read anew at each call.
class ClosingLink : public ReportShellLink
{
public:
    BOOL IsCommandLineRun() const override { return FALSE; }
    const std::vector<WORD>& GetCommandLineReports() const override { return none; }
    BOOL GetKeepLayout() const override { return TRUE; }
    BOOL IsClosingByProgram() const override { return byProgram; }
    void PostFrameCommand(UINT) override {}
    int GetScreenPixelsPerInch(BOOL) const override { return 96; }
    CDC* GetBitmapMemoryDC() override { return nullptr; }
    CDC* GetSecondMemoryDC() override { return nullptr; }
    void CaptureWindowLayout(CKorvolibDoc&) override {}
    CReportVariables& GetVariables() override { return variables; }

    std::vector<WORD> none;
    BOOL byProgram = FALSE;
    CReportVariables variables;
};
} // namespace

TEST(KorvolibDocTest, ANewDocumentTakesItsPageFromThePrinter)
{
    CKorvolibDoc document;
    ASSERT_EQ(document.GetReportCount(), 1);
    const COneReport& report = *document.GetReport(0);
    EXPECT_EQ(report.m_strName, "REPORT");
    EXPECT_EQ(report.m_nPageCount, 1);
    EXPECT_EQ(report.m_nZoom, 1);
    EXPECT_EQ(report.m_nHeaderHeight, 0);
    EXPECT_EQ(report.m_nFooterHeight, 0);
    EXPECT_EQ(document.m_nUnit, 0);
    EXPECT_EQ(document.m_nNewDocument, 1);
    EXPECT_EQ(document.m_archive.stationTable, "ARCHSYN");
    EXPECT_EQ(document.m_archive.columns[4], "ID_STATION");
    EXPECT_EQ(document.m_archive.identifiersAreNames, 1);
    EXPECT_EQ(document.m_prototypes.size(), 23u);
    // The application's printer is the default one, whose page is A4 at 300 pixels per inch.
    ASSERT_TRUE(report.HasPrinterSetup());
    EXPECT_EQ(report.m_paperSize.cx, 210);
    EXPECT_EQ(report.m_paperSize.cy, 297);
    EXPECT_EQ(report.m_printerResolution.cy, 300);
    // 210 mm at 96 pixels per inch is 793.7 and 297 mm is 1122.5, rounded to 794 and 1123. The
    // page is measured in screen pixels, not in the printer's 300 per inch.
    EXPECT_EQ(CRect(report.m_rectPage), CRect(0, 0, 794, 1123));
    EXPECT_EQ(CRect(report.m_rectPage2), CRect(report.m_rectPage));
}

TEST(KorvolibDocTest, WithoutAPrinterContextTheNewPageIs100MillimetresSquare)
{
    // Settings of a printer that is not there: no information context can be made of them.
    PrinterSetup gone = korvo::ui::DefaultPrinterSetup(kPdfPrinterName);
    gone.printer = "Gone";
    // The settings must be in place before the document is made, because its constructor already
    // gives the first report its page.
    SetApplicationPrinter(korvo::ui::CreateDevModeBlock(gone), korvo::ui::CreateDevNamesBlock(gone), TRUE);
    CKorvolibDoc document;
    const COneReport& report = *document.GetReport(0);
    EXPECT_FALSE(report.HasPrinterSetup());
    EXPECT_EQ(report.m_paperSize.cx, 100);
    EXPECT_EQ(report.m_printerResolution.cx, 300);
    // 100 mm at 96 pixels per inch is 377.95, rounded to 378. The resolution still reads 300
    // although no printer was found.
    EXPECT_EQ(CRect(report.m_rectPage), CRect(0, 0, 378, 378));
}

TEST(KorvolibDocTest, TheFontTableAtAZoomAtDesignSizeAndForAPrinter)
{
    CKorvolibDoc document;
    const LOGFONT zero = Font(0);
    const int first = document.AddFont(&zero, 1);
    ASSERT_GE(first, 0);
    EXPECT_EQ(document.GetLogFont(first)->lfHeight, 1) << "height 0 becomes 1";
    // Asking again for the same font at the same zoom returns the number already given and adds no
    // second entry.
    EXPECT_EQ(document.AddFont(&zero, 1), first);
    const LOGFONT twelve = Font(12);
    // The second argument is the divisor of the zoom: 12 x 96 / 72 = 16, divided by 2 is 8.
    const int zoomed = document.AddFont(&twelve, 2);
    EXPECT_EQ(document.GetLogFont(zoomed)->lfHeight, 8) << "12 pt at 96 ppi is 16 px, at 1:2 is 8";
    const int design = document.AddFontAtDesignSize(&twelve);
    EXPECT_EQ(document.GetLogFont(design)->lfHeight, 12);
    const LOGFONT other = Font(12, "Courier New");
    EXPECT_NE(document.AddFontAtDesignSize(&other), design) << "another face is another font";
    // The two resolutions differ so that the test shows which one counts: 12 x 600 / 72 = 100,
    // while the first would give 50.
    const int printer = document.AddFontForPrinter(&twelve, 300, 600);
    EXPECT_EQ(document.GetLogFont(printer)->lfHeight, 100);
    const int printerZero = document.AddFontForPrinter(&zero, 300, 300);
    EXPECT_EQ(document.GetLogFont(printerZero)->lfHeight, 0) << "no correction for the printer";
    EXPECT_NE(document.GetFont(first), nullptr);
}

TEST(KorvolibDocTest, BitmapsAreLoadedOnceAndUnusedOnesPurged)
{
    const std::string folder = NewTestFolder();
    const CString a = SystemPath(WriteBitmap(folder, "a.bmp"));
    const CString b = SystemPath(WriteBitmap(folder, "b.bmp"));
    const CString c = SystemPath(WriteBitmap(folder, "c.bmp"));
    CKorvolibDoc document;
    // Emptying the table first makes the counts below cover only the bitmaps of this test.
    document.PurgeBitmaps(TRUE);
    EXPECT_EQ(document.AddBitmap(""), -1);
    EXPECT_EQ(document.AddBitmap(SystemPath(folder + "/missing.bmp")), -1);
    const int first = document.AddBitmap(a);
    // A name already in the table returns its number, so the count below is 3 after four
    // successful calls.
    EXPECT_EQ(document.AddBitmap(a), first);
    document.AddBitmap(b);
    document.AddBitmap(c);
    EXPECT_EQ(document.GetBitmapCount(), 3);
    EXPECT_NE(document.GetBitmap(first), nullptr);
    auto item = MakeItem(2002, 0, 0, 10, 10);
    // The purge goes by the names the items hold. This item uses only the third bitmap, so the
    // other two may go.
    item->m_bitmapName = c;
    document.GetReport(0)->m_items.push_back(item.release());
    document.PurgeBitmaps(FALSE);
    EXPECT_EQ(document.GetBitmapCount(), 1);
    // The bitmap added last is now number 0. A purge renumbers what remains, so numbers taken
    // before it must not be used afterwards.
    EXPECT_EQ(document.FindBitmap(c), 0);
    EXPECT_EQ(document.FindBitmap(a), -1);
    // With TRUE the table is emptied even though an item still uses the bitmap.
    document.PurgeBitmaps(TRUE);
    EXPECT_EQ(document.GetBitmapCount(), 0);
}

TEST(KorvolibDocTest, TheTablesHandTheItemsTheirFontsAndBitmaps)
{
    CKorvolibDoc document;
    auto item = MakeItem(2003, 0, 0, 10, 10);
    // The plain pointer stays usable after the release below, because the report's list keeps the
    // item alive.
    CTestReportItem* kept = item.get();
    document.GetReport(0)->m_items.push_back(item.release());
    const LOGFONT design = Font(14, "DejaVu Sans");
    // The number is set by hand, as if it had been read from a file. The call below uses it to
    // copy the font's description from the table into the item.
    kept->m_font = document.AddFontAtDesignSize(&design);
    document.DistributeFontsAndBitmaps();
    EXPECT_EQ(kept->m_logFont.lfHeight, 14);
    EXPECT_STREQ(kept->m_logFont.lfFaceName, "DejaVu Sans");
    // A number the table does not have points at nothing.
    kept->m_font = 99;
    kept->m_bitmap = 5;
    document.DistributeFontsAndBitmaps();
    EXPECT_EQ(kept->m_font, -1);
    EXPECT_EQ(kept->m_bitmap, -1);
    // Rebuilt for the screen: every item's number points into the new table.
    document.RebuildFontsAndBitmaps(TRUE, TRUE, TRUE, TRUE);
    // The number was -1 before the rebuild, so the new entry can come only from the item's own
    // description. 14 x 96 / 72 is 18.67, rounded to 19.
    ASSERT_GE(kept->m_font, 0);
    EXPECT_EQ(document.GetLogFont(kept->m_font)->lfHeight, 19) << "14 pt at 96 ppi";
}

TEST(KorvolibDocTest, TheStoredSnapshotIsTheSystemDescriptionsOnceReadElseTheDocumentsOwn)
{
    CReportVariables variables;
    std::vector<std::unique_ptr<CPMaker>> stored;
    stored.push_back(std::make_unique<CPMaker>());
    stored.back()->m_strName = "Kept";
    // The list is moved in, so the variables own its entries from here on and the local vector
    // must not be used again.
    variables.TakeStored(std::move(stored));
    ASSERT_EQ(variables.GetSnapshot().size(), 1u);
    EXPECT_EQ(variables.GetSnapshot()[0]->m_strName, "Kept");
    std::vector<std::unique_ptr<CPMakerConf>> configured;
    configured.push_back(std::make_unique<CPMakerConf>());
    configured.back()->m_strName = "A";
    configured.push_back(std::make_unique<CPMakerConf>());
    configured.back()->m_strName = "B";
    variables.ReplaceConfigured(std::move(configured));
    // Both sets are present now, and the configured one wins with its two entries; the stored
    // "Kept" is neither shown nor merged in.
    ASSERT_EQ(variables.GetSnapshot().size(), 2u);
    EXPECT_EQ(variables.GetSnapshot()[1]->m_strName, "B");
    variables.Clear();
    // Clearing drops both sets. If it dropped only the configured one, the stored entry would show
    // up again here.
    EXPECT_TRUE(variables.GetSnapshot().empty());
}

TEST(KorvolibDocTest, TheSaveQuestionOffersCancelOnlyWhileTheUserCloses)
{
    ClosingLink link;
    std::optional<CSeam<ReportShellLink>::CScoped> installedLink(std::in_place, &link);
    std::vector<UINT> types;
    int answer = IDCANCEL;
    // The hook answers in place of the user and notes the kind of each box. It reads the answer by
    // reference, so the test can change it without a new hook.
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        types.push_back(request.type);
        return answer;
    });
    CKorvolibDoc document;
    EXPECT_TRUE(document.SaveModified()) << "not modified: no question";
    EXPECT_TRUE(types.empty());
    document.SetModifiedFlag(TRUE);
    // Cancel gives FALSE, which stops the closing. No gives TRUE without saving and leaves the
    // document modified, so the question comes again in the last part.
    EXPECT_FALSE(document.SaveModified());
    answer = IDNO;
    EXPECT_TRUE(document.SaveModified());
    ASSERT_EQ(types.size(), 2u);
    // The low four bits of the type hold the set of buttons and the next four the icon, so each is
    // masked before it is compared.
    EXPECT_EQ(types[0] & 0x0F, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_EQ(types[0] & 0xF0, static_cast<UINT>(MB_ICONQUESTION));
    // Closing by program: Yes and No only; a save that fails does not stop the closing.
    link.byProgram = TRUE;
    answer = IDYES;
    // The folders of this path do not exist, so the save that follows the answer Yes must fail.
    document.SetPathName(SystemPath(NewTestFolder() + "/missing/folder/r.krp"), FALSE);
    // Yes is the answer to the question alone. Any other box, such as a message about the failed
    // save, gets OK.
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        types.push_back(request.type);
        return (request.type & 0x0F) == MB_YESNO ? IDYES : IDOK;
    });
    EXPECT_TRUE(document.SaveModified());
    // Entries 0 and 1 are the two questions of the first part, so 2 is the first box shown while
    // the program closes.
    EXPECT_EQ(types[2] & 0x0F, static_cast<UINT>(MB_YESNO));
    // The hook refers to variables of this test and must be taken out before they go out of scope.
    SetMessageBoxHook({});
    installedLink.reset();
}
