// The demo's overview page in run mode with operator input on, through a set-value press that
// the operator confirms, a run stop and a run start: every object the page holds is drawn in the
// page window, as the run cycle's partial redraws leave it and as a whole repaint draws it.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/model/PMaker.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FullGraph.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/NewBar.h"
#include "korvo/objects/SetValue.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/screens/ChangeDlg.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/PngPicture.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
using korvo::test::PngPicture;

class RunModePageRedrawTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDemo(1100, 760)); }

    int PageNamed(const char* name)
    {
        for (int i = 0; i < m_document->Content().m_pages.GetSize(); ++i)
            if (Page(i)->m_strName == name)
                return i;
        return -1;
    }
    // The page's window as the run bar's page command opens it.
    CKorvolibView* ShowPage(int index)
    {
        m_frame->m_pageIndex = index;
        m_frame->SendMessage(WM_COMMAND, ID_OPEN_PAGE, 0);
        AfxPumpWaitingMessages();
        return dynamic_cast<CKorvolibView*>(Page(index)->m_pView);
    }
    // The item's rectangle in the view's client area, one pixel in from its edges.
    static CRect ClientRectOf(CKorvolibView& view, const COneItem& item)
    {
        const RECT& r = item.m_rect;
        const CPoint topLeft = view.PageToClient(POINT{r.left, r.top});
        const CPoint bottomRight = view.PageToClient(POINT{r.right, r.bottom});
        return CRect(topLeft.x + 1, topLeft.y + 1, bottomRight.x - 1, bottomRight.y - 1);
    }
    static bool SameInside(const PngPicture& a, const PngPicture& b, const CRect& r)
    {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (a.Pixel(x, y) != b.Pixel(x, y))
                    return false;
        return true;
    }
    // Whether each item of the page is drawn in the picture: its area differs from a repaint of
    // the page with every object left out.
    std::vector<bool> DrawnItems(CKorvolibView& view, const std::string& picturePath)
    {
        const PngPicture shown(picturePath);
        COnePage& page = *view.m_pPage;
        std::vector<BYTE> hidden;
        for (int i = 0; i < page.GetItemCount(); ++i)
            for (int o = 0; o < page.GetItem(i)->GetObjectCount(); ++o)
            {
                hidden.push_back(page.GetItem(i)->GetObject(o)->m_bHidden);
                page.GetItem(i)->GetObject(o)->m_bHidden = 1;
            }
        view.Invalidate(TRUE);
        const PngPicture empty(korvo::test::SaveScreenshot(view.m_hWnd, "without-objects.png"));
        std::size_t next = 0;
        for (int i = 0; i < page.GetItemCount(); ++i)
            for (int o = 0; o < page.GetItem(i)->GetObjectCount(); ++o)
                page.GetItem(i)->GetObject(o)->m_bHidden = hidden[next++];
        std::vector<bool> drawn;
        for (int i = 0; i < page.GetItemCount(); ++i)
            drawn.push_back(!SameInside(shown, empty, ClientRectOf(view, *page.GetItem(i))));
        view.Invalidate(TRUE);
        view.UpdateWindow();
        return drawn;
    }
    // The picture as the run left the window, and checks: what the partial redraws left is what
    // a whole repaint draws, and every item the editor draws is drawn.
    void CheckEveryItemDrawn(CKorvolibView& view, const std::string& name, const std::vector<bool>& inEditor)
    {
        SCOPED_TRACE(name);
        const std::string left = korvo::test::SaveScreenshot(view.m_hWnd, name + ".png");
        const PngPicture asLeft(left);
        view.Invalidate(TRUE);
        const PngPicture repainted(korvo::test::SaveScreenshot(view.m_hWnd, name + "-repainted.png"));
        const std::vector<bool> drawn = DrawnItems(view, left);
        COnePage& page = *view.m_pPage;
        ASSERT_EQ(drawn.size(), inEditor.size());
        for (int i = 0; i < page.GetItemCount(); ++i)
        {
            COneItem& item = *page.GetItem(i);
            std::ostringstream what;
            what << "item " << i << " (" << item.GetObject(0)->GetRuntimeClass()->m_lpszClassName << " at "
                 << item.m_rect.left << "," << item.m_rect.top << ")";
            EXPECT_TRUE(SameInside(asLeft, repainted, ClientRectOf(view, item)))
                << what.str() << ": the run's redraws left it other than a repaint draws it";
            if (inEditor[static_cast<std::size_t>(i)])
            {
                EXPECT_TRUE(drawn[static_cast<std::size_t>(i)]) << what.str() << " is not drawn";
            }
        }
    }
    // Presses and releases the mouse at the middle of the first set-value button; the change
    // is confirmed in the question that the variable asks for.
    void PressSetValueButton(CKorvolibView& view)
    {
        COnePage& page = *view.m_pPage;
        for (int i = 0; i < page.GetItemCount(); ++i)
        {
            COneItem& item = *page.GetItem(i);
            if (!dynamic_cast<CSetValue*>(item.GetObject(0)))
                continue;
            const CPoint middle = view.PageToClient(POINT{(item.m_rect.left + item.m_rect.right) / 2,
                                                          (item.m_rect.top + item.m_rect.bottom) / 2});
            korvo::test::DialogSteps steps;
            steps.RunWhileBusy();
            steps.AddUntil([] { return dynamic_cast<CChangeDlg*>(CWnd::GetActiveWindow()) != nullptr; });
            steps.Add([] {
                // Run mode goes on while the operator reads the question.
                CWnd::GetActiveWindow()->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            });
            view.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(middle.x, middle.y));
            view.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(middle.x, middle.y));
            AfxPumpWaitingMessages();
            EXPECT_TRUE(steps.Done()) << "the change was not asked to be confirmed";
            return;
        }
        ADD_FAILURE() << "no set-value button on the page";
    }
    void Cycles(int count)
    {
        for (int i = 0; i < count; ++i)
            Cycle();
        AfxPumpWaitingMessages();
    }
};
} // namespace

