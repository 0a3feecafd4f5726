// A project in the configuration database keeps what it is given, through the document's own
// save and load on each database the repository supports (PostgreSQL skipped without its
// server): a save after a load keeps every tag a group or a computer names, every variable and
// event definition carries one identifier (its row's) after a load, and group members and
// assigned objects are stored as the rows they name, also in a project saved as a new one.
#include "korvo/project/KorvolibDoc.h"

#include "korvo/model/ConfGroup.h"
#include "korvo/model/ConfMathObject.h"
#include "korvo/model/Dbs.h"
#include "korvo/model/DbsAppConfProp.h"
#include "korvo/model/DbsConfObject.h"
#include "korvo/model/ErrorMessage.h"
#include "korvo/model/PMaker.h"
#include "korvo/model/PMakerConf.h"
#include "korvo/model/Station.h"
#include "korvo/model/SysDescription.h"
#include "korvo/model/TypeObject.h"
#include "korvo/objects/KisRect.h"
#include "korvo/project/ProjectDocumentLinks.h"
#include "korvo/project/ProjectFiles.h"
#include "korvo/repository/ConfDatabase.h"
#include "korvo/screens/OneItem.h"
#include "korvo/screens/OnePage.h"
#include "korvo/util/ComplexWindowPos.h"

#include "platform/base/MemFile.h"
#include "platform/base/Path.h"

#include "tests/korvo/repository/ConfDatabaseFixture.h"
#include "tests/support/DatabaseDialogAnswers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
class Frame : public ProjectFrameLink
{
public:
    int ShowMessage(const char* text, UINT) override
    {
        messages.push_back(text);
        return IDOK;
    }
    std::vector<std::string> messages;
};

// The registry entry of a name, made when the registry lacks it.
CTypeObject* Entry(CKorvolibDoc& doc, BYTE kind, const char* name)
{
    CObject* found = nullptr;
    if (doc.GetRegistry(kind)->Lookup(name, found))
        return static_cast<CTypeObject*>(found);
    auto* entry = kind == CTypeObject::kGroup ? new CConfGroup : new CTypeObject;
    entry->m_strName = name;
    entry->m_nType = kind;
    doc.GetRegistry(kind)->SetAt(name, entry);
    return entry;
}

// A project as the project files hold it: station ST1 with block B1 and run-time variables of
// their own numbers, event definitions with theirs, the new document's page PAGE, and the
// registries the files store (brought in line as a database save does).
void BuildPlant(CKorvolibDoc& doc, const std::vector<std::pair<const char*, DWORD>>& variables,
                const std::vector<std::pair<const char*, DWORD>>& events)
{
    CProjectContent& c = doc.Content();
    auto* station = new CStation;
    station->StationName = "ST1";
    auto* description = new SysDescription;
    description->SetKind(SysDescription::kBlockServer);
    description->SetName("VALDEX");
    station->SetDescription(description);
    auto* block = new CDbs;
    block->BufferName = "B1";
    station->AddDbs(block);
    for (const auto& [name, number] : variables)
    {
        auto* variable = new CPMaker(block);
        variable->SetText(kPMakerName, name);
        variable->PMakerID = number;
        variable->MakeConsistent();
        block->AddVariable(variable);
    }
    c.m_stations.Add(station);
    for (const auto& [name, number] : events)
    {
        auto* event = new CErrorMessage;
        event->SetText(CErrorMessage::kTextKey, name);
        event->SetText(CErrorMessage::kTextName, variables.front().first);
        event->m_variableId = number;
        c.m_events.Add(event);
    }
    c.RebuildVariableList();
    doc.SyncTypeObjects();
}

// Group G of the named entries ("T:LEVEL", "S:PAGE", ...).
void AddGroup(CKorvolibDoc& doc, const std::vector<std::string>& members)
{
    auto* group = static_cast<CConfGroup*>(Entry(doc, CTypeObject::kGroup, "G"));
    for (const std::string& member : members)
        group->m_members.Add(Entry(doc, static_cast<BYTE>(member[0]), member.c_str() + 2));
}

// Application APP on computer PC1 with the named entries assigned.
void Assign(CKorvolibDoc& doc, const std::vector<std::string>& objects)
{
    CProjectContent& c = doc.Content();
    auto* application = new CDbsAppConfProp;
    application->m_strName = "APP";
    c.m_appAssignments.Add(application);
    auto* entry = new CDbsConfObject;
    entry->m_strComputer = "PC1";
    entry->m_strApplication = "APP";
    for (const std::string& object : objects)
        entry->m_objects.Add(Entry(doc, static_cast<BYTE>(object[0]), object.c_str() + 2));
    c.m_objectAssignments.Add(entry);
}

