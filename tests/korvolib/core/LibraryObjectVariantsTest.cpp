// The object functions the library manager's build has in its own form: the recipe text shows
// the kind of name it stands for, and the page switch's dialog offers no project pages and
// keeps the stored target.
#include "korvo/objects/FullGraph.h"
#include "korvo/objects/ReceiptText.h"
#include "korvo/objects/SwitchPage.h"
#include "korvo/objects/SwitchTemplate.h"
#include "korvo/util/LocaleFormats.h"

#include "lang/ids/Objects.h"

#include "platform/base/DynamicLibrary.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/res/Resource.h"
#include "tests/support/DialogSteps.h"

#include <gtest/gtest.h>

#include <vector>

using korvo::test::DialogSteps;
using korvo::test::IsItemEnabled;

TEST(LibraryObjectVariantsTest, TheRecipeTextShowsTheKindOfNameItStandsFor)
{
    // The raw 7 matches neither named choice's row by name, yet must give "Receipt": the text
    // falls back to the recipe's kind of name instead of staying empty.
    const struct
    {
        BYTE choice;
        const char* shown;
    } cases[] = {
        {CReceiptText::kRecipeName, "Receipt"}, {CReceiptText::kVariantName, "Variant"}, {7, "Receipt"}};
    for (const auto& c : cases)
    {
        CReceiptText text;
        text.m_nNameChoice = c.choice;
        text.UpdateText();
        // The cast makes a failure print the choice as a number; a BYTE sent to the stream would
        // come out as a character.
        EXPECT_EQ(text.m_strShown, c.shown) << int(c.choice);
    }
}

