// The configuration tree of the station sheet and of the browse dialog.
#include "korvo/engineering/KorvoMultiTab.h"

#include "korvo/engineering/StationSheet.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Root.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"

#include "lang/ids/Engineering.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/WindowMessage.h"

#include "korvo/util/Collation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
CComStaDbsPmk* NodeOf(DWORD_PTR object)
{
    return reinterpret_cast<CComStaDbsPmk*>(object);
}

DWORD_PTR ItemOf(const CComStaDbsPmk* object)
{
    return reinterpret_cast<DWORD_PTR>(object);
}

// Walks up the owners: a station is its own answer, a block gives its owner, and a variable goes
// through its block. The three variable kinds share the cast to CPMakerConf. The result is null
// for the root and wherever an owner is not set.
const CStation* StationOf(const CComStaDbsPmk* node)
{
    switch (node->GetObjectKind())
    {
    case kKindStation:
        return static_cast<const CStation*>(node);
    case kKindDbs:
        return static_cast<const CDbs*>(node)->GetOwner();
    case kKindPMakerConf:
    case kKindPMaker:
    case kKindPMakerExtend:
        if (const CDbs* dbs = static_cast<const CPMakerConf*>(node)->GetOwner())
            return dbs->GetOwner();
        return nullptr;
    default:
        return nullptr;
    }
}

int SystemKindOf(const CComStaDbsPmk* node)
{
    const CStation* station = StationOf(node);
    const int kind = station ? station->GetDescription()->GetKind() : 0;
    // The callers choose images and compare by this number, so it is kept within 0 to 4: a kind of
    // 7 or -1 counts as 0, and so does a node without a station.
    return kind >= 0 && kind <= 4 ? kind : 0;
}

} // namespace

// The siblings' order in the tree page: stations by system kind and exact name, variables by
// address, everything else alphabetically by the process collation's keys, each made once per
// node and sort.
struct TreeSortContext
{
    BOOL stationsBySystem;
    BOOL variablesByAddress;
    // Not owned: points to the control's shared keys or to keys local to the sorting method, and
    // has to outlive the sort.
    CNodeSortKeys* keys;
};

// Keys are stored by node address and made at the first request; a null node gets the key of an
// empty name. The returned reference survives later insertions into the map, which lets a
// comparison hold two keys at once, but it ends with Clear. A node that was renamed keeps its old
// key until then.
const std::string& CNodeSortKeys::KeyOf(const CComStaDbsPmk* node)
{
    auto it = m_keys.find(node);
    if (it == m_keys.end())
    {
        if (!m_collation)
            m_collation = GetProcessCollation();
        it = m_keys.emplace(node, m_collation->SortKeyNoCase(node ? node->GetNameText() : "")).first;
    }
    return it->second;
}

void CNodeSortKeys::Clear()
{
    m_keys.clear();
    // The collation goes too, so the next KeyOf fetches the process collation that is current by
    // then.
    m_collation.reset();
}

namespace
{
// Negative means that the first node comes first. The special orders apply only when both nodes
// are of the fitting kind and the switch is on; any other pair is compared by name key.
int CompareTreeNodes(LPARAM first, LPARAM second, LPARAM context)
{
    const auto* a = reinterpret_cast<const CComStaDbsPmk*>(first);
    const auto* b = reinterpret_cast<const CComStaDbsPmk*>(second);
    auto* sort = reinterpret_cast<TreeSortContext*>(context);
    if (a->GetObjectKind() == kKindStation && b->GetObjectKind() == kKindStation && sort->stationsBySystem)
    {
        const int ka = SystemKindOf(a);
        const int kb = SystemKindOf(b);
        // The system kind decides before the name: station Z of kind 1 comes before station A of
        // kind 2. Within one kind the names are compared byte by byte, so case counts here, unlike
        // in the name keys.
        if (ka != kb)
            return ka < kb ? -1 : 1;
        return std::strcmp(a->GetNameText(), b->GetNameText());
    }
    // Asking for the kind of the first node is enough, because siblings in the tree belong to the
    // same block and so to the same station.
    if (a->GetObjectKind() >= kKindPMakerConf && b->GetObjectKind() >= kKindPMakerConf &&
        sort->variablesByAddress && SystemKindOf(a) == SysDescription::kBlockServer)
        return CompareAddresses(*a, *b);
    return sort->keys->KeyOf(a).compare(sort->keys->KeyOf(b));
}
} // namespace

