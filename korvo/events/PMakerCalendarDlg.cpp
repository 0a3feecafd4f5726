// The scheduling calendar dialog.
#include "korvo/events/PMakerCalendarDlg.h"

#include "korvo/events/detail/PMCalendarTextFile.h"
#include "korvo/events/detail/PMakerCalendarValuesDlg.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/tools/ResString.h"
#include "korvo/util/SharedUtilities.h"

#include "lang/Resource.h"

#include "platform/base/Path.h"
#include "platform/base/StdioFile.h"
#include "platform/ui/Button.h"
#include "platform/ui/CommCtrl.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"
#include "platform/ui/WindowStyles.h"

#include <algorithm>
#include <set>

namespace
{
// Edits a working copy of the program's schedules and hands it over when it is applied. The
// commands change items in m_working and report to NoteChange, which either applies at once or
// enables the Apply and Discard buttons. Applying replaces the program's schedules and has the
// owner save them; discarding copies them back. The list rows hold pointers to items of the
// working copy, so the list must be refilled whenever that copy is replaced. The window is created
// hidden, and closing it only hides it again.
CPMakerCalendarDlg* g_dialog = nullptr;
// TRUE while the working copy holds edits that the program's schedules have not taken over. It
// stays TRUE after a refused apply.
BOOL g_pending = FALSE;

CString ExtensionOf(const CString& name)
{
    // Takes the text after the last dot: "plan.old.txt" gives "txt", and a name without a dot
    // gives an empty string.
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Mid(dot + 1) : CString();
}

// The set that holds the item, if any: it keeps its once and periodic items apart.
void ReindexOwningSet(CPMCalendarItem* item)
{
    if (auto* set = dynamic_cast<CPMCalendarItemSet*>(item->m_pParent))
        set->Reindex();
}

// A changed window files the item anew when it shares a set or list: the tree groups items by
// window. The root is taken before the parent may go.
void RefileAfterWindowChange(CPMCalendarItem* item)
{
    CPMCalendarBase* parent = item->m_pParent;
    // An item whose parent has no parent of its own shares no set or list, so a new window does
    // not change its place. Without a name it cannot be filed under a variable.
    if (!parent || !parent->m_pParent || !item->m_pName)
        return;
    auto* root = dynamic_cast<CPMCalendarItemSetArray*>(item->GetRoot());
    if (!root)
        return;
    // RemoveChild takes the item out of the tree without deleting it; OnDelete relies on the same.
    // The parent pointer is cleared before AddItem gives the item its new place.
    parent->RemoveChild(item);
    item->m_pParent = nullptr;
    root->AddItem(item);
}

// Column numbers follow the order in which the constructor fills m_columns: Enable is the sixth
// entry, so 5, and Value the twelfth, so 11. Both constants must change with that order.
constexpr int kEnableColumn = 5;
// The one control on which Enter is passed on; no control of the template has it, so Enter
// never closes the dialog.
constexpr int kEnterControlId = 3066;
constexpr int kValueColumn = 11;
} // namespace

CPMakerCalendarDlg* GetPMCalendarDialog()
{
    return g_dialog;
}

BOOL IsPMCalendarPending()
{
    return g_pending;
}

void RebindPMCalendarEntries(CPMNameArray& names, CPSortObArray* byName)
{
    // Entries that were never bound stay so. A bound one moves to the variable that now has its
    // name, or loses its pointer if there is none; with byName null, every bound entry is unbound.
    for (int i = 0; i < names.GetSize(); ++i)
    {
        CPMName* entry = names.GetAt(i);
        if (!entry->m_pVariable)
            continue;
        CPMaker* variable = byName ? byName->FindByName(entry->m_strName) : nullptr;
        if (variable)
            entry->Bind(variable);
        else
            entry->m_pVariable = nullptr;
    }
}

void NotePMCalendarsStoredOrLoaded(BOOL afterLoad)
{
    // A store leaves pending edits alone, but a load replaces them, since the schedules they were
    // based on are gone.
    if (g_dialog && (afterLoad || !g_pending))
        g_dialog->TakeProgramSchedules();
}

BEGIN_MESSAGE_MAP(CPMakerCalendarDlg, CDialog)
ON_BN_CLICKED(IDC_SCHEDULE_NEW, OnNewItem)
ON_BN_CLICKED(IDC_SCHEDULE_COPY_TO_VARIABLE, OnCopyToVariable)
ON_BN_CLICKED(IDC_SCHEDULE_TAKE_OVER, OnTakeOver)
ON_BN_CLICKED(IDC_SCHEDULE_CHANGE, OnChangeSelected)
ON_BN_CLICKED(IDC_SCHEDULE_ENABLE, OnEnable)
ON_BN_CLICKED(IDC_SCHEDULE_DISABLE, OnDisable)
ON_BN_CLICKED(IDC_SCHEDULE_DELETE, OnDelete)
ON_BN_CLICKED(IDC_SCHEDULE_MOVE_UP, OnMoveUp)
ON_BN_CLICKED(IDC_SCHEDULE_MOVE_DOWN, OnMoveDown)
ON_BN_CLICKED(IDC_SCHEDULE_EDIT_VALUES, OnEditValues)
ON_BN_CLICKED(IDC_SCHEDULE_APPLY, OnApply)
ON_BN_CLICKED(IDC_SCHEDULE_DISCARD, OnDiscard)
ON_BN_CLICKED(IDC_SCHEDULE_IMPORT, OnImport)
ON_BN_CLICKED(IDC_SCHEDULE_EXPORT, OnExport)
ON_BN_CLICKED(IDC_SCHEDULE_TEST, OnTest)
ON_BN_CLICKED(IDC_SCHEDULE_FILTER, OnFilterToggle)
ON_BN_CLICKED(IDC_SCHEDULE_UNUSED, OnNothing)
ON_BN_CLICKED(3, OnNothing)
ON_CONTROL(1, IDC_SCHEDULE_VARIABLES, OnVariableSelChanged)
ON_WM_SIZE()
ON_WM_ENTERIDLE()
ON_WM_DESTROY()
ON_MESSAGE(WM_PMCAL_WORKING_COPY_CHANGED, OnWorkingCopyChanged)
ON_MESSAGE(WM_PMCAL_ALIGN_EDIT_ROW, OnAlignEditRow)
END_MESSAGE_MAP()