TEST(LibraryObjectVariantsTest, ThePageSwitchKeepsItsStoredTargetPage)
{
    HMODULE module = LoadLibrary("KorvoLibENG.DLL");
    ASSERT_NE(module, nullptr);
    // Dialog templates are looked up through the resource handle, so it points at the language
    // library while the dialog is open. The former handle is put back before FreeLibrary, as a
    // handle to an unloaded module must not stay current.
    HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    CSwitchPage button;
    button.m_targetName = "Overview";
    bool disabled = false;
    // Starts at -1 so that the expected count of 0 has to come from the list itself and not from a
    // step that never ran.
    int listed = -1;
    DialogSteps steps;
    // Queued before EditProperties because the dialog exists only while that call runs. What the
    // step sees goes into locals captured by reference, for the checks made once the window is
    // gone.
    steps.Add([&] {
        CWnd& dialog = *CWnd::FromHandle(::GetActiveWindow());
        disabled = !IsItemEnabled(dialog, IDC_TARGET_PAGE);
        listed =
            static_cast<int>(::SendMessage(::GetDlgItem(dialog.m_hWnd, IDC_TARGET_PAGE), CB_GETCOUNT, 0, 0));
        // A notification of the list changes nothing.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TARGET_PAGE, CBN_SELENDOK), 0);
        // OK and not Cancel, so that the path that stores values runs: with an empty list, a
        // write-back of the selection would lose "Overview".
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    button.EditProperties(nullptr, 0);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(button.m_targetName, "Overview");
    AfxSetResourceHandle(previous);
    FreeLibrary(module);
}

TEST(LibraryObjectVariantsTest, TheTemplateSwitchKeepsItsTargetAndTexts)
{
    HMODULE module = LoadLibrary("KorvoLibENG.DLL");
    ASSERT_NE(module, nullptr);
    HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    CSwitchTemplate button;
    button.m_targetName = "Unit";
    button.m_texts.Add("Tank A");
    button.m_texts.Add("Tank B");
    std::vector<int> enabled;
    DialogSteps steps;
    steps.Add([&] {
        CWnd& dialog = *CWnd::FromHandle(::GetActiveWindow());
        // A WM_COMMAND sent straight to the dialog arrives even if the control is disabled. So
        // each control is tested twice: for its enabled state, and for a handler that would still
        // change the target or the texts.
        for (const int id : {IDC_TARGET_PAGE, IDC_TEMPLATE_TEXTS, IDC_TEXT_ADD, IDC_TEXT_UP, IDC_TEXT_DOWN})
        {
            if (IsItemEnabled(dialog, id))
                enabled.push_back(id);
            // Their commands change nothing.
            dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        }
        // The target list reports a choice with its own notification code, which the BN_CLICKED of
        // the loop does not stand for.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_TARGET_PAGE, CBN_SELENDOK), 0);
        dialog.SendMessage(WM_COMMAND, IDOK, 0);
    });
    button.EditProperties(nullptr, 0);
    EXPECT_TRUE(enabled.empty());
    EXPECT_EQ(button.m_targetName, "Unit");
    // The count is asserted first, since GetAt(0) and GetAt(1) need both entries to exist.
    ASSERT_EQ(button.m_texts.GetSize(), 2);
    EXPECT_EQ(button.m_texts.GetAt(0), "Tank A");
    EXPECT_EQ(button.m_texts.GetAt(1), "Tank B");
    AfxSetResourceHandle(previous);
    FreeLibrary(module);
}

TEST(LibraryObjectVariantsTest, TheTrendGraphDialogShowsTheDayHintOfTheLibrary)
{
    HMODULE module = LoadLibrary("KorvoLibENG.DLL");
    ASSERT_NE(module, nullptr);
    HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(module);
    CFullGraph graph;
    CString hint;
    DialogSteps steps;
    steps.Add([&] {
        CWnd& dialog = *CWnd::FromHandle(::GetActiveWindow());
        // The hint is copied while the dialog is still open; after IDCANCEL its controls no longer
        // exist.
        dialog.GetDlgItemText(IDC_TG_SPAN_DAYS_HINT, hint);
        dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    graph.EditProperties(nullptr, 0);
    // The expected text is built at run time with GetTimePicture, so the check follows the time
    // format that function returns instead of fixing one.
    EXPECT_EQ(hint, "d-" + GetTimePicture(TRUE, TRUE));
    AfxSetResourceHandle(previous);
    FreeLibrary(module);
}

TEST(LibraryObjectVariantsTest, TheTrendGraphLoadsNothingAndHitsByItsPressedState)
{
    CFullGraph graph;
    graph.SetRect(RECT{10, 20, 300, 200});
    // Nothing pending: nothing to repaint.
    EXPECT_FALSE(graph.Refresh());
    // Refresh turns the pending strip into m_repaint: left 30 and right 60 come from the strip,
    // the top 20 from the object's rectangle, and the bottom is 200 + 1 = 201, as a RECT excludes
    // its bottom edge. The flag is then cleared, so a second call has nothing to report.
    graph.m_runFlags |= CFullGraph::kStripRepaint;
    graph.m_stripLeft = 30;
    graph.m_stripRight = 60;
    EXPECT_TRUE(graph.Refresh());
    EXPECT_EQ(graph.m_repaint.left, 30);
    EXPECT_EQ(graph.m_repaint.top, 20);
    EXPECT_EQ(graph.m_repaint.right, 60);
    EXPECT_EQ(graph.m_repaint.bottom, 201);
    EXPECT_EQ(graph.m_runFlags & CFullGraph::kStripRepaint, 0);
    EXPECT_FALSE(graph.Refresh());

    // One point lies inside the rectangle set above and one outside; both give the same answer, so
    // only kPressed decides.
    const struct
    {
        BYTE flags;
        POINT point;
        BOOL hit;
    } hits[] = {{0, {100, 100}, FALSE},
                {0, {-50, -50}, FALSE},
                {CFullGraph::kPressed, {100, 100}, TRUE},
                {CFullGraph::kPressed, {-50, -50}, TRUE}};
    for (const auto& h : hits)
    {
        graph.m_runFlags = h.flags;
        EXPECT_EQ(graph.MouseHit(h.point.x, h.point.y), h.hit) << int(h.flags) << " " << h.point.x;
    }

    // Without a font: the legend is 234 wide, measured or not; the pending strip is dropped.
    graph.m_runFlags = CFullGraph::kStripRepaint;
    // Added with |= so that the strip flag set just before stays: the one call must both settle
    // the width and drop the strip.
    graph.m_layoutFlags |= CFullGraph::kMeasureLegend;
    graph.m_nFont = 0xFFF0;
    graph.RecalcMetrics();
    EXPECT_EQ(graph.m_legendWidth, 234);
    EXPECT_EQ(graph.m_runFlags & CFullGraph::kStripRepaint, 0);
}
