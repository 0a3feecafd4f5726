// The moving bitmaps operated with the mouse in run mode, in a page window of the real main
// window over the demo's variables: dragging a horizontal bitmap writes the rounded value at
// the release with good quality, a pick writes the index of the nearest place, and an enable
// variable at 0 refuses the press. The run cycle's refresh then shows the new values: the
// bitmap where the value puts it, the state bitmap and the state colour of the new states.
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/model/PMaker.h"
#include "korvo/objects/AxisMoveBitmap.h"
#include "korvo/objects/MoveBitmap.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/StateBitmap.h"
#include "korvo/objects/StateColor.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/screens/KorvolibView.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/ui/DC.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "tests/korvo/app/DemoProjectFixture.h"
#include "tests/platform/ui/BmpBytes.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class MovingBitmapsRunModeTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDemo(1000, 700)); }

    CPMaker* Variable(const char* name)
    {
        CPMaker* variable = m_document->FindPMakerByName(name);
        EXPECT_NE(variable, nullptr) << name;
        return variable;
    }
    static void Set(CPMaker* variable, LONG value)
    {
        variable->SetLong(value);
        variable->SetQuality(CPMaker::kQualityGood);
    }

    // A page with, in one item at (40, 40): an operable X bitmap of 0..10 over TANK2_VALVE on
    // (0, 0)..(100, 20); a moving bitmap with places at x 0, 50 and 100 over TANK3_VALVE on
    // (0, 40)..(120, 60); a second X bitmap over TANK2_VALVE enabled by TANK4_VALVE on
    // (0, 80)..(100, 100); a state colour over TANK2_VALVE (red up to 5, green above) on
    // (120, 0)..(160, 20); a state bitmap over TANK3_VALVE (red, green, blue for 0, 1, 2) on
    // (140, 40).
    void AddPage()
    {
        const std::string folder = korvo::test::NewTestFolder();
        auto bitmapOf = [&](const char* name, int width, int height, COLORREF colour) {
            const std::string path = folder + "/" + name;
            korvo::test::WriteBytes(
                path, korvo::test::BmpFile(width, height, 24, false, {}, [&](int, int) { return colour; }));
            return static_cast<WORD>(AddAppBitmap(SystemPath(path)));
        };
        auto* page = new COnePage;
        page->m_strName = "MOVING";
        page->m_rcPage = RECT{0, 0, 400, 300};
        page->m_crBack = RGB(255, 255, 255);
        auto* item = new COneItem;
        item->m_rcDesign = DESIGNRECT{40, 40, 160, 240};
        item->m_rect = RECT{40, 40, 240, 160};

        m_slider = new CXMoveBitmap;
        m_slider->SetRect(RECT{0, 0, 100, 20});
        m_slider->m_max.SetLong(10);
        m_slider->m_nFlags |= CAxisMoveBitmap::kOperable;
        m_slider->SetVarName(1, "TANK2_VALVE");
        m_slider->m_nBitmap = bitmapOf("knob.bmp", 10, 20, RGB(0, 0, 255));
        item->AddObject(m_slider);

        m_picker = new CMoveBitmap;
        m_picker->SetRect(RECT{0, 40, 120, 60});
        m_picker->SetPlaceCount(3);
        m_picker->m_places.SetAt(1, CMoveBitmap::MakePlace(50, 0));
        m_picker->m_places.SetAt(2, CMoveBitmap::MakePlace(100, 0));
        m_picker->m_nFlags |= CMoveBitmap::kOperable;
        m_picker->SetVarName(1, "TANK3_VALVE");
        item->AddObject(m_picker);

        m_guarded = new CXMoveBitmap;
        m_guarded->SetRect(RECT{0, 80, 100, 100});
        m_guarded->m_max.SetLong(10);
        m_guarded->m_nFlags |= CAxisMoveBitmap::kOperable;
        m_guarded->SetVarName(0, "TANK4_VALVE");
        m_guarded->SetVarName(1, "TANK1_VALVE");
        item->AddObject(m_guarded);

        auto* lamp = new CStateColor;
        lamp->SetRect(RECT{120, 0, 160, 20});
        lamp->m_nFlags = kValueLong; // a plain fill
        lamp->m_table.m_rangeHigh = 10;
        lamp->m_table.m_colors.SetAt(0, RGB(255, 0, 0));
        lamp->m_table.m_colors.Add(RGB(0, 255, 0));
        lamp->m_table.m_limits.AddFloat(5.0f);
        lamp->SetVarName(0, "TANK2_VALVE");
        item->AddObject(lamp);

        auto* states = new CStateBitmap;
        states->SetRect(RECT{140, 40, 160, 60});
        states->SetStateCount(3);
        states->m_thresholds.SetAt(0, 0);
        states->m_thresholds.SetAt(1, 1);
        states->m_bitmaps.SetAt(0, bitmapOf("red.bmp", 20, 20, RGB(255, 0, 0)));
        states->m_bitmaps.SetAt(1, bitmapOf("green.bmp", 20, 20, RGB(0, 255, 0)));
        states->m_bitmaps.SetAt(2, bitmapOf("blue.bmp", 20, 20, RGB(0, 0, 255)));
        states->m_nFlags = kValueLong;
        states->SetVarName(0, "TANK3_VALVE");
        item->AddObject(states);

        // As the document does for the pages it reads.
        item->RecalcMetrics();
        page->AddItem(item);
        m_document->Content().m_pages.Add(page);
        m_pageIndex = m_document->Content().m_pages.GetSize() - 1;
        m_frame->SetPagesChanged();
    }
    CKorvolibView* OpenPage()
    {
        m_document->m_nPageToOpen = static_cast<WORD>(m_pageIndex);
        m_document->m_bNextWindowMdi = TRUE;
        CFrameWnd* child = m_app->m_pProjectTemplate->CreateNewFrame(m_document, nullptr);
        if (!child)
            return nullptr;
        m_app->m_pProjectTemplate->InitialUpdateFrame(child, m_document, TRUE);
        AfxPumpWaitingMessages();
        auto* page = static_cast<COnePage*>(m_document->Content().m_pages.GetAt(m_pageIndex));
        return dynamic_cast<CKorvolibView*>(page->m_pView);
    }
    void StartRun()
    {
        m_frame->m_operatorActions = 1;
        m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
        ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
        m_frame->OnRunCycle();
        Cycle();
    }
    static COLORREF PixelAt(CWnd* view, int x, int y)
    {
        CClientDC dc(view);
        return dc.GetPixel(x, y) & 0xFFFFFF;
    }
    static void Paint(CWnd* view)
    {
        view->UpdateWindow();
        AfxPumpWaitingMessages();
    }
    static void Mouse(CWnd* view, UINT message, int x, int y)
    {
        view->SendMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON,
                          MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)));
    }

    CXMoveBitmap* m_slider = nullptr;
    CMoveBitmap* m_picker = nullptr;
    CXMoveBitmap* m_guarded = nullptr;
    int m_pageIndex = -1;
};
} // namespace

