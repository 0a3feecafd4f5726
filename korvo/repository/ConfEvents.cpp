// Event definitions in the project database: their names as objects of kind 'E', their
// properties, and the recycle bin of definitions.
#include "korvo/repository/ConfDatabase.h"

#include "korvo/model/ErrorMessage.h"
#include "korvo/repository/detail/ConfStep.h"

#include <memory>
#include <set>
#include <string>

namespace
{
// SQL_SUCCESS_WITH_INFO also delivers a row, with a diagnostic beside it, so treating it as a
// failure would lose data. The end of the rows and an error both give false, which is why
// LoadEventList hands the last code to CheckResult.
bool IsRow(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

ConfArgument Num(long long value)
{
    return ConfArgument::Of(value);
}
} // namespace

// Settles the number of the definition first, from m_variableId, from the row of its name or from
// a new object, and then writes the properties under that number. The number is stored back into
// the event, so a later save of the same object goes straight to the UPDATE.
BOOL CConfDatabase::SaveEvent(CErrorMessage& event)
{
    ConfStep step(*this);
    if (!step.Alloc("SaveEvent - Alloc1"))
        return FALSE;
    const CString name = event.GetText(CErrorMessage::kTextKey);
    if (!createProject && !event.m_variableId &&
        !FindIdByName("SELECT id_event FROM EVENT WHERE id_project=? AND event_name=?",
                      {Num(writeProjectId), ConfArgument::OfText(name.GetString())}, "SaveEvent - Exec2",
                      event.m_variableId))
        return FALSE;
    // While a project is being created, an event that already has a number still takes the insert
    // branch.
    bool update = !createProject && event.m_variableId;
    if (update)
    {
        if (!step.Execute(
                "UPDATE EVENT SET event_name=? WHERE id_project=? AND id_event=?",
                {ConfArgument::OfText(name.GetString()), Num(writeProjectId), Num(event.m_variableId)},
                "SaveEvent - Exec1"))
            return FALSE;
        // A number that names no definition's row (changed by hand, or the rows of an undone
        // save) takes the row of the name, when the project has one, else makes the rows anew.
        update = step.ChangedRows() != 0;
        // Stays 0 when the UPDATE hit a row, because the lookup is then skipped. Example: an event
        // "Door" numbered 57 finds no row 57, but "Door" is row 12; the event becomes 12 and is
        // handled as an update.
        DWORD named = 0;
        if (!update && !FindIdByName("SELECT id_event FROM EVENT WHERE id_project=? AND event_name=?",
                                     {Num(writeProjectId), ConfArgument::OfText(name.GetString())},
                                     "SaveEvent - Exec2", named))
            return FALSE;
        if (named)
        {
            event.m_variableId = named;
            update = true;
        }
    }
    if (update)
    {
        // The row may be marked deleted in the working version; this sets it back to 'N', so a
        // definition saved as live leaves the recycle bin.
        if (!KeepInWorkingVersion(event.m_variableId, "SaveEvent - Exec1"))
            return FALSE;
    }
    else
    {
        // Without keepIds the routine gets -1, and the number the row really has is read back by
        // name below. With keepIds the event's own number is passed, and the counter advances only
        // for an event that has none.
        long long id = -1;
        if (keepIds)
            id = event.m_variableId ? event.m_variableId : nextObjectId++;
        if (!CallRoutine("New_Object",
                         {Num(writeProjectId), ConfArgument::OfText(name.GetString()),
                          ConfArgument::OfText("E"), Num(id)},
                         "SaveEvent - Exec1") ||
            !step.Execute("SELECT id_event FROM EVENT WHERE id_project=? AND event_name=?",
                          {Num(writeProjectId), ConfArgument::OfText(name.GetString())}, "SaveEvent - Exec2"))
            return FALSE;
        long long value = 0;
        // The range leaves out 0, which stands for "no number yet" in m_variableId, and ends at
        // the largest DWORD, so the cast below loses nothing.
        if (!IsRow(step.Fetch()) || !step.Whole(1, 1, 0xFFFFFFFFLL, value, "SaveEvent - Exec2"))
            return Log("SaveEvent - Exec2", "the event " + name + " was not stored");
        event.m_variableId = static_cast<DWORD>(value);
    }
    return SaveEventProp(event, event.m_variableId);
}

BOOL CConfDatabase::SaveEvents(CObArray& events, CObArray& deletedEvents)
{
    if (!EnsureConnected())
        return FALSE;
    // Names are unique in a project: two definitions of one name would become one row.
    std::set<std::string> names;
    // This pass runs before the first write, so a duplicate name is reported without any
    // definition having been stored by this call.
    for (INT_PTR i = 0; i < events.GetSize(); ++i)
        if (auto* event = dynamic_cast<CErrorMessage*>(events[i]);
            event && !names.insert(event->GetText(CErrorMessage::kTextKey)).second)
            return Log("SaveEvent - Exec1",
                       CString("two event definitions are named ") + event->GetText(CErrorMessage::kTextKey));
    for (INT_PTR i = 0; i < events.GetSize(); ++i)
        if (auto* event = dynamic_cast<CErrorMessage*>(events[i]); event && !SaveEvent(*event))
            return FALSE;
    // The numbers in the recycle bin do not come from the project being created; without keepIds
    // they could meet a number just given to another object and mark that one deleted.
    if (createProject && !keepIds)
        return TRUE;
    ConfStep step(*this);
    if (!step.Alloc("SaveAshObject - Alloc2"))
        return FALSE;
    for (INT_PTR i = 0; i < deletedEvents.GetSize(); ++i)
    {
        auto* event = dynamic_cast<CErrorMessage*>(deletedEvents[i]);
        if (!event || !event->m_variableId)
            continue;
        // Deleting only flags the row of version 0, the working version; the rows of stored
        // versions stay as they are. An UPDATE that matches no row is not treated as a failure.
        if (!step.Execute("UPDATE OBJECT_VERSION SET object_delete='Y'              WHERE id_project=? AND "
                          "id_version=0 AND id_object=?",
                          {Num(writeProjectId), Num(event->m_variableId)}, "SaveAshObject - Exec2"))
            return FALSE;
        // A definition whose data never came from the database keeps the rows it has there.
        if (!(event->m_options & CErrorMessage::kOptionPlaceholder) &&
            !SaveEventProp(*event, event->m_variableId))
            return FALSE;
    }
    return TRUE;
}

BOOL CConfDatabase::LoadEventList(CObArray& events, bool deleted)
{
    ConfStep step(*this);
    const char* label = deleted ? "LoadAshObject - Exec1" : "LoadEvents - Exec1";
    if (!step.Alloc(deleted ? "LoadAshObject - Alloc1" : "LoadEvents - Alloc1") ||
        !step.Execute(
            deleted ? "SELECT E.event_name,E.id_event FROM EVENT E,OBJECT_VERSION O    WHERE E.id_project=? "
                      "AND O.id_project=? AND O.id_version=? AND O.id_object=E.id_event AND "
                      "object_delete='Y' ORDER BY E.id_event"
                    : "SELECT E.event_name,E.id_event FROM EVENT E,OBJECT_VERSION O    WHERE E.id_project=? "
                      "AND O.id_project=? AND O.id_version=? AND O.id_object=E.id_event AND "
                      "object_delete='N' ORDER BY E.id_event",
            {Num(projectId), Num(projectId), Num(versionId)}, label))
        return FALSE;
    // The names and numbers are collected before any properties are read. A failure while fetching
    // therefore adds nothing to the caller's array, and the pointers free what was read.
    std::vector<std::unique_ptr<CErrorMessage>> read;
    SQLRETURN rc;
    while (IsRow(rc = step.Fetch()))
    {
        auto event = std::make_unique<CErrorMessage>();
        CString name;
        long long id = 0;
        if (!step.Text(1, name) || !step.Whole(2, 1, 0xFFFFFFFFLL, id, label))
            return FALSE;
        event->SetText(CErrorMessage::kTextKey, name.GetString());
        event->m_variableId = static_cast<DWORD>(id);
        read.push_back(std::move(event));
    }
    if (!CheckResult(rc, step.Handle(), deleted ? "LoadAshObject - Exec1" : "LoadEvents - Fetch1"))
        return FALSE;
    for (auto& event : read)
    {
        BOOL missing = FALSE;
        if (!ReadEventProperties(*event, event->m_variableId, deleted ? TRUE : FALSE, &missing))
            return FALSE;
        // SaveEvents looks at this flag for deleted definitions and then leaves their stored
        // properties alone, instead of overwriting them with the empty ones of this object.
        if (missing)
            event->m_options |= CErrorMessage::kOptionPlaceholder;
        // From here the array holds a raw pointer, and CObArray does not delete its elements, so
        // the owner of the array has to. If a later definition fails, those already added stay in
        // it.
        events.Add(event.release());
    }
    return TRUE;
}

BOOL CConfDatabase::LoadEvents(CObArray& events, CObArray& deletedEvents)
{
    if (!EnsureConnected())
        return FALSE;
    return LoadEventList(events, false) && LoadEventList(deletedEvents, true);
}