std::vector<std::string> Names(const CTypedPtrArray<CObArray, CTypeObject*>& entries)
{
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < entries.GetSize(); ++i)
        names.push_back(std::string(1, static_cast<char>(entries[i]->m_nType)) + ":" +
                        entries[i]->m_strName.Str());
    return names;
}

// The members of group G, by kind and name ({"<none>"} without the group).
std::vector<std::string> GroupMembers(CKorvolibDoc& doc)
{
    CObject* group = nullptr;
    if (!doc.GetRegistry(CTypeObject::kGroup)->Lookup("G", group))
        return {"<none>"};
    return Names(static_cast<CConfGroup*>(group)->m_members);
}

// What PC1 is given, by kind and name ({"<none>"} without the computer's entry).
std::vector<std::string> Assigned(CKorvolibDoc& doc)
{
    const CObArray& entries = doc.Content().m_objectAssignments;
    for (INT_PTR i = 0; i < entries.GetSize(); ++i)
    {
        auto* entry = static_cast<CDbsConfObject*>(entries[i]);
        if (entry->m_strComputer == "PC1")
            return Names(entry->m_objects);
    }
    return {"<none>"};
}

CPMakerConf* Variable(CKorvolibDoc& doc, int index)
{
    return static_cast<CStation*>(doc.Content().m_stations[0])->GetDbs(0)->GetVariable(index);
}

struct DocumentDatabaseIdentityTest : korvo::test::ConfDatabaseTest
{
    Frame frame;
    CSeam<ProjectFrameLink>::CScoped frameInstalled{&frame};
    korvo::test::DatabaseDialogAnswers dialogs;
    CSeam<ProjectDatabaseDialogs>::CScoped dialogsInstalled{&dialogs};
    CString newProjectName = "PLANT";
    BOOL keepIds = FALSE;

    void SetUp() override
    {
        korvo::test::ConfDatabaseTest::SetUp();
        dialogs.newProject = [this](CConfDatabase& gateway) {
            // The document's new gateway forgot the cached connection, as the program's first does.
            ConfCachedConnect() = m_connect.c_str();
            gateway.newProjectName = newProjectName;
            gateway.projectComment = "made by a test";
            gateway.keepIds = keepIds;
            return IDOK;
        };
    }

    std::string LastMessage() const { return frame.messages.empty() ? "" : frame.messages.back(); }

    // The project saved as a new project of the name given.
    bool SaveAsNewProject(CKorvolibDoc& doc, const char* name)
    {
        newProjectName = name;
        ConfCachedConnect() = m_connect.c_str();
        return doc.OnNewDatabaseProject() != FALSE;
    }

    bool Save(CKorvolibDoc& doc)
    {
        ConfCachedConnect() = m_connect.c_str();
        return doc.SaveToDatabase() != FALSE;
    }

    // A document that opened the newest version of the project with every lock (null when the
    // load failed).
    std::unique_ptr<CKorvolibDoc> Load(WORD project)
    {
        auto doc = std::make_unique<CKorvolibDoc>();
        doc->OnNewDocument();
        auto gateway = MakeGateway();
        gateway->projectId = gateway->writeProjectId = project;
        gateway->versionId = static_cast<DWORD>(std::stoul(
            One("SELECT MAX(id_version) FROM PROJECT_VERSION WHERE id_project=" + std::to_string(project))));
        gateway->rights = 0x1F;
        gateway->projectName =
            One("SELECT project_name FROM PROJECT_LIST WHERE id_project=" + std::to_string(project)).c_str();
        doc->TakeChosenGateway(std::move(gateway));
        ConfCachedConnect() = m_connect.c_str();
        if (!doc->LoadFromDatabase())
            return nullptr;
        return doc;
    }

    // The identifier of an object's row in a project.
    std::string RowId(WORD project, const char* table, const char* idColumn, const char* nameColumn,
                      const char* name)
    {
        return One(std::string("SELECT ") + idColumn + " FROM " + table +
                   " WHERE id_project=" + std::to_string(project) + " AND " + nameColumn + "='" + name + "'");
    }
};

