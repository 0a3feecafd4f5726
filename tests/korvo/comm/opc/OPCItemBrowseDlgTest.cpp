// The OPC item browse dialog over an address space of browser nodes made here: branches load
// as they are opened, leaves become picked rows once per variable name, names in use or no
// identifiers keep OK disabled until they are renamed or removed, and the dialog keeps the
// size it was last given.
#include "korvo/comm/opc/OPCItemBrowseDlg.h"

#include "lang/Resource.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/platform/ui/Canvas.h"
#include "tests/support/BrowserNodes.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using Node = korvo::test::BrowserNode;

// Each test builds its dialog in an inner block, so the dialog is gone before the destructor
// releases the nodes it shows. The tests reach into the dialog's own members (the tree, the picked
// list, the conflicts) from steps that run while DoModal blocks.
struct OPCItemBrowseDlgTest : ::testing::Test
{
    // Steps are queued before DoModal. The step has to end the dialog itself with IDOK or
    // IDCANCEL, since nobody else does and DoModal returns only then.
    korvo::test::ModalSteps steps;
    // The only node the fixture releases. plant and tank are plain pointers to nodes below it and
    // are not released on their own.
    Node* server = nullptr;
    Node* plant = nullptr;
    Node* tank = nullptr;
    // Holds the very name that the leaf "Flow" below "Plant" gets, so picking that leaf always
    // makes a conflict.
    std::set<std::string> used{"Plant_Flow"};

    // Sets the state each test starts from. The remembered rectangle is reached through a static
    // function and so outlives a dialog; it is emptied here and again in the destructor, so that
    // no size passes from one test to the next.
    OPCItemBrowseDlgTest()
    {
        korvo::test::LoadEnglishLanguageLibrary();
        COPCItemBrowseDlg::RememberedRect() = RECT{0, 0, 0, 0};
        // The server: a Data Access space with a branch "Plant" (two leaves whose names give
        // one variable name, a leaf in use, a branch "Tank" of two leaves) and "2nd" with a
        // leaf; and an event category, which the tree leaves out below the top.
        server = new Node("Server", "", BOT_SERVER);
        plant = server->Branch("Plant");
        plant->Leaf("Level.PV");
        plant->Leaf("Level_PV");
        plant->Leaf("Flow");
        tank = plant->Branch("Tank");
        tank->Leaf("Temperature");
        tank->Leaf("Pressure");
        plant->Add(new Node("Alarms", "Alarms", BOT_SERVER_SPECIFICATION, BOST_AE));
        server->Branch("2nd")->Leaf("Speed");
    }
    ~OPCItemBrowseDlgTest() override
    {
        server->Release();
        COPCItemBrowseDlg::RememberedRect() = RECT{0, 0, 0, 0};
    }

    // The returned function reads the set when it is called and holds the fixture's pointer, so a
    // dialog that keeps it must not outlive the fixture.
    COPCItemBrowseDlg::NameUsed Used()
    {
        return [this](const char* name) { return used.count(name) ? TRUE : FALSE; };
    }
    // Searches one level only: the top level when parent is null, else the direct children. It
    // compares the object name of the CTreeItem held as item data, not the text shown. Children
    // exist only once their branch was expanded, so a search below an unopened branch gives
    // nullptr.
    static HTREEITEM Child(CTreeCtrl& tree, HTREEITEM parent, const char* text)
    {
        for (HTREEITEM item = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); item;
             item = tree.GetNextSiblingItem(item))
        {
            if (reinterpret_cast<CTreeItem*>(tree.GetItemData(item))->GetObjectName() == text)
                return item;
        }
        return nullptr;
    }
    // Joins the variable name (column 0) and the item identifier (column 1) of each picked row in
    // list order, for example "Plant_Flow=Plant.Flow". The strings are copies and stay usable
    // after the dialog is gone.
    static std::vector<std::string> Rows(COPCItemBrowseDlg& dialog)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < dialog.m_pList->GetItemCount(); ++row)
            rows.push_back(std::string(dialog.m_pList->GetItemText(row, 0)) + "=" +
                           std::string(dialog.m_pList->GetItemText(row, 1)));
        return rows;
    }
    static BOOL OkEnabled(COPCItemBrowseDlg& dialog) { return dialog.GetDlgItem(IDOK)->IsWindowEnabled(); }
};
} // namespace

