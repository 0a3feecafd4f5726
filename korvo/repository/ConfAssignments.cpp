// Groups, applications and the objects assigned to each computer of an application, in the
// project database. Members and assigned objects are named-object registry entries; a save
// writes each as the row of its name in the project, and one without a row fails the step.
// Reading builds the entries back into the registries the caller passes (one per kind), which
// own them; an entry already registered under its name is taken as it is.
#include "korvo/repository/ConfDatabase.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/DbsAppConfProp.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/RegistrySize.h"
#include "korvo/model/TypeObject.h"
#include "korvo/repository/detail/ConfStep.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Success with information still delivers a row. The read loops stop on anything else and pass the
// last code to CheckResult, which tells the end of the data from an error.
bool IsRow(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

ConfArgument Num(long long value)
{
    return ConfArgument::Of(value);
}

// Ties a kind's letter to the table and columns that hold its name and identifier. SQL cannot take
// table or column names as parameters, so statements are put together from these constants while
// the values are bound.
struct KindTable
{
    BYTE letter;
    const char* table;
    const char* idColumn;
    const char* nameColumn;
};
constexpr KindTable kKindTables[] = {
    {CTypeObject::kTag, "TAG", "id_tag", "tag_name"},
    {CTypeObject::kEvent, "EVENT", "id_event", "event_name"},
    {CTypeObject::kMath, "MATH", "id_math", "math_name"},
    {CTypeObject::kScreen, "SCREEN", "id_screen", "screen_name"},
    {CTypeObject::kGroup, "GROUP_DEF", "id_group", "group_name"},
};

// Gives null for a letter without a table; EntryIds and EntryOfId report that as an error,
// RegisterUnusedObjects skips the kind.
const KindTable* TableOf(BYTE letter)
{
    for (const KindTable& kind : kKindTables)
        if (kind.letter == letter)
            return &kind;
    return nullptr;
}
} // namespace

// Brings m_nId of the given entries in line with the rows of the project being written. It reads
// the names of each kind that occurs once and matches in memory, instead of one query per entry.
// Entries are shared by pointer, so the new number shows wherever the object is used. Null
// elements are skipped, and an empty list succeeds without a query.
BOOL CConfDatabase::EntryIds(const std::vector<CTypeObject*>& entries, const char* label)
{
    // The identifiers an entry carries may be from before this save (a project from files, a
    // project saved as a new one, an object made since the registry was brought in line): the
    // row of the name is the one a member or an assigned object stands for.
    std::map<BYTE, std::vector<CTypeObject*>> byKind;
    for (CTypeObject* entry : entries)
        if (entry)
            byKind[entry->m_nType].push_back(entry);
    for (auto& [letter, list] : byKind)
    {
        const KindTable* kind = TableOf(letter);
        if (!kind)
            return Log(label, "the entry " + list.front()->m_strName + " has no kind");
        const std::string sql = std::string("SELECT ") + kind->nameColumn + "," + kind->idColumn + " FROM " +
                                kind->table + " WHERE id_project=?";
        ConfStep step(*this);
        if (!step.Alloc(label) || !step.Execute(sql.c_str(), {Num(writeProjectId)}, label))
            return FALSE;
        std::unordered_map<std::string, DWORD> ids;
        SQLRETURN rc;
        while (IsRow(rc = step.Fetch()))
        {
            CString name;
            long long id = 0;
            // The two numbers are the accepted range: an identifier starts at 1 and has to fit a
            // DWORD.
            if (!step.Text(1, name) || !step.Whole(2, 1, 0xFFFFFFFFLL, id, label))
                return FALSE;
            ids.emplace(name.Str(), static_cast<DWORD>(id));
        }
        // A read broken off by an error must not pass for a complete one, or existing names would
        // look missing below.
        if (!CheckResult(rc, step.Handle(), label))
            return FALSE;
        for (CTypeObject* entry : list)
        {
            // The match is exact, including case. A name without a row ends the save, because a
            // content row cannot be written without a valid identifier.
            const auto found = ids.find(entry->m_strName.Str());
            if (found == ids.end())
                return Log(label, "no object is named " + entry->m_strName);
            entry->m_nId = found->second;
        }
    }
    return TRUE;
}