TEST_F(RunModePageRedrawTest, EveryObjectOfThePageIsDrawnAfterAPressARunStopAndARunStart)
{
    const int overview = PageNamed("Overview");
    ASSERT_GE(overview, 0);
    CPMaker* setPoint = m_document->FindPMakerByName("SP_INFLOW");
    ASSERT_NE(setPoint, nullptr);
    setPoint->Flags.Confirm = 1;
    m_frame->m_operatorActions = 1;

    CKorvolibView* view = ShowPage(overview);
    ASSERT_NE(view, nullptr);
    const std::vector<bool> inEditor =
        DrawnItems(*view, korvo::test::SaveScreenshot(view->m_hWnd, "editor.png"));

    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->m_operatorActions = 1;
    view = ShowPage(overview);
    ASSERT_NE(view, nullptr);
    m_frame->OnRunCycle(); // the servers
    Cycles(4);
    CheckEveryItemDrawn(*view, "run-mode-overview-first-run", inEditor);

    PressSetValueButton(*view);
    Cycles(4);
    CheckEveryItemDrawn(*view, "run-mode-overview-after-press", inEditor);

    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 0);
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->m_operatorActions = 1;
    view = ShowPage(overview);
    ASSERT_NE(view, nullptr);
    m_frame->OnRunCycle();
    Cycles(4);
    CheckEveryItemDrawn(*view, "run-mode-overview-after-stop-and-start", inEditor);
    PressSetValueButton(*view);
    Cycles(4);
    CheckEveryItemDrawn(*view, "run-mode-overview-restarted-after-press", inEditor);
}

