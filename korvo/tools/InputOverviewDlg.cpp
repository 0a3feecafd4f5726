/*
 * Runs a modeless dialog over its own copy of the variable array and rewrites list cells only
 * where their text has changed. The constructor creates the window hidden; ShowOverview and
 * OnCancel just switch its visibility, so queued edits survive closing. RefreshIfDue leads to
 * Refresh, which returns early while a sort, a column change or another refresh is running. Typed
 * values enter through TakeTypedText and are applied there or put in m_queue, to whose entries
 * m_colValue.m_changes also points. ApplyChanges and DiscardChanges empty the map, then the queue,
 * before they refresh.
 */
#include "korvo/tools/InputOverviewDlg.h"

#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/tools/ResString.h"
#include "korvo/tools/detail/InpOverChange.h"
#include "korvo/tools/detail/InputOverviewColumnsDlg.h"
#include "korvo/tools/detail/InputOverviewDlgSort.h"
#include "korvo/util/ControlPos.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/SharedUtilities.h"

#include "lang/Resource.h"

#include "platform/base/Clock.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualKeys.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The controls below the list, shown and hidden together.
constexpr UINT kLowerControls[] = {
    IDC_INPOVER_PERIOD_LABEL, IDC_INPOVER_PERIOD,
    IDC_INPOVER_SORT_LABEL,   IDC_INPOVER_SORT,
    IDC_INPOVER_COLUMNS,      IDC_INPOVER_COLUMNS_LABEL,
    IDC_INPOVER_SCOPE_LABEL,  IDC_INPOVER_SCOPE,
    IDC_INPOVER_OUTPUT,       IDC_INPOVER_OUTPUT_LABEL,
    IDC_INPOVER_AT_ONCE,      IDC_INPOVER_APPLY,
    IDC_INPOVER_DISCARD,      IDCANCEL,
};
} // namespace

// ---- the period edit

void CEditInputOverviewRefreshPeriod::OnLeave()
{
    m_pOverview->TakePeriodText();
}

void CEditInputOverviewRefreshPeriod::OnEnterKey()
{
    m_pOverview->TakePeriodText();
}

// ---- the overview

BEGIN_MESSAGE_MAP(CInputOverviewDlg, CDialogPrn)
ON_BN_CLICKED(IDC_INPOVER_COLUMNS, OnColumns)
ON_BN_CLICKED(IDC_INPOVER_AT_ONCE, OnAtOnce)
ON_BN_CLICKED(IDC_INPOVER_APPLY, OnApply)
ON_BN_CLICKED(IDC_INPOVER_DISCARD, OnDiscard)
ON_BN_CLICKED(IDC_INPOVER_OUTPUT, OnOutput)
ON_CBN_SELCHANGE(IDC_INPOVER_SORT, OnSortChange)
ON_WM_SIZE()
ON_WM_ENTERIDLE()
ON_MESSAGE(WM_NCLBUTTONDBLCLK, OnCaptionDoubleClick)
END_MESSAGE_MAP()

