// The assignment dialog's working copy: the opening that copies the project's registry, the
// three views of the left tree and the three lists of the right one, the selections with the
// buttons they allow, the comment of an application, and Save, which hands the copy over.
#include "korvo/repository/ConfAssignDlg.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/DbsAppConfProp.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/TypeObject.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/tools/Progres2Dlg.h"
#include "korvo/tools/ProgresDlg.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// Lets the user assign type objects to applications, computers and groups on a working copy of the
// project's registry. CopyRegistry clones the objects into one map per type and points the member
// lists at the clones. The left tree shows one of three views, and its selection decides what the
// right tree lists and which buttons are enabled. Tree items carry pointers or positions into the
// working copy, so they are good only as long as the objects behind them live. OnSave moves the
// copy into the project and empties the dialog's containers; whatever is still in them is deleted
// by the destructor.
template <class Action> void ForEachInMap(const CMapStringToPtr& map, Action action)
{
    POSITION position = map.GetStartPosition();
    while (position)
    {
        CString key;
        void* value = nullptr;
        // GetNextAssoc has already moved the position on when the action runs. The action must not
        // add or remove keys of this map; DeleteWorkingCopy, for instance, deletes the objects
        // during the walk and empties the map afterwards.
        map.GetNextAssoc(position, key, value);
        action(key, value);
    }
}

// A hash table of about twice the count, so that lookups stay short in large projects.
void SizeFor(CMapStringToPtr& map, INT_PTR count)
{
    // The table size can be set only while the map is empty, so a filled map keeps its table. A
    // count of 100 gives 217 slots, a count of 0 gives 17.
    if (map.GetCount() == 0)
        map.InitHashTable(static_cast<UINT>(count * 2 + 17) | 1U);
}
// The same for the project's registries, which OnSave fills from the copies.
void SizeFor(CMapStringToOb& map, INT_PTR count)
{
    if (map.GetCount() == 0)
        map.InitHashTable(static_cast<UINT>(count * 2 + 17) | 1U);
}

// The types that CopyRegistry copies and OnSave hands back. A type added here also needs a case in
// MapOf, because both loops use the returned map without a null test, and a place in the map lists
// of DeleteWorkingCopy and FillObjectList.
constexpr BYTE kTypes[] = {CTypeObject::kGroup, CTypeObject::kTag, CTypeObject::kEvent, CTypeObject::kMath,
                           CTypeObject::kScreen};

// The right object list's order: type letter, then name, byte by byte.
int CALLBACK CompareObjects(LPARAM a, LPARAM b, LPARAM)
{
    // The parameters are the item data of the object list. Items of the computer list carry 0 and
    // those of the application list another type, so this order must not be applied to them.
    const auto* x = reinterpret_cast<const CTypeObject*>(a);
    const auto* y = reinterpret_cast<const CTypeObject*>(b);
    if (x->m_nType != y->m_nType)
        return x->m_nType < y->m_nType ? -1 : 1;
    // The comparison is case-sensitive: "Z" comes before "a".
    return std::strcmp(x->m_strName.GetString(), y->m_strName.GetString());
}

// The parameters are the list positions that AddMemberItems stored as item data. The result is
// built by comparing, since a difference of two LPARAMs need not fit into an int.
int CALLBACK CompareByPosition(LPARAM a, LPARAM b, LPARAM)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

// Both trees report TVN_SELCHANGING, which arrives before the selection moves. The handlers
// therefore take the new item from the notification, not from the tree.
BEGIN_MESSAGE_MAP(CConfAssignDlg, CDialog)
ON_NOTIFY(TVN_SELCHANGING, CConfAssignDlg::kLeftTreeId, OnLeftSelChanging)
ON_NOTIFY(TVN_SELCHANGING, CConfAssignDlg::kRightTreeId, OnRightSelChanging)
ON_NOTIFY(NM_SETFOCUS, CConfAssignDlg::kRightTreeId, OnRightSetFocus)
ON_NOTIFY(NM_DBLCLK, CConfAssignDlg::kRightTreeId, OnRightDblClk)
ON_NOTIFY(NM_DBLCLK, CConfAssignDlg::kLeftTreeId, OnLeftDblClk)
ON_NOTIFY(TVN_KEYDOWN, CConfAssignDlg::kLeftTreeId, OnLeftKeyDown)
ON_NOTIFY(TVN_KEYDOWN, CConfAssignDlg::kRightTreeId, OnRightKeyDown)
ON_NOTIFY(TVN_BEGINLABELEDIT, CConfAssignDlg::kLeftTreeId, OnBeginLabelEdit)
ON_NOTIFY(TVN_BEGINLABELEDIT, CConfAssignDlg::kRightTreeId, OnBeginLabelEdit)
ON_NOTIFY(TVN_ENDLABELEDIT, CConfAssignDlg::kLeftTreeId, OnEndLabelEdit)
ON_NOTIFY(TVN_ENDLABELEDIT, CConfAssignDlg::kRightTreeId, OnEndLabelEdit)
ON_CBN_SELCHANGE(CConfAssignDlg::kViewId, OnViewChange)
ON_EN_UPDATE(CConfAssignDlg::kCommentId, OnCommentChange)
ON_EN_KILLFOCUS(CConfAssignDlg::kCommentId, OnCommentChange)
ON_BN_CLICKED(CConfAssignDlg::kGenerateId, OnGenerateClicked)
ON_BN_CLICKED(CConfAssignDlg::kSaveId, OnSaveClicked)
ON_BN_CLICKED(CConfAssignDlg::kNewId, OnNewClicked)
ON_BN_CLICKED(CConfAssignDlg::kDeleteId, OnDeleteClicked)
ON_BN_CLICKED(CConfAssignDlg::kRenameId, OnRenameClicked)
END_MESSAGE_MAP()

