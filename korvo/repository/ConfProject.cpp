// The whole project through the gateway: the save of a document into the working version,
// stored as a version in the same transaction, and the load of a version. A save is all or
// nothing: a failure (or a killed program) leaves the working version and every stored
// version as they were, and a new project that failed leaves no project behind.
#include "korvo/repository/ConfDatabase.h"

#include "korvo/model/ConfMathObject.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/repository/detail/ConfStep.h"
#include "korvo/screens/OnePage.h"

#include "platform/db/Diagnostics.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
// The messages of the document's steps.
constexpr UINT kMessageSysTable = 30559;
constexpr UINT kMessageBitmaps = 30563;
constexpr UINT kMessageFonts = 30562;
constexpr UINT kMessageSounds = 30564;
// Events, screens and scripts share this number on saving, and kMessageObjects' counterpart
// kMessageLoadObjects on loading, so the returned value alone does not tell which of the three
// failed.
constexpr UINT kMessageObjects = 30566;
constexpr UINT kMessageSystemDescription = 30567;
constexpr UINT kMessageNewProject = 30568;
constexpr UINT kMessageStoreVersion = 30571;
constexpr UINT kMessageLoadSystemDescription = 30557;
constexpr UINT kMessageLoadBitmaps = 30554;
constexpr UINT kMessageLoadSounds = 30555;
constexpr UINT kMessageLoadFonts = 30556;
constexpr UINT kMessageLoadObjects = 30560;
constexpr UINT kMessageLoadApplications = 30561;
constexpr UINT kMessageSettings = 30602;
constexpr UINT kMessageLoadSettings = 30604;
constexpr UINT kMessageApplications = 30565;
constexpr UINT kMessageObjectList = 30570;
// The texts of the steps, shown by the progress display.
constexpr UINT kTextBitmaps = 30584;
constexpr UINT kTextSystemDescription = 30582;
constexpr UINT kTextApplications = 30583;
constexpr UINT kTextSounds = 30585;
constexpr UINT kTextFonts = 30586;
constexpr UINT kTextStoreVersion = 30597;
constexpr UINT kTextSettings = 30601;
constexpr UINT kTextLoadBitmaps = 30574;
constexpr UINT kTextLoadFonts = 30575;
constexpr UINT kTextLoadSounds = 30576;
constexpr UINT kTextLoadApplications = 30577;
constexpr UINT kTextLoadSystemDescription = 30578;
constexpr UINT kTextLoadSettings = 30603;
} // namespace

// Counts only the open work this computer has on the project; work held by another computer gives
// FALSE. A failed query gives FALSE too, so SaveProject refuses to write when it cannot find out.
BOOL CConfDatabase::HoldsOpenWork()
{
    ConfStep step(*this);
    if (!step.Alloc("SaveToDatabase - Alloc") ||
        !step.Execute(
            "SELECT COUNT(*) FROM LOCK_WORK WHERE id_project=? AND computer_name=?",
            {ConfArgument::Of(writeProjectId), ConfArgument::OfText(GetWorkComputerName().GetString())},
            "SaveToDatabase - Exec"))
        return FALSE;
    long long count = 0;
    const SQLRETURN rc = step.Fetch();
    if ((rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) ||
        !step.Whole(1, 0, 0x7FFFFFFF, count, "SaveToDatabase - Exec"))
        return FALSE;
    return count > 0;
}

// Makes the object a live member of version 0, whether it was live, marked deleted or absent
// there. The UPDATE goes first and its row count decides on the INSERT, so calling this again for
// the same object adds no second row.
BOOL CConfDatabase::KeepInWorkingVersion(DWORD objectId, const char* label)
{
    ConfStep step(*this);
    if (!step.Alloc(label) ||
        !step.Execute("UPDATE OBJECT_VERSION SET object_delete='N' WHERE id_project=? AND id_version=0 AND "
                      "id_object=?",
                      {ConfArgument::Of(writeProjectId), ConfArgument::Of(objectId)}, label))
        return FALSE;
    if (step.ChangedRows() != 0)
        return TRUE;
    return step.Execute(
        "INSERT INTO OBJECT_VERSION(id_project,id_version,id_object,object_delete) VALUES(?,0,?,'N')",
        {ConfArgument::Of(writeProjectId), ConfArgument::Of(objectId)}, label);
}