CInputOverviewDlg::CInputOverviewDlg(CPSortObArray* variables, CWnd* parent)
    : CDialogPrn(IDD_INPUT_OVERVIEW, parent), m_list(this, &m_variables), m_period(this)
{
    // SortBy reorders this copy, so the caller's array keeps its order. A null array leaves the
    // overview empty.
    if (variables)
        m_variables.Copy(*variables);
    // This is the first display order, since every column starts as shown. Later changes touch
    // m_shownColumns only; m_allColumns stays the full choice for the columns dialog.
    CListCtrlColumn* all[] = {&m_colDate,    &m_colTime,    &m_colName, &m_colValue,   &m_colUnit,
                              &m_colQuality, &m_colComment, &m_colType, &m_colStation, &m_colBuffer,
                              &m_colOffset,  &m_colBit,     &m_colItem};
    for (CListCtrlColumn* column : all)
    {
        m_allColumns.Add(column);
        m_shownColumns.Add(column);
    }
    // A sort's place in this vector is the number that SortBy takes: 0 is CPMSort_Name, 7 is
    // CPMSort_CoordComment_Desc. Inserting one in the middle renumbers those after it.
    m_sorts.push_back(std::make_unique<CPMSort_Name>());
    m_sorts.push_back(std::make_unique<CPMSort_Name_Desc>());
    m_sorts.push_back(std::make_unique<CPMSort_Comment>());
    m_sorts.push_back(std::make_unique<CPMSort_Comment_Desc>());
    m_sorts.push_back(std::make_unique<CPMSort_CoordName>());
    m_sorts.push_back(std::make_unique<CPMSort_CoordName_Desc>());
    m_sorts.push_back(std::make_unique<CPMSort_CoordComment>());
    m_sorts.push_back(std::make_unique<CPMSort_CoordComment_Desc>());
    // Create runs OnInitDialog before it returns, and that fills the list and the order box, so
    // the columns and sorts must be in place by now.
    m_bCreated = Create(IDD_INPUT_OVERVIEW, parent);
    if (m_bCreated)
    {
        ShowWindow(SW_HIDE);
        EnableWindow(FALSE);
    }
}

CInputOverviewDlg::~CInputOverviewDlg()
{
    // The window goes while this class's members and handlers still exist; the base destructor
    // would come too late for them.
    if (m_hWnd)
        DestroyWindow();
    m_colValue.m_changes.clear();
    ClearQueue();
}

BOOL CInputOverviewDlg::OnInitDialog()
{
    CDialogPrn::OnInitDialog();
    m_list.SubclassDlgItem(IDC_INPOVER_LIST, this);
    m_list.SetFullRowSelect(TRUE);
    m_period.SubclassDlgItem(IDC_INPOVER_PERIOD, this);
    ShowPeriod();

    m_colValue.CreateFonts(m_list.GetFont());

    for (std::size_t i = 0; i < m_sorts.size(); ++i)
    {
        // The box may place a text elsewhere than at the end, so the returned index is used and
        // the item data keeps the place in m_sorts. A text that lands at index 3 can thus still
        // stand for sort 0.
        const int index = static_cast<int>(SendDlgItemMessage(
            IDC_INPOVER_SORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_sorts[i]->m_strName.GetString())));
        SendDlgItemMessage(IDC_INPOVER_SORT, CB_SETITEMDATA, static_cast<WPARAM>(index),
                           static_cast<LPARAM>(i));
    }
    // Setting the selection by message sends no CBN_SELCHANGE, so nothing is sorted here and the
    // list opens in the order the caller gave.
    SendDlgItemMessage(IDC_INPOVER_SORT, CB_SETCURSEL, 0, 0);
    CheckDlgButton(IDC_INPOVER_AT_ONCE, m_bWriteAtOnce ? BST_CHECKED : BST_UNCHECKED);

    // Refresh returns at once while this flag is set, so it can't write cells into a half-built
    // set of columns.
    m_bSettingColumns = TRUE;
    m_list.SetColumns(m_shownColumns);
    m_list.CreateRowScrollBar();
    m_list.SetTopRow(0);
    m_bSettingColumns = FALSE;
    SetChangesPending(FALSE);

    // The offsets are stored while the controls still have the places they were created with;
    // Layout works from them after each change of size.
    m_layoutShown.push_back(
        std::make_unique<CControlPos>(this, IDC_INPOVER_LIST, 0, CControlPos::kStretchBoth));
    for (UINT id : kLowerControls)
        m_layoutShown.push_back(std::make_unique<CControlPos>(this, id, CControlPos::kAnchorBottomLeft));
    for (auto& position : m_layoutShown)
        position->StoreOffsets();
    m_layoutHidden.push_back(
        std::make_unique<CControlPos>(this, IDC_INPOVER_LIST, 0, CControlPos::kStretchBoth));
    m_layoutHidden.front()->StoreOffsets();
    // With the lower controls hidden the list may use their space, so its bottom offset becomes as
    // small as its top one.
    m_layoutHidden.front()->m_nBottom = m_layoutHidden.front()->m_nTop;
    // WM_SIZE can arrive while the window is still being created; until this flag is set OnSize
    // leaves the controls alone.
    m_bLayoutReady = TRUE;
    m_bInitialised = TRUE;

    m_output.SubclassDlgItem(IDC_INPOVER_OUTPUT, this);
    m_output.SetDropDownMode(TRUE);
    m_output.CreateControls();
    m_output.SetItems(CResString(IDS_INPOVER_OUTPUT_CHOICES), 0, '|');
    const UINT scopes[] = {IDS_INPOVER_SCOPE_ALL, IDS_INPOVER_SCOPE_SELECTED, IDS_INPOVER_SCOPE_VISIBLE};
    for (int scope = 0; scope < 3; ++scope)
    {
        const CResString text(scopes[scope]);
        const int index = static_cast<int>(SendDlgItemMessage(IDC_INPOVER_SCOPE, CB_ADDSTRING, 0,
                                                              reinterpret_cast<LPARAM>(text.GetString())));
        // The item data is the scope number that GetListText passes on: 0 for all, 1 for selected,
        // 2 for visible rows.
        SendDlgItemMessage(IDC_INPOVER_SCOPE, CB_SETITEMDATA, static_cast<WPARAM>(index), scope);
    }
    SendDlgItemMessage(IDC_INPOVER_SCOPE, CB_SETCURSEL, 0, 0);
    return TRUE;
}

