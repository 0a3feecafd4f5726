// Control anchoring: a control keeps its distances to the dialog's edges through a resize as
// its anchor and stretch modes say, and a missing control is left alone.
#include "korvo/util/ControlPos.h"

#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

namespace
{
constexpr UINT kControlId = 1001;

// A resizable window standing in for the dialog, with one child control at (20, 30) 100 x 40
// in a 400 x 300 client area: distances 20, 30, 280, 230.
class ControlPosTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dialog.CreateEx(0, nullptr, "dialog", WS_POPUP | WS_THICKFRAME, 0, 0, 400, 300, nullptr,
                                      nullptr));
        ResizeClient(400, 300);
        ASSERT_TRUE(m_control.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(20, 30, 120, 70),
                                     &m_dialog, kControlId));
    }

    void ResizeClient(int width, int height)
    {
        CRect window;
        m_dialog.GetWindowRect(&window);
        CRect client;
        m_dialog.GetClientRect(&client);
        m_dialog.SetWindowPos(nullptr, 0, 0, width + window.Width() - client.Width(),
                              height + window.Height() - client.Height(), SWP_NOMOVE | SWP_NOZORDER);
    }

    CRect ControlRect()
    {
        CRect rect;
        m_control.GetWindowRect(&rect);
        m_dialog.ScreenToClient(&rect);
        return rect;
    }

    CWnd m_dialog;
    CWnd m_control;
};

TEST_F(ControlPosTest, StoredOffsetsAreTheDistancesToTheClientEdges)
{
    CControlPos pos(&m_dialog, kControlId, CControlPos::kAnchorBottomRight);
    pos.StoreOffsets();
    EXPECT_EQ(pos.m_nLeft, 20);
    EXPECT_EQ(pos.m_nTop, 30);
    EXPECT_EQ(pos.m_nRight, 280);
    EXPECT_EQ(pos.m_nBottom, 230);
}

TEST_F(ControlPosTest, ControlsKeepTheirPlaceThroughAResize)
{
    struct Case
    {
        const char* name;
        int anchor;
        int stretch;
        CRect expected; // after the client grows from 400 x 300 to 450 x 330
    };
    const Case cases[] = {
        {"bottom right button", 8, 0, CRect(70, 60, 170, 100)},
        {"list stretched both ways", 0, 3, CRect(20, 30, 170, 100)},
        {"stretched across, anchored at the top", 3, 1, CRect(20, 30, 170, 70)},
        {"left", 1, 0, CRect(20, 30, 120, 70)},
        {"right", 2, 0, CRect(70, 30, 170, 70)},
        {"top", 3, 0, CRect(20, 30, 120, 70)},
        {"bottom", 4, 0, CRect(20, 60, 120, 100)},
        {"top left", 5, 0, CRect(20, 30, 120, 70)},
        {"bottom left", 6, 0, CRect(20, 60, 120, 100)},
        {"top right", 7, 0, CRect(70, 30, 170, 70)},
        {"stretched down, anchored right", 2, 2, CRect(70, 30, 170, 100)},
        {"unknown modes", 9, 4, CRect(20, 30, 120, 70)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResizeClient(400, 300);
        m_control.MoveWindow(20, 30, 100, 40);
        CControlPos pos(&m_dialog, kControlId, c.anchor, c.stretch);
        pos.StoreOffsets();
        ResizeClient(450, 330);
        pos.Reposition();
        EXPECT_EQ(ControlRect(), c.expected);
    }
}

TEST_F(ControlPosTest, ShrinkingMovesByWhatTheControlWasBeforeTheStretch)
{
    CControlPos bottom(&m_dialog, kControlId, CControlPos::kAnchorBottom, CControlPos::kStretchHorizontal);
    bottom.StoreOffsets();
    ResizeClient(390, 290);
    bottom.Reposition();
    // Stretched to the new width less the stored distances, then moved up with the bottom.
    EXPECT_EQ(ControlRect(), CRect(20, 20, 110, 60));

    // Anchored at the right as well, the move comes from the rectangle before the stretch:
    // the stretched control goes on by that much.
    ResizeClient(400, 300);
    m_control.MoveWindow(20, 30, 100, 40);
    CControlPos corner(&m_dialog, kControlId, CControlPos::kAnchorBottomRight,
                       CControlPos::kStretchHorizontal);
    corner.StoreOffsets();
    ResizeClient(390, 290);
    corner.Reposition();
    EXPECT_EQ(ControlRect(), CRect(10, 20, 100, 60));
}

TEST_F(ControlPosTest, GivenOffsetsAndAMissingControl)
{
    CControlPos pos(&m_dialog, kControlId, CControlPos::kAnchorTopLeft);
    pos.SetOffsets(CRect(5, 6, 7, 8));
    EXPECT_EQ(pos.m_nLeft, 5);
    EXPECT_EQ(pos.m_nTop, 6);
    EXPECT_EQ(pos.m_nRight, 7);
    EXPECT_EQ(pos.m_nBottom, 8);
    pos.Reposition();
    EXPECT_EQ(ControlRect(), CRect(5, 6, 105, 46));

    // A control the dialog does not have: nothing is measured or moved.
    CControlPos missing(&m_dialog, 4242, CControlPos::kAnchorBottomRight);
    missing.SetOffsets(CRect(1, 2, 3, 4));
    missing.StoreOffsets();
    EXPECT_EQ(missing.m_nLeft, 1);
    missing.Reposition();
    CControlPos noDialog(nullptr, kControlId, CControlPos::kAnchorBottomRight);
    noDialog.StoreOffsets();
    noDialog.Reposition();
    EXPECT_EQ(ControlRect(), CRect(5, 6, 105, 46));
}

TEST_F(ControlPosTest, TheArrayHandsOutItsControls)
{
    CControlPosArray controls;
    CControlPos first(&m_dialog, kControlId, 8);
    controls.Add(&first);
    ASSERT_EQ(controls.GetSize(), 1);
    EXPECT_EQ(controls[0]->m_nAnchor, 8);
}
} // namespace
