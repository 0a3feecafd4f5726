// The scheduling dialog on the real main window over the demo project: command 2429 makes it
// once and shows it with the project's schedules, refreshing the variable indexes outside run
// mode only; the stations sheet's OK leaves the selected variable selected (the new one of its
// name); the program does not close while the schedule test is open; closing the project
// destroys the dialog and empties the schedules.
#include "korvo/events/PMakerCalendarDlg.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/ui/StandardIds.h"

#include <gtest/gtest.h>

namespace
{
class MainFrameSchedulesTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { OpenDemo(1100, 760); }

    CPMakerCalendarDlg* OpenDialog()
    {
        m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdScheduleDialog, 0);
        AfxPumpWaitingMessages();
        return m_frame->GetScheduleDialog();
    }
};

TEST_F(MainFrameSchedulesTest, TheCommandMakesTheDialogOnceAndShowsTheProjectsSchedules)
{
    EXPECT_EQ(m_frame->GetScheduleDialog(), nullptr);
    // Outside run mode the indexes are sorted again first.
    m_frame->m_configChanged[4] = TRUE;
    CPMakerCalendarDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetPMCalendarDialog(), dialog);
    EXPECT_FALSE(m_frame->m_configChanged[4]);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_TRUE(dialog->IsWindowEnabled());
    EXPECT_TRUE(dialog->m_bShown);
    std::vector<CPMCalendarItem*> items;
    GetPMCalendars().CollectByHardness(items, CPMCalendarItemSetArray::kAllHardness);
    ASSERT_EQ(dialog->m_items.CListCtrl::GetItemCount(), static_cast<int>(items.size()));
    EXPECT_EQ(dialog->m_items.GetItemText(0, 0), "SP_INFLOW");
    EXPECT_GT(dialog->m_variables.m_list.GetItemCount(), 10);

    // OK hides it; the command shows the same dialog again.
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_FALSE(dialog->m_bShown);
    m_frame->m_runFlag = 1;
    m_frame->m_configChanged[4] = TRUE;
    EXPECT_EQ(OpenDialog(), dialog);
    EXPECT_TRUE(m_frame->m_configChanged[4]);
    m_frame->m_runFlag = 0;
    m_frame->m_configChanged[4] = FALSE;
    EXPECT_TRUE(dialog->IsWindowVisible());
}

