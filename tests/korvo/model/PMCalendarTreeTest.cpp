// Keeping the schedule tree in shape: filing, removing, replacing and moving members, with the
// tree's rules checked after every step; the rows of the schedule list; copies of whole trees
// with a shared and with an own name table; and loads of items stored in any order.
#include "korvo/model/PMCalendarItemSetArray.h"

#include "platform/base/MemFile.h"

#include "tests/support/ScheduleFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

using korvo::test::ItemTexts;
using korvo::test::MakeItem;

namespace
{
// The tree's rules: one top-level node per variable and every member under its parent; sets
// of two or more items of one window, with the periodic list and the once map made of exactly
// their items; lists of two or more children of one variable with different windows.
void ExpectShape(const CPMCalendarItemSetArray& root)
{
    std::set<const CPMName*> variables;
    for (const CPMCalendarBase* node : root.m_nodes)
    {
        EXPECT_EQ(node->m_pParent, &root);
        EXPECT_TRUE(variables.insert(node->m_pName).second) << "two nodes of one variable";
        std::vector<const CPMCalendarBase*> members{node};
        if (node->GetNodeKind() == 2)
        {
            const auto* list = static_cast<const CPMCalendarItemPMaker*>(node);
            EXPECT_GE(list->m_children.size(), 2u);
            members.clear();
            for (const CPMCalendarBase* child : list->m_children)
            {
                EXPECT_EQ(child->m_pParent, list);
                EXPECT_EQ(child->m_pName, list->m_pName);
                EXPECT_NE(child->GetNodeKind(), 2);
                members.push_back(child);
            }
            for (std::size_t i = 0; i < list->m_children.size(); ++i)
                for (std::size_t j = i + 1; j < list->m_children.size(); ++j)
                {
                    const CPMCalendarBase* other = list->m_children[j];
                    const CPMCalOffsetRepeat& window =
                        other->IsItem() ? static_cast<const CPMCalendarItem*>(other)->m_window
                                        : static_cast<const CPMCalendarItemSet*>(other)->m_window;
                    EXPECT_FALSE(list->m_children[i]->HasSameWindow(window)) << "two children of one window";
                }
        }
        for (const CPMCalendarBase* member : members)
        {
            if (member->GetNodeKind() != 1)
                continue;
            const auto* set = static_cast<const CPMCalendarItemSet*>(member);
            EXPECT_GE(set->m_items.size(), 2u);
            std::vector<CPMCalendarItem*> periodic;
            for (CPMCalendarItem* item : set->m_items)
            {
                EXPECT_EQ(item->m_pParent, set);
                EXPECT_EQ(item->m_pName, set->m_pName);
                EXPECT_TRUE(item->m_window.IsSame(set->m_window));
                if (item->m_nType == CPMCalendarItem::kPeriodic)
                    periodic.push_back(item);
                if (item->m_nType == CPMCalendarItem::kOnce)
                {
                    EXPECT_EQ(set->m_once.count(item->m_nLength), 1u);
                }
            }
            EXPECT_EQ(set->m_periodic, periodic);
            for (const auto& [length, item] : set->m_once)
            {
                EXPECT_NE(std::find(set->m_items.begin(), set->m_items.end(), item), set->m_items.end());
                EXPECT_EQ(item->m_nLength, length);
            }
        }
    }
}

// The rows a schedule list receives.
class Rows : public PMCalendarRowSink
{
public:
    void InsertItemRow(CPMCalendarItem* item, int position) override
    {
        EXPECT_EQ(position, -1);
        m_items.push_back(item);
    }
    std::vector<CPMCalendarItem*> m_items;
};

std::vector<CPMCalendarItem*> RowsOf(CPMCalendarItemSetArray& root)
{
    Rows rows;
    for (CPMCalendarBase* node : root.m_nodes)
        node->FillList(rows);
    root.FillList(rows); // the root itself puts no row
    return rows.m_items;
}

CPMCalendarItem* File(CPMCalendarItemSetArray& root, const char* variable, const char* repeat,
                      LONG type = CPMCalendarItem::kPeriodic, const char* period = "0:10:00")
{
    CPMCalendarItem* item = root.AddItem(
        MakeItem(root.Names(), {.variable = variable, .type = type, .repeat = repeat, .period = period}));
    ExpectShape(root);
    return item;
}

// Takes an item out as the dialog does: its parent removes it, and the caller deletes it.
void Delete(CPMCalendarItemSetArray& root, CPMCalendarItem* item)
{
    item->m_pParent->RemoveChild(item);
    delete item;
    ExpectShape(root);
}
} // namespace

