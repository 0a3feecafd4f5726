// The schedule list's columns on real items of a real tree: every column's text, the edits
// that re-file an item or re-index its set, the type change that trims values and count, the
// count's texts, choices by exact text, and the run-mode rules of enable and hardness.
#include "korvo/events/detail/PMCalendarColumn.h"

#include "korvo/model/MainFrameState.h"

#include "korvo/events/detail/PMakerCalendarValuesDlg.h"

#include "tests/support/EnglishLanguage.h"
#include "tests/support/ModalSteps.h"

#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"
#include "tests/support/ScheduleFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using korvo::test::MakeItem;

namespace
{
// Fixture for the schedule columns: one tree of items, the twelve column objects, and the global
// main-frame state that the columns consult. A column is addressed by its id, which is also its
// index in m_columns, and an item reaches a column as row data, its pointer cast to DWORD_PTR.
class PMCalendarColumnTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare literal texts such as "Yes", "Periodic" and "Fixed", so the English
        // texts have to be loaded before a column is asked for its cell.
        korvo::test::LoadEnglishLanguageLibrary();
        // TANK is the one variable registered here; an item made for another name, such as GONE
        // further down, therefore stays without a variable.
        m_variables.Add("TANK");
        // The order of these lines matters: Column(id) takes the position in the vector as the id.
        // A column inserted in the middle would shift the numbers used in all the tests.
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Name>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Comment>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_BeginOffset>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_End>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_BeginPeriod>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Enable>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Type>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Hardness>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Start>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_TimePeriod>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_NTimes>());
        m_columns.push_back(std::make_unique<CPMCalendarColumn_Value>());
        // Outside run mode, with full rights.
        GetMainFrameState().m_runFlag = 0;
        GetMainFrameState().m_accessLevel = 1;
    }
    void TearDown() override
    {
        // The main-frame state is global and outlives the fixture. The run-mode test leaves the
        // run flag at 1 and the level at 5, which would close cells for whatever runs next.
        // TearDown also runs when an ASSERT has ended the test body early.
        GetMainFrameState().m_runFlag = 0;
        GetMainFrameState().m_accessLevel = 1;
    }

    // There is no range check, so the id must be 0 to 11.
    CPMCalendarColumn& Column(int id) { return *m_columns[static_cast<std::size_t>(id)]; }
    CString Text(int id, CPMCalendarItem* item)
    {
        CString text;
        Column(id).GetCellText(reinterpret_cast<DWORD_PTR>(item), text);
        return text;
    }
    // Goes the way of a finished cell edit: nonzero means the column took the text, FALSE that it
    // refused it. Callers read the cell back with Text to see what the item holds afterwards.
    BOOL Apply(int id, CPMCalendarItem* item, const char* typed)
    {
        CString text(typed);
        return Column(id).ApplyText(reinterpret_cast<DWORD_PTR>(item), text);
    }
    static DWORD_PTR Row(CPMCalendarItem* item) { return reinterpret_cast<DWORD_PTR>(item); }

    // Declared before m_root on purpose to keep: members are destroyed in reverse order, so the
    // tree with its items goes before the variables they may be bound to.
    korvo::test::ScheduleVariables m_variables;
    CPMCalendarItemSetArray m_root;
    std::vector<std::unique_ptr<CPMCalendarColumn>> m_columns;
};