// Corrects the numbers in place through the DWORD pointers, so the objects must outlive the call.
// A name the project already has takes that row's number; another object keeps its number only if
// nobody else has a claim to it, and otherwise gets 0, which makes the save look for or create a
// row. Example: with rows Pump=5 and Valve=6, the objects Pump(9), Valve(0) and Motor(6) end as 5,
// 6 and 0.
BOOL CConfDatabase::SettleIdsByName(const char* table, const char* idColumn, const char* nameColumn,
                                    const std::vector<std::pair<CString, DWORD*>>& objects, const char* label)
{
    // The identifiers come from files too (a system description or event definitions read into
    // a project of the database, numbers changed by hand): updating a row under such a number
    // would rename another object's row.
    if (objects.empty())
        return TRUE;
    // Table and column names cannot be bound as parameters, so they are joined into the text;
    // callers must pass fixed names, as SaveProject does. The project number is bound.
    const std::string sql =
        std::string("SELECT ") + nameColumn + "," + idColumn + " FROM " + table + " WHERE id_project=?";
    ConfStep step(*this);
    if (!step.Alloc(label) || !step.Execute(sql.c_str(), {ConfArgument::Of(writeProjectId)}, label))
        return FALSE;
    std::unordered_map<std::string, DWORD> idOfName;
    std::unordered_map<DWORD, std::string> nameOfId;
    SQLRETURN rc;
    while ((rc = step.Fetch()) == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO)
    {
        CString name;
        long long id = 0;
        if (!step.Text(1, name) || !step.Whole(2, 1, 0xFFFFFFFFLL, id, label))
            return FALSE;
        // emplace keeps the first entry, so if a name came back twice the first row read would
        // give its number.
        idOfName.emplace(name.Str(), static_cast<DWORD>(id));
        nameOfId.emplace(static_cast<DWORD>(id), name.Str());
    }
    // The loop also ends on an error. Going on with half the rows would make existing names look
    // new.
    if (!CheckResult(rc, step.Handle(), label))
        return FALSE;
    std::unordered_set<std::string> names;
    std::unordered_set<DWORD> claimed;
    // This pass has to finish before the next one starts: an object late in the list may own, by
    // name, the number that an earlier object carries.
    for (const auto& [name, id] : objects)
    {
        names.insert(name.Str());
        const auto row = idOfName.find(name.Str());
        if (row != idOfName.end())
        {
            *id = row->second;
            claimed.insert(row->second);
        }
    }
    for (const auto& [name, id] : objects)
    {
        // Objects matched by name are settled already, and a 0 has nothing to check.
        if (idOfName.count(name.Str()) || !*id)
            continue;
        const auto row = nameOfId.find(*id);
        // A number is dropped when another object has claimed it or when its row bears the name of
        // an object in the list. Otherwise it stays, which is how a rename survives: with row
        // Old=7, no object Old and an object New(7), New keeps 7 and its save renames the row. A
        // number without a row stays as well. If two new names carry 7, the first keeps it and the
        // second gets 0.
        if (claimed.count(*id) || (row != nameOfId.end() && names.count(row->second)))
            *id = 0;
        else
            claimed.insert(*id);
    }
    return TRUE;
}

