// The demo's graphic library on its Overview, end to end in the real main window: the tank of
// Demo.klb inserted, double-clicked, its level bar and value text joined to the level in the
// variable join dialog, the project saved, and the tank showing the live level in run mode.
#include "demo/DemoPlant.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/engineering/JoinParamDlg.h"
#include "korvo/model/PMaker.h"
#include "korvo/objects/BarIndicator.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FullGraph.h"
#include "korvo/objects/SetValue.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/ui/DC.h"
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

namespace
{
// The share of the rectangle's pixels (client coordinates of the view) that are not the page's
// background: a drawn object covers some, an object missing from the picture none.
double DrawnShare(CWnd* view, const CRect& rect, COLORREF background)
{
    CClientDC dc(view);
    int drawn = 0;
    int all = 0;
    for (int y = rect.top + 1; y < rect.bottom - 1; y += 2)
        for (int x = rect.left + 1; x < rect.right - 1; x += 2)
        {
            ++all;
            if ((dc.GetPixel(x, y) & 0xFFFFFF) != background)
                ++drawn;
        }
    return all ? static_cast<double>(drawn) / all : 0.0;
}
} // namespace

// A page that the engineer changes between two runs (the tank from the library joined to the
// level, a set-value button and a trend graph, then the button moved): with operator input on,
// after a press, a run stop and a new start, every object of the page is drawn.
TEST_F(DemoLibraryJoinTest, EveryObjectOfAPageChangedBetweenRunsIsDrawnAfterAStopAndAStart)
{
    m_frame->m_graphicLibraryPath = SystemPath(m_folder + "/demo/Demo.klb");
    m_frame->LoadLibraryFile(FALSE);
    ASSERT_EQ(m_frame->m_libraryList.GetSize(), 1);
    constexpr COLORREF kBackground = RGB(255, 255, 255);
    auto* page = new COnePage;
    page->m_strName = "PLANT";
    page->m_rcPage = RECT{0, 0, 900, 600};
    page->m_crBack = kBackground;
    m_document->Content().m_pages.Add(page);
    const int pageIndex = m_document->Content().m_pages.GetSize() - 1;
    m_frame->SetPagesChanged();
    CKorvolibView* view = OpenPage(pageIndex);
    ASSERT_NE(view, nullptr);

    view->InsertLibraryItem(0, 0);
    ASSERT_EQ(page->GetItemCount(), 1);
    COneItem* tank = page->GetItem(0);
    ASSERT_EQ(tank->GetObjectCount(), 2);
    tank->GetObject(0)->SetVarName(CBarIndicator::kMainSlot, demo::kLevel);
    tank->GetObject(1)->SetVarName(CDynText::kValueSlot, demo::kLevel);
    CRect tankRect(*tank->GetRect());
    tankRect.OffsetRect(40 - tankRect.left, 40 - tankRect.top);
    tank->SetRect(tankRect);
    tank->RecalcMetrics();

    auto* button = new CSetValue;
    button->SetRect(RECT{0, 0, 100, 30});
    button->m_caption = "5 m3/h";
    button->m_preset = LongOrFloat::FromFloat(5.0f);
    button->SetValueType(CSetValue::kTypeFloat);
    button->SetVarName(CSetValue::kTargetSlot, demo::kSetPoint);
    auto* buttonItem = new COneItem;
    buttonItem->m_rcDesign = DESIGNRECT{40, 400, 70, 500};
    buttonItem->m_rect = RECT{400, 40, 500, 70};
    buttonItem->AddObject(button);
    page->AddItem(buttonItem);

    auto* graph = new CFullGraph;
    graph->SetRect(RECT{0, 0, 500, 250});
    graph->SetVarName(1, demo::kLevel);
    auto* graphItem = new COneItem;
    graphItem->m_rcDesign = DESIGNRECT{300, 40, 550, 540};
    graphItem->m_rect = RECT{40, 300, 540, 550};
    graphItem->AddObject(graph);
    graphItem->RecalcMetrics();
    page->AddItem(graphItem);
    m_frame->SetPagesChanged();
    m_document->SetModifiedFlag(TRUE);

    const auto everyObjectDrawn = [&](const char* picture) {
        for (int i = 0; i < 5; ++i)
            Cycle();
        view->Invalidate();
        AfxPumpWaitingMessages();
        view->UpdateWindow();
        korvo::test::SaveScreenshot(m_frame->m_hWnd, picture);
        for (int i = 0; i < page->GetItemCount(); ++i)
        {
            COneItem* item = page->GetItem(i);
            SCOPED_TRACE(i);
            const CRect onScreen(view->PageToClient(CPoint(item->GetRect()->left, item->GetRect()->top)),
                                 view->PageToClient(CPoint(item->GetRect()->right, item->GetRect()->bottom)));
            EXPECT_GT(DrawnShare(view, onScreen, kBackground), 0.2) << picture;
        }
    };

    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();
    EXPECT_EQ(m_frame->m_operatorActions, 1) << "the demo switches operator input on";
    // The operator presses the button.
    const POINT pressAt = view->PageToClient(CPoint(450, 55));
    SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, pressAt, 0);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, pressAt, 0);
    AfxPumpWaitingMessages();
    CPMaker* setPoint = m_document->FindPMakerByName(demo::kSetPoint);
    ASSERT_NE(setPoint, nullptr);
    EXPECT_EQ(setPoint->GetFloat(), 5.0f);
    everyObjectDrawn("page_first_run.png");

    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 0);
    // The page changes between the runs: the button moves.
    buttonItem->SetRect(RECT{600, 40, 700, 70});
    m_frame->SetPagesChanged();
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();
    everyObjectDrawn("page_after_stop_and_start.png");
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    // Saved, so that the program closes without asking.
    ASSERT_TRUE(m_document->OnSaveDocument(SystemPath(m_folder + "/demo/Demo.KPR")));
}
