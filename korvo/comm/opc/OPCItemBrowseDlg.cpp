// The OPC item browse dialog, its tab control and its two lists.
#include "korvo/comm/opc/OPCItemBrowseDlg.h"

#include "browser/BaseBrowserObject.h"
#include "korvo/util/DrawPrimitives.h"
#include "korvo/util/EnterString.h"
#include "korvo/util/SystemServices.h"
#include "lang/Resource.h"

#include "platform/base/Rect.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/DC.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <vector>

namespace
{
// The tab control's notify code for a double click in a page (it arrives as -3).
constexpr WORD kDoubleClick = CMultiTab::kDoubleClickCode;
// Full-row select and header drag and drop.
constexpr DWORD kPickedListExStyle = 0x20 | 0x10;

// Tree items, list rows and the tab control's notifications carry the node pointer as an integer.
// A value of 0 comes back as a null pointer, which is how a picked row that no longer owns a node
// reads.
CTreeItem* NodeOf(DWORD_PTR object)
{
    return reinterpret_cast<CTreeItem*>(object);
}

// The children of a browser node in the order the enumeration gives them; each with one
// reference the caller releases. FALSE when the enumeration fails.
BOOL EnumerateChildren(IBaseBrowserObject* node, std::vector<IUnknown*>& children, HRESULT* failure = nullptr)
{
    // The vector is emptied before anything can fail, so after FALSE the caller finds no stale
    // children in it.
    children.clear();
    // A null node returns without touching `failure`; a caller that wants a code for this case has
    // to set it beforehand, as OnInitDialog does with E_NOINTERFACE.
    if (!node)
        return FALSE;
    DWORD count = 0;
    IEnumUnknown* objects = nullptr;
    const HRESULT result = node->EnumObjects(&count, &objects, FALSE);
    if (FAILED(result) || !objects)
    {
        // A success code without an enumerator is still a failure here; it is reported as E_FAIL
        // so that the caller never gets FALSE together with a success code from the call.
        if (failure)
            *failure = FAILED(result) ? result : E_FAIL;
        return FALSE;
    }
    objects->Reset();
    for (;;)
    {
        IUnknown* child = nullptr;
        ULONG fetched = 0;
        // One object is fetched per call, and anything but S_OK with exactly one object ends the
        // loop. A pointer that arrives with another status is released here, since it never gets
        // into the vector.
        if (objects->Next(1, &child, &fetched) != S_OK || fetched != 1 || !child)
        {
            if (child)
                child->Release();
            break;
        }
        // The reference that Next handed out moves into the vector; the callers release it after
        // they have made their node.
        children.push_back(child);
    }
    objects->Release();
    return TRUE;
}

// The type of a browser node; BOT_NOTYPE when it cannot be asked.
void TypeOf(IUnknown* object, BROWSEOBJECTTYPE& type, BROWSEOBJECTSUBTYPE& subType)
{
    type = BOT_NOTYPE;
    subType = BOST_NOTYPE;
    void* browser = nullptr;
    if (FAILED(object->QueryInterface(IID_IBaseBrowserObject, &browser)) || !browser)
        return;
    DWORD flags = 0;
    auto* node = static_cast<IBaseBrowserObject*>(browser);
    // On failure the outputs may already be half written, so both are set back and the caller sees
    // either a full answer or none.
    if (FAILED(node->GetBrowseObjectType(&type, &subType, &flags)))
    {
        type = BOT_NOTYPE;
        subType = BOST_NOTYPE;
    }
    node->Release();
}

// Gives null when the page's owner is some other kind of tab control; OnItemExpanding then leaves
// the branch as it is.
COPCItemMultiTab* TabOf(CTabChild& page)
{
    return dynamic_cast<COPCItemMultiTab*>(page.m_pOwner);
}
} // namespace

// ---- The pages ----

