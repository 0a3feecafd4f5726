// The trend graph's dialogs run offscreen from the English library: the property dialog's time
// entries, curve count, divider and enabling rules with its preview, the dialogs of the axes,
// the plot area and the legend opened from it, the run-time dialog's start and its OK that
// waits for a change, and EditProperties taking the copy only on OK. Pictures of each.
#include "korvo/objects/FullGraphPropDlg.h"
#include "korvo/objects/detail/FullGraphPartDlgs.h"
#include "korvo/objects/detail/FullGraphRuntimeDlg.h"

#include "korvo/objects/XAxis.h"
#include "korvo/objects/YAxis.h"
#include "korvo/util/LocaleFormats.h"
#include "korvo/util/LocaleTime.h"
#include "lang/ids/Objects.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/FontDialog.h"

#include "tests/korvo/objects/ObjectDialogFixtures.h"
#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korvo::test;

namespace
{
// Drives each dialog through a scripted modal run. A test sets up a graph, queues its steps in a
// DialogSteps and starts the dialog; the steps then type, click and check inside the modal loop
// until one of them closes it. The property dialogs edit their own copy of the graph, so checks go
// to GetGraph() while the dialog is open and to the graph itself only after EditProperties. Hooks
// answer in place of the colour and font dialogs. Done() at the end shows that a dialog did not
// close before its steps had run.
class FullGraphDialogsTest : public ObjectDialogTest
{
protected:
    // Times are typed and read back as locale text, so the formats must stand before a dialog
    // opens.
    void SetUp() override { BuildLocaleFormats(); }
};

// For steps that run inside a dialog the test did not create itself. Callers dereference the
// result at once and some cast it to the dialog's class, so it may be used only while such a
// dialog is the active window.
CWnd* ActiveDialog()
{
    return CWnd::FromHandle(::GetActiveWindow());
}

// A click that opens a dialog: posted, so that the next step runs inside it.
void PostClick(CWnd& dialog, int id)
{
    ::PostMessage(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(dialog.m_hWnd, id)));
}
} // namespace

// Each row gets a new graph and dialog, so no entry sees the effects of the row before it. One
// field is typed, then all three times are checked, because an entry may move the other two.
TEST_F(FullGraphDialogsTest, TimeEntriesFollowTheirRules)
{
    // Span and interval together: each row starts from span 300, interval 10, shift 60.
    struct Case
    {
        int id;
        const char* typed;
        // The times expected after the entry; a refused entry leaves the starting 300, 10 and 60.
        DWORD span, interval, shift;
    };
    // Span 60 at interval 10 would be 6 samples, so the interval drops to 5 (12 samples) and the
    // shift step to 30. Interval 60 works the other way: ten samples need 10 * 60 = 600, so the
    // span grows. A day at interval 10 is 8640 samples, within the limit, and changes nothing
    // else.
    const Case cases[] = {
        {IDC_TG_SPAN, "59", 300, 10, 60},           // below a minute: ignored
        {IDC_TG_SPAN, "60", 60, 5, 30},             // a minute: the interval fits ten samples
        {IDC_TG_SPAN, "1-00:00:00", 86400, 10, 60}, // a day at most 16382 samples
        {IDC_TG_INTERVAL, "0", 300, 10, 60},        // no interval
        {IDC_TG_INTERVAL, "60", 600, 60, 60},       // ten samples at least
        {IDC_TG_SHIFT, "1", 300, 10, 60},           // too short
        {IDC_TG_SHIFT, "5", 300, 5, 5},             // shorter than the interval
        {IDC_TG_SHIFT, "301", 300, 10, 60},         // longer than the span
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        CFullGraph graph;
        graph.SetRect(RECT{0, 0, 300, 200});
        // A new graph already has span 300 and shift step 60, but interval 3; only the interval
        // has to be set for the rows' common start.
        graph.m_interval = 10;
        CFullGraphPropDlg dialog(graph, 0, nullptr);
        DialogSteps steps(&dialog);
        steps.Add([&] {
            TypeAndLeave(dialog, c.id, c.typed);
            CFullGraph& copy = *dialog.GetGraph();
            EXPECT_EQ(copy.m_span, c.span);
            EXPECT_EQ(copy.m_interval, c.interval);
            EXPECT_EQ(copy.m_shift, c.shift);
            // The samples field is derived from the fitted times, not the typed ones: 300 / 10
            // gives 30, and after typing 60 it shows 60 / 5 = 12.
            EXPECT_EQ(ItemText(dialog, IDC_TG_SAMPLES), CString(std::to_string(c.span / c.interval).c_str()));
            Click(dialog, IDCANCEL);
        });
        // Cancel comes back as 0 here, not as IDCANCEL, which is 2.
        EXPECT_EQ(dialog.DoModal(), 0);
        EXPECT_TRUE(steps.Done());
    }
}