// Nothing is read from the variables here: Refresh does no work while the window is hidden, so the
// cells catch up with the first refresh after m_bShown is set.
void CInputOverviewDlg::ShowOverview()
{
    if (m_bShown || !m_hWnd)
        return;
    ShowWindow(SW_SHOW);
    EnableWindow(TRUE);
    m_bShown = TRUE;
}

// Leads to OnCancel, so the base class's OnOK, which is meant for ending a modal dialog, isn't
// reached.
void CInputOverviewDlg::OnOK()
{
    OnCancel();
}

// Closing only hides and disables the window. The queue, the pending flag, the columns and the
// period stay as they are and are there again after ShowOverview.
void CInputOverviewDlg::OnCancel()
{
    if (!m_bShown)
        return;
    ShowWindow(SW_HIDE);
    EnableWindow(FALSE);
    m_bShown = FALSE;
}

BOOL CInputOverviewDlg::PreTranslateMessage(MSG* msg)
{
    // Enter reaches only the period edit; the dialog has no default button.
    // (The list's in-place editors still end with it.)
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
    {
        if (m_period.m_hWnd && msg->hwnd == m_period.m_hWnd)
        {
            m_period.OnEnterKey();
            return TRUE;
        }
        // Swallowed here, because the dialog's own key handling would turn Enter into IDOK, and
        // OnOK would hide the overview. The list's children are let through for their editors.
        if (msg->hwnd != m_list.m_hWnd && !::IsChild(m_list.m_hWnd, msg->hwnd))
            return TRUE;
    }
    return CDialogPrn::PreTranslateMessage(msg);
}

// ---- refresh

void CInputOverviewDlg::ParsePeriodText(CString text, LONG& period)
{
    text.TrimRight(" \t");
    text.TrimLeft(" \t");
    if (text.IsEmpty())
    {
        // An empty text is a valid entry and switches the timed refresh off; ShowPeriod shows that
        // state as an empty edit again.
        period = kNoRefresh;
        return;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.GetString(), &end, 10);
    // No digits at all, or a number too large for long, leaves the caller's period as it was.
    if (end == text.GetString() || errno != 0)
        return;
    // Both ends are allowed: 0 and 86400000 are taken, while -1 and 86400001 keep the old period.
    // So kNoRefresh can't be typed as a number.
    if (value >= 0 && value <= kMaxPeriod)
        period = static_cast<LONG>(value);
}