DWORD_PTR COPCItemTreePage::AddItem(DWORD_PTR parent, DWORD_PTR object)
{
    // Parent 0 stands for the top level. Any other parent must already have an item in the tree,
    // otherwise the node is refused with kNotAdded.
    HTREEITEM parentItem = TVI_ROOT;
    if (parent != 0)
    {
        parentItem = FindItem(parent);
        if (!parentItem)
            return kNotAdded;
    }
    CTreeItem* node = NodeOf(object);
    const BOOL leaf = node->IsPickable();
    TVINSERTSTRUCT insert{};
    insert.hParent = parentItem;
    insert.hInsertAfter = TVI_LAST;
    // The text is left to a callback, so the control asks for it when it draws the item, while the
    // images and the child flag are fixed at insertion.
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = LPSTR_TEXTCALLBACK;
    insert.item.iImage = leaf ? COPCItemMultiTab::kLeafImage : COPCItemMultiTab::kClosedImage;
    insert.item.iSelectedImage = leaf ? COPCItemMultiTab::kLeafImage : COPCItemMultiTab::kClosedSelectedImage;
    // The expand button has to appear before any child is loaded, as opening the branch is what
    // loads them. A branch therefore gets 1 when it has nodes already or its object reports
    // children, and a leaf gets 0.
    insert.item.cChildren = leaf ? 0 : (node->m_children.GetSize() > 0 || node->HasObjectChildren() ? 1 : 0);
    insert.item.lParam = static_cast<LPARAM>(object);
    const HTREEITEM item = InsertItem(&insert);
    if (!item)
        return kNotAdded;
    // Entries are keyed by the node pointer, so a node should be inserted into the tree once; a
    // second insertion would replace the first item here.
    m_items[object] = item;
    return object;
}

// Loads a branch on its first expansion. The closed-folder image doubles as the "not loaded yet"
// mark: an item with any other image, such as a leaf or an opened folder, returns at once and gets
// no second set of children.
void COPCItemTreePage::OnItemExpanding(NMTREEVIEW* info, LRESULT* result)
{
    *result = 0;
    if (!(info->action & TVE_EXPAND))
        return;
    const HTREEITEM item = info->itemNew.hItem;
    int image = 0;
    int selected = 0;
    if (!GetItemImage(item, image, selected) || image != COPCItemMultiTab::kClosedImage)
        return;
    CTreeItem* node = NodeOf(GetItemData(item));
    COPCItemMultiTab* tab = TabOf(*this);
    if (!node || !tab)
        return;
    BeginWaitCursor();
    // The image changes before the children are fetched, which marks the branch as loaded. Without
    // this step each further expansion would add the same children again.
    SetItemImage(item, COPCItemMultiTab::kOpenImage, COPCItemMultiTab::kOpenSelectedImage);
    std::vector<IUnknown*> children;
    // A failed enumeration leaves the vector empty, so the branch simply opens with nothing below
    // it.
    EnumerateChildren(node->GetNode(), children);
    for (IUnknown* child : children)
    {
        BROWSEOBJECTTYPE type = BOT_NOTYPE;
        BROWSEOBJECTSUBTYPE subType = BOST_NOTYPE;
        TypeOf(child, type, subType);
        // Server categories other than Data Access are left out.
        if (!(type == BOT_SERVER_SPECIFICATION && subType != BOST_DA))
        {
            // The node goes in through the tab control and not straight into this page, with its
            // parent node as the position in the tree.
            auto* added = new CTreeItem(node, child, TRUE);
            tab->AddItem(reinterpret_cast<DWORD_PTR>(node), reinterpret_cast<DWORD_PTR>(added));
        }
        // Released for the children that were left out as well, because the vector holds a
        // reference to every one of them.
        child->Release();
    }
    EndWaitCursor();
}

DWORD_PTR COPCItemListPage::AddItem(DWORD_PTR position, DWORD_PTR object)
{
    const int count = GetItemCount();
    // A position past the end appends. With 5 rows, position 2 inserts at row 2 and position 9
    // becomes row 5; the comparison is unsigned, so a huge value also ends up at the end and never
    // turns into a negative row.
    const int row = position <= static_cast<DWORD_PTR>(count) ? static_cast<int>(position) : count;
    const int image =
        NodeOf(object)->IsPickable() ? COPCItemMultiTab::kLeafImage : COPCItemMultiTab::kOpenImage;
    InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, row, LPSTR_TEXTCALLBACK, 0, 0, image,
               static_cast<LPARAM>(object));
    return object;
}

// ---- The tab control ----

COPCItemMultiTab::COPCItemMultiTab()
{
    m_nBitmapId = IDB_CONFIG_TREE;
    m_nTreeTabImage = 17;
    m_nListTabImage = 18;
    // The dialog switches the tree page on.
    m_bTreeEnabled = 0;
    m_pTreePage = new COPCItemTreePage;
    m_pListPage = new COPCItemListPage;
}