CPMakerCalendarDlg::CPMakerCalendarDlg(CPSortObArray* byName, CPSortObArray* byComment, CWnd* parent,
                                       Owner* owner)
    : CDialog(IDD_SCHEDULE_CALENDAR, parent), m_pOwner(owner), m_testDialog(this),
      m_working(GetPMCalendars()), m_pByName(byName), m_pByComment(byComment)
{
    g_dialog = this;
    m_editItem.Init(TRUE);
    m_columns.push_back(std::make_unique<CPMCalendarColumn_Name>());
    m_columns.push_back(std::make_unique<CPMCalendarColumn_Comment>());
    m_columns.push_back(std::make_unique<CPMCalendarColumn_BeginOffset>());
    m_columns.push_back(std::make_unique<CPMCalendarColumn_End>());
    m_columns.push_back(std::make_unique<CPMCalendarColumn_BeginPeriod>());
    m_columns.push_back(std::make_unique<CPMCalendarColumn_Enable>());
    m_columns.push_back(std::make_unique<CPMCalendarColumn_Type>());
    m_columns.push_back(std::make_unique<CPMCalendarColumn_Hardness>());
    m_columns.push_back(std::make_unique<CPMCalendarColumn_Start>());
    m_columns.push_back(std::make_unique<CPMCalendarColumn_TimePeriod>());
    m_columns.push_back(std::make_unique<CPMCalendarColumn_NTimes>());
    m_columns.push_back(std::make_unique<CPMCalendarColumn_Value>());
    // Create runs OnInitDialog before it returns, so the columns and the new-item row must be
    // complete by this point.
    m_bCreated = Create(IDD_SCHEDULE_CALENDAR, parent);
    if (m_bCreated)
    {
        ShowWindow(SW_HIDE);
        EnableWindow(FALSE);
    }
}

CPMakerCalendarDlg::~CPMakerCalendarDlg()
{
    // The window goes while the object is still whole. In the base class's destructor the
    // overrides and members of this class would no longer be there for the messages that closing
    // sends.
    if (m_hWnd)
        DestroyWindow();
    for (int i = 0; i < m_positions.GetSize(); ++i)
        delete m_positions[i];
    m_positions.RemoveAll();
    // A dialog made later has put itself into g_dialog; destroying an older one must not clear
    // that or the pending state.
    if (g_dialog == this)
    {
        g_dialog = nullptr;
        g_pending = FALSE;
    }
}

