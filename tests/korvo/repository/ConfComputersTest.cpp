// The computers of a project and the objects no computer uses, on both databases: a load lists
// every computer of the version with its identifier (also one without assigned objects) and
// registers every object of the version; a save keeps the listed computers, a new project that
// keeps identifiers numbers them from the computer map, and the map takes the identifiers the
// computers have after the save.
#include "korvo/model/ConfGroup.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsAppConfProp.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "korvo/screens/OnePage.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"

#include <map>

namespace korvo::test
{
namespace
{
struct OwnedObjects : CObArray
{
    ~OwnedObjects()
    {
        for (INT_PTR i = 0; i < GetSize(); ++i)
            delete GetAt(i);
    }
};

struct OwnedMap : CMapStringToOb
{
    ~OwnedMap()
    {
        POSITION pos = GetStartPosition();
        while (pos)
        {
            CString key;
            CObject* object = nullptr;
            GetNextAssoc(pos, key, object);
            delete object;
        }
    }
};

// A station at home on PC9 with the tags LEVEL, FLOW and TEMP, the events HIGH and LOW, the
// pages Overview and Pumps, and the computers PC1, PC2 and PC3, of which only PC1 runs an
// application (Control) with LEVEL assigned.
struct Plant
{
    OwnedObjects stations, deletedTags, events, deletedEvents, pages, deletedPages, applications, entries,
        deletedGroups;
    OwnedMap tags, groups;
    CStringArray computerNames;
    CMapStringToPtr computerIds;

    Plant()
    {
        auto* station = new CStation;
        station->StationName = "ST1";
        station->CompHome.Add("PC9");
        auto* d = new SysDescription;
        d->SetKind(SysDescription::kBlockServer);
        d->SetName("VALDEX");
        station->SetDescription(d);
        auto* block = new CDbs;
        block->BufferName = "B1";
        station->AddDbs(block);
        for (const char* name : {"LEVEL", "FLOW", "TEMP"})
        {
            auto* variable = new CPMakerConf(block);
            variable->SetText(kPMakerName, name);
            variable->MakeConsistent();
            block->AddVariable(variable);
        }
        stations.Add(station);
        for (const char* name : {"HIGH", "LOW"})
        {
            auto* event = new CErrorMessage;
            event->SetText(CErrorMessage::kTextKey, name);
            events.Add(event);
        }
        for (const char* name : {"Overview", "Pumps"})
        {
            auto* page = new COnePage;
            page->m_strName = name;
            pages.Add(page);
        }
        auto* level = new CTypeObject("LEVEL", CTypeObject::kTag, 0);
        tags.SetAt("LEVEL", level);
        auto* application = new CDbsAppConfProp;
        application->m_strName = "Control";
        applications.Add(application);
        auto* entry = new CDbsConfObject;
        entry->m_strComputer = "PC1";
        entry->m_strApplication = "Control";
        entry->m_objects.Add(level);
        entries.Add(entry);
        for (const char* name : {"PC1", "PC2", "PC3"})
            computerNames.Add(name);
    }

    ConfProjectData Data()
    {
        ConfProjectData data;
        data.stations = &stations;
        data.deletedTags = &deletedTags;
        data.events = &events;
        data.deletedEvents = &deletedEvents;
        data.pages = &pages;
        data.deletedPages = &deletedPages;
        data.groups = &groups;
        data.deletedGroups = &deletedGroups;
        data.applications = &applications;
        data.entries = &entries;
        data.computerNames = &computerNames;
        data.computerIds = &computerIds;
        return data;
    }
};

// What a load fills.
struct Loaded
{
    OwnedObjects applications, entries, deletedGroups;
    OwnedMap tags, events, scripts, screens, groups;
    CStringArray computerNames;
    CMapStringToPtr computerIds;

    ConfProjectData Data()
    {
        ConfProjectData data;
        data.applications = &applications;
        data.entries = &entries;
        data.deletedGroups = &deletedGroups;
        data.computerNames = &computerNames;
        data.computerIds = &computerIds;
        data.registries = {&tags, &events, &scripts, &screens, &groups};
        return data;
    }
};

// A map's entries as name|identifier, by name.
std::vector<std::string> MapRows(const CMapStringToPtr& map)
{
    std::map<std::string, INT_PTR> sorted;
    POSITION pos = map.GetStartPosition();
    while (pos)
    {
        CString name;
        void* value = nullptr;
        map.GetNextAssoc(pos, name, value);
        sorted[name.Str()] = reinterpret_cast<INT_PTR>(value);
    }
    std::vector<std::string> rows;
    for (const auto& [name, id] : sorted)
        rows.push_back(name + "|" + std::to_string(id));
    return rows;
}

// A registry's entries as name|identifier, by name.
std::vector<std::string> RegistryRows(const CMapStringToOb& registry)
{
    std::map<std::string, DWORD> sorted;
    POSITION pos = registry.GetStartPosition();
    while (pos)
    {
        CString name;
        CObject* value = nullptr;
        registry.GetNextAssoc(pos, name, value);
        sorted[name.Str()] = static_cast<CTypeObject*>(value)->m_nId;
    }
    std::vector<std::string> rows;
    for (const auto& [name, id] : sorted)
        rows.push_back(name + "|" + std::to_string(id));
    return rows;
}

class ConfComputersTest : public ConfDatabaseTest
{
protected:
    std::unique_ptr<CConfDatabase> NewProject(Plant& plant, const char* name = "Plant", BOOL keepIds = FALSE)
    {
        auto gateway = MakeGateway();
        gateway->createProject = TRUE;
        gateway->keepIds = keepIds;
        gateway->newProjectName = name;
        auto data = plant.Data();
        EXPECT_EQ(gateway->SaveProject(data), 0u);
        return gateway;
    }

