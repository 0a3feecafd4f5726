// CListCtrlSorted: columns, sorting, selection and focus, notifications, rows, hit tests,
// owner drawing and text export. Own-row scrolling and keys, in-place editing and printing
// live in their own sources.
#include "korvo/util/ListCtrlSorted.h"

#include "korvo/util/DrawPrimitives.h"
#include "platform/base/Exception.h"
#include "platform/ui/DC.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/KeyState.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

IMPLEMENT_DYNAMIC(CListCtrlSorted, CListCtrl)

// ---- Redraw lock ----

CRedrawLock::CRedrawLock(CWnd* wnd, int* depth) : m_pWnd(wnd), m_pDepth(depth)
{
    // Nested locks share the list's counter, so only the outermost one switches drawing off:
    // InsertRows takes it from 0 to 1 and each InsertRow inside to 2. The counter rises even
    // without a window, to stay in step with the destructor.
    if ((*m_pDepth)++ == 0 && m_pWnd->m_hWnd)
        m_pWnd->SendMessage(WM_SETREDRAW, FALSE, 0);
}

CRedrawLock::~CRedrawLock()
{
    // Drawing comes back only when the outermost lock ends. The window is tested again because it
    // may have gone while the lock was held.
    if (--*m_pDepth == 0 && m_pWnd->m_hWnd)
        m_pWnd->SendMessage(WM_SETREDRAW, TRUE, 0);
}

// ---- Construction ----

BEGIN_MESSAGE_MAP(CListCtrlSorted, CListCtrl)
ON_WM_CREATE()
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnDblClk)
ON_NOTIFY_REFLECT(LVN_KEYDOWN, OnKeyDownNotify)
ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
ON_NOTIFY_REFLECT(LVN_BEGINLABELEDIT, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, OnEndLabelEdit)
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDBLCLK()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_PAINT()
ON_MESSAGE(WM_HSCROLL, OnHScrollMessage)
ON_MESSAGE(WM_VSCROLL, OnVScrollMessage)
ON_MESSAGE(WM_LIST_RECALCROWS, OnRecalcRows)
ON_MESSAGE(WM_LIST_EDITENDED, OnEditEnded)
END_MESSAGE_MAP()

CListCtrlSorted::CListCtrlSorted(UINT options)
    : m_bOwnerDraw((options & LCS_OWNERDRAW) != 0), m_bEditCells((options & LCS_EDITCELLS) != 0),
      m_bReserved4((options & LCS_RESERVED4) != 0), m_bReserved8((options & LCS_RESERVED8) != 0),
      m_bOwnRows((options & LCS_OWNROWS) != 0), m_bSingleSel((options & LCS_SINGLESEL) != 0)
{}

CListCtrlSorted::~CListCtrlSorted()
{
    // The scroll bar is destroyed here, but the header window belongs to the list control, so it
    // is only released from its subclassing.
    if (m_scrollBar.m_hWnd)
        m_scrollBar.DestroyWindow();
    if (m_header.m_hWnd)
        m_header.UnsubclassWindow();
}

BOOL CListCtrlSorted::PreCreateWindow(CREATESTRUCT& cs)
{
    // Windows supports owner drawing of list items in report view only, so the view bits are
    // replaced instead of merely adding the owner-draw style.
    if (m_bOwnerDraw)
        cs.style = (cs.style & ~LVS_TYPEMASK) | LVS_REPORT | LVS_OWNERDRAWFIXED;
    return CListCtrl::PreCreateWindow(cs);
}

void CListCtrlSorted::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    // Serves a control that already exists when it is taken over, such as one from a dialog
    // template. For a control being created the header is found in OnCreate; AttachHeader does
    // nothing once it has one.
    AttachHeader();
}

int CListCtrlSorted::OnCreate(LPCREATESTRUCT)
{
    // The control has to process its creation message first, because that is where it makes the
    // header that AttachHeader looks for.
    const int result = static_cast<int>(Default());
    AttachHeader();
    return result;
}

void CListCtrlSorted::AttachHeader()
{
    if (m_header.m_hWnd || !m_hWnd)
        return;
    // The header is looked up as the list's child with control id 0. A list that has none yet
    // stays unattached, and a later call can try again.
    if (const HWND header = ::GetDlgItem(m_hWnd, 0))
        m_header.SubclassWindow(header);
}

// ---- Columns ----

int CListCtrlSorted::ControlColumnCount() const
{
    if (m_header.m_hWnd)
        return m_header.GetItemCount();
    // Without an attached header the columns are counted by asking for index 0, 1, 2 and so on
    // until the control refuses one.
    int count = 0;
    LVCOLUMN column{};
    column.mask = LVCF_WIDTH;
    while (GetColumn(count, &column))
        ++count;
    return count;
}

