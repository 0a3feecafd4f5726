// The browse dialog over the test's own registry: what it shows when it opens with the server
// list's arguments, which buttons a selection enables, taking a server, a kept tree shown again
// without a look-up, Refresh, another computer whose registry is not reached, and the network
// tree of the computer pickers.
#include "korvo/comm/AllBrowseDlg.h"

#include "korvo/comm/NetTreeItem.h"

#include "lang/Resource.h"

#include "platform/base/Registry.h"
#include "platform/ui/WindowMessage.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/OpcServerKeys.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Node = CNetTreeItem;

class AllBrowseDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\HALM\\Korvo\\Computers\\PLANT7", 0, nullptr,
                                 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        korvo::test::WriteOpcServerKeys({"All.Three.1", "{A0000000-0000-0000-0000-000000000001}", "All three",
                                         true, korvo::test::kDa10CategoryKey, korvo::test::kDa20CategoryKey});
        korvo::test::WriteOpcServerKeys(
            {"Key.Only.1", "{A0000000-0000-0000-0000-000000000003}", "Key only", true, "", ""});
    }

    // The item of the path of texts below the top level ("My Computer", "OPC 2.0", ...).
    static HTREEITEM Find(CTreeCtrl& tree, std::initializer_list<const char*> path)
    {
        HTREEITEM parent = TVI_ROOT;
        HTREEITEM found = nullptr;
        for (const char* text : path)
        {
            found = nullptr;
            for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
                if (tree.GetItemText(item) == text)
                    found = item;
            if (!found)
                return nullptr;
            parent = found;
        }
        return found;
    }

    static std::string Children(CTreeCtrl& tree, HTREEITEM parent)
    {
        std::string text;
        for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
            text += (text.empty() ? "" : ",") + std::string(tree.GetItemText(item));
        return text;
    }

    static BOOL Enabled(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled(); }
};
} // namespace

TEST_F(AllBrowseDlgTest, TheServerListPicksAServerAndKeepsTheTreeForTheNextBrowse)
{
    Node* kept = nullptr;
    {
        CAllBrowseDlg dialog(nullptr, FALSE, FALSE, Node::kOpcServer, nullptr, Node::kOpcServer,
                             Node::kNetwork);
        korvo::test::ModalSteps steps;
        steps.Add([&] {
            CTreeCtrl& tree = dialog.m_tree;
            CString title;
            dialog.GetWindowText(title);
            EXPECT_EQ(title, "OPC Server");
            // This computer's servers are known as soon as the dialog shows; the network has
            // its expand button only.
            EXPECT_EQ(Children(tree, TVI_ROOT), "My Computer,Computers");
            EXPECT_EQ(Children(tree, Find(tree, {"My Computer"})),
                      "OPC 1.0a by 1.0a,OPC 1.0a by 2.0,OPC 2.0");
            EXPECT_EQ(Children(tree, Find(tree, {"My Computer", "OPC 1.0a by 1.0a"})),
                      "All.Three.1,Key.Only.1");
            EXPECT_EQ(Children(tree, Find(tree, {"My Computer", "OPC 2.0"})), "All.Three.1");
            EXPECT_EQ(Children(tree, Find(tree, {"Computers"})), "");

            // Nothing selected, a category, a server.
            EXPECT_FALSE(Enabled(dialog, IDOK));
            tree.SelectItem(Find(tree, {"My Computer", "OPC 1.0a by 2.0"}));
            EXPECT_FALSE(Enabled(dialog, IDOK));
            EXPECT_TRUE(Enabled(dialog, IDC_ALL_BROWSE_REFRESH));
            tree.SelectItem(Find(tree, {"My Computer", "OPC 1.0a by 1.0a", "Key.Only.1"}));
            EXPECT_TRUE(Enabled(dialog, IDOK));
            EXPECT_FALSE(Enabled(dialog, IDC_ALL_BROWSE_REFRESH));
            CString text;
            dialog.GetDlgItemText(IDC_ALL_BROWSE_TEXT, text);
            EXPECT_EQ(text, "Key only: {A0000000-0000-0000-0000-000000000003}");
            korvo::test::SaveScreenshot(dialog.m_hWnd, "all-browse-dialog.png");
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        ASSERT_NE(dialog.GetSelectedNode(), nullptr);
        EXPECT_EQ(dialog.GetSelectedNode()->m_name, "Key.Only.1");
        EXPECT_EQ(dialog.GetSelectedNode()->m_remoteName, "{A0000000-0000-0000-0000-000000000003}");
        kept = dialog.GetRoot();
    }
    // The dialog did not own the tree: it lives on, no longer inserted anywhere.
    ASSERT_NE(kept, nullptr);
    std::unique_ptr<Node> owner(kept);
    EXPECT_FALSE(kept->GetChild(0)->IsInserted());

    // A server registered now is not seen by the kept tree until Refresh looks again.
    korvo::test::WriteOpcServerKeys(
        {"Late.1", "{A0000000-0000-0000-0000-000000000009}", "Late", true, "", ""});
    CAllBrowseDlg again(nullptr, FALSE, FALSE, Node::kOpcServer, kept, Node::kOpcServer, Node::kNetwork);
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CTreeCtrl& tree = again.m_tree;
        const HTREEITEM category = Find(tree, {"My Computer", "OPC 1.0a by 1.0a"});
        EXPECT_EQ(Children(tree, category), "All.Three.1,Key.Only.1");
        tree.SelectItem(category);
        again.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ALL_BROWSE_REFRESH, BN_CLICKED), 0);
        EXPECT_EQ(Children(tree, Find(tree, {"My Computer", "OPC 1.0a by 1.0a"})),
                  "All.Three.1,Key.Only.1,Late.1");
        // The network is looked up when expanded: its computer, then the computer's categories.
        const HTREEITEM network = Find(tree, {"Computers"});
        tree.Expand(network, TVE_EXPAND);
        EXPECT_EQ(Children(tree, network), "PLANT7");
        const HTREEITEM computer = Find(tree, {"Computers", "PLANT7"});
        tree.Expand(computer, TVE_EXPAND);
        EXPECT_EQ(Children(tree, computer), "OPC 1.0a by 1.0a,OPC 1.0a by 2.0,OPC 2.0");
        again.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
}