// Rewrites the group's member rows in version 0, which is the one the save statements work on. The
// group and its members must already carry the identifiers of this project, so SaveGroups runs
// EntryIds first.
BOOL CConfDatabase::SaveGroupContent(CConfGroup& group)
{
    ConfStep step(*this);
    // The old rows go first, so that members removed or moved since the last save leave nothing
    // behind.
    if (!step.Alloc("SaveGroup - Alloc1") ||
        !step.Execute("DELETE FROM GROUP_CONTENT WHERE id_project=? AND id_version=0 AND id_group=?",
                      {Num(writeProjectId), Num(group.m_nId)}, "SaveGroup - Exec1"))
        return FALSE;
    for (INT_PTR i = 0; i < group.m_members.GetSize(); ++i)
    {
        CTypeObject* member = group.m_members[i];
        if (!member)
            continue;
        // Catches the group as its own direct member before the row is written; LoadGroupContent
        // refuses the same case when reading.
        if (member == &group)
            return Log("SaveGroup - Exec1", "the group " + group.m_strName + " contains itself");
        // The loop index is stored as group_num, which the load sorts by. A skipped null leaves a
        // gap: members at 0 and 2 are stored as 0 and 2 and still load in that order.
        if (!step.Execute(
                "INSERT INTO GROUP_CONTENT(id_project,id_version,id_group,group_num,id_object,type_object)"
                "      VALUES(?,0,?,?,?,?)",
                {Num(writeProjectId), Num(group.m_nId), Num(i), Num(member->m_nId),
                 ConfArgument::OfText(std::string(1, static_cast<char>(member->m_nType)))},
                "SaveGroup - Exec1"))
            return FALSE;
    }
    return TRUE;
}

// Works in passes because groups can contain groups: first a row for each group, then the members'
// identifiers by name, then the contents, and last the groups in the bin. Writing a group's
// content in the first pass could need the identifier of a group that has no row yet.
BOOL CConfDatabase::SaveGroups(CMapStringToOb& groups, CObArray& deletedGroups)
{
    if (!EnsureConnected())
        return FALSE;
    std::vector<CConfGroup*> list;
    POSITION pos = groups.GetStartPosition();
    while (pos)
    {
        CString key;
        CObject* object = nullptr;
        groups.GetNextAssoc(pos, key, object);
        if (auto* group = dynamic_cast<CConfGroup*>(object))
            list.push_back(group);
    }
    ConfStep step(*this);
    if (!step.Alloc("SaveApplications - Alloc3"))
        return FALSE;
    // Every group has its row before any content names one.
    for (CConfGroup* group : list)
    {
        const ConfArgument name = ConfArgument::OfText(group->m_strName.GetString());
        // For a new project the number is kept or dropped as keepIds says. In an existing project
        // a group without a number may still have a row of its name, and taking that number leads
        // to an update instead of a second group.
        if (createProject)
            group->m_nId = keepIds ? group->m_nId : 0;
        else if (!group->m_nId &&
                 !FindIdByName("SELECT id_group FROM GROUP_DEF WHERE id_project=? AND group_name=?",
                               {Num(writeProjectId), name}, "SaveApplications - Exec4", group->m_nId))
            return FALSE;
        bool update = !createProject && group->m_nId;
        if (update)
        {
            if (!step.Execute("UPDATE GROUP_DEF SET group_name=? WHERE id_project=? AND id_group=?",
                              {name, Num(writeProjectId), Num(group->m_nId)}, "SaveApplications - Exec3"))
                return FALSE;
            // No changed row means that the number belongs to no group of this project, so the
            // group is created below instead.
            update = step.ChangedRows() != 0;
        }
        if (update)
        {
            if (!KeepInWorkingVersion(group->m_nId, "SaveApplications - Exec3"))
                return FALSE;
            continue;
        }
        // With keepIds the group keeps its own number or takes the next free one; otherwise -1 is
        // passed. For example, a group numbered 42 is stored as 42 with keepIds and sent as -1
        // without it.
        const long long id =
            keepIds ? static_cast<long long>(group->m_nId ? group->m_nId : nextObjectId++) : -1LL;
        if (!CallRoutine("New_Object", {Num(writeProjectId), name, ConfArgument::OfText("G"), Num(id)},
                         "SaveApplications - Exec3"))
            return FALSE;
        // The number is cleared and read back by name, so that the group ends up with the one its
        // row really has and not with an older one.
        group->m_nId = 0;
        if (!FindIdByName("SELECT id_group FROM GROUP_DEF WHERE id_project=? AND group_name=?",
                          {Num(writeProjectId), name}, "SaveApplications - Exec4", group->m_nId))
            return FALSE;
    }
    // Every member by name, once every group has its row: a member is written as the row it
    // names in this project.
    const bool deletedToo = !(createProject && !keepIds);
    std::vector<CTypeObject*> members;
    for (CConfGroup* group : list)
        for (INT_PTR i = 0; i < group->m_members.GetSize(); ++i)
            members.push_back(group->m_members[i]);
    // The conditions match those of the last loop, so the members of each bin group whose content
    // is written have had their identifiers refreshed.
    for (INT_PTR i = 0; deletedToo && i < deletedGroups.GetSize(); ++i)
        if (auto* group = dynamic_cast<CConfGroup*>(deletedGroups[i]);
            group && group->m_nId && !group->IsDataMissing())
            for (INT_PTR m = 0; m < group->m_members.GetSize(); ++m)
                members.push_back(group->m_members[m]);
    if (!EntryIds(members, "SaveApplications - Exec5"))
        return FALSE;
    for (CConfGroup* group : list)
        if (!SaveGroupContent(*group))
            return FALSE;
    if (!deletedToo)
        return TRUE;
    for (INT_PTR i = 0; i < deletedGroups.GetSize(); ++i)
    {
        auto* group = dynamic_cast<CConfGroup*>(deletedGroups[i]);
        if (!group || !group->m_nId)
            continue;
        // Deletion is a mark in the version table; the group's definition stays, and LoadGroups
        // finds it through this mark for the bin.
        if (!step.Execute("UPDATE OBJECT_VERSION SET object_delete='Y'              WHERE id_project=? AND "
                          "id_version=0 AND id_object=?",
                          {Num(writeProjectId), Num(group->m_nId)}, "SaveAshObject - Exec5"))
            return FALSE;
        // SaveGroupContent begins by deleting the stored rows. A group whose data is missing has
        // an empty list because nothing could be read, not because it was emptied, so its rows are
        // left alone.
        if (!group->IsDataMissing() && !SaveGroupContent(*group))
            return FALSE;
    }
    return TRUE;
}

