// CTreePage: the tree page's items by object, the user's selection and double-click, texts
// and images from the control, deleting with the neighbour rule, sorting, and the
// multi-selection and clipboard keys.
#include "korvo/tools/TreePage.h"

#include "korvo/tools/MultiTab.h"

#include "platform/ui/KeyState.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WindowStyles.h"

IMPLEMENT_DYNAMIC(CTreePage, CTreeCtrl)

BEGIN_MESSAGE_MAP(CTreePage, CTreeCtrl)
ON_NOTIFY_REFLECT(TVN_SELCHANGED, OnSelChanged)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDING, OnExpanding)
ON_NOTIFY_REFLECT(TVN_ITEMEXPANDED, OnExpanded)
ON_NOTIFY_REFLECT(TVN_GETDISPINFO, OnDispInfo)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClk)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{
// WS_CHILD | WS_GROUP | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
// TVS_SHOWSELALWAYS; WS_EX_CONTROLPARENT | WS_EX_CLIENTEDGE.
constexpr DWORD kTreeStyle = 0x40030027;
constexpr DWORD kPageExStyle = 0x10200;
constexpr UINT kTreePageId = 1;
} // namespace

CTreePage::CTreePage() = default;

CTreePage::~CTreePage()
{
    // The window goes while the object is still a tree page.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CTreePage::Create(CImageList* images, CWnd* parent)
{
    if (!CreateEx(kPageExStyle, WC_TREEVIEW, nullptr, kTreeStyle, CRect(0, 0, 20, 20), parent, kTreePageId))
        return FALSE;
    EnableToolTips(TRUE);
    if (images && images->GetSafeHandle())
    {
        // The page borrows the caller's handle, so that image list must outlive the page's use of
        // it.
        m_imageList.Attach(images->GetSafeHandle());
        SetImageList(&m_imageList, TVSIL_NORMAL);
    }
    return TRUE;
}

void CTreePage::OnDestroy()
{
    ReleaseImages();
    CTreeCtrl::OnDestroy();
}

// ---- Items by object ----

HTREEITEM CTreePage::FindItem(DWORD_PTR object) const
{
    const auto it = m_items.find(object);
    return it == m_items.end() ? nullptr : it->second;
}

DWORD_PTR CTreePage::AddItem(DWORD_PTR parent, DWORD_PTR object)
{
    HTREEITEM parentItem = TVI_ROOT;
    if (parent != 0)
    {
        parentItem = FindItem(parent);
        if (!parentItem)
            return kNotAdded;
    }
    // Text and images are callbacks: the tree asks for them through TVN_GETDISPINFO, and the
    // object in the item data tells OnGetDispInfo what to look up.
    const HTREEITEM item =
        InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, LPSTR_TEXTCALLBACK,
                   I_IMAGECALLBACK, I_IMAGECALLBACK, 0, 0, static_cast<LPARAM>(object), parentItem, TVI_LAST);
    if (!item)
        return kNotAdded;
    // Adding an object again redirects its entry to the new item; the earlier item stays in the
    // tree.
    m_items[object] = item;
    return object;
}

DWORD_PTR CTreePage::AddItemSorted(DWORD_PTR parent, DWORD_PTR object)
{
    DWORD_PTR added = kNotAdded;
    if (parent == kRoot)
        added = AddItem(0, object);
    else if (FindItem(parent))
        added = AddItem(parent, object);
    if (added == kNotAdded)
        return kNotAdded;
    // The item was appended last; sorting its level moves it into place, and needs the map entry
    // AddItem has just made.
    SortLevel(object);
    return added;
}

void CTreePage::SelectItem(DWORD_PTR object, BOOL expand)
{
    const HTREEITEM item = FindItem(object);
    if (!item)
        return;
    // Moving the caret raises TVN_SELCHANGED. While quiet, OnSelChanged ignores it, so a selection
    // made by the program is not reported back, and restoring a refused selection cannot recurse.
    QuietScope quiet(*this);
    Select(item, TVGN_CARET);
    Select(item, TVGN_FIRSTVISIBLE);
    if (expand)
        Expand(item, TVE_EXPAND);
}

