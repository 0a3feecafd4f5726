// Accelerator tables by handle: loading and copying, and which key messages become which
// commands with the modifier keys that are down.
#include "platform/ui/Accelerators.h"

#include "platform/ui/KeyState.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/Wnd.h"
#include "tests/platform/ui/FrameTestIds.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Feeds single key messages to TranslateAccelerator and checks which commands reach a window that
// records them. The modifiers are not part of a message but come from the keyboard state, so
// SetKeys has to run before each translation. Tables are built from an array and loaded from the
// program's resources, and CopyAcceleratorTable reads their entries back.
class CCommandWnd : public CWnd
{
public:
    std::vector<std::pair<UINT, UINT>> commands; // id, notification code

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    }
};

// The high bit, 0x80, marks a key as down. The whole state is replaced, so every key not named
// here counts as up.
void SetKeys(bool shift, bool control, bool alt)
{
    BYTE state[256] = {};
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = control ? 0x80 : 0;
    state[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(state);
}

TEST(AcceleratorsTest, KeysWithTheirModifiersBecomeCommands)
{
    CCommandWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "keys", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    // The first three entries match virtual keys in key-down messages; the last lacks FVIRTKEY and
    // matches a character in WM_CHAR.
    const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'N', 100},
                             {FVIRTKEY | FSHIFT, VK_DELETE, 101},
                             {FVIRTKEY, VK_F1, 102},
                             {0, '+', 103}};
    HACCEL table = CreateAcceleratorTable(entries, 4);
    ASSERT_NE(table, nullptr);
    struct Case
    {
        const char* name;
        UINT message;
        WPARAM key;
        bool shift, control, alt;
        UINT command; // 0: not translated
    };
    // Modifiers must match exactly for virtual keys, so an extra Shift defeats Ctrl+N. For the
    // character "+" Shift does not matter.
    const Case cases[] = {
        {"Ctrl+N", WM_KEYDOWN, 'N', false, true, false, 100},
        {"N alone", WM_KEYDOWN, 'N', false, false, false, 0},
        {"Ctrl+Shift+N", WM_KEYDOWN, 'N', true, true, false, 0},
        {"Shift+Del", WM_KEYDOWN, VK_DELETE, true, false, false, 101},
        {"F1", WM_KEYDOWN, VK_F1, false, false, false, 102},
        {"F1 released", WM_KEYUP, VK_F1, false, false, false, 0},
        {"the character +", WM_CHAR, '+', true, false, false, 103},
        {"+ as a key", WM_KEYDOWN, '+', false, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wnd.commands.clear();
        SetKeys(c.shift, c.control, c.alt);
        MSG msg{wnd.m_hWnd, c.message, c.key, 1, 0, {0, 0}};
        EXPECT_EQ(TranslateAccelerator(wnd.m_hWnd, table, &msg), c.command ? 1 : 0);
        if (c.command)
        {
            ASSERT_EQ(wnd.commands.size(), 1u);
            // The notification code 1 tells a command from an accelerator apart from one from a
            // menu, which carries 0.
            EXPECT_EQ(wnd.commands[0], std::make_pair(c.command, 1u));
        }
        else
        {
            EXPECT_TRUE(wnd.commands.empty());
        }
    }
    // The keyboard state outlives this test, so the keys are released again.
    SetKeys(false, false, false);
    ACCEL copy[4];
    // Without a buffer the call returns the number of entries; with one it copies no more than
    // asked for.
    EXPECT_EQ(CopyAcceleratorTable(table, nullptr, 0), 4);
    EXPECT_EQ(CopyAcceleratorTable(table, copy, 2), 2);
    EXPECT_EQ(copy[1].cmd, 101);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    MSG msg{wnd.m_hWnd, WM_KEYDOWN, VK_F1, 1, 0, {0, 0}};
    // F1 gave command 102 before, but a destroyed table translates nothing.
    EXPECT_EQ(TranslateAccelerator(wnd.m_hWnd, table, &msg), 0);
}

TEST(AcceleratorsTest, ResourceTablesLoad)
{
    AfxSetResourceHandle(AfxGetInstanceHandle());
    HACCEL table = LoadAccelerators(nullptr, MAKEINTRESOURCE(IDR_TEST_FRAME));
    ASSERT_NE(table, nullptr);
    ACCEL entries[2];
    ASSERT_EQ(CopyAcceleratorTable(table, entries, 2), 2);
    EXPECT_EQ(entries[0].cmd, ID_FILE_NEW);
    EXPECT_EQ(entries[0].key, 'N');
    EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL);
    DestroyAcceleratorTable(table);
    EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(4711)), nullptr);
}
} // namespace
