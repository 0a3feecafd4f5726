// The line item's property dialog (103): the width typed (0 gives 1, more than 30 gives 30,
// the end points kept), wide pens without style and gaps, the style radio buttons, the gap and
// line colours, the layout button off, the preview of a line through the middle of the pane,
// and the line's EditProperties on a copy that only OK hands back.
#include "korvo/screens/CaraGlPropDlg.h"

#include "korvo/screens/OneItem.h"
#include "lang/ids/Objects.h"
#include "lang/ids/Screens.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/Paint.h"

#include "tests/support/DialogSteps.h"
#include "tests/support/EnglishLanguage.h"

#include <gtest/gtest.h>

using namespace korvo::test;

namespace
{
// Drives the line's property dialog while DoModal runs: DialogSteps carries out the queued steps,
// which type, click and check, and whose last click closes the dialog so that DoModal returns. A
// dialog built directly on a line changes that line at once, so the steps can check its fields
// while the dialog is still open. EditProperties puts a copy in between, which is why the effect
// of Cancel on the line is tested through it.
class CaraGlPropDlgTest : public testing::Test
{
protected:
    void SetUp() override { LoadEnglishLanguageLibrary(); }
    EnglishResources resources;
};

void SetLine(CCaraGl& line, int width, int style)
{
    // The pen width and the flag for transparent gaps share one byte, so code that needs the width
    // alone must use GetWidth.
    line.m_nWidth = static_cast<BYTE>(width | CCaraGl::kTransparentGaps);
    line.m_nStyle = static_cast<BYTE>(style);
    line.m_crLine = RGB(0, 0, 160);
    line.SetEndPoints(CPoint(10, 10), CPoint(50, 30));
}
} // namespace