// ---- Tree page ----

void CKorvoTreePage::SortChildrenOf(HTREEITEM item, TreeSortContext& context)
{
    // A level that is in order already (the fill adds in order) is left as it is.
    BOOL sorted = TRUE;
    LPARAM previous = 0;
    // Compares each child with the one before and stops at the first pair out of order: A, C, B is
    // found unsorted at B. A `previous` of 0 means that there is no earlier child yet; equal
    // neighbours count as sorted.
    for (HTREEITEM child = GetChildItem(item); child && sorted; child = GetNextSiblingItem(child))
    {
        const auto current = static_cast<LPARAM>(GetItemData(child));
        sorted = !previous || CompareTreeNodes(previous, current, reinterpret_cast<LPARAM>(&context)) <= 0;
        previous = current;
    }
    if (!sorted)
    {
        // The tree control passes the items' data to the comparison, which here are the node
        // addresses.
        TVSORTCB sort{item, &CompareTreeNodes, reinterpret_cast<LPARAM>(&context)};
        SortChildrenCB(&sort);
    }
    // Goes down after this level is settled, and only into children that have children themselves.
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
        if (GetChildItem(child))
            SortChildrenOf(child, context);
}

void CKorvoTreePage::SortAll()
{
    // Used only when the control has not set shared keys; it lives just as long as this sort.
    CNodeSortKeys ownKeys;
    TreeSortContext context{m_bSortStationsBySystem, m_bSortVariablesByAddress, m_pKeys ? m_pKeys : &ownKeys};
    // The sorting starts with the children of the first root item; the top level itself keeps its
    // order.
    if (const HTREEITEM root = GetRootItem())
        SortChildrenOf(root, context);
}

void CKorvoTreePage::SortLevel(DWORD_PTR object)
{
    // Sorts the object and its siblings only, without going deeper. An object that has no item in
    // the tree is ignored.
    const HTREEITEM item = FindItem(object);
    if (!item)
        return;
    const HTREEITEM parent = GetParentItem(item);
    CNodeSortKeys ownKeys;
    TreeSortContext context{m_bSortStationsBySystem, m_bSortVariablesByAddress, m_pKeys ? m_pKeys : &ownKeys};
    // An item without a parent is on the top level, which the control addresses by TVI_ROOT.
    TVSORTCB sort{parent ? parent : TVI_ROOT, &CompareTreeNodes, reinterpret_cast<LPARAM>(&context)};
    SortChildrenCB(&sort);
}

void CKorvoTreePage::OnItemExpanding(NMTREEVIEW* info, LRESULT* result)
{
    CTreePage::OnItemExpanding(info, result);
    if (!info || !info->itemNew.hItem)
        return;
    CComStaDbsPmk* node = NodeOf(GetItemData(info->itemNew.hItem));
    if (!node)
        return;
    // The open state is kept in the node and not in the tree item, so ExpandFlaggedItems can
    // restore it after the tree has been filled again. Clearing passes the complement of the flag
    // as a byte: a flag of 0x02 gives 0xFD.
    if (info->action & TVE_EXPAND)
        node->SetTreeFlags(m_expandedFlag);
    else if (info->action & TVE_COLLAPSE)
        node->ClearTreeFlags(static_cast<BYTE>(~m_expandedFlag));
}