BOOL CPMakerCalendarDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Makes OnSize leave the controls alone until their offsets are stored at the end of this
    // method.
    m_bInitialising = TRUE;
    CheckDlgButton(IDC_SCHEDULE_AUTO_APPLY, BST_CHECKED);

    m_items.SubclassDlgItem(IDC_SCHEDULE_ITEMS, this);
    m_items.SetFullRowSelect(TRUE);
    m_editRow.SubclassDlgItem(IDC_SCHEDULE_EDIT_ROW, this);
    if (CWnd* unused = GetDlgItem(IDC_SCHEDULE_UNUSED))
    {
        CheckDlgButton(IDC_SCHEDULE_UNUSED, BST_UNCHECKED);
        unused->EnableWindow(FALSE);
        unused->ShowWindow(SW_HIDE);
    }
    m_variables.SubclassDlgItems(IDC_SCHEDULE_VARIABLES, IDC_SCHEDULE_VARIABLE_SEARCH, this);
    m_clock.SubclassDlgItem(IDC_SCHEDULE_CLOCK, this);

    // m_columnArray only borrows the pointers. m_columns owns the columns and must keep them as
    // long as the lists use them.
    for (auto& column : m_columns)
    {
        column->LoadChoices();
        m_columnArray.Add(column.get());
    }
    // The cast is unchecked, so kValueColumn must really be the place of the value column in
    // m_columns.
    static_cast<CPMCalendarColumn_Value*>(m_columns[kValueColumn].get())->m_pDialogParent = this;
    m_items.m_pDialog = this;
    m_editRow.m_pDialog = this;
    m_items.SetColumns(m_columnArray);
    m_items.SetEditRow(&m_editRow);
    m_editRow.SetItemList(&m_items);
    // The list gets the addresses of the working copy and the filter name, not a fixed state;
    // RefreshItemList keeps the name current.
    m_items.SetSource(&m_working, &m_strFilterName);

    CheckDlgButton(IDC_SCHEDULE_FILTER, m_bFilter ? BST_CHECKED : BST_UNCHECKED);
    SetApplyButtons(FALSE);

    m_working.CopyFrom(GetPMCalendars());
    RefreshItemList();
    g_pending = FALSE;

    m_editRow.SetColumns(m_columnArray);
    // The row edits m_editItem, a member outside the working copy that serves as the pattern for
    // new items. It must be inserted before the height is fitted, which needs a row to measure.
    m_editRow.InsertItemRow(&m_editItem);
    FitEditRowHeight();

    m_change.SubclassDlgItem(IDC_SCHEDULE_CHANGE, this);
    m_change.CreateControls();
    m_change.SetItems(CResString(IDS_SCHEDULE_CHANGE_CHOICES), 0, '|');

    m_variables.m_list.SetSortedArrays(m_pByName, m_pByComment);
    // The first fill above ran before a variable was selected, so a filtered list has to be filled
    // again.
    m_pCurrent = m_variables.GetSelectedPMaker();
    if (m_bFilter)
        RefreshItemList();

    m_positions.Add(new CControlPos(this, IDC_SCHEDULE_ITEMS, 0, CControlPos::kStretchBoth));
    m_positions.Add(new CControlPos(this, IDC_SCHEDULE_EDIT_ROW, CControlPos::kAnchorTop,
                                    CControlPos::kStretchHorizontal));
    // Stored only now, after the edit row got its final height; offsets taken earlier would bring
    // the old height back on the next resize.
    for (int i = 0; i < m_positions.GetSize(); ++i)
        m_positions[i]->StoreOffsets();
    // Made while run mode runs, it starts with what the run start would have switched off.
    EnableRunLockedControls(!GetMainFrameState().IsRunning());
    m_bInitialising = FALSE;
    return TRUE;
}

// ---- life cycle

void CPMakerCalendarDlg::ShowDialog()
{
    if (m_bShown || !m_hWnd)
        return;
    ShowWindow(SW_SHOW);
    EnableWindow(TRUE);
    m_bShown = TRUE;
    StartClock();
}

void CPMakerCalendarDlg::HideDialog()
{
    if (!m_hWnd)
        return;
    // The clock needs no timer while nobody sees it.
    if (m_clock.m_hWnd)
        m_clock.KillTimer(kClockTimer);
    ShowWindow(SW_HIDE);
    EnableWindow(FALSE);
    m_bShown = FALSE;
}

void CPMakerCalendarDlg::StartClock()
{
    if (!m_clock.m_hWnd)
        return;
    // Setting it again replaces a running one, so there is never a second.
    m_clock.SetTimer(kClockTimer, 10, nullptr);
    // Shows the time at once instead of waiting for the first timer message.
    m_clock.ShowTime();
}

void CPMakerCalendarDlg::OnDestroy()
{
    if (m_clock.m_hWnd)
        m_clock.KillTimer(kClockTimer);
    CDialog::OnDestroy();
}

void CPMakerCalendarDlg::SetVariableArrays(CPSortObArray* byName, CPSortObArray* byComment)
{
    m_pByName = byName;
    m_pByComment = byComment;
    // The variables the entries were bound to are about to go.
    RebindPMCalendarEntries(m_working.Names(), byName);
    // The old pointer must not outlive its variable. It is cleared even without a window, and is
    // set again from the selection once the list has its new arrays.
    m_pCurrent = nullptr;
    if (!m_hWnd)
        return;
    m_variables.m_list.SetSortedArrays(byName, byComment);
    m_pCurrent = m_variables.GetSelectedPMaker();
    if (m_bFilter)
        RefreshItemList();
}

void CPMakerCalendarDlg::KeepSelectedVariable(BOOL keep)
{
    CPMListForEdit& list = m_variables.m_list;
    if (!keep)
    {
        list.m_bKeepName = FALSE;
        list.m_strKeepName.Empty();
        return;
    }
    // The selection is kept by name, not by pointer, so it outlasts the variable object. With no
    // window or no selection there is nothing to keep and the flag goes FALSE.
    CPMaker* variable = m_hWnd ? m_variables.GetSelectedPMaker() : nullptr;
    list.m_bKeepName = variable ? TRUE : FALSE;
    if (variable)
        list.m_strKeepName = variable->GetNameText();
}

void CPMakerCalendarDlg::EnableRunLockedControls(BOOL enable)
{
    for (UINT id : {IDC_SCHEDULE_IMPORT, IDC_SCHEDULE_MOVE_UP, IDC_SCHEDULE_MOVE_DOWN})
        if (CWnd* control = m_hWnd ? GetDlgItem(id) : nullptr)
            control->EnableWindow(enable);
}

BOOL CPMakerCalendarDlg::IsTestDialogOpen() const
{
    // The test dialog has a window only while its DoModal runs in OnTest, so the handle alone
    // answers the question.
    return m_testDialog.m_hWnd != nullptr;
}

// ---- applying