// Showing the period again replaces a refused text by the value in force: with a period of 1000,
// typing "abc" brings back "1000", and "  250 " becomes "250".
void CInputOverviewDlg::TakePeriodText()
{
    if (!m_period.m_hWnd)
        return;
    CString text;
    m_period.GetWindowText(text);
    ParsePeriodText(text, m_nRefreshPeriod);
    ShowPeriod();
}

void CInputOverviewDlg::ShowPeriod()
{
    if (!m_period.m_hWnd)
        return;
    CString text;
    if (m_nRefreshPeriod != kNoRefresh)
        text.Format("%d", static_cast<int>(m_nRefreshPeriod));
    CString shown;
    m_period.GetWindowText(shown);
    // Writing the text resets the caret and selection of an edit, so an equal text is left alone.
    if (shown != text)
        m_period.SetWindowText(text);
}

void CInputOverviewDlg::RefreshIfDue()
{
    // While changes wait, the timed refresh stops, so that it doesn't write over the typed texts.
    // Apply and Discard call Refresh directly and aren't held up by this.
    if (m_nRefreshPeriod < 0 || m_bChangesPending || m_list.m_bSorting)
        return;
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // it is 512 ms. With a period of 1000 and a last refresh at 5000, 5999 is too early and 6000
    // is due. A period of 0 refreshes on every call.
    if (m_nRefreshPeriod != 0 && now - m_dwLastRefresh < static_cast<DWORD>(m_nRefreshPeriod))
        return;
    m_dwLastRefresh = now;
    Refresh(FALSE);
}

BOOL CInputOverviewDlg::IsShownColumn(const CPMColumn* column) const
{
    for (int i = 0; i < m_shownColumns.GetSize(); ++i)
        if (m_shownColumns[i] == column)
            return TRUE;
    return FALSE;
}

void CInputOverviewDlg::Refresh(BOOL redrawAll)
{
    // PumpWaitingMessages below can dispatch a message that leads back here; m_bRefreshRunning
    // ends such a nested call before it touches the list.
    if (!m_bShown || !m_bInitialised || m_bRefreshRunning || m_list.m_bSorting || m_bSettingColumns)
        return;
    // Only these four columns are compared; the other columns are left as they are. One that isn't
    // shown or has no position in the list is skipped, and with none left the variables aren't
    // read at all.
    CPMColumn* live[4];
    int liveCount = 0;
    for (CPMColumn* column : {static_cast<CPMColumn*>(&m_colValue), static_cast<CPMColumn*>(&m_colQuality),
                              static_cast<CPMColumn*>(&m_colDate), static_cast<CPMColumn*>(&m_colTime)})
        if (IsShownColumn(column) && column->m_nPosition >= 0)
            live[liveCount++] = column;
    if (liveCount == 0)
        return;
    m_bRefreshRunning = TRUE;
    // Drawing is off during the loop, so the changed cells appear together instead of one by one.
    m_list.SendMessage(WM_SETREDRAW, FALSE, 0);
    const int top = m_list.m_nTopRow;
    const int count = m_list.GetItemCount();
    CString cell;
    std::string texts[4];
    // A shown cell is read into this buffer: the comparison then makes and frees no string.
    char shown[256];
    for (int item = top; item < top + m_list.m_nRowsPerPage && item < count; ++item)
    {
        PumpWaitingMessages();
        // A handler may have started a sort or taken the window away.
        if (!m_hWnd || m_list.m_bSorting)
            break;
        // The item's object is fetched after the messages were pumped, not before, because a
        // handler may have changed the list in between.
        auto* variable = reinterpret_cast<CPMaker*>(m_list.GetItemObject(item));
        if (!variable)
            break;
        const int row = m_list.ItemToRow(item);
        if (row < 0)
            continue;
        // A row's cells are read under one hold of the value mutex, so that they show one write
        // of the variable; the list is asked and set after it is let go.
        {
            // The lock ends with this block. Holding it during the list calls below would keep
            // writers of values waiting for window messages.
            CSingleLock lock(&GetMainFrameState().m_valueMutex, TRUE);
            for (int i = 0; i < liveCount; ++i)
            {
                texts[i].clear();
                live[i]->AppendVariableText(variable, texts[i], cell);
            }
        }
        for (int i = 0; i < liveCount; ++i)
        {
            // A text that may have been cut at the buffer's end (a character is never cut in
            // half, so it may stop up to three bytes short) is read whole.
            const int length =
                m_list.GetItemText(row, live[i]->m_nPosition, shown, static_cast<int>(sizeof shown));
            // The limit is 248 bytes: a cell of 247 is compared in the buffer, while one of 250
            // might be cut and is fetched as a string. The lengths are compared first, so memcmp
            // never reads past the shorter text.
            const bool same = length < static_cast<int>(sizeof shown) - 8
                                  ? texts[i].size() == static_cast<std::size_t>(length) &&
                                        std::memcmp(shown, texts[i].data(), texts[i].size()) == 0
                                  : m_list.GetItemText(row, live[i]->m_nPosition) == texts[i].c_str();
            if (!same)
                m_list.SetItemText(row, live[i]->m_nPosition, texts[i].c_str());
        }
    }
    // The loop may have ended because a handler destroyed the window; then there is nothing left
    // to redraw, but the running flag must still be cleared.
    if (m_hWnd)
    {
        if (redrawAll)
            Invalidate(TRUE);
        m_list.SendMessage(WM_SETREDRAW, TRUE, 0);
    }
    m_bRefreshRunning = FALSE;
}