BOOL CConfDatabase::SaveComputers(const CStringArray& computerNames)
{
    if (!EnsureConnected())
        return FALSE;
    // A computer without assigned objects is kept as well: the next load lists it.
    for (INT_PTR i = 0; i < computerNames.GetSize(); ++i)
    {
        DWORD id = 0;
        // Success is what counts here and the number is dropped; SaveApplications asks for it
        // again for each entry. Empty names are passed over.
        if (!computerNames[i].IsEmpty() && !GetCompId(computerNames[i], id))
            return FALSE;
    }
    return TRUE;
}

// Resolves the computers of the entries, stores the applications, then gives each entry its
// application's number by name. SaveObjectList depends on both numbers, so this has to run before
// it.
BOOL CConfDatabase::SaveApplications(CObArray& applications, CObArray& entries)
{
    if (!EnsureConnected())
        return FALSE;
    // Computers by name, then the applications, each entry taking both identifiers.
    for (INT_PTR i = 0; i < entries.GetSize(); ++i)
    {
        auto* entry = dynamic_cast<CDbsConfObject*>(entries[i]);
        DWORD id = 0;
        if (!entry || entry->m_strComputer.IsEmpty())
            continue;
        if (!GetCompId(entry->m_strComputer, id))
            return FALSE;
        // The entry keeps the number in a WORD, so a larger one is refused rather than cut: 65537
        // would otherwise turn into 1 and point to another computer.
        if (id > 0xFFFF)
            return Log("GetCompId  - Exec1", "too many computers");
        entry->m_nComputerId = static_cast<WORD>(id);
    }
    ConfStep step(*this);
    if (!step.Alloc("SaveApplications - Alloc1"))
        return FALSE;
    std::map<std::string, WORD> applicationIds;
    for (INT_PTR i = 0; i < applications.GetSize(); ++i)
    {
        auto* application = dynamic_cast<CDbsAppConfProp*>(applications[i]);
        if (!application)
            continue;
        const ConfArgument name = ConfArgument::OfText(application->m_strName.GetString());
        const ConfArgument comment = ConfArgument::OfText(application->m_strComment.GetString());
        // In a new project the number from before says nothing, so the application is looked up by
        // name from the start.
        bool update = !createProject && application->m_nId;
        if (update)
        {
            if (!step.Execute("UPDATE APPLICATION_LIST SET application_name=?,application_comment=? WHERE "
                              "id_application=? AND id_project=? AND id_version=0",
                              {name, comment, Num(application->m_nId), Num(writeProjectId)},
                              "SaveApplications - Exec1"))
                return FALSE;
            // With no row changed the stored number is stale, and the search by name takes over.
            update = step.ChangedRows() != 0;
        }
        if (!update)
        {
            DWORD id = 0;
            // An application of this name may already have a row, for instance when the number in
            // memory was stale. Inserting happens only when the search leaves the id at 0.
            if (!FindIdByName("SELECT id_application FROM APPLICATION_LIST WHERE application_name=? AND "
                              "id_project=? AND id_version=0",
                              {name, Num(writeProjectId)}, "SaveApplications - Exec2", id))
                return FALSE;
            if (!id)
            {
                // The row goes in with -1 in place of a number, and the following search by name
                // fetches the number it has been given.
                if (!step.Execute("INSERT INTO APPLICATION_LIST(id_project,id_version,id_application,"
                                  "application_name,application_comment) VALUES(?,0,-1,?,?)",
                                  {Num(writeProjectId), name, comment}, "SaveApplications - Exec1") ||
                    !FindIdByName("SELECT id_application FROM APPLICATION_LIST WHERE application_name=? AND "
                                  "id_project=? AND id_version=0",
                                  {name, Num(writeProjectId)}, "SaveApplications - Exec2", id))
                    return FALSE;
            }
            // Covers a row that cannot be found again as well as a number too large for the WORD
            // it is stored in.
            if (!id || id > 0xFFFF)
                return Log("SaveApplications - Exec2",
                           "the application " + application->m_strName + " was not stored");
            application->m_nId = static_cast<WORD>(id);
        }
        // Collected by name, because an entry refers to its application by name and holds no
        // pointer to it.
        applicationIds[application->m_strName.Str()] = application->m_nId;
    }
    for (INT_PTR i = 0; i < entries.GetSize(); ++i)
        if (auto* entry = dynamic_cast<CDbsConfObject*>(entries[i]))
        {
            // An entry whose name matches no application keeps the number it had. One for a bare
            // computer normally stays at 0, and SaveObjectList passes over it.
            const auto found = applicationIds.find(entry->m_strApplication.Str());
            if (found != applicationIds.end())
                entry->m_nApplicationId = found->second;
        }
    return TRUE;
}

