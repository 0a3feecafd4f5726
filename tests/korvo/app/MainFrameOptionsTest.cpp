// The program option sheet as the main window opens it: OK hands the edited copy back into the
// run's values and the settings file, lowering the page window maximum closes every page
// window, leaving free file choice says so, and Cancel leaves everything as it was.
#include "korvo/app/MainFrame.h"
#include "korvo/objects/ArchiveRetrieval.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/tools/MainOptionSheet.h"

#include "platform/base/Path.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/MainFrameFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Opens the program option sheet through the main window's command and follows its values into the
// frame, the project files, the archive retrieval and the settings file. A queued modal step finds
// the sheet, works its controls as a user would and ends it with OK or Cancel, and the test checks
// the results once the command has returned. Several tests then overwrite the values in memory and
// call LoadCofFile, so that only the saved file can restore them. One test bypasses the sheet and
// compares the file's bytes with a table of offsets.
class MainFrameOptionsTest : public korvo::test::MainFrameFixture
{
protected:
    // FromHandlePermanent finds only windows that already have an object and makes no temporary
    // wrapper. The cast gives null when the active window is something else, so the steps test the
    // result before using it.
    static CMainOptionSheet* Sheet()
    {
        return dynamic_cast<CMainOptionSheet*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
    }
    // The page is activated first, because a property page's window and controls are created only
    // when it is first shown. Setting the text moves no focus, so EN_KILLFOCUS is sent by hand to
    // make the page take the entry.
    static void Type(CPropertySheet& sheet, CPropertyPage& page, int id, const char* text)
    {
        sheet.SetActivePage(&page);
        page.SetDlgItemText(id, text);
        ::SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(page.GetDlgItem(id)->m_hWnd));
    }
    // Only the notification is sent and the button's own state is not touched, so the result
    // depends on the page's handler.
    static void Click(CPropertySheet& sheet, CPropertyPage& page, int id)
    {
        sheet.SetActivePage(&page);
        ::SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page.GetDlgItem(id)->m_hWnd));
    }
    // Goes to the sheet and not to a page, because OK and Cancel are the sheet's own buttons.
    static void Press(CWnd& sheet, int id)
    {
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }

    int OpenPageWindows() const
    {
        int count = 0;
        POSITION position = project->GetFirstViewPosition();
        // GetNextView moves the position on and sets it to null after the last view, which ends
        // the loop.
        while (position)
            if (project->GetNextView(position))
                ++count;
        return count;
    }
};
} // namespace

TEST_F(MainFrameOptionsTest, OkGivesTheRunItsValuesAndTheSettingsFileKeepsThem)
{
    AddPages(3);
    OpenPage(0);
    OpenPage(1);
    ASSERT_EQ(OpenPageWindows(), 2);
    ASSERT_EQ(frame->m_maxPageWindows, 8u);
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CMainOptionSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        Type(*sheet, sheet->m_warningPage, IDC_OPT_DISK_SECOND, "7");
        Type(*sheet, sheet->m_warningPage, IDC_OPT_DISK_THIRD, "3");
        Type(*sheet, sheet->m_warningPage, IDC_OPT_DISK_FIFTH, "9");
        Type(*sheet, sheet->m_autoPage, IDC_OPT_DATA_FILE_PERIOD, "15");
        // Lower than the 8 in force, which is what sets off the closing of the page windows
        // checked below.
        Type(*sheet, sheet->m_windowPage, IDC_OPT_MAX_PAGES, "4");
        Click(*sheet, sheet->m_archivePage, IDC_OPT_ARCHIVE_SECOND);
        Click(*sheet, sheet->m_diskPage, IDC_OPT_CATALOGUE);
        Click(*sheet, sheet->m_eventsPage, IDC_OPT_SOUNDS);
        Press(*sheet, IDOK);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdProgramOptions, 0);
    EXPECT_TRUE(steps.Done());

    // The step typed only the second, third and fifth thresholds: 7, 3 and 9. The first and fourth
    // are checked too, with 7 and 1, although no text was entered for them.
    const DWORD expected[5] = {7, 7, 3, 1, 9};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(frame->m_diskThreshold[i], expected[i]) << i;
    // The page takes minutes and the frame keeps seconds: 15 * 60 = 900.
    EXPECT_EQ(frame->m_dataFilePeriod, 900u);
    EXPECT_EQ(frame->m_maxPageWindows, 4u);
    EXPECT_TRUE(frame->m_fileArchiveOption);
    EXPECT_EQ(frame->m_projectSource, 0);
    EXPECT_EQ(frame->GetEventSoundsWord(), 0);
    // Lowering the maximum closed every page window, and they are not the work list's.
    EXPECT_EQ(OpenPageWindows(), 0);
    EXPECT_TRUE(project->m_layoutFileBlocked);
    // Leaving free file choice is told.
    ASSERT_EQ(boxes.size(), 1u);
    CString told;
    // The expected text comes from the string resource, so rewording it does not break the test.
    told.LoadString(IDS_MAIN_OPTIONS_CATALOGUE);
    EXPECT_EQ(boxes[0], told.GetString());

    // The settings file holds them: spoilt in memory, read back.
    frame->m_diskThreshold[0] = frame->m_diskThreshold[4] = 50;
    frame->m_dataFilePeriod = 0;
    frame->m_maxPageWindows = 8;
    frame->m_fileArchiveOption = FALSE;
    frame->LoadCofFile(); // (no project path yet: answers FALSE)
    EXPECT_TRUE(boxes.size() == 1u) << "read without a message";
    EXPECT_EQ(frame->m_diskThreshold[0], 7u);
    EXPECT_EQ(frame->m_diskThreshold[4], 9u);
    EXPECT_EQ(frame->m_dataFilePeriod, 900u);
    EXPECT_EQ(frame->m_maxPageWindows, 4u);
    EXPECT_TRUE(frame->m_fileArchiveOption);
}

