// CListCtrlSorted in own-row mode: the control holds one page of the item sequence; the list's
// own scroll bar spans the whole sequence, and every scroll exchanges only the rows that leave
// and enter the page. Selection and focus are kept by item index, so they survive scrolling.
#include "korvo/util/ListCtrlSorted.h"

#include "platform/ui/KeyState.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

namespace
{
// Reads the key state that belongs to the message being handled, not the keyboard at this instant;
// the high bit tells that the key is down.
bool Held(int key)
{
    return (::GetKeyState(key) & 0x8000) != 0;
}
} // namespace

// Does nothing when the bar exists or the list has no window yet, so it can be called again. The
// rectangle is provisional: LayoutRowScrollBar gives the bar its final place.
void CListCtrlSorted::CreateRowScrollBar()
{
    if (m_scrollBar.m_hWnd || !m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    client.left = std::max(client.left, client.right - ::GetSystemMetrics(SM_CXVSCROLL));
    m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, client, this, kListRowScrollBarId);
}

// Gives the top row that puts the item on the page's last line. With 10 rows per page, item 25
// gives 16, so the page shows 16 to 25; item 4 would give -5 and is held at 0.
int CListCtrlSorted::TopRowForBottom(int item) const
{
    return std::max(item - m_nRowsPerPage + 1, 0);
}

// The scroll is posted, so the page is still the old one when this returns; OwnRowScroll exchanges
// the rows when the message arrives.
void CListCtrlSorted::PostScrollTo(int top)
{
    // The top row rides above the code in the 64-bit first parameter.
    const WPARAM wParam =
        static_cast<WPARAM>(SB_OWNROWPOS) | (static_cast<WPARAM>(static_cast<DWORD>(std::max(top, 0))) << 32);
    PostMessage(WM_VSCROLL, wParam, reinterpret_cast<LPARAM>(m_scrollBar.m_hWnd));
}