CConfAssignDlg::CConfAssignDlg(ConfAssignProject& project, const CString& programFolder, CWnd* parent)
    : CDialog(kTemplateId, parent), m_project(project), m_programFolder(programFolder)
{}

// After OnSave the containers are empty and nothing is deleted here; after Cancel the whole
// working copy goes.
CConfAssignDlg::~CConfAssignDlg()
{
    DeleteWorkingCopy();
}

// The maps own the type objects. The member lists of groups and entries merely point at them, so
// those lists are not walked for deletion, which would free an object several times.
void CConfAssignDlg::DeleteWorkingCopy()
{
    for (CMapStringToPtr* map : {&m_groups, &m_tags, &m_events, &m_maths, &m_screens})
    {
        ForEachInMap(*map, [](const CString&, void* value) { delete static_cast<CTypeObject*>(value); });
        map->RemoveAll();
    }
    for (int i = 0; i < m_entries.GetSize(); ++i)
        delete m_entries[i];
    m_entries.RemoveAll();
    for (int i = 0; i < m_applications.GetSize(); ++i)
        delete m_applications[i];
    m_applications.RemoveAll();
    for (CObArray* bin : {&m_mathBin, &m_groupBin})
    {
        for (int i = 0; i < bin->GetSize(); ++i)
            delete bin->GetAt(i);
        bin->RemoveAll();
    }
    // The computer map is used as a set of names with null values, so there is nothing to delete.
    m_computers.RemoveAll();
}

void CConfAssignDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kLeftTreeId, m_left);
    DDX_Control(dx, kRightTreeId, m_right);
    DDX_Control(dx, kViewId, m_viewBox);
    // On reading, this overwrites m_view with the index from the box, which is why OnViewChange
    // keeps the previous value first.
    DDX_CBIndex(dx, kViewId, m_view);
    DDX_Text(dx, kCommentId, m_comment);
}

// Gives a null pointer for a type letter without a map; FindCopy passes that on as "not found".
CMapStringToPtr* CConfAssignDlg::MapOf(BYTE type)
{
    switch (type)
    {
    case CTypeObject::kGroup:
        return &m_groups;
    case CTypeObject::kTag:
        return &m_tags;
    case CTypeObject::kEvent:
        return &m_events;
    case CTypeObject::kMath:
        return &m_maths;
    case CTypeObject::kScreen:
        return &m_screens;
    default:
        return nullptr;
    }
}

// Names are looked up within one type, so a tag and a screen may share a name. The object found
// stays owned by its map.
CTypeObject* CConfAssignDlg::FindCopy(BYTE type, const CString& name)
{
    CMapStringToPtr* map = MapOf(type);
    void* value = nullptr;
    if (!map || !map->Lookup(name, value))
        return nullptr;
    return static_cast<CTypeObject*>(value);
}

BOOL CConfAssignDlg::OnInitDialog()
{
    // The base class runs the data exchange that attaches the tree and box members to their
    // controls; the lines below depend on it.
    CDialog::OnInitDialog();
    BeginWaitCursor();
    // Images are 16 pixels wide, with magenta as the transparent colour. InsertItem uses the item
    // kind as the image index, so the bitmap's order has to follow the kinds.
    m_leftImages.Create(kBitmapId, 16, 2, RGB(255, 0, 255));
    m_rightImages.Create(kBitmapId, 16, 2, RGB(255, 0, 255));
    m_left.SetImageList(&m_leftImages, TVSIL_NORMAL);
    m_right.SetImageList(&m_rightImages, TVSIL_NORMAL);
    CString names;
    names.LoadString(kViewNamesId);
    // Built-in names stand in when the string resource cannot be loaded.
    if (names.IsEmpty())
        names = "Computers|Groups|Maths";
    // Splits the text at the bars. For "Computers|Groups|Maths" the parts begin at 0, 10 and 17;
    // the last search finds no bar, takes the length 22 as the end, and the next start, 23, stops
    // the loop. The position of a name in the box serves as the view index, so the order of the
    // names matters.
    for (int start = 0; start <= names.GetLength();)
    {
        int end = names.Find('|', start);
        if (end < 0)
            end = names.GetLength();
        m_viewBox.AddString(names.Mid(start, end - start));
        start = end + 1;
    }
    CopyRegistry();
    // Set directly and built by hand, because SetView returns at once when the index equals the
    // current one.
    m_view = kComputersView;
    BuildComputersView();
    // Comes after the box has been filled, since it selects the entry m_view in it.
    UpdateData(FALSE);
    // One of the three rights is enough to make saving possible.
    if (CWnd* save = GetDlgItem(kSaveId))
        save->EnableWindow(m_rightApplications || m_rightGroups || m_rightMaths);
    if (CWnd* comment = GetDlgItem(kCommentId))
        comment->EnableWindow(FALSE);
    EndWaitCursor();
    return TRUE;
}

