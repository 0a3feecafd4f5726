// The rights check of a working copy against the program's schedules: every item added,
// removed or changed is judged by the rights of its item in the schedules it replaces, so that
// no dialog can hand over a change the current user may not make.
#include "korvo/model/PMCalendarItemSetArray.h"

#include "korvo/model/MainFrameState.h"

#include <unordered_map>
#include <unordered_set>

namespace
{
// Flattens a node in tree order, going down through nested lists. Kind 0 is also the answer of a
// rule, so IsItem is asked before the cast to an item.
void CollectItems(const CPMCalendarBase* node, std::vector<const CPMCalendarItem*>& items)
{
    switch (node->GetNodeKind())
    {
    case 1:
        for (const CPMCalendarItem* item : static_cast<const CPMCalendarItemSet*>(node)->m_items)
            items.push_back(item);
        break;
    case 2:
        for (const CPMCalendarBase* child : static_cast<const CPMCalendarItemPMaker*>(node)->m_children)
            CollectItems(child, items);
        break;
    default:
        if (node->IsItem())
            items.push_back(static_cast<const CPMCalendarItem*>(node));
        break;
    }
}

std::vector<const CPMCalendarItem*> ItemsOf(const CPMCalendarItemSetArray& root)
{
    std::vector<const CPMCalendarItem*> items;
    for (int i = 0; i < root.GetNodeCount(); ++i)
        CollectItems(root.GetNode(i), items);
    return items;
}

// Variables are compared by name text because the two trees can hold different entries for the
// same variable. An item without an entry gives an empty name.
CString NameOf(const CPMCalendarItem& item)
{
    return item.m_pName ? item.m_pName->m_strName : CString();
}
} // namespace

// Pairs the items of both trees by serial number, then judges additions and changes in one pass
// and removals in another. It goes on after a refusal, so that `refused` receives the whole list,
// and it alters neither tree.
BOOL CPMCalendarItemSetArray::PermitChanges(const CPMCalendarItemSetArray& working,
                                            std::vector<ScheduleChangeRefusal>* refused) const
{
    const CMainFrameState& state = GetMainFrameState();
    BOOL permitted = TRUE;
    auto judge = [&](BOOL allowed, const CPMCalendarItem& item, ScheduleChangeRefusal::Kind kind,
                     const char* action) {
        if (state.PermitChange(allowed, action))
            return;
        permitted = FALSE;
        if (refused)
            refused->push_back({NameOf(item), kind});
    };

    std::unordered_map<DWORD, const CPMCalendarItem*> before;
    const std::vector<const CPMCalendarItem*> oldItems = ItemsOf(*this);
    for (const CPMCalendarItem* item : oldItems)
        before.emplace(item->m_nSerial, item);
    std::unordered_set<DWORD> matched;
    for (const CPMCalendarItem* item : ItemsOf(working))
    {
        auto found = before.find(item->m_nSerial);
        // A serial met a second time in the working copy counts as an addition. With serials 7 and
        // 7 against one old 7, the first is compared with the old item and the second is judged as
        // new.
        if (found == before.end() || !matched.insert(item->m_nSerial).second)
        {
            judge(item->CanEditAtRunTime(), *item, ScheduleChangeRefusal::added, "add a schedule item");
            continue;
        }
        const CPMCalendarItem& old = *found->second;
        const bool otherVariable = NameOf(old) != NameOf(*item);
        const bool hardness = old.m_nHardness != item->m_nHardness;
        // Differing values are left out here because they have a right of their own below. The
        // flags are compared as truth values, so 1 and 2 are no change.
        const bool changed = otherVariable || hardness || !old.m_window.IsSame(item->m_window) ||
                             old.m_nType != item->m_nType || !old.IsSame(*item) ||
                             (old.m_bEnable != 0) != (item->m_bEnable != 0) ||
                             (old.m_bStart != 0) != (item->m_bStart != 0) ||
                             old.m_nRepeatCount != item->m_nRepeatCount;
        if (changed)
        {
            // The hardness of a variable's item is not changed while run mode runs.
            BOOL allowed = old.CanEditAtRunTime();
            if (hardness && state.IsRunning() && old.m_pName)
                allowed = FALSE;
            // Moving an item to another variable needs the right on both sides: the old item's and
            // that of the item as it now stands.
            if (otherVariable)
                allowed = allowed && item->CanEditAtRunTime();
            // Reported under the old item's name, the one the program's schedules still carry.
            judge(allowed, old, ScheduleChangeRefusal::changed, "change a schedule item");
        }
        else if (old.m_values != item->m_values || old.m_valid != item->m_valid)
        {
            judge(old.CanEditValuesAtRunTime(), old, ScheduleChangeRefusal::valuesChanged,
                  "change the values of a schedule item");
        }
    }
    for (const CPMCalendarItem* item : oldItems)
    {
        if (matched.count(item->m_nSerial) == 0)
            judge(item->CanEditAtRunTime(), *item, ScheduleChangeRefusal::removed, "remove a schedule item");
    }
    return permitted;
}

// All or nothing: a single refusal leaves the schedules as they were. Refusals are appended to
// `refused`, which is not emptied first.
BOOL CPMCalendarItemSetArray::ApplyWorkingCopy(const CPMCalendarItemSetArray& working,
                                               std::vector<ScheduleChangeRefusal>* refused)
{
    if (!PermitChanges(working, refused))
        return FALSE;
    CopyFrom(working);
    return TRUE;
}