// Replaces the whole assignment list of version 0. Entries lacking an application or a computer
// number are skipped, so SaveApplications has to come first.
BOOL CConfDatabase::SaveObjectList(CObArray& entries)
{
    if (!EnsureConnected())
        return FALSE;
    ConfStep step(*this);
    // Clearing the list for the whole project also removes rows of computers and applications that
    // no longer have an entry.
    if (!step.Alloc("SaveObjectList - Alloc1") ||
        !step.Execute("DELETE FROM OBJECT_LIST WHERE id_project=? AND id_version=0", {Num(writeProjectId)},
                      "SaveObjectList - Exec1"))
        return FALSE;
    // The objects of all entries are gathered so that EntryIds reads each kind's names once. The
    // condition has to stay the same as in the writing loop below, or objects would be written
    // with identifiers that were not refreshed.
    std::vector<CTypeObject*> objects;
    for (INT_PTR i = 0; i < entries.GetSize(); ++i)
        if (auto* entry = dynamic_cast<CDbsConfObject*>(entries[i]);
            entry && entry->m_nApplicationId && entry->m_nComputerId)
            for (INT_PTR n = 0; n < entry->m_objects.GetSize(); ++n)
                objects.push_back(entry->m_objects[n]);
    if (!EntryIds(objects, "SaveObjectList - Exec1"))
        return FALSE;
    for (INT_PTR i = 0; i < entries.GetSize(); ++i)
    {
        auto* entry = dynamic_cast<CDbsConfObject*>(entries[i]);
        if (!entry || !entry->m_nApplicationId || !entry->m_nComputerId)
            continue;
        for (INT_PTR n = 0; n < entry->m_objects.GetSize(); ++n)
        {
            CTypeObject* object = entry->m_objects[n];
            if (!object)
                continue;
            // The position in the entry's list becomes object_list_num, by which LoadApplications
            // restores the order. A null element leaves a gap in the numbers, which does not
            // disturb it.
            if (!step.Execute(
                    "INSERT INTO OBJECT_LIST(id_project,id_version,id_application,id_computer,        "
                    "object_list_num,id_object) VALUES(?,0,?,?,?,?)",
                    {Num(writeProjectId), Num(entry->m_nApplicationId), Num(entry->m_nComputerId), Num(n),
                     Num(object->m_nId)},
                    "SaveObjectList - Exec1"))
                return FALSE;
        }
    }
    return TRUE;
}

