// The identifier manager's and the duplicate dialog's controls: what opens, the enabling of the
// renumbering controls, typing an identifier, the extended scope, checking into the duplicate
// dialog and its refusal of an identifier in use.
#include "korvo/engineering/IDManagerDlg.h"
#include "korvo/engineering/DuplicitIDDlg.h"

#include "lang/Resource.h"
#include "platform/ui/Button.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include "tests/korvo/engineering/IdProjectFixture.h"
#include "tests/support/EnglishLanguage.h"
#include "tests/support/Screenshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using korvo::test::IdProject;

namespace
{
// Loads the English texts that the checks compare with, and answers each message box with OK while
// keeping its text in boxes.
class IDManagerDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        korvo::test::LoadEnglishLanguageLibrary();
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text.GetString());
            return IDOK;
        });
    }
    // The hook points to this fixture, so it has to go before the fixture does.
    void TearDown() override { SetMessageBoxHook({}); }

    // Joins the texts of the direct children in the order shown, with ";" after each, so one
    // comparison checks number, order and labels. No children gives an empty string.
    static std::string Children(CIDManagerDlg& d, HTREEITEM parent)
    {
        std::string texts;
        for (HTREEITEM item = d.TreeCtrl().GetChildItem(parent); item;
             item = d.TreeCtrl().GetNextSiblingItem(item))
            texts += std::string(d.TreeCtrl().GetItemText(item)) + ";";
        return texts;
    }
    // Sends the dialog the notification of a click without pressing the control. Where a handler
    // looks at a check mark, the test sets that mark first.
    static void Click(CWnd& d, int id) { d.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // The control has to exist: the pointer is used without a test.
    static bool Enabled(CWnd& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled() != FALSE; }

    std::vector<std::string> boxes;
};
} // namespace