void CListCtrlSorted::SetColumns(const CListCtrlColumnArray& columns)
{
    ModifyStyle(0, LVS_SHOWSELALWAYS);
    m_mapColumns.clear();
    DeleteAllItems();
    // Deleting from the right keeps the indices of the columns still to be deleted unchanged.
    for (int i = ControlColumnCount() - 1; i >= 0; --i)
        DeleteColumn(i);
    m_arrColumns.RemoveAll();
    for (int i = 0; i < columns.GetSize(); ++i)
    {
        CListCtrlColumn* column = columns.GetAt(i);
        if (!column)
            continue;
        // The position comes from the columns kept so far, not from i, so a null entry leaves no
        // gap: A, null, B get positions 0 and 1. Array index, control column and subitem number
        // therefore agree, which ColumnAt and the row texts rely on.
        const int position = m_arrColumns.GetSize();
        column->m_nPosition = position;
        m_arrColumns.Add(column);
        InsertColumn(position, column->m_strCaption, LVCFMT_LEFT, column->m_nWidth, position);
        // A later column with the same id takes the id's place.
        m_mapColumns[column->m_nId] = column;
    }
}

int CListCtrlSorted::GetColumnCount() const
{
    return m_arrColumns.GetSize();
}

void CListCtrlSorted::ResetColumnPositions(CListCtrlColumnArray& columns)
{
    for (int i = 0; i < columns.GetSize(); ++i)
        if (CListCtrlColumn* column = columns.GetAt(i))
            column->m_nPosition = -1;
}

CListCtrlColumn* CListCtrlSorted::ColumnAt(int column) const
{
    return column >= 0 && column < m_arrColumns.GetSize() ? m_arrColumns.GetAt(column) : nullptr;
}

void CListCtrlSorted::SetFullRowSelect(BOOL on)
{
    const DWORD style = GetExtendedStyle();
    SetExtendedStyle(on ? style | LVS_EX_FULLROWSELECT : style & ~LVS_EX_FULLROWSELECT);
}

// ---- Sorting ----

void CListCtrlSorted::SortByColumn(int column)
{
    CListCtrlColumn* col = ColumnAt(column);
    if (!col || !col->IsSortable())
        return;
    m_nSortColumnId = col->m_nId;
    const auto last = m_mapSortDirection.find(m_nSortColumnId);
    // Each column id remembers its own last direction, and a column sorted for the first time goes
    // ascending. Sorting A, then B, then A again gives 1, 1 and -1; one more sort by A gives 1.
    const int direction = last != m_mapSortDirection.end() && last->second == 1 ? -1 : 1;
    m_mapSortDirection[m_nSortColumnId] = direction;
    m_nSortDirection = direction;
    // SortItems hands the callback the lParam values of two rows, which are the row objects stored
    // by InsertRow, not row indices. The list itself travels as the third argument because the
    // callback has no object of its own.
    SortItems(&CListCtrlSorted::CompareRows, reinterpret_cast<DWORD_PTR>(this));
}

int CListCtrlSorted::CompareRows(LPARAM a, LPARAM b, LPARAM self)
{
    auto* list = reinterpret_cast<CListCtrlSorted*>(self);
    // A direction of -1 flips the sign of the comparison and so reverses the order, while equal
    // rows stay equal at 0.
    return list->CompareItemData(static_cast<DWORD_PTR>(a), static_cast<DWORD_PTR>(b),
                                 list->m_nSortColumnId) *
           list->m_nSortDirection;
}

int CListCtrlSorted::CompareItemData(DWORD_PTR, DWORD_PTR, int)
{
    return 0;
}

void CListCtrlSorted::SortIndexArray(CDWordArray& items)
{
    // Same ascending order as neighbour exchanges, without their quadratic cost on long
    // selections.
    if (items.GetSize() > 1)
        std::sort(items.GetData(), items.GetData() + items.GetSize());
}

// ---- Items ----

int CListCtrlSorted::GetItemCount()
{
    return CListCtrl::GetItemCount();
}

DWORD_PTR CListCtrlSorted::GetItemObject(int item)
{
    return GetItemData(item);
}

int CListCtrlSorted::ItemToRow(int item) const
{
    // With own rows the control holds only the items from m_nTopRow to m_nLastRow. With those at
    // 100 and 119, item 105 is row 5 and item 120 gives -1, meaning that it has no row at present.
    if (!m_bOwnRows)
        return item;
    return item >= m_nTopRow && item <= m_nLastRow ? item - m_nTopRow : -1;
}

int CListCtrlSorted::GetFocusedItem()
{
    // With own rows the focused item may lie outside the control's rows, so it is kept as an item
    // index instead of being asked from the control.
    return m_bOwnRows ? m_nFocusItem : GetNextItem(-1, LVNI_FOCUSED);
}

// ---- Selection and focus ----

BOOL CListCtrlSorted::IsItemSelected(int item)
{
    // With own rows the map is the authority on the selection, since an item without a row has no
    // state in the control.
    if (m_bOwnRows)
        return m_mapSelection.count(item) != 0;
    return GetItemState(item, LVIS_SELECTED) != 0;
}

void CListCtrlSorted::SetItemSelectedInMap(int item, BOOL select)
{
    if (select)
        m_mapSelection[item] = item;
    else if (m_mapSelection.erase(item) && m_mapSelection.empty())
        m_mapSelection = {};
}

