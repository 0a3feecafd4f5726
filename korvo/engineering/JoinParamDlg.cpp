// The variable join dialog of one object.
#include "korvo/engineering/JoinParamDlg.h"

#include "korvo/engineering/SystemSettingsSettings.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PSortObArray.h"
#include "korvo/model/ProjectDocumentState.h"
#include "korvo/model/Station.h"
#include "korvo/objects/KisRect.h"
#include "korvo/objects/ObjectLinks.h"
#include "korvo/screens/OnePage.h"
#include "korvo/screens/PMakerInfoDlg.h"
#include "lang/Resource.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <algorithm>

namespace
{
// The list's notification codes: a changed selection, a double click.
constexpr UINT kListSelection = 1;
constexpr UINT kListDoubleClick = 2;

// Where a variable goes in an index sorted by the comparator: before the first that does not
// sort before it, so that the index stays sorted whatever its collation puts first.
int InsertPosition(CPSortObArray& index, PMakerComparator comparator, const CPMaker& variable)
{
    const CCollation& collation = index.GetCollation();
    // The search runs over the array's raw pointers, and the distance from the first one is the
    // index to insert at. With names A, C, C, E a new C goes to 1; a name after E gives 4, the
    // size, which appends.
    CObject** begin = index.GetData();
    CObject** end = begin + index.GetSize();
    CObject** at = std::lower_bound(begin, end, &variable, [&](CObject* element, const CPMaker* wanted) {
        return comparator(collation, *static_cast<CPMaker*>(element), *wanted) < 0;
    });
    return static_cast<int>(at - begin);
}

// Looks for the very object, not its name, so another variable of the same name stays in the index
// and the sort order plays no part. A null index is ignored.
void RemoveFrom(CPSortObArray* index, const CPMaker* variable)
{
    if (!index)
        return;
    for (int i = 0; i < index->GetSize(); ++i)
    {
        if (index->GetAt(i) == variable)
        {
            index->RemoveAt(i);
            return;
        }
    }
}

// Whether the main window would open the configuration now: its own rule for the command,
// asked as its menu asks it, so that the button never leads to a refused sheet.
BOOL ConfigurationOffered()
{
    // Stands in for a menu item: the main window's update handling calls Enable, and the override
    // keeps the answer. `enabled` starts as FALSE, so the answer is no unless somebody enables the
    // command.
    class Probe : public CCmdUI
    {
    public:
        void Enable(BOOL on) override
        {
            enabled = on;
            m_bEnableChanged = TRUE;
        }
        BOOL enabled = FALSE;
    } probe;
    CWnd* main = AfxGetMainWnd();
    if (!main)
        return FALSE;
    probe.m_nID = ID_CONFIG_STATIONS;
    probe.DoUpdate(main, TRUE);
    return probe.enabled;
}

CProjectDocumentState::VariableIndex* Variables()
{
    return GetProjectDocumentState().m_pVariables;
}

// "station\block\variable", as far as the variable has owners: the configuration sheet opens
// on that node.
CString ConfigurationPath(CPMaker& variable)
{
    // The path is built from its right end: V, then B\V, then S\B\V. A variable without a block
    // gives V alone, a block without a station gives B\V.
    CString path = variable.GetNameText();
    if (CDbs* block = variable.GetOwner())
    {
        path = CString(block->GetNameText()) + "\\" + path;
        if (CStation* station = block->GetOwner())
            path = CString(station->GetNameText()) + "\\" + path;
    }
    return path;
}

class CJoinParamLink : public CObjectJoinLink
{
public:
    BOOL JoinVariables(CKisRect& object, CWnd* parent, COnePage* page, std::unique_ptr<CKisRect>& workingCopy,
                       BOOL& changed) override
    {
        // The caller's object is only cloned by the dialog; the result is the working copy, whose
        // ownership passes to the caller on OK. After a cancel both output arguments are left as
        // they were. `changed` reports edited properties only, not changed joins.
        CJoinParamDlg dialog(object, parent, page);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        changed = dialog.m_bPropsChanged;
        workingCopy = std::move(dialog.m_pObj);
        return TRUE;
    }
};
} // namespace

BEGIN_MESSAGE_MAP(CJoinParamDlg, CResizingDialog)
ON_CBN_SELCHANGE(IDC_JOIN_SLOT, OnSlotChange)
ON_CBN_SELCHANGE(IDC_JOIN_FORMAT, OnFormatChange)
ON_CONTROL(kListSelection, IDC_VARIABLE_LIST, OnListSelection)
ON_CONTROL(kListDoubleClick, IDC_VARIABLE_LIST, OnListDoubleClick)
ON_EN_CHANGE(IDC_VARIABLE_SEARCH, OnSearchChange)
ON_BN_CLICKED(IDC_JOIN_PROPERTIES, OnProperties)
ON_BN_CLICKED(IDC_VARIABLE_INFO, OnInformation)
ON_BN_CLICKED(IDC_JOIN_CONFIGURATION, OnGotoConfiguration)
ON_WM_WINDOWPOSCHANGED()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CJoinParamDlg::Remembered& CJoinParamDlg::GetRemembered()
{
    // One instance serves all dialogs and lives until the program ends, which is how the next
    // dialog finds the last placement and column widths.
    static Remembered remembered;
    return remembered;
}

