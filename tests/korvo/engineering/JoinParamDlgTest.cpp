// The variable join dialog of one object: the slots it offers, what OK puts into them, the
// template page's parameters offered as "@" variables only while it is open, and the size and
// position it keeps for the next dialog of the program run.
#include "korvo/engineering/JoinParamDlg.h"

#include "korvo/engineering/JoinDlg.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/objects/DynText.h"
#include "korvo/objects/FullGraph.h"
#include "korvo/objects/SetValue.h"
#include "korvo/screens/ItemDialogs.h"
#include "korvo/screens/OnePage.h"
#include "lang/Resource.h"

#include "platform/ui/ComboBox.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/objects/ObjectFixtures.h"
#include "tests/support/ModalSteps.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The project's variables with the document's two sorted indexes.
class JoinVariables : public CProjectDocumentState::VariableIndex
{
public:
    // The previous index is saved in the initialiser list, before the body puts this object in its
    // place. The document is changed last, when both indexes are filled and sorted.
    JoinVariables() : m_previous(GetProjectDocumentState().m_pVariables)
    {
        for (const char* name : {"LEVEL", "FLOW", "TEMP"})
        {
            m_variables.push_back(std::make_unique<CPMaker>());
            m_variables.back()->SetText(kPMakerName, name);
            m_variables.back()->SetText(kTextComment, (std::string("comment of ") + name).c_str());
            // Both indexes point to the same variable, which m_variables owns.
            byName.Add(m_variables.back().get());
            byComment.Add(m_variables.back().get());
        }
        // A search by name needs a sorted index, and LEVEL, FLOW, TEMP are not added in that
        // order.
        byName.Sort();
        byComment.Sort(ComparePMakerCommentAndName);
        GetProjectDocumentState().m_pVariables = this;
    }
    // Without this the document would keep a pointer to a destroyed object after the test.
    ~JoinVariables() override { GetProjectDocumentState().m_pVariables = m_previous; }
    JoinVariables(const JoinVariables&) = delete;
    JoinVariables& operator=(const JoinVariables&) = delete;

    CPMaker* FindPMakerByName(const char* name) override { return byName.FindByName(name); }
    // Hands out the member itself, not a copy: what the dialog inserts shows up in byName, which
    // the template page test relies on.
    CPSortObArray* GetPMakerIndexByName() override { return &byName; }
    CPSortObArray* GetPMakerIndexByComment() override { return &byComment; }

    // Copies the names in index order, so a result taken while a dialog is open stays the same
    // when the index changes later.
    std::vector<std::string> Names(CPSortObArray& index)
    {
        std::vector<std::string> names;
        for (int i = 0; i < index.GetSize(); ++i)
            names.emplace_back(index.GetVariable(i)->GetNameText());
        return names;
    }

    CPSortObArray byName;
    CPSortObArray byComment;

private:
    std::vector<std::unique_ptr<CPMaker>> m_variables;
    CProjectDocumentState::VariableIndex* m_previous;
};

// The members are built in this order and destroyed in reverse, so the application exists before
// the variables and outlives them. The variables stay registered with the document for the whole
// test.
struct JoinParamDlgTest : ::testing::Test
{
    korvo::test::ObjectApplication application;
    JoinVariables variables;
    korvo::test::ModalSteps steps;

    // The remembered state is static and would carry over from one test to the next, so it is
    // cleared both before and after each.
    JoinParamDlgTest() { CJoinParamDlg::GetRemembered() = {}; }
    ~JoinParamDlgTest() override { CJoinParamDlg::GetRemembered() = {}; }

    // SetCurSel does not notify the parent window, so the message that a user's choice would cause
    // is sent by hand. Without it the dialog would not learn of the new line.
    static void Select(CJoinParamDlg& dialog, UINT comboId, int index)
    {
        static_cast<CComboBox*>(dialog.GetDlgItem(comboId))->SetCurSel(index);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(comboId)->m_hWnd));
    }
    // Sends the click command straight to the dialog, which has handled it when this returns.
    static void Press(CJoinParamDlg& dialog, UINT id)
    {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // The search box shows the name joined in the current slot, so its text tells which slot the
    // dialog is working on.
    static CString SearchText(CJoinParamDlg& dialog)
    {
        CString text;
        dialog.GetDlgItem(IDC_VARIABLE_SEARCH)->GetWindowText(text);
        return text;
    }
};
} // namespace