void CPMakerCalendarDlg::SetApplyButtons(BOOL enable)
{
    for (UINT id : {IDC_SCHEDULE_APPLY, IDC_SCHEDULE_DISCARD})
        if (CWnd* button = m_hWnd ? GetDlgItem(id) : nullptr)
            button->EnableWindow(enable);
}

BOOL CPMakerCalendarDlg::ApplyWorkingCopy()
{
    std::vector<ScheduleChangeRefusal> refused;
    if (!GetPMCalendars().ApplyWorkingCopy(m_working, &refused))
    {
        // Nothing changed and nothing is stored: the edits stay pending for another try.
        std::set<CString> names;
        CString list;
        // Names each variable once, however many of its items were refused: three refused items of
        // one variable and one of another give two lines.
        for (const ScheduleChangeRefusal& refusal : refused)
            if (names.insert(refusal.variable).second)
                list += "\n" + refusal.variable;
        // With automatic applying the buttons may still be disabled here, and they are the way to
        // try again or to discard.
        SetApplyButtons(TRUE);
        AfxMessageBox(CResString(IDS_SCHEDULE_APPLY_REFUSED, list), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetApplyButtons(FALSE);
    // Saving comes before g_pending is cleared. A store reported through
    // NotePMCalendarsStoredOrLoaded while it is still TRUE does not replace the working copy under
    // the caller.
    if (m_pOwner)
        m_pOwner->SaveScheduleFile();
    g_pending = FALSE;
    return TRUE;
}

void CPMakerCalendarDlg::ReloadWorkingCopy()
{
    m_working.CopyFrom(GetPMCalendars());
    // The rows pointed into the copy just replaced.
    if (m_hWnd && m_items.m_hWnd)
        RefreshItemList();
}

void CPMakerCalendarDlg::NoteChange()
{
    // Set before applying, so that a refused automatic apply leaves the edits marked as pending; a
    // successful one clears it again.
    g_pending = TRUE;
    if (m_hWnd && IsDlgButtonChecked(IDC_SCHEDULE_AUTO_APPLY) == BST_CHECKED)
        ApplyWorkingCopy();
    else
        SetApplyButtons(TRUE);
}

// FALSE comes back only from a refused apply. Going back to the program's schedules cannot be
// refused and gives TRUE.
BOOL CPMakerCalendarDlg::ApplyOrRevert(BOOL apply)
{
    if (apply)
        return ApplyWorkingCopy();
    SetApplyButtons(FALSE);
    ReloadWorkingCopy();
    g_pending = FALSE;
    return TRUE;
}

void CPMakerCalendarDlg::TakeProgramSchedules()
{
    ReloadWorkingCopy();
    SetApplyButtons(FALSE);
    g_pending = FALSE;
}

void CPMakerCalendarDlg::OnApply()
{
    ApplyOrRevert(TRUE);
}

void CPMakerCalendarDlg::OnDiscard()
{
    ApplyOrRevert(FALSE);
}

// Does not call the base class, whose OnOK ends a modal dialog; this one was made with Create and
// is only hidden. A refused apply keeps it open with the edits still in it.
void CPMakerCalendarDlg::OnOK()
{
    if (g_pending && !ApplyWorkingCopy())
        return;
    HideDialog();
}

void CPMakerCalendarDlg::OnCancel()
{
    // Yes applies and closes only if that succeeds, No drops the edits and closes, Cancel returns
    // to the dialog. Without pending edits it closes without a question.
    if (g_pending)
    {
        const int answer =
            AfxMessageBox(CResString(IDS_SCHEDULE_CANCEL_QUESTION), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        if (answer == IDYES && !ApplyWorkingCopy())
            return;
        if (answer == IDNO)
            ApplyOrRevert(FALSE);
    }
    HideDialog();
}

LRESULT CPMakerCalendarDlg::OnWorkingCopyChanged(WPARAM wParam, LPARAM)
{
    // Edits of the new-item row change only that row.
    if (static_cast<UINT>(wParam) == IDC_SCHEDULE_ITEMS)
        NoteChange();
    return 0;
}

LRESULT CPMakerCalendarDlg::OnAlignEditRow(WPARAM, LPARAM)
{
    if (m_editRow.m_hWnd)
        m_editRow.Align();
    return 0;
}

// ---- the list

void CPMakerCalendarDlg::RefreshItemList()
{
    if (!m_items.m_hWnd)
        return;
    m_strFilterName.Empty();
    // With the filter on but no variable selected, the list is emptied rather than showing the
    // items of all variables.
    if (m_bFilter)
    {
        if (!m_pCurrent)
        {
            CRedrawLock lock(&m_items, &m_items.m_nRedrawLock);
            m_items.DeleteAllItems();
            return;
        }
        m_strFilterName = m_pCurrent->GetNameText();
        m_items.Refill(m_working, m_strFilterName);
        return;
    }
    m_items.Refill(m_working, nullptr);
}

CPMCalendarItem* CPMakerCalendarDlg::ItemAt(CPMCalendarListCtrl& list, int row)
{
    // A negative row means that no row is selected and gives null, which callers must check. The
    // pointer belongs to the working copy, or to m_editItem for the edit row, and is not to be
    // kept across a reload.
    if (row < 0)
        return nullptr;
    return reinterpret_cast<CPMCalendarItem*>(list.GetItemObject(row));
}

std::vector<int> CPMakerCalendarDlg::SelectedRowsOrTell()
{
    CDWordArray selected;
    m_items.GetSelectedItems(selected);
    std::vector<int> rows;
    for (int i = 0; i < selected.GetSize(); ++i)
        rows.push_back(static_cast<int>(selected[i]));
    // Ascending order matters to the callers: OnDelete walks the rows backwards, and
    // OnCopyToVariable adds its copies in the order shown. An empty result has already been
    // reported to the user here.
    std::sort(rows.begin(), rows.end());
    if (rows.empty())
        AfxMessageBox(CResString(IDS_SCHEDULE_NO_SELECTION), MB_OK | MB_ICONEXCLAMATION);
    return rows;
}

void CPMakerCalendarDlg::FitEditRowHeight()
{
    if (!m_editRow.m_hWnd || m_editRow.CListCtrl::GetItemCount() < 1)
        return;
    CRect row;
    if (!m_editRow.GetItemRect(0, &row, LVIR_BOUNDS))
        return;
    CRect window;
    CRect client;
    m_editRow.GetWindowRect(&window);
    m_editRow.GetClientRect(&client);
    // MoveWindow below expects the position relative to the dialog, while GetWindowRect gives
    // screen coordinates. The conversion leaves width and height as they are.
    ScreenToClient(&window);
    // Adds the frame, which is the window height less the client height, to one row. A row of 18
    // in a window of 24 with a client height of 20 gives 22.
    const int height = row.Height() + (window.Height() - client.Height());
    if (height > 0 && height != window.Height())
        m_editRow.MoveWindow(window.left, window.top, window.Width(), height, TRUE);
}

void CPMakerCalendarDlg::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (m_bInitialising)
        return;
    for (int i = 0; i < m_positions.GetSize(); ++i)
        m_positions[i]->Reposition();
    Invalidate();
    UpdateWindow();
    FitEditRowHeight();
}

// ---- rights

BOOL CPMakerCalendarDlg::CheckCurrentVariableRights()
{
    if (!m_pCurrent)
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_NO_VARIABLE), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    const CMainFrameState& state = GetMainFrameState();
    // Outside run mode full rights decide. In run mode they do not count: scheduling must be
    // permitted, the user must be able to write the variable, and the variable must carry
    // SoftSchedulAllowed. PermitChange then has the last word.
    BOOL allowed = state.HasFullRights();
    if (state.IsRunning())
        allowed = state.CanScheduleVariables() && m_pCurrent->CanUserWrite() &&
                  m_pCurrent->Flags.SoftSchedulAllowed != 0;
    if (!state.PermitChange(allowed, "add a schedule item"))
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_REFUSED_VARIABLE), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

CPMName* CPMakerCalendarDlg::CurrentEntry()
{
    // Needs m_pCurrent, so CheckCurrentVariableRights must have succeeded first. The entry belongs
    // to the working copy's names, not to the program's.
    CPMName* entry = m_working.Names().AddName(m_pCurrent->GetNameText());
    entry->Bind(m_pCurrent);
    return entry;
}

// ---- commands

void CPMakerCalendarDlg::OnNewItem()
{
    if (!CheckCurrentVariableRights())
        return;
    auto* item = new CPMCalendarItem();
    // The type goes in before SetBeginFlagsFromType, which works from it, and the other settings
    // follow. They do not include the variable, so the entry is set separately before AddItem
    // files the item.
    item->m_nType = m_editItem.m_nType;
    item->SetBeginFlagsFromType();
    item->CopySettingsFrom(m_editItem);
    item->m_pName = CurrentEntry();
    // From here on the working copy owns the item, and the list row only points to it.
    m_working.AddItem(item);
    m_items.InsertItemRow(item);
    m_items.SelectSingleItem(m_items.CListCtrl::GetItemCount() - 1);
    NoteChange();
}

void CPMakerCalendarDlg::OnCopyToVariable()
{
    if (!CheckCurrentVariableRights())
        return;
    const std::vector<int> rows = SelectedRowsOrTell();
    if (rows.empty())
        return;
    // The row count before copying is the number of the first new row. With 10 rows and 3 copies,
    // rows 10 to 12 end up selected.
    const int first = m_items.CListCtrl::GetItemCount();
    for (int row : rows)
    {
        CPMCalendarItem* source = ItemAt(m_items, row);
        if (!source)
            continue;
        auto* item = new CPMCalendarItem();
        item->m_nType = source->m_nType;
        item->SetBeginFlagsFromType();
        item->CopySettingsFrom(*source);
        item->m_pName = CurrentEntry();
        m_working.AddItem(item);
        m_items.InsertItemRow(item);
    }
    m_items.DeselectAll();
    const int last = m_items.CListCtrl::GetItemCount() - 1;
    if (last >= first)
        m_items.SetItemsSelected(first, last, TRUE);
    NoteChange();
}

void CPMakerCalendarDlg::OnTakeOver()
{
    // The reverse of OnNewItem: the selected item's settings go into the pattern row. The working
    // copy does not change, so nothing is noted as pending.
    CPMCalendarItem* source = ItemAt(m_items, m_items.GetSingleSelectedItem());
    if (!source)
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_NO_SELECTION), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The new-item row keeps no variable.
    m_editItem.CopySettingsFrom(*source);
    if (m_editRow.m_hWnd && m_editRow.CListCtrl::GetItemCount() > 0)
    {
        m_editRow.RefreshRow(0);
        m_editRow.Invalidate();
    }
}