// Opens "Plant" but not "Tank", then adds the selected branch. Of the four children, "Flow" gives
// a row although its name is in use, "Level.PV" gives Plant_Level_PV, "Level_PV" gives the same
// name and no second row, and "Tank" adds nothing.
TEST_F(OPCItemBrowseDlgTest, BranchesLoadWhenOpenedAndASelectedBranchAddsOnlyWhatWasLoaded)
{
    // Declared outside the dialog's block, because they are filled while it runs and compared
    // after it has closed.
    std::vector<std::string> rows;
    std::vector<std::string> plantChildren;
    {
        COPCItemBrowseDlg dialog(server, Used(), nullptr);
        steps.Add([&] {
            CTreePage& tree = *dialog.m_pTab->GetTreePage();
            const HTREEITEM plantItem = Child(tree, nullptr, "Plant");
            ASSERT_NE(plantItem, nullptr);
            EXPECT_EQ(tree.GetChildItem(plantItem), nullptr); // nothing loaded yet
            tree.Expand(plantItem, TVE_EXPAND);
            for (HTREEITEM item = tree.GetChildItem(plantItem); item; item = tree.GetNextSiblingItem(item))
                plantChildren.emplace_back(
                    reinterpret_cast<CTreeItem*>(tree.GetItemData(item))->GetObjectName());
            // Starts at -1 so that a lookup that fills nothing in cannot pass for an image.
            int image = -1;
            int selected = -1;
            tree.GetItemImage(Child(tree, plantItem, "Flow"), image, selected);
            EXPECT_EQ(image, COPCItemMultiTab::kLeafImage);
            tree.GetItemImage(Child(tree, plantItem, "Tank"), image, selected);
            EXPECT_EQ(image, COPCItemMultiTab::kClosedImage);
            // "Plant" selected, "Tank" below it never opened: its leaves stay out.
            tree.SetItemState(plantItem, TVIS_SELECTED, TVIS_SELECTED);
            dialog.OnAdd();
            rows = Rows(dialog);
            korvo::test::SaveScreenshot(dialog.m_hWnd, "opc_item_browse.png");
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    // The event category is left out; "Level.PV" and "Level_PV" give one name, one row.
    // (The tree shows each level sorted by name.)
    EXPECT_EQ(plantChildren, (std::vector<std::string>{"Flow", "Level.PV", "Level_PV", "Tank"}));
    // The shared name keeps the identifier of the leaf that comes first: "Level.PV" sorts before
    // "Level_PV", so the row points at Plant.Level.PV.
    EXPECT_EQ(rows, (std::vector<std::string>{"Plant_Flow=Plant.Flow", "Plant_Level_PV=Plant.Level.PV"}));
}

// Follows four rows through the dialog. Two are conflicts: row 0 (1st_Speed) is cured by a rename
// and row 1 (Plant_Flow) by removal. OK is checked after each stage, and the result must keep the
// order of the remaining rows.
TEST_F(OPCItemBrowseDlgTest, ConflictsKeepOKDisabledUntilRenamedOrRemovedAndOKGivesTheRowsInOrder)
{
    // Added before the dialog is built, so that the branch is among the top-level items the step
    // looks up.
    Node* odd = server->Branch("1st");
    odd->Leaf("Speed");
    std::vector<std::string> names;
    std::vector<std::string> itemIds;
    std::vector<std::string> conflictsAfterAdd;
    {
        COPCItemBrowseDlg dialog(server, Used(), nullptr);
        steps.Add([&] {
            CTreePage& tree = *dialog.m_pTab->GetTreePage();
            const HTREEITEM plantItem = Child(tree, nullptr, "Plant");
            const HTREEITEM oddItem = Child(tree, nullptr, "1st");
            tree.Expand(plantItem, TVE_EXPAND);
            tree.Expand(oddItem, TVE_EXPAND);
            // "Plant" has to be expanded first: until then "Tank" is not in the tree and Child
            // would return nullptr.
            tree.Expand(Child(tree, plantItem, "Tank"), TVE_EXPAND);
            // A double click on a leaf adds it: "1st_Speed" begins with a digit, "Plant_Flow"
            // is a variable's name already.
            for (const auto& [branch, leaf] : {std::pair{oddItem, "Speed"}, std::pair{plantItem, "Flow"}})
            {
                // Sends the command the tree control would send for a double click, with the
                // item's data pointer as LPARAM, so no mouse input is needed.
                const DWORD_PTR node = tree.GetItemData(Child(tree, branch, leaf));
                dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OPC_ITEM_TREE, CMultiTab::kDoubleClickCode),
                                   static_cast<LPARAM>(node));
            }
            tree.SetItemState(Child(tree, plantItem, "Tank"), TVIS_SELECTED, TVIS_SELECTED);
            dialog.OnAdd();
            // Copied at this point because the rename and the removal below change the dialog's
            // conflict list.
            for (int i = 0; i < dialog.m_conflicts.GetSize(); ++i)
                conflictsAfterAdd.emplace_back(dialog.m_conflicts[i]);
            EXPECT_FALSE(OkEnabled(dialog));
            // A rename to a name in use is refused; to a free identifier it is taken.
            NMLVDISPINFO edit{};
            // Builds by hand the notification that ends a label edit, aimed at row 0, which holds
            // 1st_Speed. The return value is the dialog's verdict: FALSE drops the text, TRUE
            // accepts it.
            edit.hdr.hwndFrom = dialog.m_pList->m_hWnd;
            edit.hdr.idFrom = IDC_OPC_ITEM_PICKED;
            edit.hdr.code = LVN_ENDLABELEDIT;
            edit.item.iItem = 0;
            // A writable array, since pszText is not a pointer to const.
            char taken[] = "Plant_Flow";
            edit.item.pszText = taken;
            EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, IDC_OPC_ITEM_PICKED, reinterpret_cast<LPARAM>(&edit)),
                      FALSE);
            char renamed[] = "First_Speed";
            edit.item.pszText = renamed;
            EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, IDC_OPC_ITEM_PICKED, reinterpret_cast<LPARAM>(&edit)),
                      TRUE);
            dialog.m_pList->SetItemText(0, 0, renamed); // the list takes the accepted text
            EXPECT_FALSE(OkEnabled(dialog));            // "Plant_Flow" is left
            // Clears the selection so that the screenshot shows the conflict rows without the
            // highlight.
            for (int row = 0; row < dialog.m_pList->GetItemCount(); ++row)
                dialog.m_pList->SetItemState(row, 0, LVIS_SELECTED);
            korvo::test::SaveScreenshot(dialog.m_hWnd, "opc_item_browse_conflict.png");
            // Selects row 1 alone, the one with Plant_Flow, so that the remove button takes out
            // just the remaining conflict.
            for (int row = 0; row < dialog.m_pList->GetItemCount(); ++row)
                dialog.m_pList->SetItemState(row, row == 1 ? LVIS_SELECTED : 0, LVIS_SELECTED);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OPC_ITEM_REMOVE, BN_CLICKED), 0);
            EXPECT_TRUE(OkEnabled(dialog));
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // The result is read while the dialog still exists, and its texts are copied out for the
        // checks below.
        for (int i = 0; i < dialog.m_result.GetSize(); ++i)
        {
            names.emplace_back(dialog.m_result[i]->GetVariableName());
            itemIds.emplace_back(dialog.m_result[i]->GetFullObjectName());
        }
    }
    EXPECT_EQ(conflictsAfterAdd, (std::vector<std::string>{"1st_Speed", "Plant_Flow"}));
    EXPECT_EQ(names,
              (std::vector<std::string>{"First_Speed", "Plant_Tank_Pressure", "Plant_Tank_Temperature"}));
    // The renamed row still has the identifier "1st.Speed": a rename changes the variable's name,
    // never the item it refers to.
    EXPECT_EQ(itemIds,
              (std::vector<std::string>{"1st.Speed", "Plant.Tank.Pressure", "Plant.Tank.Temperature"}));
}