// One long step in which each part starts from the state the part before it left: curve count,
// dialog curve, fill and span all carry over. Moving a block changes the values expected further
// down.
TEST_F(FullGraphDialogsTest, CurvesDividersLayersAndEnablingRules)
{
    CFullGraph graph;
    graph.SetRect(RECT{0, 0, 340, 220});
    graph.SetCurveCount(3);
    graph.m_curves.SetAt(0, 0x0000C0 | CFullGraph::kCurveFill);
    // Stored one higher than the dialog shows it: 3 appears as "2", the last of three curves
    // counted from 0.
    graph.m_currentCurve = 3;
    // Both layers start above 1, so that the later cut to a single curve has something to reset.
    graph.m_gridLayer = 3;
    graph.m_limitLayer = 2;
    graph.m_lag = 2;
    CFullGraphPropDlg dialog(graph, 1, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        CFullGraph& copy = *dialog.GetGraph();
        EXPECT_EQ(ItemText(dialog, IDC_TG_CURRENT_CURVE), "2");
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_LAYOUT_FLAGS)); // mode 1
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_TG_LAG_SWITCH));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_TG_GRID_FIRST));
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_TG_STRIP_BELOW));
        Click(dialog, IDC_TG_TOOL_STRIP);
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_TG_STRIP_BELOW));
        // Set while the strip is on, so that the next click shows that switching the strip off
        // also clears the flag for its place below.
        Click(dialog, IDC_TG_STRIP_BELOW);
        Click(dialog, IDC_TG_TOOL_STRIP);
        EXPECT_EQ(copy.m_viewOptions & (CFullGraph::kToolStrip | CFullGraph::kToolStripBelow), 0);
        // A lag of 0 clears its switch and disables it.
        Click(dialog, IDC_TG_LAG_SWITCH);
        EXPECT_TRUE(copy.m_options & CFullGraph::kSubtractLag);
        TypeAndLeave(dialog, IDC_TG_LAG, "0");
        EXPECT_FALSE(copy.m_options & CFullGraph::kSubtractLag);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_TG_LAG_SWITCH));
        TypeAndLeave(dialog, IDC_TG_LAG, "9");
        // The typed 9 is cut to the largest lag below the interval, 3 - 1 = 2.
        EXPECT_EQ(copy.m_lag, 2); // below the interval of 3

        // Fewer curves: the current curve and both layers follow.
        TypeAndLeave(dialog, IDC_TG_CURVE, "2");
        // The dialog curve was just moved to index 2, the last of three, so the smaller count has
        // to pull it back to 0 as well.
        TypeAndLeave(dialog, IDC_TG_CURVE_COUNT, "1");
        EXPECT_EQ(copy.GetCurveCount(), 1);
        // Always one more than the curves: slot 0 belongs to no curve, and the curve with index c
        // uses slot c + 1.
        EXPECT_EQ(copy.GetVarCount(), 2);
        EXPECT_EQ(copy.m_currentCurve, 1);
        // With a single curve the layers go to 0, not to the new count of 1, and the grid-first
        // box becomes available in their place.
        EXPECT_EQ(copy.m_gridLayer, 0);
        EXPECT_EQ(copy.m_limitLayer, 0);
        EXPECT_EQ(dialog.m_nCurve, 0);
        EXPECT_FALSE(IsItemEnabled(dialog, IDC_TG_CURRENT_CURVE));
        EXPECT_TRUE(IsItemEnabled(dialog, IDC_TG_GRID_FIRST));
        // More curves: the first curve's word, divider 1, no name.
        TypeAndLeave(dialog, IDC_TG_DIVIDER, "4");
        // The first curve's divider was set to 4 just before, so the 1 found in the new curve
        // shows that the divider, unlike the colour word, is not copied.
        TypeAndLeave(dialog, IDC_TG_CURVE_COUNT, "3");
        EXPECT_EQ(copy.GetCurveCount(), 3);
        EXPECT_EQ(copy.m_curves.GetAt(2), 0x0000C0u | CFullGraph::kCurveFill);
        EXPECT_EQ(copy.m_dividers.GetAt(2), 1);
        EXPECT_STREQ(copy.GetVarName(3), "");
        // The count is held to 1..64: 0 gives 1 and 99 gives 64.
        TypeAndLeave(dialog, IDC_TG_CURVE_COUNT, "0");
        EXPECT_EQ(copy.GetCurveCount(), 1);
        TypeAndLeave(dialog, IDC_TG_CURVE_COUNT, "99");
        EXPECT_EQ(copy.GetCurveCount(), 64);
        TypeAndLeave(dialog, IDC_TG_CURVE, "-3");
        // A negative curve number selects the last curve, index 63 of 64, not the first.
        EXPECT_EQ(dialog.m_nCurve, 63);
        TypeAndLeave(dialog, IDC_TG_CURVE_COUNT, "2");
        EXPECT_EQ(dialog.m_nCurve, 1);

        // The dialog curve's style, fill and hold.
        Click(dialog, IDC_TG_STYLE_ROUND);
        Click(dialog, IDC_TG_HOLD);
        // Only the style and hold bits are compared, because the word also carries the colour and
        // fill copied from the first curve.
        EXPECT_EQ(copy.m_curves.GetAt(1) & (CFullGraph::kCurveStyle | CFullGraph::kCurveHold),
                  (2u << CFullGraph::kCurveStyleShift) | CFullGraph::kCurveHold);
        EXPECT_TRUE(IsItemChecked(dialog, IDC_TG_STYLE_ROUND));
        // The new curve took the first curve's fill; the box takes it off.
        Click(dialog, IDC_TG_FILL);
        EXPECT_FALSE(copy.m_curves.GetAt(1) & CFullGraph::kCurveFill);

        // Dividers: 7 of 100 samples gives 5, of 101 samples 1.
        struct Divider
        {
            const char* span;
            const char* typed;
            WORD divider;
        };
        // The divider goes down to the nearest number that divides the samples evenly. At interval
        // 3, span 300 is 100 samples: 7 and 6 leave a rest, 5 does not. Span 303 is 101 samples, a
        // prime, so only 1 is left. The last row also puts the span back to 300 for the checks
        // that follow.
        for (const Divider& d : {Divider{"300", "7", 5}, Divider{"303", "7", 1}, Divider{"300", "0", 1}})
        {
            SCOPED_TRACE(testing::Message() << d.typed << " of " << d.span);
            // The span goes first, because the divider is fitted to the number of samples at the
            // moment it is typed.
            TypeAndLeave(dialog, IDC_TG_SPAN, d.span);
            TypeAndLeave(dialog, IDC_TG_DIVIDER, d.typed);
            EXPECT_EQ(copy.m_dividers.GetAt(1), d.divider);
            EXPECT_EQ(ItemText(dialog, IDC_TG_DIVIDER), CString(std::to_string(d.divider).c_str()));
        }
        // Half the samples at most; the shift step grows to the divider's intervals.
        TypeAndLeave(dialog, IDC_TG_DIVIDER, "80");
        // Half of 100 samples is 50. One sample of this curve then spans 50 * 3 = 150 seconds, so
        // the shift step rises from 60 to 150.
        EXPECT_EQ(copy.m_dividers.GetAt(1), 50);
        EXPECT_EQ(copy.m_shift, 150u);
        // Layers at most the curve count; the current curve from 0.
        TypeAndLeave(dialog, IDC_TG_GRID_LAYER, "9");
        EXPECT_EQ(copy.m_gridLayer, 2);
        TypeAndLeave(dialog, IDC_TG_CURRENT_CURVE, "1");
        EXPECT_EQ(copy.m_currentCurve, 2);
        TypeAndLeave(dialog, IDC_TG_CURRENT_CURVE, "7");
        // Index 7 does not exist with two curves; the stored value stays at 2, the last one.
        EXPECT_EQ(copy.m_currentCurve, 2);
        Click(dialog, IDC_TG_EXACT_SCALE);
        EXPECT_EQ(copy.m_exactScale, 1);
        SaveScreenshot(dialog.m_hWnd, "trend_graph_dialog.png");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
}

