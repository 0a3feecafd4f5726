// Screens in the project database: their names as objects of kind 'S' and each page as the
// object archive writes it, kept as stored data, with the recycle bin of screens. Reading a
// page back uses the project file version the caller has set for the version being read.
#include "korvo/repository/ConfDatabase.h"

#include "korvo/repository/detail/ConfStep.h"
#include "korvo/screens/OnePage.h"

#include "platform/base/Archive.h"
#include "platform/base/Exception.h"
#include "platform/base/MemFile.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace
{
// A fetch that succeeds with a warning still delivers its row. No data and an error both end a
// reading loop, so the loops keep the last code and hand it to CheckResult afterwards to tell the
// two apart.
bool IsRow(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

ConfArgument Num(long long value)
{
    return ConfArgument::Of(value);
}

std::vector<unsigned char> PageBytes(COnePage& page)
{
    CMemFile file(1024);
    {
        // The archive buffers up to 4096 bytes, so it is closed inside its own scope before the
        // file is measured; a length taken earlier would miss the unflushed end of the page.
        CArchive archive(&file, CArchive::store, 4096);
        page.Serialize(archive);
        archive.Close();
    }
    const auto length = static_cast<std::size_t>(file.GetLength());
    // Detach hands the buffer over to this function, which copies it and frees it. The length is
    // read first, while the file still has its contents.
    BYTE* bytes = file.Detach();
    std::vector<unsigned char> data(bytes, bytes + length);
    std::free(bytes);
    return data;
}
} // namespace

// Settles the identifier first, then stores the page under it. The identifier is the page's own,
// one found by name, or one New_Object creates, and it is written back to the page so that the
// next save updates the same screen.
BOOL CConfDatabase::SaveScreen(COnePage& page)
{
    ConfStep step(*this);
    if (!step.Alloc("SaveScreen- Alloc1"))
        return FALSE;
    const ConfArgument name = ConfArgument::OfText(page.m_strName.GetString());
    DWORD id = static_cast<DWORD>(page.m_nDbId);
    // A page without an identifier takes over the screen of the same name if the project has one.
    // If the identifier is still 0 afterwards, the branch that creates the object runs. A project
    // being created is not searched.
    if (!createProject && !id &&
        !FindIdByName("SELECT id_screen FROM SCREEN WHERE id_project=? AND screen_name=?",
                      {Num(writeProjectId), name}, "SaveScreen - Exec2", id))
        return FALSE;
    bool update = !createProject && id;
    if (update)
    {
        if (!step.Execute("UPDATE SCREEN SET screen_name=? WHERE id_project=? AND id_screen=?",
                          {name, Num(writeProjectId), Num(id)}, "SaveScreen - Exec1"))
            return FALSE;
        // An identifier this project does not hold changes 0 rows, and the screen is then created
        // as new. A count of -1, meaning the driver gave none, still counts as an update.
        update = step.ChangedRows() != 0;
    }
    if (update)
    {
        if (!KeepInWorkingVersion(id, "SaveScreen - Exec1"))
            return FALSE;
    }
    else
    {
        // With keepIds the caller's numbering wins: if nextObjectId is 40, a page with identifier
        // 12 keeps 12, while a page with 0 gets 40 and the counter moves to 41.
        long long newId = -1;
        if (keepIds)
            newId = id ? id : nextObjectId++;
        // The call itself returns no identifier, so it is read back by name. This relies on a
        // screen name being unique within the project.
        if (!CallRoutine("New_Object", {Num(writeProjectId), name, ConfArgument::OfText("S"), Num(newId)},
                         "SaveScreen - Exec1") ||
            !step.Execute("SELECT id_screen FROM SCREEN WHERE id_project=? AND screen_name=?",
                          {Num(writeProjectId), name}, "SaveScreen - Exec2"))
            return FALSE;
        long long value = 0;
        // The upper limit is the largest LONG, because m_nDbId is one. A missing row, a NULL or a
        // 0 means the screen was not created.
        if (!IsRow(step.Fetch()) || !step.Whole(1, 1, 0x7FFFFFFF, value, "SaveScreen - Exec2"))
            return Log("SaveScreen - Exec2", "the screen " + page.m_strName + " was not stored");
        id = static_cast<DWORD>(value);
    }
    page.m_nDbId = static_cast<LONG>(id);
    return SaveData('S', id, PageBytes(page));
}

// Saves the present screens first, then marks the deleted ones and stores their pages. Stops at
// the first failure, leaving what was already written to the caller's transaction handling.
BOOL CConfDatabase::SaveScreens(CObArray& pages, CObArray& deletedPages)
{
    if (!EnsureConnected())
        return FALSE;
    // Two pages of one name could end in the same row, the later overwriting the earlier. The
    // whole array is checked before the first write, so a refusal here has stored nothing.
    std::set<std::string> names;
    for (INT_PTR i = 0; i < pages.GetSize(); ++i)
        if (auto* page = dynamic_cast<COnePage*>(pages[i]);
            page && !names.insert(page->m_strName.Str()).second)
            return Log("SaveScreen - Exec1", "two screens are named " + page->m_strName);
    for (INT_PTR i = 0; i < pages.GetSize(); ++i)
        if (auto* page = dynamic_cast<COnePage*>(pages[i]); page && !SaveScreen(*page))
            return FALSE;
    // A new project whose identifiers the database hands out gets no recycle bin here: the loop
    // below finds its objects by the identifiers the deleted pages already carry.
    if (createProject && !keepIds)
        return TRUE;
    ConfStep step(*this);
    if (!step.Alloc("SaveAshObject - Alloc3"))
        return FALSE;
    for (INT_PTR i = 0; i < deletedPages.GetSize(); ++i)
    {
        auto* page = dynamic_cast<COnePage*>(deletedPages[i]);
        if (!page || page->m_nDbId <= 0)
            continue;
        // Only the row of version 0 is marked, so other versions keep their own flag. The page is
        // stored as well, which lets LoadScreenList bring it back with its contents.
        if (!step.Execute("UPDATE OBJECT_VERSION SET object_delete='Y'              WHERE id_project=? AND "
                          "id_version=0 AND id_object=?",
                          {Num(writeProjectId), Num(page->m_nDbId)}, "SaveAshObject - Exec3") ||
            !SaveData('S', static_cast<DWORD>(page->m_nDbId), PageBytes(*page)))
            return FALSE;
    }
    return TRUE;
}

BOOL CConfDatabase::LoadScreenList(CObArray& pages, bool deleted)
{
    ConfStep step(*this);
    const char* label = deleted ? "LoadAshObject - Exec1" : "LoadScreens - Exec1";
    if (!step.Alloc(deleted ? "LoadAshObject - Alloc1" : "LoadScreens - Alloc1") ||
        !step.Execute(
            deleted
                ? "SELECT S.screen_name,S.id_screen FROM SCREEN S,OBJECT_VERSION O   WHERE S.id_project=? "
                  "AND O.id_project=? AND O.id_version=? AND S.id_screen=O.id_object AND "
                  "object_delete='Y' ORDER BY S.id_screen"
                : "SELECT S.screen_name,S.id_screen FROM SCREEN S,OBJECT_VERSION O   WHERE S.id_project=? "
                  "AND O.id_project=? AND O.id_version=? AND S.id_screen=O.id_object AND "
                  "object_delete='N' ORDER BY S.id_screen",
            {Num(projectId), Num(projectId), Num(versionId)}, label))
        return FALSE;
    // All names are read to the end before LoadData is called, so its statements do not run while
    // this result is half read.
    std::vector<std::pair<CString, long long>> rows;
    SQLRETURN rc;
    while (IsRow(rc = step.Fetch()))
    {
        CString name;
        long long id = 0;
        if (!step.Text(1, name) || !step.Whole(2, 1, 0x7FFFFFFF, id, label))
            return FALSE;
        rows.emplace_back(name, id);
    }
    if (!CheckResult(rc, step.Handle(), deleted ? "LoadAshObject - Exec1" : "LoadScreens - Fetch1"))
        return FALSE;
    for (const auto& [name, id] : rows)
    {
        std::vector<unsigned char> data;
        BOOL missing = FALSE;
        if (!LoadData('S', static_cast<DWORD>(id), deleted ? TRUE : FALSE, data, &missing))
            return FALSE;
        auto page = std::make_unique<COnePage>();
        // A screen without stored bytes still enters the list, as a default page carrying its name
        // and identifier.
        if (!data.empty())
        {
            try
            {
                CMemFile file(data.data(), static_cast<UINT>(data.size()));
                CArchive archive(&file, CArchive::load, 4096);
                page->Serialize(archive);
                archive.Close();
            }
            catch (const CException&)
            {
                // One unreadable page fails the whole load. The page itself is freed here, while
                // those added earlier stay in the caller's array.
                return Log("LoadData - Exec1", "the stored screen " + name + " cannot be read");
            }
        }
        // The name table names the screen in every version.
        page->m_strName = name;
        page->m_nDbId = static_cast<LONG>(id);
        // The array holds plain pointers, so from here on the page belongs to whoever owns the
        // array.
        pages.Add(page.release());
    }
    return TRUE;
}

BOOL CConfDatabase::LoadScreens(CObArray& pages, CObArray& deletedPages)
{
    if (!EnsureConnected())
        return FALSE;
    return LoadScreenList(pages, false) && LoadScreenList(deletedPages, true);
}