void CConfAssignDlg::CopyRegistry()
{
    // The connection text and the rights: a project bound to the database edits what its
    // open work holds locked.
    if (CConfDatabase* gateway = m_project.Gateway())
    {
        // Under the database, applications and groups share one right; maths have their own.
        m_connection = gateway->projectName;
        m_rightApplications = (gateway->rights & CConfDatabase::kRightGroups) != 0;
        m_rightGroups = m_rightApplications;
        m_rightMaths = (gateway->rights & CConfDatabase::kRightMaths) != 0;
    }
    else
    {
        m_connection = m_project.PathName();
        const int dot = m_connection.Find('.');
        if (dot >= 0)
            m_connection = m_connection.Left(dot);
        // Without a database there is nothing to restrict the user, so all three rights are given.
        m_rightApplications = m_rightGroups = m_rightMaths = TRUE;
    }

    for (BYTE type : kTypes)
    {
        // First pass: every object is cloned before any member list is filled. Groups are cloned
        // first, and their members may be of a type whose turn comes later.
        CMapStringToOb& registry = m_project.Registry(type);
        CMapStringToPtr* copies = MapOf(type);
        SizeFor(*copies, registry.GetCount());
        POSITION position = registry.GetStartPosition();
        while (position)
        {
            CString name;
            CObject* object = nullptr;
            registry.GetNextAssoc(position, name, object);
            copies->SetAt(name, static_cast<CTypeObject*>(object)->Clone());
        }
    }
    // A bin's record stays a record: its mark tells the database to delete the row and tells
    // a new object of the name that no content can come back.
    auto copyBin = [](const CObArray& from, CObArray& to) {
        for (int i = 0; i < from.GetSize(); ++i)
        {
            const auto* object = static_cast<const CTypeObject*>(from.GetAt(i));
            CTypeObject* copy = object->Clone();
            copy->SetDataMissing(object->IsDataMissing());
            to.Add(copy);
        }
    };
    copyBin(m_project.MathBin(), m_mathBin);
    copyBin(m_project.GroupBin(), m_groupBin);

    // Translates a list of project objects into the clones of the same type and name, in the same
    // order. A member without a clone is left out, so a resolved list does not point back into the
    // project.
    auto resolve = [this](const CTypedPtrArray<CObArray, CTypeObject*>& from,
                          CTypedPtrArray<CObArray, CTypeObject*>& to) {
        for (int i = 0; i < from.GetSize(); ++i)
        {
            if (CTypeObject* copy = FindCopy(from[i]->m_nType, from[i]->m_strName))
                to.Add(copy);
        }
    };
    CMapStringToOb& groups = m_project.Registry(CTypeObject::kGroup);
    POSITION position = groups.GetStartPosition();
    while (position)
    {
        CString name;
        CObject* object = nullptr;
        groups.GetNextAssoc(position, name, object);
        // Needs no null test: the first pass stored a clone under each name of this registry.
        auto* copy = static_cast<CConfGroup*>(FindCopy(CTypeObject::kGroup, name));
        resolve(static_cast<CConfGroup*>(object)->m_members, copy->m_members);
    }

    CStringArray& computers = m_project.ComputerNames();
    // Leaves room for the entries' computers as well, since BuildComputersView adds those to the
    // map.
    SizeFor(m_computers, computers.GetSize() + m_project.Entries().GetSize());
    for (int i = 0; i < computers.GetSize(); ++i)
    {
        // Computer names are compared exactly later on, so they are brought to upper case here and
        // in the entries below: "pc1" and "PC1" become one computer.
        computers[i].MakeUpper();
        m_computers.SetAt(computers[i], nullptr);
    }
    CObArray& entries = m_project.Entries();
    for (int i = 0; i < entries.GetSize(); ++i)
    {
        const auto* entry = static_cast<const CDbsConfObject*>(entries[i]);
        auto* copy = new CDbsConfObject;
        copy->m_strComputer = entry->m_strComputer;
        copy->m_strComputer.MakeUpper();
        // The numbers travel with the names, so an entry handed back by OnSave still carries its
        // identifiers.
        copy->m_nComputerId = entry->m_nComputerId;
        copy->m_strApplication = entry->m_strApplication;
        copy->m_nApplicationId = entry->m_nApplicationId;
        resolve(entry->m_objects, copy->m_objects);
        m_entries.Add(copy);
    }
    CObArray& applications = m_project.Applications();
    for (int i = 0; i < applications.GetSize(); ++i)
    {
        const auto* application = static_cast<const CDbsAppConfProp*>(applications[i]);
        auto* copy = new CDbsAppConfProp;
        copy->m_strName = application->m_strName;
        copy->m_strComment = application->m_strComment;
        copy->m_nId = application->m_nId;
        m_applications.Add(copy);
    }
}

