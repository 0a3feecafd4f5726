// CMainGrList: the recipe list of the catalogue, the recipes on the left and the variants of
// the selected recipe on the right. In mode 0 it edits the list it is given (a copy that its
// opener installs after OK); in mode 1 it only chooses a variant; in mode 2 (the target of a
// save) it chooses or creates one. Deleted variants may take their data files with them when
// the user agrees, but only files of the data folder that nothing names any more.
#pragma once

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

class COneMainGr;

class CMainGrList : public CDialog
{
public:
    static constexpr int kEditMode = 0;
    static constexpr int kChooseMode = 1;
    static constexpr int kSaveMode = 2;

    // `original` (may be null) is the list as it was, only to find the data files that lose
    // their last variant.
    CMainGrList(CWnd* parent, CObArray& editedRecipes, const CObArray* originalRecipes, int currentVariant,
                int mode, BOOL automaticNames, const char* dataFolder);

    // After OK: the running index of the selected variant, -1 when either list is empty.
    int m_nVariantIndex = -1;
    // Paths that are never deleted with a variant (the project entries' files, the data file
    // of the open project).
    CStringArray m_keptPaths;

    // The selection: the recipe's and the variant's index in the list, -1 for none.
    int GetSelectedRecipe() const { return m_nRecipe; }
    int GetSelectedVariant() const { return m_nVariant; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnEnterIdle(UINT why, CWnd* who);
    DECLARE_MESSAGE_MAP()

private:
    COneMainGr* Recipe(int index) const;
    void FillRecipes();
    void FillVariants();
    void SelectRecipe(int recipe, int variant);
    void Enable();
    BOOL CanEnd() const;
    bool IsRecipeNameTaken(const CString& name, int except) const;
    bool IsVariantNameTaken(const CString& name, int except) const;
    void NewRecipe();
    void RenameRecipe();
    void DeleteRecipe();
    void NewVariant();
    void EditVariant();
    void DeleteVariant();
    void End();
    void DeleteOrphanedDataFiles();

    CObArray& m_recipes;
    const CObArray* m_pOriginal;
    int m_nCurrent;
    int m_nMode;
    BOOL m_bAutomaticNames;
    CString m_strDataFolder;
    int m_nRecipe = -1;
    int m_nVariant = -1;
    BOOL m_bVariantsDeleted = FALSE;
};

// The list item of the list box whose item data is `index`; -1 when none has it.
class CListBox;
int FindListItemOf(const CListBox& list, int index);
