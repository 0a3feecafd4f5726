/*
 * Lets the user choose which columns are shown and in what order, using one list box for hidden
 * and one for shown columns. The constructor sorts the columns into two arrays and OnInitDialog
 * fills the list boxes from them. From then on the list boxes hold the state, with each entry
 * carrying its column pointer as item data. Only OK reads the shown list back into m_shown, so
 * cancelling leaves the array as it was passed in. The columns are neither copied nor deleted
 * here, so they must outlive the dialog.
 */
#include "korvo/tools/detail/InputOverviewColumnsDlg.h"

#include "lang/ids/Tools.h"

#include "platform/ui/ControlMessages.h"

#include <vector>

// Double clicks share the handlers of the buttons, so they move the whole selection of that list.
BEGIN_MESSAGE_MAP(CInputOverviewColumnsDlg, CDialog)
ON_BN_CLICKED(IDC_INPCOL_ADD, OnAdd)
ON_BN_CLICKED(IDC_INPCOL_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_INPCOL_UP, OnUp)
ON_BN_CLICKED(IDC_INPCOL_DOWN, OnDown)
ON_LBN_DBLCLK(IDC_INPCOL_HIDDEN, OnAdd)
ON_LBN_DBLCLK(IDC_INPCOL_SHOWN, OnRemove)
ON_LBN_SELCHANGE(IDC_INPCOL_HIDDEN, OnSelChange)
ON_LBN_SELCHANGE(IDC_INPCOL_SHOWN, OnSelChange)
END_MESSAGE_MAP()

CInputOverviewColumnsDlg::CInputOverviewColumnsDlg(const CListCtrlColumnArray& all,
                                                   const CListCtrlColumnArray& shown, CWnd* parent)
    : CDialog(IDD_INPUT_OVERVIEW_COLUMNS, parent)
{
    m_shown.Append(shown);
    for (int i = 0; i < all.GetSize(); ++i)
    {
        bool isShown = false;
        // Columns are compared by pointer, so both arrays must refer to the same objects; two
        // columns with equal captions remain distinct.
        for (int j = 0; j < shown.GetSize() && !isShown; ++j)
            isShown = shown[j] == all[i];
        if (!isShown)
            m_hidden.Add(all[i]);
    }
}

BOOL CInputOverviewColumnsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < m_hidden.GetSize(); ++i)
        AddEntry(IDC_INPCOL_HIDDEN, m_hidden[i]);
    for (int i = 0; i < m_shown.GetSize(); ++i)
        AddEntry(IDC_INPCOL_SHOWN, m_shown[i]);
    return TRUE;
}

// A negative position appends the entry, or lets a sorting list box place it; any other inserts it
// exactly there.
void CInputOverviewColumnsDlg::AddEntry(UINT list, CListCtrlColumn* column, int at)
{
    const UINT message = at < 0 ? LB_ADDSTRING : LB_INSERTSTRING;
    const LRESULT index = SendDlgItemMessage(list, message, static_cast<WPARAM>(at),
                                             reinterpret_cast<LPARAM>(column->m_strCaption.GetString()));
    // Failures come back as negative numbers. Otherwise the pointer is stored at the index
    // returned, which need not be the last one.
    if (index >= 0)
        SendDlgItemMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(column));
}

std::vector<int> CInputOverviewColumnsDlg::SelectedEntries(UINT list)
{
    // The count is negative if the list box does not allow multiple selection; the result is then
    // empty, as it is with no selection.
    const int count = static_cast<int>(SendDlgItemMessage(list, LB_GETSELCOUNT, 0, 0));
    std::vector<int> entries(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0)
        SendDlgItemMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                           reinterpret_cast<LPARAM>(entries.data()));
    return entries;
}

void CInputOverviewColumnsDlg::MoveSelected(UINT from, UINT to)
{
    const std::vector<int> selected = SelectedEntries(from);
    // Going backwards keeps the remaining indices valid, since a deletion shifts only later
    // entries. With 1 and 3 selected, 3 goes first and 1 still names the right entry.
    for (auto entry = selected.rbegin(); entry != selected.rend(); ++entry)
    {
        // The pointer must be fetched before the deletion, because the item data disappears with
        // the entry.
        auto* column = reinterpret_cast<CListCtrlColumn*>(
            SendDlgItemMessage(from, LB_GETITEMDATA, static_cast<WPARAM>(*entry), 0));
        SendDlgItemMessage(from, LB_DELETESTRING, static_cast<WPARAM>(*entry), 0);
        AddEntry(to, column);
    }
    UpdateButtons();
}

