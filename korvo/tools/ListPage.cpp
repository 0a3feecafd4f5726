// CListPage: the list page's rows by object, the user's selection and double-click, texts and
// images from the control, the sort by the tree page's texts, the column that follows the
// width, the rows' tool tips and the clipboard keys.
#include "korvo/tools/ListPage.h"

#include "korvo/tools/MultiTab.h"
#include "korvo/tools/TreePage.h"

#include "korvo/util/Collation.h"

#include "platform/ui/WindowStyles.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CListPage, CListCtrl)

BEGIN_MESSAGE_MAP(CListPage, CListCtrl)
ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
ON_NOTIFY_REFLECT(LVN_GETDISPINFO, OnDispInfo)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClk)
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{
// WS_CHILD | WS_GROUP | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
// LVS_SHAREIMAGELISTS | LVS_NOCOLUMNHEADER; WS_EX_CONTROLPARENT | WS_EX_CLIENTEDGE.
constexpr DWORD kListStyle = 0x4003404D;
constexpr DWORD kPageExStyle = 0x10200;
constexpr UINT kListPageId = 2;

// The sort keys of the objects' texts, each text asked for and transformed once.
using SortKeys = std::unordered_map<DWORD_PTR, std::string>;

// Both lookups are used unchecked: SortAll must have put a key in the map for every row before it
// sorts. The control passes the rows' item data here, not their indexes.
int CALLBACK_CompareTreeTexts(LPARAM first, LPARAM second, LPARAM sort)
{
    const auto* keys = reinterpret_cast<const SortKeys*>(sort);
    return keys->find(static_cast<DWORD_PTR>(first))
        ->second.compare(keys->find(static_cast<DWORD_PTR>(second))->second);
}
} // namespace

CListPage::CListPage() = default;

CListPage::~CListPage()
{
    // Destroyed here so that OnDestroy still runs as a handler of this class; in the base
    // destructor its message map would no longer apply.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CListPage::Create(CImageList* images, CWnd* parent)
{
    if (!CreateEx(kPageExStyle, WC_LISTVIEW, nullptr, kListStyle, CRect(0, 0, 20, 20), parent, kListPageId))
        return FALSE;
    EnableToolTips(TRUE);
    if (images && images->GetSafeHandle())
    {
        // The handle is shared with the caller's list, and LVS_SHAREIMAGELISTS keeps the control
        // from destroying it along with the window.
        m_imageList.Attach(images->GetSafeHandle());
        SetImageList(&m_imageList, LVSIL_SMALL);
    }
    InsertColumn(0, "Values", LVCFMT_LEFT, 100);
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    return TRUE;
}

void CListPage::OnDestroy()
{
    // The images are let go before the base class handles the end of the window.
    ReleaseImages();
    CListCtrl::OnDestroy();
}

// ---- Rows by object ----

int CListPage::FindRow(DWORD_PTR object) const
{
    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    find.lParam = static_cast<LPARAM>(object);
    return FindItem(&find);
}

DWORD_PTR CListPage::AddItem(DWORD_PTR position, DWORD_PTR object)
{
    // The control passes its parent object here: what is no row index appends.
    const int count = GetItemCount();
    // With three rows, position 1 inserts before the second row and 3 appends; a larger number,
    // such as an object's address, appends too.
    const int row = position <= static_cast<DWORD_PTR>(count) ? static_cast<int>(position) : count;
    // Text and image are callbacks, so the row stores only its object and OnGetDispInfo asks the
    // owner whenever one is needed.
    InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, row, LPSTR_TEXTCALLBACK, 0, 0, I_IMAGECALLBACK,
               static_cast<LPARAM>(object));
    return object;
}

DWORD_PTR CListPage::AddItemSorted(DWORD_PTR position, DWORD_PTR object)
{
    const DWORD_PTR added = AddItem(position, object);
    SortAll();
    return added;
}

void CListPage::SelectItem(DWORD_PTR object, BOOL)
{
    const int row = FindRow(object);
    if (row < 0)
        return;
    // Without the quiet scope the state change would come back through OnItemChanged and be
    // reported to the owner as the user's own selection.
    QuietScope quiet(*this);
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(row, FALSE);
}

void CListPage::DeleteAll()
{
    QuietScope quiet(*this);
    DeleteAllItems();
}

DWORD_PTR CListPage::DeleteItem(DWORD_PTR object)
{
    const int row = FindRow(object);
    if (row < 0)
        return 0;
    // The row above is preferred, then the one below: deleting row 2 gives row 1, and deleting row
    // 0 of several gives the old row 1. The last remaining row gives 0, as does an unknown object.
    const int neighbour = row > 0 ? row - 1 : (row + 1 < GetItemCount() ? row + 1 : -1);
    // Read before the deletion, which shifts the indexes of the rows below.
    const DWORD_PTR next = neighbour >= 0 ? GetItemData(neighbour) : 0;
    QuietScope quiet(*this);
    CListCtrl::DeleteItem(row);
    return next;
}

// Unlike DeleteItem it names no neighbour to go on with.
void CListPage::ForgetItem(DWORD_PTR object)
{
    const int row = FindRow(object);
    if (row < 0)
        return;
    QuietScope quiet(*this);
    CListCtrl::DeleteItem(row);
}

void CListPage::ItemChanged(DWORD_PTR object, CString)
{
    // A new text can move the row, so the sort comes first and the row is looked up again
    // afterwards.
    SortAll();
    const int row = FindRow(object);
    if (row >= 0)
        EnsureVisible(row, FALSE);
    Invalidate(TRUE);
}

void CListPage::Refresh(LPARAM, LPARAM)
{
    Invalidate(TRUE);
}

