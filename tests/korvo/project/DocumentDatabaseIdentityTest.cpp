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

INSTANTIATE_TEST_SUITE_P(Drivers, DocumentDatabaseIdentityTest,
                         ::testing::Values(korvo::test::ConfDriver::SQLite,
                                           korvo::test::ConfDriver::PostgreSQL),
                         korvo::test::ConfDriverName);
} // namespace
