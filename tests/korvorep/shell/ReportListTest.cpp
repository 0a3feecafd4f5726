// The report list and the report properties: the general page's units and limits, the SQL
// page's head and foot lists, the clipboard block of whole reports (its bytes, a newer version,
// another kind, a damaged block), and the list applied by the main window: at most eight windows
// with the first chosen on top, an open window kept, Close and Cancel, deleting, pasting under
// another name, and pictures of the dialogs.
#include "tests/korvorep/shell/ShellTestSupport.h"

#include "korvorep/core/ReportViewLink.h"
#include "korvorep/core/SQLHeadFoot.h"
#include "korvorep/items/ItemClasses.h"
#include "korvorep/items/Text.h"
#include "korvorep/shell/FullPageBlock.h"
#include "korvorep/shell/RepCofFile.h"
#include "korvorep/shell/ReportListDlg.h"
#include "korvorep/shell/ReportPropertySheet.h"

#include "lang/KorvoRepResource.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MDIChildWnd.h"

#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace korvo::test;

namespace
{
// Each row checks two separate conversions: pixels is formatted to shown, and typed is parsed to
// taken. Parsing rounds to the nearest pixel: 10 mm is 10 * 96 / 25.4 = 37.8, taken as 38, and -3
// mm is -11.3, taken as -11. A negative length therefore parses; raising it to 0 is left to
// ClampBandHeight.
TEST(ReportGeneralRules, LengthsInEveryUnitAndTheirLimits)
{
    struct Case
    {
        LONG unit;
        LONG pixels;
        const char* shown;
        const char* typed;
        LONG taken;
    };
    // 96 pixels per inch: 96 px = 25.40 mm = 1.00 in = 72.00 pt.
    const Case cases[] = {
        {0, 96, "25.40", "10", 38},
        {1, 96, "1.00", "0.5", 48},
        {2, 96, "72.00", "36", 48},
        {0, 0, "0.00", "-3", -11},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(FormatUnitLength(c.pixels, 96, c.unit), c.shown);
        LONG pixels = 0;
        ASSERT_TRUE(ParseUnitLength(c.typed, 96, c.unit, pixels));
        EXPECT_EQ(pixels, c.taken);
    }
    // 7 is a marker that no parse here should produce: a refused text returns FALSE and must leave
    // the caller's value as it was. Trailing text ("1 2") and a decimal comma ("1,5") are refused,
    // not read as 1.
    LONG pixels = 7;
    for (const char* bad : {"", "abc", "1 2", "1,5"})
        EXPECT_FALSE(ParseUnitLength(bad, 96, 0, pixels)) << bad;
    EXPECT_EQ(pixels, 7);
    // A band higher than the page less the other band is cut to the difference; below 0 is 0.
    EXPECT_EQ(ClampBandHeight(900, 1000, 200), 800);
    EXPECT_EQ(ClampBandHeight(-11, 1000, 200), 0);
    // The other band alone is higher than the page, so the difference is 100 - 300 = -200; the
    // result must still be 0, not a negative height.
    EXPECT_EQ(ClampBandHeight(50, 100, 300), 0);
    // The highest extension accepted is 30. The refused texts that follow must leave the 30 in
    // place, as a refused length does.
    WORD extension = 5;
    EXPECT_TRUE(ParseEndExtension("30", extension));
    EXPECT_EQ(extension, 30);
    for (const char* bad : {"31", "-1", "x", ""})
        EXPECT_FALSE(ParseEndExtension(bad, extension)) << bad;
    EXPECT_EQ(extension, 30);
    // The second argument is the highest count allowed: 4 of 4 is taken, while 5 and 0 are refused
    // and leave the 4 from the first call.
    LONG count = 2;
    EXPECT_TRUE(ParsePageCount("4", 4, count));
    EXPECT_FALSE(ParsePageCount("5", 4, count));
    EXPECT_FALSE(ParsePageCount("0", 4, count));
    EXPECT_EQ(count, 4);
    // The highest count is the largest one whose product with the argument still fits in a signed
    // 32-bit number: 2147483647 / 1000 gives 2147483, rounded down. For 0 there is nothing to
    // divide by, and the 32-bit maximum itself comes back.
    EXPECT_EQ(HighestPageCount(0), 2147483647);
    EXPECT_EQ(HighestPageCount(1000), 2147483);
}

TEST(SQLHeadFootRules, ListsStayWithoutGapsWhenEntriesLeave)
{
    SQLHeadFootList list;
    const int a = list.Add("a");
    const int b = list.Add("b");
    const int c = list.Add("c");
    // A new statement is in neither list.
    EXPECT_EQ(list.Count(TRUE), 0);
    EXPECT_EQ(list.Count(FALSE), 0);
    // The head list gets a, b, c and the foot list gets c, then a. Joining puts an entry at the
    // end of that list, so the order follows the calls and not the entries' indexes, and the two
    // lists are numbered independently.
    for (int i : {a, b, c})
        list.SetInList(i, TRUE, TRUE);
    list.SetInList(c, FALSE, TRUE);
    list.SetInList(a, FALSE, TRUE);
    EXPECT_EQ(list.Ordered(TRUE), (std::vector<int>{a, b, c}));
    EXPECT_EQ(list.Ordered(FALSE), (std::vector<int>{c, a}));
    // Taking b out of the middle moves c up, so that Up and Down keep working.
    list.SetInList(b, TRUE, FALSE);
    EXPECT_EQ(list.Ordered(TRUE), (std::vector<int>{a, c}));
    // The stored numbers themselves must close up: c held 2 in the head list and holds 1 once b
    // has left. A gap would leave c without a direct neighbour to change places with.
    EXPECT_EQ(list.m_entries[c].m_nHeadOrder, 1);
    EXPECT_FALSE(list.CanMoveDown(c, TRUE));
    EXPECT_TRUE(list.CanMoveUp(c, TRUE));
    list.Move(c, TRUE, -1);
    EXPECT_EQ(list.Ordered(TRUE), (std::vector<int>{c, a}));
    // b is still an entry but no longer in the head list, so it can move in neither direction
    // there.
    EXPECT_FALSE(list.CanMoveUp(b, TRUE));
    EXPECT_FALSE(list.CanMoveDown(b, TRUE));
    // Deleting c moves the later entries of both lists up.
    list.Remove(c);
    // Leaving a list and being removed are different things: b is in neither list but stays an
    // entry, so two remain. Before the removal both lists read c, a; afterwards a is first in each
    // and holds 0 in both.
    ASSERT_EQ(list.m_entries.size(), 2u);
    EXPECT_EQ(list.m_entries[0].m_strName, "a");
    EXPECT_EQ(list.m_entries[0].m_nHeadOrder, 0);
    EXPECT_EQ(list.m_entries[0].m_nFootOrder, 0);
}

// The block's head as the other program reads it: version 323, kind 1, the fonts, the bitmaps.
TEST(FullPageBlock, TheBlockKeepsItsFormAndRefusesWhatItCannotRead)
{
    LOGFONT font{};
    font.lfHeight = -13;
    font.lfWeight = 700;
    std::strcpy(font.lfFaceName, "Arial");
    auto* report = new COneReport;
    report->m_strName = "SHIFT";
    const std::vector<BYTE> block = WriteFullPageBlock({font}, {"logo.bmp"}, {report});
    // Writing leaves the report with the caller, and the block is a full copy: it is read back
    // below after the report is gone.
    delete report;
    // The checks below read up to offset 6 + 63 + 7 = 76, so a shorter block has to end the test
    // here.
    ASSERT_GT(block.size(), 80u);
    // Little-endian words: 43 01 is 0x0143 = 323, then the kind 1, then one font. The font record
    // starts at offset 6 with its height, -13 as F3 FF FF FF.
    const BYTE head[] = {0x43, 0x01, 0x01, 0x00, 0x01, 0x00, 0xF3, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), block.begin()));
    // Offsets are counted from the font record at 6, which is 60 bytes long: weight at 16, face
    // name at 28. 700 is 0x02BC, so its low byte comes first. After the record come the two-byte
    // bitmap count at 60, the name's length byte at 62 and the name at 63.
    EXPECT_EQ(block[6 + 16], 0xBC); // weight 700
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[6 + 28]), 5), "Arial");
    EXPECT_EQ(block[6 + 60], 1); // one bitmap
    EXPECT_EQ(block[6 + 62], 8); // its name's length
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&block[6 + 63]), 8), "logo.bmp");

    std::vector<COneReport*> reports;
    ASSERT_EQ(ReadFullPageBlock(block.data(), block.size(), reports), FullPageRead::ok);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]->m_strName, "SHIFT");
    // The caller owns the reports that come out. The vector still holds this deleted pointer when
    // it is passed in again, so the reader must empty it without deleting its old entries.
    delete reports[0];

    std::vector<BYTE> newer = block;
    newer[0] = 0x44; // 324
    EXPECT_EQ(ReadFullPageBlock(newer.data(), newer.size(), reports), FullPageRead::refused);
    // Another version or kind gives refused, which is kept apart from damaged: the block may be
    // whole, but it is not one this reader takes.
    std::vector<BYTE> kind = block;
    kind[2] = 2;
    EXPECT_EQ(ReadFullPageBlock(kind.data(), kind.size(), reports), FullPageRead::refused);
    // Cut anywhere: nothing comes out, and nothing is left behind (the leak check sees it).
    for (std::size_t size : {std::size_t{3}, std::size_t{40}, block.size() / 2, block.size() - 1})
    {
        // Size 3 ends inside the kind word and 40 inside the font record; the last size lacks a
        // single byte, so even a nearly complete report must not come out.
        EXPECT_EQ(ReadFullPageBlock(block.data(), size, reports), FullPageRead::damaged) << size;
        EXPECT_TRUE(reports.empty());
    }
}

