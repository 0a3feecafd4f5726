// The input overview on the real main window over the demo project: command 2428 makes it once
// and shows it, the run cycle refreshes its live values, a typed value waits in red until it
// is applied, and a new project takes the overview away with the old variables.
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/tools/InputOverviewDlg.h"

#include "lang/ids/Tools.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/Screenshot.h"

#include "platform/ui/StandardIds.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class MainFrameInputOverviewTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { OpenDemo(1100, 760); }

    CInputOverviewDlg* Open()
    {
        m_frame->SendMessage(WM_COMMAND, CMainFrame::kCmdInputOverview, 0);
        AfxPumpWaitingMessages();
        return m_frame->GetInputOverview();
    }
    // The item of a variable in the overview's order.
    static int ItemOf(CInputOverviewDlg& overview, const char* name)
    {
        CPSortObArray& variables = overview.GetVariables();
        for (int i = 0; i < variables.GetSize(); ++i)
            if (CString(variables.GetVariable(i)->GetNameText()) == name)
                return i;
        return -1;
    }
};

TEST_F(MainFrameInputOverviewTest, TheCommandMakesTheOverviewOnceAndANewProjectTakesItAway)
{
    EXPECT_EQ(m_frame->GetInputOverview(), nullptr);
    CInputOverviewDlg* overview = Open();
    ASSERT_NE(overview, nullptr);
    EXPECT_TRUE(overview->IsShown());
    EXPECT_TRUE(overview->IsWindowVisible());
    EXPECT_EQ(overview->GetVariables().GetSize(), m_document->GetPMakerIndexByName()->GetSize());
    EXPECT_GT(overview->GetList().GetItemCount(), 10);

    // Close hides it; the command shows the same overview again.
    overview->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(overview->IsShown());
    EXPECT_FALSE(overview->IsWindowVisible());
    EXPECT_EQ(Open(), overview);
    EXPECT_TRUE(overview->IsWindowVisible());

    m_document->SetModifiedFlag(FALSE);
    m_frame->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    AfxPumpWaitingMessages();
    EXPECT_EQ(m_frame->GetInputOverview(), nullptr);
}

TEST_F(MainFrameInputOverviewTest, TheRunCycleRefreshesAndATypedValueWaitsInRed)
{
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->m_accessLevel = 0;
    CInputOverviewDlg* overview = Open();
    ASSERT_NE(overview, nullptr);
    overview->SetWindowPos(nullptr, 0, 0, 1000, 560, SWP_NOZORDER | SWP_NOMOVE);
    overview->SetRefreshPeriod(0);

    CPMaker* cycles = m_document->FindPMakerByName("RUN_CYCLES");
    ASSERT_NE(cycles, nullptr);
    const int cyclesItem = ItemOf(*overview, "RUN_CYCLES");
    ASSERT_GE(cyclesItem, 0);
    const int item = ItemOf(*overview, "SP_INFLOW");
    ASSERT_GE(item, 0);
    CPMListCtrl& list = overview->GetList();
    // Both rows in view: the page starts with the first of them.
    list.SetTopRow(std::min(cyclesItem, item));
    AfxPumpWaitingMessages();
    ASSERT_GE(list.ItemToRow(cyclesItem), 0);
    ASSERT_GE(list.ItemToRow(item), 0);
    const int value = overview->GetValueColumn().m_nPosition;
    Cycle();
    Cycle();
    CString expected;
    expected.Format("%d", static_cast<int>(cycles->GetLong()));
    EXPECT_EQ(list.GetItemText(list.ItemToRow(cyclesItem), value), expected);

    // A set point typed into the list waits in red until applied.
    CPMaker* setPoint = m_document->FindPMakerByName("SP_INFLOW");
    const float before = setPoint->GetFloat();
    ASSERT_TRUE(list.SetCellText(item, value, "42.5", 0));
    EXPECT_TRUE(overview->HasPendingChanges());
    Cycle();
    EXPECT_EQ(list.GetItemText(list.ItemToRow(item), value), "42.5");
    EXPECT_EQ(setPoint->GetFloat(), before);
    list.RedrawWindow();
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(overview->m_hWnd, "input-overview.png");

    overview->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_INPOVER_APPLY, BN_CLICKED), 0);
    EXPECT_FALSE(overview->HasPendingChanges());
    EXPECT_EQ(setPoint->GetFloat(), 42.5f);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
}
} // namespace
