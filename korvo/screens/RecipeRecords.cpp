// Recipe catalogue records and their stored forms. Loading checks what it reads: texts must be
// UTF-8, the variant array must be a new object array of variants; on an exception the record
// being read still owns exactly what it read whole, and its destructor frees it.
#include "korvo/screens/RecipeRecords.h"

#include "korvo/screens/OnePage.h"
#include "korvo/util/FileVersions.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"

#include <memory>
#include <new>

// Loads, stores and deep-copies the catalogue records, and converts between a running variant
// number and a recipe with its variant. Arrays hold plain pointers, so whoever owns one must
// delete the elements before dropping them. While recipes load, g_projectScope names the list that
// receives project entries, so a scope object has to be alive before the load starts.
IMPLEMENT_SERIAL_EXPLICIT(COneProject, CObject, 0)
IMPLEMENT_SERIAL_EXPLICIT(COneSecGr, CObject, 0)
IMPLEMENT_SERIAL_EXPLICIT(COneMainGr, CObject, 0)

namespace
{
// Versions whose recipes carry the path of their project file.
constexpr int kFirstRecipeProjectVersion = 232;
constexpr int kLastRecipeProjectVersion = 303;

// Borrowed from the innermost living scope; null when there is none.
CObArray* g_projectScope = nullptr;

// Writing and reading must keep the same order. Each text is checked before the next one is read.
void SerializeTwoTexts(CArchive& ar, CString& first, CString& second)
{
    if (ar.IsStoring())
    {
        ar << first << second;
        return;
    }
    ar >> first;
    RequireStoredText(ar, first);
    ar >> second;
    RequireStoredText(ar, second);
}
} // namespace

COneProject::COneProject()
{
    SetPageNumberCounter(0);
}

COneProject::COneProject(const char* name, const char* text) : m_strName(name), m_strText(text)
{
    SetPageNumberCounter(0);
}

void COneProject::Serialize(CArchive& ar)
{
    SerializeTwoTexts(ar, m_strName, m_strText);
}

COneProject* COneProject::Clone() const
{
    return new COneProject(m_strName, m_strText);
}

void COneSecGr::Serialize(CArchive& ar)
{
    SerializeTwoTexts(ar, m_strName, m_strFile);
}

COneMainGr::COneMainGr() : m_pVariants(new CObArray) {}

COneMainGr::~COneMainGr()
{
    // Variants go first, because deleting the array frees only its pointers.
    DeleteVariants();
    delete m_pVariants;
}

void COneMainGr::DeleteVariants()
{
    DeleteOwnedRecords(*m_pVariants);
}

void COneMainGr::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strName;
        ar.WriteObject(m_pVariants);
        return;
    }

    const int version = GetProjectFileVersion();
    // Both ends belong to the range: 232 and 303 carry the path, 231 and 304 do not.
    const bool withProject = version >= kFirstRecipeProjectVersion && version <= kLastRecipeProjectVersion;
    // A record that is loaded again must not keep its old variants. The array object itself stays
    // and is refilled below.
    DeleteVariants();
    ar >> m_strName;
    RequireStoredText(ar, m_strName);
    CString projectFile;
    if (withProject)
    {
        // The path is read even when no list is waiting for it; otherwise the array after it would
        // be read from the wrong position.
        ar >> projectFile;
        RequireStoredText(ar, projectFile);
    }
    LoadOwnedArray(ar, *m_pVariants, RUNTIME_CLASS(COneSecGr));
    // Added only after the variants have loaded, so a recipe that fails to load leaves no project
    // entry behind.
    if (withProject && g_projectScope)
        g_projectScope->Add(new COneProject(m_strName, projectFile));
}