void CKorvoTreePage::ExpandFlaggedItems()
{
    // A list of items still to visit takes the place of recursion. Children are added only below
    // an item that has been expanded, so a flagged node under a collapsed one stays closed
    // although its flag remains set.
    std::vector<HTREEITEM> pending;
    for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item))
        pending.push_back(item);
    while (!pending.empty())
    {
        const HTREEITEM item = pending.back();
        pending.pop_back();
        const CComStaDbsPmk* node = NodeOf(GetItemData(item));
        if (!node || !(node->GetTreeFlags() & m_expandedFlag) || !GetChildItem(item))
            continue;
        Expand(item, TVE_EXPAND);
        for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
            pending.push_back(child);
    }
}

// ---- List page ----

namespace
{
// The list sorts by name key alone. The last argument is therefore the key store itself and not a
// TreeSortContext, and the two sort switches have no effect here.
int CompareListKeys(LPARAM first, LPARAM second, LPARAM sort)
{
    auto* keys = reinterpret_cast<CNodeSortKeys*>(sort);
    return keys->KeyOf(NodeOf(static_cast<DWORD_PTR>(first)))
        .compare(keys->KeyOf(NodeOf(static_cast<DWORD_PTR>(second))));
}
} // namespace

void CKorvoListPage::SortAll()
{
    CNodeSortKeys ownKeys;
    CNodeSortKeys& keys = m_pKeys ? *m_pKeys : ownKeys;
    const int count = GetItemCount();
    // Rows in order already (the fill adds in order) stay as they are.
    BOOL sorted = TRUE;
    // Comparing neighbours is enough to prove the order, and the loop ends at the first pair that
    // breaks it. A list of no rows or one row counts as sorted.
    for (int row = 1; row < count && sorted; ++row)
        sorted = keys.KeyOf(NodeOf(GetItemData(row - 1))).compare(keys.KeyOf(NodeOf(GetItemData(row)))) <= 0;
    if (sorted)
        return;
    // The page's own reordering tells nobody.
    QuietScope quiet(*this);
    // The control hands the rows' item data to the comparison; `keys` has to stay alive until the
    // call returns.
    SortItems(&CompareListKeys, reinterpret_cast<DWORD_PTR>(&keys));
}

DWORD_PTR CKorvoListPage::AddItemSorted(DWORD_PTR, DWORD_PTR object)
{
    // The rows are in order: the new one goes after every row that does not sort after it.
    CNodeSortKeys ownKeys;
    CNodeSortKeys& keys = m_pKeys ? *m_pKeys : ownKeys;
    // A copy of the key, so the search compares against a value of its own while KeyOf may add the
    // keys of other rows.
    const std::string key = keys.KeyOf(NodeOf(object));
    int low = 0;
    int high = GetItemCount();
    while (low < high)
    {
        const int middle = low + (high - low) / 2;
        // Equal keys send the search to the right. With rows A, C, C, E and a new C, the middle is
        // 2 and low becomes 3, then E at 3 sets high to 3, and the row goes in at 3, behind both
        // others. An empty list gives 0.
        if (keys.KeyOf(NodeOf(GetItemData(middle))).compare(key) <= 0)
            low = middle + 1;
        else
            high = middle;
    }
    // The base method is named explicitly, as it takes the row number that was just found.
    return CListPage::AddItem(static_cast<DWORD_PTR>(low), object);
}

void CKorvoListPage::AddInOrder(const std::vector<CComStaDbsPmk*>& objects)
{
    CNodeSortKeys ownKeys;
    CNodeSortKeys& keys = m_pKeys ? *m_pKeys : ownKeys;
    std::vector<CComStaDbsPmk*> ordered(objects);
    // Nodes with equal keys keep the order in which the caller passed them. The sort runs on a
    // copy, so the caller's vector is unchanged.
    std::stable_sort(ordered.begin(), ordered.end(), [&keys](const CComStaDbsPmk* a, const CComStaDbsPmk* b) {
        return keys.KeyOf(a) < keys.KeyOf(b);
    });
    // The current row count is the position after the last row, so each node is appended and no
    // place has to be searched for.
    for (CComStaDbsPmk* object : ordered)
        CListPage::AddItem(static_cast<DWORD_PTR>(GetItemCount()), reinterpret_cast<DWORD_PTR>(object));
}

