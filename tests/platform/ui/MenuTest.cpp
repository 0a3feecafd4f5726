// Menus: loading a resource menu, changing and asking items by command and by position,
// pop-ups that the update handlers prepare, the menu bar of a window (which takes its room
// from the window, not from the client area), the toolkit's menus built from the handles and
// choosing from them, and pop-up menus tracked in a modal loop.
#include "platform/ui/Menu.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/res/Resource.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/qt/WindowRecord.h"
#include "platform/ui/qt/WindowWidget.h"
#include "tests/platform/ui/FrameTestIds.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <string>
#include <vector>

namespace
{
std::string Text(HMENU menu, UINT item, UINT flags)
{
    char text[128];
    GetMenuString(menu, item, text, sizeof text, flags);
    return text;
}

// A window that notes the menu messages it hears.
class CMenuWnd : public CWnd
{
public:
    std::vector<UINT> commands;
    std::vector<HMENU> initPopups;
    std::vector<UINT> selected;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_INITMENUPOPUP)
        {
            initPopups.push_back(reinterpret_cast<HMENU>(wParam));
            // The update handler's part: disable the second item of every pop-up.
            EnableMenuItem(reinterpret_cast<HMENU>(wParam), 1, MF_BYPOSITION | MF_GRAYED);
        }
        if (message == WM_MENUSELECT)
            selected.push_back(LOWORD(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST(MenuTest, AResourceMenuLoadsWithItsPopupsCommandsAndStates)
{
    AfxSetResourceHandle(AfxGetInstanceHandle());
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_TEST_FRAME));
    ASSERT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_EQ(Text(menu, 0, MF_BYPOSITION), "&File");
    EXPECT_EQ(menu.GetMenuItemID(0), static_cast<UINT>(-1));
    CMenu* file = menu.GetSubMenu(0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetMenuItemID(0), static_cast<UINT>(ID_FILE_NEW));
    EXPECT_EQ(Text(*file, 0, MF_BYPOSITION), "&New\tCtrl+N");
    EXPECT_EQ(file->GetMenuItemID(2), 0u); // a separator
    // By command the search goes into the pop-ups.
    EXPECT_EQ(Text(menu, ID_APP_EXIT, MF_BYCOMMAND), "E&xit");
    EXPECT_NE(GetMenuState(menu, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // A pop-up's state has its item count in the high byte.
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION) >> 8, static_cast<UINT>(file->GetMenuItemCount()));
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(4711)), nullptr);
}

