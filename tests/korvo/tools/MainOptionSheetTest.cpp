// The program option sheet: the rules of the typed values (clamps, values that follow each
// other), the pages the rights allow, the controls writing the sheet's copy, OK and Cancel, and
// pictures of the ten pages.
#include "korvo/tools/MainOptionSheet.h"

#include "korvo/model/MainFrameState.h"

#include "lang/Resource.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace main_option_sheet_test
{
using korvo::test::ModalSteps;

// Runs each setter on freshly built options and reads one number back. Two kinds of dependence
// show here: a disk threshold drags its neighbour along, so the second never ends above the first,
// while the hard and normal limits are each stopped at the other's current value and leave it
// unmoved.
TEST(MainOptionsRulesTest, TypedValuesAreClampedAndDependentValuesFollow)
{
    struct Case
    {
        const char* what;
        std::function<void(CMainOptions&)> act;
        // Returns a single LONG, so a row that must check two fields folds them into one number,
        // as the fifth threshold and largest log rows do.
        std::function<LONG(const CMainOptions&)> read;
        LONG expected;
    };
    // The expected numbers lean on the constructor's defaults: first threshold 5, normal limit 10,
    // hard limit 100, kept days 2, largest log 150000. Changing a default can break a row whose
    // rule still holds. In the fifth threshold row 105 is 1 * 100 + 5, the clamped fifth plus the
    // untouched first.
    const Case cases[] = {
        {"first threshold 0 gives 1", [](CMainOptions& o) { o.SetDiskThreshold(0, 0); },
         [](const CMainOptions& o) { return o.diskThresholds[0]; }, 1},
        {"first threshold 2000 gives 1000", [](CMainOptions& o) { o.SetDiskThreshold(0, 2000); },
         [](const CMainOptions& o) { return o.diskThresholds[0]; }, 1000},
        {"second threshold 7 raises the first from 5", [](CMainOptions& o) { o.SetDiskThreshold(1, 7); },
         [](const CMainOptions& o) { return o.diskThresholds[0]; }, 7},
        {"first threshold 2 lowers the second from 4",
         [](CMainOptions& o) {
             // 4 fits under the default first threshold of 5 and is stored as typed. Only the next
             // call, which sets the first to 2, pulls the second down to 2.
             o.SetDiskThreshold(1, 4);
             o.SetDiskThreshold(0, 2);
         },
         [](const CMainOptions& o) { return o.diskThresholds[1]; }, 2},
        {"fifth threshold 0 gives 1 and moves no other", [](CMainOptions& o) { o.SetDiskThreshold(4, 0); },
         [](const CMainOptions& o) { return o.diskThresholds[4] * 100 + o.diskThresholds[0]; }, 105},
        {"hard limit 5 under normal 10 gives 10", [](CMainOptions& o) { o.SetHardLimit(5); },
         [](const CMainOptions& o) { return o.hardLimit; }, 10},
        {"hard limit 20000 gives 10000", [](CMainOptions& o) { o.SetHardLimit(20000); },
         [](const CMainOptions& o) { return o.hardLimit; }, 10000},
        {"normal limit 0 gives 1", [](CMainOptions& o) { o.SetNormalLimit(0); },
         [](const CMainOptions& o) { return o.normalLimit; }, 1},
        {"normal limit 500 above hard 100 gives 100", [](CMainOptions& o) { o.SetNormalLimit(500); },
         [](const CMainOptions& o) { return o.normalLimit; }, 100},
        {"reminder 0 gives 1", [](CMainOptions& o) { o.SetReminderPeriod(0); },
         [](const CMainOptions& o) { return o.reminderPeriod; }, 1},
        {"reminder 5000 gives 3600", [](CMainOptions& o) { o.SetReminderPeriod(5000); },
         [](const CMainOptions& o) { return o.reminderPeriod; }, 3600},
        {"data file -3 minutes gives none", [](CMainOptions& o) { o.SetDataFileMinutes(-3); },
         [](const CMainOptions& o) { return o.dataFilePeriod; }, 0},
        {"data file 2000 minutes gives a day in seconds", [](CMainOptions& o) { o.SetDataFileMinutes(2000); },
         [](const CMainOptions& o) { return o.dataFilePeriod; }, 86400},
        {"kept days 0 gives 1", [](CMainOptions& o) { o.SetKeptDays(0); },
         [](const CMainOptions& o) { return o.keptDays; }, 1},
        {"kept days -4 is no unsigned number: kept", [](CMainOptions& o) { o.SetKeptDays(-4); },
         [](const CMainOptions& o) { return o.keptDays; }, 2},
        {"page windows 0 gives 1", [](CMainOptions& o) { o.SetMaxPageWindows(0); },
         [](const CMainOptions& o) { return o.maxPageWindows; }, 1},
        {"page windows 9 gives 8", [](CMainOptions& o) { o.SetMaxPageWindows(9); },
         [](const CMainOptions& o) { return o.maxPageWindows; }, 8},
        {"sink errors -3 gives 0", [](CMainOptions& o) { o.SetOpcSinkErrors(-3); },
         [](const CMainOptions& o) { return o.opcSinkErrors; }, 0},
        {"largest log 500 gives 1000 and cuts the cut-back size",
         [](CMainOptions& o) { o.SetMaxLogFile(500); },
         [](const CMainOptions& o) { return o.maxLogFile + o.normLogFile; }, 2000},
        {"cut-back size above the largest gives the largest",
         [](CMainOptions& o) { o.SetNormLogFile(900000); },
         [](const CMainOptions& o) { return o.normLogFile; }, 150000},
        {"free file choice clears numbered data files",
         [](CMainOptions& o) {
             // Numbered names are set while free choice is off, so the flag is really TRUE before
             // the last call; otherwise the row could pass without anything being cleared.
             o.SetFreeFileChoice(0);
             o.autoDataFileNames = TRUE;
             o.SetFreeFileChoice(1);
         },
         [](const CMainOptions& o) { return o.autoDataFileNames; }, FALSE},
    };
    for (const Case& c : cases)
    {
        // A new object for each row keeps the clamps of one case from changing the start values of
        // the next.
        CMainOptions options;
        c.act(options);
        EXPECT_EQ(c.read(options), c.expected) << c.what;
    }
}

// Follows the sounds bit mask. Bit 0 is the master switch: turning it off zeroes the whole mask,
// and turning it on sets bit 0 alone, so the earlier reminder bits are lost, not restored.
TEST(MainOptionsRulesTest, SoundsOffClearsEveryReminderAndOnLeavesThemOff)
{
    CMainOptions options;
    // The defaults hold bits 0 and 1 (0x03); toggling bits 2 to 4 adds 0x1C, which gives the 0x1F
    // expected below.
    for (int bit = 2; bit <= 4; ++bit)
        options.ToggleReminder(bit);
    EXPECT_EQ(options.sounds, 0x1F);
    options.SetSoundsOn(FALSE);
    EXPECT_EQ(options.sounds, 0);
    EXPECT_FALSE(options.IsReminderPeriodEnabled());
    options.ToggleReminder(1); // disabled while sounds are off
    EXPECT_EQ(options.sounds, 0);
    options.SetSoundsOn(TRUE);
    EXPECT_EQ(options.sounds, 0x01);
    EXPECT_TRUE(options.IsReminderPeriodEnabled());
    // The reminder period needs both conditions: sounds are on again here, and clearing
    // acknowledge alone is enough to disable it.
    options.acknowledge = FALSE;
    EXPECT_FALSE(options.IsReminderPeriodEnabled());
}

// Checks the result and the output argument together, since callers depend on a failed parse
// leaving their value alone.
TEST(MainOptionsRulesTest, OnlyAWholeNumberInRangeParses)
{
    struct Case
    {
        const char* text;
        BOOL parses;
        // Compared only when the text parses; the zeros in the failing rows are fillers.
        LONG value;
    };
    // Blanks around the number are accepted, blanks inside it are not, and the whole text must be
    // used up, so 12a and 0x10 fail. The limits are those of a 32-bit signed number, tried on the
    // last value that fits and the first that does not. The lowest value is written as a
    // subtraction because 2147483648 is no int literal.
    const Case cases[] = {
        {"12", TRUE, 12},
        {"  12 ", TRUE, 12},
        {"-5", TRUE, -5},
        {"+7", TRUE, 7},
        {"", FALSE, 0},
        {"   ", FALSE, 0},
        {"12a", FALSE, 0},
        {"1 2", FALSE, 0},
        {"99999999999", FALSE, 0},
        {"2147483647", TRUE, 2147483647},
        {"2147483648", FALSE, 0},
        {"-2147483648", TRUE, -2147483647 - 1},
        {"0x10", FALSE, 0},
    };
    for (const Case& c : cases)
    {
        // A marker no row expects from a successful parse: if it is still -99 afterwards, the
        // failed parse wrote nothing.
        LONG value = -99;
        EXPECT_EQ(CMainOptions::ParseInteger(c.text, value), c.parses) << c.text;
        EXPECT_EQ(value, c.parses ? c.value : -99) << c.text;
    }
}

class MainOptionSheetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Loaded before a sheet is built, because the tests compare texts that come from the
        // language library, such as the Cancel title.
        korvo::test::LoadEnglishLanguageLibrary();
        // Level 0 is the one the rights table below calls full rights; a test that wants run mode
        // changes the state before it builds its sheet.
        state.m_accessLevel = 0;
    }

    // Like the other helpers, works on a page whose window exists, because controls are looked up
    // by id in it. The tests therefore activate a page before touching its controls.
    static CString Text(CWnd& page, int id)
    {
        CString text;
        page.GetDlgItemText(id, text);
        return text;
    }
    // Typing: the text, then the focus leaves the edit.
    static void Type(CWnd& page, int id, const char* text)
    {
        // Setting the text moves no focus, so the notification is sent by hand. SendMessage
        // returns only after the page has handled it, so a corrected text can be read straight
        // after this call.
        page.SetDlgItemText(id, text);
        ::SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                      reinterpret_cast<LPARAM>(page.GetDlgItem(id)->m_hWnd));
    }
    // Sends the page the notification without pressing the button. The button does not flip its
    // own check mark, so a later Checked shows what the page set from its options. A disabled
    // control can be clicked this way too.
    static void Click(CWnd& page, int id)
    {
        ::SendMessage(page.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                      reinterpret_cast<LPARAM>(page.GetDlgItem(id)->m_hWnd));
    }
    static BOOL Enabled(CWnd& page, int id) { return ::IsWindowEnabled(page.GetDlgItem(id)->m_hWnd); }
    static BOOL Checked(CWnd& page, int id) { return page.IsDlgButtonChecked(id) == BST_CHECKED; }

    CMainFrameState state;
    // Steps are added before DoModal, which returns only when the sheet is closed; they run while
    // it is open, and the last one must send OK or Cancel.
    ModalSteps steps;
};

