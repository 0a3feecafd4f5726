// The recent-file list: newest first without repeats, its size, the profile entries
// "File1".."File<n>" of "Recent File List", and the menu items it puts in place of its command.
#include "platform/ui/RecentFileList.h"

#include "platform/ui/Menu.h"
#include "platform/ui/WinApp.h"

#include <gtest/gtest.h>

namespace
{
std::vector<CString> Names(const CRecentFileList& list)
{
    std::vector<CString> names;
    for (int i = 0; i < list.GetSize(); ++i)
        names.push_back(list[i]);
    return names;
}

TEST(RecentFileListTest, NewestFirstWithoutRepeatsUpToItsSize)
{
    CRecentFileList list(0, "Recent File List", "File%d", 3);
    for (const char* path :
         {"\\a\\one.kpr", "\\a\\two.kpr", "\\a\\one.kpr", "\\a\\three.kpr", "\\a\\four.kpr"})
        list.Add(path);
    EXPECT_EQ(Names(list), (std::vector<CString>{"\\a\\four.kpr", "\\a\\three.kpr", "\\a\\one.kpr"}));
    // File names differ by case on this system.
    list.Add("\\a\\FOUR.kpr");
    EXPECT_EQ(list[0], "\\a\\FOUR.kpr");
    EXPECT_EQ(list.GetSize(), 3);
    list.Remove(1);
    list.Remove(7);
    EXPECT_EQ(Names(list), (std::vector<CString>{"\\a\\FOUR.kpr", "\\a\\three.kpr"}));
}

TEST(RecentFileListTest, TheProfileKeepsTheListInItsEntries)
{
    CWinApp app("RecentTest");
    app.SetRegistryKey("Halm");
    app.m_pszProfileName = "Korvo";
    app.LoadStdProfileSettings(8);
    ASSERT_NE(app.m_pRecentFileList, nullptr);
    EXPECT_EQ(app.m_pRecentFileList->GetSize(), 0);
    app.AddToRecentFileList("\\p\\first.kpr");
    app.AddToRecentFileList("\\p\\second.kpr");
    app.SaveStdProfileSettings();
    EXPECT_EQ(app.GetProfileString("Recent File List", "File1"), "\\p\\second.kpr");
    EXPECT_EQ(app.GetProfileString("Recent File List", "File2"), "\\p\\first.kpr");
    // Read back by another start; an entry past the list's end is gone after the next save.
    app.WriteProfileString("Recent File List", "File3", "\\p\\old.kpr");
    app.LoadStdProfileSettings(8);
    EXPECT_EQ(app.m_pRecentFileList->GetSize(), 3);
    app.m_pRecentFileList->Remove(2);
    app.SaveStdProfileSettings();
    EXPECT_EQ(app.GetProfileString("Recent File List", "File3", "none"), "none");
    app.LoadStdProfileSettings(0);
    EXPECT_EQ(app.m_pRecentFileList, nullptr);
}

TEST(RecentFileListTest, TheMenuShowsTheFilesInPlaceOfTheFirstEntry)
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_FILE_OPEN, "&Open");
    menu.AppendMenu(MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1, "Recent File");
    menu.AppendMenu(MF_STRING, ID_APP_EXIT, "E&xit");
    CRecentFileList list(0, "Recent File List", "File%d", 4, 24);
    CCmdUI state;
    state.m_pMenu = &menu;
    state.m_nIndex = 1;
    state.m_nID = ID_FILE_MRU_FILE1;
    state.m_nIndexMax = 3;
    // Empty: the item keeps its text and is disabled.
    list.UpdateMenu(&state);
    EXPECT_NE(menu.GetMenuState(1, MF_BYPOSITION) & MF_GRAYED, 0u);

    list.Add("\\data\\R&D\\a.kpr");
    list.Add("\\data\\projects\\plants\\north\\long name.kpr");
    state.m_nIndex = 1;
    state.m_nID = ID_FILE_MRU_FILE1;
    list.UpdateMenu(&state);
    ASSERT_EQ(menu.GetMenuItemCount(), 4u);
    CString text;
    menu.GetMenuString(1, text, MF_BYPOSITION);
    // Names are shown in the host's form.
    EXPECT_EQ(text, "&1 /data/.../long name.kpr");
    menu.GetMenuString(2, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&2 /data/R&&D/a.kpr");
    EXPECT_EQ(menu.GetMenuItemID(2), static_cast<UINT>(ID_FILE_MRU_FILE2));
    EXPECT_EQ(menu.GetMenuItemID(3), static_cast<UINT>(ID_APP_EXIT));
    EXPECT_EQ(state.m_nIndex, 2u);
    EXPECT_EQ(state.m_nIndexMax, 4u);
    // A name too long even alone is shown whole.
    CString name;
    CRecentFileList tight(0, "Recent File List", "File%d", 4, 8);
    tight.Add("\\data\\a very long file name.kpr");
    ASSERT_TRUE(tight.GetDisplayName(name, 0, nullptr, 0));
    EXPECT_EQ(name, "a very long file name.kpr");
    EXPECT_FALSE(tight.GetDisplayName(name, 0, nullptr, 0, FALSE));
    // A file of the current folder is named without it.
    ASSERT_TRUE(list.GetDisplayName(name, 1, "\\data\\R&D\\", 10));
    EXPECT_EQ(name, "a.kpr");
}
} // namespace