// A null object gives empty texts and the folder images. The list gets the full name because its
// flat rows have no parents that would tell two equal short names apart.
void COPCItemMultiTab::GetItemViewData(DWORD_PTR object, CString& treeText, int& treeImage,
                                       int& treeSelectedImage, CString& listText, int& listImage)
{
    CTreeItem* node = NodeOf(object);
    treeText = node ? node->GetObjectName() : CString();
    listText = node ? node->GetFullObjectName() : CString();
    const BOOL leaf = node && node->IsPickable();
    treeImage = leaf ? kLeafImage : kClosedImage;
    treeSelectedImage = leaf ? kLeafImage : kClosedSelectedImage;
    listImage = leaf ? kLeafImage : kOpenImage;
}

// ---- The picked items ----

void COPCItemListCtrl::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    if (!dc)
        return;
    const int row = static_cast<int>(drawItem->itemID);
    const UINT state = GetItemState(row, LVIS_SELECTED | LVIS_DROPHILITED);
    const bool hasFocus = ::GetFocus() == m_hWnd;
    // A selected row counts as highlighted when the list has the focus or the style
    // LVS_SHOWSELALWAYS; a drop target always does. OnInitDialog sets that style, so in this
    // dialog the selection stays visible while a button has the focus.
    const bool highlighted = (state & LVIS_DROPHILITED) ||
                             ((state & LVIS_SELECTED) && (hasFocus || (GetStyle() & LVS_SHOWSELALWAYS)));
    const CString name = GetItemText(row, 0);
    COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT);
    // Highlighting wins over the conflict colour, so a conflicting row shows its blue only while
    // it is not highlighted.
    if (highlighted)
        text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    else if (m_pDialog && m_pDialog->IsConflict(name))
        text = RGB(0, 0, 255);
    // Saves the colours and the background mode changed below; the matching RestoreDC hands the
    // context back as it came.
    const int saved = dc->SaveDC();
    CRect bounds;
    GetItemRect(row, &bounds, LVIR_BOUNDS);
    dc->FillSolidRect(&bounds, ::GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc->SetTextColor(text);
    dc->SetBkMode(TRANSPARENT);
    // The margin is two space widths on either side. If a space is 4 pixels wide, the inset is 8
    // and a cell of 100 pixels keeps 84 for its text.
    const int inset = 2 * dc->GetTextExtent(CString(" ")).cx;
    CRect label;
    GetItemRect(row, &label, LVIR_LABEL);
    label.DeflateRect(inset, 0);
    constexpr UINT kFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP | DT_END_ELLIPSIS;
    dc->DrawText(name, &label, kFormat | DT_LEFT);
    CHeaderCtrl* header = GetHeaderCtrl();
    // Without a header control the count falls back to 2, the number of columns OnInitDialog
    // inserts.
    const int columns = header ? header->GetItemCount() : 2;
    for (int column = 1; column < columns; ++column)
    {
        const UINT align = ColumnTextAlignment(*this, column);
        CRect cell;
        GetSubItemRect(row, column, LVIR_LABEL, cell);
        cell.DeflateRect(inset, 0);
        dc->DrawText(GetItemText(row, column), &cell, kFormat | align);
    }
    dc->RestoreDC(saved);
}

// ---- The dialog ----

BEGIN_MESSAGE_MAP(COPCItemBrowseDlg, CResizingDialog)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

RECT& COPCItemBrowseDlg::RememberedRect()
{
    // Zero until a dialog has been resized, and OnInitDialog takes an empty rectangle to mean that
    // no size is known. The reference is writable, which OnSize uses to store the new size.
    static RECT rect{0, 0, 0, 0};
    return rect;
}

// The list and tab objects exist from here on, but their windows are attached in OnInitDialog. A
// null server, or one without the browser interface, leaves m_pServer null; the constructor
// reports nothing and OnInitDialog shows the error.
COPCItemBrowseDlg::COPCItemBrowseDlg(IUnknown* server, NameUsed nameUsed, CWnd* parent)
    : CResizingDialog(IDD_OPC_ITEM_BROWSE, parent), m_pList(new COPCItemListCtrl(this)),
      m_pTab(new COPCItemMultiTab), m_nameUsed(std::move(nameUsed))
{
    SetAnchors(7, kGrowWidth | kGrowHeight, kEndOfList);
    SetCtrlAnchorRange(1, 4, kMoveRight | kMoveDown);
    SetAnchors(5, kGrowHeight | kMoveRight, kEndOfList);
    if (server)
    {
        void* browser = nullptr;
        if (SUCCEEDED(server->QueryInterface(IID_IBaseBrowserObject, &browser)))
            m_pServer = static_cast<IBaseBrowserObject*>(browser);
    }
}

