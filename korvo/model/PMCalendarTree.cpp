// Keeping the schedule tree in shape: copies of nodes and of whole trees, removing, replacing
// and moving members (a set or list left with one member gives it its place and goes), and the
// rows of the schedule list.
#include "korvo/model/PMCalendarItemSetArray.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace
{
template <class Node> bool ReplaceIn(std::vector<Node*>& nodes, CPMCalendarBase* old, Node* replacement)
{
    auto found = std::find(nodes.begin(), nodes.end(), old);
    if (found == nodes.end())
        return false;
    *found = replacement;
    return true;
}

// Swaps the node with its neighbour `places` away; false when that lies outside the array or
// the node is not in it.
template <class Node> bool SwapIn(std::vector<Node*>& nodes, CPMCalendarBase* node, int places)
{
    auto found = std::find(nodes.begin(), nodes.end(), node);
    if (found == nodes.end())
        return false;
    const auto position = static_cast<LONGLONG>(found - nodes.begin()) + places;
    if (position < 0 || position >= static_cast<LONGLONG>(nodes.size()))
        return false;
    std::swap(*found, nodes[static_cast<std::size_t>(position)]);
    return true;
}

// Points the nodes of a copied tree at the entries of another table, made there as needed
// with what the original entries know.
void MoveToTable(CPMCalendarBase* node, CPMNameArray& names, std::unordered_map<CPMName*, CPMName*>& moved)
{
    if (CPMName* entry = node->m_pName)
    {
        auto found = moved.find(entry);
        if (found == moved.end())
        {
            const bool known = names.Find(entry->m_strName) != nullptr;
            CPMName* target = names.AddName(entry->m_strName);
            if (!known)
            {
                target->m_strComment = entry->m_strComment;
                target->m_bWholeNumber = entry->m_bWholeNumber;
                target->m_pVariable = entry->m_pVariable;
            }
            found = moved.emplace(entry, target).first;
        }
        node->m_pName = found->second;
    }
    if (node->GetNodeKind() == 1)
    {
        for (CPMCalendarItem* item : static_cast<CPMCalendarItemSet*>(node)->m_items)
            MoveToTable(item, names, moved);
    }
    else if (node->GetNodeKind() == 2)
    {
        for (CPMCalendarBase* child : static_cast<CPMCalendarItemPMaker*>(node)->m_children)
            MoveToTable(child, names, moved);
    }
}
} // namespace

// ---- item set

CPMCalendarBase* CPMCalendarItemSet::GetRoot()
{
    return m_pParent ? m_pParent->GetRoot() : nullptr;
}

CPMCalendarBase* CPMCalendarItemSet::Clone(CPMCalendarBase* newParent) const
{
    auto* set = new CPMCalendarItemSet(m_pName, m_window);
    set->m_pParent = newParent;
    for (const CPMCalendarItem* item : m_items)
        set->AddItem(static_cast<CPMCalendarItem*>(item->Clone(set)));
    return set;
}

void CPMCalendarItemSet::FillList(PMCalendarRowSink& list)
{
    for (CPMCalendarItem* item : m_items)
        item->FillList(list);
}

void CPMCalendarItemSet::RemoveChild(CPMCalendarBase* node)
{
    auto found = std::find(m_items.begin(), m_items.end(), node);
    if (found == m_items.end())
        return;
    m_items.erase(found);
    std::erase(m_periodic, node);
    // Whatever key the item was filed under, the map must not keep it.
    std::erase_if(m_once, [node](const auto& entry) { return entry.second == node; });
    CPMCalendarBase* parent = m_pParent;
    if (!parent || m_items.size() > 1)
        return;
    if (m_items.size() == 1)
    {
        CPMCalendarItem* last = m_items.front();
        m_items.clear();
        m_periodic.clear();
        m_once.clear();
        parent->ReplaceChild(this, last);
    }
    else
    {
        parent->RemoveChild(this);
    }
    delete this;
}

void CPMCalendarItemSet::ReplaceChild(CPMCalendarBase* old, CPMCalendarBase* replacement)
{
    if (!replacement->IsItem())
        return;
    auto* item = static_cast<CPMCalendarItem*>(replacement);
    if (!ReplaceIn(m_items, old, item))
        return;
    item->m_pParent = this;
    // The once map and the periodic list must never point at an item the set no longer has.
    Reindex();
}

