// The scheduling dialog over the program's real schedules and real variables, its schedule file
// written through its owner into the test's folder: automatic apply and Apply/Discard, Cancel's
// question, the rights rules of run mode (hardness, mixed delete, a refused apply), moves within
// and of sets, the filter, a begin offset that splits a set, the new-item row, Enter and F5,
// import, and a picture of the dialog.
#include "korvo/events/PMakerCalendarDlg.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/util/LocaleFormats.h"

#include "lang/Resource.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/StdioFile.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ScheduleFixtures.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using korvo::test::MakeItem;

namespace
{
// Stores the program's schedules as the project's schedule file does, into the test's folder.
class FileOwner : public CPMakerCalendarDlg::Owner
{
public:
    BOOL SaveScheduleFile() override
    {
        ++saves;
        CFile file;
        if (!file.Open(SystemPath(path), CFile::modeCreate | CFile::modeWrite))
            return FALSE;
        CArchive ar(&file, CArchive::store);
        WriteScheduleFileHeader(ar);
        SerializePMCalendars(ar, CPMCalendarItemSetArray::kAllHardness);
        ar.Close();
        file.Close();
        return TRUE;
    }
    CString GetProjectFolder() override { return SystemPath(folder); }

    // The items the file holds, as text lines (empty when there is no file).
    CString FileItems() const
    {
        CPMCalendarItemSetArray read;
        CFile file;
        if (!file.Open(SystemPath(path), CFile::modeRead))
            return CString();
        CArchive ar(&file, CArchive::load);
        ReadScheduleFileHeader(ar, "test.KTD");
        read.SerializeItems(ar, CPMCalendarItemSetArray::kAllHardness);
        CString text;
        read.AppendText(text);
        return text;
    }

    std::string folder;
    std::string path;
    int saves = 0;
};

class PMakerCalendarDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        BuildLocaleFormats();
        CMainFrameState& state = GetMainFrameState();
        state.m_runFlag = 0;
        state.m_accessLevel = 1;
        for (const char* name : {"FLOW", "PUMP", "TANK"})
        {
            CPMaker* variable = m_variables.Add(name);
            m_byName.Add(variable);
            m_byComment.Add(variable);
        }
        m_byName.Sort();
        m_byComment.Sort(ComparePMakerCommentAndName);

        // FLOW alone; TANK a set of two sharing a window; PUMP alone and fixed.
        CPMCalendarItemSetArray& schedules = GetPMCalendars();
        schedules.AddItem(MakeItem(schedules.Names(), {.variable = "FLOW", .values = "12.5"}));
        m_tankFirst = schedules.AddItem(
            MakeItem(schedules.Names(),
                     {.variable = "TANK", .begin = "6:00:00", .period = "0:10:00", .values = "1/2"}));
        schedules.AddItem(MakeItem(schedules.Names(), {.variable = "TANK",
                                                       .type = CPMCalendarItem::kOnce,
                                                       .begin = "6:00:00",
                                                       .period = "0:30:00",
                                                       .values = "7"}));
        schedules.AddItem(
            MakeItem(schedules.Names(),
                     {.variable = "PUMP", .values = "1", .hardness = CPMCalendarItem::kHardnessNone}));
        schedules.BindVariables(FALSE, FALSE, nullptr);
        ASSERT_EQ(schedules.GetNode(1)->GetNodeKind(), 1);