void CTreePage::DeleteAll()
{
    QuietScope quiet(*this);
    if (const HTREEITEM root = GetRootItem())
        Expand(root, TVE_COLLAPSE);
    DeleteAllItems();
    // The item handles died with the items, so the map and the marks must not keep them.
    m_items.clear();
    m_marks.RemoveAll();
}

void CTreePage::Withdraw(HTREEITEM item)
{
    // Children go first, recursively. Forgetting touches only the map here, not the tree, so the
    // sibling walk stays valid.
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
        Withdraw(child);
    const DWORD_PTR object = GetItemData(item);
    if (!m_pOwner)
    {
        // A page without a control has just its own map to clean.
        ForgetItem(object);
        return;
    }
    for (int i = 0; i < m_pOwner->GetPageCount(); ++i)
    {
        if (auto* page = dynamic_cast<CTabChild*>(m_pOwner->GetPage(i)))
            page->ForgetItem(object);
    }
}

DWORD_PTR CTreePage::DeleteItem(DWORD_PTR object)
{
    const HTREEITEM item = FindItem(object);
    if (!item)
        return 0;
    // For an only child the visible item above is its parent, so the caller gets the parent's
    // object as the next one to select; 0 means no neighbour was found.
    HTREEITEM neighbour = GetPrevSiblingItem(item);
    if (!neighbour)
        neighbour = GetNextSiblingItem(item);
    if (!neighbour)
        neighbour = GetPrevVisibleItem(item);
    // The neighbour's object is read while the tree is still intact.
    const DWORD_PTR next = neighbour ? GetItemData(neighbour) : 0;
    // Every object below the item leaves the pages, however deep: none may stay reachable
    // once its owner frees it.
    Withdraw(item);
    // Deleting the caret item makes the tree choose another one; the quiet scope keeps that choice
    // from reaching the control as a user's selection.
    QuietScope quiet(*this);
    CTreeCtrl::DeleteItem(item);
    return next;
}

void CTreePage::ForgetItem(DWORD_PTR object)
{
    m_items.erase(object);
}

// The new text is not needed: the tree holds no texts of its own and asks for the current one when
// it sorts and repaints.
void CTreePage::ItemChanged(DWORD_PTR object, CString)
{
    SortLevel(object);
    Invalidate(TRUE);
}

void CTreePage::Refresh(LPARAM, LPARAM)
{
    Invalidate(TRUE);
    SortAll();
}

// ---- Sorting ----

void CTreePage::SortBelow(HTREEITEM item)
{
    // The children flag alone is not enough: an item may show an expand button before a derived
    // page has filled it.
    if (!ItemHasChildren(item) || !GetChildItem(item))
        return;
    SortChildren(item);
    // The first child is fetched after the sort, since sorting may have changed which one it is.
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
        SortBelow(child);
}

void CTreePage::SortAll()
{
    if (const HTREEITEM root = GetRootItem())
        SortBelow(root);
}

void CTreePage::SortLevel(DWORD_PTR object)
{
    const HTREEITEM item = FindItem(object);
    if (!item)
        return;
    const HTREEITEM parent = GetParentItem(item);
    // A top-level item has no parent, so its level is sorted through TVI_ROOT.
    SortChildren(parent ? parent : TVI_ROOT);
}

void CTreePage::OnExpanding(NMHDR* header, LRESULT* result)
{
    // Handing over to a virtual method lets a derived page override the reaction without a message
    // map entry of its own.
    OnItemExpanding(reinterpret_cast<NMTREEVIEW*>(header), result);
}

void CTreePage::OnItemExpanding(NMTREEVIEW*, LRESULT* result)
{
    *result = 0;
}

void CTreePage::OnExpanded(NMHDR* header, LRESULT* result)
{
    const HTREEITEM item = reinterpret_cast<NMTREEVIEW*>(header)->itemNew.hItem;
    if (item && ItemHasChildren(item))
    {
        // Children may have been filled in while the item was expanding, so the level is sorted
        // now; any one child is enough to name it.
        if (const HTREEITEM first = GetChildItem(item))
            SortLevel(GetItemData(first));
    }
    *result = 0;
}

// ---- Texts, images, selection ----

void CTreePage::OnDispInfo(NMHDR* header, LRESULT* result)
{
    OnGetDispInfo(header, result);
}