TEST_F(MovingBitmapsRunModeTest, DraggingPickingAndARefusedPress)
{
    AddPage();
    StartRun();
    CKorvolibView* view = OpenPage();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_nMode, CKorvolibView::kModeRun);
    CPMaker* slid = Variable("TANK2_VALVE");
    CPMaker* picked = Variable("TANK3_VALVE");
    CPMaker* enable = Variable("TANK4_VALVE");
    CPMaker* guarded = Variable("TANK1_VALVE");
    ASSERT_EQ(m_slider->GetVar(1), slid);
    ASSERT_EQ(m_guarded->GetVar(0), enable);
    Set(slid, 0);
    Set(picked, 0);
    Set(enable, 0);
    Set(guarded, 3);
    Cycle();
    view->Invalidate();
    Paint(view);
    // Value 0: the knob at the left, the lamp red, the first state's bitmap.
    EXPECT_EQ(PixelAt(view, 45, 50), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(view, 170, 50), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(view, 190, 90), RGB(255, 0, 0));

    // The drag: pressed at 20 of 100 (the value 2), moved to 74 (7.4 rounds to 7), released
    // there; only the release writes the variable.
    Mouse(view, WM_LBUTTONDOWN, 60, 50);
    EXPECT_EQ(view->m_nOperState, 1);
    Mouse(view, WM_MOUSEMOVE, 114, 52);
    EXPECT_EQ(slid->GetLong(), 0);
    Mouse(view, WM_LBUTTONUP, 114, 52);
    EXPECT_EQ(view->m_nOperState, 0);
    EXPECT_EQ(slid->GetLong(), 7);
    EXPECT_EQ(slid->GetWrittenQuality(), 0xC0);

    // The pick: nearest to the place at x 50.
    Mouse(view, WM_LBUTTONDOWN, 40 + 70, 40 + 45);
    Mouse(view, WM_LBUTTONUP, 40 + 70, 40 + 45);
    EXPECT_EQ(picked->GetLong(), 1);
    Mouse(view, WM_LBUTTONDOWN, 40 + 119, 40 + 45);
    Mouse(view, WM_LBUTTONUP, 40 + 119, 40 + 45);
    EXPECT_EQ(picked->GetLong(), 2);

    // The next cycle shows them: the knob at 7 of 10 over a travel of 90 (x 63), the lamp
    // green, the state bitmap's third state.
    Cycle();
    Paint(view);
    EXPECT_EQ(PixelAt(view, 40 + 62, 50), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(view, 40 + 64, 50), RGB(0, 0, 255));
    EXPECT_EQ(PixelAt(view, 45, 50), RGB(255, 255, 255));
    EXPECT_EQ(PixelAt(view, 170, 50), RGB(0, 255, 0));
    EXPECT_EQ(PixelAt(view, 190, 90), RGB(0, 0, 255));

    // The enable variable at 0 refuses the press; at 1 the press writes.
    Mouse(view, WM_LBUTTONDOWN, 40 + 90, 40 + 90);
    EXPECT_EQ(view->m_nOperState, 0);
    Mouse(view, WM_LBUTTONUP, 40 + 90, 40 + 90);
    EXPECT_EQ(guarded->GetLong(), 3);
    Set(enable, 1);
    Cycle();
    Mouse(view, WM_LBUTTONDOWN, 40 + 90, 40 + 90);
    Mouse(view, WM_LBUTTONUP, 40 + 90, 40 + 90);
    EXPECT_EQ(guarded->GetLong(), 9);
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "moving_bitmaps_run_mode.png");
}
