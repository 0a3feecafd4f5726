// The schedule lists: rows of the working copy, the refill and day-name commands, telling the
// dialog of changes, and the edit row's alignment and drawing.
#include "korvo/events/detail/PMCalendarListCtrl.h"

#include "korvo/model/MapWeekDayNameToIndex.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/util/InPlaceCombo.h"
#include "korvo/util/InPlaceEdit.h"
#include "korvo/util/ListCtrlColumn.h"

#include "lang/Resource.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/DC.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>

// Shared by all the lists. While it is set, AskAlignment and MirrorWidth post the alignment to the
// dialog instead of running it inside the current message.
BOOL CPMCalendarListCtrl::s_bDeferAlignment = FALSE;
// Raised by SetCellText for as long as an edit is being applied, the message to the dialog
// included.
BOOL CPMCalendarListCtrl::s_bEditInProgress = FALSE;

namespace
{
// Re-entry guards: one for aligning the edit row, one for mirroring header changes.
BOOL g_bAligning = FALSE;
BOOL g_bMirroring = FALSE;

// Raises a flag for a scope, restoring what it was.
class FlagScope
{
public:
    // The earlier value is kept, so of nested scopes on one flag only the outermost lowers it
    // again. Copying is deleted because a second destructor would restore the flag at the wrong
    // time.
    explicit FlagScope(BOOL& flag) : m_flag(flag), m_previous(flag) { m_flag = TRUE; }
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    BOOL& m_flag;
    BOOL m_previous;
};
} // namespace

IMPLEMENT_DYNAMIC(CPMCalendarListCtrl, CListCtrlSorted)

BEGIN_MESSAGE_MAP(CPMCalendarListCtrl, CListCtrlSorted)
ON_WM_RBUTTONDOWN()
ON_COMMAND(ID_PMCAL_REFRESH_LIST, OnRefreshList)
ON_COMMAND(ID_PMCAL_FULL_DAY_NAMES, OnFullDayNames)
ON_MESSAGE(WM_HSCROLL, OnHScrollAlign)
ON_MESSAGE(WM_PMCAL_ALIGN_EDIT_ROW, OnAlignEditRow)
END_MESSAGE_MAP()

CPMCalendarListCtrl::CPMCalendarListCtrl() : CListCtrlSorted(LCS_EDITCELLS) {}

void CPMCalendarListCtrl::InsertItemRow(CPMCalendarItem* item, int position)
{
    if (!m_hWnd || !item)
        return;
    // A negative position appends the row at the end.
    const int at = position < 0 ? CListCtrl::GetItemCount() : position;
    // The row starts with empty text and carries the item's pointer as its data; RefreshRow fills
    // the cells afterwards. The item has to outlive the row, so the list must be refilled when
    // items are deleted.
    const int row = InsertItem(LVIF_TEXT | LVIF_PARAM, at, "", 0, 0, 0, reinterpret_cast<LPARAM>(item));
    if (row >= 0)
        RefreshRow(row);
}

void CPMCalendarListCtrl::Refill(CPMCalendarItemSetArray& working, const char* filterVariable)
{
    CRedrawLock lock(this, &m_nRedrawLock);
    // The old rows go first, since they hold pointers to items that may no longer exist.
    DeleteAllItems();
    if (!filterVariable)
    {
        for (int i = 0; i < working.GetNodeCount(); ++i)
            working.GetNode(i)->FillList(*this);
        return;
    }
    // The filter is looked up once and the nodes are then compared by pointer, as they refer to
    // the entries of this name table. An unknown name leaves the list empty instead of showing
    // everything.
    const CPMName* entry = working.Names().Find(filterVariable);
    if (!entry)
        return;
    for (int i = 0; i < working.GetNodeCount(); ++i)
        if (working.GetNode(i)->m_pName == entry)
            working.GetNode(i)->FillList(*this);
}

