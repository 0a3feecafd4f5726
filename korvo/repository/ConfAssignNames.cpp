// The assignment dialog's named things: new and deleted groups and script modules with the
// two recycle bins that keep their database identity, and the renames of computers,
// applications, groups and script modules by editing a tree item's label.
#include "korvo/repository/ConfAssignDlg.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/DbsAppConfProp.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/TypeObject.h"

#include "platform/ui/MessageBox.h"

#include <functional>

namespace
{
// A record of a deleted or renamed object: its name and database id, without its content.
CTypeObject* MakeRecord(BOOL group, const CString& name, DWORD id)
{
    // The cast gives both branches one type, which the conditional operator needs. SetDataMissing
    // is what tells such a record from a whole object: NewGroup and NewMath look at it before they
    // offer to restore. The caller takes ownership, and the callers here put the record into a
    // bin.
    CTypeObject* record = group ? static_cast<CTypeObject*>(new CConfGroup) : new CConfMathObject;
    record->m_strName = name;
    record->m_nId = id;
    record->SetDataMissing(TRUE);
    return record;
}

// The index of the first element of the bin with exactly this name; -1 when none.
int FindInBin(const CObArray& bin, const CString& name)
{
    for (int i = 0; i < bin.GetSize(); ++i)
    {
        if (static_cast<const CTypeObject*>(bin.GetAt(i))->m_strName == name)
            return i;
    }
    return -1;
}

void RemoveFirst(CTypedPtrArray<CObArray, CTypeObject*>& list, const CTypeObject* object)
{
    for (int i = 0; i < list.GetSize(); ++i)
    {
        if (list[i] == object)
        {
            list.RemoveAt(i);
            return;
        }
    }
}
} // namespace

// Callers take the object out of its own map first and delete it afterwards, so the member lists
// and entries must let go of it here. One occurrence is dropped from each list.
void CConfAssignDlg::RemoveFirstReference(const CTypeObject* object)
{
    POSITION position = m_groups.GetStartPosition();
    while (position)
    {
        CString name;
        void* value = nullptr;
        m_groups.GetNextAssoc(position, name, value);
        RemoveFirst(static_cast<CConfGroup*>(value)->m_members, object);
    }
    for (int i = 0; i < m_entries.GetSize(); ++i)
        RemoveFirst(m_entries[i]->m_objects, object);
}

// ---- New groups and script modules ----