void CListCtrlSorted::SetItemSelected(int item, BOOL select)
{
    // Both sides are brought to TRUE or FALSE before they are compared, because a caller may pass
    // another nonzero value. An unchanged item returns early and causes no change notification.
    const BOOL now = IsItemSelected(item) ? TRUE : FALSE;
    select = select ? TRUE : FALSE;
    if (now == select)
        return;
    if (!m_bOwnRows)
    {
        SetItemState(item, select ? LVIS_SELECTED : 0, LVIS_SELECTED);
        return;
    }
    const int row = ItemToRow(item);
    if (row >= 0)
        SetItemState(row, select ? LVIS_SELECTED : 0, LVIS_SELECTED);
    // An item without a row causes no notification from the control, so its entry has to be
    // written here. For a shown row OnItemChanged has normally recorded the change already, and
    // writing it twice does no harm.
    SetItemSelectedInMap(item, select);
}

void CListCtrlSorted::SetItemsSelected(int first, int last, BOOL select)
{
    // Both ends are included; a last below first selects nothing.
    for (int item = first; item <= last; ++item)
        SetItemSelected(item, select);
}

void CListCtrlSorted::DeselectAll()
{
    // The rows are gathered before any is changed, because each SetItemState sends a notification
    // whose handlers run in the middle of the loop.
    std::vector<int> rows;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    for (int row : rows)
        SetItemState(row, 0, LVIS_SELECTED);
    // The loop above reaches only rows the control holds; this also drops the selected items that
    // have no row.
    if (m_bOwnRows)
        m_mapSelection = {};
}

int CListCtrlSorted::GetSelectedItems(CDWordArray& items)
{
    items.RemoveAll();
    if (m_bOwnRows)
    {
        items.SetSize(static_cast<int>(m_mapSelection.size()));
        int i = 0;
        for (const auto& entry : m_mapSelection)
            items.SetAt(i++, static_cast<DWORD>(entry.first));
        // Callers get ascending indices whatever order the map yields. The other branch needs no
        // sort, as GetNextItem walks downwards from the top row.
        SortIndexArray(items);
        return items.GetSize();
    }
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
        items.Add(static_cast<DWORD>(row));
    return items.GetSize();
}

int CListCtrlSorted::GetSingleSelectedItem()
{
    // The answer is -1 both for no selection and for several selected items.
    if (m_bOwnRows)
        return m_mapSelection.size() == 1 ? m_mapSelection.begin()->first : -1;
    if (GetSelectedCount() != 1)
        return -1;
    return GetNextItem(-1, LVNI_SELECTED);
}

int CListCtrlSorted::SelectSingleItem(int item)
{
    DeselectAll();
    // An item of -1 just clears the selection and leaves the focus where it was.
    if (item == -1)
        return item;
    if (!m_bOwnRows)
    {
        SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return item;
    }
    // The selection is recorded before the list scrolls, because InsertRow takes the state of a
    // new row from the map.
    SetItemSelected(item, TRUE);
    BringIntoView(item);
    // Set after the scrolling, since OnItemChanged overwrites this field whenever a control row
    // gains the focus; the requested item has to win.
    m_nFocusItem = item;
    MarkFocus(item);
    return item;
}

void CListCtrlSorted::SetFocusedItem(int item, BOOL scroll)
{
    if (!m_bOwnRows)
    {
        SetItemState(item, LVIS_FOCUSED, LVIS_FOCUSED);
        return;
    }
    if (scroll)
        BringIntoView(item);
    m_nFocusItem = item;
    MarkFocus(item);
}

void CListCtrlSorted::GetVisibleRange(int* first, int* last)
{
    const int count = GetItemCount();
    // These values describe an empty range, so a loop from first to last runs zero times for an
    // empty list.
    int top = 0;
    int bottom = -1;
    if (count > 0)
    {
        if (m_bOwnRows)
        {
            top = m_nTopRow;
            bottom = m_nTopRow + m_nRowsPerPage - 1;
        }
        else
        {
            top = GetTopIndex();
            bottom = top + GetCountPerPage() - 1;
        }
        // A page may reach past the end: with 100 items, top 90 and 20 rows per page, bottom is
        // 109 and is cut to 99.
        bottom = std::min(bottom, count - 1);
    }
    if (first)
        *first = top;
    if (last)
        *last = bottom;
}

// ---- Notifications ----

void CListCtrlSorted::NotifyParent()
{
    // The parent is told twice, by WM_NOTIFY and by WM_COMMAND, both with code 1, so it can listen
    // for either form.
    CWnd* parent = GetParent();
    if (!parent)
        return;
    const int id = GetDlgCtrlID();
    NMHDR header{m_hWnd, static_cast<UINT_PTR>(id), 1};
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
    // The handler of the first message may have destroyed the parent or this list, so both are
    // tested before the second one.
    if (::IsWindow(parent->m_hWnd) && m_hWnd)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, 1), reinterpret_cast<LPARAM>(m_hWnd));
}

void CListCtrlSorted::NotifyParentItem(UINT, POINT pt)
{
    // The cell editor gets its chance before the parent hears of the double click. The window is
    // tested afterwards, as the list may no longer have one.
    if (m_bEditCells)
        EditCellAt(pt);
    CWnd* parent = GetParent();
    if (!parent || !m_hWnd)
        return;
    const int id = GetDlgCtrlID();
    NMHDR header{m_hWnd, static_cast<UINT_PTR>(id), 2};
    parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header));
    if (::IsWindow(parent->m_hWnd) && m_hWnd)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, 2), reinterpret_cast<LPARAM>(m_hWnd));
}