TEST_F(IDManagerDlgTest, OpeningEnablingTypingAndTheExtendedScope)
{
    // A has 1 and D has 7; the other variables have no identifier and show as 0.
    IdProject project({{"A", 1}, {"D", 7}});
    CIDManagerDlg d(project.Lists());
    ASSERT_TRUE(d.Create(CIDManagerDlg::kTemplateId));
    const HTREEITEM root = d.Tree().Root().m_hItem;
    EXPECT_EQ(Children(d, root), "Configuration;Message definitions;");
    EXPECT_EQ(Children(d, d.Tree().Category(1).m_hItem), "Temp;");
    EXPECT_FALSE(d.GetDlgItem(IDC_IDM_CATEGORY)->IsWindowEnabled());

    // (rule, start box, start text) -> (start box, start field, renumbering button) enabled.
    const struct
    {
        int rule;
        bool useStart;
        const char* start;
        bool box, field, button;
    } cases[] = {{IDC_IDM_RULE_AFTER_HIGHEST, false, "", false, false, true},
                 {IDC_IDM_RULE_SEQUENTIAL, false, "", true, false, true},
                 {IDC_IDM_RULE_SEQUENTIAL, true, "", true, true, false},
                 {IDC_IDM_RULE_SEQUENTIAL, true, "12", true, true, true},
                 {IDC_IDM_RULE_FILL_GAPS, true, "12", false, false, true}};
    for (const auto& c : cases)
    {
        // One number names the row: the rule's identifier times 100, plus 1 if the start box is
        // set.
        SCOPED_TRACE(c.rule * 100 + c.useStart);
        // Clears the other buttons from the first to the last identifier, so the identifiers of
        // the three rules must be consecutive and in this order.
        d.CheckRadioButton(IDC_IDM_RULE_SEQUENTIAL, IDC_IDM_RULE_FILL_GAPS, c.rule);
        d.CheckDlgButton(IDC_IDM_USE_START, c.useStart ? BST_CHECKED : BST_UNCHECKED);
        Click(d, c.rule);
        // Set after the click, so the button also has to follow a change of the text. Under the
        // sequential rule with the box set, an empty field disables it and "12" enables it again;
        // under the other rules the field has no say.
        d.SetDlgItemText(IDC_IDM_START, c.start);
        EXPECT_EQ(Enabled(d, IDC_IDM_USE_START), c.box);
        EXPECT_EQ(Enabled(d, IDC_IDM_START), c.field);
        EXPECT_EQ(Enabled(d, IDC_IDM_RENUMBER), c.button);
    }

    // Expanding loads; typing into the identifier field changes the selected object.
    d.TreeCtrl().Expand(d.Tree().Category(1).m_hItem, TVE_EXPAND);
    EXPECT_TRUE(d.Tree().IsLoaded(1));
    EXPECT_EQ(Children(d, d.Tree().Category(1).m_hItem), "00000 - ST1;00000 - ST2;");
    // The way down the tree: category, station ST1, block B1, and then its first variable, A.
    CIDTag& b1 = *d.Tree().Category(1).Children()[0]->Children()[0];
    CIDTag& a = *b1.Children()[0];
    d.TreeCtrl().SelectItem(a.m_hItem);
    CString field;
    d.GetDlgItemText(IDC_IDM_IDENTIFIER, field);
    EXPECT_EQ(std::string(field), "1");
    EXPECT_FALSE(Enabled(d, IDC_IDM_RENUMBER)); // a variable is no scope
    const struct
    {
        const char* typed;
        int id;
        const char* shown;
    } typing[] = {{"42", 42, "42"}, {"-5", 0, "-5"}, {"x1", 0, "0"}, {"", 0, ""}, {"9", 9, "9"}};
    // "-5" and an empty field give identifier 0 but stay as typed, so the user can go on typing;
    // "x1" also gives 0, and there the field is rewritten as "0".
    for (const auto& t : typing)
    {
        SCOPED_TRACE(t.typed);
        // Setting the text raises the same change notification as typing does, so the dialog's
        // handler runs.
        d.SetDlgItemText(IDC_IDM_IDENTIFIER, t.typed);
        EXPECT_EQ(a.GetId(), t.id);
        d.GetDlgItemText(IDC_IDM_IDENTIFIER, field);
        EXPECT_EQ(std::string(field), t.shown);
    }
    // The label in the tree follows the typing at once, with the identifier filled up to five
    // digits.
    EXPECT_EQ(std::string(d.TreeCtrl().GetItemText(a.m_hItem)), "00009 - A");
    // By identifier; leaving the field sorts the siblings again.
    d.CheckRadioButton(IDC_IDM_SORT_NAME, IDC_IDM_SORT_ID, IDC_IDM_SORT_ID);
    Click(d, IDC_IDM_SORT_ID);
    EXPECT_EQ(Children(d, b1.m_hItem), "00000 - B;00000 - C;00009 - A;");
    // A now has 0 like B and C, but the order changes only when the field is left, which the next
    // line reports.
    d.SetDlgItemText(IDC_IDM_IDENTIFIER, "0");
    d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IDM_IDENTIFIER, EN_KILLFOCUS), 0);
    EXPECT_EQ(Children(d, b1.m_hItem), "00000 - B;00000 - C;00000 - A;"); // ties keep their order
    d.CheckRadioButton(IDC_IDM_SORT_NAME, IDC_IDM_SORT_ID, IDC_IDM_SORT_NAME);
    Click(d, IDC_IDM_SORT_NAME);
    EXPECT_EQ(Children(d, b1.m_hItem), "00000 - A;00000 - B;00000 - C;");

    Click(d, IDC_IDM_EXTENDED); // the box is an auto check box: the click sets it
    d.CheckDlgButton(IDC_IDM_EXTENDED, BST_CHECKED);
    Click(d, IDC_IDM_EXTENDED);
    // The three further categories go behind the two that are always there, and clearing the box
    // takes them away again.
    EXPECT_EQ(Children(d, root), "Configuration;Message definitions;Script modules;Groups;Servers;");
    korvo::test::SaveScreenshot(d.m_hWnd, "id_manager_extended.png");
    d.CheckDlgButton(IDC_IDM_EXTENDED, BST_UNCHECKED);
    Click(d, IDC_IDM_EXTENDED);
    EXPECT_EQ(Children(d, root), "Configuration;Message definitions;");

    // Cancel writes nothing.
    Click(d, IDCANCEL);
    // Typing changed A to 42, 9 and 0 in the dialog's own objects; the project still gives 1.
    EXPECT_EQ(project.ids.at("A")(), 1u);
}