TEST_F(MainFrameSchedulesTest, TheStationsSheetKeepsTheSelectedVariable)
{
    CPMakerCalendarDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_GE(dialog->m_variables.m_list.SelectByName("SP_INFLOW"), 0);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_VARIABLES, 1), 0);
    CPMaker* before = dialog->GetCurrentVariable();
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(CString(before->GetNameText()), "SP_INFLOW");
    // The schedules' entry is bound in the working copy (a new item binds it).
    CPMName* entry = dialog->GetWorkingCopy().Names().Find("SP_INFLOW");
    ASSERT_NE(entry, nullptr);
    entry->Bind(before);

    korvo::test::ModalSteps steps;
    steps.Add([] {
        if (HWND sheet = ::GetActiveWindow())
            ::SendMessage(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    m_frame->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
    AfxPumpWaitingMessages();
    ASSERT_TRUE(steps.Done());

    // The sheet installed new variables: the dialog selects the one of the same name, and the
    // schedules' entry points to it (the old one is gone).
    CPMaker* after = dialog->GetCurrentVariable();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(CString(after->GetNameText()), "SP_INFLOW");
    EXPECT_EQ(after, m_document->FindPMakerByName("SP_INFLOW"));
    EXPECT_EQ(entry->m_pVariable, after);
    EXPECT_FALSE(dialog->m_variables.m_list.m_bKeepName);
    m_document->SetModifiedFlag(FALSE);
}

// Without the dialog too: an entry a run left bound takes the new variable of its name.
TEST_F(MainFrameSchedulesTest, TheStationsSheetRebindsTheSchedulesWithoutTheDialog)
{
    CPMName* entry = GetPMCalendars().Names().Find("SP_INFLOW");
    ASSERT_NE(entry, nullptr);
    entry->Bind(m_document->FindPMakerByName("SP_INFLOW"));
    CPMName* unbound = GetPMCalendars().Names().Find("VALVE");
    ASSERT_NE(unbound, nullptr);
    unbound->m_pVariable = nullptr;
    korvo::test::ModalSteps steps;
    steps.Add([] {
        if (HWND sheet = ::GetActiveWindow())
            ::SendMessage(sheet, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    m_frame->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
    AfxPumpWaitingMessages();
    ASSERT_TRUE(steps.Done());
    EXPECT_EQ(m_frame->GetScheduleDialog(), nullptr);
    EXPECT_EQ(entry->m_pVariable, m_document->FindPMakerByName("SP_INFLOW"));
    EXPECT_EQ(unbound->m_pVariable, nullptr);
    m_document->SetModifiedFlag(FALSE);
}

TEST_F(MainFrameSchedulesTest, TheProgramDoesNotCloseWhileTheTestIsOpen)
{
    CPMakerCalendarDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->m_testDialog.Create(IDD_SCHEDULE_TEST, dialog));
    EXPECT_FALSE(m_frame->MayCloseProgram());
    m_frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    AfxPumpWaitingMessages();
    ASSERT_TRUE(::IsWindow(m_frame->m_hWnd));
    dialog->m_testDialog.DestroyWindow();
    EXPECT_TRUE(m_frame->MayCloseProgram());
}

// The demo's schedules in run mode: the set point's quarter-hour item, a disabled once item
// of the set point (the two a set) and a disabled item of the valve that the operator may
// change whole. Run mode locks import and the moves; enabling the valve's item is applied and
// stored in the project's schedule file at once; its hardness cannot change.
TEST_F(MainFrameSchedulesTest, TheDemosSchedulesInRunMode)
{
    m_stopRunBeforeClose = true;
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    CPMakerCalendarDlg* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    CPMCalendarListCtrl& list = dialog->m_items;
    ASSERT_EQ(list.CListCtrl::GetItemCount(), 3);
    const struct
    {
        const char* name;
        const char* enable;
        const char* type;
        const char* hardness;
        const char* value;
    } rows[] = {{"SP_INFLOW", "Yes", "Periodic", "Values", "36/20"},
                {"SP_INFLOW", "No", "Once", "Values", "25"},
                {"VALVE", "No", "Periodic", "Free", "1"}};
    for (int row = 0; row < 3; ++row)
    {
        SCOPED_TRACE(row);
        EXPECT_EQ(list.GetItemText(row, 0), rows[row].name);
        EXPECT_EQ(list.GetItemText(row, 5), rows[row].enable);
        EXPECT_EQ(list.GetItemText(row, 6), rows[row].type);
        EXPECT_EQ(list.GetItemText(row, 7), rows[row].hardness);
        EXPECT_EQ(list.GetItemText(row, 11), rows[row].value);
    }
    EXPECT_EQ(GetPMCalendars().GetNode(0)->GetNodeKind(), 1);
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SCHEDULE_IMPORT)->IsWindowEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SCHEDULE_MOVE_UP)->IsWindowEnabled());
    EXPECT_FALSE(dialog->GetDlgItem(IDC_SCHEDULE_MOVE_DOWN)->IsWindowEnabled());
    list.SelectSingleItem(1);
    korvo::test::SaveScreenshotWithOwned(m_frame->m_hWnd, {dialog->m_hWnd}, "schedules-demo-run-mode.png");

    m_boxes.clear();
    list.SelectSingleItem(2);
    dialog->m_change.SetSelection(CPMakerCalendarDlg::kChangeHardness, FALSE);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_CHANGE, BN_CLICKED), 0);
    EXPECT_EQ(m_boxes, std::vector<std::string>{"This cannot be changed in run mode."});
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_ENABLE, BN_CLICKED), 0);
    EXPECT_EQ(list.GetItemText(2, 5), "Yes");
    CPMCalendarItemSetArray stored;
    {
        CFile file;
        ASSERT_TRUE(file.Open(SystemPath(m_folder + "/demo/Demo.KTD"), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        ReadScheduleFileHeader(ar, "Demo.KTD");
        stored.SerializeItems(ar, CPMCalendarItemSetArray::kAllHardness);
    }
    std::vector<CPMCalendarItem*> items;
    stored.CollectByHardness(items, CPMCalendarItemSetArray::kAllHardness);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2]->m_pName->m_strName, "VALVE");
    EXPECT_EQ(items[2]->m_bEnable, 1);
    EXPECT_EQ(items[1]->m_bEnable, 0);
}

TEST_F(MainFrameSchedulesTest, ClosingTheProjectDestroysTheDialogAndEmptiesTheSchedules)
{
    ASSERT_NE(OpenDialog(), nullptr);
    ASSERT_GT(GetPMCalendars().GetNodeCount(), 0);
    // A new project takes the place of the demo.
    m_document->SetModifiedFlag(FALSE);
    m_frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    AfxPumpWaitingMessages();
    ASSERT_NE(m_app->GetProjectDocument(), nullptr);
    EXPECT_EQ(m_frame->GetScheduleDialog(), nullptr);
    EXPECT_EQ(GetPMCalendarDialog(), nullptr);
    EXPECT_EQ(GetPMCalendars().GetNodeCount(), 0);
    EXPECT_EQ(GetPMCalendars().Names().GetSize(), 0);
}
} // namespace
