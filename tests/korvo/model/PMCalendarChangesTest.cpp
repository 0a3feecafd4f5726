// The rights check of a working copy against the program's schedules in run mode: which
// changes an operator may hand over, what a refusal lists and logs, and that a refused apply
// changes nothing.
#include "korvo/model/PMCalendarItemSetArray.h"

#include "korvo/model/MainFrameState.h"

#include "tests/support/LogCapture.h"
#include "tests/support/ScheduleFixtures.h"

#include <gtest/gtest.h>

#include <functional>

using korvo::test::MakeItem;

namespace
{
// Each test starts from three bound items of different hardness and an operator at level 5 in run
// mode. m_global stands for the program's schedules: a test copies it, changes the copy and asks
// m_global whether the change may pass.
class PMCalendarChangesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_variables.Add("FREE");
        m_variables.Add("VALUES");
        m_variables.Add("FIXED");
        m_global.AddItem(MakeItem(m_global.Names(), {.variable = "FREE"}));
        m_global.AddItem(
            MakeItem(m_global.Names(), {.variable = "VALUES", .hardness = CPMCalendarItem::kHardnessValues}));
        m_global.AddItem(
            MakeItem(m_global.Names(), {.variable = "FIXED", .hardness = CPMCalendarItem::kHardnessNone}));
        // Binding comes last, once the variables exist and the items that name them are filed.
        m_global.BindVariables(FALSE, FALSE, nullptr);
        // An operator at level 5 with the right to schedule, in run mode.
        CMainFrameState& state = GetMainFrameState();
        // A test may change the run flag and the level in this shared state, so SetUp sets both
        // again before each one.
        state.GetLevelRecord(5)->rights[CMainFrameState::kRightScheduleVariables] = 1;
        state.m_accessLevel = 5;
        state.m_runFlag = 1;
    }

    // Looks only at the top nodes and casts what it finds, so it holds only while the variable has
    // a single item; a second one would turn the node into a set or a list. Gives nullptr when no
    // node has the name.
    CPMCalendarItem* ItemOf(CPMCalendarItemSetArray& root, const char* variable)
    {
        for (CPMCalendarBase* node : root.m_nodes)
            if (node->m_pName->m_strName == variable)
                return static_cast<CPMCalendarItem*>(node);
        return nullptr;
    }

    korvo::test::ScheduleVariables m_variables;
    CPMCalendarItemSetArray m_global;
};
} // namespace