// ---- typed values

BOOL CInputOverviewDlg::TakeTypedText(int item, int column, const char* text)
{
    auto* col = static_cast<CPMColumn*>(m_list.ColumnAt(column));
    auto* variable = reinterpret_cast<CPMaker*>(m_list.GetItemObject(item));
    if (!text || !col || !variable)
        return FALSE;
    const int row = m_list.ItemToRow(item);
    CString copy = text;
    if (col == &m_colValue)
    {
        // The editor may have been opened before a log-out or the end of the run: the right is
        // checked again when its text is committed, as when queued changes are applied.
        CMainFrameState& state = GetMainFrameState();
        const CString action =
            "set the value of " + CString(variable->GetText(kPMakerName)) + " in the input overview";
        // Only the value column needs this right; the other columns decide in ApplyVariableText
        // whether they take the text.
        if (!state.PermitChange(state.CanSetValuesInLists(), action))
            return FALSE;
        // The change returned here belongs to this method until it is queued or deleted. Null
        // means that the text gave no change, and the cell keeps its content.
        CInpOverChange* change = m_colValue.ParseEditText(variable, copy);
        if (!change)
            return FALSE;
        if (!m_bWriteAtOnce)
        {
            // Every change stays queued in typed order; the map shows the latest.
            m_queue.push_back(change);
            // The map borrows the pointer, the queue owns it. Typing 5 and then 7 for one variable
            // leaves two queue entries, and the map points to the 7; applying writes 5, then 7.
            m_colValue.m_changes[variable] = change;
            if (row >= 0)
                m_list.SetItemText(row, column, copy);
            return TRUE;
        }
        // Apply returns 0 on success. The cell takes the typed text only then, so a refused value
        // isn't shown as if it had been written.
        const BOOL written = change->Apply() == 0;
        delete change;
        if (written && row >= 0)
            m_list.SetItemText(row, column, copy);
        return written;
    }
    if (!col->ApplyVariableText(variable, copy))
        return FALSE;
    // An item without a visible row has no cell to update, yet its change has been made and counts
    // as success.
    if (row >= 0)
        m_list.SetItemText(row, column, copy);
    return TRUE;
}