        m_owner.folder = korvo::test::NewTestFolder();
        m_owner.path = m_owner.folder + "/test.KTD";
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            m_boxes.push_back(request.text.GetString());
            return m_answer;
        });
        m_previousSound = korvo::ui::SetSoundHook(
            [this](const korvo::ui::SoundRequest& request) { m_beeps += request.beep ? 1 : 0; });
        m_dialog = std::make_unique<CPMakerCalendarDlg>(&m_byName, &m_byComment, nullptr, &m_owner);
        ASSERT_TRUE(m_dialog->m_bCreated);
        EXPECT_FALSE(m_dialog->IsWindowVisible());
        EXPECT_FALSE(m_dialog->IsWindowEnabled());
        m_dialog->ShowDialog();
        m_before = Rows();
    }
    void TearDown() override
    {
        m_dialog.reset();
        SetMessageBoxHook({});
        korvo::ui::SetSoundHook(m_previousSound);
        GetMainFrameState().m_runFlag = 0;
        GetMainFrameState().m_accessLevel = 1;
    }

    void Click(UINT id) { m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    void AutoApply(bool on)
    {
        m_dialog->CheckDlgButton(IDC_SCHEDULE_AUTO_APPLY, on ? BST_CHECKED : BST_UNCHECKED);
    }
    void ChooseVariable(const char* name)
    {
        m_dialog->m_variables.SelectByName(name, TRUE);
        m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_VARIABLES, 1), 0);
    }
    void Select(std::initializer_list<int> rows)
    {
        m_dialog->m_items.DeselectAll();
        for (int row : rows)
            m_dialog->m_items.SetItemSelected(row, TRUE);
    }
    // Each row as "name value type hardness".
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        CPMCalendarListCtrl& list = m_dialog->m_items;
        for (int row = 0; row < list.CListCtrl::GetItemCount(); ++row)
            rows.push_back(std::string(list.GetItemText(row, 0).GetString()) + " " +
                           list.GetItemText(row, 11).GetString() + " " +
                           list.GetItemText(row, 6).GetString() + " " + list.GetItemText(row, 7).GetString());
        return rows;
    }
    bool Enabled(UINT id) { return m_dialog->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    static CString ProgramItems()
    {
        CString text;
        GetPMCalendars().AppendText(text);
        return text;
    }
    void EnterRunMode()
    {
        CMainFrameState& state = GetMainFrameState();
        state.GetLevelRecord(5)->rights[CMainFrameState::kRightScheduleVariables] = 1;
        state.m_accessLevel = 5;
        state.m_runFlag = 1;
    }

    korvo::test::ScheduleVariables m_variables;
    CPSortObArray m_byName;
    CPSortObArray m_byComment;
    CPMCalendarItem* m_tankFirst = nullptr;
    FileOwner m_owner;
    std::vector<std::string> m_boxes;
    int m_answer = IDYES;
    int m_beeps = 0;
    korvo::ui::SoundHook m_previousSound;
    std::unique_ptr<CPMakerCalendarDlg> m_dialog;
    std::vector<std::string> m_before;
};

TEST_F(PMakerCalendarDlgTest, ItOpensWithTheProgramsSchedulesAndAutomaticApply)
{
    EXPECT_TRUE(m_dialog->IsWindowVisible());
    EXPECT_TRUE(m_dialog->m_bShown);
    EXPECT_EQ(m_before, (std::vector<std::string>{"FLOW 12.5 Periodic Free", "TANK 1/2 Periodic Free",
                                                  "TANK 7 Once Free", "PUMP 1 Periodic Fixed"}));
    EXPECT_EQ(m_dialog->IsDlgButtonChecked(IDC_SCHEDULE_AUTO_APPLY), BST_CHECKED);
    EXPECT_FALSE(Enabled(IDC_SCHEDULE_APPLY));
    EXPECT_FALSE(Enabled(IDC_SCHEDULE_DISCARD));
    EXPECT_FALSE(m_dialog->GetDlgItem(IDC_SCHEDULE_UNUSED)->IsWindowVisible());
    EXPECT_FALSE(IsPMCalendarPending());
    // The change button's nine choices, the clock showing the time of day.
    EXPECT_EQ(m_dialog->m_change.GetItemCount(), CPMakerCalendarDlg::kChangeChoiceCount);
    EXPECT_GT(m_dialog->m_clock.GetLastShown(), 0);
    ASSERT_NE(m_dialog->m_clock.m_hWnd, nullptr);
    CString shown;
    m_dialog->GetDlgItemText(IDC_SCHEDULE_CLOCK, shown);
    EXPECT_FALSE(shown.IsEmpty());
    // The new-item row holds one row of the defaults.
    ASSERT_EQ(m_dialog->m_editRow.CListCtrl::GetItemCount(), 1);
    EXPECT_EQ(m_dialog->m_editRow.GetItemText(0, 11), "0");
    EXPECT_EQ(m_dialog->m_editRow.GetItemText(0, 0), "");

    // OK hides and disables it; it is never destroyed.
    Click(IDOK);
    EXPECT_FALSE(m_dialog->IsWindowVisible());
    EXPECT_FALSE(m_dialog->IsWindowEnabled());
    EXPECT_TRUE(::IsWindow(m_dialog->m_hWnd));
    m_dialog->ShowDialog();
    EXPECT_TRUE(m_dialog->IsWindowVisible());
}

