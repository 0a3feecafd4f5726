// The trend graph's property dialog and its colours and lines: the working copy with the
// document's axis fonts, the limits of each edit (tables), the curves growing and shrinking,
// the current curve's variable, colour and width, the axes' dialogs, and Cancel at each level.
#include "korvorep/items/FullGraph.h"

#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/core/VariableChooser.h"
#include "korvorep/items/ItemClasses.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleFormats.h"

#include "platform/ui/ColorDialog.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/FontDialog.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WindowMessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace korvo::test;

namespace
{
// Works modal dialogs, nested ones too: each act runs once, in the first dialog that waits for
// the user and holds its probe control.
class DialogScript
{
public:
    // Adds a step and installs the hook again. The hook shares ownership of the step list, so it
    // stays usable after the script object is gone, and each new hook sees all steps so far. Steps
    // are tried in the order they were added, so where a dialog holds the probes of two steps, the
    // one added first runs. Do not add steps from inside an act: the list could move while one of
    // its functions is running.
    void On(int probe, std::function<void(CWnd&)> act)
    {
        m_steps->push_back({probe, std::move(act), false});
        auto steps = m_steps;
        SetMessageLoopBlockHook([steps] {
            // A nested dialog becomes the active window, so the hook always works on the innermost
            // one.
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            if (!dialog)
                return;
            for (Step& step : *steps)
            {
                if (step.done || !dialog->GetDlgItem(step.probe))
                    continue;
                // Marked before the act runs, because the act may open a nested dialog whose
                // message loop calls this hook again. Otherwise the same step could start a second
                // time.
                step.done = true;
                step.act(*dialog);
                // One act per call: it may have closed the dialog, so the pointer must not be used
                // for further steps.
                return;
            }
        });
    }

private:
    struct Step
    {
        int probe;
        std::function<void(CWnd&)> act;
        bool done;
    };
    std::shared_ptr<std::vector<Step>> m_steps = std::make_shared<std::vector<Step>>();
};

// Types a text and reports that the control lost the focus, the point at which the dialog checks
// its input. SendMessage returns after the handler is done, so the text read back is the one the
// dialog settled on.
std::string Edit(CWnd& dialog, int id, const char* text)
{
    dialog.SetDlgItemText(id, text);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    CString shown;
    dialog.GetDlgItemText(id, shown);
    return shown.Str();
}

// Sends the button's notification straight to the dialog. The call lasts as long as the handler,
// so a click that opens a nested dialog returns only when that one has ended, its own step having
// run in between.
void Click(CWnd& dialog, int id)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

bool Enabled(CWnd& dialog, int id)
{
    return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

// Paints what is still pending first, so that the picture shows the latest edits.
void Picture(CWnd& dialog, const char* name)
{
    dialog.UpdateWindow();
    SaveScreenshot(dialog.m_hWnd, name);
}

// Ends the dialog as its OK or Cancel button would, with IDOK or IDCANCEL as the command.
void End(CWnd& dialog, int result)
{
    dialog.SendMessage(WM_COMMAND, static_cast<WPARAM>(result), 0);
}

class TrendGraphDialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
        RegisterReportItemClasses();
        m_graph.SetRect(CRect(0, 0, 400, 300));
    }
    // The hooks outlive a test, and some of their functions hold references to its local
    // variables. They are cleared here so that no later dialog calls into a finished test.
    void TearDown() override
    {
        SetMessageLoopBlockHook({});
        SetColorDialogHook({});
        SetFontDialogHook({});
    }
    // Declared before the graph, so it is built first and destroyed last.
    CKorvolibDoc m_document;
    CFullGraph m_graph;
};
} // namespace