BOOL CListCtrlSorted::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    const BOOL handled = CListCtrl::OnNotify(wParam, lParam, result);
    // Only the list's own header matters here; notifications from other child windows keep the
    // base class's answer.
    if (!header || !m_header.m_hWnd || header->hwndFrom != m_header.m_hWnd)
        return handled;
    const UINT code = header->code;
    // The header may send the ANSI or the Unicode form of a code, so both are accepted. A double
    // click on a divider also changes a width and is passed on as the end of a drag, always in the
    // ANSI form.
    if (code != HDN_ENDTRACKA && code != HDN_ENDTRACKW && code != HDN_DIVIDERDBLCLICKA &&
        code != HDN_DIVIDERDBLCLICKW)
        return handled;
    if (CWnd* parent = GetParent())
    {
        const int id = GetDlgCtrlID();
        NMHDR notice{m_hWnd, static_cast<UINT_PTR>(id), HDN_ENDTRACKA};
        parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&notice));
        // WM_COMMAND has only 16 bits for the code, and 0xFECD is the low word of HDN_ENDTRACKA,
        // which is -307.
        if (m_hWnd)
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0xFECD), reinterpret_cast<LPARAM>(m_hWnd));
    }
    // Posted, not sent, so that the rows are recalculated after the header has finished with this
    // notification.
    if (m_bOwnRows && m_hWnd)
        PostMessage(WM_LIST_RECALCROWS, 1, 0);
    return handled;
}

