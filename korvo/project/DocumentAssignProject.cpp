// The project document behind the assignment dialog, and the write of one per-computer
// project through the document's own save.
#include "korvo/project/DocumentAssignProject.h"

#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/Dbs.h"
#include "korvo/model/PMCalendarItemSetArray.h"
#include "korvo/model/Station.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

CMapStringToOb& CDocumentAssignProject::Registry(BYTE type)
{
    CMapStringToOb* registry = m_document.GetRegistry(type);
    // The dialog asks only for the five letters; another one gets an empty map of its own.
    static CMapStringToOb none;
    return registry ? *registry : none;
}

CObArray& CDocumentAssignProject::GroupBin()
{
    return m_document.Content().m_namedList1;
}

CObArray& CDocumentAssignProject::MathBin()
{
    return m_document.Content().m_namedList2;
}

CStringArray& CDocumentAssignProject::ComputerNames()
{
    return m_document.Content().m_textList;
}

CMapStringToPtr& CDocumentAssignProject::ComputerIds()
{
    return m_document.Content().m_nameMap;
}

CObArray& CDocumentAssignProject::Applications()
{
    return m_document.Content().m_appAssignments;
}

CObArray& CDocumentAssignProject::Entries()
{
    return m_document.Content().m_objectAssignments;
}

void CDocumentAssignProject::ClearTypeObjects()
{
    m_document.ClearTypeObjects();
}

CObArray& CDocumentAssignProject::Stations()
{
    return m_document.Content().m_stations;
}

const CObArray& CDocumentAssignProject::Pages()
{
    return m_document.Content().m_pages;
}

const CObArray& CDocumentAssignProject::Events()
{
    return m_document.Content().m_events;
}

CString CDocumentAssignProject::ScriptText()
{
    return m_document.Content().m_scriptText;
}

BOOL CDocumentAssignProject::IsFromDatabase()
{
    return m_document.m_loadedFromDatabase;
}

CConfDatabase* CDocumentAssignProject::Gateway()
{
    return m_document.m_loadedFromDatabase ? m_document.GetGateway() : nullptr;
}

CString CDocumentAssignProject::PathName()
{
    return m_document.m_projectPath.IsEmpty() ? m_document.GetPathName() : m_document.m_projectPath;
}

BOOL CDocumentAssignProject::WriteSelection(ConfAssignSelection& selection, const CString& path)
{
    CKorvolibDoc& d = m_document;
    CProjectContent& c = d.Content();
    const int slash = path.ReverseFind('\\');
    CString base = path;
    const int dot = base.ReverseFind('.');
    if (dot > slash)
        base = base.Left(dot);

    // Everything the save reads or changes, put back by the destructor on every way out.
    struct Kept
    {
        CKorvolibDoc& d;
        CProjectContent& c;
        ConfAssignSelection& s;
        CObArray positions;
        CString script = c.m_scriptText;
        CString systemPath = c.m_systemPath;
        CString dataPath = c.m_dataFilePath;
        CString reportPath = c.m_reportPath;
        LONG computerId = c.m_archive.ComputerId;
        BOOL configurationForm = c.m_configurationForm;
        BOOL relativePaths = c.m_relativePaths;
        BOOL fromDatabase = d.m_loadedFromDatabase;
        BOOL registriesEmpty = d.m_writeRegistriesEmpty;
        CString projectPath = d.m_projectPath;
        CString folder = d.m_folder;
        CString layoutPath = d.m_layoutPath;
        CString schedulePath = d.m_schedulePath;
        BOOL settingsChanged = d.m_settingsChanged;
        BOOL saveInProgress = d.m_saveInProgress;
        BOOL savedState = d.m_savedState;
        BOOL saveAs = d.m_saveAs;
        BOOL modified = d.IsModified();
        // The schedules are the program's: the project written gets those of its own variables
        // only, since a schedule of a variable it lacks keeps its run from starting.
        CPMCalendarItemSetArray& schedules = GetPMCalendars();
        std::vector<CPMCalendarBase*> scheduleNodes = schedules.m_nodes;

        Kept(CKorvolibDoc& document, CProjectContent& content, ConfAssignSelection& selection)
            : d(document), c(content), s(selection)
        {
            SwapArrays();
        }
        ~Kept()
        {
            schedules.m_nodes = scheduleNodes;
            SwapArrays();
            // Window places the save collected for the selection's pages are not the project's.
            for (int i = 0; i < positions.GetSize(); ++i)
                delete positions[i];
            c.m_scriptText = script;
            c.m_systemPath = systemPath;
            c.m_dataFilePath = dataPath;
            c.m_reportPath = reportPath;
            c.m_archive.ComputerId = computerId;
            c.m_configurationForm = configurationForm;
            c.m_relativePaths = relativePaths;
            d.m_loadedFromDatabase = fromDatabase;
            d.m_writeRegistriesEmpty = registriesEmpty;
            d.m_projectPath = projectPath;
            d.m_folder = folder;
            d.m_layoutPath = layoutPath;
            d.m_schedulePath = schedulePath;
            d.m_settingsChanged = settingsChanged;
            d.m_saveInProgress = saveInProgress;
            d.m_savedState = savedState;
            d.m_saveAs = saveAs;
            d.SetModifiedFlag(modified);
        }
        void SwapArrays()
        {
            Swap(c.m_pages, s.pages);
            Swap(c.m_events, s.events);
            Swap(c.m_stations, s.stations);
            Swap(c.m_pagePositions, positions);
        }
        static void Swap(CObArray& a, CObArray& b)
        {
            CObArray held;
            held.Append(a);
            a.RemoveAll();
            a.Append(b);
            b.RemoveAll();
            b.Append(held);
        }
    } kept(d, c, selection);

    // The document holds the selection's stations now. Their names are looked up in place (the
    // variables stay while the save runs), and only when a schedule names a variable: a set of
    // copies of a hundred thousand names cost a fifth of the save.
    const bool named = std::any_of(kept.schedules.m_nodes.begin(), kept.schedules.m_nodes.end(),
                                   [](const CPMCalendarBase* node) { return node->m_pName != nullptr; });
    if (named)
    {
        std::unordered_set<std::string_view> variables;
        for (int i = 0; i < c.m_stations.GetSize(); ++i)
        {
            const auto* station = static_cast<CStation*>(c.m_stations[i]);
            for (int b = 0; b < station->GetDbsCount(); ++b)
            {
                const CDbs* block = station->GetDbs(b);
                for (int v = 0; v < block->GetVariableCount(); ++v)
                    if (const char* name = block->GetVariable(v)->GetNameText())
                        variables.insert(name);
            }
        }
        std::erase_if(kept.schedules.m_nodes, [&](const CPMCalendarBase* node) {
            return node->m_pName && !variables.count(node->m_pName->m_strName.GetString());
        });
    }

    d.m_writeRegistriesEmpty = TRUE;
    d.m_loadedFromDatabase = FALSE;
    d.m_saveAs = FALSE;
    c.m_scriptText = selection.scriptText;
    c.m_systemPath = base + ".KSF";
    c.m_dataFilePath = base + ".KDF";
    c.m_reportPath = base + ".KRP";
    c.m_archive.ComputerId = selection.computerId;
    c.m_configurationForm = FALSE;
    c.m_relativePaths = TRUE;
    return d.OnSaveDocument(path);
}