void CTreePage::OnGetDispInfo(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMTVDISPINFO*>(header);
    *result = 0;
    if (!m_pOwner)
        return;
    CString treeText;
    CString listText;
    int image = 0;
    int selectedImage = 0;
    int listImage = 0;
    // The control supplies tree and list data together; the list text and list image are dropped
    // here.
    m_pOwner->GetItemViewData(static_cast<DWORD_PTR>(info->item.lParam), treeText, image, selectedImage,
                              listText, listImage);
    if (info->item.mask & TVIF_TEXT)
        CopyShownText(treeText, info->item.pszText, info->item.cchTextMax);
    if (info->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE))
    {
        info->item.iImage = image;
        info->item.iSelectedImage = selectedImage;
    }
}

void CTreePage::OnSelChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (IsQuiet() || !m_pOwner)
        return;
    if (!m_pOwner->CanSelect())
    {
        // When the control refuses a change, the tree has already moved the caret, so it is put
        // back on the current object.
        SelectItem(m_pOwner->GetCurrentObject(), FALSE);
        return;
    }
    const HTREEITEM item = reinterpret_cast<NMTREEVIEW*>(header)->itemNew.hItem;
    // The current object is set before the notification, so a receiver that asks the control sees
    // the new selection. No item gives object 0.
    m_pOwner->SetCurrentObject(item ? GetItemData(item) : 0);
    m_pOwner->SendSelectionNotification(m_pOwner->GetCurrentObject());
}

void CTreePage::OnDblClk(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (!m_pOwner)
        return;
    if (!m_pOwner->CanSelect())
    {
        SelectItem(m_pOwner->GetCurrentObject(), FALSE);
        return;
    }
    // The caret item counts, not the mouse position: a double-click on empty space reports the
    // item selected at that moment.
    const HTREEITEM caret = GetSelectedItem();
    m_pOwner->SetCurrentObject(caret ? GetItemData(caret) : 0);
    m_pOwner->SendDoubleClickNotification(m_pOwner->GetCurrentObject());
}

// ---- Multi-selection ----

void CTreePage::SetMultiSelect(BOOL on)
{
    m_bMultiSelect = on;
}

void CTreePage::Mark(HTREEITEM item, BOOL selected)
{
    if (!item)
        return;
    SetItemState(item, selected ? TVIS_SELECTED : 0, TVIS_SELECTED);
    // The lookup keeps each item in the list at most once, in step with the selected state set
    // above.
    const POSITION at = m_marks.Find(item);
    if (selected && !at)
        m_marks.AddTail(item);
    else if (!selected && at)
        m_marks.RemoveAt(at);
}

void CTreePage::ClearMarks()
{
    while (!m_marks.IsEmpty())
        SetItemState(m_marks.RemoveHead(), 0, TVIS_SELECTED);
}

BOOL CTreePage::SelectRange(HTREEITEM first, HTREEITEM second)
{
    // Walking down from the top finds whichever end comes first, so the ends may be given in
    // either order.
    HTREEITEM item = GetRootItem();
    while (item && item != first && item != second)
        item = GetNextVisibleItem(item);
    if (!item)
        return FALSE;
    // With visible items A to E, first D and second B, the walk stops at B and the last item is D:
    // B, C and D are marked and E is cleared.
    const HTREEITEM last = item == first ? second : first;
    ClearMarks();
    bool past = false;
    for (; item; item = GetNextVisibleItem(item))
    {
        if (past)
        {
            // ClearMarks reaches marked items only; one the tree selected itself, such as the
            // caret, loses the state here.
            SetItemState(item, 0, TVIS_SELECTED);
            continue;
        }
        Mark(item, TRUE);
        past = item == last;
    }
    return TRUE;
}

