// The project list dialog.
#include "korvo/events/ProjectList.h"

#include "korvo/events/MainGrList.h"
#include "korvo/events/SecGrPro.h"
#include "korvo/screens/MessageDialog.h"
#include "korvo/screens/RecipeRecords.h"

#include "lang/ids/Events.h"

#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/Window.h"

#include <memory>

// Shows the project entries in a list box and, depending on the mode, either edits the array it
// was given or picks one entry, optionally with a recipe variant. Commands from the controls
// arrive in OnCommand, which passes each to the method for it. Every change to the array refills
// the list and selects again, and the selection then decides which buttons are enabled. The
// selection is kept as an index into the project array, not as a list box position. Edits go
// straight into the caller's array, and Cancel does not take them back.
static_assert(IDD_PROJECT_LIST == 703);

namespace
{
// Null for an index outside the array, -1 included, so callers test the result instead of the
// range. The cast relies on the array holding nothing but COneProject objects.
COneProject* ProjectAt(const CObArray& projects, int index)
{
    return index >= 0 && index < projects.GetSize() ? static_cast<COneProject*>(projects.GetAt(index))
                                                    : nullptr;
}
} // namespace

// A negative current project becomes 0 so that the list opens on its first entry; with an empty
// array Select turns that 0 into -1.
CProjectList::CProjectList(CWnd* parent, CObArray& projects, CObArray& recipes, int currentProject, int mode)
    : CDialog(IDD_PROJECT_LIST, parent), m_nSelected(currentProject < 0 ? 0 : currentProject),
      m_projects(projects), m_recipes(recipes), m_nMode(mode)
{}

BOOL CProjectList::OnInitDialog()
{
    CDialog::OnInitDialog();
    Fill();
    Select(m_nSelected);
    return TRUE;
}

void CProjectList::Fill()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_RECIPE_LIST));
    if (!list)
        return;
    list->ResetContent();
    for (int i = 0; i < m_projects.GetSize(); ++i)
    {
        // A sorted list box puts the string where it belongs, not at the end, so each item carries
        // its array index as item data, attached at the position AddString returned.
        const int item = list->AddString(ProjectAt(m_projects, i)->m_strName);
        list->SetItemData(item, static_cast<DWORD_PTR>(i));
    }
}

void CProjectList::Select(int index)
{
    m_nSelected = ProjectAt(m_projects, index) ? index : -1;
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_RECIPE_LIST)))
        list->SetCurSel(FindListItemOf(*list, m_nSelected));
    Enable();
}

// Editing may end at any time, even with an empty list. The choosing modes need a selected entry
// that has a project file.
BOOL CProjectList::CanEnd() const
{
    if (m_nMode == kEditMode)
        return TRUE;
    const COneProject* project = ProjectAt(m_projects, m_nSelected);
    return project && !project->m_strText.IsEmpty();
}

void CProjectList::Enable()
{
    const bool editing = m_nMode == kEditMode;
    const bool selected = m_nSelected >= 0;
    const struct
    {
        int id;
        bool on;
    } buttons[] = {
        {IDC_RECIPE_NEW, editing},
        {IDC_RECIPE_DELETE, editing && selected},
        {IDC_RECIPE_PROPERTIES, editing && selected},
        {IDC_RECIPE_CHOOSE_VARIANT, !editing},
        {IDOK, CanEnd() != FALSE},
    };
    for (const auto& button : buttons)
        if (CWnd* control = GetDlgItem(button.id))
            control->EnableWindow(button.on);
}

// The entry at `except` is passed over, so an edited project may keep its own name; -1 matches no
// index and compares against all of them.
bool CProjectList::IsNameTaken(const CString& name, int except) const
{
    for (int i = 0; i < m_projects.GetSize(); ++i)
        if (i != except && ProjectAt(m_projects, i)->m_strName == name)
            return true;
    return false;
}

void CProjectList::NewProject()
{
    CSecGrPro dialog(this, "PROJECT", "", CSecGrPro::kProject, FALSE, TRUE, "");
    if (dialog.DoModal() != IDOK)
        return;
    if (IsNameTaken(dialog.m_strName, -1))
    {
        ShowMessageDialogId(this, IDP_RECIPE_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The array holds plain pointers: the new object lives until DeleteProject or the array's
    // owner deletes it. Add appends, which is why the last index is selected next.
    m_projects.Add(new COneProject(dialog.m_strName, dialog.m_strPath));
    Fill();
    Select(m_projects.GetSize() - 1);
}

void CProjectList::EditProject()
{
    COneProject* project = ProjectAt(m_projects, m_nSelected);
    if (!project)
        return;
    CSecGrPro dialog(this, project->m_strName, project->m_strText, CSecGrPro::kProject, FALSE, FALSE, "");
    if (dialog.DoModal() != IDOK)
        return;
    if (IsNameTaken(dialog.m_strName, m_nSelected))
    {
        ShowMessageDialogId(this, IDP_RECIPE_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Written only after OK and the name check, so a refused edit leaves the entry as it was.
    project->m_strName = dialog.m_strName;
    project->m_strText = dialog.m_strPath;
    Fill();
    Select(m_nSelected);
}

void CProjectList::DeleteProject()
{
    if (!ProjectAt(m_projects, m_nSelected) ||
        ShowMessageDialogId(this, IDP_RECIPE_DELETE_PROJECT, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // RemoveAt only drops the pointer, so the object is deleted first. With three entries,
    // deleting index 1 selects the former index 2; deleting index 2 leaves nothing there and the
    // selection becomes -1.
    delete ProjectAt(m_projects, m_nSelected);
    m_projects.RemoveAt(m_nSelected);
    Fill();
    // The selection stays on the same place: the entry that followed, none after the last.
    Select(m_nSelected);
}

void CProjectList::ChooseVariant()
{
    CMainGrList dialog(this, m_recipes, nullptr, m_nCurrentVariant, CMainGrList::kChooseMode, FALSE, "");
    if (dialog.DoModal() != IDOK)
        return;
    // Cancel has returned above, so a variant chosen earlier stays chosen.
    m_bVariantChosen = TRUE;
    m_nVariantIndex = dialog.m_nVariantIndex;
}

void CProjectList::End()
{
    // Tested here as well as in Enable, because a double click comes straight to this method
    // without the OK button.
    if (!CanEnd())
        return;
    if (m_projects.GetSize() == 0)
        m_nSelected = -1;
    EndDialog(IDOK);
}

BOOL CProjectList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == IDC_RECIPE_LIST)
    {
        auto* list = static_cast<CListBox*>(GetDlgItem(id));
        if (list && (code == LBN_SELCHANGE || code == LBN_SELCANCEL))
        {
            const int item = list->GetCurSel();
            m_nSelected = item < 0 ? -1 : static_cast<int>(list->GetItemData(item));
            Enable();
        }
        else if (code == LBN_DBLCLK && m_nMode != kEditMode)
        {
            End();
        }
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    const bool editing = m_nMode == kEditMode;
    switch (id)
    {
    case IDC_RECIPE_NEW:
        if (editing)
            NewProject();
        return TRUE;
    case IDC_RECIPE_PROPERTIES:
        if (editing)
            EditProject();
        return TRUE;
    case IDC_RECIPE_DELETE:
        if (editing)
            DeleteProject();
        return TRUE;
    case IDC_RECIPE_CHOOSE_VARIANT:
        if (!editing)
            ChooseVariant();
        return TRUE;
    case IDOK:
        End();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}