// Prepares the counters for a save that keeps identifiers. Every object kind is scanned, deleted
// ones included, because they draw on one counter: a number missed here could be handed out a
// second time. Example: with event 12, variable 40 and page 7 as the largest of their kinds, the
// next new object gets 41; a project without numbers starts at 1.
void CConfDatabase::InitIdCounters(const ConfProjectData& project)
{
    DWORD largest = 0;
    // Objects that have no number yet carry 0, which cannot raise the maximum, so they need no
    // test of their own.
    const auto take = [&largest](DWORD id) { largest = std::max(largest, id); };
    for (const CObArray* list : {project.events, project.deletedEvents})
        for (INT_PTR i = 0; list && i < list->GetSize(); ++i)
            if (auto* event = dynamic_cast<CErrorMessage*>(list->GetAt(i)))
                take(event->m_variableId);
    for (INT_PTR i = 0; project.deletedTags && i < project.deletedTags->GetSize(); ++i)
        if (auto* variable = dynamic_cast<CPMakerConf*>(project.deletedTags->GetAt(i)))
            take(variable->PMakerID);
    for (INT_PTR i = 0; project.deletedScripts && i < project.deletedScripts->GetSize(); ++i)
        if (auto* script = dynamic_cast<CConfMathObject*>(project.deletedScripts->GetAt(i)))
            take(script->m_nId);
    if (project.scripts)
    {
        POSITION pos = project.scripts->GetStartPosition();
        while (pos)
        {
            CString key;
            CObject* object = nullptr;
            project.scripts->GetNextAssoc(pos, key, object);
            if (auto* script = dynamic_cast<CConfMathObject*>(object))
                take(script->m_nId);
        }
    }
    for (INT_PTR s = 0; project.stations && s < project.stations->GetSize(); ++s)
        if (auto* station = dynamic_cast<CStation*>(project.stations->GetAt(s)))
            for (int b = 0; b < station->GetDbsCount(); ++b)
                for (int v = 0; v < station->GetDbs(b)->GetVariableCount(); ++v)
                    take(station->GetDbs(b)->GetVariable(v)->PMakerID);
    // The page number is signed, so values that are not positive are left out: -1 cast to DWORD
    // would be 4294967295, and adding 1 for the counter would wrap round to 0.
    for (const CObArray* list : {project.pages, project.deletedPages})
        for (INT_PTR i = 0; list && i < list->GetSize(); ++i)
            if (auto* page = dynamic_cast<COnePage*>(list->GetAt(i)); page && page->m_nDbId > 0)
                take(static_cast<DWORD>(page->m_nDbId));
    for (INT_PTR i = 0; project.deletedGroups && i < project.deletedGroups->GetSize(); ++i)
        if (auto* group = dynamic_cast<CTypeObject*>(project.deletedGroups->GetAt(i)))
            take(group->m_nId);
    if (project.groups)
    {
        POSITION pos = project.groups->GetStartPosition();
        while (pos)
        {
            CString key;
            CObject* object = nullptr;
            project.groups->GetNextAssoc(pos, key, object);
            if (auto* group = dynamic_cast<CTypeObject*>(object))
                take(group->m_nId);
        }
    }
    nextObjectId = largest + 1;
    // The computers keep the identifiers of the map; a computer it lacks takes the next after
    // the largest of them.
    m_keptComputerIds.clear();
    // Computers are counted apart from the objects, so a computer and an object may have the same
    // number.
    DWORD largestComputer = 0;
    if (project.computerIds)
    {
        POSITION pos = project.computerIds->GetStartPosition();
        while (pos)
        {
            CString name;
            void* value = nullptr;
            project.computerIds->GetNextAssoc(pos, name, value);
            // The map stores the number itself in the pointer value; it is not an address and must
            // not be dereferenced or freed.
            const auto id = static_cast<DWORD>(reinterpret_cast<INT_PTR>(value));
            // A 0 means the computer has no number yet. It is left out of the kept ones, so it is
            // treated like a computer the map lacks.
            if (!id)
                continue;
            m_keptComputerIds[name.Str()] = id;
            largestComputer = std::max(largestComputer, id);
        }
    }
    nextComputerId = largestComputer + 1;
}