COneMainGr* COneMainGr::Clone() const
{
    try
    {
        auto copy = std::make_unique<COneMainGr>();
        copy->m_strName = m_strName;
        for (int i = 0; i < GetVariantCount(); ++i)
        {
            const COneSecGr* variant = GetVariant(i);
            // An empty slot fails the whole copy; skipping it would shift the numbers of the
            // variants after it.
            if (!variant)
                return nullptr;
            auto entry = std::make_unique<COneSecGr>(variant->m_strName, variant->m_strFile);
            // The entry is released only after the array has taken it. If adding throws, the smart
            // pointer still frees the variant.
            copy->AddVariant(entry.get());
            entry.release();
        }
        return copy.release();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void DeleteOwnedRecords(CObArray& array)
{
    for (int i = 0; i < array.GetSize(); ++i)
        delete array.GetAt(i);
    array.RemoveAll();
}

int GetRecipeVariantIndex(const CObArray& recipes, int recipe, int variant)
{
    if (recipe < 0 || variant == -1 || recipe >= recipes.GetSize())
        return -1;
    // Null entries count as having no variants. With recipes of 3, 2 and 4 variants, recipe 2 and
    // variant 1 give 3 + 2 + 1 = 6.
    int index = 0;
    for (int i = 0; i < recipe; ++i)
        if (const auto* entry = static_cast<const COneMainGr*>(recipes.GetAt(i)))
            index += entry->GetVariantCount();
    return index + variant;
}

BOOL FindRecipeVariant(const CObArray& recipes, int index, int& recipe, int& variant)
{
    recipe = 0;
    variant = 0;
    if (index < 0)
        return FALSE;
    int remaining = index;
    for (int i = 0; i < recipes.GetSize(); ++i)
    {
        const auto* entry = static_cast<const COneMainGr*>(recipes.GetAt(i));
        const int count = entry ? entry->GetVariantCount() : 0;
        // The reverse walk for index 6 over counts 3, 2 and 4: 6 leaves 3, 3 leaves 1, and 1 is
        // below 4, giving recipe 2, variant 1. An entry with count 0 cannot match, since the
        // remainder is never negative.
        if (remaining < count)
        {
            recipe = i;
            variant = remaining;
            return TRUE;
        }
        remaining -= count;
    }
    recipe = recipes.GetSize();
    return FALSE;
}

COneSecGr* GetRecipeVariantAt(const CObArray& recipes, int index)
{
    int recipe = 0;
    int variant = 0;
    if (!FindRecipeVariant(recipes, index, recipe, variant))
        return nullptr;
    // The entry is not null here, because a null one counts as empty and is never found.
    return static_cast<const COneMainGr*>(recipes.GetAt(recipe))->GetVariant(variant);
}

namespace
{
template <class Record> BOOL CopyRecords(const CObArray& from, CObArray& to)
{
    // SetSize drops pointers without deleting their objects, which is why the target has to be
    // empty on entry.
    to.SetSize(0, 100);
    try
    {
        for (int i = 0; i < from.GetSize(); ++i)
        {
            const auto* entry = static_cast<const Record*>(from.GetAt(i));
            // A null source entry is treated like a failed clone. Recipes report lack of memory by
            // returning null and projects by throwing; both ways end with the target emptied.
            std::unique_ptr<Record> copy(entry ? entry->Clone() : nullptr);
            if (!copy)
            {
                DeleteOwnedRecords(to);
                return FALSE;
            }
            to.Add(copy.get());
            copy.release();
        }
    }
    catch (const std::bad_alloc&)
    {
        DeleteOwnedRecords(to);
        return FALSE;
    }
    return TRUE;
}
} // namespace

BOOL CopyProjectList(const CObArray& from, CObArray& to)
{
    return CopyRecords<COneProject>(from, to);
}

BOOL CopyRecipeList(const CObArray& from, CObArray& to)
{
    return CopyRecords<COneMainGr>(from, to);
}

// The previous list is saved before the body replaces it, so nested scopes must end in reverse
// order of their creation.
CRecipeProjectListScope::CRecipeProjectListScope(CObArray& projects) : m_previous(g_projectScope)
{
    g_projectScope = &projects;
}

CRecipeProjectListScope::~CRecipeProjectListScope()
{
    g_projectScope = m_previous;
}

CObArray* CRecipeProjectListScope::Current()
{
    return g_projectScope;
}