TEST_P(DocumentDatabaseIdentityTest, ASaveAfterALoadKeepsEveryTagAGroupOrAComputerNames)
{
    // The save (1238), and the assignment's sync (1241) before it, walk every variable of the
    // stations' blocks: a loaded version holds them as configurations.
    struct Case
    {
        const char* name;
        bool syncFirst;
    } cases[] = {{"save", false}, {"assignment's sync, then save", true}};
    WORD project = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++project;
        {
            CKorvolibDoc files;
            files.OnNewDocument();
            BuildPlant(files, {{"LEVEL", 500}, {"FLOW", 501}}, {});
            AddGroup(files, {"T:LEVEL"});
            Assign(files, {"T:LEVEL", "T:FLOW"});
            ASSERT_TRUE(SaveAsNewProject(files, c.syncFirst ? "SYNCED" : "PLANT")) << LastMessage();
        }
        auto loaded = Load(project);
        ASSERT_NE(loaded, nullptr) << LastMessage();
        if (c.syncFirst)
        {
            loaded->SyncTypeObjects();
            EXPECT_EQ(GroupMembers(*loaded), (std::vector<std::string>{"T:LEVEL"}));
        }
        ASSERT_TRUE(Save(*loaded)) << LastMessage();
        const std::string where = " WHERE id_project=" + std::to_string(project) + " AND id_version=1";
        EXPECT_EQ(One("SELECT COUNT(*) FROM GROUP_CONTENT" + where), "1");
        EXPECT_EQ(One("SELECT COUNT(*) FROM OBJECT_LIST" + where), "2");
        auto again = Load(project);
        ASSERT_NE(again, nullptr) << LastMessage();
        EXPECT_EQ(GroupMembers(*again), (std::vector<std::string>{"T:LEVEL"}));
        EXPECT_EQ(Assigned(*again), (std::vector<std::string>{"T:LEVEL", "T:FLOW"}));
        ASSERT_TRUE(again->CloseDatabaseWork());
    }
}

TEST_P(DocumentDatabaseIdentityTest, EveryVariableAndEventDefinitionCarriesItsRowsIdentifierAfterALoad)
{
    // One identifier per object: the number a variable or an event definition shows and stores
    // is its row's identifier, in the blocks and in the recycle bins, and stays across saves.
    {
        CKorvolibDoc files;
        files.OnNewDocument();
        BuildPlant(files, {{"LEVEL", 500}, {"FLOW", 501}, {"GONE", 502}}, {{"HIGH", 7}, {"OLD", 8}});
        ASSERT_TRUE(SaveAsNewProject(files, "PLANT")) << LastMessage();
    }
    {
        // The recycle bins get a variable and a definition.
        auto doc = Load(1);
        ASSERT_NE(doc, nullptr) << LastMessage();
        CProjectContent& c = doc->Content();
        CDbs* block = static_cast<CStation*>(c.m_stations[0])->GetDbs(0);
        ASSERT_EQ(block->GetVariableCount(), 3);
        CPMakerConf* gone = block->GetVariable(2);
        block->GetVariableArray().RemoveAt(2);
        c.m_removedVariables.Add(gone);
        c.m_dbObjects1.Add(c.m_events[1]);
        c.m_events.RemoveAt(1);
        ASSERT_TRUE(Save(*doc)) << LastMessage();
    }
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "first load" : "load after a save");
        auto doc = Load(1);
        ASSERT_NE(doc, nullptr) << LastMessage();
        CProjectContent& c = doc->Content();
        ASSERT_EQ(c.m_removedVariables.GetSize(), 1);
        ASSERT_EQ(c.m_events.GetSize(), 1);
        ASSERT_EQ(c.m_dbObjects1.GetSize(), 1);
        const struct
        {
            const char* name;
            DWORD shown;
            std::string row;
        } objects[] = {
            {"variable LEVEL", Variable(*doc, 0)->PMakerID, RowId(1, "TAG", "id_tag", "tag_name", "LEVEL")},
            {"variable FLOW", Variable(*doc, 1)->PMakerID, RowId(1, "TAG", "id_tag", "tag_name", "FLOW")},
            {"deleted variable GONE", static_cast<CPMakerConf*>(c.m_removedVariables[0])->PMakerID,
             RowId(1, "TAG", "id_tag", "tag_name", "GONE")},
            {"event HIGH", static_cast<CErrorMessage*>(c.m_events[0])->m_variableId,
             RowId(1, "EVENT", "id_event", "event_name", "HIGH")},
            {"deleted event OLD", static_cast<CErrorMessage*>(c.m_dbObjects1[0])->m_variableId,
             RowId(1, "EVENT", "id_event", "event_name", "OLD")},
        };
        for (const auto& object : objects)
        {
            SCOPED_TRACE(object.name);
            EXPECT_NE(object.shown, 0u);
            EXPECT_EQ(std::to_string(object.shown), object.row);
        }
        ASSERT_TRUE(Save(*doc)) << LastMessage();
        ASSERT_TRUE(doc->CloseDatabaseWork());
    }
    EXPECT_EQ(One("SELECT COUNT(*) FROM TAG"), "3");
    EXPECT_EQ(One("SELECT COUNT(*) FROM EVENT"), "2");
}

