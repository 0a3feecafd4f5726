// CListCtrlSorted: in-place cell editing. The column decides per row object whether a cell is
// edited in an edit box, a combo box or toggled; an ended edit offers its text to the column
// and, by the key that ended it, opens the next editable cell.
#include "korvo/util/ListCtrlSorted.h"

#include "korvo/util/InPlaceCombo.h"
#include "korvo/util/InPlaceEdit.h"
#include "platform/ui/Window.h"

#include <algorithm>

// Returns TRUE as soon as the column offers an edit box or a combo box for this row object; the
// pointer from the create call is not looked at, so TRUE does not say that an editor window
// exists. CanEdit gates both kinds, and a cell that answers to both gets the edit box. The
// searches for the next cell stop at the first TRUE.
BOOL CListCtrlSorted::OpenEditor(DWORD_PTR rowObject, int item, CListCtrlColumn* column)
{
    if (!column || !column->CanEdit(rowObject))
        return FALSE;
    if (column->IsEditable(rowObject))
    {
        CreateCellEdit(item, column->m_nPosition);
        return TRUE;
    }
    if (column->IsComboEditable(rowObject))
    {
        CreateCellCombo(item, column->m_nPosition);
        return TRUE;
    }
    return FALSE;
}

// TRUE means the cell is a toggle cell, even when ToggleCell changed nothing. QuickEditCellAt
// relies on this: a TRUE keeps it from going on to open an editor.
BOOL CListCtrlSorted::ToggleAt(DWORD_PTR rowObject, int item, CListCtrlColumn* column)
{
    if (!column || !column->CanEdit(rowObject) || !column->IsToggleCell(rowObject))
        return FALSE;
    if (column->ToggleCell(rowObject))
    {
        CString text;
        column->GetCellText(rowObject, text);
        // The object has already changed here; the control's text is renewed only if a row shows
        // the item, since ItemToRow gives -1 otherwise.
        const int row = ItemToRow(item);
        if (row >= 0)
            SetItemText(row, column->m_nPosition, text);
    }
    return TRUE;
}

namespace
{
// Where an editor of the cell goes; false when the cell cannot be shown whole.
struct CellPlace
{
    CRect bounds;
    CRect client;
    int before = 0;
    int width = 0;
};
} // namespace