// Only the queued mode has something to wait for; with writing at once the value has already gone
// out.
void CInputOverviewDlg::OnCellChanged(BOOL changed)
{
    if (!changed || m_bWriteAtOnce)
        return;
    SetChangesPending(TRUE);
}

// Locks the write mode for as long as the queue is in use: with the at-once box disabled, a later
// value can't be written ahead of those still waiting. Before the window exists only the flag is
// set.
void CInputOverviewDlg::SetChangesPending(BOOL pending)
{
    m_bChangesPending = pending;
    if (!m_hWnd)
        return;
    if (CWnd* period = GetDlgItem(IDC_INPOVER_PERIOD))
        period->EnableWindow(!pending);
    if (CWnd* atOnce = GetDlgItem(IDC_INPOVER_AT_ONCE))
        atOnce->EnableWindow(!pending);
    if (CWnd* apply = GetDlgItem(IDC_INPOVER_APPLY))
        apply->EnableWindow(pending);
    if (CWnd* discard = GetDlgItem(IDC_INPOVER_DISCARD))
        discard->EnableWindow(pending);
}

void CInputOverviewDlg::ClearQueue()
{
    for (CInpOverChange* change : m_queue)
        delete change;
    m_queue.clear();
}

void CInputOverviewDlg::ApplyChanges()
{
    // The overview outlives log-ins and the run: every change is checked again as it is
    // written, and what was refused or not taken is logged and listed.
    CMainFrameState& state = GetMainFrameState();
    CString failed;
    // Changes are written in the order they were typed, so the last value for a variable is the
    // one that remains. One refusal doesn't stop the rest.
    for (CInpOverChange* change : m_queue)
    {
        CPMaker* variable = change->GetVariable();
        const CString name = variable->GetText(kPMakerName);
        const CString action = "set the value of " + name + " in the input overview";
        BOOL written = FALSE;
        if (state.PermitChange(state.CanSetValuesInLists() && variable->CanUserWrite(), action))
        {
            written = change->Apply() == 0;
            if (!written)
                if (CLogErrorArray* log = GetProgramLog())
                    log->AddError("The input overview's value for " + name + " was not taken");
        }
        // Covers a missing right as well as a failed write. The text is collected now, because the
        // change is deleted before the message box appears.
        if (!written)
        {
            CString text;
            change->GetText(text);
            failed += name + " = " + text + "\n";
        }
    }
    // Refused changes are dropped too: the queue is empty afterwards, and such a value has to be
    // typed again.
    m_colValue.m_changes.clear();
    ClearQueue();
    SetChangesPending(FALSE);
    Refresh(TRUE);
    // The box comes last, as its message loop lets other handlers run; by then the queue, the flag
    // and the list agree again.
    if (!failed.IsEmpty())
        AfxMessageBox(CResString(IDS_INPOVER_APPLY_FAILED, failed), MB_OK | MB_ICONEXCLAMATION);
}

void CInputOverviewDlg::DiscardChanges()
{
    m_colValue.m_changes.clear();
    ClearQueue();
    SetChangesPending(FALSE);
    Refresh(TRUE);
}

void CInputOverviewDlg::OnAtOnce()
{
    // The box is disabled while changes wait, so the mode can't flip with entries in the queue.
    m_bWriteAtOnce = !m_bWriteAtOnce;
    CheckDlgButton(IDC_INPOVER_AT_ONCE, m_bWriteAtOnce ? BST_CHECKED : BST_UNCHECKED);
}

void CInputOverviewDlg::OnApply()
{
    ApplyChanges();
}

void CInputOverviewDlg::OnDiscard()
{
    DiscardChanges();
}

// ---- columns

void CInputOverviewDlg::OnColumns()
{
    CInputOverviewColumnsDlg dialog(m_allColumns, m_shownColumns, this);
    if (dialog.DoModal() == IDOK)
        SetShownColumns(dialog.m_shown);
}