void CPMakerCalendarDlg::OnChangeSelected()
{
    const std::vector<int> rows = SelectedRowsOrTell();
    if (rows.empty())
        return;
    // The position in the choice list is used directly as the kChange number, so the texts in
    // IDS_SCHEDULE_CHANGE_CHOICES must stand in the order of those constants.
    const int choice = m_change.GetSelection();
    if (choice < 0 || choice >= kChangeChoiceCount)
        return;
    const CMainFrameState& state = GetMainFrameState();
    // Hardness is locked for the whole selection in run mode, whatever rights the single items
    // have.
    if (choice == kChangeHardness && state.IsRunning())
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_NOT_IN_RUN_MODE), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    int changed = 0;
    int refused = 0;
    for (int row : rows)
    {
        CPMCalendarItem* item = ItemAt(m_items, row);
        if (!item)
            continue;
        // Values have a check of their own, so an item may accept new values while its other
        // attributes are refused. Refused items are counted and the rest are still changed.
        const BOOL allowed =
            choice == kChangeValues ? item->CanEditValuesAtRunTime() : item->CanEditAtRunTime();
        if (!state.PermitChange(allowed, "change a schedule item"))
        {
            ++refused;
            continue;
        }
        switch (choice)
        {
        case kChangeBeginOffset:
            // Only this part of the window is taken from the pattern row. Filing the item anew
            // moves it within the tree; the object stays the same, so its list row remains valid.
            item->m_window.m_begin.CopyFrom(m_editItem.m_window.m_begin);
            RefileAfterWindowChange(item);
            break;
        case kChangeEnd:
            item->m_window.m_end.CopyFrom(m_editItem.m_window.m_end);
            RefileAfterWindowChange(item);
            break;
        case kChangeRepetition:
            item->m_window.m_repeat.CopyFrom(m_editItem.m_window.m_repeat);
            RefileAfterWindowChange(item);
            break;
        case kChangeType:
            // The order matters: the flags and Normalize work on the new type, and only then are
            // the values and the repeat count fitted to what that type allows. Reindexing comes
            // last, when the item is complete.
            item->m_nType = m_editItem.m_nType;
            item->SetBeginFlagsFromType();
            item->Normalize();
            // Copying the item's values onto itself cuts a longer list down to what the new type
            // can hold.
            if (!item->AllowsValueList() && item->m_values.size() > 1)
                item->CopyValues(*item);
            if (!item->AllowsRepeatCount())
                item->m_nRepeatCount = -1;
            ReindexOwningSet(item);
            break;
        case kChangeHardness:
            item->m_nHardness = m_editItem.m_nHardness;
            break;
        case kChangeStart:
            item->m_bStart = m_editItem.m_bStart;
            break;
        case kChangeBegin:
            item->CopyBeginFrom(m_editItem);
            break;
        case kChangeRepeatCount:
            if (item->AllowsRepeatCount())
                item->m_nRepeatCount = m_editItem.m_nRepeatCount;
            break;
        case kChangeValues:
            item->CopyValues(m_editItem);
            break;
        default:
            break;
        }
        ++changed;
        // One attribute may show in other cells too (a type trims the values and the count).
        m_items.RefreshRow(row);
    }
    // If every item was refused, nothing is noted, and an automatic apply does not run for an
    // unchanged copy.
    if (changed == 0)
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_REFUSED_ALL), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (refused > 0)
        AfxMessageBox(CResString(IDS_SCHEDULE_REFUSED_SOME), MB_OK | MB_ICONEXCLAMATION);
    NoteChange();
}