TEST_F(PMCalendarColumnTest, EveryColumnShowsItsPartOfTheItem)
{
    // Designated initializers must follow the order in which the struct declares its fields.
    // Enable and type are left out here, and the defaults show as "Yes" and "Periodic" in the
    // expected texts.
    CPMCalendarItem* item =
        m_root.AddItem(MakeItem(m_root.Names(), {.variable = "TANK",
                                                 .begin = "6:00:00",
                                                 .end = "18:00:00",
                                                 .repeat = "1-0:00:00",
                                                 .period = "0:10:00",
                                                 .values = "1/2.5/3",
                                                 .repeatCount = 3,
                                                 .hardness = CPMCalendarItem::kHardnessValues,
                                                 .start = false}));
    m_root.BindVariables(FALSE, FALSE, nullptr);
    // The expected times come from the item's own Format calls, not from the typed strings. So the
    // test proves that a column picks the right part of the item, and stays independent of how a
    // time is written.
    CString begin, end, repeat, period;
    item->m_window.m_begin.Format(begin);
    item->m_window.m_end.Format(end);
    item->m_window.m_repeat.Format(repeat);
    item->Format(period);
    // Indexed by column id, in the order of SetUp: entry 8 is "No" because start is false, and
    // entry 10 is the repeat count 3.
    const CString expected[] = {"TANK",     "comment of TANK", begin, end,    repeat, "Yes",
                                "Periodic", "Values",          "No",  period, "3",    "1/2.5/3"};
    for (int id = 0; id < 12; ++id)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(Column(id).m_nId, id);
        EXPECT_EQ(Text(id, item), expected[id]);
    }
    EXPECT_EQ(Column(7).m_nWidth, 40);
    EXPECT_EQ(Column(9).m_nWidth, 100);
    EXPECT_EQ(Column(11).m_nWidth, 100);

    // Which cells open which editor (outside run mode, full rights).
    const bool edit[] = {false, false, true, true, true, false, false, false, false, true, true, true};
    // No column has both editors: 2, 3, 4, 9, 10 and 11 take typed text, 5 to 8 a choice from a
    // list. Columns 0 and 1 have neither, although CanEdit holds for them too.
    const bool combo[] = {false, false, false, false, false, true, true, true, true, false, false, false};
    for (int id = 0; id < 12; ++id)
    {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Column(id).CanEdit(Row(item)));
        // A BOOL may be any nonzero number, so it is compared with FALSE before it meets a bool.
        EXPECT_EQ(Column(id).IsEditable(Row(item)) != FALSE, edit[id]);
        EXPECT_EQ(Column(id).IsComboEditable(Row(item)) != FALSE, combo[id]);
    }
    // Out-of-range numbers show "???".
    item->m_nType = 7;
    // Written straight into the fields, because ApplyText accepts only known choices and could not
    // produce such numbers.
    item->m_nHardness = 3;
    EXPECT_EQ(Text(6, item), "???");
    EXPECT_EQ(Text(7, item), "???");
}

TEST_F(PMCalendarColumnTest, ChoicesMatchTheirExactText)
{
    // The item starts disabled, so the refused "yes" in the first row has a "No" to leave
    // untouched.
    CPMCalendarItem* item = m_root.AddItem(MakeItem(m_root.Names(), {.variable = "TANK", .enable = false}));
    struct Case
    {
        int column;
        const char* text;
        bool accepted;
        // The cell's text after the attempt. The rows share one item, so a refused row shows what
        // the last accepted row of that column left: "fixed" is refused and "Fixed" stays.
        const char* shown;
    } cases[] = {
        {5, "yes", false, "No"},       {5, "Yes ", false, "No"},          {5, "Yes", true, "Yes"},
        {5, "No", true, "No"},         {8, "Yes", true, "Yes"},           {8, "No", true, "No"},
        {7, "Fixed", true, "Fixed"},   {7, "fixed", false, "Fixed"},      {7, "Free", true, "Free"},
        {7, "Values", true, "Values"}, {6, "Periodic", true, "Periodic"}, {6, "", false, "Periodic"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.column << " " << c.text);
        EXPECT_EQ(Apply(c.column, item, c.text) != FALSE, c.accepted);
        EXPECT_EQ(Text(c.column, item), c.shown);
    }
    // The last accepted hardness was "Values"; this checks the stored number behind the text.
    EXPECT_EQ(item->m_nHardness, CPMCalendarItem::kHardnessValues);
}

TEST_F(PMCalendarColumnTest, ABeginChangeSplitsASetOfTwo)
{
    // Same variable and same begin, so both items land in one set under a single node.
    CPMCalendarItem* first =
        m_root.AddItem(MakeItem(m_root.Names(), {.variable = "TANK", .begin = "6:00:00", .values = "1"}));
    CPMCalendarItem* second =
        m_root.AddItem(MakeItem(m_root.Names(), {.variable = "TANK", .begin = "6:00:00", .values = "2"}));
    ASSERT_EQ(m_root.GetNodeCount(), 1);
    ASSERT_EQ(m_root.GetNode(0)->GetNodeKind(), 1); // one set of both
    ASSERT_EQ(first->m_pParent, m_root.GetNode(0));

    EXPECT_TRUE(Apply(2, second, "7:00:00"));
    // The variable's node now holds two windows: a list of two lone items.
    ASSERT_EQ(m_root.GetNodeCount(), 1);
    // Fetched anew after the edit: the node at this place was of kind 1 and is now of kind 2, so a
    // pointer taken before the change must not be used again.
    CPMCalendarBase* node = m_root.GetNode(0);
    ASSERT_EQ(node->GetNodeKind(), 2);
    // The cast is valid only for kind 2, which the ASSERT above has just established.
    const auto& children = static_cast<CPMCalendarItemPMaker*>(node)->m_children;
    ASSERT_EQ(children.size(), 2u);
    // Both items hang directly on the list, with no set of one in between.
    EXPECT_EQ(first->m_pParent, node);
    EXPECT_EQ(second->m_pParent, node);
    EXPECT_EQ(Text(2, second), [&] {
        CString text;
        second->m_window.m_begin.Format(text);
        return text;
    }());

    // A text the rule cannot read changes nothing and stays where it was.
    EXPECT_FALSE(Apply(3, second, "not a time"));
    EXPECT_EQ(second->m_pParent, node);
}