// ---- The control ----

CKorvoMultiTab::CKorvoMultiTab(CWnd* owner, CStationSheet* sheet) : m_pOwner(owner), m_pSheet(sheet) {}

BOOL CKorvoMultiTab::CreatePages(CWnd* parent, int left, int top, int right, int bottom, CWnd* notifyWnd,
                                 WORD notifyId, UINT notifyCode)
{
    // The base class and this one keep pointers of their own to the same two pages. Pages, keys,
    // images and switches must all be set before the base CreatePages at the end, which works with
    // them.
    m_pKorvoTree = new CKorvoTreePage;
    m_pKorvoList = new CKorvoListPage;
    m_pTreePage = m_pKorvoTree;
    m_pListPage = m_pKorvoList;
    // Both pages use the control's keys, so a name's key is made once for tree and list together,
    // and one m_keys.Clear() renews it for both.
    m_pKorvoTree->m_pKeys = &m_keys;
    m_pKorvoTree->m_expandedFlag = m_expandedFlag;
    m_pKorvoList->m_pKeys = &m_keys;
    // Its owner moves and sizes it with the window; the control keeps where it is put.
    m_bFollowsPlaceholder = TRUE;
    m_nBitmapId = IDB_CONFIG_TREE;
    m_nTreeTabImage = 1;                                   // the open configuration
    m_nListTabImage = static_cast<BYTE>(VariableImage(0)); // a variable
    // Passes on switches that may have been set before the pages existed; SetSortSwitches reaches
    // only pages that are there.
    SetSortSwitches(m_bSortStationsBySystem, m_bSortVariablesByAddress);
    return CMultiTab::CreatePages(parent, left, top, right, bottom, notifyWnd, notifyId, notifyCode);
}

void CKorvoMultiTab::ExpandFlaggedItems()
{
    if (m_pKorvoTree && m_pKorvoTree->GetSafeHwnd())
        m_pKorvoTree->ExpandFlaggedItems();
}

// Stores the switches in the control and in the existing pages but sorts nothing; a caller that
// wants the new order at once calls SortPages afterwards, as OnCommand does.
void CKorvoMultiTab::SetSortSwitches(BOOL stationsBySystem, BOOL variablesByAddress)
{
    m_bSortStationsBySystem = stationsBySystem;
    m_bSortVariablesByAddress = variablesByAddress;
    if (m_pKorvoTree)
    {
        m_pKorvoTree->m_bSortStationsBySystem = stationsBySystem;
        m_pKorvoTree->m_bSortVariablesByAddress = variablesByAddress;
    }
    if (m_pKorvoList)
    {
        m_pKorvoList->m_bSortStationsBySystem = stationsBySystem;
        m_pKorvoList->m_bSortVariablesByAddress = variablesByAddress;
    }
}

void CKorvoMultiTab::GetItemViewData(DWORD_PTR object, CString& treeText, int& treeImage,
                                     int& treeSelectedImage, CString& listText, int& listImage)
{
    const CComStaDbsPmk* node = NodeOf(object);
    if (!node)
    {
        treeText.Empty();
        listText.Empty();
        treeImage = treeSelectedImage = listImage = 0;
        return;
    }
    treeText = node->GetNameText();
    listText = treeText;
    // The kind of the station above picks the image set, so blocks and variables look like their
    // station; without a station it is 0.
    const int kind = SystemKindOf(node);
    switch (node->GetObjectKind())
    {
    // The root has fixed images, 0 and, when selected, 1. Stations and blocks change from a closed
    // to an open folder when selected, while variables keep one image.
    case kKindNone:
        treeImage = listImage = 0;
        treeSelectedImage = 1;
        break;
    case kKindStation:
    case kKindDbs:
        treeImage = listImage = ClosedFolderImage(kind);
        treeSelectedImage = OpenFolderImage(kind);
        break;
    default:
        treeImage = treeSelectedImage = listImage = VariableImage(kind);
        break;
    }
}