// A page as an engineer builds it by hand: the library's tank (a bar over its value text in one
// item) at the page's top left, a set-value button and a trend graph of the level, with operator
// input on, through a confirmed press, a run stop and a run start.
TEST_F(RunModePageRedrawTest, AHandMadePageKeepsItsTankThroughAPressARunStopAndARunStart)
{
    auto* page = new COnePage;
    page->m_strName = "PLANT";
    page->m_rcPage = RECT{0, 0, 700, 460};
    page->m_crBack = RGB(192, 192, 192);
    auto* tank = new COneItem;
    tank->m_rcDesign = DESIGNRECT{20, 20, 160, 324};
    tank->m_rect = RECT{20, 20, 160, 324};
    auto* bar = new CVerticalBarNew;
    bar->m_crBackground = RGB(255, 255, 255);
    bar->m_nFlagsA = CNewBar::kFrame;
    bar->m_nFlagsB = CNewBar::kModeLimitState;
    bar->SetRect(RECT{30, 0, 110, 270});
    bar->SetVarName(CBarIndicator::kMainSlot, "TANK1_LEVEL");
    tank->AddObject(bar);
    auto* value = new CDynText;
    value->SetValueType(CDynText::kTypeFloat);
    value->m_nValueFlags = static_cast<BYTE>(CDynText::kTypeFloat);
    value->m_mask = "#0.00\" m\"";
    value->m_nTextFlags = static_cast<BYTE>(1 | 2 << CDynText::kVAlignShift | CDynText::kUseMask);
    value->m_bkColor = RGB(255, 255, 255);
    value->m_nFontHeight = 26;
    value->SetRect(RECT{0, 278, 140, 304});
    value->SetVarName(CDynText::kValueSlot, "TANK1_LEVEL");
    tank->AddObject(value);
    page->AddItem(tank);
    auto* button = new CSetValue;
    button->SetValueType(CSetValue::kTypeFloat);
    button->m_caption = "0 m3/h";
    button->m_preset = LongOrFloat::FromFloat(0.0f);
    button->SetRect(RECT{0, 0, 120, 40});
    button->SetVarName(CSetValue::kTargetSlot, "SP_INFLOW");
    auto* buttonItem = new COneItem;
    buttonItem->m_rcDesign = DESIGNRECT{200, 20, 320, 60};
    buttonItem->m_rect = RECT{200, 20, 320, 60};
    buttonItem->AddObject(button);
    page->AddItem(buttonItem);
    auto* graph = new CFullGraph;
    graph->SetCurveCount(1);
    graph->SetVarName(1, "TANK1_LEVEL");
    graph->SetRect(RECT{0, 0, 360, 240});
    graph->RecalcMetrics();
    auto* graphItem = new COneItem;
    graphItem->m_rcDesign = DESIGNRECT{200, 80, 560, 320};
    graphItem->m_rect = RECT{200, 80, 560, 320};
    graphItem->AddObject(graph);
    page->AddItem(graphItem);
    m_document->Content().m_pages.Add(page);
    m_frame->SetPagesChanged();
    const int index = m_document->Content().m_pages.GetSize() - 1;
    CPMaker* setPoint = m_document->FindPMakerByName("SP_INFLOW");
    ASSERT_NE(setPoint, nullptr);
    setPoint->Flags.Confirm = 1;

    CKorvolibView* view = ShowPage(index);
    ASSERT_NE(view, nullptr);
    const std::vector<bool> inEditor =
        DrawnItems(*view, korvo::test::SaveScreenshot(view->m_hWnd, "hand-editor.png"));
    for (bool drawn : inEditor)
        ASSERT_TRUE(drawn);
    for (int run = 0; run < 2; ++run)
    {
        m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
        ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
        m_frame->m_operatorActions = 1;
        view = ShowPage(index);
        ASSERT_NE(view, nullptr);
        m_frame->OnRunCycle();
        Cycles(4);
        const std::string run_ = std::to_string(run + 1);
        CheckEveryItemDrawn(*view, "hand-page-run" + run_, inEditor);
        PressSetValueButton(*view);
        Cycles(4);
        CheckEveryItemDrawn(*view, "hand-page-run" + run_ + "-after-press", inEditor);
        m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
        ASSERT_EQ(m_frame->m_runFlag, 0);
    }
}