// ---- Loading ----

CTypeObject* CConfDatabase::RegisteredEntry(ConfRegistries& registries, BYTE kind, const CString& name,
                                            DWORD id)
{
    // A kind for which the caller passed no registry gives null, and EntryOfId and
    // RegisterUnusedObjects report that as failure or leave early.
    CMapStringToOb* registry = registries.Of(kind);
    if (!registry)
        return nullptr;
    CObject* existing = nullptr;
    // The registered object is returned unchanged, with its own number, so applications and groups
    // naming the same object share one pointer. The cast gives null if something else is
    // registered there.
    if (registry->Lookup(name, existing))
        return dynamic_cast<CTypeObject*>(existing);
    // The class has to fit the kind from the start: LoadGroups casts the entry to CConfGroup
    // later, and an entry made here as a plain object would fail that cast.
    CTypeObject* entry = kind == CTypeObject::kGroup  ? new CConfGroup
                         : kind == CTypeObject::kMath ? new CConfMathObject
                                                      : new CTypeObject;
    entry->m_strName = name;
    entry->m_nType = kind;
    entry->m_nId = id;
    // From here on the registry owns the entry; callers keep the pointer without deleting it.
    registry->SetAt(name, entry);
    return entry;
}

// Turns a stored kind and number into a shared entry by reading the name, since the registries are
// keyed by name. A kind without a table or a number without a row fails the load. A group met here
// is created without members; LoadGroups fills it when its own row comes up, so nested groups need
// no recursion.
BOOL CConfDatabase::EntryOfId(ConfRegistries& registries, BYTE kind, DWORD id, CTypeObject*& entry)
{
    entry = nullptr;
    const KindTable* table = TableOf(kind);
    if (!table)
        return Log("LoadGroup - Exec2", "an unknown kind of object");
    const std::string sql = std::string("SELECT ") + table->nameColumn + " FROM " + table->table +
                            " WHERE id_project=? AND " + table->idColumn + "=?";
    ConfStep step(*this);
    if (!step.Alloc("LoadGroup - Alloc2") ||
        !step.Execute(sql.c_str(), {Num(projectId), Num(id)}, "LoadGroup - Exec2"))
        return FALSE;
    if (!IsRow(step.Fetch()))
        return Log("LoadGroup - Exec2", "no object " + CString(std::to_string(id).c_str()));
    CString name;
    if (!step.Text(1, name))
        return FALSE;
    entry = RegisteredEntry(registries, kind, name, id);
    return entry != nullptr;
}

