// The assignment dialog's operations on its working copy, by the kind of the item they act on:
// new computers and applications, assigning computers, applications and objects from the
// right tree, removing and moving members, deleting computers and applications, and the check
// that keeps the stations' computer names in line.
#include "korvo/repository/ConfAssignDlg.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/DbsAppConfProp.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "korvo/repository/ConfDatabase.h"

#include "platform/ui/MessageBox.h"

namespace
{
// The first position of the object in the list; -1 when it is not there.
int IndexOf(const CTypedPtrArray<CObArray, CTypeObject*>& list, const CTypeObject* object)
{
    for (int i = 0; i < list.GetSize(); ++i)
    {
        if (list[i] == object)
            return i;
    }
    return -1;
}
} // namespace

// Members are edited under the right of the view they are shown in: the applications' right for
// computers, the groups' right for groups. Other views give FALSE, so OnDelete, OnRightInsert and
// MoveMember refuse member edits there.
BOOL CConfAssignDlg::MemberRight() const
{
    switch (m_view)
    {
    case kComputersView:
        return m_rightApplications;
    case kGroupsView:
        return m_rightGroups;
    default:
        return FALSE;
    }
}

// Finds the pointer list whose elements the children of a tree item stand for. Items that hold no
// members, and a null item, give null, which AddObject, RemoveMember and MoveMember turn into a
// refusal.
CTypedPtrArray<CObArray, CTypeObject*>* CConfAssignDlg::ListOfParent(HTREEITEM parent)
{
    if (!parent)
        return nullptr;
    // The item data is the address of the entry's m_objects, put there by NewApplication and
    // AssignApplication. Entries are separate heap objects, so the address holds while m_entries
    // grows, but it dies with the entry: whoever deletes an entry must remove its tree item too.
    if (KindOf(m_left, parent) == kApplication)
        return reinterpret_cast<CTypedPtrArray<CObArray, CTypeObject*>*>(m_left.GetItemData(parent));
    if (KindOf(m_left, parent) != kGroup)
        return nullptr;
    CConfGroup* group = FindGroup(m_left.GetItemText(parent));
    return group ? &group->m_members : nullptr;
}

// Searches depth first through nested groups and compares pointers, so another object of the same
// name does not count. Nesting that is too deep counts as containment, which makes AddObject
// refuse. The group itself is not compared with the object, so the caller has to test that case.
BOOL CConfAssignDlg::GroupContains(const CConfGroup& group, const CTypeObject* object, int depth)
{
    // Groups never contain themselves; the depth only guards against a damaged registry.
    if (depth > 1000)
        return TRUE;
    for (int i = 0; i < group.m_members.GetSize(); ++i)
    {
        const CTypeObject* member = group.m_members[i];
        if (member == object)
            return TRUE;
        if (member->m_nType == CTypeObject::kGroup &&
            GroupContains(*static_cast<const CConfGroup*>(member), object, depth + 1))
            return TRUE;
    }
    return FALSE;
}

// ---- The buttons ----

void CConfAssignDlg::OnNew()
{
    // The selected left item decides what is made and under which right. A missing right leaves
    // the switch and ends in Refuse, just as an unsuitable selection does.
    switch (m_leftKind)
    {
    case kProject:
        if (m_rightApplications)
            return NewComputer();
        break;
    case kComputer:
        if (m_rightApplications)
            return NewApplication();
        break;
    case kGroupsRoot:
        if (m_rightGroups)
            return NewGroup();
        break;
    case kMathsRoot:
        if (m_rightMaths)
            return NewMath();
        break;
    default:
        break;
    }
    Refuse();
}