void CPMakerCalendarDlg::EnableSelected(BOOL enable)
{
    const std::vector<int> rows = SelectedRowsOrTell();
    if (rows.empty())
        return;
    const CMainFrameState& state = GetMainFrameState();
    int changed = 0;
    int refused = 0;
    for (int row : rows)
    {
        CPMCalendarItem* item = ItemAt(m_items, row);
        if (!item)
            continue;
        // In run mode the item must also have the hardness kHardnessAll; outside it
        // CanEditAtRunTime is enough. OnDelete uses the same condition.
        const BOOL allowed = item->CanEditAtRunTime() &&
                             (!state.IsRunning() || item->m_nHardness == CPMCalendarItem::kHardnessAll);
        if (!state.PermitChange(allowed, enable ? "enable a schedule item" : "disable a schedule item"))
        {
            ++refused;
            continue;
        }
        item->m_bEnable = enable ? 1 : 0;
        // Only this cell changes, so its text is set directly instead of refreshing the row.
        m_items.SetItemText(row, kEnableColumn,
                            CResString(enable ? IDS_SCHEDULE_CHOICE_YES : IDS_SCHEDULE_CHOICE_NO));
        ++changed;
    }
    if (changed == 0)
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_REFUSED_ALL), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Called once after the loop, so automatic applying and saving run once for the whole
    // selection and not for each item.
    NoteChange();
    if (refused > 0)
        AfxMessageBox(CResString(IDS_SCHEDULE_REFUSED_SOME), MB_OK | MB_ICONEXCLAMATION);
}