TEST_F(PMakerCalendarDlgTest, WithoutAutomaticApplyEditsWaitForApplyAndDiscardRestores)
{
    m_owner.SaveScheduleFile();
    const CString stored = m_owner.FileItems();
    m_owner.saves = 0;
    AutoApply(false);
    ChooseVariable("FLOW");
    Click(IDC_SCHEDULE_NEW);
    EXPECT_EQ(Rows().size(), 5u);
    EXPECT_EQ(Rows().back(), "FLOW 0 Periodic Free");
    EXPECT_TRUE(Enabled(IDC_SCHEDULE_APPLY));
    EXPECT_TRUE(Enabled(IDC_SCHEDULE_DISCARD));
    EXPECT_TRUE(IsPMCalendarPending());
    // Neither the program's schedules nor the file have it.
    EXPECT_EQ(GetPMCalendars().GetNode(0)->GetNodeKind(), 0);
    EXPECT_EQ(m_owner.saves, 0);
    EXPECT_EQ(m_owner.FileItems(), stored);

    Click(IDC_SCHEDULE_DISCARD);
    EXPECT_EQ(Rows(), m_before);
    EXPECT_FALSE(Enabled(IDC_SCHEDULE_APPLY));
    EXPECT_FALSE(IsPMCalendarPending());

    Click(IDC_SCHEDULE_NEW);
    Click(IDC_SCHEDULE_APPLY);
    EXPECT_FALSE(IsPMCalendarPending());
    EXPECT_EQ(m_owner.saves, 1);
    EXPECT_EQ(m_owner.FileItems(), ProgramItems());
    EXPECT_NE(m_owner.FileItems(), stored);
    // FLOW's two items share the empty window: a set.
    EXPECT_EQ(GetPMCalendars().GetNode(0)->GetNodeKind(), 1);
}

TEST_F(PMakerCalendarDlgTest, AutomaticApplyTakesEveryEditAtOnceIntoTheProgramAndTheFile)
{
    ChooseVariable("FLOW");
    Click(IDC_SCHEDULE_NEW);
    EXPECT_FALSE(IsPMCalendarPending());
    EXPECT_FALSE(Enabled(IDC_SCHEDULE_APPLY));
    EXPECT_EQ(m_owner.saves, 1);
    EXPECT_EQ(m_owner.FileItems(), ProgramItems());
    // An in-place edit of a cell is one more edit.
    EXPECT_TRUE(m_dialog->m_items.SetCellText(0, 11, "99", 0));
    EXPECT_EQ(m_owner.saves, 2);
    EXPECT_NE(ProgramItems().Find("99"), -1);
    // An edit of the new-item row changes only that row.
    EXPECT_TRUE(m_dialog->m_editRow.SetCellText(0, 11, "5", 0));
    EXPECT_EQ(m_owner.saves, 2);
    EXPECT_EQ(m_dialog->GetEditRowItem().GetValuesText(), "5");
}