// Builds the keys up front, because a comparison runs many times per row and would otherwise
// search the tree each time. The map lives on this stack frame, which is enough as SortItems
// returns only when it is done.
void CListPage::SortAll()
{
    const auto collation = GetProcessCollation();
    const CTreePage* tree = m_pOwner ? m_pOwner->GetTreePage() : nullptr;
    const int count = GetItemCount();
    SortKeys keys;
    keys.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
    {
        const DWORD_PTR object = GetItemData(row);
        if (keys.count(object))
            continue;
        // An object the tree does not show sorts as an empty text.
        const HTREEITEM item = tree ? tree->FindItem(object) : nullptr;
        // The temporary string from GetItemText lives until the end of this full expression, so
        // its pointer is still valid while the key is made.
        keys.emplace(object, collation->SortKeyNoCase(item ? tree->GetItemText(item).GetString() : ""));
    }
    QuietScope quiet(*this);
    SortItems(CALLBACK_CompareTreeTexts, reinterpret_cast<DWORD_PTR>(&keys));
}

// ---- Texts, images, selection ----

void CListPage::OnDispInfo(NMHDR* header, LRESULT* result)
{
    OnGetDispInfo(header, result);
}

void CListPage::OnGetDispInfo(NMHDR* header, LRESULT* result)
{
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    *result = 0;
    // Without an owner the text and image in the request stay unfilled.
    if (!m_pOwner)
        return;
    CString treeText;
    CString listText;
    int treeImage = 0;
    int selectedImage = 0;
    int listImage = 0;
    m_pOwner->GetItemViewData(static_cast<DWORD_PTR>(info->item.lParam), treeText, treeImage, selectedImage,
                              listText, listImage);
    if (info->item.mask & LVIF_TEXT)
        CopyShownText(listText, info->item.pszText, info->item.cchTextMax);
    if (info->item.mask & LVIF_IMAGE)
        info->item.iImage = listImage;
}

void CListPage::OnItemChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // Changes made by the page itself under a QuietScope end here, which also keeps the SelectItem
    // below from calling this handler again without end.
    if (IsQuiet() || !m_pOwner)
        return;
    if (!m_pOwner->CanSelect())
    {
        // The control has already moved the selection by now, so a refused change is undone by
        // selecting the owner's current object again.
        SelectItem(m_pOwner->GetCurrentObject(), FALSE);
        return;
    }
    const auto* info = reinterpret_cast<NMLISTVIEW*>(header);
    // A row that loses its selection reports a new state of 0; only the row that gains a state
    // becomes the current object.
    if (info->uNewState == 0)
        return;
    m_pOwner->SetCurrentObject(GetItemData(info->iItem));
    // The object is read back from the owner after it was set, so the notification carries what
    // the owner now holds.
    m_pOwner->SendSelectionNotification(m_pOwner->GetCurrentObject());
}

void CListPage::OnDblClk(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (!m_pOwner)
        return;
    if (!m_pOwner->CanSelect())
    {
        SelectItem(m_pOwner->GetCurrentObject(), FALSE);
        return;
    }
    const int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    // A double-click beside the rows has the index -1 and no object.
    if (row < 0)
        return;
    m_pOwner->SetCurrentObject(GetItemData(row));
    m_pOwner->SendDoubleClickNotification(m_pOwner->GetCurrentObject());
}

void CListPage::OnSize(UINT type, int cx, int cy)
{
    CListCtrl::OnSize(type, cx, cy);
    // The single column takes the whole client width, so a row's text can use all of the page.
    SetColumnWidth(0, cx);
}

INT_PTR CListPage::OnToolHitTest(CPoint point, TOOLINFO* info) const
{
    auto* self = const_cast<CListPage*>(this);
    const int row = self->HitTest(point);
    if (row < 0 || !info)
        return -1;
    CRect label;
    GetItemRect(row, &label, LVIR_LABEL);
    info->hwnd = m_hWnd;
    // The row serves as the tool's id and as the result, so moving to another row counts as
    // another tool and brings up its own tip.
    info->uId = static_cast<UINT_PTR>(row);
    info->rect = label;
    const CString text = GetItemText(row, 0);
    const std::size_t size = static_cast<std::size_t>(text.GetLength()) + 1;
    // The framework releases a tip text with free, so it has to come from malloc. The extra byte
    // holds the terminating zero.
    info->lpszText = static_cast<LPSTR>(std::malloc(size));
    if (info->lpszText)
        std::memcpy(info->lpszText, text.GetString(), size);
    return row;
}

// ---- The clipboard keys ----

void CListPage::OnKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    CPtrArray records;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
    {
        // A record carries the row index, not the object, so it is good only while the rows stay
        // as they are; the records are freed as soon as the key has been handled.
        auto* record = new CItemRecord;
        record->kind = CItemRecord::kListRow;
        record->value = static_cast<DWORD_PTR>(row);
        records.Add(record);
    }
    ActOnClipboardKey(*this, key, records);
    FreeRecords(records);
    // The base class gets every key, including one just used for the clipboard, so moving through
    // the rows keeps working.
    CListCtrl::OnKeyDown(key, repeatCount, flags);
}

void CListPage::Copy(CPtrArray& records)
{
    if (m_pOwner)
        m_pOwner->Copy(records);
}

void CListPage::Paste(CItemRecord* record)
{
    if (m_pOwner)
        m_pOwner->Paste(record);
}

void CListPage::Cut(CPtrArray& records)
{
    if (m_pOwner)
        m_pOwner->Cut(records);
}

void CListPage::Delete(CPtrArray& records, int)
{
    // The count given by the caller is ignored; the owner is passed 1 in each case.
    if (m_pOwner)
        m_pOwner->Delete(records, 1);
}