void CListCtrlSorted::OnColumnClick(NMHDR* header, LRESULT* result)
{
    SortByColumn(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    *result = 0;
}

void CListCtrlSorted::OnClick(NMHDR*, LRESULT* result)
{
    *result = 0;
}

void CListCtrlSorted::OnDblClk(NMHDR*, LRESULT* result)
{
    OnItemActivate();
    *result = 0;
}

// The base does nothing on activation or on the three keys; OnDblClk and OnKeyDownNotify lead
// here.
void CListCtrlSorted::OnItemActivate() {}
void CListCtrlSorted::OnInsertKey() {}
void CListCtrlSorted::OnDeleteKey() {}
void CListCtrlSorted::OnSpaceKey() {}

void CListCtrlSorted::OnKeyDownNotify(NMHDR* header, LRESULT* result)
{
    switch (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey)
    {
    case VK_SPACE:
        OnSpaceKey();
        break;
    case VK_INSERT:
        OnInsertKey();
        break;
    case VK_DELETE:
        OnDeleteKey();
        break;
    default:
        break;
    }
    *result = 0;
}

void CListCtrlSorted::OnItemChanged(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const auto* info = reinterpret_cast<NMLISTVIEW*>(header);
    if (!(info->uChanged & LVIF_STATE) || info->uOldState == info->uNewState)
        return;
    // The exclusive or leaves only the bits that differ. A row going from focused (1) to focused
    // and selected (3) gives 2, the selected bit; one that only gains the focus gives 1 and does
    // not count.
    const bool selectionChanged = ((info->uOldState ^ info->uNewState) & LVIS_SELECTED) != 0;
    if (m_bOwnRows)
    {
        // The control reports a row, the map holds items: row 5 under top row 100 is item 105.
        // While rows are being deleted the map is left alone, because a row leaving the control
        // does not deselect its item.
        if (selectionChanged && !m_bDeleting)
            SetItemSelectedInMap(m_nTopRow + info->iItem, (info->uNewState & LVIS_SELECTED) != 0);
        if ((info->uNewState & LVIS_FOCUSED) && !(info->uOldState & LVIS_FOCUSED))
            m_nFocusItem = m_nTopRow + info->iItem;
    }
    // Rows removed in own-row mode do not change what is selected, so the parent is not told about
    // them.
    if (selectionChanged && !(m_bOwnRows && m_bDeleting))
        NotifyParent();
}

void CListCtrlSorted::OnBeginLabelEdit(NMHDR*, LRESULT* result)
{
    // The control's own label editor never opens; cells have editors of their own.
    *result = 1;
}

// ---- Rows ----

int CListCtrlSorted::InsertRow(int item, int at)
{
    if (m_arrColumns.GetSize() == 0)
        return -1;
    CRedrawLock lock(this, &m_nRedrawLock);
    const DWORD_PTR object = GetItemObject(item);
    CString text;
    m_arrColumns.GetAt(0)->GetCellText(object, text);
    const bool selected =
        m_bOwnRows ? m_mapSelection.count(item) != 0 : CListCtrl::GetItemState(item, LVIS_SELECTED) != 0;
    LVITEM row{};
    // Only a selected row carries a state: an unselected one has nothing to tell.
    row.mask = LVIF_TEXT | LVIF_PARAM | (selected ? LVIF_STATE : 0);
    // A negative position appends the row at the end.
    row.iItem = at < 0 ? CListCtrl::GetItemCount() : at;
    row.pszText = const_cast<LPSTR>(text.GetString());
    row.state = selected ? LVIS_SELECTED : 0;
    row.stateMask = LVIS_SELECTED;
    // The row object is kept with the row, so sorting can compare objects after the rows have
    // changed places.
    row.lParam = static_cast<LPARAM>(object);
    const int index = CListCtrl::InsertItem(&row);
    if (index < 0)
        return index;
    // Column 0 came with the item itself; the other texts need an existing row, and they go to the
    // index the control returned, not the one asked for.
    for (int i = 1; i < m_arrColumns.GetSize(); ++i)
    {
        CListCtrlColumn* column = m_arrColumns.GetAt(i);
        CString cell;
        column->GetCellText(object, cell);
        SetItemText(index, column->m_nPosition, cell);
    }
    return index;
}

void CListCtrlSorted::InsertRows(int first, int last, int at)
{
    // The end is worked out once, before the loop: counting up from -1 would append the first row
    // and then put the second at position 0.
    if (at < 0)
        at = CListCtrl::GetItemCount();
    CRedrawLock lock(this, &m_nRedrawLock);
    for (int item = first; item <= last; ++item)
        InsertRow(item, at++);
}

void CListCtrlSorted::RefreshRow(int item)
{
    if (m_arrColumns.GetSize() == 0)
        return;
    // An item outside the control's rows has nothing to refresh; its texts are fetched anew when
    // InsertRow gives it a row.
    const int row = ItemToRow(item);
    if (row < 0 || row >= CListCtrl::GetItemCount())
        return;
    CRedrawLock lock(this, &m_nRedrawLock);
    const DWORD_PTR object = GetItemObject(item);
    for (int i = 0; i < m_arrColumns.GetSize(); ++i)
    {
        CListCtrlColumn* column = m_arrColumns.GetAt(i);
        CString cell;
        column->GetCellText(object, cell);
        SetItemText(row, column->m_nPosition, cell);
    }
}

int CListCtrlSorted::DeleteItem(int row)
{
    if (!m_bOwnRows)
        return CListCtrl::DeleteItem(row);
    CRedrawLock lock(this, &m_nRedrawLock);
    // The flag makes OnItemChanged ignore what the control reports during the deletion, so the
    // item stays selected in the map although its row goes.
    m_bDeleting = TRUE;
    CListCtrl::DeleteItem(row);
    m_bDeleting = FALSE;
    return TRUE;
}

void CListCtrlSorted::DeleteItems(int first, int last)
{
    CRedrawLock lock(this, &m_nRedrawLock);
    // The previous value is put back at the end instead of FALSE, so a deletion already under way
    // keeps its flag.
    const BOOL deleting = m_bDeleting;
    if (m_bOwnRows)
        m_bDeleting = TRUE;
    // Going from the bottom up keeps the remaining indices valid: rows 3 to 5 are deleted as 5, 4,
    // 3.
    for (int row = last; row >= first; --row)
        CListCtrl::DeleteItem(row);
    m_bDeleting = deleting;
}

int CListCtrlSorted::DeleteAllItems()
{
    if (!m_bOwnRows)
        return CListCtrl::DeleteAllItems();
    CRedrawLock lock(this, &m_nRedrawLock);
    // The selection map survives the emptying, so items inserted again by InsertRow come back
    // selected.
    m_bDeleting = TRUE;
    CListCtrl::DeleteAllItems();
    m_bDeleting = FALSE;
    return TRUE;
}

BOOL CListCtrlSorted::GetColumnExtent(int column, RECT* rect)
{
    if (!rect || column < 0 || column >= GetColumnCount())
        return FALSE;
    // Only the left and right edges are written, counted from the first column's start;
    // GetRowExtent fills the other two. With widths 50, 80 and 30, column 2 spans 130 to 160.
    int left = 0;
    for (int i = 0; i < column; ++i)
        left += GetColumnWidth(i);
    rect->left = left;
    rect->right = left + GetColumnWidth(column);
    return TRUE;
}

BOOL CListCtrlSorted::GetRowExtent(int item, RECT* rect)
{
    RECT bounds{};
    // An item without a row becomes -1, for which the control has no rectangle, so the answer is
    // FALSE and rect stays untouched.
    if (!rect || !GetItemRect(ItemToRow(item), &bounds, LVIR_BOUNDS))
        return FALSE;
    rect->top = bounds.top;
    rect->bottom = bounds.bottom;
    return TRUE;
}

void CListCtrlSorted::GetRowTexts(int item, CStringArray& texts)
{
    texts.RemoveAll();
    const DWORD_PTR object = GetItemObject(item);
    for (int i = 0; i < m_arrColumns.GetSize(); ++i)
    {
        // A fresh string for each cell keeps a column that leaves its argument alone from
        // repeating the text before it.
        CString cell;
        m_arrColumns.GetAt(i)->GetCellText(object, cell);
        texts.Add(cell);
    }
}

void CListCtrlSorted::GetText(CString& text, int scope, const char* rowEnd, char separator)
{
    text.Empty();
    // Scope 0 takes every item, 1 the selected ones and 2 the visible range; another value gives
    // an empty text. Each row is closed by rowEnd, the last one too: rows a, b and c, d with
    // separator ; and row end | give a;b|c;d|.
    std::vector<int> items;
    if (scope == 0)
    {
        const int count = GetItemCount();
        items.reserve(static_cast<std::size_t>(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            items.push_back(i);
    }
    else if (scope == 1)
    {
        CDWordArray selected;
        GetSelectedItems(selected);
        for (int i = 0; i < selected.GetSize(); ++i)
            items.push_back(static_cast<int>(selected.GetAt(i)));
        std::sort(items.begin(), items.end());
    }
    else if (scope == 2)
    {
        int first = 0;
        int last = -1;
        GetVisibleRange(&first, &last);
        for (int i = first; i <= last; ++i)
            items.push_back(i);
    }
    // One text grows, sized after its first row; each cell is asked once, without a row's array
    // in between.
    std::string out;
    CString cell;
    const std::string_view end = rowEnd ? rowEnd : "";
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        AppendRowText(GetItemObject(items[i]), separator, out, cell);
        out.append(end);
        // The first row serves as the estimate for all, with about an eighth to spare: 40 bytes
        // and 800 rows reserve 40 * 901 = 36040. Longer rows merely make the string grow again.
        if (i == 0)
            out.reserve(out.size() * (items.size() + items.size() / 8 + 1));
    }
    text = CString(out.data(), static_cast<int>(out.size()));
}

void CListCtrlSorted::AppendRowText(DWORD_PTR object, char separator, std::string& out, CString& cell)
{
    const int columns = m_arrColumns.GetSize();
    for (int c = 0; c < columns; ++c)
    {
        // The separator goes between cells only, so a row does not end with one.
        if (c > 0)
            out += separator;
        m_arrColumns.GetAt(c)->AppendCellText(object, out, cell);
    }
}

void CListCtrlSorted::Repaint()
{
    Invalidate();
    // Paints at once instead of waiting for the message queue to run dry. The own scroll bar is a
    // separate window and needs the same two calls.
    UpdateWindow();
    if (m_bOwnRows && m_scrollBar.m_hWnd)
    {
        m_scrollBar.Invalidate();
        m_scrollBar.UpdateWindow();
    }
}

// ---- Hit tests ----

int CListCtrlSorted::GetColumnAtX(int x)
{
    int start = 0;
    for (int i = 0; i < GetColumnCount(); ++i)
    {
        const int width = GetColumnWidth(i);
        // A column includes its left edge but not its right one: with widths 50 and 80, x 50 is in
        // column 1 and x 130 in none. A column of width 0 cannot be hit.
        if (x >= start && x < start + width)
            return i;
        start += width;
    }
    return -1;
}

int CListCtrlSorted::HitTestItem(POINT pt)
{
    const int row = HitTest(CPoint(pt));
    if (row < 0)
        return -1;
    return m_bOwnRows ? row + m_nTopRow : row;
}

int CListCtrlSorted::HitTestCell(POINT pt, int* column)
{
    if (column)
        *column = 0;
    // Outside report view there are no columns to tell apart, so the control's own hit test
    // decides and the column stays 0.
    if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT)
    {
        const int row = HitTest(CPoint(pt));
        return row < 0 ? -1 : (m_bOwnRows ? row + m_nTopRow : row);
    }
    const int top = GetTopIndex();
    // The partly visible row below the last whole one counts too.
    const int last = std::min(top + GetCountPerPage(), CListCtrl::GetItemCount() - 1);
    // Comparing with the whole row rectangles finds a row under any of its columns, not just under
    // its label.
    for (int row = top; row <= last; ++row)
    {
        CRect bounds;
        if (!GetItemRect(row, &bounds, LVIR_BOUNDS) || !bounds.PtInRect(pt))
            continue;
        const int at = GetColumnAtX(pt.x);
        if (column)
            *column = std::max(at, 0);
        // Inside the row but beside the columns counts as no cell, although the column is then
        // reported as 0.
        if (at < 0)
            return -1;
        return m_bOwnRows ? row + m_nTopRow : row;
    }
    return -1;
}

// ---- Keys and mouse ----

void CListCtrlSorted::OnKeyDown(UINT key, UINT, UINT)
{
    // The key is used up only when an editor really opened; without exactly one selected item the
    // lookup gives -1. Otherwise the control handles F2 like any other key.
    if (key == VK_F2 && EditFirstEditableCell(GetSingleSelectedItem()))
        return;
    Default();
}

void CListCtrlSorted::OnLButtonDblClk(UINT flags, CPoint point)
{
    // The control sends NM_DBLCLK from here, so OnItemActivate runs before a cell editor opens.
    // That code may close the window, hence the test that follows.
    Default();
    if (m_hWnd)
        NotifyParentItem(flags, point);
}

void CListCtrlSorted::OnRButtonDblClk(UINT, CPoint point)
{
    Default();
    if (m_hWnd)
        QuickEditCellAt(point);
}

void CListCtrlSorted::OnSetFocus(CWnd*)
{
    Default();
    // DrawItem makes the highlight and the focus rectangle depend on the focus, so the affected
    // rows are repainted when it arrives and when it leaves.
    if ((GetStyle() & LVS_TYPEMASK) == LVS_REPORT)
        RepaintSelection();
}

void CListCtrlSorted::OnKillFocus(CWnd*)
{
    Default();
    if (m_hWnd && (GetStyle() & LVS_TYPEMASK) == LVS_REPORT)
        RepaintSelection();
}

void CListCtrlSorted::RepaintSelection()
{
    auto invalidateRow = [this](int row) {
        CRect bounds;
        CRect label;
        if (!GetItemRect(row, &bounds, LVIR_BOUNDS) || !GetItemRect(row, &label, LVIR_LABEL))
            return;
        // The area starts at the label, since images left of it do not belong to the highlight.
        CRect area(label.left, bounds.top, bounds.right, bounds.bottom);
        InvalidateRect(&area, FALSE);
    };
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    if (focused >= 0)
        invalidateRow(focused);
    // With LVS_SHOWSELALWAYS selected rows look the same with and without the focus, so the
    // focused row alone needs repainting.
    if (!(GetStyle() & LVS_SHOWSELALWAYS))
        for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
            invalidateRow(row);
    UpdateWindow();
}

void CListCtrlSorted::OnPaint()
{
    // Highlighted rows reach the window's right edge, past the last column.
    if (m_nHighlight == HIGHLIGHT_ROW && (GetStyle() & LVS_TYPEMASK) == LVS_REPORT)
    {
        CRect bounds;
        CRect client;
        GetClientRect(&client);
        // An empty list has no row 0, so the call fails and nothing is widened.
        if (GetItemRect(0, &bounds, LVIR_BOUNDS) && bounds.right < client.right)
        {
            RECT update{};
            ::GetUpdateRect(m_hWnd, &update, FALSE);
            // The strip begins at the pending update's left edge or just inside the last column,
            // whichever is further left. With columns ending at 300, a client width of 400 and an
            // update starting at 350, it covers 299 to 400. It has to be invalidated before
            // Default, which does the painting.
            CRect rest(std::min(static_cast<int>(update.left), static_cast<int>(bounds.right) - 1),
                       update.top, client.right, update.bottom);
            if (!rest.IsRectEmpty())
                InvalidateRect(&rest, FALSE);
        }
    }
    Default();
}

// ---- Owner drawing ----

void CListCtrlSorted::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    if (!dc)
        return;
    const int row = static_cast<int>(drawItem->itemID);
    const COLORREF highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    const COLORREF windowText = ::GetSysColor(COLOR_WINDOWTEXT);
    const auto keptBrush = [](CBrush& brush, COLORREF& made, COLORREF colour) {
        // The brushes are kept from row to row and remade only when the system colour differs from
        // the one they were made with. The old handle is deleted first, as the object can hold
        // only one.
        if (!brush.GetSafeHandle() || made != colour)
        {
            brush.DeleteObject();
            if (!brush.CreateSolidBrush(colour))
                AfxThrowResourceException();
            made = colour;
        }
        return &brush;
    };
    const auto highlightBrush = [&] {
        return keptBrush(m_highlightBrush, m_highlightBrushColour, highlight);
    };
    const auto windowBrush = [&] { return keptBrush(m_windowBrush, m_windowBrushColour, window); };
    // Clip, colours and fonts changed below are undone by the matching restore at the end, so
    // nothing carries over to the next row.
    const int saved = dc->SaveDC();

    // 2: image and state.
    LVITEM lv{};
    lv.mask = LVIF_IMAGE | LVIF_STATE;
    lv.iItem = row;
    lv.stateMask = 0xFFFF;
    GetItem(&lv);
    const bool hasFocus = ::GetFocus() == m_hWnd;
    // A drop target is highlighted regardless of the focus; a selected row only while the list has
    // it or LVS_SHOWSELALWAYS is set.
    const bool highlighted = (lv.state & LVIS_DROPHILITED) ||
                             ((lv.state & LVIS_SELECTED) && (hasFocus || (GetStyle() & LVS_SHOWSELALWAYS)));

    // 3: rectangles and the first column's text. What lies outside the paint's clip is left
    // undrawn: a refresh repaints only the cells whose texts changed.
    const CRect bounds(drawItem->rcItem);
    CRect shown;
    dc->GetClipBox(&shown);
    const auto cellShown = [&shown](const CRect& cell) {
        return cell.left < shown.right && cell.right > shown.left;
    };
    CRect first = bounds;
    first.right = first.left + GetColumnWidth(0);
    const bool firstShown = cellShown(first);
    // The label's own rectangle matters where the first column is drawn or the highlight ends
    // with its text; elsewhere its left edge lies in the first column, outside the paint, and the
    // column's stands for it.
    CRect label = first;
    if (firstShown || m_nHighlight == HIGHLIGHT_LABEL)
        GetItemRect(row, &label, LVIR_LABEL);
    const CString firstText = firstShown || m_nHighlight == HIGHLIGHT_LABEL ? GetItemText(row, 0) : CString();

    // 4, 5: the highlight's extent.
    CFont* rowFont = dc->GetCurrentFont();
    const HFONT marginFont = rowFont ? static_cast<HFONT>(rowFont->GetSafeHandle()) : nullptr;
    // The margin of two space widths is measured again only when the font handle changes; without
    // a handle it is measured for each row. A space of 3 pixels gives a margin of 6.
    if (!marginFont || marginFont != m_hMarginFont)
    {
        m_nCellMargin = 2 * dc->GetTextExtent(CString(" ")).cx;
        m_hMarginFont = marginFont;
    }
    const int offset = m_nCellMargin;
    CRect highlightRect = label;
    switch (m_nHighlight)
    {
    case HIGHLIGHT_LABEL: {
        // The highlight ends one margin after the text but never past the label: a label from 20
        // to 120 with text 50 wide and margin 6 ends at 76.
        const int right = label.left + dc->GetTextExtent(firstText).cx + offset;
        if (right < highlightRect.right)
            highlightRect.right = right;
        break;
    }
    case HIGHLIGHT_ALLCOLUMNS:
        highlightRect = CRect(label.left, bounds.top, bounds.right, bounds.bottom);
        break;
    case HIGHLIGHT_ROW: {
        CRect client;
        GetClientRect(&client);
        // This reaches past the last column, which is why OnPaint widens the area to be painted in
        // this mode.
        highlightRect = CRect(label.left, bounds.top, client.right, bounds.bottom);
        break;
    }
    default:
        break;
    }

    // 6: background.
    if (highlighted)
    {
        dc->SetTextColor(highlightText);
        dc->SetBkColor(highlight);
        dc->FillRect(&highlightRect, highlightBrush());
    }
    else
        dc->FillRect(&highlightRect, windowBrush());

    // 7: first column with its images; nothing of it is drawn outside the paint.
    if (firstShown)
    {
        dc->SaveDC();
        // The text below is drawn with DT_NOCLIP, so this clip is what keeps it and the images out
        // of the second column. The inner save and restore lift it again.
        dc->IntersectClipRect(&first);
        if ((lv.state & LVIS_STATEIMAGEMASK) != 0)
            if (HIMAGELIST states = GetImageList(LVSIL_STATE))
                ImageList_Draw(states, static_cast<int>(((lv.state & LVIS_STATEIMAGEMASK) >> 12) - 1),
                               drawItem->hDC, first.left, first.top, ILD_TRANSPARENT);
        if (HIMAGELIST images = GetImageList(LVSIL_SMALL))
        {
            CRect icon;
            GetItemRect(row, &icon, LVIR_ICON);
            // The overlay bits have the same place in the item state and in the drawing flags, so
            // they are passed on without a shift.
            ImageList_Draw(images, lv.iImage, drawItem->hDC, icon.left, icon.top,
                           ILD_TRANSPARENT | (lv.state & LVIS_OVERLAYMASK) | (highlighted ? ILD_BLEND50 : 0));
        }
        CRect text = label;
        text.left += offset / 2;
        text.right -= offset;
        dc->DrawText(firstText, &text,
                     DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP | DT_END_ELLIPSIS);
        dc->RestoreDC(-1);
    }

    // 8.
    if (m_nHighlight == HIGHLIGHT_LABEL)
    {
        // Only the label is highlighted in this mode, so the further columns return to the plain
        // window colours.
        dc->SetTextColor(windowText);
        dc->SetBkColor(window);
    }

    // 9.
    CRect clip = bounds;
    if (highlightRect.right > clip.right)
        clip.right = highlightRect.right;
    // A paint that lies inside the row already (a refresh's changed cells) needs no new clip.
    if ((CRect(shown) & clip) != shown)
        dc->IntersectClipRect(&clip);
    // Colour and font are noted before the first styled cell, so that each cell's own style can be
    // taken back after it.
    const COLORREF textColour = dc->GetTextColor();
    CFont* font = dc->GetCurrentFont();

    // 10: further columns.
    const DWORD_PTR object = GetItemObject(m_bOwnRows ? m_nTopRow + row : row);
    int left = first.right;
    for (int i = 1;; ++i)
    {
        // The columns right of the paint are not asked for.
        if (left >= shown.right)
            break;
        LVCOLUMN column{};
        column.mask = LVCF_WIDTH | LVCF_FMT;
        if (!GetColumn(i, &column))
            break;
        CRect cell(left, bounds.top, left + column.cx, bounds.bottom);
        left = cell.right;
        if (!cellShown(cell))
            continue;
        // Here the highlight fill covered only the label, so each further cell needs its own
        // background; the all-columns and row modes have filled it already.
        if (m_nHighlight == HIGHLIGHT_LABEL)
            dc->FillRect(&cell, windowBrush());
        const CString cellText = GetItemText(row, i);
        if (cellText.IsEmpty())
            continue;
        const UINT format =
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | ColumnFormatAlignment(column.fmt);
        CellStyle style;
        style.rowObject = object;
        style.flags = 0;
        bool styled = false;
        if (CListCtrlColumn* col = ColumnAt(i))
            styled = col->GetCellStyle(object, &style) != FALSE;
        // A style counts only where its flag is set as well, so a column may fill in a colour or
        // font and still leave the row's in force.
        if (styled && (style.flags & CellStyle::kTextColour))
            dc->SetTextColor(style.textColour);
        if (styled && (style.flags & CellStyle::kFont) && style.font)
            dc->SelectObject(style.font);
        CRect inner = cell;
        inner.DeflateRect(offset, 0);
        dc->DrawText(cellText, &inner, format);
        if (styled && (style.flags & CellStyle::kTextColour))
            dc->SetTextColor(textColour);
        if (styled && (style.flags & CellStyle::kFont) && style.font && font)
            dc->SelectObject(font);
    }

    // 11.
    if (font)
        dc->SelectObject(font);
    // The focus rectangle comes after the cells, since their backgrounds and texts would otherwise
    // be drawn over it.
    if ((lv.state & LVIS_FOCUSED) && hasFocus)
        dc->DrawFocusRect(&highlightRect);
    dc->RestoreDC(saved);
}