TEST_F(PMakerCalendarDlgTest, CancelAsksAboutPendingEdits)
{
    AutoApply(false);
    ChooseVariable("PUMP");
    Click(IDC_SCHEDULE_NEW);
    const CString program = ProgramItems();
    // Cancel: the dialog stays open with the edits pending.
    m_answer = IDCANCEL;
    Click(IDCANCEL);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "The schedules were changed. Do you want to apply the changes?");
    EXPECT_TRUE(m_dialog->IsWindowVisible());
    EXPECT_TRUE(IsPMCalendarPending());
    EXPECT_EQ(Rows().size(), 5u);
    EXPECT_EQ(ProgramItems(), program);
    // No: the working copy is the program's again, and the dialog hides.
    m_answer = IDNO;
    Click(IDCANCEL);
    EXPECT_FALSE(m_dialog->IsWindowVisible());
    EXPECT_FALSE(IsPMCalendarPending());
    EXPECT_EQ(Rows(), m_before);
    // Yes applies and stores.
    m_dialog->ShowDialog();
    Click(IDC_SCHEDULE_NEW);
    m_answer = IDYES;
    Click(IDCANCEL);
    EXPECT_FALSE(m_dialog->IsWindowVisible());
    EXPECT_EQ(m_owner.FileItems(), ProgramItems());
    EXPECT_NE(ProgramItems(), program);
    // Nothing pending: no question.
    m_boxes.clear();
    m_dialog->ShowDialog();
    Click(IDCANCEL);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PMakerCalendarDlgTest, RunModeRulesOfChangeDeleteAndEnable)
{
    EnterRunMode();
    // Hardness cannot change in run mode: nothing changes.
    Select({1});
    m_dialog->m_change.SetSelection(CPMakerCalendarDlg::kChangeHardness, FALSE);
    Click(IDC_SCHEDULE_CHANGE);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "This cannot be changed in run mode.");
    EXPECT_EQ(Rows(), m_before);

    // Disable on a fixed item alone is refused whole.
    m_boxes.clear();
    Select({3});
    Click(IDC_SCHEDULE_DISABLE);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Insufficient rights to schedule these variables."});
    EXPECT_EQ(m_dialog->m_items.GetItemText(3, 5), "Yes");

    // Delete on a free and a fixed item: one question, the free one goes, the other is named.
    m_boxes.clear();
    Select({2, 3});
    Click(IDC_SCHEDULE_DELETE);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0], "Do you really want to delete the selected schedule items?");
    EXPECT_EQ(m_boxes[1], "Insufficient rights to schedule some of the variables.");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"FLOW 12.5 Periodic Free", "TANK 1/2 Periodic Free",
                                                "PUMP 1 Periodic Fixed"}));
    // Applied at once: the program's TANK is a lone item now.
    EXPECT_EQ(GetPMCalendars().GetNode(1)->GetNodeKind(), 0);

    // Import and the moves are off while the run runs (the run start tells the dialog).
    m_dialog->EnableRunLockedControls(FALSE);
    EXPECT_FALSE(Enabled(IDC_SCHEDULE_IMPORT));
    EXPECT_FALSE(Enabled(IDC_SCHEDULE_MOVE_UP));
    EXPECT_TRUE(Enabled(IDC_SCHEDULE_EXPORT));
}

TEST_F(PMakerCalendarDlgTest, ARefusedApplyChangesNothingAndKeepsTheEditsPending)
{
    AutoApply(false);
    // A pending change of the fixed item's hardness, then run mode at a level that may
    // schedule: the apply is refused as a whole.
    auto* pump = reinterpret_cast<CPMCalendarItem*>(m_dialog->m_items.GetItemObject(3));
    pump->m_nHardness = CPMCalendarItem::kHardnessAll;
    m_dialog->NoteChange();
    EnterRunMode();
    const CString program = ProgramItems();
    Click(IDC_SCHEDULE_APPLY);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "Insufficient rights to schedule these variables; nothing was applied:\nPUMP");
    EXPECT_EQ(ProgramItems(), program);
    EXPECT_EQ(m_owner.saves, 0);
    EXPECT_TRUE(IsPMCalendarPending());
    EXPECT_TRUE(Enabled(IDC_SCHEDULE_APPLY));
    EXPECT_TRUE(Enabled(IDC_SCHEDULE_DISCARD));
    // OK does not hide the dialog over a refused apply.
    Click(IDOK);
    EXPECT_TRUE(m_dialog->IsWindowVisible());
}