void CConfAssignDlg::OnDelete()
{
    if (!m_leftItem)
        return Refuse();
    const HTREEITEM parent = m_left.GetParentItem(m_leftItem);
    switch (m_leftKind)
    {
    case kComputer:
        if (!m_rightApplications)
            break;
        // This ends the computer's assignments but leaves its name in m_computers and in the
        // stations; DeleteComputer is the operation that removes those as well.
        DeleteComputerEntries(m_leftText);
        m_left.DeleteItem(m_leftItem);
        FillComputerList();
        return;
    case kApplication: {
        if (!m_rightApplications)
            break;
        const CString computer = m_left.GetItemText(parent);
        // NewApplication and AssignApplication refuse a second entry for the same computer and
        // application, so the first match is the one to delete. The application's record in
        // m_applications stays, since other computers may use it.
        for (int i = 0; i < m_entries.GetSize(); ++i)
        {
            if (m_entries[i]->m_strComputer == computer && m_entries[i]->m_strApplication == m_leftText)
            {
                delete m_entries[i];
                m_entries.RemoveAt(i);
                break;
            }
        }
        m_left.DeleteItem(m_leftItem);
        return;
    }
    case kGroup:
        // Directly under the groups root the item is the group itself. Anywhere else it is a
        // reference held by an application or another group, and falls through to be removed as a
        // member while the group lives on.
        if (KindOf(m_left, parent) == kGroupsRoot)
        {
            if (!m_rightGroups)
                break;
            return DeleteGroup();
        }
        [[fallthrough]];
    case kScreen:
    case kEvent:
    case kTag:
    case kMath:
        // In the maths view the item is the definition itself; in another view it is a member and
        // takes the path below.
        if (m_leftKind == kMath && m_view == kMathsView)
        {
            if (!m_rightMaths)
                break;
            return DeleteMath();
        }
        if (!MemberRight())
            break;
        return RemoveMember();
    default:
        break;
    }
    Refuse();
}

void CConfAssignDlg::OnRename()
{
    if (!m_leftItem)
        return Refuse();
    m_left.SetFocus();
    m_left.EditLabel(m_leftItem);
}

void CConfAssignDlg::OnRightInsert()
{
    // Both selections must fit each other: a free computer goes under the project, an application
    // under a computer. For objects just the right is tested here, and AddObject finds the target
    // or refuses. A computer already assigned has no case, so it cannot be assigned twice.
    switch (m_rightKind)
    {
    case kFreeComputer:
        if (m_rightApplications && m_leftKind == kProject)
            return AssignComputer();
        break;
    case kApplication:
        if (m_rightApplications && m_leftKind == kComputer)
            return AssignApplication();
        break;
    case kGroup:
    case kScreen:
    case kMath:
    case kEvent:
    case kTag:
        if (MemberRight())
            return AddObject();
        break;
    default:
        break;
    }
    Refuse();
}

void CConfAssignDlg::OnRightDelete()
{
    // Deleting on the right removes the computer or application itself together with its
    // assignments, whereas OnDelete on the left ends an assignment.
    switch (m_rightKind)
    {
    case kFreeComputer:
    case kComputer:
        if (m_rightApplications)
            return DeleteComputer(m_rightText);
        break;
    case kApplication:
        if (m_rightApplications)
            return DeleteApplication(m_rightText);
        break;
    default:
        break;
    }
    Refuse();
}

// ---- New computers and applications ----