// A pasted item takes the font its index names in the block's table, so that the document can
// number it anew; an index outside the table is a damaged block.
TEST(FullPageBlock, AnItemTakesTheFontOfItsIndexAndAnIndexOutsideTheTableIsDamage)
{
    // Unlike the block in the test above, this one holds an item, so the report item classes are
    // registered before it is read.
    RegisterReportItemClasses();
    LOGFONT first{};
    first.lfHeight = -11;
    std::strcpy(first.lfFaceName, "Arial");
    LOGFONT second{};
    second.lfHeight = -20;
    second.lfWeight = 700;
    std::strcpy(second.lfFaceName, "Courier New");
    // Indexes count from 0: with two fonts in the table, 1 names the second and 2 is the first
    // index past the end.
    for (const LONG index : {1L, 2L})
    {
        SCOPED_TRACE(index);
        auto* report = new COneReport;
        report->m_strName = "FONTS";
        auto* text = new CText;
        text->m_strText = "Total";
        text->m_fontIndex = index;
        // The report takes the item over; deleting the report is the whole cleanup, on the written
        // side and on the read side.
        report->m_items.push_back(text);
        const std::vector<BYTE> block = WriteFullPageBlock({first, second}, {}, {report});
        delete report;
        std::vector<COneReport*> reports;
        const FullPageRead read = ReadFullPageBlock(block.data(), block.size(), reports);
        if (index == 2)
        {
            EXPECT_EQ(read, FullPageRead::damaged);
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_EQ(read, FullPageRead::ok);
        ASSERT_EQ(reports.size(), 1u);
        ASSERT_EQ(reports[0]->m_items.size(), 1u);
        // The answer must be the second font, -20 and Courier New. An item that ignored its index
        // and took the table's first font would give -11 and Arial.
        const LOGFONT* font = reports[0]->m_items[0]->GetLogFont(0);
        EXPECT_EQ(font->lfHeight, -20);
        EXPECT_STREQ(font->lfFaceName, "Courier New");
        delete reports[0];
    }
}

// The list dialog with its three questions to the user answered in code, so that no nested window
// waits for input while the steps run.
class AnsweringList : public CReportListDlg
{
public:
    using CReportListDlg::CReportListDlg;
    // Every message is answered with OK, which also confirms a deletion; the ids are kept so that
    // a test can check what was asked and in which order.
    int ShowMessage(UINT messageId, UINT) override
    {
        messages.push_back(messageId);
        return IDOK;
    }
    // Without a fillSheet the property sheet counts as cancelled. With one, the function writes
    // straight into the pages' members and the sheet counts as closed with OK, without being
    // shown.
    INT_PTR RunSheet(CReportPropertySheet& sheet) override
    {
        if (!fillSheet)
            return IDCANCEL;
        fillSheet(sheet);
        return IDOK;
    }
    CString AskOtherName(const CString& name) override { return name + " copy"; }
    std::function<void(CReportPropertySheet&)> fillSheet;
    std::vector<UINT> messages;
};

class ReportListTest : public ShellTest
{
protected:
    // Starts the program on a file with the given number of reports, named R00, R01 and so on. The
    // document handed to the callback already has one report, so the first loop adds the rest and
    // the number must be at least 1.
    void StartOn(int reports)
    {
        UseKorvoCof("level0");
        path = WriteReport([&](CKorvolibDoc& document) {
            for (int i = 1; i < reports; ++i)
                document.m_reports.push_back(new COneReport);
            for (int i = 0; i < reports; ++i)
                document.GetReport(i)->m_strName.Format("R%02d", i);
        });
        RepCofSettings settings;
        // Start is called without a file, so the report to open comes from the settings, which
        // must be written before it.
        settings.lastReport = SystemPath(path);
        ASSERT_TRUE(WriteRepCof(GetDefaultProgramFolder(), settings));
        ASSERT_TRUE(Start());
        Run(3);
    }

    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (CMDIChildWnd* child : Frame()->ReportWindowsTopmostFirst())
        {
            CString caption;
            child->GetWindowText(caption);
            captions.push_back(caption.Str());
        }
        return captions;
    }

    static void SelectLines(CReportListDlg& dialog, std::initializer_list<int> lines, bool all = false)
    {
        auto* list = static_cast<CListBox*>(dialog.GetDlgItem(IDC_REP_LIST_REPORTS));
        for (int line = 0; line < list->GetCount(); ++line)
            list->SetSel(line, FALSE);
        if (all)
            for (int line = 0; line < list->GetCount(); ++line)
                list->SetSel(line, TRUE);
        for (int line : lines)
            list->SetSel(line, TRUE);
        // Setting a selection by message does not notify the parent window, so the change is sent
        // by hand; the dialog would otherwise not learn of the new selection.
        SendControlCommand(dialog, IDC_REP_LIST_REPORTS, LBN_SELCHANGE);
    }

    // Runs the dialog with the steps given, then applies its result as the main window does.
    INT_PTR RunList(AnsweringList& dialog, std::function<void()> steps)
    {
        // DoModal returns only when the dialog has closed, so the steps are handed over beforehand
        // and must end by closing it.
        DialogSteps driver(&dialog);
        driver.Add(std::move(steps));
        const INT_PTR result = dialog.DoModal();
        // OK and Close both apply the working copy, and the flag tells the main window which of
        // them it was. Any other result drops the copy.
        if (result == IDOK || result == IDCLOSE)
            Frame()->ApplyReportList(dialog, result == IDOK);
        else
            dialog.DiscardWorkingCopy();
        Run(2);
        return result;
    }

    std::string path;
};
} // namespace