TEST_F(MainFrameOptionsTest, CancelLeavesEveryOptionAndTheGroupNames)
{
    AddPages(2);
    OpenPage(0);
    // A copy by value, so the later comparison does not follow changes in the frame.
    const CMainOptions before = frame->GetMainOptions();
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CMainOptionSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        Type(*sheet, sheet->m_warningPage, IDC_OPT_DISK_FIRST, "300");
        Type(*sheet, sheet->m_windowPage, IDC_OPT_MAX_PAGES, "2");
        // Written straight into the sheet's working copy, past the controls, to show that Cancel
        // drops the whole copy and not just the typed fields.
        sheet->m_options.groupNames[0] = "Boilers";
        sheet->m_options.groupNamesChanged = TRUE;
        Press(*sheet, IDCANCEL);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdProgramOptions, 0);
    EXPECT_TRUE(steps.Done());
    const CMainOptions after = frame->GetMainOptions();
    EXPECT_EQ(after.diskThresholds, before.diskThresholds);
    EXPECT_EQ(after.maxPageWindows, 8);
    EXPECT_EQ(after.groupNames[0], before.groupNames[0]);
    // The changed group name must not reach the project, not even as a mark that it needs saving.
    EXPECT_FALSE(project->IsModified());
    // The "2" typed as the maximum is below 8 and would close the page window if it were taken
    // over.
    EXPECT_EQ(OpenPageWindows(), 1);
    EXPECT_TRUE(boxes.empty());
}

// Where each option lies in the settings file (version 318): pinned byte by byte, so that the
// report generator, the graphic library manager and older installations read the same slots.
TEST_F(MainFrameOptionsTest, EachOptionHasItsSlotInTheSettingsFile)
{
    // Starts from the current options so that fields not set here keep valid values. The numeric
    // ones are all different (11, 7, 3, 4, 6, 5, 9 and 1800), so two swapped slots would show.
    CMainOptions o = frame->GetMainOptions();
    o.ddeClientsAtStart = TRUE;
    o.writeWorkList = FALSE;
    o.fullImageAfterHeader = TRUE;
    o.readFromDatabase = TRUE;
    o.freeFileChoice = 0;
    o.diskThresholds = {11, 7, 3, 4, 6};
    o.maxPageWindows = 5;
    o.flashInRun = TRUE;
    o.readBackAtStart = FALSE;
    o.deleteOldDayFiles = TRUE;
    o.keptDays = 9;
    o.autoReportPrint = TRUE;
    o.ddeFailureBeep = FALSE;
    o.autoReportName = "Shift";
    o.firstArchiving = TRUE;
    o.secondArchiving = TRUE;
    o.dayFile = TRUE;
    o.dataFilePeriod = 1800;
    o.describeSelected = 1;
    o.autoDataFileNames = TRUE;
    o.keepForeignEntries = TRUE;
    o.archiveEvents = TRUE;
    o.archiveEventComments = FALSE;
    o.tableInHeader = TRUE;
    frame->SetMainOptions(o);
    ASSERT_TRUE(frame->SaveCofFile(FALSE));
    const std::vector<unsigned char> bytes = korvo::test::ReadBytes(HostPath(frame->GetCofFilePath().View()));
    // The slots below are read without a bounds check, so a short file has to stop the test here.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(CCofSettings::kFileSize));
    // Reads a little-endian number from its highest byte down. For 1800 the four bytes are 08 07
    // 00 00: the two zeros leave 0, then 7, then 7 * 256 + 8 = 1800.
    auto value = [&](size_t offset, int size) {
        long v = 0;
        for (int i = size - 1; i >= 0; --i)
            v = v << 8 | bytes[offset + static_cast<size_t>(i)];
        return v;
    };
    struct Slot
    {
        const char* option;
        size_t offset;
        int size;
        long expected;
    };
    // Widths and positions follow the file and not the order of the options: the first two
    // thresholds are two-byte values at 4367 and 4369, the other three are four-byte values from
    // 4847 on.
    const Slot slots[] = {
        {"DDE clients at start", 4351, 2, 1},
        {"work list", 4353, 2, 0},
        {"full image after a header", 4355, 2, 1},
        {"read from the database", 4359, 2, 1},
        {"free file choice", 4365, 2, 0},
        {"first threshold", 4367, 2, 11},
        {"second threshold", 4369, 2, 7},
        {"page window maximum", 4371, 2, 5},
        {"flashing", 4373, 2, 1},
        {"read back at start", 4703, 2, 0},
        {"delete old day files", 4721, 2, 1},
        {"kept days", 4723, 2, 9},
        {"automatic printing", 4725, 2, 1},
        {"DDE failure beep", 4727, 2, 0},
        {"first archiving", 4831, 4, 1},
        {"second archiving", 4839, 4, 1},
        {"day file", 4843, 4, 1},
        {"third threshold", 4847, 4, 3},
        {"fourth threshold", 4851, 4, 4},
        {"fifth threshold", 4855, 4, 6},
        {"data file period (s)", 4859, 4, 1800},
        {"describe the selected object", 4871, 4, 1},
        {"numbered data files", 4875, 4, 1},
        {"keep foreign entries", 4879, 4, 1},
        {"archive events", 4885, 4, 1},
        {"archive event comments", 4889, 4, 0},
        {"variable table in the header", 4901, 4, 1},
    };
    for (const Slot& s : slots)
        EXPECT_EQ(value(s.offset, s.size), s.expected) << s.option;
    // The name is read up to its first zero byte, so the check also needs the terminator to be in
    // the file.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4729])), "Shift");
}

