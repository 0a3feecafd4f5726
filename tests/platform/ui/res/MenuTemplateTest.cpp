// Menu templates: the stored tree and the checks that refuse damaged ones.
#include "platform/ui/res/MenuTemplate.h"

#include "platform/ui/res/ResourceFormat.h"

#include <gtest/gtest.h>

namespace
{
// Checks that a menu tree keeps its nesting, texts and flags through encoding and decoding, and
// that unsound trees are rejected. The sample puts commands both inside a pop-up and at the top
// level, so lookup by id has to search more than one level. The second test feeds the decoder
// cut-off bytes first, then complete encodings of trees whose shape is wrong.
MenuTemplate SampleMenu()
{
    MenuTemplate menu;
    MenuItemTemplate file;
    file.flags = MF_POPUP;
    file.text = "&File";
    MenuItemTemplate open;
    open.id = 0xE101;
    open.text = "&Open...\tCtrl+O";
    MenuItemTemplate separator;
    separator.flags = MF_SEPARATOR;
    MenuItemTemplate exit;
    exit.id = 0xE141;
    exit.flags = MF_GRAYED;
    exit.text = "E&xit";
    file.items = {open, separator, exit};
    MenuItemTemplate help;
    help.id = 0xE140;
    help.flags = MF_HELP;
    help.text = "&About";
    menu.items = {file, help};
    return menu;
}
} // namespace

TEST(MenuTemplateTest, TreeReadsBackAsWritten)
{
    const std::vector<BYTE> bytes = EncodeMenuTemplate(SampleMenu());
    MenuTemplate menu;
    ASSERT_TRUE(DecodeMenuTemplate(bytes.data(), bytes.size(), menu));
    ASSERT_EQ(menu.items.size(), 2u);
    EXPECT_TRUE(menu.items[0].IsPopup());
    ASSERT_EQ(menu.items[0].items.size(), 3u);
    EXPECT_EQ(menu.items[0].items[0].text, "&Open...\tCtrl+O");
    EXPECT_TRUE(menu.items[0].items[1].IsSeparator());
    // An exact comparison: the decoded flags may not keep extra bits, such as a marker used only
    // in the stored form.
    EXPECT_EQ(menu.items[0].items[2].flags, MF_GRAYED);
    // This item sits inside the File pop-up, so the search must descend into nested items.
    ASSERT_NE(menu.FindCommand(0xE141), nullptr);
    EXPECT_EQ(menu.FindCommand(0xE141)->text, "E&xit");
    EXPECT_EQ(menu.FindCommand(0xE140)->flags, MF_HELP);
    // The pop-up and the separator were given no id, and asking for 0 must not return either of
    // them.
    EXPECT_EQ(menu.FindCommand(0), nullptr);
}

TEST(MenuTemplateTest, DamagedTreesAreRefused)
{
    const std::vector<BYTE> bytes = EncodeMenuTemplate(SampleMenu());
    MenuTemplate menu;
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(DecodeMenuTemplate(bytes.data(), size, menu)) << size;

    // A command item with items of its own.
    MenuTemplate odd;
    MenuItemTemplate command;
    command.id = 1;
    // The parent lacks MF_POPUP, so its child contradicts its flags.
    command.items.push_back(MenuItemTemplate{});
    odd.items.push_back(command);
    const std::vector<BYTE> oddBytes = EncodeMenuTemplate(odd);
    EXPECT_FALSE(DecodeMenuTemplate(oddBytes.data(), oddBytes.size(), menu));

    // Pop-ups nested without end.
    MenuItemTemplate deep;
    deep.flags = MF_POPUP;
    // Each pass wraps the tree in one more pop-up. Starting from a single one, 40 passes give 41
    // levels, which must exceed the depth the decoder accepts.
    for (int i = 0; i < 40; ++i)
    {
        MenuItemTemplate outer;
        outer.flags = MF_POPUP;
        outer.items.push_back(deep);
        deep = outer;
    }
    MenuTemplate nested;
    nested.items.push_back(deep);
    const std::vector<BYTE> deepBytes = EncodeMenuTemplate(nested);
    EXPECT_FALSE(DecodeMenuTemplate(deepBytes.data(), deepBytes.size(), menu));
}