// The sheet is only constructed here, never shown: its page list is already settled by the
// constructor from the state it is given.
TEST_F(MainOptionSheetTest, PagesFollowTheRightsAndRunMode)
{
    struct Case
    {
        const char* what;
        WORD level;
        bool running;
        bool withoutDiskRight;
        int pages;
        bool hasDisk;
        bool hasArchive;
    };
    // Ten pages is the full set. Run mode takes away both the disk and the archive page, even with
    // full rights (8), while the missing disk right takes away the disk page alone (9).
    const Case cases[] = {
        {"full rights, stopped", 0, false, false, 10, true, true},
        {"full rights, run mode", 0, true, false, 8, false, false},
        {"level 2 without right 14", 2, false, true, 9, false, true},
        {"level 2 with every right", 2, false, false, 10, true, true},
    };
    for (const Case& c : cases)
    {
        CMainFrameState rights;
        rights.m_accessLevel = c.level;
        rights.m_runFlag = c.running ? 1 : 0;
        // Grants everything first, so that the one right cleared below is the only difference
        // between the two level 2 rows. They read record 0 of the level records.
        for (int flag = 0; flag < CMainFrameState::kGrantingRightCount; ++flag)
            rights.m_levelRecords[0].rights[flag] = 1;
        if (c.withoutDiskRight)
            rights.m_levelRecords[0].rights[CMainFrameState::kRightDiskOptions] = 0;
        CMainOptionSheet sheet(IDS_MAIN_OPTIONS, CMainOptions(), rights, {});
        EXPECT_EQ(sheet.GetPageCount(), c.pages) << c.what;
        // A page that was left out has a negative index.
        EXPECT_EQ(sheet.GetPageIndex(&sheet.m_diskPage) >= 0, c.hasDisk) << c.what;
        EXPECT_EQ(sheet.GetPageIndex(&sheet.m_archivePage) >= 0, c.hasArchive) << c.what;
    }
}