TEST_F(PMakerCalendarDlgTest, MovesBeepAtTheEdgesAndMoveAWholeSetFromItsEdge)
{
    Select({0});
    Click(IDC_SCHEDULE_MOVE_UP);
    EXPECT_EQ(m_beeps, 1);
    Select({3});
    Click(IDC_SCHEDULE_MOVE_DOWN);
    EXPECT_EQ(m_beeps, 2);
    Select({});
    Click(IDC_SCHEDULE_MOVE_UP);
    EXPECT_EQ(m_beeps, 3);
    EXPECT_EQ(Rows(), m_before);
    EXPECT_EQ(m_owner.saves, 0);

    // The set's first item moves up: the whole set goes before FLOW, and its item stays
    // selected.
    Select({1});
    Click(IDC_SCHEDULE_MOVE_UP);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"TANK 1/2 Periodic Free", "TANK 7 Once Free",
                                                "FLOW 12.5 Periodic Free", "PUMP 1 Periodic Fixed"}));
    EXPECT_EQ(m_dialog->m_items.GetSingleSelectedItem(), 0);
    EXPECT_EQ(m_owner.saves, 1);
    // Within the set the second item moves up.
    Select({1});
    Click(IDC_SCHEDULE_MOVE_UP);
    EXPECT_EQ(Rows()[0], "TANK 7 Once Free");
}

TEST_F(PMakerCalendarDlgTest, TheFilterShowsTheCurrentVariablesItemsAndNothingWithoutOne)
{
    m_dialog->m_variables.m_list.DeselectAll();
    m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_VARIABLES, 1), 0);
    ASSERT_EQ(m_dialog->GetCurrentVariable(), nullptr);
    m_dialog->CheckDlgButton(IDC_SCHEDULE_FILTER, BST_CHECKED);
    Click(IDC_SCHEDULE_FILTER);
    EXPECT_TRUE(Rows().empty());
    ChooseVariable("TANK");
    EXPECT_EQ(Rows().size(), 2u);
    m_dialog->CheckDlgButton(IDC_SCHEDULE_FILTER, BST_UNCHECKED);
    Click(IDC_SCHEDULE_FILTER);
    EXPECT_EQ(Rows(), m_before);
}

TEST_F(PMakerCalendarDlgTest, ChangeCopiesOneAttributeAndABeginOffsetSplitsASet)
{
    CPMCalendarItem& row = m_dialog->GetEditRowItem();
    korvo::test::ParseRule(row.m_window.m_begin, "7:00:00");
    Select({1});
    m_dialog->m_change.SetSelection(CPMakerCalendarDlg::kChangeBeginOffset, FALSE);
    Click(IDC_SCHEDULE_CHANGE);
    EXPECT_TRUE(m_boxes.empty());
    // The two items no longer share a window: TANK's node is a list of two lone items.
    const CPMCalendarBase* tank = GetPMCalendars().GetNode(1);
    EXPECT_EQ(tank->GetNodeKind(), 2);
    EXPECT_EQ(m_dialog->m_items.GetItemText(1, 2), "7:00:00");
    EXPECT_EQ(m_dialog->m_items.GetItemText(2, 2), "6:00:00");

    // The type of several items: a once item keeps only its first value.
    row.m_nType = CPMCalendarItem::kOnce;
    Select({1, 3});
    m_dialog->m_change.SetSelection(CPMakerCalendarDlg::kChangeType, FALSE);
    Click(IDC_SCHEDULE_CHANGE);
    EXPECT_EQ(Rows()[1], "TANK 1 Once Free");
    EXPECT_EQ(Rows()[3], "PUMP 1 Once Fixed");

    // Nothing selected.
    m_boxes.clear();
    Select({});
    Click(IDC_SCHEDULE_CHANGE);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"No schedule item is selected."});
}

