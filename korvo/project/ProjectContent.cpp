// The content of a project file set: a new project's defaults and the deletion of what it owns.
#include "korvo/project/ProjectContent.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/Station.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"

#include "platform/base/FileSystem.h"
#include "platform/base/GlobalMemory.h"

#include <set>

// Holds one project's lists, registries and printer blocks and frees them in an order that the
// pointers between them allow. The arrays and maps store plain object pointers, so ownership is a
// convention: DeleteAll sends the owning containers through DeleteObjects or DeleteRegistries and
// merely empties those that borrow. The variable list borrows from the stations, so
// RebuildVariableList must run again after stations, blocks or variables change.
CProjectContent::CProjectContent()
{
    m_alarmTexts.SetSize(kAlarmTextCount);
    m_pagePositions.Add(new CComplexWindowPos);
}

CProjectContent::~CProjectContent()
{
    DeleteAll();
}

void CProjectContent::DeleteObjects(CObArray& array)
{
    for (int i = 0; i < array.GetSize(); ++i)
        delete array[i];
    array.RemoveAll();
}

void CProjectContent::DeleteObjects(CMapStringToOb& map)
{
    POSITION position = map.GetStartPosition();
    while (position)
    {
        CString key;
        CObject* value = nullptr;
        map.GetNextAssoc(position, key, value);
        delete value;
    }
    map.RemoveAll();
}

// May run more than once, since the destructor calls it again: what it frees is left as an empty
// list or a null pointer. It does not restore the constructor's state: afterwards there are 0
// alarm texts, not 37, and no page placement.
void CProjectContent::DeleteAll()
{
    // The indexes refer to variables the stations own: they go first.
    m_allVariables.RemoveAll();
    m_variablesByName.RemoveAll();
    m_variablesByComment.RemoveAll();
    DeleteObjects(m_pages);
    DeleteObjects(m_events);
    DeleteObjects(m_stations);
    DeleteObjects(m_removedVariables);
    DeleteObjects(m_serverDescriptions);
    DeleteObjects(m_dbObjects1);
    DeleteObjects(m_dbObjects2);
    DeleteObjects(m_appAssignments);
    DeleteObjects(m_objectAssignments);
    DeleteRegistries();
    DeleteObjects(m_pagePositions);
    m_layoutList1.RemoveAll();
    m_layoutList2.RemoveAll();
    m_textList.RemoveAll();
    m_nameMap.RemoveAll();
    m_alarmTexts.RemoveAll();
    delete m_pDefaultLines;
    m_pDefaultLines = nullptr;
    if (m_hDevMode)
        GlobalFree(m_hDevMode);
    if (m_hDevNames)
        GlobalFree(m_hDevNames);
    m_hDevMode = m_hDevNames = nullptr;
    ClearLoadedFontsAndBitmaps();
    m_keptFiles.RemoveAll();
    m_descriptionUnread = FALSE;
    m_scheduleUnread = FALSE;
}

BOOL CProjectContent::IsKeptFile(const char* path) const
{
    // A listed file stops counting once it is gone from the disk. The path must be spelled as it
    // was listed.
    if (!path || !*path || ::GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    for (int i = 0; i < m_keptFiles.GetSize(); ++i)
    {
        if (m_keptFiles[i] == path)
            return TRUE;
    }
    return FALSE;
}

COnePage* CProjectContent::GetPage(int index) const
{
    return static_cast<COnePage*>(m_pages[index]);
}

void CProjectContent::DeleteRegistries()
{
    // One set spans the five maps and both recycle bins, so an object held by a registry and a bin
    // is still deleted once. Deletion waits until all pointers are collected.
    std::set<CObject*> entries;
    for (CMapStringToOb* map : {&m_registryG, &m_registryT, &m_registryE, &m_registryM, &m_registryS})
    {
        POSITION position = map->GetStartPosition();
        while (position)
        {
            CString key;
            CObject* value = nullptr;
            map->GetNextAssoc(position, key, value);
            entries.insert(value);
        }
        map->RemoveAll();
    }
    // The two named-object lists are the recycle bins of groups and script modules.
    for (CObArray* list : {&m_namedList1, &m_namedList2})
        for (INT_PTR i = 0; i < list->GetSize(); ++i)
            entries.insert(list->GetAt(i));
    entries.erase(nullptr);
    for (CObject* entry : entries)
        delete entry;
    m_namedList1.RemoveAll();
    m_namedList2.RemoveAll();
}

void CProjectContent::ClearLoadedFontsAndBitmaps()
{
    m_fontIndexMap.RemoveAll();
    m_bitmapIndexMap.RemoveAll();
    m_loadedFonts.clear();
    m_loadedBitmapNames.RemoveAll();
}

void CProjectContent::RebuildVariableList()
{
    m_allVariables.RemoveAll();
    // Adds no elements, but sets the growth step to 500, so 1,200 variables take three allocations
    // instead of many small ones.
    m_allVariables.SetSize(0, 500);
    for (int s = 0; s < m_stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(m_stations[s]);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* block = station->GetDbs(b);
            block->SetOwner(station);
            for (int v = 0; v < block->GetVariableCount(); ++v)
            {
                CPMakerConf* variable = block->GetVariable(v);
                variable->SetOwner(block);
                // Owners are set for every variable, but only those of the run-time class enter
                // the list; the others are reached through their blocks.
                if (variable->IsKindOf(RUNTIME_CLASS(CPMaker)))
                    m_allVariables.Add(variable);
            }
        }
    }
}
