// The demo's graphic library on its Overview, end to end in the real main window: the tank of
// Demo.klb inserted, double-clicked, its level bar and value text joined to the level in the
// variable join dialog, the project saved, and the tank showing the live level in run mode.
#include "demo/DemoPlant.h"
#include "korvo/app/KorvoDocTemplate.h"
#include "korvo/engineering/JoinParamDlg.h"
#include "korvo/model/PMaker.h"
#include "korvo/objects/BarIndicator.h"
#include "korvo/objects/DynText.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class DemoLibraryJoinTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDemo(1100, 800)); }

    COnePage* Overview() { return Page(0); }
    CKorvolibView* OpenOverview() { return OpenPage(0); }

    // In the open variable join dialog: types the variable's name and confirms.
    static void Join(const char* variable)
    {
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(dialog->GetDlgItem(IDC_VARIABLE_SEARCH), nullptr) << "no variable join dialog";
        dialog->GetDlgItem(IDC_VARIABLE_SEARCH)->SetWindowText(variable);
        // The engineer may open the configuration here, so the dialog offers it.
        EXPECT_TRUE(dialog->GetDlgItem(IDC_JOIN_CONFIGURATION)->IsWindowEnabled());
        korvo::test::SaveScreenshot(dialog->m_hWnd, std::string("library_join_") + variable + ".png");
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
};
} // namespace

TEST_F(DemoLibraryJoinTest, TheLibrarysTankJoinedToTheLevelShowsItInRunMode)
{
    m_frame->m_graphicLibraryPath = SystemPath(m_folder + "/demo/Demo.klb");
    m_frame->LoadLibraryFile(FALSE);
    ASSERT_EQ(m_frame->m_libraryList.GetSize(), 1);
    CKorvolibView* view = OpenOverview();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
    const int before = Overview()->GetItemCount();
    view->InsertLibraryItem(0, 0);
    ASSERT_EQ(Overview()->GetItemCount(), before + 1);
    COneItem* tank = Overview()->GetItem(before);
    ASSERT_EQ(tank->m_strName, "Tank");
    ASSERT_EQ(tank->GetObjectCount(), 2);
    // Below the plant drawing, where nothing lies over it, at half its size.
    const CRect placed(40, 530, 40 + tank->GetRect()->right / 2 - tank->GetRect()->left / 2,
                       530 + (tank->GetRect()->bottom - tank->GetRect()->top) / 2);
    tank->SetRect(placed);
    view->Invalidate();
    AfxPumpWaitingMessages();

    // The item join dialog shows the tank at (10, 10): the bar, then the value text below it.
    korvo::test::ModalSteps steps;
    steps.Add([] {
        CWnd* item = CWnd::FromHandle(::GetActiveWindow());
        korvo::test::SaveScreenshot(item->m_hWnd, "library_join_item.png");
        item->PostMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(10 + 35, 10 + 50));
    });
    steps.Add([] { Join(demo::kLevel); });
    steps.Add([] { ::PostMessage(::GetActiveWindow(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(10 + 35, 10 + 145)); });
    steps.Add([] { Join(demo::kLevel); });
    steps.Add([] { ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
    const POINT centre = view->PageToClient(placed.CenterPoint());
    SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONDBLCLK, centre, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, centre, 0);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(steps.Done());

    tank = Overview()->GetItem(before);
    EXPECT_STREQ(tank->GetObject(0)->GetVarName(CBarIndicator::kMainSlot), demo::kLevel);
    EXPECT_STREQ(tank->GetObject(1)->GetVarName(CDynText::kValueSlot), demo::kLevel);
    ASSERT_TRUE(m_document->OnSaveDocument(SystemPath(m_folder + "/demo/Demo.KPR")));

    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();
    for (int i = 0; i < 5; ++i)
        Cycle();
    AfxPumpWaitingMessages();
    m_frame->UpdateWindow();
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "library_tank_running.png");
    // Both objects of the tank read the level in run mode.
    CPMaker* level = nullptr;
    for (int i = 0; i < Overview()->GetItemCount(); ++i)
    {
        COneItem* item = Overview()->GetItem(i);
        if (item->m_strName == "Tank")
            level = dynamic_cast<CPMaker*>(item->GetObject(1)->GetVar(CDynText::kValueSlot));
    }
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->GetNameText(), demo::kLevel);
}

// A page window opened while editing: once run mode starts, bringing the frame's menu up to
// date (as the idle update does, e.g. after an instance window opens) keeps the run mode's
// menu, and after the stop the editing menu.
TEST_F(DemoLibraryJoinTest, APageWindowOpenedBeforeTheRunKeepsTheRunModesMenu)
{
    CKorvolibView* view = OpenOverview();
    ASSERT_NE(view, nullptr);
    const HMENU editing = ::GetMenu(m_frame->m_hWnd);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    const HMENU running = m_app->m_pProjectTemplate->GetRunModeMenu();
    EXPECT_EQ(::GetMenu(m_frame->m_hWnd), running);
    m_frame->OnUpdateFrameMenu(nullptr);
    EXPECT_EQ(::GetMenu(m_frame->m_hWnd), running);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 0);
    m_frame->OnUpdateFrameMenu(nullptr);
    EXPECT_EQ(::GetMenu(m_frame->m_hWnd), editing);
}