void CKorvoMultiTab::FillFromStations(const CObArray& stations)
{
    RefreshPages();
    // Keys from the previous fill go by address, and a new node may have the address of an old
    // one.
    m_keys.Clear();
    if (stations.GetSize() == 0)
        return;
    // The nodes go into the tree level by level and into the list in the orders the pages sort
    // by, so that their sorting afterwards finds them in order.
    TreeSortContext context{m_bSortStationsBySystem, m_bSortVariablesByAddress, &m_keys};
    // Takes the nodes by value and returns the sorted copy, so the loops below can run straight
    // over the result. Equal nodes keep their order in the model.
    auto inOrder = [&context](std::vector<CComStaDbsPmk*> nodes) {
        std::stable_sort(nodes.begin(), nodes.end(),
                         [&context](const CComStaDbsPmk* a, const CComStaDbsPmk* b) {
                             return CompareTreeNodes(reinterpret_cast<LPARAM>(a), reinterpret_cast<LPARAM>(b),
                                                     reinterpret_cast<LPARAM>(&context)) < 0;
                         });
        return nodes;
    };
    // Element 0 is the root and the stations start at 1. An array that holds only the root gives a
    // tree and a list with just that node.
    auto* root = static_cast<CComStaDbsPmk*>(stations.GetAt(0));
    std::vector<CComStaDbsPmk*> all{root};
    std::vector<CComStaDbsPmk*> stationNodes;
    // The cast goes through CStation before the pointer becomes the common node type, as the array
    // holds plain object pointers.
    for (int s = 1; s < stations.GetSize(); ++s)
        stationNodes.push_back(static_cast<CStation*>(stations.GetAt(s)));
    if (m_pTreePage)
        m_pTreePage->AddItem(0, ItemOf(root));
    // Each parent is added before its children, because AddItem names the parent by its node.
    for (CComStaDbsPmk* stationNode : inOrder(stationNodes))
    {
        auto* station = static_cast<CStation*>(stationNode);
        all.push_back(station);
        if (m_pTreePage)
            m_pTreePage->AddItem(ItemOf(root), ItemOf(station));
        std::vector<CComStaDbsPmk*> blocks;
        for (int b = 0; b < station->GetDbsCount(); ++b)
            blocks.push_back(station->GetDbs(b));
        for (CComStaDbsPmk* blockNode : inOrder(blocks))
        {
            auto* dbs = static_cast<CDbs*>(blockNode);
            all.push_back(dbs);
            if (m_pTreePage)
                m_pTreePage->AddItem(ItemOf(station), ItemOf(dbs));
            std::vector<CComStaDbsPmk*> variables;
            for (int v = 0; v < dbs->GetVariableCount(); ++v)
                variables.push_back(dbs->GetVariable(v));
            for (CComStaDbsPmk* variable : inOrder(variables))
            {
                all.push_back(variable);
                if (m_pTreePage)
                    m_pTreePage->AddItem(ItemOf(dbs), ItemOf(variable));
            }
        }
    }
    // `all` is in tree order at this point: root, station, block, its variables, next block.
    // AddInOrder puts it into name order for the list.
    if (m_pKorvoList)
        m_pKorvoList->AddInOrder(all);
}