// The order matters: the window goes first, since OnDestroy still reads the picked list, and the
// top-level nodes go after the tab control whose items point to them. The nodes in m_result are
// deleted too, so a caller must copy them or take them out of the array before the dialog object
// ends.
COPCItemBrowseDlg::~COPCItemBrowseDlg()
{
    if (m_hWnd)
        DestroyWindow();
    delete m_pTab;
    delete m_pList;
    if (m_pServer)
        m_pServer->Release();
    for (int i = 0; i < m_topLevel.GetSize(); ++i)
        delete m_topLevel[i];
    m_topLevel.RemoveAll();
    for (int i = 0; i < m_result.GetSize(); ++i)
        delete m_result[i];
    m_result.RemoveAll();
}

void COPCItemBrowseDlg::CreateTabControl()
{
    // The tree page has to be enabled before the control is created, so m_bNoTreePage takes effect
    // only when it is set before the dialog opens.
    if (!m_bNoTreePage)
        m_pTab->EnableTreePage(TRUE);
    m_pTab->CreateFromPlaceholder(this, IDC_OPC_ITEM_TREE, this, IDC_OPC_ITEM_TREE,
                                  CMultiTab::kNoNotification);
    // Multiple selection is what lets OnAdd collect several branches in one go.
    if (CTreePage* tree = m_pTab->GetTreePage())
        tree->SetMultiSelect(TRUE);
}

BOOL COPCItemBrowseDlg::OnInitDialog()
{
    CResizingDialog::OnInitDialog();
    CreateTabControl();
    m_pList->SubclassDlgItem(IDC_OPC_ITEM_PICKED, this);
    // Keeps the selection visible when the focus moves to the Add or Remove button.
    m_pList->ModifyStyle(0, LVS_SHOWSELALWAYS);
    m_pList->SetExtendedStyle(m_pList->GetExtendedStyle() | kPickedListExStyle);

    std::vector<IUnknown*> children;
    HRESULT failure = S_OK;
    // EnumerateChildren is not called without a server, so the code for the message is set here.
    if (!m_pServer)
        failure = E_NOINTERFACE;
    if (m_pServer && EnumerateChildren(m_pServer, children, &failure))
    {
        for (IUnknown* child : children)
        {
            BROWSEOBJECTTYPE type = BOT_NOTYPE;
            BROWSEOBJECTSUBTYPE subType = BOST_NOTYPE;
            TypeOf(child, type, subType);
            auto* node = new CTreeItem(nullptr, child, subType == BOST_DA);
            // The array owns the top-level nodes until the destructor deletes them; the tab
            // control is given the bare pointer.
            m_topLevel.Add(node);
            m_pTab->AddItem(0, reinterpret_cast<DWORD_PTR>(node));
            child->Release();
        }
    }
    else
    {
        // The system's text for the code comes first, and the bare number is used when there is
        // none: E_NOINTERFACE would then read "System Error 0x80004002". The dialog stays open
        // after the message, with nothing to browse.
        CString message;
        AppendSystemErrorText(static_cast<DWORD>(failure), message);
        if (message.IsEmpty())
            message.Format("System Error 0x%08X", static_cast<unsigned>(failure));
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    }

    m_pList->InsertColumn(0, "Korvo", LVCFMT_LEFT, 100);
    m_pList->InsertColumn(1, "OPC", LVCFMT_LEFT, 100);
    UpdateData(FALSE);
    m_pTab->SortPages();

    // Brings back the size alone; SWP_NOMOVE leaves the position as the dialog has it.
    const RECT& remembered = RememberedRect();
    if (remembered.right - remembered.left > 0 && remembered.bottom - remembered.top > 0)
        SetWindowPos(nullptr, 0, 0, remembered.right - remembered.left, remembered.bottom - remembered.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Cleared last, so that the WM_SIZE messages sent while the dialog is being built, including
    // those from SetWindowPos above, do not overwrite the remembered size.
    m_bInitialising = FALSE;
    return TRUE;
}

void COPCItemBrowseDlg::OnDestroy()
{
    // The picked rows own copies of their nodes; OK has taken them where it was pressed.
    if (m_pList->m_hWnd)
    {
        // After OnOK the row data is 0 and the delete does nothing; after Cancel it frees the
        // copies. Zeroing the data keeps later messages from finding a deleted node.
        for (int row = 0; row < m_pList->GetItemCount(); ++row)
        {
            delete NodeOf(m_pList->GetItemData(row));
            m_pList->SetItemData(row, 0);
        }
    }
    CResizingDialog::OnDestroy();
}

void COPCItemBrowseDlg::OnSize(UINT type, int cx, int cy)
{
    CResizingDialog::OnSize(type, cx, cy);
    if (m_bInitialising || !m_hWnd)
        return;
    // The outer window rectangle is stored, not cx and cy, which are the client size; SetWindowPos
    // in OnInitDialog expects the outer size.
    CRect window;
    GetWindowRect(&window);
    RememberedRect() = window;
}

// The comparison is exact, including upper and lower case.
BOOL COPCItemBrowseDlg::IsConflict(const char* name) const
{
    for (int i = 0; i < m_conflicts.GetSize(); ++i)
    {
        if (m_conflicts[i] == name)
            return TRUE;
    }
    return FALSE;
}

// With no NameUsed function given, the identifier rule alone decides.
BOOL COPCItemBrowseDlg::IsUnusable(const char* name) const
{
    return (m_nameUsed && m_nameUsed(name)) || !IsValidIdentifier(name);
}

// Must follow every change of m_conflicts. The length of the picked list plays no part, so OK is
// also enabled when nothing is picked.
void COPCItemBrowseDlg::UpdateOk()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(m_conflicts.GetSize() == 0);
}

