// CTreeCtrl.
#include "platform/ui/TreeCtrl.h"

#include "platform/ui/ImageList.h"
#include "platform/ui/WindowMessage.h"

// Wraps a tree view window by turning each call into a TVM_ message sent to m_hWnd, so the window
// must exist before items are touched. The object keeps no copy of the items; texts, images, data
// and states live in the control and are named by HTREEITEM. The convenience methods funnel into a
// few general ones: inserting into InsertItem with a structure, walking into GetNextItem,
// selecting into Select, and attributes into GetItem and SetItem. A factory registered at start-up
// makes a window of this class that is reached by its handle a CTreeCtrl.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

namespace
{
// A window of the class taken by handle is a CTreeCtrl.
const bool g_temporaryClass =
    (AfxRegisterTemporaryClass(WC_TREEVIEW, [] { return static_cast<CWnd*>(new CTreeCtrl); }), true);
} // namespace

namespace
{
// Passes only the address. SendMessage returns after the control has handled the message, so
// structures on the caller's stack live long enough. HTREEITEM is a pointer type and goes through
// here too.
template <class T> LPARAM Ptr(T* p)
{
    return reinterpret_cast<LPARAM>(p);
}
} // namespace

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(WC_TREEVIEW, nullptr, style, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT insert)
{
    return reinterpret_cast<HTREEITEM>(::SendMessage(m_hWnd, TVM_INSERTITEM, 0, Ptr(insert)));
}

// The mask decides which values count: an image or state given without its TVIF_ bit is ignored.
// The const_cast is there because the structure also serves for reading; inserting does not write
// to the text.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state,
                                UINT stateMask, LPARAM lParam, HTREEITEM parent, HTREEITEM insertAfter)
{
    TVINSERTSTRUCT insert{};
    insert.hParent = parent;
    insert.hInsertAfter = insertAfter;
    insert.item.mask = mask;
    insert.item.pszText = const_cast<LPSTR>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = lParam;
    return InsertItem(&insert);
}

// Only TVIF_TEXT is set, so the zeros are placeholders and not image 0 or state 0.
HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM insertAfter)
{
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, insertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM insertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0,
                      parent, insertAfter);
}

// The item's whole subtree goes with it, so handles kept to its descendants become invalid as
// well.
BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_DELETEITEM, 0, Ptr(item)));
}

BOOL CTreeCtrl::DeleteAllItems()
{
    return DeleteItem(TVI_ROOT);
}

// Answers null when there is no such item, which ends a walk: take GetChildItem of a parent, then
// GetNextSiblingItem until null.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    return reinterpret_cast<HTREEITEM>(::SendMessage(m_hWnd, TVM_GETNEXTITEM, code, Ptr(item)));
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    return GetNextItem(item, TVGN_CHILD);
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    return GetNextItem(item, TVGN_NEXT);
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    return GetNextItem(item, TVGN_PREVIOUS);
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    return GetNextItem(item, TVGN_PARENT);
}

// Asks about the tree as a whole, so no starting item is needed; the selected, drop target and
// root getters pass null for the same reason.
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const
{
    return GetNextItem(nullptr, TVGN_FIRSTVISIBLE);
}

HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM item) const
{
    return GetNextItem(item, TVGN_NEXTVISIBLE);
}

HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM item) const
{
    return GetNextItem(item, TVGN_PREVIOUSVISIBLE);
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    return GetNextItem(nullptr, TVGN_CARET);
}

HTREEITEM CTreeCtrl::GetDropHilightItem() const
{
    return GetNextItem(nullptr, TVGN_DROPHILITE);
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    return GetNextItem(nullptr, TVGN_ROOT);
}

// Reads the control's child flag, which can be set through TVIF_CHILDREN before any child is
// inserted, so TRUE does not promise that GetChildItem finds one. A failed query counts as no
// children.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    TVITEM info{};
    info.mask = TVIF_CHILDREN | TVIF_HANDLE;
    info.hItem = item;
    return GetItem(&info) && info.cChildren != 0;
}

UINT CTreeCtrl::GetCount() const
{
    return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETCOUNT, 0, 0));
}

// Counts the rows that fit fully in the client area, not the items present: with room for ten rows
// and three items it still answers 10.
UINT CTreeCtrl::GetVisibleCount() const
{
    return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETVISIBLECOUNT, 0, 0));
}

// The code chooses the effect: TVGN_CARET moves the selection, TVGN_DROPHILITE marks a drop
// target, TVGN_FIRSTVISIBLE scrolls the item to the top. A null item with the first two clears the
// selection or the mark.
BOOL CTreeCtrl::Select(HTREEITEM item, UINT code)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_SELECTITEM, code, Ptr(item)));
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    return Select(item, TVGN_CARET);
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM item)
{
    return Select(item, TVGN_DROPHILITE);
}

BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM item)
{
    return Select(item, TVGN_FIRSTVISIBLE);
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_EXPAND, code, Ptr(item)));
}

// FALSE is no sign of failure: the control also answers it when the item was already in view or
// when parents had to be expanded.
BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_ENSUREVISIBLE, 0, Ptr(item)));
}