TEST_F(MainOptionSheetTest, ControlsWriteTheCopyShowCorrectedValuesAndOkKeepsThem)
{
    CMainOptions given;
    CMainOptionSheet sheet(IDS_MAIN_OPTIONS, given, state, {"Shift report", "Day report"});
    // Captures by reference, which is sound because the sheet and the options outlive the DoModal
    // call that runs the step.
    steps.Add([&] {
        // The sheet's own buttons: Apply and Help hidden, Cancel titled from the library.
        EXPECT_FALSE(::IsWindowVisible(sheet.GetDlgItem(ID_APPLY_NOW)->m_hWnd));
        EXPECT_FALSE(::IsWindowVisible(sheet.GetDlgItem(IDHELP)->m_hWnd));
        CString cancel;
        sheet.GetDlgItem(IDCANCEL)->GetWindowText(cancel);
        EXPECT_EQ(cancel, "Cancel");
        for (int i = 0; i < sheet.GetPageCount(); ++i)
        {
            sheet.SetActivePage(i);
            // Lets the newly activated page handle its waiting messages, painting included, before
            // the picture is taken.
            AfxPumpWaitingMessages();
            korvo::test::SaveScreenshot(sheet.m_hWnd, "option-page-" + std::to_string(i) + ".png");
        }

        sheet.SetActivePage(&sheet.m_warningPage);
        CWnd& warnings = sheet.m_warningPage;
        Type(warnings, IDC_OPT_DISK_FIRST, "0");
        EXPECT_EQ(Text(warnings, IDC_OPT_DISK_FIRST), "1");
        Type(warnings, IDC_OPT_DISK_FIRST, "2000");
        EXPECT_EQ(Text(warnings, IDC_OPT_DISK_FIRST), "1000");
        Type(warnings, IDC_OPT_DISK_FIRST, "5");
        // 7 is above the first threshold of 5, so the first follows to 7 and its edit must be
        // refreshed although the user typed in another one.
        Type(warnings, IDC_OPT_DISK_SECOND, "7");
        EXPECT_EQ(Text(warnings, IDC_OPT_DISK_FIRST), "7");
        Type(warnings, IDC_OPT_DISK_THIRD, "3x");
        EXPECT_EQ(Text(warnings, IDC_OPT_DISK_THIRD), "1") << "what does not parse keeps the stored value";

        sheet.SetActivePage(&sheet.m_eventsPage);
        CWnd& events = sheet.m_eventsPage;
        Type(events, IDC_OPT_HARD_LIMIT, "5");
        EXPECT_EQ(Text(events, IDC_OPT_HARD_LIMIT), "10");
        Click(events, IDC_OPT_REMIND_CLASS2);
        EXPECT_TRUE(Checked(events, IDC_OPT_REMIND_CLASS2));
        // Turning sounds off unchecks the reminders and disables their controls; turning them on
        // again below enables the controls but leaves the reminders unchecked, which is why the
        // mask ends as 0x01.
        Click(events, IDC_OPT_SOUNDS);
        EXPECT_FALSE(Checked(events, IDC_OPT_REMIND_GENERAL));
        EXPECT_FALSE(Checked(events, IDC_OPT_REMIND_CLASS2));
        EXPECT_FALSE(Enabled(events, IDC_OPT_REMIND_CLASS1));
        EXPECT_FALSE(Enabled(events, IDC_OPT_REMIND_PERIOD));
        Click(events, IDC_OPT_SOUNDS);
        EXPECT_TRUE(Checked(events, IDC_OPT_SOUNDS));
        EXPECT_FALSE(Checked(events, IDC_OPT_REMIND_GENERAL));
        EXPECT_TRUE(Enabled(events, IDC_OPT_REMIND_PERIOD));

        sheet.SetActivePage(&sheet.m_autoPage);
        CWnd& automatic = sheet.m_autoPage;
        EXPECT_FALSE(Enabled(automatic, IDC_OPT_AUTO_REPORT));
        // The report choice is usable only once automatic printing is on.
        Click(automatic, IDC_OPT_AUTO_PRINT);
        EXPECT_TRUE(Enabled(automatic, IDC_OPT_AUTO_REPORT));
        // The edit works in minutes and the option in seconds: 15 is shown again as 15 and stored
        // as 900.
        Type(automatic, IDC_OPT_DATA_FILE_PERIOD, "15");
        EXPECT_EQ(Text(automatic, IDC_OPT_DATA_FILE_PERIOD), "15");

        sheet.SetActivePage(&sheet.m_diskPage);
        CWnd& disk = sheet.m_diskPage;
        EXPECT_FALSE(Enabled(disk, IDC_OPT_AUTO_DATA_NAMES)) << "free choice: no numbered data files";
        Click(disk, IDC_OPT_CATALOGUE);
        EXPECT_TRUE(Enabled(disk, IDC_OPT_AUTO_DATA_NAMES));

        sheet.SetActivePage(&sheet.m_windowPage);
        CWnd& window = sheet.m_windowPage;
        Type(window, IDC_OPT_MAX_PAGES, "4");
        EXPECT_TRUE(Enabled(window, IDC_OPT_FLASH));

        sheet.SetActivePage(&sheet.m_logPage);
        CWnd& log = sheet.m_logPage;
        // The largest size goes first. Against its default of 150000 the 9000 typed next would
        // stand; against 5000 it is cut to 5000.
        Type(log, IDC_OPT_MAX_LOG, "5000");
        Type(log, IDC_OPT_NORM_LOG, "9000");
        EXPECT_EQ(Text(log, IDC_OPT_NORM_LOG), "5000");
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    // The sheet object outlives its window, so the edited copy can still be read after OK.
    const CMainOptions& o = sheet.m_options;
    EXPECT_EQ(o.diskThresholds[0], 7);
    EXPECT_EQ(o.diskThresholds[1], 7);
    EXPECT_EQ(o.hardLimit, 10);
    EXPECT_EQ(o.sounds, 0x01);
    EXPECT_TRUE(o.autoReportPrint);
    EXPECT_EQ(o.dataFilePeriod, 900);
    EXPECT_EQ(o.freeFileChoice, 0);
    EXPECT_EQ(o.maxPageWindows, 4);
    EXPECT_EQ(o.maxLogFile, 5000);
    EXPECT_EQ(o.normLogFile, 5000);
    // The caller's values are its own until it takes the copy.
    EXPECT_EQ(given.diskThresholds[0], 5);
}

TEST_F(MainOptionSheetTest, RunModeDisablesFlashingAndGroupsFollowTheSelection)
{
    state.m_runFlag = 1;
    CMainOptions given;
    // Bits 0 and 2, so the first and third list items must start selected.
    given.groupMask = 0x0005;
    CMainOptionSheet sheet(IDS_MAIN_OPTIONS, given, state, {});
    steps.Add([&] {
        sheet.SetActivePage(&sheet.m_windowPage);
        EXPECT_FALSE(Enabled(sheet.m_windowPage, IDC_OPT_FLASH));
        // The notification reaches the page although the box is disabled, so the option itself
        // must stay off, not just the control look disabled.
        Click(sheet.m_windowPage, IDC_OPT_FLASH);
        EXPECT_FALSE(sheet.m_options.flashInRun);

        sheet.SetActivePage(&sheet.m_eventGroupPage);
        CWnd& groups = sheet.m_eventGroupPage;
        auto* list = static_cast<CListBox*>(groups.GetDlgItem(IDC_OPT_GROUPS));
        ASSERT_EQ(list->GetCount(), 16);
        CString item;
        list->GetText(2, item);
        // The text counts groups from 1, while list indexes and mask bits count from 0.
        EXPECT_EQ(item, "3 - 3");
        // GetSel gives a positive number for a selected item, 0 for an unselected one and a
        // negative one on error, so the comparison also rules out an error.
        EXPECT_GT(list->GetSel(0), 0);
        EXPECT_EQ(list->GetSel(1), 0);
        EXPECT_GT(list->GetSel(2), 0);
        // Selecting from code sends no LBN_SELCHANGE, so the message below supplies it. Adding bit
        // 1 and dropping bit 0 turns 0x0005 into 0x0006.
        list->SetSel(1, TRUE);
        list->SetSel(0, FALSE);
        ::SendMessage(groups.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_OPT_GROUPS, LBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(list->m_hWnd));
        EXPECT_EQ(sheet.m_options.groupMask, 0x0006);
        // Renaming needs the top level while stopped: not in run mode.
        EXPECT_FALSE(Enabled(groups, IDC_OPT_GROUP_RENAME));
        korvo::test::SaveScreenshot(sheet.m_hWnd, "option-groups-run.png");
        ::SendMessage(sheet.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // The sheet's copy had reached 0x0006, but the caller's mask is untouched after Cancel.
    EXPECT_EQ(given.groupMask, 0x0005);
}
} // namespace main_option_sheet_test