// Returns 0 on success, otherwise the number of the message for the step that failed. After
// BeginTrans each failure has to leave through fail, or the transaction would stay open and the
// gateway would keep the state of a half-done save. Parts whose pointers are null are skipped, and
// so are those the user's rights do not cover.
UINT CConfDatabase::SaveProject(ConfProjectData& project)
{
    if (!EnsureConnected())
        return 30553;
    if (!ReadSysTable())
        return kMessageSysTable;
    if (!BeginTrans())
        return kMessageStoreVersion;
    // Taken before SetVersion and the save steps run, so that fail can put back the values the
    // gateway had at the start.
    const BYTE rightsBefore = rights;
    const WORD projectBefore = projectId, writeProjectBefore = writeProjectId;
    const DWORD versionBefore = versionId;
    const CString nameBefore = projectName;
    // CMapWordToPtr cannot be copied by assignment, so the entries are copied one at a time. Only
    // the pointer values are copied, not what they might point to.
    const auto copyIds = [](const CMapWordToPtr& from, CMapWordToPtr& to) {
        to.RemoveAll();
        POSITION pos = from.GetStartPosition();
        while (pos)
        {
            WORD id = 0;
            void* value = nullptr;
            from.GetNextAssoc(pos, id, value);
            to.SetAt(id, value);
        }
    };
    CMapWordToPtr stationsBefore, buffersBefore;
    copyIds(loadedStationIds, stationsBefore);
    copyIds(loadedBufferIds, buffersBefore);
    m_savedComputerIds.clear();
    // Undoes the save in the database and in the gateway, then passes the message through so that
    // callers can return it directly. Numbers already written into the document's objects are not
    // taken back; for events, SaveEvent deals with a number that no longer has a row.
    const auto fail = [&](UINT message) {
        m_keptComputerIds.clear();
        m_savedComputerIds.clear();
        Rollback();
        copyIds(stationsBefore, loadedStationIds);
        copyIds(buffersBefore, loadedBufferIds);
        // Nothing of the save stays: neither in the database nor in what the gateway holds.
        rights = createProject ? 0 : rightsBefore;
        projectId = projectBefore;
        writeProjectId = writeProjectBefore;
        versionId = versionBefore;
        projectName = nameBefore;
        createdProject = FALSE;
        return message;
    };
    // A new project is set up before any part is stored. An existing one must have open work by
    // this computer, and that is checked inside the transaction before the first write of the
    // document.
    if (createProject)
    {
        if (!SetVersion(TRUE))
            return fail(kMessageNewProject);
    }
    else if (!HoldsOpenWork())
    {
        OdbcLog(CString("SaveToDatabase\nthis computer holds no open work on the project"));
        return fail(kMessageStoreVersion);
    }
    // Has to come before the save steps, since SaveEvent, for one, takes numbers from
    // nextObjectId.
    if (keepIds)
        InitIdCounters(project);
    if (rights & (kRightTags | kRightGroups))
        Progress(kTextSystemDescription);
    // Either of the two rights is enough for the system description.
    if ((rights & (kRightTags | kRightGroups)) && project.stations && project.deletedTags)
    {
        // For a new project the list stays empty and SettleIdsByName returns at once, as there are
        // no stored names to compare with. Otherwise the numbers must be settled before SaveKSF
        // uses them.
        std::vector<std::pair<CString, DWORD*>> variables;
        for (INT_PTR s = 0; !createProject && s < project.stations->GetSize(); ++s)
            if (auto* station = dynamic_cast<CStation*>(project.stations->GetAt(s)))
                for (int b = 0; b < station->GetDbsCount(); ++b)
                    for (int v = 0; v < station->GetDbs(b)->GetVariableCount(); ++v)
                    {
                        CPMakerConf* variable = station->GetDbs(b)->GetVariable(v);
                        // The pointer leads into the variable itself, so SettleIdsByName changes
                        // the number that SaveKSF will then see.
                        variables.emplace_back(CString(variable->GetText(kPMakerName)), &variable->PMakerID);
                    }
        if (!SettleIdsByName("TAG", "id_tag", "tag_name", variables, "SaveTags - Exec3") ||
            !SaveKSF(*project.stations, *project.deletedTags))
            return fail(kMessageSystemDescription);
    }
    if ((rights & kRightEvents) && project.events && project.deletedEvents)
    {
        // Settling all names together catches what SaveEvent cannot see on its own: it handles one
        // event at a time and would rename the row of whatever number it is given.
        std::vector<std::pair<CString, DWORD*>> events;
        for (INT_PTR i = 0; !createProject && i < project.events->GetSize(); ++i)
            if (auto* event = dynamic_cast<CErrorMessage*>(project.events->GetAt(i)))
                events.emplace_back(CString(event->GetText(CErrorMessage::kTextKey)), &event->m_variableId);
        if (!SettleIdsByName("EVENT", "id_event", "event_name", events, "SaveEvent - Exec2") ||
            !SaveEvents(*project.events, *project.deletedEvents))
            return fail(kMessageObjects);
    }
    if ((rights & kRightScreens) && project.pages && project.deletedPages &&
        !SaveScreens(*project.pages, *project.deletedPages))
        return fail(kMessageObjects);
    if ((rights & kRightMaths) && project.scripts && project.deletedScripts &&
        !SaveMaths(*project.scripts, *project.deletedScripts))
        return fail(kMessageObjects);
    if (rights & kRightGroups)
        Progress(kTextApplications);
    if ((rights & kRightGroups) && project.computerNames && !SaveComputers(*project.computerNames))
        return fail(kMessageApplications);
    if ((rights & kRightGroups) && project.applications && project.entries &&
        !SaveApplications(*project.applications, *project.entries))
        return fail(kMessageApplications);
    if ((rights & kRightGroups) && project.groups && project.deletedGroups &&
        !SaveGroups(*project.groups, *project.deletedGroups))
        return fail(kMessageApplications);
    // From here on no rights are tested: bitmaps, settings, fonts, sounds and the object list are
    // saved whenever the document supplies them, and fonts in every case.
    Progress(kTextBitmaps);
    if (project.bitmaps && !SaveBitmaps(*project.bitmaps))
        return fail(kMessageBitmaps);
    Progress(kTextSettings);
    if (project.archive && project.scriptOptions && !SaveSettings(*project.archive, *project.scriptOptions))
        return fail(kMessageSettings);
    Progress(kTextFonts);
    if (!SaveFonts(project.fonts))
        return fail(kMessageFonts);
    Progress(kTextSounds);
    if (project.sounds && !SaveSound(*project.sounds))
        return fail(kMessageSounds);
    if (project.entries && !SaveObjectList(*project.entries))
        return fail(kMessageObjectList);
    Progress(kTextStoreVersion);
    // Stores the working version as a version, so it must follow all the steps that write parts;
    // anything written later would be absent from the stored version. It stays inside the
    // transaction, so a failure here also undoes the parts.
    if (!SetVersion(FALSE))
        return fail(kMessageStoreVersion);
    if (!CommitTrans())
        return fail(kMessageStoreVersion);
    // Cleared only after the commit: the steps above choose between insert and update by these
    // flags, and fail reads createProject to decide which rights to restore.
    createProject = FALSE;
    keepIds = FALSE;
    // The map gives every computer the identifier its rows have now (a per-computer project
    // carries it), those of a new project included.
    if (project.computerIds)
        for (const auto& [name, id] : m_savedComputerIds)
            project.computerIds->SetAt(CString(name.c_str()),
                                       reinterpret_cast<void*>(static_cast<INT_PTR>(id)));
    m_keptComputerIds.clear();
    m_savedComputerIds.clear();
    return 0;
}

