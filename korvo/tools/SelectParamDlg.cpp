// The variable selection dialog: the list and its search field, large-list paging, and the
// place, size and column widths it keeps for the program's run.
#include "korvo/tools/SelectParamDlg.h"

#include "korvo/model/PSortObArray.h"

#include "lang/Resource.h"

#include "platform/ui/CommCtrl.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/WinUser.h"

#include <algorithm>

namespace
{
// Kept while the program runs (main thread only).
struct KeptPlacement
{
    // kUnsetPosition in x is the one test OnInitDialog makes for a stored place; position and size
    // are written together, so the size needs no mark of its own.
    POINT position{CSelectParamDlg::kUnsetPosition, CSelectParamDlg::kUnsetPosition};
    SIZE size{0, 0};
    // A negative width means that no dialog has been initialised yet, and OnGetMinMaxInfo then
    // sets no limits.
    SIZE initialSize{-1, -1};
    // ~0u marks a width that was never stored; the column then keeps the width it was inserted
    // with.
    UINT columnWidths[2] = {~0u, ~0u};
};

KeptPlacement& Kept()
{
    static KeptPlacement kept;
    return kept;
}

CSelectParamDlg::InfoHandler& InfoHandlerSlot()
{
    static CSelectParamDlg::InfoHandler handler;
    return handler;
}

// Posted to itself: the modal loop places a new dialog after it has been initialised.
constexpr UINT kRestorePlacementMessage = WM_USER + 613;

constexpr int kNameColumnWidth = 100;
constexpr int kCommentColumnWidth = 100;
} // namespace

// The dialog handles WM_VSCROLL itself because in large-list mode the scroll bar belongs to the
// dialog window, not to the list.
BEGIN_MESSAGE_MAP(CSelectParamDlg, CDialog)
ON_WM_VSCROLL()
ON_WM_WINDOWPOSCHANGED()
ON_WM_GETMINMAXINFO()
ON_MESSAGE(kRestorePlacementMessage, OnRestorePlacement)
END_MESSAGE_MAP()

CSelectParamDlg::CSelectParamDlg(CWnd* parent, SortedVariableSource& source)
    : CDialog(IDD_SELECT_VARIABLE, parent)
{
    BeginWaitCursor();
    // The index is held by pointer and read by row number until the dialog closes, so it must
    // neither go away nor change its order meanwhile.
    m_pIndex = &source.RebuildSortedByName();
    m_largeList = m_pIndex->GetSize() > kLargeListThreshold;
    EndWaitCursor();
}

void CSelectParamDlg::ResetKeptState()
{
    // Assigning a fresh KeptPlacement brings back every "never stored" mark at once, the minimum
    // size included.
    Kept() = KeptPlacement();
    InfoHandlerSlot() = nullptr;
}

void CSelectParamDlg::SetInfoHandler(InfoHandler handler)
{
    InfoHandlerSlot() = std::move(handler);
}

void CSelectParamDlg::ForgetKeptPlacement()
{
    Kept() = KeptPlacement();
}

CListCtrl* CSelectParamDlg::List() const
{
    return static_cast<CListCtrl*>(GetDlgItem(IDC_VARIABLE_LIST));
}

// The order matters: the rows must exist before Search can select one, and the window is measured
// before the kept place is applied, so that the minimum size is that of the dialog as created.
BOOL CSelectParamDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CListCtrl* list = List();
    CString name;
    CString comment;
    name.LoadString(IDS_VARIABLE_COLUMN_NAME);
    comment.LoadString(IDS_VARIABLE_COLUMN_COMMENT);
    list->InsertColumn(0, name, LVCFMT_LEFT, kNameColumnWidth);
    list->InsertColumn(1, comment, LVCFMT_LEFT, kCommentColumnWidth);
    if (m_largeList)
    {
        ShowScrollBar(SB_VERT, TRUE);
        // The range counts steps, not variables: 150000 variables give (150000 - 1000) / 10 =
        // 14900, and step 14900 shows the variables 149000 to 149999.
        SetScrollRange(SB_VERT, 0, (m_pIndex->GetSize() - kWindowCount) / kScrollStep, FALSE);
        SetScrollPos(SB_VERT, 0);
    }
    Fill(0);
    GetDlgItem(IDOK)->EnableWindow(FALSE);

    // Setting the text raises EN_CHANGE; m_quiet keeps OnCommand from searching on it, so the
    // search below runs once, and not at all for an empty text.
    m_quiet = true;
    SetDlgItemText(IDC_VARIABLE_SEARCH, m_strInitialText);
    m_quiet = false;
    // As typing it would: the variable the text names is selected.
    if (!m_strInitialText.IsEmpty())
        Search();

    KeptPlacement& kept = Kept();
    CRect window;
    GetWindowRect(&window);
    kept.initialSize = SIZE{window.Width(), window.Height()};
    for (int column = 0; column < 2; ++column)
    {
        if (kept.columnWidths[column] != ~0u)
            list->SetColumnWidth(column, static_cast<int>(kept.columnWidths[column]));
    }
    // From here on OnWindowPosChanged lays out the controls and records the place; until now the
    // negative width made it return early.
    m_laidOutWidth = window.Width();
    if (kept.position.x != kUnsetPosition)
    {
        m_restore = RECT{kept.position.x, kept.position.y, kept.position.x + kept.size.cx,
                         kept.position.y + kept.size.cy};
        // While this is set, OnWindowPosChanged does not record, so the placing done by the modal
        // loop cannot overwrite the kept place.
        m_restorePending = true;
        PostMessage(kRestorePlacementMessage);
    }
    return TRUE;
}