TEST(PMCalendarTreeTest, FilingAndRemovingKeepTheShape)
{
    CPMCalendarItemSetArray root;
    CPMCalendarItem* a = File(root, "T", "1:00:00");
    CPMCalendarItem* b = File(root, "T", "1:00:00", CPMCalendarItem::kOnce, "0:05:00");
    ASSERT_EQ(root.GetNode(0)->GetNodeKind(), 1); // equal windows: a set
    CPMCalendarItem* c = File(root, "T", "2:00:00");
    ASSERT_EQ(root.GetNode(0)->GetNodeKind(), 2); // another window: a list of the set and c
    CPMCalendarItem* d = File(root, "T", "2:00:00");
    auto* list = static_cast<CPMCalendarItemPMaker*>(root.GetNode(0));
    ASSERT_EQ(list->m_children.size(), 2u); // c's window again: c and d a set in the list
    EXPECT_EQ(list->m_children[1]->GetNodeKind(), 1);
    CPMCalendarItem* e = File(root, "U", "");
    EXPECT_EQ(RowsOf(root), (std::vector<CPMCalendarItem*>{a, b, c, d, e}));

    // One item of a set of two left: it takes the set's place in the list.
    Delete(root, d);
    EXPECT_EQ(list->m_children[1], c);
    EXPECT_EQ(c->m_pParent, list);
    // One child of a list left: it takes the list's place at the top.
    Delete(root, c);
    ASSERT_EQ(root.GetNode(0)->GetNodeKind(), 1);
    EXPECT_EQ(root.GetNode(0)->m_pParent, &root);
    Delete(root, a);
    EXPECT_EQ(root.GetNode(0), b);
    EXPECT_EQ(b->m_pParent, &root);
    // The root only lets a node go.
    root.RemoveChild(b);
    delete b;
    ExpectShape(root);
    EXPECT_EQ(RowsOf(root), (std::vector<CPMCalendarItem*>{e}));

    // A set of three keeps two; the once map forgets the item whatever key it has now.
    CPMCalendarItem* x = File(root, "V", "");
    CPMCalendarItem* y = File(root, "V", "", CPMCalendarItem::kOnce, "0:01:00");
    CPMCalendarItem* z = File(root, "V", "");
    y->m_nLength = 999; // changed without the set knowing
    Delete(root, y);
    auto* set = static_cast<CPMCalendarItemSet*>(root.GetNode(1));
    EXPECT_TRUE(set->m_once.empty());
    EXPECT_EQ(set->m_items, (std::vector<CPMCalendarItem*>{x, z}));

    root.DeleteAll();
    EXPECT_EQ(root.GetNodeCount(), 0);
    EXPECT_EQ(root.Names().GetSize(), 0);
}

TEST(PMCalendarTreeTest, MovesWithinAndBeyondTheEdges)
{
    CPMCalendarItemSetArray root;
    CPMCalendarItem* top = File(root, "A", "");
    CPMCalendarItem* first = File(root, "B", "1:00:00");
    CPMCalendarItem* second = File(root, "B", "1:00:00", CPMCalendarItem::kOnce);
    CPMCalendarItem* third = File(root, "B", "1:00:00");
    CPMCalendarBase* set = first->m_pParent;

    // Inside the set the neighbours change places; the periodic list follows.
    set->MoveChild(third, -1);
    ExpectShape(root);
    EXPECT_EQ(RowsOf(root), (std::vector<CPMCalendarItem*>{top, first, third, second}));
    // Up from its first item, the whole set moves up among the top-level nodes.
    set->MoveChild(first, -1);
    ExpectShape(root);
    EXPECT_EQ(root.GetNode(0), set);
    EXPECT_EQ(RowsOf(root), (std::vector<CPMCalendarItem*>{first, third, second, top}));
    // At the top nothing moves.
    set->MoveChild(first, -1);
    EXPECT_EQ(root.GetNode(0), set);

    // Inside a list: a set at its edge moves among the list's children, the list at its edge
    // among the top-level nodes.
    CPMCalendarItem* lone = File(root, "B", "2:00:00");
    CPMCalendarBase* list = lone->m_pParent;
    ASSERT_EQ(list->GetNodeKind(), 2);
    set->MoveChild(second, +1);
    ExpectShape(root);
    EXPECT_EQ(RowsOf(root), (std::vector<CPMCalendarItem*>{lone, first, third, second, top}));
    list->MoveChild(lone, -1);
    ExpectShape(root);
    EXPECT_EQ(root.GetNode(0), list);
    list->MoveChild(first->m_pParent, +1);
    ExpectShape(root);
    EXPECT_EQ(RowsOf(root), (std::vector<CPMCalendarItem*>{top, lone, first, third, second}));
}

TEST(PMCalendarTreeTest, ReplacingAndBeginChangesReindexTheSet)
{
    CPMCalendarItemSetArray root;
    CPMCalendarItem* once = File(root, "T", "", CPMCalendarItem::kOnce, "0:05:00");
    CPMCalendarItem* twin = File(root, "T", "", CPMCalendarItem::kOnce, "0:05:00");
    auto* set = static_cast<CPMCalendarItemSet*>(once->m_pParent);
    // Both are listed; the map holds the one filed last.
    EXPECT_EQ(RowsOf(root).size(), 2u);
    EXPECT_EQ(set->m_once.at(300), twin);
    // A new begin moves the item's map entry.
    CPMCalDatePeriod rule(CPMCalDate::kZeroAllowed);
    korvo::test::ParseRule(rule, "0:07:00");
    twin->CopyBeginFrom(rule);
    ExpectShape(root);
    EXPECT_EQ(set->m_once.at(420), twin);
    EXPECT_EQ(set->m_once.at(300), once);
    // A replaced item leaves neither the map nor the periodic list pointing at it.
    CPMCalendarItem* periodic = MakeItem(root.Names(), {.variable = "T"});
    set->ReplaceChild(once, periodic);
    delete once;
    ExpectShape(root);
    EXPECT_EQ(set->m_periodic, (std::vector<CPMCalendarItem*>{periodic}));
    EXPECT_EQ(set->m_once.count(300), 0u);
}