// Returns 0 or the message of the failed step, as SaveProject does. There is nothing to roll back,
// but parts loaded before a failure stay in the caller's containers, so a result other than 0
// means an incomplete document. Null pointers in the project leave out the parts they stand for.
UINT CConfDatabase::LoadProject(ConfProjectData& project, int formatVersion)
{
    // The properties of the version's objects are read a table at a time, on first need, and
    // let go when the load ends.
    struct PropertiesByTable
    {
        // A guard object is used because the function has many returns: the destructor switches
        // the mode off and drops the cached properties on each of them. Without that, properties
        // of this version could still be held when another one is read.
        CConfDatabase& database;
        explicit PropertiesByTable(CConfDatabase& d) : database(d) { database.m_propertiesByTable = true; }
        ~PropertiesByTable()
        {
            database.m_propertiesByTable = false;
            database.m_versionProperties.Forget();
        }
    } propertiesByTable(*this);
    if (!EnsureConnected())
        return 30553;
    // The load's queries join tables that a save may have filled moments ago. Until PostgreSQL
    // has gathered their statistics its planner takes them for nearly empty and picks nested
    // loops that go through a whole version once for every row; the load reads whole versions,
    // for which hash and merge joins are right whatever the statistics. The setting is the
    // connection's own and is given back when the load ends.
    std::optional<ConfPlannerSetting> wholeVersionJoins;
    // The optional stays empty for other databases, so nothing is set there. It is declared after
    // the guard above and therefore destroyed first, giving the setting back before the cached
    // properties are dropped.
    if (m_dialect == ConfDialect::PostgreSQL)
        wholeVersionJoins.emplace(*this, "enable_nestloop", "off", "LoadProject");
    if (!ReadSysTable())
        return kMessageSysTable;
    Progress(kTextLoadSystemDescription);
    if (project.stations && project.deletedTags &&
        !LoadKSF(*project.stations, *project.deletedTags, formatVersion))
        return kMessageLoadSystemDescription;
    Progress(kTextLoadBitmaps);
    if (project.bitmaps && !LoadBitmaps(*project.bitmaps))
        return kMessageLoadBitmaps;
    Progress(kTextLoadSettings);
    if (project.archive && project.scriptOptions &&
        !LoadSettings(*project.archive, *project.scriptOptions, project.archivePassword))
        return kMessageLoadSettings;
    Progress(kTextLoadFonts);
    if (!LoadFonts(project.loadedFonts))
        return kMessageLoadFonts;
    Progress(kTextLoadSounds);
    if (project.sounds && !LoadSound(*project.sounds))
        return kMessageLoadSounds;
    // Events, screens and scripts have no progress text of their own, so the display keeps showing
    // the sounds step while they load.
    if (project.events && project.deletedEvents && !LoadEvents(*project.events, *project.deletedEvents))
        return kMessageLoadObjects;
    if (project.pages && project.deletedPages && !LoadScreens(*project.pages, *project.deletedPages))
        return kMessageLoadObjects;
    if (project.scripts && project.deletedScripts && !LoadMaths(*project.scripts, *project.deletedScripts))
        return kMessageLoadObjects;
    Progress(kTextLoadApplications);
    if (project.applications && project.entries &&
        !LoadApplications(project.registries, *project.applications, *project.entries, project.computerNames,
                          project.computerIds))
        return kMessageLoadApplications;
    if (project.registries.groups && project.deletedGroups &&
        !LoadGroups(project.registries, *project.deletedGroups))
        return kMessageLoadApplications;
    return 0;
}