TEST_F(PMCalendarColumnTest, OnceTrimsValuesAndCountAndLeavesThePeriodicList)
{
    CPMCalendarItem* periodic =
        m_root.AddItem(MakeItem(m_root.Names(), {.variable = "TANK", .values = "1/2/3", .repeatCount = 3}));
    CPMCalendarItem* other = m_root.AddItem(MakeItem(m_root.Names(), {.variable = "TANK", .values = "9"}));
    ASSERT_EQ(m_root.GetNode(0)->GetNodeKind(), 1);
    auto* set = static_cast<CPMCalendarItemSet*>(m_root.GetNode(0));
    ASSERT_EQ(set->m_periodic.size(), 2u);

    // The change of type cuts the values 1/2/3 to the first one, drops the count of 3 to -1, which
    // the cell shows as empty, and moves the item from m_periodic to m_once of the same set.
    EXPECT_TRUE(Apply(6, periodic, "Once"));
    EXPECT_EQ(periodic->m_nType, CPMCalendarItem::kOnce);
    EXPECT_EQ(Text(11, periodic), "1");
    EXPECT_EQ(periodic->m_nRepeatCount, -1);
    EXPECT_EQ(Text(10, periodic), "");
    EXPECT_FALSE(Column(10).IsEditable(Row(periodic)));
    EXPECT_EQ(set->m_periodic, std::vector<CPMCalendarItem*>{other});
    EXPECT_EQ(set->m_once.size(), 1u);

    // A once item takes only the first of several typed values.
    EXPECT_TRUE(Apply(11, periodic, "4/5"));
    EXPECT_EQ(Text(11, periodic), "4");

    // A new moment re-indexes the set under the new begin.
    EXPECT_TRUE(Apply(9, periodic, "1-12:00:00"));
    // Still exactly one entry: the one under the old moment must be gone, or the item would be
    // filed twice.
    ASSERT_EQ(set->m_once.size(), 1u);
    EXPECT_EQ(set->m_once.begin()->second, periodic);
}

TEST_F(PMCalendarColumnTest, TheRepeatCountAndTheValueReadWholeTexts)
{
    // A periodic item by default, which column 10 needs: a once item has no repeat count to edit.
    CPMCalendarItem* item = m_root.AddItem(MakeItem(m_root.Names(), {.variable = "TANK", .values = "1"}));
    struct Case
    {
        int column;
        const char* text;
        bool accepted;
        const char* shown;
    } cases[] = {
        {10, "3", true, "3"},
        {10, "", true, ""},
        {10, "0", false, ""},
        {10, " 4 ", true, "4"},
        {10, "3x", false, "4"},
        {10, "-1", false, "4"},
        {10, "  ", true, ""},
        {10, "99999999999", false, ""},
        {11, "0.1234567", true, "0.1234567"},
        {11, "abc", false, "0.1234567"},
        {11, "1//3", true, "1//3"},
        {11, "", false, "1//3"},
        {11, "1e400", false, "1//3"},
    };
    // The rows build on each other. After "3" and "" the refused "0" leaves the cell empty; " 4 "
    // is trimmed to 4, which "3x" and "-1" do not disturb; blanks clear it again. 99999999999
    // exceeds a 32-bit int and 1e400 the range of a double. An empty text clears the count but is
    // refused as a value.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.column << " \"" << c.text << "\"");
        EXPECT_EQ(Apply(c.column, item, c.text) != FALSE, c.accepted);
        EXPECT_EQ(Text(c.column, item), c.shown);
    }
}