void CPMakerCalendarDlg::OnEnable()
{
    EnableSelected(TRUE);
}

void CPMakerCalendarDlg::OnDisable()
{
    EnableSelected(FALSE);
}

void CPMakerCalendarDlg::OnDelete()
{
    const std::vector<int> rows = SelectedRowsOrTell();
    if (rows.empty())
        return;
    const CMainFrameState& state = GetMainFrameState();
    // The rights are sorted out before the question, so the user is asked only if at least one
    // item can go. Of five selected rows with two deletable ones, three count as refused.
    std::vector<int> deletable;
    for (int row : rows)
    {
        CPMCalendarItem* item = ItemAt(m_items, row);
        if (item && item->CanEditAtRunTime() &&
            (!state.IsRunning() || item->m_nHardness == CPMCalendarItem::kHardnessAll))
            deletable.push_back(row);
    }
    const int refused = static_cast<int>(rows.size() - deletable.size());
    if (deletable.empty())
    {
        state.PermitChange(FALSE, "delete a schedule item");
        AfxMessageBox(CResString(IDS_SCHEDULE_REFUSED_ALL), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (AfxMessageBox(CResString(IDS_SCHEDULE_DELETE_QUESTION), MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
        return;
    // From the last row to the first, because each deletion moves the rows below it up: deleting
    // row 2 first would turn row 5 into row 4.
    for (auto it = deletable.rbegin(); it != deletable.rend(); ++it)
    {
        // The pointer has to be fetched while the row still exists. The item then leaves its
        // parent before it is deleted, so the tree keeps no pointer to freed memory.
        CPMCalendarItem* item = ItemAt(m_items, *it);
        m_items.DeleteItem(*it);
        if (!item)
            continue;
        if (CPMCalendarBase* parent = item->m_pParent)
            parent->RemoveChild(item);
        delete item;
    }
    if (refused > 0)
    {
        state.PermitChange(FALSE, "delete a schedule item");
        AfxMessageBox(CResString(IDS_SCHEDULE_REFUSED_SOME), MB_OK | MB_ICONEXCLAMATION);
    }
    NoteChange();
}

void CPMakerCalendarDlg::MoveSelected(int places)
{
    const int row = m_items.GetSingleSelectedItem();
    const int count = m_items.CListCtrl::GetItemCount();
    CPMCalendarItem* item = ItemAt(m_items, row);
    // No selection, the first row going up and the last row going down end in a beep without any
    // change.
    if (!item || !item->m_pParent || (places < 0 && row == 0) || (places > 0 && row == count - 1))
    {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // The item changes places among its parent's children. The refill then rebuilds the rows, so
    // the item is found again by its pointer, which the move leaves unchanged, and not by adding
    // places to the old row.
    item->m_pParent->MoveChild(item, places);
    RefreshItemList();
    for (int i = 0; i < m_items.CListCtrl::GetItemCount(); ++i)
        if (ItemAt(m_items, i) == item)
        {
            m_items.SelectSingleItem(i);
            break;
        }
    NoteChange();
}

void CPMakerCalendarDlg::OnMoveUp()
{
    MoveSelected(-1);
}

void CPMakerCalendarDlg::OnMoveDown()
{
    MoveSelected(+1);
}

void CPMakerCalendarDlg::OnEditValues()
{
    CWnd* focus = CWnd::GetFocus();
    // The focus decides which list is meant: the pattern row if it has the focus, otherwise the
    // item list. F3 keeps the focus where it was, so it works for both.
    const bool editRow = focus && m_editRow.m_hWnd && focus->m_hWnd == m_editRow.m_hWnd;
    CPMCalendarListCtrl& list = editRow ? static_cast<CPMCalendarListCtrl&>(m_editRow) : m_items;
    const int row = list.GetSingleSelectedItem();
    CPMCalendarItem* item = ItemAt(list, row);
    if (!item)
    {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    if (!GetMainFrameState().PermitChange(item->CanEditValuesAtRunTime(), "change schedule values"))
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_REFUSED_VARIABLE), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Periodic items get the values dialog, other types are edited in the cell itself. The rights
    // were checked above for both ways.
    if (item->m_nType == CPMCalendarItem::kPeriodic)
    {
        CPMakerCalendarValuesDlg dialog(item, this);
        if (dialog.DoModal() != IDOK)
            return;
        // The cell shows the item's exact value text (six digits would change planned values).
        list.RefreshRow(row);
        // The pattern row is not part of the working copy, so new values in it leave nothing to
        // apply.
        if (!editRow)
            NoteChange();
        return;
    }
    list.EditCell(row, m_columns[kValueColumn].get());
}

void CPMakerCalendarDlg::OnImport()
{
    const CResString name(IDS_SCHEDULE_TEST_FILE_NAME);
    const CResString filter(IDS_SCHEDULE_TEST_FILE_FILTER);
    CFileDialog dialog(TRUE, ExtensionOf(name), name, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST, filter, this);
    const CResString title(IDS_SCHEDULE_IMPORT_TITLE);
    // The structure takes only a pointer to the text. The title and the folder are therefore named
    // variables that live until DoModal has returned.
    dialog.m_ofn.lpstrTitle = title;
    const CString folder = ProjectFolder();
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    CStdioFile file;
    // Other programs may read the file meanwhile but cannot write to it, so its lines do not
    // change during the import.
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_TEST_CANNOT_OPEN, DisplayPath(path.GetString())));
        return;
    }
    ReadTextFile(file);
    m_pCurrent = m_variables.GetSelectedPMaker();
    // The imported items went into the working copy only; the list gets its rows for them here.
    RefreshItemList();
}

PMCalendarTextReadResult CPMakerCalendarDlg::ReadTextFile(CStdioFile& file)
{
    PMCalendarTextReadResult result = ReadPMCalendarTextFile(file, m_working);
    if (!result.refused.empty())
        AfxMessageBox(CResString(IDS_SCHEDULE_REFUSED_ALL), MB_OK | MB_ICONEXCLAMATION);
    // A file refused for lack of rights adds nothing and leaves the pending state as it was.
    if (result.added > 0)
        NoteChange();
    return result;
}

void CPMakerCalendarDlg::OnExport()
{
    const CResString extension(IDS_SCHEDULE_TEST_FILE_NAME);
    const CResString name(IDS_SCHEDULE_EXPORT_FILE_NAME);
    const CResString filter(IDS_SCHEDULE_TEST_FILE_FILTER);
    CFileDialog dialog(FALSE, ExtensionOf(extension), name,
                       OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, filter, this);
    const CResString title(IDS_SCHEDULE_EXPORT_TITLE);
    dialog.m_ofn.lpstrTitle = title;
    const CString folder = ProjectFolder();
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    CStdioFile file;
    // Empties a file that already exists; the file dialog has asked about overwriting before.
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite))
    {
        AfxMessageBox(CResString(IDS_SCHEDULE_TEST_CANNOT_OPEN, DisplayPath(path.GetString())));
        return;
    }
    BOOL written = WriteTextFile(file);
    try
    {
        // Written text may wait in a buffer, so a full disk can show up only in Flush or Close.
        // Both run inside the try block to let such an error count as a failed export.
        file.Flush();
        file.Close();
    }
    catch (const CFileException&)
    {
        written = FALSE;
    }
    // A file that could not be written whole is a failed file, as one that could not be made.
    if (!written)
        AfxMessageBox(CResString(IDS_SCHEDULE_TEST_CANNOT_OPEN, DisplayPath(path.GetString())));
}

