// The colour, font and bitmap choosers: each changes its field only on OK; the font's design
// size and its zoomed size (the height ratio or the smaller one, halves away from zero); the
// bitmap dialog's texts and the path it gives back.
#include "korvo/util/PickDialogs.h"

#include "korvo/util/DrawPrimitives.h"

#include "platform/base/Path.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FontDialog.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Runs the colour, font and bitmap choosers without showing a dialog. A hook takes the place of
// each dialog: it receives the request, notes what the chooser passed in, fills in a choice and
// answers TRUE for OK or FALSE for Cancel. The tests then check both sides, the request that was
// built and the caller's variables afterwards. The hooks are global and mostly capture locals of
// the test by reference, so they are cleared after each test.
class PickDialogsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Runs even when an ASSERT has left the test early, so a hook cannot stay behind with
        // references to locals that are gone.
        SetColorDialogHook({});
        SetFontDialogHook({});
        SetFileDialogHook({});
    }
    korvo::test::EnglishResources resources;
};
} // namespace

TEST_F(PickDialogsTest, AColourOnlyOnOk)
{
    COLORREF seen = 0;
    // Captured by reference, so the one hook answers OK for the first call and Cancel for the
    // second.
    BOOL answer = TRUE;
    SetColorDialogHook([&](ColorDialogRequest& request) {
        seen = request.initial;
        request.chosen = RGB(1, 2, 3);
        return answer;
    });
    COLORREF colour = RGB(40, 50, 60);
    EXPECT_TRUE(PickColor(nullptr, colour));
    // The dialog must open on the caller's present colour.
    EXPECT_EQ(seen, RGB(40, 50, 60));
    EXPECT_EQ(colour, RGB(1, 2, 3));
    answer = FALSE;
    EXPECT_FALSE(PickColor(nullptr, colour));
    EXPECT_EQ(colour, RGB(1, 2, 3));
}

TEST_F(PickDialogsTest, AFontKeepsItsDesignSizeAndIsZoomedToTheScreen)
{
    LOGFONT asked{};
    // Copies the request first and then changes only face, height and width, so the other fields
    // go back as they came.
    SetFontDialogHook([&](FontDialogRequest& request) {
        asked = request.initial;
        request.chosen = request.initial;
        std::strcpy(request.chosen.lfFaceName, "Courier New");
        request.chosen.lfHeight = -15;
        request.chosen.lfWidth = 5;
        return TRUE;
    });
    struct Case
    {
        RECT screen;
        BOOL scale;
        BOOL heightOnly;
        LONG height;
        LONG width;
    };
    // With a design of 100 by 100, a screen of 200 by 300 has a width ratio of 2 and a height
    // ratio of 3, which tells the smaller ratio from the height ratio.
    const RECT design{0, 0, 100, 100};
    const Case cases[] = {
        {{0, 0, 100, 100}, FALSE, FALSE, -15, 5},
        {{0, 0, 200, 300}, FALSE, FALSE, -15, 5}, // no scale: the design size
        {{0, 0, 200, 300}, TRUE, FALSE, -30, 10}, // the smaller ratio, 2
        {{0, 0, 200, 300}, TRUE, TRUE, -45, 15},  // the height ratio, 3
        {{0, 0, 50, 50}, TRUE, FALSE, -8, 3},     // -7.5 and 2.5 away from zero
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.screen.right << "x" << c.screen.bottom << " " << c.scale);
        // Left uninitialised on purpose of the next call, which fills it; each case therefore
        // starts from the default font again and not from the previous choice.
        LOGFONT font;
        SetDefaultLogFont(&font);
        SHORT width = 0;
        SHORT height = 10;
        ASSERT_TRUE(PickFont(nullptr, font, width, height, design, c.screen, c.scale, c.heightOnly));
        EXPECT_EQ(asked.lfHeight, 10); // the dialog starts from the design size
        // The design size takes the dialog's values without zoom in every case; only the LOGFONT
        // carries the zoomed ones. Storing the zoomed size here would apply the zoom again the
        // next time.
        EXPECT_EQ(height, -15);
        EXPECT_EQ(width, 5);
        EXPECT_EQ(font.lfHeight, c.height);
        EXPECT_EQ(font.lfWidth, c.width);
        EXPECT_STREQ(font.lfFaceName, "Courier New");
    }
    // From here on the dialog is cancelled. The sizes 1 and 2 differ from anything the earlier
    // hook returned, so a write to the height would show.
    SetFontDialogHook([](FontDialogRequest&) { return FALSE; });
    LOGFONT font;
    SetDefaultLogFont(&font);
    SHORT width = 1;
    SHORT height = 2;
    EXPECT_FALSE(PickFont(nullptr, font, width, height, design, design, TRUE, FALSE));
    EXPECT_EQ(height, 2);
    // The face set by SetDefaultLogFont is still there, so Cancel left the font alone too.
    EXPECT_STREQ(font.lfFaceName, "System");
}