TEST_F(CaraGlPropDlgTest, TheWidthIsKeptWithinOneToThirtyAndTheEndPointsStay)
{
    struct Case
    {
        const char* typed;
        int width;
    };
    // 0 and 99 lie outside the limits, 1 and 30 exactly on them. -4 ends at the upper limit, not
    // at 1.
    const Case cases[] = {{"0", 1}, {"99", 30}, {"-4", 30}, {"5", 5}, {"30", 30}, {"1", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CCaraGl line;
        SetLine(line, 3, 0);
        CCaraGlPropDlg dialog(line, nullptr);
        DialogSteps steps(&dialog);
        steps.Add([&] {
            // The field shows 3 although the byte also contains the gap flag.
            EXPECT_EQ(ItemText(dialog, IDC_LINE_WIDTH), "3");
            TypeAndLeave(dialog, IDC_LINE_WIDTH, c.typed);
            // The text is corrected as soon as the field is left, before OK is clicked.
            EXPECT_EQ(ItemText(dialog, IDC_LINE_WIDTH), CString(std::to_string(c.width).c_str()));
            Click(dialog, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), 1);
        EXPECT_EQ(line.GetWidth(), c.width);
        EXPECT_NE(line.m_nWidth & CCaraGl::kTransparentGaps, 0);
        CPoint first;
        CPoint second;
        line.GetEndPoints(first, second);
        EXPECT_EQ(first, CPoint(10, 10));
        EXPECT_EQ(second, CPoint(50, 30));
        // The rectangle surrounds the end points by half the width plus one. Width 5 gives a
        // margin of 3, so left is 7 and bottom 33; width 30 gives 16, so left is -6 and bottom 46.
        const int margin = c.width / 2 + 1;
        EXPECT_EQ(line.m_rect.left, 10 - margin);
        EXPECT_EQ(line.m_rect.bottom, 30 + margin);
    }
}

TEST_F(CaraGlPropDlgTest, StylesGapsAndColoursOfThinAndWidePens)
{
    // Answers the colour dialog without showing it. The hook outlives the dialog and is therefore
    // removed at the end of the test.
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(200, 100, 0);
        return TRUE;
    });
    CCaraGl line;
    SetLine(line, 1, 0);
    // Overwrites the whole byte, which also clears the flag that SetLine has set.
    line.m_nWidth = 1; // opaque gaps
    CCaraGlPropDlg dialog(line, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_LINE_SOLID));
        // Solid: no gaps to choose.
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LINE_DOT));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_LINE_TRANSPARENT_GAPS));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_LINE_GAP_COLOR));
        Click(dialog, IDC_LINE_DASH_DOT);
        EXPECT_EQ(line.m_nStyle & CCaraGl::kStyleMask, 3);
        EXPECT_TRUE(IsItemChecked(dialog, IDC_LINE_DASH_DOT));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LINE_TRANSPARENT_GAPS));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LINE_GAP_COLOR));
        // The gap colour has to be chosen before the gaps are made transparent, since that
        // switches this button off.
        Click(dialog, IDC_LINE_GAP_COLOR);
        EXPECT_EQ(line.m_crGap, RGB(200, 100, 0));
        Click(dialog, IDC_LINE_TRANSPARENT_GAPS);
        EXPECT_NE(line.m_nWidth & CCaraGl::kTransparentGaps, 0);
        EXPECT_TRUE(IsItemChecked(dialog, IDC_LINE_TRANSPARENT_GAPS));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_LINE_GAP_COLOR));
        Click(dialog, IDC_LINE_COLOR);
        EXPECT_EQ(line.m_crLine, RGB(200, 100, 0));
        // Wide pens are solid: style, gaps and gap colour are off.
        TypeAndLeave(dialog, IDC_LINE_WIDTH, "2");
        for (const int id : {IDC_LINE_SOLID, IDC_LINE_DASH, IDC_LINE_DOT, IDC_LINE_DASH_DOT,
                             IDC_LINE_DASH_DOT_DOT, IDC_LINE_TRANSPARENT_GAPS, IDC_LINE_GAP_COLOR})
            EXPECT_FALSE(IsItemEnabled(dialog, id)) << id;
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LINE_COLOR));
        SaveScreenshot(dialog.m_hWnd, "line_dialog.png");
        // The preview: a line through the middle of the pane, 2 pixels wide.
        CWnd* pane = dialog.GetDlgItem(IDC_PREVIEW);
        RECT client;
        pane->GetClientRect(&client);
        CClientDC dc(pane);
        const int middle = client.bottom / 2;
        // Hides the CCaraGl of the same name from here to the end of the block and counts the
        // pen-coloured pixels in the pane's middle column.
        int line = 0;
        for (int y = 0; y < client.bottom; ++y)
            line += dc.GetPixel(client.right / 2, y) == RGB(200, 100, 0) ? 1 : 0;
        EXPECT_EQ(line, 2);
        // A pen two pixels wide has no single centre row, so either of the two rows around the
        // middle may carry the colour.
        EXPECT_EQ(dc.GetPixel(client.right / 2, middle - 1) == RGB(200, 100, 0) ||
                      dc.GetPixel(client.right / 2, middle) == RGB(200, 100, 0),
                  true);
        // Near the top edge the background must show, so a pane filled with the pen colour would
        // fail.
        EXPECT_EQ(dc.GetPixel(client.right / 2, 2), RGB(192, 192, 192));
        Click(dialog, IDCANCEL);
    });
    // Cancel makes DoModal return 0 here, not IDCANCEL.
    EXPECT_EQ(dialog.DoModal(), 0);
    SetColorDialogHook({});
}

TEST_F(CaraGlPropDlgTest, TheLineTakesItsCopyOnlyOnOk)
{
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok);
        CCaraGl line;
        SetLine(line, 1, 0);
        DialogSteps steps;
        steps.Add([&] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(dialog, nullptr);
            // EditProperties creates the dialog itself, so the steps start without one and take
            // the active window once it is open.
            steps.SetDialog(dialog);
            CString title;
            dialog->GetWindowText(title);
            EXPECT_EQ(title, "Line Properties");
            TypeAndLeave(*dialog, IDC_LINE_WIDTH, "9");
            Click(*dialog, IDC_LINE_DOT);
            Click(*dialog, ok ? IDOK : IDCANCEL);
        });
        // Width 9 and the dotted style, number 2, reach the line on OK; after Cancel it still has
        // width 1 and style 0.
        EXPECT_EQ(line.EditProperties(nullptr, nullptr), ok ? 1 : 0);
        EXPECT_EQ(line.GetWidth(), ok ? 9 : 1);
        EXPECT_EQ(line.m_nStyle & CCaraGl::kStyleMask, ok ? 2 : 0);
    }
}