TEST_F(ReportListTest, TwelveChosenOpenEightWithTheFirstOnTopAndAnOpenWindowIsKept)
{
    StartOn(12);
    ASSERT_EQ(Captions(), std::vector<std::string>{"R00"});
    AnsweringList dialog(Frame(), *Document());
    EXPECT_EQ(RunList(dialog,
                      [&] {
                          SaveScreenshot(dialog.m_hWnd, "report-list-601.png");
                          SelectLines(dialog, {}, true);
                          // Properties needs a single report and is greyed with all twelve
                          // selected, while Delete works on several.
                          EXPECT_FALSE(IsItemEnabled(dialog, IDC_REP_LIST_PROPERTIES));
                          EXPECT_TRUE(IsItemEnabled(dialog, IDC_REP_LIST_DELETE));
                          Click(dialog, IDOK);
                      }),
              IDOK);
    // The choice is already cut to the first eight lines in the dialog's own result, before the
    // main window applies it.
    EXPECT_EQ(dialog.m_chosen, (std::vector<WORD>{0, 1, 2, 3, 4, 5, 6, 7}));
    const std::vector<std::string> captions = Captions();
    ASSERT_EQ(captions.size(), 8u);
    EXPECT_EQ(captions.front(), "R00");
    // R00's window was open already: it was kept, not opened a second time.
    EXPECT_EQ(std::count(captions.begin(), captions.end(), "R00"), 1);
    EXPECT_EQ(Document()->GetReportCount(), 12);
    // Opening windows is no change to the document.
    EXPECT_EQ(Document()->m_nStructureChanged, 0);
}