TEST_F(PMCalendarChangesTest, EachChangeByTheRightItNeeds)
{
    struct Case
    {
        const char* what;
        std::function<void(CPMCalendarItemSetArray& working)> change;
        bool permitted;
        // Permitted rows leave kind and variable at their defaults, as the loop reads them only
        // after a refusal.
        ScheduleChangeRefusal::Kind kind = ScheduleChangeRefusal::changed;
        const char* variable = "";
    };
    // Gives a function rather than an item, since the working copy does not exist until the loop
    // runs a row. The rows hold this helper by reference, so it must live as long as the table.
    auto item = [this](const char* variable) {
        return [this, variable](CPMCalendarItemSetArray& working) { return ItemOf(working, variable); };
    };
    const Case cases[] = {
        {"nothing", [](CPMCalendarItemSetArray&) {}, true},
        {"values of a free item",
         [&](CPMCalendarItemSetArray& w) { item("FREE")(w)->SetValuesFromText("5"); }, true},
        {"window of a free item",
         [&](CPMCalendarItemSetArray& w) {
             korvo::test::ParseRule(item("FREE")(w)->m_window.m_end, "8:00:00");
         },
         true},
        {"values of a values item",
         [&](CPMCalendarItemSetArray& w) { item("VALUES")(w)->SetValuesFromText("5/6"); }, true},
        {"enable of a values item", [&](CPMCalendarItemSetArray& w) { item("VALUES")(w)->m_bEnable = 0; },
         false, ScheduleChangeRefusal::changed, "VALUES"},
        {"values of a fixed item",
         [&](CPMCalendarItemSetArray& w) { item("FIXED")(w)->SetValuesFromText("5"); }, false,
         ScheduleChangeRefusal::valuesChanged, "FIXED"},
        {"type of a fixed item",
         [&](CPMCalendarItemSetArray& w) { item("FIXED")(w)->m_nType = CPMCalendarItem::kOnce; }, false,
         ScheduleChangeRefusal::changed, "FIXED"},
        {"begin of a values item",
         [&](CPMCalendarItemSetArray& w) { korvo::test::ParseRule(*item("VALUES")(w), "0:20:00"); }, false,
         ScheduleChangeRefusal::changed, "VALUES"},
        {"hardness of a free item, in run mode",
         [&](CPMCalendarItemSetArray& w) { item("FREE")(w)->m_nHardness = CPMCalendarItem::kHardnessNone; },
         false, ScheduleChangeRefusal::changed, "FREE"},
        {"a fixed item removed",
         [&](CPMCalendarItemSetArray& w) {
             // The pointer is fetched before RemoveChild, because ItemOf could not find the item
             // afterwards. RemoveChild leaves the item to the caller, who deletes it.
             CPMCalendarItem* fixed = item("FIXED")(w);
             w.RemoveChild(fixed);
             delete fixed;
         },
         false, ScheduleChangeRefusal::removed, "FIXED"},
        {"a free item removed",
         [&](CPMCalendarItemSetArray& w) {
             CPMCalendarItem* free = item("FREE")(w);
             w.RemoveChild(free);
             delete free;
         },
         true},
        {"a free item added",
         [](CPMCalendarItemSetArray& w) { w.AddItem(MakeItem(w.Names(), {.variable = "FREE"})); }, true},
        {"a values item added",
         [](CPMCalendarItemSetArray& w) {
             // The free item above may be added, but one of kHardnessValues may not, although the
             // operator may change the values of such an item.
             w.AddItem(
                 MakeItem(w.Names(), {.variable = "FREE", .hardness = CPMCalendarItem::kHardnessValues}));
         },
         false, ScheduleChangeRefusal::added, "FREE"},
        // The current value moves while the schedules run: that is no change of the user's.
        {"current value", [&](CPMCalendarItemSetArray& w) { item("FIXED")(w)->m_dValue = 42; }, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Capture and copy are new for each row, so neither a log line nor a change carries over
        // to the next one.
        korvo::test::LogCapture log;
        CPMCalendarItemSetArray working(m_global);
        working.CopyFrom(m_global);
        c.change(working);
        std::vector<ScheduleChangeRefusal> refused;
        EXPECT_EQ(m_global.PermitChanges(working, &refused) != FALSE, c.permitted);
        if (c.permitted)
        {
            EXPECT_TRUE(refused.empty());
            EXPECT_EQ(log.Count(), 0);
            continue;
        }
        // Fatal, because refused[0] is read next; a wrong size ends the test and the remaining
        // rows do not run.
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].kind, c.kind);
        EXPECT_EQ(refused[0].variable, c.variable);
        EXPECT_EQ(log.Count(), 1);
        EXPECT_NE(log.Text().find("Refused at access level 5: "), std::string::npos);
    }
}

TEST_F(PMCalendarChangesTest, ARefusedApplyChangesNothing)
{
    CPMCalendarItemSetArray working(m_global);
    working.CopyFrom(m_global);
    // One permitted and one refused change in the same copy: the refusal lists a single entry, yet
    // FREE must keep its old value too.
    ItemOf(working, "FREE")->SetValuesFromText("5");
    ItemOf(working, "FIXED")->SetValuesFromText("6");
    std::vector<ScheduleChangeRefusal> refused;
    EXPECT_FALSE(m_global.ApplyWorkingCopy(working, &refused));
    EXPECT_EQ(refused.size(), 1u);
    EXPECT_EQ(ItemOf(m_global, "FREE")->m_values, std::vector<double>{1});
    EXPECT_EQ(ItemOf(m_global, "FIXED")->m_values, std::vector<double>{1});

    // Outside run mode, full rights hand over everything; the schedules then are the copy.
    GetMainFrameState().m_runFlag = 0;
    GetMainFrameState().m_accessLevel = 1;
    EXPECT_TRUE(m_global.ApplyWorkingCopy(working, nullptr));
    EXPECT_EQ(ItemOf(m_global, "FREE")->m_values, std::vector<double>{5});
    EXPECT_EQ(ItemOf(m_global, "FIXED")->m_values, std::vector<double>{6});
    // And without them nothing.
    GetMainFrameState().m_accessLevel = 5;
    // The apply above left both sides equal, so a new change is needed for anything to be refused.
    // Level 5 still has the scheduling right from SetUp, but with the run flag at 0 that is not
    // enough.
    ItemOf(working, "FREE")->SetValuesFromText("7");
    EXPECT_FALSE(m_global.ApplyWorkingCopy(working, nullptr));
}