// Takes out one entry at most and does nothing for a name that is not listed. The button is left
// alone, so the callers run UpdateOk afterwards.
void COPCItemBrowseDlg::RemoveConflict(const char* name)
{
    for (int i = 0; i < m_conflicts.GetSize(); ++i)
    {
        if (m_conflicts[i] == name)
        {
            m_conflicts.RemoveAt(i);
            break;
        }
    }
}

void COPCItemBrowseDlg::AddPickedItem(CTreeItem* node, BOOL select)
{
    // Branches are dropped silently, which lets AddSubtree and OnAdd pass every node they meet
    // without asking first.
    if (!node || !node->IsPickable())
        return;
    const CString name = node->GetVariableName();
    LVFINDINFO find{};
    find.flags = LVFI_STRING;
    find.psz = name;
    int row = m_pList->FindItem(&find, -1);
    if (row < 0)
    {
        // The row gets its own copy, so editing its name does not touch the node in the tree. That
        // copy is freed in RemoveSelected or OnDestroy, unless OnOK moves it to m_result.
        row = m_pList->InsertItem(LVIF_TEXT | LVIF_PARAM, m_pList->GetItemCount(), name, 0, 0, 0,
                                  reinterpret_cast<LPARAM>(new CTreeItem(*node)));
        m_pList->SetItemText(row, 1, node->GetFullObjectName());
        // An unusable name still gets its row, so that the engineer can see and edit it; until
        // then the conflict entry holds OK back.
        if (IsUnusable(name))
        {
            m_conflicts.Add(name);
            UpdateOk();
        }
    }
    // Also applies to a row found under the same name, so a second double click on a leaf leads
    // back to the existing row.
    if (select && row >= 0)
    {
        m_pList->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_pList->EnsureVisible(row, FALSE);
    }
}

// Walks the tree items depth first and passes the item itself before its children. Branches that
// were never opened have no child items, so nothing is loaded from the server here.
void COPCItemBrowseDlg::AddSubtree(HTREEITEM item)
{
    CTreePage* tree = m_pTab->GetTreePage();
    AddPickedItem(NodeOf(tree->GetItemData(item)), FALSE);
    for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
        AddSubtree(child);
}

void COPCItemBrowseDlg::AddSelectedBelow(HTREEITEM item)
{
    CTreePage* tree = m_pTab->GetTreePage();
    for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
    {
        // A selected child goes to AddSubtree, which covers all below it, so the search does not
        // descend there again and no item is visited twice.
        if (tree->GetItemState(child, TVIS_SELECTED) & TVIS_SELECTED)
            AddSubtree(child);
        else
            AddSelectedBelow(child);
    }
}