TEST_F(PMCalendarColumnTest, RunModeRulesOfEnableAndHardness)
{
    CPMCalendarItem* bound = m_root.AddItem(MakeItem(m_root.Names(), {.variable = "TANK"}));
    CPMCalendarItem* unbound = m_root.AddItem(MakeItem(m_root.Names(), {.variable = "GONE"}));
    CPMCalendarItem* fixed = m_root.AddItem(
        MakeItem(m_root.Names(),
                 {.variable = "TANK", .begin = "1:00:00", .hardness = CPMCalendarItem::kHardnessNone}));
    auto* loose = new CPMCalendarItem; // an item without entry, as the edit row holds
    // The loose item is not in the tree, so the test has to free it itself.
    std::unique_ptr<CPMCalendarItem> keep(loose);
    m_root.BindVariables(FALSE, FALSE, nullptr);

    // Outside run mode everything enabled shows yes and every choice can be made.
    EXPECT_EQ(Text(5, unbound), "Yes");
    EXPECT_TRUE(Column(7).IsComboEditable(Row(fixed)));
    EXPECT_TRUE(Column(5).IsComboEditable(Row(fixed)));

    CMainFrameState& state = GetMainFrameState();
    // Level 5 gets the schedule right first, so that the refusals below come from run mode and
    // hardness and not from a missing right.
    state.GetLevelRecord(5)->rights[CMainFrameState::kRightScheduleVariables] = 1;
    state.m_accessLevel = 5;
    // The columns look at this state at the time of the call: the same unbound item that showed
    // "Yes" above shows "No" from here on.
    state.m_runFlag = 1;
    EXPECT_EQ(Text(5, bound), "Yes");
    EXPECT_EQ(Text(5, unbound), "No"); // cannot act without its variable
    // The loose item has no variable either, yet its own flag decides what is shown.
    EXPECT_EQ(Text(5, loose), loose->m_bEnable ? "Yes" : "No");
    // In run mode the hardness of an item in the tree is closed, while the loose one can still be
    // given a hardness.
    EXPECT_FALSE(Column(7).IsComboEditable(Row(bound)));
    EXPECT_TRUE(Column(7).IsComboEditable(Row(loose)));
    EXPECT_TRUE(Column(5).IsComboEditable(Row(bound)));
    EXPECT_FALSE(Column(5).IsComboEditable(Row(fixed)));
    EXPECT_FALSE(Column(8).IsComboEditable(Row(fixed)));
    // A fixed item's cells are closed; its values too.
    for (int id : {2, 5, 6, 9, 10, 11})
        EXPECT_FALSE(Column(id).CanEdit(Row(fixed))) << id;
    // The counterpart to the loop above: run mode alone does not close the values, the fixed
    // hardness does.
    EXPECT_TRUE(Column(11).CanEdit(Row(bound)));
}
TEST_F(PMCalendarColumnTest, ADoubleClickOnAPeriodicValueOpensTheValuesDialog)
{
    CPMCalendarItem* periodic =
        m_root.AddItem(MakeItem(m_root.Names(), {.variable = "TANK", .values = "1/2"}));
    CPMCalendarItem* once = m_root.AddItem(MakeItem(
        m_root.Names(), {.variable = "TANK", .type = CPMCalendarItem::kOnce, .period = "1-06:00:00"}));
    auto& value = static_cast<CPMCalendarColumn_Value&>(Column(11));
    EXPECT_TRUE(value.IsToggleCell(Row(periodic)));
    // A once item has a single value and so no dialog. No modal step is queued yet at this point,
    // so nothing would answer one.
    EXPECT_FALSE(value.IsToggleCell(Row(once)));
    EXPECT_FALSE(value.ToggleCell(Row(once)));

    korvo::test::ModalSteps steps;
    // ToggleCell does not return until the modal dialog closes, so the step that fills it in and
    // presses OK must be queued beforehand. The ASSERT leaves only this lambda, not the test.
    steps.Add([] {
        auto* dialog = dynamic_cast<CPMakerCalendarValuesDlg*>(CWnd::FromHandle(::GetActiveWindow()));
        ASSERT_NE(dialog, nullptr);
        // Rows count from 0, so row 1 is the second value: 1/2 becomes 1/5.
        EXPECT_TRUE(dialog->m_list.SetCellText(1, 2, "5", 0));
        dialog->SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(value.ToggleCell(Row(periodic)));
    EXPECT_EQ(Text(11, periodic), "1/5");
}
} // namespace