CString CKorvoMultiTab::GetObjectPath(const CComStaDbsPmk* object)
{
    // A null argument stands for the object currently selected in the control.
    if (!object)
        object = NodeOf(GetCurrentObject());
    if (!object)
        return CString();
    CString path;
    // A station gives S, a block S\B, a variable S\B\V; an owner that is not set is left out along
    // with its backslash. The root has no path and gives an empty string.
    switch (object->GetObjectKind())
    {
    case kKindStation:
        path = object->GetNameText();
        break;
    case kKindDbs: {
        const auto* dbs = static_cast<const CDbs*>(object);
        if (dbs->GetOwner())
            path = CString(dbs->GetOwner()->GetNameText()) + "\\";
        path += dbs->GetNameText();
        break;
    }
    case kKindPMakerConf:
    case kKindPMaker:
    case kKindPMakerExtend: {
        const auto* variable = static_cast<const CPMakerConf*>(object);
        if (const CDbs* dbs = variable->GetOwner())
        {
            if (dbs->GetOwner())
                path = CString(dbs->GetOwner()->GetNameText()) + "\\";
            path += CString(dbs->GetNameText()) + "\\";
        }
        path += variable->GetNameText();
        break;
    }
    default:
        break;
    }
    return path;
}

// Turns a page's record back into its node. The record's value is a tree item handle for the tree
// and a row number for the list, so the kind has to be checked before the value is used. A value
// of 0 is refused for the tree but is the first row of the list.
CComStaDbsPmk* CKorvoMultiTab::ObjectOfRecord(const CItemRecord* record)
{
    if (!record)
        return nullptr;
    if (record->kind == CItemRecord::kTreeItem && m_pTreePage && record->value)
        return NodeOf(m_pTreePage->GetItemData(reinterpret_cast<HTREEITEM>(record->value)));
    if (record->kind == CItemRecord::kListRow && m_pListPage)
        return NodeOf(m_pListPage->GetItemData(static_cast<int>(record->value)));
    return nullptr;
}

void CKorvoMultiTab::CopyOrCut(CPtrArray& records, BOOL cut)
{
    if (!m_pSheet || records.GetSize() == 0)
        return;
    // Only the first record counts, even if several are selected.
    CComStaDbsPmk* object = ObjectOfRecord(static_cast<CItemRecord*>(records.GetAt(0)));
    if (!object)
        return;
    switch (object->GetObjectKind())
    {
    case kKindStation:
        if (cut)
            m_pSheet->CutStation(static_cast<CStation*>(object));
        else
            m_pSheet->CopyStationToClipboard(static_cast<CStation*>(object));
        break;
    case kKindDbs:
        if (cut)
            m_pSheet->CutDbs(static_cast<CDbs*>(object));
        else
            m_pSheet->CopyDbsToClipboard(static_cast<CDbs*>(object));
        break;
    case kKindPMakerConf:
    case kKindPMaker:
    case kKindPMakerExtend:
        if (cut)
            m_pSheet->CutPMaker(static_cast<CPMakerConf*>(object));
        else
            m_pSheet->CopyPMakerToClipboard(static_cast<CPMakerConf*>(object));
        break;
    default:
        break;
    }
}

void CKorvoMultiTab::Copy(CPtrArray& records)
{
    CopyOrCut(records, FALSE);
}

void CKorvoMultiTab::Cut(CPtrArray& records)
{
    CopyOrCut(records, TRUE);
}

void CKorvoMultiTab::Paste(CItemRecord* record)
{
    CComStaDbsPmk* object = ObjectOfRecord(record);
    if (!m_pSheet || !object)
        return;
    // The target decides what is pasted: the root takes a station, a station takes a block and a
    // block takes a variable. On a variable nothing is pasted, though the pages are still sorted
    // and redrawn.
    switch (object->GetObjectKind())
    {
    case kKindNone:
        m_pSheet->PasteStation();
        break;
    case kKindStation:
        m_pSheet->PasteDbs(static_cast<CStation*>(object));
        break;
    case kKindDbs:
        m_pSheet->PastePMaker(static_cast<CDbs*>(object));
        break;
    default:
        break;
    }
    SortPages();
    Invalidate(TRUE);
}