// The steps alternate between two levels: one in the property dialog posts the click that opens a
// part's dialog, the next works in that dialog and ends with its OK. The step after that first
// checks what reached the graph's copy, then opens the next part.
TEST_F(FullGraphDialogsTest, TheDialogsOfThePartsTakeTheirValuesOnOk)
{
    CFullGraph graph;
    graph.SetRect(RECT{0, 0, 340, 220});
    CFullGraphPropDlg dialog(graph, 0, nullptr);
    // Answers every colour button in this test with the same colour; TRUE stands for the user's
    // OK.
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(10, 20, 30);
        return TRUE;
    });
    SetFontDialogHook([](FontDialogRequest& request) {
        // Starting from the initial font keeps the fields not set here, above all the escapement
        // that the dialog passes in.
        request.chosen = request.initial;
        request.chosen.lfHeight = 40;
        request.chosen.lfWidth = 20;
        std::strcpy(request.chosen.lfFaceName, "DejaVu Sans");
        return TRUE;
    });
    DialogSteps steps(&dialog);
    // The time axis: vertical labels, a font held to 26 pixels with its width scaled.
    steps.Add([&] { PostClick(dialog, IDC_TG_TIME_AXIS); });
    steps.Add([&] {
        CWnd& part = *ActiveDialog();
        // Clicked before the font button, so that the font request already carries the vertical
        // escapement of 900, in tenths of a degree.
        Click(part, IDC_TG_VERTICAL_LABELS);
        Click(part, IDC_FONT);
        auto& axis = dynamic_cast<CXAxisPropDlg&>(part);
        EXPECT_EQ(axis.m_font.lfHeight, 26);
        // The width shrinks in the same ratio as the height: 20 * 26 / 40 = 13.
        EXPECT_EQ(axis.m_font.lfWidth, 13);
        EXPECT_EQ(axis.m_font.lfEscapement, 900);
        Click(part, IDC_TG_AXIS_OPTION);
        Click(part, IDC_FOREGROUND_COLOR);
        SaveScreenshot(part.m_hWnd, "trend_time_axis_dialog.png");
        Click(part, IDOK);
    });
    // The value axis: range fields, digits and width, each holding the other.
    steps.Add([&] {
        EXPECT_EQ(dialog.GetGraph()->m_pXAxis->m_color, RGB(10, 20, 30));
        const LOGFONT* font = GetAppLogFont(dialog.GetGraph()->m_pXAxis->m_nFont);
        // A failed ASSERT leaves only this lambda, and does so before the click that opens the
        // dialog the next step works in.
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->lfEscapement, 900);
        PostClick(dialog, IDC_TG_VALUE_AXIS);
    });
    steps.Add([&] {
        CWnd& part = *ActiveDialog();
        auto& axis = dynamic_cast<CYAxisPropDlg&>(part);
        TypeAndLeave(part, IDC_TG_AXIS_MAX, "50");
        // A minimum above the maximum of 50 pushes the maximum up to 80; a maximum of -5 then
        // pulls the minimum down with it, so the range never turns over.
        TypeAndLeave(part, IDC_TG_AXIS_MIN, "80");
        EXPECT_EQ(axis.m_min, 80.0f);
        EXPECT_EQ(axis.m_max, 80.0f);
        TypeAndLeave(part, IDC_TG_AXIS_MAX, "-5");
        EXPECT_EQ(axis.m_min, -5.0f);
        TypeAndLeave(part, IDC_TG_DIGITS, "9");
        // The width stays above the digits: 9 digits bring it to 10, and a width of 3 cuts the
        // digits to 2.
        EXPECT_EQ(axis.m_width, 10);
        EXPECT_EQ(ItemText(part, IDC_TG_WIDTH), "11");
        TypeAndLeave(part, IDC_TG_WIDTH, "3");
        EXPECT_EQ(axis.m_width, 3);
        EXPECT_EQ(axis.m_digits, 2);
        EXPECT_EQ(ItemText(part, IDC_TG_WIDTH_PICTURE), "  -x.x");
        Click(part, IDC_TG_RANGE_FROM_VARIABLE);
        EXPECT_FALSE(IsItemEnabled(part, IDC_TG_AXIS_MIN));
        Click(part, IDC_TG_ENGINEERING);
        EXPECT_EQ(ItemText(part, IDC_TG_DIGITS), "");
        EXPECT_FALSE(IsItemEnabled(part, IDC_TG_WIDTH));
        SaveScreenshot(part.m_hWnd, "trend_value_axis_dialog.png");
        Click(part, IDOK);
    });
    // The plot area: transparency also drops the legend's fill; limit colours by limit.
    steps.Add([&] {
        CYAxis& axis = *dialog.GetGraph()->m_pYAxis;
        // The part's dialog keeps its entries in fields of its own; its OK has now carried m_min
        // and m_width over to the axis.
        EXPECT_EQ(axis.m_fStoredMin, -5.0f);
        EXPECT_EQ(axis.m_nOptions & (CYAxis::kEngineering | CYAxis::kOwnerOption3), CYAxis::kOwnerOption3);
        EXPECT_EQ(axis.m_nWidth, 3);
        EXPECT_TRUE(axis.m_nOptions & CYAxis::kGrid); // not the dialog's to change
        PostClick(dialog, IDC_TG_PLOT);
    });
    steps.Add([&] {
        CWnd& part = *ActiveDialog();
        EXPECT_FALSE(IsItemEnabled(part, IDC_TG_OUTER_LIMIT_COLOR));
        EXPECT_FALSE(IsItemEnabled(part, IDC_TG_LIMIT_ZONES));
        Click(part, IDC_TG_LIMIT2);
        // Each limit enables the colour of its own zone: limit 2 needs the inner one, so the outer
        // one stays disabled.
        EXPECT_FALSE(IsItemEnabled(part, IDC_TG_OUTER_LIMIT_COLOR));
        EXPECT_TRUE(IsItemEnabled(part, IDC_TG_INNER_LIMIT_COLOR));
        EXPECT_TRUE(IsItemEnabled(part, IDC_TG_LIMIT_ZONES));
        Click(part, IDC_TG_LIMIT_ZONES);
        Click(part, IDC_NO_BACKGROUND);
        EXPECT_FALSE(IsItemEnabled(part, IDC_BACKGROUND_COLOR));
        EXPECT_FALSE(IsItemEnabled(part, IDC_TG_PLOT_COLOR));
        SaveScreenshot(part.m_hWnd, "trend_plot_dialog.png");
        Click(part, IDOK);
    });
    // The legend: name and description exclude each other; all curves brings rows.
    steps.Add([&] {
        CFullGraph& copy = *dialog.GetGraph();
        // The switches count from 0, so index 1 is limit 2.
        EXPECT_EQ(copy.m_limitSwitches[1], CFullGraph::kLimitShown);
        EXPECT_EQ(copy.m_limitZones, 1);
        EXPECT_EQ(copy.m_options & (CFullGraph::kTransparent | CFullGraph::kNoBoxFill),
                  CFullGraph::kTransparent | CFullGraph::kNoBoxFill);
        PostClick(dialog, IDC_TG_LEGEND);
    });
    steps.Add([&] {
        CWnd& part = *ActiveDialog();
        auto& legend = dynamic_cast<CInnerValuePropDlg&>(part);
        EXPECT_FALSE(IsItemEnabled(part, IDC_NO_BACKGROUND)); // the graph is transparent
        Click(part, IDC_TG_SHOW_NAME);
        Click(part, IDC_TG_SHOW_DESCRIPTION);
        EXPECT_FALSE(IsItemChecked(part, IDC_TG_SHOW_NAME));
        EXPECT_TRUE(IsItemChecked(part, IDC_TG_SHOW_DESCRIPTION));
        Click(part, IDC_TG_SHOW_NAME);
        EXPECT_FALSE(IsItemChecked(part, IDC_TG_SHOW_DESCRIPTION));
        TypeAndLeave(part, IDC_TG_UNIT_TEXT, "bar");
        EXPECT_EQ(legend.m_unit, "bar");
        Click(part, IDC_TG_SHOW_UNIT);
        // Switching the unit off also empties its text, so "m" can be typed only after it is
        // switched on again.
        EXPECT_EQ(legend.m_unit, "");
        EXPECT_FALSE(IsItemEnabled(part, IDC_TG_UNIT_TEXT));
        Click(part, IDC_TG_SHOW_UNIT);
        TypeAndLeave(part, IDC_TG_UNIT_TEXT, "m");
        EXPECT_FALSE(IsItemEnabled(part, IDC_TG_LEGEND_ROWS));
        Click(part, IDC_TG_ALL_CURVES);
        EXPECT_TRUE(IsItemChecked(part, IDC_TG_LEGEND_ROWS));
        EXPECT_TRUE(IsItemEnabled(part, IDC_TG_LEGEND_ROWS));
        Click(part, IDC_TG_FRAME_OUTLINE);
        EXPECT_TRUE(IsItemEnabled(part, IDC_TG_BOX_FRAME_COLOR));
        SaveScreenshot(part.m_hWnd, "trend_legend_dialog.png");
        Click(part, IDOK);
    });
    steps.Add([&] {
        CFullGraph& copy = *dialog.GetGraph();
        // The name was clicked last, so it alone remains of the two.
        EXPECT_EQ(copy.m_options & (CFullGraph::kLegendName | CFullGraph::kLegendDescription),
                  CFullGraph::kLegendName);
        EXPECT_EQ(copy.m_unitText, "m");
        // All curves was clicked and brought the rows with it, so both low bits are set by one
        // click.
        EXPECT_EQ(copy.m_viewOptions & 3, 3);
        EXPECT_EQ(copy.m_boxFrameStyle, 1);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_TRUE(steps.Done());
}

// Runs the legend's dialog alone, without a graph's dialog around it, and reads the font from its
// fields after OK.
TEST_F(FullGraphDialogsTest, TheLegendFontIsHeldToTheAxesHeight)
{
    struct Case
    {
        LONG height, width, escapement;
        LONG wantHeight, wantWidth;
    };
    // In a LOGFONT a positive height is that of the cell and a negative one that of the
    // characters. The limit of 26 applies to both and keeps the sign, but only a cut positive
    // height scales the width, 20 * 26 / 40 = 13.
    const Case cases[] = {
        {40, 20, 0, 26, 13},   // a positive height cut to 26 scales the width alike
        {-40, 20, 0, -26, 20}, // a character height keeps its width
        {12, 6, 0, 12, 6},     // within the limit: as chosen
        {-26, 0, 0, -26, 0},   // the limit itself
        {30, 0, 450, 26, 0},   // the dialog's escapement is taken as it comes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "height " << c.height << " width " << c.width);
        SetFontDialogHook([&c](FontDialogRequest& request) {
            request.chosen = request.initial;
            request.chosen.lfHeight = c.height;
            request.chosen.lfWidth = c.width;
            request.chosen.lfEscapement = c.escapement;
            request.chosen.lfOrientation = c.escapement;
            return TRUE;
        });
        CInnerValuePropDlg legend(nullptr);
        legend.m_font.lfHeight = -12;
        // Starts at 900 so that a chosen escapement of 0 shows up as a change and not as the
        // default left alone.
        legend.m_font.lfEscapement = 900;
        legend.m_font.lfOrientation = 900;
        DialogSteps steps(&legend);
        steps.Add([&] {
            // The hook answers at once without opening a window, so a plain click will do and OK
            // can follow in the same step.
            Click(legend, IDC_FONT);
            Click(legend, IDOK);
        });
        EXPECT_EQ(legend.DoModal(), 1);
        EXPECT_TRUE(steps.Done());
        EXPECT_EQ(legend.m_font.lfHeight, c.wantHeight);
        EXPECT_EQ(legend.m_font.lfWidth, c.wantWidth);
        EXPECT_EQ(legend.m_font.lfEscapement, c.escapement);
        EXPECT_EQ(legend.m_font.lfOrientation, c.escapement);
    }
    // The hook refers to an entry of the local array, so it has to go before the test returns.
    SetFontDialogHook({});
}

TEST_F(FullGraphDialogsTest, EditPropertiesTakesTheCopyOnlyOnOk)
{
    for (const bool ok : {true, false})
    {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CFullGraph graph;
        graph.SetRect(RECT{0, 0, 300, 200});
        // EditProperties creates its dialog itself, so there is none to hand over here; the step
        // finds it as the active window.
        DialogSteps steps;
        steps.Add([&] {
            CWnd& dialog = *ActiveDialog();
            TypeAndLeave(dialog, IDC_TG_CURVE_COUNT, "4");
            Click(dialog, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(graph.EditProperties(nullptr, 0), ok ? 1 : 0);
        // A new graph has one curve, so 1 after Cancel means that the 4 typed into the copy was
        // dropped.
        EXPECT_EQ(graph.GetCurveCount(), ok ? 4 : 1);
        EXPECT_TRUE(steps.Done());
    }
}

// This dialog works on its own start, span and dividers instead of a copy of the graph, so the
// checks read the dialog's fields.
TEST_F(FullGraphDialogsTest, TheRunTimeDialogOffersOkOnlyAfterAChange)
{
    CFullGraph graph;
    graph.SetCurveCount(2);
    // Saved before the span and divider are changed, so that the saved 300 and 1 differ from the
    // 600 and 4 the dialog opens with.
    graph.SaveTimeSettings();
    graph.m_span = 600;
    graph.m_dividers.SetAt(1, 4);
    CFullGraphPropRuntimeDlg dialog(graph, nullptr);
    DialogSteps steps(&dialog);
    steps.Add([&] {
        EXPECT_EQ(ItemText(dialog, IDC_TG_HISTORY_START), "0");
        EXPECT_FALSE(IsItemEnabled(dialog, IDOK));
        // The dialog has to stay open, as the rest of the step goes on using it.
        Click(dialog, IDOK); // nothing happens
        // The same value again is no change.
        TypeAndLeave(dialog, IDC_TG_HISTORY_START, "00");
        EXPECT_FALSE(IsItemEnabled(dialog, IDOK));
        const CLocaleTime start(2026, 12, 14, 8, 30, 0);
        // Typed and compared in the same locale form, so the test holds whatever the date format
        // is.
        TypeAndLeave(dialog, IDC_TG_HISTORY_START, start.FormatDateTime(TRUE, TRUE, TRUE));
        EXPECT_EQ(dialog.m_start, static_cast<DWORD>(start.GetTime()));
        EXPECT_TRUE(IsItemEnabled(dialog, IDOK));
        EXPECT_EQ(ItemText(dialog, IDC_TG_HISTORY_START), start.FormatDateTime(TRUE, TRUE, TRUE));
        TypeAndLeave(dialog, IDC_TG_HISTORY_START, "no time");
        // Text that is no time leaves the last good start in place.
        EXPECT_EQ(dialog.m_start, static_cast<DWORD>(start.GetTime()));
        // The saved settings come back, with the present as the start.
        Click(dialog, IDC_TG_SAVED_TIMES);
        EXPECT_EQ(dialog.m_span, 300u);
        EXPECT_EQ(dialog.m_dividers.GetAt(1), 1);
        EXPECT_EQ(dialog.m_start, 0u);
        EXPECT_TRUE(IsItemEnabled(dialog, IDOK));
        TypeAndLeave(dialog, IDC_TG_CURVE, "1");
        TypeAndLeave(dialog, IDC_TG_DIVIDER, "7");
        // The restored span of 300 at interval 3 is 100 samples again, so 7 is fitted down to 5.
        EXPECT_EQ(dialog.m_dividers.GetAt(1), 5);
        SaveScreenshot(dialog.m_hWnd, "trend_runtime_dialog.png");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(steps.Done());
    // The dialog changed nothing of the graph by itself.
    EXPECT_EQ(graph.m_span, 600u);
}