BOOL CInputOverviewDlg::SetShownColumns(const CListCtrlColumnArray& columns)
{
    // The order counts as well as the set: the same columns in another order rebuild the list.
    // Passing m_shownColumns itself ends here, before RemoveAll could empty the argument.
    bool same = columns.GetSize() == m_shownColumns.GetSize();
    for (int i = 0; same && i < columns.GetSize(); ++i)
        same = columns[i] == m_shownColumns[i];
    if (same)
        return FALSE;
    m_bSettingColumns = TRUE;
    m_list.SendMessage(WM_SETREDRAW, FALSE, 0);
    // Every column is reset, not only the shown ones, so that a column being dropped is covered
    // too; Refresh relies on a negative position to skip it.
    CListCtrlSorted::ResetColumnPositions(m_allColumns);
    m_shownColumns.RemoveAll();
    m_shownColumns.Append(columns);
    m_list.SetColumns(m_shownColumns);
    m_list.SetTopRow(m_list.m_nTopRow);
    m_list.Invalidate();
    m_list.SendMessage(WM_SETREDRAW, TRUE, 0);
    m_bSettingColumns = FALSE;
    return TRUE;
}

// ---- sorting

void CInputOverviewDlg::OnSortChange()
{
    const LRESULT selected = SendDlgItemMessage(IDC_INPOVER_SORT, CB_GETCURSEL, 0, 0);
    // A box without a selection answers CB_ERR, which is negative.
    if (selected < 0)
        return;
    SortBy(static_cast<int>(
        SendDlgItemMessage(IDC_INPOVER_SORT, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0)));
}

void CInputOverviewDlg::SortBy(int order)
{
    if (order < 0 || order >= static_cast<int>(m_sorts.size()))
        return;
    CPMSort& sort = *m_sorts[static_cast<std::size_t>(order)];
    // 500 variables are sorted without a question, 501 ask first. No and Cancel both leave the
    // list untouched.
    if (m_variables.GetSize() > kSortQuestionAbove &&
        AfxMessageBox(CResString(IDS_INPOVER_SORT_QUESTION, sort.m_strName),
                      MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    m_list.SendMessage(WM_SETREDRAW, FALSE, 0);
    // The flag has to be up before the array moves: the run cycle goes on during the modal loop,
    // and a refresh would read rows while the worker reorders m_variables.
    m_list.m_bSorting = TRUE;
    m_list.DeleteAllItems();
    bool sorted = false;
    {
        // The worker sorts while this thread waits in the dialog's modal loop; the dialog
        // waits for the worker before it goes.
        CInputOverviewDlgSort dialog(sort, m_variables, this);
        dialog.DoModal();
        sorted = dialog.IsDone();
    }
    // Without a window to wait in, the sort runs here.
    if (!sorted)
        sort.Sort(m_variables);
    m_list.m_bSorting = FALSE;
    // The rows were deleted before the sort, so the list starts again at the top of the new order.
    m_list.SetTopRow(0);
    m_list.Invalidate();
    m_list.SendMessage(WM_SETREDRAW, TRUE, 0);
}

// ---- output

CString CInputOverviewDlg::GetListText()
{
    const LRESULT selected = SendDlgItemMessage(IDC_INPOVER_SCOPE, CB_GETCURSEL, 0, 0);
    const int scope = selected < 0 ? 0
                                   : static_cast<int>(SendDlgItemMessage(IDC_INPOVER_SCOPE, CB_GETITEMDATA,
                                                                         static_cast<WPARAM>(selected), 0));
    // The scope is also left in the list for printing; Output calls this method before OnFilePrint
    // for that reason alone and drops the text.
    m_list.m_nPrintScope = scope;
    CString text;
    m_list.GetText(text, scope, "\r\n", '\t');
    return text;
}

void CInputOverviewDlg::OnOutput()
{
    Output(m_output.GetSelection());
}

void CInputOverviewDlg::Output(int choice)
{
    if (choice == kOutputClipboard)
    {
        const CString text = GetListText();
        CopyTextToClipboard(m_hWnd, text);
    }
    else if (choice == kOutputFile)
    {
        SaveListText();
    }
    else if (choice == kOutputPrinter)
    {
        GetListText();
        OnFilePrint();
    }
}

void CInputOverviewDlg::SaveListText()
{
    const CResString extensionName(IDS_SCHEDULE_TEST_FILE_NAME);
    const int dot = extensionName.ReverseFind('.');
    // Takes what follows the last dot, so a name such as "a.b.txt" gives "txt"; without a dot the
    // dialog gets an empty extension.
    const CString extension = dot >= 0 ? extensionName.Mid(dot + 1) : CString();
    const CResString name(IDS_INPOVER_FILE_NAME);
    const CResString filter(IDS_SCHEDULE_TEST_FILE_FILTER);
    // A new file may be made; an existing one is replaced only after asking.
    CFileDialog dialog(FALSE, extension, name, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT,
                       filter, this);
    const CResString title(IDS_INPOVER_FILE_TITLE);
    // The dialog structure keeps only the pointer, so title must live until DoModal has returned.
    dialog.m_ofn.lpstrTitle = title;
    if (!m_strProjectFolder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = m_strProjectFolder;
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    // The text is built after the dialog closes, so it holds the rows as they are at saving, and a
    // cancelled dialog costs nothing.
    const CString text = GetListText();
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_TEST_CANNOT_OPEN, DisplayPath(path.GetString())), MB_OK);
        return;
    }
    // The rows end in CR LF already: the bytes go as they stand.
    file.Write(text.GetString(), static_cast<UINT>(text.GetLength()));
    file.Close();
}