// ---- Trees ----

HTREEITEM CConfAssignDlg::InsertItem(CTreeCtrl& tree, const char* text, BYTE kind, HTREEITEM parent,
                                     DWORD_PTR data)
{
    // The kind is stored as both the normal and the selected image, and KindOf reads it back from
    // there. The item data stays free for a pointer or a position.
    return tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text, kind, kind, 0, 0,
                           static_cast<LPARAM>(data), parent, TVI_LAST);
}

// A null item or a failed query gives kNoKind, so callers can pass a selection that may be empty.
BYTE CConfAssignDlg::KindOf(const CTreeCtrl& tree, HTREEITEM item) const
{
    int image = kNoKind;
    int selected = kNoKind;
    if (!item || !tree.GetItemImage(item, image, selected))
        return kNoKind;
    return static_cast<BYTE>(image);
}

BYTE CConfAssignDlg::KindOfType(BYTE type)
{
    switch (type)
    {
    case CTypeObject::kEvent:
        return kEvent;
    case CTypeObject::kGroup:
        return kGroup;
    case CTypeObject::kMath:
        return kMath;
    case CTypeObject::kScreen:
        return kScreen;
    case CTypeObject::kTag:
        return kTag;
    default:
        return kNoKind;
    }
}

// Searches direct children only. Passing kNoKind as the kind accepts any kind, and the text has to
// match exactly, including case.
HTREEITEM CConfAssignDlg::FindChild(CTreeCtrl& tree, HTREEITEM parent, const CString& text, BYTE kind) const
{
    for (HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child))
    {
        if ((kind == kNoKind || KindOf(tree, child) == kind) && tree.GetItemText(child) == text)
            return child;
    }
    return nullptr;
}

// The item data is the member's position in the list, not a pointer; the list itself is found
// through the parent item's data.
void CConfAssignDlg::AddMemberItems(HTREEITEM parent, const CTypedPtrArray<CObArray, CTypeObject*>& list)
{
    for (int i = 0; i < list.GetSize(); ++i)
    {
        const BYTE kind = KindOfType(list[i]->m_nType);
        // An object of an unknown letter shows its text only.
        if (kind == kNoKind)
            m_left.InsertItem(TVIF_TEXT | TVIF_PARAM, list[i]->m_strName, 0, 0, 0, 0, static_cast<LPARAM>(i),
                              parent, TVI_LAST);
        else
            InsertItem(m_left, list[i]->m_strName, kind, parent, static_cast<DWORD_PTR>(i));
    }
}

// Usable only while the right tree holds the object list, because the comparison treats the item
// data as type objects. It gives the same order as FillObjectList.
void CConfAssignDlg::SortObjectList()
{
    TVSORTCB sort{};
    sort.hParent = TVI_ROOT;
    sort.lpfnCompare = &CompareObjects;
    m_right.SortChildrenCB(&sort);
}

// Orders by the stored positions, so a changed order shows only after the item data has been
// changed to match.
void CConfAssignDlg::SortByPosition(HTREEITEM parent)
{
    TVSORTCB sort{};
    sort.hParent = parent;
    sort.lpfnCompare = &CompareByPosition;
    m_left.SortChildrenCB(&sort);
}

// An entry without an application counts too. The answer decides between the used and the free
// computer image in FillComputerList.
BOOL CConfAssignDlg::EntryUsesComputer(const CString& computer) const
{
    for (int i = 0; i < m_entries.GetSize(); ++i)
    {
        if (m_entries[i]->m_strComputer == computer)
            return TRUE;
    }
    return FALSE;
}

CDbsAppConfProp* CConfAssignDlg::FindApplication(const CString& name) const
{
    for (int i = 0; i < m_applications.GetSize(); ++i)
    {
        if (m_applications[i]->m_strName == name)
            return m_applications[i];
    }
    return nullptr;
}

CConfGroup* CConfAssignDlg::FindGroup(const CString& name) const
{
    void* value = nullptr;
    return m_groups.Lookup(name, value) ? static_cast<CConfGroup*>(value) : nullptr;
}

// ---- Views ----

void CConfAssignDlg::SetView(int index)
{
    // Choosing the view already shown keeps the trees with their selection and expanded items.
    if (index == m_view)
        return;
    // Set before the view is built, since building selects the root, and UpdateButtons then looks
    // at m_view.
    m_view = index;
    // Selecting by code sends no selection change message, so this does not lead back into
    // OnViewChange.
    if (m_viewBox.GetSafeHwnd())
        m_viewBox.SetCurSel(index);
    switch (index)
    {
    case kGroupsView:
        BuildGroupsView();
        break;
    case kMathsView:
        BuildMathsView();
        break;
    default:
        BuildComputersView();
        break;
    }
}