// Reads the members of one group in stored order. An empty result has two meanings: an ordinary
// group simply has no members, while one from the bin is marked as having lost its data.
BOOL CConfDatabase::LoadGroupContent(ConfRegistries& registries, CConfGroup& group, BOOL fromBin)
{
    ConfStep step(*this);
    if (!step.Alloc("LoadGroup - Alloc1") ||
        !step.Execute(
            "SELECT type_object,id_object FROM GROUP_CONTENT    WHERE id_project=? AND id_version=? AND "
            "id_group=? ORDER BY group_num ASC",
            {Num(projectId), Num(versionId), Num(group.m_nId)}, "LoadGroup - Exec1"))
        return FALSE;
    // The rows are collected first, because resolving each member runs queries of its own through
    // EntryOfId.
    std::vector<std::pair<BYTE, DWORD>> members;
    SQLRETURN rc;
    while (IsRow(rc = step.Fetch()))
    {
        CString kind;
        long long id = 0;
        if (!step.Text(1, kind) || !step.Whole(2, 1, 0xFFFFFFFFLL, id, "LoadGroup - Exec1"))
            return FALSE;
        // An empty kind becomes 0, for which there is no table, so EntryOfId reports it instead of
        // guessing.
        members.emplace_back(kind.IsEmpty() ? 0 : static_cast<BYTE>(kind[0]), static_cast<DWORD>(id));
    }
    if (!CheckResult(rc, step.Handle(), "LoadGroup - Exec1"))
        return FALSE;
    // The group may have come from the registry with members already in it; clearing first avoids
    // doubling them. The members themselves are not deleted.
    group.m_members.RemoveAll();
    if (members.empty() && fromBin)
    {
        // SaveGroups reads this mark and then leaves the stored content of the group alone.
        group.SetDataMissing(TRUE);
        return TRUE;
    }
    for (const auto& [kind, id] : members)
    {
        // Kind and number are compared together, before the member is resolved, so a group cannot
        // become its own direct member.
        if (kind == CTypeObject::kGroup && id == group.m_nId)
            return Log("LoadGroup - Exec1", "the group " + group.m_strName + " contains itself");
        CTypeObject* entry = nullptr;
        if (!EntryOfId(registries, kind, id, entry))
            return FALSE;
        group.m_members.Add(entry);
    }
    return TRUE;
}

// Runs twice over the version's groups: first the live ones, which go into the registry, then the
// deleted ones for the bin. A failure returns at once and leaves what has been loaded so far in
// the caller's containers.
BOOL CConfDatabase::LoadGroups(ConfRegistries& registries, CObArray& deletedGroups)
{
    if (!EnsureConnected() || !registries.groups)
        return FALSE;
    for (const bool deleted : {false, true})
    {
        ConfStep step(*this);
        if (!step.Alloc("LoadAshObject - Alloc1") ||
            !step.Execute(
                deleted ? "SELECT G.group_name,G.id_group FROM GROUP_DEF G,OBJECT_VERSION O WHERE "
                          "G.id_project=? AND O.id_project=? AND O.id_version=? AND O.id_object=G.id_group "
                          "AND O.object_delete='Y' ORDER BY G.id_group"
                        : "SELECT G.group_name,G.id_group FROM GROUP_DEF G,OBJECT_VERSION O WHERE "
                          "G.id_project=? AND O.id_project=? AND O.id_version=? AND O.id_object=G.id_group "
                          "AND O.object_delete='N' ORDER BY G.id_group",
                {Num(projectId), Num(projectId), Num(versionId)}, "LoadApplications - Exec7"))
            return FALSE;
        std::vector<std::pair<CString, DWORD>> rows;
        SQLRETURN rc;
        while (IsRow(rc = step.Fetch()))
        {
            CString name;
            long long id = 0;
            if (!step.Text(1, name) || !step.Whole(2, 1, 0xFFFFFFFFLL, id, "LoadApplications - Exec7"))
                return FALSE;
            rows.emplace_back(name, static_cast<DWORD>(id));
        }
        if (!CheckResult(rc, step.Handle(), "LoadApplications - Exec7"))
            return FALSE;
        for (const auto& [name, id] : rows)
        {
            if (deleted)
            {
                // A deleted group stays out of the registry, where a live group may have the same
                // name. Its members do go through the registries and are shared as usual. The
                // smart pointer frees the group if its content fails to load; after release the
                // bin holds it.
                auto group = std::make_unique<CConfGroup>();
                group->m_strName = name;
                group->m_nId = id;
                if (!LoadGroupContent(registries, *group, TRUE))
                    return FALSE;
                deletedGroups.Add(group.release());
                continue;
            }
            // Gives back the same object if the group was already met as a member or an assigned
            // object, so the pointers taken then see the members loaded now.
            auto* group =
                dynamic_cast<CConfGroup*>(RegisteredEntry(registries, CTypeObject::kGroup, name, id));
            if (!group || !LoadGroupContent(registries, *group, FALSE))
                return FALSE;
        }
    }
    return TRUE;
}