TEST_F(IDManagerDlgTest, CheckingShowsTheDuplicatesAndTheDialogRefusesANumberInUse)
{
    // A and D share 7 and must be listed; B holds 3 alone, so it stays out of the list but counts
    // as in use.
    IdProject project({{"A", 7}, {"D", 7}, {"B", 3}});
    CIDManagerDlg d(project.Lists());
    ASSERT_TRUE(d.Create(CIDManagerDlg::kTemplateId));
    std::vector<std::string> rows;
    // Takes the place of the modal dialog: the test creates the duplicate dialog itself, modeless,
    // and drives it by direct calls before the check goes on.
    d.m_showDuplicates = [&](std::vector<CIDTag*>& listed, const std::map<int, CIDTag*>& inUse,
                             CWnd* parent) {
        CDuplicitIDDlg dup(listed, inUse, parent);
        ASSERT_TRUE(dup.Create(CDuplicitIDDlg::kTemplateId, parent));
        for (int row = 0; row < dup.List().GetItemCount(); ++row)
            rows.push_back(std::string(dup.List().GetItemText(row, 0)) + " " +
                           std::string(dup.List().GetItemText(row, 1)));
        korvo::test::SaveScreenshot(dup.m_hWnd, "duplicate_ids.png");
        // Leaves out earlier boxes, so the comparison sees just the refusal.
        boxes.clear();
        EXPECT_FALSE(dup.EndIdentifierEdit(0, "3")); // B holds 3
        EXPECT_EQ(boxes, std::vector<std::string>{"This identifier is already in use."});
        // The refused number has not reached the row's copy.
        EXPECT_EQ(dup.CopyId(0), 7);
        EXPECT_FALSE(dup.EndIdentifierEdit(0, "")); // no text: ignored
        // Both may take one new number that nobody used before.
        EXPECT_TRUE(dup.EndIdentifierEdit(0, "60abc"));
        EXPECT_TRUE(dup.EndIdentifierEdit(1, "60"));
        // "60abc" was read up to the first character that is no digit, and the row shows the
        // number taken, not the text typed.
        EXPECT_EQ(std::string(dup.List().GetItemText(0, 0)), "60");
        EXPECT_EQ(listed[0]->GetId(), 7); // only OK gives the copies' numbers
        Click(dup, IDOK);
    };
    Click(d, IDC_IDM_CHECK);
    // Two rows with the full path of each object, A before D, and none for B.
    EXPECT_EQ(rows, (std::vector<std::string>{"7 ST1/B1/A", "7 ST1/B2/D"}));
    CIDTag& a = *d.Tree().Category(1).Children()[0]->Children()[0]->Children()[0];
    EXPECT_EQ(a.GetId(), 60);
    EXPECT_EQ(std::string(d.TreeCtrl().GetItemText(a.m_hItem)), "00060 - A");

    // The next check lists them again; Cancel there keeps their numbers.
    rows.clear();
    // Both objects took 60, so they are duplicates of each other and this check finds them again.
    d.m_showDuplicates = [&](std::vector<CIDTag*>& listed, const std::map<int, CIDTag*>& inUse,
                             CWnd* parent) {
        CDuplicitIDDlg dup(listed, inUse, parent);
        ASSERT_TRUE(dup.Create(CDuplicitIDDlg::kTemplateId, parent));
        EXPECT_TRUE(dup.EndIdentifierEdit(0, "61"));
        rows.push_back("shown");
        Click(dup, IDCANCEL);
    };
    Click(d, IDC_IDM_CHECK);
    EXPECT_EQ(rows, std::vector<std::string>{"shown"});
    // The 61 was given to the dialog's copy, which Cancel threw away.
    EXPECT_EQ(a.GetId(), 60);

    Click(d, IDOK);
    // OK is what writes to the project, and it does so although A and D still share 60: a
    // duplicate does not hold it up.
    EXPECT_EQ(project.ids.at("A")(), 60u);
    EXPECT_EQ(project.ids.at("D")(), 60u);
    EXPECT_EQ(project.ids.at("B")(), 3u);
}
