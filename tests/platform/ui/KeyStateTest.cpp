// The key state table: down and toggled bits as input arrives, modifier keys and buttons
// from each event, the "pressed since last asked" bit of the asynchronous form, and setting
// the whole table.
#include "platform/ui/KeyState.h"

#include "platform/ui/qt/UiLoop.h"

#include <gtest/gtest.h>

#include <array>

namespace key_state_test
{
using korvo::ui::UpdateKeyStateFromInput;

constexpr unsigned kShift = 0x02000000;      // Qt::ShiftModifier
constexpr unsigned kLeftButton = 0x00000001; // Qt::LeftButton

TEST(KeyStateTest, DownAndToggledFollowTheInput)
{
    std::array<BYTE, 256> clean{};
    ASSERT_TRUE(::SetKeyboardState(clean.data()));
    UpdateKeyStateFromInput(WM_KEYDOWN, VK_CAPITAL, 0, 0);
    EXPECT_EQ(static_cast<unsigned short>(::GetKeyState(VK_CAPITAL)), 0x8001u);
    UpdateKeyStateFromInput(WM_KEYDOWN, VK_CAPITAL, 0, 0); // auto-repeat: no second toggle
    UpdateKeyStateFromInput(WM_KEYUP, VK_CAPITAL, 0, 0);
    EXPECT_EQ(::GetKeyState(VK_CAPITAL), 1);
    UpdateKeyStateFromInput(WM_KEYDOWN, VK_CAPITAL, 0, 0);
    UpdateKeyStateFromInput(WM_KEYUP, VK_CAPITAL, 0, 0);
    EXPECT_EQ(::GetKeyState(VK_CAPITAL), 0);

    // Modifiers and buttons come with every event.
    UpdateKeyStateFromInput(WM_MOUSEMOVE, 0, kShift, kLeftButton);
    EXPECT_LT(::GetKeyState(VK_SHIFT), 0);
    EXPECT_LT(::GetKeyState(VK_LBUTTON), 0);
    EXPECT_GE(::GetKeyState(VK_CONTROL), 0);
    UpdateKeyStateFromInput(WM_MOUSEMOVE, 0, 0, 0);
    EXPECT_GE(::GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(::GetKeyState(VK_LBUTTON), 0);

    // Pressed since asked: once.
    UpdateKeyStateFromInput(WM_KEYDOWN, 'Q', 0, 0);
    UpdateKeyStateFromInput(WM_KEYUP, 'Q', 0, 0);
    EXPECT_EQ(::GetAsyncKeyState('Q'), 1);
    EXPECT_EQ(::GetAsyncKeyState('Q'), 0);

    std::array<BYTE, 256> state{};
    state[VK_F5] = 0x80;
    ASSERT_TRUE(::SetKeyboardState(state.data()));
    EXPECT_LT(::GetKeyState(VK_F5), 0);
    std::array<BYTE, 256> read{};
    ASSERT_TRUE(::GetKeyboardState(read.data()));
    EXPECT_EQ(read, state);
    EXPECT_FALSE(::GetKeyboardState(nullptr));
}
} // namespace key_state_test