// The data exchange puts the new index into m_view. The old one is restored before SetView is
// called, or SetView would see no change and build nothing.
void CConfAssignDlg::OnViewChange()
{
    const int previous = m_view;
    UpdateData(TRUE);
    const int chosen = m_view;
    m_view = previous;
    SetView(chosen);
}

void CConfAssignDlg::BuildComputersView()
{
    m_left.DeleteAllItems();
    // The old handle is void after the deletion; cleared, it cannot be mistaken for the new root
    // in the test below.
    m_leftItem = nullptr;
    HTREEITEM root = InsertItem(m_left, m_connection, kProject, TVI_ROOT, 0);
    for (int i = 0; i < m_entries.GetSize(); ++i)
    {
        CDbsConfObject* entry = m_entries[i];
        // Entries of one computer share its item. For example, PC1 with A, PC1 with B and PC2
        // without an application give PC1 with two children and PC2 with none.
        HTREEITEM computer = FindChild(m_left, root, entry->m_strComputer, kComputer);
        if (!computer)
        {
            computer = InsertItem(m_left, entry->m_strComputer, kComputer, root, 0);
            // Makes sure that a computer known only from an entry also appears in the right list
            // and is saved; a name already there is simply set again.
            m_computers.SetAt(entry->m_strComputer, nullptr);
        }
        // Such an entry merely keeps a computer in the tree; OnSave does not hand it over.
        if (entry->m_strApplication.IsEmpty())
            continue;
        // The item data is the address of the entry's own object list, so the item must not
        // outlive the entry.
        HTREEITEM application = InsertItem(m_left, entry->m_strApplication, kApplication, computer,
                                           reinterpret_cast<DWORD_PTR>(&entry->m_objects));
        AddMemberItems(application, entry->m_objects);
    }
    // Sorts the applications below each computer and then the computers. The members below an
    // application keep their list order, which is what their stored positions refer to.
    for (HTREEITEM computer = m_left.GetChildItem(root); computer;
         computer = m_left.GetNextSiblingItem(computer))
        m_left.SortChildren(computer);
    m_left.SortChildren(root);
    m_left.Expand(root, TVE_EXPAND);
    m_left.EnsureVisible(root);
    m_left.SelectItem(root);
    // When SelectItem has raised the notification, OnLeftSelect has already run and m_leftItem is
    // the root. Otherwise it is called here, so the selection state is right in both cases.
    if (m_leftItem != root)
        OnLeftSelect(root);
    FillComputerList();
    UpdateButtons();
}

void CConfAssignDlg::BuildGroupsView()
{
    m_left.DeleteAllItems();
    m_leftItem = nullptr;
    CString text;
    // The root takes its caption from the view box, so the box has to be filled before this view
    // is built.
    m_viewBox.GetLBText(kGroupsView, text);
    HTREEITEM root = InsertItem(m_left, text, kGroupsRoot, TVI_ROOT, 0);
    ForEachInMap(m_groups, [&](const CString& name, void* value) {
        auto* group = static_cast<CConfGroup*>(value);
        // As with an application, the item data is the address of the member list.
        HTREEITEM item =
            InsertItem(m_left, name, kGroup, root, reinterpret_cast<DWORD_PTR>(&group->m_members));
        AddMemberItems(item, group->m_members);
    });
    // The map is walked in hash order, so the groups are sorted by name afterwards.
    m_left.SortChildren(root);
    m_left.Expand(root, TVE_EXPAND);
    m_left.SelectItem(root);
    if (m_leftItem != root)
        OnLeftSelect(root);
    // OnLeftSelect fills nothing for the root of this view, so the object list is filled here.
    FillObjectList();
    UpdateButtons();
}

void CConfAssignDlg::BuildMathsView()
{
    m_left.DeleteAllItems();
    m_leftItem = nullptr;
    CString text;
    m_viewBox.GetLBText(kMathsView, text);
    HTREEITEM root = InsertItem(m_left, text, kMathsRoot, TVI_ROOT, 0);
    ForEachInMap(m_maths, [&](const CString& name, void*) { InsertItem(m_left, name, kMath, root, 0); });
    m_left.SortChildren(root);
    m_left.Expand(root, TVE_EXPAND);
    m_left.SelectItem(root);
    if (m_leftItem != root)
        OnLeftSelect(root);
    // This view has no list on the right. Clearing the selection as well makes the right tree's
    // keys and the comment field find no item to act on.
    m_right.DeleteAllItems();
    ClearRightSelection();
    UpdateButtons();
}

