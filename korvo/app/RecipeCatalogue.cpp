// The recipe catalogue's load at start. The file is read into lists of its own, which replace
// the catalogue's only when the whole file has been read: a damaged file leaves nothing half
// loaded.
#include "korvo/app/RecipeCatalogue.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/MyDocException.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <cstring>

namespace
{
constexpr int kHeaderSize = 7;
// From this version on the project list comes first.
constexpr int kProjectListVersion = 304;
// Files older than this keep the project file in the recipe's only variant.
constexpr int kProjectEntriesVersion = 232;

void Log(const CString& text)
{
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

// A list of records that the reader owns until it hands them over.
struct OwnedRecords
{
    CObArray array;
    ~OwnedRecords() { DeleteOwnedRecords(array); }
};

// The number of characters of UTF-8 text, and the byte length without its last n characters.
int CharacterCount(const CString& text)
{
    int count = 0;
    for (const char c : text.View())
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

int LengthWithoutLast(const CString& text, int n)
{
    int end = text.GetLength();
    while (n > 0 && end > 0)
    {
        --end;
        if ((static_cast<unsigned char>(text.View()[end]) & 0xC0) != 0x80)
            --n;
    }
    return end;
}

// Files older than 232 kept one variant per recipe, whose file was the project file.
void ConvertOldRecipes(CObArray& projects, CObArray& recipes, const CRecipeCatalogue& catalogue)
{
    bool severalVariants = false;
    for (int i = 0; i < recipes.GetSize(); ++i)
        severalVariants |= static_cast<COneMainGr*>(recipes.GetAt(i))->GetVariantCount() > 1;
    if (severalVariants)
    {
        for (int i = 0; i < recipes.GetSize(); ++i)
        {
            const auto* recipe = static_cast<COneMainGr*>(recipes.GetAt(i));
            for (int v = 0; v < recipe->GetVariantCount(); ++v)
                recipe->GetVariant(v)->m_strFile.Empty();
        }
        if (catalogue.m_showMessage)
        {
            CString text;
            text.LoadString(CRecipeCatalogue::kRecipesNotConvertedId);
            catalogue.m_showMessage(text);
        }
        return;
    }
    for (int i = 0; i < recipes.GetSize(); ++i)
    {
        const auto* recipe = static_cast<COneMainGr*>(recipes.GetAt(i));
        auto* project = new COneProject(recipe->m_strName, "");
        projects.Add(project);
        if (recipe->GetVariantCount() == 0)
            continue;
        CString& file = recipe->GetVariant(0)->m_strFile;
        if (CharacterCount(file) > 3)
        {
            project->m_strText = file;
            file = file.Left(LengthWithoutLast(file, 3)) + "KDF";
        }
        else
        {
            file.Empty();
        }
    }
}
} // namespace

CRecipeCatalogue::~CRecipeCatalogue()
{
    DeleteLists();
}

void CRecipeCatalogue::DeleteLists()
{
    DeleteOwnedRecords(m_projects);
    DeleteOwnedRecords(m_recipes);
}

BOOL CRecipeCatalogue::LoadReceiptFile(const char* programFolder)
{
    const CString path = JoinPath(CString(programFolder ? programFolder : ""), kFileName);
    OwnedRecords projects;
    OwnedRecords recipes;
    bool read = false;
    CFile file;
    CFileException openError;
    if (!file.Open(path, CFile::modeRead | CFile::shareExclusive, &openError))
    {
        // No file is how an installation without recipes looks: said only where a recipe was
        // in use, and once, not at every load.
        const bool missing = openError.m_cause == CFileException::fileNotFound;
        const bool recipeInUse = m_projectIndex >= 0 || m_variantIndex >= 0 || m_recipes.GetSize() > 0;
        if (!missing || (recipeInUse && !m_missingFileLogged))
            Log(openError.GetErrorText());
        if (missing && recipeInUse)
            m_missingFileLogged = true;
    }
    else
    {
        try
        {
            char header[kHeaderSize] = {};
            const UINT got = file.Read(header, kHeaderSize);
            int version = 0;
            if (got < 3 || std::memcmp(header, "KVR", 3) != 0)
            {
                file.SeekToBegin();
            }
            else
            {
                version = ParseFileVersionDigits(header + 3);
                version = version < 100 ? 100 : version > 999 ? 999 : version;
                if (version > kFileVersion)
                    throw CMyDocException(CMyDocException::newerVersion, path);
            }
            CProjectFileVersionScope versionScope(version);
            CRecipeProjectListScope projectScope(projects.array);
            CArchive ar(&file, CArchive::load);
            ar.m_strFileName = path;
            if (version >= kProjectListVersion)
                LoadOwnedArray(ar, projects.array, RUNTIME_CLASS(COneProject));
            LoadOwnedArray(ar, recipes.array, RUNTIME_CLASS(COneMainGr));
            ar.Close();
            file.Close();
            if (version < kProjectEntriesVersion)
                ConvertOldRecipes(projects.array, recipes.array, *this);
            read = true;
        }
        catch (const CUserException&)
        {
            // Already reported to the user.
        }
        catch (const CException& e)
        {
            Log(e.GetErrorText());
        }
    }

    DeleteLists();
    NoteRecipeChange();
    if (!read)
    {
        m_projectIndex = -1;
        m_variantIndex = -1;
        return FALSE;
    }
    m_projects.Append(projects.array);
    projects.array.RemoveAll();
    m_recipes.Append(recipes.array);
    recipes.array.RemoveAll();
    return TRUE;
}

int CRecipeCatalogue::GetVariantIndex(int recipe, int variant) const
{
    if (recipe == -1 || variant == -1 || recipe < 0 || recipe >= GetRecipeCount())
        return -1;
    int index = 0;
    for (int i = 0; i < recipe; ++i)
        index += GetRecipe(i)->GetVariantCount();
    return index + variant;
}

BOOL CRecipeCatalogue::FindVariant(int index, int& recipe, int& variant) const
{
    recipe = 0;
    variant = 0;
    if (index < 0)
        return FALSE;
    int remaining = index;
    for (int i = 0; i < GetRecipeCount(); ++i)
    {
        const COneMainGr* entry = GetRecipe(i);
        const int count = entry ? entry->GetVariantCount() : 0;
        if (remaining < count)
        {
            recipe = i;
            variant = remaining;
            return TRUE;
        }
        remaining -= count;
    }
    recipe = GetRecipeCount();
    return FALSE;
}

CString CRecipeCatalogue::GetRecipeName(int recipe) const
{
    const COneMainGr* entry = recipe >= 0 && recipe < GetRecipeCount() ? GetRecipe(recipe) : nullptr;
    return entry ? entry->m_strName : CString();
}

CString CRecipeCatalogue::GetVariantName(int index) const
{
    int recipe = 0;
    int variant = 0;
    if (!FindVariant(index, recipe, variant))
        return CString();
    const COneSecGr* entry = GetRecipe(recipe)->GetVariant(variant);
    return entry ? entry->m_strName : CString();
}

void CRecipeCatalogue::SetVariantIndex(int index)
{
    m_variantIndex = static_cast<SHORT>(index >= 0 && index <= 0x7FFF ? index : -1);
    NoteRecipeChange();
}