TEST_F(PMakerCalendarDlgTest, NewNeedsAVariableAndTakeOverFillsTheNewItemRow)
{
    m_dialog->m_variables.m_list.DeselectAll();
    m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_VARIABLES, 1), 0);
    Click(IDC_SCHEDULE_NEW);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"No variable is selected."});
    EXPECT_EQ(Rows(), m_before);

    // Take over the set's periodic item, then make it new for PUMP: the same settings.
    Select({1});
    Click(IDC_SCHEDULE_TAKE_OVER);
    EXPECT_EQ(m_dialog->m_editRow.GetItemText(0, 11), "1/2");
    EXPECT_EQ(m_dialog->GetEditRowItem().m_pName, nullptr);
    ChooseVariable("PUMP");
    Click(IDC_SCHEDULE_NEW);
    EXPECT_EQ(Rows().back(), "PUMP 1/2 Periodic Free");
    EXPECT_EQ(m_dialog->m_items.GetSingleSelectedItem(), 4);

    // Copy to variable: the selected rows again, for FLOW; the new rows are the selection.
    Select({1, 2});
    ChooseVariable("FLOW");
    Click(IDC_SCHEDULE_COPY_TO_VARIABLE);
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[5], "FLOW 1/2 Periodic Free");
    EXPECT_EQ(rows[6], "FLOW 7 Once Free");
    EXPECT_FALSE(m_dialog->m_items.IsItemSelected(1));
    EXPECT_TRUE(m_dialog->m_items.IsItemSelected(5));
    EXPECT_TRUE(m_dialog->m_items.IsItemSelected(6));
    EXPECT_EQ(m_owner.FileItems(), ProgramItems());
}

TEST_F(PMakerCalendarDlgTest, EnterNeverClosesAndF5Refills)
{
    MSG enter{};
    enter.hwnd = m_dialog->m_items.m_hWnd;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    m_dialog->m_items.SetFocus();
    EXPECT_TRUE(m_dialog->PreTranslateMessage(&enter));
    EXPECT_TRUE(m_dialog->IsWindowVisible());

    // A row the list lost comes back with F5.
    m_dialog->m_items.DeleteItem(0);
    MSG f5 = enter;
    f5.wParam = VK_F5;
    m_dialog->PreTranslateMessage(&f5);
    EXPECT_EQ(Rows(), m_before);
}

TEST_F(PMakerCalendarDlgTest, AnImportedFileIsAnEdit)
{
    const std::string path = m_owner.folder + "/import.txt";
    korvo::test::WriteText(path, "TXT-KTD002\n +;PUMP;;;;Periodic;Free;-;1:00:00;;3/4\n");
    CStdioFile file(SystemPath(path), CFile::modeRead);
    const PMCalendarTextReadResult result = m_dialog->ReadTextFile(file);
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(m_owner.saves, 1);
    EXPECT_NE(ProgramItems().Find("3/4"), -1);
    m_dialog->RefreshItemList();
    EXPECT_EQ(Rows().size(), 5u);
}

