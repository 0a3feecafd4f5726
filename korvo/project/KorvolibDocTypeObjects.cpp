// The project's named-object registries: pages (S), event definitions (E), process variables
// (T), scripts (M) and groups (G) by name, as the configuration database knows them, and how
// they are brought in line with the project before a database save.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/RegistrySize.h"
#include "korvo/model/TypeObject.h"
#include "korvo/screens/OnePage.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace
{
// Adds an entry for every name the registry lacks, gives every entry the id of the object of
// its name, and removes the entries whose name belongs to no object. The first object of a
// name gives its id.
void SyncRegistry(CMapStringToOb& registry, BYTE type, const std::vector<std::pair<CString, DWORD>>& objects)
{
    SizeRegistry(registry,
                 std::max<std::size_t>(objects.size(), static_cast<std::size_t>(registry.GetCount())));
    std::map<std::string, DWORD> ids;
    for (const auto& [name, id] : objects)
    {
        ids.emplace(name.GetString(), id);
        CObject* entry = nullptr;
        if (!registry.Lookup(name, entry))
            registry.SetAt(name, new CTypeObject(name, type, id));
    }
    std::vector<CString> gone;
    POSITION position = registry.GetStartPosition();
    while (position)
    {
        CString name;
        CObject* entry = nullptr;
        registry.GetNextAssoc(position, name, entry);
        auto it = ids.find(name.GetString());
        if (it == ids.end())
            gone.push_back(name);
        else
            static_cast<CTypeObject*>(entry)->m_nId = it->second;
    }
    for (const CString& name : gone)
    {
        CObject* entry = nullptr;
        registry.Lookup(name, entry);
        registry.RemoveKey(name);
        delete entry;
    }
}
} // namespace

CMapStringToOb* CKorvolibDoc::GetRegistry(BYTE type)
{
    CProjectContent& c = *m_content;
    switch (type)
    {
    case CTypeObject::kEvent:
        return &c.m_registryE;
    case CTypeObject::kGroup:
        return &c.m_registryG;
    case CTypeObject::kMath:
        return &c.m_registryM;
    case CTypeObject::kScreen:
        return &c.m_registryS;
    case CTypeObject::kTag:
        return &c.m_registryT;
    default:
        return nullptr;
    }
}

bool CKorvolibDoc::IsRegistered(const CTypeObject* reference)
{
    CMapStringToOb* registry = reference ? GetRegistry(reference->m_nType) : nullptr;
    CObject* entry = nullptr;
    return registry && registry->Lookup(reference->m_strName, entry);
}

void CKorvolibDoc::SyncTypeObjects()
{
    CProjectContent& c = *m_content;
    // Entries removed here may still be members of groups or assignment references: those
    // references are dropped below before anything can read them.
    std::vector<std::pair<CString, DWORD>> pages;
    for (int i = 0; i < c.m_pages.GetSize(); ++i)
        pages.emplace_back(c.GetPage(i)->m_strName, static_cast<DWORD>(c.GetPage(i)->m_nDbId));
    std::vector<std::pair<CString, DWORD>> events;
    for (int i = 0; i < c.m_events.GetSize(); ++i)
    {
        auto* event = static_cast<CErrorMessage*>(c.m_events[i]);
        events.emplace_back(CString(event->GetText(CErrorMessage::kTextKey)), event->m_variableId);
    }
    // Every variable of every station's blocks: a project loaded from the database holds its
    // variables as configurations, which the run-time list leaves out.
    std::vector<std::pair<CString, DWORD>> variables;
    c.RebuildVariableList();
    for (int s = 0; s < c.m_stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(c.m_stations[s]);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* block = station->GetDbs(b);
            for (int v = 0; v < block->GetVariableCount(); ++v)
            {
                const CPMakerConf* variable = block->GetVariable(v);
                variables.emplace_back(CString(variable->GetNameText()), variable->PMakerID);
            }
        }
    }

    // Remember which objects are entries before the sync: a reference to an entry that the
    // sync deletes must be dropped without touching the deleted object.
    std::set<const CObject*> before;
    for (CMapStringToOb* map : {&c.m_registryS, &c.m_registryE, &c.m_registryT})
    {
        POSITION position = map->GetStartPosition();
        while (position)
        {
            CString name;
            CObject* entry = nullptr;
            map->GetNextAssoc(position, name, entry);
            before.insert(entry);
        }
    }
    SyncRegistry(c.m_registryS, CTypeObject::kScreen, pages);
    SyncRegistry(c.m_registryE, CTypeObject::kEvent, events);
    SyncRegistry(c.m_registryT, CTypeObject::kTag, variables);
    std::set<const CObject*> after;
    for (CMapStringToOb* map : {&c.m_registryS, &c.m_registryE, &c.m_registryT})
    {
        POSITION position = map->GetStartPosition();
        while (position)
        {
            CString name;
            CObject* entry = nullptr;
            map->GetNextAssoc(position, name, entry);
            after.insert(entry);
        }
    }
    m_deletedEntries.clear();
    for (const CObject* entry : before)
    {
        if (!after.count(entry))
            m_deletedEntries.insert(entry);
    }

    for (int i = 0; i < c.m_objectAssignments.GetSize(); ++i)
    {
        auto& references = static_cast<CDbsConfObject*>(c.m_objectAssignments[i])->m_objects;
        std::set<const CConfGroup*> visited;
        for (int r = 0; r < references.GetSize();)
        {
            // A deleted entry is only compared, never looked at.
            const CObject* raw = references.CObArray::GetAt(r);
            if (m_deletedEntries.count(raw) || !IsRegistered(references.GetAt(r)))
            {
                references.RemoveAt(r);
                continue;
            }
            if (auto* group = dynamic_cast<CConfGroup*>(references.GetAt(r)))
                PruneGroup(*group, visited);
            ++r;
        }
    }
    // The groups that no assignment refers to hold no reference to a deleted entry either.
    std::set<const CConfGroup*> visited;
    POSITION position = c.m_registryG.GetStartPosition();
    while (position)
    {
        CString name;
        CObject* entry = nullptr;
        c.m_registryG.GetNextAssoc(position, name, entry);
        if (auto* group = dynamic_cast<CConfGroup*>(entry))
            PruneGroup(*group, visited);
    }
    m_deletedEntries.clear();
}

void CKorvolibDoc::PruneGroupTypeObjects(CConfGroup& group)
{
    std::set<const CConfGroup*> visited;
    PruneGroup(group, visited);
}

void CKorvolibDoc::PruneGroup(CConfGroup& group, std::set<const CConfGroup*>& visited)
{
    // A group that contains itself, directly or deeper, is pruned once.
    if (!visited.insert(&group).second)
        return;
    for (int i = 0; i < group.m_members.GetSize();)
    {
        const CObject* raw = group.m_members.CObArray::GetAt(i);
        if (m_deletedEntries.count(raw) || !IsRegistered(group.m_members.GetAt(i)))
        {
            group.m_members.RemoveAt(i);
            continue;
        }
        if (auto* inner = dynamic_cast<CConfGroup*>(group.m_members.GetAt(i)))
            PruneGroup(*inner, visited);
        ++i;
    }
}

void CKorvolibDoc::ClearTypeObjects()
{
    m_content->DeleteRegistries();
}