TEST_F(JoinParamDlgTest, OKPutsTheSelectionIntoTheSlotAndWithoutOneClearsOnlyTheEnableVariable)
{
    const struct
    {
        const char* name;
        int comboLine; // the slot chosen before the selection is cleared: 0 the enable variable
        const char* enableAfter;
        // The name of slot 2, the last line of the slot list. Slot 1 must stay LEVEL in both rows.
        const char* secondAfter;
    } rows[] = {
        {"the enable variable loses its name", 0, "", "TEMP"},
        {"a value slot keeps its name", 2, "FLOW", "TEMP"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        CSetValue button;
        // Gives the button its second value slot, the third line of the slot list.
        button.UseSource();
        button.SetVarName(0, "FLOW");
        button.SetVarName(1, "LEVEL");
        button.SetVarName(2, "TEMP");
        CJoinParamDlg dialog(button, nullptr, nullptr);
        // Queued before DoModal and run inside it. The lambda refers to this pass's row and
        // dialog, which both live until that call has returned.
        steps.Add([&] {
            auto* slots = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_JOIN_SLOT));
            // The enable variable and two value slots; the dialog starts on the first value slot.
            EXPECT_EQ(slots->GetCount(), 3);
            EXPECT_EQ(slots->GetCurSel(), 1);
            EXPECT_EQ(dialog.m_nSlot, 0);
            EXPECT_EQ(SearchText(dialog), "LEVEL");
            // ASSERT leaves the lambda at once, so the next line never works on a null pointer.
            ASSERT_NE(dialog.m_list.GetSelectedPMaker(), nullptr);
            EXPECT_STREQ(dialog.m_list.GetSelectedPMaker()->GetNameText(), "LEVEL");
            // The button has no value format.
            EXPECT_FALSE(dialog.GetDlgItem(IDC_JOIN_FORMAT)->IsWindowEnabled());
            Select(dialog, IDC_JOIN_SLOT, row.comboLine);
            EXPECT_EQ(SearchText(dialog), row.comboLine == 0 ? "FLOW" : "TEMP");
            // The user takes the selection away, then confirms.
            dialog.m_list.m_list.SelectSingleItem(-1);
            Press(dialog, IDOK);
        });
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // The working copy can still be read after the window has closed.
        ASSERT_NE(dialog.m_pObj, nullptr);
        EXPECT_STREQ(dialog.m_pObj->GetVarName(0), row.enableAfter);
        EXPECT_STREQ(dialog.m_pObj->GetVarName(1), "LEVEL");
        EXPECT_STREQ(dialog.m_pObj->GetVarName(2), row.secondAfter);
        // The object itself is untouched: only the caller copies the working copy back.
        EXPECT_STREQ(button.GetVarName(0), "FLOW");
    }
}