TEST_F(PickDialogsTest, FontSizesZoomToTheNearestPixel)
{
    EXPECT_EQ(ZoomFontSize(-13, 1.0), -13);
    EXPECT_EQ(ZoomFontSize(13, 1.0), 13);
    // -5 * 1.5 is -7.5 and becomes -8, while 7.5 becomes 8. Both signs grow by the same amount, so
    // a font given by negative height zooms like one given by positive height.
    EXPECT_EQ(ZoomFontSize(-5, 1.5), -8);
    EXPECT_EQ(ZoomFontSize(5, 1.5), 8);
    // NaN and 1e13 have no int value, and converting them directly would be undefined in C++. The
    // first gives 0, the second stops at INT_MAX.
    EXPECT_EQ(ZoomFontSize(-13, std::nan("")), 0);
    EXPECT_EQ(ZoomFontSize(1000, 1e10), INT_MAX);
    // A design without width gives no usable width ratio, and the result is 1.0 although the
    // heights alone would give 2. In the next line the ratios are 5 and 2, and the smaller one
    // wins.
    EXPECT_EQ(FontZoom(RECT{0, 0, 0, 10}, RECT{0, 0, 50, 20}, FALSE), 1.0);
    EXPECT_EQ(FontZoom(RECT{0, 0, 10, 10}, RECT{0, 0, 50, 20}, FALSE), 2.0);
}

TEST_F(PickDialogsTest, ABitmapFileFromTheOpenDialog)
{
    const std::string folder = korvo::test::NewTestFolder();
    korvo::test::WriteBytes(folder + "/valve.bmp", {'B', 'M'});
    // A copy, because the request is looked at after the hook has returned.
    FileDialogRequest seen;
    SetFileDialogHook([&](FileDialogRequest& request) {
        seen = request;
        // The hook answers with a forward-slash path; the chooser must hand it back in the form
        // that SystemPath gives.
        request.chosen = {folder + "/valve.bmp"};
        return TRUE;
    });
    CString name = SystemPath(folder + "/old.bmp");
    ASSERT_TRUE(PickBitmapFile(nullptr, name));
    EXPECT_EQ(name, SystemPath(folder + "/valve.bmp"));
    EXPECT_TRUE(seen.open);
    EXPECT_EQ(seen.title, "Choose Bitmap");
    EXPECT_EQ(seen.defaultExtension, "bmp");
    // Stops the test here if there is no filter, since the next check reads the first one.
    ASSERT_FALSE(seen.filters.empty());
    EXPECT_EQ(seen.filters[0].second, "*.bmp");
    // Only the file name of the old path is offered as the initial name, without its folder.
    EXPECT_EQ(seen.initialName, "old.bmp");
    SetFileDialogHook([](FileDialogRequest&) { return FALSE; });
    EXPECT_FALSE(PickBitmapFile(nullptr, name));
    EXPECT_EQ(name, SystemPath(folder + "/valve.bmp"));
}