TEST_F(ReportListTest, CloseAppliesANewReportWithoutOpeningItAndCancelDropsIt)
{
    StartOn(2);
    for (const int end : {IDCLOSE, IDCANCEL})
    {
        SCOPED_TRACE(end);
        AnsweringList dialog(Frame(), *Document());
        dialog.fillSheet = [](CReportPropertySheet& sheet) {
            sheet.m_general.m_strName = "FRESH";
            sheet.m_general.m_nHeaderHeight = 40;
        };
        RunList(dialog, [&] {
            Click(dialog, IDC_REP_LIST_NEW);
            EXPECT_EQ(dialog.Working().size(), 3u);
            Click(dialog, end);
        });
        EXPECT_TRUE(Document()->m_secondReports.empty());
    }
    ASSERT_EQ(Document()->GetReportCount(), 3);
    EXPECT_EQ(Document()->GetReport(2)->m_strName, "FRESH");
    EXPECT_EQ(Document()->GetReport(2)->m_nHeaderHeight, 40);
    EXPECT_EQ(Document()->m_nStructureChanged, 1);
    EXPECT_EQ(Document()->m_nLayoutModified, 1);
    EXPECT_EQ(Captions(), std::vector<std::string>{"R00"});
}

TEST_F(ReportListTest, ANameOfAnotherReportIsRefused)
{
    StartOn(2);
    AnsweringList dialog(Frame(), *Document());
    // The same name serves both attempts: Properties tries to rename R00 to R01, and New tries to
    // add a second R01. Each gives one message, and neither leaves a trace in the document.
    dialog.fillSheet = [](CReportPropertySheet& sheet) { sheet.m_general.m_strName = "R01"; };
    RunList(dialog, [&] {
        SelectLines(dialog, {0});
        Click(dialog, IDC_REP_LIST_PROPERTIES);
        Click(dialog, IDC_REP_LIST_NEW);
        Click(dialog, IDCLOSE);
    });
    EXPECT_EQ(dialog.messages, (std::vector<UINT>{IDP_REP_NAME_TAKEN, IDP_REP_NAME_TAKEN}));
    EXPECT_EQ(Document()->GetReportCount(), 2);
    EXPECT_EQ(Document()->GetReport(0)->m_strName, "R00");
}

