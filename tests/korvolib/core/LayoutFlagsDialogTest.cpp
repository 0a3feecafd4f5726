// The layout-flags dialog as the object property dialogs open it: the boxes show the flags,
// clicks follow the dialog's rules and refresh the boxes, OK writes the six bits back over bits
// 2 and 7, Cancel changes nothing; a size-fixed object's stretch box is disabled.
#include "korvo/objects/KisRect.h"
#include "korvo/objects/LayoutFlagsDlg.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/ui/res/Resource.h"
#include "tests/support/DialogSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

using korvo::test::Click;
using korvo::test::DialogSteps;
using korvo::test::IsItemChecked;
using korvo::test::IsItemEnabled;

namespace
{
constexpr int kStretch = CLayoutFlagsDlg::kFirstBoxId;
constexpr int kProportional = kStretch + 1;
constexpr int kKeepLeft = kStretch + 2;
constexpr int kFollowRight = kStretch + 3;
constexpr int kKeepTop = kStretch + 4;
constexpr int kFollowBottom = kStretch + 5;

// The library manager's English language library as the current resource module.
class LayoutFlagsDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_module = LoadLibrary("KorvoLibENG.DLL");
        ASSERT_NE(m_module, nullptr);
        m_previous = AfxGetResourceHandle();
        AfxSetResourceHandle(m_module);
    }
    void TearDown() override
    {
        AfxSetResourceHandle(m_previous);
        if (m_module)
            FreeLibrary(m_module);
    }

    // The active dialog (the one EditLayoutFlags opened).
    static CWnd& Active() { return *CWnd::FromHandle(::GetActiveWindow()); }

    HMODULE m_module = nullptr;
    HINSTANCE m_previous = nullptr;
};
} // namespace

TEST_F(LayoutFlagsDialogTest, ClicksFollowTheRulesAndOkWritesTheSixBits)
{
    CKisRect object;
    object.m_nLayout = 0x84 | CKisRect::LAYOUT_SCALE | CKisRect::LAYOUT_UNIFORM;
    DialogSteps steps;
    steps.Add([&] {
        CWnd& dialog = Active();
        EXPECT_TRUE(IsItemChecked(dialog, kStretch));
        EXPECT_TRUE(IsItemChecked(dialog, kProportional));
        for (int box = kKeepLeft; box <= kFollowBottom; ++box)
            EXPECT_FALSE(IsItemEnabled(dialog, box)) << box;
        Click(dialog, kProportional);
        for (int box = kKeepLeft; box <= kFollowBottom; ++box)
            EXPECT_TRUE(IsItemEnabled(dialog, box)) << box;
        Click(dialog, kKeepLeft);
        Click(dialog, kFollowRight);
        Click(dialog, kKeepTop);
        EXPECT_TRUE(IsItemChecked(dialog, kKeepLeft));
        EXPECT_TRUE(IsItemChecked(dialog, kFollowRight));
        // Without stretch the keep-left edge and the follow-right edge exclude each other.
        Click(dialog, kStretch);
        EXPECT_FALSE(IsItemChecked(dialog, kStretch));
        EXPECT_TRUE(IsItemChecked(dialog, kKeepLeft));
        EXPECT_FALSE(IsItemChecked(dialog, kFollowRight));
        Click(dialog, kFollowBottom);
        EXPECT_FALSE(IsItemChecked(dialog, kKeepTop));
        korvo::test::SaveScreenshot(dialog.m_hWnd, "layout-flags-dialog.png");
        Click(dialog, IDOK);
    });
    object.EditLayoutFlags(nullptr, 0);
    EXPECT_EQ(object.m_nLayout, 0x84 | CKisRect::LAYOUT_KEEP_LEFT | CKisRect::LAYOUT_KEEP_BOTTOM);
}

TEST_F(LayoutFlagsDialogTest, CancelLeavesTheFlagsAndSizeFixedDisablesStretch)
{
    CKisRect object;
    object.m_nLayout = CKisRect::LAYOUT_SCALE;
    DialogSteps steps;
    steps.Add([&] {
        CWnd& dialog = Active();
        EXPECT_FALSE(IsItemEnabled(dialog, kStretch));
        EXPECT_TRUE(IsItemEnabled(dialog, kProportional));
        Click(dialog, kKeepLeft);
        EXPECT_TRUE(IsItemChecked(dialog, kKeepLeft));
        Click(dialog, IDCANCEL);
    });
    object.EditLayoutFlags(nullptr, 1);
    EXPECT_EQ(object.m_nLayout, CKisRect::LAYOUT_SCALE);
}