TEST_F(TrendGraphDialogsTest, EachEditKeepsItsLimits)
{
    struct Case
    {
        int control;
        const char* typed;
        const char* shown;
    };
    // In order, on one working copy: a period outside 1 s..12 h is ignored; a catch window
    // outside 0..30 is 30; the curve count grows and shrinks, the current curve stays within.
    const std::vector<Case> cases = {
        {IDC_REP_SAMPLE_PERIOD, "0:00:00", "00:01:00"},
        {IDC_REP_SAMPLE_PERIOD, "13:00:00", "00:01:00"},
        {IDC_REP_SAMPLE_PERIOD, "30", "00:00:30"},
        {IDC_REP_SAMPLE_PERIOD, "12:00:00", "12:00:00"},
        {IDC_REP_SAMPLE_PERIOD, "abc", "12:00:00"},
        {IDC_REP_CATCH_WINDOW, "-5", "30"},
        {IDC_REP_CATCH_WINDOW, "45", "30"},
        {IDC_REP_CATCH_WINDOW, "0", "0"},
        {IDC_REP_CURVE_COUNT, "3", "3"},
        {IDC_REP_CURRENT_CURVE, "3", "3"},
        {IDC_REP_CURRENT_CURVE, "9", "3"},
        {IDC_REP_CURRENT_CURVE, "0", "3"},
        {IDC_REP_CURVE_COUNT, "0", "3"},
        {IDC_REP_CURVE_COUNT, "2", "2"},
        {IDC_REP_CURVE_COUNT, "5000", "100"},
    };
    std::vector<std::string> shown;
    std::string currentAfterShrinking;
    CString caption;
    DialogScript script;
    script.On(IDC_REP_CURVE_COUNT, [&](CWnd& dialog) {
        dialog.GetWindowText(caption);
        for (const Case& c : cases)
        {
            // The results are only collected here and compared after the dialog has closed. A
            // failed ASSERT in this function would leave just the function, with the dialog still
            // open.
            shown.push_back(Edit(dialog, c.control, c.typed));
            // Caught at this row because the count drops from 3 to 2 while curve 3 is current; the
            // next row changes the count again.
            if (c.control == IDC_REP_CURVE_COUNT && std::string(c.typed) == "2")
            {
                CString current;
                dialog.GetDlgItemText(IDC_REP_CURRENT_CURVE, current);
                currentAfterShrinking = current.Str();
            }
        }
        // Goes from 100 curves back to 3, so the graph that is checked has been through both
        // growing and shrinking.
        Edit(dialog, IDC_REP_CURVE_COUNT, "3");
        Picture(dialog, "k88-trend-graph-dialog.png");
        End(dialog, IDOK);
    });
    // A name and a colour unlike the defaults, to show that the first curve survives every change
    // of the count.
    m_graph.m_curveNames[0] = "Plant.Level";
    m_graph.m_curveColours[0] = RGB(0, 0, 255);
    ASSERT_TRUE(m_graph.EditProperties(nullptr, 0));
    EXPECT_EQ(caption, "Trend graph Properties");
    ASSERT_EQ(shown.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(shown[i], cases[i].shown) << "case " << i << ": " << cases[i].typed;
    EXPECT_EQ(currentAfterShrinking, "2") << "the current curve moves to the last one left";
    EXPECT_EQ(m_graph.m_period, 43200u);
    EXPECT_EQ(m_graph.m_catchWindow, 0);
    // The first curve kept; the others new: no variable, black, width 3, empty buffers.
    ASSERT_EQ(m_graph.m_nCurves, 3);
    EXPECT_EQ(m_graph.m_curveNames, (std::vector<CString>{"Plant.Level", "", ""}));
    EXPECT_EQ(m_graph.m_curveColours, (std::vector<COLORREF>{RGB(0, 0, 255), 0, 0}));
    EXPECT_EQ(m_graph.m_penWidths, (std::vector<LONG>{3, 3, 3}));
    // The buffers run parallel to the names, colours and widths, one entry per curve, and must be
    // resized together with them.
    EXPECT_EQ(m_graph.m_values.size(), 3u);
    EXPECT_EQ(m_graph.m_validity.size(), 3u);
    EXPECT_EQ(m_graph.m_variables.size(), 3u);
    EXPECT_EQ(m_graph.m_nCurrentCurve, 2);
    // The working copy's axes had the document's fonts; the graph has them now.
    EXPECT_NE(m_graph.m_pXAxis->m_fontIndex, -1);
    EXPECT_NE(m_graph.m_pYAxis->m_fontIndex, -1);
}

TEST_F(TrendGraphDialogsTest, ColoursAndLinesGoToTheCurrentCurve)
{
    m_graph.ChangeCurveCount(2);
    // Curves are counted from 1, so the current curve 2 is index 1 in the vectors checked below.
    m_graph.m_nCurrentCurve = 2;
    // Answers in place of the user: the colour is chosen and the dialog confirmed without a window
    // being opened.
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(0, 160, 0);
        return TRUE;
    });
    std::vector<std::string> seen;
    DialogScript script;
    script.On(IDC_REP_PEN_WIDTH, [&](CWnd& colours) {
        const auto state = [&](const char* name, int id) {
            seen.push_back(std::string(name) + (Enabled(colours, id) ? " on" : " off"));
        };
        state("outline colour", IDC_REP_OUTLINE_COLOUR);
        state("background", IDC_REP_BK_COLOUR);
        // The first round switches everything off, to see the dependent controls go grey. The
        // second brings back the grid, the plot frame and the background. The outline is not
        // clicked again and so ends as 0, and the dotted grid is clicked once, which ends it as 0
        // too.
        Click(colours, IDC_REP_OUTLINE);
        Click(colours, IDC_REP_TRANSPARENT);
        Click(colours, IDC_REP_GRID);
        Click(colours, IDC_REP_PLOT_FRAME);
        state("outline colour", IDC_REP_OUTLINE_COLOUR);
        state("background", IDC_REP_BK_COLOUR);
        state("plot background", IDC_REP_PLOT_BK_COLOUR);
        state("grid colour", IDC_REP_GRID_COLOUR);
        state("dotted grid", IDC_REP_DOTTED_GRID);
        state("plot frame colour", IDC_REP_PLOT_FRAME_COLOUR);
        Click(colours, IDC_REP_GRID);
        Click(colours, IDC_REP_PLOT_FRAME);
        Click(colours, IDC_REP_TRANSPARENT);
        Click(colours, IDC_REP_DOTTED_GRID);
        // The width stays within 1 to 10: 0 and -4 become 1, 11 becomes 10, and "x" leaves the 10
        // that was there. The last entry, 7, is the one that is stored.
        for (const char* typed : {"0", "11", "x", "-4", "7"})
            seen.push_back(Edit(colours, IDC_REP_PEN_WIDTH, typed));
        Click(colours, IDC_REP_CURVE_COLOUR);
        Click(colours, IDC_REP_GRID_COLOUR);
        Picture(colours, "k88-graph-colours-dialog.png");
        End(colours, IDOK);
    });
    script.On(IDC_REP_CURVE_COUNT, [&](CWnd& dialog) {
        Click(dialog, IDC_REP_GRAPH_COLOURS);
        End(dialog, IDOK);
    });
    ASSERT_TRUE(m_graph.EditProperties(nullptr, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"outline colour on", "background on", "outline colour off",
                                              "background off", "plot background off", "grid colour off",
                                              "dotted grid off", "plot frame colour off", "1", "10", "10",
                                              "1", "7"}));
    // The first curve keeps black and width 3; only the current one takes the green and the 7.
    EXPECT_EQ(m_graph.m_curveColours, (std::vector<COLORREF>{0, RGB(0, 160, 0)}));
    EXPECT_EQ(m_graph.m_penWidths, (std::vector<LONG>{3, 7}));
    EXPECT_EQ(m_graph.m_gridColour, RGB(0, 160, 0));
    EXPECT_EQ(m_graph.m_outline, 0);
    EXPECT_EQ(m_graph.m_transparent, 0);
    EXPECT_EQ(m_graph.m_grid, 1);
    EXPECT_EQ(m_graph.m_plotFrame, 1);
    EXPECT_EQ(m_graph.m_dottedGrid, 0);
}