// Rebuilds the page from scratch with `first` on top, as far as a full page allows. The anchor is
// dropped and the focus goes to the new top row, so a caller that wants another focus must set it
// afterwards.
void CListCtrlSorted::SetTopRow(int first, int)
{
    m_nAnchorItem = -1;
    // The row height of an empty control is a guess; once rows are in, the page is measured
    // again.
    for (int pass = 0; pass < 2; ++pass)
    {
        m_nRowsPerPage = std::max(GetCountPerPage(), 1);
        const int count = GetItemCount();
        int top = std::max(first, 0);
        // The last row is limited first and the top is derived from it, which keeps the page full
        // at the end: with 100 items, 20 rows per page and `first` 95, last is 99 and top 80.
        // Without items last is -1 and top 0, an empty range.
        const int last = std::min(top + m_nRowsPerPage - 1, count - 1);
        top = std::max(last - m_nRowsPerPage + 1, 0);
        m_nTopRow = top;
        m_nLastRow = last;
        m_nFocusItem = top;
        if (m_scrollBar.m_hWnd)
        {
            if (m_header.m_hWnd)
                ::SetWindowPos(m_scrollBar.m_hWnd, HWND_TOP, 0, 0, 0, 0,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            info.nMax = std::max(count - 1, 0);
            info.nPage = static_cast<UINT>(m_nRowsPerPage);
            info.nPos = top;
            m_scrollBar.SetScrollInfo(&info, TRUE);
        }
        {
            // The lock ends with this block, before the page is measured again below.
            CRedrawLock lock(this, &m_nRedrawLock);
            DeleteAllItems();
            InsertRows(top, last, 0);
        }
        // A second pass is needed only when the inserted rows changed the measured page size; it
        // starts again from `first` with the new size.
        if (GetCountPerPage() == m_nRowsPerPage || CListCtrl::GetItemCount() == 0)
            break;
    }
    LayoutRowScrollBar();
}

// Measures the page and places the bar, but inserts and deletes no rows. Callers therefore use it
// when the rows in the control already match the page size.
void CListCtrlSorted::LayoutRowScrollBar()
{
    const int count = GetItemCount();
    m_nRowsPerPage = std::max(GetCountPerPage(), 1);
    m_nLastRow = std::min(m_nTopRow + m_nRowsPerPage - 1, count - 1);
    m_nTopRow = std::max(m_nLastRow - m_nRowsPerPage + 1, 0);
    if (!m_scrollBar.m_hWnd)
        return;
    m_scrollBar.ShowWindow(count > m_nRowsPerPage ? SW_SHOW : SW_HIDE);
    // The scroll bar covers the header's right end.
    ::SetWindowPos(m_scrollBar.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Hiding the control's built-in bar comes before the client rectangle is read, because that
    // bar takes its width out of the client area.
    ShowScrollBar(SB_VERT, FALSE);
    CRect client;
    GetClientRect(&client);
    // The system's width, whatever rectangle the bar was made over.
    const int width = ::GetSystemMetrics(SM_CXVSCROLL);
    m_scrollBar.MoveWindow(client.right - width, client.top, width, client.Height(), TRUE);
}

// With wParam 1 the page size is checked: if it is unchanged, the layout is enough, otherwise the
// page is rebuilt from the same top row. Other values just repaint, which is what horizontal
// scrolling asks for.
LRESULT CListCtrlSorted::OnRecalcRows(WPARAM wParam, LPARAM)
{
    if (wParam == 1)
    {
        if (GetCountPerPage() == m_nRowsPerPage)
            LayoutRowScrollBar();
        else
            SetTopRow(m_nTopRow, 1);
    }
    Invalidate();
    UpdateWindow();
    if (m_scrollBar.m_hWnd)
    {
        m_scrollBar.Invalidate();
        m_scrollBar.UpdateWindow();
    }
    return 0;
}

LRESULT CListCtrlSorted::OnHScrollMessage(WPARAM wParam, LPARAM)
{
    if (m_bEditCells && CWnd::GetFocus() != this)
        SetFocus();
    // The control scrolls first and the repaint is posted after it. Thumb tracking is left out, so
    // a drag does not queue a full repaint for each small move.
    const LRESULT result = Default();
    const UINT code = LOWORD(wParam);
    if (m_bOwnRows && m_hWnd && code != SB_THUMBTRACK && code != SB_OWNROWPOS)
        PostMessage(WM_LIST_RECALCROWS, 0, 0);
    return result;
}

LRESULT CListCtrlSorted::OnVScrollMessage(WPARAM wParam, LPARAM lParam)
{
    if (m_bEditCells && CWnd::GetFocus() != this)
        SetFocus();
    // In own-row mode the control must not handle the message itself: it knows one page of rows,
    // not the whole sequence.
    if (!m_bOwnRows)
        return Default();
    OwnRowScroll(LOWORD(wParam), wParam, lParam);
    return 0;
}

// Works in two steps: the scroll code gives a new top and last row, then the rows in the control
// are exchanged to match. The focus item is not changed, even when it leaves the page.
void CListCtrlSorted::OwnRowScroll(UINT code, WPARAM wParam, LPARAM lParam)
{
    const int t0 = m_nTopRow;
    const int l0 = m_nLastRow;
    const int count = GetItemCount();
    int top = t0;
    int last = l0;
    switch (code)
    {
    case SB_LINEUP:
        if (top > 0)
        {
            --top;
            --last;
        }
        break;
    case SB_LINEDOWN:
        if (last < count - 1)
        {
            ++top;
            ++last;
        }
        break;
    case SB_PAGEUP:
        if (top > 0)
        {
            // Near the start the step is shortened: with 20 rows per page and top 7, both ends
            // move up by 7, not 20.
            const int d = std::min(m_nRowsPerPage, top);
            top -= d;
            last -= d;
        }
        break;
    case SB_PAGEDOWN:
        if (top < count - m_nRowsPerPage)
        {
            // The step down is limited at the last item and the top follows from it. With 100
            // items and rows 70 to 89 on a page of 20, last becomes 99 and top 80.
            last = std::min(last + m_nRowsPerPage, count - 1);
            top = last - m_nRowsPerPage + 1;
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
    case SB_OWNROWPOS: {
        int position = 0;
        // Takes back the row that PostScrollTo put in the upper half. A row such as 100000 would
        // not fit the 16 bits of an ordinary scroll message.
        if (code == SB_OWNROWPOS)
            position = static_cast<int>(static_cast<DWORD>(static_cast<std::uint64_t>(wParam) >> 32));
        else if (lParam && reinterpret_cast<HWND>(lParam) == m_scrollBar.m_hWnd)
        {
            // The full position, not the 16 bits of the message.
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_TRACKPOS | SIF_POS;
            m_scrollBar.GetScrollInfo(&info, SIF_TRACKPOS | SIF_POS);
            position = code == SB_THUMBTRACK ? info.nTrackPos : info.nPos;
            if (code == SB_THUMBPOSITION && info.nTrackPos != info.nPos)
                position = info.nTrackPos;
        }
        else
            position = HIWORD(wParam);
        // A full page stays full.
        position = std::clamp(position, 0, std::max(count - m_nRowsPerPage, 0));
        // Leaves the switch, not the method, so the thumb is still set back exactly onto the
        // current top row.
        if (position == top)
            break;
        top = position;
        last = std::min(position + m_nRowsPerPage - 1, count - 1);
        break;
    }
    default:
        return;
    }
    if (m_scrollBar.m_hWnd)
        m_scrollBar.SetScrollPos(top, TRUE);
    if (top != t0 || last != l0)
    {
        CRedrawLock lock(this, &m_nRedrawLock);
        m_nTopRow = top;
        m_nLastRow = last;
        // The row numbers used below hold only if the control has exactly the rows of the old
        // page; otherwise the page is built anew.
        const bool overlap = top <= l0 && last >= t0 && CListCtrl::GetItemCount() == l0 - t0 + 1;
        if (!overlap)
        {
            DeleteAllItems();
            InsertRows(top, last, 0);
        }
        else
        {
            // Only the rows that leave the page go, only those that enter it come.
            if (last < l0)
                DeleteItems(last - t0 + 1, l0 - t0);
            // Rows at the bottom have to go before these, since their numbers count from the old
            // top. From page 10-29 to 13-32, rows 0 to 2 are deleted here and items 30 to 32
            // appended; from 10-29 to 7-26, rows 17 to 19 go and items 7 to 9 come in at row 0.
            if (top > t0)
                DeleteItems(0, top - t0 - 1);
            if (top < t0)
                InsertRows(top, t0 - 1, 0);
            if (last > l0)
                InsertRows(l0 + 1, last, -1);
        }
    }
    // A focus item that has just entered the page gets its focus mark here; one outside the page
    // is passed over by MarkFocus.
    MarkFocus(m_nFocusItem);
    ShowScrollBar(SB_VERT, FALSE);
}

void CListCtrlSorted::MarkFocus(int item)
{
    const int row = ItemToRow(item);
    if (row >= 0 && row < CListCtrl::GetItemCount())
        SetItemState(row, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Moves the page as little as possible: an item above becomes the top row, one below the last row.
// An item already on the page posts nothing.
void CListCtrlSorted::BringIntoView(int item)
{
    if (item < m_nTopRow)
        PostScrollTo(item);
    else if (item > m_nLastRow)
        PostScrollTo(TopRowForBottom(item));
}

// These keys are taken before the control sees them, because its own handling would stop at the
// edge of the page. Keys for child windows and other keys go on to the base class.
BOOL CListCtrlSorted::PreTranslateMessage(MSG* msg)
{
    if (m_bOwnRows && msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd)
    {
        const BOOL shift = Held(VK_SHIFT);
        const BOOL ctrl = Held(VK_CONTROL);
        switch (msg->wParam)
        {
        case VK_PRIOR:
            return MoveFocusPage(-1, shift, ctrl);
        case VK_NEXT:
            return MoveFocusPage(+1, shift, ctrl);
        case VK_UP:
            return MoveFocusLine(-1, shift, ctrl);
        case VK_DOWN:
            return MoveFocusLine(+1, shift, ctrl);
        default:
            break;
        }
    }
    return CListCtrl::PreTranslateMessage(msg);
}

BOOL CListCtrlSorted::MoveFocusLine(int direction, BOOL shift, BOOL ctrl)
{
    const int count = GetItemCount();
    // At the last item, or in an empty list, the key is used up and the selection stays as it is.
    if (direction > 0 && m_nFocusItem >= count - 1)
        return TRUE;
    if (direction < 0 && m_nFocusItem <= 0)
    {
        m_nFocusItem = 0;
        return TRUE;
    }
    // Right after the page was built there is no anchor: it is the focus item.
    if (m_nAnchorItem < 0)
        m_nAnchorItem = m_nFocusItem;
    m_nFocusItem += direction;
    const int focus = m_nFocusItem;
    if (m_bSingleSel)
    {
        BringIntoView(focus);
        MarkFocus(focus);
        DeselectAll();
        SetItemSelected(focus, TRUE);
        return TRUE;
    }
    if (shift)
    {
        // The range is built anew from the anchor, so turning back shrinks it: from 12, Shift+Down
        // twice selects 12 to 14, and Shift+Up then leaves 12 and 13.
        DeselectAll();
        SetItemsSelected(std::min(focus, m_nAnchorItem), std::max(focus, m_nAnchorItem), TRUE);
    }
    else if (!ctrl)
    {
        DeselectAll();
        m_nAnchorItem = focus;
    }
    if (ItemToRow(focus) >= 0)
    {
        MarkFocus(focus);
        if (!ctrl)
            SetItemSelected(focus, TRUE);
    }
    else
    {
        // The item has no row yet, so its selection is recorded by item index; the posted scroll
        // then brings its row in and marks the focus.
        if (!ctrl)
            SetItemSelectedInMap(focus, TRUE);
        BringIntoView(focus);
    }
    return TRUE;
}

// The first press goes to the edge of the page, the next one a page less one row further. On rows
// 0 to 19 with focus 5, Page Down gives 19, then 38; the page becomes 19 to 38, so one row of the
// old page stays in view.
BOOL CListCtrlSorted::MoveFocusPage(int direction, BOOL shift, BOOL ctrl)
{
    const int count = GetItemCount();
    const int focus = m_nFocusItem;
    int target = focus + direction * (m_nRowsPerPage - 1);
    if (direction < 0 && focus != m_nTopRow)
        target = m_nTopRow;
    if (direction > 0 && focus != m_nLastRow)
        target = m_nLastRow;
    target = std::clamp(target, 0, std::max(count - 1, 0));
    if (count == 0 || target == focus)
        return TRUE;
    if (m_nAnchorItem < 0)
        m_nAnchorItem = focus;
    m_nFocusItem = target;
    if (m_bSingleSel)
    {
        BringIntoView(target);
        MarkFocus(target);
        DeselectAll();
        SetItemSelected(target, TRUE);
        return TRUE;
    }
    if (shift)
    {
        DeselectAll();
        SetItemsSelected(std::min(target, m_nAnchorItem), std::max(target, m_nAnchorItem), TRUE);
    }
    else if (!ctrl)
    {
        DeselectAll();
        m_nAnchorItem = target;
    }
    const BOOL state = shift || !ctrl;
    if (ItemToRow(target) >= 0)
    {
        MarkFocus(target);
        SetItemSelected(target, state);
    }
    else
    {
        SetItemSelectedInMap(target, state);
        BringIntoView(target);
    }
    return TRUE;
}

void CListCtrlSorted::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_bOwnRows)
    {
        Default();
        return;
    }
    const int item = HitTestItem(point);
    if (item < 0)
    {
        Default();
        return;
    }
    // Has to come before the focus item is overwritten: a Shift+click with no anchor yet extends
    // from the old focus.
    if (m_nAnchorItem < 0)
        m_nAnchorItem = m_nFocusItem;
    SetFocus();
    BringIntoView(item);
    m_nFocusItem = item;
    MarkFocus(item);
    if (m_bSingleSel)
    {
        // A click on one of several selected items keeps them for dragging.
        if (IsItemSelected(item))
            return;
        DeselectAll();
        SetItemSelected(item, TRUE);
        return;
    }
    if (flags & MK_SHIFT)
    {
        // The anchor is left alone, so a further Shift+click spans a new range from the same item.
        DeselectAll();
        SetItemsSelected(std::min(item, m_nAnchorItem), std::max(item, m_nAnchorItem), TRUE);
        NotifyParent();
    }
    else if (flags & MK_CONTROL)
    {
        // Ctrl+click toggles one item, leaves the others, and makes it the start of the next Shift
        // range.
        m_nAnchorItem = item;
        SetItemSelected(item, !IsItemSelected(item));
        NotifyParent();
    }
    else
    {
        m_nAnchorItem = item;
        DeselectAll();
        SetItemSelected(item, TRUE);
        NotifyParent();
    }
}
