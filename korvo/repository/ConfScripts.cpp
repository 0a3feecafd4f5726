// Script modules in the project database: their names as objects of kind 'M', their text as
// stored data, and the recycle bin of modules.
#include "korvo/repository/ConfDatabase.h"

#include "korvo/model/ConfMathObject.h"
#include "korvo/repository/detail/ConfStep.h"

#include <memory>

namespace
{
bool IsRow(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

ConfArgument Num(long long value)
{
    return ConfArgument::Of(value);
}

// The bytes are the text alone, without a terminating zero; an empty text gives an empty vector,
// which SaveData still receives.
std::vector<unsigned char> TextBytes(const CString& text)
{
    const char* begin = text.GetString();
    return std::vector<unsigned char>(begin, begin + text.GetLength());
}
} // namespace

// Renames the module in place or creates it, then stores its text under the resulting identifier.
// The object keeps that identifier even if storing the text fails, so a repeated save goes to the
// same row.
BOOL CConfDatabase::SaveMath(CConfMathObject& script)
{
    ConfStep step(*this);
    if (!step.Alloc("SaveMath - Alloc1"))
        return FALSE;
    const ConfArgument name = ConfArgument::OfText(script.m_strName.GetString());
    // The lookup writes straight into the module, so an identifier found by name turns this save
    // into an update. If it is still 0, the module is created below.
    if (!createProject && !script.m_nId &&
        !FindIdByName("SELECT id_math FROM MATH WHERE id_project=? AND math_name=?",
                      {Num(writeProjectId), name}, "SaveMath - Exec2", script.m_nId))
        return FALSE;
    bool update = !createProject && script.m_nId;
    if (update)
    {
        if (!step.Execute("UPDATE MATH SET math_name=? WHERE id_project=? AND id_math=?",
                          {name, Num(writeProjectId), Num(script.m_nId)}, "SaveMath - Exec1"))
            return FALSE;
        // No changed row means the identifier is not in this project, for example a module brought
        // from another one; it is then created through New_Object.
        update = step.ChangedRows() != 0;
    }
    if (update)
    {
        if (!KeepInWorkingVersion(script.m_nId, "SaveMath - Exec1"))
            return FALSE;
    }
    else
    {
        // -1 leaves the numbering to the database. With keepIds the module's own number is used,
        // and nextObjectId advances only for a module that has none.
        long long id = -1;
        if (keepIds)
            id = script.m_nId ? script.m_nId : nextObjectId++;
        if (!CallRoutine("New_Object", {Num(writeProjectId), name, ConfArgument::OfText("M"), Num(id)},
                         "SaveMath - Exec1") ||
            !step.Execute("SELECT id_math FROM MATH WHERE id_project=? AND math_name=?",
                          {Num(writeProjectId), name}, "SaveMath - Exec2"))
            return FALSE;
        long long value = 0;
        // The limit is that of a DWORD, wider than the one for screens, because m_nId is unsigned.
        // Zero is refused since it stands for a module not yet stored.
        if (!IsRow(step.Fetch()) || !step.Whole(1, 1, 0xFFFFFFFFLL, value, "SaveMath - Exec2"))
            return Log("SaveMath - Exec2", "the script " + script.m_strName + " was not stored");
        script.m_nId = static_cast<DWORD>(value);
    }
    return SaveData('M', script.m_nId, TextBytes(script.m_strText));
}

// Saves the registry's modules in the map's own order, then the recycle bin. The order carries no
// meaning, as each module is stored under its own name and identifier.
BOOL CConfDatabase::SaveMaths(CMapStringToOb& scripts, CObArray& deletedScripts)
{
    if (!EnsureConnected())
        return FALSE;
    POSITION pos = scripts.GetStartPosition();
    // GetNextAssoc moves the position on and sets it to null after the last entry, which ends the
    // loop. Objects of other classes in the map are passed over.
    while (pos)
    {
        CString key;
        CObject* object = nullptr;
        scripts.GetNextAssoc(pos, key, object);
        if (auto* script = dynamic_cast<CConfMathObject*>(object); script && !SaveMath(*script))
            return FALSE;
    }
    // The bin is matched by identifiers the modules already have, so it is skipped for a new
    // project that gets fresh ones from the database.
    if (createProject && !keepIds)
        return TRUE;
    ConfStep step(*this);
    if (!step.Alloc("SaveAshObject - Alloc4"))
        return FALSE;
    for (INT_PTR i = 0; i < deletedScripts.GetSize(); ++i)
    {
        auto* script = dynamic_cast<CConfMathObject*>(deletedScripts[i]);
        if (!script || !script->m_nId)
            continue;
        if (!step.Execute("UPDATE OBJECT_VERSION SET object_delete='Y'              WHERE id_project=? AND "
                          "id_version=0 AND id_object=?",
                          {Num(writeProjectId), Num(script->m_nId)}, "SaveAshObject - Exec4"))
            return FALSE;
        // A module loaded without its data has an empty text that is not its real one. Saving it
        // would record that empty text as the module's contents, so such a module gets just the
        // delete mark.
        if (!script->IsDataMissing() && !SaveData('M', script->m_nId, TextBytes(script->m_strText)))
            return FALSE;
    }
    return TRUE;
}

// Fills the vector in two passes: names and identifiers from one query, then the text of each
// module. The vector owns the modules, so a failure in either pass frees them with it.
BOOL CConfDatabase::LoadMathList(bool deleted, std::vector<std::unique_ptr<CConfMathObject>>& scripts)
{
    ConfStep step(*this);
    const char* label = deleted ? "LoadAshObject - Exec1" : "LoadMaths- Exec1";
    if (!step.Alloc(deleted ? "LoadAshObject - Alloc1" : "LoadMaths - Alloc1") ||
        !step.Execute(
            deleted ? "SELECT M.math_name,M.id_math FROM MATH M,OBJECT_VERSION O   WHERE M.id_project=? AND "
                      "O.id_project=? AND O.id_version=? AND M.id_math=O.id_object AND object_delete='Y' "
                      "ORDER BY M.id_math"
                    : "SELECT M.math_name,M.id_math FROM MATH M,OBJECT_VERSION O   WHERE M.id_project=? AND "
                      "O.id_project=? AND O.id_version=? AND M.id_math=O.id_object AND object_delete='N' "
                      "ORDER BY M.id_math",
            {Num(projectId), Num(projectId), Num(versionId)}, label))
        return FALSE;
    SQLRETURN rc;
    while (IsRow(rc = step.Fetch()))
    {
        auto script = std::make_unique<CConfMathObject>();
        long long id = 0;
        if (!step.Text(1, script->m_strName) || !step.Whole(2, 1, 0xFFFFFFFFLL, id, label))
            return FALSE;
        script->m_nId = static_cast<DWORD>(id);
        scripts.push_back(std::move(script));
    }
    if (!CheckResult(rc, step.Handle(), deleted ? "LoadAshObject - Exec1" : "LoadMaths- Fetch1"))
        return FALSE;
    for (auto& script : scripts)
    {
        std::vector<unsigned char> data;
        BOOL missing = FALSE;
        if (!LoadData('M', script->m_nId, deleted ? TRUE : FALSE, data, &missing))
            return FALSE;
        // The text is built through a C string and so ends at the first zero byte: the bytes a, b,
        // 0, c load as "ab".
        script->m_strText = CString(std::string(data.begin(), data.end()).c_str());
        // Remembered on the module because SaveMaths later decides by it whether the text of a
        // deleted module may be written.
        script->SetDataMissing(missing);
    }
    return TRUE;
}

// Both lists are read completely before either container is touched, so a failed load leaves the
// caller's modules as they were.
BOOL CConfDatabase::LoadMaths(CMapStringToOb& scripts, CObArray& deletedScripts)
{
    if (!EnsureConnected())
        return FALSE;
    std::vector<std::unique_ptr<CConfMathObject>> present, deleted;
    if (!LoadMathList(false, present) || !LoadMathList(true, deleted))
        return FALSE;
    for (auto& script : present)
    {
        // The registry owns its modules by name; a name read twice replaces nothing.
        CObject* existing = nullptr;
        // A module skipped here is still owned by the local list and is freed when the function
        // returns.
        if (scripts.Lookup(script->m_strName, existing))
            continue;
        // The name is copied before the call because the order in which arguments are evaluated is
        // not fixed: release could run first and leave nothing to read the name from.
        const CString name = script->m_strName;
        scripts.SetAt(name, script.release());
    }
    // Deleted modules go into an array and not a map, so several of one name can stand side by
    // side.
    for (auto& script : deleted)
        deletedScripts.Add(script.release());
    return TRUE;
}