TEST_P(DocumentDatabaseIdentityTest,
       AFileProjectTakenIntoTheDatabaseKeepingIdentifiersComesBackWithItsNumbers)
{
    // Saved as a new project that keeps identifiers and loaded again, a project from files has
    // the numbers it had (the archive numbers its rows by them).
    keepIds = TRUE;
    {
        CKorvolibDoc files;
        files.OnNewDocument();
        BuildPlant(files, {{"LEVEL", 500}, {"FLOW", 501}}, {{"HIGH", 700}});
        ASSERT_TRUE(SaveAsNewProject(files, "PLANT")) << LastMessage();
    }
    auto doc = Load(1);
    ASSERT_NE(doc, nullptr) << LastMessage();
    EXPECT_EQ(Variable(*doc, 0)->PMakerID, 500u);
    EXPECT_EQ(Variable(*doc, 1)->PMakerID, 501u);
    EXPECT_EQ(static_cast<CErrorMessage*>(doc->Content().m_events[0])->m_variableId, 700u);
}

TEST_P(DocumentDatabaseIdentityTest, GroupMembersAndAssignedObjectsPointAtTheRowsTheyName)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, DWORD>> variables;
        std::vector<std::pair<const char*, DWORD>> events;
        std::vector<std::string> group;    // empty: no group
        std::vector<std::string> assigned; // empty: nothing assigned
        // Done to the loaded project before it is saved as a new project (null: the project
        // from files is the one checked).
        std::function<void(CKorvolibDoc&)> change;
    };
    const Case cases[] = {
        {"a numbered tag in a group", {{"LEVEL", 500}}, {}, {"T:LEVEL"}, {}, nullptr},
        {"a numbered tag assigned", {{"LEVEL", 500}}, {}, {}, {"T:LEVEL"}, nullptr},
        {"an event numbered 1 assigned", {{"LEVEL", 0}, {"FLOW", 0}}, {{"HIGH", 1}}, {}, {"E:HIGH"}, nullptr},
        {"a loaded project with a page in a group and a variable added, saved as a new project",
         {{"LEVEL", 0}, {"FLOW", 0}},
         {},
         {"S:PAGE"},
         {"G:G"},
         [](CKorvolibDoc& doc) {
             CDbs* block = static_cast<CStation*>(doc.Content().m_stations[0])->GetDbs(0);
             auto* added = new CPMakerConf(block);
             added->SetText(kPMakerName, "ADDED");
             added->MakeConsistent();
             block->GetVariableArray().InsertAt(0, added);
         }},
    };
    int projects = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = "P" + std::to_string(projects);
        {
            CKorvolibDoc files;
            files.OnNewDocument();
            BuildPlant(files, c.variables, c.events);
            if (!c.group.empty())
                AddGroup(files, c.group);
            if (!c.assigned.empty())
                Assign(files, c.assigned);
            ASSERT_TRUE(SaveAsNewProject(files, name.c_str())) << LastMessage();
            ++projects;
        }
        if (c.change)
        {
            auto loaded = Load(static_cast<WORD>(projects));
            ASSERT_NE(loaded, nullptr) << LastMessage();
            c.change(*loaded);
            ASSERT_TRUE(SaveAsNewProject(*loaded, (name + "COPY").c_str())) << LastMessage();
            ++projects;
        }
        auto doc = Load(static_cast<WORD>(projects));
        ASSERT_NE(doc, nullptr) << LastMessage();
        EXPECT_EQ(GroupMembers(*doc), c.group.empty() ? std::vector<std::string>{"<none>"} : c.group);
        EXPECT_EQ(Assigned(*doc), c.assigned.empty() ? std::vector<std::string>{"<none>"} : c.assigned);
        ASSERT_TRUE(doc->CloseDatabaseWork());
    }
}