CJoinParamDlg::CJoinParamDlg(CKisRect& object, CWnd* parent, COnePage* page)
    : CResizingDialog(IDD_JOIN_PARAM, parent)
{
    BeginWaitCursor();
    if (CProjectDocumentState::VariableIndex* variables = Variables())
        variables->UpdatePMakerIndexes();
    // The indexes have been updated by now, before the temporaries go in: InsertPosition needs a
    // sorted index, and OnInitDialog hands the same arrays to the list.
    m_bTemplatePage = page && page->IsTemplate();
    m_nTemplateParams = page ? static_cast<int>(page->m_nParamCount) : 0;
    if (m_bTemplatePage && m_nTemplateParams > 0)
        AddTemporaries(page);
    // The clone must exist before ClampSlot, which asks it for its number of variables.
    m_pObj.reset(object.Clone());
    ClampSlot();
    // The arguments are pairs of a control number and its flags, and kEndOfList has to close them.
    SetAnchors(1, kGrowWidth, 2, kGrowWidth | kGrowHeight, 3, kMoveDown, 4, kMoveDown, 5,
               kGrowWidth | kMoveDown, 6, kMoveDown, 7, kGrowWidth | kMoveDown, kEndOfList);
    SetCtrlAnchorRange(8, 12, kMoveDown);
    EndWaitCursor();
}

CJoinParamDlg::~CJoinParamDlg()
{
    // The list must not show variables that are about to go.
    if (m_hWnd)
        DestroyWindow();
    // Comes after the window is gone and before the members are destroyed, as the indexes still
    // hold plain pointers to the temporaries.
    RemoveTemporaries();
}

// m_temporaries owns the variables, while the two shared indexes only point to them.
// RemoveTemporaries therefore has to take them out of the indexes before they are freed.
void CJoinParamDlg::AddTemporaries(COnePage* page)
{
    CProjectDocumentState::VariableIndex* variables = Variables();
    CPSortObArray* byName = variables ? variables->GetPMakerIndexByName() : nullptr;
    CPSortObArray* byComment = variables ? variables->GetPMakerIndexByComment() : nullptr;
    // The smaller number wins: a count of 3 with only 2 names in the array makes 2 temporaries.
    for (int i = 0; i < m_nTemplateParams && i < page->m_params.GetSize(); ++i)
    {
        auto temporary = std::make_unique<CPMaker>();
        temporary->SetText(kPMakerName, CString("@") + page->m_params[i]);
        m_temporaries.push_back(std::move(temporary));
    }
    for (const auto& temporary : m_temporaries)
    {
        // The place is searched anew for each variable, since the one inserted before may have
        // shifted it.
        if (byName)
            byName->InsertAt(InsertPosition(*byName, ComparePMakerName, *temporary), temporary.get());
        if (byComment)
            byComment->InsertAt(InsertPosition(*byComment, ComparePMakerCommentAndName, *temporary),
                                temporary.get());
    }
}

void CJoinParamDlg::RemoveTemporaries()
{
    if (m_temporaries.empty())
        return;
    CProjectDocumentState::VariableIndex* variables = Variables();
    for (const auto& temporary : m_temporaries)
    {
        if (!variables)
            break;
        RemoveFrom(variables->GetPMakerIndexByName(), temporary.get());
        RemoveFrom(variables->GetPMakerIndexByComment(), temporary.get());
    }
    m_temporaries.clear();
}

int CJoinParamDlg::SlotIndex() const
{
    // For an object with an enable variable, slot -1 is index 0 and slot 0 is index 1; without
    // one, slot 0 is index 0.
    return m_pObj->HasEnableVar() + m_nSlot;
}

void CJoinParamDlg::ClampSlot()
{
    if (!m_pObj)
        return;
    // With 4 variables, one of them the enable variable, the last slot is 4 - 1 - 1 = 2. With the
    // enable variable alone it is -1, which selects just that one.
    const int last = m_pObj->GetVarCount() - m_pObj->HasEnableVar() - 1;
    if (m_nSlot > last)
        m_nSlot = last;
}

void CJoinParamDlg::FillSlots()
{
    m_slots.ResetContent();
    m_pObj->FillVarNames(&m_slots);
    m_slots.SetCurSel(SlotIndex());
}

