// The two-bar progress dialog: made at once from its template, started centred with both bars
// made to repaint, ranges that pass through their upper end, steps of either bar, messages.
#include "korvo/tools/Progres2Dlg.h"

#include "tests/korvo/tools/MultiTabFixture.h"
#include "tests/korvo/tools/ProgressTestSupport.h"
#include "tests/support/EnglishLanguage.h"

#include "lang/Resource.h"

#include <gtest/gtest.h>

namespace progres2_dlg_test
{
using korvo::test::CentreOfWindow;

TEST(Progres2DlgTest, PhasesAndItemsHaveABarEach)
{
    korvo::test::LoadEnglishLanguageLibrary();
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, "owner", WS_POPUP | WS_VISIBLE, 40, 30, 500, 300, nullptr, nullptr));
    CProgres2Dlg progress(&owner);
    ASSERT_TRUE(::IsWindow(progress.m_hWnd));
    EXPECT_FALSE(progress.IsWindowVisible());
    // The window exists already: it is not made twice.
    EXPECT_FALSE(progress.Create(&owner));
    korvo::test::PositionRecorder phases(progress.m_ctlProgress.m_hWnd);
    korvo::test::PositionRecorder items(progress.m_ctlDetail.m_hWnd);

    progress.Start();
    EXPECT_TRUE(progress.IsWindowVisible());
    const CPoint centre = CentreOfWindow(progress);
    const CPoint ownerCentre = CentreOfWindow(owner);
    EXPECT_LE(std::abs(centre.x - ownerCentre.x), 1);
    EXPECT_LE(std::abs(centre.y - ownerCentre.y), 1);
    EXPECT_EQ(phases.positions, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(items.positions, (std::vector<int>{0, 1, 0}));

    // A range shows its upper end and comes back to the lower one.
    phases.positions.clear();
    progress.SetRange(2, 70000, 3);
    EXPECT_EQ(phases.positions, (std::vector<int>{2, 70000, 2}));
    EXPECT_EQ(progress.m_ctlProgress.GetPos(), 2);
    int lower = 0;
    int upper = 0;
    progress.m_ctlProgress.GetRange(lower, upper);
    EXPECT_EQ(upper, 70000);
    items.positions.clear();
    progress.SetDetailRange(0, 10, 2);
    EXPECT_EQ(items.positions, (std::vector<int>{0, 10, 0}));
    progress.StepIt();
    progress.StepDetail();
    progress.StepDetail();
    EXPECT_EQ(progress.m_ctlProgress.GetPos(), 5);
    EXPECT_EQ(progress.m_ctlDetail.GetPos(), 4);

    progress.SetTextFromId(64999);
    CString shown = "x";
    progress.GetDlgItemText(IDC_PROGRESS_TEXT, shown);
    EXPECT_EQ(shown, "");
    progress.SetText("Loading version 12: screens");
    progress.GetDlgItemText(IDC_PROGRESS_TEXT, shown);
    EXPECT_EQ(shown, "Loading version 12: screens");
    korvo::test::SavePicture(progress.m_hWnd, "progress2.png");
}
} // namespace progres2_dlg_test