BOOL CInputOverviewDlg::OnPreparePrinting(CPrintInfo* info)
{
    return DoPreparePrinting(info);
}

void CInputOverviewDlg::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    // The framework calls this once before the first page, and OnPrint for each page after it.
    m_list.PrintList(dc, info);
}

void CInputOverviewDlg::OnPrint(CDC* dc, CPrintInfo* info)
{
    m_list.PrintListPage(dc, info);
}

// ---- layout

void CInputOverviewDlg::OnSize(UINT type, int cx, int cy)
{
    CDialogPrn::OnSize(type, cx, cy);
    if (!m_bLayoutReady)
        return;
    Layout();
}

void CInputOverviewDlg::Layout()
{
    for (auto& position : m_bControlsShown ? m_layoutShown : m_layoutHidden)
        position->Reposition();
    // A new height can change how many rows fit, so the list is set up again from the same top
    // row.
    m_list.SetTopRow(m_list.m_nTopRow);
    Invalidate();
    UpdateWindow();
}

void CInputOverviewDlg::ToggleControls()
{
    m_bControlsShown = !m_bControlsShown;
    for (UINT id : kLowerControls)
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(m_bControlsShown ? SW_SHOW : SW_HIDE);
    if (m_bLayoutReady)
        Layout();
}

LRESULT CInputOverviewDlg::OnCaptionDoubleClick(WPARAM, LPARAM)
{
    ToggleControls();
    // The message still gets its usual handling, so a double-click on the caption also does what
    // the window normally does with it.
    return Default();
}

void CInputOverviewDlg::OnEnterIdle(UINT why, CWnd* who)
{
    CDialogPrn::OnEnterIdle(why, who);
    // The run cycle goes on while a menu or a message box of the overview waits.
    CWnd* main = AfxGetMainWnd();
    // Posted rather than sent, so the cycle runs from the waiting message loop and not inside this
    // handler.
    if (GetMainFrameState().IsRunning() && main && IsWindow(main->m_hWnd))
        main->PostMessage(WM_COMMAND, kCmdRunCycle, 0);
}
