// The recipe catalogue's load at start. The file is read into lists of its own, which replace
// the catalogue's only when the whole file has been read: a damaged file leaves nothing half
// loaded.
#include "korvo/app/RecipeCatalogue.h"

#include "korvo/util/FileVersions.h"
#include "korvo/util/MirrorFile.h"
#include "korvo/util/MyDocException.h"
#include "korvo/util/ProgramLog.h"
#include "korvo/util/StoredObjects.h"

#include "platform/base/Archive.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"

#include <cstdio>
#include <cstring>

namespace
{
// "KVR", three version digits and the terminating zero, which is written to the file too.
constexpr int kHeaderSize = 7;
// From this version on the project list comes first.
constexpr int kProjectListVersion = 304;
// Files older than this keep the project file in the recipe's only variant.
constexpr int kProjectEntriesVersion = 232;

void Log(const CString& text)
{
    // Without a program log the text is dropped.
    if (CLogErrorArray* log = GetProgramLog())
        log->AddError(text);
}

// A list of records that the reader owns until it hands them over.
struct OwnedRecords
{
    CObArray array;
    // Frees what a failed load had read so far. After the hand-over the array is empty.
    ~OwnedRecords() { DeleteOwnedRecords(array); }
};

// The number of characters of UTF-8 text, and the byte length without its last n characters.
int CharacterCount(const CString& text)
{
    int count = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: "aé" has three bytes
    // and two characters.
    for (const char c : text.View())
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Steps back over whole characters, so a cut never splits one. For "aéb" and n = 2 it passes b,
// then both bytes of é, and returns 1. A text shorter than n gives 0.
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
    // One recipe with several variants is enough to give up the conversion for all. Every variant
    // then loses its file, no project is added and the user is told.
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
        // Each recipe gets a project of its name, in recipe order, even when it has no variant to
        // take a file from. The array owns it from the Add on.
        auto* project = new COneProject(recipe->m_strName, "");
        projects.Add(project);
        if (recipe->GetVariantCount() == 0)
            continue;
        // A reference, so the variant itself is changed. The project must take the old name before
        // it is overwritten.
        CString& file = recipe->GetVariant(0)->m_strFile;
        if (CharacterCount(file) > 3)
        {
            project->m_strText = file;
            // The last three characters are replaced: "line1.abc" goes to the project, and the
            // variant keeps "line1.KDF". Names of three characters or fewer are emptied, and the
            // project's text stays empty.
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

// Returns TRUE only when the whole file was read. On any failure the catalogue ends empty with no
// recipe chosen.
BOOL CRecipeCatalogue::LoadReceiptFile(const char* programFolder)
{
    m_strFolder = programFolder ? programFolder : "";
    // -1 means that there is no unreadable file to keep. A failed read sets the version instead,
    // and the next save then moves the file aside.
    m_unreadableVersion = -1;
    const CString path = JoinPath(m_strFolder, kFileName);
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
        // Must be worked out here, because the indices and lists it looks at are reset further
        // down.
        const bool recipeInUse = m_projectIndex >= 0 || m_variantIndex >= 0 || m_recipes.GetSize() > 0;
        if (!missing || (recipeInUse && !m_missingFileLogged))
            Log(openError.GetErrorText());
        if (missing && recipeInUse)
            m_missingFileLogged = true;
    }
    else
    {
        int version = 0;
        try
        {
            char header[kHeaderSize] = {};
            const UINT got = file.Read(header, kHeaderSize);
            if (got < 3 || std::memcmp(header, "KVR", 3) != 0)
            {
                // A file without the mark has no header. It is read from its first byte as version
                // 0.
                file.SeekToBegin();
            }
            else
            {
                version = ParseFileVersionDigits(header + 3);
                // Digits that give 50 count as version 100. Only a file without a header keeps 0,
                // below every marked one.
                version = version < 100 ? 100 : version > 999 ? 999 : version;
                if (version > kFileVersion)
                    throw CMyDocException(CMyDocException::newerVersion, path);
            }
            // Both scopes last until the end of the try block, so they cover the reading of both
            // lists.
            CProjectFileVersionScope versionScope(version);
            CRecipeProjectListScope projectScope(projects.array);
            CArchive ar(&file, CArchive::load);
            ar.m_strFileName = path;
            if (version >= kProjectListVersion)
                LoadOwnedArray(ar, projects.array, RUNTIME_CLASS(COneProject));
            LoadOwnedArray(ar, recipes.array, RUNTIME_CLASS(COneMainGr));
            ar.Close();
            file.Close();
            // Also taken for version 0. An exception in here still counts as a failed read, since
            // read is set last.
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
        if (!read)
            m_unreadableVersion = version;
    }

    // The old lists go whether or not the read succeeded, and only now, after the last step that
    // can fail on the file.
    DeleteLists();
    NoteRecipeChange();
    if (!read)
    {
        // The lists are empty now, so an old index would point at nothing.
        m_projectIndex = -1;
        m_variantIndex = -1;
        return FALSE;
    }
    m_projects.Append(projects.array);
    // The pointers belong to the catalogue now. Left in the local list, they would be deleted on
    // return.
    projects.array.RemoveAll();
    m_recipes.Append(recipes.array);
    recipes.array.RemoveAll();
    return TRUE;
}

// logFirst decides whether the log entry is made before the message is shown or after it. With no
// message callback set, the text is only logged.
void CRecipeCatalogue::ShowAndLog(const CString& text, bool logFirst) const
{
    if (logFirst)
        Log(text);
    if (m_showMessage)
        m_showMessage(text);
    if (!logFirst)
        Log(text);
}

// Keeps a file that could not be read from being overwritten by the next save. FALSE makes the
// save stop before it opens anything.
BOOL CRecipeCatalogue::MoveUnreadableFile(const CString& path)
{
    CFileStatus status;
    if (!CFile::GetStatus(path, status))
    {
        // Gone meanwhile: nothing left to keep.
        m_unreadableVersion = -1;
        return TRUE;
    }
    CString backup;
    // For version 310 the names end in ".310.bak", then ".310.1.bak" up to ".310.99.bak". The
    // first one not in use is taken, so no earlier backup is replaced.
    for (int n = 0; n < 100; ++n)
    {
        CString candidate;
        if (n == 0)
            candidate.Format("%s.%d.bak", path.GetString(), m_unreadableVersion);
        else
            candidate.Format("%s.%d.%d.bak", path.GetString(), m_unreadableVersion, n);
        if (!CFile::GetStatus(candidate, status))
        {
            backup = candidate;
            break;
        }
    }
    try
    {
        // With all hundred names in use, an exception raised here takes the same way out as a
        // failed rename.
        if (backup.IsEmpty())
            AfxThrowFileException(CFileException::accessDenied, -1, path);
        CFile::Rename(path, backup);
    }
    catch (const CException& e)
    {
        ShowAndLog(e.GetErrorText(), false);
        return FALSE;
    }
    CString line;
    // Without the string resource, a plain line with both names is logged instead.
    if (line.LoadString(kReceiptKeptId))
    {
        CString text;
        text.Format(line.GetString(), backup.GetString());
        Log(text);
    }
    else
    {
        Log(path + " -> " + backup);
    }
    // Otherwise the next save would move away the good file that is about to be written.
    m_unreadableVersion = -1;
    return TRUE;
}

BOOL CRecipeCatalogue::SaveReceiptFile()
{
    const CString path = JoinPath(m_strFolder, kFileName);
    // Version 0, a file without a header, counts as unreadable too, hence the comparison with 0
    // and not with 1.
    if (m_unreadableVersion >= 0 && !MoveUnreadableFile(path))
        return FALSE;
    CMyMirrorFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error))
    {
        ShowAndLog(error.GetErrorText(), true);
        return FALSE;
    }
    try
    {
        char header[kHeaderSize] = {};
        // The buffer holds exactly six characters and the zero, so the version may not exceed
        // three digits.
        std::snprintf(header, sizeof header, "KVR%03d", kFileVersion);
        file.Write(header, kHeaderSize);
        CArchive ar(&file, CArchive::store);
        ar.m_strFileName = path;
        // The load reads the projects before the recipes, so the order here must stay the same.
        ar.WriteObject(&m_projects);
        ar.WriteObject(&m_recipes);
        // The archive writes out its buffer on closing and so must be closed before the file.
        ar.Close();
        file.Close();
    }
    catch (const CUserException&)
    {
        // This path neither shows nor logs anything; other exceptions are shown and then logged
        // below.
        file.Abort();
        return FALSE;
    }
    catch (const CException& e)
    {
        file.Abort();
        ShowAndLog(e.GetErrorText(), false);
        return FALSE;
    }
    return TRUE;
}

int CRecipeCatalogue::GetVariantIndex(int recipe, int variant) const
{
    return GetRecipeVariantIndex(m_recipes, recipe, variant);
}

BOOL CRecipeCatalogue::FindVariant(int index, int& recipe, int& variant) const
{
    return FindRecipeVariant(m_recipes, index, recipe, variant);
}

CString CRecipeCatalogue::GetRecipeName(int recipe) const
{
    // An index out of range gives an empty name, so callers may pass -1 for no recipe.
    const COneMainGr* entry = recipe >= 0 && recipe < GetRecipeCount() ? GetRecipe(recipe) : nullptr;
    return entry ? entry->m_strName : CString();
}

CString CRecipeCatalogue::GetVariantName(int index) const
{
    const COneSecGr* entry = GetRecipeVariantAt(m_recipes, index);
    return entry ? entry->m_strName : CString();
}

void CRecipeCatalogue::SetVariantIndex(int index)
{
    // Anything outside 0 to 32767 becomes -1. A plain cast would turn 40000 into -25536. The
    // number of variants is not checked here.
    m_variantIndex = static_cast<SHORT>(index >= 0 && index <= 0x7FFF ? index : -1);
    NoteRecipeChange();
}
