// The font dialog: the LOGFONT asked with, the one answered, and what the dialog tells of it.
#include "platform/ui/FontDialog.h"

#include "tests/platform/ui/DialogFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace font_dialog_test
{
// Sends a LOGFONT through CFontDialog and checks both what the hook was asked with and what the
// getters make of its answer. The hook stands in for the user: it fills in the chosen font and
// colour and returns TRUE for OK. Without a hook the dialog cancels.
TEST(FontDialogTest, LogFontGoesInAndComesOut)
{
    LOGFONT initial{};
    initial.lfHeight = -13;
    initial.lfWeight = FW_NORMAL;
    initial.lfCharSet = 238;
    std::strcpy(initial.lfFaceName, "Arial");
    std::vector<FontDialogRequest> seen;
    SetFontDialogHook([&](FontDialogRequest& request) {
        seen.push_back(request);
        // Starting from the initial font keeps the fields not changed here, so character set 238
        // comes back from GetCurrentFont.
        LOGFONT chosen = request.initial;
        std::strcpy(chosen.lfFaceName, "DejaVu Serif");
        chosen.lfHeight = -16;
        chosen.lfWeight = 700;
        chosen.lfItalic = 1;
        request.chosen = chosen;
        request.chosenColour = RGB(0, 0, 255);
        return TRUE;
    });
    CFontDialog dialog(&initial, CF_SCREENFONTS | CF_EFFECTS);
    // The test did not pass this flag; the constructor adds it when it is given a LOGFONT.
    EXPECT_TRUE(dialog.m_cf.Flags & CF_INITTOLOGFONTSTRUCT);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_STREQ(seen[0].initial.lfFaceName, "Arial");
    EXPECT_EQ(seen[0].initial.lfHeight, -13);
    EXPECT_EQ(dialog.GetFaceName(), "DejaVu Serif");
    // The size is in tenths of a point: 16 * 72 / 96 = 12 points.
    EXPECT_EQ(dialog.GetSize(), 120); // 16 pixels at 96 dots per inch
    EXPECT_TRUE(dialog.IsBold());
    EXPECT_TRUE(dialog.IsItalic());
    EXPECT_FALSE(dialog.IsUnderline());
    EXPECT_EQ(dialog.GetWeight(), 700);
    EXPECT_EQ(dialog.GetColor(), RGB(0, 0, 255));
    EXPECT_EQ(dialog.GetStyleName(), "Bold Italic");
    LOGFONT out{};
    dialog.GetCurrentFont(&out);
    EXPECT_EQ(out.lfCharSet, 238);
    SetFontDialogHook({});
    CFontDialog nobody;
    EXPECT_EQ(nobody.DoModal(), IDCANCEL);
}
} // namespace font_dialog_test