// Moves an entry only if it is the single one selected and has a neighbour in that direction.
void CInputOverviewColumnsDlg::MoveShown(int direction)
{
    const std::vector<int> selected = SelectedEntries(IDC_INPCOL_SHOWN);
    const int count = static_cast<int>(SendDlgItemMessage(IDC_INPCOL_SHOWN, LB_GETCOUNT, 0, 0));
    if (selected.size() != 1)
        return;
    const int entry = selected[0];
    const int target = entry + direction;
    if (target < 0 || target >= count)
        return;
    auto* column = reinterpret_cast<CListCtrlColumn*>(
        SendDlgItemMessage(IDC_INPCOL_SHOWN, LB_GETITEMDATA, static_cast<WPARAM>(entry), 0));
    SendDlgItemMessage(IDC_INPCOL_SHOWN, LB_DELETESTRING, static_cast<WPARAM>(entry), 0);
    // The target also fits after the deletion. Moving entry 1 down gives target 2: its former
    // neighbour has slipped to 1, so the entry lands right behind it.
    AddEntry(IDC_INPCOL_SHOWN, column, target);
    // The new entry starts unselected, so selecting it lets the user click again to move it
    // further. A selection made by message sends no LBN_SELCHANGE, hence the explicit update of
    // the buttons.
    SendDlgItemMessage(IDC_INPCOL_SHOWN, LB_SETSEL, TRUE, target);
    UpdateButtons();
}

// Works from the current selection of both lists, so it has to run after every change to entries
// or selection. Up and Down follow the same limits as MoveShown.
void CInputOverviewColumnsDlg::UpdateButtons()
{
    const std::vector<int> shown = SelectedEntries(IDC_INPCOL_SHOWN);
    const int count = static_cast<int>(SendDlgItemMessage(IDC_INPCOL_SHOWN, LB_GETCOUNT, 0, 0));
    const bool one = shown.size() == 1;
    if (CWnd* remove = GetDlgItem(IDC_INPCOL_REMOVE))
        remove->EnableWindow(!shown.empty());
    if (CWnd* up = GetDlgItem(IDC_INPCOL_UP))
        up->EnableWindow(one && shown[0] > 0);
    if (CWnd* down = GetDlgItem(IDC_INPCOL_DOWN))
        down->EnableWindow(one && shown[0] < count - 1);
    if (CWnd* add = GetDlgItem(IDC_INPCOL_ADD))
        add->EnableWindow(!SelectedEntries(IDC_INPCOL_HIDDEN).empty());
}

void CInputOverviewColumnsDlg::CollectShown()
{
    // The array is rebuilt from nothing, so the order of the entries becomes the order of the
    // columns.
    m_shown.RemoveAll();
    const int count = static_cast<int>(SendDlgItemMessage(IDC_INPCOL_SHOWN, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        m_shown.Add(reinterpret_cast<CListCtrlColumn*>(
            SendDlgItemMessage(IDC_INPCOL_SHOWN, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
}

void CInputOverviewColumnsDlg::OnOK()
{
    // The entries must be read while the list box still exists, before the base class closes the
    // dialog.
    CollectShown();
    CDialog::OnOK();
}

void CInputOverviewColumnsDlg::OnAdd()
{
    MoveSelected(IDC_INPCOL_HIDDEN, IDC_INPCOL_SHOWN);
}

void CInputOverviewColumnsDlg::OnRemove()
{
    MoveSelected(IDC_INPCOL_SHOWN, IDC_INPCOL_HIDDEN);
}

void CInputOverviewColumnsDlg::OnUp()
{
    MoveShown(-1);
}

void CInputOverviewColumnsDlg::OnDown()
{
    MoveShown(1);
}

void CInputOverviewColumnsDlg::OnSelChange()
{
    UpdateButtons();
}
