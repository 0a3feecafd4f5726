// The arrange submenus of the layout editors, enabled or greyed as a whole.
#include "korvo/util/ArrangeMenu.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/Menu.h"
#include "platform/ui/res/MenuFlags.h"

#include <gtest/gtest.h>

namespace
{
// Checks that EnableWithSubmenu gives one state to the command's own CCmdUI and, where a submenu
// is attached, to the menu entries as well. This class records the Enable call, while Greyed reads
// the entries back from the menus by position.
class RecordedCmdUI : public CCmdUI
{
public:
    void Enable(BOOL on = TRUE) override { enabled = on; }
    // Neither TRUE nor FALSE, so a missing Enable call fails the comparison.
    BOOL enabled = -1;
};

bool Greyed(CMenu& menu, UINT position)
{
    return (menu.GetMenuState(position, MF_BYPOSITION) & MF_GRAYED) != 0;
}
} // namespace

TEST(ArrangeMenuTest, ASubmenuTakesTheStateOfItsFirstCommandAsAWhole)
{
    CMenu bar;
    CMenu arrange;
    ASSERT_TRUE(bar.CreatePopupMenu());
    ASSERT_TRUE(arrange.CreatePopupMenu());
    arrange.AppendMenu(MF_STRING, 101, "Left");
    arrange.AppendMenu(MF_SEPARATOR);
    arrange.AppendMenu(MF_STRING | MF_MENUBARBREAK, 102, "Right");
    arrange.AppendMenu(MF_STRING, 103, "Top");
    bar.AppendMenu(MF_STRING, 100, "Select all");
    bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(arrange.m_hMenu), "Align");
    // The entries start enabled, so FALSE has to grey them first and TRUE then has to undo that on
    // the same menus.
    for (const BOOL on : {FALSE, TRUE})
    {
        SCOPED_TRACE(on);
        RecordedCmdUI state;
        state.m_nID = 101;
        state.m_pMenu = &bar;
        state.m_pSubMenu = &arrange;
        state.m_nIndex = 1;
        EnableWithSubmenu(&state, on);
        EXPECT_EQ(state.enabled, on);
        EXPECT_EQ(Greyed(bar, 1), !on) << "the submenu's own entry";
        EXPECT_EQ(Greyed(arrange, 0), !on);
        EXPECT_EQ(Greyed(arrange, 3), !on);
        EXPECT_FALSE(Greyed(arrange, 2)) << "a column break is left alone";
        EXPECT_FALSE(Greyed(bar, 0)) << "the others stay";
    }
    // Appending with MF_POPUP made the popup part of bar, which destroys it; arrange gives up the
    // handle so that it is not destroyed twice.
    arrange.Detach();

    RecordedCmdUI plain;
    plain.m_nID = 100;
    EnableWithSubmenu(&plain, FALSE);
    EXPECT_EQ(plain.enabled, FALSE) << "a plain entry is only enabled or not";
}
