// The demo's page "Motion" live: its objects bound to the demo's variables, the state bitmaps
// of the pump and the valve, the level's marker and lamp following the level, the balance
// point following the inflow and the outflow, the set point slider dragged and the pump's
// mode picked with the mouse in run mode in a page window of the main window.
#include "demo/DemoPlant.h"
#include "korvo/app/KorvolibApp.h"
#include "korvo/app/MainFrame.h"
#include "korvo/app/detail/KorvoDocTemplate.h"
#include "korvo/model/PMaker.h"
#include "korvo/objects/AxisMoveBitmap.h"
#include "korvo/objects/MoveBitmap.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/objects/StateBitmap.h"
#include "korvo/objects/StateColor.h"
#include "korvo/objects/XYMoveBitmap.h"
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
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class DemoMotionPageTest : public korvo::test::DemoProjectTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDemo(1000, 700)); }

    COnePage* Motion(int& index)
    {
        const CObArray& pages = m_document->Content().m_pages;
        for (int i = 0; i < pages.GetSize(); ++i)
        {
            auto* page = static_cast<COnePage*>(pages.GetAt(i));
            if (page->m_strName == "Motion")
            {
                index = i;
                return page;
            }
        }
        return nullptr;
    }
    template <class T> T* Find(COnePage& page, const char* variable, int slot)
    {
        for (int i = 0; i < page.GetItemCount(); ++i)
        {
            COneItem* item = page.GetItem(i);
            for (int k = 0; k < item->GetObjectCount(); ++k)
            {
                auto* object = dynamic_cast<T*>(item->GetObject(k));
                if (object && std::string(object->GetVarName(slot)) == variable)
                    return object;
            }
        }
        return nullptr;
    }
    static COLORREF PixelAt(CWnd* view, int x, int y)
    {
        CClientDC dc(view);
        return dc.GetPixel(x, y) & 0xFFFFFF;
    }
    static void Mouse(CWnd* view, UINT message, int x, int y)
    {
        view->SendMessage(message, 0, MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)));
    }
};
} // namespace

TEST_F(DemoMotionPageTest, ThePageShowsThePlantAndItsSliderSetsTheSetPoint)
{
    int index = -1;
    COnePage* page = Motion(index);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_nNumber, demo::kMotionPage);
    auto* pump = Find<CStateBitmap>(*page, "PUMP", 0);
    auto* valve = Find<CStateBitmap>(*page, "VALVE", 0);
    auto* marker = Find<CYMoveBitmap>(*page, "LEVEL", 1);
    auto* lamp = Find<CStateColor>(*page, "LEVEL", 0);
    auto* slider = Find<CXMoveBitmap>(*page, "SP_INFLOW", 1);
    auto* point = Find<CXYMoveBitmap>(*page, "INFLOW", CXYMoveBitmap::kXSlot);
    auto* mode = Find<CMoveBitmap>(*page, "MODE", CMoveBitmap::kMainSlot);
    ASSERT_TRUE(pump && valve && marker && lamp && slider && point && mode);
    EXPECT_EQ(std::string(point->GetVarName(CXYMoveBitmap::kYSlot)), "FLOW");
    EXPECT_EQ(mode->GetPlaceCount(), 3);
    // The bitmaps the generator wrote, found beside the copied project.
    EXPECT_NE(GetAppBitmap(pump->m_bitmaps.GetAt(1)), nullptr);
    EXPECT_NE(GetAppBitmap(slider->m_nBitmap), nullptr);
    EXPECT_EQ(pump->m_rect.right - pump->m_rect.left, 48);

    m_frame->m_operatorActions = 1;
    m_frame->SendMessage(WM_COMMAND, ID_RUN_START_STOP, 0);
    ASSERT_EQ(m_frame->m_runFlag, 1) << Why();
    m_frame->OnRunCycle();
    CPMaker* pumpVariable = m_document->FindPMakerByName("PUMP");
    CPMaker* valveVariable = m_document->FindPMakerByName("VALVE");
    CPMaker* level = m_document->FindPMakerByName("LEVEL");
    CPMaker* setPoint = m_document->FindPMakerByName("SP_INFLOW");
    ASSERT_TRUE(pumpVariable && valveVariable && level && setPoint);
    pumpVariable->SetLong(1);
    pumpVariable->SetQuality(CPMaker::kQualityGood);
    valveVariable->SetLong(0);
    valveVariable->SetQuality(CPMaker::kQualityGood);
    Cycle();

    m_document->m_nPageToOpen = static_cast<WORD>(index);
    m_document->m_bNextWindowMdi = TRUE;
    CFrameWnd* child = m_app->m_pProjectTemplate->CreateNewFrame(m_document, nullptr);
    ASSERT_NE(child, nullptr);
    m_app->m_pProjectTemplate->InitialUpdateFrame(child, m_document, TRUE);
    AfxPumpWaitingMessages();
    auto* view = dynamic_cast<CKorvolibView*>(page->m_pView);
    ASSERT_NE(view, nullptr);
    child->MoveWindow(0, 0, 820, 560);
    Cycle();
    view->Invalidate();
    view->UpdateWindow();
    AfxPumpWaitingMessages();

    // Bound and following the plant: the running pump, the closed valve, the level.
    EXPECT_EQ(pump->GetState(), 1);
    EXPECT_EQ(valve->GetState(), 0);
    EXPECT_EQ(marker->m_value.Float(), level->GetFloat());
    EXPECT_EQ(lamp->m_value.Float(), level->GetFloat());
    EXPECT_EQ(PixelAt(view, 70, 114), RGB(0, 176, 0));

    // The slider: 7-pixel margins on 400 pixels leave 386 for 0 to 50 m3/h; pressed and
    // released 193 pixels in, it writes 25.
    Mouse(view, WM_LBUTTONDOWN, 60 + 7 + 193, 446);
    Mouse(view, WM_LBUTTONUP, 60 + 7 + 193, 446);
    EXPECT_FLOAT_EQ(setPoint->GetFloat(), 25.0f);
    EXPECT_EQ(setPoint->GetWrittenQuality(), 0xC0);
    Cycle();
    CPMaker* inflow = m_document->FindPMakerByName("INFLOW");
    CPMaker* outflow = m_document->FindPMakerByName("FLOW");
    ASSERT_TRUE(inflow && outflow);
    EXPECT_EQ(point->m_xValue.Float(), inflow->GetFloat());
    EXPECT_EQ(point->m_yValue.Float(), outflow->GetFloat());

    // The mode's pointer: its third place (30 pixels apart, from the top) is "Auto", mode 2.
    CPMaker* modeVariable = m_document->FindPMakerByName("MODE");
    ASSERT_NE(modeVariable, nullptr);
    Mouse(view, WM_LBUTTONDOWN, 565, 395);
    Mouse(view, WM_LBUTTONUP, 565, 395);
    EXPECT_EQ(modeVariable->GetLong(), 2);
    Cycle();
    EXPECT_EQ(mode->GetShownIndex(), 2);
    view->UpdateWindow();
    AfxPumpWaitingMessages();
    korvo::test::SaveScreenshot(m_frame->m_hWnd, "motion.png");
}
