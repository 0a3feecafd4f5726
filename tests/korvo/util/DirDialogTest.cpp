// The folder picker: a root that is no folder refuses at once, the browser opens at the
// initial folder, an item without a path disables OK and clears the status text, and only a
// file-system folder comes back as the choice; through the platform's folder chooser a folder
// outside the root is refused the same way.
#include "korvo/util/DirDialog.h"

#include "platform/base/Path.h"
#include "platform/ui/FolderDialog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// What the browser window shows and what the dialog made it do.
class FakeSite final : public CFolderBrowserSite
{
public:
    void SetSelection(const CString& path) override { selections.push_back(path); }
    void EnableOk(BOOL enable) override { okEnabled = enable; }
    void SetStatusText(const CString& text) override { status = text; }

    std::vector<CString> selections;
    BOOL okEnabled = TRUE;
    CString status = "unchanged";
};

class DirDialogTest : public testing::Test
{
protected:
    void TearDown() override { korvo::util::SetFolderBrowser(nullptr); }
};

TEST_F(DirDialogTest, ARootThatIsNoFolderRefusesWithoutABrowser)
{
    int shown = 0;
    korvo::util::SetFolderBrowser([&](HWND, const CString&, const CString&, CDirDialog&, FolderBrowserItem&) {
        ++shown;
        return TRUE;
    });
    const std::string folder = korvo::test::NewTestFolder();
    korvo::test::WriteText(folder + "/file.txt", "x");
    for (const std::string& root : {folder + "/missing", folder + "/file.txt"})
    {
        SCOPED_TRACE(root);
        CDirDialog dialog("Choose", "", SystemPath(root), nullptr);
        EXPECT_FALSE(dialog.DoModal());
    }
    EXPECT_EQ(shown, 0);
    // The platform's chooser, answered by nobody on the offscreen platform, is cancelled.
    korvo::util::SetFolderBrowser(nullptr);
    CDirDialog dialog("Choose", "", "", nullptr);
    EXPECT_FALSE(dialog.DoModal());
}

TEST_F(DirDialogTest, OkIsEnabledOnlyForItemsWithAPath)
{
    CDirDialog dialog("Choose", "", "", nullptr);
    FakeSite site;
    // Opened with nothing chosen and no initial folder: OK waits for a folder.
    dialog.OnInitialized(site, FolderBrowserItem{});
    EXPECT_FALSE(site.okEnabled);
    EXPECT_EQ(site.status, "");
    struct Case
    {
        const char* path;
        BOOL ok;
        const char* status;
    };
    const Case cases[] = {
        {"\\home\\user\\data", TRUE, "/home/user/data"}, {"", FALSE, ""}, {"\\", TRUE, "/"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        dialog.OnSelectionChanged(site, FolderBrowserItem{c.path, 3});
        EXPECT_EQ(site.okEnabled, c.ok);
        EXPECT_EQ(site.status, c.status);
    }
}

TEST_F(DirDialogTest, TheBrowserOpensAtTheInitialFolderAndGivesTheChoice)
{
    const std::string folder = korvo::test::NewTestFolder();
    const CString root = SystemPath(folder);
    CString shownTitle;
    CString shownRoot;
    FakeSite site;
    korvo::util::SetFolderBrowser([&](HWND, const CString& title, const CString& rootFolder,
                                      CDirDialog& dialog, FolderBrowserItem& chosen) {
        shownTitle = title;
        shownRoot = rootFolder;
        dialog.OnInitialized(site, FolderBrowserItem{});
        chosen = FolderBrowserItem{root + "\\archive", 7};
        return TRUE;
    });
    CDirDialog dialog("Archive folder", root + "\\data", root, nullptr);
    ASSERT_TRUE(dialog.DoModal());
    EXPECT_EQ(shownTitle, "Archive folder");
    EXPECT_EQ(shownRoot, root);
    ASSERT_EQ(site.selections.size(), 1u);
    EXPECT_EQ(site.selections[0], root + "\\data");
    EXPECT_EQ(dialog.m_strPath, root + "\\archive");
    EXPECT_EQ(dialog.m_nImage, 7);
}

TEST_F(DirDialogTest, CancelAndAVirtualChoiceLeaveThePathAlone)
{
    bool cancel = true;
    korvo::util::SetFolderBrowser(
        [&](HWND, const CString&, const CString&, CDirDialog&, FolderBrowserItem& chosen) {
            chosen = FolderBrowserItem{"", 4};
            return cancel ? FALSE : TRUE;
        });
    CDirDialog dialog("Choose", "", "", nullptr);
    dialog.m_strPath = "before";
    EXPECT_FALSE(dialog.DoModal());
    cancel = false;
    EXPECT_FALSE(dialog.DoModal());
    EXPECT_EQ(dialog.m_strPath, "before");
    EXPECT_EQ(dialog.m_nImage, 4);
}
// Through the platform's folder chooser: the prompt above the tree is the title, the initial
// folder is selected, a folder outside the root is refused as an item without a path would be.
TEST_F(DirDialogTest, ThePlatformsChooserKeepsTheRulesAndTheRoot)
{
    const std::string folder = korvo::test::NewTestFolder();
    std::filesystem::create_directories(folder + "/root/data");
    std::filesystem::create_directories(folder + "/root/archive");
    std::filesystem::create_directories(folder + "/elsewhere");
    const CString root = SystemPath(folder + "/root");
    const CString data = root + "\\data";
    const CString archive = root + "\\archive";
    std::vector<std::string> seen;
    SetFolderDialogHook([&](FolderDialogSession& session) {
        seen.push_back(session.Prompt().Str());
        seen.push_back(session.Selection().Str());
        EXPECT_TRUE(session.IsOKEnabled());
        EXPECT_EQ(session.StatusText(), DisplayPath(data.GetString()));
        EXPECT_TRUE(session.Select(SystemPath(folder + "/elsewhere")));
        EXPECT_FALSE(session.IsOKEnabled());
        EXPECT_EQ(session.StatusText(), "");
        EXPECT_TRUE(session.Select(archive));
        EXPECT_TRUE(session.IsOKEnabled());
        EXPECT_EQ(session.StatusText(), DisplayPath(archive.GetString()));
        return TRUE;
    });
    CDirDialog dialog("Archive folder", data, root, nullptr);
    EXPECT_TRUE(dialog.DoModal());
    EXPECT_EQ(dialog.m_strPath, archive);
    EXPECT_EQ(seen, (std::vector<std::string>{"Archive folder", data.Str()}));

    // Without an initial folder nothing is selected and OK waits; OK pressed then is no choice.
    SetFolderDialogHook([&](FolderDialogSession& session) {
        EXPECT_EQ(session.Selection(), "");
        EXPECT_FALSE(session.IsOKEnabled());
        return TRUE;
    });
    CDirDialog empty("Choose", "", "", nullptr);
    EXPECT_FALSE(empty.DoModal());
    SetFolderDialogHook({});
}
} // namespace