// Registers each object of the kind that is not deleted in this version. Used ones come up as
// well, but RegisteredEntry finds them by name and returns them unchanged, so the effect is to add
// the rest.
BOOL CConfDatabase::RegisterUnusedObjects(ConfRegistries& registries, BYTE kind)
{
    const KindTable* table = TableOf(kind);
    CMapStringToOb* registry = registries.Of(kind);
    // A caller that passes no registry for the kind does not want it, so this counts as success.
    if (!table || !registry)
        return TRUE;
    const std::string sql = std::string("SELECT T.") + table->idColumn + ",T." + table->nameColumn +
                            " FROM " + table->table +
                            " T,OBJECT_VERSION O      WHERE T.id_project=? AND O.id_project=? AND "
                            "O.id_version=?      AND O.id_object=T." +
                            table->idColumn + " AND O.object_delete='N'";
    ConfStep step(*this);
    if (!step.Alloc("LoadApplications - Alloc7") ||
        !step.Execute(sql.c_str(), {Num(projectId), Num(projectId), Num(versionId)},
                      "LoadApplications - Exec7"))
        return FALSE;
    std::vector<std::pair<CString, DWORD>> rows;
    SQLRETURN rc;
    while (IsRow(rc = step.Fetch()))
    {
        long long id = 0;
        CString name;
        if (!step.Whole(1, 1, 0xFFFFFFFFLL, id, "LoadApplications - Exec7") || !step.Text(2, name))
            return FALSE;
        rows.emplace_back(name, static_cast<DWORD>(id));
    }
    if (!CheckResult(rc, step.Handle(), "LoadApplications - Exec7"))
        return FALSE;
    // Sized before the inserts for the most it can hold: 200 registered entries and 1000 rows give
    // 1200, even if some of the rows are already registered.
    SizeRegistry(*registry, static_cast<std::size_t>(registry->GetCount()) + rows.size());
    for (const auto& [name, id] : rows)
        if (!RegisteredEntry(registries, kind, name, id))
            return FALSE;
    return TRUE;
}

