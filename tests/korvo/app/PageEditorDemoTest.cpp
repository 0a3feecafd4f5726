// The page editor end to end on the demo: the Overview page opened in the real main window in
// development mode and edited with the mouse and keys as an engineer edits it (select, drag,
// size, add with Ctrl, band, keyboard move, delete, lines, swap, zoom, rename, Tab), the project
// saved, and the page read back in a fresh main window with the same items.
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/EnterString.h"
#include "tests/korvo/app/DemoProjectFixture.h"

#include "lang/Resource.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/InputSimulation.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/VirtualKeys.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
std::string Text(const RECT& r)
{
    std::ostringstream out;
    out << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    return out.str();
}

class PageEditorDemoTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDemo(1100, 800)); }

    COnePage* Overview() { return static_cast<COnePage*>(m_document->Content().m_pages.GetAt(0)); }

    CKorvolibView* OpenOverview()
    {
        m_document->m_nPageToOpen = 0;
        m_document->m_bNextWindowMdi = TRUE;
        CFrameWnd* child = m_app->m_pProjectTemplate->CreateNewFrame(m_document, nullptr);
        if (!child)
            return nullptr;
        m_app->m_pProjectTemplate->InitialUpdateFrame(child, m_document, TRUE);
        child->ShowWindow(SW_SHOWMAXIMIZED);
        AfxPumpWaitingMessages();
        return dynamic_cast<CKorvolibView*>(Overview()->m_pView);
    }

    // Whether the main window's menu would offer the command now.
    BOOL Offered(UINT id)
    {
        class State : public CCmdUI
        {
        public:
            void Enable(BOOL on) override
            {
                enabled = on;
                m_bEnableChanged = TRUE;
            }
            BOOL enabled = FALSE;
        } state;
        state.m_nID = id;
        state.DoUpdate(m_frame, TRUE);
        return state.enabled;
    }

    // A command from the main window's menu.
    void Menu(UINT id)
    {
        EXPECT_TRUE(Offered(id)) << id;
        m_frame->SendMessage(WM_COMMAND, id, 0);
        AfxPumpWaitingMessages();
    }

    // The index of the item whose rectangle is `rect`, -1 when none.
    int ItemAt(RECT rect)
    {
        for (int i = 0; i < Overview()->GetItemCount(); ++i)
        {
            if (Text(*Overview()->GetItem(i)->GetRect()) == Text(rect))
                return i;
        }
        return -1;
    }

    POINT Client(CKorvolibView* view, POINT page) { return view->PageToClient(page); }

    void Mouse(CKorvolibView* view, UINT message, POINT page, UINT keys = 0)
    {
        SimulateMouse(view->m_hWnd, message, Client(view, page), keys);
    }
    void Drag(CKorvolibView* view, POINT from, POINT to, UINT keys = 0)
    {
        Mouse(view, WM_LBUTTONDOWN, from, keys);
        Mouse(view, WM_MOUSEMOVE, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, keys | MK_LBUTTON);
        Mouse(view, WM_MOUSEMOVE, to, keys | MK_LBUTTON);
        Mouse(view, WM_LBUTTONUP, to, keys);
        AfxPumpWaitingMessages();
    }
    void Click(CKorvolibView* view, POINT page, UINT keys = 0) { Drag(view, page, page, keys); }

    void Picture(const char* name)
    {
        m_frame->UpdateWindow();
        AfxPumpWaitingMessages();
        korvo::test::SaveScreenshot(m_frame->m_hWnd, name);
    }

    // The program closed and started again on the saved project (not a fresh copy).
    void Reopen()
    {
        const std::string path = m_folder + "/demo/Demo.KPR";
        m_frame->SendMessage(WM_CLOSE, 0, 0);
        AfxPumpWaitingMessages();
        MSG msg;
        while (::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {}
        m_app->ExitInstance();
        m_app.reset();
        m_app = std::make_unique<CKorvolibApp>();
        ASSERT_TRUE(m_app->InitInstance());
        ASSERT_TRUE(OpenAsAnotherStart(path));
        AfxPumpWaitingMessages();
        m_frame = m_app->GetMainFrame();
        ASSERT_NE(m_frame, nullptr);
        m_frame->m_accessLevel = 0;
        m_document = dynamic_cast<CKorvolibDoc*>(m_app->GetProjectDocument());
        ASSERT_NE(m_document, nullptr);
    }
};

