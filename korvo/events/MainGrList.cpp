// The recipe list dialog.
#include "korvo/events/MainGrList.h"

#include "korvo/events/MainGrPro.h"
#include "korvo/events/SecGrPro.h"
#include "korvo/model/MainFrameState.h"
#include "korvo/screens/MessageDialog.h"
#include "korvo/screens/RecipeRecords.h"
#include "korvo/util/ProgramLog.h"

#include "lang/Resource.h"
#include "lang/ids/Events.h"

#include "platform/base/Exception.h"
#include "platform/base/File.h"
#include "platform/ui/ControlMessages.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardIds.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowMessage.h"

#include <memory>

// Shows the recipes and the variants of the selected one, edits both and settles which variant the
// caller gets. m_nRecipe and m_nVariant hold the selection as array indexes, not list lines.
// Changes end in SelectRecipe, which brings the selection, the variant list and the buttons into
// step; when recipe names change, FillRecipes must run before it. OK passes through End, which
// works out the variant's overall index and, after deletions, offers to remove data files that the
// edited recipes no longer name.
static_assert(IDD_RECIPE_LIST == 625);

BEGIN_MESSAGE_MAP(CMainGrList, CDialog)
ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

namespace
{
CListBox* ListOf(const CWnd& dialog, int id)
{
    return static_cast<CListBox*>(dialog.GetDlgItem(id));
}

// The folder part of a system path, without its last "\".
CString FolderOf(const CString& path)
{
    const int slash = path.ReverseFind('\\');
    // "C:\data\a.KDF" gives "C:\data"; a path without a backslash gives an empty folder.
    return slash < 0 ? CString() : path.Left(slash);
}

CString WithoutTrailingSeparator(CString folder)
{
    // This gives the form that FolderOf returns, so the two can be compared: "C:\data\" becomes
    // "C:\data". A lone "\" stays.
    while (folder.GetLength() > 1 && folder.Right(1) == "\\")
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

void Log(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}
} // namespace

// Turns an array index into the line that carries it. The result -1 for no match can go straight
// to SetCurSel, which then clears the selection.
int FindListItemOf(const CListBox& list, int index)
{
    for (int item = 0; item < list.GetCount(); ++item)
        if (static_cast<int>(list.GetItemData(item)) == index)
            return item;
    return -1;
}

// A null data folder becomes an empty one, and with an empty one DeleteOrphanedDataFiles deletes
// nothing.
CMainGrList::CMainGrList(CWnd* parent, CObArray& editedRecipes, const CObArray* originalRecipes,
                         int currentVariant, int mode, BOOL automaticNames, const char* dataFolder)
    : CDialog(IDD_RECIPE_LIST, parent), m_recipes(editedRecipes), m_pOriginal(originalRecipes),
      m_nCurrent(currentVariant), m_nMode(mode), m_bAutomaticNames(automaticNames),
      m_strDataFolder(dataFolder ? dataFolder : "")
{}

// Returns null for an index outside the array, -1 included, so callers can pass m_nRecipe without
// testing it first.
COneMainGr* CMainGrList::Recipe(int index) const
{
    return index >= 0 && index < m_recipes.GetSize() ? static_cast<COneMainGr*>(m_recipes.GetAt(index))
                                                     : nullptr;
}

BOOL CMainGrList::OnInitDialog()
{
    CDialog::OnInitDialog();
    // When the current variant is not found, the first recipe is selected without a variant.
    int recipe = 0;
    int variant = -1;
    int foundRecipe = 0;
    int foundVariant = 0;
    if (FindRecipeVariant(m_recipes, m_nCurrent, foundRecipe, foundVariant))
    {
        recipe = foundRecipe;
        variant = foundVariant;
    }
    FillRecipes();
    SelectRecipe(m_recipes.GetSize() > 0 ? recipe : -1, variant);
    return TRUE;
}

void CMainGrList::FillRecipes()
{
    CListBox* list = ListOf(*this, IDC_RECIPE_LIST);
    if (!list)
        return;
    list->ResetContent();
    for (int i = 0; i < m_recipes.GetSize(); ++i)
    {
        const int item = list->AddString(Recipe(i)->m_strName);
        // AddString returns the line where the name landed, which in a sorted list need not be i.
        // The array index therefore travels as item data.
        list->SetItemData(item, static_cast<DWORD_PTR>(i));
    }
}

void CMainGrList::FillVariants()
{
    CListBox* list = ListOf(*this, IDC_RECIPE_VARIANTS);
    if (!list)
        return;
    list->ResetContent();
    const COneMainGr* recipe = Recipe(m_nRecipe);
    // Without a selected recipe the loop does not start and the list stays empty.
    for (int i = 0; recipe && i < recipe->GetVariantCount(); ++i)
    {
        const int item = list->AddString(recipe->GetVariant(i)->m_strName);
        list->SetItemData(item, static_cast<DWORD_PTR>(i));
    }
}

// Indexes out of range become -1, so callers can ask for variant 0 even when the recipe has none.
// The order matters: FillVariants reads m_nRecipe and clears the list, so the variant line can be
// selected only after it, and Enable needs both final indexes.
void CMainGrList::SelectRecipe(int recipe, int variant)
{
    m_nRecipe = Recipe(recipe) ? recipe : -1;
    const COneMainGr* entry = Recipe(m_nRecipe);
    m_nVariant = entry && variant >= 0 && variant < entry->GetVariantCount() ? variant : -1;
    if (CListBox* list = ListOf(*this, IDC_RECIPE_LIST))
        list->SetCurSel(FindListItemOf(*list, m_nRecipe));
    FillVariants();
    if (CListBox* list = ListOf(*this, IDC_RECIPE_VARIANTS))
        list->SetCurSel(FindListItemOf(*list, m_nVariant));
    Enable();
}

BOOL CMainGrList::CanEnd() const
{
    // Edit mode can end with nothing selected; any other mode needs a variant that names a data
    // file.
    if (m_nMode == kEditMode)
        return TRUE;
    const COneMainGr* recipe = Recipe(m_nRecipe);
    return recipe && m_nVariant >= 0 && m_nVariant < recipe->GetVariantCount() &&
           !recipe->GetVariant(m_nVariant)->m_strFile.IsEmpty();
}

void CMainGrList::Enable()
{
    // This is not the opposite of the test in CanEnd: a mode that is neither kEditMode nor
    // kChooseMode allows editing and still needs a usable variant for OK.
    const bool editing = m_nMode != kChooseMode;
    const bool recipe = m_nRecipe >= 0;
    const bool variant = m_nVariant >= 0;
    const struct
    {
        int id;
        bool on;
    } buttons[] = {
        {IDC_RECIPE_NEW, editing},
        {IDC_RECIPE_DELETE, editing && recipe},
        {IDC_RECIPE_PROPERTIES, editing && recipe},
        {IDC_RECIPE_NEW_VARIANT, editing && recipe},
        {IDC_RECIPE_DELETE_VARIANT, editing && variant},
        {IDC_RECIPE_VARIANT_PROPERTIES, editing && variant},
        {IDOK, CanEnd() != FALSE},
    };
    for (const auto& button : buttons)
        if (CWnd* control = GetDlgItem(button.id))
            control->EnableWindow(button.on);
}

// The index in except is left out of the comparison, so a recipe can keep its own name when it is
// renamed; -1 compares with all of them.
bool CMainGrList::IsRecipeNameTaken(const CString& name, int except) const
{
    for (int i = 0; i < m_recipes.GetSize(); ++i)
        if (i != except && Recipe(i)->m_strName == name)
            return true;
    return false;
}

bool CMainGrList::IsVariantNameTaken(const CString& name, int except) const
{
    const COneMainGr* recipe = Recipe(m_nRecipe);
    for (int i = 0; recipe && i < recipe->GetVariantCount(); ++i)
        if (i != except && recipe->GetVariant(i)->m_strName == name)
            return true;
    return false;
}

void CMainGrList::NewRecipe()
{
    CMainGrPro dialog(this, "RECEIPT");
    if (dialog.DoModal() != IDOK)
        return;
    if (IsRecipeNameTaken(dialog.m_strName, -1))
    {
        ShowMessageDialogId(this, IDP_RECIPE_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    auto recipe = std::make_unique<COneMainGr>();
    recipe->m_strName = dialog.m_strName;
    // The pointer is released only after Add, so the recipe is still freed if Add throws.
    m_recipes.Add(recipe.get());
    recipe.release();
    FillRecipes();
    // The new recipe is the last in the array and is selected without a variant.
    SelectRecipe(m_recipes.GetSize() - 1, -1);
}

void CMainGrList::RenameRecipe()
{
    COneMainGr* recipe = Recipe(m_nRecipe);
    if (!recipe)
        return;
    CMainGrPro dialog(this, recipe->m_strName);
    if (dialog.DoModal() != IDOK)
        return;
    if (IsRecipeNameTaken(dialog.m_strName, m_nRecipe))
    {
        ShowMessageDialogId(this, IDP_RECIPE_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    recipe->m_strName = dialog.m_strName;
    // Filling the list anew drops its selection, so SelectRecipe has to follow with the unchanged
    // indexes.
    FillRecipes();
    SelectRecipe(m_nRecipe, m_nVariant);
}

void CMainGrList::DeleteRecipe()
{
    if (!Recipe(m_nRecipe) ||
        ShowMessageDialogId(this, IDP_RECIPE_DELETE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // The array holds bare pointers and RemoveAt does not free them, so the recipe is deleted
    // first, while its index still leads to it.
    delete Recipe(m_nRecipe);
    m_recipes.RemoveAt(m_nRecipe);
    m_bVariantsDeleted = TRUE;
    FillRecipes();
    // The recipe that moved into the gap is selected, or the new last one. Deleting index 2 of
    // three selects 1; deleting the only recipe gives -1.
    const int next = m_nRecipe < m_recipes.GetSize() ? m_nRecipe : m_recipes.GetSize() - 1;
    SelectRecipe(next, 0);
}

void CMainGrList::NewVariant()
{
    COneMainGr* recipe = Recipe(m_nRecipe);
    if (!recipe)
        return;
    CSecGrPro dialog(this, "VARIANT", "", CSecGrPro::kVariant, m_bAutomaticNames, TRUE, m_strDataFolder);
    const bool ok = dialog.DoModal() == IDOK;
    if (ok && IsVariantNameTaken(dialog.m_strName, -1))
        ShowMessageDialogId(this, IDP_RECIPE_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
    else if (ok)
    {
        recipe->AddVariant(new COneSecGr(dialog.m_strName, dialog.m_strPath));
        SelectRecipe(m_nRecipe, recipe->GetVariantCount() - 1);
        // Returning here skips the release of the reserved name below, which is meant for a
        // cancelled dialog or a name already taken.
        return;
    }
    // The name reserved for a variant that was not added is free again.
    if (m_bAutomaticNames)
        RemoveReservedDataFile(dialog.m_strReserved);
}

void CMainGrList::EditVariant()
{
    COneMainGr* recipe = Recipe(m_nRecipe);
    if (!recipe || m_nVariant < 0 || m_nVariant >= recipe->GetVariantCount())
        return;
    COneSecGr* variant = recipe->GetVariant(m_nVariant);
    CSecGrPro dialog(this, variant->m_strName, variant->m_strFile, CSecGrPro::kVariant, m_bAutomaticNames,
                     FALSE, m_strDataFolder);
    if (dialog.DoModal() != IDOK)
        return;
    if (IsVariantNameTaken(dialog.m_strName, m_nVariant))
    {
        ShowMessageDialogId(this, IDP_RECIPE_NAME_TAKEN, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The variant is written only after the name check, so Cancel or a taken name leaves both its
    // name and its file as they were.
    variant->m_strName = dialog.m_strName;
    variant->m_strFile = dialog.m_strPath;
    SelectRecipe(m_nRecipe, m_nVariant);
}

void CMainGrList::DeleteVariant()
{
    COneMainGr* recipe = Recipe(m_nRecipe);
    if (!recipe || m_nVariant < 0 || m_nVariant >= recipe->GetVariantCount() ||
        ShowMessageDialogId(this, IDP_RECIPE_DELETE_VARIANT, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // As with recipes, the object is freed before its pointer leaves the array. Afterwards the
    // first variant is selected, or none if the recipe has no more.
    delete recipe->GetVariant(m_nVariant);
    recipe->m_pVariants->RemoveAt(m_nVariant);
    m_bVariantsDeleted = TRUE;
    SelectRecipe(m_nRecipe, 0);
}

void CMainGrList::DeleteOrphanedDataFiles()
{
    if (!m_pOriginal)
        return;
    // Collects the paths that must stay: those the edited recipes still name and those in
    // m_keptPaths. If the original recipes name a.KDF and b.KDF and the edited ones only b.KDF,
    // a.KDF alone is a candidate for deletion.
    CStringArray named;
    for (int i = 0; i < m_recipes.GetSize(); ++i)
        for (int v = 0; v < Recipe(i)->GetVariantCount(); ++v)
            named.Add(Recipe(i)->GetVariant(v)->m_strFile);
    for (int i = 0; i < m_keptPaths.GetSize(); ++i)
        named.Add(m_keptPaths.GetAt(i));
    // Windows file names ignore case, so a path that is still named in other letters must also
    // protect the file.
    const auto isNamed = [&](const CString& path) {
        for (int i = 0; i < named.GetSize(); ++i)
            if (named.GetAt(i).CompareNoCase(path) == 0)
                return true;
        return false;
    };
    const CString folder = WithoutTrailingSeparator(m_strDataFolder);
    CStringArray done;
    for (int i = 0; i < m_pOriginal->GetSize(); ++i)
    {
        const auto* recipe = static_cast<const COneMainGr*>(m_pOriginal->GetAt(i));
        for (int v = 0; recipe && v < recipe->GetVariantCount(); ++v)
        {
            const CString path = recipe->GetVariant(v)->m_strFile;
            if (path.IsEmpty() || isNamed(path))
                continue;
            named.Add(path); // once
            // Only a data file of the data folder goes; anything else a variant named stays.
            const bool inFolder = !folder.IsEmpty() && FolderOf(path) == folder &&
                                  path.Right(4).CompareNoCase(".KDF") == 0 && path.Find("\\..") < 0;
            // A file in a subfolder is kept, since FolderOf then gives the subfolder. The folder
            // comparison is exact, so a folder written in other letters also leads to keeping the
            // file.
            if (!inFolder)
            {
                Log(path + ": not in the data folder " + folder + ", kept");
                continue;
            }
            // The try block is inside the loop so that one file that cannot be deleted does not
            // stop the others.
            try
            {
                CFile::Remove(path);
            }
            catch (const CFileException&)
            {
                // A file that cannot be deleted is left.
            }
        }
    }
}

void CMainGrList::End()
{
    // A double-click on a variant arrives here without passing the OK button, so its enabled state
    // is not enough and the condition is tested again.
    if (!CanEnd())
        return;
    const COneMainGr* recipe = Recipe(m_nRecipe);
    // The index is worked out from the recipes as they stand after all edits; an index taken
    // earlier could be off after an insertion or a deletion. It is -1 when no variant is selected.
    m_nVariantIndex =
        recipe && m_nVariant >= 0 ? GetRecipeVariantIndex(m_recipes, m_nRecipe, m_nVariant) : -1;
    // The data files of deleted variants stay on disk until this question, so leaving the dialog
    // without OK keeps them.
    if (m_bVariantsDeleted &&
        ShowMessageDialogId(this, IDP_RECIPE_DELETE_DATA_FILES, MB_YESNO | MB_ICONQUESTION) == IDYES)
        DeleteOrphanedDataFiles();
    EndDialog(IDOK);
}

BOOL CMainGrList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if (id == IDC_RECIPE_LIST || id == IDC_RECIPE_VARIANTS)
    {
        CListBox* list = ListOf(*this, id);
        if (list && (code == LBN_SELCHANGE || code == LBN_SELCANCEL))
        {
            const int item = list->GetCurSel();
            // The line is turned back into an array index through its item data; without a
            // selection it becomes -1.
            const int index = item < 0 ? -1 : static_cast<int>(list->GetItemData(item));
            if (id == IDC_RECIPE_LIST)
                SelectRecipe(index, 0);
            else
            {
                // A new variant changes neither list, so only the buttons need updating. Choosing
                // a recipe goes through SelectRecipe, because the variant list has to be filled
                // again.
                m_nVariant = index;
                Enable();
            }
        }
        else if (list && code == LBN_DBLCLK && id == IDC_RECIPE_VARIANTS && m_nMode != kEditMode &&
                 ListOf(*this, IDC_RECIPE_LIST)->GetCount() > 0 && list->GetCount() > 0)
        {
            // Edit mode does not get here, so a double-click there only selects.
            End();
        }
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    // The mode is tested again for each editing command, so a command that arrives despite a
    // disabled button changes nothing. Such commands still count as handled.
    const bool editing = m_nMode != kChooseMode;
    switch (id)
    {
    case IDC_RECIPE_NEW:
        if (editing)
            NewRecipe();
        return TRUE;
    case IDC_RECIPE_PROPERTIES:
        if (editing)
            RenameRecipe();
        return TRUE;
    case IDC_RECIPE_DELETE:
        if (editing)
            DeleteRecipe();
        return TRUE;
    case IDC_RECIPE_NEW_VARIANT:
        if (editing)
            NewVariant();
        return TRUE;
    case IDC_RECIPE_VARIANT_PROPERTIES:
        if (editing)
            EditVariant();
        return TRUE;
    case IDC_RECIPE_DELETE_VARIANT:
        if (editing)
            DeleteVariant();
        return TRUE;
    // OK is handled here and not passed to the base class, so that the dialog cannot close without
    // the checks and the variant index from End.
    case IDOK:
        End();
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}

void CMainGrList::OnEnterIdle(UINT why, CWnd* who)
{
    CDialog::OnEnterIdle(why, who);
    // The run cycle keeps turning while the dialog waits.
    CWnd* main = AfxGetMainWnd();
    // The command is posted, not sent, so this handler returns before the cycle runs. The main
    // window is tested first because it may be missing or already destroyed.
    if (GetMainFrameState().IsRunning() && main && ::IsWindow(main->m_hWnd))
        main->PostMessage(WM_COMMAND, ID_RUN_CYCLE, 0);
}