LRESULT CSelectParamDlg::OnRestorePlacement(WPARAM, LPARAM)
{
    if (!m_restorePending)
        return 0;
    // Cleared before the move, because MoveWindow raises OnWindowPosChanged, which must record the
    // restored place again.
    m_restorePending = false;
    MoveWindow(&m_restore);
    return 0;
}

// Row r of the list stands for index entry m_firstShown + r; SelectedVariable and Search rely on
// this. Refilling drops the selection, so callers have to bring the OK button up to date
// afterwards.
void CSelectParamDlg::Fill(int first)
{
    CListCtrl* list = List();
    list->DeleteAllItems();
    m_firstShown = first;
    const int count = m_pIndex->GetSize();
    const int last = m_largeList ? std::min(count, first + kWindowCount) : count;
    for (int i = first; i < last; ++i)
    {
        CPMaker* variable = m_pIndex->GetVariable(i);
        const int item = list->InsertItem(i - first, variable->GetNameText());
        // Stopping at a failed insertion keeps the rows without a gap, which the row-to-index rule
        // needs.
        if (item < 0)
            break;
        list->SetItemText(item, 1, variable->GetText(kTextComment));
    }
}

void CSelectParamDlg::MoveWindowStart(int first)
{
    const int count = m_pIndex->GetSize();
    // The window stays full at the end of the index: with 150000 variables a start of 149990
    // becomes 149000. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    first = std::clamp(first, 0, std::max(0, count - kWindowCount));
    if (first != m_firstShown)
        Fill(first);
}