TEST_F(PageEditorDemoTest, AnEngineerEditsTheOverviewAndTheSavedPageReadsBackTheSame)
{
    ASSERT_EQ(m_frame->m_runFlag, 0);
    CKorvolibView* view = OpenOverview();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
    const int startCount = Overview()->GetItemCount();
    const int pump = ItemAt(RECT{40, 114, 240, 164});
    const int valve = ItemAt(RECT{540, 114, 740, 164});
    ASSERT_GE(pump, 0);
    ASSERT_GE(valve, 0);
    // The demo's items keep their size; the pump button is made resizable, as its item's
    // option would, so that its corner handle sizes it.
    Overview()->GetItem(pump)->SetResizable(TRUE);
    Picture("editor_01_overview.png");

    Click(view, POINT{140, 140});
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeItemSelected);
    ASSERT_EQ(view->m_selItems.GetSize(), 1);
    EXPECT_EQ(view->m_selItems[0], pump);
    Picture("editor_02_pump_selected.png");

    Drag(view, POINT{140, 140}, POINT{160, 150});
    EXPECT_EQ(Text(*Overview()->GetItem(pump)->GetRect()), "60,124,260,174");
    Picture("editor_03_pump_dragged.png");

    Drag(view, POINT{262, 176}, POINT{292, 196});
    EXPECT_EQ(Text(*Overview()->GetItem(pump)->GetRect()), "60,124,290,194");
    Picture("editor_04_pump_sized.png");

    Click(view, POINT{640, 140}, MK_CONTROL);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeItemsSelected);
    EXPECT_EQ(view->m_selItems.GetSize(), 2);
    Picture("editor_05_valve_added.png");

    // The three peer texts by a band (their values stand further right and stay out).
    const int peerDde = ItemAt(RECT{510, 250, 650, 272});
    ASSERT_GE(peerDde, 0);
    Drag(view, POINT{505, 245}, POINT{655, 333});
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeItemsSelected);
    EXPECT_EQ(view->m_selItems.GetSize(), 3);
    Picture("editor_06_band.png");

    SimulateKeyDown(view->m_hWnd, VK_RIGHT);
    for (int i = 0; i < 4; ++i)
        SimulateKeyDown(view->m_hWnd, VK_RIGHT, 0, TRUE);
    SimulateKeyUp(view->m_hWnd, VK_RIGHT);
    AfxPumpWaitingMessages();
    EXPECT_EQ(Text(*Overview()->GetItem(peerDde)->GetRect()), "515,250,655,272");
    Picture("editor_07_moved_by_keys.png");

    SimulateKey(view->m_hWnd, VK_DELETE);
    AfxPumpWaitingMessages();
    EXPECT_EQ(Overview()->GetItemCount(), startCount - 3);
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeIdle);
    Picture("editor_08_deleted.png");

    view->SendMessage(WM_COMMAND, ID_TOOL_LINE, 0);
    Drag(view, POINT{300, 420}, POINT{460, 420});
    EXPECT_EQ(Overview()->GetItemCount(), startCount - 2);
    Picture("editor_09_line.png");

    view->SendMessage(WM_COMMAND, ID_TOOL_ELBOW_LINE, 0);
    Drag(view, POINT{470, 400}, POINT{530, 480});
    EXPECT_EQ(Overview()->GetItemCount(), startCount);
    Picture("editor_10_elbow.png");

    // The sized pump button now overlaps the inflow value: the swap tool changes their order.
    const int inflowValue = ItemAt(RECT{145, 176, 240, 198});
    ASSERT_GE(inflowValue, 0);
    ASSERT_LT(pump, inflowValue);
    view->SendMessage(WM_COMMAND, ID_TOOL_STACKING_ORDER, 0);
    Click(view, POINT{200, 185});
    EXPECT_EQ(ItemAt(RECT{60, 124, 290, 194}), inflowValue);
    EXPECT_EQ(ItemAt(RECT{145, 176, 240, 198}), pump);
    Picture("editor_11_swapped.png");
    view->SendMessage(WM_COMMAND, ID_TOOL_STACKING_ORDER, 0);

    // Ctrl+double click renames the valve button.
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        const HWND dialog = ::GetActiveWindow();
        korvo::test::SaveScreenshot(dialog, "editor_12_rename.png");
        ::SetDlgItemText(dialog, CEnterString::kTextId, "Outlet valve");
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    const int valveNow = ItemAt(RECT{540, 114, 740, 164});
    ASSERT_GE(valveNow, 0);
    Click(view, POINT{640, 140});
    SimulateDoubleClick(view->m_hWnd, Client(view, POINT{640, 140}), MK_CONTROL);
    AfxPumpWaitingMessages();
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(std::string(Overview()->GetItem(valveNow)->m_strName.GetString()), "Outlet valve");

    SimulateKey(view->m_hWnd, VK_TAB);
    AfxPumpWaitingMessages();
    ASSERT_EQ(view->m_selItems.GetSize(), 1);
    EXPECT_EQ(view->m_selItems[0], (valveNow + 1) % Overview()->GetItemCount());
    Picture("editor_13_tab.png");

    // The zoom rectangle (the zoom is switched on as the zoom dialog's option does).
    view->m_bZoom = TRUE;
    view->SendMessage(WM_COMMAND, ID_ZOOM_TOOL, 0);
    const POINT corner{20, 50};
    SimulateMouse(view->m_hWnd, WM_LBUTTONDOWN, corner);
    SimulateMouse(view->m_hWnd, WM_MOUSEMOVE, POINT{300, 200}, MK_LBUTTON);
    SimulateMouse(view->m_hWnd, WM_LBUTTONUP, POINT{500, 350});
    AfxPumpWaitingMessages();
    EXPECT_GT(view->m_fZoom, 1.0f);
    // The tool ends and the selection it was chosen over comes back.
    EXPECT_EQ(view->m_nMode, CKorvolibView::kModeItemSelected);
    Picture("editor_14_zoomed.png");

    // Saved, and read back by a new program.
    std::vector<std::string> rects;
    std::vector<std::string> names;
    for (int i = 0; i < Overview()->GetItemCount(); ++i)
    {
        rects.push_back(Text(*Overview()->GetItem(i)->GetRect()));
        names.emplace_back(Overview()->GetItem(i)->m_strName.GetString());
    }
    m_frame->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(m_document->IsModified()) << Why();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_EQ(Overview()->GetItemCount(), static_cast<int>(rects.size()));
    for (int i = 0; i < Overview()->GetItemCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(*Overview()->GetItem(i)->GetRect()), rects[static_cast<std::size_t>(i)]);
        EXPECT_EQ(std::string(Overview()->GetItem(i)->m_strName.GetString()),
                  names[static_cast<std::size_t>(i)]);
    }
    // The sized pump button (now behind the inflow value's index) keeps its size: its object is
    // drawn at that size, and the editor's hit test finds it near its new corner.
    COneItem* sized = Overview()->GetItem(inflowValue);
    EXPECT_EQ(Text(*sized->GetRect()), "60,124,290,194");
    ASSERT_EQ(sized->GetObjectCount(), 1);
    const RECT drawn = *sized->GetObject(0)->GetRect();
    EXPECT_EQ(drawn.right - drawn.left, 230);
    EXPECT_EQ(drawn.bottom - drawn.top, 70);
    view = OpenOverview();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->HitTestItem(286, 190, -1, TRUE));
    ASSERT_EQ(view->m_selItems.GetSize(), 1);
    EXPECT_EQ(view->m_selItems[0], inflowValue);
    Picture("editor_15_read_back.png");
}

