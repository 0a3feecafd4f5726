// The records of the recipe catalogue ("receipt.dat"): a project entry (COneProject: a name
// and a project file path), a recipe (COneMainGr: a name and its owned array of variants) and
// a variant (COneSecGr: a name and a data file path). Their stored forms are read by the
// version of the file being read (the process-wide project file version, which the catalogue's
// reader sets).
#pragma once

#include "platform/base/Array.h"
#include "platform/base/Object.h"
#include "platform/base/String.h"

class COneProject : public CObject
{
    DECLARE_SERIAL(COneProject)
public:
    // Every construction resets the page-number counter (OnePage.h).
    COneProject();
    COneProject(const char* name, const char* text);

    // The two texts in field order.
    void Serialize(CArchive& ar) override;
    // A new entry with both texts (constructed, so it resets the counter too).
    COneProject* Clone() const;

    CString m_strName;
    CString m_strText; // the project file path
};

class COneSecGr : public CObject
{
    DECLARE_SERIAL(COneSecGr)
public:
    COneSecGr() = default;
    COneSecGr(const char* name, const char* file) : m_strName(name), m_strFile(file) {}

    // The two texts in field order.
    void Serialize(CArchive& ar) override;

    CString m_strName;
    CString m_strFile; // the variant's data file path
};

class COneMainGr : public CObject
{
    DECLARE_SERIAL(COneMainGr)
public:
    // A recipe always has its variant array (empty at first).
    COneMainGr();
    ~COneMainGr() override;
    COneMainGr(const COneMainGr&) = delete;
    COneMainGr& operator=(const COneMainGr&) = delete;

    // The name, then the variant array as an archived object. Files of versions 232 to 303
    // hold a project file path between them: read there, it becomes a project entry with the
    // recipe's name, appended to the project list of the running CRecipeProjectListScope
    // (dropped without one).
    void Serialize(CArchive& ar) override;
    // A new recipe with its name and a copy (name and file) of every variant in a new array;
    // null when a variant cannot be copied (nothing of the copy is left then).
    COneMainGr* Clone() const;

    int GetVariantCount() const { return m_pVariants->GetSize(); }
    COneSecGr* GetVariant(int index) const { return static_cast<COneSecGr*>(m_pVariants->GetAt(index)); }
    // Takes ownership.
    void AddVariant(COneSecGr* variant) { m_pVariants->Add(variant); }

    CString m_strName;
    CObArray* m_pVariants; // owned, with its COneSecGr elements

private:
    void DeleteVariants();
};

// Deletes every element of an array of owned records and empties it.
void DeleteOwnedRecords(CObArray& array);

// ---- The running variant index over a recipe list (COneMainGr elements): the variants of all
// recipes numbered in list order. The walk takes each recipe's variant count off the index
// until it falls inside a recipe.
// -1 when either argument is -1 or the recipe does not exist; the variant is not checked.
int GetRecipeVariantIndex(const CObArray& recipes, int recipe, int variant);
// Both outputs start at 0; FALSE for a negative index and one past the last variant (the
// recipe output is then the recipe count).
BOOL FindRecipeVariant(const CObArray& recipes, int index, int& recipe, int& variant);
// The variant at a running index; null where FindRecipeVariant finds none.
COneSecGr* GetRecipeVariantAt(const CObArray& recipes, int index);

// Deep copies for the list dialogs, which edit a copy that replaces the list only after OK:
// every entry cloned (a recipe with its variants), the copy's array growing in steps of 100.
// `to` must be empty; FALSE (and `to` empty again) when memory runs out.
BOOL CopyProjectList(const CObArray& from, CObArray& to);
BOOL CopyRecipeList(const CObArray& from, CObArray& to);

// While it lives, recipes read in the layout of versions 232 to 303 append their project
// entries to this list (owned by its holder). Scopes nest; the innermost one receives.
class CRecipeProjectListScope
{
public:
    explicit CRecipeProjectListScope(CObArray& projects);
    ~CRecipeProjectListScope();
    CRecipeProjectListScope(const CRecipeProjectListScope&) = delete;
    CRecipeProjectListScope& operator=(const CRecipeProjectListScope&) = delete;

    static CObArray* Current();

private:
    CObArray* m_previous;
};
