// The recipe catalogue's commands of the main window: the two list editors and the data file
// commands while the catalogue, not a file dialog, names the files. The dialogs work on deep
// copies; a copy replaces the main window's list only after OK, and every installed change is
// written to receipt.dat at once.
#include "korvo/app/MainFrame.h"
#include "korvo/events/MainGrList.h"
#include "korvo/events/ProjectList.h"
#include "korvo/project/KorvolibDoc.h"
#include "korvo/project/ProjectContent.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/screens/MessageDialog.h"
#include "korvo/screens/RecipeRecords.h"

#include "lang/Resource.h"

#include "platform/ui/MessageBox.h"

namespace
{
constexpr int kLongAutoDataFileNames = 11;

// A list given to a dialog, freed unless it was installed.
struct ListCopy
{
    CObArray array;
    ~ListCopy() { DeleteOwnedRecords(array); }
};

void Install(CObArray& list, ListCopy& copy)
{
    DeleteOwnedRecords(list);
    list.Append(copy.array);
    copy.array.RemoveAll();
}
} // namespace

BOOL CMainFrame::UsesAutomaticDataFileNames() const
{
    return CMainFrameState::m_longOptions[kLongAutoDataFileNames] != 0;
}

namespace
{
// What deleting variants must never take: the files of the project entries and the data file
// of the open project.
void AddKeptPaths(const CMainFrame& frame, CMainGrList& dialog)
{
    for (int i = 0; i < frame.GetProjectCount(); ++i)
        dialog.m_keptPaths.Add(frame.GetProject(i)->m_strText);
    if (CKorvolibDoc* document = CKorvolibDoc::GetCurrent())
        dialog.m_keptPaths.Add(document->Content().m_dataFilePath);
}
} // namespace

void CMainFrame::EditProjectList()
{
    ListCopy copy;
    if (!CopyProjectList(m_projects, copy.array))
        return;
    CProjectList dialog(this, copy.array, m_recipes, m_projectIndex, CProjectList::kEditMode);
    dialog.m_nCurrentVariant = m_variantIndex;
    if (dialog.DoModal() != IDOK)
        return;
    m_projectIndex = -1;
    Install(m_projects, copy);
    NoteRecipeChange();
    SaveReceiptFile();
    SaveCofFile(FALSE);
}

void CMainFrame::EditRecipeList()
{
    ListCopy copy;
    if (!CopyRecipeList(m_recipes, copy.array))
        return;
    CMainGrList dialog(this, copy.array, &m_recipes, m_variantIndex, CMainGrList::kEditMode,
                       UsesAutomaticDataFileNames(), m_dataFile);
    AddKeptPaths(*this, dialog);
    if (dialog.DoModal() != IDOK)
        return;
    SetVariantIndex(-1);
    Install(m_recipes, copy);
    SaveReceiptFile();
    SaveCofFile(FALSE);
}

BOOL CMainFrame::ChooseProjectFromList(int& projectIndex, int& variantIndex)
{
    CProjectList dialog(this, m_projects, m_recipes, projectIndex, CProjectList::kChooseMode);
    dialog.m_nCurrentVariant = m_variantIndex;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    projectIndex = dialog.m_nSelected;
    variantIndex = dialog.m_bVariantChosen ? dialog.m_nVariantIndex : -1;
    return TRUE;
}

BOOL CMainFrame::LoadValuesFromRecipe(CKorvolibDoc& document)
{
    CMainGrList dialog(this, m_recipes, nullptr, m_variantIndex, CMainGrList::kChooseMode, FALSE, m_dataFile);
    if (dialog.DoModal() != IDOK || dialog.m_nVariantIndex < 0)
        return FALSE;
    CString failure;
    if (!GetProjectFiles().LoadDataFileFrom(document, GetVariantFile(dialog.m_nVariantIndex), &failure))
    {
        CString text;
        text.LoadString(IDP_DATA_FILE_NOT_LOADED);
        if (!failure.IsEmpty())
            text += "\n" + failure;
        ShowMessageDialog(this, text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    SetVariantIndex(dialog.m_nVariantIndex);
    SaveCofFile(FALSE);
    return TRUE;
}

BOOL CMainFrame::SaveValuesToRecipe(CKorvolibDoc& document)
{
    ListCopy copy;
    if (!CopyRecipeList(m_recipes, copy.array))
        return FALSE;
    CMainGrList dialog(this, copy.array, &m_recipes, m_variantIndex, CMainGrList::kSaveMode,
                       UsesAutomaticDataFileNames(), m_dataFile);
    AddKeptPaths(*this, dialog);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    const COneSecGr* variant = GetRecipeVariantAt(copy.array, dialog.m_nVariantIndex);
    const CString path = variant ? variant->m_strFile : CString();
    // The list the user edited is installed whatever the write gives: its names are chosen.
    Install(m_recipes, copy);
    const BOOL written = !path.IsEmpty() && GetProjectFiles().WriteDataFileTo(document, path);
    SetVariantIndex(written ? dialog.m_nVariantIndex : -1);
    SaveReceiptFile();
    SaveCofFile(FALSE);
    return written;
}