TEST_F(ReportListTest, DeletingClosesEveryReportWindow)
{
    StartOn(3);
    // Two windows are open now, R00's from the start and R02's. The report deleted is R01, which
    // has no window, yet both must close. R02 then moves from index 2 to 1.
    ASSERT_NE(Frame()->CreateReportWindow(2), nullptr);
    AnsweringList dialog(Frame(), *Document());
    RunList(dialog, [&] {
        SelectLines(dialog, {1});
        Click(dialog, IDC_REP_LIST_DELETE);
        Click(dialog, IDCLOSE);
    });
    EXPECT_EQ(dialog.messages, std::vector<UINT>{IDP_REP_DELETE_REPORTS});
    ASSERT_EQ(Document()->GetReportCount(), 2);
    EXPECT_EQ(Document()->GetReport(1)->m_strName, "R02");
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(Document()->m_nLayoutModified, 1);
}

// Copied and pasted into the same document, a report always needs another name.
TEST_F(ReportListTest, APastedReportWhoseNameIsTakenIsRenamed)
{
    StartOn(2);
    AnsweringList dialog(Frame(), *Document());
    RunList(dialog, [&] {
        SelectLines(dialog, {1});
        Click(dialog, IDC_REP_LIST_COPY);
        // Checked between the two clicks, because Paste takes its block from the clipboard that
        // Copy has just filled.
        EXPECT_TRUE(::IsClipboardFormatAvailable(FullPageClipboardFormat()));
        Click(dialog, IDC_REP_LIST_PASTE);
        Click(dialog, IDCLOSE);
    });
    ASSERT_EQ(Document()->GetReportCount(), 3);
    EXPECT_EQ(Document()->GetReport(2)->m_strName, "R01 copy");
    EXPECT_EQ(Document()->m_nStructureChanged, 1);
}