BOOL CPMakerCalendarDlg::WriteTextFile(CStdioFile& file)
{
    // Takes the program's schedules, not m_working, so edits that are still pending do not appear
    // in the exported file.
    return WritePMCalendarTextFile(file);
}

void CPMakerCalendarDlg::OnTest()
{
    m_testDialog.m_strFolder = ProjectFolder();
    // Returns only when the test dialog is closed; until then IsPMCalendarTestClosed gives FALSE.
    m_testDialog.DoModal();
}

CString CPMakerCalendarDlg::ProjectFolder() const
{
    return m_pOwner ? m_pOwner->GetProjectFolder() : CString();
}

void CPMakerCalendarDlg::OnFilterToggle()
{
    m_bFilter = IsDlgButtonChecked(IDC_SCHEDULE_FILTER) == BST_CHECKED;
    RefreshItemList();
}

void CPMakerCalendarDlg::OnVariableSelChanged()
{
    // The selection matters to the list only under the filter, but new items and copies use
    // m_pCurrent either way.
    m_pCurrent = m_variables.GetSelectedPMaker();
    if (m_bFilter)
        RefreshItemList();
}

void CPMakerCalendarDlg::OnNothing() {}

// ---- keys and idle

BOOL CPMakerCalendarDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN)
    {
        if (msg->wParam == VK_RETURN)
        {
            // Enter never closes the dialog.
            CWnd* focus = CWnd::GetFocus();
            if (!focus || focus->GetDlgCtrlID() != kEnterControlId)
                return TRUE;
        }
        else if (msg->wParam == VK_F3)
        {
            // Posted as a click on the button, so OnEditValues runs from the message loop after
            // this key is done with. TRUE keeps the key from the focused control.
            PostMessage(WM_COMMAND, MAKEWPARAM(IDC_SCHEDULE_EDIT_VALUES, BN_CLICKED), 0);
            return TRUE;
        }
        else if (msg->wParam == VK_F5)
        {
            // Only fills the list again from the working copy, so pending edits are kept. The key
            // still goes on to the base class.
            RefreshItemList();
        }
    }
    return CDialog::PreTranslateMessage(msg);
}

void CPMakerCalendarDlg::OnEnterIdle(UINT why, CWnd* who)
{
    CDialog::OnEnterIdle(why, who);
    // The run cycle keeps turning while a menu or a message box of the dialog waits.
    CWnd* main = m_pMainWindow ? m_pMainWindow : AfxGetMainWnd();
    // Posted, not sent, so this handler returns at once and the cycle runs from the message loop
    // of the waiting menu or box. The window check covers a main window that is already gone.
    if (GetMainFrameState().IsRunning() && main && ::IsWindow(main->m_hWnd))
        main->PostMessage(WM_COMMAND, ID_RUN_CYCLE, 0);
}