// ---- A whole project taken from files into the database and back ----

// An object's stored record, as hexadecimal text.
std::string Record(CObject& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        ar.Close();
    }
    std::string text;
    const BYTE* data = file.GetData();
    for (ULONGLONG i = 0; i < file.GetLength(); ++i)
    {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", data[i]);
        text += digits;
    }
    return text;
}

void RegistryLines(CKorvolibDoc& doc, BYTE kind, std::vector<std::string>& lines)
{
    CMapStringToOb& registry = *doc.GetRegistry(kind);
    POSITION position = registry.GetStartPosition();
    while (position)
    {
        CString name;
        CObject* object = nullptr;
        registry.GetNextAssoc(position, name, object);
        auto* entry = static_cast<CTypeObject*>(object);
        std::string line = std::string("registry ") + static_cast<char>(kind) + " " + name.Str() + " " +
                           std::to_string(entry->m_nId);
        if (auto* script = dynamic_cast<CConfMathObject*>(entry))
            line += " text " + std::string(script->m_strText.Str());
        if (auto* group = dynamic_cast<CConfGroup*>(entry))
            for (const std::string& member : Names(group->m_members))
                line += " " + member;
        lines.push_back(line);
    }
}

// Every part of a project the database keeps, a line each, in a fixed order: stations, data
// blocks and variables (their stored records), event definitions, pages with their items,
// script modules, groups and the other registries, applications and what each computer is
// given, and the sound names.
std::vector<std::string> Contents(CKorvolibDoc& doc)
{
    CProjectContent& c = doc.Content();
    std::vector<std::string> lines;
    for (INT_PTR s = 0; s < c.m_stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(c.m_stations[s]);
        std::string homes;
        for (INT_PTR h = 0; h < station->CompHome.GetSize(); ++h)
            homes += " " + std::string(station->CompHome[h].Str());
        lines.push_back("station " + std::string(station->StationName.Str()) + " " +
                        std::to_string(station->StAttr1) + " " + std::to_string(station->StAttr2) + " " +
                        std::to_string(station->TypeComm) + " " + std::to_string(station->SwitchAuto) +
                        " server " + station->GetDescription()->GetName().Str() + homes);
        for (int b = 0; b < station->GetDbsCount(); ++b)
        {
            CDbs* block = station->GetDbs(b);
            lines.push_back("block " + std::string(block->BufferName.Str()) + " " +
                            std::to_string(block->BufferSize) + " " + std::to_string(block->Period) + " " +
                            std::to_string(block->BuffAttr1) + " " + std::to_string(block->ExpireTime));
            for (int v = 0; v < block->GetVariableCount(); ++v)
                lines.push_back("variable " + std::string(block->GetVariable(v)->GetNameText()) + " " +
                                Record(*block->GetVariable(v)));
        }
    }
    for (INT_PTR i = 0; i < c.m_events.GetSize(); ++i)
    {
        auto* event = static_cast<CErrorMessage*>(c.m_events[i]);
        lines.push_back("event " + std::string(event->GetText(CErrorMessage::kTextKey)) + " " +
                        Record(*event));
    }
    for (int i = 0; i < c.m_pages.GetSize(); ++i)
    {
        COnePage* page = c.GetPage(i);
        lines.push_back("page " + std::string(page->m_strName.Str()) + " " + std::to_string(page->m_nDbId) +
                        " " + std::to_string(page->GetItemCount()) + " " + Record(*page));
    }
    for (BYTE kind : {CTypeObject::kMath, CTypeObject::kGroup, CTypeObject::kTag, CTypeObject::kEvent,
                      CTypeObject::kScreen})
        RegistryLines(doc, kind, lines);
    for (INT_PTR i = 0; i < c.m_appAssignments.GetSize(); ++i)
    {
        auto* application = static_cast<CDbsAppConfProp*>(c.m_appAssignments[i]);
        lines.push_back("application " + std::string(application->m_strName.Str()) + " " +
                        application->m_strComment.Str());
    }
    for (INT_PTR i = 0; i < c.m_objectAssignments.GetSize(); ++i)
    {
        auto* entry = static_cast<CDbsConfObject*>(c.m_objectAssignments[i]);
        std::string line =
            "computer " + std::string(entry->m_strComputer.Str()) + " " + entry->m_strApplication.Str();
        for (const std::string& object : Names(entry->m_objects))
            line += " " + object;
        lines.push_back(line);
    }
    for (INT_PTR i = 0; i < c.m_alarmTexts.GetSize(); ++i)
        if (!c.m_alarmTexts[i].IsEmpty())
            lines.push_back("sound " + std::to_string(i) + " " + c.m_alarmTexts[i].Str());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// A project with something of every kind the database keeps, every object numbered.
void BuildWholePlant(CKorvolibDoc& doc)
{
    BuildPlant(doc, {{"LEVEL", 500}, {"FLOW", 501}, {"TEMP", 502}}, {{"HIGH", 700}, {"LOW", 701}});
    CProjectContent& c = doc.Content();
    auto* station = static_cast<CStation*>(c.m_stations[0]);
    station->StAttr1 = 3;
    station->CompHome.Add("PC1");
    station->GetDbs(0)->BufferSize = 64;
    station->GetDbs(0)->Period = 1000;
    CPMakerConf* level = station->GetDbs(0)->GetVariable(0);
    level->Flags.ConstType = kValueLong;
    level->MinEngineer.SetLong(0);
    level->MaxEngineer.SetLong(100);
    level->Hi.SetLong(90);
    level->Flags.WarnMessHi = 1;
    level->SetText(kTextComment, "tank level");
    auto* second = new CStation;
    second->StationName = "MEM";
    auto* memoryBlock = new CDbs;
    memoryBlock->BufferName = "M1";
    second->AddDbs(memoryBlock);
    auto* counter = new CPMaker(memoryBlock);
    counter->SetText(kPMakerName, "COUNT");
    counter->PMakerID = 503;
    counter->MakeConsistent();
    memoryBlock->AddVariable(counter);
    c.m_stations.Add(second);
    static_cast<CErrorMessage*>(c.m_events[0])->SetText(CErrorMessage::kTextMessage, "too high");
    c.GetPage(0)->m_nDbId = 800;
    auto* item = new COneItem;
    item->AddObject(new CKisRect);
    c.GetPage(0)->AddItem(item);
    auto* trends = new COnePage;
    trends->m_strName = "TRENDS";
    trends->m_nDbId = 801;
    c.m_pages.Add(trends);
    c.m_pagePositions.Add(new CComplexWindowPos);
    c.RebuildVariableList();
    doc.SyncTypeObjects();
    auto* script = new CConfMathObject;
    script->m_strName = "CALC";
    script->m_strText = "x = 1;";
    script->m_nId = 900;
    c.m_registryM.SetAt("CALC", script);
    AddGroup(doc, {"T:LEVEL", "S:PAGE", "M:CALC"});
    Entry(doc, CTypeObject::kGroup, "G")->m_nId = 901;
    Assign(doc, {"G:G", "T:FLOW", "E:HIGH"});
    c.m_alarmTexts[2] = "horn.wav";
}

// One change of every kind: a station, a data block, a variable's limit and its message, an
// event definition, a page's items, a script, a group, a computer's objects, a sound.
void EditOneOfEach(CKorvolibDoc& doc)
{
    // By name: a load orders the stations by their servers.
    CProjectContent& c = doc.Content();
    for (INT_PTR s = 0; s < c.m_stations.GetSize(); ++s)
    {
        auto* station = static_cast<CStation*>(c.m_stations[s]);
        if (station->StationName != "ST1")
            continue;
        station->StAttr1 = 4;
        station->GetDbs(0)->Period = 2000;
        CPMakerConf* level = station->GetDbs(0)->GetVariable(0);
        level->Hi.SetLong(95);
        level->Flags.CritMessHi = 1;
    }
    for (INT_PTR i = 0; i < c.m_events.GetSize(); ++i)
        if (auto* event = static_cast<CErrorMessage*>(c.m_events[i]);
            std::string(event->GetText(CErrorMessage::kTextKey)) == "LOW")
            event->SetText(CErrorMessage::kTextMessage, "too low");
    for (int i = 0; i < c.m_pages.GetSize(); ++i)
        if (c.GetPage(i)->m_strName == "TRENDS")
        {
            auto* item = new COneItem;
            item->AddObject(new CKisRect);
            c.GetPage(i)->AddItem(item);
        }
    static_cast<CConfMathObject*>(Entry(doc, CTypeObject::kMath, "CALC"))->m_strText = "x = 2;";
    static_cast<CConfGroup*>(Entry(doc, CTypeObject::kGroup, "G"))
        ->m_members.Add(Entry(doc, CTypeObject::kTag, "TEMP"));
    static_cast<CDbsConfObject*>(c.m_objectAssignments[0])
        ->m_objects.Add(Entry(doc, CTypeObject::kScreen, "TRENDS"));
    c.m_alarmTexts[3] = "bell.wav";
}

struct DocumentDatabaseRoundTripTest : DocumentDatabaseIdentityTest
{
    CProjectFiles files;
    CSeam<ProjectCompanionFiles>::CScoped filesInstalled{&files};

    // The project exported into a folder of its own and opened from there.
    std::vector<std::string> Exported(CKorvolibDoc& doc, const std::string& name)
    {
        const std::string folder = m_folder + "/" + name;
        std::filesystem::create_directories(folder);
        const CString path = SystemPath(folder + "/PLANT.KPR");
        doc.SyncTypeObjects();
        EXPECT_TRUE(doc.OnSaveDocument(path)) << LastMessage();
        CKorvolibDoc opened;
        EXPECT_TRUE(opened.OnOpenDocument(path)) << LastMessage();
        return Contents(opened);
    }
};

TEST_P(DocumentDatabaseRoundTripTest, AFileProjectTakenIntoTheDatabaseAndBackDiffersOnlyByItsEdits)
{
    keepIds = TRUE;
    std::vector<std::string> first;
    {
        CKorvolibDoc built;
        built.OnNewDocument();
        BuildWholePlant(built);
        first = Exported(built, "first");
    }
    const CString firstPath = SystemPath(m_folder + "/first/PLANT.KPR");
    {
        CKorvolibDoc fromFiles;
        ASSERT_TRUE(fromFiles.OnOpenDocument(firstPath)) << LastMessage();
        ASSERT_TRUE(SaveAsNewProject(fromFiles, "PLANT")) << LastMessage();
        ASSERT_TRUE(fromFiles.CloseDatabaseWork());
    }
    {
        auto loaded = Load(1);
        ASSERT_NE(loaded, nullptr) << LastMessage();
        EditOneOfEach(*loaded);
        ASSERT_TRUE(Save(*loaded)) << LastMessage();
        ASSERT_TRUE(loaded->CloseDatabaseWork());
    }
    auto again = Load(1);
    ASSERT_NE(again, nullptr) << LastMessage();
    const std::vector<std::string> roundTrip = Exported(*again, "back");

    // The same edits made to the project from files.
    CKorvolibDoc edited;
    ASSERT_TRUE(edited.OnOpenDocument(firstPath)) << LastMessage();
    EditOneOfEach(edited);
    const std::vector<std::string> expected = Exported(edited, "expected");
    // Compared line by line: what came back differently, and what the edited files hold instead.
    std::vector<std::string> lost, gained;
    std::set_difference(expected.begin(), expected.end(), roundTrip.begin(), roundTrip.end(),
                        std::back_inserter(lost));
    std::set_difference(roundTrip.begin(), roundTrip.end(), expected.begin(), expected.end(),
                        std::back_inserter(gained));
    EXPECT_EQ(gained, lost);
    EXPECT_TRUE(lost.empty());
    // The edits show: every kind edited changed a line of the first export.
    std::vector<std::string> changed;
    std::set_difference(expected.begin(), expected.end(), first.begin(), first.end(),
                        std::back_inserter(changed));
    for (const char* kind : {"station ST1", "block B1", "variable LEVEL", "event LOW", "page TRENDS",
                             "registry M CALC", "registry G G", "computer PC1", "sound 3"})
    {
        SCOPED_TRACE(kind);
        EXPECT_EQ(std::count_if(changed.begin(), changed.end(),
                                [kind](const std::string& line) { return line.rfind(kind, 0) == 0; }),
                  1);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DocumentDatabaseRoundTripTest,
                         ::testing::Values(korvo::test::ConfDriver::SQLite,
                                           korvo::test::ConfDriver::PostgreSQL),
                         korvo::test::ConfDriverName);

INSTANTIATE_TEST_SUITE_P(Drivers, DocumentDatabaseIdentityTest,
                         ::testing::Values(korvo::test::ConfDriver::SQLite,
                                           korvo::test::ConfDriver::PostgreSQL),
                         korvo::test::ConfDriverName);
} // namespace