// The caller sets hItem and the mask first; only the fields named in the mask are filled.
BOOL CTreeCtrl::GetItem(TVITEM* item) const
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_GETITEM, 0, Ptr(item)));
}

BOOL CTreeCtrl::SetItem(TVITEM* item)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_SETITEM, 0, Ptr(item)));
}

// Changes just the attributes in the mask, which lets the single-attribute setters below pass
// zeros and null for the rest. TVIF_HANDLE is added here, so callers leave it out.
BOOL CTreeCtrl::SetItem(HTREEITEM item, UINT mask, LPCSTR text, int image, int selectedImage, UINT state,
                        UINT stateMask, LPARAM lParam)
{
    TVITEM info{};
    info.hItem = item;
    info.mask = mask | TVIF_HANDLE;
    info.pszText = const_cast<LPSTR>(text);
    info.iImage = image;
    info.iSelectedImage = selectedImage;
    info.state = state;
    info.stateMask = stateMask;
    info.lParam = lParam;
    return SetItem(&info);
}

// Holds up to 4095 characters and the terminator; longer text is cut. A failed query gives an
// empty string, the same as an item without text.
CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    char buffer[4096] = {};
    TVITEM info{};
    info.hItem = item;
    info.mask = TVIF_TEXT | TVIF_HANDLE;
    info.pszText = buffer;
    info.cchTextMax = sizeof buffer;
    return GetItem(&info) ? CString(buffer) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text)
{
    return SetItem(item, TVIF_TEXT, text, 0, 0, 0, 0, 0);
}

// Both outputs are written even on failure, when they are 0 from the cleared structure. Since 0 is
// also a valid image index, check the result.
BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    TVITEM info{};
    info.hItem = item;
    info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    const BOOL ok = GetItem(&info);
    image = info.iImage;
    selectedImage = info.iSelectedImage;
    return ok;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    return SetItem(item, TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, selectedImage, 0, 0, 0);
}

// Gives 0 for a failed query as well as for stored data of 0.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEM info{};
    info.hItem = item;
    info.mask = TVIF_PARAM | TVIF_HANDLE;
    return GetItem(&info) ? static_cast<DWORD_PTR>(info.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    return SetItem(item, TVIF_PARAM, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(data));
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    // Unlike the other item messages here, this one takes the item in wParam, with the mask in
    // lParam.
    return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
}

// Only bits in the mask change: state 0 with mask TVIS_BOLD clears bold and leaves the rest, while
// a state bit outside the mask has no effect.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    return SetItem(item, TVIF_STATE, nullptr, 0, 0, state, mask, 0);
}

BOOL CTreeCtrl::SortChildren(HTREEITEM item)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_SORTCHILDREN, 0, Ptr(item)));
}

// The comparison function receives the lParam values of two items, not their handles, so item data
// must be set before sorting.
BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB sort)
{
    return static_cast<BOOL>(::SendMessage(m_hWnd, TVM_SORTCHILDRENCB, 0, Ptr(sort)));
}

// The rectangle carries data both ways: the message expects the item's handle at its start and
// then writes the coordinates over it. After FALSE the contents are therefore not usable. A null
// rectangle is refused before that write.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const
{
    if (!rect)
        return FALSE;
    *reinterpret_cast<HTREEITEM*>(rect) = item;
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, TVM_GETITEMRECT, static_cast<WPARAM>(textOnly), Ptr(rect)));
}

// The point is in client coordinates. The flags tell which part was hit, or where outside the
// items the point lies, and may be left out.
HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const
{
    TVHITTESTINFO info{};
    info.pt = point;
    const HTREEITEM item = HitTest(&info);
    if (flags)
        *flags = info.flags;
    return item;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* info) const
{
    return reinterpret_cast<HTREEITEM>(::SendMessage(m_hWnd, TVM_HITTEST, 0, Ptr(info)));
}

// Null images take the list of that type away.
HIMAGELIST CTreeCtrl::SetImageList(CImageList* images, int type)
{
    return reinterpret_cast<HIMAGELIST>(
        ::SendMessage(m_hWnd, TVM_SETIMAGELIST, static_cast<WPARAM>(type),
                      reinterpret_cast<LPARAM>(images ? images->GetSafeHandle() : nullptr)));
}

HIMAGELIST CTreeCtrl::GetImageList(int type) const
{
    return reinterpret_cast<HIMAGELIST>(
        ::SendMessage(m_hWnd, TVM_GETIMAGELIST, static_cast<WPARAM>(type), 0));
}

UINT CTreeCtrl::GetIndent() const
{
    return static_cast<UINT>(::SendMessage(m_hWnd, TVM_GETINDENT, 0, 0));
}

void CTreeCtrl::SetIndent(UINT indent)
{
    ::SendMessage(m_hWnd, TVM_SETINDENT, indent, 0);
}

// Null when editing could not start. The control needs TVS_EDITLABELS and the focus for this. The
// edit window lasts only as long as the editing, so do not keep the pointer.
CWnd* CTreeCtrl::EditLabel(HTREEITEM item)
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, TVM_EDITLABEL, 0, Ptr(item))));
}

CWnd* CTreeCtrl::GetEditControl() const
{
    return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, TVM_GETEDITCONTROL, 0, 0)));
}