// Loads computers, applications and then one entry per application and computer with its objects
// in order. One statement serves all levels: each result is read to its end into a local list and
// released with Reuse before the next query runs.
BOOL CConfDatabase::LoadApplications(ConfRegistries& registries, CObArray& applications, CObArray& entries,
                                     CStringArray* computerNames, CMapStringToPtr* computerIds)
{
    if (!EnsureConnected())
        return FALSE;
    ConfStep step(*this);
    SQLRETURN rc;
    // Every computer of the version, also one without assigned objects: the assignment lists
    // it, and a per-computer project carries its identifier.
    if (computerNames || computerIds)
    {
        if (!step.Alloc("LoadApplications - Alloc1") ||
            !step.Execute("SELECT computer_name,id_computer FROM COMPUTER_LIST  WHERE id_project=? AND "
                          "id_version=? ORDER BY id_computer",
                          {Num(projectId), Num(versionId)}, "LoadApplications - Exec1"))
            return FALSE;
        while (IsRow(rc = step.Fetch()))
        {
            CString name;
            long long id = 0;
            if (!step.Text(1, name) || !step.Whole(2, 0, 0xFFFFFFFFLL, id, "LoadApplications - Fetch1"))
                return FALSE;
            // The accepted range starts at 0 here, so a row with number 0 is passed over instead
            // of failing the load.
            if (!id)
                continue;
            if (computerNames)
                computerNames->Add(name);
            // The pointer value is the number itself, not an address, and must not be
            // dereferenced.
            if (computerIds)
                computerIds->SetAt(name, reinterpret_cast<void*>(static_cast<INT_PTR>(id)));
        }
        if (!CheckResult(rc, step.Handle(), "LoadApplications - Fetch1"))
            return FALSE;
        step.Reuse();
    }
    if (!step.Alloc("LoadApplications - Alloc2") ||
        !step.Execute(
            "SELECT application_name,application_comment,id_application FROM APPLICATION_LIST    WHERE "
            "id_project=? AND id_version=? ORDER BY id_application",
            {Num(projectId), Num(versionId)}, "LoadApplications - Exec2"))
        return FALSE;
    while (IsRow(rc = step.Fetch()))
    {
        // Held by the smart pointer until it is added, so a failed column or a skipped row frees
        // it.
        auto application = std::make_unique<CDbsAppConfProp>();
        long long id = 0;
        if (!step.Text(1, application->m_strName) || !step.Text(2, application->m_strComment) ||
            !step.Whole(3, 0, 0xFFFF, id, "LoadApplications  - Fetch2"))
            return FALSE;
        if (!id)
            continue;
        application->m_nId = static_cast<WORD>(id);
        applications.Add(application.release());
    }
    if (!CheckResult(rc, step.Handle(), "LoadApplications  - Fetch2"))
        return FALSE;
    step.Reuse();
    for (INT_PTR a = 0; a < applications.GetSize(); ++a)
    {
        auto* application = dynamic_cast<CDbsAppConfProp*>(applications[a]);
        // An entry comes from the rows of OBJECT_LIST, so a computer without objects for this
        // application yields none. If application 3 has 40 rows for computer 1 and 5 for computer
        // 2, distinct reduces them to two entries.
        if (!step.Execute(
                "SELECT distinct C.computer_name,O.id_computer FROM COMPUTER_LIST C,OBJECT_LIST O      "
                "WHERE O.id_project=? AND O.id_version=? AND O.id_application=? AND      "
                "O.id_computer=C.id_computer AND C.id_project=? AND C.id_version=? ORDER BY O.id_computer",
                {Num(projectId), Num(versionId), Num(application->m_nId), Num(projectId), Num(versionId)},
                "LoadApplications - Exec3"))
            return FALSE;
        // The entries wait here because reading their objects needs the same statement, which is
        // still delivering computers at this point.
        std::vector<std::unique_ptr<CDbsConfObject>> found;
        while (IsRow(rc = step.Fetch()))
        {
            auto entry = std::make_unique<CDbsConfObject>();
            long long computer = 0;
            if (!step.Text(1, entry->m_strComputer) ||
                !step.Whole(2, 1, 0xFFFF, computer, "LoadApplications - Exec3"))
                return FALSE;
            entry->m_nComputerId = static_cast<WORD>(computer);
            entry->m_strApplication = application->m_strName;
            entry->m_nApplicationId = application->m_nId;
            found.push_back(std::move(entry));
        }
        if (!CheckResult(rc, step.Handle(), "LoadApplications - Exec3"))
            return FALSE;
        step.Reuse();
        for (auto& entry : found)
        {
            // OBJECT_LIST holds numbers only, so the join with OBJECT supplies the kind that
            // EntryOfId needs to choose a table. The sort restores the order written by
            // SaveObjectList.
            if (!step.Execute(
                    "SELECT O.id_object,B.type_object FROM OBJECT_LIST O,OBJECT B      WHERE O.id_project=? "
                    "AND O.id_version=? AND O.id_application=? AND O.id_computer=? AND "
                    "B.id_project=O.id_project AND B.id_object=O.id_object ORDER BY O.object_list_num ASC",
                    {Num(projectId), Num(versionId), Num(entry->m_nApplicationId), Num(entry->m_nComputerId)},
                    "LoadApplications- Exec4"))
                return FALSE;
            std::vector<std::pair<DWORD, BYTE>> objects;
            while (IsRow(rc = step.Fetch()))
            {
                long long id = 0;
                CString kind;
                if (!step.Whole(1, 1, 0xFFFFFFFFLL, id, "LoadApplications- Exec4") || !step.Text(2, kind))
                    return FALSE;
                objects.emplace_back(static_cast<DWORD>(id), kind.IsEmpty() ? 0 : static_cast<BYTE>(kind[0]));
            }
            if (!CheckResult(rc, step.Handle(), "LoadApplications- Exec4"))
                return FALSE;
            step.Reuse();
            for (const auto& [id, kind] : objects)
            {
                CTypeObject* object = nullptr;
                if (!EntryOfId(registries, kind, id, object))
                    return FALSE;
                // The entry refers to the object that the registry owns; two computers with the
                // same tag point to one object.
                entry->m_objects.Add(object);
            }
            // Added once its objects are complete, so a failure in between leaves no half-filled
            // entry in the caller's array.
            entries.Add(entry.release());
        }
    }
    // The objects no computer uses (groups are all read with their members afterwards).
    for (const BYTE kind : {CTypeObject::kTag, CTypeObject::kEvent, CTypeObject::kScreen})
        if (!RegisterUnusedObjects(registries, kind))
            return FALSE;
    return TRUE;
}