TEST(PMCalendarTreeTest, CopiesOfTreesAndTheirNames)
{
    CPMCalendarItemSetArray global;
    File(global, "A", "");
    File(global, "A", "1:00:00");
    File(global, "B", "");
    global.Names().AddName("UNUSED");
    {
        // A working copy shares the table: the same entries, and entries no node of either
        // tree uses any more go.
        CPMCalendarItemSetArray working(global);
        working.CopyFrom(global);
        ExpectShape(working);
        EXPECT_EQ(working.GetNode(0)->m_pName, global.GetNode(0)->m_pName);
        EXPECT_EQ(global.Names().GetSize(), 2);
        CPMCalendarItem* b = static_cast<CPMCalendarItem*>(working.GetNode(1));
        working.RemoveChild(b);
        delete b;
        global.CopyFrom(working);
        ExpectShape(global);
        ASSERT_EQ(global.Names().GetSize(), 1);
        EXPECT_EQ(global.Names().GetAt(0)->m_strName, "A");
        EXPECT_EQ(RowsOf(global).size(), 2u);
        // Emptying one tree leaves the entries the other one uses.
        working.DeleteAll();
        EXPECT_EQ(global.Names().GetSize(), 1);
        ExpectShape(global);
    }
    // A tree with a table of its own gets entries of its own, which outlive the source.
    auto source = std::make_unique<CPMCalendarItemSetArray>();
    CPMCalendarItem* item = File(*source, "C", "");
    item->m_pName->m_strComment = "kept";
    global.CopyFrom(*source);
    source.reset();
    ExpectShape(global);
    ASSERT_EQ(global.Names().GetSize(), 1);
    EXPECT_EQ(global.GetNode(0)->m_pName, global.Names().GetAt(0));
    EXPECT_EQ(global.Names().GetAt(0)->m_strComment, "kept");
}

TEST(PMCalendarTreeTest, LoadsInAnyOrderGiveTheSameShape)
{
    // Items of three variables with three windows and both types.
    struct Planned
    {
        const char* variable;
        const char* repeat;
        LONG type;
    };
    std::vector<Planned> plans;
    for (const char* variable : {"P", "Q", "R"})
        for (const char* repeat : {"", "1:00:00", "1 0:00:00"})
            for (LONG type : {CPMCalendarItem::kPeriodic, CPMCalendarItem::kOnce})
                plans.push_back({variable, repeat, type});
    plans.pop_back(); // R has a lone item in its last window

    // The shape as text: per variable, its windows with their number of items.
    auto shape = [](const CPMCalendarItemSetArray& root) {
        std::map<std::string, std::map<DWORD, int>> windows;
        for (const CPMCalendarBase* node : root.m_nodes)
        {
            std::vector<const CPMCalendarBase*> members{node};
            if (node->GetNodeKind() == 2)
                members.assign(static_cast<const CPMCalendarItemPMaker*>(node)->m_children.begin(),
                               static_cast<const CPMCalendarItemPMaker*>(node)->m_children.end());
            for (const CPMCalendarBase* member : members)
            {
                const bool set = member->GetNodeKind() == 1;
                const auto& window = set ? static_cast<const CPMCalendarItemSet*>(member)->m_window
                                         : static_cast<const CPMCalendarItem*>(member)->m_window;
                windows[node->m_pName->m_strName.Str()][window.m_repeat.m_nLength] =
                    set ? static_cast<int>(static_cast<const CPMCalendarItemSet*>(member)->m_items.size())
                        : 1;
            }
        }
        return windows;
    };

    std::map<std::string, std::map<DWORD, int>> expected;
    std::mt19937 random(35);
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        std::shuffle(plans.begin(), plans.end(), random);
        CPMCalendarItemSetArray filed;
        for (const Planned& plan : plans)
            File(filed, plan.variable, plan.repeat, plan.type);
        // Stored and loaded again, the stream rebuilds the same shape.
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            filed.SerializeItems(ar, CPMCalendarItemSetArray::kAllHardness);
            ar.Close();
        }
        file.SeekToBegin();
        CPMCalendarItemSetArray loaded;
        {
            CArchive ar(&file, CArchive::load);
            loaded.SerializeItems(ar, CPMCalendarItemSetArray::kAllHardness);
        }
        ExpectShape(loaded);
        if (round == 0)
            expected = shape(filed);
        EXPECT_EQ(shape(filed), expected);
        EXPECT_EQ(shape(loaded), expected);
    }
    EXPECT_EQ(expected.at("R").at(86400), 1);
    EXPECT_EQ(expected.at("P").at(86400), 2);
}