// The arrangement commands and the clipboard from the main window's menu: the set-point buttons
// and the profile button sized, aligned, spaced and fixed; the pump button copied onto the
// Flows page (pasted twice, the second taken back); saved and read back.
TEST_F(PageEditorDemoTest, AnEngineerArrangesButtonsAndCopiesThePumpToAnotherPage)
{
    CKorvolibView* view = OpenOverview();
    ASSERT_NE(view, nullptr);
    const int setPoint20 = ItemAt(RECT{40, 306, 135, 340});
    const int setPoint36 = ItemAt(RECT{145, 306, 240, 340});
    const int profile = ItemAt(RECT{40, 206, 240, 240});
    const int pump = ItemAt(RECT{40, 114, 240, 164});
    ASSERT_GE(setPoint20, 0);
    ASSERT_GE(setPoint36, 0);
    ASSERT_GE(profile, 0);
    ASSERT_GE(pump, 0);
    for (int i : {setPoint20, setPoint36, profile})
        Overview()->GetItem(i)->SetResizable(TRUE);

    Click(view, POINT{87, 323});
    Click(view, POINT{192, 323}, MK_CONTROL);
    Click(view, POINT{140, 223}, MK_CONTROL);
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeItemsSelected);
    ASSERT_EQ(view->m_selItems.GetSize(), 3);
    EXPECT_FALSE(Offered(ID_ITEMS_UNFIX));

    // Widths 95, 95 and 200 give 130.
    Menu(ID_SAME_WIDTH);
    Menu(ID_ALIGN_LEFT);
    // From 206 to 340 with three buttons of 34: gaps of 16.
    Menu(ID_SPACE_DOWN);
    EXPECT_EQ(Text(*Overview()->GetItem(profile)->GetRect()), "40,206,170,240");
    EXPECT_EQ(Text(*Overview()->GetItem(setPoint20)->GetRect()), "40,256,170,290");
    EXPECT_EQ(Text(*Overview()->GetItem(setPoint36)->GetRect()), "40,306,170,340");
    Menu(ID_ITEMS_FIX);
    EXPECT_FALSE(Offered(ID_ALIGN_LEFT));
    for (int i : {setPoint20, setPoint36, profile})
        EXPECT_TRUE(Overview()->GetItem(i)->IsFixed()) << i;
    Picture("k62_arranged.png");

    // The pump button onto the Flows page.
    Click(view, POINT{140, 140});
    ASSERT_EQ(view->m_selItems.GetSize(), 1);
    ASSERT_EQ(view->m_selItems[0], pump);
    Menu(ID_EDIT_COPY);
    const int flowsCount = Page(1)->GetItemCount();
    CKorvolibView* flows = OpenPage(1);
    ASSERT_NE(flows, nullptr);
    flows->SetCursorClientPos(POINT{420, 300});
    Menu(ID_EDIT_PASTE);
    Menu(ID_EDIT_PASTE);
    ASSERT_EQ(Page(1)->GetItemCount(), flowsCount + 2);
    Menu(ID_EDIT_UNDO);
    ASSERT_EQ(Page(1)->GetItemCount(), flowsCount + 1);
    COneItem* copy = Page(1)->GetItem(flowsCount);
    EXPECT_EQ(std::string(copy->m_strName.GetString()),
              std::string(Overview()->GetItem(pump)->m_strName.GetString()));
    const std::string copyRect = Text(*copy->GetRect());
    EXPECT_EQ(copy->GetRect()->right - copy->GetRect()->left, 200);
    Picture("k62_pasted_on_flows.png");

    m_frame->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    AfxPumpWaitingMessages();
    EXPECT_FALSE(m_document->IsModified()) << Why();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_EQ(Page(1)->GetItemCount(), flowsCount + 1);
    EXPECT_EQ(Text(*Page(1)->GetItem(flowsCount)->GetRect()), copyRect);
    // Each button keeps its place, its same width and its fixed flag.
    for (int i : {setPoint20, setPoint36, profile})
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Overview()->GetItem(i)->IsFixed());
        EXPECT_EQ(Overview()->GetItem(i)->GetRect()->left, 40);
        EXPECT_EQ(Overview()->GetItem(i)->GetRect()->right, 170);
        const RECT drawn = *Overview()->GetItem(i)->GetObject(0)->GetRect();
        EXPECT_EQ(drawn.right - drawn.left, 130);
    }
    EXPECT_EQ(Text(*Overview()->GetItem(setPoint20)->GetRect()), "40,256,170,290");
    ASSERT_NE(OpenPage(1), nullptr);
    Picture("k62_flows_read_back.png");
}
} // namespace