TEST_F(ReportListTest, ThePropertySheetShowsItsPagesAndTheTablePagesFollowTheSwitch)
{
    StartOn(1);
    ArchiveSettings own = ArchiveSettings::DocumentDefaults();
    own.valueTable = "OWNVALUES";
    CReportPropertySheet sheet(Frame(), "SHIFT", 2, 100, 1, 0, 794, 1123, 96, 48, 0, 5, 1, own,
                               ArchiveSettings::DocumentDefaults());
    sheet.m_sql.m_list.Add("prepare");
    sheet.m_sql.m_list.SetInList(0, TRUE, TRUE);
    sheet.m_sql.m_list.Add("cleanup");
    sheet.m_sql.m_list.SetInList(1, FALSE, TRUE);
    DialogSteps steps(&sheet);
    steps.Add([&] {
        EXPECT_EQ(sheet.GetPageCount(), 2);
        CWnd& general = *sheet.GetActivePage();
        SaveScreenshot(sheet.m_hWnd, "report-properties-2222-602.png");
        EXPECT_EQ(ItemText(general, IDC_REP_GEN_HEADER), "25.40");
        // 2000 mm is about 7559 pixels, far above the page height of 1123 less the footer's 48, so
        // the header is cut to 1075 when the field is left.
        TypeAndLeave(general, IDC_REP_GEN_HEADER, "2000");
        EXPECT_EQ(sheet.m_general.m_nHeaderHeight, 1123 - 48);
        // 31 is above the limit of 30, so leaving the field puts the last valid value, 5, back.
        TypeAndLeave(general, IDC_REP_GEN_END_EXTENSION, "31");
        EXPECT_EQ(ItemText(general, IDC_REP_GEN_END_EXTENSION), "5");
        ::SendMessage(::GetDlgItem(general.m_hWnd, IDC_REP_GEN_USE_DOCUMENT), BM_CLICK, 0, 0);
        // The click turns the document's settings off for this report, and the two table pages
        // join the sheet.
        EXPECT_EQ(sheet.GetPageCount(), 4);
        sheet.SetActivePage(1);
        SaveScreenshot(sheet.m_hWnd, "report-properties-2222-152.png");
        // The active page is fetched again after the switch; the reference taken above still means
        // the general page.
        CWnd& sql = *sheet.GetActivePage();
        auto* head = static_cast<CListBox*>(sql.GetDlgItem(IDC_REP_SQL_HEAD_LIST));
        EXPECT_EQ(head->GetCount(), 1);
        Click(sql, IDC_REP_SQL_NEW);
        // New adds its entry at once and selects it: index 2, after prepare and cleanup. It is in
        // neither list yet, so its head box is unchecked.
        EXPECT_EQ(sheet.m_sql.m_list.m_entries.size(), 3u);
        EXPECT_EQ(sheet.m_sql.m_selected, 2);
        EXPECT_FALSE(IsItemChecked(sql, IDC_REP_SQL_IN_HEAD));
        Click(sheet, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(sheet.m_general.m_useDocumentSettings, 0);
    EXPECT_EQ(sheet.m_settings.valueTable, "ARCHIVE");
}