// Another computer's registry is not reached from here: its categories stay empty, and the
// dialog says why beside them, when a category is expanded and when it is selected; Refresh
// looks again and says it again.
TEST_F(AllBrowseDlgTest, AnotherComputersEmptyCategoriesSayWhy)
{
    CAllBrowseDlg dialog(nullptr, FALSE, TRUE, Node::kOpcServer, nullptr, Node::kOpcServer, Node::kNetwork);
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CTreeCtrl& tree = dialog.m_tree;
        const auto text = [&] {
            CString shown;
            dialog.GetDlgItemText(IDC_ALL_BROWSE_TEXT, shown);
            return std::string(shown.GetString());
        };
        const auto saysWhy = [](const std::string& shown) {
            return shown.find("PLANT7") != std::string::npos &&
                   shown.find("registry of that computer is not reached") != std::string::npos;
        };
        tree.Expand(Find(tree, {"Computers"}), TVE_EXPAND);
        tree.Expand(Find(tree, {"Computers", "PLANT7"}), TVE_EXPAND);
        const HTREEITEM category = Find(tree, {"Computers", "PLANT7", "OPC 2.0"});
        ASSERT_NE(category, nullptr);
        EXPECT_FALSE(saysWhy(text())) << text();
        tree.Expand(category, TVE_EXPAND);
        EXPECT_EQ(Children(tree, category), "");
        EXPECT_TRUE(saysWhy(text())) << text();
        korvo::test::SaveScreenshot(dialog.m_hWnd, "all-browse-unreached.png");
        // Another node says its own description; the category says why again.
        tree.SelectItem(Find(tree, {"My Computer", "OPC 1.0a by 1.0a", "Key.Only.1"}));
        EXPECT_FALSE(saysWhy(text())) << text();
        tree.SelectItem(category);
        EXPECT_TRUE(saysWhy(text())) << text();
        dialog.SetDlgItemText(IDC_ALL_BROWSE_TEXT, "");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ALL_BROWSE_REFRESH, BN_CLICKED), 0);
        EXPECT_TRUE(saysWhy(text())) << text();
        // This computer's categories reach their registry and say nothing of the kind.
        tree.SelectItem(Find(tree, {"My Computer", "OPC 2.0"}));
        EXPECT_FALSE(saysWhy(text())) << text();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.Done());
}

TEST_F(AllBrowseDlgTest, TheComputerPickersSeeTheNetworkDownToTheComputers)
{
    CAllBrowseDlg dialog(nullptr, FALSE, TRUE, Node::kComputer, nullptr, -1, Node::kComputer);
    korvo::test::ModalSteps steps;
    steps.Add([&] {
        CTreeCtrl& tree = dialog.m_tree;
        // Enumerated while the dialog opened; a computer has no expand button.
        EXPECT_EQ(Children(tree, TVI_ROOT), "Computers");
        EXPECT_EQ(Children(tree, Find(tree, {"Computers"})), "PLANT7");
        const HTREEITEM computer = Find(tree, {"Computers", "PLANT7"});
        EXPECT_EQ(tree.GetChildItem(computer), nullptr);
        tree.SelectItem(computer);
        EXPECT_TRUE(Enabled(dialog, IDOK));
        EXPECT_FALSE(Enabled(dialog, IDC_ALL_BROWSE_REFRESH));
        korvo::test::SaveScreenshot(dialog.m_hWnd, "all-browse-computers.png");
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetSelectedNode()->m_name, "PLANT7");
}