// Both tabs show a picture of their own from the tab strip's image list: each image is there,
// draws something besides the transparent colour, and the two differ.
TEST_F(OPCItemBrowseDlgTest, TheTreeAndListTabsCarryTheirImages)
{
    // Gathered inside the step and checked after the dialog has closed, because the image list is
    // reached through the tab control.
    std::vector<int> tabImages;
    int imageCount = 0;
    std::vector<std::string> drawn;
    std::vector<int> inked;
    {
        COPCItemBrowseDlg dialog(server, Used(), nullptr);
        steps.Add([&] {
            CTabCtrl& tab = *dialog.m_pTab;
            for (int index = 0; index < tab.GetItemCount(); ++index)
            {
                TCITEM item{};
                // GetItem fills in only the fields the mask names, so without TCIF_IMAGE iImage
                // would stay 0.
                item.mask = TCIF_IMAGE;
                ASSERT_TRUE(tab.GetItem(index, &item));
                tabImages.push_back(item.iImage);
            }
            const HIMAGELIST images = tab.GetImageList();
            imageCount = ImageList_GetImageCount(images);
            for (const int image : tabImages)
            {
                // A new canvas for each image, so that nothing of the first picture is left under
                // the second.
                korvo::test::Canvas canvas(18, 16);
                ImageList_Draw(images, image, canvas.dc.GetSafeHdc(), 0, 0, ILD_TRANSPARENT);
                std::string rows;
                int count = 0;
                for (int y = 0; y < 16; ++y)
                {
                    // Columns 0 to 17 inclusive make 18 characters, with '.' for a pixel left
                    // untouched. A row with 13 dots therefore adds 18 - 13 = 5 to the count.
                    const std::string row = canvas.Row(y, 0, 17);
                    count += static_cast<int>(18 - std::count(row.begin(), row.end(), '.'));
                    // The rows are strung together into one text for the whole picture, so that a
                    // single comparison tells two images apart.
                    rows += row;
                }
                drawn.push_back(rows);
                inked.push_back(count);
            }
            korvo::test::SaveScreenshot(dialog.m_hWnd, "opc_item_browse_tabs.png");
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        dialog.DoModal();
    }
    ASSERT_EQ(tabImages, (std::vector<int>{17, 18}));
    // Index 18 is valid only in a list of at least 19 images.
    EXPECT_GT(imageCount, 18);
    // Keeps the indexing below within bounds.
    ASSERT_EQ(inked.size(), 2u);
    // More than 20 of the 18 * 16 = 288 pixels must be drawn, which rules out an empty or nearly
    // empty image.
    EXPECT_GT(inked[0], 20);
    EXPECT_GT(inked[1], 20);
    EXPECT_NE(drawn[0], drawn[1]);
}

// Runs two dialogs one after the other. The first is destroyed before the second is built, so the
// size can reach the second only through the remembered rectangle. Only width and height are
// compared, not the position.
TEST_F(OPCItemBrowseDlgTest, TheDialogOpensWithTheSizeItWasLastGiven)
{
    CRect first;
    CRect second;
    CRect resized;
    {
        COPCItemBrowseDlg dialog(server, Used(), nullptr);
        steps.Add([&] {
            dialog.GetWindowRect(&first);
            dialog.MoveWindow(first.left, first.top, first.Width() + 120, first.Height() + 60);
            // Read back from the window instead of calculated, so that the second dialog is
            // compared with the size the first one really had.
            dialog.GetWindowRect(&resized);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        dialog.DoModal();
    }
    {
        COPCItemBrowseDlg dialog(server, Used(), nullptr);
        steps.Add([&] {
            dialog.GetWindowRect(&second);
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        dialog.DoModal();
    }
    // Shows that the resize took effect. Without it the two checks below would also pass for a
    // dialog that always opens at its default size.
    EXPECT_EQ(resized.Width(), first.Width() + 120);
    EXPECT_EQ(second.Width(), resized.Width());
    EXPECT_EQ(second.Height(), resized.Height());
}

// The failure is set before the dialog is built, and the dialog must still open and close
// normally: one message box, no top-level items.
TEST_F(OPCItemBrowseDlgTest, AServerThatCannotBeEnumeratedIsShownAndLeavesAnEmptyDialog)
{
    server->failEnumeration = true;
    std::vector<std::string> boxes;
    // Answers each message box with IDOK and records its text, so that no box waits for a user.
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        boxes.emplace_back(request.text.GetString());
        return IDOK;
    });
    // Starts at -1, so that a step that never ran is not mistaken for an empty top level.
    int topLevel = -1;
    {
        COPCItemBrowseDlg dialog(server, Used(), nullptr);
        steps.Add([&] {
            topLevel = dialog.m_topLevel.GetSize();
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        });
        dialog.DoModal();
    }
    // The hook refers to the local vector boxes and has to be taken out before that goes out of
    // scope.
    SetMessageBoxHook({});
    EXPECT_EQ(topLevel, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].empty());
}

// Needs no dialog: it chains CTreeItem objects by hand and asks the last one for its name. It also
// checks that the items give back their references to the nodes.
TEST(OPCTreeItemTest, VariableNamesAreThePathWithEveryOtherCharacterAnUnderscore)
{
    // Compared as a difference, so that nodes alive for other reasons do not matter.
    const int aliveBefore = Node::alive;
    // In the second row "Ä" and "ß" give one underscore each, not one per UTF-8 byte: "Ä-Straße"
    // becomes "__Stra_e", then an underscore joins "x_y". The third row shows that a leading digit
    // is kept; judging whether a name is an identifier is not done here.
    const struct
    {
        std::vector<std::string> path;
        const char* name;
    } rows[] = {
        {{"Plant", "Level.PV"}, "Plant_Level_PV"},
        {{"Ä-Straße", "x y"}, "__Stra_e_x_y"},
        {{"9", "A"}, "9_A"},
    };
    for (const auto& row : rows)
    {
        // Holds only the topmost item. The items below belong to their parents and go with it at
        // the end of each round, before the final count of nodes.
        std::vector<std::unique_ptr<CTreeItem>> owners;
        CTreeItem* parent = nullptr;
        for (const std::string& part : row.path)
        {
            auto* node = new Node(part, part);
            auto* item = new CTreeItem(parent, node, TRUE);
            // Gives up the creator's reference, leaving the node to the one the item holds.
            node->Release();
            if (!parent)
                owners.emplace_back(item);
            parent = item;
        }
        EXPECT_EQ(std::string(parent->GetVariableName()), row.name);
    }
    // The items released every node they held.
    EXPECT_EQ(Node::alive, aliveBefore);
}
