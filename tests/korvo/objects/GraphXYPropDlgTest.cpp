// The XY graph's property dialog (144), run offscreen from the English library: every control
// and its enabling rule, the segment count's limits and what it refills, the range fields by
// value type, line width and pen style, the colour table dialog opened from it, OK and Cancel,
// and a picture.
#include "korvo/objects/detail/GraphXYPropDlg.h"

#include "korvo/objects/detail/ColorsPropDlg.h"
#include "lang/ids/Objects.h"
#include "lang/ids/Screens.h"

#include "platform/ui/ColorDialog.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

#include <bit>

using namespace korvo::test;

namespace
{
class GraphXYPropDlgTest : public ObjectDialogTest
{
protected:
    void SetUp() override { ResetGraphPreviewRandom(); }
};
} // namespace

TEST_F(GraphXYPropDlgTest, ControlsAndTheirEnablingRules)
{
    CGraphXY graph;
    graph.SetRect(RECT{0, 0, 200, 120});
    CGraphXYPropDlg dialog(graph, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CGraphXY& copy = *dialog.GetGraph();
        EXPECT_TRUE(IsItemChecked(dialog, IDC_TYPE_LONG));
        EXPECT_FALSE(IsItemChecked(dialog, IDC_NO_BACKGROUND));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_FRAME));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_FOREGROUND_COLOR));
        EXPECT_EQ(ItemText(dialog, IDC_SEGMENT_COUNT), "1");
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ALL_VISIBLE));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_ONE_COLOR));
        // The table is chosen already but shows as off while there is one colour.
        EXPECT_TRUE(copy.m_nOptions & CGraphXY::kColourIndex);
        EXPECT_FALSE(IsItemChecked(dialog, IDC_COLOR_INDEX));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_COLOR_INDEX));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_COLORS));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_X_RANGE_FIXED));
        EXPECT_EQ(ItemText(dialog, IDC_MAX_X), "100");
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_MIN_Y));
        EXPECT_EQ(ItemText(dialog, IDC_LINE_WIDTH), "1");
        EXPECT_TRUE(IsItemChecked(dialog, IDC_LINE_SOLID));

        Click(dialog, IDC_NO_BACKGROUND);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_BACKGROUND_COLOR));
        Click(dialog, IDC_FRAME);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_FOREGROUND_COLOR));
        EXPECT_EQ(copy.m_nOptions & (CGraphXY::kNoBackground | CGraphXY::kFrame), CGraphXY::kNoBackground);

        // X from the index rules out Y from the index and X sums.
        Click(dialog, IDC_X_CUMULATIVE);
        EXPECT_TRUE(copy.m_nOptions & CGraphXY::kXCumulative);
        Click(dialog, IDC_X_FROM_INDEX);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_Y_FROM_INDEX));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_X_CUMULATIVE));
        EXPECT_FALSE(IsItemChecked(dialog, IDC_X_CUMULATIVE));
        EXPECT_EQ(copy.m_groups[CGraphXY::kXGroup].Size(), 0);
        Click(dialog, IDC_X_FROM_INDEX);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_Y_FROM_INDEX));
        EXPECT_EQ(copy.m_groups[CGraphXY::kXGroup].Size(), 2);

        // Colours: from the table only while the colour group is on.
        Click(dialog, IDC_ONE_COLOR);
        EXPECT_EQ(copy.m_groups[CGraphXY::kColourGroup].Size(), 1);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_COLOR_INDEX));
        EXPECT_TRUE(IsItemChecked(dialog, IDC_COLOR_INDEX));
        Click(dialog, IDC_COLOR_INDEX);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_COLORS));
        Click(dialog, IDC_COLOR_INDEX);
        Click(dialog, IDC_ALL_VISIBLE);
        EXPECT_EQ(copy.m_groups[CGraphXY::kVisibilityGroup].Size(), 1);

        // Ranges from variables: the fields go, four slots come.
        Click(dialog, IDC_X_RANGE_FIXED);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_MIN_X));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_MIN_Y));
        EXPECT_EQ(copy.GetVarCount(), 1 + 2 + 2 + 1 + 1 + 2);
        Click(dialog, IDC_Y_RANGE_FIXED);
        EXPECT_EQ(copy.GetVarCount(), 1 + 2 + 2 + 1 + 1 + 4);
        Click(dialog, IDC_X_RANGE_FIXED);
        Click(dialog, IDC_Y_RANGE_FIXED);
        EXPECT_EQ(copy.m_groups[CGraphXY::kRangeGroup].Size(), 1);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
}