// The work list and the data file's foreign entries follow their options, after OK and after the
// settings file is read again.
TEST_F(MainFrameOptionsTest, TheWorkListAndForeignEntriesFollowTheirOptions)
{
    CProjectFiles& files = GetProjectFiles();
    // Loading the settings also passes these two options on to the project files object, which the
    // checks read.
    frame->LoadCofFile();
    EXPECT_TRUE(files.m_keepWorkLayout) << "on by default";
    EXPECT_FALSE(files.m_keepUnknownValues) << "off by default";
    frame->m_accessLevel = 0; // the file's level after a start does not open the sheet
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CMainOptionSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        // A click reverses the option: the work list goes from on to off, and the foreign entries
        // from off to on.
        Click(*sheet, sheet->m_autoPage, IDC_OPT_WORK_LIST);
        Click(*sheet, sheet->m_diskPage, IDC_OPT_KEEP_FOREIGN);
        Press(*sheet, IDOK);
    });
    frame->SendMessage(WM_COMMAND, CMainFrame::kCmdProgramOptions, 0);
    EXPECT_TRUE(steps.Done());
    EXPECT_FALSE(files.m_keepWorkLayout);
    EXPECT_TRUE(files.m_keepUnknownValues);

    // Both are set to the opposite of what OK saved, so only the reading of the file can bring
    // them back.
    files.m_keepWorkLayout = TRUE;
    files.m_keepUnknownValues = FALSE;
    frame->LoadCofFile();
    EXPECT_FALSE(files.m_keepWorkLayout);
    EXPECT_TRUE(files.m_keepUnknownValues);
}

// "Read from the database" is what the archive retrieval asks as its database history (and it
// turns the read-back on); the second archiving switch is not.
TEST_F(MainFrameOptionsTest, ReadingFromTheDatabaseIsTheRetrievalsDatabaseHistory)
{
    ArchiveRetrieval* retrieval = CSeam<ArchiveRetrieval>::Get();
    ASSERT_NE(retrieval, nullptr);
    // Both options start switched off, so that what the retrieval answers comes from the clicks.
    frame->m_archivePageOption = 0;
    frame->m_fileArchiveOption = FALSE;
    struct Case
    {
        int control;
        BOOL database;
        BOOL history;
    };
    // The order matters, because nothing is reset between the cases. The archiving switch comes
    // first and must leave both answers FALSE; it is still on in the second case, where the
    // database click alone has to turn them TRUE.
    const Case cases[] = {{IDC_OPT_ARCHIVE_SECOND, FALSE, FALSE}, {IDC_OPT_READ_DATABASE, TRUE, TRUE}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.control);
        korvo::test::ModalSteps steps;
        // The step refers to the loop's case and to this round's objects, which is sound because
        // the command returns before the round ends.
        steps.Add([&] {
            CMainOptionSheet* sheet = Sheet();
            ASSERT_NE(sheet, nullptr);
            Click(*sheet, sheet->m_archivePage, c.control);
            Press(*sheet, IDOK);
        });
        frame->SendMessage(WM_COMMAND, CMainFrame::kCmdProgramOptions, 0);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(retrieval->IsDatabaseHistoryOn(), c.database);
        EXPECT_EQ(retrieval->IsHistoryOn(), c.history);
    }
}
