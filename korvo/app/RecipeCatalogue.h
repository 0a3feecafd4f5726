// CRecipeCatalogue: the main frame's recipe lists (the project list and the recipe list with
// their variants), the current project and variant, and the load of "receipt.dat" from the
// program folder at start. The main frame holds it (as a member or a base); the settings file
// keeps the two indexes. The catalogue is the recipe list that the main window installs in its
// state block, and it counts every change of the current variant there.
#pragma once

#include "korvo/model/MainFrameState.h"
#include "korvo/screens/RecipeRecords.h"

#include "platform/base/Array.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>

class CRecipeCatalogue : public RecipeNames
{
public:
    CRecipeCatalogue() = default;
    ~CRecipeCatalogue() override;
    CRecipeCatalogue(const CRecipeCatalogue&) = delete;
    CRecipeCatalogue& operator=(const CRecipeCatalogue&) = delete;

    // Reads "<programFolder>\receipt.dat" into the lists. A file that cannot be opened, one of
    // a newer version than 313 and a damaged one leave both lists empty and the indexes at -1,
    // with the reason in the program log (a missing file only where a recipe was in use, and
    // only the first time). Older layouts are converted; where a recipe of a file
    // older than 232 has more than one variant, every variant's data file is cleared and
    // message 10178 is shown. TRUE when the file was read. Either way the change is counted:
    // the names shown may be others now.
    BOOL LoadReceiptFile(const char* programFolder);
    // Writes both lists to "receipt.dat" of the folder of the last load (header of version
    // 313, the project list, the recipe list) through a mirror file, so that a failed write
    // leaves the old file whole. A failure's text is shown and logged; the lists keep what they
    // hold. A file the last load could not read (newer or damaged) is never overwritten: it is
    // first moved aside to "receipt.dat.<version>.bak" (a free name, never over another
    // one), with a log line. TRUE when written.
    BOOL SaveReceiptFile();

    // The running index of variant `variant` of recipe `recipe` over the variants of all
    // recipes; -1 when either is -1 or the recipe does not exist (the variant is not checked).
    int GetVariantIndex(int recipe, int variant) const;

    // ---- The recipe list as what shows recipe names reads it. The index functions walk the
    // recipes in order, taking each recipe's variant count off the running index until it
    // falls inside a recipe.
    int GetVariantIndex() const override { return m_variantIndex; }
    int GetRecipeCount() const override { return m_recipes.GetSize(); }
    CString GetRecipeName(int recipe) const override;
    CString GetVariantName(int index) const override;
    // Both outputs start at 0; past the end the recipe index is the recipe count.
    BOOL FindVariant(int index, int& recipe, int& variant) const override;

    // Makes the variant at a running index current (-1, and anything a 16-bit index cannot
    // hold: none) and counts the change.
    void SetVariantIndex(int index);
    // Counts a change of the current variant or of the lists, so that what shows a recipe's
    // name fetches it again.
    void NoteRecipeChange()
    {
        if (m_pChangeCounter)
            ++*m_pChangeCounter;
    }

    int GetProjectCount() const { return m_projects.GetSize(); }
    COneProject* GetProject(int index) const { return static_cast<COneProject*>(m_projects.GetAt(index)); }
    COneMainGr* GetRecipe(int index) const { return static_cast<COneMainGr*>(m_recipes.GetAt(index)); }
    // Frees every entry of both lists.
    void DeleteLists();

    CObArray m_projects;       // COneProject, owned
    CObArray m_recipes;        // COneMainGr, owned
    SHORT m_projectIndex = -1; // current project entry, -1: none
    SHORT m_variantIndex = -1; // running index of the current variant, -1: none

    // The recipe change counter that NoteRecipeChange counts (not owned); none: not counted.
    DWORD* m_pChangeCounter = nullptr;

    // Shows a message to the user (the user-interface layer's message box); none: not shown.
    std::function<void(const CString& text)> m_showMessage;

    static constexpr const char* kFileName = "receipt.dat";
    static constexpr int kFileVersion = 313;
    static constexpr UINT kRecipesNotConvertedId = 10178;
    // "The recipe file could not be read; it was kept as %s."
    static constexpr UINT kReceiptKeptId = 10102;

private:
    BOOL MoveUnreadableFile(const CString& path);
    void ShowAndLog(const CString& text, bool logFirst) const;

    bool m_missingFileLogged = false;
    CString m_strFolder;
    // The version of a file that opened but could not be read; -1 when there is none.
    int m_unreadableVersion = -1;
};