    std::unique_ptr<CConfDatabase> Reader(DWORD version = 1)
    {
        auto reader = MakeGateway();
        reader->projectId = 1;
        reader->versionId = version;
        return reader;
    }

    std::vector<std::string> ComputerRows(const std::string& where)
    {
        return Rows("SELECT computer_name,id_computer FROM COMPUTER_LIST WHERE " + where +
                    " ORDER BY computer_name");
    }
};

TEST_P(ConfComputersTest, EveryComputerOfTheVersionIsListedAndMappedAtLoad)
{
    Plant plant;
    auto gateway = NewProject(plant);
    const std::vector<std::string> stored = ComputerRows("id_version=1");
    // The home computer of the station and every computer of the list, also those without
    // assigned objects.
    ASSERT_EQ(stored.size(), 4u);
    // The saving document's map holds what the rows hold.
    EXPECT_EQ(MapRows(plant.computerIds), stored);

    Loaded loaded;
    auto data = loaded.Data();
    ASSERT_EQ(Reader()->LoadProject(data, 337), 0u);
    EXPECT_EQ(MapRows(loaded.computerIds), stored);
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < loaded.computerNames.GetSize(); ++i)
        names.push_back(loaded.computerNames[i].Str());
    // In the order of their identifiers: the station's computer was made first.
    EXPECT_EQ(names, (std::vector<std::string>{"PC9", "PC1", "PC2", "PC3"}));
    ASSERT_EQ(loaded.entries.GetSize(), 1);
    void* pc1 = nullptr;
    ASSERT_TRUE(loaded.computerIds.Lookup("PC1", pc1));
    EXPECT_EQ(static_cast<CDbsConfObject*>(loaded.entries[0])->m_nComputerId, reinterpret_cast<INT_PTR>(pc1));

    // Saved again from what was loaded, the computers keep their rows.
    Plant again;
    again.computerNames.RemoveAll();
    for (INT_PTR i = 0; i < loaded.computerNames.GetSize(); ++i)
        again.computerNames.Add(loaded.computerNames[i]);
    auto againData = again.Data();
    ASSERT_EQ(gateway->SaveProject(againData), 0u);
    EXPECT_EQ(ComputerRows("id_version=1"), stored);
}

TEST_P(ConfComputersTest, ObjectsNoComputerUsesAreRegisteredAtLoad)
{
    Plant plant;
    auto gateway = NewProject(plant);
    // A page of the bin is no object of the version.
    auto* binned = static_cast<COnePage*>(plant.pages[1]);
    plant.pages.RemoveAt(1);
    plant.deletedPages.Add(binned);
    auto data = plant.Data();
    ASSERT_EQ(gateway->SaveProject(data), 0u);

    Loaded loaded;
    auto read = loaded.Data();
    ASSERT_EQ(Reader()->LoadProject(read, 337), 0u);
    const struct
    {
        const char* kind;
        const CMapStringToOb& registry;
        std::vector<std::string> rows;
    } cases[] = {
        {"tags", loaded.tags,
         Rows("SELECT tag_name,id_tag FROM TAG WHERE tag_name IN ('FLOW','LEVEL','TEMP') ORDER BY tag_name")},
        {"events", loaded.events, Rows("SELECT event_name,id_event FROM EVENT ORDER BY event_name")},
        {"screens", loaded.screens,
         Rows("SELECT screen_name,id_screen FROM SCREEN WHERE screen_name='Overview'")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(RegistryRows(c.registry), c.rows);
    }
    // The assigned tag is the registered one, not a second entry of its name.
    CObject* level = nullptr;
    ASSERT_TRUE(loaded.tags.Lookup("LEVEL", level));
    ASSERT_EQ(loaded.entries.GetSize(), 1);
    EXPECT_EQ(static_cast<CDbsConfObject*>(loaded.entries[0])->m_objects[0], level);
}

TEST_P(ConfComputersTest, ANewProjectNumbersItsComputersFromTheMapAndTheMapTakesTheirIdentifiers)
{
    const struct
    {
        const char* name;
        BOOL keepIds;
        std::vector<std::string> rows; // of the new project, and its map after the save
    } cases[] = {
        // The station's home computer is made first, before the listed ones.
        {"keeping identifiers", TRUE, {"PC1|4", "PC2|9", "PC3|11", "PC9|10"}},
        {"without", FALSE, {"PC1|2", "PC2|3", "PC3|4", "PC9|1"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Plant plant;
        // A map as a load from another project leaves it: PC3 and PC9 are not in it.
        plant.computerIds.SetAt("PC1", reinterpret_cast<void*>(INT_PTR{4}));
        plant.computerIds.SetAt("PC2", reinterpret_cast<void*>(INT_PTR{9}));
        auto gateway = NewProject(plant, c.name, c.keepIds);
        if (HasFailure())
            return;
        EXPECT_EQ(ComputerRows("id_version=0 AND id_project=" + std::to_string(gateway->projectId)), c.rows);
        EXPECT_EQ(MapRows(plant.computerIds), c.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, ConfComputersTest,
                         ::testing::Values(ConfDriver::SQLite, ConfDriver::PostgreSQL), ConfDriverName);
} // namespace
} // namespace korvo::test