void CConfAssignDlg::NewComputer()
{
    CString name;
    // Nothing is changed before the loop is left by its last break, so giving up in AskName leaves
    // the working copy as it was.
    for (;;)
    {
        if (!AskName(name, kNewComputerCaptionId, kNewComputerPromptId))
            return;
        if (name.FindOneOf(" \\") >= 0 || !IsFolderNameSafe(name))
        {
            Message(kBadComputerNameId, nullptr, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        // Upper-cased before the lookup, so that ws1 and WS1 become the same key. The entry, the
        // map and the tree then share this one form.
        name.MakeUpper();
        void* known = nullptr;
        if (m_computers.Lookup(name, known))
        {
            Message(kComputerExistsId, nullptr, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        break;
    }
    // An entry with a computer and no application holds the computer itself, before anything is
    // assigned to it.
    auto* entry = new CDbsConfObject;
    entry->m_strComputer = name;
    m_entries.Add(entry);
    m_computers.SetAt(name, nullptr);
    HTREEITEM root = m_left.GetRootItem();
    InsertItem(m_left, name, kComputer, root, 0);
    m_left.SortChildren(root);
    FillComputerList();
}

void CConfAssignDlg::NewApplication()
{
    // Copied before the prompt and the tree changes, so that the entry and the tree item go to the
    // computer that was selected at the start.
    const CString computer = m_leftText;
    const HTREEITEM computerItem = m_leftItem;
    CString name;
    for (;;)
    {
        if (!AskName(name, kNewApplicationCaptionId, kNewApplicationPromptId))
            return;
        if (!IsFolderNameSafe(name))
        {
            Message(kBadComputerNameId, nullptr, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        BOOL exists = FALSE;
        // The name has to be new on this computer only; the same application may exist on others.
        for (int i = 0; i < m_entries.GetSize() && !exists; ++i)
            exists = m_entries[i]->m_strComputer == computer && m_entries[i]->m_strApplication == name;
        if (exists)
        {
            Message(kApplicationExistsId, nullptr, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        break;
    }
    auto* entry = new CDbsConfObject;
    entry->m_strComputer = computer;
    entry->m_strApplication = name;
    m_entries.Add(entry);
    // An application has one record however many computers run it. Adding Line to WS1 and then to
    // WS2 makes two entries but one record, so the right tree gets an item the first time only.
    if (!FindApplication(name))
    {
        auto* application = new CDbsAppConfProp;
        application->m_strName = name;
        m_applications.Add(application);
        HTREEITEM item =
            InsertItem(m_right, name, kApplication, TVI_ROOT, reinterpret_cast<DWORD_PTR>(application));
        m_right.SelectItem(item);
        // When selecting the item has not already updated m_rightItem, the handler is called
        // directly, so that the cached right selection refers to the new application.
        if (m_rightItem != item)
            OnRightSelect(item);
        m_right.SortChildren(TVI_ROOT);
    }
    // The item carries the address of the new entry's object list, which ListOfParent hands out
    // later.
    InsertItem(m_left, name, kApplication, computerItem, reinterpret_cast<DWORD_PTR>(&entry->m_objects));
    m_left.SortChildren(computerItem);
}

// ---- Assigning from the right tree ----

void CConfAssignDlg::AssignComputer()
{
    auto* entry = new CDbsConfObject;
    entry->m_strComputer = m_rightText;
    m_entries.Add(entry);
    m_computers.SetAt(m_rightText, nullptr);
    m_right.SetItemImage(m_rightItem, kComputer, kComputer);
    // The cached kind has to follow the image: OnRightInsert accepts kFreeComputer but not
    // kComputer, so a second insert of the same selection is refused.
    m_rightKind = kComputer;
    InsertItem(m_left, m_rightText, kComputer, m_leftItem, 0);
    m_left.SortChildren(m_leftItem);
}

void CConfAssignDlg::AssignApplication()
{
    // One entry per computer and application is the rule that lets OnDelete stop at its first
    // match.
    for (int i = 0; i < m_entries.GetSize(); ++i)
    {
        if (m_entries[i]->m_strComputer == m_leftText && m_entries[i]->m_strApplication == m_rightText)
            return Refuse();
    }
    auto* entry = new CDbsConfObject;
    entry->m_strComputer = m_leftText;
    entry->m_strApplication = m_rightText;
    m_entries.Add(entry);
    InsertItem(m_left, m_rightText, kApplication, m_leftItem, reinterpret_cast<DWORD_PTR>(&entry->m_objects));
    m_left.SortChildren(m_leftItem);
}

void CConfAssignDlg::AddObject()
{
    // The target: an application or a top-level group, or the one the selected member is in.
    HTREEITEM target = nullptr;
    // In the computers view the target is the selected application, or the parent of a selected
    // member. Other selections leave it null, and ListOfParent then returns null.
    if (m_view == kComputersView)
    {
        if (m_leftKind == kApplication)
            target = m_leftItem;
        else if (m_leftKind >= kGroup && m_leftKind <= kTag)
            target = m_left.GetParentItem(m_leftItem);
    }
    else if (m_view == kGroupsView && m_leftKind >= kGroup && m_leftKind <= kTag)
    {
        HTREEITEM parent = m_left.GetParentItem(m_leftItem);
        // A top-level group is the target itself, while a member stands for the group it is in.
        // With group A holding tag T, selecting either A or T adds to A.
        target = KindOf(m_left, parent) == kGroupsRoot ? m_leftItem : parent;
    }
    CTypedPtrArray<CObArray, CTypeObject*>* list = ListOfParent(target);
    auto* object = reinterpret_cast<CTypeObject*>(m_right.GetItemData(m_rightItem));
    if (!list || !object)
        return Refuse();
    // Keeps groups free of cycles. If A contains B and A is to be added to B, GroupContains finds
    // B inside A and the insert is refused. An application's list needs no such test, because an
    // application cannot be a member of a group.
    if (m_view == kGroupsView && object->m_nType == CTypeObject::kGroup)
    {
        CConfGroup* group = FindGroup(m_left.GetItemText(target));
        if (object == group || (group && GroupContains(*static_cast<CConfGroup*>(object), group)))
            return Refuse();
    }
    // A list holds an object once at most; adding it again is refused.
    if (IndexOf(*list, object) >= 0)
        return Refuse();
    // Add returns the new index, which becomes the item data. RemoveMember and MoveMember find the
    // element through this number, so it must stay equal to the element's position in the list.
    const int position = list->Add(object);
    InsertItem(m_left, object->m_strName, m_rightKind, target, static_cast<DWORD_PTR>(position));
}

// ---- Members ----

void CConfAssignDlg::RemoveMember()
{
    const HTREEITEM parent = m_left.GetParentItem(m_leftItem);
    CTypedPtrArray<CObArray, CTypeObject*>* list = ListOfParent(parent);
    const auto position = static_cast<int>(m_left.GetItemData(m_leftItem));
    // Checked before anything changes, so a position that does not fit the list leaves both list
    // and tree untouched.
    if (!list || position < 0 || position >= list->GetSize())
        return Refuse();
    // Takes the pointer out of the list; the object itself lives on and may be a member elsewhere.
    list->RemoveAt(position);
    // Closes the gap in the stored positions. After removing position 1 from 0, 1, 2, 3, the items
    // with 2 and 3 become 1 and 2. This runs before DeleteItem, because deleting the selected item
    // can change m_leftItem.
    for (HTREEITEM sibling = m_left.GetChildItem(parent); sibling;
         sibling = m_left.GetNextSiblingItem(sibling))
    {
        const auto at = static_cast<int>(m_left.GetItemData(sibling));
        if (sibling != m_leftItem && at > position)
            m_left.SetItemData(sibling, static_cast<DWORD_PTR>(at - 1));
    }
    m_left.DeleteItem(m_leftItem);
}

void CConfAssignDlg::MoveMember(BOOL up)
{
    // The range test takes in the kinds that the enum places from kGroup to kTag, so the order of
    // its values matters here and in AddObject.
    if (!m_leftItem || m_leftKind < kGroup || m_leftKind > kTag || !MemberRight())
        return Refuse();
    const HTREEITEM item = m_leftItem;
    const HTREEITEM parent = m_left.GetParentItem(item);
    // Top-level groups belong to no member list, so there is no order to change and the move is
    // refused.
    CTypedPtrArray<CObArray, CTypeObject*>* list =
        KindOf(m_left, parent) == kGroupsRoot ? nullptr : ListOfParent(parent);
    const HTREEITEM sibling = up ? m_left.GetPrevSiblingItem(item) : m_left.GetNextSiblingItem(item);
    if (!list)
        return Refuse();
    // The first member cannot go up nor the last one down; that is no error, so nothing is
    // reported.
    if (!sibling)
        return;
    const auto from = static_cast<int>(m_left.GetItemData(item));
    const auto to = static_cast<int>(m_left.GetItemData(sibling));
    if (from < 0 || to < 0 || from >= list->GetSize() || to >= list->GetSize())
        return Refuse();
    // Moving position 2 up gives from 2 and to 1: the item takes 1, its neighbour 2, and the tree
    // is sorted by these numbers. RemoveAt(2) and InsertAt(1) below then bring the list into the
    // same order. This works because neighbours in the tree hold adjacent positions, which
    // AddObject and RemoveMember maintain.
    m_left.SetItemData(item, static_cast<DWORD_PTR>(to));
    m_left.SetItemData(sibling, static_cast<DWORD_PTR>(from));
    SortByPosition(parent);
    m_left.SelectItem(item);
    CTypeObject* moved = list->GetAt(from);
    list->RemoveAt(from);
    list->InsertAt(to, moved);
}

// ---- Deleting computers and applications ----

void CConfAssignDlg::DeleteComputerEntries(const CString& computer)
{
    // Runs backwards, because RemoveAt shifts the later entries down and a forward loop would skip
    // the one after each match.
    for (int i = m_entries.GetSize() - 1; i >= 0; --i)
    {
        if (m_entries[i]->m_strComputer == computer)
        {
            delete m_entries[i];
            m_entries.RemoveAt(i);
        }
    }
}

void CConfAssignDlg::DeleteComputer(const CString& computer)
{
    const CString name = computer; // the right item's text goes with the item
    // The stations come first because this is the step that can refuse; on FALSE the entries, the
    // map and both trees are still untouched.
    if (!UpdateStationComputer(name, ""))
        return;
    DeleteComputerEntries(name);
    m_computers.RemoveKey(name);
    if (m_view == kComputersView)
    {
        // A computer that was free has no item on the left, so finding none is normal.
        if (HTREEITEM item = FindChild(m_left, m_left.GetRootItem(), name, kComputer))
            m_left.DeleteItem(item);
    }
    if (m_rightItem)
        m_right.DeleteItem(m_rightItem);
    // The deletion may have moved the selection, so the cached right item, kind and text are read
    // again from the tree, or cleared when it is empty.
    if (!m_right.GetChildItem(TVI_ROOT))
        ClearRightSelection();
    else if (HTREEITEM selected = m_right.GetSelectedItem())
        OnRightSelect(selected);
}

void CConfAssignDlg::DeleteApplication(const CString& application)
{
    const CString name = application;
    // Removes the application from each computer that has it, backwards for the same reason as in
    // DeleteComputerEntries.
    for (int i = m_entries.GetSize() - 1; i >= 0; --i)
    {
        if (m_entries[i]->m_strApplication == name)
        {
            delete m_entries[i];
            m_entries.RemoveAt(i);
        }
    }
    for (int i = 0; i < m_applications.GetSize(); ++i)
    {
        if (m_applications[i]->m_strName == name)
        {
            delete m_applications[i];
            m_applications.RemoveAt(i);
            break;
        }
    }
    if (m_view == kComputersView)
    {
        HTREEITEM root = m_left.GetRootItem();
        // The left items of this application still hold addresses inside the entries just deleted,
        // so they have to go under each computer. In another view the left tree shows no
        // computers.
        for (HTREEITEM computer = m_left.GetChildItem(root); computer;
             computer = m_left.GetNextSiblingItem(computer))
        {
            if (HTREEITEM item = FindChild(m_left, computer, name))
                m_left.DeleteItem(item);
        }
    }
    if (m_rightItem)
    {
        // The item's record is gone: the comment must not reach it any more.
        const HTREEITEM item = m_rightItem;
        m_rightItem = nullptr;
        m_rightKind = kNoKind;
        m_right.DeleteItem(item);
    }
    if (!m_right.GetChildItem(TVI_ROOT))
        ClearRightSelection();
    else if (HTREEITEM selected = m_right.GetSelectedItem())
        OnRightSelect(selected);
}

// ---- The stations' computers ----

BOOL CConfAssignDlg::UpdateStationComputer(const CString& oldName, const CString& newName)
{
    CObArray& stations = m_project.Stations();
    CConfDatabase* gateway = m_project.Gateway();
    // A project outside the database may be changed freely. One from the database needs a gateway
    // with the tags right, because the names are part of the stations' data.
    const BOOL allowed =
        !m_project.IsFromDatabase() || (gateway && (gateway->rights & CConfDatabase::kRightTags) != 0);
    // Computer names compare without regard to case, as the network does.
    auto matches = [&](const CString& name) { return !name.IsEmpty() && name.CompareNoCase(oldName) == 0; };
    // Notes whether a station names the computer, even where nothing may be changed. The right is
    // the same for the whole run, so either each match is replaced or none is.
    BOOL refers = FALSE;
    for (int s = 0; s < stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(stations[s]);
        for (int i = 0; i < station->CompHome.GetSize(); ++i)
        {
            if (matches(station->CompHome[i]))
            {
                refers = TRUE;
                if (allowed)
                    station->CompHome[i] = newName;
            }
        }
        if (matches(station->CompBridge))
        {
            refers = TRUE;
            if (allowed)
                station->CompBridge = newName;
        }
        SysDescription* description = station->GetDescription();
        // A station may have no description, in which case the loop does not run at all.
        for (int v = 0; description && v < description->GetVariantCount(); ++v)
        {
            if (matches(description->GetVariantText(SysDescription::kVariantComputer, v)))
            {
                refers = TRUE;
                if (allowed)
                    description->SetVariantText(SysDescription::kVariantComputer, v, newName);
            }
        }
    }
    // Lacking the right matters only if a station uses the name. With no reference the result is
    // TRUE, and the caller may go on deleting the computer.
    if (!allowed && refers)
    {
        Message(kStationsUseComputerId, oldName, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}