// Finds the parent under which the pages show the node: the sheet's root for a station, the owner
// for a block or a variable. Every other kind is cast to a variable, so the root must not be
// passed in. A station gets parent 0 when there is no sheet.
void CKorvoMultiTab::AddUnderParent(CComStaDbsPmk* object)
{
    DWORD_PTR parent = 0;
    switch (object->GetObjectKind())
    {
    case kKindStation:
        parent = m_pSheet ? ItemOf(m_pSheet->GetRoot()) : 0;
        break;
    case kKindDbs:
        parent = ItemOf(static_cast<CDbs*>(object)->GetOwner());
        break;
    default:
        parent = ItemOf(static_cast<CPMakerConf*>(object)->GetOwner());
        break;
    }
    NotifyPages(parent, ItemOf(object));
}

BOOL CKorvoMultiTab::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != CStationSheet::kTreeNotifyId)
        return CMultiTab::OnCommand(wParam, lParam);
    // For most codes lParam is the node concerned, but for the two sort switches it is the
    // switch's new value, so `object` must not be dereferenced before the code is known.
    auto* object = reinterpret_cast<CComStaDbsPmk*>(lParam);
    const int code = HIWORD(wParam);
    // A removed node's address may come back as another node's; a renamed one sorts anew.
    if (code >= CStationSheet::kVariableRemoving && code <= CStationSheet::kStationRenamed)
        m_keys.Clear();
    switch (code)
    {
    case CStationSheet::kVariableInserted:
    case CStationSheet::kDbsInserted:
    case CStationSheet::kStationInserted:
        AddUnderParent(object);
        break;
    // As for the other insertions, but the copy also becomes the current item and is selected.
    case CStationSheet::kVariableCopyInserted:
        AddUnderParent(object);
        SetCurrentItem(ItemOf(object));
        SelectObjectItem(ItemOf(object), TRUE);
        break;
    case CStationSheet::kVariableRemoving:
    case CStationSheet::kDbsRemoving:
    case CStationSheet::kStationRemoving:
        SelectItemAndNotify(ItemOf(object));
        break;
    case CStationSheet::kVariableRenamed:
    case CStationSheet::kDbsRenamed:
    case CStationSheet::kStationRenamed:
        // The pages get the new name first and are sorted after that. The sort finds the new place
        // only because the keys were cleared above; the node is then selected again where it has
        // moved to.
        BroadcastToPages(ItemOf(object), object->GetNameText());
        SortPages();
        SelectObjectItem(ItemOf(object), FALSE);
        break;
    case CStationSheet::kSortStationsSwitched:
        // Only the switch that was changed takes its value from lParam; the other is passed on as
        // it is.
        SetSortSwitches(lParam != 0, m_bSortVariablesByAddress);
        SortPages();
        break;
    case CStationSheet::kSortVariablesSwitched:
        SetSortSwitches(m_bSortStationsBySystem, lParam != 0);
        SortPages();
        break;
    case CStationSheet::kStationSystemChanged:
        // The station's kind picks the images of the station and of everything below it, so each
        // page that has a window is redrawn whole.
        if (m_pTreePage && m_pTreePage->GetSafeHwnd())
            m_pTreePage->Invalidate(TRUE);
        if (m_pListPage && m_pListPage->GetSafeHwnd())
            m_pListPage->Invalidate(TRUE);
        break;
    case CStationSheet::kVariableAddressChanged:
        // An address affects only the tree, and there only block server variables while the switch
        // for sorting by address is on.
        SortPages();
        break;
    case CStationSheet::kVariablePasted: {
        // Without moving the focus: the variable goes in where its block's item is.
        auto* variable = static_cast<CPMakerConf*>(object);
        AddItem(ItemOf(variable->GetOwner()), ItemOf(variable));
        break;
    }
    default:
        break;
    }
    // Every code under the sheet's notify id counts as handled, an unknown one too; the base class
    // sees only the other commands.
    return TRUE;
}