void CConfAssignDlg::FillComputerList()
{
    m_right.DeleteAllItems();
    m_rightItem = nullptr;
    std::vector<CString> names;
    ForEachInMap(m_computers, [&](const CString& name, void*) { names.push_back(name); });
    std::sort(names.begin(), names.end(),
              [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    // The kind shows whether an entry uses the computer; the item carries no pointer.
    for (const CString& name : names)
        InsertItem(m_right, name, EntryUsesComputer(name) ? kComputer : kFreeComputer, TVI_ROOT, 0);
    AfterRightFill();
}

void CConfAssignDlg::FillApplicationList()
{
    m_right.DeleteAllItems();
    m_rightItem = nullptr;
    // The item data points to the application itself, and ShowComment and OnCommentChange follow
    // it. An application may therefore be deleted only together with its item.
    for (int i = 0; i < m_applications.GetSize(); ++i)
        InsertItem(m_right, m_applications[i]->m_strName, kApplication, TVI_ROOT,
                   reinterpret_cast<DWORD_PTR>(m_applications[i]));
    m_right.SortChildren(TVI_ROOT);
    AfterRightFill();
}

void CConfAssignDlg::FillObjectList()
{
    m_right.DeleteAllItems();
    m_rightItem = nullptr;
    std::vector<CTypeObject*> objects;
    for (CMapStringToPtr* map : {&m_groups, &m_tags, &m_events, &m_maths, &m_screens})
        ForEachInMap(
            *map, [&](const CString&, void* value) { objects.push_back(static_cast<CTypeObject*>(value)); });
    // Sorted before insertion with the comparison SortObjectList uses, so items added later can be
    // sorted into the same order.
    std::sort(objects.begin(), objects.end(), [](const CTypeObject* a, const CTypeObject* b) {
        return CompareObjects(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b), 0) < 0;
    });
    for (CTypeObject* object : objects)
        InsertItem(m_right, object->m_strName, KindOfType(object->m_nType), TVI_ROOT,
                   reinterpret_cast<DWORD_PTR>(object));
    AfterRightFill();
}

// Selects the first item after a fill, with the same guard as for the left root: OnRightSelect is
// called directly if the tree has not reported the selection. An empty list leaves no selection
// and a disabled comment field.
void CConfAssignDlg::AfterRightFill()
{
    HTREEITEM first = m_right.GetChildItem(TVI_ROOT);
    if (!first)
    {
        ClearRightSelection();
        return;
    }
    m_right.SelectItem(first);
    if (m_rightItem != first)
        OnRightSelect(first);
}

void CConfAssignDlg::ClearRightSelection()
{
    m_rightKind = kNoKind;
    m_rightText.Empty();
    // Cleared before the field is emptied below. Setting the text can raise EN_UPDATE, and
    // OnCommentChange would then store the empty text in the application last selected.
    m_rightItem = nullptr;
    m_comment.Empty();
    if (GetSafeHwnd())
    {
        SetDlgItemText(kCommentId, "");
        if (CWnd* comment = GetDlgItem(kCommentId))
            comment->EnableWindow(FALSE);
    }
}

// ---- Selections ----

void CConfAssignDlg::OnLeftSelChanging(NMHDR* header, LRESULT* result)
{
    OnLeftSelect(reinterpret_cast<NMTREEVIEW*>(header)->itemNew.hItem);
    *result = 0;
}

void CConfAssignDlg::OnRightSelChanging(NMHDR* header, LRESULT* result)
{
    OnRightSelect(reinterpret_cast<NMTREEVIEW*>(header)->itemNew.hItem);
    *result = 0;
}

void CConfAssignDlg::OnLeftSelect(HTREEITEM item)
{
    // Kept because the refill test below depends on which list the right tree showed for the last
    // selection.
    const BYTE previous = m_leftKind;
    m_leftKind = KindOf(m_left, item);
    m_leftText = item ? m_left.GetItemText(item) : CString();
    m_leftItem = item;
    switch (m_leftKind)
    {
    case kProject:
        FillComputerList();
        break;
    case kFreeComputer:
    case kComputer:
        FillApplicationList();
        break;
    case kApplication:
    case kGroup:
    case kScreen:
    case kMath:
    case kEvent:
    case kTag:
        // From kApplication upwards the right tree already shows the object list, so going from an
        // application to one of its tags keeps the list and its selection. The test depends on the
        // numeric order of the kinds.
        if (previous == kNoKind || previous < kApplication)
            FillObjectList();
        break;
    // The roots of the groups and maths views get here; their builders take care of the right
    // tree.
    default:
        break;
    }
    UpdateButtons();
}

void CConfAssignDlg::OnRightSelect(HTREEITEM item)
{
    m_rightKind = item ? KindOf(m_right, item) : static_cast<BYTE>(kNoKind);
    m_rightText = item ? m_right.GetItemText(item) : CString();
    m_rightItem = item;
    ShowComment();
}

void CConfAssignDlg::OnRightSetFocus(NMHDR*, LRESULT* result)
{
    ShowComment();
    *result = 0;
}

void CConfAssignDlg::ShowComment()
{
    CDbsAppConfProp* application = nullptr;
    // The kind is tested first, because the item data is an application pointer only for
    // application items.
    if (m_rightKind == kApplication && m_rightItem)
        application = reinterpret_cast<CDbsAppConfProp*>(m_right.GetItemData(m_rightItem));
    m_comment = application ? application->m_strComment : CString();
    if (!GetSafeHwnd())
        return;
    // The text is set before the application becomes the one its changes go to.
    const HTREEITEM selected = m_rightItem;
    m_rightItem = nullptr;
    SetDlgItemText(kCommentId, m_comment);
    m_rightItem = selected;
    // The comment can be edited only for an application, and only with the right to change
    // applications.
    if (CWnd* comment = GetDlgItem(kCommentId))
        comment->EnableWindow(application && m_rightApplications);
}

// Runs on each change of the text and again when the field loses the focus. It writes into the
// working copy, so the project gets the comment only through OnSave.
void CConfAssignDlg::OnCommentChange()
{
    // ShowComment and ClearRightSelection rely on this test: with m_rightItem null, text set by
    // code is not stored.
    if (m_rightKind != kApplication || !m_rightItem)
        return;
    auto* application = reinterpret_cast<CDbsAppConfProp*>(m_right.GetItemData(m_rightItem));
    if (!application)
        return;
    GetDlgItemText(kCommentId, m_comment);
    application->m_strComment = m_comment;
}

// Starts with the four buttons off and turns on what the selected left item and the rights allow.
void CConfAssignDlg::UpdateButtons()
{
    BOOL generate = FALSE;
    BOOL create = FALSE;
    BOOL remove = FALSE;
    BOOL rename = FALSE;
    switch (m_leftKind)
    {
    case kProject:
        generate = TRUE;
        create = m_rightApplications;
        break;
    case kComputer:
        generate = TRUE;
        // A computer allows all three changes: a new application below it, its removal and its
        // renaming.
        create = remove = rename = m_rightApplications;
        break;
    case kApplication:
        generate = TRUE;
        remove = rename = m_rightApplications;
        break;
    case kGroupsRoot:
        create = m_rightGroups;
        break;
    case kGroup:
        remove = m_rightGroups;
        // In the computers view a group item is a member of an application; its name can be
        // changed only where the groups themselves are listed.
        rename = m_rightGroups && m_view == kGroupsView;
        break;
    case kScreen:
    case kEvent:
    case kTag:
        // These kinds appear on the left as members of a list, so there is nothing to create or
        // rename.
        remove = m_rightApplications;
        break;
    case kMath:
        remove = m_rightMaths;
        // As with groups, renaming is limited to the view that lists the maths themselves.
        rename = m_rightMaths && m_view == kMathsView;
        break;
    case kMathsRoot:
        create = m_rightMaths;
        break;
    default:
        break;
    }
    if (!GetSafeHwnd())
        return;
    const std::pair<int, BOOL> states[] = {
        {kGenerateId, generate}, {kNewId, create}, {kDeleteId, remove}, {kRenameId, rename}};
    for (const auto& [id, on] : states)
    {
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(on);
    }
}

// ---- Keys ----

void CConfAssignDlg::OnLeftKeyDown(NMHDR* header, LRESULT* result)
{
    const auto* key = reinterpret_cast<NMTVKEYDOWN*>(header);
    // GetKeyState sets the high bit of its short result while the key is down, so a negative value
    // means that Alt is held.
    OnLeftKey(key->wVKey, ::GetKeyState(VK_MENU) < 0);
    *result = 0;
}

void CConfAssignDlg::OnRightKeyDown(NMHDR* header, LRESULT* result)
{
    OnRightKey(reinterpret_cast<NMTVKEYDOWN*>(header)->wVKey);
    *result = 0;
}

void CConfAssignDlg::OnLeftKey(UINT key, BOOL alt)
{
    // Handled before the other keys: Alt with an arrow moves the selected member by one direction
    // or the other instead of the selection.
    if (alt && (key == VK_UP || key == VK_DOWN))
    {
        MoveMember(key == VK_UP);
        return;
    }
    switch (key)
    {
    case VK_INSERT:
        m_left.SetFocus();
        OnNew();
        break;
    case VK_DELETE:
        m_left.SetFocus();
        OnDelete();
        break;
    case VK_F2:
        m_left.SetFocus();
        OnRename();
        break;
    default:
        break;
    }
}

void CConfAssignDlg::OnRightKey(UINT key)
{
    // The keys below act on the selected item; after an empty fill or in the maths view there is
    // none.
    if (!m_rightItem)
        return;
    switch (key)
    {
    case VK_INSERT:
        OnRightInsert();
        break;
    case VK_DELETE:
        OnRightDelete();
        break;
    case VK_F2:
        // Only asks for the edit; OnBeginLabelEdit can still refuse it through CanEditLabel.
        m_right.EditLabel(m_rightItem);
        break;
    default:
        break;
    }
}

void CConfAssignDlg::OnRightDblClk(NMHDR*, LRESULT* result)
{
    // A double click does the same as the Insert key.
    if (m_rightItem)
        OnRightInsert();
    *result = 0;
}

// Does nothing itself; the result 0 leaves expanding and collapsing to the tree.
void CConfAssignDlg::OnLeftDblClk(NMHDR*, LRESULT* result)
{
    *result = 0;
}

// ---- Label edits ----

void CConfAssignDlg::OnBeginLabelEdit(NMHDR* header, LRESULT* result)
{
    // Both trees share this handler, and idFrom tells them apart. A result other than 0 stops the
    // edit before it begins.
    const auto* info = reinterpret_cast<NMTVDISPINFO*>(header);
    *result = CanEditLabel(header->idFrom == kRightTreeId, info->item.hItem) ? 0 : 1;
}

void CConfAssignDlg::OnEndLabelEdit(NMHDR* header, LRESULT* result)
{
    const auto* info = reinterpret_cast<NMTVDISPINFO*>(header);
    // The text is null when the user cancelled the edit. The result FALSE keeps the tree from
    // taking the text over, so an accepted name has to be put into the item by code.
    EndLabelEdit(header->idFrom == kRightTreeId, info->item.hItem, info->item.pszText);
    *result = FALSE;
}

// ---- Ending ----

void CConfAssignDlg::OnOK()
{
    // Enter inside a label edit ends the edit, not the dialog.
    CWnd* focus = CWnd::GetFocus();
    // The edit field of a label is a child of its tree, so its parent is not the dialog. Moving
    // the focus to the Save button ends the edit.
    if (focus && focus->GetParent() != this)
    {
        if (CWnd* save = GetDlgItem(kSaveId))
            save->SetFocus();
        focus->SetFocus();
        return;
    }
    OnSave();
}

void CConfAssignDlg::OnCancel()
{
    CDialog::OnCancel();
}

// Replaces the project's content with the working copy by moving pointers. The clones already
// refer to one another, so no member list has to be resolved again. Each container is emptied
// without deleting once its objects have been moved, or the destructor would free what the project
// now owns.
void CConfAssignDlg::OnSave()
{
    std::vector<CString> computers;
    ForEachInMap(m_computers, [&](const CString& name, void*) { computers.push_back(name); });
    // The map gives the names in hash order; sorting makes the stored list independent of it.
    std::sort(computers.begin(), computers.end(),
              [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    CStringArray& names = m_project.ComputerNames();
    names.RemoveAll();
    for (const CString& name : computers)
        names.Add(name);

    CObArray& entries = m_project.Entries();
    for (int i = 0; i < entries.GetSize(); ++i)
        delete entries[i];
    entries.RemoveAll();
    for (int i = 0; i < m_entries.GetSize(); ++i)
    {
        // An entry without an application is dropped here. Its computer is not lost, because
        // BuildComputersView put the name into the map written above.
        if (m_entries[i]->m_strApplication.IsEmpty())
            delete m_entries[i];
        else
            entries.Add(m_entries[i]);
    }
    m_entries.RemoveAll();

    CObArray& applications = m_project.Applications();
    for (int i = 0; i < applications.GetSize(); ++i)
        delete applications[i];
    applications.RemoveAll();
    for (int i = 0; i < m_applications.GetSize(); ++i)
        applications.Add(m_applications[i]);
    m_applications.RemoveAll();

    // Has to run before the registries are filled below. The moved entries point at clones, so
    // clearing the old objects does not affect them.
    m_project.ClearTypeObjects();
    for (BYTE type : kTypes)
    {
        CMapStringToOb& registry = m_project.Registry(type);
        CMapStringToPtr* copies = MapOf(type);
        // Works only on an empty map, hence after the clearing.
        SizeFor(registry, copies->GetCount());
        ForEachInMap(*copies, [&](const CString& name, void* value) {
            registry.SetAt(name, static_cast<CTypeObject*>(value));
        });
        copies->RemoveAll();
    }
    CObArray& mathBin = m_project.MathBin();
    // The records go over as pointers, including the missing-data marks CopyRegistry gave them.
    for (int i = 0; i < m_mathBin.GetSize(); ++i)
        mathBin.Add(m_mathBin[i]);
    m_mathBin.RemoveAll();
    CObArray& groupBin = m_project.GroupBin();
    for (int i = 0; i < m_groupBin.GetSize(); ++i)
        groupBin.Add(m_groupBin[i]);
    m_groupBin.RemoveAll();
    m_copyHandedOver = TRUE;
    // Without a window the data is still handed over, and there is no dialog to end.
    if (GetSafeHwnd())
        EndDialog(IDOK);
}

// ---- Messages ----

void CConfAssignDlg::Refuse()
{
    ::MessageBeep(0xFFFFFFFF);
}

// With an argument, the resource text is taken as a pattern whose %1 it replaces; without one, the
// text is shown as it is. The result is the button chosen.
int CConfAssignDlg::Message(UINT id, const char* argument, UINT type)
{
    CString text;
    if (argument)
        AfxFormatString1(text, id, argument);
    else
        text.LoadString(id);
    return AfxMessageBox(text, type);
}