BOOL CJoinParamDlg::OnInitDialog()
{
    CResizingDialog::OnInitDialog();
    // The list takes the indexes that hold the temporaries; it must not rebuild them.
    if (CProjectDocumentState::VariableIndex* variables = Variables())
        m_list.m_list.SetSortedArrays(variables->GetPMakerIndexByName(),
                                      variables->GetPMakerIndexByComment());
    m_list.SubclassDlgItems(IDC_VARIABLE_LIST, IDC_VARIABLE_SEARCH, this);
    m_slots.SubclassDlgItem(IDC_JOIN_SLOT, this);
    m_formats.SubclassDlgItem(IDC_JOIN_FORMAT, this);
    // The display formats by their codes, one line each.
    CString formats;
    formats.LoadString(IDS_JOIN_VALUE_FORMATS);
    // Splits at each bar: "a|bb" gives "a" from 0 to 1 and "bb" from 2 to 4, then start is 5 and
    // the loop ends. Because of the <=, a text ending in a bar adds an empty last line. The line's
    // position is the format code that OnFormatChange stores, so the order of the lines matters.
    for (int start = 0; start <= formats.GetLength();)
    {
        int end = formats.Find('|', start);
        if (end < 0)
            end = formats.GetLength();
        m_formats.AddString(formats.Mid(start, end - start));
        start = end + 1;
    }
    FillSlots();
    if (!IsProjectChangeAllowed())
    {
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->EnableWindow(FALSE);
    }
    Refresh();
    return TRUE;
}

// Shows the current slot of the working copy. While m_bRefreshing is set, OnListSelection writes
// nothing back and OnWindowPosChanged remembers nothing, so the changes made here to the search
// text and the window are not taken for the user's.
void CJoinParamDlg::Refresh()
{
    m_bRefreshing = TRUE;
    const char* name = m_pObj->GetVarName(SlotIndex());
    CProjectDocumentState::VariableIndex* variables = Variables();
    CPSortObArray* byName = variables ? variables->GetPMakerIndexByName() : nullptr;
    // A slot whose name is empty or not in the name index is shown with an empty search field; the
    // name in the object is left alone.
    CPMaker* found = name && *name && byName ? byName->FindByName(name) : nullptr;
    // Only a value slot keeps a selection when the typed text matches nothing.
    m_list.m_bKeepSelection = m_nSlot >= 0;
    m_list.m_edit.SetWindowText(found ? found->GetNameText() : "");

    const BOOL formats = m_pObj->HasValueFormat() && m_nSlot >= 0;
    m_formats.EnableWindow(formats);
    // Selection -1 empties the format box for the enable variable and for objects without a value
    // format.
    m_formats.SetCurSel(formats ? m_pObj->GetValueFormat(m_nSlot) : -1);

    Remembered& remembered = GetRemembered();
    for (int column = 0; column < 2; ++column)
    {
        if (remembered.columns[column] >= 0)
            m_list.m_list.SetColumnWidth(column, remembered.columns[column]);
    }
    // The earlier size is read before the current one replaces it, because the move below goes by
    // the earlier one; -1 means that none was stored yet, and the window then keeps its own size.
    const SIZE before = remembered.size;
    CRect window;
    GetWindowRect(&window);
    remembered.size = {window.Width(), window.Height()};
    if (remembered.position.x != -10000)
    {
        const SIZE size = before.cx >= 0 ? before : remembered.size;
        MoveWindow(remembered.position.x, remembered.position.y, size.cx, size.cy);
    }
    m_bRefreshing = FALSE;
}

void CJoinParamDlg::ApplySelection()
{
    // The join is kept as a name, which Refresh looks up again in the name index.
    if (CPMaker* variable = m_list.GetSelectedPMaker())
        m_pObj->SetVarName(SlotIndex(), variable->GetNameText());
    else if (m_nSlot < 0)
        m_pObj->SetVarName(SlotIndex(), "");
}

void CJoinParamDlg::OnSlotChange()
{
    const int slot = m_slots.GetCurSel() - m_pObj->HasEnableVar();
    // ApplySelection writes to the slot in m_nSlot, so it has to run before the new number is
    // stored, or the old slot's variable would land in the new slot. With an empty list nothing is
    // applied, as that would clear the name of the enable variable.
    if (slot != m_nSlot && m_list.m_list.GetItemCount() > 0)
        ApplySelection();
    m_nSlot = slot;
    Refresh();
}

void CJoinParamDlg::OnFormatChange()
{
    const int format = m_formats.GetCurSel();
    if (format >= 0 && m_nSlot >= 0)
        m_pObj->SetValueFormat(m_nSlot, format);
    Refresh();
}

void CJoinParamDlg::OnListSelection()
{
    if (!m_bRefreshing && m_list.m_list.GetItemCount() > 0)
        ApplySelection();
}