void CPMCalendarItemSet::MoveChild(CPMCalendarBase* node, int places)
{
    if (SwapIn(m_items, node, places))
    {
        // The periodic list follows the items' order; the once map keeps its entries.
        m_periodic.clear();
        for (CPMCalendarItem* item : m_items)
            if (item->m_nType == CPMCalendarItem::kPeriodic)
                m_periodic.push_back(item);
        return;
    }
    if (m_pParent && std::find(m_items.begin(), m_items.end(), node) != m_items.end())
        m_pParent->MoveChild(this, places);
}

// ---- list of one variable

CPMCalendarBase* CPMCalendarItemPMaker::GetRoot()
{
    return m_pParent ? m_pParent->GetRoot() : nullptr;
}

CPMCalendarBase* CPMCalendarItemPMaker::Clone(CPMCalendarBase* newParent) const
{
    auto* list = new CPMCalendarItemPMaker(m_pName);
    list->m_pParent = newParent;
    for (const CPMCalendarBase* child : m_children)
        if (CPMCalendarBase* clone = child->Clone(list))
            list->m_children.push_back(clone);
    return list;
}

void CPMCalendarItemPMaker::FillList(PMCalendarRowSink& list)
{
    for (CPMCalendarBase* child : m_children)
        child->FillList(list);
}

void CPMCalendarItemPMaker::RemoveChild(CPMCalendarBase* node)
{
    auto found = std::find(m_children.begin(), m_children.end(), node);
    if (found == m_children.end())
        return;
    m_children.erase(found);
    CPMCalendarBase* parent = m_pParent;
    if (!parent || m_children.size() > 1)
        return;
    if (m_children.size() == 1)
    {
        CPMCalendarBase* last = m_children.front();
        m_children.clear();
        parent->ReplaceChild(this, last);
    }
    else
    {
        parent->RemoveChild(this);
    }
    delete this;
}

void CPMCalendarItemPMaker::ReplaceChild(CPMCalendarBase* old, CPMCalendarBase* replacement)
{
    if (ReplaceIn(m_children, old, replacement))
        replacement->m_pParent = this;
}

void CPMCalendarItemPMaker::MoveChild(CPMCalendarBase* node, int places)
{
    if (SwapIn(m_children, node, places))
        return;
    if (m_pParent && std::find(m_children.begin(), m_children.end(), node) != m_children.end())
        m_pParent->MoveChild(this, places);
}

// ---- root

CPMCalendarBase* CPMCalendarItemSetArray::GetRoot()
{
    return this;
}

void CPMCalendarItemSetArray::RemoveChild(CPMCalendarBase* node)
{
    std::erase(m_nodes, node);
}

void CPMCalendarItemSetArray::ReplaceChild(CPMCalendarBase* old, CPMCalendarBase* replacement)
{
    if (ReplaceIn(m_nodes, old, replacement))
        replacement->m_pParent = this;
}

void CPMCalendarItemSetArray::MoveChild(CPMCalendarBase* node, int places)
{
    SwapIn(m_nodes, node, places);
}

void CPMCalendarItemSetArray::CopyFrom(const CPMCalendarItemSetArray& other)
{
    if (&other == this)
        return;
    for (CPMCalendarBase* node : m_nodes)
        delete node;
    m_nodes.clear();
    for (const CPMCalendarBase* node : other.m_nodes)
        if (CPMCalendarBase* clone = node->Clone(this))
            m_nodes.push_back(clone);
    // Trees that share a table share its entries; a tree with a table of its own gets entries
    // of its own, so that no node refers into a table that may go before it.
    if (&other.Names() != &Names())
    {
        std::unordered_map<CPMName*, CPMName*> moved;
        for (CPMCalendarBase* node : m_nodes)
            MoveToTable(node, Names(), moved);
    }
    DropUnusedNames();
}

void CPMCalendarItemSetArray::DropUnusedNames()
{
    CPMNameArray& names = Names();
    std::unordered_set<const CPMName*> used;
    for (const CPMCalendarItemSetArray* root : names.m_roots)
        for (const CPMCalendarBase* node : root->m_nodes)
            used.insert(node->m_pName);
    for (int i = names.GetSize() - 1; i >= 0; --i)
        if (used.count(names.GetAt(i)) == 0)
            names.RemoveAt(i);
}