void CSelectParamDlg::Search()
{
    CString text;
    GetDlgItemText(IDC_VARIABLE_SEARCH, text);
    const int found = m_pIndex->FindNearestByName(text);
    CListCtrl* list = List();
    // The selection changes below reach OnNotify; without m_quiet it would replace the text being
    // typed with the full name of the variable found.
    m_quiet = true;
    const int selected = list->GetNextItem(-1, LVNI_SELECTED);
    if (selected >= 0)
        list->SetItemState(selected, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (found >= 0)
    {
        // A hit outside the rows shown moves the window so that it starts at the hit. For 123456
        // of 150000 the list starts at 123456 and the scroll position becomes 12345, rounded down
        // to a whole step.
        if (m_largeList && (found < m_firstShown || found >= m_firstShown + list->GetItemCount()))
        {
            MoveWindowStart(found);
            m_scrollPosition = m_firstShown / kScrollStep;
            SetScrollPos(SB_VERT, m_scrollPosition);
        }
        // Computed after the move, since MoveWindowStart may have stopped short of the hit: for
        // 149990 of 150000 the window starts at 149000 and the row is 990.
        const int item = found - m_firstShown;
        list->SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list->EnsureVisible(item, FALSE);
    }
    m_quiet = false;
    UpdateOk();
}

CPMaker* CSelectParamDlg::SelectedVariable() const
{
    const int item = List()->GetNextItem(-1, LVNI_SELECTED);
    if (item < 0 || m_firstShown + item >= m_pIndex->GetSize())
        return nullptr;
    return m_pIndex->GetVariable(m_firstShown + item);
}

void CSelectParamDlg::UpdateOk()
{
    GetDlgItem(IDOK)->EnableWindow(SelectedVariable() != nullptr);
}

// Runs on OK and on Cancel, while the list still exists, so the widths survive either way of
// closing.
void CSelectParamDlg::StoreColumnWidths()
{
    CListCtrl* list = List();
    for (int column = 0; column < 2; ++column)
        Kept().columnWidths[column] = static_cast<UINT>(list->GetColumnWidth(column));
}

BOOL CSelectParamDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_VARIABLE_SEARCH && code == EN_CHANGE)
    {
        // A change the dialog made itself is still reported as handled, but starts no search.
        if (!m_quiet)
            Search();
        return TRUE;
    }
    if (id == IDC_VARIABLE_INFO && code == BN_CLICKED)
    {
        CPMaker* variable = SelectedVariable();
        if (!variable)
            MessageBeep(MB_ICONEXCLAMATION);
        else if (InfoHandlerSlot())
            InfoHandlerSlot()(this, variable);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CSelectParamDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->idFrom == IDC_VARIABLE_LIST)
    {
        if (header->code == LVN_ITEMCHANGED)
        {
            // Runs even while m_quiet is set, so that OK follows selections made by Search too.
            UpdateOk();
            // A row the user chose names itself in the search field.
            const auto* change = reinterpret_cast<NMLISTVIEW*>(lParam);
            // Only the step from unselected to selected counts; focus changes and the row losing
            // its selection leave the search field alone.
            if (!m_quiet && (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED))
            {
                if (CPMaker* variable = SelectedVariable())
                {
                    // Without this the new text would raise EN_CHANGE and Search would select
                    // again by name.
                    m_quiet = true;
                    SetDlgItemText(IDC_VARIABLE_SEARCH, variable->GetNameText());
                    m_quiet = false;
                }
            }
            *result = 0;
            return TRUE;
        }
        if (header->code == NM_DBLCLK)
        {
            OnOK();
            *result = 0;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

void CSelectParamDlg::OnOK()
{
    StoreColumnWidths();
    CPMaker* variable = SelectedVariable();
    // Reached with nothing selected by a double click on an empty part of the list; the dialog
    // then stays open.
    if (!variable)
        return;
    m_pChosen = variable;
    EndDialog(IDOK);
}

void CSelectParamDlg::OnCancel()
{
    StoreColumnWidths();
    EndDialog(IDCANCEL);
}

void CSelectParamDlg::OnVScroll(UINT code, UINT position, CScrollBar* scrollBar)
{
    // A null scroll bar means the dialog's own bar; messages of scroll bar controls are not for
    // this window.
    if (!m_largeList || scrollBar)
        return;
    const int count = m_pIndex->GetSize();
    const int range = (count - kWindowCount) / kScrollStep;
    // A page is about a twentieth of the range: 150000 variables give 745 of 14900 steps, which is
    // 7450 variables.
    const int page = (count - kWindowCount) / 200;
    int step = m_scrollPosition;
    switch (code)
    {
    case SB_LINEUP:
        step -= 1;
        break;
    case SB_LINEDOWN:
        step += 1;
        break;
    case SB_PAGEUP:
        step -= page;
        break;
    case SB_PAGEDOWN:
        step += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        step = static_cast<int>(position);
        break;
    default:
        return;
    }
    m_scrollPosition = std::clamp(step, 0, range);
    SetScrollPos(SB_VERT, m_scrollPosition);
    MoveWindowStart(m_scrollPosition * kScrollStep);
    // Fill has emptied the selection if the window moved, so OK may have to be disabled.
    UpdateOk();
}

void CSelectParamDlg::OnWindowPosChanged(WINDOWPOS* windowPos)
{
    CDialog::OnWindowPosChanged(windowPos);
    if (m_laidOutWidth < 0)
        return;
    CRect window;
    GetWindowRect(&window);
    // Both controls keep their left edge and take the whole change in width; m_laidOutWidth then
    // moves on, so the same change is not added twice.
    const int grow = window.Width() - m_laidOutWidth;
    if (grow != 0)
    {
        for (int id : {IDC_VARIABLE_LIST, IDC_VARIABLE_SEARCH})
        {
            CWnd* control = GetDlgItem(id);
            CRect rect;
            control->GetWindowRect(&rect);
            ScreenToClient(&rect);
            control->MoveWindow(rect.left, rect.top, std::max(0, rect.Width() + grow), rect.Height());
        }
        m_laidOutWidth = window.Width();
    }
    if (m_restorePending)
        return;
    KeptPlacement& kept = Kept();
    kept.position = POINT{window.left, window.top};
    kept.size = SIZE{window.Width(), window.Height()};
}

// Minimum and maximum height are both the initial height, so the user can only make the dialog
// wider, never higher, lower or narrower than it was created.
void CSelectParamDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CDialog::OnGetMinMaxInfo(info);
    const SIZE initial = Kept().initialSize;
    if (initial.cx < 0)
        return;
    info->ptMinTrackSize.x = initial.cx;
    info->ptMinTrackSize.y = initial.cy;
    info->ptMaxTrackSize.y = initial.cy;
}
