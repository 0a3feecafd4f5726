// The one-bar progress dialog: made at once from its template, started centred on its parent,
// ranges of 32 bits, steps, and its message from a text or a string id (a missing one empty).
#include "korvo/tools/ProgresDlg.h"

#include "tests/korvo/tools/MultiTabFixture.h"
#include "tests/korvo/tools/ProgressTestSupport.h"
#include "tests/support/EnglishLanguage.h"

#include "lang/Resource.h"

#include "platform/ui/StandardIds.h"

#include <gtest/gtest.h>

namespace progres_dlg_test
{
using korvo::test::CentreOfWindow;

// Walks one dialog through its life in a single test: construction on a visible owner, Start, a
// range with steps, then messages. The steps build on each other, since each check reads the state
// the calls before it left. A recorder hooked into the bar's window procedure notes the positions
// set.
TEST(ProgresDlgTest, TheBarAndTheMessageFollowTheOperation)
{
    korvo::test::LoadEnglishLanguageLibrary();
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 100, 80, 600, 400, nullptr, nullptr));
    CProgresDlg progress(&owner);
    ASSERT_TRUE(::IsWindow(progress.m_hWnd));
    EXPECT_FALSE(progress.IsWindowVisible());
    ASSERT_NE(progress.GetDlgItem(IDC_PROGRESS_BAR), nullptr);
    ASSERT_NE(progress.GetDlgItem(IDC_PROGRESS_TEXT), nullptr);
    // Attached before Start so that the position set there is caught. Declared after the dialog,
    // it is destroyed first and can give the bar its old window procedure back.
    korvo::test::PositionRecorder bar(progress.m_ctlProgress.m_hWnd);

    progress.Start();
    EXPECT_TRUE(progress.IsWindowVisible());
    const CPoint centre = CentreOfWindow(progress);
    const CPoint ownerCentre = CentreOfWindow(owner);
    EXPECT_LE(std::abs(centre.x - ownerCentre.x), 1);
    EXPECT_LE(std::abs(centre.y - ownerCentre.y), 1);
    int lower = -1;
    int upper = -1;
    progress.m_ctlProgress.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(bar.positions, (std::vector<int>{0}));

    // More than 16 bits of items count right.
    progress.SetRange(0, 100000, 25000);
    // 100000 does not fit in 16 bits; cut down to them it would read back as 34464.
    progress.m_ctlProgress.GetRange(lower, upper);
    EXPECT_EQ(upper, 100000);
    EXPECT_EQ(progress.m_ctlProgress.GetPos(), 0);
    progress.StepIt();
    progress.StepIt();
    EXPECT_EQ(progress.m_ctlProgress.GetPos(), 50000);

    progress.SetText("Saving stations");
    CString shown;
    progress.GetDlgItemText(IDC_PROGRESS_TEXT, shown);
    EXPECT_EQ(shown, "Saving stations");
    progress.SetTextFromId(AFX_IDS_IDLEMESSAGE);
    progress.GetDlgItemText(IDC_PROGRESS_TEXT, shown);
    EXPECT_EQ(shown, "Ready");
    // An id without a string must clear the "Ready" left by the call before, not leave it
    // standing.
    progress.SetTextFromId(64999);
    progress.GetDlgItemText(IDC_PROGRESS_TEXT, shown);
    EXPECT_EQ(shown, "");

    progress.SetText("Saving variables (2 of 4)");
    korvo::test::SavePicture(progress.m_hWnd, "progress.png");
}
} // namespace progres_dlg_test
