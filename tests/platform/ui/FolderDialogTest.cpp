// The folder chooser: the program's callback told when it is ready and of each new selection,
// a folder the program refuses (OK disabled), the status line, folders in the system's form.
#include "platform/ui/FolderDialog.h"

#include "platform/base/Path.h"
#include "tests/platform/ui/DialogFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvo::test;

namespace folder_dialog_test
{
// Plays a user's choices in CFolderDialog through a hook and checks what the program's callback is
// told. DoModal first reports BFFM_INITIALIZED to the callback, then runs the hook, whose
// successful Select calls each report BFFM_SELCHANGED. The callback answers through the dialog,
// and the hook sees the effect through the session. Callback and hook capture the test's locals by
// reference, so they must not run after the test ends.
TEST(FolderDialogTest, TheCallbackSeesTheChoicesAndMayRefuseOne)
{
    const std::string folder = NewTestFolder();
    std::filesystem::create_directories(folder + "/data");
    std::filesystem::create_directories(folder + "/virtual");
    const CString data = SystemPath(folder + "/data");
    const CString refused = SystemPath(folder + "/virtual");

    std::vector<std::pair<UINT, CString>> events;
    CFolderDialog dialog("Choose the data folder:", SystemPath(folder), nullptr);
    dialog.SetCallback([&](CFolderDialog& d, UINT event, const CString& selected) {
        events.emplace_back(event, selected);
        if (event == BFFM_INITIALIZED)
            d.SetStatusText("Choose a folder");
        if (event == BFFM_SELCHANGED && selected == refused)
        {
            d.EnableOK(FALSE);
            d.SetStatusText("Not a data folder");
        }
    });
    std::vector<std::string> seen;
    SetFolderDialogHook([&](FolderDialogSession& session) {
        seen.push_back(session.Prompt().Str());
        seen.push_back(session.StatusText().Str());
        EXPECT_TRUE(session.IsOKEnabled());
        EXPECT_TRUE(session.Select(refused));
        EXPECT_FALSE(session.IsOKEnabled());
        seen.push_back(session.StatusText().Str());
        // This folder was never created: Select fails, the old selection stays, and no event is
        // sent, which is why three events are counted below.
        EXPECT_FALSE(session.Select(SystemPath(folder + "/none")));
        EXPECT_EQ(session.Selection(), refused);
        EXPECT_TRUE(session.Select(data));
        // The callback never enables OK itself; the new selection lifts the earlier refusal.
        EXPECT_TRUE(session.IsOKEnabled());
        return TRUE;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetFolderPath(), data);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Choose the data folder:", "Choose a folder", "Not a data folder"}));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], std::make_pair(BFFM_INITIALIZED, SystemPath(folder)));
    EXPECT_EQ(events[1], std::make_pair(BFFM_SELCHANGED, refused));
    EXPECT_EQ(events[2], std::make_pair(BFFM_SELCHANGED, data));

    // OK pressed on a refused folder is no choice.
    SetFolderDialogHook([&](FolderDialogSession& session) {
        // The callback is still set, so this selection disables OK again, and the hook's TRUE does
        // not count.
        session.Select(refused);
        return TRUE;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Removes the hook, which holds references to this test's locals; without one, DoModal
    // cancels.
    SetFolderDialogHook({});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}
} // namespace folder_dialog_test