void CJoinParamDlg::OnListDoubleClick()
{
    if (m_list.GetSelectedPMaker())
        OnOK();
}

void CJoinParamDlg::OnSearchChange()
{
    CString text;
    m_list.m_edit.GetWindowText(text);
    // A name with "@" is a template parameter, which has no node in the configuration. The first
    // character is read only when the text is not empty, and the main window is asked last.
    if (CWnd* configuration = GetDlgItem(IDC_JOIN_CONFIGURATION))
        configuration->EnableWindow(!text.IsEmpty() && text[0] != '@' && ConfigurationOffered());
}

void CJoinParamDlg::OnProperties()
{
    if (!m_pObj->EditProperties(this, 1))
        return;
    m_bPropsChanged = TRUE;
    // The number of slots may have changed with the properties.
    ClampSlot();
    // Selects the slot that ClampSlot has just limited; Refresh then reads the name and format of
    // that same slot.
    FillSlots();
    Refresh();
}

void CJoinParamDlg::OnInformation()
{
    CPMaker* variable = m_list.GetSelectedPMaker();
    if (!variable)
    {
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    CPMakerInfoDlg information(this, variable);
    information.DoModal();
}

void CJoinParamDlg::OnGotoConfiguration()
{
    CPMaker* variable = m_list.GetSelectedPMaker();
    if (!variable)
        return;
    // Both answers lead to the configuration: Yes keeps the join, No drops it. The path is stored
    // first, while the selected variable is still at hand in the list.
    GetSystemSettingsSettings().m_strPath = ConfigurationPath(*variable);
    CWnd* main = AfxGetMainWnd();
    CWnd* parent = GetParent();
    // A parent other than the main window, such as the item join dialog, is closed with the same
    // answer. The command is posted, so it waits in the parent's queue and the call returns at
    // once.
    const BOOL foreignParent = parent && parent != main;
    if (AfxMessageBox(IDS_JOIN_GOTO_CONFIGURATION, MB_YESNO | MB_ICONQUESTION) == IDYES)
    {
        OnOK();
        if (foreignParent)
            parent->PostMessage(WM_COMMAND, IDOK, 0);
    }
    else
    {
        if (foreignParent)
            parent->PostMessage(WM_COMMAND, IDCANCEL, 0);
        // The same steps as in OnCancel: the widths are read while the list still exists.
        RememberColumns();
        EndDialog(IDCANCEL);
    }
    if (main)
        main->SendMessage(WM_COMMAND, ID_CONFIG_STATIONS, 0);
}

void CJoinParamDlg::RememberColumns()
{
    if (!m_list.m_list.m_hWnd)
        return;
    Remembered& remembered = GetRemembered();
    for (int column = 0; column < 2; ++column)
        remembered.columns[column] = m_list.m_list.GetColumnWidth(column);
}

void CJoinParamDlg::OnOK()
{
    // The current selection goes into the working copy before the dialog ends, since JoinVariables
    // takes that copy over as it stands.
    RememberColumns();
    ApplySelection();
    EndDialog(IDOK);
}

void CJoinParamDlg::OnCancel()
{
    RememberColumns();
    EndDialog(IDCANCEL);
}

void CJoinParamDlg::OnWindowPosChanged(WINDOWPOS* position)
{
    CResizingDialog::OnWindowPosChanged(position);
    // The resizing base has widened the list and the search field already; the list selects
    // again by the search text, whose row may have moved out of sight. The placement before
    // the dialog is first shown (the modal loop centres it) is not the user's.
    if (!m_list.m_edit.m_hWnd || m_bRefreshing || !m_bPlaced)
        return;
    CString text;
    m_list.m_edit.GetWindowText(text);
    m_list.SelectByText(text);
    CRect window;
    GetWindowRect(&window);
    // Only moves and sizes after the first showing get here, so the next dialog opens where the
    // user left this one.
    Remembered& remembered = GetRemembered();
    remembered.position = {window.left, window.top};
    remembered.size = {window.Width(), window.Height()};
}

void CJoinParamDlg::OnShowWindow(BOOL show, UINT status)
{
    CResizingDialog::OnShowWindow(show, status);
    if (!show || m_bPlaced)
        return;
    // Set before the move below, so that OnWindowPosChanged accepts the resulting position as a
    // real placement.
    m_bPlaced = TRUE;
    const Remembered& remembered = GetRemembered();
    if (remembered.position.x == -10000)
        return;
    CRect window;
    GetWindowRect(&window);
    // Puts back the position alone, with the size the window has now: Refresh has applied the
    // remembered size in OnInitDialog, but the modal loop may have centred the window since.
    MoveWindow(remembered.position.x, remembered.position.y, window.Width(), window.Height());
}

void InstallJoinParamDialog()
{
    static CJoinParamLink link;
    CSeam<CObjectJoinLink>::Install(&link);
}