BOOL CPMCalendarListCtrl::SetCellText(int item, int column, const char* text, int extra)
{
    FlagScope editing(s_bEditInProgress);
    const BOOL accepted = CListCtrlSorted::SetCellText(item, column, text, extra);
    if (accepted)
    {
        // One edit may change other cells of the row (a type trims the values and the count).
        RefreshRow(item);
        // Sent and not posted, so the dialog has dealt with the change before this call returns.
        // The control's id tells it which list was edited. A refused edit sends nothing.
        if (m_pDialog && m_pDialog->m_hWnd)
            m_pDialog->SendMessage(WM_PMCAL_WORKING_COPY_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
    }
    return accepted;
}

// ---- the pop-up menu

void CPMCalendarListCtrl::OnRButtonDown(UINT, CPoint point)
{
    // The list handles the click itself first; the menu opens after that.
    Default();
    ShowMenu(point);
}

void CPMCalendarListCtrl::ShowMenu(CPoint point)
{
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    CString refresh;
    CString fullNames;
    refresh.LoadString(IDS_SCHEDULE_MENU_REFRESH);
    fullNames.LoadString(IDS_SCHEDULE_MENU_FULL_DAY_NAMES);
    menu.AppendMenu(MF_STRING, ID_PMCAL_REFRESH_LIST, refresh);
    const bool full = CMapWeekDayNameToIndex::GetNameSet() == CMapWeekDayNameToIndex::kFullNames;
    menu.AppendMenu(MF_STRING | (full ? MF_CHECKED : 0), ID_PMCAL_FULL_DAY_NAMES, fullNames);
    // The click comes in client coordinates, but TrackPopupMenu takes screen coordinates. The list
    // is the menu's owner, so the chosen command arrives at its own ON_COMMAND handlers.
    ClientToScreen(&point);
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CPMCalendarListCtrl::OnRefreshList()
{
    // An empty filter string is passed on as null, which means all rows. Passed as it is, it would
    // be looked up as a name.
    if (m_pWorking)
        Refill(*m_pWorking, m_pFilter && !m_pFilter->IsEmpty() ? m_pFilter->GetString() : nullptr);
}

void CPMCalendarListCtrl::OnFullDayNames()
{
    // Full names when they were the two-letter ones; back to two letters otherwise (the
    // resource names too).
    const int set = CMapWeekDayNameToIndex::GetNameSet();
    CMapWeekDayNameToIndex::SetNameSet(set == CMapWeekDayNameToIndex::kTwoLetterNames
                                           ? CMapWeekDayNameToIndex::kFullNames
                                           : CMapWeekDayNameToIndex::kTwoLetterNames);
    // The choice of names is shared by all lists, so the rows here, those of the edit row and the
    // dialog's own drawing are renewed together. The rows are kept, only their texts change.
    for (int item = 0; item < CListCtrl::GetItemCount(); ++item)
        RefreshRow(item);
    if (m_pEditRow && m_pEditRow != this && m_pEditRow->m_hWnd)
        for (int item = 0; item < m_pEditRow->CListCtrl::GetItemCount(); ++item)
            m_pEditRow->RefreshRow(item);
    if (m_pDialog && m_pDialog->m_hWnd)
        m_pDialog->Invalidate();
}

// ---- keeping the edit row aligned

int CPMCalendarListCtrl::EditRowOffset(int columnsWidth, int windowWidth, int position, int minimum,
                                       int limit)
{
    // A scroll bar without a range has not moved: the item list shows its left edge.
    if (columnsWidth <= windowWidth || limit <= minimum)
        return 0;
    // The scroll position is turned into a share of its range and applied to the width that does
    // not fit. With columns of 600, a window of 400, and position 50 in a range from 0 to 200, the
    // share is 0.25 and the offset 50. At the limit or beyond it the share stays 1, which gives
    // 200.
    double share = 1.0;
    if (position < limit)
        share = static_cast<double>(position - minimum) / static_cast<double>(limit - minimum);
    return static_cast<int>((columnsWidth - windowWidth) * share);
}

void CPMCalendarListCtrl::AskAlignment()
{
    if (!m_pEditRow || !m_pEditRow->m_hWnd)
        return;
    if (s_bDeferAlignment && m_pDialog && m_pDialog->m_hWnd)
        m_pDialog->PostMessage(WM_PMCAL_ALIGN_EDIT_ROW, 0, 0);
    else
        m_pEditRow->Align();
}

LRESULT CPMCalendarListCtrl::OnHScrollAlign(WPARAM wParam, LPARAM lParam)
{
    // The base class scrolls first, because Align reads the position the item list has reached.
    const LRESULT result = OnHScrollMessage(wParam, lParam);
    AskAlignment();
    return result;
}

LRESULT CPMCalendarListCtrl::OnAlignEditRow(WPARAM, LPARAM)
{
    if (m_pEditRow && m_pEditRow->m_hWnd)
        m_pEditRow->Align();
    return 0;
}

BOOL CPMCalendarListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const BOOL handled = CListCtrlSorted::OnNotify(wParam, lParam, result);
    // Every notification begins with the NMHDR part, so the sender can be compared whatever the
    // message is. iItem is read only after the code has shown that this really is a header
    // notification.
    const auto* header = reinterpret_cast<const NMHEADER*>(lParam);
    if (!header || !m_header.m_hWnd || header->hdr.hwndFrom != m_header.m_hWnd)
        return handled;
    const UINT code = header->hdr.code;
    if (code != HDN_ITEMCHANGEDA && code != HDN_ITEMCHANGEDW && code != HDN_ENDTRACKA &&
        code != HDN_ENDTRACKW)
        return handled;
    // A width being set by mirroring raises notifications too; the flag stops them from being
    // mirrored again.
    if (m_pEditRow && m_pEditRow != this && m_pEditRow->m_hWnd && !g_bMirroring)
        m_pEditRow->MirrorWidth(header->iItem, GetColumnWidth(header->iItem));
    return handled;
}

// ---- the edit row

IMPLEMENT_DYNAMIC(CPMCalendarListCtrlEdit, CPMCalendarListCtrl)

BEGIN_MESSAGE_MAP(CPMCalendarListCtrlEdit, CPMCalendarListCtrl)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL CPMCalendarListCtrlEdit::PreCreateWindow(CREATESTRUCT& cs)
{
    // The view type is a value within a mask and not a single bit, so the old one is cleared
    // before report view is set. The owner-draw style works only in that view and is what brings
    // the rows to DrawItem.
    cs.style = (cs.style & ~LVS_TYPEMASK) | LVS_REPORT | LVS_OWNERDRAWFIXED;
    return CPMCalendarListCtrl::PreCreateWindow(cs);
}

void CPMCalendarListCtrlEdit::PreSubclassWindow()
{
    // The edit row's header is never used by the user: it is not taken over.
    ModifyStyle(LVS_TYPEMASK, LVS_REPORT | LVS_OWNERDRAWFIXED);
    CListCtrl::PreSubclassWindow();
}

void CPMCalendarListCtrlEdit::MirrorWidth(int column, int width)
{
    if (g_bMirroring)
        return;
    FlagScope mirroring(g_bMirroring);
    // The width is set only when it differs, but the alignment below follows in either case, since
    // the item list's total width may have changed.
    if (column >= 0 && column < GetColumnCount() && GetColumnWidth(column) != width)
        SetColumnWidth(column, width);
    if (s_bDeferAlignment && m_pDialog && m_pDialog->m_hWnd)
        m_pDialog->PostMessage(WM_PMCAL_ALIGN_EDIT_ROW, 0, 0);
    else
        Align();
}

void CPMCalendarListCtrlEdit::Align()
{
    // The update at the end paints at once and could lead back here, so a nested call returns
    // without doing anything.
    if (g_bAligning || !m_hWnd)
        return;
    FlagScope aligning(g_bAligning);
    int columnsWidth = 0;
    for (int i = 0; i < GetColumnCount(); ++i)
        columnsWidth += GetColumnWidth(i);
    CRect client;
    GetClientRect(&client);
    // Without an item list these stay 0, and EditRowOffset then answers 0.
    int position = 0, minimum = 0, limit = 0;
    if (m_pItemList && m_pItemList->m_hWnd)
    {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        if (m_pItemList->GetScrollInfo(SB_HORZ, &info))
        {
            position = info.nPos;
            minimum = info.nMin;
        }
        // The limit is the furthest position the bar can reach, which is less than nMax when there
        // is a page size. For a range of 0 to 599 and a page of 400 it is 200.
        limit = m_pItemList->GetScrollLimit(SB_HORZ);
    }
    m_nOffset = EditRowOffset(columnsWidth, client.Width(), position, minimum, limit);
    Invalidate();
    // Painted immediately, so the edit row moves together with the item list while it is being
    // scrolled.
    UpdateWindow();
}

int CPMCalendarListCtrlEdit::GetColumnAtX(int x)
{
    // The cells are drawn m_nOffset to the left, so a click has to be moved back by as much: with
    // an offset of 100, a click at 30 belongs to column position 130.
    return CPMCalendarListCtrl::GetColumnAtX(x + m_nOffset);
}

int CPMCalendarListCtrlEdit::ShowColumn(int column)
{
    int before = 0;
    for (int i = 0; i < column; ++i)
        before += GetColumnWidth(i);
    CRect client;
    GetClientRect(&client);
    // A column counts as visible when its left edge lies in the window, even if its right part is
    // cut off. Otherwise the offset becomes the column's start: with columns of 100, a window of
    // 250 and no offset, column 3 starts at 300, so the offset becomes 300 and the result 0.
    const int left = before - m_nOffset;
    if (left < client.left || left >= client.right)
    {
        m_nOffset = std::max(0, before);
        Invalidate();
    }
    return before - m_nOffset;
}

void CPMCalendarListCtrlEdit::PlaceEditor(CWnd* editor, int column, int inset, int narrower)
{
    if (!editor || !editor->m_hWnd)
        return;
    const int left = ShowColumn(column) + inset;
    CRect client;
    GetClientRect(&client);
    CRect placed;
    // Top and height are kept from the editor as created; only its horizontal place is new. The
    // rectangle is in screen coordinates and must be converted before MoveWindow.
    editor->GetWindowRect(&placed);
    ScreenToClient(&placed);
    // The editor ends at the window's edge when its column runs past it. For a column of 100 with
    // left at 54, narrower by 3, the right end is 151; a window of 120 cuts the width to 66. It
    // never falls below 1.
    const int right = std::min(left + GetColumnWidth(column) - narrower, static_cast<int>(client.right));
    editor->MoveWindow(left, placed.top, std::max(right - left, 1), placed.Height(), TRUE);
}

CInPlaceEdit* CPMCalendarListCtrlEdit::CreateCellEdit(int item, int column)
{
    // The column is brought into view before the editor is created. PlaceEditor then moves the
    // editor to where the cell is drawn, with m_nOffset counted in.
    if (column >= 0 && column < GetColumnCount())
        ShowColumn(column);
    CInPlaceEdit* editor = CPMCalendarListCtrl::CreateCellEdit(item, column);
    PlaceEditor(editor, column, 4, 3);
    return editor;
}

CInPlaceCombo* CPMCalendarListCtrlEdit::CreateCellCombo(int item, int column)
{
    if (column >= 0 && column < GetColumnCount())
        ShowColumn(column);
    CInPlaceCombo* combo = CPMCalendarListCtrl::CreateCellCombo(item, column);
    PlaceEditor(combo, column, 1, 1);
    return combo;
}

void CPMCalendarListCtrlEdit::OnLButtonDown(UINT, CPoint point)
{
    // After the list's own handling, a single click already starts the edit.
    Default();
    EditCellAt(point);
}

void CPMCalendarListCtrlEdit::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    if (!dc)
        return;
    const CRect row(drawItem->rcItem);
    dc->FillSolidRect(&row, GetSysColor(COLOR_WINDOW));
    const DWORD_PTR object = drawItem->itemData;
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    // The same offset is subtracted here that GetColumnAtX adds, so the drawn cells and the clicks
    // on them agree.
    int left = row.left - m_nOffset;
    for (int i = 0; i < GetColumnCount(); ++i)
    {
        const int width = GetColumnWidth(i);
        CRect cell(left, row.top, left + width, row.bottom);
        // Advanced before the test for a missing column, so that the cells after it keep their
        // places.
        left += width;
        CListCtrlColumn* column = ColumnAt(i);
        if (!column)
            continue;
        CString text;
        // The text comes straight from the column and the item, not from the text stored in the
        // row, so repainting is enough to show a change.
        column->GetCellText(object, text);
        LVCOLUMN info{};
        info.mask = LVCF_FMT;
        GetColumn(i, &info);
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
        if (i == 0)
            format |= DT_NOCLIP;
        // fmt can hold other flags besides the alignment, so it is masked before the comparison.
        const int alignment = info.fmt & LVCFMT_JUSTIFYMASK;
        if (alignment == LVCFMT_RIGHT)
            format |= DT_RIGHT;
        else if (alignment == LVCFMT_CENTER)
            format |= DT_CENTER;
        else
            format |= DT_LEFT;
        dc->DrawText(text, &cell, format);
    }
    // The device context belongs to the caller and gets its colour and mode back.
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
}