TEST(MenuTest, ItemsChangeByCommandAndByPosition)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 10, "Ten");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 30, "Thirty");
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 40, "Forty");
    ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "Sub"));
    menu.InsertMenu(30, MF_BYCOMMAND | MF_STRING, 20, "Twenty");
    menu.InsertMenu(static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, 50, "Fifty");
    std::vector<UINT> ids;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
        ids.push_back(menu.GetMenuItemID(static_cast<int>(i)));
    EXPECT_EQ(ids, (std::vector<UINT>{10, 0, 20, 30, static_cast<UINT>(-1), 50}));

    // States: the previous one is returned; unknown items give -1.
    EXPECT_EQ(menu.EnableMenuItem(40, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(menu.EnableMenuItem(40, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(menu.CheckMenuItem(0, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
    EXPECT_NE(menu.GetMenuState(10, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(menu.EnableMenuItem(99, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_TRUE(menu.CheckMenuRadioItem(10, 30, 20, MF_BYCOMMAND));
    EXPECT_EQ(menu.GetMenuState(10, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_NE(menu.GetMenuState(20, MF_BYCOMMAND) & MF_CHECKED, 0u);

    ASSERT_TRUE(menu.ModifyMenu(20, MF_BYCOMMAND | MF_STRING, 21, "Twenty-one"));
    EXPECT_EQ(Text(menu, 21, MF_BYCOMMAND), "Twenty-one");
    CString text;
    menu.GetMenuString(4, text, MF_BYPOSITION);
    EXPECT_EQ(text, "Sub");

    // Removing keeps a pop-up alive; deleting destroys it.
    const HMENU popup = ::GetSubMenu(menu, 4);
    ASSERT_TRUE(menu.RemoveMenu(4, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(popup));
    ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Again"));
    ASSERT_TRUE(menu.DeleteMenu(static_cast<UINT>(menu.GetMenuItemCount() - 1), MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(popup));
    EXPECT_FALSE(menu.DeleteMenu(99, MF_BYCOMMAND));
    // A text cut to the buffer keeps whole characters.
    menu.ModifyMenu(0, MF_BYPOSITION | MF_STRING, 10, "\xC3\xBC\xC3\xBC");
    char small[4];
    EXPECT_EQ(GetMenuString(menu, 0, small, sizeof small, MF_BYPOSITION), 2);
    EXPECT_STREQ(small, "\xC3\xBC");
}

TEST(MenuTest, TheMenuBarTakesItsRoomOutsideTheClientArea)
{
    CMenuWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "menu", WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, nullptr, nullptr));
    CRect without;
    wnd.GetClientRect(&without);
    CRect window;
    wnd.GetWindowRect(&window);
    CMenu menu;
    menu.CreateMenu();
    CMenu file;
    file.CreatePopupMenu();
    file.AppendMenu(MF_STRING, 100, "&Open");
    file.AppendMenu(MF_STRING, 101, "&Close");
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(file.Detach()), "&File");
    ASSERT_TRUE(wnd.SetMenu(&menu));
    EXPECT_EQ(GetMenu(wnd.m_hWnd), menu.m_hMenu);
    CRect with;
    wnd.GetClientRect(&with);
    CRect windowWith;
    wnd.GetWindowRect(&windowWith);
    EXPECT_EQ(windowWith, window);
    EXPECT_EQ(with.Width(), without.Width());
    EXPECT_LT(with.Height(), without.Height());
    const int barHeight = without.Height() - with.Height();
    // Client coordinates start below the bar.
    CPoint corner(0, 0);
    wnd.ClientToScreen(&corner);
    CPoint windowCorner(0, 0);
    ::ClientToScreen(wnd.m_hWnd, &windowCorner);
    EXPECT_EQ(corner, windowCorner);
    auto* record = korvo::ui::FindWindowRecord(wnd.m_hWnd);
    ASSERT_NE(record, nullptr);
    auto* bar = record->widget->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->height(), barHeight);
    EXPECT_EQ(corner.y - barHeight, record->widget->mapToGlobal(QPoint(0, 0)).y());

    // The bar shows the menu's items; opening the pop-up asks the window first.
    ASSERT_EQ(bar->actions().size(), 1);
    QMenu* popup = bar->actions()[0]->menu();
    ASSERT_NE(popup, nullptr);
    popup->popup(QPoint(0, 0));
    ASSERT_EQ(wnd.initPopups.size(), 1u);
    ASSERT_EQ(popup->actions().size(), 2);
    EXPECT_TRUE(popup->actions()[0]->isEnabled());
    EXPECT_FALSE(popup->actions()[1]->isEnabled());
    // Choosing posts the command; hovering tells the item.
    popup->actions()[0]->hover();
    popup->actions()[0]->trigger();
    popup->hide();
    AfxPumpWaitingMessages();
    EXPECT_EQ(wnd.commands, std::vector<UINT>{100});
    ASSERT_FALSE(wnd.selected.empty());
    EXPECT_EQ(wnd.selected.front(), 100u);
    EXPECT_EQ(wnd.selected.back(), 0u); // closed

    // Without the menu the client area has the whole window again; the menu is not destroyed.
    const HMENU handle = menu.Detach();
    ASSERT_TRUE(SetMenu(wnd.m_hWnd, nullptr));
    wnd.GetClientRect(&with);
    EXPECT_EQ(with, without);
    EXPECT_TRUE(IsMenu(handle));
    // A window's menu goes with the window.
    SetMenu(wnd.m_hWnd, handle);
    wnd.DestroyWindow();
    EXPECT_FALSE(IsMenu(handle));
}

TEST(MenuTest, APopupMenuIsTrackedInAModalLoop)
{
    CMenuWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                               nullptr, nullptr));
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 7, "Seven");
    menu.AppendMenu(MF_STRING, 8, "Eight");
    // The user takes the first item while the loop waits.
    int entered = 0;
    SetMessageLoopBlockHook([&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        {
            ++entered;
            popup->actions()[0]->trigger();
            popup->hide();
        }
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 20, 20, &owner), 7);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(owner.initPopups, std::vector<HMENU>{menu.m_hMenu});
    EXPECT_TRUE(owner.commands.empty());
    // Without TPM_RETURNCMD the command is posted; a closed menu posts nothing.
    EXPECT_TRUE(menu.TrackPopupMenu(0, 20, 20, &owner));
    AfxPumpWaitingMessages();
    EXPECT_EQ(owner.commands, std::vector<UINT>{7});
    SetMessageLoopBlockHook([&] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            popup->hide();
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 20, 20, &owner), 0);
    SetMessageLoopBlockHook(nullptr);

    // The test hook stands in for the user.
    SetTrackPopupMenuHook([](HMENU, HWND) { return 8u; });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, owner.m_hWnd, nullptr), 8);
    SetTrackPopupMenuHook(nullptr);
    EXPECT_FALSE(TrackPopupMenu(nullptr, 0, 0, 0, 0, owner.m_hWnd, nullptr));
}

TEST(MenuTest, UpdateHandlersReachMenuItemsThroughCCmdUI)
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 1, "One");
    menu.AppendMenu(MF_STRING, 2, "Two");
    CCmdUI state;
    state.m_pMenu = &menu;
    state.m_nIndexMax = 2;
    state.m_nIndex = 0;
    state.m_nID = 1;
    state.Enable(FALSE);
    state.SetCheck(1);
    state.m_nIndex = 1;
    state.m_nID = 2;
    state.SetRadio(TRUE);
    state.SetText("Deux");
    EXPECT_NE(menu.GetMenuState(0, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_NE(menu.GetMenuState(0, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_NE(menu.GetMenuState(1, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_EQ(Text(menu, 1, MF_BYPOSITION), "Deux");
}
} // namespace