// Opens an edit box over the cell, or returns null when the column index is out of range, the
// column is narrower than 5 pixels, or no row shows the item. The item is a list index, while the
// control calls take the row from ItemToRow.
CInPlaceEdit* CListCtrlSorted::CreateCellEdit(int item, int column)
{
    const int row = ItemToRow(item);
    if (column < 0 || column >= GetColumnCount() || GetColumnWidth(column) < 5 || row < 0)
        return nullptr;
    CRect bounds;
    CRect client;
    GetClientRect(&client);
    // The row must fit the client area from top to bottom. With a client height of 200, a last row
    // from 190 to 207 gets no editor.
    if (!GetItemRect(row, &bounds, LVIR_BOUNDS) || bounds.top < client.top || bounds.bottom > client.bottom)
        return nullptr;
    // The hook runs after the checks and before the cell's text is read, so it is not called for a
    // cell that was refused above.
    OnBeginCellEdit(item, column, FALSE);
    int before = 0;
    for (int i = 0; i < column; ++i)
        before += GetColumnWidth(i);
    // x is the cell's left edge in client coordinates; bounds.left turns negative once the list is
    // scrolled sideways. With before = 300 and bounds.left = -350, x is -50: scrolling by -50 and
    // moving bounds.left to -300 puts the cell's left edge at 0.
    const int x = before + bounds.left;
    if (x < 0 || x > client.right)
    {
        Scroll(CSize(x, 0));
        bounds.left -= x;
    }
    LVCOLUMN format{};
    format.mask = LVCF_FMT;
    GetColumn(column, &format);
    DWORD align = ES_LEFT;
    if ((format.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
        align = ES_RIGHT;
    else if ((format.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
        align = ES_CENTER;
    CRect rect;
    // For a cell that starts at 100 and is 80 wide, the box runs from 104 to 181, cut off at the
    // client's right edge.
    rect.left = bounds.left + before + 4;
    rect.right = std::min(rect.left + GetColumnWidth(column) - 3, static_cast<int>(client.right));
    rect.top = bounds.top;
    rect.bottom = bounds.bottom;
    auto* editor = new CInPlaceEdit(item, column, GetItemText(row, column));
    if (CListCtrlColumn* col = ColumnAt(column); col && col->AcceptsUnchangedText(GetItemObject(item)))
        editor->m_bCancelIfUnchanged = FALSE;
    if (!editor->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | align, rect, this,
                        kInPlaceEditId))
    {
        delete editor;
        return nullptr;
    }
    // Over the rows the control shows.
    ::SetWindowPos(editor->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return editor;
}

// Follows the same checks and sideways scroll as CreateCellEdit, but fills the editor from the
// column's m_arrChoices and opens its list at once.
CInPlaceCombo* CListCtrlSorted::CreateCellCombo(int item, int column)
{
    const int row = ItemToRow(item);
    if (column < 0 || column >= GetColumnCount() || GetColumnWidth(column) < 5 || row < 0)
        return nullptr;
    CRect bounds;
    CRect client;
    GetClientRect(&client);
    if (!GetItemRect(row, &bounds, LVIR_BOUNDS) || bounds.top < client.top || bounds.bottom > client.bottom)
        return nullptr;
    OnBeginCellEdit(item, column, TRUE);
    int before = 0;
    for (int i = 0; i < column; ++i)
        before += GetColumnWidth(i);
    const int x = before + bounds.left;
    if (x < 0 || x > client.right)
    {
        Scroll(CSize(x, 0));
        bounds.left -= x;
    }
    CRect rect;
    rect.left = bounds.left + before + 1;
    rect.right = std::min(rect.left + GetColumnWidth(column) - 1, static_cast<int>(client.right));
    rect.top = bounds.top;
    // The height given to a drop-down combo box includes its opened list, so 20 row heights leave
    // room for the choices; with rows of 17 pixels that is 340.
    rect.bottom = bounds.top + 20 * bounds.Height();
    CListCtrlColumn* col = ColumnAt(column);
    auto* combo =
        new CInPlaceCombo(item, column, col ? &col->m_arrChoices : nullptr, GetItemText(row, column));
    if (col && col->AcceptsUnchangedText(GetItemObject(item)))
        combo->m_bCancelIfUnchanged = FALSE;
    if (!combo->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | CBS_DROPDOWNLIST, rect, this,
                       kInPlaceComboId))
    {
        delete combo;
        return nullptr;
    }
    ::SetWindowPos(combo->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    combo->ShowDropDown(TRUE);
    return combo;
}

BOOL CListCtrlSorted::EditCell(int item, CListCtrlColumn* column)
{
    if (item < 0 || !column)
        return FALSE;
    return OpenEditor(GetItemObject(item), item, column);
}

// Tries the columns from index 0 upwards and stops at the first that offers an editor. Toggle
// cells are passed over, not toggled.
BOOL CListCtrlSorted::EditFirstEditableCell(int item)
{
    if (item == -1)
        return FALSE;
    const DWORD_PTR object = GetItemObject(item);
    for (int i = 0; i < GetColumnCount(); ++i)
        if (OpenEditor(object, item, ColumnAt(i)))
            return TRUE;
    return FALSE;
}

// The start column itself is not tried. With 4 columns, start 1 and direction 1 try 2 and 3; start
// -1 tries all from the left, and start 4 with direction -1 all from the right. The direction must
// not be 0, or the loop would stay on one column.
BOOL CListCtrlSorted::EditNextEditableColumn(DWORD_PTR rowObject, int item, int start, int direction)
{
    for (int column = start + direction; column >= 0 && column < GetColumnCount(); column += direction)
        if (OpenEditor(rowObject, item, ColumnAt(column)))
            return TRUE;
    return FALSE;
}

// Selects and focuses the hit row even when the list lacks LVS_EDITLABELS; only the editing
// depends on that style. An editor comes before a toggle here.
void CListCtrlSorted::EditCellAt(POINT point)
{
    int column = 0;
    const int item = HitTestCell(point, &column);
    if (item < 0 || item >= GetItemCount())
        return;
    const int row = ItemToRow(item);
    if (row >= 0)
        SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (!(GetStyle() & LVS_EDITLABELS))
        return;
    const DWORD_PTR object = GetItemObject(item);
    CListCtrlColumn* col = ColumnAt(column);
    if (!OpenEditor(object, item, col))
        ToggleAt(object, item, col);
}

// Differs from EditCellAt only in the order: a toggle cell is toggled first, and an editor opens
// only where the cell is no toggle.
void CListCtrlSorted::QuickEditCellAt(POINT point)
{
    int column = 0;
    const int item = HitTestCell(point, &column);
    if (item < 0 || item >= GetItemCount())
        return;
    const int row = ItemToRow(item);
    if (row >= 0)
        SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (!(GetStyle() & LVS_EDITLABELS))
        return;
    const DWORD_PTR object = GetItemObject(item);
    CListCtrlColumn* col = ColumnAt(column);
    if (!ToggleAt(object, item, col))
        OpenEditor(object, item, col);
}

void CListCtrlSorted::OnBeginCellEdit(int, int, BOOL) {}
void CListCtrlSorted::OnCellChanged(int, int, BOOL, int) {}

// Offers the text to the column and shows it in the row if ApplyText takes it. A null text, which
// a cancelled label edit delivers, applies nothing, yet OnCellChanged is still called with
// accepted FALSE.
BOOL CListCtrlSorted::SetCellText(int item, int column, const char* text, int extra)
{
    const DWORD_PTR object = GetItemObject(item);
    const int row = ItemToRow(item);
    BOOL accepted = FALSE;
    // An unchanged text is never applied.
    if (text && GetItemText(row, column) != text)
    {
        CString copy = text;
        CListCtrlColumn* col = ColumnAt(column);
        if (col && col->ApplyText(object, copy))
        {
            if (row >= 0)
                SetItemText(row, column, copy);
            accepted = TRUE;
        }
    }
    OnCellChanged(item, column, accepted, extra);
    return accepted;
}

void CListCtrlSorted::OnEndLabelEdit(NMHDR* header, LRESULT* result)
{
    const auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    // The text is applied before the message is posted, so the next editor opens on rows that
    // already hold the change. The post carries only numbers, as the notification's structure need
    // not outlive this call.
    SetCellText(info->item.iItem, info->item.iSubItem, info->item.pszText, 0);
    *result = 0;
    // The editor reports while it loses the focus to the list; the next editor takes the focus
    // once that change is complete.
    PostMessage(
        WM_LIST_EDITENDED, static_cast<WPARAM>(static_cast<UINT>(info->item.iItem)),
        MAKELPARAM(static_cast<WORD>(info->item.iSubItem), static_cast<WORD>(info->item.mask & 0xF0)));
}

// Unpacks what OnEndLabelEdit posted: the column in the low word, the end keys in the high word.
// An item of -1 survives the trip through UINT.
LRESULT CListCtrlSorted::OnEditEnded(WPARAM wParam, LPARAM lParam)
{
    const int item = static_cast<int>(static_cast<UINT>(wParam));
    const int column = static_cast<int>(LOWORD(static_cast<DWORD>(lParam)));
    const UINT keys = HIWORD(static_cast<DWORD>(lParam));
    const int count = GetItemCount();
    if (keys & (kEndKeyTab | kEndKeyBackTab))
    {
        const int direction = (keys & kEndKeyTab) ? 1 : -1;
        if (EditNextEditableColumn(GetItemObject(item), item, column, direction))
            return 0;
        // Past the row's last cell the search goes on row by row, entering each at its far side:
        // -1 before the first column for Tab, the column count behind the last for back-tab.
        for (int row = item + direction; row >= 0 && row < count; row += direction)
            if (EditNextEditableColumn(GetItemObject(row), row, direction > 0 ? -1 : GetColumnCount(),
                                       direction))
                return 0;
        // No further cell offers an editor: the selection returns to the item just edited.
        DeselectAll();
        SetItemSelected(item, TRUE);
        SetFocusedItem(item, TRUE);
        return 0;
    }
    if (keys & (kEndKeyUp | kEndKeyDown))
    {
        const int direction = (keys & kEndKeyUp) ? -1 : 1;
        CListCtrlColumn* col = ColumnAt(column);
        // Up and Down stay in the column and skip rows whose object it cannot edit there. A null
        // column ends the loop at once and leads to the selection below.
        for (int row = item + direction; col && row >= 0 && row < count; row += direction)
        {
            const DWORD_PTR object = GetItemObject(row);
            if (!col->CanEdit(object))
                continue;
            if (col->IsEditable(object))
            {
                CreateCellEdit(row, column);
                return 0;
            }
            if (col->IsComboEditable(object))
            {
                CreateCellCombo(row, column);
                return 0;
            }
        }
    }
    // Reached by the other end keys and when Up or Down finds no cell. For item -1 the selection
    // is just cleared.
    DeselectAll();
    if (item != -1)
    {
        SetItemSelected(item, TRUE);
        SetFocusedItem(item, TRUE);
    }
    return 0;
}