// The slot list reads what each kind calls its slots, and the variable joined now is selected
// when the dialog opens.
TEST_F(JoinParamDlgTest, TheSlotsAreNamedByTheKindAndTheJoinedVariableIsSelected)
{
    CSetValue button;
    button.UseSource();
    // Only the slot on which the dialog opens gets a variable; the source slot stays empty.
    button.SetVarName(CSetValue::kTargetSlot, "TEMP");
    CFullGraph graph;
    graph.SetCurveCount(2);
    // Name 0 belongs to the enable variable, so the first curve has index 1.
    graph.SetVarName(1, "FLOW");
    CDynText text;
    text.SetVarName(CDynText::kValueSlot, "LEVEL");
    const struct
    {
        const char* name;
        CKisRect* object;
        // The expected lines start with the enable variable; for the graph, the curve count of 2
        // decides how many follow.
        std::vector<std::string> slots;
        const char* selected;
    } cases[] = {
        {"set-value button", &button, {"Enable", "Value", "Source"}, "TEMP"},
        {"trend graph", &graph, {"Enable", "Curve 1", "Curve 2"}, "FLOW"},
        {"dynamic text", &text, {"Enable", "Value"}, "LEVEL"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The dialog receives the object through its base class, so the slot names have to come
        // from the object itself.
        CJoinParamDlg dialog(*c.object, nullptr, nullptr);
        steps.Add([&] {
            auto* slots = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_JOIN_SLOT));
            std::vector<std::string> lines;
            for (int i = 0; i < slots->GetCount(); ++i)
            {
                CString line;
                slots->GetLBText(i, line);
                lines.emplace_back(line.GetString());
            }
            EXPECT_EQ(lines, c.slots);
            EXPECT_EQ(slots->GetCurSel(), 1);
            CPMaker* selected = dialog.m_list.GetSelectedPMaker();
            ASSERT_NE(selected, nullptr);
            EXPECT_STREQ(selected->GetNameText(), c.selected);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

TEST_F(JoinParamDlgTest, ATemplatePagesParametersAreOfferedFirstWhileTheDialogIsOpen)
{
    COnePage page;
    page.m_nFlags |= COnePage::kTemplate;
    page.m_nParamCount = 2;
    // Added as B, then A, so that the names read later show the sorted order and not the page's.
    page.m_params.Add("B");
    page.m_params.Add("A");
    CDynText text;
    // A slot refers to a page's parameter by its name with an @ in front.
    text.SetVarName(1, "@A");
    std::vector<std::string> namesWhileOpen;
    int rowsWhileOpen = 0;
    {
        // Lives in a block of its own, so that it is destroyed before the indexes are read again
        // below.
        CJoinParamDlg dialog(text, nullptr, &page);
        steps.Add([&] {
            // Recorded while the dialog is open, since the parameters are gone from the index by
            // the time of the comparison.
            namesWhileOpen = variables.Names(variables.byName);
            rowsWhileOpen = dialog.m_list.m_list.GetItemCount();
            // A parameter is found like a variable, and the configuration button is off for it.
            EXPECT_EQ(SearchText(dialog), "@A");
            EXPECT_FALSE(dialog.GetDlgItem(IDC_JOIN_CONFIGURATION)->IsWindowEnabled());
            // A value slot of a text by value has a format: one line per display format.
            auto* formats = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_JOIN_FORMAT));
            EXPECT_TRUE(formats->IsWindowEnabled());
            EXPECT_EQ(formats->GetCount(), CDynText::kFormatCount);
            EXPECT_EQ(formats->GetCurSel(), CDynText::kFormatValue);
            // The format constants double as line numbers of the format list.
            Select(dialog, IDC_JOIN_FORMAT, CDynText::kFormatName);
            EXPECT_EQ(formats->GetCurSel(), CDynText::kFormatName);
            korvo::test::SaveScreenshot(dialog.m_hWnd, "join_param_dialog.png");
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        // The window is closed, but the dialog object still exists and the parameters are still in
        // the index: 3 + 2 = 5. They leave with the destruction of the dialog, so the same size is
        // 3 after the block.
        EXPECT_EQ(variables.byComment.GetSize(), 5);
        // Cancel does not undo the choice in the working copy. Index 0 means the first value slot
        // here, counted without the enable variable, while the same slot's name has index 1.
        EXPECT_EQ(dialog.m_pObj->GetValueFormat(0), CDynText::kFormatName);
    }
    // In ASCII the @ comes before the letters, which puts the parameters ahead of the variables.
    EXPECT_EQ(namesWhileOpen, (std::vector<std::string>{"@A", "@B", "FLOW", "LEVEL", "TEMP"}));
    EXPECT_EQ(rowsWhileOpen, 5);
    EXPECT_EQ(variables.Names(variables.byName), (std::vector<std::string>{"FLOW", "LEVEL", "TEMP"}));
    EXPECT_EQ(variables.byComment.GetSize(), 3);
    // The indexes are still sorted: a search finds every variable.
    for (const char* name : {"FLOW", "LEVEL", "TEMP"})
        EXPECT_NE(variables.byName.FindByName(name), nullptr) << name;
}

TEST_F(JoinParamDlgTest, TheListWidensWithTheDialogAndTheNextDialogOpensWhereTheLastWasLeft)
{
    CDynText text;
    CRect leftAt;
    int listGrowth = 0;
    int widthGrowth = 0;
    {
        CJoinParamDlg dialog(text, nullptr, nullptr);
        steps.Add([&] {
            CRect window;
            dialog.GetWindowRect(&window);
            CRect list;
            dialog.GetDlgItem(IDC_VARIABLE_LIST)->GetWindowRect(&list);
            // The new size has been handled when MoveWindow returns, so the list can be measured
            // on the next lines. Position and size both change, because both are compared with the
            // next dialog.
            dialog.MoveWindow(window.left + 30, window.top + 20, window.Width() + 100, window.Height() + 40);
            CRect widened;
            dialog.GetDlgItem(IDC_VARIABLE_LIST)->GetWindowRect(&widened);
            listGrowth = widened.Width() - list.Width();
            dialog.GetWindowRect(&leftAt);
            // Measured, not assumed: the growth of the list says something only if the window
            // really became 100 wider.
            widthGrowth = leftAt.Width() - window.Width();
            // Set by hand to a particular width, so that finding 77 in the next dialog points to
            // the remembered value.
            dialog.m_list.m_list.SetColumnWidth(0, 77);
            Press(dialog, IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(widthGrowth, 100);
    EXPECT_EQ(listGrowth, 100);
    // Stored although the dialog was cancelled: what is remembered does not depend on OK.
    EXPECT_EQ(CJoinParamDlg::GetRemembered().columns[0], 77);

    CRect openedAt;
    int firstColumn = 0;
    // A separate dialog object, created after the first one is destroyed, so the static remembered
    // state is what links the two.
    CJoinParamDlg next(text, nullptr, nullptr);
    steps.Add([&] {
        next.GetWindowRect(&openedAt);
        firstColumn = next.m_list.m_list.GetColumnWidth(0);
        Press(next, IDCANCEL);
    });
    EXPECT_EQ(next.DoModal(), IDCANCEL);
    EXPECT_EQ(openedAt.left, leftAt.left);
    EXPECT_EQ(openedAt.top, leftAt.top);
    EXPECT_EQ(openedAt.Width(), leftAt.Width());
    EXPECT_EQ(openedAt.Height(), leftAt.Height());
    EXPECT_EQ(firstColumn, 77);
}

TEST_F(JoinParamDlgTest, AnObjectsJoinCommandRunsTheDialogOnceInstalled)
{
    // InstallJoinDialogs serves both the objects and the items, so both seams are emptied first
    // and get their earlier content back when the test ends.
    CSeam<CObjectJoinLink>::CScoped restoredJoin(nullptr);
    CSeam<ItemDialogs>::CScoped restoredItemJoin(nullptr);
    InstallJoinDialogs();
    CDynText text;
    text.SetVarName(1, "LEVEL");
    steps.Add([&] {
        // LinkVariables creates the dialog itself, so the step reaches it through the active
        // window.
        CWnd* dialog = CWnd::FromHandle(::GetActiveWindow());
        CWnd* search = dialog->GetDlgItem(IDC_VARIABLE_SEARCH);
        // Typing selects the variable, and the selection goes into the slot.
        search->SetWindowText("TE");
        // Without a main window whose rule allows it, the configuration is not offered.
        EXPECT_FALSE(dialog->GetDlgItem(IDC_JOIN_CONFIGURATION)->IsWindowEnabled());
        ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    // Slot 1 is the one to be joined. Unlike a dialog run directly, this call copies the result
    // back into the object: LEVEL becomes TEMP, the only name that starts with TE.
    EXPECT_EQ(text.LinkVariables(nullptr, nullptr, 1), 2);
    EXPECT_STREQ(text.GetVarName(1), "TEMP");
}