void COPCItemBrowseDlg::OnAdd()
{
    CListPage* list = m_pTab->GetListPage();
    if (list && m_pTab->GetCurrentPage() == list)
    {
        for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0;
             row = list->GetNextItem(row, LVNI_SELECTED))
            AddPickedItem(NodeOf(list->GetItemData(row)), FALSE);
        return;
    }
    CTreePage* tree = m_pTab->GetTreePage();
    if (!tree)
        return;
    // If a branch and one of its leaves are both selected, the branch wins: AddSubtree adds the
    // leaf with the rest, and its own selection is not looked at.
    for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item))
    {
        if (tree->GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED)
            AddSubtree(item);
        else
            AddSelectedBelow(item);
    }
}

void COPCItemBrowseDlg::RemoveSelected()
{
    // The search starts from the top each time because deleting a row moves the later ones up.
    // With rows 2 and 3 selected, deleting row 2 turns row 3 into row 2, which a search continuing
    // after row 2 would miss.
    for (int row = m_pList->GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_pList->GetNextItem(-1, LVNI_SELECTED))
    {
        // The name and the node must be read before DeleteItem, as the row index then belongs to
        // another row.
        RemoveConflict(m_pList->GetItemText(row, 0));
        delete NodeOf(m_pList->GetItemData(row));
        m_pList->DeleteItem(row);
    }
    UpdateOk();
}

BOOL COPCItemBrowseDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_OPC_ITEM_TREE && code == kDoubleClick)
    {
        // For this notification lParam is the node that was double-clicked, not a window handle.
        AddPickedItem(NodeOf(static_cast<DWORD_PTR>(lParam)), TRUE);
        return TRUE;
    }
    if (id == IDC_OPC_ITEM_ADD && code == BN_CLICKED)
    {
        OnAdd();
        return TRUE;
    }
    if (id == IDC_OPC_ITEM_REMOVE && code == BN_CLICKED)
    {
        RemoveSelected();
        return TRUE;
    }
    return CResizingDialog::OnCommand(wParam, lParam);
}

BOOL COPCItemBrowseDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->idFrom == IDC_OPC_ITEM_PICKED && header->code == LVN_ENDLABELEDIT)
    {
        auto* info = reinterpret_cast<NMLVDISPINFO*>(lParam);
        *result = FALSE;
        // A cancelled edit, a name in use or no identifier: the old name stays.
        if (!info->item.pszText || IsUnusable(info->item.pszText))
            return TRUE;
        // The control still holds the old text here, so the old name can be read and its conflict
        // removed. Returning TRUE in `result` afterwards makes the control take the new text.
        const int row = info->item.iItem;
        RemoveConflict(m_pList->GetItemText(row, 0));
        UpdateOk();
        // The node has to follow the label, because OnOK hands over the nodes and not the row
        // texts.
        if (CTreeItem* node = NodeOf(m_pList->GetItemData(row)))
            node->SetVariableName(info->item.pszText);
        *result = TRUE;
        return TRUE;
    }
    return CResizingDialog::OnNotify(wParam, lParam, result);
}

BOOL COPCItemBrowseDlg::PreTranslateMessage(MSG* message)
{
    // While a label is being edited the focus is in the edit control, so Delete then erases
    // characters and not rows.
    if (message->message == WM_KEYDOWN && ::GetFocus() == m_pList->m_hWnd)
    {
        if (message->wParam == VK_DELETE)
            RemoveSelected();
        else if (message->wParam == VK_F2)
        {
            const int row = m_pList->GetNextItem(-1, LVNI_SELECTED);
            if (row >= 0)
                m_pList->EditLabel(row);
        }
    }
    return CResizingDialog::PreTranslateMessage(message);
}

void COPCItemBrowseDlg::OnOK()
{
    // Ownership of each node moves from its row to m_result. The row data must be zero before the
    // window is destroyed, or OnDestroy would delete the nodes just handed over.
    for (int row = 0; row < m_pList->GetItemCount(); ++row)
    {
        m_result.Add(NodeOf(m_pList->GetItemData(row)));
        m_pList->SetItemData(row, 0);
    }
    EndDialog(IDOK);
}