TEST_F(TrendGraphDialogsTest, TheVariableAndTheAxesAreEditedOnTheWorkingCopy)
{
    class Chooser : public ReportVariableChooser
    {
    public:
        // Stands in for the user's choice and notes the name it was offered, which shows which
        // curve the dialog asked for.
        BOOL Choose(const CKisRect& item, CWnd*, CString& name, LONG& id) override
        {
            offered.push_back(item.m_strVarName.Str());
            name = "Plant.Flow";
            id = 12;
            return TRUE;
        }
        std::vector<std::string> offered;
    } chooser;
    // Declared after the chooser, so the installation ends before the chooser is destroyed.
    CSeam<ReportVariableChooser>::CScoped installed(&chooser);
    SetFontDialogHook([](FontDialogRequest& request) {
        // Starts from the font it was given and changes only the height, so the face and the rest
        // stay those of the axis.
        request.chosen = request.initial;
        request.chosen.lfHeight = -20;
        return TRUE;
    });
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(128, 0, 0);
        return TRUE;
    });
    m_graph.ChangeCurveCount(2);
    m_graph.m_curveNames = {"Plant.Level", "Plant.Old"};
    m_graph.m_nCurrentCurve = 2;
    DialogScript script;
    // This step must come before the next one. The value axis dialog holds both the range and the
    // font control, so with the two swapped it would get the time axis's act.
    script.On(IDC_REP_RANGE_LOW, [](CWnd& axis) {
        Click(axis, IDC_REP_FONT);
        Edit(axis, IDC_REP_RANGE_HIGH, "50");
        End(axis, IDOK);
    });
    script.On(IDC_REP_FONT, [](CWnd& axis) {
        Click(axis, IDC_REP_TEXT_COLOUR);
        End(axis, IDOK);
    });
    script.On(IDC_REP_CURVE_COUNT, [&](CWnd& dialog) {
        // The value axis is opened before the time axis, in line with the order of the two steps
        // above.
        Click(dialog, IDC_REP_VARIABLE);
        Click(dialog, IDC_REP_VALUE_AXIS);
        Click(dialog, IDC_REP_TIME_AXIS);
        End(dialog, IDOK);
    });
    ASSERT_TRUE(m_graph.EditProperties(nullptr, 0));
    EXPECT_EQ(chooser.offered, (std::vector<std::string>{"Plant.Old"})) << "the current curve's variable";
    EXPECT_EQ(m_graph.m_curveNames, (std::vector<CString>{"Plant.Level", "Plant.Flow"}));
    // The choice goes to more than the curve's name: the item's own variable name and its archive
    // id follow the current curve as well.
    EXPECT_EQ(m_graph.m_strVarName, "Plant.Flow");
    EXPECT_EQ(m_graph.m_archiveId1, 12);
    EXPECT_EQ(m_graph.m_pYAxis->m_logFont.lfHeight, -20);
    EXPECT_EQ(m_graph.m_pYAxis->m_fixedHigh, 50.0f);
    EXPECT_EQ(m_graph.m_pXAxis->m_colour, RGB(128, 0, 0));
    // The new description's font is the document's: another one than the old label font's.
    EXPECT_NE(m_graph.m_pYAxis->m_fontIndex, -1);
    // Only the value axis got the height of -20, so the two axes can no longer share one font of
    // the document.
    EXPECT_NE(m_graph.m_pYAxis->m_fontIndex, m_graph.m_pXAxis->m_fontIndex);
}

