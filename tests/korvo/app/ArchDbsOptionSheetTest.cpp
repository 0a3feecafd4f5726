// The archive database settings sheet, run offscreen from the English library: every control
// writes its setting, the rules resolve contradicting switches, numbers are brought into range,
// the password starts empty and counts only when typed, the table list's editing, OK and Cancel
// through the main window's command, the data source and archive server listings, and pictures.
#include "korvo/app/ArchDbsOptionSheet.h"

#include "korvo/app/MainFrame.h"
#include "korvo/archive/ArchiveStoreFactory.h"
#include "korvo/comm/AllBrowseDlg.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"

#include "lang/ids/Archive.h"

#include "platform/base/Registry.h"
#include "platform/db/Odbc.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace korvo::test;

namespace
{
// Stands in for the sheet in tests that can raise a message. The text goes into a list and the
// answer is OK at once, so no message box waits for a user and a test can compare wording and
// number afterwards.
class AnsweringSheet : public CArchDbsOptionSheet
{
public:
    using CArchDbsOptionSheet::CArchDbsOptionSheet;
    int ShowMessage(const CString& text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    std::vector<CString> messages;
};

// A button pressed as the user presses it: an automatic box or radio button changes its state
// and tells the page.
void Press(CWnd& page, int id)
{
    ::SendMessage(::GetDlgItem(page.m_hWnd, id), BM_CLICK, 0, 0);
}

// Selects an entry the way a user does. Setting the selection from code sends no notification to
// the parent, so the command with the given code is sent by hand afterwards; without it the page
// would not learn of the choice.
void Choose(CWnd& page, int id, const char* text, WORD code = CBN_SELCHANGE)
{
    auto* box = static_cast<CComboBox*>(page.GetDlgItem(id));
    // A failed assertion here leaves only this helper, and the calling step goes on.
    ASSERT_NE(box, nullptr);
    // Data sources and archive servers differ from machine to machine, so a text that is not in
    // the list is added first. The later selection then finds it on every machine.
    if (box->FindStringExact(-1, text) < 0)
        box->AddString(text);
    box->SetCurSel(box->FindStringExact(-1, text));
    SendControlCommand(page, id, code);
}

void Picture(CWnd& window, const std::string& name)
{
    SaveScreenshot(window.m_hWnd, name);
}

// Each test gets its own settings, with the English resources constructed before them. Tests
// change these settings before they build the sheet, since the sheet works on its own copies.
class ArchDbsOptionSheetTest : public testing::Test
{
protected:
    ArchDbsOptionSheetTest()
    {
        // The list is emptied before the one name is added, so the tests can count on exactly one
        // table at index 0, whatever the settings start with.
        settings.ValueTables.RemoveAll();
        settings.ValueTables.Add("ARCHIVE");
    }
    EnglishResources resources;
    ArchiveSettings settings;
};

// What one control does to the copies, in the order the user would go.
struct ControlCase
{
    // The index handed to SetActivePage, from 0 to 3; the control's id is looked up on that page.
    int page;
    int id;
    enum
    {
        kPress,
        kType,
        kChoose
    } how;
    // Typed or chosen text; a pressed control does not use it.
    const char* text;
    // Asked directly after the action, on the sheet's own copies and not on the caller's settings.
    std::function<bool(const CArchDbsOptionSheet&)> holds;
};
} // namespace

// All cases run one after another on the same sheet, so each starts from what those before it
// left. New cases have to fit that order: a store's button comes before the fields belonging to
// that store, and the data source store comes last because the checks after OK expect it.
TEST_F(ArchDbsOptionSheetTest, EveryControlWritesItsSettingAndOkKeepsTheCopies)
{
    using S = const CArchDbsOptionSheet&;
    // A pressed box changes to the opposite state, so a case expecting TRUE relies on the box
    // being off until then. The time marks are switched on well before the wide tables, so the
    // wide tables' case can show that they clear the marks.
    const ControlCase cases[] = {
        {0, IDC_ADB_STORE_FILES, ControlCase::kPress, "", [](S s) { return s.m_settings.ArchiveStore == 0; }},
        {0, IDC_ADB_FOLDER, ControlCase::kType, "D:\\Archive",
         [](S s) { return s.m_settings.ArchiveFolder == "D:\\Archive"; }},
        {0, IDC_ADB_STORE_SERVER, ControlCase::kPress, "",
         [](S s) { return s.m_settings.ArchiveStore == 2; }},
        {0, IDC_ADB_SERVER, ControlCase::kChoose, "Plant.Archive",
         [](S s) { return s.m_serverProgId == "Plant.Archive"; }},
        {0, IDC_ADB_COMPUTER, ControlCase::kType, "historian",
         [](S s) { return s.m_serverComputer == "historian"; }},
        {0, IDC_ADB_STORE_ODBC, ControlCase::kPress, "", [](S s) { return s.m_settings.ArchiveStore == 1; }},
        {0, IDC_ADB_DATA_SOURCE, ControlCase::kChoose, "PlantArchive",
         [](S s) { return s.m_settings.DataSourceName == "PlantArchive"; }},
        {0, IDC_ADB_USER, ControlCase::kType, "writer",
         [](S s) { return s.m_settings.UserName == "writer"; }},
        {1, IDC_ADB_ASYNC_VALUES, ControlCase::kPress, "",
         [](S s) { return s.m_settings.ArchiveAsyncValues == TRUE; }},
        {1, IDC_ADB_EVENTS, ControlCase::kPress, "", [](S s) { return s.m_settings.ArchiveEvents == TRUE; }},
        {1, IDC_ADB_TABLE_OPTION, ControlCase::kPress, "",
         [](S s) { return s.m_settings.ValueTableOption == TRUE; }},
        {1, IDC_ADB_TIME_MARK_OPTION, ControlCase::kPress, "",
         [](S s) { return s.m_settings.TimeMarkOption == TRUE; }},
        {1, IDC_ADB_TIME_MARKS, ControlCase::kPress, "",
         [](S s) { return s.m_settings.ArchiveTimeMarks == TRUE; }},
        {1, IDC_ADB_LAST_BLOCK_TIME, ControlCase::kPress, "",
         [](S s) { return s.m_settings.SaveLastBlockTime == TRUE; }},
        {1, IDC_ADB_COMPUTER_ID, ControlCase::kType, "12", [](S s) { return s.m_settings.ComputerId == 12; }},
        {1, IDC_ADB_TIME_MARK_TABLE, ControlCase::kType, "MARKS",
         [](S s) { return s.m_settings.TimeMarkTable == "MARKS"; }},
        {1, IDC_ADB_ASYNC_TABLE, ControlCase::kType, "ASYNC",
         [](S s) { return s.m_settings.AsyncValueTable == "ASYNC"; }},
        {1, IDC_ADB_EVENT_TABLE, ControlCase::kType, "EVENTS",
         [](S s) { return s.m_settings.EventTable == "EVENTS"; }},
        {1, IDC_ADB_WIDE_TABLES, ControlCase::kPress, "",
         [](S s) { return s.m_settings.WideValueTables && !s.m_settings.ArchiveTimeMarks; }},
        {2, IDC_ADB_TIME_NUMBER, ControlCase::kPress, "",
         [](S s) { return s.m_settings.TimestampTime == 0; }},
        {2, IDC_ADB_MILLISECONDS, ControlCase::kPress, "",
         [](S s) { return s.m_settings.MillisecondTime == TRUE; }},
        {2, IDC_ADB_VALUE_COLUMN_0 + 2, ControlCase::kType, "VAL",
         [](S s) { return s.m_settings.ValueColumns[2] == "VAL"; }},
        {2, IDC_ADB_EVENT_COLUMN_0 + 6, ControlCase::kType, "RISEN",
         [](S s) { return s.m_settings.EventColumns[6] == "RISEN"; }},
        {3, IDC_ADB_PER_TRANSACTION, ControlCase::kType, "120",
         [](S s) { return s.m_settings.ValuesPerTransaction == 120; }},
        {3, IDC_ADB_ASYNC_PER_TRANSACTION, ControlCase::kType, "30",
         [](S s) { return s.m_settings.AsyncValuesPerTransaction == 30; }},
        {3, IDC_ADB_RETRY, ControlCase::kType, "90", [](S s) { return s.m_settings.RetryInterval == 90; }},
        {3, IDC_ADB_BACKUP_VALUES, ControlCase::kPress, "",
         [](S s) { return s.m_settings.BackupValues == TRUE; }},
        {3, IDC_ADB_BACKUP_ASYNC, ControlCase::kPress, "",
         [](S s) { return s.m_settings.BackupAsyncValues == TRUE; }},
        {3, IDC_ADB_BACKUP_EVENTS, ControlCase::kPress, "",
         [](S s) { return s.m_settings.BackupEvents == TRUE; }},
    };
    AnsweringSheet sheet(nullptr, settings, "");
    DialogSteps steps(&sheet);
    // The step is only queued here. It runs once DoModal has the window up and its loop running,
    // which is why it may use the pages and why it has to end the sheet itself with a click.
    steps.Add([&] {
        for (int page = 0; page < 4; ++page)
        {
            sheet.SetActivePage(page);
            Picture(sheet, "archive-sheet-page-" + std::to_string(page) + "-before.png");
        }
        for (const ControlCase& control : cases)
        {
            SCOPED_TRACE(control.id);
            // The page is activated first because the control is then looked up on the active
            // page.
            sheet.SetActivePage(control.page);
            CWnd& page = *sheet.GetActivePage();
            ASSERT_NE(page.GetDlgItem(control.id), nullptr);
            if (control.how == ControlCase::kPress)
                Press(page, control.id);
            else if (control.how == ControlCase::kType)
                TypeAndLeave(page, control.id, control.text);
            else
                Choose(page, control.id, control.text);
            // Checked inside the loop, as later cases overwrite earlier results: the store goes
            // from 0 to 2 and then to 1.
            EXPECT_TRUE(control.holds(sheet));
        }
        sheet.SetActivePage(1);
        Picture(sheet, "archive-sheet-tables-wide.png");
        Click(sheet, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // The expectations inside a step count only if the step has run, so that is checked as well.
    EXPECT_TRUE(steps.Done());
    // What the last control of each setting left is what OK hands over.
    EXPECT_EQ(sheet.m_settings.ArchiveStore, ArchiveSettings::kOdbcStore);
    // The folder was typed under store 0 and the server chosen under store 2. Both are still there
    // after the change to store 1, so changing the store must not clear the fields of the others.
    EXPECT_EQ(sheet.m_settings.ArchiveFolder, "D:\\Archive");
    EXPECT_EQ(sheet.m_serverProgId, "Plant.Archive");
    EXPECT_EQ(sheet.m_settings.DataSourceName, "PlantArchive");
    EXPECT_EQ(sheet.m_settings.ComputerId, 12);
    EXPECT_TRUE(sheet.m_settings.WideValueTables);
    EXPECT_EQ(sheet.m_settings.RetryInterval, 90);
    EXPECT_TRUE(sheet.m_settings.BackupEvents);
    // The wide tables switched the time marks off again; the caller's settings are untouched.
    EXPECT_FALSE(sheet.m_settings.ArchiveTimeMarks);
    EXPECT_EQ(settings.ArchiveStore, ArchiveSettings::kOdbcStore);
    // None of the cases touches the password edit, so the flag has to stay off even though the
    // user name beside it was typed.
    EXPECT_FALSE(sheet.m_bPasswordEntered);
}

TEST_F(ArchDbsOptionSheetTest, TheSheetsWindowHasItsCaptionAndTwoButtons)
{
    AnsweringSheet sheet(nullptr, settings, "");
    DialogSteps steps(&sheet);
    steps.Add([&] {
        CString caption;
        sheet.GetWindowText(caption);
        EXPECT_EQ(caption, "Archive Database");
        EXPECT_FALSE(IsItemVisible(sheet, ID_APPLY_NOW));
        EXPECT_TRUE(IsItemVisible(sheet, IDOK));
        EXPECT_EQ(ItemText(sheet, IDCANCEL), "Cancel");
        CRect ok, cancel;
        sheet.GetDlgItem(IDOK)->GetWindowRect(&ok);
        sheet.GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
        // Cancel begins exactly where OK ends and shares its top edge, so the two buttons form one
        // row without a gap.
        EXPECT_EQ(cancel.left, ok.right);
        EXPECT_EQ(cancel.top, ok.top);
        Click(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// Without an ODBC environment there is nothing to choose from: the sheet says so and ends as if
// cancelled, leaving the settings as they were.
TEST_F(ArchDbsOptionSheetTest, WithoutAnOdbcEnvironmentTheSheetSaysSoAndEndsCancelled)
{
    // Only the listing is replaced, and its FALSE plays the missing environment. What the sheet
    // makes of that answer is the sheet's own code.
    class NoOdbc : public AnsweringSheet
    {
    public:
        using AnsweringSheet::AnsweringSheet;
        BOOL ListDataSources(CStringArray&) override { return FALSE; }
    };
    // A name is set beforehand so that the last check can tell whether the failed start touched
    // it.
    settings.DataSourceName = "PlantArchive";
    NoOdbc sheet(nullptr, settings, "");
    DialogSteps steps(&sheet);
    bool shown = false;
    // This step should not run at all. If the sheet opens after all, it records that and cancels,
    // so the test fails on the flag and does not wait in the sheet's loop.
    steps.Add([&] {
        shown = true;
        Click(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_FALSE(shown);
    ASSERT_EQ(sheet.messages.size(), 1U);
    CString text;
    // The expected text comes from the same string resource, so a new wording does not break the
    // test.
    ASSERT_TRUE(text.LoadString(IDS_ARCHIVE_NO_ODBC));
    EXPECT_EQ(sheet.messages[0], text);
    EXPECT_EQ(settings.DataSourceName, "PlantArchive");
}

// Starts with wide tables and three names, the state in which switching the values off has the
// most to undo: the switches depending on them and the two surplus names.
TEST_F(ArchDbsOptionSheetTest, SwitchingValuesOffClearsWhatDependsOnThemAndKeepsOneTable)
{
    settings.WideValueTables = TRUE;
    settings.ValueTables.Add("ARCHIVE2");
    settings.ValueTables.Add("ARCHIVE3");
    AnsweringSheet sheet(nullptr, settings, "");
    DialogSteps steps(&sheet);
    steps.Add([&] {
        sheet.SetActivePage(1);
        CArchTablesPage& page = sheet.m_tablesPage;
        EXPECT_EQ(page.m_list.GetItemCount(), 3);
        EXPECT_TRUE(IsItemEnabled(page, IDC_ADB_ADD_TABLE));
        // Wide tables and time marks exclude each other, so this box is already disabled before
        // the values are switched off.
        EXPECT_FALSE(IsItemEnabled(page, IDC_ADB_TIME_MARKS));
        // One press switches the values off and has to update everything checked below at once,
        // without a page change or OK.
        Press(page, IDC_ADB_VALUES);
        EXPECT_FALSE(sheet.m_settings.WideValueTables);
        EXPECT_FALSE(sheet.m_settings.ArchiveTimeMarks);
        EXPECT_FALSE(sheet.m_settings.TimeMarkOption);
        EXPECT_FALSE(sheet.m_settings.SaveLastBlockTime);
        // Of three names the first is kept. The size is asserted before index 0 is read, and the
        // list control has to show the same single entry.
        ASSERT_EQ(sheet.m_settings.ValueTables.GetSize(), 1);
        EXPECT_EQ(sheet.m_settings.ValueTables[0], "ARCHIVE");
        EXPECT_EQ(page.m_list.GetItemCount(), 1);
        EXPECT_FALSE(IsItemEnabled(page, IDC_ADB_WIDE_TABLES));
        // Removing is disabled at one name, so the list cannot become empty.
        EXPECT_FALSE(IsItemEnabled(page, IDC_ADB_REMOVE_TABLE));
        Click(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

namespace
{
// The end of a label's editing as the list tells its page (null: cancelled).
LRESULT EndLabelEdit(CArchTablesPage& page, int index, const char* text)
{
    // Zeroed first, so the fields not set below are null or 0 when the page reads the
    // notification.
    NMLVDISPINFO info{};
    info.hdr.hwndFrom = page.m_list.m_hWnd;
    info.hdr.idFrom = IDC_ADB_TABLE_LIST;
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.iItem = index;
    // A null text is the list view's sign for a cancelled edit. The cast is needed only because
    // the structure's field is not const.
    info.item.pszText = const_cast<LPSTR>(text);
    // Sent and not posted, so the page has handled the edit when this returns. The result is the
    // page's answer: nonzero takes the new label, 0 keeps the old one.
    return ::SendMessage(page.m_hWnd, WM_NOTIFY, IDC_ADB_TABLE_LIST, reinterpret_cast<LPARAM>(&info));
}
} // namespace

// One continuous run, in which each part uses the list the part before it left. The names go from
// ARCHIVE, ARCHIVE2, ARCHIVE3 to ARCHIVE, HOURLY, ARCHIVE3, then to ARCHIVE and ARCHIVE3, then to
// ARCHIVE alone, and end as ARCHIVE and Text. Settings and list control are compared side by side
// because an index has to mean the same entry in both.
TEST_F(ArchDbsOptionSheetTest, TableNamesAreAddedRenamedAndRemoved)
{
    // Wide tables are switched on because the test works with several table names.
    settings.WideValueTables = TRUE;
    settings.ValueTables.Add("ARCHIVE2");
    settings.ValueTables.Add("ARCHIVE3");
    AnsweringSheet sheet(nullptr, settings, "");
    DialogSteps steps(&sheet);
    steps.Add([&] {
        sheet.SetActivePage(1);
        CArchTablesPage& page = sheet.m_tablesPage;
        // A label edited to a new text replaces the entry; a cancelled edit changes nothing.
        EXPECT_NE(EndLabelEdit(page, 1, "HOURLY"), 0);
        EXPECT_EQ(sheet.m_settings.ValueTables[1], "HOURLY");
        EXPECT_EQ(EndLabelEdit(page, 2, nullptr), 0);
        EXPECT_EQ(sheet.m_settings.ValueTables[2], "ARCHIVE3");
        // Removing the middle one selects the one that takes its place.
        page.m_list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        Click(page, IDC_ADB_REMOVE_TABLE);
        ASSERT_EQ(sheet.m_settings.ValueTables.GetSize(), 2);
        EXPECT_EQ(sheet.m_settings.ValueTables[1], "ARCHIVE3");
        EXPECT_EQ(page.m_list.GetItemText(1, 0), "ARCHIVE3");
        // The search starts at -1, before the first item, and gives the first selected one.
        // ARCHIVE3 has moved from index 2 to 1, so the selection stays at index 1 and a second
        // click on Remove takes that entry.
        EXPECT_EQ(page.m_list.GetNextItem(-1, LVNI_SELECTED), 1);
        // The last one removed: the new last one is selected; one name is never removed.
        Click(page, IDC_ADB_REMOVE_TABLE);
        EXPECT_EQ(sheet.m_settings.ValueTables.GetSize(), 1);
        EXPECT_EQ(page.m_list.GetNextItem(-1, LVNI_SELECTED), 0);
        EXPECT_FALSE(IsItemEnabled(page, IDC_ADB_REMOVE_TABLE));
        // Adding appends "Text" to the list and the settings and starts its editing.
        Click(page, IDC_ADB_ADD_TABLE);
        EXPECT_TRUE(page.m_bEditingNewName);
        ASSERT_EQ(sheet.m_settings.ValueTables.GetSize(), 2);
        EXPECT_EQ(sheet.m_settings.ValueTables[1], "Text");
        EXPECT_EQ(page.m_list.GetItemText(1, 0), "Text");
        EXPECT_EQ(page.m_list.GetNextItem(-1, LVNI_SELECTED), 1);
        Picture(sheet, "archive-sheet-table-list.png");
        Click(sheet, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // OK was clicked while the new name was still being edited, and the added entry still has to
    // be among the names handed over.
    ASSERT_EQ(sheet.m_settings.ValueTables.GetSize(), 2);
    EXPECT_EQ(sheet.m_settings.ValueTables[0], "ARCHIVE");
}

// While another window of the program is modal (a dialog nothing ties to the sheet, a message
// box, one inside the other) the sheet is disabled and afterwards as it was before; a menu's
// loop leaves it alone; once the sheet is gone, modal loops no longer reach it.
TEST_F(ArchDbsOptionSheetTest, TheSheetIsDisabledWhileAnotherWindowIsModal)
{
    // One modal loop to be run: with the other window as its dialog, or without a window as a
    // message box or menu has it. The reason is what lets the sheet tell a menu from the rest.
    struct Loop
    {
        bool dialog; // else a message box
        UINT reason;
    };
    struct Case
    {
        const char* what;
        std::vector<Loop> loops; // each inside the one before
        bool disabledBefore;
        // The state expected at each look taken inside the loops, whatever their depth.
        bool enabledInside;
    };
    const Case cases[] = {
        {"another dialog", {{true, MSGF_DIALOGBOX}}, false, false},
        {"a message box", {{false, MSGF_MESSAGEBOX}}, false, false},
        {"a box over a dialog", {{true, MSGF_DIALOGBOX}, {false, MSGF_MESSAGEBOX}}, false, false},
        {"a menu", {{false, MSGF_MENU}}, false, true},
        {"a sheet that was disabled", {{true, MSGF_DIALOGBOX}}, true, false},
    };
    // A popup without an owner, so nothing connects it with the sheet. The sheet has to notice the
    // modal loop itself and cannot rely on being the owner.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    // Held by pointer so that the sheet can be destroyed before the test ends and one more modal
    // loop can run without it.
    auto sheet = std::make_unique<AnsweringSheet>(nullptr, settings, "");
    DialogSteps steps(sheet.get());
    steps.Add([&] {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            sheet->EnableWindow(c.disabledBefore ? FALSE : TRUE);
            std::vector<bool> enabledInside;
            // Runs the loop at the given depth and starts the next one from inside it. It is a
            // std::function because the lambda has to call itself.
            const std::function<void(std::size_t)> run = [&](std::size_t depth) {
                const Loop& loop = c.loops[depth];
                RunModalMessageLoop(loop.dialog ? other.m_hWnd : nullptr, nullptr, loop.reason,
                                    MLF_NOKICKIDLE, [&] {
                                        enabledInside.push_back(sheet->IsWindowEnabled() != FALSE);
                                        if (depth + 1 < c.loops.size())
                                        {
                                            run(depth + 1);
                                            // The inner loop has ended here but the outer one is
                                            // still running, so the sheet must not be enabled yet.
                                            // An implementation that simply enabled the sheet
                                            // after each loop would be caught at this point.
                                            enabledInside.push_back(sheet->IsWindowEnabled() != FALSE);
                                        }
                                        return FALSE;
                                    });
            };
            run(0);
            // Compares all looks at once: a vector of the same length filled with the one expected
            // state.
            EXPECT_EQ(enabledInside, std::vector<bool>(enabledInside.size(), c.enabledInside));
            // Each loop is looked at once, and each loop with another inside it a second time
            // after that one ends. One loop gives 1 entry; two give 3: outer, inner, outer again.
            // The count also shows that the loops really ran, since two empty lists would compare
            // equal above.
            EXPECT_EQ(enabledInside.size(), 2 * c.loops.size() - 1);
            // The sheet returns to the state it had before, which is not always enabled: in the
            // last case it was disabled and has to stay so.
            EXPECT_EQ(sheet->IsWindowEnabled() != FALSE, !c.disabledBefore);
        }
        // The last case leaves the sheet disabled, so it is enabled again before it is ended by
        // its button.
        sheet->EnableWindow(TRUE);
        Click(*sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet->DoModal(), IDCANCEL);
    sheet.reset();
    // With the sheet destroyed, this loop would reach a dead object if the sheet were still
    // registered for modal loops.
    RunModalMessageLoop(other.m_hWnd, nullptr, MSGF_DIALOGBOX, MLF_NOKICKIDLE, [] { return FALSE; });
    other.DestroyWindow();
}

// The limits tested are 1 to 500 values per transaction, at least 1 asynchronous value, and 30 to
// 3600 for the retry interval.
TEST_F(ArchDbsOptionSheetTest, NumbersAreBroughtIntoRangeAndLettersChangeNothing)
{
    struct Entry
    {
        int id;
        const char* typed;
        int stored;
        const char* shown;
    };
    // The entries run in order on one sheet, and the order matters. 501 is brought down to 500,
    // and then "abc" and "-5" leave that 500 alone: a minus sign is treated like letters here and
    // does not lead to the lower limit 1. In the same way the empty text and the number too large
    // for 32 bits are expected to leave 3600, which the entry with 5000 had set.
    const Entry entries[] = {
        {IDC_ADB_PER_TRANSACTION, "0", 1, "1"},       {IDC_ADB_PER_TRANSACTION, "501", 500, "500"},
        {IDC_ADB_PER_TRANSACTION, "abc", 500, "500"}, {IDC_ADB_PER_TRANSACTION, "-5", 500, "500"},
        {IDC_ADB_ASYNC_PER_TRANSACTION, "0", 1, "1"}, {IDC_ADB_RETRY, "10", 30, "30"},
        {IDC_ADB_RETRY, "5000", 3600, "3600"},        {IDC_ADB_RETRY, "", 3600, "3600"},
        {IDC_ADB_RETRY, "99999999999", 3600, "3600"},
    };
    AnsweringSheet sheet(nullptr, settings, "");
    DialogSteps steps(&sheet);
    steps.Add([&] {
        sheet.SetActivePage(3);
        CWnd& page = sheet.m_setupPage;
        for (const Entry& entry : entries)
        {
            SCOPED_TRACE(entry.typed);
            TypeAndLeave(page, entry.id, entry.typed);
            const ArchiveSettings& copy = sheet.m_settings;
            // Finds the copy's field for the edit just left; an id that is neither of the first
            // two means the asynchronous count.
            const int stored = entry.id == IDC_ADB_PER_TRANSACTION ? copy.ValuesPerTransaction
                               : entry.id == IDC_ADB_RETRY         ? copy.RetryInterval
                                                                   : copy.AsyncValuesPerTransaction;
            EXPECT_EQ(stored, entry.stored);
            // The edit has to show the number that was stored, not what was typed, so the user
            // sees the correction.
            EXPECT_EQ(ItemText(page, entry.id), entry.shown);
        }
        sheet.SetActivePage(1);
        TypeAndLeave(sheet.m_tablesPage, IDC_ADB_COMPUTER_ID, "-4");
        // Unlike the "-5" above, which left 500 in place, the negative computer id has to end as
        // 0, both stored and shown.
        EXPECT_EQ(sheet.m_settings.ComputerId, 0);
        EXPECT_EQ(ItemText(sheet.m_tablesPage, IDC_ADB_COMPUTER_ID), "0");
        Click(sheet, IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(ArchDbsOptionSheetTest, ThePasswordStartsEmptyAndCountsOnlyWhenTyped)
{
    // The name of a data source that is not set up, so the connection test fails without needing a
    // database.
    settings.DataSourceName = "NoSuchArchiveSource";
    AnsweringSheet sheet(nullptr, settings, "");
    DialogSteps steps(&sheet);
    steps.Add([&] {
        CWnd& page = sheet.m_connectPage;
        EXPECT_EQ(ItemText(page, IDC_ADB_PASSWORD), "");
        // Leaving the empty edit is no typing.
        TypeAndLeave(page, IDC_ADB_PASSWORD, "");
        // Leaving the edit is not enough to set the flag, so a caller can tell an untouched
        // password from one that was entered.
        EXPECT_FALSE(sheet.m_bPasswordEntered);
        // The test without a typed password: it fails on the missing data source, says so.
        Click(page, IDC_ADB_TEST);
        ASSERT_EQ(sheet.messages.size(), 1u);
        // Only the first 46 characters, exactly the length of this sentence, are compared;
        // whatever follows it in the message is left open.
        EXPECT_EQ(sheet.messages[0].Left(46), "The connection to the archive database failed.");
        TypeAndLeave(page, IDC_ADB_PASSWORD, "s3cret");
        EXPECT_TRUE(sheet.m_bPasswordEntered);
        EXPECT_EQ(sheet.m_password, "s3cret");
        Picture(sheet, "archive-sheet-connection-odbc.png");
        Click(sheet, IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
}

// A new sheet is built for each store, so what is checked is the state in which the page opens,
// not the one after a click on a store button.
TEST_F(ArchDbsOptionSheetTest, TheConnectionPageShowsWhatTheStoreUses)
{
    struct Entry
    {
        // 0 is the store in files, 1 the data source, 2 the archive server.
        DWORD store;
        bool odbc;   // data source, user, password shown and enabled
        bool server; // server list, computer shown
        bool folder; // folder enabled
        const char* label;
    };
    const Entry entries[] = {{0, true, false, true, "Data source:"},
                             {1, true, false, false, "Data source:"},
                             {2, false, true, false, "Archive server:"}};
    for (const Entry& entry : entries)
    {
        SCOPED_TRACE(entry.store);
        settings.ArchiveStore = entry.store;
        AnsweringSheet sheet(nullptr, settings, "");
        DialogSteps steps(&sheet);
        steps.Add([&] {
            CWnd& page = sheet.m_connectPage;
            EXPECT_EQ(IsItemVisible(page, IDC_ADB_DATA_SOURCE), entry.odbc);
            // Shown and enabled are different things here: with store 0 the data source stays
            // visible but cannot be changed, so the second check asks for store 1 and not for the
            // entry's flag.
            EXPECT_EQ(IsItemEnabled(page, IDC_ADB_DATA_SOURCE), entry.store == 1);
            EXPECT_EQ(IsItemEnabled(page, IDC_ADB_TEST), entry.store == 1);
            EXPECT_EQ(IsItemVisible(page, IDC_ADB_SERVER), entry.server);
            EXPECT_EQ(IsItemVisible(page, IDC_ADB_COMPUTER), entry.server);
            EXPECT_EQ(IsItemEnabled(page, IDC_ADB_FOLDER), entry.folder);
            EXPECT_EQ(ItemText(page, IDC_ADB_LABEL_1), entry.label);
            Picture(sheet, "archive-sheet-connection-" + std::to_string(entry.store) + ".png");
            Click(sheet, IDCANCEL);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    }
}

// The external server's computer is picked from the network: the browse button opens the
// network tree down to the computers, and the one taken becomes the server's computer.
TEST_F(ArchDbsOptionSheetTest, TheBrowseButtonPicksTheServersComputerFromTheNetwork)
{
    // Puts one computer under the key from which the network tree is filled, so the tree has an
    // entry to pick whatever the real network holds.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Computers\\HISTORIAN", 0, nullptr, 0,
                             KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    settings.ArchiveStore = 2;
    AnsweringSheet sheet(nullptr, settings, "");
    DialogSteps steps(&sheet);
    steps.Add([&] {
        CWnd& page = sheet.m_connectPage;
        EXPECT_TRUE(IsItemEnabled(page, IDC_ADB_BROWSE));
        // Posted: the browse dialog's own loop runs the next step.
        ::PostMessage(::GetDlgItem(page.m_hWnd, IDC_ADB_BROWSE), BM_CLICK, 0, 0);
    });
    // Kept outside the steps because the browse dialog is gone by the time the title is compared.
    CString title;
    steps.Add([&] {
        // This step runs inside the browse dialog's loop, so that dialog is the active window. The
        // cast gives null for a window of another kind, and the assertion then stops the step
        // before the tree is used.
        auto* browse = dynamic_cast<CAllBrowseDlg*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
        ASSERT_NE(browse, nullptr);
        browse->GetWindowText(title);
        CTreeCtrl& tree = browse->m_tree;
        // The tree has two levels: the network under the root and the computers under the network.
        // The first child of each is taken.
        const HTREEITEM network = tree.GetChildItem(TVI_ROOT);
        ASSERT_NE(network, nullptr);
        const HTREEITEM computer = tree.GetChildItem(network);
        ASSERT_NE(computer, nullptr);
        tree.SelectItem(computer);
        Click(*browse, IDOK);
    });
    // Runs after the browse dialog has closed and the sheet's own loop has control again, so the
    // edit already holds the chosen name.
    steps.Add([&] {
        EXPECT_EQ(ItemText(sheet.m_connectPage, IDC_ADB_COMPUTER), "HISTORIAN");
        Click(sheet, IDOK);
    });
    ASSERT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(title, "Computer");
    EXPECT_EQ(sheet.m_serverComputer, "HISTORIAN");
}

// The listing takes its answers from a function, so every order of ODBC return codes can be played
// without a driver manager.
TEST(ArchiveDataSources, TheListingEndsAtTheFirstAnswerThatIsNoName)
{
    struct Entry
    {
        std::vector<short> answers;
        int names;
    };
    // SQL_SUCCESS_WITH_INFO counts as a name like SQL_SUCCESS. In the third entry one name is
    // taken, SQL_ERROR ends the listing, and the success behind it is not reached, hence 1.
    const Entry entries[] = {{{SQL_NO_DATA}, 0},
                             {{SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA}, 2},
                             {{SQL_SUCCESS, SQL_ERROR, SQL_SUCCESS}, 1},
                             {{SQL_INVALID_HANDLE}, 0}};
    for (const Entry& entry : entries)
    {
        std::size_t next = 0;
        CStringArray names;
        CollectDataSources(
            [&](CString& name) -> short {
                // A name is written whatever the answer is, so only the return code decides
                // whether it is listed.
                name.Format("DSN%d", static_cast<int>(next));
                // Once the answers are used up, each further call says there is no more data, so
                // the listing can end.
                return next < entry.answers.size() ? entry.answers[next++] : SQL_NO_DATA;
            },
            names);
        EXPECT_EQ(names.GetSize(), entry.names);
    }
    CStringArray real;
    // Here the real ODBC environment is asked. Only success is checked, since the number of
    // sources depends on the machine.
    EXPECT_TRUE(ListOdbcDataSources(real));
}

TEST(ArchiveServers, OnlyClassesWithASubkeyNamedExactlyMirtanAreOffered)
{
    // The process id keeps the keys of test runs going on at the same time apart.
    const std::string offered = "KorvoSheetTest.Offered." + std::to_string(::getpid());
    const std::string other = "KorvoSheetTest.LowerCase." + std::to_string(::getpid());
    // The two classes differ only in the case of the subkey's name. Registry lookups ignore case,
    // so simply opening the subkey would find both; the listing has to compare the name as it is
    // stored.
    for (const auto& [name, mark] : {std::pair{offered, "MIRTAN"}, std::pair{other, "mirtan"}})
    {
        HKEY key = nullptr;
        // Creating the subkey also creates the class key above it, so one call makes both.
        ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, (name + "\\" + mark).c_str(), 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        // The default value of the class key is the text offered to the user; 15 is its length in
        // characters.
        RegSetValue(HKEY_CLASSES_ROOT, name.c_str(), REG_SZ, "Plant historian", 15);
    }
    CStringArray ids, texts;
    FindArchiveServers(ids, texts);
    bool foundOffered = false, foundOther = false;
    // The machine may have other archive servers registered, so the test looks for its own two
    // names and does not compare the whole listing.
    for (int i = 0; i < ids.GetSize(); ++i)
    {
        if (ids[i] == offered.c_str())
        {
            foundOffered = true;
            EXPECT_EQ(texts[i], "Plant historian");
        }
        foundOther = foundOther || ids[i] == other.c_str();
    }
    EXPECT_TRUE(foundOffered);
    EXPECT_FALSE(foundOther);
    // Ids and texts belong together by index, so both arrays must have the same length.
    EXPECT_EQ(ids.GetSize(), texts.GetSize());
    for (const auto& [name, mark] : {std::pair{offered, "MIRTAN"}, std::pair{other, "mirtan"}})
    {
        // The subkey goes first because RegDeleteKey refuses a key that still has subkeys.
        RegDeleteKey(HKEY_CLASSES_ROOT, (name + "\\" + mark).c_str());
        RegDeleteKey(HKEY_CLASSES_ROOT, name.c_str());
    }
}
