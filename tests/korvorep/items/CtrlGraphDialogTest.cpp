// The control chart's settings dialog on the tabbed dialog: the tab strip's rectangles in two
// rows and the rows turned by a click on the top row, each tab as a picture before and after,
// the dialog's cases in one table, the output choice, the enablings, OK and Cancel; a tabbed
// dialog of five tabs with a grey dummy and the button styles.
#include "korvorep/items/CtrlGraph.h"
#include "korvorep/items/CtrlGraphPropDlg.h"

#include "korvorep/core/EvalState.h"
#include "korvorep/core/KorvolibDoc.h"
#include "korvorep/items/ItemClasses.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/PdfPages.h"
#include "tests/support/Screenshot.h"

#include "lang/KorvoRepResource.h"

#include "korvo/util/LocaleFormats.h"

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
    // Puts a step at the end of the list and installs a hook that walks it. Acts run from inside
    // that walk, so add every step before the dialog opens: a push_back from an act could move the
    // vector and the running step with it.
    void On(int probe, std::function<void(CWnd&)> act)
    {
        m_steps->push_back({probe, std::move(act), false});
        auto steps = m_steps;
        SetMessageLoopBlockHook([steps] {
            CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
            if (!dialog)
                return;
            // At most one step runs per wait. If several pending steps find their control in the
            // active window, the one added first wins and the others stay for later waits.
            for (Step& step : *steps)
            {
                if (step.done || !dialog->GetDlgItem(step.probe))
                    continue;
                // Marked before the act runs, because an act can open a nested dialog that waits
                // in turn and comes back into this hook. Marked afterwards, the same act would
                // start again inside itself.
                step.done = true;
                step.act(*dialog);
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
    // Shared with the hook's lambda, so the steps stay alive for as long as a hook holds them,
    // even after the script object has gone out of scope.
    std::shared_ptr<std::vector<Step>> m_steps = std::make_shared<std::vector<Step>>();
};

// Types as a user would: sets the text, then sends by hand the notification of leaving the field,
// which makes the dialog check it. The return value is the text after that check, so a refused
// entry shows up as the old value: "13" for the subgroup size comes back as "4". The control must
// be on the shown tab, since GetDlgItem's result is used without a test.
std::string Edit(CWnd& dialog, int id, const char* text)
{
    dialog.SetDlgItemText(id, text);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    CString shown;
    dialog.GetDlgItemText(id, shown);
    return shown.Str();
}

// Sends the button's notification to the dialog only. The button gets no mouse message, so a check
// box changes only through the dialog's own handler.
void Click(CWnd& dialog, int id)
{
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

bool Enabled(CWnd& dialog, int id)
{
    return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

void Picture(CWnd& dialog, const std::string& name)
{
    // Pending painting is finished first, otherwise the picture could show the tab from before the
    // last click.
    dialog.UpdateWindow();
    KeepForLooking(SaveScreenshot(dialog.m_hWnd, name), name);
}

// Takes client coordinates of the dialog. SendMessage returns after the handler has run, so
// callers can read the new tab order and controls on the next line.
void ClickAt(CWnd& dialog, int x, int y)
{
    dialog.SendMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
}

// The ids in strip order: with six tabs, places 0 to 2 are the bottom row and 3 to 5 the top row.
// Turning the rows changes this order, so an id's index holds only until the next click on the top
// row.
std::vector<UINT> TabIds(const CTabbedDialog& dialog)
{
    std::vector<UINT> ids;
    for (const auto& tab : dialog.m_tabs)
        ids.push_back(tab->m_id);
    return ids;
}

// A tabbed dialog of the chart's first tabs, for the strip's own cases.
class FiveTabs : public CTabbedDialog
{
public:
    // The count must not exceed the entries in kTabs, which are read by index. With three tabs to
    // a row, five tabs leave one place of the second row to be padded.
    FiveTabs(int style, int count) : CTabbedDialog(nullptr)
    {
        std::vector<std::unique_ptr<CDialogTab>> tabs;
        for (int i = 0; i < count; ++i)
            tabs.push_back(std::make_unique<CDialogTab>(CCtrlGraphPropDlg::kTabs[i], TRUE));
        SetTabs(std::move(tabs), 3, 0, style);
    }
    BOOL OnInitDialog() override
    {
        // The result is kept for the test: 1 when pages were built, -1 for a dialog of a single
        // tab.
        m_built = BuildTabPages();
        CDialog::OnInitDialog();
        ShowSelectedTab();
        return TRUE;
    }
    // Counts how often a tab came up. Opening the dialog accounts for the first, so a count still
    // at 1 after some clicks shows that none of them changed the tab.
    void OnTabShown() override { ++m_shownCount; }
    int m_built = 0;
    int m_shownCount = 0;
};


// Goes through the dialog's command handling as its OK or Cancel button would, so its own checks
// and copying back take part in the test.
void End(CWnd& dialog, int result)
{
    dialog.SendMessage(WM_COMMAND, static_cast<WPARAM>(result), 0);
}

class CtrlGraphDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LoadReportEnglishLanguageLibrary();
        BuildLocaleFormats();
        RegisterReportItemClasses();
        m_chart.SetRect(CRect(0, 0, 400, 300));
        m_chart.m_strVarName = "LEVEL";
    }
    // The acts capture locals of the test by reference. A step that never found its control would
    // otherwise stay in the hook and could run in a later test with those locals gone.
    void TearDown() override { SetMessageLoopBlockHook({}); }
    CKorvolibDoc m_document;
    CCtrlGraph m_chart;
};
} // namespace

TEST_F(CtrlGraphDialogTest, TheTabsTheirRowsAndTheirPictures)
{
    // The act copies what it sees into these locals, as the checks run after the dialog has
    // closed. The flags and the rotation start at values the checks reject, so a script that never
    // ran fails the test.
    std::vector<RECT> rects;
    RECT page{};
    std::vector<UINT> before;
    std::vector<UINT> after;
    int rotation = -1;
    bool spanShown = false;
    bool spanAfter = true;
    std::string caption;
    DialogScript script;
    script.On(IDC_REP_CHART_SPAN, [&](CWnd& window) {
        auto& dialog = static_cast<CCtrlGraphPropDlg&>(window);
        CString text;
        dialog.GetWindowText(text);
        caption = text.Str();
        rects = dialog.m_tabRects;
        page = dialog.m_pageRect;
        before = TabIds(dialog);
        spanShown = dialog.GetDlgItem(IDC_REP_CHART_SPAN) != nullptr;
        // Each tab of the bottom row, then the top row's: a click on it turns the rows.
        const char* names[] = {"sampling", "limits", "output"};
        // Downwards, so that the first click leaves the sampling tab already shown and the last
        // one returns to it. The y of 40 is the middle of the bottom row, 30 to 50.
        for (int i = 2; i >= 0; --i)
        {
            ClickAt(dialog, (rects[static_cast<std::size_t>(i)].left + rects[static_cast<std::size_t>(i)].right) / 2, 40);
            Picture(dialog, std::string("CtrlGraphDialog-") + names[i] + ".png");
        }
        // Place 3 holds tab 632, and y 20 lies in the top row, 10 to 30. The click brings 632, 634
        // and 637 down to places 0 to 2 and sends 636, 635 and 633 up.
        ClickAt(dialog, rects[3].left + 5, 20);
        after = TabIds(dialog);
        rotation = dialog.m_rotation;
        spanAfter = dialog.GetDlgItem(IDC_REP_CHART_SPAN) != nullptr;
        const char* turned[] = {"text", "curve", "axes"};
        for (int i = 2; i >= 0; --i)
        {
            // The rectangles copied before the turn still serve: they belong to the places in the
            // strip, while the tabs move between them.
            ClickAt(dialog, (rects[static_cast<std::size_t>(i)].left + rects[static_cast<std::size_t>(i)].right) / 2, 40);
            Picture(dialog, std::string("CtrlGraphDialog-") + turned[i] + ".png");
        }
        End(dialog, IDCANCEL);
    });
    EXPECT_FALSE(m_chart.EditProperties(nullptr, 0));
    EXPECT_EQ(caption, "Control Chart Properties");
    // Has to stop the test on failure, because the loop below reads up to index 5.
    ASSERT_EQ(rects.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(rects[i].top, 30) << i;
        EXPECT_EQ(rects[i].bottom, 50) << i;
        EXPECT_EQ(rects[i + 3].top, 10) << i;
        EXPECT_EQ(rects[i + 3].bottom, 30) << i;
        EXPECT_EQ(rects[i + 3].left, rects[i].left + 10) << "the top row 10 to the right";
    }
    EXPECT_EQ(page.top, 50);
    EXPECT_TRUE(spanShown) << "the sampling tab first";
    EXPECT_EQ(before, (std::vector<UINT>{636, 635, 633, 632, 634, 637}));
    EXPECT_EQ(after, (std::vector<UINT>{632, 634, 637, 636, 635, 633})) << "the top row turned to the bottom";
    EXPECT_EQ(rotation, 3);
    EXPECT_FALSE(spanAfter) << "the sampling tab's controls went back into their page";
}

TEST_F(CtrlGraphDialogTest, EachControlKeepsTheChartsRules)
{
    // One entry typed on one tab and the text expected after leaving the field. A subgroup must
    // fit its span: 13 x 300 s = 3900 s exceeds 3600 s and is refused, 12 x 300 s just fits. With
    // size 4, a span of 900 s is below the 1200 s needed and is refused, 1200 s is taken, and then
    // a step of 360 s (1440 s) is refused. Later rows depend on the values earlier rows left
    // behind.
    struct Case
    {
        UINT tab;
        int control;
        const char* typed;
        const char* shown;
    };
    // In order on one working copy (span 3600, step 300, size 4 to begin with).
    const std::vector<Case> cases = {
        {636, IDC_REP_CHART_SPAN, "0:04:00", "01:00:00"},
        {636, IDC_REP_CHART_SIZE, "13", "4"},
        {636, IDC_REP_CHART_SIZE, "12", "12"},
        {636, IDC_REP_CHART_SIZE, "4", "4"},
        {636, IDC_REP_CHART_SPAN, "0:15:00", "01:00:00"},
        {636, IDC_REP_CHART_SPAN, "0:20:00", "00:20:00"},
        {636, IDC_REP_CHART_STEP, "0:06:00", "00:05:00"},
        {636, IDC_REP_CHART_STEP, "0:00:05", "00:05:00"},
        {636, IDC_REP_CATCH_WINDOW, "45", "30"},
        {636, IDC_REP_CATCH_WINDOW, "-1", "30"},
        {636, IDC_REP_CATCH_WINDOW, "2", "2"},
        {636, IDC_REP_GROUP, "-3", "-3"},
        {635, IDC_REP_CHART_SIGMA, "-1", "0"},
        {635, IDC_REP_CHART_SIGMA, "0.5", "0.5"},
        {635, IDC_REP_CHART_UPPER_SPEC, "12", "12"},
        {635, IDC_REP_CHART_LOWER_SPEC, "8", "8"},
        {635, IDC_REP_CHART_UPPER_SPEC, "7", "12"},
        {635, IDC_REP_CHART_LOWER_SPEC, "13", "8"},
        {634, IDC_REP_PEN_WIDTH, "0", "1"},
        {634, IDC_REP_PEN_WIDTH, "12", "10"},
        {634, IDC_REP_PEN_WIDTH, "-1", "10"},
        {634, IDC_REP_PEN_WIDTH, "4", "4"},
        {637, IDC_REP_CHART_Y_HIGH, "40", "40"},
        {637, IDC_REP_CHART_Y_LOW, "50", "50"},
        {637, IDC_REP_CHART_Y_HIGH, "abc", "50"},
    };
    std::vector<std::string> shown;
    bool background = true;
    bool plotBackground = true;
    bool upperEnabled = true;
    bool comboEnabled = false;
    bool comboAfterChoice = true;
    DialogScript script;
    script.On(IDC_REP_CHART_SPAN, [&](CWnd& window) {
        auto& dialog = static_cast<CCtrlGraphPropDlg&>(window);
        // Finds the tab by id, since its place changes when the rows turn, and clicks the middle
        // of its rectangle. Nothing is clicked if the tab is already shown, and the limit of two
        // rounds keeps a tab that never comes up from hanging the test.
        const auto show = [&](UINT tab) {
            for (int round = 0; round < 2 && dialog.m_tabs[static_cast<std::size_t>(dialog.m_shown)]->m_id != tab; ++round)
                for (std::size_t i = 0; i < dialog.m_tabs.size(); ++i)
                    if (dialog.m_tabs[i]->m_id == tab)
                    {
                        const RECT& r = dialog.m_tabRects[i];
                        ClickAt(dialog, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
                        // The click may have reordered m_tabs, so going on with the old index
                        // could meet the same id again in its new place.
                        break;
                    }
        };
        for (const Case& c : cases)
        {
            show(c.tab);
            // The click toggles, so it is sent only while the option is off; otherwise every
            // second case on this tab would switch it off again.
            if (c.tab == 635 && !dialog.m_pWorking->m_givenValues)
                Click(dialog, IDC_REP_CHART_GIVEN);
            if (c.tab == 635 && !dialog.m_pWorking->m_specLimits)
                Click(dialog, IDC_REP_CHART_SPEC);
            shown.push_back(Edit(dialog, c.control, c.typed));
        }
        show(635);
        // Off for the check, then on again at the second click, so that OK stores the limits 12
        // and 8 with their option set.
        Click(dialog, IDC_REP_CHART_SPEC);
        upperEnabled = Enabled(dialog, IDC_REP_CHART_UPPER_SPEC);
        Click(dialog, IDC_REP_CHART_SPEC);
        show(636);
        Click(dialog, IDC_REP_CHART_TRANSPARENT);
        background = Enabled(dialog, IDC_REP_CHART_BK_COLOUR);
        show(634);
        plotBackground = Enabled(dialog, IDC_REP_PLOT_BK_COLOUR);
        show(633);
        comboEnabled = Enabled(dialog, IDC_REP_RESULT_KIND);
        // The selector is read before and after this click, which moves the output from a chart to
        // a text value, kind 15.
        Click(dialog, IDC_REP_CHART_CHOICE_FIRST + 5);
        comboAfterChoice = Enabled(dialog, IDC_REP_RESULT_KIND);
        Picture(dialog, "CtrlGraphDialog-output-choice-5.png");
        End(dialog, IDOK);
    });
    ASSERT_TRUE(m_chart.EditProperties(nullptr, 0));
    // Guards the indexing below and fails if the act stopped short of the last case.
    ASSERT_EQ(shown.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(shown[i], cases[i].shown) << "case " << i << ": " << cases[i].typed;
    EXPECT_FALSE(upperEnabled) << "the limits' edits follow their check box";
    EXPECT_FALSE(background) << "transparent: no background colour";
    EXPECT_FALSE(plotBackground);
    EXPECT_TRUE(comboEnabled) << "the chart selector for the charts";
    EXPECT_FALSE(comboAfterChoice);
    EXPECT_EQ(m_chart.m_outputKind, 15) << "choice 5: the span";
    EXPECT_EQ(m_chart.m_span, 1200u);
    EXPECT_EQ(m_chart.m_step, 300u);
    EXPECT_EQ(m_chart.m_subgroupSize, 4);
    EXPECT_EQ(m_chart.m_tolerance, 2);
    // The group is held in an unsigned word, where -3 is 65533; the cast brings the sign back.
    EXPECT_EQ(static_cast<SHORT>(m_chart.m_wGroup), -3);
    EXPECT_FLOAT_EQ(m_chart.m_sigma, 0.5f);
    EXPECT_FLOAT_EQ(m_chart.m_upperSpec, 12);
    EXPECT_FLOAT_EQ(m_chart.m_lowerSpec, 8);
    EXPECT_EQ(m_chart.m_lineWidth, 4);
    EXPECT_EQ(m_chart.m_transparent, 1);
    EXPECT_FLOAT_EQ(m_chart.m_pYAxis->m_fixedLow, 50);
    EXPECT_FLOAT_EQ(m_chart.m_pYAxis->m_fixedHigh, 50) << "raised to the low end";

    // Reopened: choice 5 is checked again.
    bool checked = false;
    DialogScript again;
    again.On(IDC_REP_CHART_SPAN, [&](CWnd& window) {
        auto& dialog = static_cast<CCtrlGraphPropDlg&>(window);
        // A newly opened dialog starts with its rows unturned, so place 2 is the output tab, 633,
        // whatever the order was when the last dialog closed.
        const RECT& r = dialog.m_tabRects[2];
        ClickAt(dialog, (r.left + r.right) / 2, 40);
        // Read after the click, because a tab's controls are in the dialog only while that tab is
        // shown.
        checked = dialog.IsDlgButtonChecked(IDC_REP_CHART_CHOICE_FIRST + 5) != 0;
        End(dialog, IDCANCEL);
    });
    EXPECT_FALSE(m_chart.EditProperties(nullptr, 0));
    EXPECT_TRUE(checked);
}

TEST_F(CtrlGraphDialogTest, CancelKeepsTheChartAndItsFontIndexes)
{
    // An index of -1 means no font is registered yet. The test checks that opening and cancelling
    // the dialog leaves no index behind, as it must leave the span of 1800 s despite the 7200 s
    // typed.
    m_chart.m_pXAxis->m_fontIndex = -1;
    m_chart.m_pYAxis->m_fontIndex = -1;
    m_chart.m_textFontIndex = -1;
    m_chart.m_span = 1800;
    DialogScript script;
    script.On(IDC_REP_CHART_SPAN, [&](CWnd& dialog) {
        Edit(dialog, IDC_REP_CHART_SPAN, "2:00:00");
        End(dialog, IDCANCEL);
    });
    EXPECT_FALSE(m_chart.EditProperties(nullptr, 0));
    EXPECT_EQ(m_chart.m_span, 1800u);
    EXPECT_EQ(m_chart.m_pXAxis->m_fontIndex, -1);
    EXPECT_EQ(m_chart.m_pYAxis->m_fontIndex, -1);
    EXPECT_EQ(m_chart.m_textFontIndex, -1);
}

TEST_F(CtrlGraphDialogTest, FiveTabsADummyAndTheButtonStyles)
{
    const struct
    {
        int style;
        bool cancel;
    } styles[] = {{CTabbedDialog::kStyleOk, false}, {CTabbedDialog::kStyleOkCancel, true}};
    for (const auto& s : styles)
    {
        SCOPED_TRACE(s.style);
        FiveTabs dialog(s.style, 5);
        // Five tabs in rows of three are filled up to six; the check also guards the reads of
        // index 5 below.
        ASSERT_EQ(dialog.m_tabs.size(), 6u) << "a dummy pads the top row";
        EXPECT_EQ(dialog.m_tabs[5]->m_id, CDialogTab::kDummy);
        EXPECT_FALSE(dialog.m_tabs[5]->m_enabled);
        bool cancelShown = false;
        bool eightShown = true;
        RECT cancel{};
        RECT ok{};
        int shownBefore = 0;
        int shownAfter = 0;
        DialogScript script;
        // The Cancel button serves as the probe in both styles because it exists even where it is
        // hidden. Visibility is therefore read from the style bit and not from the presence of the
        // control.
        script.On(IDCANCEL, [&](CWnd& window) {
            auto& d = static_cast<FiveTabs&>(window);
            cancelShown = (d.GetDlgItem(IDCANCEL)->GetStyle() & WS_VISIBLE) != 0;
            eightShown = (d.GetDlgItem(8)->GetStyle() & WS_VISIBLE) != 0;
            d.GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
            d.GetDlgItem(IDOK)->GetWindowRect(&ok);
            shownBefore = d.m_shownCount;
            // The dummy, the shown tab and the space beside the strip change nothing.
            ClickAt(d, d.m_tabRects[5].left + 5, 20);
            ClickAt(d, d.m_tabRects[0].left + 5, 40);
            ClickAt(d, 5, 5);
            shownAfter = d.m_shownCount;
            Picture(d, std::string("CtrlGraphDialog-five-tabs-style-") + std::to_string(s.style) + ".png");
            End(d, IDOK);
        });
        dialog.DoModal();
        EXPECT_EQ(dialog.m_built, 1);
        EXPECT_EQ(cancelShown, s.cancel);
        EXPECT_FALSE(eightShown);
        EXPECT_EQ(shownBefore, 1);
        EXPECT_EQ(shownAfter, 1);
        // Only this style shows Cancel, so only here does its place matter. Both rectangles are in
        // screen coordinates and can be compared directly.
        if (s.cancel)
        {
            EXPECT_GT(cancel.left, ok.right) << "Cancel where button 8 was";
        }
    }
    // One tab: nothing to build.
    FiveTabs one(CTabbedDialog::kStyleOkCancel, 1);
    DialogScript script;
    script.On(IDCANCEL, [&](CWnd& d) { End(d, IDCANCEL); });
    one.DoModal();
    EXPECT_EQ(one.m_built, -1);
}

// The axes' font dialogs keep the height within 26, a taller font its proportions (a height of
// 0 before gives none: the width stays as chosen), the subgroup axis's labels turned; the text
// font's dialog gives the text font its width and leaves the line width alone.
TEST_F(CtrlGraphDialogTest, TheFontDialogs)
{
    // The chosen height is cut to 26 and the width follows the old proportions: 13 x 6 before and
    // 40 chosen give 26 and 6 x 26 / 13 = 12, not the chosen 10. A height of 20 passes with its
    // own width of 8.
    struct Case
    {
        const char* what;
        LONG heightBefore;
        LONG widthBefore;
        LONG chosenHeight;
        LONG chosenWidth;
        LONG height;
        LONG width;
    };
    const Case cases[] = {
        {"taller than 26", 13, 6, 40, 10, 26, 12},
        {"within 26", 13, 6, 20, 8, 20, 8},
        {"height 0 before", 0, 6, 40, 10, 26, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CCtrlGraph chart;
        chart.SetRect(CRect(0, 0, 400, 300));
        chart.m_pXAxis->m_logFont.lfHeight = c.heightBefore;
        chart.m_pXAxis->m_logFont.lfWidth = c.widthBefore;
        chart.m_pYAxis->m_logFont.lfHeight = c.heightBefore;
        chart.m_pYAxis->m_logFont.lfWidth = c.widthBefore;
        chart.m_lineWidth = 5;
        // Takes the place of the font dialog and answers as if OK was pressed. The escapement is
        // set to 0 so that the 900 expected on the subgroup axis can only come from the chart's
        // dialog.
        SetFontDialogHook([&](FontDialogRequest& request) {
            request.chosen = request.initial;
            request.chosen.lfHeight = c.chosenHeight;
            request.chosen.lfWidth = c.chosenWidth;
            request.chosen.lfEscapement = 0;
            return TRUE;
        });
        DialogScript script;
        script.On(IDC_REP_CHART_SPAN, [&](CWnd& window) {
            auto& dialog = static_cast<CCtrlGraphPropDlg&>(window);
            // The axes tab is in the top row at first, hence place 5 and y 20. Clicking it turns
            // the rows, which puts the text tab, 632, at place 0 of the bottom row for the click
            // at y 40.
            const RECT& axes = dialog.m_tabRects[5];
            ClickAt(dialog, (axes.left + axes.right) / 2, 20);
            Click(dialog, IDC_REP_CHART_X_FONT);
            Click(dialog, IDC_REP_CHART_Y_FONT);
            const RECT& text = dialog.m_tabRects[0];
            ClickAt(dialog, (text.left + text.right) / 2, 40);
            Click(dialog, IDC_REP_FONT);
            End(dialog, IDOK);
        });
        ASSERT_TRUE(chart.EditProperties(nullptr, 0));
        // The hook refers to this round's case, so it is taken out before the next round installs
        // its own.
        SetFontDialogHook({});
        EXPECT_EQ(chart.m_pXAxis->m_logFont.lfHeight, c.height);
        EXPECT_EQ(chart.m_pXAxis->m_logFont.lfWidth, c.width);
        // In tenths of a degree: 900 is a quarter turn.
        EXPECT_EQ(chart.m_pXAxis->m_logFont.lfEscapement, 900) << "the subgroup axis's labels turned";
        EXPECT_EQ(chart.m_pYAxis->m_logFont.lfHeight, c.height);
        EXPECT_EQ(chart.m_pYAxis->m_logFont.lfEscapement, 0) << "as chosen";
        EXPECT_EQ(chart.m_lineWidth, 5);
        EXPECT_EQ(chart.m_textFont.lfWidth, c.chosenWidth);
        EXPECT_NE(chart.m_textFontIndex, -1);
    }
}