// A store of the schedule file takes the program's schedules into the dialog only while
// nothing is pending there; a load always.
TEST_F(PMakerCalendarDlgTest, AStoreTakesTheProgramsSchedulesOnlyWithNothingPending)
{
    CPMCalendarItemSetArray& schedules = GetPMCalendars();
    schedules.AddItem(MakeItem(schedules.Names(), {.variable = "GONE", .values = "3"}));
    NotePMCalendarsStoredOrLoaded(FALSE);
    EXPECT_EQ(Rows().size(), 5u);
    EXPECT_EQ(Rows().back(), "GONE 3 Periodic Free");

    AutoApply(false);
    ChooseVariable("FLOW");
    Click(IDC_SCHEDULE_NEW);
    schedules.AddItem(MakeItem(schedules.Names(), {.variable = "LATER", .values = "4"}));
    NotePMCalendarsStoredOrLoaded(FALSE);
    EXPECT_EQ(Rows().size(), 6u); // the pending new item stays, the program's new one waits
    EXPECT_TRUE(IsPMCalendarPending());
    NotePMCalendarsStoredOrLoaded(TRUE);
    EXPECT_EQ(Rows().size(), 6u);
    EXPECT_EQ(Rows().back(), "LATER 4 Periodic Free");
    EXPECT_FALSE(IsPMCalendarPending());
    EXPECT_FALSE(Enabled(IDC_SCHEDULE_APPLY));
}

// Export through the file dialog writes the program's schedules as text in the project's
// folder; import of that file through the open dialog adds them to the working copy; a file
// that cannot be made is a message.
TEST_F(PMakerCalendarDlgTest, ExportAndImportThroughTheFileDialogs)
{
    std::vector<FileDialogRequest> asked;
    std::string answer = m_owner.folder + "/schedules.txt";
    SetFileDialogHook([&](FileDialogRequest& request) {
        asked.push_back(request);
        request.chosen = {answer};
        return TRUE;
    });
    Click(IDC_SCHEDULE_EXPORT);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].open);
    EXPECT_EQ(asked[0].title, "Export schedules");
    EXPECT_EQ(asked[0].initialName, "schedules.txt");
    EXPECT_EQ(asked[0].initialFolder, m_owner.folder);
    EXPECT_NE(asked[0].flags & OFN_OVERWRITEPROMPT, 0u);
    const std::string text = korvo::test::ReadText(answer);
    EXPECT_EQ(text.rfind("TXT-KTD002\n", 0), 0u) << text;
    EXPECT_NE(text.find("TANK"), std::string::npos);

    Click(IDC_SCHEDULE_IMPORT);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].open);
    EXPECT_EQ(asked[1].title, "Import schedules");
    EXPECT_EQ(Rows().size(), 8u); // every item twice
    EXPECT_EQ(m_owner.saves, 1);

    // A folder by the name chosen: no file can be made.
    answer = m_owner.folder + "/taken.txt";
    std::filesystem::create_directories(answer);
    Click(IDC_SCHEDULE_EXPORT);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("cannot be opened"), std::string::npos) << m_boxes[0];
    SetFileDialogHook({});
}

class RunCycleCounter : public CWnd
{
public:
    int cycles = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) != ID_RUN_CYCLE)
            return CWnd::OnCommand(wParam, lParam);
        ++cycles;
        return TRUE;
    }
};

// A menu or box of the dialog that waits keeps the run cycle turning, in run mode only.
TEST_F(PMakerCalendarDlgTest, AWaitingBoxKeepsTheRunCycleTurningInRunModeOnly)
{
    RunCycleCounter main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    m_dialog->m_pMainWindow = &main;
    for (const bool running : {false, true})
    {
        GetMainFrameState().m_runFlag = running ? 1 : 0;
        const int before = main.cycles;
        m_dialog->SendMessage(WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
        AfxPumpWaitingMessages();
        EXPECT_EQ(main.cycles, before + (running ? 1 : 0)) << running;
    }
    GetMainFrameState().m_runFlag = 0;
    m_dialog->m_pMainWindow = nullptr;
    main.DestroyWindow();
}

TEST_F(PMakerCalendarDlgTest, Picture)
{
    ChooseVariable("TANK");
    Select({1});
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_dialog->m_hWnd, "schedule-calendar.png");
}
} // namespace