TEST_F(TrendGraphDialogsTest, CancelLeavesTheGraphAtEachLevel)
{
    // The chosen colour differs from the white default, so a change that slipped through a Cancel
    // would show.
    SetColorDialogHook([](ColorDialogRequest& request) {
        request.chosen = RGB(9, 9, 9);
        return TRUE;
    });
    {
        // The colours cancelled inside a confirmed dialog: the graph keeps its colours.
        DialogScript script;
        script.On(IDC_REP_PEN_WIDTH, [](CWnd& colours) {
            Click(colours, IDC_REP_BK_COLOUR);
            Edit(colours, IDC_REP_PEN_WIDTH, "9");
            // Cancel drops both the colour and the width, although the outer dialog is confirmed
            // afterwards. EditProperties therefore returns true with nothing changed.
            End(colours, IDCANCEL);
        });
        script.On(IDC_REP_CURVE_COUNT, [](CWnd& dialog) {
            Click(dialog, IDC_REP_GRAPH_COLOURS);
            End(dialog, IDOK);
        });
        EXPECT_TRUE(m_graph.EditProperties(nullptr, 0));
        EXPECT_EQ(m_graph.m_bkColour, 0xFFFFFFu);
        EXPECT_EQ(m_graph.m_penWidths, (std::vector<LONG>{3}));
    }
    {
        // The dialog cancelled: nothing of what was typed or picked stays.
        DialogScript script;
        script.On(IDC_REP_PEN_WIDTH, [](CWnd& colours) {
            Click(colours, IDC_REP_BK_COLOUR);
            // This time the colours are confirmed, but only into the outer dialog's working copy,
            // which the Cancel below throws away.
            End(colours, IDOK);
        });
        script.On(IDC_REP_CURVE_COUNT, [](CWnd& dialog) {
            Click(dialog, IDC_REP_GRAPH_COLOURS);
            Edit(dialog, IDC_REP_CURVE_COUNT, "4");
            Edit(dialog, IDC_REP_SAMPLE_PERIOD, "5");
            End(dialog, IDCANCEL);
        });
        EXPECT_FALSE(m_graph.EditProperties(nullptr, 0));
        EXPECT_EQ(m_graph.m_nCurves, 1);
        EXPECT_EQ(m_graph.m_curveNames.size(), 1u);
        // The period is still the default 60 and not the 5 that was typed.
        EXPECT_EQ(m_graph.m_period, 60u);
        EXPECT_EQ(m_graph.m_bkColour, 0xFFFFFFu);
    }
}