TEST_F(GraphXYPropDlgTest, SegmentCountRangesLineWidthAndPenStyle)
{
    CGraphXY graph;
    graph.SetRect(RECT{0, 0, 200, 120});
    CGraphXYPropDlg dialog(graph, 0, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CGraphXY& copy = *dialog.GetGraph();
        auto& xs = copy.m_groups[CGraphXY::kXGroup];
        struct Case
        {
            const char* typed;
            int segments;
        };
        for (const Case& c :
             {Case{"0", 2}, Case{"5", 5}, Case{"20000", 10000}, Case{"-3", 10000}, Case{"3", 3}})
        {
            SCOPED_TRACE(c.typed);
            TypeAndLeave(dialog, IDC_SEGMENT_COUNT, c.typed);
            EXPECT_EQ(copy.m_nSegments, c.segments);
            EXPECT_EQ(ItemText(dialog, IDC_SEGMENT_COUNT), std::to_string(c.segments).c_str());
        }
        // Growing refills only the new entries.
        const std::vector<DWORD> before(xs.values.begin(), xs.values.end());
        TypeAndLeave(dialog, IDC_SEGMENT_COUNT, "6");
        EXPECT_EQ(std::vector<DWORD>(xs.values.begin(), xs.values.begin() + 4), before);

        // Ranges as "%d" for longs, "%f" for floats; text that is no number changes nothing.
        TypeAndLeave(dialog, IDC_MIN_X, "-40");
        EXPECT_EQ(static_cast<LONG>(copy.m_minX), -40);
        TypeAndLeave(dialog, IDC_MAX_Y, "2.75");
        EXPECT_EQ(copy.m_maxY, 2u);
        TypeAndLeave(dialog, IDC_MAX_Y, "high");
        EXPECT_EQ(copy.m_maxY, 2u);
        EXPECT_EQ(ItemText(dialog, IDC_MAX_Y), "2");
        Click(dialog, IDC_TYPE_FLOAT);
        EXPECT_EQ(copy.GetValueType(), CGraphXY::kTypeFloat);
        EXPECT_EQ(ItemText(dialog, IDC_MIN_X), "-40");
        TypeAndLeave(dialog, IDC_MAX_Y, "2.75");
        EXPECT_EQ(std::bit_cast<float>(copy.m_maxY), 2.75f);
        EXPECT_EQ(ItemText(dialog, IDC_MAX_Y), "2.75");
        TypeAndLeave(dialog, IDC_MIN_Y, "1e3");
        EXPECT_EQ(std::bit_cast<float>(copy.m_minY), 1000.0f);

        // Pen styles only for a width of 1; a wider line resets the style.
        Click(dialog, IDC_LINE_DASH_DOT);
        EXPECT_EQ(copy.m_nPenStyle, 3);
        TypeAndLeave(dialog, IDC_LINE_WIDTH, "4");
        EXPECT_EQ(copy.m_nLineWidth, 4);
        EXPECT_EQ(copy.m_nPenStyle, 0);
        EXPECT_TRUE(IsItemChecked(dialog, IDC_LINE_SOLID));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_LINE_DOT));
        EXPECT_EQ(copy.GetRect()->right, 203);
        TypeAndLeave(dialog, IDC_LINE_WIDTH, "99");
        EXPECT_EQ(copy.m_nLineWidth, 30);
        TypeAndLeave(dialog, IDC_LINE_WIDTH, "-2");
        EXPECT_EQ(copy.m_nLineWidth, 1);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_LINE_DOT));
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_TRUE(steps.Done());
}

TEST_F(GraphXYPropDlgTest, ColoursThroughTheTableDialogOrThePicker)
{
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(0x12, 0x34, 0x56);
        return TRUE;
    });
    CGraphXY graph;
    graph.SetRect(RECT{0, 0, 200, 120});
    CGraphXYPropDlg dialog(graph, 0, nullptr);
    DialogSteps steps(&dialog);
    // One colour: the line colour is picked.
    steps.Add([&] {
        Click(dialog, IDC_COLORS);
        EXPECT_EQ(dialog.GetGraph()->m_lineColour, RGB(0x12, 0x34, 0x56));
        Click(dialog, IDC_ONE_COLOR);
        // The table dialog opens once this step is done; the next step runs inside it.
        HWND button = ::GetDlgItem(dialog.m_hWnd, IDC_COLORS);
        ::PostMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_COLORS, BN_CLICKED),
                      reinterpret_cast<LPARAM>(button));
    });
    steps.Add([&] {
        CWnd* table = CWnd::FromHandle(::GetActiveWindow());
        ASSERT_NE(table, nullptr);
        ASSERT_NE(table, &dialog);
        TypeAndLeave(*table, IDC_COLOR_COUNT, "3");
        TypeAndLeave(*table, IDC_COLOR_CURRENT, "2");
        Click(*table, IDC_COLORS);
        Click(*table, IDOK);
    });
    steps.Add([&] {
        CGraphXY& copy = *dialog.GetGraph();
        ASSERT_EQ(copy.m_colours.GetSize(), 3);
        EXPECT_EQ(copy.m_colours[0], 0x00FF00u);
        EXPECT_EQ(copy.m_colours[1], 0u);
        EXPECT_EQ(copy.m_colours[2], RGB(0x12, 0x34, 0x56));
        SaveScreenshot(dialog.m_hWnd, "xy_graph_dialog.png");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
}

TEST_F(GraphXYPropDlgTest, EditPropertiesTakesTheCopyOnlyOnOk)
{
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok);
        CGraphXY graph;
        graph.SetRect(RECT{0, 0, 200, 120});
        auto variable = MakeVariable();
        graph.SetVar(1, variable.get());
        DialogSteps steps;
        steps.Add([&] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            ASSERT_NE(dialog, nullptr);
            steps.SetDialog(dialog);
            CString title;
            dialog->GetWindowText(title);
            EXPECT_EQ(title, "XY graph Properties");
            // The preview shows the working copy: the background inside its frame.
            CWnd* pane = dialog->GetDlgItem(IDC_PREVIEW);
            CClientDC dc(pane);
            EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 0));
            EXPECT_EQ(dc.GetPixel(3, 3), RGB(128, 128, 128));
            TypeAndLeave(*dialog, IDC_SEGMENT_COUNT, "4");
            Click(*dialog, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(graph.EditProperties(nullptr, 0), ok ? 1 : 0);
        EXPECT_EQ(graph.m_nSegments, ok ? 4 : 1);
        // Only the new entries got preview data: the variable bound before stays bound.
        EXPECT_EQ(graph.GetVar(1), variable.get());
        EXPECT_TRUE(steps.Done());
    }
}