void CTreePage::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_bMultiSelect)
    {
        CTreeCtrl::OnLButtonDown(flags, point);
        return;
    }
    const HTREEITEM hit = HitTest(point);
    if (flags & MK_CONTROL)
    {
        if (!hit)
        {
            CTreeCtrl::OnLButtonDown(flags, point);
            return;
        }
        // The wanted state and the old caret's state are read before the base class handles the
        // click, because that changes both.
        const BOOL selected = !(GetItemState(hit, TVIS_SELECTED) & TVIS_SELECTED);
        const HTREEITEM caret = GetSelectedItem();
        const BOOL caretSelected = caret && (GetItemState(caret, TVIS_SELECTED) & TVIS_SELECTED);
        // A click on the caret must be a new selection for the tree to take it.
        if (caret == hit)
            Select(nullptr, TVGN_CARET);
        CTreeCtrl::OnLButtonDown(flags, point);
        // Marking comes after the base call so that the toggle wins over the tree's own selection.
        // With A selected as caret, Ctrl-click on an unselected B leaves both marked.
        Mark(hit, selected);
        // The tree took the state from the old caret when the caret moved: it gets it back.
        if (caret && caret != hit)
            Mark(caret, caretSelected);
        m_hAnchor = nullptr;
        return;
    }
    if (flags & MK_SHIFT)
    {
        // The anchor is the caret from before the click and survives further Shift-clicks, so each
        // new range pivots on the same item.
        if (!m_hAnchor)
            m_hAnchor = GetSelectedItem();
        if (GetSelectedItem() == hit)
            Select(nullptr, TVGN_CARET);
        CTreeCtrl::OnLButtonDown(flags, point);
        // The range is marked last, as the tree's handling of the click alters selected states.
        if (m_hAnchor)
            SelectRange(m_hAnchor, hit);
        return;
    }
    ClearMarks();
    m_hAnchor = nullptr;
    CTreeCtrl::OnLButtonDown(flags, point);
}

void CTreePage::OnKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    if (m_bMultiSelect)
    {
        if ((key == VK_UP || key == VK_DOWN) && ::GetKeyState(VK_SHIFT) < 0)
        {
            const HTREEITEM caret = GetSelectedItem();
            if (!m_hAnchor)
            {
                // The first Shift+arrow step fixes the anchor and starts a fresh selection.
                m_hAnchor = caret;
                ClearMarks();
            }
            const HTREEITEM target = key == VK_UP ? GetPrevVisibleItem(caret) : GetNextVisibleItem(caret);
            if (!caret || !target)
                return;
            // Selecting the target sets its selected state, so the old state must be read first.
            const BOOL targetSelected = (GetItemState(target, TVIS_SELECTED) & TVIS_SELECTED) != 0;
            Select(target, TVGN_CARET);
            // Back towards the anchor the range shrinks; away from it, it grows.
            if (targetSelected)
            {
                // The tree has already taken the selected state from the old caret; only its mark
                // is left to remove. Down twice from B marks B and C with the caret on D; up twice
                // leaves just B marked.
                if (const POSITION at = m_marks.Find(caret))
                    m_marks.RemoveAt(at);
            }
            else
            {
                Mark(caret, TRUE);
            }
            // The caret has moved already; the base class would move it a second time.
            return;
        }
        // Shift, Ctrl and Alt have codes below VK_SPACE, so pressing a modifier alone keeps the
        // marks and the anchor.
        if (key >= VK_SPACE)
        {
            m_hAnchor = nullptr;
            ClearMarks();
        }
    }
    // The clipboard keys see the caret item only, not the marks.
    CPtrArray records;
    auto* record = new CItemRecord;
    record->kind = CItemRecord::kTreeItem;
    // The value is the item handle, not the object, and is 0 when nothing is selected.
    record->value = reinterpret_cast<DWORD_PTR>(GetSelectedItem());
    records.Add(record);
    ActOnClipboardKey(*this, key, records);
    // The record lives only for this call, so a handler that needs its contents later must copy
    // them.
    FreeRecords(records);
    CTreeCtrl::OnKeyDown(key, repeatCount, flags);
}

// ---- The clipboard keys reach the control ----

void CTreePage::Copy(CPtrArray& records)
{
    // A derived page can override these four to handle the keys itself; without a control they do
    // nothing.
    if (m_pOwner)
        m_pOwner->Copy(records);
}

void CTreePage::Paste(CItemRecord* record)
{
    if (m_pOwner)
        m_pOwner->Paste(record);
}

void CTreePage::Cut(CPtrArray& records)
{
    if (m_pOwner)
        m_pOwner->Cut(records);
}

void CTreePage::Delete(CPtrArray& records, int)
{
    if (m_pOwner)
        m_pOwner->Delete(records, 1);
}