void CConfAssignDlg::NewGroup()
{
    // The name lives outside the loop, so a name that is already taken is still there when the
    // question is asked again.
    CString name;
    for (;;)
    {
        if (!AskName(name, kNewGroupCaptionId, kNewGroupPromptId))
            return;
        if (!FindGroup(name))
            break;
        Message(kGroupExistsId, nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
    DWORD id = 0;
    CConfGroup* group = nullptr;
    const int binned = m_project.IsFromDatabase() ? FindInBin(m_groupBin, name) : -1;
    if (binned >= 0)
    {
        auto* old = static_cast<CConfGroup*>(m_groupBin[binned]);
        m_groupBin.RemoveAt(binned);
        // The id is read before the old object may be deleted, because a new group takes it over
        // too. If the bin holds a whole group Pumps with id 42 and restoring is declined, the new
        // empty Pumps still gets id 42 and so stays the same object for the database.
        id = old->m_nId;
        // A record gives its identity silently; a whole group may come back as it was.
        if (!old->IsDataMissing() && Message(kRestoreGroupId, name, MB_YESNO | MB_ICONQUESTION) == IDYES)
            group = old;
        else
            delete old;
    }
    if (!group)
    {
        group = new CConfGroup;
        group->m_strName = name;
        group->m_nId = id;
    }
    m_groups.SetAt(name, group);
    if (m_view == kGroupsView)
    {
        HTREEITEM root = m_left.GetRootItem();
        // The left item carries the address of the group's member list and the right item the
        // group itself. Both items must therefore be gone before the group is deleted, which is
        // the order DeleteGroup keeps.
        InsertItem(m_left, name, kGroup, root, reinterpret_cast<DWORD_PTR>(&group->m_members));
        m_left.SortChildren(root);
        InsertItem(m_right, name, kGroup, TVI_ROOT, reinterpret_cast<DWORD_PTR>(group));
        SortObjectList();
    }
}

void CConfAssignDlg::NewMath()
{
    CString name;
    for (;;)
    {
        if (!AskName(name, kNewMathCaptionId, kNewMathPromptId))
            return;
        void* existing = nullptr;
        if (!m_maths.Lookup(name, existing))
            break;
        Message(kMathExistsId, nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
    DWORD id = 0;
    CConfMathObject* math = nullptr;
    // The same steps as in NewGroup: without a database the bin is not consulted, and a binned
    // module hands on its id whether or not it is restored. It leaves the bin before the question,
    // so it ends up either in m_maths or deleted.
    const int binned = m_project.IsFromDatabase() ? FindInBin(m_mathBin, name) : -1;
    if (binned >= 0)
    {
        auto* old = static_cast<CConfMathObject*>(m_mathBin[binned]);
        m_mathBin.RemoveAt(binned);
        id = old->m_nId;
        if (!old->IsDataMissing() && Message(kRestoreMathId, name, MB_YESNO | MB_ICONQUESTION) == IDYES)
            math = old;
        else
            delete old;
    }
    if (!math)
    {
        math = new CConfMathObject;
        math->m_strName = name;
        math->m_nId = id;
    }
    m_maths.SetAt(name, math);
    if (m_view == kMathsView)
    {
        HTREEITEM root = m_left.GetRootItem();
        InsertItem(m_left, name, kMath, root, 0);
        m_left.SortChildren(root);
    }
}

// ---- Deleted groups and script modules ----

void CConfAssignDlg::DeleteGroup()
{
    CConfGroup* group = FindGroup(m_leftText);
    if (!group)
        return Refuse();
    const HTREEITEM selected = m_leftItem;
    m_groups.RemoveKey(m_leftText);
    // Must come before the delete further down, as members and entries hold plain pointers to the
    // group. The group is already out of m_groups, so its own member list is not searched.
    RemoveFirstReference(group);

    // The group's first member item under each group, with the positions of those after it.
    HTREEITEM root = m_left.GetRootItem();
    for (HTREEITEM top = m_left.GetChildItem(root); top; top = m_left.GetNextSiblingItem(top))
    {
        if (top == selected)
            continue;
        HTREEITEM member = FindChild(m_left, top, group->m_strName, kGroup);
        if (!member)
            continue;
        // The data of an item below a group is its position in the member list, not an address.
        // With members 0 to 3 and number 1 removed, 2 and 3 become 1 and 2. The comparison uses
        // the stored positions, so the order shown in the tree does not matter.
        const auto position = static_cast<int>(m_left.GetItemData(member));
        for (HTREEITEM sibling = m_left.GetChildItem(top); sibling;
             sibling = m_left.GetNextSiblingItem(sibling))
        {
            const auto at = static_cast<int>(m_left.GetItemData(sibling));
            if (sibling != member && at > position)
                m_left.SetItemData(sibling, static_cast<DWORD_PTR>(at - 1));
        }
        m_left.DeleteItem(member);
    }
    if (HTREEITEM item = FindChild(m_right, TVI_ROOT, group->m_strName, kGroup))
    {
        // Forgotten before the item goes, so that the handle of a deleted item is not kept.
        if (item == m_rightItem)
            m_rightItem = nullptr;
        m_right.DeleteItem(item);
    }
    // Cleared before the deletion, since a tree control may select another item while it deletes
    // the selected one. If that has set m_leftItem the new selection stands; if it is still null
    // at the end, OnLeftSelect is called by hand.
    m_leftItem = nullptr;
    m_left.DeleteItem(selected);
    // A record is kept just for a group that has a database id, so that a later group of the same
    // name can take the id over. Its members are not kept.
    if (m_project.IsFromDatabase() && group->m_nId != 0)
        m_groupBin.Add(MakeRecord(TRUE, group->m_strName, group->m_nId));
    // Not earlier: the name is read from the group until here, and the deleted tree items pointed
    // into it.
    delete group;
    if (!m_right.GetChildItem(TVI_ROOT))
        ClearRightSelection();
    else if (!m_rightItem)
        OnRightSelect(m_right.GetSelectedItem());
    if (!m_leftItem)
        OnLeftSelect(m_left.GetSelectedItem());
}

void CConfAssignDlg::DeleteMath()
{
    void* value = nullptr;
    if (!m_maths.Lookup(m_leftText, value))
        return Refuse();
    auto* math = static_cast<CConfMathObject*>(value);
    m_maths.RemoveKey(m_leftText);
    RemoveFirstReference(math);
    const HTREEITEM selected = m_leftItem;
    m_leftItem = nullptr;
    m_left.DeleteItem(selected);
    // Without a database or an id the module is freed at once. Otherwise something with its name
    // and id goes into the bin whatever the answer, so NewMath and RenameNamed can find the id
    // again by name.
    if (!m_project.IsFromDatabase() || math->m_nId == 0)
        delete math;
    else if (Message(kKeepMathInBinId, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES)
    {
        m_mathBin.Add(MakeRecord(FALSE, math->m_strName, math->m_nId));
        delete math;
    }
    else
        m_mathBin.Add(math);
    if (!m_leftItem)
        OnLeftSelect(m_left.GetSelectedItem());
}

// ---- Label edits ----

BOOL CConfAssignDlg::CanEditLabel(BOOL rightTree, HTREEITEM item)
{
    if (!item)
        return FALSE;
    if (rightTree)
    {
        // The range test relies on the free computer, computer and application kinds having
        // neighbouring values in that order. Groups and script modules cannot be edited on the
        // right, which matches EndLabelEdit ignoring them there.
        const BYTE kind = KindOf(m_right, item);
        return m_view == kComputersView && kind >= kFreeComputer && kind <= kApplication &&
               m_rightApplications;
    }
    switch (KindOf(m_left, item))
    {
    case kComputer:
    case kApplication:
        return m_view == kComputersView && m_rightApplications;
    case kGroup:
        return m_view == kGroupsView && m_rightGroups;
    case kMath:
        return m_view == kMathsView && m_rightMaths;
    default:
        return FALSE;
    }
}

void CConfAssignDlg::EndLabelEdit(BOOL rightTree, HTREEITEM item, const char* text)
{
    // A Win32 tree control reports a cancelled edit with a null text, so that case ends here
    // together with an emptied label.
    if (!item || !text || !*text)
        return Refuse();
    const CString name = text;
    CTreeCtrl& tree = rightTree ? m_right : m_left;
    switch (KindOf(tree, item))
    {
    case kFreeComputer:
    case kComputer:
        return RenameComputer(rightTree, item, name);
    case kApplication:
        return RenameApplication(rightTree, item, name);
    case kGroup:
    case kMath:
        // RenameNamed changes the object and the labels in both trees; AfterRename runs just when
        // it succeeded, so a refused name does not become the selected text.
        if (!rightTree && RenameNamed(item, name, KindOf(tree, item) == kGroup))
            AfterRename(FALSE, item, name);
        return;
    default:
        return;
    }
}

void CConfAssignDlg::RenameComputer(BOOL rightTree, HTREEITEM item, CString name)
{
    CTreeCtrl& tree = rightTree ? m_right : m_left;
    const CString old = tree.GetItemText(item);
    // Tested before the name is made upper case. The blank is forbidden here in addition to the
    // folder rule, so "PC 7" is refused for a computer although an application may be called that.
    if (name.FindOneOf(" \\") >= 0 || !IsFolderNameSafe(name))
    {
        Message(kBadComputerNameId, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    name.MakeUpper();
    // A name already known changes nothing, the stations included.
    void* known = nullptr;
    // Compared in upper case: typing pc7 for PC7 counts as no change.
    if (name == old || m_computers.Lookup(name, known))
        return;
    // This step can refuse, so it comes before the entries, the map and the trees are touched; a
    // refusal leaves them all under the old name.
    if (!UpdateStationComputer(old, name))
        return;
    for (int i = 0; i < m_entries.GetSize(); ++i)
    {
        if (m_entries[i]->m_strComputer == old)
            m_entries[i]->m_strComputer = name;
    }
    m_computers.RemoveKey(old);
    // The map is used as a set of names, and the value is always null here. GenerateAll reads just
    // the keys.
    m_computers.SetAt(name, nullptr);
    if (m_view == kComputersView)
    {
        HTREEITEM root = m_left.GetRootItem();
        if (HTREEITEM computer = FindChild(m_left, root, old, kComputer))
            m_left.SetItemText(computer, name);
        m_left.SortChildren(root);
    }
    // The right computer list shows the new name too.
    if (!rightTree)
    {
        // The search goes by text alone, so the kind is checked before the label changes: another
        // sort of item could carry the same text.
        if (HTREEITEM listed = FindChild(m_right, TVI_ROOT, old))
        {
            const BYTE kind = KindOf(m_right, listed);
            if (kind == kFreeComputer || kind == kComputer)
                m_right.SetItemText(listed, name);
        }
    }
    AfterRename(rightTree, item, name);
}

void CConfAssignDlg::RenameApplication(BOOL rightTree, HTREEITEM item, const CString& name)
{
    CTreeCtrl& tree = rightTree ? m_right : m_left;
    const CString old = tree.GetItemText(item);
    if (!IsFolderNameSafe(name))
    {
        Message(kBadComputerNameId, nullptr, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Comes before any change. A name that already has a record ends the rename without a message,
    // and so does the unchanged name of an application that has one.
    if (FindApplication(name))
        return;
    // The application is renamed on every computer at once, not just under the item that was
    // edited, because the entries refer to it by name. The loops over the tree below follow the
    // same rule.
    for (int i = 0; i < m_entries.GetSize(); ++i)
    {
        if (m_entries[i]->m_strApplication == old)
            m_entries[i]->m_strApplication = name;
    }
    if (CDbsAppConfProp* application = FindApplication(old))
        application->m_strName = name;
    if (m_view == kComputersView)
    {
        HTREEITEM root = m_left.GetRootItem();
        for (HTREEITEM computer = m_left.GetChildItem(root); computer;
             computer = m_left.GetNextSiblingItem(computer))
        {
            if (HTREEITEM child = FindChild(m_left, computer, old))
            {
                m_left.SetItemText(child, name);
                m_left.SortChildren(computer);
            }
        }
    }
    // The right application list shows the record's name too.
    if (!rightTree)
    {
        if (HTREEITEM listed = FindChild(m_right, TVI_ROOT, old, kApplication))
            m_right.SetItemText(listed, name);
    }
    AfterRename(rightTree, item, name);
}

BOOL CConfAssignDlg::RenameNamed(HTREEITEM item, const CString& name, BOOL group)
{
    CMapStringToPtr& map = group ? m_groups : m_maths;
    CObArray& bin = group ? m_groupBin : m_mathBin;
    const CString old = m_left.GetItemText(item);
    void* value = nullptr;
    // This also catches a label left as it was, since the old name is still in the map.
    if (map.Lookup(name, value))
    {
        Refuse();
        return FALSE;
    }
    if (!map.Lookup(old, value))
        return FALSE;
    auto* object = static_cast<CTypeObject*>(value);
    if (m_project.IsFromDatabase())
    {
        const int binned = FindInBin(bin, name);
        if (binned >= 0)
        {
            // The binned object is taken out before the question and put back at the same index if
            // the answer is not yes; the label then opens again for another name.
            auto* old_ = static_cast<CTypeObject*>(bin[binned]);
            bin.RemoveAt(binned);
            if (Message(group ? kRenameGroupToBinnedId : kRenameMathToBinnedId, name,
                        MB_YESNO | MB_ICONQUESTION) != IDYES)
            {
                bin.InsertAt(binned, old_);
                m_left.EditLabel(item);
                return FALSE;
            }
            // Renaming A with id 5 to a binned B with id 9 leaves a record of A with id 5 in the
            // bin and gives the object id 9. The binned object is deleted, along with any content
            // it still had.
            if (object->m_nId != 0)
                bin.Add(MakeRecord(group, old, object->m_nId));
            object->m_nId = old_->m_nId;
            delete old_;
        }
        else if (object->m_nId != 0)
        {
            // No identity waits under the new name, so the old one stays in the bin under the old
            // name and the object starts at 0. Renaming it back later finds that record and
            // returns the id.
            bin.Add(MakeRecord(group, old, object->m_nId));
            object->m_nId = 0;
        }
    }
    // The key and the object's name must change together. The object itself stays where it is, so
    // the pointers in groups and entries remain right without a search.
    map.RemoveKey(old);
    object->m_strName = name;
    map.SetAt(name, object);

    const BYTE kind = group ? kGroup : kMath;
    // Labels are copies of the name, so every level of the left tree is searched. The kind is
    // compared as well because a group and a script module may share a name. A std::function is
    // used so that the lambda can call itself.
    std::function<void(HTREEITEM)> rename = [&](HTREEITEM parent) {
        for (HTREEITEM child = m_left.GetChildItem(parent); child; child = m_left.GetNextSiblingItem(child))
        {
            if (KindOf(m_left, child) == kind && m_left.GetItemText(child) == old)
                m_left.SetItemText(child, name);
            rename(child);
        }
    };
    rename(TVI_ROOT);
    if (HTREEITEM listed = FindChild(m_right, TVI_ROOT, old, kind))
        m_right.SetItemText(listed, name);
    SortObjectList();
    return TRUE;
}

// Finishes a rename in the tree where it was edited. The remembered text must follow the label,
// since DeleteGroup, DeleteMath and OnGenerate work from m_leftText. On the left this sorts the
// items right below the root; applications below a computer were sorted by RenameApplication.
void CConfAssignDlg::AfterRename(BOOL rightTree, HTREEITEM item, const CString& name)
{
    if (rightTree)
    {
        m_right.SetItemText(item, name);
        m_rightText = name;
        m_rightItem = item;
        m_right.SortChildren(TVI_ROOT);
    }
    else
    {
        m_left.SetItemText(item, name);
        m_leftText = name;
        m_leftItem = item;
        m_left.SortChildren(m_left.GetRootItem());
    }
    m_left.Invalidate();
    m_right.Invalidate();
}
